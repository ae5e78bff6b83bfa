// Test helpers of the Image library: images filled from value lists, a
// rectangle's corners as a list, and stand-ins for the colour and complex images whose classes live elsewhere
// (same pixel layout, same image type and class entry), so conversions from
// them can be checked here.
#ifndef KERNEL_COMMON_SRC_IMAGE_TESTING_IMAGE_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_IMAGE_TESTING_IMAGE_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelimage.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace eim_test {

using fa_test::errorOf;

// A pixel image of another library part: layout and identity only.
template <class P, eim_ImageType kType, uint32 kClass>
class StandInImage : public eim_PixelImage<P> {
 public:
  StandInImage(int32 widthA, int32 heightA, std::initializer_list<P> valuesA) {
    this->size(widthA, heightA);
    std::copy(valuesA.begin(), valuesA.end(), this->data);
  }
  const ebs_ClassId& classId() const override { return eim_classIdOf(kClass); }
  eim_ImageType imageType() const override { return kType; }
};

typedef StandInImage<ebs_RGB, eim_RGB_BYTE_IMAGE, eim_CID_RGBByteImage> RgbImage;
typedef StandInImage<ebs_Complex, eim_COMPLEX_IMAGE, eim_CID_ComplexImage> ComplexImage;
typedef StandInImage<ebs_AbsPhase, eim_ABS_PHASE_IMAGE, eim_CID_AbsPhaseImage> AbsPhaseImage;
typedef StandInImage<uint8, eim_UV_BYTE_IMAGE, eim_CID_UVByteImage> UvImage;

// An image of the given class, sized and filled row by row.
template <class Image>
Image filled(int32 widthA, int32 heightA, std::initializer_list<typename Image::Pixel> valuesA) {
  Image image(widthA, heightA);
  std::copy(valuesA.begin(), valuesA.end(), image.data);
  return image;
}

template <class Image>
std::vector<typename Image::Pixel> pixelsOf(const Image& imageA) {
  return std::vector<typename Image::Pixel>(imageA.data, imageA.data + imageA.size());
}

// A rectangle as {min x, min y, max x, max y}.
inline std::vector<float> corners(const ets_FloatRect& rA) { return {rA.vecMin.x, rA.vecMin.y, rA.vecMax.x, rA.vecMax.y}; }
inline std::vector<int32> corners(const ets_IntRect& rA) { return {rA.vecMin.x, rA.vecMin.y, rA.vecMax.x, rA.vecMax.y}; }

// Registers the libraries once for the whole test binary.
class ImageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { eim_init(); }
};

}  // namespace eim_test

#endif  // KERNEL_COMMON_SRC_IMAGE_TESTING_IMAGE_TEST_UTIL_H_
