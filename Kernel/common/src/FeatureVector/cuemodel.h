// vfv_CueModel: the abstract indexed sequence of cue infos that the
// feature-vector creators walk (count, a cue info by index, feature entries
// per cue and in all). vfv_CueInfoList stores them in an object list (the
// form model files carry). Indexes outside the model and elements that are
// no cue infos raise; per-cue entry counts are |spin| x levels of any size
// (negative levels and spin INT32_MIN refused; the jets bound their counts
// where they are sampled), summed in 64 bits and refused beyond int32. Element access moves the list's cursor,
// also in const operations: one thread per list.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_CUEMODEL_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_CUEMODEL_H_

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/FeatureVector/cueinfo.h"

class vfv_CueModel : public ebs_Object {
 public:
  vfv_CueModel() {}
  vfv_CueModel(const vfv_CueModel&) : ert_RefCounted(), ebs_Object() {}
  // Through the checked assignment: only a cue model is taken.
  explicit vfv_CueModel(const ebs_Object& objectA) { vfv_CueModel::operator=(objectA); }
  ~vfv_CueModel() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual vfv_CueModel& operator=(const vfv_CueModel&) { return *this; }

  virtual int32 size() const = 0;
  virtual vfv_CueInfo cueInfo(int32 indexA) const = 0;
  virtual void cueInfo(int32 indexA, vfv_CueInfo& infoA) const = 0;
  virtual int32 vecSize(int32 indexA) const = 0;
  virtual int32 vecSize() const;
  // Other names of the two entry counts.
  int32 jetSize(int32 indexA) const { return vecSize(indexA); }
  int32 vectorSize() const { return vecSize(); }
};

class vfv_CueInfoList : public vfv_CueModel {
 public:
  vfv_CueInfoList() {}
  vfv_CueInfoList(const vfv_CueInfoList& listA) : ert_RefCounted(), vfv_CueModel() { operator=(listA); }
  explicit vfv_CueInfoList(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_CueInfoList() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModel& operator=(const vfv_CueModel& modelA) override;
  virtual vfv_CueInfoList& operator=(const vfv_CueInfoList& listA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  int32 size() const override { return listE.size(); }
  vfv_CueInfo cueInfo(int32 indexA) const override;
  void cueInfo(int32 indexA, vfv_CueInfo& infoA) const override;
  int32 vecSize(int32 indexA) const override;
  using vfv_CueModel::vecSize;

  float meanScore() const;
  // Descending by score for orderA 1, ascending otherwise; elements moved.
  void sortByScore(int32 orderA);

  ebs_ObjectList listE;

 private:
  // Element indexA as a cue info; an index outside the list raises the
  // range error, an element of another class the cue info's conversion
  // error.
  const vfv_CueInfo& element(int32 indexA, const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_CUEMODEL_H_
