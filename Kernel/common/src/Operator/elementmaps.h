// Vector maps that keep the elements apart: scaling by a stored factor,
// adding a stored vector (empty adds nothing; an empty input gives the
// vector; other sizes that differ raise the vector's size error), and
// copying a run of elements (offs, size; size -1 runs to the end). A run
// that does not lie inside the input raises before the output is touched.
// Input and output may be one vector. Stored forms: the class line with
// 1.00, then one key line a field ("factor = ", "vec = ", "offs = " and
// "size = "). Const in use.
#ifndef KERNEL_COMMON_SRC_OPERATOR_ELEMENTMAPS_H_
#define KERNEL_COMMON_SRC_OPERATOR_ELEMENTMAPS_H_

#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vop_ScaleVecMap : public ets_VectorMap {
 public:
  vop_ScaleVecMap() {}
  explicit vop_ScaleVecMap(float factorA) : factorE(factorA) {}
  VOP_COMMON_DECLARATIONS(vop_ScaleVecMap, ets_VectorMap);
  ~vop_ScaleVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_ScaleVecMap& operator=(const vop_ScaleVecMap& mapA);

  float factor() const { return factorE; }

 private:
  float factorE = 1.0f;
};

class vop_AddVecMap : public ets_VectorMap {
 public:
  vop_AddVecMap() {}
  explicit vop_AddVecMap(const ets_FloatVec& vecA) : vecE(vecA) {}
  VOP_COMMON_DECLARATIONS(vop_AddVecMap, ets_VectorMap);
  ~vop_AddVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_AddVecMap& operator=(const vop_AddVecMap& mapA);

  const ets_FloatVec& vec() const { return vecE; }

 private:
  ets_FloatVec vecE;
};

class vop_SubVecMap : public ets_VectorMap {
 public:
  vop_SubVecMap() {}
  vop_SubVecMap(int32 offsA, int32 sizeA) : offsE(offsA), sizeE(sizeA) {}
  VOP_COMMON_DECLARATIONS(vop_SubVecMap, ets_VectorMap);
  ~vop_SubVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_SubVecMap& operator=(const vop_SubVecMap& mapA);

  int32 offs() const { return offsE; }
  int32 size() const { return sizeE; }

 private:
  int32 offsE = 0;
  int32 sizeE = -1;
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_ELEMENTMAPS_H_
