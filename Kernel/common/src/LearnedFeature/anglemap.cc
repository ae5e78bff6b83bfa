#include "Kernel/common/src/LearnedFeature/anglemap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace {

const int32 kVersion = 100;

// The first anchor (over the shorter array) that made map give a pan or tilt
// that is no number or infinite for finite angles, -1 for none. Taken are a
// source anchor of plus infinity, which only ends a segment no angle
// reaches, and a lone one that is no number, whose value then holds.
int32 nonFiniteAnchor(const ebs_FloatArr& srcA, const ebs_FloatArr& dstA) {
  const int32 n = std::min(srcA.size(), dstA.size());
  for (int32 i = 0; i < n; ++i) {
    const float s = srcA[i], d = dstA[i];
    if ((std::isnan(s) && n > 1) || s == -INFINITY || !std::isfinite(d)) return i;
  }
  return -1;
}

}  // namespace

vlf_AngleMap::vlf_AngleMap(const vlf_AngleMap& mapA) : ert_RefCounted(), ebs_Object(mapA) { operator=(mapA); }

vlf_AngleMap::vlf_AngleMap(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_AngleMap::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_AngleMap>(objectA, vlf_CID_AngleMap));
}

bool vlf_AngleMap::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vlf_classIdOf(vlf_CID_AngleMap));
}

vlf_AngleMap& vlf_AngleMap::operator=(const vlf_AngleMap& mapA) {
  if (this == &mapA) return *this;
  srcArrE = mapA.srcArrE;
  dstArrE = mapA.dstArrE;
  return *this;
}

const ebs_ClassId& vlf_AngleMap::classId() const { return vlf_classIdOf(vlf_CID_AngleMap); }

esm_OutStream& vlf_AngleMap::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // such an anchor made a map no read gave back.
  const int32 bad = nonFiniteAnchor(srcArrE, dstArrE);
  if (bad >= 0) {
    throw ert_Error("esm_OutStream& vlf_AngleMap::write( esm_OutStream& outA ) const:\nanchor %i ( %g -> %g ) is not "
                    "finite",
                    bad, static_cast<double>(srcArrE[bad]), static_cast<double>(dstArrE[bad]));
  }
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vlf_internal::writeField(outA, "src arr = ", srcArrE);
  vlf_internal::writeField(outA, "dst arr = ", dstArrE);
  return outA;
}

esm_InStream& vlf_AngleMap::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (vlf_internal::isText(inA) && inA.match("anchor list:")) {
    srcArrE.size(0);
    dstArrE.size(0);
    while (!inA.match("end_of_list")) {
      float a = 0.0f, b = 0.0f;
      inA.read(a);
      inA.expect("->");
      inA.read(b);
      srcArrE.pushBack(a);
      dstArrE.pushBack(b);
    }
  } else {
    vlf_internal::readField(inA, "src arr =", srcArrE);
    vlf_internal::readField(inA, "dst arr =", dstArrE);
  }
  // The anchors are taken as stored: map walks them in order and never
  // divides by a segment without length, whatever their order, and pairs
  // arrays of different sizes over the shorter one, as it does for a map
  // filled by hand (which writes them so).
  // An anchor that is no number or infinite made map give a pan or tilt
  // that is no number or infinite for finite angles: refused.
  const int32 bad = nonFiniteAnchor(srcArrE, dstArrE);
  if (bad >= 0) {
    const float s = srcArrE[bad], d = dstArrE[bad];
    srcArrE.size(0);
    dstArrE.size(0);
    throw ert_Error("esm_InStream& vlf_AngleMap::read( esm_InStream& inA ):\nanchor %i ( %g -> %g ) is not finite", bad,
                    static_cast<double>(s), static_cast<double>(d));
  }
  return inA;
}

float vlf_AngleMap::map(float angleA) const {
  const int32 n = std::min(srcArrE.size(), dstArrE.size());
  if (n == 0) return angleA;
  const float* s = srcArrE.data;
  const float* d = dstArrE.data;
  const float a = std::fabs(angleA);
  float y;
  if (a < s[0]) {
    const float t = a / s[0];
    y = t * d[0];
  } else {
    int32 i = 0;
    while (i + 1 < n && s[i + 1] <= a) ++i;
    if (i + 1 < n) {
      float t = (a - s[i]) / (s[i + 1] - s[i]);
      // Anchors (or an angle) near the float range's ends: a difference
      // that overflowed gave the segment's start (inf in the divisor) or no
      // number (inf / inf) inside a finite segment; t is taken in double.
      if (!std::isfinite(a - s[i]) || !std::isfinite(s[i + 1] - s[i])) {
        t = static_cast<float>((static_cast<double>(a) - s[i]) / (static_cast<double>(s[i + 1]) - s[i]));
      }
      y = static_cast<float>(static_cast<double>(t * d[i + 1]) + (1.0 - t) * d[i]);
    } else if (s[n - 1] < 90.0f) {
      const float t = (a - s[n - 1]) / (90.0f - s[n - 1]);
      const float tail = t * 90.0f;
      if (std::isfinite(tail)) {
        y = static_cast<float>(static_cast<double>(tail) + (1.0 - t) * d[n - 1]);
      } else {
        // An angle far beyond the last anchor: t x 90 passed the float
        // range (inf, or no number, where the line's value is finite). The
        // line is followed in double and held to the float range.
        const double wide = (static_cast<double>(a) - s[n - 1]) / (90.0 - s[n - 1]);
        const double line = wide * 90.0 + (1.0 - wide) * d[n - 1];
        y = static_cast<float>(std::clamp(line, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
      }
    } else {
      // A last anchor at or beyond 90 leaves no last segment: its value holds.
      y = d[n - 1];
    }
  }
  return angleA > 0.0f ? y : -y;
}
