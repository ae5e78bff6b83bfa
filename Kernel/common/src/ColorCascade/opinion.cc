/*
 * Copies, resets, scores and stores a verdict whose five plain fields evaluations accumulate. The
 * score is computed from the current fields on each call and is never stored, while writing and
 * reading share one version number and one field order.
 */
#include "Kernel/common/src/ColorCascade/opinion.h"

#include <cmath>

#include "Kernel/common/src/ColorCascade/cc_internal.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {
const int32 kVersion = 100;
// One more than the 12 characters of the longest key, "confidence =".
const int32 kKeyWidth = 13;
}  // namespace

VCF_COMMON_MEMBERS(vcf_Opinion, vcf_CID_Opinion)

vcf_Opinion& vcf_Opinion::operator=(const vcf_Opinion& opinionA) {
  activityE = opinionA.activityE;
  stageE = opinionA.stageE;
  stagesE = opinionA.stagesE;
  statusE = opinionA.statusE;
  confidenceE = opinionA.confidenceE;
  return *this;
}

void vcf_Opinion::init() { *this = vcf_Opinion(); }

double vcf_Opinion::rating() const {
  double base = statusE > 0 ? stagesE : stageE;
  // Scaled by a thousandth: confidence 1000 gives k = 1, e = 0.368 and fraction 0.731, so three
  // passed stages at status 0 rate about 3.731.
  double k = static_cast<float>(0.001f * confidenceE);
  // The exponent is always of a non-positive number, so nothing overflows.
  double fraction;
  if (k > 0.0) {
    double e = std::exp(-k);
    fraction = 0.5 + 0.5 * (1.0 - e) / (1.0 + e);
  } else {
    // Mirrors the branch above; a NaN confidence also lands here and makes the rating NaN.
    double e = std::exp(k);
    fraction = 0.5 + 0.5 * (e - 1.0) / (e + 1.0);
  }
  return base + fraction;
}

esm_OutStream& vcf_Opinion::write(esm_OutStream& outA) const {
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "activity =", kKeyWidth, [&] { outA.write(activityE); });
  writeField(outA, "stage =", kKeyWidth, [&] { outA.write(stageE); });
  writeField(outA, "stages =", kKeyWidth, [&] { outA.write(stagesE); });
  writeField(outA, "status =", kKeyWidth, [&] { outA.write(statusE); });
  writeField(outA, "confidence =", kKeyWidth, [&] { outA.write(confidenceE); });
  return outA;
}

// Keys must come in the order write emits them. Fields are overwritten one by one, so a read
// failing midway keeps those already replaced.
esm_InStream& vcf_Opinion::read(esm_InStream& inA) {
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "activity =");
  inA.read(activityE);
  expectKey(inA, "stage =");
  inA.read(stageE);
  expectKey(inA, "stages =");
  inA.read(stagesE);
  expectKey(inA, "status =");
  inA.read(statusE);
  expectKey(inA, "confidence =");
  inA.read(confidenceE);
  return inA;
}
