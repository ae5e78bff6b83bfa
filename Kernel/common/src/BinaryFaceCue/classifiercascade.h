// vfh_ClassifierCascade: scores a float vector with a sequence of stages,
// each a linear stage (an ets_FloatVec of weights over the leading values) or
// any scalar map. A score below the stage's lower threshold rejects at once
// ((s - lt) / 4 - 0.5), above its upper one accepts at once ((s - ut) / 4 +
// 0.5); otherwise the stage adds (s - lt) / (ut - lt) (0.5 when the two
// thresholds coincide with s), and the mean minus 0.5 is the result. No stage
// gives 0. A linear stage longer than the vector, an empty or foreign
// stage and threshold arrays shorter than the stages raise in map; reading
// takes them as stored. Equal
// to any scalar map; map is const, and thread-safe when its stages are.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_CLASSIFIERCASCADE_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_CLASSIFIERCASCADE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Tensor/scalarmap.h"

class vfh_ClassifierCascade : public ets_ScalarMap {
 public:
  vfh_ClassifierCascade() {}
  VFH_COMMON_DECLARATIONS(vfh_ClassifierCascade, ets_ScalarMap);
  ~vfh_ClassifierCascade() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  float map(const ets_FloatVec& vecA) const override;
  virtual vfh_ClassifierCascade& operator=(const vfh_ClassifierCascade& cascadeA);

  // Appends a clone of the stage (an ets_FloatVec or an ets_ScalarMap; other
  // classes are refused) with its thresholds.
  void add(const ebs_Object& stageA, float lowerA, float upperA);
  int32 stageCount() const { return clArrE.size(); }

 private:
  ebs_ObjectArr clArrE;
  ebs_FloatArr utArrE;
  ebs_FloatArr ltArrE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_CLASSIFIERCASCADE_H_
