// Putting input into a carrier: an image (shared through a pointer, a private
// copy by reference, or loaded from a file along ORN_PATH) goes in as the
// gray plane under epi_MAIN_BYTE_IMAGE and, for colour input, the chrominance
// plane under epi_MAIN_UV_IMAGE, with the image tag and id entries present and
// the carrier approved; a pre-cue goes in only when the carrier holds no
// image. Unsupported input raises before the carrier changes; an empty image
// pointer raises.
#ifndef KERNEL_COMMON_SRC_API_DCRINPUT_H_
#define KERNEL_COMMON_SRC_API_DCRINPUT_H_

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Image/imageptr.h"

epi_CommonDCR& operator>>(const eim_ImagePtr& imagePtrA, epi_CommonDCR& commonDCRA);
epi_CommonDCR& operator>>(const eim_Image& imageA, epi_CommonDCR& commonDCRA);
epi_CommonDCR& operator>>(const char* fileA, epi_CommonDCR& commonDCRA);
epi_CommonDCR& operator>>(const evc_PreCue& preCueA, epi_CommonDCR& commonDCRA);
// The image as a gray image only: no epi_MAIN_UV_IMAGE entry afterwards.
void epi_putByteImage(epi_CommonDCR& commonDCRA, const eim_ImagePtr& imagePtrA);
void epi_putByteImage(epi_CommonDCR& commonDCRA, const eim_Image& imageA);

#endif  // KERNEL_COMMON_SRC_API_DCRINPUT_H_
