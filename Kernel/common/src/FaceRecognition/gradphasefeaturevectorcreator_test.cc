// The gradient-phase creator: vector sizes, the zero cases, plane-wave
// gratings giving no phase step for their own kernel, phase wrapping, the
// refusals and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/gradphasefeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/testing/fvc_fixtures.h"

namespace {

const std::string kGradPhaseErr =
    "ert_Error void vfr_GradPhaseFeatureVectorCreator::process( const eim_Image& imageA, const egp_SpatialGraph& "
    "graphA, ets_FloatVec& vecA ) const:\n";

TEST(GradPhaseFvcTest, SizesAndZeroCases) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(64, 11u);
  egp_SpatialGraph face = vfr_testing::GridGraph(20.0f, 18.0f);
  face.translate(ets_Float3DVec(2.0f, 1.0f, 0.0f));
  vfr_GradPhaseFeatureVectorCreator c = vfr_testing::SmallGradPhaseCreator();
  EXPECT_EQ(24, c.kernelCount());
  ets_FloatVec v;
  EXPECT_EQ(1.0f, c.process(image, face, v));
  EXPECT_EQ(2880, v.size());
  float largest = 0.0f;
  for (int32 i = 0; i < v.size(); ++i) {
    EXPECT_GE(v[i], static_cast<float>(-M_PI));
    EXPECT_LT(v[i], static_cast<float>(M_PI));
    largest = std::max(largest, std::fabs(v[i]));
  }
  EXPECT_GT(largest, 0.5f);  // noise moves phases
  c.trianglesE = true;
  c.process(image, face, v);
  EXPECT_EQ(5760, v.size());

  // Filter bit -1 also takes a node whose flag word is 0.
  egp_SpatialGraph silent = vfr_testing::GridGraph(20.0f, 18.0f);
  silent.node(7).groupBF.word = 0;
  c.refGraphE.assign(silent);
  c.trianglesE = false;
  c.process(image, face, v);
  EXPECT_EQ(2880, v.size());
  c.filterBitE = 0;
  c.process(image, face, v);
  EXPECT_EQ(7 * 144, v.size());

  c.filterBitE = -1;
  c.radiusE = 0.0f;
  c.mirrorBitE = 1;
  c.trianglesE = true;
  c.process(image, face, v);
  ASSERT_EQ(5760, v.size());
  for (int32 i = 0; i < v.size(); ++i) ASSERT_EQ(0.0f, v[i]) << i;
  c.displacementsE = 0;
  c.process(image, face, v);
  EXPECT_EQ(0, v.size());
  // A negative count with no node taking part: the same empty vector.
  c.displacementsE = -1;
  c.filterBitE = 31;
  v.size(3);
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { c.process(image, face, v); }));
  EXPECT_EQ(0, v.size());

  EXPECT_NEAR(-2.448, vfr_phaseStep(40000, 0, 0), 1e-3);
  EXPECT_FLOAT_EQ(static_cast<float>(-M_PI), vfr_phaseStep(0, 32768, 0));
  EXPECT_FLOAT_EQ(static_cast<float>(M_PI / 2), vfr_phaseStep(16384 + 5, 2, 3));
}

// A grating along x at kernel 0's wave vector: its phase moves exactly as
// the kernel's plane wave predicts, so kernel 0's values are near 0; also on
// a ring far outside the image, whose predicted phase change is more than
// 2^31 codes (the whole turns drop out, half a turn is left).
TEST(GradPhaseFvcTest, GratingOfTheKernelsWaveVector) {
  vfr_init();
  const double k = M_PI / 4;
  eim_ByteImage image(64, 64);
  for (int32 y = 0; y < 64; ++y)
    for (int32 x = 0; x < 64; ++x) image.row(y)[x] = static_cast<uint8>(std::lround(128 + 100 * std::cos(k * x)));
  egp_SpatialGraph face;
  face.numberOfNodes(2);
  face.node(0).position = ets_Float3DVec(26, 32, 0);
  face.node(1).id = 1;
  face.node(1).position = ets_Float3DVec(38, 32, 0);
  for (float radius : {0.5f, 32768.5f}) {
    vfr_GradPhaseFeatureVectorCreator c;
    c.gaborParamE.init(1, 4, k, 1.0, 6.283185307179586, 2.0);
    c.refGraphE.assign(face);
    c.eyeDistanceE = 12.0f;
    c.workWidthE = 64;
    c.radiusE = radius;
    c.displacementsE = 4;
    c.trianglesE = true;
    ets_FloatVec v;
    c.process(image, face, v);
    ASSERT_EQ(2 * 4 * 4 * 2, v.size());
    for (int32 i = 0; i < v.size(); i += 4) EXPECT_NEAR(0.0, v[i], 0.05) << radius << " " << i;
  }
}

TEST(GradPhaseFvcTest, RefusalsAndStoredForms) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(64, 11u);
  const egp_SpatialGraph face = vfr_testing::GridGraph(20.0f, 18.0f);
  struct Case {
    std::function<void(vfr_GradPhaseFeatureVectorCreator&)> change;
    std::string error;
  };
  const Case cases[] = {
      {[](vfr_GradPhaseFeatureVectorCreator& c) { c.displacementsE = -1; }, "displacements -1 is negative"},
      {[](vfr_GradPhaseFeatureVectorCreator& c) { c.filterBitE = 40; }, "filter bit 40 is outside -1 .. 31"},
      {[](vfr_GradPhaseFeatureVectorCreator& c) { c.displacementsE = 1 << 30; },
       "vector of more than 1048576 elements"},
      {[](vfr_GradPhaseFeatureVectorCreator& c) {
         c.gaborParamE.init(20000, 0, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
         c.workWidthE = 64;
       },
       "20000 levels of a 64 pixels wide working image are more than 67108864 level pixels"},
      {[](vfr_GradPhaseFeatureVectorCreator& c) { c.gaborParamE.compactE = false; },
       "gabor parameters must be specified in compact form (levels, directions, ...)"},
  };
  for (const Case& k : cases) {
    vfr_GradPhaseFeatureVectorCreator c = vfr_testing::SmallGradPhaseCreator();
    k.change(c);
    ets_FloatVec v;
    EXPECT_EQ(kGradPhaseErr + k.error, fa_test::errorOf([&] { c.process(image, face, v); }));
  }
  // Compact numbers that do not describe the kernel list are no compact
  // form: filling by them wrote past the vector (in a child for that).
  EXPECT_EXIT(exit(vfr_testing::ExitOfTooManyLevels(
                  vfr_testing::SmallGradPhaseCreator(), image, face,
                  kGradPhaseErr + "gabor parameters must be specified in compact form (levels, directions, ...)")),
              ::testing::ExitedWithCode(0), "");
  // Any radius is taken: a huge one puts the ring outside the image, one
  // that is not finite gives ring points the jet sampling refuses itself.
  for (float radius : {-1e30f, INFINITY, NAN}) {
    vfr_GradPhaseFeatureVectorCreator c = vfr_testing::SmallGradPhaseCreator();
    c.radiusE = radius;
    ets_FloatVec v;
    const std::string error = fa_test::errorOf([&] { c.process(image, face, v); });
    if (std::isfinite(radius)) {
      EXPECT_EQ("(no error)", error);
    } else {
      EXPECT_NE(std::string::npos, error.find("is not finite")) << error;
    }
  }

  vfr_GradPhaseFeatureVectorCreator c;
  c.radiusE = 0.75f;
  c.displacementsE = 6;
  c.trianglesE = true;
  c.backgroundSuppressionE = true;
  ebs_String text;
  c.writeToString(text);
  const std::string s = text.cStr();
  EXPECT_EQ(0u, s.find("vfr_GradPhaseFeatureVectorCreator 1.02\ngabor param =            "));
  const size_t ref = s.find("ref graph =              ");
  ASSERT_NE(std::string::npos, ref);
  EXPECT_EQ(
      "ref graph =              ebs_ObjectRef to NULL \n"
      "filter bit =             -1\n"
      "mirror bit =             -1\n"
      "eye distance =           100\n"
      "work width =             128\n"
      "background suppression = true\n"
      "hist equalization =      false\n"
      "radius =                 0.75\n"
      "displacements =          6\n"
      "triangles =              true\n"
      "vector map =             ebs_ObjectRef to NULL \n",
      s.substr(ref));
  std::string old = s;
  old.replace(old.find("1.02"), 4, "1.00");
  for (const char* line : {"background suppression = true\n", "triangles =              true\n"}) {
    old.erase(old.find(line), std::string(line).size());
  }
  vfr_GradPhaseFeatureVectorCreator back = c;
  back.readFromString(old.c_str());
  EXPECT_FALSE(back.backgroundSuppressionE);
  EXPECT_FALSE(back.trianglesE);
  EXPECT_EQ(6, back.displacementsE);
  std::string newer = s;
  newer.replace(newer.find("1.02"), 4, "1.03");
  EXPECT_NE("(no error)", fa_test::errorOf([&] { back.readFromString(newer.c_str()); }));
}

}  // namespace
