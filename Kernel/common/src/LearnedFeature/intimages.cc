#include "Kernel/common/src/LearnedFeature/intimages.h"

#include <cstring>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"

void vlf_fillIntImages(const uint8* pixelsA, int32 strideA, int32 widthA, int32 heightA, int32* sumA,
                       int32* sqrSumA) {
  const int64 pitch = static_cast<int64>(widthA) + 1;
  // The tables are filled as uint32 so that the sums wrap instead of
  // overflowing; int32 and uint32 share their representation.
  uint32* sum = reinterpret_cast<uint32*>(sumA);
  uint32* sqr = reinterpret_cast<uint32*>(sqrSumA);
  std::memset(sum, 0, static_cast<size_t>(pitch) * sizeof(uint32));
  std::memset(sqr, 0, static_cast<size_t>(pitch) * sizeof(uint32));
  for (int32 y = 0; y < heightA; ++y) {
    // An image without columns may come without pixels: no row is formed.
    const uint8* row = widthA > 0 ? pixelsA + static_cast<int64>(y) * strideA : nullptr;
    const uint32* sumAbove = sum + static_cast<int64>(y) * pitch;
    const uint32* sqrAbove = sqr + static_cast<int64>(y) * pitch;
    uint32* sumRow = sum + static_cast<int64>(y + 1) * pitch;
    uint32* sqrRow = sqr + static_cast<int64>(y + 1) * pitch;
    sumRow[0] = 0;
    sqrRow[0] = 0;
    uint32 s = 0;
    uint32 q = 0;
    for (int32 x = 0; x < widthA; ++x) {
      const uint32 p = row[x];
      s += p;
      q += p * p;
      sumRow[x + 1] = s + sumAbove[x + 1];
      sqrRow[x + 1] = q + sqrAbove[x + 1];
    }
  }
}

void vlf_createIntImages(const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& sqrSumImageA) {
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  sumImageA.size(w + 1, h + 1);
  sqrSumImageA.size(w + 1, h + 1);
  vlf_fillIntImages(imageA.data, w, w, h, sumImageA.data, sqrSumImageA.data);
}
