#include "Kernel/common/src/PoseFeature/posefeature.h"

#include <vector>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"

namespace {

const int32 kVersion = 102;

[[noreturn]] void emptyList(const char* signatureA) { throw ert_Error("%s\n:empty pyramidFeatureList\n", signatureA); }

// Element iA as a pyramid feature; other classes raise the class error.
const vpf_PyramidSatFeature& pyramidAt(const ebs_ObjectList& listA, int32 iA, const char* signatureA) {
  if (!listA.classId(iA).isA(vpf_classIdOf(vpf_CID_PyramidSatFeature))) {
    throw ert_Error("%s\n:only vpf_PyramidSatFeature is supported\n", signatureA);
  }
  return static_cast<const vpf_PyramidSatFeature&>(listA.object(iA));
}

}  // namespace

ebs_Object& vpf_PoseFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_PoseFeature>(objectA, vpf_classIdOf(vpf_CID_PoseFeature)));
}

vpf_PoseFeature& vpf_PoseFeature::operator=(const vpf_PoseFeature& featureA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectList formerPyramidFeatureList(pyramidFeatureList, 1);
  const ebs_ObjectPtr formerRollEstimatorRef = rollEstimatorRefE.ptr();
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  pyramidFeatureList = featureA.pyramidFeatureList;
  refId1E = featureA.refId1E;
  refId2E = featureA.refId2E;
  refGraphE = featureA.refGraphE;
  hitLimitE = featureA.hitLimitE;
  rollEstimatorRefE = featureA.rollEstimatorRefE;
  rollStartDegE = featureA.rollStartDegE;
  rollRangeDegE = featureA.rollRangeDegE;
  mirrorXFlagE = featureA.mirrorXFlagE;
  refDistanceScaleFactorE = featureA.refDistanceScaleFactorE;
  initializedE = false;
  return *this;
}

const ebs_ClassId& vpf_PoseFeature::classId() const { return vpf_classIdOf(vpf_CID_PoseFeature); }

int32 vpf_PoseFeature::patchWidth() const {
  const char* signature = "int32 vpf_PoseFeature::patchWidth() const";
  if (pyramidFeatureList.size() == 0) emptyList(signature);
  return vpf_internal::asFeature(pyramidFeatureList.object(0), signature, "the first pyramid feature").patchWidth();
}

int32 vpf_PoseFeature::patchHeight() const {
  const char* signature = "int32 vpf_PoseFeature::patchHeight() const";
  if (pyramidFeatureList.size() == 0) emptyList(signature);
  return vpf_internal::asFeature(pyramidFeatureList.object(0), signature, "the first pyramid feature").patchHeight();
}

float vpf_PoseFeature::activity(const uint8*, int32, float, float) const {
  throw ert_Error("%s:\nfunction is not implemented",
                  "float vpf_PoseFeature::activity( const uint8* patchA, int32 imageWidthA, float avgA, float invDevA ) "
                  "const");
}

void vpf_PoseFeature::setGraphId(ebs_ObjectList& graphListA) const {
  const char* signature = "void vpf_PoseFeature::setGraphId( ebs_ObjectList &graphListA ) const";
  const int32 n = pyramidFeatureList.size();
  if (n == 0) emptyList(signature);
  for (int32 i = 0; i < n; ++i) {
    const vpf_PyramidSatFeature& p = pyramidAt(pyramidFeatureList, i, signature);
    // Graph ids are given per prepared main feature.
    p.init();
    p.setGraphId(graphListA);
  }
}

int32 vpf_PoseFeature::compactFeatures() const {
  const int32 n = pyramidFeatureList.size();
  if (n == 0) emptyList("int32 vpf_PoseFeature::compactFeatures() const");
  int32 converted = 0;
  for (int32 i = 0; i < n; ++i) {
    if (!pyramidFeatureList.classId(i).isA(vpf_classIdOf(vpf_CID_PyramidSatFeature))) continue;
    static_cast<const vpf_PyramidSatFeature&>(pyramidFeatureList.object(i)).compactFeatures();
    ++converted;
  }
  // The turned entries of an earlier preparation are clones of the features
  // before the conversion: scanned as they were, rolls outside the first
  // quarter kept the exact features while the others took the compact ones.
  if (converted > 0) initializedE = false;
  return converted;
}

void vpf_PoseFeature::init() const {
  const char* signature = "void vpf_PoseFeature::init() const";
  if (initializedE) return;
  // Set before the checks: after an empty-list or class error the feature
  // counts as prepared and scans what it prepared before.
  initializedE = true;
  const int32 n = pyramidFeatureList.size();
  if (n == 0) emptyList(signature);
  for (int32 i = 0; i < n; ++i) pyramidAt(pyramidFeatureList, i, signature);
  const float step = static_cast<float>(90.0 / n);
  const float lo = rollStartDegE - 0.5f * step;
  const float hi = (rollStartDegE + rollRangeDegE) + 0.5f * step;
  std::vector<int32> grid;
  for (int32 k = -2 * n; k < 2 * n; ++k) {
    const float a = static_cast<float>(k) * step;
    if (lo < a && a < hi) grid.push_back(k);
  }
  compactFeatureArrE.size(static_cast<int32>(grid.size()));
  try {
    for (int32 m = 0; m < static_cast<int32>(grid.size()); ++m) {
      const int32 k = grid[static_cast<size_t>(m)];
      const int32 j = k + 2 * n;
      const int32 q = j / n - 2;
      const vpf_PyramidSatFeature& element = pyramidAt(pyramidFeatureList, j % n, signature);
      const float a = static_cast<float>(k) * step;
      // The element's prepared arrays are what it scans (and what a clone
      // copies and turns).
      element.init();
      if (q == 0) {
        element.setRoll(a);
        compactFeatureArrE.data[m] = pyramidFeatureList.objectPtr(j % n);
        continue;
      }
      ebs_ObjectPtr copy = element.clone();
      static_cast<const vpf_PyramidSatFeature&>(*copy).rotate(q, a);
      compactFeatureArrE.data[m] = copy;
    }
  } catch (...) {
    // A pyramid feature that fails to prepare or to turn leaves entries
    // unfilled, which a scan of a prepared feature would dereference (a
    // null entry): not prepared then, the next call prepares and raises again.
    initializedE = false;
    throw;
  }
}

void vpf_PoseFeature::scan(const vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA,
                           float rollStartDegA, float rollRangeDegA, float overlapThrA, float minVarA) const {
  const char* signature =
      "void vpf_PoseFeature::scan( vpf_SatScanner& scannerA, vde_DetInfoArr& infoArrA, vde_DetInfo& bestInfoA, "
      "float rollStartDegA, float rollRangeDegA, float overlapThrA, float minVarA ) const";
  vpf_internal::checkBestApart(infoArrA, bestInfoA, signature);
  if (rollStartDegA != rollStartDegE) {
    rollStartDegE = rollStartDegA;
    initializedE = false;
  }
  if (rollRangeDegA != rollRangeDegE) {
    rollRangeDegE = rollRangeDegA;
    initializedE = false;
  }
  init();
  infoArrA.size(0);
  for (int32 i = 0; i < compactFeatureArrE.size(); ++i) {
    static_cast<const vpf_PyramidSatFeature&>(compactFeatureArrE.object(i)).scan(scannerA, infoArrA, bestInfoA, minVarA);
  }
  if (infoArrA.size() == 0) return;
  infoArrA.mergeOverlaps(overlapThrA, patchWidth(), patchHeight());
  const int32 n = pyramidFeatureList.size();
  if (rollEstimatorRefE.isNull() || n == 0) return;
  if (!rollEstimatorRefE.get()->isA(vpf_classIdOf(vpf_CID_RollEstimator))) {
    vbf_internal::refuse(signature, "the roll estimator is a %s", rollEstimatorRefE.get()->classId().name);
  }
  const vpf_RollEstimator& estimator = static_cast<const vpf_RollEstimator&>(*rollEstimatorRefE.get());
  const float range = static_cast<float>(90.0 / n);
  for (int32 i = 0; i < infoArrA.size(); ++i) {
    vde_DetInfo& d = infoArrA[i];
    int32 x = 0;
    int32 y = 0;
    scannerA.tablePosition(ets_Float2DVec(d.uls.x, d.uls.y), x, y);
    d.roll = scannerA.angDeg(estimator, x, y, d.roll, range, nullptr);
  }
}

void vpf_PoseFeature::mirrorX() {
  // Every pyramid feature is mirrored; an element of another class is left
  // for init to refuse below. On a copy of the list, taken once every one
  // is mirrored: a pyramid feature refusing its mirror left those before it
  // mirrored and the rest not.
  ebs_ObjectList mirrored(pyramidFeatureList);
  for (int32 i = 0; i < mirrored.size(); ++i) {
    if (!mirrored.classId(i).isA(vpf_classIdOf(vpf_CID_PyramidSatFeature))) continue;
    static_cast<vpf_PyramidSatFeature&>(mirrored.object(i)).mirrorX();
  }
  pyramidFeatureList = mirrored;
  if (refId2E == 45 && (refId1E == 0 || refId1E == 1)) refId1E = 1 - refId1E;
  if (refGraphE.numberOfNodes() > 0) vpf_internal::mirrorGraph(refGraphE, patchWidth());
  mirrorXFlagE = false;
  initializedE = false;
  init();
}

esm_OutStream& vpf_PoseFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("pyramid feature list =", 23, pyramidFeatureList);
  vpf_internal::writeRef(outA, "roll estimator ref =", 21, rollEstimatorRefE);
  fields.value("ref id 1 =", 11, refId1E);
  fields.value("ref id 2 =", 11, refId2E);
  fields.object("ref graph =", 12, refGraphE);
  fields.value("hit limit =", 12, hitLimitE);
  fields.value("mirror X flag =", 16, mirrorXFlagE);
  fields.value("ref distance scale factor =", 28, refDistanceScaleFactorE);
  return outA;
}

esm_InStream& vpf_PoseFeature::read(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kVersion);
  // Straight into the fields: a stream that fails part way leaves those
  // read so far, and the prepared features (scanned by their own counts)
  // as they were.
  vbf_internal::FieldReader fields(inA);
  fields.object("pyramid feature list =", pyramidFeatureList);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("roll estimator ref =");
  rollEstimatorRefE.read(inA);
  fields.value("ref id 1 =", refId1E);
  fields.value("ref id 2 =", refId2E);
  fields.object("ref graph =", refGraphE);
  fields.value("hit limit =", hitLimitE);
  if (version > 101) {
    fields.value("mirror X flag =", mirrorXFlagE);
    fields.value("ref distance scale factor =", refDistanceScaleFactorE);
  }
  initializedE = false;
  return inA;
}
