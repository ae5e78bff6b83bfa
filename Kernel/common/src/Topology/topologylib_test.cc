// The face-model library's class table and factory, and the bilinear texture
// sampling (pixel values at their centres, the 0.51 clamp, classes).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;

// Adds nothing to the shared fixture; the class only gives these tests a suite name of their own.
class TopologyLibTest : public vtp_test::TopologyTest {};

TEST_F(TopologyLibTest, TableNamesBasesAndNumbers) {
  ASSERT_EQ(9, vtp_classCount());
  // Listed in row order, since the index is added to 0x42f000 to form the id: row 5 is 0x42f005,
  // vtp_Model.
  const char* const kNames[9] = {"vtp_NoClass", "vtp_Topology", "vtp_Detection",
                                 "vtp_TopologyFit", "vtp_Mesh", "vtp_Model",
                                 "vtp_Renderer", "vtp_RenderImageTrafo", "vtp_LightEstimator"};
  for (uint32 i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const ebs_ClassId& entry = ebs_classIdByNumber(0x42f000 + i);
    // Addresses are compared, not contents: the registry must hand out the table's own record,
    // because classes are told apart by the address of their record, as the creation test does.
    EXPECT_EQ(&entry, &vtp_classIdOf(0x42f000 + i));
    EXPECT_EQ(0x42f000 + i, entry.number);
    EXPECT_STREQ(kNames[i], entry.name);
  }
  EXPECT_EQ(nullptr, vtp_classIdOf(vtp_CID_NoClass).base);
  // The detection library's bases are checked by name; Mesh, a row of this same table, is checked
  // by its record.
  EXPECT_TRUE(vtp_classIdOf(vtp_CID_TopologyFit).isAName("vde_PoseEstimator"));
  EXPECT_TRUE(vtp_classIdOf(vtp_CID_RenderImageTrafo).isAName("vde_ImageTrafo"));
  EXPECT_TRUE(vtp_classIdOf(vtp_CID_LightEstimator).isAName("vde_LightEstimator"));
  EXPECT_TRUE(vtp_classIdOf(vtp_CID_Model).isA(vtp_classIdOf(vtp_CID_Mesh)));
  // Registered once whatever the number of calls.
  vtp_registerClasses();
  vtp_init();
}

TEST_F(TopologyLibTest, CreateMakesDefaultsAndRefuses) {
  ebs_Object* made = vtp_create(0x42f002);
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(&vtp_classIdOf(vtp_CID_Detection), &made->classId());
  EXPECT_EQ(0, static_cast<vtp_Detection*>(made)->detectionsE);
  // The caller owns what vtp_create returns and deletes it through the base class.
  delete made;
  const std::string disabled = "ebs_Object* vtp_create( uint32 classIdA ): creation of class '";
  EXPECT_EQ(err(disabled + "vtp_NoClass' is disabled or not implemented"), errorOf([] { vtp_create(0x42f000); }));
  // Another library's id with a low number inside the table.
  EXPECT_EQ(err(disabled + "vtp_Detection' is disabled or not implemented"), errorOf([] { vtp_create(0x42e002); }));
  // 4386825 is 0x42f009 in decimal, the first number past the last row, 8. It has no record to
  // take a name from, so the message gives the number instead.
  EXPECT_EQ(err("ebs_Object* vtp_create( uint32 classIdA ): cannot create class of type number '4386825' class is "
                "not registred"),
            errorOf([] { vtp_create(0x42f009); }));
}

// Filled row by row so that pixel (x, y) holds 10 + 40x + 10y. Bilinear sampling reproduces such a
// plane, so an expected value can be worked out by hand: position (2.5, 2.0) lies at column 2, row
// 1.5 and gives 10 + 80 + 15 = 105.
eim_ByteImage grey4x3() {
  eim_ByteImage image(4, 3);
  const uint8 bytes[12] = {10, 50, 90, 130, 20, 60, 100, 140, 30, 70, 110, 150};
  for (int32 i = 0; i < 12; ++i) image.data[i] = bytes[i];
  return image;
}

TEST_F(TopologyLibTest, SamplingPutsValuesAtPixelCentres) {
  const eim_ByteImage g = grey4x3();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The clamp to 0.51 leaves the position 0.01 past the first centre on both axes, so the weights
  // are 0.99 x 0.99, twice 0.99 x 0.01, and 0.01 x 0.01. The sum is 10.5.
  const float corner = 0.9801f * 10 + 0.0099f * 50 + 0.0099f * 20 + 0.0001f * 60;
  struct Case {
    float x, y, want, tolerance;
  };
  // A tolerance of 0 asks for the exact value, which holds where the weights are 0, 0.5 or 1. The
  // 0.01 and 0.99 weights have no exact float and need 1e-4. The last row clamps to (3.49, 2.49)
  // and gives 149.5.
  const Case kCases[] = {
      {1.5f, 1.5f, 60.0f, 0.0f},          // a centre is the pixel
      {1.0f, 1.5f, 40.0f, 0.0f},          // between columns 0 and 1
      {2.5f, 2.0f, 105.0f, 0.0f},         // between rows 1 and 2
      {-10.0f, -10.0f, corner, 1e-4f},    // clamped to (0.51, 0.51)
      {nan, nan, corner, 1e-4f},          // NaN clamps like -infinity
      {-inf, nan, corner, 1e-4f},
      {inf, inf, 0.9801f * 150 + 0.0099f * 140 + 0.0099f * 110 + 0.0001f * 100, 1e-4f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_NEAR(c.want, vtp_floatPixel(g, ets_Float2DVec(c.x, c.y)), c.tolerance);
    const ets_Float3DVec rgb = vtp_rgbVec(g, ets_Float2DVec(c.x, c.y));
    EXPECT_NEAR(c.want, rgb.x, c.tolerance);
    EXPECT_EQ(rgb.x, rgb.z);
  }
}

// Sides beyond 2^24 pixels: a position at or past the last pixel centre
// clamps to side - 0.51 and mixes the last two columns (rows) as 0.01 and
// 0.99 (the last 200, the one before 0), not by weights outside 0 .. 1.
TEST_F(TopologyLibTest, SamplingAtTheFarEdgeOfHugeImages) {
  // Above 2^24 a float steps by 2, so side - 0.51 = 16777218.49 has no float near enough to keep
  // its fraction.
  const int32 side = (1 << 24) + 3;
  const float far = 1e30f;
  // One long side at a time, the other at the smallest size that is still sampled, keeps each
  // image near 32 MiB.
  const struct {
    int32 w, h;
    float x, y;
  } cases[] = {{side, 2, far, 1.0f}, {2, side, 1.0f, far}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    eim_ByteImage image(c.w, c.h);
    image.fill(0);
    if (c.w == side) {
      // Both rows get the value, so the position across the short side does not matter and the
      // result is 0.99 x 200 = 198.
      for (int32 y = 0; y < c.h; ++y) image.row(y)[c.w - 1] = 200;
    } else {
      for (int32 x = 0; x < c.w; ++x) image.row(c.h - 1)[x] = 200;
    }
    EXPECT_NEAR(198.0f, vtp_floatPixel(image, ets_Float2DVec(c.x, c.y)), 1e-3f);
    EXPECT_NEAR(198.0f, vtp_rgbVec(image, ets_Float2DVec(c.x, c.y)).y, 1e-3f);
  }
}

TEST_F(TopologyLibTest, SamplingColourSizesAndClasses) {
  eim_RGBByteImage colour(3, 3);
  for (int32 i = 0; i < 9; ++i) colour.data[i] = ebs_RGB(30, 60, 90);
  EXPECT_EQ(180.0f * 0.33333f, vtp_floatPixel(colour, ets_Float2DVec(1.2f, 1.7f)));
  // 180 x 0.33333 is 59.9994: a factor of exactly one third would give 60 and fail here.
  EXPECT_LT(vtp_floatPixel(colour, ets_Float2DVec(1.2f, 1.7f)), 60.0f);
  const ets_Float3DVec c = vtp_rgbVec(colour, ets_Float2DVec(2.0f, 0.3f));
  EXPECT_EQ(30.0f, c.x);
  EXPECT_EQ(60.0f, c.y);
  EXPECT_EQ(90.0f, c.z);
  eim_ByteImage flat(2, 2);
  for (int32 i = 0; i < 4; ++i) flat.data[i] = 77;
  EXPECT_EQ(77.0f, vtp_rgbVec(flat, ets_Float2DVec(1.0f, 1.0f)).y);
  // Too small to interpolate: zero whatever the class.
  const eim_ByteImage thin(1, 5);
  const eim_FloatImage thinFloat(5, 1);
  EXPECT_EQ(0.0f, vtp_floatPixel(thin, ets_Float2DVec(0.5f, 0.5f)));
  EXPECT_EQ(0.0f, vtp_floatPixel(thinFloat, ets_Float2DVec(0.5f, 0.5f)));
  EXPECT_EQ(0.0f, vtp_rgbVec(thinFloat, ets_Float2DVec(0.5f, 0.5f)).x);
  // At 2 x 2 the size no longer answers with 0, so the class is what gets refused.
  const eim_FloatImage floats(2, 2);
  EXPECT_EQ(err("float vtp_floatPixel( const eim_Image& imageA, const ets_Float2DVec& posA ):\neim_ByteImage or "
                "eim_RGBByteImage required"),
            errorOf([&] { vtp_floatPixel(floats, ets_Float2DVec(1.0f, 1.0f)); }));
  EXPECT_EQ(err("uint32 vtp_rgbVec( const eim_Image& imageA, const ets_Float2DVec& posA ):\neim_ByteImage or "
                "eim_RGBByteImage required"),
            errorOf([&] { vtp_rgbVec(floats, ets_Float2DVec(1.0f, 1.0f)); }));
}

}  // namespace
