// Compound maps that stored models describe as one object. The chained
// vector-map array applies its maps one after the other, the parallel one
// applies each to the whole input and joins the outputs in order (up to
// vop_kMaxJoinedSize elements); the scalar-map chain passes a scalar map's
// value through an optional scalar operator. Every held map is owned (copies
// clone). Elements that are empty or of the wrong family are refused when
// read or assigned (the object keeps what it had) and again by map; nested
// forms are read under the stream's nesting bound. Const in use as far as
// the held maps are.
#ifndef KERNEL_COMMON_SRC_OPERATOR_MAPCHAINS_H_
#define KERNEL_COMMON_SRC_OPERATOR_MAPCHAINS_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/vectormap.h"

// Text form: "vec map arr = " and the object array; the reader also takes
// the older list of references ended by "end_of_list".
class vop_VecMapArrChnVecMap : public ets_VectorMap {
 public:
  vop_VecMapArrChnVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_VecMapArrChnVecMap, ets_VectorMap);
  ~vop_VecMapArrChnVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_VecMapArrChnVecMap& operator=(const vop_VecMapArrChnVecMap& mapA);

  // Clones of the other chain's maps, in order, after this chain's.
  void append(const vop_VecMapArrChnVecMap& chainA);
  const ebs_ObjectArr& arr() const { return arrE; }

 private:
  ebs_ObjectArr arrE;
};

class vop_VecMapPrlArrVecMap : public ets_VectorMap {
 public:
  vop_VecMapPrlArrVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_VecMapPrlArrVecMap, ets_VectorMap);
  ~vop_VecMapPrlArrVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_VecMapPrlArrVecMap& operator=(const vop_VecMapPrlArrVecMap& mapA);

  const ebs_ObjectArr& arr() const { return arrE; }

 private:
  ebs_ObjectArr arrE;
};

// Text form: a block in braces with "scl map" and "scl op" in either order,
// left out or repeated; map without a scalar map raises.
class vop_SclMapSclOpChnSclMap : public ets_ScalarMap {
 public:
  vop_SclMapSclOpChnSclMap() {}
  vop_SclMapSclOpChnSclMap(const ets_ScalarMap& mapA, const ets_ScalarOperator& opA);
  VOP_COMMON_DECLARATIONS(vop_SclMapSclOpChnSclMap, ets_ScalarMap);
  ~vop_SclMapSclOpChnSclMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(const ets_FloatVec& vecA) const override;
  virtual vop_SclMapSclOpChnSclMap& operator=(const vop_SclMapSclOpChnSclMap& mapA);

  const ebs_ObjectRef& sclMap() const { return sclMapE; }
  const ebs_ObjectRef& sclOp() const { return sclOpE; }

 private:
  ebs_ObjectRef sclMapE;
  ebs_ObjectRef sclOpE;
};

// The steps every map over an array of vector maps shares. Element i as a
// vector map, or the error (signatureA) naming what it holds instead.
const ets_VectorMap& vop_vectorMapAt(const ebs_ObjectArr& arrA, int32 iA, const char* signatureA);
// Class tag, version 1.00, then in text "vec map arr = " and the array.
void vop_writeVecMapArr(const ebs_Object& objectA, const ebs_ObjectArr& arrA, esm_OutStream& outA);
// The array form, or in text also the older list of references up to
// "end_of_list", under the stream's nesting bound; arrA is replaced only by
// a whole read whose every element is a vector map.
void vop_readVecMapArr(ebs_Object& objectA, ebs_ObjectArr& arrA, esm_InStream& inA, const char* signatureA);

// The most elements a map that joins the outputs of other maps hands back.
// A join outgrows its input without storing what it adds (a parallel map of
// two maps doubles it), so a chain of such joins that a stored model spells
// out in a few kilobytes asked for 2^31 elements (8 GB) on every call; 2^24
// is already the largest patch vector the feature spaces build.
const int64 vop_kMaxJoinedSize = int64{1} << 24;
// sizeA, the elements a join is about to hold, past vop_kMaxJoinedSize:
// "<signatureA>:\noutput is too large", before the join grows.
void vop_checkJoinedSize(int64 sizeA, const char* signatureA);

#endif  // KERNEL_COMMON_SRC_OPERATOR_MAPCHAINS_H_
