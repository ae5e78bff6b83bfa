// Integral images: an int32 image of the size of its 8-bit source whose pixel
// (x, y) holds the inclusive sum of the gray values at columns <= x and rows
// <= y (no leading zero row or column), with a variant that first replicates
// the nearest edge pixel into a border, the inverse step back to pixels, and
// the companion image of rounded sixteenths of the squares with the standard
// deviation over a rectangle. Entries are accumulated in uint32 and stored
// with the same bits, so they wrap on very large images, but every
// four-corner difference taken in uint32 is exact whenever the rectangle's
// true sum fits in 32 bits, whatever the image size. Plain free functions
// on images the caller owns; outputs are resized first (their content is
// lost). A negative left/right border on a non-empty source is refused
// (its rows would start before the destination's), and so are non-empty
// rectangles with corners outside the images.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALIMAGE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALIMAGE_H_

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"

void erf_integralImage(const eim_ByteImage& imageA, eim_IntImage& intImageA);

// The integral image of the source extended by borderXA columns left and
// right and borderYA rows above and below, each repeating the nearest source
// pixel; an empty source gives a zero image of the bordered size.
void erf_borderIntegralImage(const eim_ByteImage& imageA, eim_IntImage& intImageA, int32 borderXA, int32 borderYA);

// The pixels back from an integral image, each kept modulo 256.
void erf_inverseIntegralImage(const eim_IntImage& intImageA, eim_ByteImage& imageA);

// The sums as erf_integralImage, and the sums of ( p * p + 8 ) >> 4.
void erf_integralImages(const eim_ByteImage& imageA, eim_IntImage& sumImageA, eim_IntImage& sqrImageA);

// Standard deviation over the pixels x1 < x <= x2, y1 < y <= y2 (corners are
// integral-image coordinates, in either order), plus 0.001 so that callers
// may divide by it; 0 for an empty rectangle. The variance estimated from
// rounded sixteenths can fall below 0 on nearly flat rectangles: it counts
// as 0 there (result 0.001). Corners of a non-empty rectangle outside
// either image raise ert_RangeError.
float erf_rectDeviation(const eim_IntImage& sumImageA, const eim_IntImage& sqrImageA, int32 x1A, int32 y1A, int32 x2A,
                        int32 y2A);

// The four-corner difference I(x2, y2) - I(x1, y2) - I(x2, y1) + I(x1, y1)
// of an integral image's entries, in uint32.
inline uint32 erf_cornerSum(uint32 i11A, uint32 i21A, uint32 i12A, uint32 i22A) {
  return i22A - i12A - i21A + i11A;
}

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_INTEGRALIMAGE_H_
