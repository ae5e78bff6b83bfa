#include "platform/pp/image_data.h"

#include <gtest/gtest.h>

#include "platform/pp/var.h"

namespace pp {
namespace {

TEST(ImageData, SizesAndRefusals) {
  ImageData a(InstanceHandle(1), PP_IMAGEDATAFORMAT_BGRA_PREMUL, Size(3, 2), true);
  ASSERT_FALSE(a.is_null());
  EXPECT_EQ(12, a.stride());
  ImageData copy = a;
  EXPECT_TRUE(copy.SameAs(a));

  struct Row { const char* name; int w, h, stride; bool ok; } rows[] = {
      {"zero", 0, 0, 0, true},
      {"negative", -1, 4, 16, false},
      {"short stride", 4, 4, 12, false},
      {"padded stride", 4, 4, 24, true},
      {"huge", 1 << 20, 1 << 20, 1 << 22, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ImageData d = ImageData::CreateForBrowser(7, Size(row.w, row.h), row.stride);
    EXPECT_EQ(row.ok, !d.is_null());
  }
  EXPECT_TRUE(ImageData(InstanceHandle(1), PP_IMAGEDATAFORMAT_BGRA_PREMUL, Size(1 << 30, 4), false)
                  .is_null());
}

TEST(Var, ConversionsNeverFail) {
  EXPECT_EQ("", Var(1.5).AsString());
  EXPECT_EQ(INT32_MAX, Var(1e300).AsInt());
  EXPECT_TRUE(Var().is_undefined());
  EXPECT_TRUE(Var("x").is_string());
}

}  // namespace
}  // namespace pp
