#include "Kernel/common/src/RectangleFeature/integralimage.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/RectangleFeature/integralrow_internal.h"

namespace {

// Sizes the destination for the source plus its borders. The sum is formed
// wide: in int32 a huge border would wrap to a small (even positive) size
// that the rows then overrun. A negative size in range goes to the image's
// own size check. A negative left/right border on a non-empty source that
// still leaves a size would write each row's pixels before the row's start
// (the rows are placed borderXA columns in), so exactly that is refused; a
// negative top/bottom border only drops rows and is taken.
void sizeBordered(eim_IntImage& intImageA, int32 widthA, int32 heightA, int32 borderXA, int32 borderYA) {
  const char* sig = "void erf_borderIntegralImage( const eim_ByteImage& imageA, eim_IntImage& intImageA, int32 "
                    "borderXA, int32 borderYA )";
  int64 width = static_cast<int64>(widthA) + 2 * static_cast<int64>(borderXA);
  int64 height = static_cast<int64>(heightA) + 2 * static_cast<int64>(borderYA);
  if (width > INT32_MAX || height > INT32_MAX || width < INT32_MIN || height < INT32_MIN) {
    throw ert_RangeError("%s: bordered size does not fit", sig);
  }
  if (borderXA < 0 && widthA > 0 && heightA > 0 && width >= 0 && height >= 0) {
    throw ert_RangeError("%s: negative border %i, %i", sig, borderXA, borderYA);
  }
  intImageA.size(static_cast<int32>(width), static_cast<int32>(height));
}

// One destination row from one source row extended by borderXA copies of its
// first and last pixel: a running row sum added to the row above (none for
// the first row).
void borderRow(const uint8* srcA, int32 widthA, int32 borderXA, const int32* aboveA, int32* dstA) {
  uint32 s = 0;
  auto repeat = [&](uint8 pA, int32 fromA) {
    for (int32 x = fromA; x < fromA + borderXA; ++x) {
      s += pA;
      dstA[x] = static_cast<int32>(aboveA != nullptr ? s + static_cast<uint32>(aboveA[x]) : s);
    }
  };
  repeat(srcA[0], 0);
  s = erf_integralRow(srcA, widthA, s, aboveA != nullptr ? aboveA + borderXA : nullptr, dstA + borderXA);
  repeat(srcA[widthA - 1], borderXA + widthA);
}

// Whether the pixels of aA lie in the block of bA (spare room included): a
// gray image laid over a table's own entries, or a table over the gray
// image's pixels. Sizing the destination freed such a source, or the
// values written (four bytes an entry, one a pixel) overtook what was still
// to be read; the source is then read from a copy.
template <class A, class B>
bool pixelsInBlock(const A& aA, const B& bA) {
  if (aA.data == nullptr || bA.data == nullptr || aA.sizeE <= 0) return false;
  const std::less<const uint8*> before;
  const uint8* block = reinterpret_cast<const uint8*>(bA.data);
  const uint8* blockEnd = block + sizeof(*bA.data) * static_cast<size_t>(std::max(bA.sizeE, bA.allocatedSize()));
  const uint8* pixels = reinterpret_cast<const uint8*>(aA.data);
  return before(pixels, blockEnd) && before(block, pixels + sizeof(*aA.data) * static_cast<size_t>(aA.sizeE));
}

void checkCorner(const eim_IntImage& imageA, int32 xA, int32 yA) {
  if (xA < 0 || yA < 0 || xA >= imageA.width() || yA >= imageA.height()) {
    throw ert_RangeError("float erf_rectDeviation( const eim_IntImage& sumImageA, const eim_IntImage& sqrImageA, int32 "
                         "x1A, int32 y1A, int32 x2A, int32 y2A ): corner ( %i, %i ) outside the %i x %i image",
                         xA, yA, imageA.width(), imageA.height());
  }
}

}  // namespace

#if defined(__x86_64__)
namespace {

// 0 not yet checked, 1 SSE2, 2 AVX2. Relaxed: every thread that checks finds
// the same answer.
std::atomic<int32> g_rowTier{0};
std::atomic<bool> g_avx2Allowed{true};

int32 rowTier() {
  int32 tier = g_rowTier.load(std::memory_order_relaxed);
  if (tier == 0) {
    tier = erf_hasAvx2() ? 2 : 1;
    g_rowTier.store(tier, std::memory_order_relaxed);
  }
  return tier == 2 && g_avx2Allowed.load(std::memory_order_relaxed) ? 2 : 1;
}

}  // namespace

bool erf_hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

void erf_allowIntegralRowAvx2(bool allowA) { g_avx2Allowed.store(allowA, std::memory_order_relaxed); }
#endif

uint32_t erf_integralRow(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA, int32_t* dstA) {
#if defined(__x86_64__)
  if (rowTier() == 2) return erf_integralRowAvx2(srcA, countA, carryA, aboveA, dstA);
  return erf_integralRowSse2(srcA, countA, carryA, aboveA, dstA);
#else
  return erf_integralRowPortable(srcA, countA, carryA, aboveA, dstA);
#endif
}

uint32_t erf_integralRowPortable(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                                 int32_t* dstA) {
  for (int32 x = 0; x < countA; ++x) {
    carryA += srcA[x];
    dstA[x] = static_cast<int32>(aboveA != nullptr ? carryA + static_cast<uint32>(aboveA[x]) : carryA);
  }
  return carryA;
}

void erf_integralImage(const eim_ByteImage& imageA, eim_IntImage& intImageA) {
  if (pixelsInBlock(imageA, intImageA)) {
    const eim_ByteImage aside(imageA);
    erf_integralImage(aside, intImageA);
    return;
  }
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  intImageA.size(w, h);
  for (int32 y = 0; y < h; ++y) {
    erf_integralRow(imageA.row(y), w, 0, y > 0 ? intImageA.row(y - 1) : nullptr, intImageA.row(y));
  }
}

void erf_borderIntegralImage(const eim_ByteImage& imageA, eim_IntImage& intImageA, int32 borderXA, int32 borderYA) {
  if (pixelsInBlock(imageA, intImageA)) {
    const eim_ByteImage aside(imageA);
    erf_borderIntegralImage(aside, intImageA, borderXA, borderYA);
    return;
  }
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  sizeBordered(intImageA, w, h, borderXA, borderYA);
  if (w == 0 || h == 0) {
    intImageA.fill(0);
    return;
  }
  const int32 rows = intImageA.height();
  for (int32 y = 0; y < rows; ++y) {
    int32 source = y - borderYA;
    source = source < 0 ? 0 : (source >= h ? h - 1 : source);
    borderRow(imageA.row(source), w, borderXA, y > 0 ? intImageA.row(y - 1) : nullptr, intImageA.row(y));
  }
}

void erf_inverseIntegralImage(const eim_IntImage& intImageA, eim_ByteImage& imageA) {
  if (pixelsInBlock(intImageA, imageA)) {
    const eim_IntImage aside(intImageA);
    erf_inverseIntegralImage(aside, imageA);
    return;
  }
  const int32 w = intImageA.width();
  const int32 h = intImageA.height();
  imageA.size(w, h);
  for (int32 y = 0; y < h; ++y) {
    const int32* row = intImageA.row(y);
    const int32* above = y > 0 ? intImageA.row(y - 1) : nullptr;
    uint8* dst = imageA.row(y);
    for (int32 x = 0; x < w; ++x) {
      uint32 v = static_cast<uint32>(row[x]);
      if (x > 0) v -= static_cast<uint32>(row[x - 1]);
      if (above != nullptr) {
        v -= static_cast<uint32>(above[x]);
        if (x > 0) v += static_cast<uint32>(above[x - 1]);
      }
      dst[x] = static_cast<uint8>(v);
    }
  }
}

void erf_integralImages(const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& sqrImageA) {
  if (pixelsInBlock(imageA, sumImageA) || pixelsInBlock(imageA, sqrImageA)) {
    const eim_ByteImage aside(imageA);
    erf_integralImages(aside, sumImageA, sqrImageA);
    return;
  }
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  sumImageA.size(w, h);
  sqrImageA.size(w, h);
  for (int32 y = 0; y < h; ++y) {
    const uint8* src = imageA.row(y);
    int32* sums = sumImageA.row(y);
    int32* sqrs = sqrImageA.row(y);
    const int32* sumsAbove = y > 0 ? sumImageA.row(y - 1) : nullptr;
    const int32* sqrsAbove = y > 0 ? sqrImageA.row(y - 1) : nullptr;
    uint32 s = 0;
    uint32 q = 0;
    for (int32 x = 0; x < w; ++x) {
      uint32 p = src[x];
      s += p;
      q += (p * p + 8) >> 4;
      sums[x] = static_cast<int32>(sumsAbove != nullptr ? s + static_cast<uint32>(sumsAbove[x]) : s);
      sqrs[x] = static_cast<int32>(sqrsAbove != nullptr ? q + static_cast<uint32>(sqrsAbove[x]) : q);
    }
  }
}

float erf_rectDeviation(const eim_IntImage& sumImageA, const eim_IntImage& sqrImageA, int32 x1A, int32 y1A, int32 x2A,
                        int32 y2A) {
  // An empty rectangle reads no pixel, so its corners need not lie in the
  // images. Emptiness is told from the spans' signs and the spans are
  // multiplied only once the corners lie in the images: the product of two
  // spans of nearly 2^32 passed int64.
  const int64 spanX = static_cast<int64>(x2A) - x1A;
  const int64 spanY = static_cast<int64>(y2A) - y1A;
  if (spanX == 0 || spanY == 0 || (spanX < 0) != (spanY < 0)) return 0.0f;
  checkCorner(sumImageA, x1A, y1A);
  checkCorner(sumImageA, x2A, y2A);
  checkCorner(sqrImageA, x1A, y1A);
  checkCorner(sqrImageA, x2A, y2A);
  const int32 n = static_cast<int32>(spanX * spanY);
  auto corners = [&](const eim_IntImage& imageA) {
    return erf_cornerSum(static_cast<uint32>(imageA.at(x1A, y1A)), static_cast<uint32>(imageA.at(x2A, y1A)),
                         static_cast<uint32>(imageA.at(x1A, y2A)), static_cast<uint32>(imageA.at(x2A, y2A)));
  };
  // With the corners swapped the difference comes out as the same value.
  const float count = static_cast<float>(n);
  const float mean = static_cast<float>(corners(sumImageA)) / count;
  float var = 16.0f * static_cast<float>(corners(sqrImageA)) / count - mean * mean;
  // A flat rectangle can come out a rounding step below 0, whose root would
  // be NaN for every caller that divides by the deviation: taken as flat.
  if (!(var > 0.0f)) var = 0.0f;
  return static_cast<float>(std::sqrt(static_cast<double>(var)) + 0.001);
}
