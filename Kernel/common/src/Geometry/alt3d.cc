// ege_Cluster3D::alt: the fits of a 3-D transform between two clusters
// paired by index, in one pass over the centred points. The uniform scale
// of TRANS_SCALE, RIGID and the LINEAR fallback is the spread ratio
// sqrt(SD / SS), not a least-squares scale; RIGID takes the orthogonal
// factor U V^T of the cross matrix, a reflection included when that fits
// best (stored models expect it).
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/cluster_internal.h"
#include "Kernel/common/src/Statistics/leastsquares.h"
#include "Kernel/common/src/Tensor/floatmat.h"

namespace {

const float kZero = 1e-20f;
// A column of U whose length is further than this from 1, or whose singular
// value is below kThin of the largest, carries no direction the
// decomposition resolved (see below).
const double kNoDirection = 0.1;
const double kThin = 1e-3;
// H v below this fraction of the largest singular value is rounding noise:
// the set is planar and has no handedness of its own.
const double kPlanar = 1e-5;

// ssWideA and sdWideA: the same spreads summed in double, taken where a
// float spread or the float quotient overflowed (a source spread just above
// the threshold against a wide destination gave an infinite scale, points
// from about 1e19 on an infinite or zero one); the threshold is decided on
// the float spread, as for every other input.
float spreadRatio(float ssA, float sdA, double ssWideA = 0, double sdWideA = 0) {
  const bool coinciding = fabsf(ssA) < kZero;
  const float ratio = coinciding ? static_cast<float>(sqrt(static_cast<double>(sdA) * 1e20)) : sqrtf(sdA / ssA);
  if ((std::isfinite(ratio) && std::isfinite(ssA) && std::isfinite(sdA)) || sdWideA == 0) return ratio;
  return static_cast<float>(coinciding ? sqrt(sdWideA * 1e20) : sqrt(sdWideA / ssWideA));
}

bool isFinite(const ets_Float3DAlt& altA) {
  const ets_Float3DMat& m = altA.mat;
  return ege_internal::allFinite(
      {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz, altA.vec.x, altA.vec.y, altA.vec.z});
}

bool isFinite(const float (&mA)[3][3]) {
  return std::all_of(std::begin(mA), std::end(mA),
                     [](const float(&rowA)[3]) { return ege_internal::allFinite({rowA[0], rowA[1], rowA[2]}); });
}

float component(const ets_Float3DVec& vA, int32 kA) { return kA == 0 ? vA.x : (kA == 1 ? vA.y : vA.z); }

ets_Float3DMat toMat3(const ets_FloatMat& mA) {
  return ets_Float3DMat(mA[0][0], mA[0][1], mA[0][2], mA[1][0], mA[1][1], mA[1][2], mA[2][0], mA[2][1], mA[2][2]);
}

ets_FloatMat matOf(const float (&mA)[3][3]) {
  ets_FloatMat m(3, 3);
  for (int32 r = 0; r < 3; ++r) {
    for (int32 c = 0; c < 3; ++c) m[r][c] = mA[r][c];
  }
  return m;
}

double det3(const ets_FloatMat& mA) {
  double a = mA[0][0], b = mA[0][1], c = mA[0][2];
  double d = mA[1][0], e = mA[1][1], f = mA[1][2];
  double g = mA[2][0], h = mA[2][1], i = mA[2][2];
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The orthogonal factor of H = U diag(d) V^T. Its determinant is not
// examined: when the best orthogonal fit is a reflection (a mirrored set,
// however thin), U V^T is that reflection. Only where the decomposition gives
// no direction is a column completed. The decomposition works from H^T H in
// float: a column of U is H v / d, d the root of an eigenvalue. Where it
// resolved the direction, that column has unit length (|H v| = d). Planar
// point sets (every fit of three points) leave one singular value at zero,
// and its column is then zero, or rounding noise whose length is anything
// but 1 (H v and d both at float noise). A set too thin for float (a
// singular value below about a thousandth of the largest, whose eigenvalue
// drowns in the rounding of the largest) has a column of U that may have
// about unit length but points anywhere (a wrong fit, not only a wrong
// sign). U V^T would send that direction to about 0 or anywhere, so the
// column is completed by the cross product of the other two. Its sign is
// the data's: that of H v for the column's v, which a thin set still
// carries, so a thin mirrored set stays mirrored; only a planar set, where
// H v is rounding noise, is given the sign that makes the rotation's
// determinant +1. When more than one direction is missing (collinear or
// coinciding points), U V^T stands as it is.
// U V^T summed element by element as the matrix product sums a 3 x 3
// (each element a dot product over three terms from 0, in ebs_dot's order),
// without the product's temporaries.
ets_Float3DMat timesTransposed(const ets_FloatMat& uA, const ets_FloatMat& vA) {
  float m[3][3];
  for (int32 r = 0; r < 3; ++r) {
    for (int32 c = 0; c < 3; ++c) {
      float sum = 0.0f;
      for (int32 k = 0; k < 3; ++k) sum += uA[r][k] * vA[c][k];
      m[r][c] = sum;
    }
  }
  return ets_Float3DMat(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

ets_Float3DMat orthogonalFactor(const float (&hA)[3][3]) {
  // The thread's decomposition matrices are kept from fit to fit: the
  // per-frame rigid fits would otherwise spend their time allocating.
  struct Work {
    ets_FloatMat h{3, 3}, u, v;
    ebs_FloatArr d;
  };
  thread_local Work work;
  ets_FloatMat &h = work.h, &u = work.u, &v = work.v;
  ebs_FloatArr& d = work.d;
  for (int32 r = 0; r < 3; ++r) {
    for (int32 c = 0; c < 3; ++c) h[r][c] = hA[r][c];
  }
  est_svd(h, u, d, v);
  const double largest = d[0] > d[1] ? (d[0] > d[2] ? d[0] : d[2]) : (d[1] > d[2] ? d[1] : d[2]);
  int32 zeroCount = 0, zero = -1;
  for (int32 c = 0; c < 3; ++c) {
    ets_Float3DVec column(u[0][c], u[1][c], u[2][c]);
    if (!(std::fabs(column.norm() - 1.0) <= kNoDirection) || !(static_cast<double>(d[c]) > kThin * largest)) {
      ++zeroCount;
      zero = c;
    }
  }
  if (zeroCount == 1) {
    int32 a = (zero + 1) % 3, b = (zero + 2) % 3;
    ets_Float3DVec ua(u[0][a], u[1][a], u[2][a]), ub(u[0][b], u[1][b], u[2][b]);
    ets_Float3DVec n = ua.cross(ub);
    double hv[3], along = 0.0, length = 0.0;
    for (int32 r = 0; r < 3; ++r) {
      hv[r] = 0.0;
      for (int32 k = 0; k < 3; ++k) hv[r] += static_cast<double>(hA[r][k]) * v[k][zero];
      along += hv[r] * component(n, r);
      length += hv[r] * hv[r];
    }
    for (int32 r = 0; r < 3; ++r) u[r][zero] = component(n, r);
    const bool planar = !(std::sqrt(length) > kPlanar * largest) || along == 0.0;
    if (planar ? det3(u) * det3(v) < 0 : along < 0) {
      for (int32 r = 0; r < 3; ++r) u[r][zero] = -u[r][zero];
    }
  }
  return timesTransposed(u, v);
}

}  // namespace

ets_Float3DAlt ege_Cluster3D::alt(const ege_Cluster3D& clusterA, ets_AltType altTypeA) const {
  if (clusterA.size() != sizeE) {
    throw ert_Error("ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) const: "
                    "clusterA.size() = '%i' differs from size() = '%i' ",
                    clusterA.size(), sizeE);
  }
  const int32 n = sizeE;
  ets_AltType kind = altTypeA;
  if (n <= 3 && kind == ets_LINEAR) kind = ets_RIGID;
  if (n <= 2 && kind == ets_RIGID) kind = ets_TRANS_SCALE;
  if (n <= 1 && kind == ets_TRANS_SCALE) kind = ets_TRANS;

  ets_Float3DAlt result;
  result.setIdentity();
  if (n == 0 || kind == ets_IDENTITY) return result;
  switch (kind) {
    case ets_TRANS:
    case ets_TRANS_SCALE:
    case ets_RIGID:
    case ets_LINEAR:
    case ets_TRANS_SCALE_XYZ:
      break;
    default:
      throw ert_Error("ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) const: "
                      "altType '%s' is not handled",
                      ets_string(kind).cStr());
  }

  const ets_Float3DVec cS = center();
  const ets_Float3DVec cD = clusterA.center();
  if (kind == ets_TRANS) {
    result.vec = cD - cS;
    return result;
  }

  if (kind == ets_TRANS_SCALE_XYZ) {
    float ss[3] = {0, 0, 0}, sd[3] = {0, 0, 0};
    for (int32 i = 0; i < n; ++i) {
      const ets_Float3DVec u = data[i] - cS;
      const ets_Float3DVec v = clusterA.data[i] - cD;
      for (int32 k = 0; k < 3; ++k) {
        ss[k] += component(u, k) * component(u, k);
        sd[k] += component(v, k) * component(v, k);
      }
    }
    float ratio[3];
    for (int32 k = 0; k < 3; ++k) {
      ratio[k] = spreadRatio(ss[k], sd[k]);
      if (std::isfinite(ratio[k]) && std::isfinite(ss[k]) && std::isfinite(sd[k])) continue;
      float ets_Float3DVec::* const axis[] = {ege_internal::kCoords3D[k]};
      ratio[k] = spreadRatio(ss[k], sd[k], ege_internal::squaredSpreadInDouble(data, n, axis, cS),
                             ege_internal::squaredSpreadInDouble(clusterA.data, n, axis, cD));
    }
    result.mat = ets_Float3DMat(ratio[0], 0, 0, 0, ratio[1], 0, 0, 0, ratio[2]);
    result.vec = cD - result.mat * cS;
    return result;
  }

  // The sums in plain arrays: only the fits that need them as matrices
  // build those.
  float ss = 0, sd = 0;
  float p[3][3] = {}, q[3][3] = {};
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec u = data[i] - cS;
    const ets_Float3DVec v = clusterA.data[i] - cD;
    ss = static_cast<float>(static_cast<double>(ss) + u.norm2());
    sd = static_cast<float>(static_cast<double>(sd) + v.norm2());
    for (int32 r = 0; r < 3; ++r) {
      for (int32 c = 0; c < 3; ++c) {
        p[r][c] += component(v, r) * component(u, c);
        q[r][c] += component(u, r) * component(u, c);
      }
    }
  }
  float s = spreadRatio(ss, sd);
  if (!std::isfinite(s) || !std::isfinite(ss) || !std::isfinite(sd)) {
    s = spreadRatio(ss, sd, ege_internal::squaredSpreadInDouble(data, n, ege_internal::kCoords3D, cS),
                    ege_internal::squaredSpreadInDouble(clusterA.data, n, ege_internal::kCoords3D, cD));
  }
  // Finite points far out (from about 1.8e19, where the sums leave the
  // float range, or a near cluster with a far partner; a large cross matrix
  // the decomposition scales itself) made the linear and rigid fits NaN, and
  // a linear fit reported its inverse failed. Each cluster scaled by a power
  // of two of its own keeps the rotation and the ratios: the fit of the
  // scaled clusters is the same with the matrix scaled back by their ratio
  // and the translation by the destination's. A coinciding source (its
  // spread below the threshold) is never scaled: its fits keep their
  // fallbacks.
  auto refitNear = [&](ets_Float3DAlt& fitA) {
    if (fabsf(ss) < kZero) return false;
    const float here = ege_internal::largestMagnitude(*this), there = ege_internal::largestMagnitude(clusterA);
    if (here < 0 || there < 0) return false;
    const int a = ege_internal::ownExponent(here), b = ege_internal::ownExponent(there);
    if (a == 0 && b == 0) return false;
    fitA = ege_internal::scaledCluster(*this, -a).alt(ege_internal::scaledCluster(clusterA, -b), altTypeA);
    ets_Float3DMat& m = fitA.mat;
    for (float* e : {&m.xx, &m.xy, &m.xz, &m.yx, &m.yy, &m.yz, &m.zx, &m.zy, &m.zz}) *e = std::ldexp(*e, b - a);
    fitA.vec = ege_internal::scaledPoint(fitA.vec, b);
    return true;
  };

  switch (kind) {
    case ets_TRANS_SCALE:
      result.mat = ets_Float3DMat(s, 0, 0, 0, s, 0, 0, 0, s);
      result.vec = ets_Float3DVec(cD.x - s * cS.x, cD.y - s * cS.y, cD.z - s * cS.z);
      return result;
    case ets_LINEAR: {
      if ((!isFinite(p) || !isFinite(q)) && refitNear(result)) return result;
      bool success = false;
      ets_FloatMat qInverse = matOf(q);
      qInverse.invert(&success);
      if (success) {
        result.mat = toMat3(matOf(p) * qInverse);
      } else {
        // A flat or degenerate source: the uniform scale stands in, and the
        // line tells whoever watches the standard output.
        esm_stdOut.write("no success");
        esm_stdOut.newLine();
        result.mat = ets_Float3DMat(s, 0, 0, 0, s, 0, 0, 0, s);
      }
      result.vec = cD - result.mat * cS;
      if (success && !isFinite(result)) refitNear(result);
      return result;
    }
    default: {  // ets_RIGID
      const ets_Float3DMat r = orthogonalFactor(p);
      result.mat = ets_Float3DMat(s * r.xx, s * r.xy, s * r.xz, s * r.yx, s * r.yy, s * r.yz, s * r.zx, s * r.zy,
                                  s * r.zz);
      result.vec = cD - result.mat * cS;
      if (!isFinite(result)) refitNear(result);
      return result;
    }
  }
}
