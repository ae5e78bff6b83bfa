// ets_IntPolygon, the closed polygon with integer corners: an
// ets_Int2DVecArr whose points are the vertices in order (vertex n - 1 joins
// vertex 0). Its stream forms are the array's under its own tag. The class
// table creates it by class id, on purpose, like every object of the
// library: clone() and stored forms that name it rely on that. Sums and
// differences of coordinates wrap; float-to-int conversions saturate and
// give 0 for NaN. A float array or polygon is taken by the typed assignment
// below (truncating); the assignment from an object accepts integer arrays
// only.
#ifndef KERNEL_COMMON_SRC_TENSOR_INTPOLYGON_H_
#define KERNEL_COMMON_SRC_TENSOR_INTPOLYGON_H_

#include "Kernel/common/src/Basic/tmpllist.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/Tensor/rect.h"

class ets_IntPolygon : public ets_Int2DVecArr {
 public:
  ets_IntPolygon() {}
  ets_IntPolygon(const ets_IntPolygon& polygonA) = default;
  explicit ets_IntPolygon(const ets_Int2DVecArr& arrA) { operator=(arrA); }
  explicit ets_IntPolygon(const ert_TmplArr<ets_Float2DVec>& arrA) { operator=(arrA); }
  explicit ets_IntPolygon(const ets_Float2DVecArr& arrA) { operator=(arrA); }
  explicit ets_IntPolygon(const ets_IntRect& rectA) { operator=(rectA); }
  explicit ets_IntPolygon(const ets_FloatRect& rectA) { operator=(rectA); }
  ~ets_IntPolygon() override {}

  using ets_Int2DVecArr::operator=;
  ets_IntPolygon& operator=(const ets_IntPolygon& polygonA) = default;
  ets_IntPolygon& operator=(const ets_Int2DVecArr& arrA) {
    ert_TmplArr<ets_Int2DVec>::operator=(arrA);
    return *this;
  }
  // Each coordinate truncated toward zero. Named here because a float
  // array is both an array of float vectors and an object, which would
  // make the two inherited assignments match it equally.
  ets_IntPolygon& operator=(const ets_Float2DVecArr& arrA) {
    ets_Int2DVecArr::operator=(static_cast<const ert_TmplArr<ets_Float2DVec>&>(arrA));
    return *this;
  }
  // The corners (min.x, min.y), (max.x, min.y), (max.x, max.y), (min.x, max.y)
  // as stored; float corners truncated toward zero.
  ets_IntPolygon& operator=(const ets_IntRect& rectA);
  ets_IntPolygon& operator=(const ets_FloatRect& rectA);
  const ebs_ClassId& classId() const override;

  // Parity of the edges crossed by the ray from the point towards +x: an
  // edge holds its start vertex but not its end; horizontal edges never count.
  bool isInside(int32 xA, int32 yA) const;
  ets_IntPolygon& translate(const ets_Int2DVec& offsetA);
  // srcA (which may be this polygon) mapped from rectA's frame onto
  // [0, widthA] x [0, heightA], and back.
  ets_IntPolygon& assignScaled(const ets_IntPolygon& srcA, const ets_IntRect& rectA, int32 widthA, int32 heightA);
  ets_IntPolygon& assignInvScaled(const ets_IntPolygon& srcA, const ets_IntRect& rectA, int32 widthA, int32 heightA);

  // Removes the cheapest vertex while its cost is at most thresholdA (never
  // below 2 vertices); only the two neighbours' costs change per removal.
  void reduce(float thresholdA);
  // About twice the vertex's distance from the line through its neighbours;
  // 0 when it coincides with a neighbour, 2 pi at the tip of a spike.
  float vertexCost(const ert_TmplList<ets_Int2DVec>& listA, int32 indexA) const;
  // The first position of the smallest value; an empty list raises ert_RangeError.
  int32 indexSmallest(const ert_TmplList<float>& floatListA) const;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_INTPOLYGON_H_
