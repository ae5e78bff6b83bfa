#include "Kernel/common/src/Geometry/ballcluster2d.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kBallClusterVersion = 100;

const ebs_ClassId& ballClass() { return ege_classIdOf(ege_CID_BallCluster2D); }

bool isBall(const ebs_Object& objectA) { return objectA.classId().isA(ballClass()); }

// Clears an array's fitMemory flag while the radii are resized step by step
// and restores it afterwards: an exact-fit reallocation in between would
// drop the radii being kept.
class KeepBlock {
 public:
  explicit KeepBlock(ets_FloatVec& arrA) : flag_(arrA.fitMemory), saved_(arrA.fitMemory) { flag_ = false; }
  ~KeepBlock() { flag_ = saved_; }
  KeepBlock(const KeepBlock&) = delete;
  KeepBlock& operator=(const KeepBlock&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

// Room for capacityA radii, keeping the ones held.
void reserveRadii(ets_FloatVec& radiiA, int32 capacityA) {
  if (capacityA <= radiiA.allocatedSize) return;
  KeepBlock keep(radiiA);
  ets_FloatVec kept(radiiA);
  radiiA.ert_TmplArr<float>::free();
  radiiA.ert_TmplArr<float>::size(capacityA);
  for (int32 i = 0; i < kept.size(); ++i) radiiA[i] = kept[i];
  radiiA.ert_TmplArr<float>::size(kept.size());
}

// The mean of two factors: half their float sum, or the sum of their
// halves where the sum of finite factors overflows (3e38 and 3e38 gave an
// infinite mean, and every radius infinite).
float meanOf(float aA, float bA) {
  float sum = aA + bA;
  if (std::isfinite(sum) || !std::isfinite(aA) || !std::isfinite(bA)) return 0.5f * sum;
  return 0.5f * aA + 0.5f * bA;
}

// The ratio of a side to a section's width (or, invertedA, the width to
// the side), ratioA as float arithmetic gives it. A section whose finite
// corners lie further apart than the float range had an infinite float
// width: every radius became 0 (or infinite), as the points' own rescale
// no longer does. Its width is taken in double there.
float wideRatio(float ratioA, float minA, float maxA, float sideA, bool invertedA) {
  const double width = static_cast<double>(maxA) - minA;
  if (std::isfinite(maxA - minA) || !std::isfinite(width)) return ratioA;
  return static_cast<float>(invertedA ? width / sideA : sideA / width);
}

}  // namespace

ege_BallCluster2D::ege_BallCluster2D(const ege_BallCluster2D& clusterA)
    : ert_RefCounted(), ege_Cluster2D() {
  operator=(clusterA);
}

ege_BallCluster2D::ege_BallCluster2D(const ege_Cluster2D& clusterA) {
  operator=(static_cast<const ebs_Object&>(clusterA));
}

ege_BallCluster2D::ege_BallCluster2D(const char* fileNameA) { load(fileNameA); }

ebs_Object& ege_BallCluster2D::operator=(const ebs_Object& objectA) {
  if (isBall(objectA)) {
    operator=(static_cast<const ege_BallCluster2D&>(objectA));
    return *this;
  }
  if (objectA.classId().isA(ege_classIdOf(ege_CID_Cluster2D))) {
    operator=(static_cast<const ege_Cluster2D&>(objectA));
    return *this;
  }
  throw ert_Error("ebs_Object& ege_BallCluster2D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' "
                  "into '%s&'",
                  objectA.classId().name, "ege_BallCluster2D");
}

ege_BallCluster2D& ege_BallCluster2D::operator=(const ege_BallCluster2D& clusterA) {
  if (&clusterA == this) return *this;
  // Points first: their sizing may reset radii, which the copy then
  // replaces, so the copy holds the source's radii as they are.
  ege_Cluster2D::operator=(static_cast<const ege_Cluster2D&>(clusterA));
  radiusArrE = clusterA.radiusArrE;
  return *this;
}

ege_Cluster2D& ege_BallCluster2D::operator=(const ege_Cluster2D& clusterA) {
  if (isBall(clusterA)) return operator=(static_cast<const ege_BallCluster2D&>(clusterA));
  // The virtual size sizes the radii: zero when the array grows, kept
  // within its block.
  ege_Cluster2D::operator=(clusterA);
  return *this;
}

const ebs_ClassId& ege_BallCluster2D::classId() const { return ballClass(); }

esm_OutStream& ege_BallCluster2D::write(esm_OutStream& outA) const {
  bool text = outA.ioType() == esm_IO_ASCII;
  ege_Cluster2D::write(outA);
  if (text) outA.write("ege_BallCluster2D version = ");
  ebs_Version(kBallClusterVersion).write(outA);
  if (text) {
    outA.newLine();
    outA.write("radius arr = ");
  }
  radiusArrE.write(outA);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& ege_BallCluster2D::read(esm_InStream& inA) {
  free();
  ege_Cluster2D::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("ege_BallCluster2D version =");
  ebs_Version(inA, ebs_Version(kBallClusterVersion), ballClass());
  if (text) inA.expect("radius arr =");
  // The stored count stands, whatever the point count.
  radiusArrE.read(inA);
  return inA;
}

void ege_BallCluster2D::free() {
  ege_Cluster2D::free();
  radiusArrE.free();
}

void ege_BallCluster2D::size(int32 sizeA) {
  ege_Cluster2D::size(sizeA);  // a negative size raises before the radii change
  bool reallocates = sizeA > radiusArrE.allocatedSize || (sizeA != radiusArrE.allocatedSize && radiusArrE.fitMemory);
  radiusArrE.ert_TmplArr<float>::size(sizeA);
  if (reallocates) radiusArrE.fill(0.0f);
}

ege_Cluster2D& ege_BallCluster2D::add(const ets_Float2DVec& pointA) { return add(pointA, 0.0f); }

ege_BallCluster2D& ege_BallCluster2D::add(const ets_Float2DVec& pointA, float radiusA) {
  int32 n = sizeE;
  if (radiusArrE.size() == radiusArrE.allocatedSize) {
    radiusArrE.fitMemory = false;
    reserveRadii(radiusArrE, radiusArrE.size() == 0 ? 1 : 2 * radiusArrE.size());
  }
  KeepBlock keep(radiusArrE);
  // A stored cluster may hold fewer radii than points.
  reserveRadii(radiusArrE, n + 1);
  radiusArrE.ert_TmplArr<float>::size(n + 1);
  radiusArrE[n] = radiusA;
  ege_Cluster2D::add(pointA);
  return *this;
}

ege_Cluster2D& ege_BallCluster2D::add(const ege_Cluster2D& clusterA) {
  if (&clusterA == this) {
    ege_BallCluster2D snapshot(*this);
    return add(snapshot);
  }
  // A view of this cluster's own points, or a ball view of its radii: the
  // growth below freed the blocks the view still read. It is added from a
  // copy, as the cluster itself is.
  const bool ball = isBall(clusterA);
  const ets_FloatVec* viewRadii = ball ? &static_cast<const ege_BallCluster2D&>(clusterA).radiusArrE : nullptr;
  if (holdsPartOf(clusterA) || (viewRadii != nullptr && radiusArrE.holdsPartOf(*viewRadii))) {
    if (ball) {
      const ege_BallCluster2D snapshot(static_cast<const ege_BallCluster2D&>(clusterA));
      return add(static_cast<const ege_Cluster2D&>(snapshot));
    }
    const ege_Cluster2D snapshot(clusterA);
    return add(snapshot);
  }
  int32 n = sizeE;
  int32 m = clusterA.size();
  int64 total = static_cast<int64>(n) + m;
  if (total > INT32_MAX) {
    throw ert_RangeError("ege_Cluster2D& ege_BallCluster2D::add( const ege_Cluster2D& clusterA ): point count %lli out "
                         "of range",
                         total);
  }
  const ets_FloatVec* radii = isBall(clusterA) ? &static_cast<const ege_BallCluster2D&>(clusterA).radiusArrE : nullptr;
  KeepBlock keep(radiusArrE);
  reserveRadii(radiusArrE, static_cast<int32>(total));
  radiusArrE.ert_TmplArr<float>::size(static_cast<int32>(total));
  for (int32 i = 0; i < m; ++i) {
    // A stored ball cluster may hold fewer radii than points.
    radiusArrE[n + i] = radii != nullptr && i < radii->size() ? (*radii)[i] : 0.0f;
  }
  reserveKeeping(static_cast<int32>(total));
  // The plain append: each step sizes the radii within the block just
  // filled, so the radii set above stay.
  for (int32 i = 0; i < m; ++i) ege_Cluster2D::add(clusterA[i]);
  return *this;
}

ets_Float2DVec& ege_BallCluster2D::copyPoint(int32 indexA, const ege_Cluster2D& clusterA, int32 indexOfA) {
  ets_Float2DVec& point = ege_Cluster2D::copyPoint(indexA, clusterA, indexOfA);  // checks both indices
  if (isBall(clusterA)) {
    const ets_FloatVec& radii = static_cast<const ege_BallCluster2D&>(clusterA).radiusArrE;
    float radius = indexOfA < radii.size() ? radii[indexOfA] : 0.0f;
    if (indexA >= radiusArrE.size()) {
      // A stored cluster may hold fewer radii than points: the missing
      // ones become 0 before this one is set.
      KeepBlock keep(radiusArrE);
      int32 held = radiusArrE.size();
      reserveRadii(radiusArrE, sizeE);
      radiusArrE.ert_TmplArr<float>::size(sizeE);
      for (int32 i = held; i < sizeE; ++i) radiusArrE[i] = 0.0f;
    }
    radiusArrE[indexA] = radius;
  }
  return point;
}

void ege_BallCluster2D::multiplyRadii(float factorA) {
  for (int32 i = 0; i < radiusArrE.size(); ++i) radiusArrE[i] = radiusArrE[i] * factorA;
}

ege_Object2D& ege_BallCluster2D::scale(float factorA, const ets_Float2DVec& centerA) {
  multiplyRadii(factorA);
  return ege_Cluster2D::scale(factorA, centerA);
}

ege_BallCluster2D& ege_BallCluster2D::scale(float factorA) {
  scale(factorA, center());
  return *this;
}

ege_Object2D& ege_BallCluster2D::rescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA,
                                         float tgtWidthA, float tgtHeightA) {
  float w = sectionA.vecMax.x - sectionA.vecMin.x;
  float h = sectionA.vecMax.y - sectionA.vecMin.y;
  multiplyRadii(meanOf(wideRatio(tgtWidthA / w, sectionA.vecMin.x, sectionA.vecMax.x, tgtWidthA, false),
                       wideRatio(tgtHeightA / h, sectionA.vecMin.y, sectionA.vecMax.y, tgtHeightA, false)));
  return ege_Cluster2D::rescale(object2DA, sectionA, tgtWidthA, tgtHeightA);
}

ege_Object2D& ege_BallCluster2D::invRescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA,
                                            float srcWidthA, float srcHeightA) {
  float w = sectionA.vecMax.x - sectionA.vecMin.x;
  float h = sectionA.vecMax.y - sectionA.vecMin.y;
  multiplyRadii(meanOf(wideRatio(w / srcWidthA, sectionA.vecMin.x, sectionA.vecMax.x, srcWidthA, true),
                       wideRatio(h / srcHeightA, sectionA.vecMin.y, sectionA.vecMax.y, srcHeightA, true)));
  return ege_Cluster2D::invRescale(object2DA, sectionA, srcWidthA, srcHeightA);
}

ege_Object2D& ege_BallCluster2D::transform(const ets_VectorMap2D& mapA) {
  const ets_Float2DMat* mat = nullptr;
  if (mapA.classId().isA(ets_classIdOf(ets_CID_Float2DAlt))) {
    mat = &static_cast<const ets_Float2DAlt&>(mapA).mat;
  } else if (mapA.classId().isA(ets_classIdOf(ets_CID_Float2DMat))) {
    mat = &static_cast<const ets_Float2DMat&>(mapA);
  }
  if (mat != nullptr) {
    float determinant = mat->det();
    bool finite = std::isfinite(mat->xx) && std::isfinite(mat->xy) && std::isfinite(mat->yx) && std::isfinite(mat->yy);
    if (std::isnormal(determinant) || !finite) {
      // A mirroring map has a negative determinant but scales areas all the
      // same; its root would turn every radius into NaN.
      multiplyRadii(static_cast<float>(std::sqrt(std::fabs(static_cast<double>(determinant)))));
    } else {
      // Finite elements whose float determinant overflowed or underflowed
      // (diag(1e20, 1e20) made every radius infinite, diag(1e-23, 1e-23)
      // every radius 0): the determinant of floats is exact enough in
      // double, and so is each radius times its root, which a float factor
      // could not hold at the ends of the range.
      double root = std::sqrt(std::fabs(static_cast<double>(mat->xx) * mat->yy - static_cast<double>(mat->xy) * mat->yx));
      for (int32 i = 0; i < radiusArrE.size(); ++i) {
        double radius = radiusArrE[i] * root;
        radiusArrE[i] = static_cast<float>(std::fabs(radius) > FLT_MAX ? std::copysign(HUGE_VAL, radius) : radius);
      }
    }
  }
  return ege_Cluster2D::transform(mapA);
}

void ege_BallCluster2D::paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const {
  egr_GraphicsPtr surface;
  surface = graphicsA.clone();
  surface->setColor(0, 255, 0);
  for (int32 i = 0; i < sizeE; ++i) {
    // Saturating conversions; the offset wraps like any int32 sum.
    int32 x = ebs_truncToInt32(floor(static_cast<double>(data[i].x) + 0.5));
    int32 y = ebs_truncToInt32(floor(static_cast<double>(data[i].y) + 0.5));
    surface->drawCircle(static_cast<int32>(static_cast<uint32>(x) + static_cast<uint32>(xA)),
                        static_cast<int32>(static_cast<uint32>(y) + static_cast<uint32>(yA)),
                        ebs_truncToInt32(radiusOf(i)));
  }
}

ets_FloatRect ege_BallCluster2D::ballBox(int32 indexA) const {
  // An index outside the points would read beyond the point block.
  if (indexA < 0 || indexA >= sizeE) {
    throw ert_RangeError("ets_FloatRect ege_BallCluster2D::ballBox( int32 indexA ) const: index %i outside the %i points",
                         indexA, sizeE);
  }
  float r = radiusOf(indexA);
  const ets_Float2DVec& c = data[indexA];
  return ets_FloatRect(c.x - r, c.y - r, c.x + r, c.y + r);
}

float ege_BallCluster2D::radiusOf(int32 indexA) const {
  // A negative index read before the radii.
  if (indexA < 0) {
    throw ert_RangeError("float ege_BallCluster2D::radiusOf( int32 indexA ) const: index %i is negative", indexA);
  }
  return indexA < radiusArrE.size() ? radiusArrE[indexA] : 0.0f;
}
