// The rectangle gender feature: the window its fit places (whole image and
// equalised sub-image, upright under rotation), the zero answers of small
// faces and windows that do not fit, its refusals, stored form and copies,
// and its branch in the gender classifier.
#include "Kernel/common/src/GenderClassification/rectgenderfeature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/GenderClassification/classifier.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/pixelfeature.h"
#include "testing/refused_new.h"

namespace {

using fa_test::errorOf;

// Answers a fixed activity and keeps the side x side window it was shown.
class WindowFeature : public vpf_Feature {
 public:
  WindowFeature(float activityA, int32 sideA) : value(activityA), side(sideA) {}
  int32 patchWidth() const override { return side; }
  int32 patchHeight() const override { return side; }
  using vpf_Feature::activity;
  float activity(const uint8* patchA, int32 imageWidthA, float, float) const override {
    seen.clear();
    for (int32 y = 0; y < side; ++y) seen.insert(seen.end(), patchA + y * imageWidthA, patchA + y * imageWidthA + side);
    return value;
  }
  float value;
  int32 side;
  mutable std::vector<uint8> seen;
};

const std::string kSig =
    "ert_Error float vgc_RectGenderFeature::process( const eim_ByteImage& imageA, const egp_SpatialGraph& graphA ) "
    "const:\n";

eim_ByteImage rectNoise() {
  eim_ByteImage image(120, 100);
  int32 state = 35213;
  for (int32 i = 0; i < image.size(); ++i) {
    state = ebs_nextRandom(state);
    image.data[i] = static_cast<uint8>(state & 0xff);
  }
  return image;
}

// Nodes 0, 1, 45 at the given positions.
egp_SpatialGraph graph(const std::vector<ets_Float2DVec>& posA) {
  static const int32 ids[] = {0, 1, 45};
  egp_SpatialGraph g;
  g.numberOfNodes(static_cast<int32>(posA.size()));
  for (int32 i = 0; i < g.numberOfNodes(); ++i) {
    g.node(i).id = ids[i];
    g.node(i).position = ets_Float3DVec(posA[i].x, posA[i].y, 0);
  }
  return g;
}

const std::vector<ets_Float2DVec> kRef = {{8, 10}, {20, 10}, {14, 22}};

// The reference mapped by scale sA, rotation aA (radians) and shift.
egp_SpatialGraph face(float sA, float aA, float dxA, float dyA) {
  std::vector<ets_Float2DVec> pos;
  const double c = std::cos(aA), s = std::sin(aA);
  for (const ets_Float2DVec& p : kRef) {
    pos.emplace_back(static_cast<float>(sA * (c * p.x - s * p.y) + dxA),
                     static_cast<float>(sA * (s * p.x + c * p.y) + dyA));
  }
  return graph(pos);
}

// The side x side block of imageA at (xA, yA), 0 outside.
std::vector<uint8> block(const eim_ByteImage& imageA, int32 xA, int32 yA, int32 sideA) {
  std::vector<uint8> out;
  for (int32 y = yA; y < yA + sideA; ++y) {
    for (int32 x = xA; x < xA + sideA; ++x) {
      const bool inside = x >= 0 && y >= 0 && x < imageA.widthE && y < imageA.heightE;
      out.push_back(inside ? imageA.row(y)[x] : 0);
    }
  }
  return out;
}

class RectGenderFeatureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vgc_init(); }
  void SetUp() override {
    window = new WindowFeature(100, 28);
    ebs_ObjectPtr ptr;
    ptr.adopt(window);
    feature.featureArrE.grow() = ptr;
    feature.refGraphE = graph(kRef);
  }
  vgc_RectGenderFeature feature;
  WindowFeature* window = nullptr;
};

TEST_F(RectGenderFeatureTest, WindowOnTheWholeImage) {
  const eim_ByteImage image = rectNoise();
  // The fitted face's patch, shifted by (30, 17): that window is rated.
  const float value = feature.process(image, face(1, 0, 30, 17));
  EXPECT_EQ(vgc_GaborGenderFeature::squash(100), value);
  EXPECT_FLOAT_EQ(static_cast<float>(std::tanh(0.5)), value);
  EXPECT_EQ(block(image, 30, 17, 28), window->seen);
  // No shared node id: the identity fit, the patch at the origin.
  egp_SpatialGraph foreign = face(1, 0, 30, 17);
  for (int32 i = 0; i < foreign.numberOfNodes(); ++i) foreign.node(i).id = 100 + i;
  EXPECT_EQ(feature.process(image, foreign), value);
  EXPECT_EQ(block(image, 0, 0, 28), window->seen);

  // Rotated and scaled: the window stays upright, around the same centre
  // as an unrotated fit of the same scale.
  const float s = 1.5f;
  feature.process(image, face(s, 0.3f, 50, 20));
  const std::vector<uint8> rotated = window->seen;
  const ets_Float2DVec centre(static_cast<float>(50 + s * (std::cos(0.3) * 14 - std::sin(0.3) * 14)),
                              static_cast<float>(20 + s * (std::sin(0.3) * 14 + std::cos(0.3) * 14)));
  feature.process(image, face(s, 0, centre.x - s * 14, centre.y - s * 14));
  EXPECT_EQ(window->seen, rotated);
}

TEST_F(RectGenderFeatureTest, ZeroWithoutEvaluation) {
  const eim_ByteImage image = rectNoise();
  struct Case {
    const char* what;
    egp_SpatialGraph face;
  } cases[] = {
      {"face smaller than the patch", face(0.75f, 0, 10, 10)},
      {"window beyond the image", face(1, 0, 100, 10)},
      {"window before the image", face(1, 0, -5, 10)},
      {"window larger than the image", face(5, 0, 0, 0)},
      {"degenerate face", graph({{5, 5}, {5, 5}, {5, 5}})},
  };
  for (const Case& c : cases) {
    window->seen.clear();
    EXPECT_EQ(0.0f, feature.process(image, c.face)) << c.what;
    EXPECT_TRUE(window->seen.empty()) << c.what;
  }
  // Nor is a window past the scanner's 16-bit positions: at x = 66000 of a
  // wide image it wrapped to the window at x = 464.
  eim_ByteImage wide(70000, 32);
  wide.fill(9);
  window->seen.clear();
  EXPECT_EQ(0.0f, feature.process(wide, face(1, 0, 66000, 2)));
  EXPECT_TRUE(window->seen.empty());
  // A pose feature reaching beyond the scanner's image is not rated either.
  EXPECT_EQ(vgc_GaborGenderFeature::squash(100), feature.process(image, face(1, 0, 90, 17)));
  window->side = 40;
  EXPECT_EQ(0.0f, feature.process(image, face(1, 0, 90, 17)));
}

TEST_F(RectGenderFeatureTest, EqualisedSubImage) {
  const eim_ByteImage image = rectNoise();
  feature.useSubimageE = true;
  // Borders of 2: the 32 x 32 section around the window, equalised; at the
  // image's corner its outside pixels are 0.
  const struct { int32 x, y; } corners[] = {{30, 17}, {0, 0}};
  for (const auto& c : corners) {
    eim_ByteImage section(32, 32);
    const std::vector<uint8> pixels = block(image, c.x - 2, c.y - 2, 32);
    std::copy(pixels.begin(), pixels.end(), section.data);
    eim_HistEqualization().equalize(section, section);
    EXPECT_EQ(vgc_GaborGenderFeature::squash(100), feature.process(image, face(1, 0, c.x, c.y)));
    EXPECT_EQ(block(section, 2, 2, 28), window->seen) << c.x;
  }
  // A sub-image that cannot be addressed is refused, not converted.
  EXPECT_EQ(kSig + "window size or coordinate 2.8e+09 out of range",
            errorOf([&] { feature.process(image, face(1e8f, 0, 0, 0)); }));
  // Sections of a negative side or of more pixels than an image holds raise
  // the errors of the image; a side beyond int32 is refused before it is
  // narrowed. A window of no column is taken by the scanner and rated 0,
  // since there is no window to rate.
  const std::string kImageSize = "ert_RangeError void eim_ByteImage::size( int32 widthA, int32 heightA ): ";
  const std::string kScanner =
      "ert_Error void vpf_SatScanner::assign( const eim_ByteImage& imageA, const ets_IntRect& regionA ) const:\n";
  const struct {
    int32 patchWidth, borderWidth, borderHeight;
    std::string error;
  } sizes[] = {
      {0, 0, 2, "(no error)"},
      {-7, 2, 2, kImageSize + "-3 x 32 pixels of 1 bytes do not fit"},
      {28, 50000, 50000, kImageSize + "100028 x 100028 pixels of 1 bytes do not fit"},
      {28, 1200000000, 2, kSig + "sub-image of 2400000028 x 32 pixels cannot be made"},
      // Borders the scanner refuses: refused before a section is made for
      // them (one of 40028 x 40028 pixels here).
      {28, 20000, 20000, kScanner + "patch 28 x 28 or border 20000 x 20000 not allowed"},
  };
  const refused_new::RefusedAllocations noSectionOfGigabytes(std::size_t{1} << 28);
  for (const auto& c : sizes) {
    feature.patchWidthE = c.patchWidth;
    feature.borderWidthE = c.borderWidth;
    feature.borderHeightE = c.borderHeight;
    EXPECT_EQ(c.error, errorOf([&] { feature.process(image, face(1, 0, 30, 17)); }))
        << c.patchWidth << " " << c.borderWidth;
  }
  feature.patchWidthE = 0, feature.borderWidthE = 0, feature.borderHeightE = 2;
  EXPECT_EQ(0.0f, feature.process(image, face(1, 0, 30, 17)));
}

TEST_F(RectGenderFeatureTest, Refusals) {
  vgc_RectGenderFeature empty;
  EXPECT_EQ(kSig + "first element of the feature array is no vpf_Feature",
            errorOf([&] { empty.process(rectNoise(), face(1, 0, 0, 0)); }));
  empty.featureArrE.pushBack(ebs_IntObj(3));
  EXPECT_EQ(kSig + "first element of the feature array is no vpf_Feature",
            errorOf([&] { empty.process(rectNoise(), face(1, 0, 0, 0)); }));
  EXPECT_EQ(
      "ert_Error ebs_Object& vgc_RectGenderFeature::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'ebs_IntObj&' into 'vgc_RectGenderFeature&'",
      errorOf([&] { empty = static_cast<const ebs_Object&>(ebs_IntObj(1)); }));
}

TEST_F(RectGenderFeatureTest, StoredFormAndCopies) {
  vgc_RectGenderFeature f;
  vpf_PixelFeature pixels;
  f.featureArrE.pushBack(pixels);
  f.scaleStepE = 1.25f;
  f.useSubimageE = true;
  vgc_RectGenderFeature copy(f);
  static_cast<vpf_PixelFeature&>(*f.featureArrE[0].get()).patchWidthE = 3;
  EXPECT_EQ(0, static_cast<const vpf_PixelFeature&>(*copy.featureArrE[0].get()).patchWidthE);

  const std::string text = fa_test::formOf(copy);
  EXPECT_EQ(0u, text.find("vgc_RectGenderFeature 1.01\nfeature arr = ")) << text;
  EXPECT_NE(std::string::npos, text.find("\npatch width = 28\npatch height = 28\nscale step = 1.25\nborder width = 2\n"
                                         "border height = 2\nref graph = "))
      << text;
  EXPECT_NE(std::string::npos, text.find("\nuse subimage = true\n")) << text;
  // Version 1.00 has no flag line: the flag keeps its value.
  std::string older = text.substr(0, text.find("use subimage"));
  older.replace(older.find("1.01"), 4, "1.00");
  vgc_RectGenderFeature target;
  target.useSubimageE = true;
  target.scaleStepE = 9;
  esm_InMemStream in(older.data(), static_cast<int64>(older.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", errorOf([&] { target.read(in); }));
  EXPECT_TRUE(target.useSubimageE);
  EXPECT_EQ(1.25f, target.scaleStepE);
  EXPECT_EQ(1, target.featureArrE.size());
  // A cut form, refused, leaves the feature as it was (it kept the fields
  // read before the cut).
  vgc_RectGenderFeature used;
  used.scaleStepE = 1.5f;
  const std::string before = fa_test::formOf(used);
  const std::string cut = text.substr(0, text.find("border height"));
  esm_InMemStream cutIn(cut.data(), static_cast<int64>(cut.size()), esm_IO_ASCII);
  EXPECT_NE("(no error)", errorOf([&] { used.read(cutIn); }));
  EXPECT_EQ(before, fa_test::formOf(used));
}

TEST_F(RectGenderFeatureTest, GenderClassifierEvaluatesIt) {
  ebs_ObjectPtr shared;
  vgc_RectGenderFeature* inner = new vgc_RectGenderFeature;
  shared.adopt(inner);
  inner->featureArrE.grow() = feature.featureArrE[0].ptr();
  inner->refGraphE = feature.refGraphE;
  vgc_Classifier c;
  c.genderFeatureArrE.grow() = shared;
  c.weightArrE.size(1);
  c.weightArrE[0] = 2;
  c.dcr().set(epi_MAIN_BYTE_IMAGE).assign(rectNoise());
  c.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(face(1, 0, 30, 17));
  c.inProcess();
  EXPECT_EQ(vgc_GaborGenderFeature::squash(100) * 2 / 2, c.score());
  EXPECT_EQ(block(rectNoise(), 30, 17, 28), window->seen);
}

}  // namespace
