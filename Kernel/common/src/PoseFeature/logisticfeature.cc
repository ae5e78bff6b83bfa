#include "Kernel/common/src/PoseFeature/logisticfeature.h"

#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/timesfactor.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ebs_Object& vpf_LogisticFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_LogisticFeature>(objectA, vpf_classIdOf(vpf_CID_LogisticFeature)));
}

vpf_LogisticFeature& vpf_LogisticFeature::operator=(const vpf_LogisticFeature& featureA) {
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  dataE = featureA.dataE;
  ffcE = featureA.ffcE;
  sumE = featureA.sumE;
  thrE = featureA.thrE;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  postFacE = featureA.postFacE;
  return *this;
}

const ebs_ClassId& vpf_LogisticFeature::classId() const { return vpf_classIdOf(vpf_CID_LogisticFeature); }

void vpf_LogisticFeature::create(ets_FloatVec& vecA, float thrA, int32 patchWidthA, int32 patchHeightA,
                                 float postFacA) {
  const char* signature =
      "void vpf_LogisticFeature::create( ets_FloatVec& vecA, float thrA, int32 patchWidthA, int32 patchHeightA )";
  const int32 n = vecA.size();
  if (patchWidthA < 0 || patchHeightA < 0 || static_cast<int64>(patchWidthA) * patchHeightA != n) {
    throw ert_Error("%s:\nVector size mismatch", signature);
  }
  const float lo = vecA.min();
  const float hi = vecA.max();
  const float q = lo < hi ? static_cast<float>(256.0 / static_cast<double>(hi - lo)) : 0.0f;
  // Finite weights closer together than 256 / FLT_MAX made q infinite:
  // every weight above the lowest became the byte 255 and the step 0, so
  // the feature rated every patch alike. Those are scaled by the step in
  // double; every other range keeps its float steps.
  const bool finiteRange = lo < hi && std::isfinite(lo) && std::isfinite(hi);
  const double fineStep = finiteRange && std::isinf(q) ? 256.0 / (static_cast<double>(hi) - lo) : 0.0;
  ebs_ByteArr bytes;
  bytes.size(n);
  float byteSum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    const float t = fineStep != 0.0 ? static_cast<float>(static_cast<double>(vecA[i] - lo) * fineStep)
                                    : (vecA[i] - lo) * q;
    // Truncated toward zero first, then every whole value above 254 stored
    // as 255: a scaled weight of 254.7 is the byte 254. The comparisons come
    // before the conversion, so NaN (weights that are not finite) gives 0
    // and huge values 255 without an out-of-range cast.
    const uint8 b = t >= 255.0f ? 255 : t >= 1.0f ? static_cast<uint8>(t) : 0;
    bytes[i] = b;
    byteSum += static_cast<float>(b);
  }
  // Equal weights quantise to zeros: a zero step, not 1 / 0 and 0 x inf.
  const float ffc = fineStep != 0.0 ? static_cast<float>(1.0 / fineStep)
                    : q != 0.0f    ? static_cast<float>(1.0 / static_cast<double>(q))
                                   : 0.0f;
  const float sum = byteSum * ffc;
  // Finite weights whose range the float step and sum cannot hold are
  // refused before anything changes, like the size mismatch: -3e38 to 3e38
  // quantised to zeros with a step of 0 (a feature rating every patch
  // alike), 0, 2e38 and 3e38 summed to inf (a patch of no contrast rated
  // NaN), and a range below 4e-43 has no step above 0.
  if (finiteRange && (!std::isfinite(hi - lo) || !(ffc > 0.0f) || !std::isfinite(sum))) {
    vbf_internal::refuse(signature, "weights from %g to %g leave the float range of the step",
                         static_cast<double>(lo), static_cast<double>(hi));
  }
  dataE = bytes;
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  thrE = thrA;
  postFacE = postFacA;
  ffcE = ffc;
  sumE = sum;
}

float vpf_LogisticFeature::activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const {
  // In 64 bits: the byte products of a patch above 66051 pixels passed 2^32
  // and wrapped into another projection; below that the sum is the same.
  uint64 s = 0;
  // A pattern changed by hand to fewer bytes than pixels projects nothing.
  if (patchWidthE > 0 && patchHeightE > 0 && dataE.size() >= static_cast<int64>(patchWidthE) * patchHeightE) {
    for (int32 r = 0; r < patchHeightE; ++r) {
      const uint8* row = patchA + static_cast<int64>(r) * imageWidthA;
      const uint8* weights = dataE.data + static_cast<int64>(r) * patchWidthE;
      for (int32 c = 0; c < patchWidthE; ++c) s += static_cast<uint64>(weights[c]) * row[c];
    }
  }
  // A black patch (or mean) times a stored ffc or sum of inf counts 0, not
  // NaN.
  const float v = static_cast<float>((ebs_timesFactor(static_cast<double>(s), static_cast<double>(ffcE)) -
                                      static_cast<double>(ebs_timesFactor(avgA, sumE))) *
                                     static_cast<double>(invDevA)) -
                  thrE;
  double t = 0.0;
  if (v > 0.0f) {
    const double e = std::exp(-static_cast<double>(v));
    t = (1.0 - e) / (1.0 + e);
  } else {
    const double e = std::exp(static_cast<double>(v));
    t = (e - 1.0) / (e + 1.0);
  }
  return static_cast<float>(ebs_timesFactor(t, static_cast<double>(postFacE)));
}

void vpf_LogisticFeature::saveDataImage(const char* fileA) const {
  eim_ByteImage image(patchWidthE, patchHeightE);
  const int32 n = image.size() < dataE.size() ? image.size() : dataE.size();
  for (int32 i = 0; i < n; ++i) image.data[i] = dataE[i];
  image.save(fileA, esm_IO_BMP);
}

esm_OutStream& vpf_LogisticFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("data =", 15, dataE);
  fields.value("ffc =", 15, ffcE);
  fields.value("sum =", 15, sumE);
  fields.value("thr =", 15, thrE);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.value("post fac =", 15, postFacE);
  return outA;
}

esm_InStream& vpf_LogisticFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vpf_LogisticFeature stored;
  vbf_internal::FieldReader fields(inA);
  fields.object("data =", stored.dataE);
  fields.value("ffc =", stored.ffcE);
  fields.value("sum =", stored.sumE);
  fields.value("thr =", stored.thrE);
  fields.value("patch width =", stored.patchWidthE);
  fields.value("patch height =", stored.patchHeightE);
  fields.value("post fac =", stored.postFacE);
  // Taken as stored: the evaluation reads W x H pattern bytes and
  // projects nothing when there are fewer.
  operator=(stored);
  return inA;
}
