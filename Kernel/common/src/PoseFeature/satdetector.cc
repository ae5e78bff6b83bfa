#include "Kernel/common/src/PoseFeature/satdetector.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"
#include "Kernel/common/src/PoseFeature/satfeature.h"

namespace {

const int32 kVersion = 106;
// The most finds a run's buffer is prepared for before it fills.
const int64 kFindReserve = int64{1} << 21;

const ebs_ClassId& classOf(uint32 idA) { return vpf_classIdOf(idA); }

const vpf_Feature* featureOf(const ebs_Object& objectA) {
  return objectA.isA(classOf(vpf_CID_Feature)) ? static_cast<const vpf_Feature*>(&objectA) : nullptr;
}

// The feature that sets the patch size: featureE itself or a collection's
// first element; null when there is none.
const vpf_Feature* sizeFeature(const ebs_ObjectRef& featureA) {
  if (featureA.isNull()) return nullptr;
  const ebs_ObjectCollection* collection = vpf_internal::asCollection(*featureA.get());
  if (collection == nullptr) return featureOf(*featureA.get());
  if (collection->size() < 1) return nullptr;
  return featureOf(collection->object(0));
}

}  // namespace

float vpf_mapActivity(float rawA) { return vpf_internal::halfTanh(rawA * 0.01f); }

std::string vpf_SatDetectorData::signature(const char* prefixA, const char* restA) const {
  return std::string(prefixA) + classNameE + "::" + restA;
}

int32 vpf_SatDetectorData::patchWidth() const {
  if (patchWidthE != -1) return patchWidthE;
  const vpf_Feature* f = sizeFeature(featureE);
  return f != nullptr ? f->patchWidth() : -1;
}

int32 vpf_SatDetectorData::patchHeight() const {
  if (patchHeightE != -1) return patchHeightE;
  const vpf_Feature* f = sizeFeature(featureE);
  return f != nullptr ? f->patchHeight() : -1;
}

// The reference is public: a caller may put another object there after the
// read, which was then cast to a graph unchecked. It is checked at each use
// with the read's text; null when empty.
const egp_SpatialGraph* vpf_SatDetectorData::refGraphOrNull(const std::string& sigA) const {
  if (refGraphE.isNull()) return nullptr;
  const egp_SpatialGraph* graph = ebs_internal::heldAs<egp_SpatialGraph>(refGraphE, egp_classIdOf(egp_CID_SpatialGraph));
  if (graph == nullptr) vbf_internal::refuse(sigA.c_str(), "the reference graph is a %s", refGraphE.get()->classId().name);
  return graph;
}

const egp_SpatialGraph& vpf_SatDetectorData::heldRefGraph() const {
  const std::string sig = signature("const egp_SpatialGraph& ", "refGraph() const");
  const egp_SpatialGraph* graph = refGraphOrNull(sig);
  if (graph == nullptr) throw ert_Error("%s:\nreference graph missing", sig.c_str());
  return *graph;
}

// featureArrE is public and init lists it only once: what a caller put
// there since is checked where it is used as a feature (it was cast
// unchecked), with the listing's text.
const vpf_Feature& vpf_SatDetectorData::channelAt(int32 indexA, const std::string& sigA) const {
  return vpf_internal::asFeature(featureArrE.object(indexA), sigA.c_str(), "a channel");
}

void vpf_SatDetectorData::prepareScanner() const {
  if (minScaleE == -1.0f) minScaleE = minDefScaleE;
  if (maxScaleE == -1.0f) maxScaleE = maxDefScaleE;
  scannerE.minScaleE = minScaleE;
  scannerE.maxScaleE = maxScaleE;
  scannerE.scaleStepE = scaleStepE;
  scannerE.borderWidthE = borderWidthE;
  scannerE.borderHeightE = borderHeightE;
  const int32 w = patchWidth();
  const int32 h = patchHeight();
  const std::string sig = signature("void ", "init() const");
  if (w == -1) throw ert_Error("%s:\npatch width not specified", sig.c_str());
  if (h == -1) throw ert_Error("%s:\npatch height not specified", sig.c_str());
  scannerE.patchWidthE = w;
  scannerE.patchHeightE = h;
}

void vpf_SatDetectorData::listChannels() const {
  featureArrE.size(0);
  if (featureE.isNull()) return;
  // Listed as they are: a channel of another class is refused where it is
  // used as a feature (channelAt), so a detector that holds one still reads
  // back what it wrote.
  const ebs_ObjectCollection* collection = vpf_internal::asCollection(*featureE.get());
  if (collection == nullptr) {
    featureArrE.size(1);
    featureArrE.data[0] = featureE.ptr();
    return;
  }
  featureArrE.size(collection->size());
  for (int32 i = 0; i < collection->size(); ++i) featureArrE.data[i] = collection->objectPtr(i);
}

void vpf_SatDetectorData::compactChannels() const {
  for (int32 i = 0; i < featureArrE.size(); ++i) {
    // A stored collection may hold an empty member: it was dereferenced here
    // (a detector with compact features whose channel list has a gap); it is
    // left for the scan to refuse where it uses it, as without compaction.
    if (featureArrE.data[i].isNull()) continue;
    ebs_Object& channel = *featureArrE.data[i].get();
    if (channel.isA(classOf(vpf_CID_SatFeature))) {
      static_cast<vpf_SatFeature&>(channel).compactFeatures();
    } else if (channel.isA(classOf(vpf_CID_PoseFeature))) {
      static_cast<vpf_PoseFeature&>(channel).compactFeatures();
    }
  }
}

float vpf_SatDetectorData::referenceDistance(const egp_SpatialGraph* graphA, int32 id1A, int32 id2A,
                                             const std::string& sigA) const {
  // A distance of 0 would make the scale range infinite, a missing node
  // gives -1, and a NaN would pass every comparison and reach the scanner
  // as a NaN scale. An infinite one gives the scales 0, taken.
  const float d = graphA != nullptr ? egp_distanceXY(*graphA, id1A, id2A) : -1.0f;
  if (!(d > 0.0f)) {
    throw ert_Error("%s:\nCould not determine reference distance in reference graph", sigA.c_str());
  }
  return d;
}

void vpf_SatDetectorData::setDistanceRange(float minDistA, float maxDistA) {
  const std::string sig = signature("void ", "setRange( float minDistA, float maxDistA )");
  const float d = referenceDistance(refGraphOrNull(sig), refId1E, refId2E, sig);
  maxScaleE = maxDistA / d;
  initializedE = false;
  minScaleE = std::max(std::min(minDistA / d, maxDistA / d), 1.0f);
}

void vpf_SatDetectorData::checkChannel(int32 channelA, const std::string& sigA) const {
  if (channelA < 0 || channelA >= featureArrE.size()) throw ert_Error("%s:\nindexA is out of range", sigA.c_str());
}

void vpf_SatDetectorData::setChannelRange(int32 channelA, float minDistA, float maxDistA, bool useFactorA,
                                          const std::string& sigA) const {
  checkChannel(channelA, sigA);
  const ebs_Object& channel = featureArrE.object(channelA);
  if (!channel.isA(classOf(vpf_CID_PoseFeature))) return;
  const vpf_PoseFeature& p = static_cast<const vpf_PoseFeature&>(channel);
  const float d = referenceDistance(&p.refGraphE, p.refId1E, p.refId2E, sigA);
  float s = useFactorA ? (minDistA * p.refDistanceScaleFactorE) / d : minDistA / d;
  float maxScale = -1.0f;
  if (maxDistA > 0.0f) {
    maxScale = maxDistA / d;
    s = std::min(s, maxScale);
  }
  minScaleE = s >= 1.0f ? s : 1.0f;
  maxScaleE = maxScale == -1.0f ? maxDefScaleE : maxScale;
  scannerE.minScaleE = minScaleE;
  scannerE.maxScaleE = maxScaleE;
  scannerE.scaleStepE = scaleStepE;
  scannerE.borderWidthE = borderWidthE;
  scannerE.borderHeightE = borderHeightE;
  const_cast<vpf_SatDetectorData*>(this)->hitLimitE = p.hitLimitE;
}

bool vpf_SatDetectorData::takeRollRange(float rollStartA, float rollRangeA) {
  initializedE = false;
  const vpf_Feature* f = sizeFeature(featureE);
  if (f != nullptr && f->hasRollFeatures()) {
    rollStartDegE = rollStartA;
    rollRangeDegE = rollRangeA;
    return true;
  }
  rollStartDegE = 0.0f;
  rollRangeDegE = 0.0f;
  return false;
}

// The borders the scanner placed the windows with: the detector's own may
// have changed since the preparation (the corners were moved by the
// difference, and a border at the end of int32 overflowed the subtraction).
ets_Float3DVec vpf_SatDetectorData::windowCorner(int32 xA, int32 yA, float scaleA) const {
  return ets_Float3DVec(static_cast<float>(xA - scannerE.borderWidthE) * scaleA,
                        static_cast<float>(yA - scannerE.borderHeightE) * scaleA, scaleA);
}

int32 vpf_SatDetectorData::scan(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA,
                                int32 channelA, bool mergeA, const std::string& sigA) const {
  ets_IntRect region(0, 0, 0, 0);
  // Both extents tested, not their product, which overflows int64 for a
  // region across the whole int32 range.
  if (regionA.vecMax.y != regionA.vecMin.y && regionA.vecMax.x != regionA.vecMin.x) {
    auto clamp = [](int32 vA, int32 hiA) { return std::min(std::max(vA, 0), hiA); };
    region = ets_IntRect(clamp(regionA.vecMin.x, imageA.width()), clamp(regionA.vecMin.y, imageA.height()),
                         clamp(regionA.vecMax.x, imageA.width()), clamp(regionA.vecMax.y, imageA.height()));
  }
  infoArrA.size(0);
  vde_DetInfo best;
  best.act = -FLT_MAX;
  scannerE.assign(imageA, region);
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  const float root = static_cast<float>(static_cast<int64>(pw) * ph) * minContrastE;
  const float minVar = root * root;
  if (featureE.isNull()) throw ert_Error("%s:\nfeature missing", sigA.c_str());
  // Plain channels only (no summed-area-table feature appending its own
  // records in between): the finds are gathered and the result sized once.
  bool gather = channelA < 0;
  for (int32 i = 0; gather && i < featureArrE.size(); ++i) {
    gather = !featureArrE.object(i).isA(classOf(vpf_CID_SatFeature));
  }
  findRunCountE = 0;
  for (;;) {
    const ets_IntRect& r = scannerE.scanRegion();
    const int64 h = static_cast<int64>(r.vecMax.y) - r.vecMin.y - scannerE.patchHeightE;
    const int64 w = static_cast<int64>(r.vecMax.x) - r.vecMin.x - scannerE.patchWidthE;
    if (h <= 0 || std::max<int64>(w, 0) * h == 0) break;
    const int32 first = channelA < 0 ? 0 : channelA;
    const int32 last = channelA < 0 ? featureArrE.size() : channelA + 1;
    for (int32 i = first; i < last; ++i) {
      scaleInfoArrE.size(0);
      const ebs_Object& channel = featureArrE.object(i);
      if (channelA >= 0) {
        if (!channel.isA(classOf(vpf_CID_PoseFeature))) {
          throw ert_Error("%s only support vpf_PoseFeature\n", sigA.c_str());
        }
        static_cast<const vpf_PoseFeature&>(channel).scan(scannerE, scaleInfoArrE, best, rollStartDegE,
                                                          rollRangeDegE, overlapThrE, minVar);
        infoArrA.append(scaleInfoArrE);
        continue;
      }
      if (channel.isA(classOf(vpf_CID_SatFeature))) {
        static_cast<const vpf_SatFeature&>(channel).scan(scannerE, scaleInfoArrE, best, rollStartDegE,
                                                         rollRangeDegE, overlapThrE, minVar);
      } else {
        // Straight into the result, channel set: the same records as
        // through the per-scale array, one copy fewer per window.
        const vpf_Feature& f = channelAt(i, sigA);
        // A compact cascade is prepared for this scale's table once, not
        // decoded again at every window.
        std::optional<vpf_CompactRectFeature::Prepared> cascade;
        if (channel.isA(classOf(vpf_CID_CompactRectFeature))) {
          cascade.emplace(static_cast<const vpf_CompactRectFeature&>(channel), scannerE.sat().widthE);
        }
        const float scale = scannerE.scale();
        std::vector<Find>* finds = nullptr;
        if (gather) {
          if (findRunCountE == findRunArrE.size()) findRunArrE.emplace_back();
          FindRun& run = findRunArrE[findRunCountE++];
          run.scale = scale;
          run.channel = i;
          run.finds.clear();
          // Room for every position (up to a bound): the buffer does not
          // move while it fills, and pages no find reaches stay untouched.
          run.finds.reserve(static_cast<size_t>(std::min<int64>(w * h, kFindReserve)));
          finds = &run.finds;
        }
        scannerE.resetPosition();
        float acts[8];
        do {
          // A compact cascade scores up to eight neighbours of a row at once.
          const int32 count = cascade ? scannerE.activityRun(*cascade, minVar, acts) : 1;
          if (!cascade) acts[0] = scannerE.activity(f, minVar);
          for (int32 j = 0; j < count; ++j) {
            if (j > 0) scannerE.nextPosition(1);
            const float a = acts[j];
            if (!(a >= 0.0f) && !(a > best.act)) continue;
            if (a > best.act) {
              best = vde_DetInfo(windowCorner(scannerE.x(), scannerE.y(), scale), a, 0.0f, 0.0f, 0.0f, 0, 1);
            }
            if (!(a >= 0.0f)) continue;
            if (gather) {
              finds->push_back(Find{scannerE.x(), scannerE.y(), a});
            } else {
              infoArrA.pushBack(vde_DetInfo(windowCorner(scannerE.x(), scannerE.y(), scale), a, 0.0f, 0.0f, 0.0f, i, 1));
            }
          }
        } while (scannerE.nextPosition(1));
        continue;
      }
      for (int32 k = 0; k < scaleInfoArrE.size(); ++k) {
        vde_DetInfo info = scaleInfoArrE[k];
        info.gdx = i;
        infoArrA.pushBack(info);
      }
    }
    if (!scannerE.nextScale()) break;
  }
  // Without suppression every gathered find has 1 hit, which a limit of at
  // most 1 keeps: the records are written in their final form at once (the
  // same mapping and region offset), with no further pass over them.
  const bool finalForm = gather && !(overlapThrE < 1.0f) && hitLimitE <= 1;
  if (gather) {
    // Every field: a reused element still holds an earlier scan's values.
    size_t count = 0;
    for (size_t r = 0; r < findRunCountE; ++r) count += findRunArrE[r].finds.size();
    infoArrA.size(static_cast<int32>(count));
    int32 k = 0;
    for (size_t r = 0; r < findRunCountE; ++r) {
      const FindRun& run = findRunArrE[r];
      for (const Find& find : run.finds) {
        vde_DetInfo& info = infoArrA[k++];
        info.uls = windowCorner(find.x, find.y, run.scale);
        info.act = find.act;
        if (finalForm) {
          info.act = vpf_mapActivity(info.act);
          info.uls.x += static_cast<float>(region.vecMin.x);
          info.uls.y += static_cast<float>(region.vecMin.y);
        }
        info.tilt = info.pan = info.roll = 0.0f;
        info.gdx = run.channel;
        info.hit = 1;
      }
    }
  }
  if (overlapThrE < 1.0f) {
    if (mergeA) {
      infoArrA.mergeOverlaps(overlapThrE, pw, ph);
    } else {
      infoArrA.removeOverlaps(overlapThrE, pw, ph);
    }
  }
  if (finalForm) {
    // What the hit filter leaves when it removes nothing.
    infoArrA.fitMemory = false;
  } else {
    infoArrA.removeLowHits(hitLimitE);
  }
  const int32 done = finalForm ? infoArrA.size() : 0;
  if (infoArrA.size() == 0) {
    if (best.act >= 0.0f) best.act = -1.0f;
    infoArrA.pushBack(best);
  }
  for (int32 k = done; k < infoArrA.size(); ++k) {
    vde_DetInfo& info = infoArrA[k];
    info.act = vpf_mapActivity(info.act);
    info.uls.x += static_cast<float>(region.vecMin.x);
    info.uls.y += static_cast<float>(region.vecMin.y);
  }
  return infoArrA.size();
}

int32 vpf_SatDetectorData::sample(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                                  int32 negStepA) const {
  const std::string sig = signature("int32 ",
                                    "process( const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& "
                                    "actArrA, int32 negStepA ) const");
  if (negStepA < 1) throw ert_Error("%s:\nnegStepA < 1", sig.c_str());
  ulsArrA.size(0);
  actArrA.size(0);
  scannerE.assign(imageA, ets_IntRect(0, 0, 0, 0));
  if (featureArrE.size() == 0) throw ert_Error("%s:\nfeature missing", sig.c_str());
  if (featureArrE.size() > 1) {
    throw ert_Error("%s:\nmultiple features attached - not allowed for training data generation", sig.c_str());
  }
  const vpf_Feature& f = channelAt(0, sig);
  int64 c = negStepA >> 1;
  for (;;) {
    const ets_IntRect& r = scannerE.scanRegion();
    const int64 h = static_cast<int64>(r.vecMax.y) - r.vecMin.y - scannerE.patchHeightE;
    const int64 w = static_cast<int64>(r.vecMax.x) - r.vecMin.x - scannerE.patchWidthE;
    if (h <= 0 || std::max<int64>(w, 0) * h == 0) break;
    sampleIdxArrE.size(0);
    sampleActArrE.size(0);
    const int64 rowWidth = static_cast<int64>(r.vecMax.x) - r.vecMin.x;
    auto visit = [&]() {
      const float a = scannerE.activity(f, 0.0f);
      if (a < 0.0f) return;
      const int64 p = (scannerE.x() - r.vecMin.x) + (static_cast<int64>(scannerE.y()) - r.vecMin.y) * rowWidth;
      sampleIdxArrE.pushBack(static_cast<int32>(p));
      sampleActArrE.pushBack(a);
    };
    if (negStepA == 1) {
      scannerE.resetPosition();
      do visit();
      while (scannerE.nextPosition(1));
    } else {
      // The count runs on over the positions of all scales: every
      // negStepA-th position of the whole scan.
      while (scannerE.goTo(static_cast<int32>(c % w), static_cast<int32>(c / w))) {
        visit();
        c += negStepA;
      }
      c -= h * w;
    }
    for (int32 k = 0; k < sampleIdxArrE.size(); ++k) {
      const int64 p = sampleIdxArrE[k];
      const float s = scannerE.scale();
      // The scanner's borders, as for the detections' corners.
      ulsArrA.pushBack(ets_Float3DVec(static_cast<float>(r.vecMin.x - scannerE.borderWidthE + p % rowWidth) * s,
                                      static_cast<float>(r.vecMin.y - scannerE.borderHeightE + p / rowWidth) * s, s));
      actArrA.pushBack(sampleActArrE[k]);
    }
    if (!scannerE.nextScale()) break;
  }
  return actArrA.size();
}

const egp_SpatialGraph& vpf_SatDetectorData::channelGraph(int32 indexA) const {
  const std::string sig = signature("egp_SpatialGraph& ", "refGraph( int32 indexA ) const");
  checkChannel(indexA, sig);
  const vpf_Feature& f = channelAt(indexA, sig);
  if (f.hasGraph()) return f.graph();
  if (indexA == 0) return heldRefGraph();
  throw ert_Error("%s:\nindexed feature has no graph", sig.c_str());
}

void vpf_SatDetectorData::copyStored(const vpf_SatDetectorData& dataA) {
  patchWidthE = dataA.patchWidthE;
  patchHeightE = dataA.patchHeightE;
  minDefScaleE = dataA.minDefScaleE;
  maxDefScaleE = dataA.maxDefScaleE;
  scaleStepE = dataA.scaleStepE;
  overlapThrE = dataA.overlapThrE;
  borderWidthE = dataA.borderWidthE;
  borderHeightE = dataA.borderHeightE;
  refGraphE = dataA.refGraphE;
  refId1E = dataA.refId1E;
  refId2E = dataA.refId2E;
  hitLimitE = dataA.hitLimitE;
  featureE = dataA.featureE;
  compactFeaturesE = dataA.compactFeaturesE;
  minContrastE = dataA.minContrastE;
}

void vpf_SatDetectorData::writeFields(esm_OutStream& outA) const {
  // As the composite feature's: what the text reader refuses is refused
  // before the fields are written.
  const std::string sig = signature("esm_OutStream& ", "write( esm_OutStream& outA ) const");
  vpf_internal::checkTextGraphRef(outA, refGraphE, sig.c_str());
  vpf_internal::checkTextFeatureRef(outA, featureE, sig.c_str());
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 16, patchWidthE);
  fields.value("patch height =", 16, patchHeightE);
  fields.value("min def scale =", 16, minDefScaleE);
  fields.value("max def scale =", 16, maxDefScaleE);
  fields.value("scale step =", 16, scaleStepE);
  fields.value("overlap thr =", 16, overlapThrE);
  fields.value("border width =", 16, borderWidthE);
  fields.value("border height =", 16, borderHeightE);
  vpf_internal::writeRef(outA, "ref graph =", 12, refGraphE);
  fields.value("ref id 1 =", 12, refId1E);
  fields.value("ref id 2 =", 12, refId2E);
  fields.value("hit limit =", 12, hitLimitE);
  vpf_internal::writeRef(outA, "feature =", 10, featureE);
  fields.value("compact features =", 19, compactFeaturesE);
  fields.value("min contrast =", 15, minContrastE);
}

void vpf_SatDetectorData::readFields(esm_InStream& inA, int32 versionA) {
  const std::string sig = signature("esm_InStream& ", "read( esm_InStream& inA )");
  const bool text = inA.ioType() == esm_IO_ASCII;
  vpf_SatDetectorData d(classNameE);
  d.copyStored(*this);
  vbf_internal::FieldReader fields(inA);
  // Sizes and the reference graph are taken as stored: the scanner refuses
  // a window it cannot scan, each use of the graph one of another class.
  fields.value("patch width =", d.patchWidthE);
  fields.value("patch height =", d.patchHeightE);
  fields.value("min def scale =", d.minDefScaleE);
  fields.value("max def scale =", d.maxDefScaleE);
  fields.value("scale step =", d.scaleStepE);
  fields.value("overlap thr =", d.overlapThrE);
  fields.value("border width =", d.borderWidthE);
  fields.value("border height =", d.borderHeightE);
  if (text) {
    inA.expect("ref graph =");
    vpf_SatFeature_readGraph(inA, d.refGraphE);
  } else {
    d.refGraphE.read(inA);
  }
  fields.value("ref id 1 =", d.refId1E);
  fields.value("ref id 2 =", d.refId2E);
  auto readFeature = [&](const char* keyA, ebs_ObjectRef& refA) {
    if (text) inA.expect(keyA);
    if (text) {
      vpf_internal::readFeatureRef(inA, refA, sig.c_str());
    } else {
      refA.read(inA);
    }
  };
  if (versionA < 106) {
    bool preFilter = false;
    fields.value("pre filter =", preFilter);
    if (preFilter) throw ert_Error("%s:\npre filter: deprecated functionality", sig.c_str());
  }
  if (versionA <= 101) {
    int32 stride = 0;
    float activity = 0.0f;
    fields.value("pre scan stride =", stride);
    fields.value("pre scan activity =", activity);
    if (versionA == 101) fields.value("hit limit =", d.hitLimitE);
    ebs_ObjectRef pre;
    vbf_internal::readRef(inA, "pre feature =", pre);
    if (!pre.isNull()) throw ert_Error("%s:\npre-feature definition was moved to class vpf_SatFeature", sig.c_str());
    readFeature("feature =", d.featureE);
  } else {
    fields.value("hit limit =", d.hitLimitE);
    readFeature("feature =", d.featureE);
    if (versionA == 103) {
      ebs_ObjectRef r45;
      vbf_internal::readRef(inA, "feature r45 =", r45);
    }
    if (versionA >= 105) {
      fields.value("compact features =", d.compactFeaturesE);
      fields.value("min contrast =", d.minContrastE);
    }
  }
  copyStored(d);
}

void vpf_SatDetectorData::releaseWork() {
  initializedE = false;
  scannerE.uninit();
  sampleIdxArrE.size(0);
  sampleIdxArrE.free();
  sampleActArrE.size(0);
  sampleActArrE.free();
  std::vector<FindRun>().swap(findRunArrE);
  findRunCountE = 0;
}

// ---------------------------------------------------------------------------

ebs_Object& vpf_SatDetector::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(classOf(vpf_CID_SatDetector))) {
    throw ert_Error("ebs_Object& vpf_SatDetector::operator=( const ebs_Object& objectA ) : cannot convert class "
                    "'%s&' into '%s&'",
                    objectA.classId().name, "vpf_SatDetector");
  }
  return operator=(static_cast<const vpf_SatDetector&>(objectA));
}

vpf_SatDetector& vpf_SatDetector::operator=(const vpf_SatDetector& detectorA) {
  if (&detectorA == this) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerFeature = featureE.ptr();
  vde_Detector::operator=(static_cast<const vde_Detector&>(detectorA));
  initializedE = false;
  copyStored(detectorA);
  minScaleE = detectorA.minScaleE;
  maxScaleE = detectorA.maxScaleE;
  return *this;
}

const ebs_ClassId& vpf_SatDetector::classId() const { return classOf(vpf_CID_SatDetector); }

void vpf_SatDetector::init() const {
  if (initializedE) return;
  // Marked before the checks: a refused preparation is not tried again
  // until something clears the flag.
  initializedE = true;
  prepareScanner();
  listChannels();
  if (compactFeaturesE) {
    if (minContrastE < 1.0f) {
      throw ert_Error("%s:\nUse of compact features but minContrastE < 1.0When using compact features keep the "
                      "contrast limit at or above 1.0 to avoid overflow",
                      "void vpf_SatDetector::init() const");
    }
    compactChannels();
  }
}

void vpf_SatDetector::uninit() { releaseWork(); }

const egp_SpatialGraph& vpf_SatDetector::refGraph() const { return heldRefGraph(); }

const egp_SpatialGraph& vpf_SatDetector::refGraph(int32 indexA) const { return channelGraph(indexA); }

int32 vpf_SatDetector::process(const eim_ByteImage& imageA, const ets_IntRect& regionA,
                               vde_DetInfoArr& infoArrA) const {
  init();
  return scan(imageA, regionA, infoArrA, -1, false,
              "int32 vpf_SatDetector::process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) const");
}

int32 vpf_SatDetector::pyramidProcess(int32 indexA, const eim_ByteImage& imageA, const ets_IntRect& regionA,
                                      vde_DetInfoArr& infoArrA) const {
  init();
  const char* sig = "int32 vpf_SatDetector::pyramidProcess( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) "
                    "const";
  // The index is checked where the scan would take the channel; without a
  // feature the scan reports that first.
  if (!featureE.isNull()) checkChannel(indexA, sig);
  return scan(imageA, regionA, infoArrA, indexA, false, sig);
}

int32 vpf_SatDetector::process(const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                               int32 negStepA) const {
  if (negStepA >= 1) init();
  return sample(imageA, ulsArrA, actArrA, negStepA);
}

void vpf_SatDetector::setRange(float minDistA, float maxDistA) { setDistanceRange(minDistA, maxDistA); }

void vpf_SatDetector::setRange(int32 indexA, float minDistA, float maxDistA) {
  init();
  setChannelRange(indexA, minDistA, maxDistA, false,
                  "void vpf_SatDetector::setRange( float minDistA, float maxDistA, int32 refId1A, int32 refId2A, "
                  "const egp_SpatialGraph &refGraphA )");
}

void vpf_SatDetector::setGraphId(int32 indexA, ebs_ObjectList& graphListA) {
  init();
  checkChannel(indexA, "void vpf_SatDetector::setGraphId( int32 indexA, ebs_ObjectList& graphListA )");
  const ebs_Object& channel = featureArrE.object(indexA);
  if (channel.isA(classOf(vpf_CID_PoseFeature))) {
    static_cast<const vpf_PoseFeature&>(channel).setGraphId(graphListA);
  }
}

bool vpf_SatDetector::setRollRange(float rollStartA, float rollRangeA) {
  return takeRollRange(rollStartA, rollRangeA);
}

esm_OutStream& vpf_SatDetector::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  writeFields(outA);
  return outA;
}

esm_InStream& vpf_SatDetector::read(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kVersion);
  readFields(inA, version);
  minScaleE = -1.0f;
  maxScaleE = -1.0f;
  initializedE = false;
  init();
  return inA;
}
