#include "Kernel/common/src/BitFeature/scandetector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/DetectionFramework/postprocess.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

using vbf_internal::readRef;
using vbf_internal::writeRef;

const int32 kScanDetectorVersion = 104;
const char* const kInitSig = "void vbf_ScanDetector::init() const";
const char* const kCandidateSig =
    "int32 vbf_ScanDetector::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, "
    "ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& actArrA ) const";

bool isCollection(const ebs_Object& objectA) { return objectA.isA(ebs_basicClassId(ebs_CID_ObjectCollection)); }

// The element at iA of a collection, or the object itself as the only one.
const ebs_Object* elementOf(const ebs_ObjectRef& refA, int32 iA) {
  const ebs_Object& object = *refA.get();
  if (isCollection(object)) return &static_cast<const ebs_ObjectCollection&>(object).object(iA);
  return &object;
}

int32 countOf(const ebs_ObjectRef& refA) {
  if (refA.isNull()) return 0;
  if (isCollection(*refA.get())) return static_cast<const ebs_ObjectCollection&>(*refA.get()).size();
  return 1;
}

}  // namespace

ebs_Object& vbf_ScanDetector::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_ScanDetector);
  return operator=(static_cast<const vbf_ScanDetector&>(objectA));
}

vbf_Detector& vbf_ScanDetector::operator=(const vbf_Detector& detectorA) {
  return static_cast<vbf_ScanDetector&>(operator=(static_cast<const ebs_Object&>(detectorA)));
}

vbf_ScanDetector& vbf_ScanDetector::operator=(const vbf_ScanDetector& detectorA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerBitParam = bitParamE.ptr();
  const ebs_ObjectPtr formerFeature = featureE.ptr();
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  if (&detectorA == this) return *this;
  patchWidthE = detectorA.patchWidthE;
  patchHeightE = detectorA.patchHeightE;
  minDefScaleE = detectorA.minDefScaleE;
  maxDefScaleE = detectorA.maxDefScaleE;
  scaleStepE = detectorA.scaleStepE;
  overlapThrE = detectorA.overlapThrE;
  borderWidthE = detectorA.borderWidthE;
  borderHeightE = detectorA.borderHeightE;
  bitParamE = detectorA.bitParamE;
  featureE = detectorA.featureE;
  refGraphE = detectorA.refGraphE;
  refId1E = detectorA.refId1E;
  refId2E = detectorA.refId2E;
  preScanStrideE = detectorA.preScanStrideE;
  preScanLevelE = detectorA.preScanLevelE;
  preFilterE = detectorA.preFilterE;
  rangeMinScaleE = detectorA.rangeMinScaleE;
  rangeMaxScaleE = detectorA.rangeMaxScaleE;
  initialisedE = false;
  return *this;
}

const ebs_ClassId& vbf_ScanDetector::classId() const { return vbf_classIdOf(vbf_CID_ScanDetector); }

int32 vbf_ScanDetector::patchWidth() const {
  if (patchWidthE != -1) return patchWidthE;
  if (countOf(featureE) == 0) return 0;
  const ebs_Object* first = elementOf(featureE, 0);
  return first->isA(vbf_classIdOf(vbf_CID_Feature)) ? static_cast<const vbf_Feature*>(first)->patchWidth() : 0;
}

int32 vbf_ScanDetector::patchHeight() const {
  if (patchHeightE != -1) return patchHeightE;
  if (countOf(featureE) == 0) return 0;
  const ebs_Object* first = elementOf(featureE, 0);
  return first->isA(vbf_classIdOf(vbf_CID_Feature)) ? static_cast<const vbf_Feature*>(first)->patchHeight() : 0;
}

const egp_SpatialGraph& vbf_ScanDetector::refGraph() const {
  if (refGraphE.isNull() || !refGraphE.get()->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    vbf_internal::refuse("const egp_SpatialGraph& vbf_ScanDetector::refGraph() const", "no reference graph");
  }
  return static_cast<const egp_SpatialGraph&>(*refGraphE.get());
}

void vbf_ScanDetector::setRange(float minDistA, float maxDistA) {
  const char* sig = "void vbf_ScanDetector::setRange( float minDistA, float maxDistA )";
  float d = -1.0f;
  if (!refGraphE.isNull() && refGraphE.get()->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    d = egp_distanceXY(refGraph(), refId1E, refId2E);
  }
  // A distance of 0 would divide by zero.
  if (!(d > 0.0f)) vbf_internal::refuse(sig, "Could not determine reference distance in reference graph");
  rangeMaxScaleE = maxDistA / d;
  rangeMinScaleE = std::max(1.0f, std::min(minDistA / d, rangeMaxScaleE));
  initialisedE = false;
}

void vbf_appendScanPair(ebs_ObjectRef& bitParamRefA, ebs_ObjectRef& featureRefA, const vbf_BitParam& bitParamA,
                        const vbf_Feature& featureA, const char* signatureA) {
  const ebs_ClassId& list = ebs_basicClassId(ebs_CID_ObjectList);
  ebs_ObjectRef params = bitParamRefA;
  ebs_ObjectRef features = featureRefA;
  if (params.isNull()) params.assign(ebs_ObjectList());
  if (features.isNull()) features.assign(ebs_ObjectList());
  if (params.get()->isA(vbf_classIdOf(vbf_CID_BitParam))) {
    ebs_ObjectList one;
    one.pushBack(*params.get());
    params.assign(one);
  }
  if (features.get()->isA(vbf_classIdOf(vbf_CID_Feature))) {
    ebs_ObjectList one;
    one.pushBack(*features.get());
    features.assign(one);
  }
  if (!params.get()->isA(list)) throw ert_Error("%s\n:invalid bit parameters", signatureA);
  if (!features.get()->isA(list)) throw ert_Error("%s\n:invalid feature data", signatureA);
  static_cast<ebs_ObjectList&>(*params.get()).pushBack(bitParamA);
  static_cast<ebs_ObjectList&>(*features.get()).pushBack(featureA);
  bitParamRefA = params;
  featureRefA = features;
}

void vbf_ScanDetector::add(const vbf_BitParam& bitParamA, const vbf_Feature& featureA) {
  vbf_appendScanPair(bitParamE, featureE, bitParamA, featureA,
                     "void vbf_ScanDetector::add( const vbf_BitParam& bitParamA, const vbf_Feature& featureA )");
}

void vbf_ScanDetector::formLists(const char* signatureA) const {
  // Formed aside and taken only whole: the candidate form forms them anew
  // from references changed since init, and a refusal midway left init's
  // lists half replaced (or empty), which the whole-image form, keeping
  // them, then ran on with fewer stages (or read the first of none).
  std::vector<const vbf_Feature*> featureList;
  std::vector<const vbf_BitParam*> bitParamList;
  std::vector<ebs_ObjectPtr> listed;
  const int32 n = countOf(featureE);
  if (n == 0) vbf_internal::refuse(signatureA, "no feature");
  if (countOf(bitParamE) < n) vbf_internal::refuse(signatureA, "%i bit parameters for %i features", countOf(bitParamE), n);
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  for (int32 i = 0; i < n; ++i) {
    const ebs_Object* feature = elementOf(featureE, i);
    const ebs_Object* param = elementOf(bitParamE, i);
    if (!feature->isA(vbf_classIdOf(vbf_CID_Feature))) vbf_internal::refuse(signatureA, "feature %i is no bit feature", i);
    if (!param->isA(vbf_classIdOf(vbf_CID_BitParam))) vbf_internal::refuse(signatureA, "bit parameter %i is no vbf_BitParam", i);
    const vbf_Feature* f = static_cast<const vbf_Feature*>(feature);
    // Features read patchWidth() column words from the window: a wider one
    // would read past the scanner's words at the last column of the region.
    // A higher one reads the same 32-row words (rows past the bit image read
    // 0) and is taken.
    if (f->patchWidth() > pw) {
      vbf_internal::refuse(signatureA, "feature %i (%i x %i) does not fit the patch %i x %i", i, f->patchWidth(),
                           f->patchHeight(), pw, ph);
    }
    featureList.push_back(f);
    bitParamList.push_back(static_cast<const vbf_BitParam*>(param));
    // add replaces the objects of both references by copies: a list of
    // init's objects alone was read after they were freed.
    listed.emplace_back(const_cast<ebs_Object*>(feature));
    listed.emplace_back(const_cast<ebs_Object*>(param));
  }
  featureListE.swap(featureList);
  bitParamListE.swap(bitParamList);
  listedE.swap(listed);
}

void vbf_ScanDetector::init() const {
  if (initialisedE) return;
  // The scale step is taken as it is: a step that does not grow the scale
  // ends the scan after one scale in the scanner's nextScale (one below 1
  // raises its decreasing-scale error there).
  if (countOf(featureE) == 0) vbf_internal::refuse(kInitSig, "no feature");
  const int32 w = patchWidth();
  const int32 h = patchHeight();
  if (w == -1) vbf_internal::refuse(kInitSig, "patch width not specified");
  if (h == -1) vbf_internal::refuse(kInitSig, "patch height not specified");
  // A window higher than a column word is taken: features read its top 32
  // rows, and the scanner's words read 0 past the bit image.
  if (w < 1 || h < 1) vbf_internal::refuse(kInitSig, "patch %i x %i has no pixel", w, h);
  formLists(kInitSig);
  if (rangeMinScaleE == -1.0f) rangeMinScaleE = minDefScaleE;
  if (rangeMaxScaleE == -1.0f) rangeMaxScaleE = maxDefScaleE;
  scannerE.minScaleE = rangeMinScaleE;
  scannerE.maxScaleE = rangeMaxScaleE;
  scannerE.scaleStepE = scaleStepE;
  scannerE.borderWidthE = borderWidthE;
  scannerE.borderHeightE = borderHeightE;
  scannerE.preFilterE = preFilterE;
  scannerE.patchWidthE = w;
  scannerE.patchHeightE = h;
  initialisedE = true;
}

ets_Float3DVec vbf_ScanDetector::decode(int64 indexA) const {
  const ets_IntRect& r = scannerE.regionE;
  const int64 width = std::max<int64>(1, static_cast<int64>(r.vecMax.x) - r.vecMin.x);
  const float s = scannerE.scaleE;
  const int64 x = (static_cast<int64>(r.vecMin.x) - scannerE.borderWidthE) + indexA % width;
  const int64 y = (static_cast<int64>(r.vecMin.y) - scannerE.borderHeightE) + indexA / width;
  return ets_Float3DVec(static_cast<float>(x) * s, static_cast<float>(y) * s, s);
}

void vbf_ScanDetector::keepFallback(int32 stageA, float bestA, int64 indexA, float& fallbackA,
                                    ets_Float3DVec& positionA) const {
  const float n = static_cast<float>(featureListE.size());
  float score = static_cast<float>(stageA) + bestA;
  score = score + 1.0f;
  score = (score - n) / n;
  if (score > fallbackA) {
    fallbackA = score;
    positionA = decode(indexA);
  }
}

bool vbf_ScanDetector::confirm(int32 fromA, bool firstScoresA, float& fallbackA, ets_Float3DVec& positionA) const {
  const int32 n = static_cast<int32>(featureListE.size());
  const int32 bitWidth = scannerE.bitWidthE;
  for (int32 k = fromA; k < n; ++k) {
    scannerE.bitParam(*bitParamListE[static_cast<size_t>(k)]);
    const vbf_Feature& feature = *featureListE[static_cast<size_t>(k)];
    float best = -FLT_MAX;
    int64 bestIndex = 0;
    int32 kept = 0;
    for (int32 i = 0; i < candIndexE.size(); ++i) {
      const int32 index = candIndexE[i];
      const bool there = index >= 0 && scannerE.goTo(index % bitWidth, index / bitWidth);
      const float a = there ? feature.activity(scannerE.patch()) : -1.0f;
      if (a > best) {
        best = a;
        bestIndex = index;
      }
      if (a > 0.0f) {
        candIndexE[kept] = index;
        candScoreE[kept] = (firstScoresA && k == 0) ? a : (candScoreE[i] + a) / 2.0f;
        ++kept;
      }
    }
    candIndexE.size(kept);
    candScoreE.size(kept);
    if (kept == 0) {
      keepFallback(k, best, bestIndex, fallbackA, positionA);
      return false;
    }
  }
  return true;
}

void vbf_ScanDetector::report(ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA) const {
  if (overlapThrE < 1.0f) scannerE.removeOverlaps(candIndexE, candScoreE, overlapThrE);
  for (int32 i = 0; i < candIndexE.size(); ++i) {
    ulsArrA.pushBack(decode(candIndexE[i]));
    actArrA.pushBack(candScoreE[i]);
  }
  if (overlapThrE < 1.0f) vde_removeOverlaps(patchWidth(), patchHeight(), ulsArrA, actArrA, overlapThrE);
}

int32 vbf_ScanDetector::process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA,
                                ebs_FloatArr& actArrA) const {
  init();
  ulsArrA.size(0);
  actArrA.size(0);
  ets_Float3DVec fallbackPos(0.0f, 0.0f, 0.0f);
  float fallback = -1.0f;
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  const vbf_Feature& first = *featureListE[0];
  const int32 stride = preScanStrideE;
  const int32 level = std::max(preScanLevelE, 0);
  scannerE.assign(imageA, *bitParamListE[0]);
  do {
    const ets_IntRect& r = scannerE.regionE;
    if (static_cast<int64>(r.vecMax.x) - r.vecMin.x - pw <= 0 || static_cast<int64>(r.vecMax.y) - r.vecMin.y - ph <= 0) {
      break;
    }
    scannerE.bitParam(*bitParamListE[0]);
    candIndexE.size(0);
    candScoreE.size(0);
    const int32 bitWidth = scannerE.bitWidthE;
    float best = -FLT_MAX;
    int64 bestIndex = 0;
    const int32 step = stride <= 1 ? 1 : stride;
    do {
      const float a = stride <= 1 ? first.activity(scannerE.patch())
                                  : vbf_stagedActivity(first, scannerE.patch(), level);
      const int64 index = static_cast<int64>(scannerE.xE) + static_cast<int64>(bitWidth) * scannerE.yE;
      if (a > 0.0f) {
        candIndexE.pushBack(static_cast<int32>(index));
        candScoreE.pushBack(a);
      }
      if (a > best) {
        best = a;
        bestIndex = index;
      }
    } while (scannerE.advance(step));
    if (stride > 1) {
      // Each hit moves to the best window of its neighbourhood, rated whole.
      const int32 size = stride | 1;
      for (int32 i = 0; i < candIndexE.size(); ++i) {
        scannerE.scanRegion(candIndexE[i], size, size);
        float local = -FLT_MAX;
        int64 localIndex = candIndexE[i];
        do {
          const float a = first.activity(scannerE.patch());
          if (a > local) {
            local = a;
            localIndex = static_cast<int64>(scannerE.xE) + static_cast<int64>(bitWidth) * scannerE.yE;
          }
        } while (scannerE.advance(1));
        candIndexE[i] = static_cast<int32>(localIndex);
        candScoreE[i] = local;
      }
      scannerE.scanRegion(ets_IntRect(0, 0, scannerE.bitWidthE, scannerE.bitHeightE));
    }
    if (candIndexE.size() == 0) {
      keepFallback(0, best, bestIndex, fallback, fallbackPos);
    } else if (confirm(1, false, fallback, fallbackPos)) {
      report(ulsArrA, actArrA);
    }
  } while (scannerE.nextScale());
  if (actArrA.size() == 0) {
    ulsArrA.pushBack(fallbackPos);
    actArrA.pushBack(fallback);
  }
  return actArrA.size();
}

int32 vbf_ScanDetector::process(const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA,
                                ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& actArrA) const {
  init();
  outUlsArrA.size(0);
  actArrA.size(0);
  const int32 count = inUlsArrA.size();
  if (count == 0) return 0;
  // Leading candidates at scales no scanner reaches (not above 0, not
  // finite) are skipped: the scanner cannot start from them. The first
  // reachable one starts the scan.
  auto reachable = [](float scaleA) { return scaleA > 0.0f && std::isfinite(scaleA); };
  int32 i = 0;
  while (i < count && !reachable(inUlsArrA[i].z)) ++i;
  formLists(kCandidateSig);
  // The scanner's window follows the lists formed here: a feature put in the
  // public references since init may be wider than init's window, and read
  // past the column words at its last columns.
  const int32 w = patchWidth();
  const int32 h = patchHeight();
  if (w < 1 || h < 1) vbf_internal::refuse(kCandidateSig, "patch %i x %i has no pixel", w, h);
  scannerE.patchWidthE = w;
  scannerE.patchHeightE = h;
  ets_Float3DVec fallbackPos(0.0f, 0.0f, 0.0f);
  float fallback = -1.0f;
  if (i < count) {
    scannerE.minScaleE = inUlsArrA[i].z;
    scannerE.assign(imageA, *bitParamListE[0]);
  }
  candIndexE.size(0);
  while (i < count) {
    const float scale = inUlsArrA[i].z;
    // Once the scan has started, a scale of 0 or below (or minus infinity) is
    // below the current one like any smaller scale; NaN and plus infinity
    // are scales the scanner cannot go to, skipped as such.
    if (scale < scannerE.scaleE) throw ert_Error("%s:\nScales in inUlsArrA are not sorted in ascending order", kCandidateSig);
    if (!reachable(scale) || !scannerE.goToScale(scale)) {
      ++i;
      continue;
    }
    candIndexE.size(0);
    candScoreE.size(0);
    while (i < count && inUlsArrA[i].z == scannerE.scaleE) {
      const ets_Float2DVec at(inUlsArrA[i].x, inUlsArrA[i].y);
      // A column left or right of the bit image has no window: its index
      // wrapped into the row above or below, and the candidate was rated
      // and reported there. It is dropped like a window outside the image.
      const int64 column = static_cast<int64>(ebs_nearestInt16(at.x / scannerE.scaleE)) + scannerE.borderWidthE;
      candIndexE.pushBack(column >= 0 && column < scannerE.bitWidthE ? scannerE.positionIndex(at) : -1);
      candScoreE.pushBack(0.0f);
      ++i;
    }
    if (confirm(0, true, fallback, fallbackPos)) report(outUlsArrA, actArrA);
  }
  if (actArrA.size() == 0) {
    outUlsArrA.pushBack(fallbackPos);
    actArrA.pushBack(fallback);
  }
  return actArrA.size();
}

esm_OutStream& vbf_ScanDetector::write(esm_OutStream& outA) const {
  // The readers' one bound on the patch sides (the members are public): a
  // side beyond it was written as a form that did not read back. Refused
  // before anything is written.
  vbf_internal::checkStoredPatch(patchWidthE, patchHeightE, -1,
                                 "esm_OutStream& vbf_ScanDetector::write( esm_OutStream& outA ) const");
  vbf_internal::writeHead(*this, outA, kScanDetectorVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 16, patchWidthE);
  fields.value("patch height =", 16, patchHeightE);
  fields.value("min def scale =", 16, minDefScaleE);
  fields.value("max def scale =", 16, maxDefScaleE);
  fields.value("scale step =", 16, scaleStepE);
  fields.value("overlap thr =", 16, overlapThrE);
  fields.value("border width =", 16, borderWidthE);
  fields.value("border height =", 16, borderHeightE);
  writeRef(outA, "bit param =     ", bitParamE);
  writeRef(outA, "feature =       ", featureE);
  writeRef(outA, "ref graph = ", refGraphE);
  fields.value("ref id 1 =", 12, refId1E);
  fields.value("ref id 2 =", 12, refId2E);
  fields.value("pre scan stride =", 18, preScanStrideE);
  fields.value("pre scan level =", 18, preScanLevelE);
  fields.value("pre filter =", 13, preFilterE);
  return outA;
}

esm_InStream& vbf_ScanDetector::read(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kScanDetectorVersion);
  // Read over a copy: fields an old form lacks keep their values, and a
  // broken stream leaves the detector as it was.
  vbf_ScanDetector read = *this;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", read.patchWidthE);
  fields.value("patch height =", read.patchHeightE);
  // -1 takes the first feature's side; init refuses more than 32 rows.
  vbf_internal::checkStoredPatch(read.patchWidthE, read.patchHeightE, -1,
                                 "esm_InStream& vbf_ScanDetector::read( esm_InStream& inA )");
  fields.value("min def scale =", read.minDefScaleE);
  fields.value("max def scale =", read.maxDefScaleE);
  fields.value("scale step =", read.scaleStepE);
  fields.value("overlap thr =", read.overlapThrE);
  if (version >= 101) {
    fields.value("border width =", read.borderWidthE);
    fields.value("border height =", read.borderHeightE);
  }
  readRef(inA, "bit param =", read.bitParamE);
  readRef(inA, "feature =", read.featureE);
  readRef(inA, "ref graph =", read.refGraphE);
  if (version >= 102) {
    fields.value("ref id 1 =", read.refId1E);
    fields.value("ref id 2 =", read.refId2E);
  }
  if (version >= 103) {
    fields.value("pre scan stride =", read.preScanStrideE);
    fields.value("pre scan level =", read.preScanLevelE);
  }
  if (version >= 104) fields.value("pre filter =", read.preFilterE);
  operator=(read);
  rangeMinScaleE = -1.0f;
  rangeMaxScaleE = -1.0f;
  return inA;
}
