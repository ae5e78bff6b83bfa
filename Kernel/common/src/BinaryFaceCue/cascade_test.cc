// The rectangle-feature scalar map (vector to patch: scaling, clamping, NaN,
// ties to even), the classifier cascade (exits, thresholds included, the
// coinciding-threshold stage, stages not reached, refusals) and the region
// classifier (the region of an aligned face, the confidence from the
// feature's activity, the picture every step writes, refusals). The unit
// feature answers +1, -1 or 0 as patch pixel (1, 1) is brighter than, darker
// than or as bright as pixel (3, 1).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/BinaryFaceCue/classifiercascade.h"
#include "Kernel/common/src/BinaryFaceCue/regionclassifier.h"
#include "Kernel/common/src/BinaryFaceCue/rfscalarmap.h"
#include "Kernel/common/src/BinaryFaceCue/testing/face_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

using vfh_test::errorOf;

class Cascade : public vfh_test::BinaryFaceCueTest {
 protected:
  static void SetUpTestSuite() {
    vfh_test::BinaryFaceCueTest::SetUpTestSuite();
    erf_init();
  }
};

// Eight values, a 4 x 2 patch; pixels (1, 1) and (3, 1) are values 5 and 7.
ets_FloatVec patchOf(float aA, float bA) {
  ets_FloatVec v;
  v.size(8);
  v.fill(0.0f);
  v[5] = aA;
  v[7] = bA;
  return v;
}

ets_FloatVec nanFirst() {
  ets_FloatVec v = patchOf(0, 0);
  v[0] = std::numeric_limits<float>::quiet_NaN();
  return v;
}

vfh_RFScalarMap unitMap() {
  vfh_RFScalarMap map;
  map.featureE.assign(erf_test::unitSet());
  return map;
}

TEST_F(Cascade, RectangleFeatureScalarMap) {
  const vfh_RFScalarMap map = unitMap();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float a;
    float b;
    float activity;
  } cases[] = {
      {0.5f, 128.0f / 255.0f, 0.0f},  // 127.5 rounds to 128
      {0.5f, 127.0f / 255.0f, 1.0f},
      {1.0f, 7.0f, 0.0f},             // both clamp to 255
      {-3.0f, 0.0f, 0.0f},            // both clamp to 0
      {nan, 1.0f, 0.0f},              // NaN gives 255
      {0.1f, 0.2f, -1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.activity, map.map(patchOf(c.a, c.b))) << c.a << " " << c.b;
    EXPECT_EQ(c.activity, vfh_RFScalarMap(map).map(patchOf(c.a, c.b)));
  }
  const std::string sig = "float vfh_RFScalarMap::map( const ets_FloatVec& vecA ) const:\n";
  ets_FloatVec longer = patchOf(0, 0);
  longer.append(0.0f);
  EXPECT_EQ(sig + "vector size differs from feature size", errorOf([&] { map.map(longer); }));
  EXPECT_EQ(sig + "feature holds nothing, no erf_Feature", errorOf([&] { vfh_RFScalarMap().map(longer); }));
  // A patch of no pixels: the size is compared first, then the empty patch
  // refused.
  erf_DbfSet flat = erf_test::unitSet();
  flat.patchSize(0, 2);
  vfh_RFScalarMap empty;
  empty.featureE.assign(flat);
  EXPECT_EQ(sig + "vector size differs from feature size", errorOf([&] { empty.map(longer); }));
  EXPECT_EQ(sig + "feature patch of 0 x 2 pixels is empty", errorOf([&] { empty.map(ets_FloatVec()); }));
}

TEST_F(Cascade, StagesExitsAndMeans) {
  vfh_ClassifierCascade one;
  EXPECT_EQ(0.0f, one.map(patchOf(0, 0)));
  ets_FloatVec first;
  first.size(1);
  first[0] = 1.0f;  // the score is the vector's first value
  one.add(first, 0.0f, 1.0f);
  const struct {
    float score;
    float result;
  } cases[] = {{0.5f, 0.0f}, {1.0f, 0.5f}, {0.0f, -0.5f}, {3.0f, 1.0f}, {-2.0f, -1.0f}};
  for (const auto& c : cases) {
    ets_FloatVec v;
    v.size(3);
    v.fill(9.0f);
    v[0] = c.score;
    EXPECT_EQ(c.result, one.map(v)) << c.score;
  }
  // A NaN score takes the rejecting exit.
  EXPECT_TRUE(std::isnan(one.map(nanFirst())));
  // Coinciding thresholds met exactly: half way, not 0/0.
  vfh_ClassifierCascade flat;
  flat.add(first, 2.0f, 2.0f);
  ets_FloatVec two = patchOf(0, 0);
  two[0] = 2.0f;
  EXPECT_EQ(0.0f, flat.map(two));
  // Finite scores and thresholds whose difference leaves the float range:
  // finite exits, and a middle share of (3e38 + 3e38) / (6e38) = 1.
  const struct {
    float lower;
    float upper;
    float score;
    float result;
  } far[] = {
      {-3e38f, 3e38f, 3e38f, 0.5f},
      {3e38f, 3.4e38f, -3e38f, static_cast<float>(-6e38 * 0.25 - 0.5)},
      {-3.4e38f, -3e38f, 3e38f, static_cast<float>(6e38 * 0.25 + 0.5)},
  };
  for (const auto& c : far) {
    vfh_ClassifierCascade spread;
    spread.add(first, c.lower, c.upper);
    ets_FloatVec v = patchOf(0, 0);
    v[0] = c.score;
    EXPECT_FLOAT_EQ(c.result, spread.map(v)) << c.lower << " " << c.upper << " " << c.score;
  }
  // A first stage that rejects: the second (a map without a feature, which
  // would raise) is never asked.
  vfh_ClassifierCascade early = one;
  early.add(vfh_RFScalarMap(), 0.0f, 1.0f);
  ets_FloatVec low = patchOf(0, 0);
  low[0] = -1.0f;
  EXPECT_EQ(-0.75f, early.map(low));
  EXPECT_NE("(no error)", errorOf([&] { early.map(patchOf(0, 0)); }));
  // A rectangle-feature stage and a nested cascade: 0 from the feature sits
  // half way between -1 and 1 (0.5); the nested one rejects with -1, the
  // lower threshold itself (0).
  vfh_ClassifierCascade nested;
  nested.add(unitMap(), -1.0f, 1.0f);
  nested.add(flat, -1.0f, 1.0f);
  EXPECT_EQ((0.5f + 0.0f) / 2.0f - 0.5f, nested.map(patchOf(0.5f, 0.5f)));
  // Weights longer than the vector, and stages of a foreign class.
  ets_FloatVec wide;
  wide.size(9);
  vfh_ClassifierCascade tooWide;
  tooWide.add(wide, 0.0f, 1.0f);
  EXPECT_EQ("float vfh_ClassifierCascade::map( const ets_FloatVec& vecA ) const:\nstage 0 has 9 weights for 8 values",
            errorOf([&] { tooWide.map(patchOf(0, 0)); }));
  EXPECT_EQ("void vfh_ClassifierCascade::add( const ebs_Object& stageA, float lowerA, float upperA ):\nstage 1: class "
            "'ebs_IntArr' is neither ets_FloatVec nor ets_ScalarMap",
            errorOf([&] { tooWide.add(ebs_IntArr(), 0, 1); }));
}

TEST_F(Cascade, ShortThresholdsAreReadAndRefusedByMap) {
  vfh_ClassifierCascade cascade;
  ets_FloatVec w;
  w.size(2);
  w.fill(0.0f);
  w[0] = 0.5f;
  w[1] = -0.25f;
  cascade.add(w, -1.0f, 2.0f);
  cascade.add(unitMap(), -0.5f, 0.5f);
  std::string text = vfh_test::formOf(cascade);
  const std::string full = "lt arr = ebs_FloatArr size = 2 ( -1, -0.5 )";
  ASSERT_NE(std::string::npos, text.find(full)) << text;
  text.replace(text.find(full), full.size(), "lt arr = ebs_FloatArr size = 1 ( -1 )");
  vfh_ClassifierCascade read;
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", errorOf([&] { read.read(in); }));
  EXPECT_EQ(2, read.stageCount());
  EXPECT_EQ(text, vfh_test::formOf(read));
  EXPECT_NE(std::string::npos, errorOf([&] { read.map(w); }).find(":\n2 upper and 1 lower thresholds for 2 stages"));
}

// Each test runs in a folder of its own: every step writes "workImage.bmp"
// into the current directory.
class RegionClassifier : public Cascade {
 protected:
  void SetUp() override {
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    previousE = previous;
    folderE = testing::TempDir() + "vfh_region_" + std::to_string(getpid());
    mkdir(folderE.c_str(), 0700);
    ASSERT_EQ(0, chdir(folderE.c_str()));
  }
  void TearDown() override {
    remove("workImage.bmp");
    remove("expected.bmp");
    EXPECT_EQ(0, chdir(previousE.c_str()));
    rmdir(folderE.c_str());
  }
  std::string previousE;
  std::string folderE;
};

std::string fileBytes(const char* nameA) {
  std::ifstream in(nameA, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

vfh_RegionClassifier regionOn(const vfh_test::Face& faceA) {
  vfh_RegionClassifier classifier;
  classifier.refGraphE.assign(faceA.landmarks);  // the face is in the reference frame
  classifier.refRegionE = ets_IntRect(10, 20, 34, 44);
  classifier.featureE.assign(erf_test::unitSet());
  return classifier;
}

TEST_F(RegionClassifier, ConfidenceFromTheAlignedRegion) {
  vfh_test::Face face = vfh_test::syntheticFace();
  const struct {
    uint8 a;
    uint8 b;
    float confidence;
  } cases[] = {{200, 100, 1.0f}, {100, 200, 0.0f}, {50, 50, 0.5f}};
  for (const auto& c : cases) {
    // Region pixels (1, 1) and (3, 1) are image pixels (11, 21) and (13, 21).
    face.image.data[21 * 120 + 11] = c.a;
    face.image.data[21 * 120 + 13] = c.b;
    vfh_RegionClassifier classifier = regionOn(face);
    classifier.in(vfh_test::carrierOf(face, 3, -7.0f));
    EXPECT_EQ(c.confidence, classifier.out().confidence()) << int(c.a) << " " << int(c.b);
    ASSERT_EQ(24, classifier.workImage().width());
    EXPECT_EQ(face.image.data[30 * 120 + 20], classifier.workImage().data[10 * 24 + 10]);
    // A colour image is aligned through its luminance; an image of another
    // class raises the warp's error.
    const eim_ByteImage gray = classifier.workImage();
    epi_CommonDCR colour = vfh_test::carrierOf(face, 3, -7.0f);
    colour.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_RGBByteImage)) = eim_RGBByteImage(face.image);
    classifier.in(colour);
    EXPECT_EQ(c.confidence, classifier.out().confidence());
    EXPECT_TRUE(gray == classifier.workImage());
  }
  vfh_RegionClassifier classifier = regionOn(face);
  epi_CommonDCR floats = vfh_test::carrierOf(face, 3, -7.0f);
  floats.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_FloatImage)) = eim_FloatImage(face.image);
  EXPECT_NE(std::string::npos, errorOf([&] { classifier.in(floats); })
                                   .find("warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument"));
}

TEST_F(RegionClassifier, EveryStepWritesItsRegion) {
  vfh_test::Face face = vfh_test::syntheticFace();
  vfh_RegionClassifier classifier = regionOn(face);
  classifier.in(vfh_test::carrierOf(face, 3, 0.0f));
  EXPECT_NE("", fileBytes("workImage.bmp"));
  // The file is truncated and holds the region of the latest step.
  face.image.fill(9);
  classifier.in(vfh_test::carrierOf(face, 3, 0.0f));
  classifier.workImage().save("expected.bmp", esm_IO_BMP);
  EXPECT_EQ(fileBytes("expected.bmp"), fileBytes("workImage.bmp"));
  // A picture that cannot be written ends the step: no confidence is set.
  vfh_setDebugDirectory((folderE + "/missing/deeper").c_str());
  face.image.data[21 * 120 + 11] = 200;
  const std::string error = errorOf([&] { classifier.in(vfh_test::carrierOf(face, 3, -7.0f)); });
  vfh_setDebugDirectory("");
  EXPECT_NE(std::string::npos, error.find("missing/deeper/workImage.bmp")) << error;
  EXPECT_EQ(-7.0f, classifier.out().confidence());
}

TEST_F(RegionClassifier, RefusesWhatItCannotUse) {
  const vfh_test::Face face = vfh_test::syntheticFace();
  const std::string wrap =
      "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'vfh_RegionClassifier':\n-> "
      "ert_Error void vfh_RegionClassifier::inProcess() const:\n";
  const struct {
    const char* name;
    std::function<void(vfh_RegionClassifier&)> change;
    std::string reason;
  } cases[] = {
      {"no feature", [](vfh_RegionClassifier& c) { c.featureE.release(); }, "feature holds nothing, no erf_Feature"},
      {"foreign feature", [](vfh_RegionClassifier& c) { c.featureE.assign(vfh_RFScalarMap()); },
       "feature holds vfh_RFScalarMap, no erf_Feature"},
      {"empty region", [](vfh_RegionClassifier& c) { c.refRegionE = ets_IntRect(5, 5, 5, 9); },
       "region width 0 is not in 1 .. 2147483647"},
      {"small region", [](vfh_RegionClassifier& c) { c.refRegionE = ets_IntRect(5, 5, 8, 9); },
       "region of 3 x 4 pixels is smaller than the feature's 4 x 2 patch"},
      {"far region", [](vfh_RegionClassifier& c) { c.refRegionE = ets_IntRect(-2147483647 - 1, 0, 2147483647, 9); },
       "region width 4294967295 is not in 1 .. 2147483647"},
      // A long region is only a larger work image: taken.
      {"wide region", [](vfh_RegionClassifier& c) { c.refRegionE = ets_IntRect(10, 20, 20010, 22); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vfh_RegionClassifier classifier = regionOn(face);
    c.change(classifier);
    EXPECT_EQ(c.reason.empty() ? "(no error)" : wrap + c.reason,
              errorOf([&] { classifier.in(vfh_test::carrierOf(face, 3, 0.0f)); }));
  }
}

}  // namespace
