// ege_Object2D and ege_Object3D, the abstract roots of the geometry
// library's point sets, and their counted pointers. No data: they fix the
// virtual interface of a geometric object (centre, painting, moving, scaling,
// mapping), the class check of assignment and the first part of the stream
// form (2-D: the class tag only; 3-D: the tag and a version line). The
// library refuses to create either by class id; painting a class that does
// not draw itself raises ert_NotImplementedError.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_OBJECT2D_H_
#define KERNEL_COMMON_SRC_GEOMETRY_OBJECT2D_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Geometry/geometryptr.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Tensor/pointmap.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ege_Object2D : public ebs_Object {
 public:
  ege_Object2D() {}
  ege_Object2D(const ege_Object2D&) : ert_RefCounted(), ebs_Object() {}
  ~ege_Object2D() override {}

  // Copies nothing: derived classes copy their own data.
  ege_Object2D& operator=(const ege_Object2D&) { return *this; }
  // Accepts any 2-D object and changes nothing; other classes raise.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Same class number; no data is compared.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual ets_Float2DVec center() const = 0;
  virtual void paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const;
  virtual void paint(egr_Graphics& graphicsA, const ets_Int2DVec& posA) const { paint(graphicsA, posA.x, posA.y); }
  virtual ege_Object2D& translate(const ets_Float2DVec& offsetA) = 0;
  virtual ege_Object2D& scale(float factorA, const ets_Float2DVec& centerA) = 0;
  virtual ege_Object2D& rotate(float angleA, const ets_Float2DVec& centerA) = 0;
  // This object = object2DA mapped from sectionA onto a tgtWidthA x
  // tgtHeightA frame; invRescale maps back from a srcWidthA x srcHeightA frame.
  virtual ege_Object2D& rescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float tgtWidthA,
                                float tgtHeightA) = 0;
  virtual ege_Object2D& invRescale(const ege_Object2D& object2DA, const ets_FloatRect& sectionA, float srcWidthA,
                                   float srcHeightA) = 0;
  virtual ege_Object2D& transform(const ets_VectorMap2D& mapA) = 0;
};

class ege_Object3D : public ebs_Object {
 public:
  ege_Object3D() {}
  ege_Object3D(const ege_Object3D&) : ert_RefCounted(), ebs_Object() {}
  ~ege_Object3D() override {}

  ege_Object3D& operator=(const ege_Object3D&) { return *this; }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  // The tag, then "ege_Object3D version = 1.00" (binary: int32 100); the
  // reader refuses a version newer than 1.00.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  virtual ets_Float3DVec center() const = 0;
  virtual void paint(egr_Graphics& graphicsA, int32 xA, int32 yA) const;
  virtual void paint(egr_Graphics& graphicsA, const ets_Int2DVec& posA) const { paint(graphicsA, posA.x, posA.y); }
  virtual ege_Object3D& translate(const ets_Float3DVec& offsetA) = 0;
  virtual ege_Object3D& scale(float factorA, const ets_Float3DVec& centerA) = 0;
  virtual ege_Object3D& transform(const ets_VectorMap3D& mapA) = 0;
};

// Both read the class the stream names (any class of the family).
typedef ege_GeometryPtr<ege_Object2D, ege_CID_Object2D, true, true> ege_Object2DPtr;
typedef ege_GeometryPtr<ege_Object3D, ege_CID_Object3D, true, true> ege_Object3DPtr;

#endif  // KERNEL_COMMON_SRC_GEOMETRY_OBJECT2D_H_
