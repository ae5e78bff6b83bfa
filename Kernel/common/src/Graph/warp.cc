/*
 * Fits a linear map between two sets of paired points by least squares and bends a graph so that
 * its reference nodes move to given places. Both warps copy the selected reference positions, make
 * the target a copy of the source, and with two or more pairs fit a map around the two centres.
 * What the map misses at each reference node is then spread over the graph, weighted by inverse
 * squared distance. One warp works in x-y with double sums, the other in three dimensions through
 * egp_transformMat.
 */
#include "Kernel/common/src/Graph/warp.h"

#include <cmath>
#include <vector>

namespace {

const char kTopologyError[] = "egp_SpatialGraph::warpSimilarXY(): refGraph and warpedRefGraph have different topologies";

// The selected pairs of reference nodes (by position).
struct Pairs {
  ets_Float3DVecArr p;
  ets_Float3DVecArr q;
};

// The group bits of the reference graph alone decide; those of the warped graph are not looked at.
// One shared bit is enough, and a mask of 0 selects nothing. The positions are copied out, so the
// warps may overwrite their own graph afterwards even if it is also one of the reference graphs.
Pairs selectedPairs(const egp_SpatialGraph& refA, const egp_SpatialGraph& warpedA, ebs_BitField groupBFA) {
  if (refA.numberOfNodes() != warpedA.numberOfNodes()) throw ert_Error(kTopologyError);
  std::vector<int32> selected;
  for (int32 i = 0; i < refA.numberOfNodes(); ++i) {
    if ((refA.node(i).groupBF.word & groupBFA.word) != 0) selected.push_back(i);
  }
  Pairs pairs;
  pairs.p.size(static_cast<int32>(selected.size()));
  pairs.q.size(static_cast<int32>(selected.size()));
  for (size_t j = 0; j < selected.size(); ++j) {
    pairs.p[static_cast<int32>(j)] = refA.node(selected[j]).position;
    pairs.q[static_cast<int32>(j)] = warpedA.node(selected[j]).position;
  }
  return pairs;
}

// Sum of the positions times the single-precision 1/k.
ets_Float3DVec meanOf(const ets_Float3DVecArr& arrA) {
  ets_Float3DVec sum;
  for (int32 i = 0; i < arrA.size(); ++i) sum += arrA[i];
  if (arrA.size() == 0) return sum;
  float inverse = 1.0f / static_cast<float>(arrA.size());
  return ets_Float3DVec(sum.x * inverse, sum.y * inverse, sum.z * inverse);
}

// meanOf for the warp's centres: finite positions near the end of the float
// range (two at 3e38) overflowed the float sum, the centre came out
// infinite and every warped node NaN (an identity warp too). Such a
// component is summed again in double; the others keep their float steps.
ets_Float3DVec centreOf(const ets_Float3DVecArr& arrA) {
  ets_Float3DVec centre = meanOf(arrA);
  float* components[3] = {&centre.x, &centre.y, &centre.z};
  for (int32 k = 0; k < 3; ++k) {
    // An empty array has a finite zero mean and stops here, so the division by its size below is
    // not reached with 0.
    if (std::isfinite(*components[k])) continue;
    double wide = 0;
    for (int32 i = 0; i < arrA.size(); ++i) wide += k == 0 ? arrA[i].x : (k == 1 ? arrA[i].y : arrA[i].z);
    *components[k] = static_cast<float>(wide / arrA.size());
  }
  return centre;
}

void translateAll(egp_SpatialGraph& graphA, const ets_Float3DVec& vecA) {
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) graphA.node(i).position += vecA;
}

// Inverse squared distance, 1e10 for (nearly) coinciding points.
float weightOf(double distance2A) {
  float d2 = static_cast<float>(distance2A);
  return d2 < 1e-10f ? 1e10f : 1.0f / d2;
}

// The least-squares map in double, for arrays whose spread squares past the
// float range (positions near 1e19 and beyond): there the float scatter
// sums became infinite and the map NaN. A singular scatter gives the zero
// matrix, as in float.
ets_Float3DMat transformMatInDouble(const ets_Float3DVecArr& arr1A, const ets_Float3DVecArr& arr2A) {
  int32 n = arr1A.size();
  double m1[3] = {0, 0, 0}, m2[3] = {0, 0, 0};
  for (int32 i = 0; i < n; ++i) {
    const float u[3] = {arr1A[i].x, arr1A[i].y, arr1A[i].z};
    const float v[3] = {arr2A[i].x, arr2A[i].y, arr2A[i].z};
    for (int r = 0; r < 3; ++r) {
      m1[r] += u[r];
      m2[r] += v[r];
    }
  }
  for (int r = 0; r < 3; ++r) {
    m1[r] /= n;
    m2[r] /= n;
  }
  double a[3][3] = {}, b[3][3] = {};
  for (int32 i = 0; i < n; ++i) {
    const double u[3] = {arr1A[i].x - m1[0], arr1A[i].y - m1[1], arr1A[i].z - m1[2]};
    const double v[3] = {arr2A[i].x - m2[0], arr2A[i].y - m2[1], arr2A[i].z - m2[2]};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        a[r][c] += u[r] * u[c];
        b[r][c] += v[r] * u[c];
      }
    }
  }
  // Adjugate over determinant.
  double inv[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Row and column are swapped to give the adjugate, and the cyclic indices supply the
      // cofactor signs. For r = 0, c = 1 this is a[2][1] * a[0][2] - a[2][2] * a[0][1], the
      // negated minor.
      int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
    }
  }
  double det = a[0][0] * inv[0][0] + a[0][1] * inv[1][0] + a[0][2] * inv[2][0];
  float m[3][3] = {};
  // With a determinant of 0 the matrix keeps its zeros.
  if (det != 0) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += b[r][k] * (inv[k][c] / det);
        m[r][c] = static_cast<float>(sum);
      }
    }
  }
  return ets_Float3DMat(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}

}  // namespace

// Finds the matrix m that minimises the summed squares of v - m * u, where u and v are the points
// relative to their own means. The solution is the scatter of v against u times the inverse
// scatter of u. The translation is not returned, so callers have to add the centres themselves.
ets_Float3DMat egp_transformMat(const ets_Float3DVecArr& posArr1A, const ets_Float3DVecArr& posArr2A,
                                bool completeZA) {
  if (posArr1A.size() != posArr2A.size()) throw ert_Error("egp_transformMat(): position arrays have different size");
  int32 n = posArr1A.size();
  if (n == 0) return ets_Float3DMat();
  ets_Float3DVec m1 = meanOf(posArr1A);
  ets_Float3DVec m2 = meanOf(posArr2A);
  ets_Float3DMat a, b;
  for (int32 i = 0; i < n; ++i) {
    ets_Float3DVec u = posArr1A[i] - m1;
    ets_Float3DVec v = posArr2A[i] - m2;
    a.xx += u.x * u.x;
    a.xy += u.x * u.y;
    a.xz += u.x * u.z;
    a.yy += u.y * u.y;
    a.yz += u.y * u.z;
    a.zz += u.z * u.z;
    b.xx += v.x * u.x;
    b.xy += v.x * u.y;
    b.xz += v.x * u.z;
    b.yx += v.y * u.x;
    b.yy += v.y * u.y;
    b.yz += v.y * u.z;
    b.zx += v.z * u.x;
    b.zy += v.z * u.y;
    b.zz += v.z * u.z;
  }
  // The scatter of u is symmetric, so the loop summed its upper triangle and the rest is mirrored.
  a.yx = a.xy;
  a.zx = a.xz;
  a.zy = a.yz;
  ets_Float3DMat m = b * a.inverted();
  if (!ets_isFinite(m)) m = transformMatInDouble(posArr1A, posArr2A);
  // A third row of zeros arises when the second points all share one z. The row is then chosen so
  // that the third column is perpendicular to the other two and its squared length is the mean of
  // theirs. With xx = yy = 2 and the rest 0, t is 2 and zz is sqrt(2 + 2) = 2.
  if (completeZA && std::fabs(m.zx) < 1e-20f && std::fabs(m.zy) < 1e-20f && std::fabs(m.zz) < 1e-20f) {
    float p = m.xx * m.xz + m.yx * m.yz;
    float q = m.xy * m.xz + m.yy * m.yz;
    float t = (m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy) * 0.25f - (m.xz * m.xz + m.yz * m.yz) * 0.5f;
    float zz = std::sqrt(t + std::sqrt((p * p + q * q) * 0.5f + t * t));
    // A mirroring x-y part gets a negative zz, which keeps the determinant of the completed matrix
    // positive.
    if (m.xx * m.yy - m.yx * m.xy < 0) zz = -zz;
    // A degenerate first array makes the first two rows zero too, so zz is
    // 0 and the quotients would be 0 / 0: the row then stays 0 instead of
    // becoming NaN. Any other zz, infinite ones included, completes the row.
    if (zz != 0) {
      m.zz = zz;
      m.zx = -p / zz;
      m.zy = -q / zz;
    }
  }
  return m;
}

// Nodes are paired by index, not by id. The second graph may have more nodes, and the surplus is
// ignored.
ets_Float3DMat egp_transformMat(const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A, bool completeZA) {
  int32 n = graph1A.numberOfNodes();
  if (graph2A.numberOfNodes() < n) {
    throw ert_RangeError("ets_Float3DMat egp_transformMat( const egp_SpatialGraph& graph1A, const egp_SpatialGraph& "
                         "graph2A, bool completeZA ): graph2A has '%i' nodes, graph1A '%i'",
                         graph2A.numberOfNodes(), n);
  }
  ets_Float3DVecArr p1, p2;
  p1.size(n);
  p2.size(n);
  for (int32 i = 0; i < n; ++i) {
    p1[i] = graph1A.node(i).position;
    p2[i] = graph2A.node(i).position;
  }
  return egp_transformMat(p1, p2, completeZA);
}

// Carries the reference's axes over with the map from its nodes to this graph's nodes. This graph
// therefore needs at least as many nodes as the reference.
void egp_SpatialGraph::alignPrincipalMat(const egp_SpatialGraph& refA, bool completeZA) {
  principalMat = egp_transformMat(refA, *this, completeZA) * refA.principalMat;
}

void egp_SpatialGraph::warpSimilar(const egp_SpatialGraph& srcA, const egp_SpatialGraph& refGraphA,
                                   const egp_SpatialGraph& warpedRefGraphA, ebs_BitField groupBFA) {
  Pairs pairs = selectedPairs(refGraphA, warpedRefGraphA, groupBFA);
  int32 k = pairs.p.size();
  double cpx = 0, cpy = 0, cqx = 0, cqy = 0;
  for (int32 j = 0; j < k; ++j) {
    cpx += pairs.p[j].x;
    cpy += pairs.p[j].y;
    cqx += pairs.q[j].x;
    cqy += pairs.q[j].y;
  }
  if (k > 0) {
    // The reciprocal is rounded to float before it is widened, so for k = 3 the factor is the
    // float nearest to 1/3.
    double inverse = static_cast<double>(1.0f / static_cast<float>(k));
    cpx *= inverse;
    cpy *= inverse;
    cqx *= inverse;
    cqy *= inverse;
  }
  // Has to follow selectedPairs and the centres, since this graph may be one of the reference
  // graphs. When it is the source itself, its nodes are warped in place.
  if (this != &srcA) operator=(srcA);
  if (k == 0) return;
  if (k == 1) {
    // One pair fixes no rotation or scale, so the graph is just shifted and z stays as it was.
    translateAll(*this, ets_Float3DVec(static_cast<float>(cqx - cpx), static_cast<float>(cqy - cpy), 0));
    return;
  }
  std::vector<double> ax(static_cast<size_t>(k)), ay(static_cast<size_t>(k));
  double sxx = 0, syy = 0, sxy = 0, bxax = 0, bxay = 0, byax = 0, byay = 0;
  for (int32 j = 0; j < k; ++j) {
    size_t u = static_cast<size_t>(j);
    ax[u] = pairs.p[j].x - static_cast<float>(cpx);
    ay[u] = pairs.p[j].y - static_cast<float>(cpy);
    double bx = pairs.q[j].x - static_cast<float>(cqx);
    double by = pairs.q[j].y - static_cast<float>(cqy);
    sxx += ax[u] * ax[u];
    syy += ay[u] * ay[u];
    sxy += ax[u] * ay[u];
    bxax += bx * ax[u];
    bxay += bx * ay[u];
    byax += by * ax[u];
    byay += by * ay[u];
  }
  double l00 = 1, l01 = 0, l10 = 0, l11 = 1;
  // Two points lie on a line and cannot fix a general 2 x 2 matrix, so rotation and uniform scale
  // are fitted. If (0,0), (2,0) go to (0,0), (0,4), then s = 2, c = 0 and d = 4 / 2 = 2: a quarter
  // turn at double size.
  if (k == 2) {
    double s = sxx + syy;
    if (s <= 1e-30) {
      ert_warning("egp_SpatialGraph::warpSimilar(): refGraph is degenerate");
    } else {
      double c = (bxax + byay) / s, d = (byax - bxay) / s;
      l00 = c;
      l01 = -d;
      l10 = d;
      l11 = c;
    }
  } else {
    // Zero when the reference points lie on one line. The matrix then stays the identity and the
    // residuals below carry the whole change of shape.
    double det = sxx * syy - sxy * sxy;
    if (det <= 1e-30) {
      ert_warning("egp_SpatialGraph::warpSimilar(): refGraph is degenerate");
    } else {
      l00 = (syy * bxax - sxy * bxay) / det;
      l01 = (sxx * bxay - sxy * bxax) / det;
      l10 = (syy * byax - sxy * byay) / det;
      l11 = (sxx * byay - sxy * byax) / det;
    }
  }
  std::vector<float> rx(static_cast<size_t>(k)), ry(static_cast<size_t>(k));
  for (int32 j = 0; j < k; ++j) {
    size_t u = static_cast<size_t>(j);
    // What the linear map leaves over at each reference node.
    rx[u] = (pairs.q[j].x - static_cast<float>(cqx)) - static_cast<float>(l00 * ax[u] + l01 * ay[u]);
    ry[u] = (pairs.q[j].y - static_cast<float>(cqy)) - static_cast<float>(l10 * ax[u] + l11 * ay[u]);
  }
  for (int32 i = 0; i < numberOfNodes(); ++i) {
    ets_Float3DVec& position = node(i).position;
    double px = position.x, py = position.y;
    double w = 0, sx = 0, sy = 0;
    for (int32 j = 0; j < k; ++j) {
      double dx = px - pairs.p[j].x, dy = py - pairs.p[j].y;
      // A reference node at distance 1 weighs 1 and one at distance 2 weighs 0.25. Residuals of
      // 0.5 and 0 there add 0.5 / 1.25 = 0.4. On a reference node itself the weight of 1e10
      // dominates, so it lands almost exactly on its warped position.
      float wj = weightOf(dx * dx + dy * dy);
      w += wj;
      sx += wj * static_cast<double>(rx[static_cast<size_t>(j)]);
      sy += wj * static_cast<double>(ry[static_cast<size_t>(j)]);
    }
    double x = l00 * (px - cpx) + l01 * (py - cpy) + cqx;
    double y = l10 * (px - cpx) + l11 * (py - cpy) + cqy;
    if (w != 0) {
      x += sx / w;
      y += sy / w;
    }
    // This form is flat: with two or more pairs z becomes 0.
    position = ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), 0);
  }
}

void egp_SpatialGraph::warpSimilarXY(const egp_SpatialGraph& srcA, const egp_SpatialGraph& refGraphA,
                                     const egp_SpatialGraph& warpedRefGraphA, ebs_BitField groupBFA) {
  Pairs pairs = selectedPairs(refGraphA, warpedRefGraphA, groupBFA);
  int32 k = pairs.p.size();
  ets_Float3DVec cp = centreOf(pairs.p);
  ets_Float3DVec cq = centreOf(pairs.q);
  if (this != &srcA) operator=(srcA);
  if (k == 0) return;
  if (k == 1) {
    translateAll(*this, cq - cp);
    return;
  }
  // The completed third row gives the nodes' z a scale even when the warped reference nodes are
  // flat.
  ets_Float3DMat m = egp_transformMat(pairs.p, pairs.q, true);
  ets_Float3DVecArr residuals;
  residuals.size(k);
  // Taken around the same centres that are used to map the nodes below; other centres would leave
  // an offset at the reference nodes.
  for (int32 j = 0; j < k; ++j) residuals[j] = (pairs.q[j] - cq) - m * (pairs.p[j] - cp);
  for (int32 i = 0; i < numberOfNodes(); ++i) {
    ets_Float3DVec& position = node(i).position;
    double w = 0;
    ets_Float3DVec s;
    for (int32 j = 0; j < k; ++j) {
      float wj = weightOf((position - pairs.p[j]).norm2());
      w += wj;
      ets_Float3DVec r = residuals[j];
      r *= wj;
      s += r;
    }
    ets_Float3DVec moved = m * (position - cp) + cq;
    // The weights sum to 0 when all squared distances exceed the float range; the node then gets
    // the linear map alone.
    if (w != 0) {
      if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)) {
        // Weights up to 1e10 on residuals past about 3e28 overflowed the
        // float sum, and the node went to infinity: the sum in double.
        double sum[3] = {0, 0, 0};
        for (int32 j = 0; j < k; ++j) {
          // Held in double so that the products below are not formed in float.
          double wj = weightOf((position - pairs.p[j]).norm2());
          sum[0] += wj * residuals[j].x;
          sum[1] += wj * residuals[j].y;
          sum[2] += wj * residuals[j].z;
        }
        // The division comes before the narrowing, because the sum itself may not fit a float.
        s = ets_Float3DVec(static_cast<float>(sum[0] / w), static_cast<float>(sum[1] / w),
                           static_cast<float>(sum[2] / w));
      } else {
        s *= static_cast<float>(1.0 / w);
      }
      moved += s;
    }
    // Stored last, since the weights, including those of the repeated sum, are measured from the
    // unmoved position.
    position = moved;
  }
}
