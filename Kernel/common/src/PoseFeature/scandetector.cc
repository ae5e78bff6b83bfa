#include "Kernel/common/src/PoseFeature/scandetector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/DetectionFramework/postprocess.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"

namespace {

const int32 kVersion = 100;
const char kInitSig[] = "void vpf_ScanDetector::init() const";
const char kCheckSig[] =
    "int32 vpf_ScanDetector::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, "
    "ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& actArrA ) const";

// The elements of a collection, or the object itself as the only one; 0
// for an empty reference.
int32 countOf(const ebs_ObjectRef& refA) {
  if (refA.isNull()) return 0;
  const ebs_ObjectCollection* collection = vpf_internal::asCollection(*refA.get());
  return collection != nullptr ? collection->size() : 1;
}

void share(const ebs_ObjectRef& refA, ebs_ObjectArr& arrA) {
  const ebs_ObjectCollection* collection = vpf_internal::asCollection(*refA.get());
  if (collection == nullptr) {
    arrA.size(1);
    arrA.data[0] = refA.ptr();
    return;
  }
  arrA.size(collection->size());
  for (int32 i = 0; i < collection->size(); ++i) arrA.data[i] = collection->objectPtr(i);
}

// The first bit feature, or null.
const vbf_Feature* firstFeature(const ebs_ObjectRef& refA) {
  if (countOf(refA) == 0) return nullptr;
  const ebs_ObjectCollection* collection = vpf_internal::asCollection(*refA.get());
  const ebs_Object& first = collection != nullptr ? collection->object(0) : *refA.get();
  return first.isA(vbf_classIdOf(vbf_CID_Feature)) ? static_cast<const vbf_Feature*>(&first) : nullptr;
}

// The patch feature checked for a window of wA x hA, or null when there is
// none: a pose feature no larger than the window.
const vpf_Feature* patchFeatureOf(const ebs_ObjectRef& refA, int32 wA, int32 hA) {
  if (refA.isNull()) return nullptr;
  const vpf_Feature& p = vpf_internal::asFeature(*refA.get(), kInitSig, "the patch feature");
  // It reads its own patch from the window's corner in the work image.
  if (p.patchWidth() > wA || p.patchHeight() > hA) {
    vbf_internal::refuse(kInitSig, "the patch feature (%i x %i) is larger than the window %i x %i", p.patchWidth(),
                         p.patchHeight(), wA, hA);
  }
  return &p;
}

const egp_SpatialGraph* graphOf(const ebs_ObjectRef& refA) {
  if (refA.isNull() || !refA.get()->isA(egp_classIdOf(egp_CID_SpatialGraph))) return nullptr;
  return static_cast<const egp_SpatialGraph*>(refA.get());
}

// The scanner's first scale back to the detector's when a check ends.
class FirstScale {
 public:
  FirstScale(const vpf_Scanner& scannerA, float scaleA) : scanner_(const_cast<vpf_Scanner&>(scannerA)), scale_(scaleA) {}
  ~FirstScale() { scanner_.minScaleE = scale_; }

 private:
  vpf_Scanner& scanner_;
  float scale_;
};

// The parameters the twin detectors share, copied.
template <class Source>
void copyScanParams(vpf_ScanDetector& dstA, const Source& srcA) {
  dstA.minDefScaleE = srcA.minDefScaleE;
  dstA.maxDefScaleE = srcA.maxDefScaleE;
  dstA.scaleStepE = srcA.scaleStepE;
  dstA.overlapThrE = srcA.overlapThrE;
  dstA.borderWidthE = srcA.borderWidthE;
  dstA.borderHeightE = srcA.borderHeightE;
  dstA.bitParamE = srcA.bitParamE;
  dstA.featureE = srcA.featureE;
  dstA.refId1E = srcA.refId1E;
  dstA.refId2E = srcA.refId2E;
  dstA.preScanStrideE = srcA.preScanStrideE;
  dstA.preScanLevelE = srcA.preScanLevelE;
  dstA.preFilterE = srcA.preFilterE;
}

}  // namespace

ebs_Object& vpf_ScanDetector::operator=(const ebs_Object& objectA) {
  if (objectA.isA(vpf_classIdOf(vpf_CID_ScanDetector))) {
    return operator=(static_cast<const vpf_ScanDetector&>(objectA));
  }
  if (objectA.isA(vbf_classIdOf(vbf_CID_ScanDetector))) {
    return operator=(static_cast<const vbf_ScanDetector&>(objectA));
  }
  throw ert_Error("ebs_Object& vpf_ScanDetector::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                  "into '%s&'",
                  objectA.classId().name, "vpf_ScanDetector");
}

vpf_ScanDetector& vpf_ScanDetector::operator=(const vpf_ScanDetector& detectorA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerPatchFeature = patchFeatureE.ptr();
  if (&detectorA == this) return *this;
  vde_Detector::operator=(static_cast<const vde_Detector&>(detectorA));
  initializedE = false;
  patchWidthE = detectorA.patchWidthE;
  patchHeightE = detectorA.patchHeightE;
  copyScanParams(*this, detectorA);
  refGraphE = detectorA.refGraphE;
  patchFeatureE = detectorA.patchFeatureE;
  rangeMinScaleE = detectorA.rangeMinScaleE;
  rangeMaxScaleE = detectorA.rangeMaxScaleE;
  return *this;
}

vpf_ScanDetector& vpf_ScanDetector::operator=(const vbf_ScanDetector& detectorA) {
  initializedE = false;
  patchWidthE = detectorA.patchWidth();
  patchHeightE = detectorA.patchHeight();
  copyScanParams(*this, detectorA);
  // Without a graph the other's refGraph() would raise: the reference stays
  // empty and setRange reports it.
  const egp_SpatialGraph* graph = graphOf(detectorA.refGraphE);
  if (graph != nullptr) {
    refGraphE.assign(*graph);
  } else {
    refGraphE.release();
  }
  rangeMinScaleE = -1.0f;
  rangeMaxScaleE = -1.0f;
  patchFeatureE.release();
  return *this;
}

const ebs_ClassId& vpf_ScanDetector::classId() const { return vpf_classIdOf(vpf_CID_ScanDetector); }

int32 vpf_ScanDetector::patchWidth() const {
  if (patchWidthE != -1) return patchWidthE;
  const vbf_Feature* f = firstFeature(featureE);
  return f != nullptr ? f->patchWidth() : -1;
}

int32 vpf_ScanDetector::patchHeight() const {
  if (patchHeightE != -1) return patchHeightE;
  const vbf_Feature* f = firstFeature(featureE);
  return f != nullptr ? f->patchHeight() : -1;
}

const egp_SpatialGraph& vpf_ScanDetector::refGraph() const {
  const egp_SpatialGraph* graph = graphOf(refGraphE);
  if (graph == nullptr) {
    vbf_internal::refuse("const egp_SpatialGraph& vpf_ScanDetector::refGraph() const", "reference graph missing");
  }
  return *graph;
}

void vpf_ScanDetector::setRange(float minDistA, float maxDistA) {
  const egp_SpatialGraph* graph = graphOf(refGraphE);
  // A distance of 0 would make the range infinite, a NaN pass every test;
  // an infinite one gives the scales 1 .. 0, taken.
  const float d = graph != nullptr ? egp_distanceXY(*graph, refId1E, refId2E) : -1.0f;
  if (!(d > 0.0f)) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph",
                    "void vpf_ScanDetector::setRange( float minDistA, float maxDistA )");
  }
  rangeMaxScaleE = maxDistA / d;
  rangeMinScaleE = std::max(std::min(minDistA / d, maxDistA / d), 1.0f);
  initializedE = false;
}

void vpf_ScanDetector::add(const vbf_BitParam& bitParamA, const vbf_Feature& featureA) {
  vbf_appendScanPair(bitParamE, featureE, bitParamA, featureA,
                     "void vpf_ScanDetector::add( const vbf_BitParam& bitParamA, const vbf_Feature& featureA )");
  // Cleared although a plain add leaves the set-up alone: the working lists
  // share the old objects, and a single stored feature or bit parameter set
  // has just been released for its one-element list. The pair joins at the
  // next scan.
  initializedE = false;
}

void vpf_ScanDetector::init() const {
  if (initializedE) return;
  if (rangeMinScaleE == -1.0f) rangeMinScaleE = minDefScaleE;
  if (rangeMaxScaleE == -1.0f) rangeMaxScaleE = maxDefScaleE;
  scannerE.minScaleE = rangeMinScaleE;
  scannerE.maxScaleE = rangeMaxScaleE;
  scannerE.scaleStepE = scaleStepE;
  scannerE.borderWidthE = borderWidthE;
  scannerE.borderHeightE = borderHeightE;
  scannerE.preFilterE = preFilterE;
  const int32 w = patchWidth();
  const int32 h = patchHeight();
  if (w == -1) throw ert_Error("%s:\npatch width not specified", kInitSig);
  if (h == -1) throw ert_Error("%s:\npatch height not specified", kInitSig);
  // Only a derived class that computes the sizes otherwise can differ here.
  if (patchWidthE != -1 && patchWidthE != w) throw ert_Error("%s:\npatch width inconsistent", kInitSig);
  if (patchHeightE != -1 && patchHeightE != h) throw ert_Error("%s:\npatch height inconsistent", kInitSig);
  scannerE.patchWidthE = w;
  scannerE.patchHeightE = h;
  const int32 n = countOf(featureE);
  if (n == 0) vbf_internal::refuse(kInitSig, "bit feature missing");
  // Feature k is evaluated on the bits of bit parameters k.
  if (countOf(bitParamE) != n) {
    vbf_internal::refuse(kInitSig, "%i bit parameter sets for %i bit features", countOf(bitParamE), n);
  }
  share(featureE, featureArrE);
  share(bitParamE, bitParamArrE);
  for (int32 k = 0; k < n; ++k) {
    if (!featureArrE.object(k).isA(vbf_classIdOf(vbf_CID_Feature))) {
      vbf_internal::refuse(kInitSig, "bit feature %i is a %s", k, featureArrE.object(k).classId().name);
    }
    if (!bitParamArrE.object(k).isA(vbf_classIdOf(vbf_CID_BitParam))) {
      vbf_internal::refuse(kInitSig, "bit parameter set %i is a %s", k, bitParamArrE.object(k).classId().name);
    }
    // A feature reads its own width in column words from the window on.
    if (feature(k).patchWidth() > w) {
      vbf_internal::refuse(kInitSig, "bit feature %i is %i columns wide, the window %i", k, feature(k).patchWidth(), w);
    }
  }
  if (preScanStrideE > 1 && !featureArrE.object(0).isA(vbf_classIdOf(vbf_CID_Sequence))) {
    vbf_internal::refuse(kInitSig, "the pre-scan needs a vbf_Sequence as first bit feature, not a %s",
                         featureArrE.object(0).classId().name);
  }
  patchFeatureOf(patchFeatureE, w, h);
  // Only now: a refused set-up raises again at the next call.
  initializedE = true;
}

ets_Float3DVec vpf_ScanDetector::corner(int64 indexA) const {
  const ets_IntRect& r = scannerE.scanRegion();
  const int64 w = std::max<int64>(1, static_cast<int64>(r.vecMax.x) - r.vecMin.x);
  const float s = scannerE.scale();
  const int64 x = static_cast<int64>(r.vecMin.x) - scannerE.borderWidthE + indexA % w;
  const int64 y = static_cast<int64>(r.vecMin.y) - scannerE.borderHeightE + indexA / w;
  return ets_Float3DVec(static_cast<float>(x) * s, static_cast<float>(y) * s, s);
}

void vpf_ScanDetector::firstStage(float& bestA, int32& bestIndexA) const {
  const int32 ww = scannerE.workWidth();
  auto index = [&] { return scannerE.x() + scannerE.y() * ww; };
  const vbf_Feature& first = feature(0);
  const int32 stride = preScanStrideE;
  if (stride <= 1) {
    do {
      const float a = first.activity(scannerE.columns());
      if (a > 0.0f) {
        posArrE.pushBack(index());
        actArrE.pushBack(a);
      }
      if (a > bestA) {
        bestA = a;
        bestIndexA = index();
      }
    } while (scannerE.nextPosition(1));
    return;
  }
  // The first stages alone, through a limit: the shared cascade stays whole.
  const vbf_Sequence& sequence = static_cast<const vbf_Sequence&>(first);
  const int32 level = std::min(preScanLevelE, sequence.stageCount());
  do {
    const float a = sequence.activity(scannerE.columns(), level);
    if (a > 0.0f) posArrE.pushBack(index());
    if (a > bestA) {
      bestA = a;
      bestIndexA = index();
    }
  } while (scannerE.nextPosition(stride));
  actArrE.size(posArrE.size());
  actArrE.fill(0.0f);
  const int32 side = stride | 1;
  for (int32 i = 0; i < posArrE.size(); ++i) {
    scannerE.setScanRegion(posArrE[i], side, side);
    float local = -FLT_MAX;
    int32 localIndex = posArrE[i];
    do {
      const float a = first.activity(scannerE.columns());
      if (a > local) {
        local = a;
        localIndex = index();
      }
    } while (scannerE.nextPosition(1));
    posArrE[i] = localIndex;
    actArrE[i] = local;
  }
  scannerE.setScanRegion(ets_IntRect(0, 0, ww, scannerE.workHeight()));
}

template <class Rate>
void vpf_ScanDetector::confirm(Rate rateA, bool firstA, float& bestA, int32& bestIndexA) const {
  int32 kept = 0;
  for (int32 j = 0; j < posArrE.size(); ++j) {
    const float a = rateA(posArrE[j]);
    if (a > bestA) {
      bestA = a;
      bestIndexA = posArrE[j];
    }
    if (a > 0.0f) {
      posArrE[kept] = posArrE[j];
      actArrE[kept] = firstA ? a : (actArrE[j] + a) * 0.5f;
      ++kept;
    }
  }
  posArrE.size(kept);
  actArrE.size(kept);
}

void vpf_ScanDetector::report(ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA) const {
  if (overlapThrE < 1.0f) scannerE.suppressOverlaps(posArrE, actArrE, overlapThrE);
  for (int32 j = 0; j < posArrE.size(); ++j) {
    ulsArrA.pushBack(corner(posArrE[j]));
    actArrA.pushBack(actArrE[j]);
  }
  if (overlapThrE < 1.0f) vde_removeOverlaps(patchWidth(), patchHeight(), ulsArrA, actArrA, overlapThrE);
}

int32 vpf_ScanDetector::process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA,
                                ebs_FloatArr& actArrA) const {
  init();
  ulsArrA.size(0);
  actArrA.size(0);
  ets_Float3DVec rejected(0.0f, 0.0f, 0.0f);
  float rejectedAct = -1.0f;
  const int32 n = featureArrE.size();
  scannerE.assign(imageA, bitParam(0));
  const int32 pw = scannerE.patchWidthE;
  const int32 ph = scannerE.patchHeightE;
  // The reference is public and init checks it only once: one put there
  // since was cast unchecked, and one larger than the window read past the
  // work image. Checked again with the preparation's texts.
  const vpf_Feature* patchFeature = patchFeatureOf(patchFeatureE, pw, ph);
  for (;;) {
    const ets_IntRect& r = scannerE.scanRegion();
    if (static_cast<int64>(r.vecMax.x) - r.vecMin.x - pw <= 0 || static_cast<int64>(r.vecMax.y) - r.vecMin.y - ph <= 0) {
      break;
    }
    scannerE.setBitParam(bitParam(0));
    posArrE.size(0);
    actArrE.size(0);
    float best = -FLT_MAX;
    int32 bestIndex = 0;
    firstStage(best, bestIndex);
    const int32 ww = scannerE.workWidth();
    for (int32 k = 1; k < n && posArrE.size() > 0; ++k) {
      scannerE.setBitParam(bitParam(k));
      const vbf_Feature& f = feature(k);
      best = -FLT_MAX;
      confirm([&](int32 posA) { return scannerE.goTo(posA % ww, posA / ww) ? f.activity(scannerE.columns()) : -1.0f; },
              false, best, bestIndex);
    }
    if (patchFeature != nullptr && posArrE.size() > 0) {
      scannerE.workImage(workImageE);
      best = -FLT_MAX;
      confirm([&](int32 posA) { return vpf_internal::halfTanh(patchFeature->activity(workImageE.data + posA, ww)); },
              false, best, bestIndex);
    }
    if (posArrE.size() > 0) {
      report(ulsArrA, actArrA);
    } else if (best > rejectedAct) {
      rejectedAct = best;
      rejected = corner(bestIndex);
    }
    if (!scannerE.nextScale()) break;
  }
  if (actArrA.size() == 0) {
    ulsArrA.pushBack(rejected);
    actArrA.pushBack(rejectedAct);
  }
  return actArrA.size();
}

int32 vpf_ScanDetector::process(const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA,
                                ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& actArrA) const {
  init();
  outUlsArrA.size(0);
  actArrA.size(0);
  const int32 count = inUlsArrA.size();
  if (count == 0) return 0;
  // The check starts at the first entry's scale; a later scan starts at the
  // detector's own again, whatever happens here.
  FirstScale restore(scannerE, scannerE.minScaleE);
  scannerE.minScaleE = inUlsArrA[0].z;
  const int32 n = featureArrE.size();
  scannerE.assign(imageA, bitParam(0));
  posArrE.size(0);
  actArrE.size(0);
  ets_Float3DVec rejected(0.0f, 0.0f, 0.0f);
  float rejectedAct = -1.0f;
  int32 i = 0;
  while (i < count) {
    const float s = inUlsArrA[i].z;
    if (s < scannerE.scale()) throw ert_Error("%s:\nScales in inUlsArrA are not sorted in ascending order", kCheckSig);
    // A scale the scanner cannot reach (above its limit, or not a number)
    // has no window to check.
    if (!std::isfinite(s) || !scannerE.goToScale(s)) {
      ++i;
      continue;
    }
    posArrE.size(0);
    const int32 ww = scannerE.workWidth();
    while (i < count && inUlsArrA[i].z == scannerE.scale()) {
      int64 x = 0;
      int64 y = 0;
      scannerE.regionPoint(ets_Float2DVec(inUlsArrA[i].x, inUlsArrA[i].y), x, y);
      // A point beside the work image has no index: column + row x width
      // named a window of the row above or below, which was checked and
      // reported in place of the one asked for.
      const bool inside = x >= 0 && x < ww && y >= 0 && y < scannerE.workHeight();
      posArrE.pushBack(inside ? static_cast<int32>(x + y * ww) : -1);
      ++i;
    }
    actArrE.size(posArrE.size());
    actArrE.fill(0.0f);
    float best = -FLT_MAX;
    int32 bestIndex = 0;
    int32 stage = 0;
    for (int32 k = 0; k < n && posArrE.size() > 0; ++k) {
      scannerE.setBitParam(bitParam(k));
      const vbf_Feature& f = feature(k);
      float stageBest = -FLT_MAX;
      int32 stageIndex = 0;
      confirm(
          [&](int32 posA) {
            // Indices of points outside the work image go nowhere.
            const bool there = posA >= 0 && scannerE.goTo(posA % ww, posA / ww);
            return there ? f.activity(scannerE.columns()) : -1.0f;
          },
          k == 0, stageBest, stageIndex);
      // The stage that empties the list scores the rejection.
      best = stageBest;
      bestIndex = stageIndex;
      stage = k;
    }
    if (posArrE.size() > 0) {
      report(outUlsArrA, actArrA);
      continue;
    }
    const float score = (best + 1.0f + static_cast<float>(stage) - static_cast<float>(n)) / static_cast<float>(n);
    if (score > rejectedAct) {
      rejectedAct = score;
      rejected = corner(bestIndex);
    }
  }
  if (actArrA.size() == 0) {
    outUlsArrA.pushBack(rejected);
    actArrA.pushBack(rejectedAct);
  }
  return actArrA.size();
}

esm_OutStream& vpf_ScanDetector::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 16, patchWidthE);
  fields.value("patch height =", 16, patchHeightE);
  fields.value("min def scale =", 16, minDefScaleE);
  fields.value("max def scale =", 16, maxDefScaleE);
  fields.value("scale step =", 16, scaleStepE);
  fields.value("overlap thr =", 16, overlapThrE);
  fields.value("border width =", 16, borderWidthE);
  fields.value("border height =", 16, borderHeightE);
  vpf_internal::writeRef(outA, "bit param =", 16, bitParamE);
  vpf_internal::writeRef(outA, "bit feature =", 16, featureE);
  vpf_internal::writeRef(outA, "ref graph =", 12, refGraphE);
  fields.value("ref id 1 =", 12, refId1E);
  fields.value("ref id 2 =", 12, refId2E);
  fields.value("pre scan stride =", 18, preScanStrideE);
  fields.value("pre scan level =", 18, preScanLevelE);
  fields.value("pre filter =", 13, preFilterE);
  vpf_internal::writeRef(outA, "patch feature =", 16, patchFeatureE);
  return outA;
}

esm_InStream& vpf_ScanDetector::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  // Read over a copy: a broken stream leaves the detector as it was.
  vpf_ScanDetector d;
  vbf_internal::FieldReader fields(inA);
  // Sizes and references are taken as stored: init refuses a window the
  // features do not fit, the bit scanner one it cannot scan, every use of
  // the graph one of another class.
  fields.value("patch width =", d.patchWidthE);
  fields.value("patch height =", d.patchHeightE);
  fields.value("min def scale =", d.minDefScaleE);
  fields.value("max def scale =", d.maxDefScaleE);
  fields.value("scale step =", d.scaleStepE);
  fields.value("overlap thr =", d.overlapThrE);
  fields.value("border width =", d.borderWidthE);
  fields.value("border height =", d.borderHeightE);
  vbf_internal::readRef(inA, "bit param =", d.bitParamE);
  vbf_internal::readRef(inA, "bit feature =", d.featureE);
  vbf_internal::readRef(inA, "ref graph =", d.refGraphE);
  fields.value("ref id 1 =", d.refId1E);
  fields.value("ref id 2 =", d.refId2E);
  fields.value("pre scan stride =", d.preScanStrideE);
  fields.value("pre scan level =", d.preScanLevelE);
  fields.value("pre filter =", d.preFilterE);
  vbf_internal::readRef(inA, "patch feature =", d.patchFeatureE);
  d.rangeMinScaleE = -1.0f;
  d.rangeMaxScaleE = -1.0f;
  operator=(d);
  return inA;
}
