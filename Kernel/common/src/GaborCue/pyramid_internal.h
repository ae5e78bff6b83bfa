// Stored sides of the two pyramid cue images, checked as they are read:
// width and height decide the position mask (side - 1) and the sub-pixel
// period (256 x side), and the level count follows from the width. A side is
// never negative and at most 32768: whole-pixel positions are 16-bit, so a
// wider pyramid could not be addressed, and no image the transform takes is
// larger. With kernels the image is square and its side a power of two
// (the kernel images are indexed by shifts of it); without kernels any side
// in range is kept as stored.
#ifndef KERNEL_COMMON_SRC_GABORCUE_PYRAMID_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_PYRAMID_INTERNAL_H_

#include "Kernel/common/src/Basic/types.h"

namespace egc_internal {

const int32 kMaxPyramidSide = 32768;

inline bool storedPyramidSidesFit(int32 kernelsA, int32 widthA, int32 heightA) {
  if (widthA < 0 || heightA < 0 || widthA > kMaxPyramidSide || heightA > kMaxPyramidSide) return false;
  return kernelsA == 0 || (widthA >= 1 && widthA == heightA && (widthA & (widthA - 1)) == 0);
}

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_PYRAMID_INTERNAL_H_
