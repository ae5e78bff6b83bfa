// egc_APhHomCueArr: amplitude-and-phase jets of one egc_GaborParam in one
// contiguous store (jet i from entry i * kernelCount on), seen by other code
// as a collection of egc_APhCue. cue( i ) re-aims one view jet at jet i and
// hands it out: the reference shows jet i until the next call. attach makes
// the array a view of jets in another object's memory, which it never frees;
// a copy of such an array owns its entries. Indexes outside the array, a jet
// shorter than the array's kernel count, and a stored entry count other than
// count * kernelCount raise ert_Error. No packed form. One thread at a time,
// reading included (cue( i ) changes the view jet).
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHHOMCUEARR_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHHOMCUEARR_H_

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

class egc_APhCompactCueArr;

class egc_APhHomCueArr : public evc_CueCollection {
 public:
  egc_APhHomCueArr() {}
  egc_APhHomCueArr(const egc_APhHomCueArr& arrA);
  explicit egc_APhHomCueArr(const ebs_Object& objectA);
  ~egc_APhHomCueArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  ebs_ObjectPtr trafo(int32 precisionA) const override;
  evc_CueCollection& operator=(const evc_CueCollection& collectionA) override;
  int32 size() const override { return countE; }
  const evc_Cue& cue(int32 indexA) const override;
  // The collection's similarity and displacement, without a step through
  // every jet where none has kernels (emptyjets_internal.h).
  using evc_CueCollection::disp;
  using evc_CueCollection::sim;
  float sim(const evc_Cue& cueA) const override;
  float disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const override;

  virtual egc_APhHomCueArr& operator=(const egc_APhHomCueArr& arrA);
  // Float jets from quantised ones: amplitude = value / 16384, phase as is.
  egc_APhHomCueArr& operator=(const egc_APhCompactCueArr& arrA);

  // count jets of gaborParamA's kernels; contents are not cleared.
  void size(int32 sizeA, const egc_GaborParam& gaborParamA);
  // Copies the array's kernel count of entries of cueA into jet indexA.
  void cue(int32 indexA, const egc_APhCue& cueA);
  void attach(int32 sizeA, ebs_AbsPhase* dataA);
  void gaborParam(const egc_GaborParam& gaborParamA);
  const egc_GaborParam& gaborParam() const { return viewE.gaborParamE; }
  int32 kernelCount() const { return kernelCountE; }
  // Jet indexA in place (kernelCount entries), for readers that step
  // through the store; indexA must be in range.
  const ebs_AbsPhase* jet(int32 indexA) const { return storeE.data + static_cast<int64>(indexA) * kernelCountE; }
  ebs_AbsPhase* jet(int32 indexA) { return storeE.data + static_cast<int64>(indexA) * kernelCountE; }

  ebs_AbsPhaseArr storeE;
  mutable egc_APhCue viewE;
  int32 countE = 0;
  int32 kernelCountE = 0;

 private:
  void checkIndex(int32 indexA, const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHHOMCUEARR_H_
