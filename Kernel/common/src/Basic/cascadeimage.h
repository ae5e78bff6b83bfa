// The colour cascade's integral images and window byte operations.
// Integral images: for an RGB source (3 bytes a pixel, rows 3 * strideA
// bytes apart) of W x H pixels, linA and sqrA each receive (H + 1) x (W + 1)
// cells of four int32 channels, row by row; cell (r, c) sums the channel
// values (squares in sqrA) of rows 0..r-1 and columns 0..c-1. Squared sums
// of more than 33,025 pixels could pass 2^31, so larger images, negative
// sizes and strides under the width are refused with ert_Error.
// Byte operations: uint8 arithmetic that wraps modulo 256. Reentrant.
#ifndef KERNEL_COMMON_SRC_BASIC_CASCADEIMAGE_H_
#define KERNEL_COMMON_SRC_BASIC_CASCADEIMAGE_H_

#include "Kernel/common/src/Basic/types.h"

// Channels Y, R, G, B (Y = the 16-bit fixed-point luma, rounded).
void vcf_integralYRGB(const uint8* srcA, int32 strideA, int32 widthA, int32 heightA, int32* linA, int32* sqrA);
// Channels Y, U, V (clamped to 0...255) and a zero channel.
void vcf_integralYUV0(const uint8* srcA, int32 strideA, int32 widthA, int32 heightA, int32* linA, int32* sqrA);

// A rectangle's start mirrored inside a square of side sizeA.
void vcf_mirrorPos(uint8& posA, uint8 extentA, uint8 sizeA);
// A rectangle's start turned by a quarter turn, and back; the caller swaps
// the rectangle's width and height.
void vcf_turnPos(uint8& firstA, uint8& secondA, uint8 extentA, uint8 sizeA);
void vcf_turnPosBack(uint8& firstA, uint8& secondA, uint8 extentA, uint8 sizeA);

#endif  // KERNEL_COMMON_SRC_BASIC_CASCADEIMAGE_H_
