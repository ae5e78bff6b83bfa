// Pieces the perceptron node, layer and net share: the epoch loop of
// weighted batch learning, the skip of the old activator type and the
// check of the box a picture is painted into.
#ifndef KERNEL_COMMON_SRC_NEURALNET_MLP_INTERNAL_H_
#define KERNEL_COMMON_SRC_NEURALNET_MLP_INTERNAL_H_

#include <cfloat>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace enn_internal {

// Sample i of a batch: the i-th array of an ebs_FloatArrArr or the i-th
// vector of an ets_FloatVecArr (derived classes too).
inline const ebs_FloatArr& batchInput(const ebs_Object& inObjA, int32 indexA) {
  if (inObjA.isA(ebs_basicClassId(ebs_CID_FloatArrArr))) {
    return static_cast<const ebs_FloatArrArr&>(inObjA)[indexA];
  }
  return static_cast<const ets_FloatVecArr&>(inObjA)[indexA];
}

// Refuses a batch whose input object is no float array collection (it would
// be downcast unchecked), or whose inputs or references are fewer than the
// weights (they would be read past their end), before anything learns.
inline void checkBatch(const char* sigA, const ebs_Object& inObjA, int32 referencesA, int32 weightsA) {
  int32 inputs = 0;
  if (inObjA.isA(ebs_basicClassId(ebs_CID_FloatArrArr))) {
    inputs = static_cast<const ebs_FloatArrArr&>(inObjA).size();
  } else if (inObjA.isA(ets_classIdOf(ets_CID_FloatVecArr))) {
    inputs = static_cast<const ets_FloatVecArr&>(inObjA).size();
  } else {
    throw ert_Error("%s:\ninObjA '%s' must be ebs_FloatArrArr or ets_FloatVecArr", sigA, inObjA.classId().name);
  }
  if (inputs < weightsA || referencesA < weightsA) {
    throw ert_Error("%s:\n%i weights but %i inputs and %i references", sigA, weightsA, inputs, referencesA);
  }
}

// Skips the activator type that older node and layer forms carried (text:
// its key and name; binary: four bytes); the nodes always use the sigmoid.
inline void skipActivatorType(esm_InStream& inA, bool textA) {
  if (textA) {
    inA.expect("activator type =");
    enn_ActivatorType dropped;
    inA >> dropped;
  } else {
    int32 dropped = 0;
    inA.read(dropped);
  }
}

// Refuses a box to paint whose corners or insets lie beyond int32 (a box at
// the end of the coordinate range, or the rest of a surface right of a far
// negative origin): they overflowed the coordinates handed to the graphics.
inline void checkPaintBox(const char* sigA, int64 xA, int64 yA, int64 widthA, int64 heightA) {
  auto fits = [](int64 valueA) { return valueA >= INT32_MIN && valueA <= INT32_MAX; };
  if (!fits(widthA) || !fits(heightA) || !fits(xA + widthA) || !fits(yA + heightA) || !fits(xA + 4) ||
      !fits(widthA - 6) || !fits(heightA - 2)) {
    throw ert_RangeError("%s: a box of %lli x %lli pixels at %lli, %lli does not fit the coordinates", sigA, widthA,
                         heightA, xA, yA);
  }
}

// Epochs over the weighted samples until the weighted error stops falling;
// learnSampleA(input, index, param) learns sample i and answers its squared
// error. Answers the error of the epoch that did not improve.
template <class LearnSample>
float epochLoop(const ebs_Object& inObjA, const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA,
                LearnSample learnSampleA) {
  enn_MlpLearnParam param;
  static_cast<ebs_Object&>(param) = learnParamA;
  int32 n = weightArrA.size();
  float s = static_cast<float>(n) * param.learnFactorE;
  float previous = FLT_MAX;
  for (;;) {
    float e = 0.0f;
    for (int32 i = 0; i < n; ++i) {
      param.learnFactorE = weightArrA[i] * s;
      float sq = learnSampleA(batchInput(inObjA, i), i, param);
      float p = weightArrA[i] * sq;
      e = e + p;
    }
    if (!(e < previous)) return e;
    previous = e;
  }
}

}  // namespace enn_internal

#endif  // KERNEL_COMMON_SRC_NEURALNET_MLP_INTERNAL_H_
