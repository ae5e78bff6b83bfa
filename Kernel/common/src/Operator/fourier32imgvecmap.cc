/*
 * Turns a 32x32 byte image into a vector of radius-weighted Fourier magnitudes using integer
 * transforms. The first map call after a parameter change builds the window and the list of band
 * positions; each call then windows the pixels into a shared work array, transforms the rows,
 * transposes, and transforms just the rows the band reads. Since a real image has a symmetric
 * spectrum, columns right of the centre are looked up at their mirror, so the second pass covers
 * at most 17 rows. Floats enter only when the window is built and when magnitudes are taken.
 */
#include "Kernel/common/src/Operator/fourier32imgvecmap.h"

#include <cmath>
#include <utility>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::expectKey;
using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;
const int32 kSide = 32;

// 32768 sin( 2 pi m / 32 ), m = 0 .. 23, rounded: the sine at m, the cosine
// at m + 8.
const int32 kTwiddle[24] = {0,     6393,  12540,  18205,  23170,  27246,  30274,  32138,
                            32768, 32138, 30274,  27246,  23170,  18205,  12540,  6393,
                            0,     -6393, -12540, -18205, -23170, -27246, -30274, -32138};

// Each pair is listed once, since a second swap would undo the first: 1 = 00001 goes with 16 =
// 10000. Indices that read the same reversed, such as 4 and 10, are left out.
const int32 kBitReversedPairs[12][2] = {{1, 16}, {2, 8},   {3, 24},  {5, 20},  {6, 12},  {7, 28},
                                        {9, 18}, {11, 26}, {13, 22}, {15, 30}, {19, 25}, {23, 29}};

// Sums and products of the stages in 64 bits: the same values as 32-bit
// arithmetic wherever that does not overflow, and no overflow anywhere.
int16 half(int64 aA, int64 tA) { return static_cast<int16>(((aA + 1) * 32768 + tA) >> 16); }

}  // namespace

VOP_COMMON_MEMBERS(vop_Fourier32ImgVecMap, eim_ImageVecMap, vop_CID_Fourier32ImgVecMap)

vop_Fourier32ImgVecMap& vop_Fourier32ImgVecMap::operator=(const vop_Fourier32ImgVecMap& mapA) {
  if (this == &mapA) return *this;
  eim_ImageVecMap::operator=(static_cast<const eim_ImageVecMap&>(mapA));
  fMinE = mapA.fMinE;
  fMaxE = mapA.fMaxE;
  normalizeE = mapA.normalizeE;
  // The window and band arrays still belong to the old limits, so the next map call must rebuild
  // them.
  preparedE = false;
  return *this;
}

esm_OutStream& vop_Fourier32ImgVecMap::write(esm_OutStream& outA) const {
  writeHead(*this, outA, kVersion);
  writeField(outA, "f min = ", [&] { outA.write(fMinE); });
  writeField(outA, "f max = ", [&] { outA.write(fMaxE); });
  writeField(outA, "normalize = ", [&] { outA.write(normalizeE); });
  return outA;
}

esm_InStream& vop_Fourier32ImgVecMap::read(esm_InStream& inA) {
  readHead(*this, inA, kVersion);
  // Cleared before the fields are read, so that a read failing halfway cannot leave new limits
  // beside old tables.
  preparedE = false;
  expectKey(inA, "f min =");
  inA.read(fMinE);
  expectKey(inA, "f max =");
  inA.read(fMaxE);
  // Text may leave the line out, and normalizeE then keeps its value; the binary form always holds
  // it.
  if (!isText(inA) || inA.isNext("normalize =")) {
    expectKey(inA, "normalize =");
    inA.read(normalizeE);
  }
  return inA;
}

void vop_Fourier32ImgVecMap::trafo32(int16* valuesA) {
  // The stages run on local copies (every stored value still an int16, as
  // in place), which keeps the compiler from reloading through the buffer.
  int32 re[kSide];
  int32 im[kSide];
  for (int32 i = 0; i < kSide; ++i) {
    re[i] = valuesA[2 * i];
    im[i] = valuesA[2 * i + 1];
  }
  for (const auto& pair : kBitReversedPairs) {
    std::swap(re[pair[0]], re[pair[1]]);
    std::swap(im[pair[0]], im[pair[1]]);
  }
  // Two radix-2 stages in one, needing no multiplication; the + 2 rounds the division by 4. The
  // three later stages halve, which gives 1/32 in all: a lone 256 at index 0 becomes 64, 32, 16,
  // 8.
  for (int32 g = 0; g < kSide; g += 4) {
    int32 aRe = re[g] + re[g + 1], aIm = im[g] + im[g + 1];
    int32 bRe = re[g] - re[g + 1], bIm = im[g] - im[g + 1];
    int32 cRe = re[g + 2] + re[g + 3], cIm = im[g + 2] + im[g + 3];
    int32 dRe = re[g + 2] - re[g + 3], dIm = im[g + 2] - im[g + 3];
    re[g] = static_cast<int16>((aRe + cRe + 2) >> 2);
    im[g] = static_cast<int16>((aIm + cIm + 2) >> 2);
    re[g + 1] = static_cast<int16>((bRe + dIm + 2) >> 2);
    im[g + 1] = static_cast<int16>((bIm - dRe + 2) >> 2);
    re[g + 2] = static_cast<int16>((aRe - cRe + 2) >> 2);
    im[g + 2] = static_cast<int16>((aIm - cIm + 2) >> 2);
    re[g + 3] = static_cast<int16>((bRe - dIm + 2) >> 2);
    im[g + 3] = static_cast<int16>((bIm + dRe + 2) >> 2);
  }
  for (int32 l = 4; l <= 16; l *= 2) {
    const bool last = l == 16;
    for (int32 block = 0; block < kSide; block += 2 * l) {
      for (int32 j = 0; j < l; ++j) {
        // Steps through the table so that the angle is pi j / l: for l = 4, j = 1 gives k = 4,
        // which is 45 degrees, with sine and cosine both 23170.
        const int32 k = j * 16 / l;
        const int64 s = kTwiddle[k];
        const int64 c = kTwiddle[k + 8];
        const int32 lo = block + j;
        const int32 hi = lo + l;
        const int64 tRe = re[hi] * c + im[hi] * s;
        const int64 tIm = im[hi] * c - re[hi] * s;
        const int64 aRe = re[lo];
        const int64 aIm = im[lo];
        int16 sumRe = half(aRe, tRe), sumIm = half(aIm, tIm);
        int16 difRe = half(aRe, -tRe), difIm = half(aIm, -tIm);
        // The last stage exchanges the halves: frequency k - 16 at k.
        re[lo] = last ? difRe : sumRe;
        im[lo] = last ? difIm : sumIm;
        re[hi] = last ? sumRe : difRe;
        im[hi] = last ? sumIm : difIm;
      }
    }
  }
  for (int32 i = 0; i < kSide; ++i) {
    valuesA[2 * i] = static_cast<int16>(re[i]);
    valuesA[2 * i + 1] = static_cast<int16>(im[i]);
  }
}

void vop_Fourier32ImgVecMap::prepare() const {
  windowE.size(kSide, kSide);
  for (int32 i = 0; i < kSide; ++i) {
    for (int32 j = 0; j < kSide; ++j) {
      int32 dy = 16 - i;
      int32 dx = 16 - j;
      float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      // The weight is one half (8192) at radius 12 and falls towards 0 outside it.
      float g = static_cast<float>(1.0 / (1.0 + std::exp(0.5 * static_cast<double>(r - 12.0f))));
      windowE.data[i * kSide + j] = static_cast<int16>(std::lround(16384.0f * g));
    }
  }
  const double scale = 20.371832715762604;  // 64 / pi
  // Limits become squared radii in quarter frequency steps, comparable with the integer d below.
  // Rounding matters at the edge: the float nearest pi lies slightly above it, yet gives exactly
  // 4096, so radius 16 (d = 16 * 256 = 4096) stays out.
  const double rMin2 = std::round((fMinE * scale) * (fMinE * scale));
  const double rMax2 = std::round((fMaxE * scale) * (fMaxE * scale));
  int32 count = 0;
  posArrE.size(16 * kSide);
  weightArrE.size(16 * kSide);
  firstRowE = kSide;
  lastRowE = 0;
  for (int32 u = 0; u < 16; ++u) {
    for (int32 v = 0; v < kSide; ++v) {
      int32 dx = 16 - v;
      int32 dy = 16 - u;
      int32 d = 16 * (dx * dx + dy * dy);
      // Written as a negated test so that a NaN limit gives an empty band.
      if (!(rMin2 <= d && d < rMax2)) continue;
      // Frequencies right of the centre read their mirror, which has the
      // same magnitude for a real image.
      int32 c = v <= 15 ? v : kSide - v;
      // The work array is transposed by then, so c, the horizontal frequency, picks the row. For u
      // = 3, v = 20 the mirror is c = 12, column 29, position 413; u = 0 is its own mirror, hence
      // the modulo.
      int32 column = v <= 15 ? u : (kSide - u) % kSide;
      posArrE[count] = static_cast<int16>(c * kSide + column);
      weightArrE[count] = d;
      ++count;
      if (c < firstRowE) firstRowE = c;
      if (c > lastRowE) lastRowE = c;
    }
  }
  posArrE.size(count);
  weightArrE.size(count);
  workE.size(2 * kSide, kSide);
  preparedE = true;
}

void vop_Fourier32ImgVecMap::map(const eim_Image& imageA, ets_FloatVec& vecA) const {
  static const char* const kSignature =
      "void vop_Fourier32ImgVecMap::map( const eim_Image& imageA, ets_FloatVec& vecA ) const";
  const eim_ByteImage* image = dynamic_cast<const eim_ByteImage*>(&imageA);
  if (image == nullptr) throw ert_Error("%s:\nimageA (%s) must be eim_ByteImage", kSignature, imageA.classId().name);
  if (image->width() != kSide || image->height() != kSide) throw ert_Error("%s:\nsize of imageA must be 32x32", kSignature);
  // Comes after the checks, so a refused image changes neither the tables nor vecA.
  if (!preparedE) prepare();

  const uint8* bytes = image->data;
  int32 sum = 0;
  for (int32 i = 0; i < kSide * kSide; ++i) sum += bytes[i];
  const int32 mean = (sum * 256) / 1024;
  int16* work = workE.data;
  const int16* window = windowE.data;
  for (int32 i = 0; i < kSide * kSide; ++i) {
    int32 w = window[i];
    // Blends pixel and mean in 1/256 units, then shifts the range 0 .. 65280 down to fit int16.
    // The constant shift goes to the zero frequency, which the band never reads. A flat image of
    // 128 gives 16384 + 16384 - 32768 = 0 where w is 8192.
    work[2 * i] = static_cast<int16>(((bytes[i] * w + 32) >> 6) + (((16384 - w) * mean + 8192) >> 14) - 32768);
    work[2 * i + 1] = 0;
  }
  for (int32 row = 0; row < kSide; ++row) trafo32(work + 2 * kSide * row);
  for (int32 i = 0; i < kSide; ++i) {
    for (int32 j = i + 1; j < kSide; ++j) {
      std::swap(work[2 * (i * kSide + j)], work[2 * (j * kSide + i)]);
      std::swap(work[2 * (i * kSide + j) + 1], work[2 * (j * kSide + i) + 1]);
    }
  }
  // An empty band has firstRowE 32 and lastRowE 0, so nothing runs.
  for (int32 row = firstRowE; row <= lastRowE; ++row) trafo32(work + 2 * kSide * row);

  const int32 n = posArrE.size();
  vecA.size(n);
  for (int32 k = 0; k < n; ++k) {
    int32 position = posArrE[k];
    // 64 bits are needed: two parts of -32768 give 2^31, one more than int32 holds.
    int64 re = work[2 * position];
    int64 im = work[2 * position + 1];
    float power = static_cast<float>(re * re + im * im);
    // The weight is 16 times the squared radius, so each element is 4 * radius * magnitude; the
    // factor 4 remains when normalizeE is false.
    vecA[k] = std::sqrt(power * static_cast<float>(weightArrE[k]));
  }
  if (normalizeE) {
    float squares = 0.0f;
    for (int32 k = 0; k < n; ++k) squares += vecA[k] * vecA[k];
    // An all-zero or empty vector is left as it is instead of being divided by zero.
    if (squares > 0.0f) {
      float f = static_cast<float>(1.0 / std::sqrt(static_cast<double>(squares)));
      for (int32 k = 0; k < n; ++k) vecA[k] = vecA[k] * f;
    }
  }
}
