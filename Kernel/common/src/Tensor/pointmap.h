// The abstract point maps: ets_VectorMap2D maps one ets_Float2DVec to
// another, ets_VectorMap3D one ets_Float3DVec to another. They hold no data;
// a concrete map supplies the two-argument map and gets operator* and the
// by-value map from it. Their equality compares class numbers only, their
// stream part is the class tag only. Assigning an object of an unrelated
// class raises the bases' "cannot convert" error and changes nothing.
#ifndef KERNEL_COMMON_SRC_TENSOR_POINTMAP_H_
#define KERNEL_COMMON_SRC_TENSOR_POINTMAP_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ets_VectorMap2D : public ebs_Object {
 public:
  ets_VectorMap2D() {}
  ets_VectorMap2D(const ets_VectorMap2D& mapA) : ert_RefCounted(), ebs_Object(mapA) {}
  ~ets_VectorMap2D() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // Copies nothing; concrete maps forward it to their own class check.
  virtual ets_VectorMap2D& operator=(const ets_VectorMap2D& mapA);
  virtual ets_Float2DVec operator*(const ets_Float2DVec& vecA) const { return map(vecA); }
  virtual ets_Float2DVec map(const ets_Float2DVec& vecA) const;
  virtual const ets_VectorMap2D& map(const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA) const = 0;
};

class ets_VectorMap3D : public ebs_Object {
 public:
  ets_VectorMap3D() {}
  ets_VectorMap3D(const ets_VectorMap3D& mapA) : ert_RefCounted(), ebs_Object(mapA) {}
  ~ets_VectorMap3D() override {}

  // Not virtual: the derived copy assignments call it for their base part.
  ets_VectorMap3D& operator=(const ets_VectorMap3D&) { return *this; }

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  virtual ets_Float3DVec operator*(const ets_Float3DVec& vecA) const { return map(vecA); }
  // A slot of the interface in its own right (between operator* and map),
  // which derived maps rely on; no map of the library fills it.
  virtual ets_Float3DVec operator()(const ets_Float3DVec& vecA) const { return map(vecA); }
  virtual ets_Float3DVec map(const ets_Float3DVec& vecA) const;
  virtual const ets_VectorMap3D& map(const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA) const = 0;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_POINTMAP_H_
