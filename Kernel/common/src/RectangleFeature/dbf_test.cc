// The double-box centipede and set: every activity variant against the
// brute-force reference summed on the byte image, for random boxes,
// positions, scales and all eight mirror codes; the worked examples; the
// box catalogue; and the refusals of data that does not form features or
// reaches outside the patch or the image.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/RectangleFeature/dbfcentipede.h"
#include "Kernel/common/src/RectangleFeature/dbfset.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/testing/dbf_reference.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"

namespace {

using erf_test::maxCorner;
using erf_test::refActivity;
using fa_test::errorOf;
using fa_test::formOf;

ebs_IntArr ints(std::initializer_list<int32> valuesA) {
  ebs_IntArr arr;
  for (int32 v : valuesA) arr.pushBack(v);
  return arr;
}

eim_ByteImage randomImage(std::mt19937& rngA, int32 wA, int32 hA) {
  eim_ByteImage image(wA, hA);
  std::uniform_int_distribution<int> pixel(0, 255);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = static_cast<uint8>(pixel(rngA));
  return image;
}

ebs_IntArr randomFeatureBoxes(std::mt19937& rngA, int32 wA, int32 hA) {
  ebs_IntArr r;
  for (int32 k = 0; k < 2; ++k) {
    std::uniform_int_distribution<int> x(0, wA - 1), y(0, hA - 1);
    int32 a = x(rngA), b = x(rngA), c = y(rngA), d = y(rngA);
    r.pushBack(std::min(a, b));
    r.pushBack(std::min(c, d));
    r.pushBack(std::max(a, b));
    r.pushBack(std::max(c, d));
  }
  return r;
}

class DbfTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { erf_init(); }
};

// Every variant against the reference; the patch variant on the integral
// image of the patch alone, at scale 1 and code 0.
template <class Dbf, class Add>
void checkAgainstReference(uint32 seedA, Add addA) {
  std::mt19937 rng(seedA);
  const eim_ByteImage image = randomImage(rng, 41, 37);
  eim_IntImage integral;
  erf_integralImage(image, integral);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seedA << " round " << round);
    Dbf f;
    const int32 w = 3 + round % 7, h = 2 + round % 5;
    f.patchSize(w, h);
    for (int32 i = 0, n = 1 + round % 6; i < n; ++i) addA(f, randomFeatureBoxes(rng, w, h), rng);
    for (float scale : {1.0f, 1.5f, 2.0f, 0.75f, 2.6f}) {
      for (uint32 mirror = 0; mirror < 8; ++mirror) {
        const auto [mx, my] = maxCorner(f, scale, mirror);
        std::uniform_int_distribution<int> px(0, image.width() - 1 - mx), py(0, image.height() - 1 - my);
        for (int k = 0; k < 3; ++k) {
          const int32 x = px(rng), y = py(rng);
          EXPECT_EQ(refActivity(f, image, x, y, scale, mirror), f.activity(integral, x, y, scale, mirror))
              << x << "," << y << " scale " << scale << " mirror " << mirror;
          if (mirror == 0) {
            EXPECT_EQ(refActivity(f, image, x, y, scale, 0), f.activity(integral, x, y, scale));
          }
        }
      }
    }
    eim_ByteImage patch(w, h);
    for (int32 y = 0; y < h; ++y) {
      for (int32 x = 0; x < w; ++x) patch.data[y * w + x] = image.at(x + 5, y + 3);
    }
    eim_IntImage patchIntegral;
    erf_integralImage(patch, patchIntegral);
    EXPECT_EQ(refActivity(f, image, 5, 3, 1.0f, 0), f.activity(patchIntegral, 1.0f));
    EXPECT_EQ(f.activity(patchIntegral, 0, 0, 1.0f, 0), f.activity(patchIntegral, 1.0f));
  }
}

TEST_F(DbfTest, CentipedeAgainstBruteForce) {
  checkAgainstReference<erf_DbfCentipede>(11, [](erf_DbfCentipede& f, const ebs_IntArr& r, std::mt19937& rng) {
    std::uniform_real_distribution<float> coeff(0.1f, 2.0f), thr(0.0f, 1.0f);
    f.add(r, coeff(rng), thr(rng), -thr(rng));
  });
}

TEST_F(DbfTest, SetAgainstBruteForce) {
  checkAgainstReference<erf_DbfSet>(12, [](erf_DbfSet& f, const ebs_IntArr& r, std::mt19937& rng) {
    std::uniform_real_distribution<float> coeff(0.1f, 2.0f);
    f.add(r, coeff(rng));
  });
}

eim_IntImage pairImage(int aA, int bA) { return erf_test::unitImage(aA, bA); }

const ebs_IntArr kPair = ints({0, 0, 1, 1, 2, 0, 3, 1});

TEST_F(DbfTest, CentipedeRules) {
  erf_DbfCentipede f;
  eim_FloatImage painted;
  f.patchSize(4, 2);
  // Empty: 0 everywhere, a zero picture of patch size.
  EXPECT_EQ(0.0f, f.activity(pairImage(9, 1), 0, 0, 1.0f));
  EXPECT_EQ(0.0f, f.activity(pairImage(9, 1), 0, 0, 1.0f, 3));
  EXPECT_EQ(0.0f, f.activity(pairImage(9, 1), 1.0f));
  f.paint(painted);
  EXPECT_EQ(4, painted.width());
  EXPECT_EQ(0.0f, painted.data[0]);
  // Coefficient 2 normalises to 1; thresholds 1 and -1 are never crossed.
  f.add(kPair, 2.0f, 1.0f, -1.0f);
  EXPECT_EQ(1.0f, f.ffcArr()[0]);
  // The content fields are the feature's own, by their names.
  EXPECT_EQ(4, f.patchWidthE);
  EXPECT_EQ(2, f.patchHeightE);
  EXPECT_EQ(8, f.rctArrE.size());
  EXPECT_EQ(2.0f, f.rawFfcArrE[0]);
  EXPECT_EQ(1.0f, f.ffcArrE[0]);
  EXPECT_EQ(1.0f, f.uthArrE[0]);
  EXPECT_EQ(-1.0f, f.lthArrE[0]);
  EXPECT_EQ(0.5f, f.activity(pairImage(9, 1), 0, 0, 1.0f));
  EXPECT_EQ(-0.5f, f.activity(pairImage(1, 9), 0, 0, 1.0f));
  EXPECT_EQ(0.0f, f.activity(pairImage(5, 5), 0, 0, 1.0f));
  // The mean of a single pixel of 10 is 9.
  ebs_ByteArr means;
  f.boxMeanArr(pairImage(10, 1), means, 1.0f);
  ASSERT_EQ(1, means.size());
  EXPECT_EQ(9, means[0]);
  // Early stops: upper 0.5 with vote +1 gives 1, lower -0.5 with vote -1 gives -1.
  erf_DbfCentipede early;
  early.patchSize(4, 2);
  early.add(kPair, 1.0f, 0.5f, -0.5f);
  EXPECT_EQ(1.0f, early.activity(pairImage(9, 1), 0, 0, 1.0f));
  EXPECT_EQ(-1.0f, early.activity(pairImage(1, 9), 0, 0, 1.0f));
  // Equal means vote 0, but the thresholds are still tested.
  erf_DbfCentipede crossed;
  crossed.patchSize(4, 2);
  crossed.add(kPair, 1.0f, -0.25f, -2.0f);
  EXPECT_EQ(0.75f, crossed.activity(pairImage(5, 5), 0, 0, 1.0f));
  // The paint: +ffc inside box A, -ffc inside box B (x0 <= x < x1).
  f.paint(painted);
  EXPECT_EQ(1.0f, painted.data[0]);
  EXPECT_EQ(0.0f, painted.data[1]);
  EXPECT_EQ(-1.0f, painted.data[2]);
}

TEST_F(DbfTest, SetRulesAndTheRatioToACentipede) {
  erf_DbfSet set;
  set.patchSize(4, 2);
  EXPECT_EQ(0.0f, set.activity(pairImage(9, 1), 0, 0, 1.0f));
  set.add(kPair, 1.0f);
  set.add(ints({2, 0, 3, 1, 0, 0, 1, 1}), 3.0f);  // the same pair reversed
  EXPECT_EQ(0.25f, set.ffcArr()[0]);
  EXPECT_EQ(0.75f, set.ffcArrE[1]);
  EXPECT_EQ(3.0f, set.rawFfcArrE[1]);
  EXPECT_EQ(-0.5f, set.activity(pairImage(9, 1), 0, 0, 1.0f));
  erf_DbfCentipede centipede;
  centipede.patchSize(4, 2);
  centipede.add(kPair, 1.0f, 5.0f, -5.0f);
  centipede.add(ints({2, 0, 3, 1, 0, 0, 1, 1}), 3.0f, 5.0f, -5.0f);
  EXPECT_EQ(2.0f * centipede.activity(pairImage(1, 9), 0, 0, 1.0f), set.activity(pairImage(1, 9), 0, 0, 1.0f));
  EXPECT_EQ("erf_DbfSet erf_DbfSet version = 1.00\npatch width =  0\npatch height = 0\n"
            "rct arr = ebs_IntArr size = 0 (  )\nffc arr = ebs_FloatArr size = 0 (  )\n"
            "raw ffc arr = ebs_FloatArr size = 0 (  )\n",
            formOf(erf_DbfSet()));
}

TEST_F(DbfTest, MirrorAndScaleTablesAndTheirRecord) {
  erf_DbfCentipede f;
  f.patchSize(10, 5);
  f.add(ints({2, 0, 5, 4, 0, 0, 1, 1}));
  std::mt19937 rng(3);
  eim_IntImage sums;
  erf_integralImage(randomImage(rng, 30, 30), sums);
  // Mirror code 1 maps (2, 0, 5, 4) to (4, 0, 7, 4): the box moves by 2.
  eim_IntImage plain;
  f.activity(sums, 3, 3, 1.0f, 1);
  EXPECT_EQ(1u, f.prepMirror());
  // Codes 1 and 9 answer alike but keep their own record.
  const float a1 = f.activity(sums, 3, 3, 1.0f, 1);
  EXPECT_EQ(a1, f.activity(sums, 3, 3, 1.0f, 9));
  EXPECT_EQ(9u, f.prepMirror());
  // The position variant never evaluates tables of another code.
  f.activity(sums, 3, 3, 1.0f);
  EXPECT_EQ(0u, f.prepMirror());
  EXPECT_EQ(30, f.prepStride());
  EXPECT_EQ(30, f.prepStrideE);
  EXPECT_EQ(1.0f, f.prepScaleE);
  EXPECT_EQ(0u, f.prepMirrorE);
  EXPECT_EQ(8, f.offsetArrE.size());
  EXPECT_EQ(2, f.normArrE.size());
  // Prepared by hand: the record follows, box 0 (2, 0, 5, 4) mirrored to
  // (4, 0, 7, 4) on rows of 12, its area 12.
  f.prepare(12, 1.0f, 1);
  EXPECT_EQ(std::vector<int32>({4, 7, 52, 55}), std::vector<int32>(f.offsetArrE.data, f.offsetArrE.data + 4));
  EXPECT_EQ(16777215 / 12, f.normArrE[0]);
  EXPECT_EQ(1u, f.prepMirrorE);
  f.prepare(12, 2.0f);
  EXPECT_EQ(0u, f.prepMirrorE);
  EXPECT_EQ(2.0f, f.prepScaleE);
  EXPECT_EQ(std::vector<int32>({4, 10, 100, 106}), std::vector<int32>(f.offsetArrE.data, f.offsetArrE.data + 4));
  // Copies and adds leave the tables stale.
  erf_DbfCentipede copy(f);
  EXPECT_EQ(0, copy.prepStride());
  f.add(ints({0, 0, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(0, f.prepStride());
  // So does a new patch size, in whose patch the mirror codes flip the
  // boxes: a set evaluated before answers as one made with that size.
  for (uint32 mirror : {1u, 2u}) {
    SCOPED_TRACE(mirror);
    erf_DbfSet resized = erf_test::unitSet();
    resized.patchSize(4, 4);
    resized.activity(sums, 3, 3, 1.0f, mirror);
    resized.patchSize(9, 9);
    erf_DbfSet made = erf_test::unitSet();
    made.patchSize(9, 9);
    EXPECT_EQ(made.activity(sums, 3, 3, 1.0f, mirror), resized.activity(sums, 3, 3, 1.0f, mirror));
  }
  // At scale 1.5 the corner 3 becomes 4 and 5 becomes 8.
  erf_DbfSet s;
  s.patchSize(6, 6);
  s.add(ints({3, 3, 5, 5, 0, 0, 0, 0}));
  EXPECT_EQ(4, erf_test::scaledCorner(3, 1.5f));
  EXPECT_EQ(8, maxCorner(s, 1.5f, 0).first);
  eim_ByteImage one(9, 9);
  one.fill(0);
  one.data[8 * 9 + 8] = 200;  // only pixel (8, 8) lies in the scaled box (4, 4, 8, 8)
  eim_IntImage oneSums;
  erf_integralImage(one, oneSums);
  EXPECT_EQ(1.0f, s.activity(oneSums, 0, 0, 1.5f));
}

TEST_F(DbfTest, BuildingOperations) {
  erf_DbfCentipede f;
  const std::string patchSize = "void erf_DbfCentipede::add( const ebs_ObjectArr& featureA, float ffcA ):\nPatch size not specified";
  EXPECT_EQ("ert_Error " + patchSize, errorOf([&] { f.add(kPair); }));
  f.patchSize(4, 2);
  f.add(kPair, 1.0f, 0.5f, -0.5f);
  // Once a feature exists the patch size is not asked for again.
  erf_DbfCentipede unsized(f);
  unsized.patchSize(0, 0);
  unsized.add(kPair);
  EXPECT_EQ(16, unsized.rctArr().size());
  f.add(ints({0, 0, 0, 0, 0, 0, 0, 0}));
  erf_DbfCentipede one = f.feature(0);
  EXPECT_EQ(8, one.rctArr().size());
  EXPECT_EQ(1.0f, one.uthArr()[0]);
  for (int32 bad : {2, -1}) {
    EXPECT_EQ("ert_Error erf_DbfCentipede erf_DbfCentipede::feature( int32 indexA ) const:\nindexA exceeds feature size",
              errorOf([&] { f.feature(bad); }));
  }
  const ebs_IntArr boxes = f.boxArr(ints({1, 0}));
  EXPECT_EQ(std::vector<int32>({2, 0, 3, 1, 0, 0, 1, 1}), std::vector<int32>(boxes.data, boxes.data + boxes.size()));
  erf_DbfCentipede swapped = f.boxFeature(ints({1, 0}));
  EXPECT_EQ(-0.5f, swapped.activity(pairImage(9, 1), 0, 0, 1.0f));
  EXPECT_NE(std::string::npos, errorOf([&] { f.boxArr(ints({4})); }).find("box index 4 outside [0, 4)"));
  // Any number of listed boxes forms one feature: the first two vote, the
  // rest ride along. A single box leaves the second unpaired.
  erf_DbfCentipede three = f.boxFeature(ints({1, 0, 2}));
  EXPECT_EQ(12, three.rctArr().size());
  EXPECT_EQ(-0.5f, three.activity(pairImage(9, 1), 0, 0, 1.0f));
  EXPECT_EQ(-0.5f, three.activity(pairImage(9, 1), 1.0f));
  // What add builds reads back.
  erf_DbfCentipede back;
  back.readFromString(formOf(three).c_str());
  EXPECT_EQ(12, back.rctArr().size());
  EXPECT_EQ(-0.5f, back.activity(pairImage(9, 1), 1.0f));
  EXPECT_NE(std::string::npos,
            errorOf([&] { f.boxFeature(ints({1})).activity(pairImage(9, 1), 1.0f); }).find("do not form features"));
  // Box values are taken as given: an inverted box, and one reaching beyond
  // the 4 x 2 patch, which the position variant reads where the image holds
  // it; both read back.
  erf_DbfCentipede loose;
  loose.patchSize(4, 2);
  loose.add(ints({1, 1, 0, 0, 2, 0, 3, 1}));
  loose.add(ints({0, 0, 5, 1, 0, 0, 1, 1}));
  erf_DbfCentipede looseBack;
  looseBack.readFromString(formOf(loose).c_str());
  EXPECT_EQ(std::vector<int32>(loose.rctArr().data, loose.rctArr().data + 16),
            std::vector<int32>(looseBack.rctArr().data, looseBack.rctArr().data + looseBack.rctArr().size()));
  eim_IntImage wide(6, 2);
  wide.fill(0);
  EXPECT_EQ(0.0f, looseBack.activity(wide, 0, 0, 1.0f));

  // The catalogue of a 3 x 3 patch: heights slowest, x fastest.
  erf_DbfSet catalogue;
  erf_DbfSet copy = catalogue.createBoxes(3, 3, 1, 1);
  EXPECT_EQ(std::vector<int32>({0, 0, 1, 1, 1, 0, 2, 1, 0, 1, 1, 2, 1, 1, 2, 2, 0, 0, 2, 1, 0, 1, 2, 2, 0, 0, 1, 2,
                                1, 0, 2, 2, 0, 0, 2, 2}),
            std::vector<int32>(copy.rctArr().data, copy.rctArr().data + copy.rctArr().size()));
  EXPECT_EQ(9, copy.ffcArr().size());
  eim_ByteImage flat(3, 3);
  flat.fill(100);
  eim_IntImage flatSums;
  erf_integralImage(flat, flatSums);
  ebs_ByteArr means;
  copy.boxMeanArr(flatSums, means, 1.0f);
  EXPECT_EQ(9, means.size());
  EXPECT_EQ(99, means[8]);
  // The catalogue is no feature to evaluate.
  EXPECT_NE(std::string::npos, errorOf([&] { copy.activity(flatSums, 0, 0, 1.0f); }).find("do not form features"));
  EXPECT_EQ(0, erf_DbfSet().createBoxes(2, 3, 3, 1).rctArr().size());
}

TEST_F(DbfTest, OutsideInputIsRefused) {
  erf_DbfCentipede f;
  f.patchSize(4, 2);
  f.add(kPair);
  // A patch reaching outside the image is never read.
  eim_IntImage sums = pairImage(1, 2);
  EXPECT_NE(std::string::npos, errorOf([&] { f.activity(sums, 1, 0, 1.0f); }).find("reaches outside the 4 x 2 image"));
  EXPECT_NE(std::string::npos, errorOf([&] { f.activity(sums, 0, -1, 1.0f, 2); }).find("reaches outside"));
  EXPECT_NE(std::string::npos, errorOf([&] { f.activity(sums, 0, 0, 1e9f); }).find("reaches outside"));
  // Scaled corners keep their low 16 bits: at scale 65536 every corner of
  // the patch is 0, inside the image, and every box has area 0.
  EXPECT_EQ(0.0f, f.activity(sums, 0, 0, 65536.0f));
  EXPECT_NE(std::string::npos, errorOf([&] { f.activity(eim_IntImage(4, 1), 1.0f); })
                                   .find("box 0 ( 0, 0, 1, 1 ) of the 4 x 2 patch reaches outside the 4 x 1 patch image"));
  // The patch variant reads with the patch's row length, whatever the patch
  // image's sides: one of 2 x 4 holds every corner.
  eim_IntImage tall(2, 4);
  tall.fill(0);
  EXPECT_EQ(0.0f, f.activity(tall, 1.0f));
  ebs_ByteArr tallMeans;
  f.boxMeanArr(tall, tallMeans, 1.0f);
  EXPECT_EQ(1, tallMeans.size());
  // A box beyond the patch is read only where the patch image holds it.
  erf_DbfCentipede beyond;
  beyond.patchSize(4, 2);
  beyond.add(ints({0, 0, 1, 1, 2, 0, 3, 2}));
  EXPECT_NE(std::string::npos, errorOf([&] { beyond.activity(eim_IntImage(4, 2), 1.0f); }).find("reaches outside"));
  eim_IntImage taller(4, 3);
  taller.fill(0);
  EXPECT_EQ(0.0f, beyond.activity(taller, 1.0f));
  // Stored data that does not form features.
  const std::string head = "erf_DbfCentipede erf_DbfCentipede version = 1.00\npatch width = 4\npatch height = 2\n";
  struct Case {
    const char* name;
    std::string body;
    const char* message;
    int32 values;  // box values read
  } cases[] = {
      {"seven values", "rct arr = ebs_IntArr size = 7 ( 0, 0, 1, 1, 2, 0, 3 )\nffc arr = ebs_FloatArr size = 1 ( 1 )\n"
                       "raw ffc arr = ebs_FloatArr size = 1 ( 1 )\nuth arr = ebs_FloatArr size = 1 ( 1 )\n"
                       "lth arr = ebs_FloatArr size = 1 ( -1 )\n", "7 box values for 1 coefficients", 7},
      {"short thresholds", "rct arr = ebs_IntArr size = 8 ( 0, 0, 1, 1, 2, 0, 3, 1 )\n"
                           "ffc arr = ebs_FloatArr size = 1 ( 1 )\nraw ffc arr = ebs_FloatArr size = 1 ( 1 )\n"
                           "uth arr = ebs_FloatArr size = 1 ( 1 )\nlth arr = ebs_FloatArr size = 0 (  )\n",
       "differ in length (1, 0)", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    erf_DbfCentipede read(f);
    EXPECT_NE(std::string::npos, errorOf([&] { read.readFromString((head + c.body).c_str()); }).find(c.message));
    // What was read stays, and no evaluation takes it.
    EXPECT_EQ(c.values, read.rctArr().size());
    EXPECT_NE("(no error)", errorOf([&] { read.activity(pairImage(1, 2), 0, 0, 1.0f); }));
    EXPECT_NE("(no error)", errorOf([&] { read.activity(pairImage(1, 2), 1.0f); }));
  }
  // A negative patch size is taken as stored; painting it fails with the
  // image's size error, and the patch variant reads nothing outside.
  erf_DbfCentipede negative;
  negative.readFromString("erf_DbfCentipede erf_DbfCentipede version = 1.00\npatch width = -4\npatch height = 2\n"
                          "rct arr = ebs_IntArr size = 0 (  )\nffc arr = ebs_FloatArr size = 0 (  )\n"
                          "raw ffc arr = ebs_FloatArr size = 0 (  )\nuth arr = ebs_FloatArr size = 0 (  )\n"
                          "lth arr = ebs_FloatArr size = 0 (  )\n");
  EXPECT_EQ(-4, negative.patchWidth());
  eim_FloatImage painted;
  EXPECT_NE("(no error)", errorOf([&] { negative.paint(painted); }));
  EXPECT_EQ(0.0f, negative.activity(pairImage(1, 2), 1.0f));
  // A stream broken after the patch size keeps the size read.
  erf_DbfCentipede broken(f);
  EXPECT_NE("(no error)",
            errorOf([&] { broken.readFromString("erf_DbfCentipede erf_DbfCentipede version = 1.00\npatch width = 6\n"
                                                "patch height = 3\nrct arr = ebs_IntArr size = 8 ( 0, 0"); }));
  EXPECT_EQ(6, broken.patchWidth());
  EXPECT_EQ(3, broken.patchHeight());
  erf_DbfSet brokenSet;
  brokenSet.patchSize(3, 3);
  EXPECT_NE("(no error)",
            errorOf([&] { brokenSet.readFromString("erf_DbfSet erf_DbfSet version = 1.00\npatch width = 5\n"
                                                   "patch height = 6\nrct arr = garbage"); }));
  EXPECT_EQ(5, brokenSet.patchWidth());
  EXPECT_EQ(6, brokenSet.patchHeight());
}

// Raw coefficients at the ends of the float range normalise as their
// quotients by the sum; a sum of 0 has no normalised form and is refused,
// the feature as it was.
TEST_F(DbfTest, CoefficientsAtTheFloatEnds) {
  struct Case {
    std::vector<float> raw;
    std::vector<float> normalised;  // after the last add that was taken
    bool lastRefused;
  } cases[] = {
      {{1e-39f}, {1.0f}, false},
      {{3e38f, 3e38f}, {0.5f, 0.5f}, false},
      {{0.0f}, {}, true},
      {{2.0f, -2.0f}, {1.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw.size() << " coefficients from " << c.raw[0]);
    erf_DbfSet f;
    f.patchSize(4, 2);
    std::string error;
    for (float raw : c.raw) error = errorOf([&] { f.add(kPair, raw); });
    EXPECT_EQ(c.lastRefused, error.find("raw coefficients sum to 0") != std::string::npos) << error;
    EXPECT_EQ(c.normalised, std::vector<float>(f.ffcArr().data, f.ffcArr().data + f.ffcArr().size()));
    EXPECT_EQ(static_cast<int32>(8 * c.normalised.size()), f.rctArr().size());
    if (!c.normalised.empty()) {
      EXPECT_EQ(1.0f, f.activity(pairImage(9, 1), 0, 0, 1.0f));  // box A the brighter
    }
  }
}

// Stored coefficients of 3e38, read as stored: the float sum of their votes
// overflowed to inf where the activity is finite.
TEST_F(DbfTest, StoredCoefficientsNearTheFloatEnd) {
  struct Case {
    const char* name;
    bool centipede;
    int32 up, down;  // features voting +3e38, then features voting -3e38
    float expected;
  } cases[] = {
      {"set, two up and one down", false, 2, 1, 3e38f},
      {"set, two up and two down", false, 2, 2, 0.0f},
      // Accepted at the second feature: (6e38 + 0.5) - 3.4e38.
      {"centipede, two up", true, 2, 0, 2.6e38f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32 n = c.up + c.down;
    std::string boxes, ffc, raw, ths;
    for (int32 i = 0; i < n; ++i) {
      boxes += i < c.up ? ", 0, 0, 1, 1, 2, 0, 3, 1" : ", 2, 0, 3, 1, 0, 0, 1, 1";
      ffc += ", 3e38";
      raw += ", 1";
    }
    auto arr = [](const char* labelA, const char* typeA, int32 sizeA, const std::string& valuesA) {
      return std::string(labelA) + " = " + typeA + " size = " + std::to_string(sizeA) + " ( " + valuesA.substr(2) +
             " )\n";
    };
    const char* cls = c.centipede ? "erf_DbfCentipede" : "erf_DbfSet";
    std::string form = std::string(cls) + " " + cls + " version = 1.00\npatch width = 4\npatch height = 2\n" +
                       arr("rct arr", "ebs_IntArr", 8 * n, boxes) + arr("ffc arr", "ebs_FloatArr", n, ffc) +
                       arr("raw ffc arr", "ebs_FloatArr", n, raw);
    if (c.centipede) {
      std::string uth, lth;
      for (int32 i = 0; i < n; ++i) {
        uth += ", 3.4e38";
        lth += ", -3.4e38";
      }
      form += arr("uth arr", "ebs_FloatArr", n, uth) + arr("lth arr", "ebs_FloatArr", n, lth);
    }
    ebs_ObjectPtr f;
    f.create(erf_classIdOf(c.centipede ? erf_CID_DbfCentipede : erf_CID_DbfSet));
    f->readFromString(form.c_str());
    const erf_Feature& feature = static_cast<const erf_Feature&>(*f);
    EXPECT_FLOAT_EQ(c.expected, feature.activity(pairImage(9, 1), 0, 0, 1.0f));
    EXPECT_FLOAT_EQ(c.expected, feature.activity(pairImage(9, 1), 0, 0, 1.0f, 0));
    EXPECT_FLOAT_EQ(c.expected, feature.activity(pairImage(9, 1), 1.0f));
  }
}

// Catalogue sides and minimums at the int32 ends: the walk's counters and
// its row count stayed in int32 and overflowed (the first two rows), and
// the sizes that place no box are not walked (the third walked 2^31 heights).
TEST_F(DbfTest, CatalogueAtTheIntEnds) {
  struct Case {
    const char* name;
    int32 width, height, minWidth, minHeight;
    std::vector<int32> boxes;
  };
  const std::vector<Case> cases = {
      {"widths up to INT32_MAX", INT32_MAX, 1, INT32_MAX - 1, 0, {0, 0, INT32_MAX - 1, 0}},
      {"heights from INT32_MIN", 1, 2, 1, INT32_MIN, {}},
      {"no width below the side", 1, INT32_MAX, 1, INT32_MIN, {}},
  };
  std::vector<fa_test::ChildRow> rows;
  for (const Case& c : cases) {
    rows.push_back({c.name, [c] {
                      erf_DbfSet set;
                      set.createBoxes(c.width, c.height, c.minWidth, c.minHeight);
                      const ebs_IntArr& boxes = set.rctArr();
                      return std::vector<int32>(boxes.data, boxes.data + boxes.size()) == c.boxes;
                    }});
  }
  fa_test::expectEachHoldsInChild(rows);
}

// An image 0 wide at scale 1 matches the stale mark that add, read and the
// assignments leave: the tables must still be built for the features the
// rule reads, and the patch then reaches outside the empty image.
TEST_F(DbfTest, StaleTablesOnAnImageWithoutColumns) {
  auto refused = [](const std::function<float()>& evaluateA) {
    return errorOf([&] { evaluateA(); }).find("reaches outside the 0 x ") != std::string::npos;
  };
  auto added = [] {
    erf_DbfSet f;
    f.patchSize(4, 2);
    f.add(kPair);
    return f;
  };
  fa_test::expectEachHoldsInChild({
      {"a new centipede after add, position variant",
       [&] {
         erf_DbfCentipede f;
         f.patchSize(4, 2);
         f.add(kPair);
         return refused([&] { return f.activity(eim_IntImage(), 0, 0, 1.0f); });
       }},
      {"a new set after add, mirror variant",
       [&] { return refused([&] { return added().activity(eim_IntImage(0, 3), 0, 0, 1.0f, 0); }); }},
      {"a set read over one evaluated without features",
       [&] {
         erf_DbfSet f;
         f.activity(eim_IntImage(0, 2), 0, 0, 1.0f);
         f.readFromString(formOf(added()).c_str());
         return refused([&] { return f.activity(eim_IntImage(0, 2), 0, 0, 1.0f); });
       }},
  });
}

}  // namespace
