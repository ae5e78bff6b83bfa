// The affine warps of gray, chrominance, luminance-chrominance and colour
// images (eim_filterWarp) and the rectangle helpers of regions of interest.
// A warp fills a destination of the asked size by sampling the source at
// the positions the inverse transform gives its pixels, in 16.16 fixed
// point: nearest pixel (rounded half up) or bilinear with its own rounding,
// positions beyond the source held at its border. When a destination step
// exceeds the step limit in source pixels, the covered part of the source
// is first halved (rounded 2 x 2 means) as often as source and region
// allow. An empty source or a singular transform gives a black image. A
// scratch buffer may be passed in to be reused; its contents afterwards are
// undefined. Destination and source may be one image.
#ifndef KERNEL_COMMON_SRC_IMAGE_FILTERWARP_H_
#define KERNEL_COMMON_SRC_IMAGE_FILTERWARP_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/rgbbytearr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/rect.h"

void eim_filterWarp(eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                    int32 heightA, float stepLimitA, ebs_ByteArr& bufferA, bool interpolateA);
void eim_filterWarp(eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                    int32 heightA, float stepLimitA, bool interpolateA);
// Bilinear warps of one gray source into countA destinations of one size
// (none of them the source): each gets the bytes eim_filterWarp( its
// image, srcImageA, its transform, widthA, heightA, stepLimitA, bufferA,
// true ) gives it, while warps that halve alike-aligned regions (one window
// turned by a few angles about its centre) share one halving.
void eim_filterWarps(eim_ByteImage* dstImagesA, const eim_ByteImage& srcImageA, const ets_Float2DAlt* altsA,
                     int32 countA, int32 widthA, int32 heightA, float stepLimitA, ebs_ByteArr& bufferA);
// Bilinear only.
void eim_filterWarp(eim_UVByteImage& dstImageA, const eim_UVByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, ebs_ByteArr& bufferA, bool interpolateA);
void eim_filterWarp(eim_UVByteImage& dstImageA, const eim_UVByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, bool interpolateA);
// Bilinear only, from full chroma without offsets; both planes warped, the
// destination's ratio and offsets become 0.
void eim_filterWarp(eim_SegmLCByteImage& dstImageA, const eim_SegmLCByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, ebs_ByteArr& bufferA, bool interpolateA);
void eim_filterWarp(eim_SegmLCByteImage& dstImageA, const eim_SegmLCByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, bool interpolateA);
void eim_filterWarp(eim_RGBByteImage& dstImageA, const eim_RGBByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, ebs_RGBByteArr& bufferA, bool interpolateA);
void eim_filterWarp(eim_RGBByteImage& dstImageA, const eim_RGBByteImage& srcImageA, const ets_Float2DAlt& altA,
                    int32 widthA, int32 heightA, float stepLimitA, bool interpolateA);

// The bounding box, made square (side the larger extent) if asked, grown
// about its centre by expansionFactorA (at least 1).
ets_FloatRect eim_regionOfInterest(const ets_FloatRect& boundingBoxA, double expansionFactorA, bool squareA);
ets_IntRect eim_regionOfInterest(const ets_IntRect& boundingBoxA, double expansionFactorA, bool squareA);
// relA in fractions of frameA: (0, 0, 1, 1) is the frame itself.
ets_FloatRect eim_subRegion(const ets_FloatRect& frameA, const ets_FloatRect& relA);
ets_IntRect eim_subRegion(const ets_IntRect& frameA, const ets_FloatRect& relA);
// The scale from a to b by the axis along which b grows more; the largest
// float for an empty a.
double eim_fitScale(const ets_FloatRect& aA, const ets_FloatRect& bA);
double eim_fitScale(const ets_IntRect& aA, const ets_IntRect& bA);
double eim_fitScale(const ets_FloatRect& aA, const ets_IntRect& bA);
// A normalised Gaussian of 2 round( sigma × extent ) + 1 taps; a single 1
// for sigma below 0.1.
void eim_gaussianKernel(ert_TmplArr<float>& kernelA, float sigmaA, float extentA);

#endif  // KERNEL_COMMON_SRC_IMAGE_FILTERWARP_H_
