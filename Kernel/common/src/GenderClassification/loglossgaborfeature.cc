#include "Kernel/common/src/GenderClassification/loglossgaborfeature.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/timesfactor.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/vgc_internal.h"
#include "Kernel/common/src/Graph/fits.h"

using vgc_internal::field;
using vgc_internal::key;

namespace {

const int32 kVersion = 100;
const char* const kPrepareSig = "void vgc_LogLossGaborFeature::prepare()";
// Bound of the stored work size. The work image holds the face warped onto
// the reference graph, in the graph's and the jet locations' coordinates:
// the trained models' side is 128, and 1024 holds a face eight times that
// side. Every evaluation warps the picture into the whole work image and
// builds its four-level pyramid, about 4 bytes a pixel in all, whatever the
// picture and the locations: 4096, the bound before, built 64 MiB and more
// of work images for a 32 x 32 picture. The kernel count has the Gabor
// kernels' own bound.
const int32 kMaxWorkSize = 1024;

}  // namespace

vgc_LogLossGaborFeature::vgc_LogLossGaborFeature(const vgc_LogLossGaborFeature& featureA)
    : ert_RefCounted(), ebs_Object() {
  init();
  operator=(featureA);
}

vgc_LogLossGaborFeature::vgc_LogLossGaborFeature(const ebs_Object& objectA) {
  init();
  operator=(objectA);
}

ebs_Object& vgc_LogLossGaborFeature::operator=(const ebs_Object& objectA) {
  return operator=(vgc_internal::checkedSource<vgc_LogLossGaborFeature>(
      objectA, vgc_CID_LogLossGaborFeature, "ebs_Object& vgc_LogLossGaborFeature::operator=( const ebs_Object& objectA )"));
}

vgc_LogLossGaborFeature& vgc_LogLossGaborFeature::operator=(const vgc_LogLossGaborFeature& featureA) {
  if (this == &featureA) return *this;
  featureDimensionE = featureA.featureDimensionE;
  featureIndicesE = featureA.featureIndicesE;
  featureWeightsE = featureA.featureWeightsE;
  refGraphE = featureA.refGraphE;
  levelsE = featureA.levelsE;
  orientationsE = featureA.orientationsE;
  maximumE = featureA.maximumE;
  factorE = featureA.factorE;
  sigmaE = featureA.sigmaE;
  precisionE = featureA.precisionE;
  workSizeE = featureA.workSizeE;
  scoreAdjustFactorE = featureA.scoreAdjustFactorE;
  gaborLocationsE = featureA.gaborLocationsE;
  preparedE = false;
  return *this;
}

const ebs_ClassId& vgc_LogLossGaborFeature::classId() const { return vgc_classIdOf(vgc_CID_LogLossGaborFeature); }

void vgc_LogLossGaborFeature::init() {
  preparedE = false;
  featureDimensionE = 0;
  featureIndicesE.size(0);
  featureWeightsE.size(0);
  gaborLocationsE.size(0);
  levelsE = 8;
  orientationsE = 8;
  maximumE = 1.4f;
  factorE = 0.8333f;
  sigmaE = 4.63f;
  precisionE = 6.0f;
  workSizeE = 128;
  scoreAdjustFactorE = 0.1f;
}

esm_OutStream& vgc_LogLossGaborFeature::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  field(outA, "feature dimension = ", [&] { outA.write(featureDimensionE); });
  field(outA, "feature indices = ", [&] { featureIndicesE.write(outA); });
  field(outA, "feature weights = ", [&] { featureWeightsE.write(outA); });
  field(outA, "gabor locations = ", [&] { gaborLocationsE.write(outA); });
  field(outA, "ref graph = ", [&] { refGraphE.write(outA); });
  field(outA, "levels = ", [&] { outA.write(levelsE); });
  field(outA, "orientations = ", [&] { outA.write(orientationsE); });
  field(outA, "maximum = ", [&] { outA.write(maximumE); });
  field(outA, "factor = ", [&] { outA.write(factorE); });
  field(outA, "sigma = ", [&] { outA.write(sigmaE); });
  field(outA, "precision = ", [&] { outA.write(precisionE); });
  field(outA, "work size = ", [&] { outA.write(workSizeE); });
  field(outA, "score adjust factor = ", [&] { outA.write(scoreAdjustFactorE); });
  return outA;
}

esm_InStream& vgc_LogLossGaborFeature::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Read aside and taken whole once prepared: a refused read kept the
  // fields read before the refusal (a work size or dimension its set-up
  // refuses), which the feature then wrote and could not read back.
  vgc_LogLossGaborFeature stored;
  key(inA, "feature dimension =");
  inA.read(stored.featureDimensionE);
  key(inA, "feature indices =");
  stored.featureIndicesE.read(inA);
  key(inA, "feature weights =");
  stored.featureWeightsE.read(inA);
  key(inA, "gabor locations =");
  stored.gaborLocationsE.read(inA);
  key(inA, "ref graph =");
  stored.refGraphE.read(inA);
  key(inA, "levels =");
  inA.read(stored.levelsE);
  key(inA, "orientations =");
  inA.read(stored.orientationsE);
  key(inA, "maximum =");
  inA.read(stored.maximumE);
  key(inA, "factor =");
  inA.read(stored.factorE);
  key(inA, "sigma =");
  inA.read(stored.sigmaE);
  key(inA, "precision =");
  inA.read(stored.precisionE);
  key(inA, "work size =");
  inA.read(stored.workSizeE);
  key(inA, "score adjust factor =");
  inA.read(stored.scoreAdjustFactorE);
  stored.prepare();
  operator=(stored);
  prepare();
  return inA;
}

void vgc_LogLossGaborFeature::prepare() {
  if (preparedE) return;
  // The work size from a model is checked before the work image is
  // allocated from it: past the bound it would be allocated beyond it,
  // below 1 with no or a negative count. Levels and orientations go to the
  // Gabor kernels, which refuse negative counts and more kernels than their
  // bound themselves.
  if (workSizeE < 1 || workSizeE > kMaxWorkSize) {
    throw ert_Error("%s:\nvgc_LogLossGaborFeature:: work size out of range\n", kPrepareSig);
  }
  workImageE.size(workSizeE, workSizeE);
  gaborParamE.init(levelsE, orientationsE, maximumE, factorE, sigmaE, precisionE);
  const int64 dimension = static_cast<int64>(levelsE) * orientationsE * gaborLocationsE.size();
  if (dimension != featureDimensionE) {
    throw ert_Error("%s:\nvgc_LogLossGaborFeature:: parameters dimension do not match\n", kPrepareSig);
  }
  if (featureIndicesE.size() != featureWeightsE.size()) {
    throw ert_Error("%s:\nvgc_LogLossGaborFeature:: featureIndicesE.size() != featureWeightsE.size() \n", kPrepareSig);
  }
  // An index outside the amplitudes would be read past them.
  for (int32 i = 0; i < featureIndicesE.size(); ++i) {
    const int64 x = featureIndicesE[i].x;
    const int64 y = featureIndicesE[i].y;
    if (x < 0 || x >= dimension || y < -1 || y >= dimension) {
      throw ert_Error("%s:\nvgc_LogLossGaborFeature:: featureIndicesE contains invalid index\n", kPrepareSig);
    }
  }
  preparedE = true;
}

float vgc_LogLossGaborFeature::process(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA) {
  prepare();
  const ets_Float2DAlt alt = egp_alt2D(graphA, refGraphE, ets_RIGID);
  workImageE.warp(imageA, alt, workSizeE, workSizeE);
  cueImageE.image(workImageE, gaborParamE);
  cueImageE.extractCues(gaborLocationsE, cueArrE);
  const int32 terms = featureIndicesE.size();
  if (terms == 0) return 0.0f;
  const int32 kernels = cueArrE.kernelCount();
  if (static_cast<int64>(kernels) * cueArrE.size() != featureDimensionE) {
    throw ert_Error("%s:\nvgc_LogLossGaborFeature:: parameters dimension do not match\n",
                    "float vgc_LogLossGaborFeature::process( const eim_ByteImage& imageA, const egp_SpatialGraph& "
                    "graphA )");
  }
  auto amplitude = [&](int32 indexA) { return cueArrE.jet(indexA / kernels)[indexA % kernels].abs; };
  float sum = 0.0f;
  for (int32 i = 0; i < terms; ++i) {
    const int32 x = featureIndicesE[i].x;
    const int32 y = featureIndicesE[i].y;
    const float f = y == -1 ? 1.0f : amplitude(y);
    // A zero amplitude times a stored weight (or a zero sum times the
    // adjust factor) of inf counts 0, not NaN.
    sum = sum + ebs_timesFactor(f, ebs_timesFactor(amplitude(x), featureWeightsE[i]));
  }
  const float score = ebs_timesFactor(sum, scoreAdjustFactorE);
  if (std::isfinite(score)) return score;
  // Finite weights near the float range's end overflowed a float term or
  // the sum (two terms of 0.75 x 3.4e38), and the score came out infinite,
  // or NaN from terms of both signs, though the adjusted sum (x 0.1) is a
  // float. Such a score is taken again in double; where that is no finite
  // number either the float score stands.
  double wide = 0.0;
  for (int32 i = 0; i < terms; ++i) {
    const int32 y = featureIndicesE[i].y;
    const double f = y == -1 ? 1.0 : amplitude(y);
    wide += ebs_timesFactor(f, ebs_timesFactor<double>(amplitude(featureIndicesE[i].x), featureWeightsE[i]));
  }
  const float narrow = static_cast<float>(ebs_timesFactor<double>(wide, scoreAdjustFactorE));
  return std::isfinite(narrow) ? narrow : score;
}
