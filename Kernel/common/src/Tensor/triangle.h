// ets_Triangle3D, a triangle of three points in space (the mesh renderer's
// face): corners p1E, p2E, p3E, their XY bounding box, the affine map of the
// XY projection onto another triangle's and an XY inside test. An object of
// the library with version 1.00; the text body is "{ p1 = .. p2 = .. p3 = .. }"
// with the corners in any order, each optional.
#ifndef KERNEL_COMMON_SRC_TENSOR_TRIANGLE_H_
#define KERNEL_COMMON_SRC_TENSOR_TRIANGLE_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/int3dvec.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ets_Triangle3D : public ebs_Object {
 public:
  ets_Triangle3D() {}
  ets_Triangle3D(const ets_Triangle3D& triangleA) : ert_RefCounted(), ebs_Object() { operator=(triangleA); }
  explicit ets_Triangle3D(const ebs_Object& objectA) { operator=(objectA); }
  ~ets_Triangle3D() override {}

  virtual ets_Triangle3D& operator=(const ets_Triangle3D& triangleA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Triangles only, corners within the float vectors' relative tolerance.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // Corners from the points that indexA names; an index outside the array
  // raises ert_RangeError before any corner changes. 2-D points get z = 0.
  ets_Triangle3D& set(const ets_Int3DVec& indexA, const ert_TmplArr<ets_Float3DVec>& pointArrA);
  ets_Triangle3D& set(const ets_Int3DVec& indexA, const ert_TmplArr<ets_Float2DVec>& pointArrA);
  ets_FloatRect boundingBox() const;
  // Carries p1, p2, p3 (XY) onto triangleA's; collinear corners give the
  // zero matrix and triangleA's p1 as translation.
  ets_Float2DAlt alt(const ets_Triangle3D& triangleA) const;
  // 0, 1 or 2: the corner whose angle is closest to a right angle.
  int32 rightAngleCorner() const;
  // Either corner order; points on an edge count by the order's sign.
  bool inside(const ets_Float2DVec& pointA) const;

  ets_Float3DVec p1E;
  ets_Float3DVec p2E;
  ets_Float3DVec p3E;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_TRIANGLE_H_
