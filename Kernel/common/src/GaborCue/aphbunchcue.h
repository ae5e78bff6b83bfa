// egc_APhBunchCue: a bunch, the alternative example jets (members) of one
// graph node in an egc_APhHomCueArr. Compared with a single jet it answers
// with its best member: the highest similarity (never below 0) and, for
// displacements, the displacement towards that member (lowest index wins
// ties). The two-stage searches rank the members by amplitudes and estimate
// displacements for the best-ranked fraction only. reduce thins the bunch
// out. A jet of another class, a fraction that is not a number and a kernel
// range outside the jets raise ert_Error. Members are fetched through the
// array's view jet: one thread at a time, reading included.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHBUNCHCUE_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHBUNCHCUE_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"

class egc_APhBunchCue : public egc_APhHomCueArr {
 public:
  egc_APhBunchCue() {}
  egc_APhBunchCue(const egc_APhBunchCue& bunchA);
  explicit egc_APhBunchCue(const ebs_Object& objectA);
  ~egc_APhBunchCue() override {}

  // Takes bunches, and plain jet arrays as members.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using egc_APhHomCueArr::sim;
  float sim(const evc_Cue& cueA) const override;
  float disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const override;
  ebs_ObjectPtr trafo(int32 precisionA) const override;
  egc_APhHomCueArr& operator=(const egc_APhHomCueArr& arrA) override;

  virtual egc_APhBunchCue& operator=(const egc_APhBunchCue& bunchA);

  float sim(const egc_APhCue& cueA) const;
  float sim(const egc_AbsCue& absCueA) const;
  float sim(const egc_APhCue& cueA, int32 beginA, int32 countA) const;
  float disp(const egc_APhCue& cueA, ets_Float2DVec& vecA) const;
  float disp(const egc_APhCue& cueA, int32 beginA, int32 countA, ets_Float2DVec& vecA) const;
  using egc_APhHomCueArr::simArr;
  float simArr(const egc_APhCue& cueA, float fractionA, ets_Float2DVec& vecA, ebs_FloatArr& simArrA,
               ebs_IntArr& indexArrA) const;
  float dispSimArr(const egc_APhCue& cueA, int32 beginA, int32 countA, float fractionA, ets_Float2DVec& vecA,
                   ebs_FloatArr& simArrA, ebs_IntArr& indexArrA) const;
  void reduce(float thresholdA, bool dispA, bool combineA);

 private:
  const egc_APhCue& member(int32 indexA) const { return static_cast<const egc_APhCue&>(cue(indexA)); }
  float twoStage(const egc_APhCue& cueA, int32 beginA, int32 countA, bool rangeA, float fractionA,
                 ets_Float2DVec& vecA, ebs_FloatArr& simArrA, ebs_IntArr& indexArrA, const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHBUNCHCUE_H_
