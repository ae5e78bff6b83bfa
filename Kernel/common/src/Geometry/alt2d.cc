// ege_Cluster2D::alt: the closed-form fits of a 2-D transform between two
// clusters paired by index. Every step runs in single precision unless it
// names double; the spread-ratio scale of TRANS_SCALE, RIGID and
// RIGID_MIRROR (not a least-squares scale) and the candidate order of the
// rotation kinds are part of the results stored models rely on.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster_internal.h"

namespace {

const float kZero = 1e-20f;

// (xx, xy, yx, yy): R(k, s) rotates, F(a, b) reflects.
ets_Float2DMat rotation(float kA, float sA) { return ets_Float2DMat(kA, -sA, sA, kA); }
ets_Float2DMat reflection(float aA, float bA) { return ets_Float2DMat(aA, bA, bA, -aA); }

struct Sums {
  float sxx = 0, sxy = 0, syx = 0, syy = 0;  // source x or y against destination x or y
  float ss = 0, sd = 0;                      // squared spreads
};


ets_Float2DVec times(const ets_Float2DMat& mA, const ets_Float2DVec& vA) {
  return ets_Float2DVec(mA.xx * vA.x + mA.xy * vA.y, mA.yx * vA.x + mA.yy * vA.y);
}

// |c| and |s| of the angle that makes the score of the candidates
// stationary, from numerator and denominator of its tangent.
void angle(float numeratorA, float denominatorA, float& cA, float& sA) {
  if (fabsf(denominatorA) < kZero) {
    cA = 0;
    sA = 1;
    return;
  }
  float t = numeratorA / denominatorA;
  cA = static_cast<float>(sqrt(1.0 / (1.0 + static_cast<double>(t * t))));
  sA = sqrtf(1.0f - cA * cA);
}

// Σ v·(M·u) over the centred points, as the four products of the matrix
// with the cross sums added in this order. The rounding of this sum decides
// between a rotation and a reflection that fit alike (points on a line), so
// the form is kept exactly, not regrouped.
float score(const ets_Float2DMat& mA, const Sums& sA) {
  return mA.xx * sA.sxx + mA.xy * sA.syx + mA.yx * sA.sxy + mA.yy * sA.syy;
}

// The best of the candidates; a later one wins only with a higher score.
ets_Float2DMat best(const ets_Float2DMat* candidatesA, int countA, const Sums& sA) {
  int winner = 0;
  float top = score(candidatesA[0], sA);
  for (int i = 1; i < countA; ++i) {
    const float value = score(candidatesA[i], sA);
    if (value > top) {
      top = value;
      winner = i;
    }
  }
  return candidatesA[winner];
}

// mat = s * M, vec = cD - s * (M * cS).
void setScaled(ets_Float2DAlt& altA, const ets_Float2DMat& mA, float sA, const ets_Float2DVec& cSA,
               const ets_Float2DVec& cDA) {
  altA.mat = ets_Float2DMat(sA * mA.xx, sA * mA.xy, sA * mA.yx, sA * mA.yy);
  ets_Float2DVec mc = times(mA, cSA);
  altA.vec = ets_Float2DVec(cDA.x - sA * mc.x, cDA.y - sA * mc.y);
}

void setLinear(ets_Float2DAlt& altA, const ets_Float2DMat& mA, const ets_Float2DVec& cSA, const ets_Float2DVec& cDA) {
  altA.mat = mA;
  altA.vec = cDA - times(mA, cSA);
}

}  // namespace

ets_Float2DAlt ege_Cluster2D::alt(const ege_Cluster2D& clusterA, ets_AltType altTypeA) const {
  if (clusterA.size() != sizeE) {
    throw ert_Error("ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) const: "
                    "clusterA.size() = '%i' differs from size() = '%i' ",
                    clusterA.size(), sizeE);
  }
  const int32 n = sizeE;
  ets_AltType kind = altTypeA;
  if (n <= 2 && (kind == ets_RIGID_MIRROR || kind == ets_LINEAR)) kind = ets_RIGID;
  if (n <= 1 && (kind == ets_RIGID || kind == ets_TRANS_SCALE)) kind = ets_TRANS;

  ets_Float2DAlt result;
  result.setIdentity();
  if (n == 0 || kind == ets_IDENTITY) return result;
  switch (kind) {
    case ets_TRANS:
    case ets_TRANS_SCALE:
    case ets_RIGID:
    case ets_LINEAR:
    case ets_RIGID_MIRROR:
    case ets_RIGID_L2:
    case ets_RIGID_MIRROR_L2:
      break;
    default:
      throw ert_Error("ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) const: "
                      "altType '%s' is not handled",
                      ets_string(kind).cStr());
  }

  const ets_Float2DVec cS = center();
  const ets_Float2DVec cD = clusterA.center();
  if (kind == ets_TRANS) {
    result.vec = cD - cS;
    return result;
  }

  Sums sums;
  float cxx = 0, cxy = 0, cyy = 0;
  float s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  for (int32 i = 0; i < n; ++i) {
    const ets_Float2DVec u = data[i] - cS;
    const ets_Float2DVec v = clusterA.data[i] - cD;
    sums.sxx += u.x * v.x;
    sums.sxy += u.x * v.y;
    sums.syx += u.y * v.x;
    sums.syy += u.y * v.y;
    sums.ss = static_cast<float>(static_cast<double>(sums.ss) + static_cast<double>(u.x * u.x + u.y * u.y));
    sums.sd = static_cast<float>(static_cast<double>(sums.sd) + static_cast<double>(v.x * v.x + v.y * v.y));
    cxx += u.x * u.x;
    cxy += u.x * u.y;
    cyy += u.y * u.y;
    s1 += u.x * v.x + u.y * v.y;
    s2 += u.y * v.x - u.x * v.y;
    s3 += u.y * v.y - u.x * v.x;
    s4 += u.y * v.x + u.x * v.y;
  }

  // Finite points far out (beyond about 1.8e19, where a square leaves the
  // float range) made the spreads, the cross sums and so the whole fit NaN
  // or infinite. Each cluster scaled by a power of two of its own keeps every
  // ratio: the fit of the scaled clusters is the same with the matrix and
  // the translation scaled back; only such inputs take it. A cluster near
  // the origin stays as it is: scaled with a far partner it fell below the
  // zero threshold (a unit triangle fitted onto one of size 1e20 got the
  // scale 1.6e16, the linear and L2 kinds the identity). A source that
  // counts as coinciding (its spread below the threshold) has its
  // translation and the scale from the destination's spread alone, which
  // is taken in double where the float spread overflowed.
  const float used[] = {sums.sxx, sums.sxy, sums.syx, sums.syy, sums.ss, sums.sd, cxx, cxy, cyy,
                        s1,       s2,       s3,       s4,       cS.x,    cS.y,    cD.x, cD.y};
  double spreadD = sums.sd;
  if (!std::all_of(std::begin(used), std::end(used), [](float vA) { return std::isfinite(vA); })) {
    const float here = ege_internal::largestMagnitude(*this), there = ege_internal::largestMagnitude(clusterA);
    if (here >= 0 && there >= 0 && fabsf(sums.ss) < kZero && std::isinf(sums.sd)) {
      spreadD = ege_internal::squaredSpreadInDouble(clusterA.data, n, ege_internal::kCoords2D, cD);
    } else if (here >= 0 && there >= 0 && !(fabsf(sums.ss) < kZero)) {
      const int a = ege_internal::ownExponent(here), b = ege_internal::ownExponent(there);
      if (a != 0 || b != 0) {
        ets_Float2DAlt fit =
            ege_internal::scaledCluster(*this, -a).alt(ege_internal::scaledCluster(clusterA, -b), altTypeA);
        fit.mat = ets_Float2DMat(std::ldexp(fit.mat.xx, b - a), std::ldexp(fit.mat.xy, b - a),
                                 std::ldexp(fit.mat.yx, b - a), std::ldexp(fit.mat.yy, b - a));
        fit.vec = ege_internal::scaledPoint(fit.vec, b);
        return fit;
      }
    }
  }

  float s = 1;
  if (kind == ets_TRANS_SCALE || kind == ets_RIGID || kind == ets_RIGID_MIRROR) {
    // Coinciding source points give an enormous scale, as stored fits expect.
    s = fabsf(sums.ss) < kZero ? static_cast<float>(sqrt(spreadD * 1e20))
                               : sqrtf(sums.sd / sums.ss);
    // A source spread just above the threshold against a wide destination
    // (1e-19 against 1e20) overflowed the float quotient, an infinite scale
    // for a ratio of spreads near 3e19; such a quotient is taken in double.
    if (std::isinf(s)) s = static_cast<float>(sqrt(static_cast<double>(sums.sd) / sums.ss));
  }

  switch (kind) {
    case ets_TRANS_SCALE:
      result.mat = ets_Float2DMat(s, 0, 0, s);
      result.vec = ets_Float2DVec(cD.x - s * cS.x, cD.y - s * cS.y);
      return result;
    case ets_RIGID: {
      float c, sn;
      angle(sums.sxy - sums.syx, sums.sxx + sums.syy, c, sn);
      const ets_Float2DMat candidates[4] = {rotation(c, sn), rotation(c, -sn), rotation(-c, sn), rotation(-c, -sn)};
      setScaled(result, best(candidates, 4, sums), s, cS, cD);
      return result;
    }
    case ets_RIGID_MIRROR: {
      float c1, s1n, c2, s2n;
      angle(sums.sxy - sums.syx, sums.sxx + sums.syy, c1, s1n);
      angle(-(sums.sxy + sums.syx), sums.syy - sums.sxx, c2, s2n);
      const ets_Float2DMat candidates[8] = {rotation(c1, s1n),    rotation(c1, -s1n),    rotation(-c1, s1n),
                                            rotation(-c1, -s1n),  reflection(-c2, -s2n), reflection(-c2, s2n),
                                            reflection(c2, -s2n), reflection(c2, s2n)};
      setScaled(result, best(candidates, 8, sums), s, cS, cD);
      return result;
    }
    case ets_LINEAR: {
      // Least squares B * C^-1; a singular C gives the identity matrix.
      float bxx = sums.sxx, bxy = sums.syx, byx = sums.sxy, byy = sums.syy;
      float det = cyy * cxx - cxy * cxy;
      ets_Float2DMat m(1, 0, 0, 1);
      if (fabsf(det) >= kZero) {
        float r = 1.0f / det;
        m = ets_Float2DMat((bxx * cyy - bxy * cxy) * r, (bxy * cxx - bxx * cxy) * r, (byx * cyy - byy * cxy) * r,
                           (byy * cxx - byx * cxy) * r);
      }
      // Source moments of finite points from about 1e10 on overflowed the
      // float determinant or the products of the inverse (a NaN determinant
      // gave the identity, an infinite one a NaN matrix); those fits are
      // taken again in double, every other keeps its float bits.
      if (std::isnan(det) || !ege_internal::allFinite({m.xx, m.xy, m.yx, m.yy})) {
        const double wideDet = static_cast<double>(cyy) * cxx - static_cast<double>(cxy) * cxy;
        m = ets_Float2DMat(1, 0, 0, 1);
        if (fabs(wideDet) >= kZero) {
          const double r = 1.0 / wideDet;
          m = ets_Float2DMat(static_cast<float>((static_cast<double>(bxx) * cyy - static_cast<double>(bxy) * cxy) * r),
                             static_cast<float>((static_cast<double>(bxy) * cxx - static_cast<double>(bxx) * cxy) * r),
                             static_cast<float>((static_cast<double>(byx) * cyy - static_cast<double>(byy) * cxy) * r),
                             static_cast<float>((static_cast<double>(byy) * cxx - static_cast<double>(byx) * cxy) * r));
        }
      }
      setLinear(result, m, cS, cD);
      return result;
    }
    case ets_RIGID_L2: {
      ets_Float2DMat m(1, 0, 0, 1);
      if (fabsf(sums.ss) >= kZero) {
        float r = 1.0f / sums.ss;
        m = ets_Float2DMat(s1 * r, s2 * r, -s2 * r, s1 * r);
      }
      setLinear(result, m, cS, cD);
      return result;
    }
    default: {  // ets_RIGID_MIRROR_L2
      ets_Float2DMat m1(1, 0, 0, 1), m2(1, 0, 0, 1);
      if (fabsf(sums.ss) >= kZero) {
        float r = 1.0f / sums.ss;
        m1 = ets_Float2DMat(s1 * r, s2 * r, -s2 * r, s1 * r);
        m2 = ets_Float2DMat(-s3 * r, s4 * r, s4 * r, s3 * r);
      }
      ets_Float2DAlt rotated, reflected;
      setLinear(rotated, m1, cS, cD);
      setLinear(reflected, m2, cS, cD);
      float e1 = 0, e2 = 0;
      for (int32 i = 0; i < n; ++i) {
        const ets_Float2DVec& q = clusterA.data[i];
        ets_Float2DVec d1 = (times(m1, data[i]) + rotated.vec) - q;
        ets_Float2DVec d2 = (times(m2, data[i]) + reflected.vec) - q;
        e1 = static_cast<float>(static_cast<double>(e1) + static_cast<double>(d1.x * d1.x + d1.y * d1.y));
        e2 = static_cast<float>(static_cast<double>(e2) + static_cast<double>(d2.x * d2.x + d2.y * d2.y));
      }
      // Equal errors give the reflection.
      return e1 < e2 ? rotated : reflected;
    }
  }
}

ebs_IntArr ege_Cluster2D::outlierIndexArr(const ege_Cluster2D& clusterA, float distA) const {
  const int32 n = clusterA.size();
  // The pairs run over clusterA's points: fewer points here would be read
  // past the end of this cluster's block.
  if (sizeE < n) {
    throw ert_RangeError("ebs_IntArr ege_Cluster2D::outlierIndexArr( const ege_Cluster2D& clusterA, float distA ) const: "
                         "the cluster holds %i points, fewer than clusterA's %i",
                         sizeE, n);
  }
  ebs_IntArr pairs;
  pairs.size(n);
  pairs.fillIndices(0);
  ebs_IntArr rejected;
  rejected.size(n);
  rejected.size(0);
  const float threshold = distA * distA;
  ege_Cluster2D source, target;
  // Every round either ends the loop or drops a pair, so at most n + 1 fits.
  for (bool dropped = true; dropped;) {
    dropped = false;
    const int32 m = pairs.size();
    source.size(m);
    target.size(m);
    for (int32 j = 0; j < m; ++j) {
      source[j] = data[pairs[j]];
      target[j] = clusterA.data[pairs[j]];
    }
    const ets_Float2DAlt fit = source.alt(target, ets_RIGID_MIRROR);
    int32 left = m;
    for (int32 j = m - 1; j >= 0; --j) {
      const ets_Float2DVec d = target[j] - fit * source[j];
      // The vector's own squared length (summed in float, like the spreads of
      // the fit), so a pair on the threshold goes the way the fit counts it.
      const float r = static_cast<float>(d.norm2());
      if (r > threshold) {
        rejected.pushBack(pairs[j]);
        pairs[j] = pairs[left - 1];
        --left;
        dropped = true;
      }
    }
    pairs.size(left);
  }
  return rejected;
}
