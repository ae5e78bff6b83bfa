// The initialised relators the quantized-template fuzz target compares with
// and the stored-form tests cut (a default relator, without its data set,
// has no stored form that reads): q levels, weightsA weights, the group
// fraction and stagesA termination thresholds, initialised.
#ifndef KERNEL_COMMON_MODELS_TESTING_QUANTIZED_TEMPLATE_SEEDS_H_
#define KERNEL_COMMON_MODELS_TESTING_QUANTIZED_TEMPLATE_SEEDS_H_

#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/QuantizedCue/relator.h"

namespace fuzz_seed {

inline vqc_Relator relatorOf(int32 qA, int32 weightsA, float groupFractionA, int32 stagesA) {
  ebs_ObjectSet set;
  ebs_FloatArr weights;
  weights.size(weightsA);
  for (int32 i = 0; i < weightsA; ++i) weights[i] = 0.5f + static_cast<float>(i % 7);
  set.add(0, weights);
  set.add(1, ebs_IntObj(qA));
  vqc_Relator r;
  r.dataE.assign(set);
  r.groupFractionE = groupFractionA;
  r.trmThrArrE.size(stagesA);
  for (int32 i = 0; i < stagesA; ++i) r.trmThrArrE[i] = 100.0f * static_cast<float>(i);
  r.simFactorE = 1.0f;
  r.logisticMapE = stagesA > 0;
  r.init();
  return r;
}

// The relators the quantized-template target compares with.
inline std::vector<vqc_Relator> templateRelators() {
  return {relatorOf(4, 192, 0.0f, 0), relatorOf(4, 192, 0.5f, 3), relatorOf(3, 240, 0.0f, 0), relatorOf(4, 4, 0.0f, 2)};
}

}  // namespace fuzz_seed

#endif  // KERNEL_COMMON_MODELS_TESTING_QUANTIZED_TEMPLATE_SEEDS_H_
