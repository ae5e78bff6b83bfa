/*
 * Works on closed polygons of int32 vertices: it fills them from rectangles, tests a point by
 * counting edge crossings, moves and rescales vertices, and thins them out by cost. Both scaling
 * methods read from a copy, so source and target may be the same polygon. Thinning keeps two
 * parallel lists, points and costs, in which one index means one vertex. indexSmallest picks the
 * vertex to drop, vertexCost prices its neighbours again, and the polygon's own array is written
 * only after the loop ends.
 */
#include "Kernel/common/src/Tensor/intpolygon.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"

namespace {

// In 64 bits: the neighbours of INT32_MIN and INT32_MAX (index - 1, + 1)
// overflowed int32.
int32 wrapped(int64 indexA, int32 countA) {
  // The remainder takes the sign of the dividend, so with 5 vertices -1 % 5 is -1 and becomes 4,
  // the last vertex, while 5 % 5 gives 0. countA must be positive.
  const int64 r = indexA % countA;
  return static_cast<int32>(r < 0 ? r + countA : r);
}


}  // namespace

const ebs_ClassId& ets_IntPolygon::classId() const { return ets_classIdOf(ets_CID_IntPolygon); }

ets_IntPolygon& ets_IntPolygon::operator=(const ets_IntRect& rectA) {
  ets_internal::setCorners(*this, rectA.vecMin, rectA.vecMax);
  return *this;
}

// The float rectangle becomes an integer one first, so the corners are set in one place only.
ets_IntPolygon& ets_IntPolygon::operator=(const ets_FloatRect& rectA) { return operator=(ets_IntRect(rectA)); }

bool ets_IntPolygon::isInside(int32 xA, int32 yA) const {
  int32 n = size();
  if (n < 3) return false;
  int32 crossings = 0;
  for (int32 i = 0; i < n; ++i) {
    const ets_Int2DVec& p = data[i];
    const ets_Int2DVec& q = data[i + 1 < n ? i + 1 : 0];
    int32 dy = ets_wrapSub(p.y, q.y);
    if (dy == 0) continue;
    // t is the fraction of the way from p to q at which the edge reaches height yA: p.y = 0, q.y =
    // 10 and yA = 5 give -5 / -10 = 0.5. At yA = 0 it is 0 and the edge counts; at yA = 10 it is 1
    // and the edge does not.
    float t = static_cast<float>(ets_wrapSub(p.y, yA)) / static_cast<float>(dy);
    if (!(t >= 0 && t < 1)) continue;
    float x = static_cast<float>(ets_wrapSub(q.x, p.x)) * t + static_cast<float>(p.x);
    // A crossing exactly at xA counts as well.
    if (x >= static_cast<float>(xA)) ++crossings;
  }
  return (crossings & 1) != 0;
}

ets_IntPolygon& ets_IntPolygon::translate(const ets_Int2DVec& offsetA) {
  // offsetA may be a vertex of this polygon (the vertices after it moved by
  // the moved vertex): it is taken before any vertex changes.
  const ets_Int2DVec offset(offsetA);
  for (int32 i = 0; i < size(); ++i) data[i] += offset;
  return *this;
}

ets_IntPolygon& ets_IntPolygon::assignScaled(const ets_IntPolygon& srcA, const ets_IntRect& rectA, int32 widthA,
                                             int32 heightA) {
  // A copy first: with fitMemory set the resize would replace the block
  // that srcA (this polygon) reads from.
  ets_Int2DVecArr src(srcA);
  ets_IntRect r(rectA);
  // Differences in 64 bits: a frame wider than int32 holds wrapped to a
  // negative width and turned the result's sign.
  float fx = static_cast<float>(widthA) / static_cast<float>(int64(r.vecMax.x) - r.vecMin.x);
  float fy = static_cast<float>(heightA) / static_cast<float>(int64(r.vecMax.y) - r.vecMin.y);
  size(src.size());
  for (int32 i = 0; i < src.size(); ++i) {
    // With a frame from x = 10 to 30 and widthA = 40, fx is 2, so a vertex at x = 14 goes to (14 -
    // 10) * 2 = 8.
    data[i] = ets_Int2DVec(ets_truncToInt32(static_cast<float>(int64(src[i].x) - r.vecMin.x) * fx),
                           ets_truncToInt32(static_cast<float>(int64(src[i].y) - r.vecMin.y) * fy));
  }
  return *this;
}

ets_IntPolygon& ets_IntPolygon::assignInvScaled(const ets_IntPolygon& srcA, const ets_IntRect& rectA, int32 widthA,
                                                int32 heightA) {
  // Copied for the same reason as in assignScaled: srcA may be this polygon, and the resize may
  // replace its block.
  ets_Int2DVecArr src(srcA);
  ets_IntRect r(rectA);
  float fx = static_cast<float>(int64(r.vecMax.x) - r.vecMin.x) / static_cast<float>(widthA);
  float fy = static_cast<float>(int64(r.vecMax.y) - r.vecMin.y) / static_cast<float>(heightA);
  size(src.size());
  for (int32 i = 0; i < src.size(); ++i) {
    // Undoes the example above: fx is 20 / 40 = 0.5 and x = 8 returns to 10 + 4 = 14. Truncation
    // comes after the origin is added, so it goes toward coordinate zero and not toward the
    // frame's corner.
    data[i] = ets_Int2DVec(ets_truncToInt32(static_cast<float>(r.vecMin.x) + static_cast<float>(src[i].x) * fx),
                           ets_truncToInt32(static_cast<float>(src[i].y) * fy + static_cast<float>(r.vecMin.y)));
  }
  return *this;
}

float ets_IntPolygon::vertexCost(const ert_TmplList<ets_Int2DVec>& listA, int32 indexA) const {
  int32 m = listA.size();
  if (m <= 0) {
    throw ert_RangeError(
        "float ets_IntPolygon::vertexCost( const ert_TmplList<ets_Int2DVec>& listA, int32 indexA ) const: list is "
        "empty");
  }
  ets_Int2DVec p = listA.element(wrapped(static_cast<int64>(indexA) - 1, m));
  ets_Int2DVec v = listA.element(wrapped(indexA, m));
  ets_Int2DVec n = listA.element(wrapped(static_cast<int64>(indexA) + 1, m));
  auto distance = [](const ets_Int2DVec& aA, const ets_Int2DVec& bA) {
    return static_cast<float>(ets_Int2DVec(ets_wrapSub(aA.x, bA.x), ets_wrapSub(aA.y, bA.y)).norm());
  };
  // a and b are the sides meeting at v; c is the chord that would replace them if v were removed.
  float a = distance(v, p), b = distance(n, v), c = distance(p, n);
  // These two exits also keep the divisors below, which contain a, b and c, away from zero.
  if (std::fabs(a) < 1e-20f || std::fabs(b) < 1e-20f) return 0;
  if (std::fabs(c) < 1e-20f) return 6.2831855f;
  // The cosines are not clamped: one that rounding puts just outside
  // [-1, 1] (a flat vertex) gives a NaN cost, which the reduction never takes.
  float thetaN = acosf(((c * c + b * b) - a * a) / ((b + b) * c));
  float thetaP = acosf(((a * a + c * c) - b * b) / ((a + a) * c));
  // Each angle lies between a side and the chord, by the law of cosines. For small angles, angle
  // times side is close to the height of v above the chord, and both terms estimate that same
  // height. For p (0, 0), v (10, 1), n (20, 0) each is about 1, so the cost is about 2.
  return thetaP * a + thetaN * b;
}

int32 ets_IntPolygon::indexSmallest(const ert_TmplList<float>& floatListA) const {
  if (floatListA.size() == 0) {
    throw ert_RangeError(
        "int32 ets_IntPolygon::indexSmallest( const ert_TmplList<float>& floatListA ) const: float list is empty");
  }
  float best = floatListA.element(0);
  int32 index = 0;
  for (int32 i = 1; i < floatListA.size(); ++i) {
    float value = floatListA.element(i);
    if (best > value) {
      best = value;
      index = i;
    }
  }
  return index;
}

void ets_IntPolygon::reduce(float thresholdA) {
  int32 n = size();
  if (n <= 2) return;
  ert_TmplList<ets_Int2DVec> points;
  ert_TmplList<float> costs;
  for (int32 i = 0; i < n; ++i) points.append(data[i]);
  for (int32 i = 0; i < n; ++i) costs.append(vertexCost(points, i));
  int32 m = n;
  for (;;) {
    int32 k = indexSmallest(costs);
    // Negated so that a NaN cost ends the loop too; a plain > test would let it through to the
    // removal.
    if (!(costs.element(k) <= thresholdA)) break;
    points.remove(k);
    costs.remove(k);
    m = points.size();
    // After the removal the old successor sits at index k. Removing the last of 5 vertices (k = 4,
    // m = 4) gives before = 3 and after = 0; removing the first gives 3 and 0 as well.
    int32 before = wrapped(k - 1, m), after = wrapped(k, m);
    costs.element(before) = vertexCost(points, before);
    costs.element(after) = vertexCost(points, after);
    if (m <= 2) break;
  }
  // Nothing was removed, so the vertex array is already right and is not resized.
  if (m == n) return;
  size(m);
  for (int32 i = 0; i < m; ++i) data[i] = points.element(i);
}
