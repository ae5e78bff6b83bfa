/*
 * Computes the complex response of a Gabor wavelet at one image position, in fixed-point
 * arithmetic over lookup tables. The wave vector and sigma set the envelope's width, and the log
 * precision sets the radius at which it is cut off. window turns these into a clipped pixel box,
 * which windowPixels uses to tell the cost and response uses to sum. The sine and Gauss tables are
 * built on first use and kept until free; the two weight arrays are scratch space that each
 * evaluated response overwrites, even though it is const.
 */
#include "Kernel/common/src/FeatureVector/gabor.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace {

const int32 kGaborVersion = 100;
// Phase codes per radian as the stored vectors were made (not 65536 / 2 pi).
const double kCodesPerRadian = 10430.378;

// Nearest integer, halves to even, held in 64 bits: out-of-range and NaN
// values saturate (NaN to 0) instead of being undefined.
int64 roundSat(double vA) {
  const double r = std::nearbyint(vA);
  if (!(r == r)) return 0;
  // Stopping at 2^62 leaves headroom in int64, so the + 128 that response adds to a rounded table
  // offset cannot overflow.
  const double limit = 4611686018427387904.0;  // 2^62
  if (r >= limit) return static_cast<int64>(limit);
  if (r <= -limit) return -static_cast<int64>(limit);
  return static_cast<int64>(r);
}

// The envelope weights of nA consecutive pixels, the first at table offset
// startA (1/256 entries), stepping by stepA.
void fillWeights(ebs_ShortArr& weightsA, const ebs_ShortArr& gaussA, int32 nA, int64 startA, int64 stepA) {
  weightsA.size(nA);
  for (int32 c = 0; c < nA; ++c) {
    // In 128 bits: a window precision near the float range gives steps
    // near 2^62, and c * stepA passed int64 from the third column on.
    const __int128 at = (static_cast<__int128>(startA) + static_cast<__int128>(c) * stepA) >> 8;
    // Offsets beyond the table take its end entries, which are 0: exp(-16) * 1024 rounds to 0. Far
    // pixels therefore get no weight.
    const int64 idx = static_cast<int64>(std::clamp<__int128>(at, -512, 511));
    weightsA[c] = gaussA.data[512 + idx];
  }
}

}  // namespace

ebs_Object& vfv_Gabor::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = vfv_classIdOf(vfv_CID_Gabor);
  if (!objectA.isA(own) || dynamic_cast<const vfv_Gabor*>(&objectA) == nullptr) {
    throw ert_Error("ebs_Object& vfv_Gabor::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, own.name);
  }
  // The cast selects the typed overload; passing objectA as it is would call this operator again
  // without end.
  return operator=(static_cast<const vfv_Gabor&>(objectA));
}

// Any two objects of the class are equal: the tables are the same for all of them and the rest is
// working state.
bool vfv_Gabor::operator==(const ebs_Object& objectA) const { return objectA.isA(vfv_classIdOf(vfv_CID_Gabor)); }

const ebs_ClassId& vfv_Gabor::classId() const { return vfv_classIdOf(vfv_CID_Gabor); }

esm_OutStream& vfv_Gabor::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kGaborVersion, true);
  return outA;
}

esm_InStream& vfv_Gabor::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kGaborVersion, true);
  return inA;
}

void vfv_Gabor::free() {
  // Clearing the flag makes the next response rebuild the tables instead of reading released
  // arrays.
  tablesReadyE = false;
  sinTableE.ert_TmplArr<int16>::free();
  gaussTableE.ert_TmplArr<int16>::free();
  colWeightE.ert_TmplArr<int16>::free();
  rowWeightE.ert_TmplArr<int16>::free();
}

void vfv_Gabor::initTables() const {
  if (tablesReadyE) return;
  // One full turn in 256 steps, scaled by 1024: entry 64 is 1024 and entry 192 is -1024. The
  // cosine is read from the same table 64 entries further on.
  sinTableE.size(256);
  for (int32 i = 0; i < 256; ++i) {
    const float v = static_cast<float>(std::sin(i * 0.02454369260617026) * 1024.0);
    sinTableE[i] = static_cast<int16>(std::nearbyint(v));
  }
  gaussTableE.size(1024);
  for (int32 i = 0; i < 1024; ++i) {
    // Entry 512 is the centre and 128 entries make one unit of t, so the table spans t from -4 to
    // just under 4.
    const float t = static_cast<float>(i - 512) * 0.0078125f;
    const float v = static_cast<float>(std::exp(static_cast<double>(-t * t)) * 1024.0);
    gaussTableE[i] = static_cast<int16>(std::nearbyint(v));
  }
  colWeightE.size(256);
  rowWeightE.size(256);
  // Set last, so that an allocation that throws above leaves the tables to be built again by the
  // next call.
  tablesReadyE = true;
}

bool vfv_Gabor::window(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                       float sigmaA, float logPrecA, Window& windowA) {
  const float s2 = sigmaA * sigmaA;
  const float k2 = kVecA.x * kVecA.x + kVecA.y * kVecA.y;
  if (k2 == 0.0f || s2 == 0.0f || !std::isfinite(k2) || !std::isfinite(s2)) return false;
  if (!std::isfinite(posA.x) || !std::isfinite(posA.y)) return false;
  const float q = k2 / s2;
  // The envelope exp(-q * d^2 / 2) falls to exp(-logPrecA) at this squared radius. With kVecA
  // (0.5, 0), sigmaA 2 and logPrecA 2, q is 0.25 / 4 = 0.0625 and r2 is 4 / 0.0625 = 64, a radius
  // of 8 pixels. The test below also turns away a zero, negative or NaN precision.
  const float r2 = static_cast<float>(2.0 * logPrecA / q);
  if (!(r2 > 0.0f) || !std::isfinite(r2) || !std::isfinite(q)) return false;
  const float r = std::sqrt(r2);

  const int64 width = imageA.width();
  const int64 height = imageA.height();
  // The upper bounds are exclusive. At x = 10 with radius 8 the box runs from 2 to 18, 16 columns,
  // if the image is that wide; a box wholly outside the image ends up empty and is refused.
  const int64 x0 = std::max<int64>(0, roundSat(posA.x - r));
  const int64 y0 = std::max<int64>(0, roundSat(posA.y - r));
  const int64 x1 = std::min<int64>(width, roundSat(posA.x + r));
  const int64 y1 = std::min<int64>(height, roundSat(posA.y + r));
  if (x1 <= x0 || y1 <= y0) return false;
  windowA = {q, r2, x0, y0, static_cast<int32>(x1 - x0), static_cast<int32>(y1 - y0)};
  return true;
}

int64 vfv_Gabor::windowPixels(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                              float sigmaA, float logPrecA) {
  Window w;
  // Counts the whole box, including corners outside the disc, so it is an upper bound on the
  // pixels response sums: 256 for a 16 by 16 box.
  return window(imageA, posA, kVecA, sigmaA, logPrecA, w) ? static_cast<int64>(w.nx) * w.ny : 0;
}

bool vfv_Gabor::takePixels(int64 pixelsA) const {
  // Both budgets must agree. The object's own is tested first, so a request above it never reaches
  // the call budget, and pixelsLeftE drops only once both have accepted.
  if (pixelsA > pixelsLeftE || !vcv_CallBudget::take(pixelsA)) return false;
  pixelsLeftE -= pixelsA;
  return true;
}

ebs_Complex vfv_Gabor::response(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                                float sigmaA, float logPrecA) const {
  Window w;
  if (!window(imageA, posA, kVecA, sigmaA, logPrecA, w)) return ebs_Complex(0, 0);
  // A bank whose tables were never built, or freed, read them through a
  // null pointer.
  initTables();
  const float q = w.q;
  const float r2 = w.r2;
  const int64 x0 = w.x0;
  const int64 y0 = w.y0;
  const int32 nx = w.nx;
  const int32 ny = w.ny;

  // Offsets run from the position to pixel centres, hence the half: x0 = 2 and position 10 give
  // -7.5.
  const float dx0 = (static_cast<float>(x0) - posA.x) + 0.5f;
  const float dy0 = (static_cast<float>(y0) - posA.y) + 0.5f;
  // Table entries per pixel in 1/256 units: sqrt(q / 2) * 128 * 256, so that t^2 equals q * d^2 /
  // 2. For q = 0.0625 this is 5793. The 128 added to each start rounds to the nearest entry when
  // fillWeights shifts by 8.
  const int64 step = roundSat(static_cast<float>(std::sqrt(q * 0.5) * 32768.0));
  fillWeights(colWeightE, gaussTableE, nx, roundSat(dx0 * static_cast<float>(step)) + 128, step);
  fillWeights(rowWeightE, gaussTableE, ny, roundSat(dy0 * static_cast<float>(step)) + 128, step);

  // Phases in 1/65536 turns; the sum wraps in 32 bits and only its bits
  // 8..15 are used.
  const uint32 phi0 = static_cast<uint32>(
      roundSat(static_cast<float>(static_cast<double>(dx0 * kVecA.x + dy0 * kVecA.y) * kCodesPerRadian)));
  // Casting to 32 bits drops whole turns only, since 65536 divides 2^32; negative phases wrap
  // correctly too. A kVecA.x of 0.5 gives 5215 codes per column, about 20 sine entries.
  const uint32 pdx = static_cast<uint32>(roundSat(static_cast<float>(static_cast<double>(kVecA.x) * kCodesPerRadian)));
  const uint32 pdy = static_cast<uint32>(roundSat(static_cast<float>(static_cast<double>(kVecA.y) * kCodesPerRadian)));

  const int64 bigX0 = roundSat(dx0 * 64.0f);
  const int64 bigY0 = roundSat(dy0 * 64.0f);
  const int64 bigR = roundSat(r2 * 4096.0f);
  int64 n = 0, sumP = 0, sa = 0, sb = 0, sap = 0, sbp = 0;
  const int16* sinT = sinTableE.data;
  // The disc test squares offsets of up to 2^62 (a far position with a wide
  // window, both clipped to the image): in 128 bits. The columns inside the
  // disc form one run per row.
  auto outside = [&](int32 cA, __int128 limitA) {
    const __int128 xc = bigX0 + 64 * static_cast<int64>(cA);
    return xc * xc >= limitA;
  };
  for (int32 j = 0; j < ny; ++j) {
    const __int128 yj = bigY0 + 64 * static_cast<int64>(j);
    // In 1/64 pixel units. With r2 = 64 and a row 7.5 pixels off centre, the limit is 262144 -
    // 230400 = 31744, which keeps the 6 columns within 2.5 pixels. A row beyond the radius has a
    // negative limit and keeps none.
    const __int128 limit = bigR - yj * yj;
    int32 c = 0;
    while (c < nx && outside(c, limit)) ++c;
    int32 end = c;
    while (end < nx && !outside(end, limit)) ++end;
    const uint8* row = imageA.row(static_cast<int32>(y0 + j)) + x0;
    const uint32 rowPhase = phi0 + static_cast<uint32>(j) * pdy + 128u;
    for (; c < end; ++c) {
      const int64 p = row[c];
      const int32 w = static_cast<int32>(colWeightE.data[c]) * rowWeightE.data[j];
      const uint32 theta = (rowPhase + static_cast<uint32>(c) * pdx) >> 8;
      const int64 sv = sinT[theta & 255];
      const int64 cv = sinT[(theta + 64) & 255];
      // The product of two weights and a sine carries 2^30; adding half and shifting by 20 rounds
      // it back to the scale of 1024.
      const int64 a = (sv * w + 524288) >> 20;
      const int64 b = (cv * w + 524288) >> 20;
      ++n;
      sumP += p;
      sa += a;
      sb += b;
      sap += a * p;
      sbp += b * p;
    }
  }
  if (n > 0) {
    // Mean brightness over the disc, scaled by 1/1024 like the sums. Subtracting it times the
    // summed kernel makes a uniformly grey area respond with zero, up to float rounding.
    const float m = (static_cast<float>(sumP) * (1.0f / 1024.0f)) / static_cast<float>(n);
    return ebs_Complex((static_cast<float>(sbp) * (1.0f / 1024.0f) - static_cast<float>(sb) * m) * q,
                       (static_cast<float>(sa) * m + static_cast<float>(sap) * (-1.0f / 1024.0f)) * q);
  }
  // Reached when no pixel centre lies inside the disc; the sums are then 0, and so is the result,
  // without dividing by n.
  return ebs_Complex(q * (1.0f / 1024.0f) * static_cast<float>(sbp), q * (-1.0f / 1024.0f) * static_cast<float>(sap));
}
