// The quantised-cue library's element-wise vector maps: the identity (stores
// its class tag only), scaling by a stored factor, adding a stored vector
// (empty adds nothing; an empty input gives the vector; other sizes that
// differ raise the vector's size error) and cutting a run of elements (offs,
// size; size -1 runs to the end). Unlike the operator library's run, this
// one is clipped to the input: offs at or past the end gives an empty
// vector, a size beyond the end gives the rest. A stored offs below 0 or a
// size below -1 is read as stored and refused when mapping. Input and output may
// be one vector. The maps keep no working state: any number of threads may
// map through one map, each with its own output.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_ELEMENTMAPS_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_ELEMENTMAPS_H_

#include "Kernel/common/src/QuantizedCue/vqc_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vqc_IdentityVecMap : public ets_VectorMap {
 public:
  vqc_IdentityVecMap() {}
  VQC_COMMON_DECLARATIONS(vqc_IdentityVecMap, ets_VectorMap);
  ~vqc_IdentityVecMap() override {}

  // The class tag alone, as ebs_Object stores it.
  esm_OutStream& write(esm_OutStream& outA) const override { return ebs_Object::write(outA); }
  esm_InStream& read(esm_InStream& inA) override { return ebs_Object::read(inA); }

  ets_FloatVec map(const ets_FloatVec& inVecA) const override { return ets_FloatVec(inVecA); }
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_IdentityVecMap& operator=(const vqc_IdentityVecMap& mapA);
};

class vqc_ScaleVecMap : public ets_VectorMap {
 public:
  vqc_ScaleVecMap() {}
  explicit vqc_ScaleVecMap(float factorA) : factorE(factorA) {}
  VQC_COMMON_DECLARATIONS(vqc_ScaleVecMap, ets_VectorMap);
  ~vqc_ScaleVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_ScaleVecMap& operator=(const vqc_ScaleVecMap& mapA);

  float factorE = 1.0f;
};

class vqc_AddVecMap : public ets_VectorMap {
 public:
  vqc_AddVecMap() {}
  explicit vqc_AddVecMap(const ets_FloatVec& vecA) : vecE(vecA) {}
  VQC_COMMON_DECLARATIONS(vqc_AddVecMap, ets_VectorMap);
  ~vqc_AddVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_AddVecMap& operator=(const vqc_AddVecMap& mapA);

  ets_FloatVec vecE;
};

class vqc_SubVecMap : public ets_VectorMap {
 public:
  vqc_SubVecMap() {}
  vqc_SubVecMap(int32 offsA, int32 sizeA) : offsE(offsA), sizeE(sizeA) {}
  VQC_COMMON_DECLARATIONS(vqc_SubVecMap, ets_VectorMap);
  ~vqc_SubVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vqc_SubVecMap& operator=(const vqc_SubVecMap& mapA);

  int32 offsE = 0;
  int32 sizeE = -1;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_ELEMENTMAPS_H_
