// ets_VectorMap, the abstract map of one ets_FloatVec to another: dense and
// sparse matrices, affine maps, normalisers and chains present themselves
// through it. No data; equality holds against any vector map, whatever its
// class and contents; the stream part is the class tag only. A concrete map
// supplies the two-argument map (sizing the output) and forwards the typed
// base assignment to its own class-checked object assignment.
#ifndef KERNEL_COMMON_SRC_TENSOR_VECTORMAP_H_
#define KERNEL_COMMON_SRC_TENSOR_VECTORMAP_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class ets_VectorMap : public ebs_Object {
 public:
  ets_VectorMap() {}
  ets_VectorMap(const ets_VectorMap& mapA) : ert_RefCounted(), ebs_Object(mapA) {}
  ~ets_VectorMap() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // Copies nothing.
  virtual ets_VectorMap& operator=(const ets_VectorMap& mapA);
  virtual ets_FloatVec map(const ets_FloatVec& inVecA) const;
  virtual const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const = 0;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_VECTORMAP_H_
