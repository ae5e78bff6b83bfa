/*
 * Turns an image into a field of unit-length amplitude jets. transform sizes the output, sets up
 * the frequency transform when the width or parameters differ from the last run, and computes the
 * spectrum once. Each kernel's response is then made from that spectrum and written by
 * upsampleAlign as one plane per image row, and normalizeCues finally reorders every row into jets
 * and scales them. Until that last step the output array is not in jet order. The spectrum,
 * response and row buffers are members reused between calls.
 */
#include "Kernel/common/src/GaborCue/abshomtrf.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/jetscale_internal.h"

namespace {

const int32 kAbsHomTrfVersion = 100;
const char kUpsampleSig[] =
    "void egc_AbsHomTrf::upsampleAlign( int32 kernelA, const eim_FloatImage& rawImageA, egc_AbsHomCueImag& cueImgA ) ";

}  // namespace

// The bases are default-constructed, so the copy does not take over the source's reference count;
// the assignment then brings in the parameters.
egc_AbsHomTrf::egc_AbsHomTrf(const egc_AbsHomTrf& trafoA) : ert_RefCounted(), evc_Trafo() { operator=(trafoA); }

egc_AbsHomTrf::egc_AbsHomTrf(const ebs_Object& objectA) : ert_RefCounted(), evc_Trafo() { operator=(objectA); }

ebs_Object& egc_AbsHomTrf::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_AbsHomTrf);
  return operator=(static_cast<const egc_AbsHomTrf&>(objectA));
}

evc_Trafo& egc_AbsHomTrf::operator=(const evc_Trafo& trafoA) {
  // The cast selects the ebs_Object overload with its class check; without it this operator would
  // call itself without end.
  operator=(static_cast<const ebs_Object&>(trafoA));
  return *this;
}

egc_AbsHomTrf& egc_AbsHomTrf::operator=(const egc_AbsHomTrf& trafoA) {
  if (&trafoA == this) return *this;
  gaborParamE = trafoA.gaborParamE;
  // The frequency tables are not copied. Clearing the flag makes the next transform build them for
  // the new parameters.
  initializedE = false;
  return *this;
}

bool egc_AbsHomTrf::operator==(const ebs_Object& objectA) const {
  return objectA.isA(classId()) && isEquivalent(static_cast<const evc_Trafo&>(objectA));
}

bool egc_AbsHomTrf::isEquivalent(const evc_Trafo& trafoA) const {
  if (!trafoA.isA(classId())) return false;
  const egc_AbsHomTrf& other = static_cast<const egc_AbsHomTrf&>(trafoA);
  if (!(gaborParamE == other.gaborParamE)) return false;
  // Widths count only when both sides have been set up. A transform last used at width 128 differs
  // from one used at 256, yet a fresh copy is equivalent to either.
  return !initializedE || !other.initializedE || frqTrafoE.imageWidthE == other.frqTrafoE.imageWidthE;
}

const ebs_ClassId& egc_AbsHomTrf::classId() const { return egc_classIdOf(egc_CID_AbsHomTrf); }

const ebs_ClassId& egc_AbsHomTrf::cueImageClassId() const { return egc_classIdOf(egc_CID_AbsHomCueImg); }

evc_CueImage& egc_AbsHomTrf::transform(const eim_Image& imageA, evc_CueImage& outCueImageA) const {
  if (!outCueImageA.isA(cueImageClassId())) {
    throw ert_Error("evc_CueImage& egc_AbsHomTrf::transform( const eim_Image& imageA, evc_CueImage& outCueImageA ) "
                    "const: outCueImageA '%s' must be '%s'",
                    outCueImageA.classId().name, cueImageClassId().name);
  }
  egc_AbsHomCueImg& out = static_cast<egc_AbsHomCueImg&>(outCueImageA);
  out.init(imageA.width(), imageA.height(), gaborParamE);
  if (!initializedE || !frqTrafoE.isSetUpFor(imageA.width(), gaborParamE)) {
    // Cleared first so that an exception from init leaves the object marked as not set up, and the
    // next call tries again.
    initializedE = false;
    frqTrafoE.init(gaborParamE, imageA.width());
    initializedE = true;
  }
  frqTrafoE.createFrqImage(imageA, frqImageE);
  for (int32 k = 0; k < out.cueSize(); ++k) {
    frqTrafoE.createResponseImage(k, frqImageE, rawImageE);
    upsampleAlign(k, rawImageE, out);
  }
  normalizeCues(out);
  return outCueImageA;
}

// Writes one kernel's response into its plane: the value for (x, y) goes to (y * cs + kernelA) * c
// + x. With c = 8 and cs = 2, kernel 1 of row 1 starts at 24, inside the row's block 16 to 31.
// normalizeCues relies on this layout.
void egc_AbsHomTrf::upsampleAlign(int32 kernelA, const eim_FloatImage& rawImageA, egc_AbsHomCueImg& cueImgA) {
  int32 r = rawImageA.width();
  int32 c = cueImgA.width();
  int32 cs = cueImgA.cueSize();
  if (r > c) throw ert_RangeError("%s: rawImageA larger than cueImgA", kUpsampleSig);
  if (kernelA >= cs || kernelA < 0) throw ert_RangeError("%s: kernelA >= cueImageA.cueSize()", kUpsampleSig);
  // Both images square, the ratio a power of two, every jet there: the
  // loops below index by these alone.
  if (r < 1 || rawImageA.height() != r || cueImgA.height() != c || c % r != 0 || ((c / r) & (c / r - 1)) != 0 ||
      cueImgA.cueArrE.dataE.size() != static_cast<int64>(c) * c * cs) {
    throw ert_RangeError("%s: a %i x %i response does not scale onto a %i x %i image of %i kernels", kUpsampleSig, r,
                         rawImageA.height(), c, cueImgA.height(), cs);
  }
  float* data = cueImgA.cueArrE.dataE.data;
  const float* raw = rawImageA.data;
  if (r == c) {
    for (int32 y = 0; y < r; ++y) {
      float* plane = data + (static_cast<int64>(y) * cs + kernelA) * c;
      for (int32 x = 0; x < r; ++x) plane[x] = raw[static_cast<int64>(y) * r + x];
    }
    return;
  }
  int32 f = c / r;
  int32 s = 0;
  while ((1 << s) < f) ++s;
  float w = 1.0f / static_cast<float>(f);
  std::vector<float> line(static_cast<size_t>(r));
  for (int32 y = 0; y < c; ++y) {
    // With r = 4 and c = 8, f is 2 and s is 1: row y = 3 gives ry = 1 and t0 = 1, halfway between
    // source rows 1 and 2. Row y = 7 blends source row 3 with row 0.
    int32 ry = y >> s;
    int32 t0 = y & (f - 1);
    const float* row0 = raw + static_cast<int64>(ry) * r;
    if (t0 == 0) {
      for (int32 i = 0; i < r; ++i) line[i] = row0[i];
    } else {
      float t = static_cast<float>(t0) * w;
      float u = 1.0f - t;
      const float* row1 = raw + static_cast<int64>(ry == r - 1 ? 0 : ry + 1) * r;
      for (int32 i = 0; i < r; ++i) line[i] = row0[i] * u + row1[i] * t;
    }
    float* plane = data + (static_cast<int64>(y) * cs + kernelA) * c;
    for (int32 i = 0; i < r; ++i) {
      float a = line[i];
      float b = i == r - 1 ? line[0] : line[i + 1];
      float d = (b - a) * w;
      // Steps from a towards b but stops one step short, since b is the first value of the next
      // block. Each block restarts from line[i], so rounding errors do not build up along the row.
      for (int32 j = 0; j < f; ++j) {
        plane[i * f + j] = a;
        a += d;
      }
    }
  }
}

void egc_AbsHomTrf::normalizeCues(egc_AbsHomCueImg& cueImgA) const {
  // An image of no rows holds no jets, whatever its width: a width near 2^31
  // (which init and the reader take with height 0) overflowed the row's
  // int32 size. With rows, width x height x cue size is within the array.
  if (cueImgA.height() < 1) return;
  int32 n = cueImgA.width();
  int32 cs = cueImgA.cueSize();
  // The row is regrouped through a copy because source and target share storage. With n = 8 and cs
  // = 2, element 1 is read as kernel 0 of pixel 1 but written as kernel 1 of pixel 0. The input
  // must be in plane order, so this runs once, after the last kernel; a second run would scramble
  // the jets.
  workArrE.size(n * cs);
  float* work = workArrE.data;
  for (int32 y = 0; y < cueImgA.height(); ++y) {
    float* row = cueImgA.cueArrE.dataE.data + static_cast<int64>(y) * n * cs;
    for (int32 k = 0; k < cs; ++k) {
      for (int32 x = 0; x < n; ++x) work[x * cs + k] = row[k * n + x];
    }
    for (int32 x = 0; x < n; ++x) {
      const float* jet = work + x * cs;
      float sum = 0.0f;
      for (int32 k = 0; k < cs; ++k) sum += jet[k] * jet[k];
      float factor = egc_internal::unitScale(sum, cs, [jet](int32 iA) { return jet[iA]; });
      for (int32 k = 0; k < cs; ++k) row[x * cs + k] = jet[k] * factor;
    }
  }
}

esm_OutStream& egc_AbsHomTrf::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAbsHomTrfVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_AbsHomTrf::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAbsHomTrfVersion, false);
  egc_internal::expectKey(inA, "gabor param =");
  gaborParamE.read(inA);
  initializedE = false;
  return inA;
}
