#include "Kernel/common/src/DetectionFramework/pose.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/double3dmat.h"

namespace {

const double kRadPerDeg = 0.017453292519943295;
const double kDegPerRad = 57.29577951308232;

const char kPoseMatSig[] = "ets_Float3DMat vde_poseMat( const ets_Float3DVec& poseVecA, vde_EulerConvention conventionA )";
const char kPoseVecSig[] = "ets_Float3DVec vde_poseVec( const ets_Float3DMat& poseMatA, vde_EulerConvention conventionA )";
const char kRigidMatSig[] =
    "ets_Float3DMat vde_rigidMat( const ets_FloatVec& rigidVecA, vde_EulerConvention conventionA )";
const char kRigidVecSig[] =
    "ets_FloatVec vde_rigidVec( const ets_Float3DMat& rigidMatA, vde_EulerConvention conventionA )";

void checkConvention(vde_EulerConvention conventionA, const char* sigA) {
  int32 value = static_cast<int32>(conventionA);
  if (value != 0 && value != 1) throw ert_Error("%s:\nunhandled convention '%i'", sigA, value);
}

float degrees(double radiansA) { return static_cast<float>(radiansA * kDegPerRad); }

// The angle of (xA, yA) in degrees: the arguments are single-precision
// products of the matrix elements, the arc tangent runs in double (the
// float overload would round the radians first and shift the last bit of
// about a third of all angles).
float atanDegrees(float yA, float xA) { return degrees(std::atan2(static_cast<double>(yA), static_cast<double>(xA))); }

// The rotation of the given angles times scaleA, each element rounded to
// float once.
ets_Float3DMat rotation(float tiltA, float panA, float rollA, double scaleA, vde_EulerConvention conventionA) {
  double alpha = tiltA * kRadPerDeg;
  double beta = panA * kRadPerDeg;
  double gamma = rollA * kRadPerDeg;
  // Tilts beyond a right angle, and pans at one, would leave a matrix whose
  // angles cannot be read back; they are nudged towards the inside.
  if (std::cos(alpha) < 0.0001) alpha = 0.9999 * alpha;
  double cosBeta = std::cos(beta);
  if (std::fabs(cosBeta) < 0.0001) beta = (cosBeta < 0 ? 1.0001 : 0.9999) * beta;
  double ca = std::cos(alpha), sa = std::sin(alpha);
  double cb = std::cos(beta), sb = std::sin(beta);
  double cc = std::cos(gamma), sc = std::sin(gamma);
  double m[9];
  if (conventionA == vde_EULER_CONVENTION_0) {
    double r[9] = {cc * cb,  sa * sb * cc - ca * sc, -ca * sb * cc - sa * sc,
                   sc * cb,  sa * sb * sc + ca * cc, -ca * sb * sc + sa * cc,
                   sb,       -sa * cb,               ca * cb};
    for (int i = 0; i < 9; ++i) m[i] = r[i];
  } else {
    double r[9] = {cc * cb - sc * sa * sb, -sc * ca, -cc * sb - sc * sa * cb,
                   cc * sa * sb + sc * cb, cc * ca,  cc * sa * cb - sc * sb,
                   ca * sb,                -sa,      ca * cb};
    for (int i = 0; i < 9; ++i) m[i] = r[i];
  }
  float f[9];
  for (int i = 0; i < 9; ++i) f[i] = static_cast<float>(scaleA * m[i]);
  return ets_Float3DMat(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
}

// The root of aA² + bA², the squares summed in float. A rotation scaled
// past about 1.8e19 overflows that sum to infinity, which turned its tilt or
// pan to 0: only those sums are taken in double, which holds every square of
// a float, so every other matrix keeps its bits.
double rootOfSquares(float aA, float bA) {
  const float sum = aA * aA + bA * bA;
  if (std::isfinite(sum)) return std::sqrt(static_cast<double>(sum));
  return std::sqrt(static_cast<double>(aA) * aA + static_cast<double>(bA) * bA);
}

// Angles of a (possibly scaled) rotation; the convention is checked.
ets_Float3DVec angles(const ets_Float3DMat& mA, vde_EulerConvention conventionA) {
  float tilt, pan, roll;
  if (conventionA == vde_EULER_CONVENTION_0) {
    if (std::fabs(mA.zz) > 1e-10f) {
      float s = mA.zz >= 0 ? 1.0f : -1.0f;
      tilt = atanDegrees(-mA.zy * s, mA.zz * s);
      pan = degrees(std::atan2(mA.zx, s * rootOfSquares(mA.zz, mA.zy)));
      roll = atanDegrees(mA.yx * s, mA.xx * s);
    } else if (mA.zz * mA.zz + mA.zy * mA.zy > 1e-10f) {
      // Tilt at a right angle: zz is taken as 0 so the tilt stays in range.
      tilt = degrees(std::atan2(static_cast<double>(-mA.zy), 0.0));
      pan = degrees(std::atan2(mA.zx, rootOfSquares(mA.zz, mA.zy)));
      roll = atanDegrees(mA.yx, mA.xx);
    } else {
      // Pan at a right angle: only tilt - roll (pan +90) or tilt + roll
      // (pan -90) is left; it goes to the tilt, roll 0, or, where that
      // tilt would leave [-90, 90], to the equal pair with roll 180.
      pan = degrees(std::atan2(mA.zx, 0.0));
      double phi = std::atan2(static_cast<double>(mA.yz), static_cast<double>(mA.yy)) * kDegPerRad;
      double rollDeg = 0;
      if (phi > 90 || phi < -90) {
        double turn = phi > 0 ? 180.0 : -180.0;
        phi -= turn;
        rollDeg = mA.zx > 0 ? -turn : turn;
      }
      tilt = static_cast<float>(phi);
      roll = static_cast<float>(rollDeg);
    }
  } else {
    if (std::fabs(mA.zz) > 1e-10f || mA.zz * mA.zz + mA.zx * mA.zx > 1e-10f) {
      roll = atanDegrees(-mA.xy, mA.yy);
      pan = atanDegrees(mA.zx, mA.zz);
      tilt = degrees(std::atan2(-mA.zy, rootOfSquares(mA.zz, mA.zx)));
    } else {
      // Tilt at a right angle: only pan + roll or roll - pan is left; it
      // goes to the roll, pan 0.
      tilt = degrees(std::atan2(static_cast<double>(-mA.zy), 0.0));
      pan = 0;
      roll = atanDegrees(mA.yx, mA.xx);
    }
  }
  return ets_Float3DVec(tilt, pan, roll);
}

}  // namespace

ets_Float3DMat vde_poseMat(const ets_Float3DVec& poseVecA, vde_EulerConvention conventionA) {
  checkConvention(conventionA, kPoseMatSig);
  return rotation(poseVecA.x, poseVecA.y, poseVecA.z, 1.0, conventionA);
}

ets_Float3DVec vde_poseVec(const ets_Float3DMat& poseMatA, vde_EulerConvention conventionA) {
  checkConvention(conventionA, kPoseVecSig);
  return angles(poseMatA, conventionA);
}

ets_Float3DMat vde_rigidMat(const ets_FloatVec& rigidVecA, vde_EulerConvention conventionA) {
  if (rigidVecA.size() < 4) throw ert_Error("%s:\nrigidVecA.size() < 4", kRigidMatSig);
  checkConvention(conventionA, kRigidMatSig);
  return rotation(rigidVecA[0], rigidVecA[1], rigidVecA[2], rigidVecA[3], conventionA);
}

ets_FloatVec vde_rigidVec(const ets_Float3DMat& rigidMatA, vde_EulerConvention conventionA) {
  ets_FloatVec result;
  result.size(4);
  for (int32 i = 0; i < 4; ++i) result[i] = 0;
  checkConvention(conventionA, kRigidVecSig);
  ets_Float3DVec a = angles(rigidMatA, conventionA);
  double det = rigidMatA.det();
  if (!std::isfinite(det)) {
    // A matrix of finite elements scaled past about 7e12 overflows the
    // single-precision determinant to an infinite (or NaN) scale: only those
    // matrices take it in double, which holds every product of floats.
    const ets_Float3DMat& m = rigidMatA;
    ets_Double3DMat wide(m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz);
    det = wide.det();
  }
  result[0] = a.x;
  result[1] = a.y;
  result[2] = a.z;
  result[3] = static_cast<float>(std::cbrt(det));
  return result;
}

ets_Float3DVec vde_float3DVec(const ets_FloatVec& vecA) {
  ets_Float3DVec result;
  int32 n = vecA.size();
  if (n > 0) result.x = vecA[0];
  if (n > 1) result.y = vecA[1];
  if (n > 2) result.z = vecA[2];
  return result;
}
