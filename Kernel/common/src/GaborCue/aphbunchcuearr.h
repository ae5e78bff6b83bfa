// egc_APhBunchCueArr: one bunch per graph node, all of one egc_GaborParam,
// kept as plain jet data with a member count per bunch; cue( i ) re-aims one
// view bunch at bunch i's jets (no copy) and hands it out until the next
// call or change. Copies are deep. An index outside the array, a bunch of
// other parameters, and stored member counts that do not match the stored
// jets raise ert_Error. One thread at a time, reading included.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHBUNCHCUEARR_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHBUNCHCUEARR_H_

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/GaborCue/aphbunchcue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

class egc_APhBunchCueArr : public evc_CueCollection {
 public:
  egc_APhBunchCueArr() {}
  egc_APhBunchCueArr(const egc_APhBunchCueArr& arrA);
  explicit egc_APhBunchCueArr(const ebs_Object& objectA);
  ~egc_APhBunchCueArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  ebs_ObjectPtr trafo(int32 precisionA) const override;
  evc_CueCollection& operator=(const evc_CueCollection& collectionA) override;
  int32 size() const override { return bunchArrE.size(); }
  const evc_Cue& cue(int32 indexA) const override;

  virtual egc_APhBunchCueArr& operator=(const egc_APhBunchCueArr& arrA);

  void size(int32 sizeA, const egc_GaborParam& gaborParamA);
  void cue(int32 indexA, const egc_APhBunchCue& bunchA);
  const egc_GaborParam& gaborParam() const { return gaborParamE; }

  ert_TmplArr<ebs_AbsPhaseArr> bunchArrE;
  ebs_IntArr bunchSizeArrE;
  egc_GaborParam gaborParamE;
  mutable egc_APhBunchCue viewE;

 private:
  void checkIndex(int32 indexA, const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHBUNCHCUEARR_H_
