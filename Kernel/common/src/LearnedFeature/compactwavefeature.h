// vlf_CompactWaveFeature: a staged feature of wave atoms (vlf_CompactWaveData)
// over a common grid of cols x cols cells. Each atom's wave energy is binned
// like a quad atom's value; stages end with a rejection threshold (strictly
// below rejects) and an acceptance threshold (strictly above accepts early,
// status 1). Both stored forms hold the acceptance thresholds before the
// rejection thresholds; a stream without acceptance thresholds gets the
// largest float for every stage. Reading refuses negative stage sizes, fewer
// thresholds of either kind than stages, and, while there are atoms, a
// negative cols or one with cols^2 beyond int32, atoms outside the window and
// windows beyond the Gaussian table.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTWAVEFEATURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTWAVEFEATURE_H_

#include "Kernel/common/src/LearnedFeature/compactfeature.h"
#include "Kernel/common/src/LearnedFeature/compactwavedata.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"

class vlf_CompactWaveFeature
    : public vlf_CompactFeatureOf<vlf_CompactWaveFeature, vlf_CompactWaveData, vlf_CID_CompactWaveFeature> {
 public:
  vlf_CompactWaveFeature() {}
  vlf_CompactWaveFeature(const vlf_CompactWaveFeature& featureA);
  explicit vlf_CompactWaveFeature(const ebs_Object& objectA);
  ~vlf_CompactWaveFeature() override {}

  using vlf_CompactFeatureOf::operator=;

  void checkIntegrity() const override;
  float activity(const vlf_Patch& patchA) const override;
  using vlf_Feature::evaluate;
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override;
  virtual vlf_CompactWaveFeature& operator=(const vlf_CompactWaveFeature& featureA);

  // The contribution of one atom to the running sum; meanFactorA is
  // 1 / cols^2.
  float atomActivity(const vlf_CompactWaveData& atomA, const vlf_Patch& patchA, float meanFactorA) const;
  float meanFactor() const;
  // Window size, min variance, cols and active stages back to 0; the
  // arrays, the atoms and the pose specs stay.
  void init();

  int32 colsE = 0;
  ebs_FloatArr accThrArrE;

 protected:
  void writeLeading(esm_OutStream& outA) const override;
  void readLeading(esm_InStream& inA) override;
  void checkTables(bool activeA) const override;
  const ebs_FloatArr* leadingThresholds() const override { return &accThrArrE; }
  // No stored acceptance: no stage accepts early.
  void completeRead() override;
  // checkIntegrity, on the thresholds a read completes.
  void checkStored() const override;
  void transformAtoms(Turn turnA) override { transformEach(turnA, colsE); }
};

namespace vlf_internal {

// The wave feature's cascade of nA stages continuing opinionA: stageA(s,
// a) adds stage s's atom activities to a, one by one; after each stage the
// running activity is tested against rejA[s] (rejected below it) and then
// accA[s] (accepted above it).
template <class Stage>
int32 waveCascade(int32 nA, const float* rejA, const float* accA, vlf_Opinion& opinionA, Stage stageA) {
  opinionA.stagesE += static_cast<uint32>(nA);
  float a = opinionA.activityE;
  float f = opinionA.confidenceE;
  int32 status = 0;
  int32 passed = nA > 0 ? nA : 0;
  for (int32 s = 0; s < nA; ++s) {
    a = stageA(s, a);
    if (a < rejA[s]) {
      status = -1;
      passed = s;
      break;
    }
    f = addMargin(f, a, rejA[s]);
    if (a > accA[s]) {
      status = 1;
      passed = s;
      break;
    }
  }
  opinionA.stageE += static_cast<uint32>(passed);
  opinionA.activityE = a;
  opinionA.confidenceE = f;
  opinionA.statusE = status;
  return status;
}

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTWAVEFEATURE_H_
