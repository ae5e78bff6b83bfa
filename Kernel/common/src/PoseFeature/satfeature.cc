#include "Kernel/common/src/PoseFeature/satfeature.h"

#include <algorithm>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"

namespace {

const int32 kVersion = 101;
const char kInitSignature[] = "void vpf_SatFeature::init() const";
const char kScanSignature[] =
    "void vpf_SatFeature::scan( const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA, "
    "float rollStartA, float rollRangeA, float overlapThrA, float minContrastA ) const";

float rollStep(int32 kA) { return static_cast<float>(90.0 / kA); }

const ebs_ClassId& spatialGraphClass() { return egp_classIdOf(egp_CID_SpatialGraph); }

}  // namespace

ebs_Object& vpf_SatFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_SatFeature>(objectA, vpf_classIdOf(vpf_CID_SatFeature)));
}

vpf_SatFeature& vpf_SatFeature::operator=(const vpf_SatFeature& featureA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerGraphRef = graphRefE.ptr();
  const ebs_ObjectPtr formerPreFeatureRef = preFeatureRefE.ptr();
  const ebs_ObjectPtr formerMainFeatureRef = mainFeatureRefE.ptr();
  const ebs_ObjectPtr formerRollEstimatorRef = rollEstimatorRefE.ptr();
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  preScanStrideE = featureA.preScanStrideE;
  preScanActivityE = featureA.preScanActivityE;
  graphRefE = featureA.graphRefE;
  preFeatureRefE = featureA.preFeatureRefE;
  mainFeatureRefE = featureA.mainFeatureRefE;
  rollEstimatorRefE = featureA.rollEstimatorRefE;
  rollStartE = featureA.rollStartE;
  rollRangeE = featureA.rollRangeE;
  initializedE = false;
  return *this;
}

const ebs_ClassId& vpf_SatFeature::classId() const { return vpf_classIdOf(vpf_CID_SatFeature); }

int32 vpf_SatFeature::rollFeatures() const {
  if (mainFeatureRefE.isNull()) {
    throw ert_Error("%s:\nno main feature attached", "int32 vpf_SatFeature::rollFeatures() const");
  }
  const ebs_ObjectCollection* collection = vpf_internal::asCollection(*mainFeatureRefE.get());
  return collection != nullptr ? collection->size() : 0;
}

bool vpf_SatFeature::hasRollFeatures() const {
  return !mainFeatureRefE.isNull() && vpf_internal::asCollection(*mainFeatureRefE.get()) != nullptr;
}

int32 vpf_SatFeature::patchWidth() const {
  return vpf_internal::patchFeature(mainFeatureRefE, "int32 vpf_SatFeature::patchWidth() const").patchWidth();
}

int32 vpf_SatFeature::patchHeight() const {
  return vpf_internal::patchFeature(mainFeatureRefE, "int32 vpf_SatFeature::patchHeight() const").patchHeight();
}

bool vpf_SatFeature::hasGraph() const { return !graphRefE.isNull() && graphRefE.get()->isA(spatialGraphClass()); }

const egp_SpatialGraph& vpf_SatFeature::graph() const {
  if (!hasGraph()) throw ert_Error("%s:\nno graph available", "const egp_SpatialGraph& vpf_SatFeature::graph() const");
  return static_cast<const egp_SpatialGraph&>(*graphRefE.get());
}

float vpf_SatFeature::activity(const uint8*, int32, float, float) const {
  throw ert_Error("%s:\nfunction is not implemented",
                  "float vpf_SatFeature::activity( const uint8* patchA, int32 imageWidthA, float avgA, float invDevA ) "
                  "const");
}

void vpf_SatFeature::checkPreFeature(int32 kA, const char* signatureA) const {
  if (preFeatureRefE.isNull()) {
    // The pre scan would evaluate an empty (or stale) cache entry.
    if (preScanStrideE > 1) vbf_internal::refuse(signatureA, "preScanStrideE > 1 but no pre feature attached");
    return;
  }
  if (kA == 0) return;
  const ebs_ObjectCollection* pre = vpf_internal::asCollection(*preFeatureRefE.get());
  // Element r of the pre collection belongs to main element r.
  if (pre == nullptr || pre->size() < kA) {
    vbf_internal::refuse(signatureA, "the pre feature must be a collection of at least %i features", kA);
  }
}

bool vpf_SatFeature::preCacheCovers() const {
  if (preFeatureRefE.isNull() || rollPreFeatureArrE.size() < rollAngleArrE.size()) return false;
  for (int32 i = 0; i < rollAngleArrE.size(); ++i) {
    if (rollPreFeatureArrE.data[i].isNull()) return false;
  }
  return true;
}

void vpf_SatFeature::buildRollFeatures(ebs_ObjectArr& rollArrA, const ebs_Object& featureA) const {
  const char* signature = "void vpf_SatFeature::buildRollFeatures( ebs_ObjectArr& rollArrA, const ebs_Object& "
                          "featureA ) const";
  const int32 k = rollFeatures();
  const ebs_ObjectCollection* collection = vpf_internal::asCollection(featureA);
  if (k == 0 || collection == nullptr || collection->size() < k) {
    vbf_internal::refuse(signature, "not a collection of %i roll features", k);
  }
  const float step = rollStep(k);
  const float lo = rollStartE + step * -0.5f;
  const float hi = (rollStartE + rollRangeE) + step * 0.5f;
  std::vector<int32> grid;
  for (int32 j = -2 * k; j < 2 * k; ++j) {
    const float a = static_cast<float>(j) * step;
    if (lo < a && a < hi) grid.push_back(j);
  }
  const int32 n = static_cast<int32>(grid.size());
  rollArrA.size(n);
  rollAngleArrE.size(n);
  for (int32 m = 0; m < n; ++m) {
    const int32 j = grid[static_cast<size_t>(m)];
    const int32 t = j + 2 * k;
    const int32 r = t % k;
    const int32 q = t / k - 2;
    rollAngleArrE[m] = static_cast<float>(j) * step;
    vpf_internal::asFeature(collection->object(r), signature, "a roll element");
    if (q == 0) {
      rollArrA.data[m] = collection->objectPtr(r);
      continue;
    }
    ebs_ObjectPtr copy = collection->object(r).clone();
    vpf_internal::turn(static_cast<vpf_Feature&>(*copy), q, signature);
    rollArrA.data[m] = copy;
  }
}

void vpf_SatFeature::init() const {
  if (initializedE) return;
  // Set before the checks: a refusal before the caches change leaves them
  // as they were, counted as current.
  initializedE = true;
  const int32 k = rollFeatures();
  checkPreFeature(k, kInitSignature);
  if (k == 0) {
    if (rollStartE != 0.0f || rollRangeE != 0.0f) {
      throw ert_Error("%s:\nSatFeature is not configured for roll handling", kInitSignature);
    }
    vpf_internal::asFeature(*mainFeatureRefE.get(), kInitSignature, "the main feature");
    if (!preFeatureRefE.isNull()) vpf_internal::asFeature(*preFeatureRefE.get(), kInitSignature, "the pre feature");
    rollPreFeatureArrE.size(1);
    rollMainFeatureArrE.size(1);
    rollAngleArrE.size(1);
    rollPreFeatureArrE.data[0] = preFeatureRefE.ptr();
    rollMainFeatureArrE.data[0] = mainFeatureRefE.ptr();
    rollAngleArrE[0] = 0.0f;
    return;
  }
  try {
    // Without a pre feature the pre cache is left as it was: the pre scan
    // that reads it needs a stride above 1, refused above without one.
    if (!preFeatureRefE.isNull()) buildRollFeatures(rollPreFeatureArrE, *preFeatureRefE.get());
    buildRollFeatures(rollMainFeatureArrE, *mainFeatureRefE.get());
  } catch (...) {
    // A build refused midway (an element that is no feature, or a turn it
    // cannot take) leaves empty entries that a scan would dereference: not
    // current then, so the next call builds and raises again.
    initializedE = false;
    throw;
  }
}

void vpf_SatFeature::scan(const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA,
                          float rollStartA, float rollRangeA, float overlapThrA, float minContrastA) const {
  vpf_internal::checkBestApart(infoArrA, bestInfoA, kScanSignature);
  if (rollStartA != rollStartE) {
    rollStartE = rollStartA;
    initializedE = false;
  }
  if (rollRangeA != rollRangeE) {
    rollRangeE = rollRangeA;
    initializedE = false;
  }
  // A stride raised since the caches were built (the members are public)
  // found no pre entry to evaluate (a null one was dereferenced): the caches
  // are built again, and refused there without a pre feature.
  if (preScanStrideE > 1 && initializedE && !preCacheCovers()) initializedE = false;
  init();
  infoArrA.size(0);
  for (int32 i = 0; i < rollAngleArrE.size(); ++i) scanRoll(i, scannerA, infoArrA, bestInfoA, minContrastA);
  if (infoArrA.size() == 0) return;
  infoArrA.removeOverlaps(overlapThrA, patchWidth(), patchHeight());
  const int32 k = rollFeatures();
  if (rollEstimatorRefE.isNull() || k == 0) return;
  if (!rollEstimatorRefE.get()->isA(vpf_classIdOf(vpf_CID_RollEstimator))) {
    vbf_internal::refuse(kScanSignature, "the roll estimator is a %s", rollEstimatorRefE.get()->classId().name);
  }
  const vpf_RollEstimator& estimator = static_cast<const vpf_RollEstimator&>(*rollEstimatorRefE.get());
  const float step = rollStep(k);
  for (int32 i = 0; i < infoArrA.size(); ++i) {
    vde_DetInfo& d = infoArrA[i];
    int32 x = 0;
    int32 y = 0;
    scannerA.tablePosition(ets_Float2DVec(d.uls.x, d.uls.y), x, y);
    float best = 0.0f;
    d.roll = scannerA.angDeg(estimator, x, y, d.roll, step, &best);
  }
}

void vpf_SatFeature::scanRoll(int32 rollIndexA, const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA,
                              vde_DetInfo& bestInfoA, float minContrastA) const {
  const float angle = rollAngleArrE[rollIndexA];
  scannerA.resetPosition();
  const int32 pw = patchWidth();
  const int32 ph = patchHeight();
  const int32 s = preScanStrideE;
  auto record = [&](float vA) {
    const vde_DetInfo info(ets_Float3DVec(static_cast<float>(scannerA.x() - scannerA.borderWidthE) * scannerA.scale(),
                                          static_cast<float>(scannerA.y() - scannerA.borderHeightE) * scannerA.scale(),
                                          scannerA.scale()),
                           vA, 0.0f, 0.0f, angle, 0, 1);
    if (vA >= 0.0f) infoArrA.pushBack(info);
    if (vA > bestInfoA.act) bestInfoA = info;
  };
  const vpf_Feature& main = static_cast<const vpf_Feature&>(*rollMainFeatureArrE.data[rollIndexA].get());
  if (s <= 1) {
    record(scannerA.activity(main, minContrastA));
    while (scannerA.nextPosition(1)) record(scannerA.activity(main, minContrastA));
    return;
  }
  const vpf_Feature& pre = static_cast<const vpf_Feature&>(*rollPreFeatureArrE.data[rollIndexA].get());
  const int64 h = s / 2;
  // Coarse positions past the scanner's own window are refused by goTo and
  // never open a block: the walk stops there. A main feature of negative
  // sides (one without terms keeps any stored sides) walked up to 2^31
  // refused columns in each of 2^31 rows.
  const int64 lastY = std::min(static_cast<int64>(scannerA.workHeight()) - ph - h,
                               static_cast<int64>(scannerA.workHeight()) - scannerA.patchHeightE - 1);
  const int64 lastX = std::min(static_cast<int64>(scannerA.workWidth()) - pw - h,
                               static_cast<int64>(scannerA.workWidth()) - scannerA.patchWidthE);
  for (int64 y = h; y <= lastY; y += s) {
    for (int64 x = h; x <= lastX; x += s) {
      // A position the scanner refuses is skipped: evaluating the window it
      // still holds would record the same window again.
      if (!scannerA.goTo(static_cast<int32>(x), static_cast<int32>(y))) continue;
      if (!(scannerA.activity(pre, minContrastA) > preScanActivityE)) continue;
      for (int64 yy = y - h; yy < y - h + s; ++yy) {
        for (int64 xx = x - h; xx < x - h + s; ++xx) {
          if (scannerA.goTo(static_cast<int32>(xx), static_cast<int32>(yy))) {
            record(scannerA.activity(main, minContrastA));
          }
        }
      }
    }
  }
}

void vpf_SatFeature::compactFeatures() {
  vpf_internal::compactRef(preFeatureRefE);
  vpf_internal::compactRef(mainFeatureRefE);
  // The roll caches of an earlier preparation hold the features before the
  // conversion (shared or turned copies): they were scanned as they were.
  initializedE = false;
}

void vpf_SatFeature::mirrorX() {
  if (mainFeatureRefE.isNull()) {
    // A pre feature's rolled copies come first, and building them asks for
    // the main feature's roll count.
    if (!preFeatureRefE.isNull()) rollFeatures();
    throw ert_Error("vpf_SatFeature::mirrorX(): no main feature");
  }
  const char* signature = "void vpf_SatFeature::mirrorX()";
  const int32 k = rollFeatures();
  int32 w = 0;
  if (k == 0) {
    // A single main feature has no roll grid: the features themselves are
    // mirrored (so are the caches, which share them). Both are checked and
    // tried on clones first: a main feature refusing its mirror (or of
    // another class) left the pre feature mirrored and the rest not.
    const bool hasPre = !preFeatureRefE.isNull();
    if (hasPre) vpf_internal::asFeature(*preFeatureRefE.get(), signature, "the pre feature");
    vpf_internal::asFeature(*mainFeatureRefE.get(), signature, "the main feature");
    for (const ebs_ObjectRef* ref : {&preFeatureRefE, &mainFeatureRefE}) {
      if (ref->isNull()) continue;
      const ebs_ObjectPtr trial = ref->get()->clone();
      static_cast<vpf_Feature&>(*trial).mirrorX();
    }
    if (hasPre) static_cast<vpf_Feature&>(*preFeatureRefE.get()).mirrorX();
    vpf_Feature& main = static_cast<vpf_Feature&>(*mainFeatureRefE.get());
    main.mirrorX();
    w = main.patchWidth();
  } else {
    checkPreFeature(k, signature);
    if (!preFeatureRefE.isNull()) {
      buildRollFeatures(rollPreFeatureArrE, *preFeatureRefE.get());
      for (int32 i = 0; i < rollPreFeatureArrE.size(); ++i) {
        static_cast<vpf_Feature&>(*rollPreFeatureArrE.data[i].get()).mirrorX();
      }
    }
    buildRollFeatures(rollMainFeatureArrE, *mainFeatureRefE.get());
    // Every entry is tried on a clone first: an entry at 0 degrees is the
    // stored element itself, which was left mirrored when a later entry
    // refused its mirror.
    for (const ebs_ObjectArr* arr : {&rollPreFeatureArrE, &rollMainFeatureArrE}) {
      for (int32 i = 0; i < arr->size(); ++i) {
        const ebs_ObjectPtr trial = arr->data[i].get()->clone();
        static_cast<vpf_Feature&>(*trial).mirrorX();
      }
    }
    // A roll range away from the grid builds no entry: the width is then
    // the main feature's own.
    w = rollMainFeatureArrE.size() > 0 ? static_cast<const vpf_Feature&>(rollMainFeatureArrE.object(0)).patchWidth()
                                       : patchWidth();
    for (int32 i = 0; i < rollMainFeatureArrE.size(); ++i) {
      static_cast<vpf_Feature&>(*rollMainFeatureArrE.data[i].get()).mirrorX();
    }
  }
  if (hasGraph()) vpf_internal::mirrorGraph(static_cast<egp_SpatialGraph&>(*graphRefE.get()), w);
}

void vpf_SatFeature_readGraph(esm_InStream& inA, ebs_ObjectRef& refA) {
  ebs_ObjectRef read;
  read.read(inA);
  // A stored detector stands for its reference graph.
  if (!read.isNull() && read.get()->isA(vpf_classIdOf(vpf_CID_SatDetector))) {
    refA.assign(static_cast<const vpf_SatDetector&>(*read.get()).refGraph());
    return;
  }
  if (!read.isNull() && !vpf_internal::readsAsGraphRef(*read.get())) {
    vbf_internal::refuse("void vpf_SatFeature_readGraph( esm_InStream& inA, ebs_ObjectRef& refA )",
                         "reading feature object (%s)", read.get()->classId().name);
  }
  refA = read.ptr();
}

void vpf_SatFeature_readFeature(esm_InStream& inA, ebs_ObjectRef& refA) {
  // Only the summed-area-table detector stands for its feature here: a
  // pyramid detector is refused, and as an element of a collection it is
  // kept as it was stored.
  vpf_internal::readFeatureRef(inA, refA, "void vpf_SatFeature_readFeature( esm_InStream& inA, ebs_ObjectRef& refA )",
                               vpf_internal::FeatureHolders::satDetector);
}

esm_OutStream& vpf_SatFeature::write(esm_OutStream& outA) const {
  // A reference read from the binary form as it stands may hold what the
  // text readers refuse (a phase array in the main feature's place, say):
  // refused before anything is written, since that text would not read back.
  const char* sig = "esm_OutStream& vpf_SatFeature::write( esm_OutStream& outA ) const";
  vpf_internal::checkTextGraphRef(outA, graphRefE, sig);
  vpf_internal::checkTextFeatureRef(outA, preFeatureRefE, sig, vpf_internal::FeatureHolders::satDetector);
  vpf_internal::checkTextFeatureRef(outA, mainFeatureRefE, sig, vpf_internal::FeatureHolders::satDetector);
  // So is a stride above 1 without a pre feature (the members are public),
  // which read refuses in both forms.
  if (preScanStrideE > 1 && preFeatureRefE.isNull()) {
    vbf_internal::refuse(sig, "preScanStrideE > 1 but no pre feature attached");
  }
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("pre scan stride =", 20, preScanStrideE);
  fields.value("pre scan activity =", 20, preScanActivityE);
  vpf_internal::writeRef(outA, "graph ref =", 20, graphRefE);
  vpf_internal::writeRef(outA, "pre feature ref =", 20, preFeatureRefE);
  vpf_internal::writeRef(outA, "main feature ref =", 20, mainFeatureRefE);
  vpf_internal::writeRef(outA, "roll estimator ref =", 21, rollEstimatorRefE);
  return outA;
}

esm_InStream& vpf_SatFeature::read(esm_InStream& inA) {
  // Read into a copy and taken whole: a refused or cut form left a feature
  // in use holding the fields read before the refusal (a pre-scan stride
  // above 1 without a pre feature, which it then wrote and could not read
  // back). A copy, not a fresh feature, so that a field an older form lacks
  // keeps its value.
  vpf_SatFeature stored(*this);
  stored.readInPlace(inA);
  *this = stored;
  return inA;
}

esm_InStream& vpf_SatFeature::readInPlace(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kVersion);
  const bool text = inA.ioType() == esm_IO_ASCII;
  initializedE = false;
  vbf_internal::FieldReader fields(inA);
  fields.value("pre scan stride =", preScanStrideE);
  fields.value("pre scan activity =", preScanActivityE);
  auto refField = [&](const char* keyA, ebs_ObjectRef& refA, void (*textReaderA)(esm_InStream&, ebs_ObjectRef&)) {
    if (!text) {
      refA.read(inA);
      return;
    }
    inA.expect(keyA);
    if (textReaderA != nullptr) {
      textReaderA(inA, refA);
    } else {
      refA.read(inA);
    }
  };
  refField("graph ref =", graphRefE, vpf_SatFeature_readGraph);
  refField("pre feature ref =", preFeatureRefE, vpf_SatFeature_readFeature);
  refField("main feature ref =", mainFeatureRefE, vpf_SatFeature_readFeature);
  if (version >= 101) refField("roll estimator ref =", rollEstimatorRefE, nullptr);
  if (preScanStrideE > 1 && preFeatureRefE.isNull()) {
    vbf_internal::refuse("esm_InStream& vpf_SatFeature::read( esm_InStream& inA )",
                         "preScanStrideE > 1 but no pre feature attached");
  }
  return inA;
}
