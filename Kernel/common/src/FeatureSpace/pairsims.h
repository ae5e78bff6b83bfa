// Pairwise similarities of a sample set, kept in the samples: sample i of n
// holds under vfs_SIM_ARR an ebs_ShortArr of n - i - 1 values, value k the
// similarity of samples i and i + 1 + k as round(32768 s) (half to even,
// saturated to the int16 range, NaN as 0). The store functions compute
// every array before any sample changes and change only vfs_SIM_ARR; the
// readers need every sample's store (an ebs_ShortArr of at least its
// length) and raise otherwise. Counts are taken in 64 bits.
//
// vfs_storeCueSims: the displacement jet-array relator (threshold 0) on the
// samples' cues. vfs_storeBlockSims: vfs_blockSim of the block-normalised
// feature vectors (block size below 1 raises). vfs_storeDotSims: cosines of
// the (cut) vectors, vector j at least as long as vector i. The readers:
// within- and between-class histograms of 65536 bins (each unordered pair
// once), error rates at a threshold (0 when a kind of pair is missing), and
// the share of samples whose lowest same-class similarity is at most their
// highest other-class one (NaN, 0 / 0, for an empty set). vfs_separability: mean
// cosine within classes over the mean dot product of the unit class means;
// an empty class collection gives 0 / 0, an empty class gets an empty mean
// whose dot products are 0 (and it adds 0 within); vectors of one class of
// different sizes raise the vector array's sum error, means of different
// sizes raise.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_PAIRSIMS_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_PAIRSIMS_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

void vfs_storeCueSims(ebs_ObjectCollection& sampleSetA);
void vfs_storeBlockSims(ebs_ObjectCollection& sampleSetA, int32 blockSizeA, float fractionA);
void vfs_storeDotSims(ebs_ObjectCollection& sampleSetA, int32 lengthA);
void vfs_storedSimHists(const ebs_ObjectCollection& sampleSetA, ebs_IntArr& wHistA, ebs_IntArr& bHistA);
void vfs_errorRates(const ebs_ObjectCollection& sampleSetA, float thresholdA, float* farPtrA, float* frrPtrA);
float vfs_overlapRate(const ebs_ObjectCollection& sampleSetA);
float vfs_separability(const ebs_ObjectCollection& classArrA, float* withinPtrA, float* betweenPtrA);
float vfs_separability(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA, float* withinPtrA,
                       float* betweenPtrA);
// The stored 16-bit form of similarity sA.
int16 vfs_storedSim(float sA);

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_PAIRSIMS_H_
