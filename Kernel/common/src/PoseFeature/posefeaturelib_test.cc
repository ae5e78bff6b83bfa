// The pose-feature library's class table and factory, and what the feature
// base gives every feature: family comparison, the class check, the
// refusals naming the actual class and the byte-patch statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;

class PoseFeatureLibTest : public vpf_test::PoseFeatureTest {};

// Records the statistics the base hands to the four-argument overload.
class StatsFeature : public vpf_Feature {
 public:
  StatsFeature(int32 widthA, int32 heightA) : width_(widthA), height_(heightA) {}
  int32 patchWidth() const override { return width_; }
  int32 patchHeight() const override { return height_; }
  using vpf_Feature::activity;
  float activity(const uint8*, int32, float avgA, float invDevA) const override {
    avg = avgA;
    invDev = invDevA;
    return 1.0f;
  }
  mutable float avg = -1.0f;
  mutable float invDev = -1.0f;

 private:
  int32 width_;
  int32 height_;
};

TEST_F(PoseFeatureLibTest, TableNamesBasesAndNumbers) {
  ASSERT_EQ(23, vpf_classCount());
  for (uint32 i = 0; i < 23; ++i) {
    SCOPED_TRACE(i);
    const ebs_ClassId& entry = ebs_classIdByNumber(0x41C000 + i);
    EXPECT_EQ(&entry, &vpf_classIdOf(0x41C000 + i));
    EXPECT_EQ(0x41C000 + i, entry.number);
  }
  EXPECT_STREQ("vpf_CompactRectFeature", vpf_classIdOf(0x41C012).name);
  EXPECT_STREQ("vpf_EigenShapeMap", vpf_classIdOf(vpf_CID_EigenShapeMap).name);
  EXPECT_TRUE(vpf_classIdOf(vpf_CID_RectFeature).isA(vpf_classIdOf(vpf_CID_Feature)));
  EXPECT_TRUE(vpf_classIdOf(vpf_CID_EigenShapeMap).isAName("egp_SpatialMap"));
  EXPECT_FALSE(vpf_classIdOf(vpf_CID_PyramidSatDetector).isA(vpf_classIdOf(vpf_CID_Feature)));
  EXPECT_TRUE(vpf_classIdOf(vpf_CID_SatDetector).isAName("vde_Detector"));
  EXPECT_TRUE(vpf_classIdOf(vpf_CID_LocalDetector).isAName("vde_LocalDetector"));
  EXPECT_FALSE(vpf_classIdOf(vpf_CID_PyramidSatDetector).isAName("vde_Detector"));
  EXPECT_EQ(nullptr, vpf_classIdOf(vpf_CID_NoClass).base);
  // Registered once whatever the number of calls.
  vpf_registerClasses();
  vpf_init();
}

TEST_F(PoseFeatureLibTest, CreateRefusals) {
  const std::string disabled = "ebs_Object* vpf_create( uint32 classIdA ): creation of class '";
  struct Case {
    uint32 id;
    const char* name;
  };
  // The abstract classes refuse; so does a foreign id whose low bits fall
  // inside the table.
  const Case kDisabled[] = {{0x41C000, "vpf_NoClass"}, {0x41C001, "vpf_Feature"},
                            {0x416009, "vpf_RectFeature"}};
  for (const Case& c : kDisabled) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(err(disabled + c.name + "' is disabled or not implemented"), errorOf([&] { vpf_create(c.id); }));
  }
  EXPECT_EQ(err("ebs_Object* vpf_create( uint32 classIdA ): cannot create class of type number '4309015' class is "
                "not registred"),
            errorOf([] { vpf_create(0x41C017); }));
}

TEST_F(PoseFeatureLibTest, BaseComparesAsAFamilyAndChecksTheClass) {
  StatsFeature a(3, 4);
  StatsFeature b(5, 6);
  vbf_BitParam param;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(param));
  EXPECT_EQ(err("ebs_Object& vpf_Feature::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vbf_BitParam&' into 'vpf_Feature&'"),
            errorOf([&] { static_cast<vpf_Feature&>(a) = static_cast<const ebs_Object&>(param); }));
  EXPECT_EQ(3, a.patchWidth());
}

TEST_F(PoseFeatureLibTest, BaseRefusalsNameTheOperation) {
  StatsFeature f(2, 2);
  uint32 cell = 0;
  EXPECT_FALSE(f.hasGraph());
  EXPECT_FALSE(f.hasRollFeatures());
  EXPECT_EQ(err("const egp_SpatialGraph& vpf_Feature::graph() const:\nfunction is not implemented in vpf_Feature"),
            errorOf([&] { f.graph(); }));
  EXPECT_EQ(err("float vpf_Feature::activity( const uint32* iPatchA, int32 iWidthA, float invDevA ) const:\n"
                "function is not implemented in 'vpf_Feature'"),
            errorOf([&] { f.activity(&cell, 3, 1.0f); }));
  const std::pair<const char*, std::function<void()>> kTurns[] = {
      {"void vpf_Feature::rotateRight90()", [&] { f.rotateRight90(); }},
      {"void vpf_Feature::rotateLeft90()", [&] { f.rotateLeft90(); }},
      {"void vpf_Feature::mirrorX()", [&] { f.mirrorX(); }},
      {"void vpf_Feature::mirrorY()", [&] { f.mirrorY(); }},
  };
  for (const auto& turn : kTurns) {
    EXPECT_EQ(err(std::string(turn.first) + ":\nFunction is not implemented in vpf_Feature"), errorOf(turn.second));
  }
}

TEST_F(PoseFeatureLibTest, BytePatchStatistics) {
  // A constant 24 x 24 patch: its value and no deviation.
  std::vector<uint8> flat(24 * 24, 77);
  StatsFeature square(24, 24);
  EXPECT_EQ(1.0f, square.activity(flat.data(), 24));
  EXPECT_EQ(77.0f, square.avg);
  EXPECT_EQ(0.0f, square.invDev);

  // A 2 x 2 window of rows 5 bytes apart: 0, 2 / 4, 6 has mean 3, variance 5.
  const uint8 image[10] = {0, 2, 99, 99, 99, 4, 6, 99, 99, 99};
  StatsFeature window(2, 2);
  window.activity(image, 5);
  EXPECT_EQ(3.0f, window.avg);
  EXPECT_EQ(static_cast<float>(1.0 / static_cast<double>(std::sqrt(5.0f))), window.invDev);

  // No pixels to read: statistics 0 (a null patch shows nothing is read).
  for (auto size : {std::pair<int32, int32>{4, 0}, {0, 4}, {-3, 2}}) {
    StatsFeature empty(size.first, size.second);
    empty.activity(static_cast<const uint8*>(nullptr), 4);
    EXPECT_EQ(0.0f, empty.avg);
    EXPECT_EQ(0.0f, empty.invDev);
  }
}

}  // namespace
