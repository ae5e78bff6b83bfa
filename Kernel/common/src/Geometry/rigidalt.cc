#include "Kernel/common/src/Geometry/rigidalt.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Kernel/common/src/Geometry/cluster_internal.h"

namespace {

ets_Float3DVec times(float sA, const ets_Float3DVec& vA) { return ets_Float3DVec(sA * vA.x, sA * vA.y, sA * vA.z); }

bool isZero(const ets_Float3DMat& mA) {
  const float elements[] = {mA.xx, mA.xy, mA.xz, mA.yx, mA.yy, mA.yz, mA.zx, mA.zy, mA.zz};
  return std::all_of(std::begin(elements), std::end(elements), [](float vA) { return vA == 0; });
}

ets_Float3DAlt fit(const ege_Cluster3D& srcA, const ege_Cluster2D& dstA, bool rescaleA);

// The fit of both clusters multiplied by 2^-exponentA, which keeps every
// ratio and so the matrix, with the translation scaled back.
ets_Float3DAlt scaledFit(const ege_Cluster3D& srcA, const ege_Cluster2D& dstA, int exponentA) {
  ets_Float3DAlt result =
      fit(ege_internal::scaledCluster(srcA, -exponentA), ege_internal::scaledCluster(dstA, -exponentA), false);
  result.vec = ege_internal::scaledPoint(result.vec, exponentA);
  return result;
}

ets_Float3DAlt fit(const ege_Cluster3D& srcA, const ege_Cluster2D& dstA, bool rescaleA) {
  const int32 n = srcA.size();
  const ets_Float3DVec cs = srcA.center();
  const ets_Float2DVec cd = dstA.center();

  float sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec d = srcA[i] - cs;
    sxx += d.x * d.x;
    sxy += d.y * d.x;
    sxz += d.z * d.x;
    syy += d.y * d.y;
    syz += d.y * d.z;
    szz += d.z * d.z;
  }
  // Hardly any depth against the x-y spread: fitted as a plane seen face-on.
  if (n > 0 && static_cast<double>(szz) * 1e8 < static_cast<double>(sxx + syy)) {
    szz = 1;
    sxz = 0;
    syz = 0;
  }
  const ets_Float3DMat scatter(sxx, sxy, sxz, sxy, syy, syz, sxz, syz, szz);

  float bxx = 0, bxy = 0, bxz = 0, byx = 0, byy = 0, byz = 0;
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec d = srcA[i] - cs;
    const ets_Float2DVec e = dstA[i] - cd;
    bxx += e.x * d.x;
    bxy += e.x * d.y;
    bxz += e.x * d.z;
    byx += e.y * d.x;
    byy += e.y * d.y;
    byz += e.y * d.z;
  }
  const ets_Float3DMat cross(bxx, bxy, bxz, byx, byy, byz, 0, 0, 0);
  // The least-squares linear map of the centred points; a singular scatter
  // inverts to zero, and so does the fit.
  const ets_Float3DMat inverse = scatter.inverse();

  // Finite points far out (beyond about 1.8e19, where a square leaves the
  // float range) made the sums and so the whole fit NaN; points so near
  // each other that their squares are subnormal (below about 1e-19) had a
  // scatter too small to invert and fitted the zero matrix. Both fit as the
  // clusters scaled by one power of two; a scatter that is singular at any
  // scale stays so, and every other input keeps its bits.
  if (rescaleA) {
    const bool retry = isZero(inverse) || !ege_internal::allFinite({sxx, sxy, sxz, syy, syz, szz, bxx, bxy, bxz, byx,
                                                                     byy, byz, cs.x, cs.y, cs.z, cd.x, cd.y});
    const float here = retry ? ege_internal::largestMagnitude(srcA) : 0;
    const float there = retry ? ege_internal::largestMagnitude(dstA) : 0;
    const float largest = here >= 0 && there >= 0 ? std::max(here, there) : 0;
    if (largest > 0) {
      // The largest coordinate brought into [1, 2), where the scatter's
      // determinant stays a normal float for any usual point count.
      const int exponent = std::ilogb(largest);
      if (exponent != 0) return scaledFit(srcA, dstA, exponent);
    }
  }
  const ets_Float3DMat p = cross * inverse;
  ets_Float3DVec r1(p.xx, p.xy, p.xz), r2(p.yx, p.yy, p.yz);

  // Symmetric orthogonalisation: both rows move by the same amount along
  // their sum (the smaller root of f^2 - f + t = 0).
  ets_Float3DVec sum = r1 + r2;
  const double sum2 = static_cast<double>(sum * sum);
  if (sum2 >= 1e-20) {
    const float t = static_cast<float>(static_cast<double>(r1 * r2) / sum2);
    const float f = static_cast<float>(0.5 - sqrt(std::max(0.25 - static_cast<double>(t), 0.0)));
    sum = times(f, sum);
    r1 -= sum;
    r2 -= sum;
  }
  const float s =
      static_cast<float>(sqrt((static_cast<double>(r1 * r1) + static_cast<double>(r2 * r2)) * 0.5));
  for (ets_Float3DVec* row : {&r1, &r2}) {
    const float length2 = *row * *row;
    if (static_cast<double>(length2) >= 1e-20) *row = times(1.0f / sqrtf(length2), *row);
  }
  const ets_Float3DVec r3 = r1.cross(r2);

  ets_Float3DAlt result;
  result.mat = ets_Float3DMat(s * r1.x, s * r1.y, s * r1.z, s * r2.x, s * r2.y, s * r2.z, s * r3.x, s * r3.y,
                              s * r3.z);
  result.vec = ets_Float3DVec(cd.x, cd.y, 0) - result.mat * cs;
  return result;
}

}  // namespace

ets_Float3DAlt ege_rigidAlt(const ege_Cluster3D& srcA, const ege_Cluster2D& dstA) {
  if (srcA.size() != dstA.size()) {
    throw ert_Error("%s:\ncluster-sizes differ",
                    "ets_Float3DAlt ege_rigidAlt( const ege_Cluster3D& srcA, const ege_Cluster2D& dstA )");
  }
  ets_Float3DAlt result = fit(srcA, dstA, true);
  // Finite clusters of very different extents (an image about 2^63 times
  // larger than the source, where the fitted rows' squares leave the float
  // range) fitted NaN. The image is then brought to the source's extent by
  // a power of two, which scales the fit by the same power exactly.
  const ets_Float3DMat& m = result.mat;
  if (ege_internal::allFinite({m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz, result.vec.x, result.vec.y,
                               result.vec.z})) {
    return result;
  }
  const float here = ege_internal::largestMagnitude(srcA);
  const float there = ege_internal::largestMagnitude(dstA);
  if (here > 0 && there > 0) {
    const int ratio = std::ilogb(there) - std::ilogb(here);
    if (ratio != 0) {
      result = fit(srcA, ege_internal::scaledCluster(dstA, -ratio), true);
      ets_Float3DMat& r = result.mat;
      r = ets_Float3DMat(std::ldexp(r.xx, ratio), std::ldexp(r.xy, ratio), std::ldexp(r.xz, ratio),
                         std::ldexp(r.yx, ratio), std::ldexp(r.yy, ratio), std::ldexp(r.yz, ratio),
                         std::ldexp(r.zx, ratio), std::ldexp(r.zy, ratio), std::ldexp(r.zz, ratio));
      result.vec = ege_internal::scaledPoint(result.vec, ratio);
    }
  }
  return result;
}
