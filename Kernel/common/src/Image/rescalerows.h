// The row kernels of the gray and colour images' rescale: the halving
// passes taken straight from the source section (no copy of it, no
// intermediate image between passes) and the bilinear pass. Pixels are bytes
// with 1 (gray) or 3 (colour) channels a pixel. Each kernel has a portable
// form and vector forms (SSE2, SSSE3) chosen by the processor at run time;
// every form gives the same bytes as the portable one.
#ifndef KERNEL_COMMON_SRC_IMAGE_RESCALEROWS_H_
#define KERNEL_COMMON_SRC_IMAGE_RESCALEROWS_H_

#include "Kernel/common/src/Basic/types.h"

// The kernels in use: 0 portable, 1 SSE2, 2 SSSE3 (the best the processor
// has, detected on first use). Tests and benchmarks may restrict it to
// compare the forms (not while another thread rescales).
int32 eim_rescaleSimdTier();
void eim_restrictRescaleSimdTier(int32 maxTierA);

namespace eim_internal {

// The halving passes rescale makes on a section of widthA x heightA pixels
// towards targetWidthA x targetHeightA (both at least 1): columns are halved
// while the width is at least twice the target, then rows likewise.
// dropped* count the source columns (rows) the passes leave unread.
struct HalvingPlan {
  int32 passesX = 0, passesY = 0;
  int32 droppedX = 0, droppedY = 0;
};
HalvingPlan planHalving(int32 widthA, int32 heightA, int32 targetWidthA, int32 targetHeightA);

// Runs the plan's passes on the widthA x heightA section at srcA (rows
// strideA bytes apart) into dstA ((widthA >> passesX) x (heightA >> passesY)
// pixels, rows packed): every pixel the tree of pair means
// (a + b + 1) >> 1 the passes one after the other would give, columns first.
void halveBytes(const uint8* srcA, int64 strideA, int32 widthA, int32 heightA, int32 channelsA,
                const HalvingPlan& planA, uint8* dstA);

// The bilinear pass from srcA (sw x sh, rows packed) into dstA (w x h, rows
// packed). integerRowsA picks the colour image's arithmetic (each row's
// weighted neighbours truncated apart and capped at 255, the rows' blend
// truncated and clamped); otherwise the gray image's (float row values, the
// blend's truncation wrapped to its low byte).
void bilinearBytes(const uint8* srcA, int32 swA, int32 shA, int32 channelsA, bool integerRowsA, uint8* dstA, int32 wA,
                   int32 hA);

}  // namespace eim_internal

#endif  // KERNEL_COMMON_SRC_IMAGE_RESCALEROWS_H_
