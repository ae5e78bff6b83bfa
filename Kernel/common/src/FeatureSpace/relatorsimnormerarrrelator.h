// vfs_RelatorSimNormerArrRelator: an array relator that compares a probe cue
// with every cue of a collection through a held relator (or, without one,
// the probe cue's own sim), in collection order, and then hands the whole
// similarity array once to a held similarity normaliser (none: the raw
// similarities stay; an empty collection still reaches the normaliser).
// An element that holds no cue raises. Stored form: the array-relator part
// (class line with its own 1.00), this class's 1.00, then "relator =    "
// and "sim normer = " with their references; a relator reference holding
// anything but a relator, or a normaliser reference anything but a
// normaliser, is refused on read and the object keeps what it held. Equal
// to any array relator. sim writes only the caller's array.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_RELATORSIMNORMERARRRELATOR_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_RELATORSIMNORMERARRRELATOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/relators.h"

class vfs_RelatorSimNormerArrRelator : public evc_ArrRelator {
 public:
  vfs_RelatorSimNormerArrRelator() {}
  VFS_COMMON_DECLARATIONS(vfs_RelatorSimNormerArrRelator, evc_ArrRelator);
  ~vfs_RelatorSimNormerArrRelator() override {}

  using evc_ArrRelator::operator==;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void sim(const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, ebs_FloatArr& simArrA) const override;
  virtual vfs_RelatorSimNormerArrRelator& operator=(const vfs_RelatorSimNormerArrRelator& relatorA);

  // Cloned in; an empty reference means none.
  void relator(const evc_Relator& relatorA) { relatorE.assign(relatorA); }
  void simNormer(const vfs_SimNormer& normerA) { simNormerE.assign(normerA); }
  const ebs_ObjectRef& relator() const { return relatorE; }
  const ebs_ObjectRef& simNormer() const { return simNormerE; }

 private:
  ebs_ObjectRef relatorE;
  ebs_ObjectRef simNormerE;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_RELATORSIMNORMERARRRELATOR_H_
