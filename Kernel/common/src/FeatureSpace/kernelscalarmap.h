// vfs_KernelScalarMap: the scalar map whose value is a stored kernel (a
// scalar relation) of the input, passed first, and a stored vector, passed
// second; the kernel's errors pass through and an empty kernel raises.
// Stored form: the class line with 1.00, then "kernel = " with the
// reference and "vec =    " with the vector; reading takes a reference of
// any class (map refuses it) and keeps the fields read before a stream that
// breaks. Equal to any scalar map. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_KERNELSCALARMAP_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_KERNELSCALARMAP_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vfs_KernelScalarMap : public ets_ScalarMap {
 public:
  vfs_KernelScalarMap() {}
  VFS_COMMON_DECLARATIONS(vfs_KernelScalarMap, ets_ScalarMap);
  ~vfs_KernelScalarMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(const ets_FloatVec& vecA) const override;
  virtual vfs_KernelScalarMap& operator=(const vfs_KernelScalarMap& mapA);

  // The kernel is cloned in.
  void set(const ets_ScalarRelation& kernelA, const ets_FloatVec& vecA) {
    kernelE.assign(kernelA);
    vecE = vecA;
  }
  const ebs_ObjectRef& kernel() const { return kernelE; }

 private:
  ebs_ObjectRef kernelE;
  ets_FloatVec vecE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_KERNELSCALARMAP_H_
