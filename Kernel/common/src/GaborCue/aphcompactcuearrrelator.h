// egc_APhCompactCueArrRelator: compares two quantised jet arrays (compact or
// reduced, in memory or packed) in fixed-point integer arithmetic: the mean
// over the jets of the amplitude scalar product or, with "use disp sim", of
// a phase-sensitive score after a level-by-level least-squares displacement
// estimate; jets below the threshold count 0. Collections (and packed
// containers in the cue array's layout) are compared member by member, the
// best member counting. Integer steps wrap in 32 bits without signed
// overflow. Arrays without jets give 0. Other classes, arrays of other
// shapes and damaged packed data raise ert_Error. The kernel cache and the
// scratch arrays change on every comparison: one thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHCOMPACTCUEARRRELATOR_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHCOMPACTCUEARRRELATOR_H_

#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"
#include "Kernel/common/src/GaborCue/dispcuearrthrrelator.h"
#include "Kernel/common/src/VisualCue/cue.h"

class egc_APhCompactCueArrRelator : public evc_Relator {
 public:
  egc_APhCompactCueArrRelator() {}
  egc_APhCompactCueArrRelator(const egc_APhCompactCueArrRelator& relatorA);
  explicit egc_APhCompactCueArrRelator(const ebs_Object& objectA);
  ~egc_APhCompactCueArrRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Relator& operator=(const evc_Relator& relatorA) override;
  bool isCompatibleCue1(const ebs_ClassId& classIdA) const override;
  bool isCompatibleCue2(const ebs_ClassId& classIdA) const override;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const override;

  virtual egc_APhCompactCueArrRelator& operator=(const egc_APhCompactCueArrRelator& relatorA);
  virtual egc_APhCompactCueArrRelator& operator=(const egc_DispCueArrThrRelator& relatorA);

  void init(const egc_GaborParam& gaborParamA, float thresholdA);
  // The fixed-point similarity of one pair of jets; dispA, when given,
  // receives the final displacement estimate in pixels.
  int32 dispSim(const int16* jet1A, const int16* jet2A, int32 levelsA, int32 directionsA,
                ets_Float2DVec* dispA = nullptr) const;

  float thresholdE = 0.0f;
  bool useDispSimE = true;

 private:
  float arraySim(const egc_APhCompactCueArr& aA, const egc_APhCompactCueArr& bA) const;
  float resolvedSim(const egc_APhCompactCueArr& firstA, const evc_Cue& cue2A, int32 depthA) const;
  float cueSim(const evc_Cue& cue1A, const evc_Cue& cue2A, int32 depthA) const;
  float packedSim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA, int32 depthA) const;
  void rebuildTable() const;

  mutable egc_GaborParam kernelCacheE;
  mutable ebs_ShortArr kTableE;
  mutable egc_APhCompactCueArr scratch1E;
  mutable egc_APhCompactCueArr scratch2E;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHCOMPACTCUEARRRELATOR_H_
