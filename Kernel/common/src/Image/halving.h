// Single halving passes of the gray, short, float and colour images: the width
// halved by averaging column pairs, or the height by averaging row pairs,
// with the same means as the halving steps of rescale. The destination is
// sized by the caller (halveWidth: source width div 2 by at most the source
// height; halveHeight: source width by at most source height div 2); a last
// odd column or row of the source is left unread. A destination without
// pixels is left as it is; any other size is refused with ert_RangeError
// before anything is written.
#ifndef KERNEL_COMMON_SRC_IMAGE_HALVING_H_
#define KERNEL_COMMON_SRC_IMAGE_HALVING_H_

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/shortimage.h"

void eim_halveWidth(const eim_ByteImage& srcA, eim_ByteImage& dstA);
void eim_halveHeight(const eim_ByteImage& srcA, eim_ByteImage& dstA);
void eim_halveWidth(const eim_ShortImage& srcA, eim_ShortImage& dstA);
void eim_halveHeight(const eim_ShortImage& srcA, eim_ShortImage& dstA);
void eim_halveWidth(const eim_FloatImage& srcA, eim_FloatImage& dstA);
void eim_halveHeight(const eim_FloatImage& srcA, eim_FloatImage& dstA);
void eim_halveWidth(const eim_RGBByteImage& srcA, eim_RGBByteImage& dstA);
void eim_halveHeight(const eim_RGBByteImage& srcA, eim_RGBByteImage& dstA);

#endif  // KERNEL_COMMON_SRC_IMAGE_HALVING_H_
