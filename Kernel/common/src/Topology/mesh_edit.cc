// Locating points on the x-y projection of a mesh and the operations that
// change its structure: splitting edges and triangles, removing nodes,
// closing gaps and growing at the border, refining near a point.
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Topology/mesh.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const float kMaxFloat = 3.4028235e38f;
const float kThird = 0.333333f;

// Grows by doubling with the contents kept, as the node and triangle arrays
// grow when an edit appends; a grown array keeps its block when its size is
// later set lower. With the fit-memory flag set the contents were copied back
// into the doubled block, which the size of n + 1 then replaced by a new one
// (every other triangle garbage after one splitTriangle): the flag is
// cleared on growth, and a new block of a longer one is filled from the copy.
// The element is copied first: one of the array's own elements (a node
// placed at another node's position) was read after its block was freed.
template <class Arr, class Elem>
void appendKept(Arr& arrA, const Elem& elemGivenA) {
  const Elem elemA = elemGivenA;
  const int32 n = arrA.size();
  if (arrA.takesNewBlock(static_cast<int64>(n) + 1)) {
    Arr kept;
    kept.size(n);
    for (int32 i = 0; i < n; ++i) kept[i] = arrA[i];
    if (n == arrA.allocatedSize) {
      arrA.fitMemory = false;
      arrA.size(n > 0 ? 2 * n : 1);
    }
    arrA.size(n + 1);
    for (int32 i = 0; i < n; ++i) arrA[i] = kept[i];
  } else {
    arrA.size(n + 1);
  }
  arrA[n] = elemA;
}

// The squared x-y distance in double, rounded to float, as the searches
// compare it. One past the float range rounded to infinity, which never
// beat the start at the largest float: a point 2e19 from every triangle
// found none. Such a distance is kept in double, above every float one
// (NaN stays NaN), and the searches start from infinity.
double squaredDistance(float xA, float yA, const ets_Float2DVec& pA) {
  const double dx = static_cast<double>(xA) - pA.x;
  const double dy = static_cast<double>(yA) - pA.y;
  const double d = dx * dx + dy * dy;
  return d <= kMaxFloat ? static_cast<double>(static_cast<float>(d)) : d;
}

const double kFarthest = HUGE_VAL;

// (aA + bA + cA) x 0.333333 and (aA + bA) x 0.5 in float; where corners near
// the float range's end make the float sum infinite, the sum is taken in
// double (the mean lies among the corners, so it is finite).
float thirdOfSum(float aA, float bA, float cA) {
  const float sum = (aA + bA) + cA;
  return std::isfinite(sum) ? sum * kThird : static_cast<float>((static_cast<double>(aA) + bA + cA) * kThird);
}

ets_Float3DVec centroidOf(const ets_Float3DVec& aA, const ets_Float3DVec& bA, const ets_Float3DVec& cA) {
  return ets_Float3DVec(thirdOfSum(aA.x, bA.x, cA.x), thirdOfSum(aA.y, bA.y, cA.y), thirdOfSum(aA.z, bA.z, cA.z));
}

float halfOfSum(float aA, float bA) {
  const float sum = aA + bA;
  return std::isfinite(sum) ? sum * 0.5f : static_cast<float>((static_cast<double>(aA) + bA) * 0.5);
}

bool hasCorner(const ets_Int3DVec& tA, int32 vA) { return tA.x == vA || tA.y == vA || tA.z == vA; }

// (v, a1, a2) for the triangle turned so that corner v comes first.
ets_Int3DVec turnedTo(const ets_Int3DVec& tA, int32 vA) {
  if (tA.x == vA) return tA;
  if (tA.y == vA) return ets_Int3DVec(tA.y, tA.z, tA.x);
  return ets_Int3DVec(tA.z, tA.x, tA.y);
}

}  // namespace

int32 vtp_Mesh::appendNode(const ets_Float3DVec& posA, int32 idA) {
  const int32 n = nodes();
  appendKept(posArr, posA);
  idArr.append(idA);
  symMap.append(-1);
  return n;
}

void vtp_Mesh::appendTriangle(const ets_Int3DVec& triangleA) { appendKept(triagArr, triangleA); }

bool vtp_Mesh::isFrontFacing(int32 triangleA) const {
  const ets_Int3DVec& c = triagArr[triangleA];
  const ets_Float3DVec &p1 = posArr[c.x], &p2 = posArr[c.y], &p3 = posArr[c.z];
  return (p2 - p1).cross(p3 - p2).z > 0.0f;
}

int32 vtp_Mesh::triangleAt(const ets_Float2DVec& pointA) const {
  for (int32 t = 0; t < triangles(); ++t) {
    if (!isFrontFacing(t)) continue;
    const ets_Int3DVec& c = triagArr[t];
    const ets_Float3DVec* p[3] = {&posArr[c.x], &posArr[c.y], &posArr[c.z]};
    int32 positive = 0, negative = 0;
    for (int32 k = 0; k < 3; ++k) {
      const ets_Float3DVec& a = *p[k];
      const ets_Float3DVec& b = *p[(k + 1) % 3];
      const float side = (b.x - a.x) * (pointA.y - a.y) - (b.y - a.y) * (pointA.x - a.x);
      positive += side > 0.0f ? 1 : 0;
      negative += side < 0.0f ? 1 : 0;
    }
    if (positive == 3 || negative == 3) return t;
  }
  return -1;
}

int32 vtp_Mesh::nearestTriangle(const ets_Float2DVec& pointA) const {
  int32 best = -1;
  double bestDistance = kFarthest;
  for (int32 t = 0; t < triangles(); ++t) {
    if (!isFrontFacing(t)) continue;
    const ets_Int3DVec& c = triagArr[t];
    const ets_Float3DVec centre = centroidOf(posArr[c.x], posArr[c.y], posArr[c.z]);
    const double d = squaredDistance(centre.x, centre.y, pointA);
    if (d < bestDistance) {
      bestDistance = d;
      best = t;
    }
  }
  return best;
}

int32 vtp_Mesh::nearestNode(const ets_Float2DVec& pointA) const {
  int32 best = -1;
  double bestDistance = kFarthest;
  for (int32 t = 0; t < triangles(); ++t) {
    if (!isFrontFacing(t)) continue;
    const ets_Int3DVec& c = triagArr[t];
    for (int32 v : {c.x, c.y, c.z}) {
      const double d = squaredDistance(posArr[v].x, posArr[v].y, pointA);
      if (d < bestDistance) {
        bestDistance = d;
        best = v;
      }
    }
  }
  return best;
}

// The edge's nodes are only compared with triangle corners: any index is
// taken (one of no triangle gives a border).
bool vtp_Mesh::isBorderEdge(const ets_Int2DVec& edgeA) const {
  return triangleIndex(edgeA, true) == triangleIndex(edgeA, false);
}

ets_Float3DVec vtp_Mesh::edgeCenter(const ets_Int2DVec& edgeA) const {
  // The two positions are read: an index outside the nodes would read past
  // the position array.
  if (edgeA.x < 0 || edgeA.x >= nodes() || edgeA.y < 0 || edgeA.y >= nodes()) {
    throw ert_RangeError("ets_Float3DVec vtp_Mesh::edgeCenter( const ets_Int2DVec& edgeA ) const:\nedge (%i, %i) "
                         "outside the %i nodes",
                         edgeA.x, edgeA.y, nodes());
  }
  const ets_Float3DVec &a = posArr[edgeA.x], &b = posArr[edgeA.y];
  return ets_Float3DVec(halfOfSum(a.x, b.x), halfOfSum(a.y, b.y), halfOfSum(a.z, b.z));
}

bool vtp_Mesh::commonSurface(const ets_Int3DVec& t1A, const ets_Int3DVec& t2A) {
  const bool tests[6] = {t1A.x == t2A.x, t1A.y == t2A.y, t1A.x == t2A.y, t1A.y == t2A.z, t1A.x == t2A.z, t1A.y == t2A.x};
  for (int32 k = 0; k < 6; ++k) {
    if (!tests[k]) continue;
    const int32 v = k % 2 == 0 ? t1A.x : t1A.y;
    const ets_Int3DVec a = turnedTo(t1A, v);
    const ets_Int3DVec b = turnedTo(t2A, v);
    if (a.y == b.y || a.z == b.z) return false;
    if (b.z == a.y || a.z == b.y) return true;
    break;
  }
  throw ert_Error("%s:\ntriangles (%i,%i,%i) and (%i,%i,%i) have no common edge",
                  "bool vtp_Mesh::commonSurface( const ets_Int3DVec& t1A, const ets_Int3DVec& t2A )", t1A.x, t1A.y,
                  t1A.z, t2A.x, t2A.y, t2A.z);
}

// The edge's nodes are only compared with triangle corners: a node of no
// triangle (any index) only appends the new node.
void vtp_Mesh::splitEdge(const ets_Int2DVec& edgeA, const ets_Float3DVec& posA, int32 idA) {
  const int32 n = appendNode(posA, idA);
  const int32 m = triangles();
  for (int32 i = 0; i < m; ++i) {
    if (!hasCorner(triagArr[i], edgeA.x) || !hasCorner(triagArr[i], edgeA.y)) continue;
    ets_Int3DVec copy = triagArr[i];
    ets_Int3DVec& t = triagArr[i];
    if (t.x == edgeA.x) t.x = n;
    else if (t.y == edgeA.x) t.y = n;
    else t.z = n;
    if (copy.x == edgeA.y) copy.x = n;
    else if (copy.y == edgeA.y) copy.y = n;
    else copy.z = n;
    appendTriangle(copy);
  }
}

void vtp_Mesh::splitTriangle(int32 triangleA, const ets_Float3DVec& posA, int32 idA) {
  // The triangle is read and rewritten: an index outside the triangles would
  // reach past the triangle array.
  if (triangleA < 0 || triangleA >= triangles()) {
    throw ert_RangeError("void vtp_Mesh::splitTriangle( int32 triangleA, const ets_Float3DVec& posA, int32 idA ):\n"
                         "triangle %i outside the %i triangles",
                         triangleA, triangles());
  }
  const int32 n = appendNode(posA, idA);
  const ets_Int3DVec t = triagArr[triangleA];
  appendTriangle(ets_Int3DVec(t.x, n, t.z));
  appendTriangle(ets_Int3DVec(t.x, t.y, n));
  triagArr[triangleA] = ets_Int3DVec(n, t.y, t.z);
}

bool vtp_Mesh::removeNode(int32 indexA) {
  const int32 n = nodes();
  if (indexA < 0 || indexA >= n) return false;
  int32 m = triangles();
  for (int32 i = 0; i < m;) {
    if (hasCorner(triagArr[i], indexA)) {
      triagArr[i] = triagArr[m - 1];
      --m;
    } else {
      ++i;
    }
  }
  vtp_internal::cutKept(triagArr, m);
  for (int32 i = 0; i < n; ++i) {
    if (symMap[i] == indexA) symMap[i] = -1;
  }
  const int32 last = n - 1;
  posArr[indexA] = posArr[last];
  idArr[indexA] = idArr[last];
  symMap[indexA] = symMap[last];
  vtp_internal::cutKept(posArr, last);
  vtp_internal::cutKept(idArr, last);
  vtp_internal::cutKept(symMap, last);
  for (int32 i = 0; i < last; ++i) {
    if (symMap[i] == last) symMap[i] = indexA;
  }
  for (int32 t = 0; t < m; ++t) vtp_replaceIndex(triagArr[t], last, indexA);
  return true;
}

bool vtp_Mesh::addTriangle(const ets_Float2DVec& point1A, const ets_Float2DVec& point2A, int32 idA) {
  const int32 t1 = triangleAt(point1A);
  if (t1 < 0) return false;
  const int32 t2 = triangleAt(point2A);
  if (t2 >= 0) {
    const ets_Int3DVec a = triagArr[t1];
    const ets_Int3DVec b = triagArr[t2];
    int32 shared = 0, s = -1;
    for (int32 v : {a.x, a.y, a.z}) {
      if (hasCorner(b, v)) {
        ++shared;
        s = v;
      }
    }
    if (shared != 1) return false;
    auto borderCorner = [&](const ets_Int3DVec& tA) {
      int32 u = -1;
      for (int32 v : {tA.x, tA.y, tA.z}) {
        if (v != s && isBorderEdge(ets_Int2DVec(v, s))) u = v;
      }
      return u;
    };
    const int32 u1 = borderCorner(a);
    if (u1 < 0) return false;
    const int32 u2 = borderCorner(b);
    if (u2 < 0 || u2 == u1) return false;
    ets_Int3DVec nt(s, u1, u2);
    if (!commonSurface(a, nt)) nt = ets_Int3DVec(s, u2, u1);
    if (!commonSurface(b, nt)) return false;
    appendTriangle(nt);
    return true;
  }
  const ets_Int3DVec t = triagArr[t1];
  const ets_Float3DVec q1 = posArr[t.x], q2 = posArr[t.y], q3 = posArr[t.z];
  const ets_Float3DVec nrm = (q2 - q1).cross(q3 - q2);
  if (nrm.z == 0.0f) return false;
  // The truncated coordinates are held to the int32 range.
  auto trunc = [](float vA) { return static_cast<int64>(std::fmax(std::fmin(vA, 2147483647.0f), -2147483648.0f)); };
  if (!std::isfinite(point1A.x) || !std::isfinite(point1A.y) || !std::isfinite(point2A.x) ||
      !std::isfinite(point2A.y)) {
    return false;
  }
  const int64 ax = trunc(point1A.x), ay = trunc(point1A.y);
  const int64 dx = trunc(point2A.x - point1A.x), dy = trunc(point2A.y - point1A.y);
  const int64 px = dy, py = -dx;  // D perpendicular
  const ets_Float3DVec* q[3] = {&q1, &q2, &q3};
  float s[3];
  // Their differences reach 2^32 and the sides of D 2^31, so a product
  // reaches 2^63 and the sum of two passes int64 (a point and a corner
  // 2^31 apart on each side wrapped): the sums are formed in 128 bits,
  // exactly, and round to the same float as before wherever 64 bits held.
  for (int32 k = 0; k < 3; ++k) {
    s[k] = static_cast<float>(static_cast<__int128>(ax - trunc(q[k]->x)) * px +
                              static_cast<__int128>(ay - trunc(q[k]->y)) * py);
  }
  const float fx = static_cast<float>(px), fy = static_cast<float>(py);
  const float tt[3] = {(q2.x - q1.x) * fx + (q2.y - q1.y) * fy, (q3.x - q2.x) * fx + (q3.y - q2.y) * fy,
                       (q1.x - q3.x) * fx + (q1.y - q3.y) * fy};
  const int32 sides[3][2] = {{t.x, t.y}, {t.y, t.z}, {t.z, t.x}};
  for (int32 k = 0; k < 3; ++k) {
    if (!(s[k] * tt[k] > 0.0f && std::fabs(s[k]) < std::fabs(tt[k]))) continue;
    if (!isBorderEdge(ets_Int2DVec(sides[k][0], sides[k][1]))) continue;
    const int32 n = nodes();
    const ets_Int3DVec added[3] = {ets_Int3DVec(t.y, t.x, n), ets_Int3DVec(n, t.z, t.y), ets_Int3DVec(t.z, n, t.x)};
    float z = q1.z + ((q1.x - point2A.x) * nrm.x + (q1.y - point2A.y) * nrm.y) / nrm.z;
    // A point far out (y -3e38 over a plane of slope 0.5) passed the float
    // range in the products before the division and was stored at an
    // infinite or NaN z: the lift is redone in double there, and a point
    // whose lift leaves the float range even so is not added.
    if (!std::isfinite(z)) {
      z = static_cast<float>(static_cast<double>(q1.z) + ((static_cast<double>(q1.x) - point2A.x) * nrm.x +
                                                          (static_cast<double>(q1.y) - point2A.y) * nrm.y) /
                                                             nrm.z);
      if (!std::isfinite(z)) return false;
    }
    appendTriangle(added[k]);
    appendNode(ets_Float3DVec(point2A.x, point2A.y, z), idA);
    return true;
  }
  return false;
}

bool vtp_Mesh::refine(const ets_Float2DVec& pointA) {
  const int32 t = nearestTriangle(pointA);
  if (t < 0) return false;
  const ets_Int3DVec c = triagArr[t];
  const ets_Float3DVec centre = centroidOf(posArr[c.x], posArr[c.y], posArr[c.z]);
  const ets_Int2DVec sides[3] = {ets_Int2DVec(c.x, c.y), ets_Int2DVec(c.y, c.z), ets_Int2DVec(c.z, c.x)};
  int32 chosen = -1;
  double best = squaredDistance(centre.x, centre.y, pointA);
  for (int32 k = 0; k < 3; ++k) {
    const ets_Float3DVec mid = edgeCenter(sides[k]);
    const double d = squaredDistance(mid.x, mid.y, pointA);
    if (d < best) {
      best = d;
      chosen = k;
    }
  }
  if (chosen < 0) splitTriangle(t, centre, -1);
  else splitEdge(sides[chosen], edgeCenter(sides[chosen]), -1);
  return true;
}
