// What the coded-record creators share before coding: the planes of an
// input image and the contrast factor that scales the luminance steps.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_CODINGPLANES_H_
#define KERNEL_COMMON_SRC_PREIMAGE_CODINGPLANES_H_

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

// A gray image is the luminance alone. A luminance-chrominance image gives
// its Y plane and, when allowColorA, its UV plane, which must have the Y
// plane's size ("<signatureA>:\nLuminance and crominance images differ in
// size.") and no offset ("<signatureA>:\nOffset between luminance and
// crominance image."). False for any other class, nothing set.
bool vpi_codingPlanes(const eim_Image& imageA, bool allowColorA, const char* signatureA,
                      const eim_ByteImage*& lumaA, const eim_UVByteImage*& chromaA);

// d / refContrastA with d the standard deviation of the pixels inside the
// centred ellipse of radiusA percent of the half sides (row coordinates
// with 8 fractional bits); 1 when refContrastA is 0 or less. A plane
// without measured pixels, a plane of height 0 included, gives 0. The
// integer formulas are taken in 64 bits: the 32-bit values while they fit.
float vpi_contrastFactor(const eim_ByteImage& imageA, int32 radiusA, float refContrastA);

#endif  // KERNEL_COMMON_SRC_PREIMAGE_CODINGPLANES_H_
