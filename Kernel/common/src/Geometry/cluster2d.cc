#include "Kernel/common/src/Geometry/cluster2d.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/hull.h"

namespace {

const int32 kClusterVersion = 100;

const ebs_ClassId& clusterClass() { return ege_classIdOf(ege_CID_Cluster2D); }

// Point counts derived from two numbers (grids, appends) must stay int32.
int32 checkedCount(int64 countA, const char* sigA) {
  if (countA < 0 || countA > INT32_MAX) throw ert_RangeError("%s: point count %lli out of range", sigA, countA);
  return static_cast<int32>(countA);
}

void checkPaired(int32 ownA, int32 otherA, const char* sigA) {
  if (otherA < ownA) {
    throw ert_RangeError("%s: the other holds %i entries, fewer than the cluster's %i points", sigA, otherA, ownA);
  }
}

void checkIndex(int32 indexA, int32 countA, const char* sigA) {
  if (indexA < 0 || indexA >= countA) {
    throw ert_RangeError("%s: index %i outside the %i points", sigA, indexA, countA);
  }
}

// Half-open, as the float rectangle's own test; NaN is never inside.
bool isInside(const ets_FloatRect& rectA, const ets_Float2DVec& pointA) {
  return rectA.vecMin.x <= pointA.x && pointA.x < rectA.vecMax.x && rectA.vecMin.y <= pointA.y &&
         pointA.y < rectA.vecMax.y;
}

ebs_IntArr& collectIndices(const ege_Cluster2D& clusterA, const ets_FloatRect& rectA, bool insideA,
                           ebs_IntArr& indexArrA) {
  indexArrA.fitMemory = false;
  int32 count = clusterA.size();
  if (count > indexArrA.allocatedSize) indexArrA.size(count);
  int32 written = 0;
  for (int32 i = 0; i < count; ++i) {
    if (isInside(rectA, clusterA[i]) == insideA) indexArrA.data[written++] = i;
  }
  indexArrA.size(written);
  return indexArrA;
}

}  // namespace

// Clears a fitMemory flag for one resize and restores it afterwards.
class ege_Cluster2D::FitMemoryOff {
 public:
  explicit FitMemoryOff(bool& flagA) : flag_(flagA), saved_(flagA) { flagA = false; }
  ~FitMemoryOff() { flag_ = saved_; }
  FitMemoryOff(const FitMemoryOff&) = delete;
  FitMemoryOff& operator=(const FitMemoryOff&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

ege_Cluster2D::ege_Cluster2D(const ege_Cluster2D& clusterA) : ert_RefCounted(), ege_Object2D(), Arr() {
  operator=(clusterA);
}

ege_Cluster2D::ege_Cluster2D(const ebs_Object& objectA) { operator=(objectA); }

ege_Cluster2D::ege_Cluster2D(const ets_Float2DVecArr& arrA) { operator=(arrA); }

ege_Cluster2D::ege_Cluster2D(const char* fileNameA) { load(fileNameA); }

ebs_Object& ege_Cluster2D::operator=(const ebs_Object& objectA) {
  if (objectA.classId().isA(clusterClass())) {
    operator=(static_cast<const ege_Cluster2D&>(objectA));
    return *this;
  }
  throw ert_Error("ebs_Object& ege_Cluster2D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                  "'%s&'",
                  objectA.classId().name, "ege_Cluster2D");
}

ege_Cluster2D& ege_Cluster2D::operator=(const ege_Cluster2D& clusterA) {
  if (this == &clusterA) return *this;
  ege_Object2D::operator=(static_cast<const ege_Object2D&>(clusterA));
  size(clusterA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = clusterA.data[i];
  return *this;
}

ege_Cluster2D& ege_Cluster2D::operator=(const ets_Float2DVecArr& arrA) {
  size(arrA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = arrA[i];
  return *this;
}

bool ege_Cluster2D::operator==(const ebs_Object& objectA) const {
  if (!ege_Object2D::operator==(objectA)) return false;
  const ege_Cluster2D& other = static_cast<const ege_Cluster2D&>(objectA);
  if (other.size() != sizeE) return false;
  for (int32 i = 0; i < sizeE; ++i) {
    if (!(data[i] == other.data[i])) return false;
  }
  return true;
}

const ebs_ClassId& ege_Cluster2D::classId() const { return clusterClass(); }

esm_OutStream& ege_Cluster2D::write(esm_OutStream& outA) const {
  bool text = outA.ioType() == esm_IO_ASCII;
  ege_Object2D::write(outA);
  ebs_Version(kClusterVersion).write(outA);
  if (text) outA.write("size = ");
  outA.write(sizeE);
  if (text) outA.newLine();
  for (int32 i = 0; i < sizeE; ++i) {
    data[i].write(outA);
    if (text) outA.newLine();
  }
  return outA;
}

esm_InStream& ege_Cluster2D::read(esm_InStream& inA) {
  static const char* const kSig = "esm_InStream& ege_Cluster2D::read( esm_InStream& inA )";
  free();
  ege_Object2D::read(inA);
  ebs_Version(inA, ebs_Version(kClusterVersion), clusterClass());
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("size =");
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, 8, kSig);
  if (text) {
    // A text count says nothing about the bytes behind it: the block grows
    // with the points actually read.
    for (int32 i = 0; i < count; ++i) {
      ets_Float2DVec point;
      point.read(inA);
      add(point);
    }
  } else {
    size(count);
    for (int32 i = 0; i < count; ++i) data[i].read(inA);
  }
  return inA;
}

void ege_Cluster2D::size(int32 sizeA) { Arr::size(sizeA); }

void ege_Cluster2D::reserveKeeping(int32 capacityA) {
  if (capacityA <= allocatedSize) return;
  ets_Float2DVec* block = Arr::allocate(capacityA);
  for (int32 i = 0; i < sizeE; ++i) block[i] = data[i];
  int32 count = sizeE;
  Arr::free();
  data = block;
  allocatedSize = capacityA;
  ownData = true;
  sizeE = count;
}

ege_Cluster2D& ege_Cluster2D::add(const ets_Float2DVec& pointA) {
  ets_Float2DVec point = pointA;  // may be one of this cluster's own points
  int32 count = sizeE;
  if (count == allocatedSize) {
    fitMemory = false;
    reserveKeeping(count == 0 ? 1 : checkedCount(2 * static_cast<int64>(count), "ege_Cluster2D::add"));
  }
  {
    // Appending never gives up the block it writes into: with fitMemory set
    // the resize by one would reallocate and drop every point held.
    FitMemoryOff keep(fitMemory);
    size(count + 1);
  }
  data[count] = point;
  return *this;
}

ege_Cluster2D& ege_Cluster2D::add(const ege_Cluster2D& clusterA) {
  if (&clusterA == this) {
    ege_Cluster2D snapshot(*this);
    return add(snapshot);
  }
  int32 total = checkedCount(static_cast<int64>(sizeE) + clusterA.size(),
                             "ege_Cluster2D& ege_Cluster2D::add( const ege_Cluster2D& clusterA )");
  reserveKeeping(total);
  for (int32 i = 0; i < clusterA.size(); ++i) add(clusterA.data[i]);
  return *this;
}

ets_Float2DVec& ege_Cluster2D::copyPoint(int32 indexA, const ege_Cluster2D& clusterA, int32 indexOfA) {
  static const char* const kSig =
      "ets_Float2DVec& ege_Cluster2D::copyPoint( int32 indexA, const ege_Cluster2D& clusterA, int32 indexOfA )";
  checkIndex(indexA, sizeE, kSig);
  checkIndex(indexOfA, clusterA.size(), kSig);
  data[indexA] = clusterA.data[indexOfA];
  return data[indexA];
}

ege_Cluster2D& ege_Cluster2D::select(const ege_Cluster2D& clusterA, const ebs_IntArr& indexArrA) {
  static const char* const kSig =
      "ege_Cluster2D& ege_Cluster2D::select( const ege_Cluster2D& clusterA, const ebs_IntArr& indexArrA )";
  for (int32 i = 0; i < indexArrA.size(); ++i) checkIndex(indexArrA[i], clusterA.size(), kSig);
  if (&clusterA == this) {
    ege_Cluster2D source(*this);
    return select(source, indexArrA);
  }
  size(indexArrA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = clusterA.data[indexArrA[i]];
  return *this;
}

ege_Cluster2D& ege_Cluster2D::grid(int32 xCountA, int32 yCountA, float xStartA, float yStartA, float xStepA,
                                   float yStepA) {
  int32 count = checkedCount(static_cast<int64>(xCountA) * yCountA,
                             "ege_Cluster2D& ege_Cluster2D::grid( int32 xCountA, int32 yCountA, float xStartA, float "
                             "yStartA, float xStepA, float yStepA )");
  free();
  size(count);
  int32 k = 0;
  for (int32 j = 0; j < yCountA; ++j) {
    for (int32 i = 0; i < xCountA; ++i) {
      data[k++] = ets_Float2DVec(static_cast<float>(i) * xStepA + xStartA, static_cast<float>(j) * yStepA + yStartA);
    }
  }
  return *this;
}

ege_Cluster2D& ege_Cluster2D::grid(int32 xCountA, int32 yCountA, const ets_FloatRect& rectA) {
  float xStep = xCountA > 1 ? (rectA.vecMax.x - rectA.vecMin.x) / static_cast<float>(xCountA - 1) : 0.0f;
  float yStep = yCountA > 1 ? (rectA.vecMax.y - rectA.vecMin.y) / static_cast<float>(yCountA - 1) : 0.0f;
  return grid(xCountA, yCountA, rectA.vecMin.x, rectA.vecMin.y, xStep, yStep);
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
  return ets_Float2DVec(sumX * factor, sumY * factor);
}

float ege_Cluster2D::rmsRadius() const {
  if (sizeE <= 1) return 0;
  ets_Float2DVec c = center();
  float sum = 0;
  for (int32 i = 0; i < sizeE; ++i) sum = static_cast<float>(sum + (data[i] - c).norm2());
  return sqrtf(sum / static_cast<float>(sizeE));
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
  return ets_Float2DMat(xx, xy, xy, yy);
}

ets_FloatRect ege_Cluster2D::boundingBox() const {
  if (sizeE == 0) return ets_FloatRect(0, 0, 0, 0);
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

ets_Float2DVecArr ege_Cluster2D::diffArr(const ege_Cluster2D& clusterA) const {
  checkPaired(sizeE, clusterA.size(), "ets_Float2DVecArr ege_Cluster2D::diffArr( const ege_Cluster2D& clusterA ) const");
  ets_Float2DVecArr differences;
  differences.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) differences[i] = data[i] - clusterA.data[i];
  return differences;
}

ets_FloatPolygon ege_Cluster2D::convexHull() const { return ege_convexHull(data, sizeE); }

ege_Object2D& ege_Cluster2D::translate(const ets_Float2DVec& offsetA) {
  if (offsetA.x == 0) return translateY(offsetA.y);
  if (offsetA.y == 0) return translateX(offsetA.x);
  for (int32 i = 0; i < sizeE; ++i) data[i] += offsetA;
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

ege_Object2D& ege_Cluster2D::scale(float factorA, const ets_Float2DVec& centerA) {
  for (int32 i = 0; i < sizeE; ++i) {
    data[i].x = (data[i].x - centerA.x) * factorA + centerA.x;
    data[i].y = (data[i].y - centerA.y) * factorA + centerA.y;
  }
  return *this;
}

ege_Cluster2D& ege_Cluster2D::scaleX(float factorA, const ets_Float2DVec& centerA) {
  for (int32 i = 0; i < sizeE; ++i) data[i].x = (data[i].x - centerA.x) * factorA + centerA.x;
  return *this;
}

ege_Cluster2D& ege_Cluster2D::scaleY(float factorA, const ets_Float2DVec& centerA) {
  for (int32 i = 0; i < sizeE; ++i) data[i].y = (data[i].y - centerA.y) * factorA + centerA.y;
  return *this;
}

ege_Object2D& ege_Cluster2D::rotate(float angleA, const ets_Float2DVec& centerA) {
  double s = sin(static_cast<double>(angleA));
  double k = cos(static_cast<double>(angleA));
  for (int32 i = 0; i < sizeE; ++i) {
    float dx = data[i].x - centerA.x;
    float dy = data[i].y - centerA.y;
    data[i].x = static_cast<float>((k * dx + centerA.x) - s * dy);
    data[i].y = static_cast<float>((s * dx + k * dy) + centerA.y);
  }
  return *this;
}

ege_Object2D& ege_Cluster2D::rescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float tgtWidthA,
                                     float tgtHeightA) {
  if (!object2DA.classId().isA(clusterClass())) {
    throw ert_Error("ege_Cluster2D::rescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 "
                    "tgtWidthA, int32 tgtHeightA ): object2DA '%s' is not an ege_Cluster2D ",
                    object2DA.classId().name);
  }
  const ege_Cluster2D& source = static_cast<const ege_Cluster2D&>(object2DA);
  size(source.size());
  float sx = tgtWidthA / (sectionA.vecMax.x - sectionA.vecMin.x);
  float sy = tgtHeightA / (sectionA.vecMax.y - sectionA.vecMin.y);
  for (int32 i = 0; i < sizeE; ++i) {
    ets_Float2DVec p = source.data[i];
    data[i] = ets_Float2DVec((p.x - sectionA.vecMin.x) * sx, (p.y - sectionA.vecMin.y) * sy);
  }
  return *this;
}

ege_Object2D& ege_Cluster2D::invRescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float srcWidthA,
                                        float srcHeightA) {
  if (!object2DA.classId().isA(clusterClass())) {
    throw ert_Error("ege_Cluster2D::invRescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 "
                    "srcWidthA, int32 srcHeightA ): object2DA '%s' is not an ege_Cluster2D ",
                    object2DA.classId().name);
  }
  const ege_Cluster2D& source = static_cast<const ege_Cluster2D&>(object2DA);
  size(source.size());
  float ix = (sectionA.vecMax.x - sectionA.vecMin.x) / srcWidthA;
  float iy = (sectionA.vecMax.y - sectionA.vecMin.y) / srcHeightA;
  for (int32 i = 0; i < sizeE; ++i) {
    ets_Float2DVec p = source.data[i];
    data[i] = ets_Float2DVec(p.x * ix + sectionA.vecMin.x, p.y * iy + sectionA.vecMin.y);
  }
  return *this;
}

ege_Object2D& ege_Cluster2D::transform(const ets_VectorMap2D& mapA) {
  for (int32 i = 0; i < sizeE; ++i) mapA.map(data[i], data[i]);
  return *this;
}

void ege_Cluster2D::paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const {
  egr_GraphicsPtr surface;
  surface = graphicsA.clone();
  surface->setColor(0, 255, 0);
  for (int32 i = 0; i < sizeE; ++i) {
    // Saturating conversion; the offset wraps like any int32 sum.
    int32 x = ebs_truncToInt32(floor(static_cast<double>(data[i].x) + 0.5));
    int32 y = ebs_truncToInt32(floor(static_cast<double>(data[i].y) + 0.5));
    surface->drawMark(static_cast<int32>(static_cast<uint32>(x) + static_cast<uint32>(xA)),
                      static_cast<int32>(static_cast<uint32>(y) + static_cast<uint32>(yA)), 2);
  }
}
