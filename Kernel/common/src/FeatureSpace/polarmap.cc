#include "Kernel/common/src/FeatureSpace/polarmap.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"

namespace {

const double kPi = 3.14159265358979323846;

// The angles and length of xA from its squared length r2A, in Real: float
// for every vector whose squared length float holds, double for the rest.
template <class Real>
void toPolarSteps(const ets_FloatVec& xA, Real r2A, ets_FloatVec& yA) {
  const int32 n = xA.size();
  const Real inv = Real(1) / r2A;
  yA.size(n);
  Real f = 1;
  for (int32 i = 0; i < n; ++i) {
    const Real v = xA[i];
    const Real t = (v * v) * inv;
    const Real q = t * f;
    const float sign = v < 0 ? -1.0f : 1.0f;
    if (q >= 1) {
      yA[i] = sign * 1.5707964f;
      f = 0;
    } else {
      yA[i] = static_cast<float>(std::asin(std::sqrt(static_cast<double>(q))) * sign);
      f = static_cast<Real>(static_cast<double>(f) / (1.0 - static_cast<double>(q)));
    }
  }
  if (n >= 2 && yA[n - 1] < 0.0f) {
    // The last pair's angle moves to the far half of the circle.
    const float a = yA[n - 2];
    yA[n - 2] = static_cast<float>(a >= 0.0f ? kPi - a : -kPi - a);
  }
  yA[n - 1] = vfs_internal::narrowed(std::sqrt(r2A));
}

void toPolarForm(const ets_FloatVec& xA, ets_FloatVec& yA) {
  const int32 n = xA.size();
  const float r2 = ebs_dot(xA.data, xA.data, n);
  if (r2 == 0.0f || std::isinf(r2) || std::isinf(1.0f / r2)) {
    // A finite vector whose squared length or its inverse leaves float
    // (components of 1e20, 1e-20 or 1e-25) came out as lengths of inf with
    // NaN angles, or unchanged as if it were zero: its squared length is
    // taken in double.
    double r2Wide = 0.0;
    for (int32 i = 0; i < n; ++i) r2Wide += static_cast<double>(xA[i]) * xA[i];
    if (r2Wide > 0.0 && std::isfinite(r2Wide)) {
      toPolarSteps<double>(xA, r2Wide, yA);
      return;
    }
  }
  // Also for NaN: such a vector has no direction.
  if (r2 == 0.0f || std::isnan(r2)) {
    yA = xA;
    return;
  }
  toPolarSteps<float>(xA, r2, yA);
}

void fromPolarForm(const ets_FloatVec& xA, ets_FloatVec& yA) {
  const int32 n = xA.size();
  yA.size(n);
  // Without a last component there is no length: empty in, empty out.
  if (n == 0) return;
  const float r = xA[n - 1];
  float product = 1.0f;
  for (int32 i = 0; i < n - 1; ++i) {
    const float s = std::sin(xA[i]);
    const float c = std::cos(xA[i]);
    yA[i] = (r * product) * s;
    product = product * c;
  }
  yA[n - 1] = product * r;
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_PolarMap, ets_VectorMap, vfs_CID_PolarMap)

vfs_PolarMap& vfs_PolarMap::operator=(const vfs_PolarMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  toPolarE = mapA.toPolarE;
  return *this;
}

esm_OutStream& vfs_PolarMap::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  vfs_internal::writeField(outA, "to polar = ", [&] { outA.write(toPolarE); });
  return outA;
}

esm_InStream& vfs_PolarMap::read(esm_InStream& inA) {
  vfs_internal::readHead(*this, inA, 100);
  vfs_internal::expectKey(inA, "to polar =");
  bool toPolar = true;
  inA.read(toPolar);
  toPolarE = toPolar;
  return inA;
}

const ets_VectorMap& vfs_PolarMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    return map(copy, outVecA);
  }
  if (toPolarE) {
    toPolarForm(inVecA, outVecA);
  } else {
    fromPolarForm(inVecA, outVecA);
  }
  return *this;
}
