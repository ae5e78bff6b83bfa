#include "Kernel/common/src/ColorCascade/anglemap.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/ColorCascade/cc_internal.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {
const int32 kVersion = 100;
const char* const kReadSignature = "esm_InStream& vcf_AngleMap::read( esm_InStream& inA )";
}  // namespace

VCF_COMMON_MEMBERS(vcf_AngleMap, vcf_CID_AngleMap)

vcf_AngleMap& vcf_AngleMap::operator=(const vcf_AngleMap& mapA) {
  if (this == &mapA) return *this;
  srcArrE = mapA.srcArrE;
  dstArrE = mapA.dstArrE;
  return *this;
}

float vcf_AngleMap::map(float angleA) const {
  // The anchors that have an output: the lists are public, and a caller's
  // output list shorter than the inputs was read past its end.
  int32 n = srcArrE.size() < dstArrE.size() ? srcArrE.size() : dstArrE.size();
  if (n == 0) return angleA;
  const float* in = srcArrE.data;
  const float* out = dstArrE.data;
  float a = std::fabs(angleA);
  float r;
  if (a < in[0]) {
    r = a / in[0] * out[0];
  } else {
    int32 i = 0;
    while (i < n - 1 && in[i + 1] <= a) ++i;
    float next = 90.0f;
    float nextOut = 90.0f;
    if (i < n - 1) {
      next = in[i + 1];
      nextOut = out[i + 1];
    }
    if (i == n - 1 && in[i] == 90.0f) {
      // No segment runs on from a last anchor at 90 (its width would be 0):
      // its output holds.
      r = out[i];
    } else {
      float t = (a - in[i]) / (next - in[i]);
      float high = t * nextOut;
      r = static_cast<float>(static_cast<double>(high) + (1.0 - static_cast<double>(t)) * static_cast<double>(out[i]));
      // The float steps overflow on finite anchors and angles far apart (an
      // angle of 3e38 past an anchor at 30 made t * 90 infinite, anchors at
      // -3e38 and 3e38 made t 0/0 ... inf/inf, NaN): only then the segment is
      // taken in double, its value held to the float range.
      if (!std::isfinite(r) && std::isfinite(a) && std::isfinite(in[i]) && std::isfinite(next) &&
          std::isfinite(out[i]) && std::isfinite(nextOut)) {
        double td = (static_cast<double>(a) - in[i]) / (static_cast<double>(next) - in[i]);
        double rd = td * nextOut + (1.0 - td) * out[i];
        r = static_cast<float>(std::fmax(-FLT_MAX, std::fmin(rd, FLT_MAX)));
      }
    }
  }
  return angleA > 0.0f ? r : -r;
}

esm_OutStream& vcf_AngleMap::write(esm_OutStream& outA) const {
  // The reader refuses a form with fewer outputs than inputs: such a map is
  // refused before anything is written rather than stored unreadable.
  if (dstArrE.size() < srcArrE.size()) {
    throw ert_Error("%s:\ndst arr holds %i anchors for %i in src arr",
                    "esm_OutStream& vcf_AngleMap::write( esm_OutStream& outA ) const", dstArrE.size(), srcArrE.size());
  }
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "src arr = ", 0, [&] { srcArrE.write(outA); });
  writeField(outA, "dst arr = ", 0, [&] { dstArrE.write(outA); });
  return outA;
}

esm_InStream& vcf_AngleMap::read(esm_InStream& inA) {
  return vcf_internal::readWhole(*this, inA, &vcf_AngleMap::readInPlace);
}

esm_InStream& vcf_AngleMap::readInPlace(esm_InStream& inA) {
  vcf_internal::readHead(*this, inA, kVersion);
  if (vcf_internal::isText(inA) && inA.match("anchor list:")) {
    srcArrE.size(0);
    dstArrE.size(0);
    while (!inA.match("end_of_list")) {
      // Every pair consumes input or raises: a stream that stops moving
      // must not append forever.
      if (inA.eof()) throw ert_Error("%s:\nanchor list without end_of_list", kReadSignature);
      int64 before = inA.tell();
      float src, dst;
      inA.read(src);
      inA.expect("->");
      inA.read(dst);
      if (inA.tell() == before) throw ert_Error("%s:\nanchor list does not advance", kReadSignature);
      srcArrE.pushBack(src);
      dstArrE.pushBack(dst);
    }
    return inA;
  }
  expectKey(inA, "src arr =");
  srcArrE.read(inA);
  expectKey(inA, "dst arr =");
  dstArrE.read(inA);
  if (dstArrE.size() < srcArrE.size()) {
    throw ert_Error("%s:\ndst arr holds %i anchors for %i in src arr", kReadSignature, dstArrE.size(),
                    srcArrE.size());
  }
  return inA;
}
