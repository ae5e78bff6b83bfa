#include "Kernel/common/src/Tracker/rigidfilter.h"

#include <cmath>
#include <optional>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

using vtr_internal::isText;
using vtr_internal::writeField;

namespace {

const int32 kRigidVersion = 101;
const int32 kPlanarVersion = 100;
const ebs_BitField kAllGroups(0xffffffffu);

vtr_ScalarFilter* scalarFilter(const ebs_ObjectRef& refA) {
  return vtr_internal::component<vtr_ScalarFilter>(refA, vtr_classIdOf(vtr_CID_ScalarFilter));
}

// A reference is taken whatever it holds: the reference graph is copied
// into a spatial graph through the graph's checked assignment, and each
// scalar filter is refused by its family where it is driven.
void readKeyed(esm_InStream& inA, const char* keyA, ebs_ObjectRef& refA) {
  if (isText(inA)) inA.expect(keyA);
  refA.read(inA);
}

// A pose's transform holds only finite numbers. A log scale above about
// 88.7 has no single-precision scale: exp gives inf, and inf times a zero
// element of the rotation made every position NaN.
bool finite(const ets_Float3DAlt& altA) {
  const ets_Float3DMat& m = altA.mat;
  const float values[] = {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz, altA.vec.x, altA.vec.y, altA.vec.z};
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

// ---- vtr_RigidFilterBase ----

template <class DerivedA>
void vtr_RigidFilterBase<DerivedA>::smoothness(float smoothnessA) {
  smoothnessE = smoothnessA;
  reset();
}

template <class DerivedA>
void vtr_RigidFilterBase<DerivedA>::assignParameters(const vtr_RigidFilterBase& filterA) {
  refGraphE = filterA.refGraphE;
  xFilterE = filterA.xFilterE;
  yFilterE = filterA.yFilterE;
  scaleFilterE = filterA.scaleFilterE;
  rollFilterE = filterA.rollFilterE;
  smoothnessE = filterA.smoothnessE;
}

template <class DerivedA>
void vtr_RigidFilterBase<DerivedA>::centredReference(const char* signatureA, egp_SpatialGraph& outGraphA) const {
  if (refGraphE.isNull()) throw ert_Error("%s:\nreference graph missing", signatureA);
  outGraphA = *refGraphE.get();
  ets_Float3DVec c = outGraphA.centerOfGravity(kAllGroups);
  outGraphA.translate(ets_Float3DVec(-c.x, -c.y, -c.z), kAllGroups);
}

template <class DerivedA>
float vtr_RigidFilterBase<DerivedA>::predictCentred(double timeA, egp_SpatialGraph& outGraphA) const {
  if (restartE) return 0.0f;
  float pose[6];
  for (int32 k = 0; k < self().componentCount(); ++k) {
    const ebs_ObjectRef& filter = self().filterOf(k);
    pose[k] = filter.isNull() ? poseE[k] : scalarFilter(filter)->predict(timeA);
  }
  // A pose extrapolated past what a transform can hold predicts nothing:
  // 0 and the centred reference, as while restarting.
  ets_Float3DAlt transform = self().transformOf(pose);
  if (!finite(transform)) return 0.0f;
  outGraphA.map(transform, outGraphA, kAllGroups);
  return lastConfidenceE;
}

template <class DerivedA>
float vtr_RigidFilterBase<DerivedA>::process(float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA,
                                   egp_SpatialGraph& outGraphA) const {
  if (refGraphE.isNull()) throw ert_Error("%s:\nreference graph missing", self().processSignature());
  // The output is overwritten before the measurement is read: a copy then
  // (made only then, a graph's construction allocates).
  std::optional<egp_SpatialGraph> copy;
  const egp_SpatialGraph* measured = &inGraphA;
  if (&inGraphA == &outGraphA) {
    copy.emplace();
    *copy = inGraphA;
    measured = &*copy;
  }
  centredReference(self().processSignature(), outGraphA);
  float pose[6] = {};
  if (!self().measure(outGraphA, *measured, pose)) {
    // A mirrored or collapsed fit has no logarithm of its scale: fed on, it
    // would hold -inf or NaN in the scalar filters until the next restart.
    predictCentred(timeStampA, outGraphA);
    return confidenceA;
  }
  int32 count = self().componentCount();
  if (restartE) {
    restartE = false;
    for (int32 k = 0; k < count; ++k) {
      if (!self().filterOf(k).isNull()) scalarFilter(self().filterOf(k))->reset();
    }
  }
  // A NaN confidence counts as none: the plain smoothness.
  float factor = confidenceA > 0.0f ? smoothnessE / confidenceA : smoothnessE;
  for (int32 k = 0; k < count; ++k) {
    const ebs_ObjectRef& filter = self().filterOf(k);
    poseE[k] = filter.isNull() ? pose[k] : scalarFilter(filter)->process(timeStampA, pose[k], factor);
  }
  // A filtered pose past what a transform can hold (the scalar filters
  // extrapolate) carries the graph by this frame's measured pose, which
  // always has one.
  ets_Float3DAlt transform = self().transformOf(poseE);
  if (!finite(transform)) transform = self().transformOf(pose);
  outGraphA.map(transform, outGraphA, kAllGroups);
  lastConfidenceE = confidenceA;
  return confidenceA;
}

template <class DerivedA>
float vtr_RigidFilterBase<DerivedA>::predict(double timeA, egp_SpatialGraph& outGraphA) const {
  centredReference(self().predictSignature(), outGraphA);
  return predictCentred(timeA, outGraphA);
}

template <class DerivedA>
void vtr_RigidFilterBase<DerivedA>::writeCommon(esm_OutStream& outA, bool, const ebs_ObjectRef* panA,
                                      const ebs_ObjectRef* tiltA) const {
  writeField(outA, "ref graph =    ", refGraphE);
  writeField(outA, "x filter =     ", xFilterE);
  writeField(outA, "y filter =     ", yFilterE);
  writeField(outA, "scale filter = ", scaleFilterE);
  writeField(outA, "roll filter =  ", rollFilterE);
  if (panA != nullptr) writeField(outA, "pan filter =   ", *panA);
  if (tiltA != nullptr) writeField(outA, "tilt filter =  ", *tiltA);
  writeField(outA, "smoothness = ", smoothnessE);
}

template <class DerivedA>
void vtr_RigidFilterBase<DerivedA>::readCommon(esm_InStream& inA, ebs_ObjectRef* panA, ebs_ObjectRef* tiltA) {
  readKeyed(inA, "ref graph =", refGraphE);
  readKeyed(inA, "x filter =", xFilterE);
  readKeyed(inA, "y filter =", yFilterE);
  readKeyed(inA, "scale filter =", scaleFilterE);
  readKeyed(inA, "roll filter =", rollFilterE);
  if (panA != nullptr) readKeyed(inA, "pan filter =", *panA);
  if (tiltA != nullptr) readKeyed(inA, "tilt filter =", *tiltA);
  vtr_internal::readField(inA, "smoothness =", smoothnessE);
}

// ---- vtr_RigidFilter ----

vtr_RigidFilter::vtr_RigidFilter(const vtr_RigidFilter& filterA) : ert_RefCounted(), vtr_RigidFilterBase(filterA) {
  operator=(filterA);
}

vtr_RigidFilter::vtr_RigidFilter(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_RigidFilter::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_RigidFilter>(objectA, vtr_CID_RigidFilter));
}

vtr_Filter& vtr_RigidFilter::operator=(const vtr_Filter& filterA) {
  operator=(static_cast<const ebs_Object&>(filterA));
  return *this;
}

vtr_RigidFilter& vtr_RigidFilter::operator=(const vtr_RigidFilter& filterA) {
  if (this == &filterA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerXFilter = xFilterE.ptr();
  const ebs_ObjectPtr formerYFilter = yFilterE.ptr();
  const ebs_ObjectPtr formerScaleFilter = scaleFilterE.ptr();
  const ebs_ObjectPtr formerRollFilter = rollFilterE.ptr();
  const ebs_ObjectPtr formerPanFilter = panFilterE.ptr();
  assignParameters(filterA);
  panFilterE = filterA.panFilterE;
  tiltFilterE = filterA.tiltFilterE;
  return *this;
}

const ebs_ClassId& vtr_RigidFilter::classId() const { return vtr_classIdOf(vtr_CID_RigidFilter); }

esm_OutStream& vtr_RigidFilter::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kRigidVersion, true);
  writeCommon(outA, true, &panFilterE, &tiltFilterE);
  return outA;
}

esm_InStream& vtr_RigidFilter::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kRigidVersion, true);
  // The binary form of 1.00 (the face finder model's) repeats the version;
  // checked, then ignored. Any other version has one word.
  if (version == 100 && !isText(inA)) ebs_version(inA, classId(), kRigidVersion, true);
  readCommon(inA, &panFilterE, &tiltFilterE);
  return inA;
}

const ebs_ObjectRef& vtr_RigidFilter::filterOf(int32 componentA) const {
  // Pose order: x, y, log scale, tilt, pan, roll.
  const ebs_ObjectRef* filters[6] = {&xFilterE, &yFilterE, &scaleFilterE, &tiltFilterE, &panFilterE, &rollFilterE};
  return *filters[componentA];
}

bool vtr_RigidFilter::measure(const egp_SpatialGraph& centredRefA, const egp_SpatialGraph& inGraphA,
                              float* poseA) const {
  ets_Float3DAlt fit = egp_alt3D(centredRefA, inGraphA, ets_RIGID, fitWorkE);
  float det = fit.mat.det();
  if (!(det > 0.0f)) return false;
  ets_Float3DVec angles = vde_poseVec(fit.mat, vde_EULER_CONVENTION_1);
  poseA[0] = fit.vec.x;
  poseA[1] = fit.vec.y;
  // 0.333 as the float constant widened, not one third.
  poseA[2] = static_cast<float>(std::log(static_cast<double>(det)) * static_cast<double>(0.333f));
  poseA[3] = angles.x;
  poseA[4] = angles.y;
  poseA[5] = angles.z;
  for (int32 k = 0; k < 6; ++k) {
    if (!std::isfinite(poseA[k])) return false;
  }
  return true;
}

ets_Float3DAlt vtr_RigidFilter::transformOf(const float* poseA) const {
  ets_Float3DMat r = vde_poseMat(ets_Float3DVec(poseA[3], poseA[4], poseA[5]), vde_EULER_CONVENTION_1);
  float s = std::exp(poseA[2]);
  ets_Float3DMat m(r.xx * s, r.xy * s, r.xz * s, r.yx * s, r.yy * s, r.yz * s, r.zx * s, r.zy * s, r.zz * s);
  return ets_Float3DAlt(ets_Float3DVec(poseA[0], poseA[1], 0.0f), m);
}

const char* vtr_RigidFilter::processSignature() const {
  return "float vtr_RigidFilter::process( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA, "
         "egp_SpatialGraph& outGraphA ) const";
}

const char* vtr_RigidFilter::predictSignature() const {
  return "float vtr_RigidFilter::predict( double timeA, egp_SpatialGraph& outGraphA ) const";
}

// ---- vtr_RigidPlanarFilter ----

vtr_RigidPlanarFilter::vtr_RigidPlanarFilter(const vtr_RigidPlanarFilter& filterA)
    : ert_RefCounted(), vtr_RigidFilterBase(filterA) {
  operator=(filterA);
}

vtr_RigidPlanarFilter::vtr_RigidPlanarFilter(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_RigidPlanarFilter::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_RigidPlanarFilter>(objectA, vtr_CID_RigidPlanarFilter));
}

vtr_Filter& vtr_RigidPlanarFilter::operator=(const vtr_Filter& filterA) {
  operator=(static_cast<const ebs_Object&>(filterA));
  return *this;
}

vtr_RigidPlanarFilter& vtr_RigidPlanarFilter::operator=(const vtr_RigidPlanarFilter& filterA) {
  if (this == &filterA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerXFilter = xFilterE.ptr();
  const ebs_ObjectPtr formerYFilter = yFilterE.ptr();
  const ebs_ObjectPtr formerScaleFilter = scaleFilterE.ptr();
  const ebs_ObjectPtr formerRollFilter = rollFilterE.ptr();
  assignParameters(filterA);
  return *this;
}

const ebs_ClassId& vtr_RigidPlanarFilter::classId() const { return vtr_classIdOf(vtr_CID_RigidPlanarFilter); }

esm_OutStream& vtr_RigidPlanarFilter::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kPlanarVersion, true);
  writeCommon(outA, false, nullptr, nullptr);
  return outA;
}

esm_InStream& vtr_RigidPlanarFilter::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kPlanarVersion, true);
  readCommon(inA, nullptr, nullptr);
  return inA;
}

const ebs_ObjectRef& vtr_RigidPlanarFilter::filterOf(int32 componentA) const {
  const ebs_ObjectRef* filters[4] = {&xFilterE, &yFilterE, &scaleFilterE, &rollFilterE};
  return *filters[componentA];
}

bool vtr_RigidPlanarFilter::measure(const egp_SpatialGraph& centredRefA, const egp_SpatialGraph& inGraphA,
                                    float* poseA) const {
  ets_Float2DAlt fit = egp_alt2D(centredRefA, inGraphA, ets_RIGID);
  float det = fit.mat.det();
  if (!(det > 0.0f)) return false;
  poseA[0] = fit.vec.x;
  poseA[1] = fit.vec.y;
  poseA[2] = static_cast<float>(0.5 * std::log(static_cast<double>(det)));
  poseA[3] = static_cast<float>(std::atan2(static_cast<double>(fit.mat.yx), static_cast<double>(fit.mat.xx)));
  for (int32 k = 0; k < 4; ++k) {
    if (!std::isfinite(poseA[k])) return false;
  }
  return true;
}

ets_Float3DAlt vtr_RigidPlanarFilter::transformOf(const float* poseA) const {
  float s = std::exp(poseA[2]);
  double c = std::cos(static_cast<double>(poseA[3])), sn = std::sin(static_cast<double>(poseA[3]));
  float sc = static_cast<float>(s * c), ss = static_cast<float>(s * sn);
  ets_Float3DMat m(sc, -ss, 0.0f, ss, sc, 0.0f, 0.0f, 0.0f, s);
  return ets_Float3DAlt(ets_Float3DVec(poseA[0], poseA[1], 0.0f), m);
}

const char* vtr_RigidPlanarFilter::processSignature() const {
  return "float vtr_RigidPlanarFilter::process( float confidenceA, double timeStampA, const egp_SpatialGraph& "
         "inGraphA, egp_SpatialGraph& outGraphA ) const";
}

const char* vtr_RigidPlanarFilter::predictSignature() const {
  return "float vtr_RigidPlanarFilter::predict( double timeA, egp_SpatialGraph& outGraphA ) const";
}

template class vtr_RigidFilterBase<vtr_RigidFilter>;
template class vtr_RigidFilterBase<vtr_RigidPlanarFilter>;
