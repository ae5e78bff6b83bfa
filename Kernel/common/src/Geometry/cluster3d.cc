/*
 * Holds 3D points as one contiguous float array and fills, measures, moves, compares and streams
 * them. The points are the first sizeE elements of data, the state almost every method here walks
 * over; a method that replaces the points sets the size first and then writes up to sizeE. The
 * statistics start from center(): they sum in float and turn to a double helper where float cannot
 * hold the result. Methods that pair the cluster with a second array check that the sizes agree
 * before they touch an element. Moves change the points in place and return the cluster, so calls
 * can be chained.
 */
#include "Kernel/common/src/Geometry/cluster3d.h"

#include <cfloat>
#include <cmath>
#include <tuple>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/cluster_internal.h"

using ege_internal::checkedCount;
using ege_internal::checkPaired;

namespace {

// Written ahead of the points by write() and handed to the version check in read(), so it stands
// for the layout of what follows it in the stream.
const int32 kClusterVersion = 100;

// Shared by classId(), the conversion test in operator= and the version check in read(), so that
// all three mean the same class.
const ebs_ClassId& clusterClass() { return ege_classIdOf(ege_CID_Cluster3D); }

// The most points a sphere sampling may ask for: a block of at most
// 2^31 - 1 bytes of points, the bound the library puts on a bitmap's buffer.
const int64 kMaxSpherePoints = INT32_MAX / static_cast<int64>(sizeof(ets_Float3DVec));

// One circle of the sphere sampling at latitude phiA: its radius, height and
// number of points (none where it is 0 or below, or not a number).
struct SphereCircle {
  // The count is the circumference over the spacing, cut to a whole number: at the equator of a
  // sphere of radius 10 with spacing 1 it is 62.83, so 62 points.
  SphereCircle(float phiA, float radiusA, float spacingA)
      : rho(static_cast<float>(cos(static_cast<double>(phiA)) * radiusA)),
        height(static_cast<float>(sin(static_cast<double>(phiA)) * radiusA)),
        count(ebs_truncToInt32(static_cast<double>(rho + rho) * M_PI / spacingA)) {}
  // Must stay declared before count: members are initialised in the order of declaration, and
  // count is computed from rho.
  float rho;
  float height;
  int32 count;
};

}  // namespace

// The bases are default-constructed and the assignment does the copying, so construction and
// assignment follow the same rules.
ege_Cluster3D::ege_Cluster3D(const ege_Cluster3D& clusterA) : ert_RefCounted(), ege_Object3D(), Arr() {
  operator=(clusterA);
}

ege_Cluster3D::ege_Cluster3D(const ege_Cluster2D& clusterA) { operator=(clusterA); }

// Throws, as the assignment does, when the object is neither a 3D nor a 2D cluster.
ege_Cluster3D::ege_Cluster3D(const ebs_Object& objectA) { operator=(objectA); }

// Picks the conversion at run time from the class id of the source. The casts are valid only
// because the isA test stands before each of them; a new source class needs its own test ahead of
// the throw.
ebs_Object& ege_Cluster3D::operator=(const ebs_Object& objectA) {
  if (objectA.classId().isA(clusterClass())) {
    operator=(static_cast<const ege_Cluster3D&>(objectA));
    return *this;
  }
  if (objectA.classId().isA(ege_classIdOf(ege_CID_Cluster2D))) {
    operator=(static_cast<const ege_Cluster2D&>(objectA));
    return *this;
  }
  throw ert_Error("ebs_Object& ege_Cluster3D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                  "'%s&'",
                  objectA.classId().name, "ege_Cluster3D");
}

ege_Cluster3D& ege_Cluster3D::operator=(const ege_Cluster3D& clusterA) {
  if (this == &clusterA) return *this;
  // A view of a part of this cluster's points: where the size rule replaced
  // the block, the points were read from the freed one. Copied aside first.
  if (holdsPartOf(clusterA)) {
    // The second pass does not come back here: aside has storage of its own, so holdsPartOf() is
    // false for it.
    const ege_Cluster3D aside(clusterA);
    return ege_Cluster3D::operator=(aside);
  }
  ege_Object3D::operator=(static_cast<const ege_Object3D&>(clusterA));
  // Has to come before the loop, which runs to the sizeE set here.
  size(clusterA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = clusterA.data[i];
  return *this;
}

// Takes the points only, each with z = 0. Unlike the assignment from a 3D cluster, it leaves the
// ege_Object3D part of this one as it was.
ege_Cluster3D& ege_Cluster3D::operator=(const ege_Cluster2D& cluster2DA) {
  size(cluster2DA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = ets_Float3DVec(cluster2DA[i].x, cluster2DA[i].y, 0);
  return *this;
}

// The base comparison goes first because the cast after it is valid only for an ege_Cluster3D.
bool ege_Cluster3D::operator==(const ebs_Object& objectA) const {
  if (!ege_Object3D::operator==(objectA)) return false;
  return ege_internal::samePoints(*this, static_cast<const ege_Cluster3D&>(objectA));
}

const ebs_ClassId& ege_Cluster3D::classId() const { return clusterClass(); }

// The order is base part, version, points, and read() takes them back in the same order. In ASCII
// the version also gets a label, which read() expects word for word; change the two together.
esm_OutStream& ege_Cluster3D::write(esm_OutStream& outA) const {
  bool text = outA.ioType() == esm_IO_ASCII;
  ege_Object3D::write(outA);
  if (text) outA.write("version nr. of ege_Cluster3D = ");
  ebs_Version(kClusterVersion).write(outA);
  if (text) outA.newLine();
  ege_internal::writePoints(*this, outA);
  return outA;
}

esm_InStream& ege_Cluster3D::read(esm_InStream& inA) {
  // The old points go before anything is read, so a read that throws does not leave them in place.
  free();
  ege_Object3D::read(inA);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("version nr. of ege_Cluster3D =");
  ebs_Version(inA, ebs_Version(kClusterVersion), clusterClass());
  ege_internal::readPoints<ege_Cluster3D, ets_Float3DVec>(*this, inA, 12,
                                                          "esm_InStream& ege_Cluster3D::read( esm_InStream& inA )");
  return inA;
}

// The base is named explicitly: a bare size(sizeA) would call this method again without end.
void ege_Cluster3D::size(int32 sizeA) { Arr::size(sizeA); }

ege_Cluster3D& ege_Cluster3D::add(const ets_Float3DVec& pointA) { return ege_internal::appendPoint(*this, pointA); }

ege_Cluster3D& ege_Cluster3D::add(const ege_Cluster3D& clusterA) {
  return ege_internal::appendCluster(*this, clusterA, "ege_Cluster3D& ege_Cluster3D::add( const ege_Cluster3D& clusterA )");
}

ets_Float3DVec& ege_Cluster3D::copyPoint(int32 indexA, const ege_Cluster3D& clusterA, int32 indexOfA) {
  return ege_internal::copyOnePoint(
      *this, indexA, clusterA, indexOfA,
      "ets_Float3DVec& ege_Cluster3D::copyPoint( int32 indexA, const ege_Cluster3D& clusterA, int32 indexOfA )");
}

ege_Cluster3D& ege_Cluster3D::select(const ege_Cluster3D& clusterA, const ebs_IntArr& indexArrA) {
  return ege_internal::selectPoints(
      *this, clusterA, indexArrA,
      "ege_Cluster3D& ege_Cluster3D::select( const ege_Cluster3D& clusterA, const ebs_IntArr& indexArrA )");
}

// Replaces x and y and keeps each point's z. The sizes are compared before the first write, so a
// mismatch throws with the cluster unchanged.
ege_Cluster3D& ege_Cluster3D::xy(const ege_Cluster2D& cluster2DA) {
  if (cluster2DA.size() != sizeE) {
    throw ert_Error("void ege_Cluster3D::xy( const ege_Cluster2D& cluster2DA ): *this and clusterA differ in size (%i "
                    "vs. %i)",
                    sizeE, cluster2DA.size());
  }
  for (int32 i = 0; i < sizeE; ++i) {
    data[i].x = cluster2DA[i].x;
    data[i].y = cluster2DA[i].y;
  }
  return *this;
}

// Lays the points out with x running fastest, then y, then z: point (i, j, k) is at index (k *
// yCountA + j) * xCountA + i. With counts 2, 3 and 4 there are 24 points, and (1, 2, 3) is at (3 *
// 3 + 2) * 2 + 1 = 23, the last.
ege_Cluster3D& ege_Cluster3D::grid(int32 xCountA, int32 yCountA, int32 zCountA, float xStartA, float yStartA,
                                   float zStartA, float xStepA, float yStepA, float zStepA) {
  static const char* const kSig =
      "ege_Cluster3D& ege_Cluster3D::grid( int32 xCountA, int32 yCountA, int32 zCountA, float xStartA, float yStartA, "
      "float zStartA, float xStepA, float yStepA, float zStepA )";
  ege_internal::checkGridCounts({xCountA, yCountA, zCountA}, kSig);
  // Multiplied in two checked steps, each in 64 bits. The product of all three at once could pass
  // even that range, as three counts near 2^31 give about 2^93; after the first check the partial
  // product is an int32 again.
  int32 count = checkedCount(static_cast<int64>(checkedCount(static_cast<int64>(xCountA) * yCountA, kSig)) * zCountA,
                             kSig);
  // Freed only once the counts have been checked. The old points are not needed for the new ones.
  free();
  size(count);
  int32 n = 0;
  for (int32 k = 0; k < zCountA; ++k) {
    for (int32 j = 0; j < yCountA; ++j) {
      for (int32 i = 0; i < xCountA; ++i) {
        // Each coordinate is taken from its index and not by adding the step again and again, so
        // rounding errors do not build up along a row.
        data[n++] = ets_Float3DVec(static_cast<float>(i) * xStepA + xStartA, static_cast<float>(j) * yStepA + yStartA,
                                   static_cast<float>(k) * zStepA + zStartA);
      }
    }
  }
  return *this;
}

ege_Cluster3D& ege_Cluster3D::grid(int32 xCountA, int32 yCountA, int32 zCountA, float xStartA, float yStartA,
                                   float zStartA, float stepA) {
  return grid(xCountA, yCountA, zCountA, xStartA, yStartA, zStartA, stepA, stepA, stepA);
}

// Samples a sphere about the origin, with its poles on the y axis, by circles of latitude from
// north to south. The latitude step in radians is latitudeSpacingA / radiusA. The walk is made
// twice, first to count and then to fill. Radius 10, spacing 1 and latitude spacing 5 give steps
// of 0.5 and circles of 0, 30, 52, 62, 57, 37 and 8 points, 246 in all.
ege_Cluster3D& ege_Cluster3D::sphere(float radiusA, float spacingA, float latitudeSpacingA) {
  const char* const sig = "ege_Cluster3D& ege_Cluster3D::sphere( float radiusA, float spacingA, float latitudeSpacingA )";
  const float latitudeStep = latitudeSpacingA / radiusA;
  // As a float this lies just above pi / 2, so its cosine is about -4.4e-8 and, for a positive
  // radius and spacing, the pole itself gets no point.
  const float north = static_cast<float>(M_PI / 2);
  // A step that leaves the latitude where it is (0, below 0, or too small
  // to move it) would sample without end. A step that is not a number ends
  // the walk after its first circle; any other spacing gives each circle its
  // count as it comes: none where the count is negative or not a number.
  auto refuseStep = [&] {
    throw ert_RangeError("%s: spacing %g and latitude step %g cannot sample a sphere", sig,
                         static_cast<double>(spacingA), static_cast<double>(latitudeStep));
  };
  if (north - latitudeStep >= north) refuseStep();
  // A spacing of 0, or one small against the radius (1e-9 asks for some
  // 2^31 points a circle), would fill memory point by point: the whole count
  // is taken first and refused beyond the bound, the points left as they are.
  int64 total = 0;
  float phi = north;
  do {
    SphereCircle circle(phi, radiusA, spacingA);
    // Cannot overflow: one circle adds less than 2^31, and the bound is tested after each circle.
    if (circle.count > 0) total += circle.count;
    if (total > kMaxSpherePoints) {
      throw ert_RangeError("%s: spacing %g and latitude step %g ask for more than %lli points", sig,
                           static_cast<double>(spacingA), static_cast<double>(latitudeStep),
                           static_cast<long long>(kMaxSpherePoints));
    }
    // A step of exactly half the latitude's last place moves it at the pole
    // (which rounds to even) and then never again: with circles of no point
    // (a wide spacing) the walk ran without end. Every step must move it.
    if (phi - latitudeStep >= phi) refuseStep();
    phi -= latitudeStep;
  } while (static_cast<double>(phi) > -M_PI / 2);
  // The old points are dropped only here, after the last place that can refuse the arguments.
  size(0);
  phi = north;
  // Must step through the same latitudes as the counting walk above; otherwise the bound checked
  // there says nothing about the points added here.
  do {
    SphereCircle circle(phi, radiusA, spacingA);
    if (circle.count > 0) {
      // Spreads the points evenly over the full turn, so the fraction cut from the count widens
      // the gaps a little: 30 points on a circumference of 30.12 lie 1.004 apart for a spacing of
      // 1.
      float step = static_cast<float>(2 * M_PI / circle.count);
      float theta = 0;
      // Runs on the count and not on theta, whose rounding errors add up and could otherwise gain
      // or lose a point at the end of the turn.
      for (int32 m = 0; m < circle.count; ++m) {
        add(ets_Float3DVec(static_cast<float>(cos(static_cast<double>(theta)) * circle.rho), circle.height,
                           static_cast<float>(sin(static_cast<double>(theta)) * circle.rho)));
        theta += step;
      }
    }
    phi -= latitudeStep;
  } while (static_cast<double>(phi) > -M_PI / 2);
  return *this;
}

ets_Float3DVec ege_Cluster3D::center() const {
  // Guards the division by sizeE below; an empty cluster gives a default vector.
  if (sizeE == 0) return ets_Float3DVec();
  float sumX = 0, sumY = 0, sumZ = 0;
  for (int32 i = 0; i < sizeE; ++i) {
    sumX += data[i].x;
    sumY += data[i].y;
    sumZ += data[i].z;
  }
  float factor = static_cast<float>(1.0 / sizeE);
  ets_Float3DVec mean(sumX * factor, sumY * factor, sumZ * factor);
  // A float sum can overflow although the mean fits: two points at x = 3e38 add up to 6e38, past
  // the float limit of about 3.4e38.
  ege_internal::redoMeanInDouble(data, sizeE, ege_internal::kCoords3D, mean);
  return mean;
}

// The root of the mean squared distance from center(). Points at x = 0 and x = 2 have their centre
// at 1, a sum of 2 and so a radius of 1. One point or none gives 0.
float ege_Cluster3D::rmsRadius() const {
  if (sizeE <= 1) return 0;
  ets_Float3DVec c = center();
  float sum = 0;
  for (int32 i = 0; i < sizeE; ++i) sum = static_cast<float>(sum + (data[i] - c).norm2());
  const float radius = sqrtf(sum / static_cast<float>(sizeE));
  return std::isfinite(radius) ? radius : ege_internal::rmsRadiusInDouble(data, sizeE, ege_internal::kCoords3D, c);
}

// Sums the products of the offsets from center() without dividing by the number of points, so the
// elements grow with it: points at x = 0 and x = 2 give xx = 2. The matrix is symmetric, so six
// sums fill its nine elements. An empty cluster gives zeros.
ets_Float3DMat ege_Cluster3D::scatterMat() const {
  ets_Float3DVec c = center();
  float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
  for (int32 i = 0; i < sizeE; ++i) {
    ets_Float3DVec d = data[i] - c;
    xx += d.x * d.x;
    xy += d.x * d.y;
    xz += d.x * d.z;
    yy += d.y * d.y;
    yz += d.y * d.z;
    zz += d.z * d.z;
  }
  // Elements beyond the float range (far points) are taken again in double.
  using V = ets_Float3DVec;
  // Each entry pairs the address of a sum with the two coordinates it multiplies, so assigning
  // through element changes the local sum itself. Sums that are finite keep their float value.
  for (auto [element, a, b] : {std::tuple{&xx, &V::x, &V::x}, std::tuple{&xy, &V::x, &V::y}, std::tuple{&xz, &V::x, &V::z},
                               std::tuple{&yy, &V::y, &V::y}, std::tuple{&yz, &V::y, &V::z}, std::tuple{&zz, &V::z, &V::z}}) {
    if (!std::isfinite(*element)) *element = ege_internal::scatterInDouble(data, sizeE, a, b, c);
  }
  return ets_Float3DMat(xx, xy, xz, xy, yy, yz, xz, yz, zz);
}

// Covers x and y only. Truncation goes towards zero, so x from -1.7 to 2.9 gives -1 to 2 and a
// point may lie up to one unit outside. An empty cluster keeps the start values and yields a box
// whose minimum is above its maximum. A coordinate that is not a number fails each comparison and
// is passed over.
ets_FloatRect ege_Cluster3D::boundingBox() const {
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  for (int32 i = 0; i < sizeE; ++i) {
    if (data[i].x < minX) minX = data[i].x;
    if (data[i].y < minY) minY = data[i].y;
    if (data[i].x > maxX) maxX = data[i].x;
    if (data[i].y > maxY) maxY = data[i].y;
  }
  // Truncated, as stored models expect; the extremes saturate.
  return ets_FloatRect(static_cast<float>(ebs_truncToInt32(minX)), static_cast<float>(ebs_truncToInt32(minY)),
                       static_cast<float>(ebs_truncToInt32(maxX)), static_cast<float>(ebs_truncToInt32(maxY)));
}

// Collects, in ascending order, the indices of the points strictly above zA: heights 1, 5, 3, 5
// with zA = 3 give 1 and 3. The former content of indexArrA is overwritten, and its fitMemory flag
// stays false for the caller.
ebs_IntArr& ege_Cluster3D::aboveZ(float zA, ebs_IntArr& indexArrA) const {
  indexArrA.fitMemory = false;
  // Makes room for the worst case, every point above, so the loop can write straight into data
  // without growing the array.
  if (sizeE > indexArrA.allocatedSize) indexArrA.size(sizeE);
  int32 written = 0;
  for (int32 i = 0; i < sizeE; ++i) {
    if (data[i].z > zA) indexArrA.data[written++] = i;
  }
  // Cuts the array from the room reserved to the number of indices found.
  indexArrA.size(written);
  return indexArrA;
}

ebs_IntArr ege_Cluster3D::aboveZ(float zA) const {
  ebs_IntArr indices;
  // The overload returns a reference to the local array; returning by value copies it before the
  // local goes away.
  return aboveZ(zA, indices);
}

// Gives squared distances between points of equal index, with no root taken: (0, 0, 0) and (1, 2,
// 2) give 9.
ebs_FloatArr& ege_Cluster3D::distance2Arr(const ege_Cluster3D& clusterA, ebs_FloatArr& distArrA) const {
  checkPaired(sizeE, clusterA.size(),
              "ebs_FloatArr& ege_Cluster3D::distance2Arr( const ege_Cluster3D& clusterA, ebs_FloatArr& distArrA ) "
              "const");
  distArrA.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) {
    float dx = data[i].x - clusterA.data[i].x;
    float dy = data[i].y - clusterA.data[i].y;
    float dz = data[i].z - clusterA.data[i].z;
    distArrA[i] = dx * dx + dy * dy + dz * dz;
  }
  return distArrA;
}

ebs_FloatArr ege_Cluster3D::distance2Arr(const ege_Cluster3D& clusterA) const {
  ebs_FloatArr distances;
  return distance2Arr(clusterA, distances);
}

// The difference is this cluster's point minus the one of clusterA at the same index; swapping the
// two flips the signs.
ets_Float3DVecArr ege_Cluster3D::diffArr(const ege_Cluster3D& clusterA) const {
  checkPaired(sizeE, clusterA.size(), "ets_Float3DVecArr ege_Cluster3D::diffArr( const ege_Cluster3D& clusterA ) const");
  ets_Float3DVecArr differences;
  differences.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) differences[i] = data[i] - clusterA.data[i];
  return differences;
}

// An offset along one axis goes to the method for that axis, which touches only that coordinate; a
// zero offset changes nothing.
ege_Object3D& ege_Cluster3D::translate(const ets_Float3DVec& offsetA) {
  int nonZero = (offsetA.x != 0) + (offsetA.y != 0) + (offsetA.z != 0);
  if (nonZero == 1) {
    // No copy of the offset is needed on this path: translateX() and its siblings take their float
    // by value.
    if (offsetA.x != 0) return translateX(offsetA.x);
    if (offsetA.y != 0) return translateY(offsetA.y);
    return translateZ(offsetA.z);
  }
  if (nonZero > 1) {
    // A copy: the offset may be one of the cluster's own points.
    const ets_Float3DVec offset = offsetA;
    for (int32 i = 0; i < sizeE; ++i) data[i] += offset;
  }
  return *this;
}

ege_Cluster3D& ege_Cluster3D::translateX(float offsetA) {
  if (offsetA == 0) return *this;
  for (int32 i = 0; i < sizeE; ++i) data[i].x += offsetA;
  return *this;
}

ege_Cluster3D& ege_Cluster3D::translateY(float offsetA) {
  if (offsetA == 0) return *this;
  for (int32 i = 0; i < sizeE; ++i) data[i].y += offsetA;
  return *this;
}

ege_Cluster3D& ege_Cluster3D::translateZ(float offsetA) {
  if (offsetA == 0) return *this;
  for (int32 i = 0; i < sizeE; ++i) data[i].z += offsetA;
  return *this;
}

// Moves each point by its own offset and leaves z alone.
ege_Cluster3D& ege_Cluster3D::translateXY(const ets_Float2DVecArr& offsetArrA) {
  checkPaired(sizeE, offsetArrA.size(), "ege_Cluster3D& ege_Cluster3D::translateXY( const ets_Float2DVecArr& offsetArrA )");
  for (int32 i = 0; i < sizeE; ++i) {
    data[i].x += offsetArrA[i].x;
    data[i].y += offsetArrA[i].y;
  }
  return *this;
}

ege_Cluster3D& ege_Cluster3D::operator+=(const ets_Float3DVecArr& vecArrA) {
  checkPaired(sizeE, vecArrA.size(), "ege_Cluster3D& ege_Cluster3D::operator+=( const ets_Float3DVecArr& vecArrA )");
  for (int32 i = 0; i < sizeE; ++i) data[i] += vecArrA[i];
  return *this;
}

ege_Cluster3D& ege_Cluster3D::operator-=(const ets_Float3DVecArr& vecArrA) {
  checkPaired(sizeE, vecArrA.size(), "ege_Cluster3D& ege_Cluster3D::operator-=( const ets_Float3DVecArr& vecArrA )");
  for (int32 i = 0; i < sizeE; ++i) data[i] -= vecArrA[i];
  return *this;
}

// The centre is copied in each move below: it may be one of the cluster's
// own points, which a move that does not fix it (an infinite factor, an
// infinite coordinate) changed, and every later point then moved about NaN.
ege_Object3D& ege_Cluster3D::scale(float factorA, const ets_Float3DVec& centerA) {
  const ets_Float3DVec center = centerA;
  // With centre 1 and factor 3, x = 2 becomes (2 - 1) * 3 + 1 = 4. Factor 0 draws finite points
  // onto the centre, and a negative one mirrors them through it.
  for (int32 i = 0; i < sizeE; ++i) {
    data[i].x = (data[i].x - center.x) * factorA + center.x;
    data[i].y = (data[i].y - center.y) * factorA + center.y;
    data[i].z = (data[i].z - center.z) * factorA + center.z;
  }
  return *this;
}

// The centre comes by value here and in the two methods below, so it stays fixed even if the
// caller passed a coordinate of one of the points.
ege_Cluster3D& ege_Cluster3D::xScale(float factorA, float centerA) {
  for (int32 i = 0; i < sizeE; ++i) data[i].x = (data[i].x - centerA) * factorA + centerA;
  return *this;
}

ege_Cluster3D& ege_Cluster3D::yScale(float factorA, float centerA) {
  for (int32 i = 0; i < sizeE; ++i) data[i].y = (data[i].y - centerA) * factorA + centerA;
  return *this;
}

ege_Cluster3D& ege_Cluster3D::zScale(float factorA, float centerA) {
  for (int32 i = 0; i < sizeE; ++i) data[i].z = (data[i].z - centerA) * factorA + centerA;
  return *this;
}

// Each rotation: sine and cosine in double, offsets from the centre in
// float, the new coordinates evaluated in double and stored as float.
ege_Cluster3D& ege_Cluster3D::rotateX(float angleA, const ets_Float3DVec& centerA) {
  double s = sin(static_cast<double>(angleA)), k = cos(static_cast<double>(angleA));
  const ets_Float3DVec center = centerA;
  for (int32 i = 0; i < sizeE; ++i) {
    // Both offsets are taken before either coordinate is written, since the line for z still needs
    // the old y. The other two rotations depend on the same order. The angle is in radians, and a
    // positive quarter turn takes +y to +z.
    float dy = data[i].y - center.y, dz = data[i].z - center.z;
    data[i].y = static_cast<float>(center.y + k * dy - s * dz);
    data[i].z = static_cast<float>(center.z + s * dy + k * dz);
  }
  return *this;
}

ege_Cluster3D& ege_Cluster3D::rotateY(float angleA, const ets_Float3DVec& centerA) {
  double s = sin(static_cast<double>(angleA)), k = cos(static_cast<double>(angleA));
  const ets_Float3DVec center = centerA;
  for (int32 i = 0; i < sizeE; ++i) {
    float dx = data[i].x - center.x, dz = data[i].z - center.z;
    // The signs of the sine differ from those in rotateX() and rotateZ(): here a positive quarter
    // turn takes +z to +x, and +x to -z.
    data[i].x = static_cast<float>(center.x + k * dx + s * dz);
    data[i].z = static_cast<float>(center.z - s * dx + k * dz);
  }
  return *this;
}

ege_Cluster3D& ege_Cluster3D::rotateZ(float angleA, const ets_Float3DVec& centerA) {
  double s = sin(static_cast<double>(angleA)), k = cos(static_cast<double>(angleA));
  const ets_Float3DVec center = centerA;
  for (int32 i = 0; i < sizeE; ++i) {
    float dx = data[i].x - center.x, dy = data[i].y - center.y;
    // A positive quarter turn takes +x to +y.
    data[i].x = static_cast<float>(center.x + k * dx - s * dy);
    data[i].y = static_cast<float>(center.y + s * dx + k * dy);
  }
  return *this;
}

ege_Object3D& ege_Cluster3D::transform(const ets_VectorMap3D& mapA) {
  // The same element is source and target, so map() has to be done with its input before it
  // overwrites it.
  for (int32 i = 0; i < sizeE; ++i) mapA.map(data[i], data[i]);
  return *this;
}

void ege_Cluster3D::paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const {
  ege_internal::paintPoints(*this, graphicsA, xA, yA);
}
