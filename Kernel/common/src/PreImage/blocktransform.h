// The integer routines both face-crop codecs share: an 8-point integer cosine
// transform and its inverse with their 8x8 forms, and biased 32-bit words
// stored byte by byte with a stride (one byte plane per byte of a group of
// words). Results are bit-exact parts of the stored formats.
//
// Coefficients may come from stored streams, so the sums and products wrap
// modulo 2^32 (as the format's 32-bit arithmetic does in range) instead of
// overflowing; the shifts are arithmetic. inA and outA may be the same or
// overlapping arrays: the 8-point forms read all inputs first, the 8x8 forms
// then transform a copy.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_BLOCKTRANSFORM_H_
#define KERNEL_COMMON_SRC_PREIMAGE_BLOCKTRANSFORM_H_

#include "Kernel/common/src/Basic/types.h"

void vpt_dct8(const int32* inA, int32* outA);
void vpt_idct8(const int32* inA, int32* outA);
// outA[8u + v]: horizontal frequency u, vertical frequency v (not transposed
// back); vpt_idct8x8 takes that layout and returns a row-major block.
void vpt_dct8x8(const int32* inA, int32* outA);
void vpt_idct8x8(const int32* inA, int32* outA);

// valueA + 0x80808080 (mod 2^32) at dstA[0], dstA[s], dstA[2s], dstA[3s],
// least significant byte first; reading subtracts the bias again.
void vpt_writeWord(int32 valueA, uint8* dstA, int32 strideA);
int32 vpt_readWord(const uint8* srcA, int32 strideA);
// Rounds to nearest, ties to even; NaN stores 0 and values beyond int32
// saturate.
void vpt_writeFloatWord(float valueA, uint8* dstA, int32 strideA);
float vpt_readFloatWord(const uint8* srcA, int32 strideA);

#endif  // KERNEL_COMMON_SRC_PREIMAGE_BLOCKTRANSFORM_H_
