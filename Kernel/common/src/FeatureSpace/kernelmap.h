// vfs_KernelMap: the vector map that blends local vector maps. Local map i
// has reference vector i and kernel min(i, kernels - 1) (a scalar relation);
// the kernel of the (weight-pre-mapped) input and the reference gives the
// weight w_i. With c = 1 / (sum w_i + fixed weight if a fixed map is set +
// bypass weight) (0 when that sum is not positive), the parts are
// c w_i N(M_i(y)), then c a N(F(y)) for the fixed map F, then c b y for a
// bypass weight b > 0, y being the (main-pre-mapped) input and N the
// unit-length normalisation when "spheric" is set. Additive: the parts are
// summed (different sizes raise the addition's size error); otherwise they
// are concatenated in that order, a part longer than y growing the output.
// The result is normalised again when spheric. Input and output may be one
// vector. Stored form 1.00 with ten labelled fields ("vec arr =    " to
// "bypass weight = "), read as stored; map refuses fewer reference vectors
// than local maps, no kernel while there are local maps, empty entries and
// objects of another family before it uses any part. Equal to any vector
// map. map writes working storage: one call at a time per object.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_KERNELMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_KERNELMAP_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class vfs_KernelMap : public ets_VectorMap {
 public:
  vfs_KernelMap() {}
  VFS_COMMON_DECLARATIONS(vfs_KernelMap, ets_VectorMap);
  ~vfs_KernelMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Empties the reference vectors, kernels and local maps.
  void free() override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vfs_KernelMap& operator=(const vfs_KernelMap& mapA);

  // Reference vectors, kernels and local maps together (cloned in); refused
  // with ert_Error, nothing changing, when they break the rules the reader
  // checks.
  void set(const ets_FloatVecArr& vecArrA, const ebs_ObjectArr& kernelArrA, const ebs_ObjectArr& mapArrA);
  void spheric(bool flagA) { sphericE = flagA; }
  void additive(bool flagA) { additiveE = flagA; }
  void mainPreMap(const ets_VectorMap& mapA) { mainPreMapE.assign(mapA); }
  void weightPreMap(const ets_VectorMap& mapA) { weightPreMapE.assign(mapA); }
  void fixedMap(const ets_VectorMap& mapA) { fixedMapE.assign(mapA); }
  void fixedWeight(float weightA) { fixedWeightE = weightA; }
  void bypassWeight(float weightA) { bypassWeightE = weightA; }

  int32 mapCount() const { return mapArrE.size(); }
  // The kernel weights of the latest map call.
  const ebs_FloatArr& weightArr() const { return weightArrE; }

 private:
  ets_FloatVecArr vecArrE;
  ebs_ObjectArr kernelArrE;
  ebs_ObjectArr mapArrE;
  bool sphericE = false;
  bool additiveE = true;
  ebs_ObjectRef mainPreMapE;
  ebs_ObjectRef weightPreMapE;
  ebs_ObjectRef fixedMapE;
  float fixedWeightE = 1.0f;
  float bypassWeightE = 0.0f;
  mutable ets_FloatVec mainVecE;
  mutable ets_FloatVec workVecE;
  mutable ebs_FloatArr weightArrE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_KERNELMAP_H_
