// One row of an integral image: the running sum of countA bytes, started at
// carryA, plus the row above (none for the first row), stored as 32-bit
// values with wrap-around; returns the running sum after the last byte.
// The portable row and the SSE2 row (the x86-64 baseline, so it needs no
// processor check and no -m flag) give the same bits; erf_integralRow is
// the one the images use. Sealed from the library's own types so that the
// SSE2 file includes nothing else.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALROW_INTERNAL_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALROW_INTERNAL_H_

#include <cstddef>
#include <cstdint>

uint32_t erf_integralRowPortable(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                                 int32_t* dstA);
#if defined(__SSE2__)
uint32_t erf_integralRowSse2(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                             int32_t* dstA);
#endif

inline uint32_t erf_integralRow(const uint8_t* srcA, int32_t countA, uint32_t carryA, const int32_t* aboveA,
                                int32_t* dstA) {
#if defined(__SSE2__)
  return erf_integralRowSse2(srcA, countA, carryA, aboveA, dstA);
#else
  return erf_integralRowPortable(srcA, countA, carryA, aboveA, dstA);
#endif
}

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALROW_INTERNAL_H_
