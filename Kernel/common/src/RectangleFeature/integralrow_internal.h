// One row of an integral image: the running sum of countA bytes, started at
// carryA, plus the row above (none for the first row), stored as 32-bit
// values with wrap-around; returns the running sum after the last byte.
// The portable, SSE2 (the x86-64 baseline) and AVX2 rows give the same bits;
// erf_integralRow picks the widest the processor has (checked once).
// Declarations only, sealed from the library's own types, so that the SIMD
// files include nothing else and share no inline code with portable code.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALROW_INTERNAL_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALROW_INTERNAL_H_

#include <cstddef>
#include <cstdint>

uint32_t erf_integralRow(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA, int32_t* dstA);

uint32_t erf_integralRowPortable(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                                 int32_t* dstA);
#if defined(__x86_64__)
uint32_t erf_integralRowSse2(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                             int32_t* dstA);
uint32_t erf_integralRowAvx2(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                             int32_t* dstA);
// Whether this processor runs the AVX2 row.
bool erf_hasAvx2();
// Tests and benchmarks: false keeps erf_integralRow at the SSE2 row.
void erf_allowIntegralRowAvx2(bool allowA);
#endif

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALROW_INTERNAL_H_
