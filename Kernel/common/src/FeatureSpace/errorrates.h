// Error rates of a similarity from a pair of histograms over the same bins:
// wHistA counts within-class (genuine) pairs, bHistA between-class
// (impostor) pairs. A threshold bin t accepts the bins above t; bin t of n
// bins stands for the threshold (t - h) / h with h = n >> 1. The builders
// fill 65536-bin histograms, a similarity s going to bin
// (int16)rint(s x 32767) + 32768, from the vectors of a class collection
// (every element an ets_FloatVecArr, one per class), every ordered pair of
// distinct vectors once. Sums are taken in 64 bits; the target count of
// vfs_frr saturates; an all-zero histogram gives zero distributions, and
// vfs_frr over an all-zero (or empty) within-class histogram has no rate:
// NaN.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_ERRORRATES_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_ERRORRATES_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"

float vfs_eer(const ebs_IntArr& wHistA, const ebs_IntArr& bHistA, float* thrPtrA);
float vfs_frr(const ebs_IntArr& wHistA, const ebs_IntArr& bHistA, float farA, float* thrPtrA);
float vfs_frr(const ebs_FloatArr& wHistA, const ebs_FloatArr& bHistA, float farA, float* thrPtrA);
ebs_FloatArr vfs_cumDist(const ebs_IntArr& histA);
ebs_FloatArr vfs_cumDist(const ebs_FloatArr& histA);
ebs_FloatArr vfs_tailDist(const ebs_IntArr& histA);
ebs_FloatArr vfs_tailDist(const ebs_FloatArr& histA);
void vfs_kernelSimHists(const ebs_ObjectCollection& classArrA, ebs_IntArr& wHistA, ebs_IntArr& bHistA);
void vfs_dotSimHists(const ebs_ObjectCollection& classArrA, ebs_IntArr& wHistA, ebs_IntArr& bHistA);
// The bin of similarity sA in the 65536-bin histograms (NaN as 0; values
// beyond [-1, 1] clamped, as the dot-product builder clamps).
int32 vfs_simBin(float sA);

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_ERRORRATES_H_
