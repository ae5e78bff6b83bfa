// vfv_SymCueModel: a cue model that presents every cue info of its base
// model twice, index 2j as base cue j and 2j + 1 as its mirror image about
// the plane x = x center. Every query asks the base model when called, so
// the base's changes show at once; the creators build one over their own
// model, sharing it. A model without a base raises "base model missing";
// sizes beyond int32 raise, and so does a chain of more than
// vfv_kMaxSymNesting symmetric models.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_SYMCUEMODEL_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_SYMCUEMODEL_H_

#include "Kernel/common/src/FeatureVector/cuemodel.h"

// The most symmetric models a chain of bases holds (the model itself
// counted); a deeper chain, or one that comes back to itself, raises.
const int32 vfv_kMaxSymNesting = 8;

class vfv_SymCueModel : public vfv_CueModel {
 public:
  vfv_SymCueModel() {}
  vfv_SymCueModel(const vfv_SymCueModel& modelA) : ert_RefCounted(), vfv_CueModel() { operator=(modelA); }
  explicit vfv_SymCueModel(const ebs_Object& objectA) { operator=(objectA); }
  ~vfv_SymCueModel() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  vfv_CueModel& operator=(const vfv_CueModel& modelA) override;
  virtual vfv_SymCueModel& operator=(const vfv_SymCueModel& modelA);
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  int32 size() const override;
  vfv_CueInfo cueInfo(int32 indexA) const override;
  void cueInfo(int32 indexA, vfv_CueInfo& infoA) const override;
  int32 vecSize(int32 indexA) const override;
  int32 vecSize() const override;

  // The object refA holds becomes the base, shared (its count raised),
  // not cloned.
  void shareBase(const ebs_ObjectRef& refA) { baseModelE.ptr() = refA.ptr(); }

  ebs_ObjectRef baseModelE;
  float xCenterE = 0.0f;

 private:
  const vfv_CueModel& base(const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_SYMCUEMODEL_H_
