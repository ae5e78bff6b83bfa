/*
 * Holds an ordered set of 2-D points in the array base (data, with the count in sizeE) and copies,
 * streams, grows, measures, lays out and moves them. Methods that take their count from another
 * cluster or array call size first and then fill data by index, so a same-typed source that
 * borrows this cluster's block is copied aside before the size call. Measures and mappings run in
 * float and turn to double just where a float result left its range. Growth, point streaming,
 * selection and drawing go to ege_internal helpers, several of which take the method's signature
 * for their error text.
 */
#include "Kernel/common/src/Geometry/cluster2d.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/cluster_internal.h"
#include "Kernel/common/src/Geometry/hull.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"

using ege_internal::checkedCount;
using ege_internal::checkPaired;

namespace {

// Written after the base's tag and shown as 1.00 in the text form; read hands the same number to
// the version check, so a changed layout needs a new value here.
const int32 kClusterVersion = 100;

const ebs_ClassId& clusterClass() { return ege_classIdOf(ege_CID_Cluster2D); }

// Half-open, as the float rectangle's own test; NaN is never inside.
bool isInside(const ets_FloatRect& rectA, const ets_Float2DVec& pointA) {
  // With the rectangle (0, 0)-(2, 2), the point (0, 0) is inside and (2, 1) is not, so two
  // rectangles that share an edge never both claim a point on it.
  return rectA.vecMin.x <= pointA.x && pointA.x < rectA.vecMax.x && rectA.vecMin.y <= pointA.y &&
         pointA.y < rectA.vecMax.y;
}

// One pass serves both questions: insideA picks the answer to keep, so for one rectangle each
// index lands in exactly one of the two lists.
ebs_IntArr& collectIndices(const ege_Cluster2D& clusterA, const ets_FloatRect& rectA, bool insideA,
                           ebs_IntArr& indexArrA) {
  // With fitMemory set, the closing size(written) could replace the block, and a reallocation
  // keeps no elements. The flag stays cleared in the caller's array.
  indexArrA.fitMemory = false;
  int32 count = clusterA.size();
  // Room for the case that every point matches, so written cannot run past the block in the loop.
  if (count > indexArrA.allocatedSize) indexArrA.size(count);
  int32 written = 0;
  for (int32 i = 0; i < count; ++i) {
    if (isInside(rectA, clusterA[i]) == insideA) indexArrA.data[written++] = i;
  }
  indexArrA.size(written);
  return indexArrA;
}

// The axes of a section whose finite corners lie further apart than the
// float range (from -3e38 to 3e38): its float width overflowed, so a
// rescale put every point at 0 and its inverse at infinity or NaN. Such an
// axis is mapped in double; every other keeps its float bits.
struct WideSection {
  // From -3e38 to 3e38 the float difference is infinite while the double one is 6e38, so the flag
  // is set. An infinite corner makes the double width infinite too and leaves the flag false.
  // Members are initialised in the order they are declared: minX and minY must stay before the
  // widths, and the widths before the flags.
  explicit WideSection(const ets_FloatRect& sectionA)
      : minX(sectionA.vecMin.x),
        minY(sectionA.vecMin.y),
        width(static_cast<double>(sectionA.vecMax.x) - minX),
        height(static_cast<double>(sectionA.vecMax.y) - minY),
        x(std::isfinite(width) && !std::isfinite(sectionA.vecMax.x - sectionA.vecMin.x)),
        y(std::isfinite(height) && !std::isfinite(sectionA.vecMax.y - sectionA.vecMin.y)) {}
  double minX, minY, width, height;
  bool x, y;
};

}  // namespace

// The bases start fresh, so the copy begins with its own reference count. operator= is virtual,
// but within a constructor the call runs this class's version, not a derived one's.
ege_Cluster2D::ege_Cluster2D(const ege_Cluster2D& clusterA) : ert_RefCounted(), ege_Object2D(), Arr() {
  operator=(clusterA);
}

ege_Cluster2D::ege_Cluster2D(const ebs_Object& objectA) { operator=(objectA); }

ege_Cluster2D::ege_Cluster2D(const ets_Float2DVecArr& arrA) { operator=(arrA); }

ege_Cluster2D::ege_Cluster2D(const ege_Cluster3D& clusterA) { operator=(clusterA); }

ege_Cluster2D::ege_Cluster2D(const char* fileNameA) { load(fileNameA); }

// Dispatches on the run-time class, so a derived cluster passes as its base does. The casts hold
// only after the matching isA test, and the throw comes before any change.
ebs_Object& ege_Cluster2D::operator=(const ebs_Object& objectA) {
  if (objectA.classId().isA(clusterClass())) {
    operator=(static_cast<const ege_Cluster2D&>(objectA));
    return *this;
  }
  if (objectA.classId().isA(ege_classIdOf(ege_CID_Cluster3D))) {
    operator=(static_cast<const ege_Cluster3D&>(objectA));
    return *this;
  }
  throw ert_Error("ebs_Object& ege_Cluster2D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                  "'%s&'",
                  objectA.classId().name, "ege_Cluster2D");
}

ege_Cluster2D& ege_Cluster2D::operator=(const ege_Cluster2D& clusterA) {
  if (this == &clusterA) return *this;
  // A view of a part of this cluster's points: where the size rule replaced
  // the block, the points were read from the freed one. Copied aside first.
  if (holdsPartOf(clusterA)) {
    // The copy owns its block, so the second call does not come back to this branch. The qualified
    // name keeps that call from going to a derived class's override.
    const ege_Cluster2D aside(clusterA);
    return ege_Cluster2D::operator=(aside);
  }
  ege_Object2D::operator=(static_cast<const ege_Object2D&>(clusterA));
  // Sized before the points are written, because a reallocation keeps none of them; the call is
  // virtual, so a derived class sees the new count.
  size(clusterA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = clusterA.data[i];
  return *this;
}

ege_Cluster2D& ege_Cluster2D::operator=(const ets_Float2DVecArr& arrA) {
  if (holdsPartOf(arrA)) {
    const ets_Float2DVecArr aside(arrA);
    return operator=(aside);
  }
  size(arrA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = arrA[i];
  return *this;
}

ege_Cluster2D& ege_Cluster2D::operator=(const ege_Cluster3D& clusterA) {
  size(clusterA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = ets_Float2DVec(clusterA[i].x, clusterA[i].y);
  return *this;
}

// The base comparison comes first because it settles the class; without it the cast below would
// not be valid.
bool ege_Cluster2D::operator==(const ebs_Object& objectA) const {
  if (!ege_Object2D::operator==(objectA)) return false;
  return ege_internal::samePoints(*this, static_cast<const ege_Cluster2D&>(objectA));
}

const ebs_ClassId& ege_Cluster2D::classId() const { return clusterClass(); }

esm_OutStream& ege_Cluster2D::write(esm_OutStream& outA) const {
  ege_Object2D::write(outA);
  ebs_Version(kClusterVersion).write(outA);
  ege_internal::writePoints(*this, outA);
  return outA;
}

// The old points go first, so a read that fails part way leaves none of them mixed with the new
// ones. The parts are then taken in the order write puts them out.
esm_InStream& ege_Cluster2D::read(esm_InStream& inA) {
  free();
  ege_Object2D::read(inA);
  // The temporary exists for its constructor, which reads the stored version and refuses one newer
  // than kClusterVersion.
  ebs_Version(inA, ebs_Version(kClusterVersion), clusterClass());
  ege_internal::readPoints<ege_Cluster2D, ets_Float2DVec>(*this, inA, 8,
                                                          "esm_InStream& ege_Cluster2D::read( esm_InStream& inA )");
  return inA;
}

void ege_Cluster2D::size(int32 sizeA) { Arr::size(sizeA); }

void ege_Cluster2D::reserveKeeping(int32 capacityA) { ege_internal::reserveKeeping(*this, capacityA); }

// pointA may be a point of this cluster, even when the append has to replace the block.
ege_Cluster2D& ege_Cluster2D::add(const ets_Float2DVec& pointA) { return ege_internal::appendPoint(*this, pointA); }

ege_Cluster2D& ege_Cluster2D::add(const ege_Cluster2D& clusterA) {
  return ege_internal::appendCluster(*this, clusterA, "ege_Cluster2D& ege_Cluster2D::add( const ege_Cluster2D& clusterA )");
}

// The returned reference points into the block and lasts only until the block is replaced.
ets_Float2DVec& ege_Cluster2D::copyPoint(int32 indexA, const ege_Cluster2D& clusterA, int32 indexOfA) {
  return ege_internal::copyOnePoint(
      *this, indexA, clusterA, indexOfA,
      "ets_Float2DVec& ege_Cluster2D::copyPoint( int32 indexA, const ege_Cluster2D& clusterA, int32 indexOfA )");
}

// The result has one point per index, in index order with repeats kept: picking 2, 0, 2 from three
// points gives the third, the first and the third again.
ege_Cluster2D& ege_Cluster2D::select(const ege_Cluster2D& clusterA, const ebs_IntArr& indexArrA) {
  return ege_internal::selectPoints(
      *this, clusterA, indexArrA,
      "ege_Cluster2D& ege_Cluster2D::select( const ege_Cluster2D& clusterA, const ebs_IntArr& indexArrA )");
}

ege_Cluster2D& ege_Cluster2D::grid(int32 xCountA, int32 yCountA, float xStartA, float yStartA, float xStepA,
                                   float yStepA) {
  static const char* const kSig =
      "ege_Cluster2D& ege_Cluster2D::grid( int32 xCountA, int32 yCountA, float xStartA, float yStartA, float xStepA, "
      "float yStepA )";
  // The counts are checked one by one before they are multiplied: -1 times -5 gives 5, which would
  // pass as a count. The product is taken in 64 bits because 65536 x 65536 is 0 in 32. Both checks
  // come before free, so a refused call keeps the old points.
  ege_internal::checkGridCounts({xCountA, yCountA}, kSig);
  int32 count = checkedCount(static_cast<int64>(xCountA) * yCountA, kSig);
  free();
  size(count);
  int32 k = 0;
  for (int32 j = 0; j < yCountA; ++j) {
    for (int32 i = 0; i < xCountA; ++i) {
      // Each coordinate comes from its index, not from the point before, so rounding does not
      // build up along a row. Point (i, j) lands at index j * xCountA + i.
      data[k++] = ets_Float2DVec(static_cast<float>(i) * xStepA + xStartA, static_cast<float>(j) * yStepA + yStartA);
    }
  }
  return *this;
}

ege_Cluster2D& ege_Cluster2D::grid(int32 xCountA, int32 yCountA, const ets_FloatRect& rectA) {
  // n points have n - 1 gaps: three points from 0 to 4 get a step of 2. A count of 1 would divide
  // by zero and takes step 0; a negative count also gets 0 here and is refused by the grid call
  // below.
  float xStep = xCountA > 1 ? (rectA.vecMax.x - rectA.vecMin.x) / static_cast<float>(xCountA - 1) : 0.0f;
  float yStep = yCountA > 1 ? (rectA.vecMax.y - rectA.vecMin.y) / static_cast<float>(yCountA - 1) : 0.0f;
  grid(xCountA, yCountA, rectA.vecMin.x, rectA.vecMin.y, xStep, yStep);
  // A rectangle of finite corners wider than the float range (from -3e38 to
  // 3e38) overflowed the step: the first point of every row came out NaN
  // (0 times infinity), the others infinite. Such an axis is laid out in
  // double from corner to corner; every other grid keeps its float bits.
  const bool wideX = !std::isfinite(xStep) && std::isfinite(rectA.vecMin.x) && std::isfinite(rectA.vecMax.x);
  const bool wideY = !std::isfinite(yStep) && std::isfinite(rectA.vecMin.y) && std::isfinite(rectA.vecMax.y);
  // A wide axis has a count above 1, since a count of 1 gave the finite step 0, so the divisors
  // below are not zero. Three points from -3e38 to 3e38 get a double step of 3e38 and land on
  // -3e38, 0 and 3e38.
  for (int32 k = 0; (wideX || wideY) && k < sizeE; ++k) {
    const double i = k % xCountA, j = k / xCountA;
    const double minX = rectA.vecMin.x, minY = rectA.vecMin.y;
    if (wideX) data[k].x = static_cast<float>(minX + i * ((rectA.vecMax.x - minX) / (xCountA - 1)));
    if (wideY) data[k].y = static_cast<float>(minY + j * ((rectA.vecMax.y - minY) / (yCountA - 1)));
  }
  return *this;
}

ege_Cluster2D& ege_Cluster2D::grid(int32 xCountA, int32 yCountA, float xStartA, float yStartA, float stepA) {
  return grid(xCountA, yCountA, xStartA, yStartA, stepA, stepA);
}

ets_Float2DVec ege_Cluster2D::center() const {
  if (sizeE == 0) return ets_Float2DVec();
  float sumX = 0, sumY = 0;
  for (int32 i = 0; i < sizeE; ++i) {
    sumX += data[i].x;
    sumY += data[i].y;
  }
  float factor = static_cast<float>(1.0 / sizeE);
  ets_Float2DVec mean(sumX * factor, sumY * factor);
  // Three points at x = 3e38 sum to infinity in float although their mean is 3e38; the helper puts
  // such a coordinate right in mean.
  ege_internal::redoMeanInDouble(data, sizeE, ege_internal::kCoords2D, mean);
  return mean;
}

// The root of the mean squared distance from the centre. For the square (0, 0), (2, 0), (2, 2),
// (0, 2) each squared distance is 2, so 8 / 4 = 2 and the result is sqrt(2).
float ege_Cluster2D::rmsRadius() const {
  if (sizeE <= 1) return 0;
  ets_Float2DVec c = center();
  float sum = 0;
  for (int32 i = 0; i < sizeE; ++i) sum = static_cast<float>(sum + (data[i] - c).norm2());
  const float radius = sqrtf(sum / static_cast<float>(sizeE));
  return std::isfinite(radius) ? radius : ege_internal::rmsRadiusInDouble(data, sizeE, ege_internal::kCoords2D, c);
}

ets_Float2DMat ege_Cluster2D::scatterMat() const {
  ets_Float2DVec c = center();
  float xx = 0, xy = 0, yy = 0;
  for (int32 i = 0; i < sizeE; ++i) {
    float dx = data[i].x - c.x;
    float dy = data[i].y - c.y;
    xx += dx * dx;
    xy += dx * dy;
    yy += dy * dy;
  }
  // Elements beyond the float range (far points) are taken again in double.
  using V = ets_Float2DVec;
  // Each element is tested by itself. Products of +4e38 and -4e38 become infinities of both signs
  // and sum to NaN, where double gives the true 0; a sum that is really beyond the float range
  // stays infinite.
  if (!std::isfinite(xx)) xx = ege_internal::scatterInDouble(data, sizeE, &V::x, &V::x, c);
  if (!std::isfinite(xy)) xy = ege_internal::scatterInDouble(data, sizeE, &V::x, &V::y, c);
  if (!std::isfinite(yy)) yy = ege_internal::scatterInDouble(data, sizeE, &V::y, &V::y, c);
  return ets_Float2DMat(xx, xy, xy, yy);
}

ets_FloatRect ege_Cluster2D::boundingBox() const {
  if (sizeE == 0) return ets_FloatRect(0, 0, 0, 0);
  // The extremes start reversed so that the first ordinary point replaces all four, which is why
  // the tests below are not chained with else. A NaN coordinate fails both of its comparisons and
  // leaves the box alone.
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  for (int32 i = 0; i < sizeE; ++i) {
    if (data[i].x < minX) minX = data[i].x;
    if (data[i].y < minY) minY = data[i].y;
    if (data[i].x > maxX) maxX = data[i].x;
    if (data[i].y > maxY) maxY = data[i].y;
  }
  return ets_FloatRect(minX, minY, maxX, maxY);
}

ebs_IntArr& ege_Cluster2D::insideIndexArr(const ets_FloatRect& rectA, ebs_IntArr& indexArrA) const {
  return collectIndices(*this, rectA, true, indexArrA);
}

ebs_IntArr ege_Cluster2D::insideIndexArr(const ets_FloatRect& rectA) const {
  ebs_IntArr indices;
  // The helper returns a reference to the local array, which is copied into the result before the
  // local is destroyed.
  return collectIndices(*this, rectA, true, indices);
}

ebs_IntArr& ege_Cluster2D::outsideIndexArr(const ets_FloatRect& rectA, ebs_IntArr& indexArrA) const {
  return collectIndices(*this, rectA, false, indexArrA);
}

ebs_IntArr ege_Cluster2D::outsideIndexArr(const ets_FloatRect& rectA) const {
  ebs_IntArr indices;
  return collectIndices(*this, rectA, false, indices);
}

ebs_FloatArr& ege_Cluster2D::distance2Arr(const ege_Cluster2D& clusterA, ebs_FloatArr& distArrA) const {
  checkPaired(sizeE, clusterA.size(),
              "ebs_FloatArr& ege_Cluster2D::distance2Arr( const ege_Cluster2D& clusterA, ebs_FloatArr& distArrA ) "
              "const");
  // Sized after the check, so a refused call leaves the caller's array as it was. The values are
  // squared distances; no root is taken.
  distArrA.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) {
    float dx = data[i].x - clusterA.data[i].x;
    float dy = data[i].y - clusterA.data[i].y;
    distArrA[i] = dx * dx + dy * dy;
  }
  return distArrA;
}

ebs_FloatArr ege_Cluster2D::distance2Arr(const ege_Cluster2D& clusterA) const {
  ebs_FloatArr distances;
  return distance2Arr(clusterA, distances);
}

// The differences run from clusterA to this cluster: adding them to clusterA's first points gives
// this cluster's points, up to rounding.
ets_Float2DVecArr ege_Cluster2D::diffArr(const ege_Cluster2D& clusterA) const {
  checkPaired(sizeE, clusterA.size(), "ets_Float2DVecArr ege_Cluster2D::diffArr( const ege_Cluster2D& clusterA ) const");
  ets_Float2DVecArr differences;
  differences.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) differences[i] = data[i] - clusterA.data[i];
  return differences;
}

ege_RBFMap2D ege_Cluster2D::rbfMap(const ege_Cluster2D& dstA, ets_AltType altTypeA, ege_RBFType rbfTypeA) const {
  ege_RBFMap2D map;
  map.type(rbfTypeA);
  map.altType(altTypeA);
  map.srcCluster(*this, true);
  map.dstCluster(dstA, true);
  // Called last, once both kinds and both clusters are set.
  map.init();
  return map;
}

ets_FloatPolygon ege_Cluster2D::convexHull() const { return ege_convexHull(data, sizeE); }

ege_Object2D& ege_Cluster2D::translate(const ets_Float2DVec& offsetA) {
  // A zero component leaves its axis untouched, and (0, 0) ends in translateY, which returns at
  // once. The single-axis moves take their offset by value, so an offset inside the cluster cannot
  // change under them.
  if (offsetA.x == 0) return translateY(offsetA.y);
  if (offsetA.y == 0) return translateX(offsetA.x);
  // A copy: the offset may be one of the cluster's own points, which moved
  // with the first of them and moved the later ones twice.
  const ets_Float2DVec offset = offsetA;
  for (int32 i = 0; i < sizeE; ++i) data[i] += offset;
  return *this;
}

ege_Cluster2D& ege_Cluster2D::translateX(float dxA) {
  if (dxA == 0) return *this;
  for (int32 i = 0; i < sizeE; ++i) data[i].x += dxA;
  return *this;
}

ege_Cluster2D& ege_Cluster2D::translateY(float dyA) {
  if (dyA == 0) return *this;
  for (int32 i = 0; i < sizeE; ++i) data[i].y += dyA;
  return *this;
}

ege_Cluster2D& ege_Cluster2D::operator+=(const ets_Float2DVecArr& arrA) {
  checkPaired(sizeE, arrA.size(), "ege_Cluster2D& ege_Cluster2D::operator+=( const ets_Float2DVecArr& arrA )");
  for (int32 i = 0; i < sizeE; ++i) data[i] += arrA[i];
  return *this;
}

ege_Cluster2D& ege_Cluster2D::operator-=(const ets_Float2DVecArr& arrA) {
  checkPaired(sizeE, arrA.size(), "ege_Cluster2D& ege_Cluster2D::operator-=( const ets_Float2DVecArr& arrA )");
  for (int32 i = 0; i < sizeE; ++i) data[i] -= arrA[i];
  return *this;
}

// The centre is copied in each move below: it may be one of the cluster's
// own points, which a move that does not fix it (an infinite factor, an
// infinite coordinate) changed, and every later point then moved about NaN.
ege_Object2D& ege_Cluster2D::scale(float factorA, const ets_Float2DVec& centerA) {
  const ets_Float2DVec center = centerA;
  for (int32 i = 0; i < sizeE; ++i) {
    // The point (2, 3) scaled by 2 about (1, 1) goes to (3, 5); the centre itself stays put for
    // finite values.
    data[i].x = (data[i].x - center.x) * factorA + center.x;
    data[i].y = (data[i].y - center.y) * factorA + center.y;
  }
  return *this;
}

// Only the x of the centre counts; its y may hold anything.
ege_Cluster2D& ege_Cluster2D::scaleX(float factorA, const ets_Float2DVec& centerA) {
  const float center = centerA.x;
  for (int32 i = 0; i < sizeE; ++i) data[i].x = (data[i].x - center) * factorA + center;
  return *this;
}

ege_Cluster2D& ege_Cluster2D::scaleY(float factorA, const ets_Float2DVec& centerA) {
  const float center = centerA.y;
  for (int32 i = 0; i < sizeE; ++i) data[i].y = (data[i].y - center) * factorA + center;
  return *this;
}

ege_Object2D& ege_Cluster2D::rotate(float angleA, const ets_Float2DVec& centerA) {
  double s = sin(static_cast<double>(angleA));
  double k = cos(static_cast<double>(angleA));
  const ets_Float2DVec center = centerA;
  for (int32 i = 0; i < sizeE; ++i) {
    // Both offsets are taken before either coordinate is written, since the new y needs the old x.
    // The angle is in radians, and a positive one turns (1, 0) towards (0, 1).
    float dx = data[i].x - center.x;
    float dy = data[i].y - center.y;
    data[i].x = static_cast<float>((k * dx + center.x) - s * dy);
    data[i].y = static_cast<float>((s * dx + k * dy) + center.y);
  }
  return *this;
}

// Maps the section onto (0, 0)-(tgtWidthA, tgtHeightA) without clipping, so points outside the
// section land outside the target. With the section (10, 20)-(50, 60) and a target of 64 x 32 the
// factors are 1.6 and 0.8, and (30, 25) goes to (32, 4).
ege_Object2D& ege_Cluster2D::rescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float tgtWidthA,
                                     float tgtHeightA) {
  if (!object2DA.classId().isA(clusterClass())) {
    throw ert_Error("ege_Cluster2D::rescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 "
                    "tgtWidthA, int32 tgtHeightA ): object2DA '%s' is not an ege_Cluster2D ",
                    object2DA.classId().name);
  }
  const ege_Cluster2D& source = static_cast<const ege_Cluster2D&>(object2DA);
  // A view of a part of this cluster's points: the resize may free them.
  if (holdsPartOf(source)) {
    const ege_Cluster2D aside(source);
    return ege_Cluster2D::rescale(aside, sectionA, tgtWidthA, tgtHeightA);
  }
  size(source.size());
  float sx = tgtWidthA / (sectionA.vecMax.x - sectionA.vecMin.x);
  float sy = tgtHeightA / (sectionA.vecMax.y - sectionA.vecMin.y);
  const WideSection wide(sectionA);
  for (int32 i = 0; i < sizeE; ++i) {
    // A copy, because source may be this cluster and data[i] is written before the wide branches
    // read p again.
    ets_Float2DVec p = source.data[i];
    data[i] = ets_Float2DVec((p.x - sectionA.vecMin.x) * sx, (p.y - sectionA.vecMin.y) * sy);
    // Overwrites the float result on a wide axis: between -3e38 and 3e38 with width 64, x = 0
    // gives 3e38 * 64 / 6e38 = 32.
    if (wide.x) data[i].x = static_cast<float>((p.x - wide.minX) * (tgtWidthA / wide.width));
    if (wide.y) data[i].y = static_cast<float>((p.y - wide.minY) * (tgtHeightA / wide.height));
  }
  return *this;
}

// Undoes rescale when given the same section and sizes: with (10, 20)-(50, 60) and 64 x 32 the
// factors are 0.625 and 1.25, so (32, 4) goes back to (30, 25).
ege_Object2D& ege_Cluster2D::invRescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float srcWidthA,
                                        float srcHeightA) {
  if (!object2DA.classId().isA(clusterClass())) {
    throw ert_Error("ege_Cluster2D::invRescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 "
                    "srcWidthA, int32 srcHeightA ): object2DA '%s' is not an ege_Cluster2D ",
                    object2DA.classId().name);
  }
  const ege_Cluster2D& source = static_cast<const ege_Cluster2D&>(object2DA);
  // A view of a part of this cluster's points: the resize may free them.
  if (holdsPartOf(source)) {
    const ege_Cluster2D aside(source);
    return ege_Cluster2D::invRescale(aside, sectionA, srcWidthA, srcHeightA);
  }
  size(source.size());
  float ix = (sectionA.vecMax.x - sectionA.vecMin.x) / srcWidthA;
  float iy = (sectionA.vecMax.y - sectionA.vecMin.y) / srcHeightA;
  const WideSection wide(sectionA);
  for (int32 i = 0; i < sizeE; ++i) {
    ets_Float2DVec p = source.data[i];
    data[i] = ets_Float2DVec(p.x * ix + sectionA.vecMin.x, p.y * iy + sectionA.vecMin.y);
    if (wide.x) data[i].x = static_cast<float>(p.x * (wide.width / srcWidthA) + wide.minX);
    if (wide.y) data[i].y = static_cast<float>(p.y * (wide.height / srcHeightA) + wide.minY);
  }
  return *this;
}

ege_Object2D& ege_Cluster2D::transform(const ets_VectorMap2D& mapA) {
  // Each point is passed as both input and output, so the cluster is mapped in place and its count
  // stays.
  for (int32 i = 0; i < sizeE; ++i) mapA.map(data[i], data[i]);
  return *this;
}

void ege_Cluster2D::paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const {
  ege_internal::paintPoints(*this, graphicsA, xA, yA);
}
