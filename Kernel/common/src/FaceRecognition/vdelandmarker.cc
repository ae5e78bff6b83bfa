#include "Kernel/common/src/FaceRecognition/vdelandmarker.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/Tensor/floatvec.h"

using vde_internal::readField;
using vfr_internal::readRef;
using vfr_internal::writeRef;
using vde_internal::writeField;

namespace {

const int32 kVdeLandmarkerVersion = 105;
const char* const kInSig = "void vfr_VdeLandmarker::inProcess() const";
const char* const kReadSig = "esm_InStream& vfr_VdeLandmarker::read( esm_InStream& inA )";

bool isCollection(const ebs_Object& objectA) { return objectA.isA(ebs_basicClassId(ebs_CID_ObjectCollection)); }

// The detectors of an old stream, stored as one collection, as the
// sequence they stand for.
ebs_ObjectPtr sequenceOf(const ebs_ObjectCollection& collectionA) {
  ebs_ObjectPtr result;
  result.adopt(new vde_LocalDetectorSequence());
  ebs_ObjectList& sequence = static_cast<vde_LocalDetectorSequence&>(*result).sequence;
  for (int32 i = 0; i < collectionA.size(); ++i) {
    ebs_ObjectPtr element = collectionA.objectPtr(i);
    if (!element.isNull() && isCollection(*element)) {
      sequence.pushBack(vpf_LocalDetector(*element));
    } else if (!element.isNull() && element->isA(vde_classIdOf(vde_CID_LocalDetector))) {
      sequence.pushBack(*element);
    } else {
      throw ert_Error("%s:\nInvalid detector object (%s)", kReadSig,
                      element.isNull() ? "NULL" : element->classId().name);
    }
  }
  return result;
}

}  // namespace

vfr_VdeLandmarker::vfr_VdeLandmarker(const vfr_VdeLandmarker& landmarkerA) : ert_RefCounted(), epi_Module() {
  operator=(landmarkerA);
}

vfr_VdeLandmarker::vfr_VdeLandmarker(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_VdeLandmarker::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_VdeLandmarker>(objectA, vfr_CID_VdeLandmarker));
}

epi_Module& vfr_VdeLandmarker::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_VdeLandmarker& vfr_VdeLandmarker::operator=(const vfr_VdeLandmarker& landmarkerA) {
  if (this == &landmarkerA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDetector = detectorE.ptr();
  const ebs_ObjectPtr formerPoseEstimator = poseEstimatorE.ptr();
  const ebs_ObjectPtr formerSdkGraph = sdkGraphE.ptr();
  epi_Module::operator=(landmarkerA);
  detectorE = landmarkerA.detectorE;
  poseEstimatorE = landmarkerA.poseEstimatorE;
  sdkGraphE = landmarkerA.sdkGraphE;
  depthSdkGraphE = landmarkerA.depthSdkGraphE;
  confExpE = landmarkerA.confExpE;
  allowColorE = landmarkerA.allowColorE;
  return *this;
}

const ebs_ClassId& vfr_VdeLandmarker::classId() const { return vfr_classIdOf(vfr_CID_VdeLandmarker); }

esm_OutStream& vfr_VdeLandmarker::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVdeLandmarkerVersion, true);
  writeRef(outA, "detector =        ", detectorE);
  writeRef(outA, "pose estimator =  ", poseEstimatorE);
  writeRef(outA, "sdk graph =       ", sdkGraphE);
  writeField(outA, "depth sdk graph = ", depthSdkGraphE);
  writeField(outA, "conf exp =        ", confExpE);
  writeField(outA, "allow color =     ", allowColorE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_VdeLandmarker::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_VdeLandmarker::readInPlace);
}

esm_InStream& vfr_VdeLandmarker::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 version = ebs_version(inA, classId(), kVdeLandmarkerVersion, true);
  ebs_ObjectRef detector, pose = poseEstimatorE, sdk;
  bool depth = depthSdkGraphE, color = allowColorE;
  float confExp = confExpE;
  readRef(inA, "detector =", detector);
  if (version >= 104) readRef(inA, "pose estimator =", pose);
  readRef(inA, "sdk graph =", sdk);
  if (version >= 105) readField(inA, "depth sdk graph =", depth);
  if (version >= 101) readField(inA, "conf exp =", confExp);
  if (version >= 103) readField(inA, "allow color =", color);
  if (version <= 101 && !detector.isNull() && isCollection(*detector.get())) {
    detector = sequenceOf(dynamic_cast<const ebs_ObjectCollection&>(*detector.get()));
  }
  detectorE = detector.ptr();
  poseEstimatorE = pose.ptr();
  sdkGraphE = sdk.ptr();
  depthSdkGraphE = depth;
  confExpE = confExp;
  allowColorE = color;
  return inA;
}

void vfr_VdeLandmarker::inProcess() const {
  // Everything but the pose estimator is checked before the graph changes.
  ebs_ObjectSet& entries = dcrE.objectSet();
  eim_ImagePtr image = vde_internal::frameImage(entries, allowColorE, kInSig);
  if (detectorE.isNull()) throw ert_Error("%s:\ndetector is missing", kInSig);
  const vde_LocalDetector* detector =
      vde_internal::heldAs<vde_LocalDetector>(detectorE, vde_classIdOf(vde_CID_LocalDetector));
  if (detector == nullptr) {
    throw ert_Error("%s:\nIncorrect detector attached '%s'", kInSig, detectorE.get()->classId().name);
  }
  egp_SpatialGraph& g = vfr_internal::mainSpatialGraph(dcrE, kInSig);
  const egp_SpatialGraph* sdk = sdkGraphE.isNull() ? nullptr : &vfr_internal::heldGraph(sdkGraphE, "sdk graph", kInSig);

  const float c = detector->process(*image.get(), g, g);
  // The pose estimator is checked only once the graph is refined: a wrong
  // one fails the step with the refined landmarks left in the carrier.
  const vde_PoseEstimator* pose = nullptr;
  if (!poseEstimatorE.isNull()) {
    pose = vde_internal::heldAs<vde_PoseEstimator>(poseEstimatorE, vde_classIdOf(vde_CID_PoseEstimator));
    if (pose == nullptr) {
      throw ert_Error("%s:\nIncorrect pose estimator attached '%s'", kInSig, poseEstimatorE.get()->classId().name);
    }
  }
  if (pose != nullptr) {
    ets_Float3DMat m(0, 0, 0, 0, 0, 0, 0, 0, 0);
    pose->process(static_cast<const ebs_Object&>(*image.get()), g, m);
    g.principalMat = m;
    vde_internal::storeCopy(dcrE, epi_POSE_INFO, ets_FloatVec(vde_poseVec(g.principalMat, vde_EULER_CONVENTION_1)));
  }
  if (sdk != nullptr) {
    const ebs_BitField all(0xffffffffu);
    ebs_ObjectPtr copy = sdk->clone();
    egp_SpatialGraph& t = static_cast<egp_SpatialGraph&>(*copy);
    if (depthSdkGraphE) t.addDisplacement(g.principalMat, t.centerOfGravity(all), t, all);
    egp_rbfMap2D(t, g, mapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    t.mapXY(mapE, all);
    t.principalMat = g.principalMat;
    dcrE.set(epi_TOOLKIT_GRAPH) = copy;
  }
  // A negative confidence to a fractional power (-0.25 to 0.5), 0 to a
  // negative one or a power past the float range gave the carrier an
  // approved confidence that is no number or infinite: refused.
  const double rated = std::pow(static_cast<double>(c), static_cast<double>(confExpE));
  if (std::isfinite(c) && std::isfinite(confExpE) && !(std::fabs(rated) <= FLT_MAX)) {
    throw ert_Error("%s:\nconfidence %g to the power %g gives no float confidence", kInSig, static_cast<double>(c),
                    static_cast<double>(confExpE));
  }
  vde_internal::setOwnConfidence(dcrE, static_cast<float>(rated));
  // A set of its own: the attributes may be shared with earlier results.
  ebs_ObjectPtr attributes;
  const ebs_Object* held = dcrE.heldObject(epi_ATTRIBUTES);
  if (held != nullptr && held->isA(ebs_basicClassId(ebs_CID_ObjectSSet))) {
    attributes = held->clone();
  } else {
    attributes.adopt(new ebs_ObjectSSet());
  }
  static_cast<ebs_FloatObj&>(static_cast<ebs_ObjectSSet&>(*attributes)
                                 .set(ebs_String("lm-conf"), ebs_basicClassId(ebs_CID_FloatObj)))
      .value = dcrE.confidence();
  dcrE.set(epi_ATTRIBUTES) = attributes;
  dcrE.setApproved(true);
}
