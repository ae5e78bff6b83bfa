// vlf_CompactQuadFeature: a staged feature of quad atoms (4 x 4 signed cell
// grids, vlf_CompactQuadData). Each atom's signed sum over its block's
// standard deviation is binned into a signed-byte activity; stages add
// them up and end with a rejection threshold on the running sum (strictly
// below rejects), the margins above the thresholds adding up to the
// confidence. Results are specified to the bit: 32-bit integer sums wrap,
// the value's float steps keep their order, a product beyond int32 or NaN
// falls into bin 0. Reading refuses negative stage sizes, fewer rejection
// thresholds than stages and atoms outside the window.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTQUADFEATURE_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTQUADFEATURE_H_

#include "Kernel/common/src/LearnedFeature/compactfeature.h"
#include "Kernel/common/src/LearnedFeature/compactquaddata.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"

class vlf_CompactQuadFeature
    : public vlf_CompactFeatureOf<vlf_CompactQuadFeature, vlf_CompactQuadData, vlf_CID_CompactQuadFeature> {
 public:
  vlf_CompactQuadFeature() {}
  vlf_CompactQuadFeature(const vlf_CompactQuadFeature& featureA);
  explicit vlf_CompactQuadFeature(const ebs_Object& objectA);
  ~vlf_CompactQuadFeature() override {}

  using vlf_CompactFeatureOf::operator=;

  void checkIntegrity() const override;
  float activity(const vlf_Patch& patchA) const override;
  using vlf_Feature::evaluate;
  int32 evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const override;
  virtual vlf_CompactQuadFeature& operator=(const vlf_CompactQuadFeature& featureA);

  // The contribution of one atom to the running sum on the window.
  float atomActivity(const vlf_CompactQuadData& atomA, const vlf_Patch& patchA) const;

 protected:
  void writeLeading(esm_OutStream& outA) const override;
  void readLeading(esm_InStream& inA) override;
  void checkTables(bool activeA) const override;
  bool longTableKeys() const override { return true; }
  void transformAtoms(Turn turnA) override { transformEach(turnA); }
};

namespace vlf_internal {

// The quad feature's cascade of nA stages continuing opinionA:
// stageA(s, a) adds stage s's atom activities to a, one by one, and the
// running activity is tested against thrA[s] after each stage.
template <class Stage>
int32 quadCascade(int32 nA, const float* thrA, vlf_Opinion& opinionA, Stage stageA) {
  float a = opinionA.activityE;
  float conf = opinionA.confidenceE;
  for (int32 s = 0; s < nA; ++s) {
    a = stageA(s, a);
    if (a < thrA[s]) {
      opinionA.stagesE += static_cast<uint32>(nA);
      opinionA.activityE = a;
      opinionA.stageE += static_cast<uint32>(s);
      opinionA.confidenceE = conf;
      opinionA.statusE = -1;
      return -1;
    }
    conf = addMargin(conf, a, thrA[s]);
  }
  opinionA.stageE += static_cast<uint32>(nA > 0 ? nA : 0);
  opinionA.stagesE += static_cast<uint32>(nA);
  opinionA.activityE = a;
  opinionA.confidenceE = conf;
  opinionA.statusE = 0;
  return 0;
}

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_COMPACTQUADFEATURE_H_
