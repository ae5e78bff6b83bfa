// What the 2-D and 3-D clusters share: checks of counts, indices and paired
// sizes (ert_RangeError before anything changes), growth that keeps the
// points, appending, selection and the point list of the stream form. The
// cluster's own virtual size/add/free are called where a derived class must
// see the change of the point count.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_CLUSTER_INTERNAL_H_
#define KERNEL_COMMON_SRC_GEOMETRY_CLUSTER_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>

namespace ege_internal {

// Point counts derived from two numbers (grids, appends) must stay int32.
inline int32 checkedCount(int64 countA, const char* sigA) {
  if (countA < 0 || countA > INT32_MAX) throw ert_RangeError("%s: point count %lli out of range", sigA, countA);
  return static_cast<int32>(countA);
}

// A partner with fewer entries than the cluster's points would be read
// beyond its end; more entries are fine.
inline void checkPaired(int32 ownA, int32 otherA, const char* sigA) {
  if (otherA < ownA) {
    throw ert_RangeError("%s: the other holds %i entries, fewer than the cluster's %i points", sigA, otherA, ownA);
  }
}

// An index outside the points would read or write beyond the block.
inline void checkIndex(int32 indexA, int32 countA, const char* sigA) {
  if (indexA < 0 || indexA >= countA) {
    throw ert_RangeError("%s: index %i outside the %i points", sigA, indexA, countA);
  }
}

// The coordinates of the points, for the helpers that take each in turn.
inline float ets_Float2DVec::* const kCoords2D[] = {&ets_Float2DVec::x, &ets_Float2DVec::y};
inline float ets_Float3DVec::* const kCoords3D[] = {&ets_Float3DVec::x, &ets_Float3DVec::y, &ets_Float3DVec::z};

// The counts of a grid: a negative one is refused like a product beyond
// int32 (two negative counts made a positive product, and the cluster was
// sized to it with none of its points written: grid( -1, -5, ... ) gave five
// points at the origin).
inline void checkGridCounts(std::initializer_list<int32> countsA, const char* sigA) {
  for (int32 count : countsA) checkedCount(count, sigA);
}

// The mean of finite coordinates always lies in the float range, but their
// float sum need not ((3e38, 3e38) gave a centre at infinity): a coordinate
// whose float mean is not finite is taken again in double. Every other
// cluster keeps the float mean's bits.
template <class Vec, std::size_t kCoordsA>
void redoMeanInDouble(const Vec* pointsA, int32 countA, float Vec::* const (&coordsA)[kCoordsA], Vec& meanA) {
  for (float Vec::* coord : coordsA) {
    if (std::isfinite(meanA.*coord)) continue;
    double sum = 0;
    for (int32 i = 0; i < countA; ++i) sum += pointsA[i].*coord;
    meanA.*coord = static_cast<float>(sum / countA);
  }
}

// The sum of squared distances from centreA, all in double.
template <class Vec, std::size_t kCoordsA>
double squaredSpreadInDouble(const Vec* pointsA, int32 countA, float Vec::* const (&coordsA)[kCoordsA],
                             const Vec& centerA) {
  double sum = 0;
  for (int32 i = 0; i < countA; ++i) {
    for (float Vec::* coord : coordsA) {
      const double d = static_cast<double>(pointsA[i].*coord) - centerA.*coord;
      sum += d * d;
    }
  }
  return sum;
}

// The root-mean-square distance from centreA, all in double; for the
// clusters whose float sum of squares left the float range while the
// radius itself need not (points at +-3e38 have a radius of 3e38).
template <class Vec, std::size_t kCoordsA>
float rmsRadiusInDouble(const Vec* pointsA, int32 countA, float Vec::* const (&coordsA)[kCoordsA],
                        const Vec& centerA) {
  return static_cast<float>(sqrt(squaredSpreadInDouble(pointsA, countA, coordsA, centerA) / countA));
}

// One scatter element, the sum of (a - centre a)(b - centre b) over the
// points, in double and rounded to float once: for an element whose float
// sum left the float range, where products of far points beyond it
// (infinities of both signs) summed to NaN though the element itself may
// be small.
template <class Vec>
float scatterInDouble(const Vec* pointsA, int32 countA, float Vec::* aA, float Vec::* bA, const Vec& centerA) {
  double sum = 0;
  for (int32 i = 0; i < countA; ++i) {
    sum += (static_cast<double>(pointsA[i].*aA) - centerA.*aA) * (static_cast<double>(pointsA[i].*bA) - centerA.*bA);
  }
  return static_cast<float>(sum);
}

// Clears a fitMemory flag for one resize and restores it afterwards.
class FitMemoryOff {
 public:
  explicit FitMemoryOff(bool& flagA) : flag_(flagA), saved_(flagA) { flagA = false; }
  ~FitMemoryOff() { flag_ = saved_; }
  FitMemoryOff(const FitMemoryOff&) = delete;
  FitMemoryOff& operator=(const FitMemoryOff&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// Room for capacityA points, keeping the points held.
template <class Vec>
void reserveKeeping(ert_TmplArr<Vec>& arrA, int32 capacityA) {
  if (capacityA <= arrA.allocatedSize) return;
  Vec* block = ert_TmplArr<Vec>::allocate(capacityA);
  for (int32 i = 0; i < arrA.sizeE; ++i) block[i] = arrA.data[i];
  int32 count = arrA.sizeE;
  arrA.free();
  arrA.data = block;
  arrA.allocatedSize = capacityA;
  arrA.ownData = true;
  arrA.sizeE = count;
}

// The capacity doubles when full (1 when it was 0); the block written into
// is never given up, also with fitMemory set (a resize by one would then
// reallocate and drop every point held).
template <class Cluster, class Vec>
Cluster& appendPoint(Cluster& clusterA, const Vec& pointA) {
  Vec point = pointA;  // may be one of the cluster's own points
  int32 count = clusterA.sizeE;
  if (count == clusterA.allocatedSize) {
    clusterA.fitMemory = false;
    reserveKeeping(clusterA, count == 0 ? 1 : checkedCount(2 * static_cast<int64>(count), "add: doubled capacity"));
  }
  {
    FitMemoryOff keep(clusterA.fitMemory);
    clusterA.size(count + 1);
  }
  clusterA.data[count] = point;
  return clusterA;
}

// A cluster appending itself, or a view of a part of its points (which
// the growth freed under the reading), appends a copy of what it held.
template <class Cluster>
Cluster& appendCluster(Cluster& clusterA, const Cluster& otherA, const char* sigA) {
  if (&otherA == &clusterA || clusterA.holdsPartOf(otherA)) {
    Cluster snapshot(otherA);
    return appendCluster(clusterA, snapshot, sigA);
  }
  reserveKeeping(clusterA, checkedCount(static_cast<int64>(clusterA.sizeE) + otherA.sizeE, sigA));
  for (int32 i = 0; i < otherA.sizeE; ++i) clusterA.add(otherA.data[i]);
  return clusterA;
}

// Every index is checked before the cluster changes; sourceA may be the
// cluster itself or a view of a part of its points (the resize may free
// what is read).
template <class Cluster>
Cluster& selectPoints(Cluster& clusterA, const Cluster& sourceA, const ebs_IntArr& indexArrA, const char* sigA) {
  for (int32 i = 0; i < indexArrA.size(); ++i) checkIndex(indexArrA[i], sourceA.sizeE, sigA);
  if (&sourceA == &clusterA || clusterA.holdsPartOf(sourceA)) {
    Cluster copy(sourceA);
    return selectPoints(clusterA, copy, indexArrA, sigA);
  }
  clusterA.size(indexArrA.size());
  for (int32 i = 0; i < clusterA.sizeE; ++i) clusterA.data[i] = sourceA.data[indexArrA[i]];
  return clusterA;
}

template <class Cluster>
auto& copyOnePoint(Cluster& clusterA, int32 indexA, const Cluster& sourceA, int32 indexOfA, const char* sigA) {
  checkIndex(indexA, clusterA.sizeE, sigA);
  checkIndex(indexOfA, sourceA.sizeE, sigA);
  clusterA.data[indexA] = sourceA.data[indexOfA];
  return clusterA.data[indexA];
}

// Same count and every point equal within the vectors' tolerance.
template <class Cluster>
bool samePoints(const Cluster& aA, const Cluster& bA) {
  if (aA.sizeE != bA.sizeE) return false;
  for (int32 i = 0; i < aA.sizeE; ++i) {
    if (!(aA.data[i] == bA.data[i])) return false;
  }
  return true;
}

// "size = n" and a line a point in text; the count and the raw points in
// binary.
template <class Cluster>
void writePoints(const Cluster& clusterA, esm_OutStream& outA) {
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("size = ");
  outA.write(clusterA.sizeE);
  if (text) outA.newLine();
  for (int32 i = 0; i < clusterA.sizeE; ++i) {
    clusterA.data[i].write(outA);
    if (text) outA.newLine();
  }
}

// The count is checked against the bytes left before anything is
// allocated. Where the stream knows its length, that bounds the count and
// the cluster is sized to it in one block, fitMemory untouched (growing
// point by point doubled the block, 8 for 5 points, and cleared the flag).
// A stream of unknown length bounds nothing: there the block grows with the
// points actually read, fitMemory as it was.
template <class Cluster, class Vec>
void readPoints(Cluster& clusterA, esm_InStream& inA, int32 pointBytesA, const char* sigA) {
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("size =");
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, pointBytesA, sigA);
  if (inA.remaining() >= 0) {
    clusterA.size(count);
    for (int32 i = 0; i < count; ++i) clusterA.data[i].read(inA);
    return;
  }
  FitMemoryOff keep(clusterA.fitMemory);
  for (int32 i = 0; i < count; ++i) {
    Vec point;
    point.read(inA);
    clusterA.add(point);
  }
}

// A green mark of size 2 at every point's x and y rounded to the nearest
// pixel, on a clone of the surface (which shares its target). Coordinates
// saturate to int32; the offset wraps like any int32 sum.
template <class Cluster>
void paintPoints(const Cluster& clusterA, egr_Graphics& graphicsA, int32 xA, int32 yA) {
  egr_GraphicsPtr surface;
  surface = graphicsA.clone();
  surface->setColor(0, 255, 0);
  for (int32 i = 0; i < clusterA.sizeE; ++i) {
    int32 x = ebs_truncToInt32(floor(static_cast<double>(clusterA.data[i].x) + 0.5));
    int32 y = ebs_truncToInt32(floor(static_cast<double>(clusterA.data[i].y) + 0.5));
    surface->drawMark(static_cast<int32>(static_cast<uint32>(x) + static_cast<uint32>(xA)),
                      static_cast<int32>(static_cast<uint32>(y) + static_cast<uint32>(yA)), 2);
  }
}

// The fits of finite points far out, where squares leave the float range,
// take the clusters scaled by powers of two (one for both, or one each with
// the matrix scaled back by their ratio), which keeps every ratio.

inline std::array<float, 2> coordinatesOf(const ets_Float2DVec& pA) { return {pA.x, pA.y}; }
inline std::array<float, 3> coordinatesOf(const ets_Float3DVec& pA) { return {pA.x, pA.y, pA.z}; }

// The largest coordinate magnitude of a point, infinite when one is not
// finite.
template <class Vec>
float magnitudeOf(const Vec& pA) {
  float largest = 0;
  for (float v : coordinatesOf(pA)) {
    if (!std::isfinite(v)) return INFINITY;
    largest = std::max(largest, std::fabs(v));
  }
  return largest;
}

inline ets_Float2DVec scaledPoint(const ets_Float2DVec& pA, int exponentA) {
  return ets_Float2DVec(std::ldexp(pA.x, exponentA), std::ldexp(pA.y, exponentA));
}
inline ets_Float3DVec scaledPoint(const ets_Float3DVec& pA, int exponentA) {
  return ets_Float3DVec(std::ldexp(pA.x, exponentA), std::ldexp(pA.y, exponentA), std::ldexp(pA.z, exponentA));
}

// The largest coordinate magnitude of the points, or -1 when one is not
// finite.
template <class Cluster>
float largestMagnitude(const Cluster& cA) {
  float largest = 0;
  for (int32 i = 0; i < cA.size(); ++i) {
    float m = magnitudeOf(cA.data[i]);
    if (!std::isfinite(m)) return -1;
    largest = std::max(largest, m);
  }
  return largest;
}

// The power of two that brings a cluster's largest magnitude to about 2^20,
// where none of its sums can overflow; 0 for a cluster already there.
inline int ownExponent(float largestA) { return largestA >= 0x1p21f ? std::ilogb(largestA) - 20 : 0; }

// The points multiplied by 2^exponentA: exact while nothing underflows.
template <class Cluster>
Cluster scaledCluster(const Cluster& cA, int exponentA) {
  Cluster result;
  result.size(cA.size());
  for (int32 i = 0; i < cA.size(); ++i) result.data[i] = scaledPoint(cA.data[i], exponentA);
  return result;
}

inline bool allFinite(std::initializer_list<float> valuesA) {
  return std::all_of(valuesA.begin(), valuesA.end(), [](float vA) { return std::isfinite(vA); });
}

}  // namespace ege_internal

#endif  // KERNEL_COMMON_SRC_GEOMETRY_CLUSTER_INTERNAL_H_
