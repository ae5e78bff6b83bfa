// vfs_LdpMap: the vector map that keeps the input's dimension and projects it
// onto a set of directions (float vectors or compact vectors, decoded on the
// fly): p = sum of d_i (v_i . x) v_i with the weights d_i (all 1 when the
// weight array is empty). The result is p, or x - p with the complement, or
// p plus the part of x the directions do not reach (x - sum (v_i . x) v_i)
// with the bijective completion (ignored under the complement); then the
// offset vector when it is not empty. Entries of other classes are skipped.
// The first direction fixes the input size ("inVecA.size() (%i) != inDimL
// (%i)"); a later direction of another non-zero size raises the vector
// addition's size error before it is read. Input and output may be one
// vector. Stored form 1.03 ("vec arr =   ", "diag arr =      ",
// "complementary = ", "vec = ", "bijective = "); 1.00 and 1.01 stored the
// directions as a float-vector array, and fields an older stream lacks keep
// their values. The reader takes the directions and weights as stored; map
// refuses empty entries and a non-empty weight array shorter than the
// directions before it uses them. Equal to any vector map. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_LDPMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_LDPMAP_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_LdpMap : public ets_VectorMap {
 public:
  vfs_LdpMap() {}
  VFS_COMMON_DECLARATIONS(vfs_LdpMap, ets_VectorMap);
  ~vfs_LdpMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_LdpMap& operator=(const vfs_LdpMap& mapA);

  // Directions (cloned in), weights, flags and offset; the weight array
  // must be empty or hold a value per direction (ert_Error otherwise, and
  // nothing changes).
  void set(const ebs_ObjectArr& vecArrA, const ebs_FloatArr& diagArrA);
  void complementary(bool flagA) { complementaryE = flagA; }
  void bijective(bool flagA) { bijectiveE = flagA; }
  void offset(const ets_FloatVec& vecA) { vecE = vecA; }

  const ebs_ObjectArr& vecArr() const { return vecArrE; }
  const ebs_FloatArr& diagArr() const { return diagArrE; }
  bool complementary() const { return complementaryE; }
  bool bijective() const { return bijectiveE; }
  const ets_FloatVec& offset() const { return vecE; }

 private:
  void wideElements(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const;

  ebs_ObjectArr vecArrE;
  ebs_FloatArr diagArrE;
  bool complementaryE = false;
  bool bijectiveE = false;
  ets_FloatVec vecE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_LDPMAP_H_
