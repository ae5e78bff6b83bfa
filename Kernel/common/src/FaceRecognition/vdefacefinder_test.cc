// The detector-based face finder with a detector that answers the
// brightness of 8 x 8 windows: roll through the detector or by turning the
// image, the refusals of the module's own roll handling, the faceless
// image, the graph list, the commands and the older stored form.
#include "Kernel/common/src/FaceRecognition/vdefacefinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/testing/finder_fixtures.h"

namespace {

class BrightVdeDetector : public vde_Detector {
 public:
  BrightVdeDetector() {
    graph_.numberOfNodes(2);
    graph_.node(1).id = 1;
    graph_.node(0).position = ets_Float3DVec(2, 3, 0);
    graph_.node(1).position = ets_Float3DVec(6, 3, 0);
  }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new BrightVdeDetector(*this));
    return copy;
  }
  int32 patchWidth() const override { return 8; }
  int32 patchHeight() const override { return 8; }
  const egp_SpatialGraph& refGraph(int32) const override { return graph_; }
  bool setRollRange(float startA, float widthA) override {
    roll[0] = startA;
    roll[1] = widthA;
    return acceptsRoll;
  }
  void setRange(float minA, float maxA) override {
    range[0] = minA;
    range[1] = maxA;
  }
  bool setMaxObjects(float maxA) override {
    maxObjects = maxA;
    return true;
  }
  int32 process(const eim_Image& imageA, const ets_IntRect&, vde_DetInfoArr& infoA) const override {
    ++scans;
    const eim_ByteImage& image = dynamic_cast<const eim_ByteImage&>(imageA);
    std::vector<vde_DetInfo> found;
    vde_DetInfo best;
    best.act = -2;
    for (int32 y = 0; y + 8 <= image.height(); ++y) {
      for (int32 x = 0; x + 8 <= image.width(); ++x) {
        double sum = 0;
        for (int32 j = 0; j < 8; ++j) {
          for (int32 i = 0; i < 8; ++i) sum += image.data[(y + j) * image.width() + x + i];
        }
        const vde_DetInfo info(ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), 1), 
                               static_cast<float>(sum / 64 / 255 - 0.5), 0, 0, 0, 0, 1);
        if (info.act > 0) {
          found.push_back(info);
        } else if (info.act > best.act) {
          best = info;
        }
      }
    }
    if (found.empty()) found.push_back(best);
    infoA.size(static_cast<int32>(found.size()));
    for (int32 i = 0; i < infoA.size(); ++i) infoA[i] = found[static_cast<size_t>(i)];
    return infoA.removeOverlaps(0.25f, 8, 8);
  }
  int32 process(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoA) const override {
    return process(static_cast<const eim_Image&>(imageA), regionA, infoA);
  }

  bool acceptsRoll = false;
  float roll[2] = {0, 0};
  float range[2] = {0, 0};
  float maxObjects = 0;
  mutable int32 scans = 0;

 private:
  egp_SpatialGraph graph_;
};

struct Square {
  float cx, cy, angle;
  uint8 value;
};

epi_CommonDCR carrier(std::initializer_list<Square> squaresA) {
  eim_ByteImage image(64, 56);
  for (int32 y = 0; y < 56; ++y) {
    for (int32 x = 0; x < 64; ++x) {
      uint8 value = 20;
      for (const Square& s : squaresA) {
        const double dx = x + 0.5 - s.cx, dy = y + 0.5 - s.cy;
        const double u = std::cos(s.angle) * dx + std::sin(s.angle) * dy;
        const double v = -std::sin(s.angle) * dx + std::cos(s.angle) * dy;
        if (std::fabs(u) < 4.7 && std::fabs(v) < 4.7) value = s.value;
      }
      image.data[y * 64 + x] = value;
    }
  }
  epi_CommonDCR dcr;
  ebs_ObjectPtr held;
  held.adopt(new eim_ByteImage(image));
  dcr.set(epi_MAIN_BYTE_IMAGE) = held;
  dcr.setApproved(true);
  return dcr;
}

class VdeFaceFinderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }

  static vfr_VdeFaceFinder finder(bool acceptsRollA = false) {
    vfr_VdeFaceFinder m;
    ebs_ObjectPtr d;
    d.adopt(new BrightVdeDetector());
    static_cast<BrightVdeDetector&>(*d).acceptsRoll = acceptsRollA;
    m.detectorE = d;
    return m;
  }
  static const BrightVdeDetector& held(const vfr_VdeFaceFinder& mA) {
    return static_cast<const BrightVdeDetector&>(*mA.detectorE.get());
  }
  static std::string command(vfr_VdeFaceFinder& mA, const char* textA, float aA, float bA = 0) {
    float args[2] = {aA, bA};
    return fa_test::errorOf([&] { mA.execute(ebs_String(textA), args); });
  }
};

TEST_F(VdeFaceFinderTest, RollByTheDetectorOrByTurningTheImage) {
  vfr_VdeFaceFinder inside = finder(true);
  EXPECT_EQ("(no error)", command(inside, "set roll", 22.5f));
  inside.in(carrier({{30, 30, 0, 240}}));
  EXPECT_EQ(-22.5f, held(inside).roll[0]);
  EXPECT_EQ(45.0f, held(inside).roll[1]);
  EXPECT_EQ(1, held(inside).scans);

  // A square of 9.4 turned by 30 degrees holds no upright 8 x 8 block of
  // bright pixels; on its own slant it does.
  vfr_VdeFaceFinder outside = finder(false);
  command(outside, "set roll step range", 30.0f, 30.0f);
  const float a = static_cast<float>(30 * M_PI / 180);
  outside.in(carrier({{33, 27, a, 240}}));
  EXPECT_EQ(3, held(outside).scans);
  epi_CommonDCR r = outside.out();
  ASSERT_TRUE(r.approved());
  const auto* pose = dynamic_cast<const ebs_FloatArr*>(r.objectPtr(epi_POSE_INFO));
  ASSERT_NE(nullptr, pose);
  EXPECT_NEAR(30, std::fabs((*pose)[2]), 1e-4);
  const auto* box = dynamic_cast<const ets_FloatRect*>(r.objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  ASSERT_NE(nullptr, box);
  EXPECT_NEAR(33, (box->vecMin.x + box->vecMax.x) / 2, 1.0);
  EXPECT_NEAR(27, (box->vecMin.y + box->vecMax.y) / 2, 1.0);
  // The reference graph turned by the reported roll lies along the square.
  const egp_SpatialGraph& g = r.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const double eye = std::atan2(g.node(1).position.y - g.node(0).position.y,
                                g.node(1).position.x - g.node(0).position.x);
  EXPECT_NEAR(std::fabs(a), std::fabs(eye), 1e-3);

  const std::string head = "void vfr_VdeFaceFinder::inProcess() const:\n";
  vfr_VdeFaceFinder colour = finder(false);
  command(colour, "set roll", 22.5f);
  colour.allowColorE = true;
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { colour.in(carrier({})); })
                                   .find(head + "Detectors with external roll handling do not support color. Set "
                                                "allowColorE = false"));
  vfr_VdeFaceFinder region = finder(false);
  command(region, "set roll", 22.5f);
  region.scanRegionE = ets_IntRect(10, 10, 100, 100);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { region.in(carrier({})); })
                                   .find(head + "Detectors with external roll handling do not support "
                                                "scan-sub-regions. Set region to (0,0,0,0)"));
  // A slant count past what the module turns the image for is written and
  // read back as it is; the turning refuses it before scanning.
  vfr_VdeFaceFinder stored;
  stored.slantStepsE = 70000;
  stored.slantStepAngleDegE = 0.001f;
  const std::string many = fa_test::formOf(stored);
  vfr_VdeFaceFinder back = finder(false);
  esm_InMemStream in(many.data(), static_cast<int32>(many.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
  EXPECT_EQ(70000, back.slantStepsE);
  back.detectorE = finder(false).detectorE;
  EXPECT_NE(std::string::npos,
            fa_test::errorOf([&] { back.in(carrier({})); }).find(head + "slant steps 70000 above 65535"));
  EXPECT_EQ(0, held(colour).scans + held(region).scans + held(back).scans);
}

TEST_F(VdeFaceFinderTest, AnAngleBelowATenThousandthRadianTurnsNothing) {
  // 0.0001f lies just below the double 0.0001: the image is copied, not
  // turned, as for an angle of 0.
  auto boxOf = [](float startDegA) {
    vfr_VdeFaceFinder m = finder(false);
    m.slantStartAngleDegE = startDegA;
    m.slantStepsE = 1;
    m.in(carrier({{30, 30, 0, 240}}));
    epi_CommonDCR r = m.out();
    const auto* box = dynamic_cast<const ets_FloatRect*>(r.objectPtr(epi_TOOLKIT_BOUNDING_BOX));
    return box != nullptr ? *box : ets_FloatRect(-1, -1, -1, -1);
  };
  const float tiny = 0.005729577969759703f;
  ASSERT_EQ(0.0001f, static_cast<float>(tiny * 0.017453292519943295));
  const ets_FloatRect upright = boxOf(0.0f);
  const ets_FloatRect turned = boxOf(tiny);
  EXPECT_EQ(upright.vecMin.x, turned.vecMin.x);
  EXPECT_EQ(upright.vecMin.y, turned.vecMin.y);
  EXPECT_EQ(upright.vecMax.x, turned.vecMax.x);
  EXPECT_EQ(upright.vecMax.y, turned.vecMax.y);
}

TEST_F(VdeFaceFinderTest, FacelessImageAndGraphList) {
  vfr_VdeFaceFinder m = finder();
  m.in(carrier({}));
  epi_CommonDCR r = m.out();
  EXPECT_FALSE(r.approved());
  EXPECT_LT(r.confidence(), 0.5f);
  EXPECT_FALSE(m.out().approved());

  // Two faces: each result holds the graphs of all the faces found.
  m.placeGraphListIntoDcrE = true;
  m.in(carrier({{12, 12, 0, 240}, {45, 20, 0, 200}}));
  std::vector<int32> listSizes;
  for (;;) {
    epi_CommonDCR one = m.out();
    if (!one.approved()) break;
    const auto* list = dynamic_cast<const ebs_ObjectList*>(one.objectPtr(epi_GRAPH_LIST));
    ASSERT_NE(nullptr, list);
    listSizes.push_back(list->size());
  }
  ASSERT_GE(listSizes.size(), 2u);
  for (int32 size : listSizes) EXPECT_EQ(static_cast<int32>(listSizes.size()), size);
}

TEST_F(VdeFaceFinderTest, AFailedDetectionHandsOutNoFaceOfTheImageBefore) {
  // The second image's scan fails after the detections were emptied (a NaN
  // step turns even the first angle): its out() holds no face, neither one
  // of the first image nor one read past the emptied detections.
  vfr_VdeFaceFinder m = finder(false);
  m.slantStepsE = 1;
  m.in(carrier({{12, 12, 0, 240}, {45, 20, 0, 200}}));
  m.slantStepsE = 2;
  m.slantStepAngleDegE = NAN;
  const epi_CommonDCR second = carrier({});
  EXPECT_TRUE(vfr_testing::noFaceAfterAFailedDetection(m, &second));
}

TEST_F(VdeFaceFinderTest, CommandsAndStoredForm) {
  vfr_VdeFaceFinder m = finder();
  EXPECT_EQ("(no error)", command(m, "set range", 40, 20));
  EXPECT_EQ(40.0f, held(m).range[0]);
  EXPECT_EQ(40.0f, held(m).range[1]);
  EXPECT_FALSE(m.canExecute(ebs_String("set max objects")));
  EXPECT_EQ("(no error)", command(m, "set max objects", 3));
  EXPECT_EQ(3.0f, held(m).maxObjects);
  EXPECT_TRUE(m.canExecute(ebs_String("set sensitivity")));
  vfr_VdeFaceFinder bare;
  EXPECT_EQ("ert_Error const void* vfr_VdeFaceFinder::execute( const ebs_String& commandA, const void* argPtrA ):\n"
            "detector is missing",
            command(bare, "set range", 1, 2));
  bare.detectorE.assign(ebs_IntArr());
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { bare.in(carrier({})); })
                                   .find("incorrect detector attached (ebs_IntArr); must be vde_Detector"));

  // A 1.02 stream: no "allow color" line, no scan region.
  vfr_VdeFaceFinder stored;
  stored.placeGraphListIntoDcrE = true;
  std::string text = fa_test::formOf(stored);
  ASSERT_NE(std::string::npos, text.find("\n1.04\n"));
  text.replace(text.find("\n1.04\n"), 6, "\n1.02\n");
  text.erase(text.find("allow color"), text.find("place graph") - text.find("allow color"));
  text.erase(text.find("scan region"));
  vfr_VdeFaceFinder back;
  back.allowColorE = false;
  esm_InMemStream in(text.data(), static_cast<int32>(text.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
  EXPECT_TRUE(back.placeGraphListIntoDcrE);
  EXPECT_FALSE(back.allowColorE);
}

}  // namespace
