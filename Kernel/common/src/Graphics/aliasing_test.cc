// A bitmap laid over pixels in its own block (a view of its lower rows).
// Unmended, the block was freed first and the bitmap then read and wrote
// freed memory; each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

const char kOwnBlock[] =
    "ert_Error void egr_Bitmap::create( void* dataA, egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 "
    "alignmentExponentA ): dataA lies in the bitmap's own block";

// A 4 x 4 gray bitmap of pixel values 0 .. 15 laid over its own block from
// byte offsetA: refused, and the bitmap as it was.
bool refusesItsOwnBlock(int32 offsetA) {
  egr_init();
  egr_Bitmap bitmap;
  bitmap.create(egr_BYTE_GRAY, 4, 4, 0);
  for (int32 i = 0; i < bitmap.sizeE; ++i) bitmap.data[i] = static_cast<uint8>(i);
  const int32 stride = bitmap.bytesPerRow;
  const std::string error = fa_test::errorOf([&] { bitmap.create(bitmap.data + offsetA, egr_BYTE_GRAY, 4, 2, 0); });
  bool same = bitmap.width == 4 && bitmap.height == 4 && bitmap.bytesPerRow == stride && bitmap.ownData;
  for (int32 i = 0; i < bitmap.sizeE && same; ++i) same = bitmap.data[i] == static_cast<uint8>(i);
  return error == kOwnBlock && same;
}

TEST(GraphicsAliasing, BitmapOverItsOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"from its second row", [] { return refusesItsOwnBlock(4); }},
      {"from its last byte", [] { return refusesItsOwnBlock(15); }},
  });
}

}  // namespace
