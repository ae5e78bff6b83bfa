// The composite vector maps: ets_VectorMapArr chains maps of float vectors,
// ets_VectorMap2DArr maps of 2-D points. Each owns (a clone of) one object
// collection and applies its elements in order, the first element first; an
// empty composite, or one with an empty collection, returns a copy of its
// input. Only a collection whose every element holds a map of the right
// kind is taken (from a stream, by assignment, after collectivate): other
// content raises ert_Error and an assignment or read leaves the composite as
// it was. Equality is the map bases' class test; stored as version 1.00
// with "map arr ref =" and the reference's own form.
#ifndef KERNEL_COMMON_SRC_TENSOR_VECTORMAPARR_H_
#define KERNEL_COMMON_SRC_TENSOR_VECTORMAPARR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/pointmap.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class ets_VectorMapArr : public ets_VectorMap {
 public:
  ets_VectorMapArr() {}
  ets_VectorMapArr(const ets_VectorMapArr& arrA);
  explicit ets_VectorMapArr(const ebs_Object& objectA);
  ~ets_VectorMapArr() override {}

  virtual ets_VectorMapArr& operator=(const ets_VectorMapArr& arrA);
  // Composites, and collections of vector maps (cloned).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_VectorMap& operator=(const ets_VectorMap& mapA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void free() override { mapArrRefE.release(); }

  using ets_VectorMap::map;
  // An element's error passes through; outVecA then holds the steps before.
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;

  const ebs_ObjectRef& mapArrRef() const { return mapArrRefE; }

 private:
  ebs_ObjectRef mapArrRefE;
};

class ets_VectorMap2DArr : public ets_VectorMap2D {
 public:
  ets_VectorMap2DArr() {}
  ets_VectorMap2DArr(const ets_VectorMap2DArr& arrA);
  explicit ets_VectorMap2DArr(const ebs_Object& objectA);
  ~ets_VectorMap2DArr() override {}

  virtual ets_VectorMap2DArr& operator=(const ets_VectorMap2DArr& arrA);
  // Composites, and collections of 2-D maps (cloned).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_VectorMap2D& operator=(const ets_VectorMap2D& mapA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void free() override { mapArrRefE.release(); }

  using ets_VectorMap2D::map;
  const ets_VectorMap2D& map(const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA) const override;

  const ebs_ObjectRef& mapArrRef() const { return mapArrRefE; }

 private:
  ebs_ObjectRef mapArrRefE;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_VECTORMAPARR_H_
