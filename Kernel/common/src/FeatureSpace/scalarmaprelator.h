// vfs_ScalarMapRelator: a relator whose similarity of two cues is a held
// scalar map applied to the relation vector the first cue computes towards
// the second, moved from [-1, 1] to [0, 1] by (m + 1) / 2 in double and
// rounded once (not clamped). Without a scalar map the similarity is the
// plain sum of the relation vector (double, rounded once; 0 when empty). The
// scalar map does not enter the comparison of packed cues. Stored form: the
// class line with 1.00, then "scalar map = " and the reference; anything but
// a scalar map in it is refused on read and the relator keeps its map.
// Equal to every vfs_ScalarMapRelator. sim writes the working vector: one
// call at a time per object.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_SCALARMAPRELATOR_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_SCALARMAPRELATOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfs_ScalarMapRelator : public evc_Relator {
 public:
  vfs_ScalarMapRelator() {}
  VFS_COMMON_DECLARATIONS(vfs_ScalarMapRelator, evc_Relator);
  ~vfs_ScalarMapRelator() override {}

  bool operator==(const ebs_Object& objectA) const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  virtual vfs_ScalarMapRelator& operator=(const vfs_ScalarMapRelator& relatorA);

  // The held scalar map is cloned in; an empty reference means none.
  void scalarMap(const ets_ScalarMap& mapA) { scalarMapE.assign(mapA); }
  const ebs_ObjectRef& scalarMap() const { return scalarMapE; }

 private:
  ebs_ObjectRef scalarMapE;
  mutable ets_FloatVec workVecE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_SCALARMAPRELATOR_H_
