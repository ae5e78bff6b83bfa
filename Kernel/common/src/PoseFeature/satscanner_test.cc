// The summed-area-table scanner beyond its scale ladder (which the numpy
// cross-check covers): parameter refusals, the scale schedule's limits,
// window statistics handed to a probe feature, walking, goTo and regions,
// suppression, the roll estimate, and what a window that does not fit gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::formOf;

class SatScannerTest : public vpf_test::PoseFeatureTest {};

// Records what the scanner hands over and answers the corner cell.
class ProbeFeature : public vpf_Feature {
 public:
  ProbeFeature(int32 wA, int32 hA) : w(wA), h(hA) {}
  int32 patchWidth() const override { return w; }
  int32 patchHeight() const override { return h; }
  float activity(const uint32* iPatchA, int32 iWidthA, float invDevA) const override {
    patch = iPatchA;
    width = iWidthA;
    invDev = invDevA;
    return 7.0f;
  }
  float activity(const uint8*, int32, float, float) const override { return 0.0f; }
  int32 w, h;
  mutable const uint32* patch = nullptr;
  mutable int32 width = 0;
  mutable float invDev = 0.0f;
};

vpf_SatScanner scannerOf(int32 patchA, float minA = 1.0f, float maxA = 6.0f, float stepA = 1.1f) {
  vpf_SatScanner s;
  s.patchWidthE = patchA, s.patchHeightE = patchA, s.minScaleE = minA, s.maxScaleE = maxA, s.scaleStepE = stepA;
  return s;
}

const char kAssign[] = "void vpf_SatScanner::assign( const eim_ByteImage& imageA, const ets_IntRect& regionA ) const";

TEST_F(SatScannerTest, ParametersThatCannotScanAreRefused) {
  const eim_ByteImage image = vpf_test::noiseImage(100, 80, 1);
  vpf_SatScanner s = scannerOf(24, 0.5f);
  EXPECT_EQ(err(std::string(kAssign) + ":\nminScaleE == 0.500000 < 1.0 is not allowed"),
            errorOf([&] { s.assign(image, ets_IntRect()); }));
  s = scannerOf(24);
  s.borderHeightE = 32;
  EXPECT_EQ(err("void vpf_SatScanner::createWorkImage() const:\n borderHeightE >= 32"),
            errorOf([&] { s.assign(image, ets_IntRect()); }));
  s.borderHeightE = 31, s.borderWidthE = 40;
  s.assign(image, ets_IntRect());
  EXPECT_EQ(99 + 80, s.workWidth());
  EXPECT_EQ(79 + 62, s.workHeight());
  // The widest border; one column more is refused also where a later scale
  // is built (the parameters are public).
  vpf_SatScanner wide = s;
  wide.borderWidthE = vpf_kMaxBorderWidth;
  wide.assign(image, ets_IntRect());
  EXPECT_EQ(99 + 2 * vpf_kMaxBorderWidth, wide.workWidth());
  wide.borderWidthE = vpf_kMaxBorderWidth + 1;
  EXPECT_EQ(err("void vpf_SatScanner::createWorkImage() const:\nborder 1025 x 31 is negative or wider than 1024"),
            errorOf([&] { wide.nextScale(); }));

  // Scales that cannot be built (a NaN or infinite step of the 16.16
  // resampling), windows read before the tables or wider than the scanner
  // takes, borders that shrink or blow up the work image: refused before
  // the old tables change.
  struct Case {
    const char* name;
    float min, max, step;
    int32 pw, ph, bw, bh;
  } kBad[] = {
      {"NaN min", NAN, 6.0f, 1.1f, 24, 24, 0, 0},          {"infinite min", INFINITY, 6.0f, 1.1f, 24, 24, 0, 0},
      {"patch -1", 1.0f, 6.0f, 1.1f, -1, 24, 0, 0},        {"negative border", 1.0f, 6.0f, 1.1f, 24, 24, -1, 0},
      {"patch 32768", 1.0f, 6.0f, 1.1f, 32768, 24, 0, 0},  {"patch 2^31 - 1", 1.0f, -1.0f, 1.1f, 24, INT32_MAX, 0, 0},
      {"border 1025", 1.0f, 6.0f, 1.1f, 24, 24, 1025, 0},  {"border 2^31 - 1", 1.0f, 6.0f, 1.1f, 24, 24, INT32_MAX, 0},
  };
  for (const Case& c : kBad) {
    SCOPED_TRACE(c.name);
    vpf_SatScanner bad = scannerOf(24);
    bad.assign(image, ets_IntRect());
    bad.minScaleE = c.min, bad.maxScaleE = c.max, bad.scaleStepE = c.step;
    bad.patchWidthE = c.pw, bad.patchHeightE = c.ph, bad.borderWidthE = c.bw, bad.borderHeightE = c.bh;
    EXPECT_NE(std::string::npos, errorOf([&] { bad.assign(vpf_test::noiseImage(10, 10, 2), ets_IntRect()); }).find(kAssign));
    EXPECT_EQ(100, bad.sat().widthE);
  }
  // Taken as the text has them: a step that does not grow the scale scans
  // the first scale only (instead of repeating it forever), a NaN maximum
  // leaves the image's limit, an empty window scores -1 everywhere.
  struct Taken {
    const char* name;
    float max, step;
    int32 pw;
    float limit;
  } kTaken[] = {
      {"step 1", 6.0f, 1.0f, 24, 3.2f}, {"step below 1", 6.0f, 0.9f, 24, 3.2f}, {"NaN step", 6.0f, NAN, 24, 3.2f},
      {"NaN max", NAN, 1.1f, 24, 3.2f}, {"patch 0", 6.0f, 1.1f, 0, 6.0f},
  };
  for (const Taken& c : kTaken) {
    SCOPED_TRACE(c.name);
    vpf_SatScanner taken = scannerOf(c.pw, 1.0f, c.max, c.step);
    taken.assign(image, ets_IntRect());
    EXPECT_EQ(c.limit, taken.scaleLimit());
    EXPECT_EQ(1.0f, taken.scale());
    if (c.pw == 0) {
      EXPECT_EQ(-1.0f, taken.activity(ProbeFeature(1, 1), 0.0f));
    }
    if (!(c.step > 1.0f)) {
      EXPECT_FALSE(taken.nextScale());
    }
  }
  // A section past the image is the section copy's to refuse (its area, a
  // product beyond int64 for a region across the int32 range, was formed
  // first).
  EXPECT_EQ("ert_RangeError void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA ): section "
            "of 4294967295 x 4294967295 pixels does not fit an image",
            errorOf([&] { s.assign(image, ets_IntRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)); }));
  // A step changed after assign ends the walk instead of repeating a scale.
  s.scaleStepE = 1.0f;
  EXPECT_FALSE(s.nextScale());
  s.scaleStepE = NAN;
  EXPECT_FALSE(s.nextScale());
  EXPECT_EQ(1.0f, s.scale());
}

TEST_F(SatScannerTest, ScaleSchedule) {
  const eim_ByteImage image = vpf_test::noiseImage(100, 80, 3);
  struct Case {
    float max, limit;
  } kLimits[] = {{6.0f, 3.2f}, {2.0f, 2.0f}, {-1.0f, 3.2f}};
  for (const Case& c : kLimits) {
    vpf_SatScanner s = scannerOf(24, 1.0f, c.max);
    s.assign(image, ets_IntRect());
    EXPECT_EQ(c.limit, s.scaleLimit()) << c.max;
  }
  vpf_SatScanner s = scannerOf(24);
  s.assign(image, ets_IntRect());
  EXPECT_TRUE(s.goToScale(1.0f));  // no rebuild
  EXPECT_TRUE(s.goToScale(1.5f));
  EXPECT_EQ(err("void goToScale( float scaleA ) const:\nscaleA < scaleE: This function can only handle increasing "
                "scales"),
            errorOf([&] { s.goToScale(1.25f); }));
  EXPECT_FALSE(s.goToScale(3.25f));
  EXPECT_FALSE(s.goToScale(NAN));
  EXPECT_EQ(1.5f, s.scale());
  // A first scale the image no longer covers, without a border on the
  // sides: the work image has rows but no column, and no position.
  vpf_SatScanner far = scannerOf(24, 200.0f, -1.0f);
  far.borderHeightE = 3;
  far.assign(image, ets_IntRect());
  EXPECT_EQ(0, far.workWidth());
  EXPECT_EQ(6, far.workHeight());
  // The limit itself: reached by goToScale, never by nextScale.
  vpf_SatScanner two = scannerOf(24, 1.0f, 6.0f, 2.0f);
  two.assign(vpf_test::noiseImage(50, 100, 4), ets_IntRect());
  EXPECT_EQ(2.0f, two.scaleLimit());
  EXPECT_FALSE(two.nextScale());
  EXPECT_TRUE(two.goToScale(2.0f));
  EXPECT_EQ(2.0f, two.scale());
}

TEST_F(SatScannerTest, ActivityHandsTheWindowToTheFeature) {
  vpf_SatScanner s = scannerOf(4);
  s.borderWidthE = 2, s.borderHeightE = 1;
  s.assign(vpf_test::noiseImage(30, 20, 5), ets_IntRect());
  ASSERT_TRUE(s.goTo(3, 5));
  ProbeFeature probe(4, 4);
  EXPECT_EQ(7.0f, s.activity(probe, 0.0f));
  EXPECT_EQ(reinterpret_cast<const uint32*>(s.sat().row(5) + 3), probe.patch);
  EXPECT_EQ(s.workWidth() + 1, probe.width);
  // invDev = A / sqrt(Q A - S^2) from the pixels themselves.
  double sum = 0, sqr = 0;
  for (int32 y = 5; y < 9; ++y) {
    for (int32 x = 3; x < 7; ++x) {
      sum += s.workImage().at(x, y);
      sqr += s.workImage().at(x, y) * s.workImage().at(x, y);
    }
  }
  const float v = static_cast<float>(sqr) * 16.0f - static_cast<float>(sum) * static_cast<float>(sum);
  EXPECT_EQ(static_cast<float>(16.0 / std::sqrt(static_cast<double>(v))), probe.invDev);
  EXPECT_EQ(-1.0f, s.activity(probe, v));  // not above the threshold
  // The border is flat: -1 for any threshold >= 0.
  ASSERT_TRUE(s.goTo(0, 0));
  ProbeFeature flat(1, 1);
  s.patchWidthE = s.patchHeightE = 1;
  EXPECT_EQ(-1.0f, s.activity(flat, 0.0f));
  s.patchWidthE = s.patchHeightE = 4;
  // A feature larger than the room left, an image smaller than the window,
  // released tables: -1, the feature is not called.
  ASSERT_TRUE(s.goTo(s.workWidth() - 4, 0));
  probe.patch = nullptr;
  ProbeFeature wide(5, 4);
  EXPECT_EQ(-1.0f, s.activity(wide, 0.0f));
  vpf_SatScanner small = scannerOf(24);
  small.assign(vpf_test::noiseImage(12, 40, 6), ets_IntRect());
  EXPECT_FALSE(small.goTo(0, 0));
  EXPECT_EQ(-1.0f, small.activity(probe, 0.0f));
  // A window made negative after assign: its sums were read 2^31 cells
  // before it (the feature's own size passed the fit test).
  ASSERT_TRUE(s.goTo(3, 5));
  s.patchWidthE = INT32_MIN;
  EXPECT_EQ(-1.0f, s.activity(probe, 0.0f));
  s.patchWidthE = 4;
  s.uninit();
  EXPECT_EQ(-1.0f, s.activity(probe, 0.0f));
  EXPECT_EQ(nullptr, probe.patch);
  eim_ByteImage patch;
  s.patch(patch);
  EXPECT_EQ(16, patch.size());
  EXPECT_EQ(0, patch.max());
}

// A compact cascade that notes the scale of every window it scores.
class NotingCascade : public vpf_CompactRectFeature {
 public:
  explicit NotingCascade(const vpf_CompactRectFeature& featureA) : vpf_CompactRectFeature(featureA) {}
  float activity(const uint32* iPatchA, int32 iWidthA, float invDevA) const override {
    seen.push_back(invDevA);
    return vpf_CompactRectFeature::activity(iPatchA, iWidthA, invDevA);
  }
  mutable std::vector<float> seen;
};

uint32 floatBits(float valueA) {
  uint32 bits = 0;
  std::memcpy(&bits, &valueA, sizeof bits);
  return bits;
}

// Runs of neighbouring windows along the rows, as the detectors walk
// them, give each window's single answer bit for bit: the contrast gate
// (flat windows, a threshold equal to a window's own value, sums beyond
// 2^24 and squared sums beyond 2^31), the scale handed to the feature (a
// table of another row width takes the feature's own evaluation) and the
// prepared cascade's score, up to the row's end.
TEST_F(SatScannerTest, WindowRunsMatchSingleWindows) {
  const struct {
    int32 width, height, patch, brightFrom;
  } cases[] = {{40, 30, 4, 0}, {70, 50, 24, 0}, {230, 200, 190, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    eim_ByteImage image = vpf_test::noiseImage(c.width, c.height, 9);
    for (int32 i = 0; i < image.size(); ++i) {
      if (c.brightFrom > 0) image.data[i] = static_cast<uint8>(c.brightFrom + (image.data[i] & 15));
    }
    // A flat block: windows inside it have no variance at all (the
    // bright image keeps its squared sums above 2^31 instead).
    for (int32 y = 2; c.brightFrom == 0 && y < 2 + c.patch + 3; ++y) {
      for (int32 x = 1; x < 1 + c.patch + 9; ++x) image.data[y * c.width + x] = 77;
    }
    vpf_SatScanner s = scannerOf(c.patch, 1.0f, 1.0f);
    s.assign(image, ets_IntRect());
    // One stage that every window passing the gate passes; at most 24 x 24
    // (a smaller feature than the window reads its own corner).
    const int32 featurePatch = std::min(c.patch, 24);
    vpf_RectFeature corner = vpf_test::cornerFeature(featurePatch, featurePatch, 10.0f);
    corner.rejArrE = vpf_test::floats(1);
    const NotingCascade cascade{vpf_CompactRectFeature(corner)};
    const int32 row = s.sat().widthE;
    const vpf_CompactRectFeature::Prepared prepared(cascade, row), otherRow(cascade, row + 1);
    // The gate's own value at window (3, 4): a threshold it does not pass.
    auto sum = [&](const eim_IntImage& tA) {
      return static_cast<uint32>(tA.row(4)[3]) - static_cast<uint32>(tA.row(4)[3 + c.patch]) -
             static_cast<uint32>(tA.row(4 + c.patch)[3]) + static_cast<uint32>(tA.row(4 + c.patch)[3 + c.patch]);
    };
    const float area = static_cast<float>(c.patch * c.patch);
    const float sf = static_cast<float>(sum(s.sat()));
    const float own = static_cast<float>(sum(s.sqrSat())) * area - sf * sf;
    if (c.brightFrom > 0) {
      ASSERT_GE(sum(s.sqrSat()), 1u << 31);
    }
    for (float minVar : {-1.0f, 0.0f, 1e4f, own}) {
      int32 passed = 0, failed = 0;
      s.resetPosition();
      do {
        float acts[8], otherActs[8];
        const int32 n = s.activityRun(prepared, minVar, acts);
        cascade.seen.clear();
        ASSERT_EQ(n, s.activityRun(otherRow, minVar, otherActs));
        const std::vector<float> runSeen = cascade.seen;
        cascade.seen.clear();
        for (int32 j = 0; j < n; ++j) {
          if (j > 0) {
            ASSERT_TRUE(s.nextPosition(1));
          }
          ASSERT_EQ(floatBits(s.activity(prepared, minVar)), floatBits(acts[j])) << s.x() << " " << s.y();
          ASSERT_EQ(floatBits(s.activity(otherRow, minVar)), floatBits(otherActs[j])) << s.x() << " " << s.y();
          (acts[j] == -1.0f ? failed : passed) += 1;
        }
        ASSERT_EQ(cascade.seen.size(), runSeen.size()) << s.x() << " " << s.y();
        for (size_t k = 0; k < runSeen.size(); ++k) ASSERT_EQ(floatBits(cascade.seen[k]), floatBits(runSeen[k]));
      } while (s.nextPosition(1));
      EXPECT_GT(passed, 0) << minVar;
      // Flat windows fail any threshold from 0 on, window (3, 4) its own.
      if (minVar == own || (minVar >= 0.0f && c.brightFrom == 0)) {
        EXPECT_GT(failed, 0) << minVar;
      }
    }
  }
}

TEST_F(SatScannerTest, WalkGoToAndRegions) {
  vpf_SatScanner s = scannerOf(5);
  s.borderWidthE = 3, s.borderHeightE = 2;
  s.assign(vpf_test::noiseImage(21, 17, 7), ets_IntRect());  // work image 26 x 20
  ASSERT_EQ(26, s.workWidth());
  ASSERT_EQ(20, s.workHeight());
  // Step 1 visits x = 0 ... 26 - 5 - 1 in each row, rows 0 ... 20 - 5 - 1.
  int32 count = 1, lastX = 0, lastY = 0;
  while (s.nextPosition(1)) ++count, lastX = std::max(lastX, s.x()), lastY = s.y();
  EXPECT_EQ(21 * 15, count);
  EXPECT_EQ(20, lastX);
  EXPECT_EQ(14, lastY);
  EXPECT_FALSE(s.nextPosition(0));
  EXPECT_EQ(14, s.y());

  struct Case {
    int32 x, y;
    bool ok;
  } kGoTo[] = {{21, 0, true}, {22, 0, false}, {0, 15, false}, {0, 14, true}, {-1, 0, false}, {0, -1, false}};
  for (const Case& c : kGoTo) EXPECT_EQ(c.ok, s.goTo(c.x, c.y)) << c.x << " " << c.y;
  // Image positions: (x / scale, y / scale) rounded halves to even, plus the border.
  EXPECT_TRUE(s.goTo(ets_Float3DVec(4.5f, 5.5f, 1.0f)));
  EXPECT_EQ(3 + 4, s.x());
  EXPECT_EQ(2 + 6, s.y());
  int32 x = 0, y = 0;
  // Kept as signed 16-bit values: 1e9 wraps to -13824, 40000 to -25536.
  s.tablePosition(ets_Float2DVec(1e9f, 40000.0f), x, y);
  EXPECT_EQ(-13824 + 3, x);
  EXPECT_EQ(-25536 + 2, y);
  EXPECT_TRUE(s.goTo(ets_Float3DVec(65540.0f, 5.5f, 1.0f)));
  EXPECT_EQ(3 + 4, s.x());
  EXPECT_EQ(2 + 6, s.y());
  EXPECT_EQ(8 * 26 + 7, s.regionIndex(ets_Float2DVec(4.5f, 5.5f)));

  const std::string subRegion =
      err("void vpf_SatScanner::goTo( int32 xA, int32 yA ) const:\nThis function may not be used when a (sub-) scan "
          "region was specified");
  s.setScanRegion(ets_IntRect(-4, 3, 12, 99));
  EXPECT_TRUE(s.scanRegion() == ets_IntRect(0, 3, 12, 20));
  EXPECT_EQ(0, s.x());
  EXPECT_EQ(3, s.y());
  EXPECT_EQ(subRegion, errorOf([&] { s.goTo(1, 1); }));
  EXPECT_EQ(subRegion, errorOf([&] { s.goTo(ets_Float3DVec(1.0f, 1.0f, 1.0f)); }));
  EXPECT_EQ((5 - 3) * 12 + 7, s.regionIndex(ets_Float2DVec(4.0f, 3.0f)));
  // Around index 5 * 26 + 10: 3 >> 1 columns before it, 3 + 5 - 1 from it.
  s.setScanRegion(5 * 26 + 10, 3, 4);
  EXPECT_TRUE(s.scanRegion() == ets_IntRect(9, 3, 17, 13));
  s.setScanRegion(1 * 26 + 24, 6, 2);
  EXPECT_TRUE(s.scanRegion() == ets_IntRect(21, 0, 26, 7));
  ASSERT_TRUE(s.goToScale(1.5f));  // a new scale drops the region
  EXPECT_TRUE(s.goTo(0, 0));

  vpf_SatScanner unassigned;
  EXPECT_NE(std::string::npos, errorOf([&] { unassigned.setScanRegion(5, 2, 2); }).find("assign an image first"));
  ebs_IntArr pos;
  ebs_FloatArr act = vpf_test::floats(2);
  pos.size(2);
  EXPECT_NE(std::string::npos,
            errorOf([&] { unassigned.suppressOverlaps(pos, act, 0.5f); }).find("assign an image first"));
  pos.size(1);  // one position: nothing to split by the work width
  EXPECT_EQ(1, unassigned.suppressOverlaps(pos, act, 0.5f));
}

TEST_F(SatScannerTest, PatchCopiesTheWindow) {
  vpf_SatScanner s = scannerOf(6);
  s.patchHeightE = 3;
  s.assign(vpf_test::noiseImage(40, 30, 8), ets_IntRect(5, 4, 35, 24));
  ASSERT_TRUE(s.goTo(7, 2));
  eim_ByteImage patch;
  s.patch(patch);
  ASSERT_EQ(6, patch.width());
  ASSERT_EQ(3, patch.height());
  for (int32 y = 0; y < 3; ++y) {
    for (int32 x = 0; x < 6; ++x) EXPECT_EQ(s.workImage().at(7 + x, 2 + y), patch.at(x, y));
  }
}

TEST_F(SatScannerTest, SuppressOverlaps) {
  vpf_SatScanner s = scannerOf(24);
  s.assign(vpf_test::noiseImage(200, 100, 9), ets_IntRect());
  const int32 w = s.workWidth();
  auto run = [&](std::initializer_list<int32> xyA, std::initializer_list<float> actA, float overlapA) {
    ebs_IntArr pos;
    pos.size(static_cast<int32>(actA.size()));
    ebs_FloatArr act = vpf_test::floats(static_cast<int32>(actA.size()));
    auto p = xyA.begin();
    int32 i = 0;
    for (float a : actA) {
      pos[i] = p[1] * w + p[0];
      act[i++] = a;
      p += 2;
    }
    const int32 n = s.suppressOverlaps(pos, act, overlapA);
    std::string out;
    for (int32 j = 0; j < n; ++j) out += std::to_string(pos[j] % w) + "," + std::to_string(pos[j] / w) + " ";
    EXPECT_EQ(n, pos.size());
    EXPECT_EQ(n, act.size());
    return out;
  };
  // Overlaps of 12 x 24 = 288 (kept) and 13 x 24 = 312 (removed) with the best.
  EXPECT_EQ("50,10 38,10 ", run({38, 10, 50, 10, 61, 10}, {0.2f, 0.9f, 0.5f}, 0.5f));
  EXPECT_EQ("50,10 38,10 62,10 ", run({62, 10, 50, 10, 38, 10}, {0.2f, 0.9f, 0.5f}, 0.5f));
  // Equal maxima: the first wins; 1.0 keeps everything as given.
  EXPECT_EQ("100,1 1,1 ", run({100, 1, 1, 1, 2, 1}, {0.5f, 0.5f, 0.5f}, 0.5f));
  EXPECT_EQ("100,1 2,1 ", run({100, 1, 2, 1, 1, 1}, {0.5f, 0.5f, 0.5f}, 0.5f));
  EXPECT_EQ("5,5 6,5 7,5 ", run({5, 5, 6, 5, 7, 5}, {0.1f, 0.9f, 0.5f}, 1.0f));
  ebs_IntArr pos;
  pos.size(2);
  ebs_FloatArr act = vpf_test::floats(1);
  EXPECT_NE(std::string::npos, errorOf([&] { s.suppressOverlaps(pos, act, 0.5f); }).find("2 positions but 1"));
  // Nothing is read at an overlap of 1.0; more activities than positions
  // are cut with them.
  EXPECT_EQ(2, s.suppressOverlaps(pos, act, 1.0f));
  pos[0] = 10 * w + 50, pos[1] = 10 * w + 38;
  act = vpf_test::floats(3);
  act[0] = 0.2f, act[1] = 0.9f, act[2] = 5.0f;
  EXPECT_EQ(2, s.suppressOverlaps(pos, act, 0.5f));
  EXPECT_EQ(10 * w + 38, pos[0]);
  EXPECT_EQ(2, act.size());
  EXPECT_EQ(0.9f, act[0]);
  // Arrays that fit their memory keep the entries kept: cut by the plain
  // size rule, which then takes a new block without them, they held other
  // positions and activities.
  ebs_IntArr fitPos;
  fitPos.size(3);
  fitPos[0] = 10 * w + 38, fitPos[1] = 10 * w + 50, fitPos[2] = 10 * w + 61;
  ebs_FloatArr fitAct = vpf_test::floats(3);
  fitAct[0] = 0.2f, fitAct[1] = 0.9f, fitAct[2] = 0.5f;
  fitPos.fitMemory = fitAct.fitMemory = true;
  ASSERT_EQ(2, s.suppressOverlaps(fitPos, fitAct, 0.5f));
  EXPECT_EQ(2, fitPos.size());
  EXPECT_EQ(10 * w + 50, fitPos[0]);
  EXPECT_EQ(10 * w + 38, fitPos[1]);
  EXPECT_EQ(0.9f, fitAct[0]);
  EXPECT_EQ(0.2f, fitAct[1]);
}

TEST_F(SatScannerTest, AngDegEstimatesAtTheWindow) {
  vpf_SatScanner s = scannerOf(2);
  s.assign(vpf_test::noiseImage(30, 30, 10), ets_IntRect());
  vpf_RollEstimator e;
  vpf_RectFeature corner;
  corner.setup(2, 2, 256);
  ebs_ShortArr idx(4);
  idx[0] = 0, idx[1] = 1, idx[2] = 3, idx[3] = 4;
  ebs_FloatArr wgt = vpf_test::floats(1), act = vpf_test::floats(256);
  wgt[0] = 1.0f;
  for (int32 i = 0; i < 256; ++i) act[i] = static_cast<float>(i);
  corner.add(1, idx, wgt, act, 0.0f);
  e.featureArrE.size(1);
  e.featureArrE.set(0, corner);
  // The brightest corner of the 2 x 2 window at (4, 6) gives the angle.
  const uint8 p[4] = {s.workImage().at(4, 6), s.workImage().at(5, 6), s.workImage().at(4, 7), s.workImage().at(5, 7)};
  const uint8 order[4] = {p[0], p[1], p[3], p[2]};
  int32 best = 0;
  for (int32 k = 1; k < 4; ++k) best = order[k] > order[best] ? k : best;
  const float mean = static_cast<float>(p[0] + p[1] + p[2] + p[3]) * 0.25f;
  const float e2 = static_cast<float>(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3]) * 0.25f;
  const float invDev = static_cast<float>(1.0 / static_cast<double>(std::sqrt(e2 - mean * mean)));
  float a = 0.0f, direct = 0.0f;
  const float want[4] = {0.0f, 90.0f, -180.0f, -90.0f};
  EXPECT_EQ(want[best], s.angDeg(e, 4, 6, 0.0f, 400.0f, &a));
  EXPECT_EQ(want[best], e.angDeg(reinterpret_cast<const uint32*>(s.sat().row(6) + 4), s.workWidth() + 1, invDev,
                                 0.0f, 400.0f, &direct));
  EXPECT_EQ(direct, a);
  EXPECT_EQ(0, s.x());  // the window position stays
  const std::string head =
      "float vpf_SatScanner::angDeg( const vpf_RollEstimator& estimatorA, int32 xA, int32 yA, float rollMidDegA, float "
      "rollRangeDegA ):\n";
  EXPECT_EQ(err(head + "xA (-1) or yA (3) out of range"), errorOf([&] { s.angDeg(e, -1, 3, 0.0f, 90.0f, nullptr); }));
  EXPECT_EQ(err(head + "xA (28) or yA (0) out of range"), errorOf([&] { s.angDeg(e, 28, 0, 0.0f, 90.0f, nullptr); }));
}

TEST_F(SatScannerTest, StoredFormAndAssignment) {
  vpf_SatScanner s = scannerOf(19, 1.25f, -1.0f, 1.0625f);
  s.borderWidthE = 40, s.borderHeightE = 3;
  EXPECT_EQ("vpf_SatScanner 1.00\npatch width =   19\npatch height =  19\nmin scale =     1.25\nmax scale =     -1\n"
            "scale step =    1.0625\nborder width =  40\nborder height = 3\n",
            formOf(s));
  vpf_SatScanner t;
  t.assign(vpf_test::noiseImage(50, 50, 11), ets_IntRect());
  const int32 width = t.workWidth();
  t = s;  // the parameters only
  EXPECT_EQ(19, t.patchWidthE);
  EXPECT_EQ(40, t.borderWidthE);
  EXPECT_EQ(width, t.workWidth());
  EXPECT_TRUE(t == vpf_SatScanner());
  vpf_SatScanner back;
  vpf_test::readFrom(back, formOf(s));
  EXPECT_EQ(formOf(s), formOf(back));
  EXPECT_EQ(err("ebs_Object& vpf_SatScanner::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vpf_RollEstimator&' into 'vpf_SatScanner&'"),
            errorOf([&] { t = static_cast<const ebs_Object&>(vpf_RollEstimator()); }));
}

}  // namespace
