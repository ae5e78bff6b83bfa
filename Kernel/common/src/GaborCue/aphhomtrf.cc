/*
 * Turns an image into one normalised jet per pixel. transform makes one frequency image, derives a
 * response image from it for each kernel, and has upsampleAlign enlarge that response into the
 * output's store. Until the last kernel is done, each image row of the store holds one run of
 * pixels per kernel; normalizeCues then reorders the rows into jets and scales them, so it must
 * run once, after all kernels. The frequency kernels are kept between calls and rebuilt when the
 * width or the parameters change. transform is const but rewrites these kept members, so calls on
 * one object must not overlap.
 */
#include "Kernel/common/src/GaborCue/aphhomtrf.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/jetscale_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/phase_internal.h"

namespace {

const int32 kAPhHomTrfVersion = 100;
const char kUpsampleSig[] =
    "void egc_APhHomTrf::upsampleAlign( int32 kernelA, const eim_FloatImage& rawImageA, egc_APhHomCueImag& cueImgA ) ";

using egc_internal::phaseUnits;

// A 16-bit phase difference, signed, divided by 2^sA with an arithmetic
// shift.
int32 shiftedDiff(uint16 toA, uint16 fromA, int32 sA) {
  // Going through int16 takes the shorter way round the circle: from 65500 to 100 is +136, not
  // -65400, and with sA = 2 the step is 34. Negative steps round down, so -3 >> 1 is -2.
  return static_cast<int32>(static_cast<int16>(static_cast<uint16>(toA - fromA))) >> sA;
}

}  // namespace

egc_APhHomTrf::egc_APhHomTrf(const egc_APhHomTrf& trafoA) : ert_RefCounted(), evc_Trafo() { operator=(trafoA); }

egc_APhHomTrf::egc_APhHomTrf(const ebs_Object& objectA) : ert_RefCounted(), evc_Trafo() { operator=(objectA); }

ebs_Object& egc_APhHomTrf::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_APhHomTrf);
  return operator=(static_cast<const egc_APhHomTrf&>(objectA));
}

evc_Trafo& egc_APhHomTrf::operator=(const evc_Trafo& trafoA) {
  operator=(static_cast<const ebs_Object&>(trafoA));
  return *this;
}

egc_APhHomTrf& egc_APhHomTrf::operator=(const egc_APhHomTrf& trafoA) {
  if (&trafoA == this) return *this;
  gaborParamE = trafoA.gaborParamE;
  // Only the parameters are copied; the kernels of this object no longer count as set up, and the
  // next transform builds them again.
  initializedE = false;
  return *this;
}

bool egc_APhHomTrf::operator==(const ebs_Object& objectA) const {
  return objectA.isA(classId()) && isEquivalent(static_cast<const evc_Trafo&>(objectA));
}

bool egc_APhHomTrf::isEquivalent(const evc_Trafo& trafoA) const {
  if (!trafoA.isA(classId())) return false;
  const egc_APhHomTrf& other = static_cast<const egc_APhHomTrf&>(trafoA);
  if (!(gaborParamE == other.gaborParamE)) return false;
  // Widths are compared only when both sides have been set up, so a transform that has not run yet
  // is equivalent to one of any width with equal parameters.
  return !initializedE || !other.initializedE || frqTrafoE.imageWidthE == other.frqTrafoE.imageWidthE;
}

const ebs_ClassId& egc_APhHomTrf::classId() const { return egc_classIdOf(egc_CID_APhHomTrf); }

const ebs_ClassId& egc_APhHomTrf::cueImageClassId() const { return egc_classIdOf(egc_CID_APhHomCueImg); }

evc_CueImage& egc_APhHomTrf::transform(const eim_Image& imageA, evc_CueImage& outCueImageA) const {
  if (!outCueImageA.isA(cueImageClassId())) {
    throw ert_Error("evc_CueImage& egc_APhHomTrf::transform( const eim_Image& imageA, evc_CueImage& outCueImageA ) "
                    "const: outCueImageA '%s' must be '%s'",
                    outCueImageA.classId().name, cueImageClassId().name);
  }
  egc_APhHomCueImg& out = static_cast<egc_APhHomCueImg&>(outCueImageA);
  out.init(imageA.width(), imageA.height(), gaborParamE);
  if (!initializedE || !frqTrafoE.isSetUpFor(imageA.width(), gaborParamE)) {
    // A set-up that fails half-way leaves kernels for no width: it must run
    // again next time.
    initializedE = false;
    frqTrafoE.init(gaborParamE, imageA.width());
    initializedE = true;
  }
  frqTrafoE.createFrqImage(imageA, frqImageE);
  for (int32 k = 0; k < out.cueSize(); ++k) {
    frqTrafoE.createResponseImage(k, frqImageE, rawImageE);
    upsampleAlign(k, rawImageE, frqTrafoE.kernelArrE[k].kOffsetE, out);
  }
  normalizeCues(out);
  return outCueImageA;
}

// Enlarges the response by bilinear interpolation, amplitude and phase apart, and adds the phase
// ramp of kOffsetA at full resolution. Rows are interpolated first into amps and phases, then
// columns from these. Neighbours past the last row or column are taken from the first, as the
// image is periodic.
void egc_APhHomTrf::upsampleAlign(int32 kernelA, const eim_AbsPhaseImage& rawImageA, const ets_Float2DVec& kOffsetA,
                                  egc_APhHomCueImg& cueImgA) const {
  int32 w = rawImageA.width();
  int32 bigW = cueImgA.width();
  int32 k = cueImgA.cueSize();
  if (w > bigW) throw ert_RangeError("%s: rawImageA larger than cueImgA", kUpsampleSig);
  if (kernelA >= k || kernelA < 0) throw ert_RangeError("%s: kernelA >= cueImageA.cueSize()", kUpsampleSig);
  // Both images square, the ratio a power of two, the jets all there: the
  // loops below index by these alone.
  if (w < 1 || rawImageA.height() != w || cueImgA.height() != bigW || bigW % w != 0 ||
      ((bigW / w) & (bigW / w - 1)) != 0 || cueImgA.cueArrE.storeE.size() != static_cast<int64>(bigW) * bigW * k) {
    throw ert_RangeError("%s: a %i x %i response does not scale onto a %i x %i image of %i kernels", kUpsampleSig, w,
                         rawImageA.height(), bigW, cueImgA.height(), k);
  }
  int32 f = bigW / w;
  // s becomes the base-2 logarithm of f: sides of 128 and 32 give f = 4, s = 2 and step = 0.25.
  int32 s = 0;
  while ((1 << s) < f) ++s;
  float step = 1.0f / static_cast<float>(f);
  float kx = kOffsetA.x;
  float ky = kOffsetA.y;
  uint16 px = phaseUnits(static_cast<double>(kx));
  // The ramp over one response pixel is converted by itself, since f times px would also multiply
  // the rounding of px by f.
  uint16 pf = phaseUnits(static_cast<double>(kx * static_cast<float>(f)));
  std::vector<float> amps(static_cast<size_t>(w));
  std::vector<uint16> phases(static_cast<size_t>(w));
  ebs_AbsPhase* store = cueImgA.cueArrE.storeE.data;
  const ebs_AbsPhase* raw = rawImageA.data;
  for (int32 y = 0; y < bigW; ++y) {
    // Counting from bigW down makes y point upwards, matching the sign that egc_APhHomCueImg::cue
    // uses for offsets in y.
    uint16 rowPhase = phaseUnits(static_cast<double>(static_cast<float>(bigW - y) * ky));
    int32 ry = y >> s;
    int32 fy = y & (f - 1);
    float t = static_cast<float>(fy) * step;
    float u = 1.0f - t;
    int32 ry1 = ry == w - 1 ? 0 : ry + 1;
    const ebs_AbsPhase* row0 = raw + static_cast<int64>(ry) * w;
    const ebs_AbsPhase* row1 = raw + static_cast<int64>(ry1) * w;
    for (int32 m = 0; m < w; ++m) {
      if (fy == 0) {
        amps[m] = row0[m].abs;
        phases[m] = row0[m].phase.code;
      } else {
        amps[m] = u * row0[m].abs + t * row1[m].abs;
        // With f = 4, fy = 3 and codes 65500 and 100 this adds 3 * 34 = 102 and wraps to 66,
        // between the two on the short way round.
        phases[m] = static_cast<uint16>(row0[m].phase.code + fy * shiftedDiff(row1[m].phase.code, row0[m].phase.code, s));
      }
    }
    // Entries lie by row, then kernel, then pixel, not yet as jets: with bigW = 128 and k = 40,
    // row 2 of kernel 5 starts at (2 * 40 + 5) * 128 = 10880.
    ebs_AbsPhase* out = store + (static_cast<int64>(y) * k + kernelA) * bigW;
    for (int32 m = 0; m < w; ++m) {
      int32 m1 = m == w - 1 ? 0 : m + 1;
      float dA = (amps[m1] - amps[m]) * step;
      uint16 dP = static_cast<uint16>(shiftedDiff(phases[m1], phases[m], s) + px);
      // The product is unsigned, so it may wrap without harm: its low 16 bits, all that is kept,
      // stay right.
      uint16 colPhase = static_cast<uint16>(rowPhase + static_cast<uint32>(m) * pf);
      float a = amps[m];
      uint16 q = static_cast<uint16>(phases[m] + colPhase);
      // Amplitude and phase restart from the interpolated value at each response pixel, so
      // rounding in the running sums cannot build up along the row.
      for (int32 j = 0; j < f; ++j) {
        out[m * f + j] = ebs_AbsPhase(a, ebs_Phase(q));
        a += dA;
        q = static_cast<uint16>(q + dP);
      }
    }
  }
}

void egc_APhHomTrf::normalizeCues(egc_APhHomCueImg& cueImgA) const {
  // No rows, no jets: the row's size of a width near 2^31 (taken by init
  // and the reader with height 0) overflowed int32.
  if (cueImgA.height() < 1) return;
  int32 k = cueImgA.cueSize();
  int32 w = cueImgA.width();
  int32 rowSize = w * k;
  rowBufferE.size(rowSize);
  ebs_AbsPhase* buffer = rowBufferE.data;
  for (int32 y = 0; y < cueImgA.height(); ++y) {
    ebs_AbsPhase* row = cueImgA.cueArrE.storeE.data + static_cast<int64>(y) * rowSize;
    // The reordering needs a copy, because writing jets in place would overwrite entries not yet
    // read. For w = 3 and k = 2, a0 a1 a2 b0 b1 b2 becomes a0 b0 a1 b1 a2 b2.
    for (int32 kk = 0; kk < k; ++kk) {
      for (int32 x = 0; x < w; ++x) buffer[x * k + kk] = row[kk * w + x];
    }
    for (int32 x = 0; x < w; ++x) {
      const ebs_AbsPhase* jet = buffer + x * k;
      float sum = 0.0f;
      for (int32 kk = 0; kk < k; ++kk) sum += jet[kk].abs * jet[kk].abs;
      float scale = egc_internal::unitScale(sum, k, [jet](int32 iA) { return jet[iA].abs; });
      // One factor serves the whole jet, so the ratios between its amplitudes are kept and the
      // phases stay as they are.
      for (int32 kk = 0; kk < k; ++kk) row[x * k + kk] = ebs_AbsPhase(jet[kk].abs * scale, jet[kk].phase);
    }
  }
}

esm_OutStream& egc_APhHomTrf::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAPhHomTrfVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_APhHomTrf::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAPhHomTrfVersion, false);
  egc_internal::expectKey(inA, "gabor param =");
  gaborParamE.read(inA);
  // The form holds the parameters alone, so the kernels are built again at the next transform.
  initializedE = false;
  return inA;
}
