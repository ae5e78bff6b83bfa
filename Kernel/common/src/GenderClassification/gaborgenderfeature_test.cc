// The Gabor gender feature: grid and mosaic sizes, the mosaic rebuilt from
// the feature's own jets, the squash against tanh, the refusals of sizes
// and of a missing or foreign first feature, and the rebuild on assignment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/pixelfeature.h"

namespace {

using fa_test::errorOf;

// Answers a fixed activity and keeps the patch it was shown.
class FixedPatchFeature : public vpf_Feature {
 public:
  FixedPatchFeature(float activityA, int32 sideA) : activity_(activityA), side(sideA) {}
  int32 patchWidth() const override { return side; }
  int32 patchHeight() const override { return side; }
  using vpf_Feature::activity;
  float activity(const uint8* patchA, int32 imageWidthA, float, float) const override {
    seen.assign(patchA, patchA + static_cast<size_t>(imageWidthA) * static_cast<size_t>(side));
    return activity_;
  }
  float activity_;
  int32 side;
  mutable std::vector<uint8> seen;
};

class GaborGenderFeatureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vgc_init(); }
};

egp_SpatialGraph face(float dxA) {
  egp_SpatialGraph g;
  g.numberOfNodes(2);
  g.node(0).id = 0;
  g.node(0).position = ets_Float3DVec(40 + dxA, 50, 0);
  g.node(1).id = 1;
  g.node(1).position = ets_Float3DVec(80 + dxA, 52, 0);
  return g;
}

eim_ByteImage gaborNoise() {
  eim_ByteImage image(160, 120);
  int32 state = 35104;
  for (int32 i = 0; i < image.size(); ++i) {
    state = ebs_nextRandom(state);
    image.data[i] = static_cast<uint8>(state & 0xff);
  }
  return image;
}

FixedPatchFeature* share(vgc_GaborGenderFeature& fA, float activityA, int32 sideA = 32) {
  FixedPatchFeature* p = new FixedPatchFeature(activityA, sideA);
  ebs_ObjectPtr ptr;
  ptr.adopt(p);
  fA.featureArrE.grow() = ptr;
  return p;
}

TEST_F(GaborGenderFeatureTest, GridMosaicAndSquash) {
  vgc_GaborGenderFeature f;
  f.refGraphE = face(0);
  FixedPatchFeature* patchFeature = share(f, 200);
  const float value = f.process(gaborNoise(), face(5));
  EXPECT_EQ(32, f.gridStepE);
  ASSERT_EQ(16, f.gridE.size());
  EXPECT_EQ(16.0f, f.gridE[0].x);
  EXPECT_EQ(112.0f, f.gridE[15].y);
  EXPECT_EQ(48.0f, f.gridE[5].x);
  // The mosaic from the feature's own jets: block (L, O) of 4 x 4 pixels.
  ASSERT_EQ(32u * 32u, patchFeature->seen.size());
  int32 bright = 0;
  for (int32 level = 0; level < 8; ++level) {
    for (int32 orientation = 0; orientation < 8; ++orientation) {
      for (int32 v = 0; v < 4; ++v) {
        for (int32 u = 0; u < 4; ++u) {
          const float t = 255.0f * f.cueArrE.jet(u + v * 4)[orientation * 8 + level].abs;
          const uint8 want = static_cast<uint8>(t >= 255.0f ? 255 : static_cast<int32>(t));
          const uint8 got = patchFeature->seen[static_cast<size_t>((orientation * 4 + v) * 32 + level * 4 + u)];
          ASSERT_EQ(want, got) << level << " " << orientation << " " << u << " " << v;
          bright += got > 0;
        }
      }
    }
  }
  EXPECT_GT(bright, 0);
  EXPECT_EQ(vgc_GaborGenderFeature::squash(200), value);

  // The squash is tanh( a / 200 ) within one float step, never overflowing.
  for (float a : {0.0f, 200.0f, -200.0f, 1.0f, -37.5f, 1234.0f, -5000.0f}) {
    const float want = static_cast<float>(std::tanh(static_cast<double>(0.01f * a) / 2.0));
    EXPECT_LE(std::fabs(vgc_GaborGenderFeature::squash(a) - want), std::nextafter(std::fabs(want), 2.0f) - std::fabs(want))
        << a;
  }
  EXPECT_EQ(1.0f, vgc_GaborGenderFeature::squash(1e6f));
  EXPECT_EQ(-1.0f, vgc_GaborGenderFeature::squash(-1e6f));
  EXPECT_EQ(1.0f, vgc_GaborGenderFeature::squash(std::numeric_limits<float>::max()));
  EXPECT_NEAR(0.7615942f, vgc_GaborGenderFeature::squash(200), 1e-7f);
}

TEST_F(GaborGenderFeatureTest, Refusals) {
  const std::string processSig =
      "ert_Error float vgc_GaborGenderFeature::process( const eim_ByteImage& imageA, const egp_SpatialGraph& graphA "
      "):\n";
  vgc_GaborGenderFeature f;
  f.refGraphE = face(0);
  EXPECT_EQ(processSig + "first element of the feature array is no vpf_Feature",
            errorOf([&] { f.process(gaborNoise(), face(0)); }));
  f.featureArrE.pushBack(ebs_IntObj(1));
  EXPECT_EQ(processSig + "first element of the feature array is no vpf_Feature",
            errorOf([&] { f.process(gaborNoise(), face(0)); }));
  vgc_GaborGenderFeature big;
  big.refGraphE = face(0);
  share(big, 1, 33);
  EXPECT_EQ(processSig + "patch feature of 33 x 33 does not fit the 32 x 32 Gabor patch",
            errorOf([&] { big.process(gaborNoise(), face(0)); }));

  // Consistent sizes are taken up to the patch side bound, and levels and
  // orientations up to the kernels' bound and the jet entries an evaluation
  // computes (2^20, kernels times grid points; null: prepared). Sizes of
  // 4096 and 32 or 40 levels and orientations passed every other check, and
  // each face cost ten seconds.
  const char* const kMosaic = "do not make a Gabor patch";
  struct Case {
    int32 width, height, levels, orientations;
    const char* error;
  } cases[] = {{0, 32, 8, 8, kMosaic},
               {32, 32, 0, 8, kMosaic},
               {32, 32, 8, -1, kMosaic},
               {32, 32, 40, 8, kMosaic},
               {32, 8, 8, 8, kMosaic},
               {32, 32, 8, 2, kMosaic},
               {5000, 32, 8, 8, kMosaic},
               {65536, 65536, 512, 512, kMosaic},  // 2^32 patch bytes
               {4097, 4096, 40, 40, kMosaic},
               {4096, 4097, 40, 40, kMosaic},
               {100, 100, 1, 100, nullptr},
               {4096, 4096, 40, 40, kMosaic},
               {4096, 4096, 32, 32, kMosaic},
               {2048, 2048, 16, 16, kMosaic},
               {1024, 1024, 8, 8, nullptr},  // 64 kernels at 128 x 128 points: 2^20
               {1024, 1024, 8, 9, kMosaic},
               {4096, 4096, 64, 65, "more than 4096 kernels"}};
  for (const Case& c : cases) {
    vgc_GaborGenderFeature m;
    m.patchWidthE = c.width;
    m.patchHeightE = c.height;
    m.levelsE = c.levels;
    m.orientationsE = c.orientations;
    const std::string error = errorOf([&] { m.prepare(); });
    if (c.error == nullptr) {
      EXPECT_EQ("(no error)", error);
    } else {
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
    EXPECT_EQ(c.error == nullptr, m.prepared()) << c.width << " " << c.height << " " << c.levels << " " << c.orientations;
  }
}

TEST_F(GaborGenderFeatureTest, AssignmentRebuildsAndFormsRoundTrip) {
  vgc_GaborGenderFeature f;
  f.prepare();
  vgc_GaborGenderFeature other;
  other.patchWidthE = 16;
  other.patchHeightE = 16;
  other.levelsE = 2;
  other.orientationsE = 4;
  f = other;
  EXPECT_FALSE(f.prepared());
  f.prepare();
  EXPECT_EQ(64, f.gridE.size());  // 8 x 8 points, 16 apart
  EXPECT_EQ(16, f.gridStepE);
  const std::string text = fa_test::formOf(f);
  EXPECT_EQ(0u, text.find("vgc_GaborGenderFeature 1.01\nfeature arr = ")) << text;
  EXPECT_NE(std::string::npos, text.find("\npatch width = 16\npatch height = 16\nref graph = ")) << text;
  EXPECT_NE(std::string::npos, text.find("\nlevels = 2\norientations = 4\n")) << text;

  // A read refused after the patch sizes, over a feature an evaluation had
  // prepared: the feature stays as it was, writes what it wrote before and
  // evaluates with its own 32 x 32 patch (it kept the 64 x 64 sizes read
  // before the refusal, and once filled the old patch with their mosaic).
  vgc_GaborGenderFeature wide;
  wide.featureArrE.pushBack(vpf_PixelFeature());
  wide.patchWidthE = wide.patchHeightE = 64;
  std::string refused = fa_test::formOf(wide);
  refused.replace(refused.find("levels = 8"), 10, "levels = ?");
  EXPECT_EXIT(
      {
        vgc_GaborGenderFeature used;
        used.refGraphE = face(0);
        used.featureArrE.pushBack(vpf_PixelFeature());
        used.process(gaborNoise(), face(0));
        const std::string before = fa_test::formOf(used);
        const std::string error = errorOf([&] { used.readFromString(refused.c_str()); });
        used.process(gaborNoise(), face(0));
        std::exit(error != "(no error)" && fa_test::formOf(used) == before && used.patchE.size() == 32 * 32 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
