#include "Kernel/common/src/BitFeature/coverfeature.h"

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 100;
const char kCreateSig[] = "void vbf_CoverFeature::create( .... )";

}  // namespace

ebs_Object& vbf_CoverFeature::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_CoverFeature);
  return operator=(static_cast<const vbf_CoverFeature&>(objectA));
}

vbf_CoverFeature& vbf_CoverFeature::operator=(const vbf_CoverFeature& featureA) {
  if (&featureA == this) return *this;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  ptnArrE = featureA.ptnArrE;
  tfcArrE = featureA.tfcArrE;
  activityFactorE = featureA.activityFactorE;
  return *this;
}

const ebs_ClassId& vbf_CoverFeature::classId() const { return vbf_classIdOf(vbf_CID_CoverFeature); }

float vbf_CoverFeature::activity(const uint32* patchA) const {
  int32 n = tfcArrE.size() / 2;
  if (n == 0) return 0.0f;
  // A width that is not positive compares no column: every count is 0.
  const int32 width = patchWidthE > 0 ? patchWidthE : 0;
  const uint32* pattern = reinterpret_cast<const uint32*>(ptnArrE.data);
  const int16* tfc = tfcArrE.data;
  // The vote sum is taken wide: stored features may hold any number of
  // patterns, and past 65537 full votes an int32 sum wrapped, so a patch
  // that every pattern voted for rated negative.
  int64 sum = 0;
  for (int32 i = 0; i < n; ++i, pattern += width) {
    int32 differing = 0;
    for (int32 j = 0; j < width; ++j) differing += static_cast<int32>(vbf_bitCount(pattern[j] ^ patchA[j]));
    const int32 vote = tfc[2 * i + 1];
    sum += differing > tfc[2 * i] ? -vote : vote;
  }
  return ebs_timesFactor(static_cast<float>(sum), activityFactorE);
}

void vbf_CoverFeature::create(int32 patchWidthA, int32 patchHeightA, const ebs_IntArr& ptnArrA,
                              const ebs_ShortArr& thrArrA, const ebs_FloatArr& ffcArrA) {
  if (patchHeightA != 32) vbf_internal::refuse(kCreateSig, "patchHeightA must be 32");
  if (thrArrA.size() != ffcArrA.size()) {
    vbf_internal::refuse(kCreateSig, "thrArrA (%i) and ffcArrA (%i) differ in size", thrArrA.size(), ffcArrA.size());
  }
  // The width is taken as given; one that is not positive rates no column
  // and needs no pattern word.
  const int64 columns = patchWidthA > 0 ? patchWidthA : 0;
  if (!vbf_internal::sizeIs(ptnArrA.size(), columns * ffcArrA.size())) {
    vbf_internal::refuse(kCreateSig, "ptnArrA must hold patchWidthA words for each of the %i patterns",
                         ffcArrA.size());
  }
  vbf_internal::refuseNonFinite(kCreateSig, ffcArrA, "ffcArrA");
  // The thresholds may be this feature's own (threshold, vote) array: the
  // new array taken below replaces its block (a resize took a new block
  // without the old contents), and the thresholds were read from that. They are taken aside first.
  const bool ownThresholds = &thrArrA == &tfcArrE;
  const ebs_ShortArr thresholdCopy = ownThresholds ? thrArrA : ebs_ShortArr();
  const ebs_ShortArr& thresholds = ownThresholds ? thresholdCopy : thrArrA;
  // The patterns, the votes and the new (threshold, vote) array are had
  // first: see vbf_internal::take.
  ebs_IntArr patterns(ptnArrA);
  ebs_FloatArr votes(ffcArrA);
  votes.normalizeL1();
  ebs_ShortArr pairs;
  pairs.size(2 * thresholds.size());
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(ptnArrE, patterns);
  activityFactorE = vbf_internal::levelFactor(vbf_internal::largestMagnitude(votes), 32767.0);
  vbf_internal::take(tfcArrE, pairs);
  for (int32 i = 0; i < votes.size(); ++i) {
    tfcArrE[2 * i] = thresholds[i];
    tfcArrE[2 * i + 1] = vbf_internal::quantise(votes[i], activityFactorE);
  }
}

esm_OutStream& vbf_CoverFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 18, patchWidthE);
  fields.value("patch height =", 18, patchHeightE);
  fields.object("ptn arr =", 18, ptnArrE);
  fields.object("tfc arr =", 18, tfcArrE);
  // "%g" in the text form, as stored models have it: a factor read back
  // from the binary form is the one written, from the text form the one
  // written to "%g"'s six significant digits.
  fields.value("activity factor =", 18, activityFactorE);
  return outA;
}

esm_InStream& vbf_CoverFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vbf_CoverFeature in;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", in.patchWidthE);
  fields.value("patch height =", in.patchHeightE);
  fields.object("ptn arr =", in.ptnArrE);
  fields.object("tfc arr =", in.tfcArrE);
  fields.activityFactor(classId(), in.activityFactorE);
  // Words past the n x W that activity reads are kept as stored; fewer
  // would be read past. A width that is not positive reads none.
  const int64 columns = in.patchWidthE > 0 ? in.patchWidthE : 0;
  if (!vbf_internal::sizeCovers(in.ptnArrE.size(), columns * (in.tfcArrE.size() / 2))) {
    vbf_internal::refuseRead(classId(), "ptn arr holds %i words, fewer than patch width times %i patterns",
                             in.ptnArrE.size(), in.tfcArrE.size() / 2);
  }
  operator=(in);
  return inA;
}
