/*
 * A perceptron node answers the dot product of its input and weights, less a threshold, passed
 * through ebs_fermi. recall leaves that answer in activityE, and update takes its gradient from
 * there, so an adapt must follow the recall of the same input. Learning goes sample by sample:
 * learn recalls, then adapts with the reference minus the answer, and batchLearn repeats this
 * through epochLoop. Decay and a one-step momentum memory are optional parts of the update.
 * Weights can be filled from a seed chained from node to node, stored as text or binary, and
 * painted as bars.
 */
#include "Kernel/common/src/NeuralNet/mlpnode.h"

#include <cmath>
#include <cstdlib>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fermi.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/mlp_internal.h"
#include "Kernel/common/src/NeuralNet/trainparam.h"
#include "Kernel/common/src/Tensor/intconv.h"

namespace {

// 1.00 and older carried an activator type before the threshold.
const int32 kNodeVersion = 101;

// Top of a bar of value valueA (a share of the height) above the zero line
// mA, inside [yA, yA + hA]. A NaN value draws no bar; huge values are
// clamped before the int conversion.
int32 barTop(int32 mA, int32 yA, int32 hA, float valueA) {
  float bar = static_cast<float>(hA) * valueA;
  if (std::isnan(bar)) bar = 0.0f;
  float limit = 2.0f * std::fabs(static_cast<float>(hA)) + 2.0f;
  if (bar > limit) bar = limit;
  if (bar < -limit) bar = -limit;
  // Positive values rise above the zero line and negative ones hang below it. With yA = 0, hA =
  // 100 and mA = 50, a value of 0.25 gives top 25, -0.25 gives 75, and 1.0 gives -50, which is cut
  // to 0. The sums are int64 because they can leave the int32 range before the cut.
  int64 top = static_cast<int64>(mA) - ets_truncToInt32(bar);
  int64 low = yA;
  int64 high = static_cast<int64>(yA) + hA;
  if (top < low) top = low;
  if (top > high) top = high;
  return static_cast<int32>(top);
}

}  // namespace

// Advances a 16-bit shift register by 16 steps, so every bit is replaced. Each step shifts right
// and feeds the parity of the bits in 0x8013 into bit 15. State 0 stays 0, while a nonzero state
// never reaches 0 because the lowest bit is part of the parity. State 1 becomes 0x2fff (12287).
uint32 enn_nextRandomState(uint32 stateA) {
  uint32 r = stateA & 0xffff;
  for (int shift = 0; shift < 16; ++shift) {
    uint32 bit = static_cast<uint32>(__builtin_popcount(r & 0x8013u) & 1);
    r = (r >> 1) | (bit << 15);
  }
  return r;
}

ebs_Object& enn_MlpNode::operator=(const ebs_Object& objectA) {
  // The check has to precede the cast, since static_cast does not look at the object's real class.
  enn_internal::checkAssignable(objectA, enn_CID_MlpNode);
  return operator=(static_cast<const enn_MlpNode&>(objectA));
}

// Takes over weights and threshold; the momentum steps are not copied here.
enn_MlpNode& enn_MlpNode::operator=(const enn_MlpNode& nodeA) {
  if (this == &nodeA) return *this;
  enn_Node::operator=(static_cast<const enn_Node&>(nodeA));
  weightArrE = nodeA.weightArrE;
  thresholdE = nodeA.thresholdE;
  return *this;
}

const ebs_ClassId& enn_MlpNode::classId() const { return enn_classIdOf(enn_CID_MlpNode); }

// The order of base, version, threshold and weights is the stored format, and read follows it step
// by step. Momentum steps are not stored.
esm_OutStream& enn_MlpNode::write(esm_OutStream& outA) const {
  enn_Node::write(outA);
  ebs_writeVersion(outA, classId(), kNodeVersion, true);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("threshold =      ");
    outA.write(thresholdE);
    outA.newLine();
    outA.write("weight arr =     ");
    weightArrE.write(outA);
    outA.newLine();
  } else {
    outA.write(thresholdE);
    weightArrE.write(outA);
  }
  return outA;
}

esm_InStream& enn_MlpNode::read(esm_InStream& inA) {
  enn_Node::read(inA);
  int32 version = ebs_version(inA, classId(), kNodeVersion, true);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (version <= 100) enn_internal::skipActivatorType(inA, text);
  if (text) inA.expect("threshold =");
  inA.read(thresholdE);
  if (text) inA.expect("weight arr =");
  weightArrE.read(inA);
  return inA;
}

void enn_MlpNode::inNodes(int32 inNodesA) {
  // An unchanged count keeps the weights; any other count sets them all to zero, and a negative
  // one counts as 0.
  if (inNodesA == weightArrE.size()) return;
  weightArrE.size(inNodesA < 0 ? 0 : inNodesA);
  for (int32 i = 0; i < weightArrE.size(); ++i) weightArrE[i] = 0.0f;
}

// Inputs beyond the weight count are ignored. With weights {1, -2}, inputs {3, 1} and threshold
// 0.5, the sum is 1 and ebs_fermi gets 0.5.
float enn_MlpNode::recall(const ebs_FloatArr& inArrA) const {
  int32 n = weightArrE.size();
  // A weight per input: fewer inputs would be read past their end.
  if (inArrA.size() < n) {
    throw ert_Error("float enn_MlpNode::recall( const ebs_FloatArr& inArrA ) const: size inArrA '%i' is below the "
                    "weight count '%i'",
                    inArrA.size(), n);
  }
  float sum = ebs_dot(inArrA.data, weightArrE.data, n);
  float x = sum - thresholdE;
  activityE = ebs_fermi(x);
  return activityE;
}

float enn_MlpNode::activity(const ebs_Object& inObjA) const {
  if (!inObjA.isA(ebs_basicClassId(ebs_CID_FloatArr))) {
    throw ert_Error("float enn_MlpNode::activity( const ebs_Object& inObjA ) const: inObjA '%s' must be ebs_FloatArr",
                    inObjA.classId().name);
  }
  return recall(static_cast<const ebs_FloatArr&>(inObjA));
}

// Returns the answer from before the adaptation, so a caller measures the error the sample had on
// arrival.
float enn_MlpNode::learn(const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA) {
  if (!inObjA.isA(ebs_basicClassId(ebs_CID_FloatArr))) {
    throw ert_Error("float enn_MlpNode::learn( const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& "
                    "learnParamA ): inObjA '%s' must be ebs_FloatArr",
                    inObjA.classId().name);
  }
  const ebs_FloatArr& in = static_cast<const ebs_FloatArr&>(inObjA);
  float y = recall(in);
  enn_MlpLearnParam param;
  // The parameter arrives as its base class, so the assignment goes through ebs_Object to reach
  // the overload that converts by class.
  static_cast<ebs_Object&>(param) = learnParamA;
  adapt(in, param, refActivityA - y);
  return y;
}

float enn_MlpNode::batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                              const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA) {
  enn_internal::checkBatch("float enn_MlpNode::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& "
                           "refActivityArrA, const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )",
                           inObjA, refActivityArrA.size(), weightArrA.size());
  // Weights change after each sample, so later samples of the batch already see the earlier steps.
  // Each sample yields its squared error, for example 0.04 for answer 0.7 and reference 0.9.
  return enn_internal::epochLoop(inObjA, weightArrA, learnParamA,
                                 [&](const ebs_FloatArr& inA, int32 iA, const enn_MlpLearnParam& paramA) {
                                   float y = learn(inA, refActivityArrA[iA], paramA);
                                   float d = y - refActivityArrA[iA];
                                   return d * d;
                                 });
}

void enn_MlpNode::adapt(const ebs_FloatArr& inArrA, const enn_MlpLearnParam& paramA, float bpA) {
  update(inArrA, paramA, nullptr, bpA);
}

void enn_MlpNode::adapt(const ebs_FloatArr& inArrA, const enn_MlpLearnParam& paramA, ebs_FloatArr& errorArrA,
                        float bpA) {
  update(inArrA, paramA, &errorArrA, bpA);
}

void enn_MlpNode::update(const ebs_FloatArr& inArrA, const enn_MlpLearnParam& paramA, ebs_FloatArr* errorArrA,
                         float bpA) {
  int32 n = weightArrE.size();
  // Fewer inputs or error entries than weights would be read or written past
  // their end.
  if (inArrA.size() < n || (errorArrA != nullptr && errorArrA->size() < n)) {
    throw ert_Error("void enn_MlpNode::adapt( const ebs_FloatArr& inArrA, ... ): size inArrA '%i' or of the error "
                    "array '%i' is below the weight count '%i'",
                    inArrA.size(), errorArrA != nullptr ? errorArrA->size() : n, n);
  }
  float y = activityE;
  float by = bpA * y;
  // Error times the slope y * (1 - y): with y = 0.5 and bpA = 0.4, delta is 0.1. A learn factor of
  // 2 makes s = 0.2, so a weight with input 1 gains 0.2 and the threshold loses 0.2.
  float delta = static_cast<float>(static_cast<double>(by) * (1.0 - static_cast<double>(y)));
  float s = paramA.learnFactorE * delta;
  float lambda = paramA.decayFactorE;
  float mu = paramA.momentumFactorE;
  // This must run before the weights change, as the layer below needs the error through the old
  // weights. Values are added to the array, so several nodes can sum into it and the caller sets
  // its starting values.
  if (errorArrA != nullptr) {
    ebs_FloatArr& error = *errorArrA;
    for (int32 i = 0; i < n; ++i) {
      float p = weightArrE[i] * delta;
      error[i] = error[i] + p;
    }
  }
  if (mu != 0.0f) {
    // A momentum memory of another length (weights resized by a read or an
    // assignment since) starts again from zero steps.
    if (prevStepArrE.size() != n) {
      prevStepArrE.size(n);
      for (int32 i = 0; i < n; ++i) prevStepArrE[i] = 0.0f;
      prevThresholdStepE = 0.0f;
    }
    for (int32 i = 0; i < n; ++i) {
      float w = weightArrE[i];
      float p = s * inArrA[i];
      if (lambda != 0.0f) {
        float decay = lambda * w;
        w = w - decay;
      }
      w = w + p;
      float carried = mu * prevStepArrE[i];
      weightArrE[i] = w + carried;
      // Only the fresh step is remembered, without the carried part, so momentum reaches back one
      // sample. With mu = 0.5 and steps 0.2 then 0.1, the second change is 0.1 + 0.1.
      prevStepArrE[i] = p;
    }
    float t = thresholdE;
    if (lambda != 0.0f) {
      float decay = lambda * t;
      t = t - decay;
    }
    // The threshold is subtracted in recall, so it moves against the weights, and its carried step
    // is subtracted too.
    t = t - s;
    float carried = mu * prevThresholdStepE;
    thresholdE = t - carried;
    prevThresholdStepE = s;
    return;
  }
  for (int32 i = 0; i < n; ++i) {
    float w = weightArrE[i];
    if (lambda != 0.0f) {
      float decay = lambda * w;
      w = w - decay;
    }
    float step = s * inArrA[i];
    weightArrE[i] = w + step;
  }
  float t = thresholdE;
  if (lambda != 0.0f) {
    float decay = lambda * t;
    t = t - decay;
  }
  thresholdE = t - s;
}

// Returns the last generator state, which a caller can pass on as the next node's seed; a node
// without weights hands the seed back unchanged.
int32 enn_MlpNode::randomize(int32 rValA) {
  thresholdE = 0.0f;
  prevThresholdStepE = 0.0f;
  // An empty memory makes the next momentum update start from zero steps.
  prevStepArrE.size(0);
  int32 n = weightArrE.size();
  if (n == 0) return rValA;
  uint32 r = static_cast<uint32>(rValA) & 0xffffu;
  // Only the low 16 bits count, so 65536 also ends up here; a zero state would give every weight
  // the value -1.
  if (r == 0) r = 1;
  for (int32 i = 0; i < n; ++i) {
    r = enn_nextRandomState(r);
    // States 1 to 65535 map into the open range -1 to 1; seed 1 gives a first weight of -20481 /
    // 32768, about -0.625.
    weightArrE[i] = static_cast<float>(static_cast<int32>(r) - 32768) * (1.0f / 32768.0f);
  }
  return static_cast<int32>(r);
}

void enn_MlpNode::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  paint(graphicsA, xA, yA, 128, 128);
}

void enn_MlpNode::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  paint(graphicsA, xA, yA, widthA, heightA, 0.0f, 0.0f);
}

// A weight scale of 0 means the weights are normalized to unit length, {3, 4} becoming {0.6, 0.8};
// a threshold scale of 0 means a factor of 0.1.
void enn_MlpNode::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                        float weightScaleA, float thresholdScaleA) const {
  enn_internal::checkPaintBox("void enn_MlpNode::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 "
                              "widthA, int32 heightA )",
                              xA, yA, widthA, heightA);
  int32 n = weightArrE.size();
  // Scaling works on a copy, so painting leaves the weights alone.
  ebs_FloatArr v = weightArrE;
  if (weightScaleA != 0.0f) {
    for (int32 i = 0; i < n; ++i) v[i] = v[i] * weightScaleA;
  } else {
    float sq = 0.0f;
    for (int32 i = 0; i < n; ++i) sq = sq + v[i] * v[i];
    if (sq > 0.0f) {
      float inv = 1.0f / std::sqrt(sq);
      for (int32 i = 0; i < n; ++i) v[i] = v[i] * inv;
    }
  }
  ebs_ObjectPtr clone = graphicsA.clone();
  egr_Graphics& g = static_cast<egr_Graphics&>(*clone);
  g.setColor(255, 255, 255);
  g.drawRect(xA, yA, widthA, heightA);
  g.drawRect(xA + 1, yA + 1, widthA - 2, heightA - 2);
  int32 m = yA + ets_truncToInt32(0.5f * static_cast<float>(heightA));
  // There are n + 1 columns, the last for the threshold. At xA = 0, width 128 and three weights,
  // the step is 30.5, bars are 22 wide, and columns start at 4, 34, 65 and 95.
  float step = static_cast<float>(widthA - 6) / static_cast<float>(n + 1);
  int32 q = ets_truncToInt32(0.75f * step);
  if (q < 1) q = 1;
  g.drawLine(xA, m, xA + widthA, m);
  float left = static_cast<float>(xA + 4);
  // A column rounded up to the end of int32 (a box ending there) would
  // overflow in its later lines; they are not drawn.
  auto drawBar = [&](int32 cA, int32 topA) {
    for (int32 j = 0; j < q && static_cast<int64>(cA) + j <= INT32_MAX; ++j) g.drawLine(cA + j, topA, cA + j, m);
  };
  g.setColor(0, 255, 0);
  // An infinite scale (a zero reference in the layer) gives NaN or
  // infinite bars; such a picture draws zero bars.
  bool finiteScale = std::isfinite(weightScaleA);
  for (int32 i = 0; i < n; ++i) {
    int32 c = ets_truncToInt32(static_cast<float>(i) * step + left);
    drawBar(c, barTop(m, yA, heightA, finiteScale ? v[i] : 0.0f));
  }
  g.setColor(255, 0, 0);
  float threshold = thresholdScaleA != 0.0f ? thresholdE * thresholdScaleA : thresholdE * 0.1f;
  if (!std::isfinite(thresholdScaleA)) threshold = 0.0f;
  int32 c = ets_truncToInt32(static_cast<float>(n) * step + left);
  drawBar(c, barTop(m, yA, heightA, threshold));
}
