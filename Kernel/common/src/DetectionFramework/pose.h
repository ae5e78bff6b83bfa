// Head pose as three angles in degrees (x = tilt, y = pan, z = roll) and as
// a rotation matrix, in Euler convention 0 (Rz(roll) Ry(-pan) Rx(-tilt)) or
// 1 (Rz(roll) Rx(-tilt) Ry(-pan)). The matrix side nudges a tilt whose
// cosine is below 1e-4 and a pan within 1e-4 of a right angle so that the
// matrix stays invertible into angles; the angle side returns tilt in
// [-90, 90] and pan and roll in [-180, 180], also for matrices whose zz
// vanishes. Conventions other than 0 and 1 raise.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSE_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSE_H_

#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

// Passed and stored as a 32-bit number; unknown values are kept and refused
// by the functions that take them.
enum vde_EulerConvention : int32 {
  vde_EULER_CONVENTION_0 = 0,
  vde_EULER_CONVENTION_1 = 1,
};

ets_Float3DMat vde_poseMat(const ets_Float3DVec& poseVecA, vde_EulerConvention conventionA);
ets_Float3DVec vde_poseVec(const ets_Float3DMat& poseMatA, vde_EulerConvention conventionA);
// Tilt, pan, roll and a scale (further values ignored): scale times the
// rotation; fewer than four values raise before the convention is checked.
ets_Float3DMat vde_rigidMat(const ets_FloatVec& rigidVecA, vde_EulerConvention conventionA);
// Four values: the angles and the cube root of the determinant.
ets_FloatVec vde_rigidVec(const ets_Float3DMat& rigidMatA, vde_EulerConvention conventionA);
// The first three values as far as present, the rest 0.
ets_Float3DVec vde_float3DVec(const ets_FloatVec& vecA);

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSE_H_
