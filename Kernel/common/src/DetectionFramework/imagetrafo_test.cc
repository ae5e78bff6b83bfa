// Image transforms: the base's refusals, the downscale's rounding per
// factor, regions (empty, clipped, beyond the image), colour channels, the
// graph's move and scale, an output that is the input, the brace form and
// the class checks.
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/lightestimator.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

using fa_test::errorOf;

class ImageTrafo : public testing::Test {
 protected:
  // Runs once, before the first test of the suite, rather than before each test.
  static void SetUpTestSuite() { vde_init(); }
};

// Fills the image with a ramp over the row-major pixel index, k % 251, then lets valuesA overwrite
// the leading pixels. As neighbours differ, a block read from the wrong place shifts the mean.
// valuesA must not hold more than wA * hA entries, since the second loop does not check.
eim_ByteImage grey(int32 wA, int32 hA, std::initializer_list<int> valuesA = {}) {
  eim_ByteImage image(wA, hA);
  int32 i = 0;
  for (int32 k = 0; k < wA * hA; ++k) image.data[k] = static_cast<uint8>(k % 251);
  for (int v : valuesA) image.data[i++] = static_cast<uint8>(v);
  return image;
}

// A block of f x f pixels whose values sum to sumA (as evenly as possible).
eim_ByteImage block(int32 fA, int32 sumA) {
  eim_ByteImage image(fA, fA);
  for (int32 k = 0; k < fA * fA; ++k) {
    // The first sumA % (fA * fA) pixels take one more than the quotient. For fA = 3 and sumA = 13
    // that is four pixels of 2 and five of 1. A sum above 255 * fA * fA would wrap in the cast to
    // uint8.
    int32 v = sumA / (fA * fA) + (k < sumA % (fA * fA) ? 1 : 0);
    image.data[k] = static_cast<uint8>(v);
  }
  return image;
}

TEST_F(ImageTrafo, BlockMeansRoundPerFactor) {
  struct Case {
    int32 f, sum, want;
  } cases[] = {{2, 6, 2}, {2, 5, 1}, {2, 7, 2}, {4, 8, 0}, {4, 24, 2}, {4, 40, 2}, {3, 13, 1}, {3, 9 * 255, 255},
               {1, 17, 17}};
  for (const Case& c : cases) {
    eim_ByteImage out;
    egp_SpatialGraph graph;
    vde_DownscaleImageTrafo(c.f).process(block(c.f, c.sum), graph, out);
    // Asserted rather than expected, so that data[0] is not read from an output without pixels.
    ASSERT_EQ(1, out.width());
    EXPECT_EQ(c.want, out.data[0]) << c.f << " " << c.sum;
  }
  eim_ByteImage out;
  // Both sides are odd: 101 / 2 = 50 and 75 / 2 = 37, so the last column and row fill no whole
  // block and are dropped.
  vde_DownscaleImageTrafo(2).process(grey(101, 75), egp_SpatialGraph(), out);
  EXPECT_EQ(50, out.width());
  EXPECT_EQ(37, out.height());
}

TEST_F(ImageTrafo, RegionsAndGraph) {
  eim_ByteImage in = grey(40, 30);
  // The first two regions have no area, the second because its x range is zero, so the whole 40 x
  // 30 image is used. (30, 20)-(90, 90) is clipped to 10 x 10 pixels, giving 5 x 5. Beyond the
  // image each axis collapses on its own, hence 0 x 5 for the region that is outside in x only.
  // The last case needs the 64-bit differences in process: its extent does not fit an int32.
  struct Case {
    ets_IntRect region;
    int32 w, h;
  } cases[] = {{ets_IntRect(0, 0, 0, 0), 20, 15},    {ets_IntRect(10, 10, 10, 50), 20, 15},
               {ets_IntRect(30, 20, 90, 90), 5, 5},  {ets_IntRect(50, 40, 60, 50), 0, 0},
               {ets_IntRect(50, 10, 60, 20), 0, 5},  {ets_IntRect(-2147483647, -2147483647, 2147483647, 2147483647), 20, 15}};
  for (const Case& c : cases) {
    eim_ByteImage out;
    vde_DownscaleImageTrafo(c.region, 2).process(in, egp_SpatialGraph(), out);
    EXPECT_EQ(c.w, out.width()) << c.region.vecMin.x;
    EXPECT_EQ(c.h, out.height()) << c.region.vecMin.x;
  }
  // The first output pixel of the region (30, 20)-(...) is the mean of its
  // 2 x 2 block.
  eim_ByteImage out;
  vde_DownscaleImageTrafo(ets_IntRect(30, 20, 90, 90), 2).process(in, egp_SpatialGraph(), out);
  // With the ramp the four pixels are 77, 78, 117 and 118; their sum 390 is a mean of 97.5, which
  // factor 2 rounds up to 98.
  int32 sum = in.at(30, 20) + in.at(31, 20) + in.at(30, 21) + in.at(31, 21);
  EXPECT_EQ((sum + 2) >> 2, out.data[0]);

  egp_SpatialGraph graph;
  graph.numberOfNodes(2);
  graph.node(0).position = ets_Float3DVec(100, 50, 10);
  graph.node(1).position = ets_Float3DVec(100, 50, 10);
  // With no group bit set the node escapes the all-ones selection that process passes on, so it is
  // neither moved nor scaled.
  graph.node(1).groupBF = ebs_BitField(0u);
  egp_SpatialGraph moved;
  eim_ByteImage big = grey(300, 300);
  // Node 0 is first moved by (-20, -10) and then halved: (100, 50, 10) becomes (80, 40, 10) and
  // then (40, 20, 5). The move leaves z alone, the scaling does not.
  vde_DownscaleImageTrafo(ets_IntRect(20, 10, 220, 210), 2).process(big, graph, out, moved);
  EXPECT_EQ(100, out.width());
  EXPECT_EQ(40.0f, moved.node(0).position.x);
  EXPECT_EQ(20.0f, moved.node(0).position.y);
  EXPECT_EQ(5.0f, moved.node(0).position.z);
  EXPECT_EQ(100.0f, moved.node(1).position.x);
  EXPECT_EQ(1.0f, moved.principalMat.xx);  // not every node selected
  // Now both nodes are selected, and the scale 1 / 4 reaches the principal matrix as well.
  graph.node(1).groupBF = ebs_BitField(1u);
  vde_DownscaleImageTrafo(4).process(big, graph, out, moved);
  EXPECT_EQ(0.25f, moved.principalMat.yy);

  // The output may be the input itself.
  eim_ByteImage same = grey(8, 6);
  eim_ByteImage separate;
  // The reference result has to be made first, because the next call overwrites its own input.
  // Both outputs are 4 x 3, the 12 pixels compared below.
  vde_DownscaleImageTrafo(2).process(same, egp_SpatialGraph(), separate);
  vde_DownscaleImageTrafo(2).process(same, egp_SpatialGraph(), same);
  ASSERT_EQ(4, same.width());
  EXPECT_EQ(std::vector<uint8>(separate.data, separate.data + 12), std::vector<uint8>(same.data, same.data + 12));
}

TEST_F(ImageTrafo, ColourChannelsAndRefusals) {
  eim_RGBByteImage colour(3, 3);
  // Each channel gets its own pattern, so swapped or mixed channels would show. Green is the
  // full-scale case: 9 * 255 times the float 1 / 9 must still round to 255.
  for (int32 k = 0; k < 9; ++k) colour.data[k] = ebs_RGB(static_cast<uint8>(k), 255, static_cast<uint8>(k == 8 ? 4 : 0));
  eim_RGBByteImage small;
  vde_DownscaleImageTrafo(3).process(colour, egp_SpatialGraph(), small);
  ASSERT_EQ(1, small.width());
  EXPECT_EQ(4, small.data[0].r);  // 36 / 9
  EXPECT_EQ(255, small.data[0].g);
  EXPECT_EQ(0, small.data[0].b);  // 4 / 9 rounds down

  const std::string sig =
      "ert_Error void vde_DownscaleImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, "
      "eim_Image& outImageA, egp_SpatialGraph& outGraphA ) const:\n";
  eim_ByteImage in = grey(4, 4);
  eim_ByteImage out = grey(2, 2);
  egp_SpatialGraph graph;
  // The factor is checked before the output is resized, so out keeps its width of 2.
  for (int32 f : {0, -3}) {
    EXPECT_EQ(sig + "factorE (" + std::to_string(f) + ") must be larger 0",
              errorOf([&] { vde_DownscaleImageTrafo(f).process(in, graph, out, graph); }));
    EXPECT_EQ(2, out.width());
  }
  // small still holds the one-pixel result from above; its unchanged width shows that the format
  // check also comes before the resize.
  EXPECT_EQ(sig + "cannot handle image formats (eim_ByteImage) --> (eim_RGBByteImage)",
            errorOf([&] { vde_DownscaleImageTrafo(2).process(in, graph, small, graph); }));
  EXPECT_EQ(1, small.width());
  vde_DownscaleImageTrafo d;
  const ebs_ClassId& g = eim_classIdOf(eim_CID_ByteImage);
  const ebs_ClassId& c = eim_classIdOf(eim_CID_RGBByteImage);
  EXPECT_FALSE(d.canHandle(g, c));
  EXPECT_TRUE(d.canHandle(g, g));
  EXPECT_TRUE(d.canHandle(c, c));

  // Bare overrides nothing, so classId() is the base's and the error below names vde_ImageTrafo,
  // not Bare.
  class Bare : public vde_ImageTrafo {};
  Bare bare;
  EXPECT_FALSE(bare.canHandle(g, g));
  EXPECT_EQ("ert_Error void vde_ImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, "
            "eim_Image& outImageA ) const:\nfunction is not implemented in vde_ImageTrafo",
            errorOf([&] { bare.process(in, graph, out); }));
  // Equality only asks whether the other object is a vde_ImageTrafo, so the factor and region of d
  // play no part.
  EXPECT_TRUE(bare == d);
  // Through the base reference the virtual assignment still lands in the downscale override, which
  // forwards to the ebs_Object form and its class check.
  EXPECT_EQ("ert_Error ebs_Object& vde_DownscaleImageTrafo::operator=( const ebs_Object& objectA ) : cannot convert "
            "class 'vde_ImageTrafo&' into 'vde_DownscaleImageTrafo&'",
            errorOf([&] { static_cast<vde_ImageTrafo&>(d) = static_cast<const vde_ImageTrafo&>(bare); }));
}

TEST_F(ImageTrafo, BraceForm) {
  vde_DownscaleImageTrafo d(ets_IntRect(1, 2, 3, 4), 2);
  // factor appears twice and the last entry wins; region is missing and keeps the value from the
  // constructor.
  std::string text = "vde_DownscaleImageTrafo 1.00 { factor = 3 factor = 4 }";
  esm_InMemStream in(reinterpret_cast<const uint8*>(text.data()), static_cast<int64>(text.size()), esm_IO_ASCII);
  d.read(in);
  EXPECT_EQ(4, d.factorE);
  EXPECT_EQ(3, d.region.vecMax.x);
  // An unknown key matches neither entry, so the stream position stays put and read raises instead
  // of looping forever.
  std::string bad = "vde_DownscaleImageTrafo 1.00 { scale = 3 }";
  esm_InMemStream badIn(reinterpret_cast<const uint8*>(bad.data()), static_cast<int64>(bad.size()), esm_IO_ASCII);
  EXPECT_NE(std::string::npos, errorOf([&] { d.read(badIn); }).find("'}' expected"));

  // A form cut or refused after its first entry leaves the transform as it
  // was.
  ert_TmplArr<uint8> binary;
  vde_DownscaleImageTrafo(ets_IntRect(5, 6, 7, 8), 9).writeToByteArr(binary, esm_IO_BINARY);
  // The first two forms fail after factor = 5 has been read. The binary form ends with the factor,
  // so dropping two bytes cuts it after the region was read. That string is built with an explicit
  // length because binary data may contain zero bytes.
  const std::string cuts[] = {"vde_DownscaleImageTrafo 1.00 { factor = 5 region = ",
                              "vde_DownscaleImageTrafo 1.00 { factor = 5 scale = 3 }",
                              std::string(reinterpret_cast<const char*>(binary.data), binary.size() - 2)};
  for (const std::string& form : cuts) {
    SCOPED_TRACE(form);
    vde_DownscaleImageTrafo held(ets_IntRect(1, 2, 3, 4), 2);
    // The binary form is recognised by its address, which works only while the loop variable is a
    // reference into cuts.
    esm_IOType type = &form == &cuts[2] ? esm_IO_BINARY : esm_IO_ASCII;
    esm_InMemStream cutIn(reinterpret_cast<const uint8*>(form.data()), static_cast<int64>(form.size()), type);
    EXPECT_NE("(no error)", errorOf([&] { held.read(cutIn); }));
    // read fills local copies and assigns both fields at the end, so neither the 5 nor the 5 of
    // the stored region gets through.
    EXPECT_EQ(2, held.factorE);
    EXPECT_EQ(1, held.region.vecMin.x);
  }
}

TEST_F(ImageTrafo, LightEstimatorBase) {
  class Flat : public vde_LightEstimator {
   public:
    // Declaring the constructor below suppresses the implicit default one, which a and b need.
    Flat() {}
    explicit Flat(const ebs_Object& objectA) : vde_LightEstimator(objectA) {}
    ets_FloatVec process(const eim_Image&, const egp_SpatialGraph&) const override {
      ets_FloatVec light;
      light.size(4);
      for (int32 i = 0; i < 4; ++i) light[i] = 0.5f;
      return light;
    }
  } a, b;
  EXPECT_TRUE(a == b);
  vde_DownscaleImageTrafo trafo;
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(trafo));
  // The casts are needed because Flat's implicit copy assignment hides the inherited operators;
  // through ebs_Object& the call reaches the virtual, class-checked one.
  EXPECT_EQ("ert_Error ebs_Object& vde_LightEstimator::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_DownscaleImageTrafo&' into 'vde_LightEstimator&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(trafo); }));
  EXPECT_EQ(4, a.process(grey(2, 2), egp_SpatialGraph()).size());
  // Built from another estimator it takes the class-checked assignment; from
  // anything else it raises the same conversion error.
  Flat c(static_cast<const ebs_Object&>(b));
  EXPECT_TRUE(c == a);
  EXPECT_NE(std::string::npos, errorOf([&] { Flat d(static_cast<const ebs_Object&>(trafo)); }).find("cannot convert"));
}

}  // namespace
