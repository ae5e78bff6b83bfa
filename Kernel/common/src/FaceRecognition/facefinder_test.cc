// The scan-feature face finder on generated images with a feature that
// answers the brightness of its window: planted squares found upright and
// turned, the ranking and the result carriers, the faceless image, borders,
// the roll commands' table and their refusals, and the stored form's
// checks.
#include "Kernel/common/src/FaceRecognition/facefinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/testing/finder_fixtures.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"

namespace {

const uint8 kDark = 20;
const uint8 kBright = 240;

using vfr_testing::BrightWindowFeature;

class FaceFinderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }

  static vfr_FaceFinder finder(int32 refPointsA = 2) {
    vfr_FaceFinder m;
    ebs_ObjectPtr feature;
    feature.adopt(new BrightWindowFeature(refPointsA));
    m.scanFeatureE = feature;
    return m;
  }

  // A dark image with bright squares of the given side centred at (cx, cy)
  // and turned by angle (radians), pixel centres at + 0.5.
  struct Square {
    float cx, cy, side, angle;
    uint8 value = kBright;
  };
  static eim_ByteImage image(int32 wA, int32 hA, std::initializer_list<Square> squaresA) {
    eim_ByteImage image(wA, hA);
    for (int32 y = 0; y < hA; ++y) {
      for (int32 x = 0; x < wA; ++x) {
        uint8 value = kDark;
        for (const Square& s : squaresA) {
          const double dx = x + 0.5 - s.cx, dy = y + 0.5 - s.cy;
          const double u = std::cos(s.angle) * dx + std::sin(s.angle) * dy;
          const double v = -std::sin(s.angle) * dx + std::cos(s.angle) * dy;
          if (std::fabs(u) < s.side / 2 && std::fabs(v) < s.side / 2) value = s.value;
        }
        image.data[y * wA + x] = value;
      }
    }
    return image;
  }

  static epi_CommonDCR carrier(const eim_ByteImage& imageA, bool approvedA = true) {
    epi_CommonDCR dcr;
    ebs_ObjectPtr held;
    held.adopt(new eim_ByteImage(imageA));
    dcr.set(epi_MAIN_BYTE_IMAGE) = held;
    dcr.setApproved(approvedA);
    return dcr;
  }

  static std::vector<epi_CommonDCR> results(vfr_FaceFinder& mA, const epi_CommonDCR& frameA, int32 countA) {
    mA.in(frameA);
    std::vector<epi_CommonDCR> out;
    for (int32 i = 0; i < countA; ++i) out.push_back(mA.out());
    return out;
  }

  static void roll(vfr_FaceFinder& mA, float rA) { mA.execute(ebs_String("set roll"), &rA); }
};

TEST_F(FaceFinderTest, UprightSquaresRankedWithGraphsAndBoxes) {
  vfr_FaceFinder m = finder();
  // A bright square of 8 at (10, 6) and a dimmer one of 10 at (40, 20):
  // the brighter first, each window covering its square.
  epi_CommonDCR frame = carrier(image(64, 48, {{14, 10, 8, 0}, {45, 25, 10, 0, 200}}));
  std::vector<epi_CommonDCR> r = results(m, frame, 3);
  ASSERT_TRUE(r[0].approved());
  ASSERT_TRUE(r[1].approved());
  EXPECT_FALSE(r[2].approved());
  const float top = static_cast<float>(kBright / 255.0 - 0.5);
  EXPECT_FLOAT_EQ(static_cast<float>((static_cast<double>(top) + 1.0) * 0.5), r[0].confidence());

  std::vector<ets_FloatRect> boxes;
  for (int32 i = 0; i < 2; ++i) {
    const auto* box = dynamic_cast<const ets_FloatRect*>(r[i].objectPtr(epi_TOOLKIT_BOUNDING_BOX));
    ASSERT_NE(nullptr, box);
    boxes.push_back(*box);
    const egp_SpatialGraph& g = r[i].spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    const egp_SpatialGraph& t = r[i].spatialGraph(epi_TOOLKIT_GRAPH);
    ASSERT_EQ(2, g.numberOfNodes());
    EXPECT_NE(&g, &t);
    EXPECT_TRUE(g == t);
    const float s = (box->vecMax.x - box->vecMin.x) / 8;
    EXPECT_EQ(0, g.node(0).id);
    EXPECT_EQ(1, g.node(1).id);
    EXPECT_EQ(0x80000008u, g.node(0).groupBF.word);
    EXPECT_FLOAT_EQ(box->vecMin.x + 2 * s, g.node(0).position.x);
    EXPECT_FLOAT_EQ(box->vecMin.y + 3 * s, g.node(0).position.y);
    EXPECT_FLOAT_EQ(4 * s, vfr_eyeDistance(g));
  }
  EXPECT_EQ(ets_FloatRect(10, 6, 18, 14), boxes[0]);
  EXPECT_NEAR(45, (boxes[1].vecMin.x + boxes[1].vecMax.x) / 2, 1.0);
  EXPECT_NEAR(25, (boxes[1].vecMin.y + boxes[1].vecMax.y) / 2, 1.0);
  EXPECT_FLOAT_EQ(static_cast<float>((static_cast<double>(static_cast<float>(200 / 255.0 - 0.5)) + 1.0) * 0.5),
                  r[1].confidence());

  // Results own their entries: the first result's graph is not the
  // second's, and the frame got none.
  EXPECT_NE(r[0].objectPtr(epi_MAIN_SPATIAL_GRAPH), r[1].objectPtr(epi_MAIN_SPATIAL_GRAPH));
  EXPECT_EQ(nullptr, frame.heldObject(epi_MAIN_SPATIAL_GRAPH));
  EXPECT_EQ(frame.objectPtr(epi_MAIN_BYTE_IMAGE), r[1].objectPtr(epi_MAIN_BYTE_IMAGE));
}

TEST_F(FaceFinderTest, FacelessAndTooSmallImages) {
  vfr_FaceFinder m = finder();
  std::vector<epi_CommonDCR> r = results(m, carrier(image(32, 24, {})), 2);
  EXPECT_FALSE(r[0].approved());
  EXPECT_LT(r[0].confidence(), 0.5f);
  EXPECT_TRUE(r[0].objectPtr(epi_MAIN_SPATIAL_GRAPH) != nullptr);
  EXPECT_FALSE(r[1].approved());

  // Smaller than the window: the one candidate (0, 0, 1) with the lowest
  // float activity.
  r = results(m, carrier(image(6, 6, {})), 1);
  EXPECT_FALSE(r[0].approved());
  EXPECT_FLOAT_EQ(static_cast<float>((static_cast<double>(-FLT_MAX) + 1.0) * 0.5), r[0].confidence());
  const auto* box = dynamic_cast<const ets_FloatRect*>(r[0].objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(ets_FloatRect(0, 0, 8, 8), *box);

  // No reference points to scan with: no candidate, and the approved frame
  // does not come back approved.
  vfr_FaceFinder blind = finder(1);
  r = results(blind, carrier(image(32, 24, {{10, 10, 8, 0}})), 2);
  EXPECT_FALSE(r[0].approved());
  EXPECT_FALSE(r[1].approved());
}

TEST_F(FaceFinderTest, TurnedSquareFoundOnItsSlantAndMappedBack) {
  vfr_FaceFinder m = finder();
  m.slantStepAngleDegE = 30.0f;
  roll(m, 30.0f);
  EXPECT_EQ(3, m.slantStepsE);
  EXPECT_EQ(-30.0f, m.slantStartAngleDegE);
  // A square of 9.4 turned by 30 degrees holds no upright 8 x 8 block of
  // bright pixels; on its own slant it does.
  for (float turn : {30.0f, -30.0f}) {
    SCOPED_TRACE(turn);
    const float a = static_cast<float>(turn * M_PI / 180);
    const float cx = 33.0f, cy = 27.0f;
    std::vector<epi_CommonDCR> r = results(m, carrier(image(64, 56, {{cx, cy, 9.4f, a}})), 1);
    ASSERT_TRUE(r[0].approved());
    const auto* box = dynamic_cast<const ets_FloatRect*>(r[0].objectPtr(epi_TOOLKIT_BOUNDING_BOX));
    ASSERT_NE(nullptr, box);
    // The box stays upright around the square's centre.
    EXPECT_NEAR(box->vecMax.x - box->vecMin.x, box->vecMax.y - box->vecMin.y, 1e-4);
    EXPECT_NEAR(cx, (box->vecMin.x + box->vecMax.x) / 2, 1.0);
    EXPECT_NEAR(cy, (box->vecMin.y + box->vecMax.y) / 2, 1.0);
    // The graph is turned with the square: its eye line runs along the
    // square's side, at the feature's eye distance for that scale.
    const egp_SpatialGraph& g = r[0].spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    const float s = (box->vecMax.x - box->vecMin.x) / 8;
    EXPECT_NEAR(4 * s, vfr_eyeDistance(g), 1e-3);
    const double eyeAngle = std::atan2(g.node(1).position.y - g.node(0).position.y,
                                       g.node(1).position.x - g.node(0).position.x);
    EXPECT_NEAR(std::fabs(static_cast<double>(a)), std::fabs(eyeAngle), 1e-3);
  }
}

TEST_F(FaceFinderTest, BordersReachPastTheImage) {
  // A square cut by the left edge: the border repeats the edge pixels, so
  // the window found starts left of the image.
  const eim_ByteImage cut = image(64, 48, {{1, 20, 10, 0}});
  std::vector<epi_CommonDCR> r;
  const ets_FloatRect* box = nullptr;
  // No border: none asked for, or one that truncates toward zero to none
  // (64 · -0.01 and 48 · -0.01).
  for (float fraction : {0.0f, -0.01f}) {
    SCOPED_TRACE(fraction);
    vfr_FaceFinder plain = finder();
    plain.scanImageBorderFractionE = fraction;
    r = results(plain, carrier(cut), 1);
    box = dynamic_cast<const ets_FloatRect*>(r[0].objectPtr(epi_TOOLKIT_BOUNDING_BOX));
    ASSERT_NE(nullptr, box);
    EXPECT_GE(box->vecMin.x, 0.0f);
  }

  vfr_FaceFinder bordered = finder();
  bordered.scanImageBorderFractionE = 0.1f;  // 6 columns, 4 rows
  r = results(bordered, carrier(cut), 1);
  box = dynamic_cast<const ets_FloatRect*>(r[0].objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  ASSERT_NE(nullptr, box);
  EXPECT_LT(box->vecMin.x, 0.0f);
  EXPECT_GE(box->vecMin.x, -6.0f);

  // The border is the float product truncated: 6 · 0.833333313 rounds to 5
  // in float (4.9999999 in double). A uniform image gives the first window
  // of the bordered image, at (-5, -5).
  vfr_FaceFinder uniform = finder();
  uniform.scanImageBorderFractionE = 0.833333313f;
  r = results(uniform, carrier(image(6, 6, {})), 1);
  box = dynamic_cast<const ets_FloatRect*>(r[0].objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(-5.0f, box->vecMin.x);
  EXPECT_EQ(-5.0f, box->vecMin.y);

  // At 90 degrees the canvas stands on its side; the same square is found
  // there too, mapped back near its place.
  bordered.slantStartAngleDegE = 90.0f;
  bordered.slantStepsE = 1;
  r = results(bordered, carrier(image(64, 48, {{30, 20, 8, 0}})), 1);
  box = dynamic_cast<const ets_FloatRect*>(r[0].objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  ASSERT_NE(nullptr, box);
  EXPECT_TRUE(r[0].approved());
  EXPECT_NEAR(30, (box->vecMin.x + box->vecMax.x) / 2, 1.0);
  EXPECT_NEAR(20, (box->vecMin.y + box->vecMax.y) / 2, 1.0);
}

TEST_F(FaceFinderTest, RollAndRangeCommands) {
  const struct {
    float roll, step;
    int32 steps;
    float start;
  } table[] = {{30, 10, 7, -30}, {45, 10, 9, -40}, {35, 10, 9, -40}, {200, 22.5f, 17, -180},
               {5, 22.5f, 0, 0}, {0, 10, 0, 0},    {180, 0.0078125f, 46081, -180.0f},
               // The count is held in 16 bits: 180 / 0.001 = 180000 wraps to
               // -16608 (no slant scan), 175 / 0.0025 = 70000 to 4464.
               {180, 0.001f, -33215, 16.608f},    {175, 0.0025f, 8929, -11.16f},
               // An infinite step leaves no slant angle, whatever the roll.
               {30, INFINITY, 0, 0},              {INFINITY, -INFINITY, 0, 0}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.roll);
    vfr_FaceFinder m;
    m.slantStepAngleDegE = row.step;
    m.slantStepsE = 99;
    m.slantStartAngleDegE = 99;
    roll(m, row.roll);
    EXPECT_EQ(row.steps, m.slantStepsE);
    EXPECT_FLOAT_EQ(row.start, m.slantStartAngleDegE);
    EXPECT_EQ(row.step, m.slantStepAngleDegE);
  }
  EXPECT_TRUE(vfr_FaceFinder().canExecute(ebs_String("set roll")));
  EXPECT_TRUE(vfr_FaceFinder().canExecute(ebs_String("set range")));
  EXPECT_FALSE(vfr_FaceFinder().canExecute(ebs_String("set roll step range")));

  const std::string head =
      "ert_Error const void* vfr_FaceFinder::execute( const ebs_String& commandA, const void* argPtrA ):\n";
  const struct {
    float roll, step;
    const char* message;
  } refused[] = {
      {0, 0, "module is not configured for roll adjustment (slantStepAngleDegE == 0)"},
      {-1, 10, "roll angle must be positive or zero"},
      {NAN, 10, "roll angle nan and step 10 must be finite numbers"},
      {30, NAN, "roll angle 30 and step nan must be finite numbers"},
      {180, 1e-37f, "roll angle 180 over step 1e-37 gives no finite number of slant angles"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.message);
    vfr_FaceFinder m;
    m.slantStepAngleDegE = row.step;
    m.slantStepsE = 5;
    m.slantStartAngleDegE = -4;
    EXPECT_EQ(head + row.message, fa_test::errorOf([&] { roll(m, row.roll); }));
    EXPECT_EQ(5, m.slantStepsE);
    EXPECT_EQ(-4.0f, m.slantStartAngleDegE);
  }

  vfr_FaceFinder m;
  float range[2] = {80, 40};
  m.execute(ebs_String("set range"), range);
  EXPECT_EQ(80.0f, m.minEyeDistanceE);
  EXPECT_EQ(80.0f, m.maxEyeDistanceE);
  EXPECT_NE("(no error)", fa_test::errorOf([&] { m.execute(ebs_String("set tilt"), range); }));
  EXPECT_EQ("ert_Error ebs_ObjectPtr vfr_FaceFinder::execute( const ebs_String& commandA, const ebs_ObjectList& "
            "objectListA ):\nFunction is not implemented",
            fa_test::errorOf([&] { m.execute(ebs_String("set range"), ebs_ObjectList()); }));
}

TEST_F(FaceFinderTest, FeatureChecksAndStoredForm) {
  vfr_FaceFinder none;
  const std::string missing = "void vfr_FaceFinder::init() const:\n: Wrong or missing scan feature";
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { none.in(carrier(image(16, 16, {}))); }).find(missing));
  vfr_FaceFinder wrong;
  wrong.scanFeatureE.assign(ebs_IntArr());
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { wrong.in(carrier(image(16, 16, {}))); }).find(missing));
  // free drops the feature and the preparation made with it.
  vfr_FaceFinder freed = finder();
  freed.in(carrier(image(16, 16, {})));
  freed.free();
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { freed.in(carrier(image(16, 16, {}))); }).find(missing));

  vfr_FaceFinder m;
  m.slantStepsE = 65535;
  m.scanImageBorderFractionE = 0.5f;
  std::string text = fa_test::formOf(m);
  EXPECT_NE(std::string::npos, text.find("\nscan feature =               "));
  EXPECT_NE(std::string::npos, text.find("\nslant step angle deg =  0"));
  EXPECT_NE(std::string::npos, text.find("\nslant steps =           65535"));
  {
    // A count past what a detection scans is stored and read back as it
    // is; the detection refuses it.
    m.slantStepsE = 65536;
    const std::string many = fa_test::formOf(m);
    EXPECT_NE(std::string::npos, many.find("\nslant steps =           65536"));
    vfr_FaceFinder read;
    esm_InMemStream in(many.data(), static_cast<int32>(many.size()), esm_IO_ASCII);
    EXPECT_EQ("(no error)", fa_test::errorOf([&] { read.read(in); }));
    EXPECT_EQ(65536, read.slantStepsE);
    EXPECT_EQ(0.5f, read.scanImageBorderFractionE);
    read.scanFeatureE = finder().scanFeatureE;
    EXPECT_NE(std::string::npos, fa_test::errorOf([&] { read.in(carrier(image(16, 16, {}))); })
                                     .find("void vfr_FaceFinder::inProcess() const:\nslant steps 65536 above 65535"));
    m.slantStepsE = 65535;
  }
  // Border fractions it cannot scan with are read as stored; processing
  // refuses the border they give.
  const struct {
    const char* to;
    float fraction;
  } borders[] = {{"border fraction = -0.5", -0.5f}, {"border fraction = 1e39", INFINITY}};
  for (const auto& row : borders) {
    SCOPED_TRACE(row.to);
    std::string changed = text;
    changed.replace(changed.find("border fraction = 0.5"), 21, row.to);
    vfr_FaceFinder read;
    esm_InMemStream in(changed.data(), static_cast<int32>(changed.size()), esm_IO_ASCII);
    const std::string error = fa_test::errorOf([&] { read.read(in); });
    EXPECT_EQ("(no error)", error);
    EXPECT_EQ(row.fraction, read.scanImageBorderFractionE);
    read.scanFeatureE = finder().scanFeatureE;
    read.slantStepsE = 0;
    EXPECT_NE(std::string::npos, fa_test::errorOf([&] { read.in(carrier(image(16, 16, {}))); })
                                     .find("void vfr_FaceFinder::inProcess() const:\nborder of "));
  }
}

}  // namespace
