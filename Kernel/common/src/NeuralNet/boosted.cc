#include "Kernel/common/src/NeuralNet/boosted.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/NeuralNet/classcheck_internal.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"

namespace {

const int32 kAdaBoostParamVersion = 100;
const int32 kBoostedVersion = 100;
const char kTrainSig[] =
    "float enn_BoostedClassifier::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const "
    "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )";

// Divides the weights by their sum (accumulated in double, inverted in
// float); answers false, changing nothing, when the sum has no finite
// inverse.
bool normalise(ebs_FloatArr& weightsA) {
  double sum = 0.0;
  for (int32 i = 0; i < weightsA.size(); ++i) sum += weightsA[i];
  // A sum of 0 (weights that cancel, or all 0) or one that is not finite
  // has no finite inverse: every weight would turn NaN or infinite, and so
  // would every later error and vote. They are left as they are. Any other
  // sum, a negative one too (negative alphas kept by a negative min weight),
  // divides as it is.
  if (sum == 0.0 || !std::isfinite(sum)) return false;
  float inverse = 1.0f / static_cast<float>(sum);
  for (int32 i = 0; i < weightsA.size(); ++i) weightsA[i] = weightsA[i] * inverse;
  return true;
}

}  // namespace

ebs_Object& enn_AdaBoostParam::operator=(const ebs_Object& objectA) {
  enn_internal::checkAssignable(objectA, enn_CID_AdaBoostParam, true);
  return operator=(static_cast<const enn_AdaBoostParam&>(objectA));
}

enn_AdaBoostParam& enn_AdaBoostParam::operator=(const enn_AdaBoostParam& paramA) {
  if (this == &paramA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerSeedNet = seedNetE.ptr();
  const ebs_ObjectPtr formerSeedLearnParam = seedLearnParamE.ptr();
  maxClassifiersE = paramA.maxClassifiersE;
  minWeightE = paramA.minWeightE;
  seedNetE = paramA.seedNetE;
  seedLearnParamE = paramA.seedLearnParamE;
  return *this;
}

bool enn_AdaBoostParam::operator==(const ebs_Object& objectA) const {
  return objectA.isA(enn_classIdOf(enn_CID_AdaBoostParam));
}

const ebs_ClassId& enn_AdaBoostParam::classId() const { return enn_classIdOf(enn_CID_AdaBoostParam); }

esm_OutStream& enn_AdaBoostParam::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAdaBoostParamVersion, false);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("max classifiers =  ");
  outA.write(maxClassifiersE);
  if (text) {
    outA.newLine();
    outA.write("min weight =       ");
  }
  outA.write(minWeightE);
  if (text) {
    outA.newLine();
    outA.write("seed network =     ");
  }
  seedNetE.write(outA);
  if (text) {
    outA.newLine();
    outA.write("seed learn param = ");
  }
  seedLearnParamE.write(outA);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& enn_AdaBoostParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAdaBoostParamVersion, false);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("max classifiers =");
  inA.read(maxClassifiersE);
  if (text) inA.expect("min weight =");
  inA.read(minWeightE);
  if (text) inA.expect("seed network =");
  seedNetE.read(inA);
  if (text) inA.expect("seed learn param =");
  seedLearnParamE.read(inA);
  return inA;
}

ebs_Object& enn_BoostedClassifier::operator=(const ebs_Object& objectA) {
  enn_internal::checkAssignable(objectA, enn_CID_BoostedClassifier, true);
  return operator=(static_cast<const enn_BoostedClassifier&>(objectA));
}

enn_BoostedClassifier& enn_BoostedClassifier::operator=(const enn_BoostedClassifier& netA) {
  if (this != &netA) enn_Net::operator=(static_cast<const enn_Net&>(netA));
  return *this;
}

const ebs_ClassId& enn_BoostedClassifier::classId() const { return enn_classIdOf(enn_CID_BoostedClassifier); }

esm_OutStream& enn_BoostedClassifier::write(esm_OutStream& outA) const {
  enn_Net::write(outA);
  ebs_writeVersion(outA, classId(), kBoostedVersion, false);
  return outA;
}

esm_InStream& enn_BoostedClassifier::read(esm_InStream& inA) {
  enn_Net::read(inA);
  ebs_version(inA, classId(), kBoostedVersion, false);
  return inA;
}

int32 enn_BoostedClassifier::inNodes() const {
  return classifierArrE.size() == 0 || classifierArrE[0].isNull() ? 0 : classifierArrE[0]->inNodes();
}

float enn_BoostedClassifier::activity(const ebs_Object& inObjA) const {
  float vote = 0.0f;
  for (int32 i = 0; i < classifierArrE.size(); ++i) {
    if (classifierArrE[i]->activity(inObjA) > 0.5f) vote = vote + weightArrE[i];
  }
  return vote;
}

float enn_BoostedClassifier::batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                                        const enn_LearnParam& learnParamA) {
  int32 n = refActivityArrA.size();
  int32 p = 0;
  for (int32 j = 0; j < n; ++j) p += refActivityArrA[j] > 0.5f ? 1 : 0;
  int32 q = n - p;
  float wPos = static_cast<float>(0.5 / p);
  float wNeg = static_cast<float>(0.5 / q);
  ebs_FloatArr weights;
  weights.size(n);
  for (int32 j = 0; j < n; ++j) weights[j] = refActivityArrA[j] > 0.5f ? wPos : wNeg;
  return batchLearn(inObjA, refActivityArrA, weights, learnParamA);
}

float enn_BoostedClassifier::batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                                        const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA) {
  enn_AdaBoostParam settings;
  static_cast<ebs_Object&>(settings) = learnParamA;
  // Weights or references this classifier's own arrays hold (training again
  // from the last sample weights) changed under the training: the answer was
  // the error with the final sample weights, and weights held by the weight
  // array were cut to the nets kept and refused. They are trained from copies.
  const auto held = [this](const ebs_FloatArr& arrA) {
    return sampleWeightArrE.holdsPartOf(arrA) || weightArrE.holdsPartOf(arrA);
  };
  if (held(refActivityArrA) || held(weightArrA)) {
    const ebs_FloatArr references(refActivityArrA);
    const ebs_FloatArr weights(weightArrA);
    return batchLearn(inObjA, references, weights, learnParamA);
  }
  // Everything the iterations rely on is checked before the classifier
  // changes (a negative max classifiers is refused by the arrays' sizing,
  // which comes first).
  // The error sums walk the references and the re-weighting walks the
  // sample weights, each reading the other and the samples at the same
  // index: weights of another count would be read past the references or
  // they past the weights, fewer samples past the collection. Samples
  // beyond the references are never read.
  int32 n = refActivityArrA.size();
  int32 samples = enn_elementCount(inObjA);
  if (samples < n || weightArrA.size() != n) {
    throw ert_Error("%s:\n%i samples, %i references and %i weights differ", kTrainSig, samples, n, weightArrA.size());
  }
  if (settings.maxClassifiersE > 0) {
    if (settings.seedNetE.isNull() || !settings.seedNetE.get()->isA(enn_classIdOf(enn_CID_Net))) {
      throw ert_Error("%s:\nthe seed network is no enn_Net", kTrainSig);
    }
    if (settings.seedLearnParamE.isNull() ||
        !settings.seedLearnParamE.get()->isA(enn_classIdOf(enn_CID_LearnParam))) {
      throw ert_Error("%s:\nthe seed learn param is no enn_LearnParam", kTrainSig);
    }
  }
  // The nets and weights are gathered as they are kept and the arrays sized
  // to their count at the end: sized to max classifiers first, a stored
  // count of 2e9 took 32 GB before the first iteration, and a weak net's
  // training that failed left empty entries there for the vote to call.
  if (settings.maxClassifiersE < 0) classifierArrE.size(settings.maxClassifiersE);  // the arrays' own refusal
  std::vector<enn_NetPtr> nets;
  std::vector<float> alphas;
  auto keep = [&] {
    int32 kept = static_cast<int32>(nets.size());
    classifierArrE.size(kept);
    weightArrE.size(kept);
    for (int32 t = 0; t < kept; ++t) {
      classifierArrE[t] = nets[t];
      weightArrE[t] = alphas[t];
    }
  };
  try {
    sampleWeightArrE = weightArrA;
    for (int32 t = 0; t < settings.maxClassifiersE; ++t) {
      enn_NetPtr net;
      net = settings.seedNetE.get()->clone();
      const enn_LearnParam& seedParam = static_cast<const enn_LearnParam&>(*settings.seedLearnParamE.get());
      net->batchLearn(inObjA, refActivityArrA, sampleWeightArrE, seedParam);
      float e = enn_weightedError(*net, inObjA, refActivityArrA, sampleWeightArrE, 0.5f);
      // A perfect weak net (error exactly 0) would get an infinite weight and
      // make every sample weight infinite or NaN: it is kept with the weight
      // of error kMinError and ends the training. Any error above 0, however
      // small, is weighted as it is.
      bool last = false;
      if (e == 0) {
        e = kMinError;
        last = true;
      }
      float alpha = static_cast<float>(0.5 * std::log((1.0 - static_cast<double>(e)) / static_cast<double>(e)));
      if (std::isnan(alpha) || alpha < settings.minWeightE) break;
      nets.push_back(net);
      alphas.push_back(alpha);
      float down = std::exp(-alpha);
      float up = std::exp(alpha);
      for (int32 j = 0; j < sampleWeightArrE.size(); ++j) {
        bool right = (net->activity(enn_getElement(inObjA, j)) > 0.5f) == (refActivityArrA[j] > 0.5f);
        sampleWeightArrE[j] = sampleWeightArrE[j] * (right ? down : up);
      }
      if (!normalise(sampleWeightArrE) || last) break;
    }
  } catch (...) {
    keep();
    throw;
  }
  keep();
  normalise(weightArrE);
  return enn_weightedError(*this, inObjA, refActivityArrA, weightArrA, 0.5f);
}
