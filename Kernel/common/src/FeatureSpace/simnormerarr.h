// vfs_SimNormerArr: a similarity normaliser that applies its normalisers
// one after another, in array order, to the same array (each sees the
// output of the one before; none leaves the values as they are). Stored
// form: the class line with 1.00, then "arr = " and the object array; empty
// elements and elements that are no normalisers are refused on read,
// keeping what the array had.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_SIMNORMERARR_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_SIMNORMERARR_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

class vfs_SimNormerArr : public vfs_SimNormer {
 public:
  vfs_SimNormerArr() {}
  VFS_COMMON_DECLARATIONS(vfs_SimNormerArr, vfs_SimNormer);
  ~vfs_SimNormerArr() override {}

  using vfs_SimNormer::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void normalize(ebs_FloatArr& simArrA) const override;
  virtual vfs_SimNormerArr& operator=(const vfs_SimNormerArr& normerA);

  // Appends a clone of normerA.
  void pushBack(const vfs_SimNormer& normerA) { arrE.pushBack(normerA); }

 private:
  ebs_ObjectArr arrE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_SIMNORMERARR_H_
