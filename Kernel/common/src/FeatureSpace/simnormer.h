// vfs_SimNormer: the abstract similarity normaliser. normalize rescales in
// place the similarities of one probe against a set of references (one float
// each) and never changes their count; an empty array is legal. No fields;
// the stored part is the class tag alone. Equal to any normaliser, whatever
// its class or parameters; assignment accepts only normalisers, and every
// concrete normaliser forwards this base's typed assignment to its own
// class-checked one. normalize is const and writes only the caller's array.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_SIMNORMER_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_SIMNORMER_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/object.h"

class vfs_SimNormer : public ebs_Object {
 public:
  vfs_SimNormer() {}
  vfs_SimNormer(const vfs_SimNormer&) : ert_RefCounted(), ebs_Object() {}
  ~vfs_SimNormer() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  // Copies nothing.
  virtual vfs_SimNormer& operator=(const vfs_SimNormer&) { return *this; }
  virtual void normalize(ebs_FloatArr& simArrA) const = 0;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_SIMNORMER_H_
