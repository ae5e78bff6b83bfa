// The block sums of the quantised dot product (ets_CompactVec * float data)
// in SSE2 and SSSE3 form. A block is 16 values in `bits` 16-bit words; each
// kernel returns sumA plus the sum of the float products of blocksA whole
// blocks, added in the portable loop's order (a double sum per position in
// the block over all blocks, then a fixed tree over the sixteen), so results
// are bit-identical. The caller adds the values after the last whole block
// and applies the factor. Kernels read exactly the block's words; callers
// choose them by the processor's features (ets_compactSimdTier).
#ifndef KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_SIMD_H_
#define KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_SIMD_H_

#include <cstdint>

// SSE2: 4, 8 and 16 bits.
double ets_compactBlocks4Sse2(const int16_t* wordsA, int32_t blocksA, const float* dataA, double sumA);
double ets_compactBlocks8Sse2(const int16_t* wordsA, int32_t blocksA, const float* dataA, double sumA);
double ets_compactBlocks16Sse2(const int16_t* wordsA, int32_t blocksA, const float* dataA, double sumA);
// SSSE3: any bits from 2 to 8.
double ets_compactBlocksSsse3(const int16_t* wordsA, int32_t bitsA, int32_t blocksA, const float* dataA,
                              double sumA);

#endif  // KERNEL_COMMON_SRC_TENSOR_COMPACTDOT_SIMD_H_
