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

void translateAll(egp_SpatialGraph& graphA, const ets_Float3DVec& vecA) {
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) graphA.node(i).position += vecA;
}

// Inverse squared distance, 1e10 for (nearly) coinciding points.
float weightOf(double distance2A) {
  float d2 = static_cast<float>(distance2A);
  return d2 < 1e-10f ? 1e10f : 1.0f / d2;
}

}  // namespace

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
  a.yx = a.xy;
  a.zx = a.xz;
  a.zy = a.yz;
  ets_Float3DMat m = b * a.inverted();
  if (completeZA && std::fabs(m.zx) < 1e-20f && std::fabs(m.zy) < 1e-20f && std::fabs(m.zz) < 1e-20f) {
    float p = m.xx * m.xz + m.yx * m.yz;
    float q = m.xy * m.xz + m.yy * m.yz;
    float t = (m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy) * 0.25f - (m.xz * m.xz + m.yz * m.yz) * 0.5f;
    float zz = std::sqrt(t + std::sqrt((p * p + q * q) * 0.5f + t * t));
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
    double inverse = static_cast<double>(1.0f / static_cast<float>(k));
    cpx *= inverse;
    cpy *= inverse;
    cqx *= inverse;
    cqy *= inverse;
  }
  if (this != &srcA) operator=(srcA);
  if (k == 0) return;
  if (k == 1) {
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
    rx[u] = (pairs.q[j].x - static_cast<float>(cqx)) - static_cast<float>(l00 * ax[u] + l01 * ay[u]);
    ry[u] = (pairs.q[j].y - static_cast<float>(cqy)) - static_cast<float>(l10 * ax[u] + l11 * ay[u]);
  }
  for (int32 i = 0; i < numberOfNodes(); ++i) {
    ets_Float3DVec& position = node(i).position;
    double px = position.x, py = position.y;
    double w = 0, sx = 0, sy = 0;
    for (int32 j = 0; j < k; ++j) {
      double dx = px - pairs.p[j].x, dy = py - pairs.p[j].y;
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
    position = ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), 0);
  }
}

void egp_SpatialGraph::warpSimilarXY(const egp_SpatialGraph& srcA, const egp_SpatialGraph& refGraphA,
                                     const egp_SpatialGraph& warpedRefGraphA, ebs_BitField groupBFA) {
  Pairs pairs = selectedPairs(refGraphA, warpedRefGraphA, groupBFA);
  int32 k = pairs.p.size();
  ets_Float3DVec cp = meanOf(pairs.p);
  ets_Float3DVec cq = meanOf(pairs.q);
  if (this != &srcA) operator=(srcA);
  if (k == 0) return;
  if (k == 1) {
    translateAll(*this, cq - cp);
    return;
  }
  ets_Float3DMat m = egp_transformMat(pairs.p, pairs.q, true);
  ets_Float3DVecArr residuals;
  residuals.size(k);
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
    if (w != 0) {
      s *= static_cast<float>(1.0 / w);
      moved += s;
    }
    position = moved;
  }
}
