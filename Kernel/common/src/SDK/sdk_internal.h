// The SDK's integer colour conversions, shared by the carrier handle's
// image input and output (and the tests' tool).
#ifndef KERNEL_COMMON_SRC_SDK_SDK_INTERNAL_H_
#define KERNEL_COMMON_SRC_SDK_SDK_INTERNAL_H_

#include "Kernel/common/src/Basic/types.h"

// countA pixels of R, G, B bytes into a luminance plane and an interleaved
// (U, V) plane.
void vtk_rgbToYuv(const uint8* rgbA, int32 countA, uint8* yA, uint8* uvA);
// The reverse, into R, G, B bytes.
void vtk_yuvToRgb(const uint8* yA, const uint8* uvA, int32 countA, uint8* rgbA);

#endif  // KERNEL_COMMON_SRC_SDK_SDK_INTERNAL_H_
