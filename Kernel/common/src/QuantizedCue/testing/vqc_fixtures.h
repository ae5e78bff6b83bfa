// Fixtures of the quantised-cue tests and their tool driver (no gtest):
// relators over a given weight set, a feature-vector creator that returns a
// fixed vector, a 4-bit quantiser of levels 0..15 and the cue creator built
// from them.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_TESTING_VQC_FIXTURES_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_TESTING_VQC_FIXTURES_H_

#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/QuantizedCue/cuecreator.h"
#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/relator.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace vqc_test {

// The data set of a relator: weights under 0, q under 1, a delta under 2
// when given.
inline ebs_ObjectSet relatorData(const std::vector<float>& weightsA, int32 qA, const float* deltaA = nullptr) {
  ebs_ObjectSet set;
  ebs_FloatArr weights;
  weights.size(static_cast<int32>(weightsA.size()));
  for (size_t i = 0; i < weightsA.size(); ++i) weights[static_cast<int32>(i)] = weightsA[i];
  set.add(0, weights);
  set.add(1, ebs_IntObj(qA));
  if (deltaA != nullptr) set.add(2, ebs_FloatObj(*deltaA));
  return set;
}

// An initialised relator over the weights, with sim factor 1.
inline vqc_Relator relatorOf(const std::vector<float>& weightsA, int32 qA, float groupFractionA = 0.0f,
                             std::vector<float> thresholdsA = {}) {
  vqc_Relator relator;
  relator.dataE.assign(relatorData(weightsA, qA));
  relator.groupFractionE = groupFractionA;
  relator.simFactorE = 1.0f;
  relator.trmThrArrE.size(static_cast<int32>(thresholdsA.size()));
  for (size_t i = 0; i < thresholdsA.size(); ++i) relator.trmThrArrE[static_cast<int32>(i)] = thresholdsA[i];
  relator.init();
  return relator;
}

// Its vector is always valuesA: no members (an empty concatenation), mapped
// by adding valuesA.
inline vcv_FvcCatArr fixedVectorCreator(const ets_FloatVec& valuesA) {
  vcv_FvcCatArr fvc;
  fvc.vecMapE.assign(vqc_AddVecMap(valuesA));
  return fvc;
}

// 4 bits per element of the first nA elements, thresholds halfway between
// the levels: a value v in 0..15 gets level v.
inline vqc_Quantizer levelQuantizer(int32 nA) {
  vqc_Quantizer q;
  q.qtmExpE = 4;
  q.idxArrE.size(nA);
  q.thrArrE.size(15 * nA);
  for (int32 i = 0; i < nA; ++i) q.idxArrE[i] = i;
  for (int32 i = 0; i < q.thrArrE.size(); ++i) q.thrArrE[i] = static_cast<float>(i % 15) + 0.5f;
  return q;
}

// Cues of the 16 levels 0..15 (words 0x76543210, 0xFEDCBA98) of format
// formatA, with a relator of 16 unit weights (raw self-similarity 340) when
// asked.
inline vqc_CueCreator stepCreator(int32 formatA, bool withRelatorA) {
  ets_FloatVec steps;
  steps.size(16);
  for (int32 i = 0; i < 16; ++i) steps[i] = static_cast<float>(i);
  vqc_CueCreator creator;
  creator.fvcE.assign(fixedVectorCreator(steps));
  creator.qtzE.assign(levelQuantizer(16));
  if (withRelatorA) creator.relE.assign(relatorOf(std::vector<float>(16, 1.0f), 4));
  creator.cueFormatIdE = formatA;
  return creator;
}

}  // namespace vqc_test

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_TESTING_VQC_FIXTURES_H_
