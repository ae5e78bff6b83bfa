// The library's dot products. The float form's order of additions is part of
// every stored result: four lane sums over blocks of eight, (s0 + s2) +
// (s1 + s3), then the rest one by one; no fused multiply-add. The double form
// sums blocks of eight on their own before adding each to the total, and a
// rest of six or seven pairs in two interleaved partial sums. The int16 form
// is exact modulo 2^32. A size of 0 or less gives 0; no alignment needed.
#ifndef KERNEL_COMMON_SRC_BASIC_DOT_H_
#define KERNEL_COMMON_SRC_BASIC_DOT_H_

#include "Kernel/common/src/Basic/types.h"

float ebs_dot(const float* aA, const float* bA, int32 sizeA);
double ebs_dot(const double* aA, const double* bA, int32 sizeA);
int32 ebs_dot(const int16* aA, const int16* bA, int32 sizeA);

#endif  // KERNEL_COMMON_SRC_BASIC_DOT_H_
