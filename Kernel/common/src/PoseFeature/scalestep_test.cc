// The bound on the scales of one scan, over every scanner and detector of
// the bit-feature and pose-feature libraries whose scales follow a stored
// step: a step just above 1 (1.0000001, which passes "step above 1") is
// refused before the scan builds a second scale, where it would otherwise
// build millions; a sound step scans the ladder it always did. Likewise the
// positions of one scale: a window of negative size moves nowhere.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <set>
#include <string>

#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/scanner.h"
#include "Kernel/common/src/BitFeature/testing/bf_count_feature.h"
#include "Kernel/common/src/PoseFeature/localscanner.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/scandetector.h"
#include "Kernel/common/src/PoseFeature/scanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::formOf;
using vpf_test::readFrom;

class ScaleStepTest : public vpf_test::PoseFeatureTest {};

// The text form of objectA with the value after "scale step =" replaced.
template <class Object>
void readWithStep(Object& objectA, const char* stepA) {
  std::string text = formOf(objectA);
  const size_t key = text.find("scale step =");
  ASSERT_NE(std::string::npos, key);
  const size_t value = text.find_first_not_of(' ', key + 12);
  text.replace(value, text.find('\n', value) - value, stepA);
  readFrom(objectA, text);
}

// Scales from 1 by stepA while below limitA, in the float products the
// scanners form.
int32 ladder(float stepA, float limitA) {
  int32 n = 0;
  for (float s = 1.0f; s < limitA; s = stepA * s) ++n;
  return n;
}

// The distinct scales of a detector's hits.
template <class Arr>
int32 scalesOf(const Arr& arrA) {
  std::set<float> scales;
  for (int32 i = 0; i < arrA.size(); ++i) scales.insert(arrA[i].z);
  return static_cast<int32>(scales.size());
}
int32 scalesOfInfo(const vde_DetInfoArr& arrA) {
  std::set<float> scales;
  for (int32 i = 0; i < arrA.size(); ++i) scales.insert(arrA[i].uls.z);
  return static_cast<int32>(scales.size());
}

egp_SpatialGraph refGraph() {
  egp_SpatialGraph g;
  g.numberOfNodes(2);
  g.node(0).id = 0;
  g.node(1).id = 1;
  g.node(1).position = ets_Float3DVec(20.0f, 0.0f, 0.0f);
  return g;
}

// The scales a scanner visits from assign on, with the stored step stepA.
template <class Scanner, class Arg>
int32 scannerScales(const char* stepA, const eim_ByteImage& imageA, const Arg& argA) {
  Scanner s;
  readWithStep(s, stepA);
  s.assign(imageA, argA);
  int32 n = 1;
  while (s.nextScale()) ++n;
  return n;
}

// The scales of a bit-feature scan detector's hits; the feature answers
// above 0 everywhere, so every scale has hits.
template <class Detector>
int32 scanDetectorScales(const char* stepA, const eim_ByteImage& imageA, const vbf_Feature& featureA) {
  Detector d;
  d.add(vbf_BitParam(), featureA);
  d.overlapThrE = 1.0f;
  d.scaleStepE = std::stof(stepA);
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  d.process(imageA, uls, act);
  return scalesOf(uls);
}

// The same for a summed-area detector, its step read from its stored form.
template <class Detector>
int32 satDetectorScales(const char* stepA, const eim_ByteImage& imageA) {
  Detector d;
  d.featureE.assign(vpf_test::constantFeature(24, 24, 1.0f));
  d.refGraphE.assign(refGraph());
  d.overlapThrE = 1.0f;
  readWithStep(d, stepA);
  vde_DetInfoArr found;
  d.process(imageA, ets_IntRect(), found);
  return scalesOfInfo(found);
}

TEST_F(ScaleStepTest, AStepJustAbove1IsRefusedBeforeItsScales) {
  // 64 x 48 with a window of 24 (25 with the interpolation column): the
  // limit is 48 / 25 = 1.92, some 5.5 million scales of step 1.0000001.
  const eim_ByteImage image = vpf_test::noiseImage(64, 48, 5);
  const float limit = 48.0f / 25.0f;
  const vbf_test::CountFeature count(24, 24, 1, -1.0f);
  const vbf_BitParam bits;
  // Each row scans with the given stored step and returns the number of
  // scales it visited. The detectors hand their step to their scanner.
  struct Row {
    const char* name;
    const char* refusal;  // the signature of the refusing nextScale
    std::function<int32(const char*)> scan;
  };
  const Row rows[] = {
      {"vbf_Scanner", "bool vbf_Scanner::nextScale() const",
       [&](const char* stepA) { return scannerScales<vbf_Scanner>(stepA, image, bits); }},
      {"vpf_Scanner", "bool vpf_Scanner::nextScale() const",
       [&](const char* stepA) { return scannerScales<vpf_Scanner>(stepA, image, bits); }},
      {"vpf_SatScanner", "bool vpf_SatScanner::nextScale() const",
       [&](const char* stepA) { return scannerScales<vpf_SatScanner>(stepA, image, ets_IntRect(0, 0, 0, 0)); }},
      {"vbf_ScanDetector", "bool vbf_Scanner::nextScale() const",
       [&](const char* stepA) { return scanDetectorScales<vbf_ScanDetector>(stepA, image, count); }},
      {"vpf_ScanDetector", "bool vpf_Scanner::nextScale() const",
       [&](const char* stepA) { return scanDetectorScales<vpf_ScanDetector>(stepA, image, count); }},
      {"vpf_SatDetector", "bool vpf_SatScanner::nextScale() const",
       [&](const char* stepA) { return satDetectorScales<vpf_SatDetector>(stepA, image); }},
      {"vpf_PyramidSatDetector", "bool vpf_SatScanner::nextScale() const",
       [&](const char* stepA) { return satDetectorScales<vpf_PyramidSatDetector>(stepA, image); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(err(std::string(row.refusal) + ":\nscale step 1.00000012 gives more than 1000 scales"),
              errorOf([&] { row.scan("1.0000001"); }));
    EXPECT_EQ(ladder(1.1f, limit), row.scan("1.1"));
    // A step of 1.0005 makes 1306 scales up to 1.92 and is refused; 1.001
    // makes 653 and scans them all.
    EXPECT_NE(std::string::npos, errorOf([&] { row.scan("1.0005"); }).find("gives more than 1000 scales"));
    EXPECT_EQ(ladder(1.001f, limit), row.scan("1.001"));
  }
}

// A window whose size became negative after assign (a public size, or the
// local scanner's stored one, which its assign takes as it is) fits
// nowhere: the walk ends at the first position and no jump lands. Its
// bounds, the region's end less the window, lay up to 2^31 columns past
// the image: the walk visited every one of them in each row, and a jump
// there said it had moved.
TEST_F(ScaleStepTest, AWindowOfNegativeSizeWalksNowhere) {
  const eim_ByteImage image = vpf_test::noiseImage(30, 20, 6);
  const vbf_BitParam bits;
  // Each row assigns image with a 4 x 4 window, makes the window's width
  // (or height) -2^31 and answers whether a step of 1 moved and whether a
  // jump 1000 pixels along that side landed.
  struct Row {
    const char* name;
    std::function<std::pair<bool, bool>(bool)> moves;
  };
  auto shrink = [](auto& scannerA, bool widthA) { (widthA ? scannerA.patchWidthE : scannerA.patchHeightE) = INT32_MIN; };
  auto moves = [](const auto& scannerA, bool widthA, auto stepA) {
    const bool stepped = stepA(scannerA);
    return std::make_pair(stepped, scannerA.goTo(widthA ? 1000 : 0, widthA ? 0 : 1000));
  };
  const Row rows[] = {
      {"vbf_Scanner",
       [&](bool widthA) {
         vbf_Scanner s;
         s.patchWidthE = s.patchHeightE = 4;
         s.assign(image, bits);
         shrink(s, widthA);
         return moves(s, widthA, [](const vbf_Scanner& sA) { return sA.advance(1); });
       }},
      {"vpf_Scanner",
       [&](bool widthA) {
         vpf_Scanner s;
         s.patchWidthE = s.patchHeightE = 4;
         s.assign(image, bits);
         shrink(s, widthA);
         return moves(s, widthA, [](const vpf_Scanner& sA) { return sA.nextPosition(1); });
       }},
      {"vpf_SatScanner",
       [&](bool widthA) {
         vpf_SatScanner s;
         s.patchWidthE = s.patchHeightE = 4;
         s.assign(image, ets_IntRect());
         shrink(s, widthA);
         // The image-position jump too: 1000 pixels at scale 1.
         EXPECT_FALSE(s.goTo(ets_Float3DVec(widthA ? 1000.0f : 0.0f, widthA ? 0.0f : 1000.0f, 1.0f)));
         return moves(s, widthA, [](const vpf_SatScanner& sA) { return sA.nextPosition(1); });
       }},
      {"vpf_LocalScanner, stored",
       [&](bool widthA) {
         vpf_LocalScanner stored;
         stored.patchWidthE = stored.patchHeightE = 4;
         shrink(stored, widthA);
         vpf_LocalScanner s;
         readFrom(s, formOf(stored));
         s.assign(image);
         return moves(s, widthA, [](const vpf_LocalScanner& sA) { return sA.next(1); });
       }},
  };
  for (const Row& row : rows) {
    for (bool width : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (width ? ", width" : ", height"));
      const std::pair<bool, bool> moved = row.moves(width);
      EXPECT_FALSE(moved.first) << "stepped";
      EXPECT_FALSE(moved.second) << "jumped";
    }
  }
}

}  // namespace
