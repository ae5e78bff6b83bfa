// ets_FloatPolygon, the closed polygon with float corners: an
// ets_Float2DVecArr whose points are the vertices in order (vertex n - 1
// joins vertex 0). Geometry of the outline (inside test, signed area,
// perimeter, mean of the vertices, bounding box, point along the outline) and
// assignments of transformed copies of a source polygon, which may be this
// polygon itself. Its stream forms are the array's under its own tag. The
// class table creates it by class id, on purpose, like every object of
// the library: clone() and stored forms that name it rely on that.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOATPOLYGON_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOATPOLYGON_H_

#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/pointmap.h"
#include "Kernel/common/src/Tensor/rect.h"

class ets_FloatPolygon : public ets_Float2DVecArr {
 public:
  ets_FloatPolygon() {}
  ets_FloatPolygon(const ets_FloatPolygon& polygonA) = default;
  explicit ets_FloatPolygon(const ets_Float2DVecArr& arrA) { operator=(arrA); }
  explicit ets_FloatPolygon(const ets_Int2DVecArr& arrA) { operator=(arrA); }
  explicit ets_FloatPolygon(const ets_FloatRect& rectA) { operator=(rectA); }
  explicit ets_FloatPolygon(const ets_IntRect& rectA) { operator=(rectA); }
  ~ets_FloatPolygon() override {}

  using ets_Float2DVecArr::operator=;
  ets_FloatPolygon& operator=(const ets_FloatPolygon& polygonA) = default;
  ets_FloatPolygon& operator=(const ets_Float2DVecArr& arrA) {
    ert_TmplArr<ets_Float2DVec>::operator=(arrA);
    return *this;
  }
  ets_FloatPolygon& operator=(const ets_Int2DVecArr& arrA) {
    ets_Float2DVecArr::operator=(static_cast<const ert_TmplArr<ets_Int2DVec>&>(arrA));
    return *this;
  }
  // The corners (min.x, min.y), (max.x, min.y), (max.x, max.y), (min.x, max.y)
  // as stored, not reordered.
  ets_FloatPolygon& operator=(const ets_FloatRect& rectA);
  ets_FloatPolygon& operator=(const ets_IntRect& rectA);
  const ebs_ClassId& classId() const override;

  // Parity of the edges crossed by the ray from the point towards +x: an
  // edge holds its start vertex but not its end; horizontal edges never count.
  bool isInside(float xA, float yA) const;
  // Positive when the vertices run counter-clockwise with y up; 0 below 3 vertices.
  float area() const;
  float perimeter() const;
  // The mean of the vertices (not the area's centroid); (0, 0) when empty.
  ets_Float2DVec center() const;
  // The inverted box of the largest floats when empty.
  ets_FloatRect boundingBox() const;
  // The point lengthA along the outline from vertex 0; negative lengths lie
  // on the line of edge 0 before vertex 0. A walk that rounding (or a zero
  // perimeter) carries past the closing edge ends at vertex 0, where the
  // outline closes. No vertex raises ert_RangeError.
  ets_Float2DVec pointAt(float lengthA) const;

  ets_FloatPolygon& transform(const ets_VectorMap2D& mapA);
  ets_FloatPolygon& translate(const ets_Float2DVec& offsetA, const ets_FloatPolygon& srcA);
  ets_FloatPolygon& stretchX(const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA, float factorA);
  ets_FloatPolygon& stretchY(const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA, float factorA);
  ets_FloatPolygon& scale(const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA, float factorA);
  // Counter-clockwise by angleA radians with y up.
  ets_FloatPolygon& rotate(const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA, float angleA);
  // srcA mapped from rectA's frame onto [0, widthA] x [0, heightA], and back.
  ets_FloatPolygon& assignScaled(const ets_FloatPolygon& srcA, const ets_FloatRect& rectA, int32 widthA,
                                 int32 heightA);
  ets_FloatPolygon& assignInvScaled(const ets_FloatPolygon& srcA, const ets_FloatRect& rectA, int32 widthA,
                                    int32 heightA);

 private:
  // One coordinate of every vertex stretched about the centre's.
  ets_FloatPolygon& stretch(float ets_Float2DVec::*axisA, const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA,
                            float factorA);
};

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOATPOLYGON_H_
