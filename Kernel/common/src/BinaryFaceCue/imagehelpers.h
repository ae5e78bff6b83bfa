// Free functions of the binary-face-cue library: Hamming distances of packed
// bit vectors (uint32 words, exact counts; the members with equal word counts
// agree), a block-averaging down-scaler of gray images, a zero-mean,
// unit-deviation normaliser of float images, and two extractors of one ring of
// spatial frequencies of an image window (the radius-weighted amplitudes of
// the centred spectrum). Reentrant; the count table is read-only.
//
// Edges: a distance over sizeA <= 0 words is 0 and reads nothing. The
// down-scaler gives an empty image for a factor above 31 or a block larger
// than the image (sums are 64-bit). The extractors need a square window whose
// even part is a power of two of at least 8 (the transform's errors pass
// through); the band vector reads the spectrum by its row stride, the band
// image writes only the spectrum positions that exist.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_IMAGEHELPERS_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_IMAGEHELPERS_H_

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Tensor/floatvec.h"

// Entry b: the number of set bits of the byte b.
extern const uint8 vfh_bitCountTable[256];

// The set bits of a word by four lookups in vfh_bitCountTable.
inline int32 vfh_tableBitCount(uint32 wordA) {
  return vfh_bitCountTable[wordA & 0xff] + vfh_bitCountTable[(wordA >> 8) & 0xff] +
         vfh_bitCountTable[(wordA >> 16) & 0xff] + vfh_bitCountTable[wordA >> 24];
}

int32 vfh_bitDistance(const uint32* aA, const uint32* bA, int32 sizeA);
int32 vfh_bitDistanceMul(const uint32* aA, const uint32* bA, int32 sizeA);
int32 vfh_bitDistance256(const uint32* aA, const uint32* bA);
int32 vfh_bitDistance1024(const uint32* aA, const uint32* bA);
int32 vfh_bitDistance1024Wide(const uint32* aA, const uint32* bA);
// The name some callers use for the 1024-bit count.
inline int32 vfh_bitDistance32(const uint32* aA, const uint32* bA) { return vfh_bitDistance1024(aA, bA); }

// Averages blocks of 2^(factorA - 1) x 2^(factorA - 1) pixels (partial
// blocks dropped), rounding to the nearest byte, ties to even. The same image
// as input and output, or a factor <= 0, raises.
void vfh_downScale(const eim_ByteImage& inImageA, int32 factorA, eim_ByteImage& outImageA);
void vfh_normalizeImage(eim_FloatImage& imageA);
void vfh_bandVec(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA, ets_FloatVec& vecA,
                 float fMinA, float fMaxA);
void vfh_bandImage(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                   eim_FloatImage& outImageA, float fMinA, float fMaxA);

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_IMAGEHELPERS_H_
