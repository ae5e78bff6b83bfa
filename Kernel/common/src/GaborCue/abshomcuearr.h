// egc_AbsHomCueArr: amplitude-only jets of one egc_GaborParam in one float
// array (jet i from element i * kernelCount on), seen as a collection of
// egc_AbsCue; cue( i ) re-aims one view jet at jet i. It is made from an
// amplitude-and-phase jet array by keeping the amplitudes. Indexes outside
// the array, a jet shorter than the kernel count and stored data of another
// count than jets * kernels raise ert_Error. One thread at a time, reading
// included.
#ifndef KERNEL_COMMON_SRC_GABORCUE_ABSHOMCUEARR_H_
#define KERNEL_COMMON_SRC_GABORCUE_ABSHOMCUEARR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

class egc_AbsHomCueArr : public evc_CueCollection {
 public:
  egc_AbsHomCueArr() {}
  egc_AbsHomCueArr(const egc_AbsHomCueArr& arrA);
  explicit egc_AbsHomCueArr(const ebs_Object& objectA);
  ~egc_AbsHomCueArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  ebs_ObjectPtr trafo(int32 precisionA) const override;
  evc_CueCollection& operator=(const evc_CueCollection& collectionA) override;
  int32 size() const override { return countE; }
  const evc_Cue& cue(int32 indexA) const override;
  // The collection's similarity, without a step through every jet where
  // none has kernels (emptyjets_internal.h).
  using evc_CueCollection::sim;
  float sim(const evc_Cue& cueA) const override;

  virtual egc_AbsHomCueArr& operator=(const egc_AbsHomCueArr& arrA);
  egc_AbsHomCueArr& operator=(const egc_APhHomCueArr& arrA);

  void size(int32 sizeA, const egc_GaborParam& gaborParamA);
  void cue(int32 indexA, const egc_AbsCue& cueA);
  void init() {
    countE = 0;
    kernelCountE = 0;
  }
  const egc_GaborParam& gaborParam() const { return viewE.gaborParamE; }
  int32 kernelCount() const { return kernelCountE; }

  ebs_FloatArr dataE;
  mutable egc_AbsCue viewE;
  int32 countE = 0;
  int32 kernelCountE = 0;

 private:
  void checkIndex(int32 indexA, const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_ABSHOMCUEARR_H_
