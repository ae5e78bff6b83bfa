// Stored sides of the two pyramid cue images, checked as they are read:
// width and height decide the position mask (side - 1) and the sub-pixel
// period (256 x side), and the level count follows from the width. A side is
// never negative and at most 32768: whole-pixel positions are 16-bit, so a
// wider pyramid could not be addressed, and no image the transform takes is
// larger. With kernels the image is square and its side a power of two
// (the kernel images are indexed by shifts of it); without kernels any side
// in range is kept as stored. The phase pyramid reads no pixel by its
// height and passes its width for both sides.
#ifndef KERNEL_COMMON_SRC_GABORCUE_PYRAMID_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_PYRAMID_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/safelog2.h"
#include "Kernel/common/src/Basic/types.h"

namespace egc_internal {

const int32 kMaxPyramidSide = 32768;

inline bool storedPyramidSidesFit(int32 kernelsA, int32 widthA, int32 heightA) {
  if (widthA < 0 || heightA < 0 || widthA > kMaxPyramidSide || heightA > kMaxPyramidSide) return false;
  return kernelsA == 0 || (widthA >= 1 && widthA == heightA && (widthA & (widthA - 1)) == 0);
}

// Level counts of a pyramid's kernel images (imagesA not empty). Each level
// is ebs_safeLog2 of the width quotient, so a kernel image wider than the
// image (quotient 0) and a quotient that is no power of two raise its range
// errors. Reads index every kernel image as a square of side width >> level
// by shifts and masks of the width: an image of width 0 (no quotient), one
// that is not square, not a power of two, wider than the one before it or
// of a level past the last image's, and a cue image that is not a square
// of power-of-two side would be read past, so they raise ert_Error.
template <class ImageArrT>
void buildLevels(const char* sigA, int32 widthA, int32 heightA, const ImageArrT& imagesA, ebs_IntArr& levelSizeArrA) {
  int32 n = imagesA.size();
  auto levelOf = [&](int32 iA) {
    int32 w = imagesA[iA].width();
    if (w < 1) throw ert_Error("%s: kernel image %i is %i x %i", sigA, iA, w, imagesA[iA].height());
    return ebs_safeLog2(widthA / w);
  };
  int32 levels = levelOf(n - 1) + 1;
  levelSizeArrA.size(levels);
  levelSizeArrA.fill(0);
  int32 previous = widthA;
  for (int32 i = 0; i < n; ++i) {
    int32 level = levelOf(i);
    int32 w = imagesA[i].width();
    if (level >= levels || w > previous || imagesA[i].height() != w || (w & (w - 1)) != 0) {
      throw ert_Error("%s: kernel image %i is %i x %i after one %i wide", sigA, i, w, imagesA[i].height(), previous);
    }
    previous = w;
    levelSizeArrA[level] += 1;
  }
  if (heightA != widthA || (widthA & (widthA - 1)) != 0) {
    throw ert_Error("%s: a %i x %i image of %i kernel images cannot be read", sigA, widthA, heightA, n);
  }
}

// Whether the kernel images still have the layout buildLevels counted for
// a cue image of side widthA, with entriesA jet entries (and k offsets) to
// write: each image of level l a square of side widthA >> l, as many images
// as the levels count. The images, the counts and the jet are public, so a
// read checks them again.
template <class ImageArrT>
bool levelsHold(int32 widthA, const ImageArrT& imagesA, const ebs_IntArr& levelSizeArrA, int32 entriesA) {
  if (levelSizeArrA.size() < 1 || levelSizeArrA.size() > 31) return false;
  int64 j = 0;
  for (int32 l = 0; l < levelSizeArrA.size(); ++l) {
    int32 side = widthA >> l;
    for (int32 g = 0; g < levelSizeArrA[l]; ++g, ++j) {
      if (j >= imagesA.size()) return false;
      const auto& image = imagesA[static_cast<int32>(j)];
      if (image.width() != side || image.height() != side || image.data == nullptr) return false;
    }
  }
  return j == imagesA.size() && j <= entriesA;
}

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_PYRAMID_INTERNAL_H_
