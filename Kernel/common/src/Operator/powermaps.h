// Vector maps without settings: the quadratic and cubic polynomial
// expansions (1, every element, every product of two and, for the cubic,
// three elements taken once, in the order each element is followed by its
// products with itself and every later one), the identity and the scaling
// to unit Euclidean length (a zero or NaN length leaves the copy). Inputs
// longer than the expansions can count (46339 and 1022 elements) are
// refused before anything is allocated; input and output may be one vector.
// Stored forms: the class line with 1.00, the identity its class tag alone.
// Const in use.
#ifndef KERNEL_COMMON_SRC_OPERATOR_POWERMAPS_H_
#define KERNEL_COMMON_SRC_OPERATOR_POWERMAPS_H_

#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vop_SquVecMap : public ets_VectorMap {
 public:
  static const int32 kMaxInput = 46339;

  vop_SquVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_SquVecMap, ets_VectorMap);
  ~vop_SquVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_SquVecMap& operator=(const vop_SquVecMap&) { return *this; }
};

class vop_CubVecMap : public ets_VectorMap {
 public:
  static const int32 kMaxInput = 1022;

  vop_CubVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_CubVecMap, ets_VectorMap);
  ~vop_CubVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  // Sizes the output for (n + 1)^3 values and clears its fit-memory flag, so
  // the final, smaller size keeps that buffer for the next call.
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_CubVecMap& operator=(const vop_CubVecMap&) { return *this; }
};

class vop_IdentityVecMap : public ets_VectorMap {
 public:
  vop_IdentityVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_IdentityVecMap, ets_VectorMap);
  ~vop_IdentityVecMap() override {}


  ets_FloatVec map(const ets_FloatVec& inVecA) const override { return inVecA; }
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_IdentityVecMap& operator=(const vop_IdentityVecMap&) { return *this; }
};

class vop_L2NormVecMap : public ets_VectorMap {
 public:
  vop_L2NormVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_L2NormVecMap, ets_VectorMap);
  ~vop_L2NormVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_L2NormVecMap& operator=(const vop_L2NormVecMap&) { return *this; }
};

// outVecA = inVecA scaled to Euclidean length 1 (squares in single, their
// sum and the norm in double precision, the factor rounded to single); a
// norm not above 1e-30 leaves the copy. inVecA and outVecA may be one.
void vop_l2Normalize(const ets_FloatVec& inVecA, ets_FloatVec& outVecA);

#endif  // KERNEL_COMMON_SRC_OPERATOR_POWERMAPS_H_
