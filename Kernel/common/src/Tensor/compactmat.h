// ets_CompactMat, the vector map whose rows are bit-quantised vectors: row r
// holds the values of columns offs[r] .. offs[r] + n_r - 1 packed under its
// own factor, zeros elsewhere. Built from a sparse matrix or from float rows
// (all at column 0), it maps on the packed words and expands back into a
// sparse or dense matrix; nothing turns into one by assignment. Every object
// keeps height rows and offsets, every row an ets_CompactVec whose span lies
// inside the width: creation and the reader refuse anything else, so
// mapping indexes without checks.
#ifndef KERNEL_COMMON_SRC_TENSOR_COMPACTMAT_H_
#define KERNEL_COMMON_SRC_TENSOR_COMPACTMAT_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class ets_CompactMat : public ets_VectorMap {
 public:
  ets_CompactMat() {}
  ets_CompactMat(const ets_CompactMat& matA);
  explicit ets_CompactMat(const ebs_Object& objectA);
  ets_CompactMat(const ets_SparseMat& matA, int32 bitsA);
  ets_CompactMat(const ets_FloatVecArr& arrA, int32 bitsA);
  ~ets_CompactMat() override {}

  virtual ets_CompactMat& operator=(const ets_CompactMat& matA);
  // Compact matrices only.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_VectorMap& operator=(const ets_VectorMap& mapA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Keeps rows and offsets.
  void free() override {}

  // Quantise row by row with bitsA bits. Float rows longer than the first
  // raise ert_Error and leave the matrix as it was; bad bits (on a source
  // with rows) raise it once the source's width, height and offsets are
  // taken, with every row new and empty.
  ets_CompactMat& create(const ets_SparseMat& matA, int32 bitsA);
  ets_CompactMat& create(const ets_FloatVecArr& arrA, int32 bitsA);

  using ets_VectorMap::map;
  // inVecA must have width values (ert_Error otherwise, outVecA unchanged);
  // it may be outVecA itself.
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;

  void toSparseMat(ets_SparseMat& matA) const;
  // objectA takes the expanded matrix through its object assignment (any
  // class that accepts a sparse matrix).
  void convertTo(ebs_Object& objectA) const;
  ets_CompactMat& operator*=(float factorA);

  int32 width() const { return widthE; }
  int32 height() const { return heightE; }
  int32 offset(int32 indexA) const;
  const ets_CompactVec& row(int32 indexA) const;

 private:
  const ets_CompactVec& rowAt(int32 indexA) const;
  // Takes rows and offsets built or read aside.
  void take(int32 widthA, ebs_ObjectArr& rowsA, const ebs_IntArr& offsA);
  // Takes the shape with empty rows, then quantises row r from rowOfA( r ).
  template <class RowOf>
  void quantise(int32 widthA, const ebs_IntArr& offsA, int32 bitsA, RowOf rowOfA);

  int32 widthE = 0;
  int32 heightE = 0;
  ebs_ObjectArr vecArrE;
  ebs_IntArr offsArrE;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_COMPACTMAT_H_
