// The precision detector: its settings, stored form, preparation and what
// it refuses, the graph of a detection, the merging of hits, and whole scans
// of generated colour images with a hand-built square detector, with and
// without pre channels and with an object to avoid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/anglemap.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/precisiondetector.h"
#include "Kernel/common/src/ColorCascade/testing/cc_test_util.h"
#include "Kernel/common/src/DetectionFramework/pose.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;
using vcf_test::constantFeature;

class PrecisionDetectorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

// A detector of the constant feature (8 x 8, trans dev 1: step 2).
vcf_PrecisionDetector constantDetector(float actA) {
  vcf_QuadFeature f = constantFeature({{actA}}, {0.0f});
  f.specsE.rollDevE = 30.0f;
  f.specsE.transDevE = 1.0f;
  f.specsE.colorFormatE = vcf_YUV0;
  vcf_PrecisionDetector d;
  d.patchSizeE = vcf_PatchSize(8, 8);
  d.mainChannelsE.featureListE.pushBack(f);
  d.refDistanceE = 8.0f;
  d.minDistanceE = 8.0f;
  d.maxDistanceE = 9.0f;  // the single scale 1
  d.scaleStepE = 1.5f;
  d.outlierRollDevE = 180.0f;
  d.outlierLogScaleDevE = 10.0f;
  d.outlierCenterDevE = 10.0f;
  return d;
}

eim_SegmLCByteImage noise(int32 wA, int32 hA, uint32 seedA) {
  eim_SegmLCByteImage image(wA, hA, 0, false);
  for (int32 i = 0; i < wA * hA; ++i) {
    seedA = seedA * 1664525u + 1013904223u;
    image.yImage().data[i] = static_cast<uint8>(seedA >> 28);
    image.uvImage().data[i] = ebs_UV(128, 128);
  }
  return image;
}

TEST_F(PrecisionDetectorTest, DefaultsAndStoredForm) {
  vcf_PrecisionDetector d;
  std::string text = formOf(d);
  auto line = [](std::string keyA, const std::string& valueA) {
    keyA.resize(30, ' ');
    return "\n" + keyA + valueA;
  };
  EXPECT_EQ(0u, text.find("vcf_PrecisionDetector 1.01" + line("patch size =", "vcf_PatchSize 1.00\n")));
  for (const std::string& expected :
       {line("min distance =", "15\n"), line("max distance =", "1e+20\n"), line("min roll =", "-45\n"),
        line("max roll =", "45\n"), line("split size =", "65000\n"), line("max objects =", "-1\n"),
        line("detections per object =", "210\n"), line("ref graph =", "ebs_ObjectRef to NULL"),
        line("pan map =", "ebs_ObjectRef to NULL")}) {
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  }
  vcf_PrecisionDetector filled = constantDetector(1.0f);
  filled.panMapE.assign(vcf_AngleMap());
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    filled.writeToByteArr(bytes, type);
    vcf_PrecisionDetector back;
    back.readFromByteArr(bytes, type);
    EXPECT_EQ(formOf(filled, type), formOf(back, type));
  }
  // A 1.00 text without the last two keys keeps the target's values; the
  // compact patch size reads in place of the tagged one.
  std::string old = text.substr(0, text.find("max objects ="));
  old.replace(old.find("1.01"), 4, "1.00");
  const std::string tagged = "vcf_PatchSize 1.00\nwidth =  0\nheight = 0";
  ASSERT_NE(std::string::npos, old.find(tagged));
  old.replace(old.find(tagged), tagged.size(), "( 24, 20 )");
  vcf_PrecisionDetector target;
  target.maxObjectsE = 3.0f;
  target.detectionsPerObjectE = 7.0f;
  target.readFromString(old.c_str());
  EXPECT_EQ(3.0f, target.maxObjectsE);
  EXPECT_EQ(7.0f, target.detectionsPerObjectE);
  EXPECT_EQ(24, target.patchWidth());
  EXPECT_EQ(20, target.patchHeight());
  // References are read as stored, whatever they hold, and written back as
  // they were; their users refuse an object of another class.
  for (const char* key : {"ref graph =", "pan map =", "tilt map ="}) {
    SCOPED_TRACE(key);
    std::string wrong = text;
    const std::string empty = line(key, "ebs_ObjectRef to NULL");
    ASSERT_NE(std::string::npos, wrong.find(empty));
    wrong.replace(wrong.find(empty), empty.size(), line(key, "ebs_ObjectRef to " + formOf(vcf_Specs())));
    vcf_PrecisionDetector odd, again;
    odd.readFromString(wrong.c_str());
    const std::string written = formOf(odd);
    EXPECT_NE(std::string::npos, written.find(line(key, "ebs_ObjectRef to vcf_Specs")));
    again.readFromString(written.c_str());
    EXPECT_EQ(written, formOf(again));
  }
  {
    std::string wrong = text;
    const std::string empty = line("ref graph =", "ebs_ObjectRef to NULL");
    wrong.replace(wrong.find(empty), empty.size(), line("ref graph =", "ebs_ObjectRef to " + formOf(vcf_Specs())));
    vcf_PrecisionDetector odd;
    odd.readFromString(wrong.c_str());
    EXPECT_NE(std::string::npos, errorOf([&] { odd.refGraph(); }).find("holds a vcf_Specs"));
  }
  EXPECT_TRUE(d.operator==(filled));
  EXPECT_NE("(no error)", errorOf([&] { d = vcf_Specs(); }));
}

TEST_F(PrecisionDetectorTest, SettersAndPreparation) {
  vcf_PrecisionDetector d = constantDetector(1.0f);
  d.init();
  ASSERT_TRUE(d.prepared());
  d.setRange(8.05f, 9.0f);
  EXPECT_TRUE(d.prepared());
  d.setRange(8.2f, 9.0f);
  EXPECT_FALSE(d.prepared());
  EXPECT_EQ(8.2f, d.minDistanceE);
  d.init();
  EXPECT_TRUE(d.setRollRange(-45.05f, 90.0f));
  EXPECT_TRUE(d.prepared());
  d.setRollRange(-30.0f, 60.0f);
  EXPECT_EQ(30.0f, d.maxRollE);
  EXPECT_FALSE(d.prepared());
  d.setSensitivity(2.5f);
  EXPECT_EQ(2, d.externalSensitivityE);
  d.setSensitivity(3.5f);
  EXPECT_EQ(4, d.externalSensitivityE);
  d.setSensitivity(NAN);
  EXPECT_EQ(0, d.externalSensitivityE);
  d.setMaxObjects(NAN);
  EXPECT_EQ(-1.0f, d.maxObjectsE);
  // A stored NaN is replaced by the setters (they kept it for good while
  // reporting success); a NaN given changes nothing.
  vcf_PrecisionDetector held = constantDetector(1.0f);
  held.minDistanceE = held.minRollE = held.maxObjectsE = NAN;
  held.setRange(8.0f, 9.0f);
  EXPECT_TRUE(held.setRollRange(-30.0f, 60.0f));
  EXPECT_TRUE(held.setMaxObjects(3.0f));
  EXPECT_EQ(8.0f, held.minDistanceE);
  EXPECT_EQ(-30.0f, held.minRollE);
  EXPECT_EQ(30.0f, held.maxRollE);
  EXPECT_EQ(3.0f, held.maxObjectsE);
  held.setRange(NAN, 9.0f);
  EXPECT_EQ(8.0f, held.minDistanceE);
  EXPECT_FALSE(d.addObject(vcf_Specs()));
  EXPECT_TRUE(d.addObject(ets_IntRect(0, 0, 4, 4)));

  struct Scales {
    float ref, lo, hi, minScale, maxScale;
  } scales[] = {{10, 40, 300, 4, 30},          {10, 1, 1.5f, 0.2f, 0.2f}, {10, 300, 40, 4, 4},
                {0, 15, 1e20f, INFINITY, INFINITY}, {-1, -10, -300, 10, 300}};
  for (const Scales& c : scales) {
    vcf_PrecisionDetector s = constantDetector(1.0f);
    s.refDistanceE = c.ref;
    s.minDistanceE = c.lo;
    s.maxDistanceE = c.hi;
    s.init();
    EXPECT_EQ(c.minScale, s.minScale());
    EXPECT_EQ(c.maxScale, s.maxScale());
  }
  // Sensitivities: -2 in total asks 3 hits, the cascades keep all their
  // stages (also a cascade stored with fewer active, and one that an earlier
  // positive sensitivity had cut); +1 drops a stage of every fine cascade.
  struct Sensitivity {
    int32 internal, external, storedActive, earlierExternal, minHits, activeStages;
  } sensitivities[] = {
      {1, -3, 2, -3, 3, 2}, {4, -3, 2, -3, 1, 1}, {1, -1, 1, -1, 1, 2}, {0, 0, 2, 1, 1, 2}, {0, -2, 2, 1, 3, 2},
  };
  for (const Sensitivity& c : sensitivities) {
    SCOPED_TRACE(testing::Message() << c.internal << " " << c.external << " " << c.storedActive << " "
                                    << c.earlierExternal);
    vcf_PrecisionDetector h = constantDetector(1.0f);
    vcf_QuadFeature two = constantFeature({{1.0f}, {1.0f}}, {0.0f, 0.0f});
    two.specsE.rollDevE = 30.0f;
    two.specsE.transDevE = 1.0f;
    two.activeStages(c.storedActive);
    h.mainChannelsE.featureListE.free();
    h.mainChannelsE.featureListE.pushBack(two);
    h.internalSensitivityE = c.internal;
    h.setSensitivity(static_cast<float>(c.earlierExternal));
    h.init();
    h.setSensitivity(static_cast<float>(c.external));
    h.init();
    EXPECT_EQ(c.minHits, h.minHits());
    ASSERT_EQ(1, h.mainChannelsE.activeChannels());
    EXPECT_EQ(c.activeStages, h.mainChannelsE.activeChannel(0).activeStages());
  }
}

TEST_F(PrecisionDetectorTest, InitRefusesWhatTheScanCannotRun) {
  struct Case {
    const char* name;
    void (*spoil)(vcf_PrecisionDetector&);
  } cases[] = {
      {"patch 0", [](vcf_PrecisionDetector& dA) { dA.patchSizeE = vcf_PatchSize(0, 8); }},
      {"patch area", [](vcf_PrecisionDetector& dA) { dA.patchSizeE = vcf_PatchSize(258, 257); }},
      {"negative border", [](vcf_PrecisionDetector& dA) { dA.borderHeightE = -1; }},
      // Tiles of some 20000 x 20000 pixels and their integral images.
      {"border 10000", [](vcf_PrecisionDetector& dA) { dA.borderWidthE = 10000; }},
      {"border height 1025", [](vcf_PrecisionDetector& dA) { dA.borderHeightE = 1025; }},
      {"scale step 1", [](vcf_PrecisionDetector& dA) { dA.scaleStepE = 1.0f; }},
      {"scale step NaN", [](vcf_PrecisionDetector& dA) { dA.scaleStepE = NAN; }},
      {"split size 0", [](vcf_PrecisionDetector& dA) { dA.splitSizeE = 0; }},
      {"downscale exp 31", [](vcf_PrecisionDetector& dA) { dA.downscaleExpE = 31; }},
      {"patch mismatch", [](vcf_PrecisionDetector& dA) { dA.patchSizeE = vcf_PatchSize(8, 7); }},
      {"coarse step 0",
       [](vcf_PrecisionDetector& dA) {
         static_cast<vcf_QuadFeature&>(dA.mainChannelsE.featureListE.object(0)).specsE.transDevE = 0.25f;
       }},
      {"turned non-square channel",
       [](vcf_PrecisionDetector& dA) {
         vcf_QuadFeature& f = static_cast<vcf_QuadFeature&>(dA.mainChannelsE.featureListE.object(0));
         f.patchHeightE = 6;
         f.specsE.rollDevE = 180.0f;
         dA.patchSizeE = vcf_PatchSize(8, 6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vcf_PrecisionDetector d = constantDetector(1.0f);
    c.spoil(d);
    EXPECT_NE("(no error)", errorOf([&] { d.init(); }));
    EXPECT_FALSE(d.prepared());
  }
  // The settings are public: written after a first run, while prepared, the
  // scan refuses them too (it ran them: windows past the tile, tiles of
  // gigabytes, billions of tiles).
  const eim_SegmLCByteImage image = noise(12, 12, 3);
  for (const Case& c : cases) {
    // (Without a new init no channel is turned: the one channel has the
    // window's new size and scans safely.)
    if (std::string(c.name) == "turned non-square channel") continue;
    SCOPED_TRACE(c.name);
    vcf_PrecisionDetector d = constantDetector(1.0f);
    vde_DetInfoArr out;
    ASSERT_EQ(1, d.process(image, ets_IntRect(), out));
    ASSERT_TRUE(d.prepared());
    c.spoil(d);
    EXPECT_NE("(no error)", errorOf([&] { d.process(image, ets_IntRect(), out); }));
  }
  vcf_PrecisionDetector d = constantDetector(1.0f);
  d.patchSizeE = vcf_PatchSize(8, 7);
  EXPECT_EQ("ert_Error void vcf_PrecisionDetector::init() const:\npatch size mismatch", errorOf([&] { d.init(); }));
}

TEST_F(PrecisionDetectorTest, GraphOfADetection) {
  vcf_PrecisionDetector d = constantDetector(1.0f);
  egp_SpatialGraph graph;
  EXPECT_NE("(no error)", errorOf([&] { d.refGraph(); }));
  EXPECT_NE("(no error)", errorOf([&] { d.createGraph(vde_DetInfo(), graph); }));
  egp_SpatialGraph ref;
  ref.numberOfNodes(2);
  ref.node(0).position = ets_Float3DVec(4, 4, 0);  // the window centre
  ref.node(1).position = ets_Float3DVec(6, 4, 0);
  d.refGraphE.assign(ref);
  vde_DetInfo info(ets_Float3DVec(10, 20, 2), 0.5f, 0.0f, 0.0f, 90.0f, 0, 1);
  float conf = 0.0f;
  ASSERT_TRUE(d.createGraph(info, eim_ByteImage(), graph, &conf));
  EXPECT_EQ(0.5f, conf);
  EXPECT_FLOAT_EQ(18.0f, graph.node(0).position.x);
  EXPECT_FLOAT_EQ(28.0f, graph.node(0).position.y);
  // Node 1 lies 2 to the right of the centre; rolled by 90 and scaled by 2
  // it lies 4 from it along y.
  EXPECT_NEAR(0.0f, std::fabs(graph.node(1).position.x - 18.0f), 1e-4f);
  EXPECT_NEAR(4.0f, std::fabs(graph.node(1).position.y - 28.0f), 1e-4f);
  ets_Float3DMat pose = vde_poseMat(ets_Float3DVec(0, 0, 90), vde_EULER_CONVENTION_0);
  EXPECT_TRUE(pose == graph.principalMat);
}

TEST_F(PrecisionDetectorTest, Merging) {
  vcf_PrecisionDetector d = constantDetector(1.0f);
  d.overlapThrE = 0.5f;
  d.init();
  vde_DetInfoArr hits, out;
  // Two clusters seeded by 5 and 7: the one of 7 first; max objects 1 keeps it.
  hits.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 5000.0f, 0, 0, 0, 0, 1));
  hits.pushBack(vde_DetInfo(ets_Float3DVec(100, 0, 1), 7000.0f, 0, 0, 0, 1, 1));
  d.merge(hits, out, -1);
  ASSERT_EQ(2, out.size());
  EXPECT_EQ(100.0f, out[0].uls.x);
  EXPECT_FLOAT_EQ(static_cast<float>(std::tanh(0.35)), out[0].act);
  EXPECT_EQ(1, out[0].gdx);
  d.merge(hits, out, 1);
  ASSERT_EQ(1, out.size());
  EXPECT_EQ(100.0f, out[0].uls.x);
  // A merged activity of 10000 maps to tanh(0.5).
  vde_DetInfoArr pair;
  pair.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 6000.0f, 0, 0, 175.0f, 2, 1));
  pair.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 4000.0f, 0, 0, -155.0f, 2, 2));
  d.merge(pair, out, -1);
  ASSERT_EQ(1, out.size());
  EXPECT_NEAR(0.4621f, out[0].act, 1e-4f);
  EXPECT_EQ(3, out[0].hit);
  // 175 and -155 lie 30 apart across the wrap: 175 + 0.4 * 30 = 187 -> -173.
  EXPECT_FLOAT_EQ(-173.0f, out[0].roll);

  // A hit at 170 beside the reference at -170 lies at d = -20: weights 1
  // and 3 give -175.
  vde_DetInfoArr across;
  across.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 1.0f, 0, 0, 170.0f, 0, 1));
  across.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 3.0f, 0, 0, -170.0f, 0, 1));
  ebs_IntArr both;
  both.pushBack(0);
  both.pushBack(1);
  EXPECT_FLOAT_EQ(-175.0f, d.weightedAverage(across, both, 0, 2).roll);
  // A roll of 3e9 comes back by turns of 360, which round there: -64 (the
  // exact remainder would be 120).
  vde_DetInfoArr far;
  far.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 1.0f, 0, 0, 3e9f, 0, 1));
  EXPECT_EQ(-64.0f, d.weightedAverage(far, both, 0, 1).roll);

  // Sensitivity -2: clusters of fewer than 3 hits go, the fallback remains.
  d.setSensitivity(-2.0f);
  d.init();
  d.merge(pair, out, -1);
  ASSERT_EQ(1, out.size());
  EXPECT_EQ(-1.0f, out[0].act);

  // Weights of 0 average the members equally instead of collapsing to 0.
  ebs_IntArr order;
  order.pushBack(0);
  order.pushBack(1);
  // Hits at x 10 and 14 (scale 2, tilt 4 and 8) of activities act0A, act1A.
  auto twoHits = [](float act0A, float act1A) {
    vde_DetInfoArr hitsA;
    hitsA.pushBack(vde_DetInfo(ets_Float3DVec(10, 20, 2), act0A, 4, 0, 0, 0, 1));
    hitsA.pushBack(vde_DetInfo(ets_Float3DVec(14, 20, 2), act1A, 8, 0, 0, 0, 1));
    return hitsA;
  };
  vde_DetInfoArr zero = twoHits(0.0f, 0.0f);
  vde_DetInfo avg = d.weightedAverage(zero, order, 0, 2);
  EXPECT_FLOAT_EQ(12.0f, avg.uls.x);
  EXPECT_FLOAT_EQ(2.0f, avg.uls.z);
  EXPECT_FLOAT_EQ(6.0f, avg.tilt);
  EXPECT_NE("(no error)", errorOf([&] { d.weightedAverage(zero, order, 1, 2); }));

  // Weights near the float range overflowed the weighted sums (the
  // detection came back NaN): weights 2e38 and 2e38 average as 1 and 1,
  // an infinite weight (a summed confidence past the range) outweighs the
  // finite one. The summed activity of finite ones is held to the float
  // range (it came back infinite).
  struct Heavy {
    float act0, act1;
    float x, tilt, act;
  } heavy[] = {
      {2e38f, 2e38f, 12.0f, 6.0f, FLT_MAX},
      {3e38f, 1e38f, 11.0f, 5.0f, FLT_MAX},
      {-3e38f, -1e38f, 12.0f, 6.0f, -FLT_MAX},
      {std::numeric_limits<float>::infinity(), 3e38f, 10.0f, 4.0f, std::numeric_limits<float>::infinity()},
  };
  for (const Heavy& c : heavy) {
    SCOPED_TRACE(c.act1);
    vde_DetInfo a = d.weightedAverage(twoHits(c.act0, c.act1), order, 0, 2);
    EXPECT_FLOAT_EQ(c.x, a.uls.x);
    EXPECT_FLOAT_EQ(20.0f, a.uls.y);
    EXPECT_FLOAT_EQ(2.0f, a.uls.z);
    EXPECT_FLOAT_EQ(c.tilt, a.tilt);
    EXPECT_EQ(0.0f, a.roll);
    EXPECT_EQ(c.act, a.act);
  }
  // Negative outlier deviations keep the reference, which lies at no
  // distance from itself: the detection is its window, not (-4, -4) at
  // scale 1 with no hit.
  float vcf_PrecisionDetector::*const devs[] = {&vcf_PrecisionDetector::outlierRollDevE,
                                                 &vcf_PrecisionDetector::outlierLogScaleDevE,
                                                 &vcf_PrecisionDetector::outlierCenterDevE};
  for (float vcf_PrecisionDetector::*dev : devs) {
    vcf_PrecisionDetector o = d;
    o.*dev = -1.0f;
    vde_DetInfo a = o.weightedAverage(twoHits(1.0f, 3.0f), order, 0, 2);
    EXPECT_FLOAT_EQ(14.0f, a.uls.x);
    EXPECT_FLOAT_EQ(2.0f, a.uls.z);
    EXPECT_EQ(1, a.hit);
    EXPECT_EQ(3.0f, a.act);
  }
  // Hit counts at the end of the int32 range are summed without overflow
  // (in a child: the overflow ends the process).
  vde_DetInfoArr many;
  many.pushBack(vde_DetInfo(ets_Float3DVec(10, 20, 2), 1.0f, 0, 0, 0, 0, 0x7fffffff));
  many.pushBack(vde_DetInfo(ets_Float3DVec(10, 20, 2), 1.0f, 0, 0, 0, 0, 0x7fffffff));
  fa_test::expectEachHoldsInChild({
      {"hits INT32_MAX twice", [&] { return d.weightedAverage(many, order, 0, 2).hit == 0x7fffffff; }},
      // A caller's channel numbers near the int32 end: the count per
      // channel number was an array up to the largest (its size overflowed
      // at INT32_MAX, and 2e9 asked for 8 GB).
      {"channels INT32_MAX twice",
       [&] {
         vde_DetInfoArr top = twoHits(1.0f, 3.0f);
         top[0].gdx = top[1].gdx = 0x7fffffff;
         return d.weightedAverage(top, order, 0, 2).gdx == 0x7fffffff;
       }},
      {"channels INT32_MAX and 5, the lower of equal counts",
       [&] {
         vde_DetInfoArr top = twoHits(1.0f, 3.0f);
         top[0].gdx = 0x7fffffff;
         top[1].gdx = 5;
         return d.weightedAverage(top, order, 0, 2).gdx == 5;
       }},
  });
}

// The scan's public steps at the ends of what a caller passes: no tiles
// (a division by 0), a rectangle reaching past the image (the halving read
// past it); in a child, where either ended the process.
TEST_F(PrecisionDetectorTest, ScanStepsAtTheirEnds) {
  const vcf_PrecisionDetector d = constantDetector(1.0f);
  const eim_SegmLCByteImage image = noise(10, 6, 9);
  fa_test::expectEachHoldsInChild({
      {"no tile columns",
       [&] { return errorOf([&] { d.tileRect(ets_IntRect(0, 0, 10, 10), 0, 0, 0, 1, 1.0f); }) != "(no error)"; }},
      {"no tile rows",
       [&] { return errorOf([&] { d.tileRect(ets_IntRect(0, 0, 10, 10), 0, 0, 1, 0, 1.0f); }) != "(no error)"; }},
      {"INT32_MIN tiles",
       [&] {
         return errorOf([&] { d.tileRect(ets_IntRect(0, 0, 10, 10), 0, 0, INT32_MIN, INT32_MIN, 1.0f); }) !=
                "(no error)";
       }},
      {"halving past the image",
       [&] {
         eim_SegmLCByteImage half;
         vcf_PrecisionDetector::halveImage(image, ets_IntRect(6, 2, 40, 30), half);
         eim_SegmLCByteImage inside;
         vcf_PrecisionDetector::halveImage(image, ets_IntRect(6, 2, 10, 6), inside);
         return half.width() == 2 && half.height() == 2 && half.yImage().data[3] == inside.yImage().data[3];
       }},
      {"halving before the image",
       [&] {
         eim_SegmLCByteImage half;
         vcf_PrecisionDetector::halveImage(image, ets_IntRect(INT32_MIN, -4, 4, 4), half);
         return half.width() == 2 && half.height() == 2;
       }},
  });
  // Inside the image and with tiles, as before.
  EXPECT_EQ(ets_IntRect(0, 0, 9, 10), d.tileRect(ets_IntRect(0, 0, 10, 10), 0, 0, 2, 1, 1.0f));
}

// A source whose chrominance lies in the destination's luminance block (a
// view borrowing it, the block kept) halves as its pixels were. Unmended,
// the luminance means overwrote it while still to be read.
TEST_F(PrecisionDetectorTest, HalvesASourceViewingItsDestination) {
  eim_SegmLCByteImage source = noise(4, 4, 3), expected, target = noise(8, 8, 5);
  vcf_PrecisionDetector::halveImage(source, ets_IntRect(0, 0, 4, 4), expected);
  auto& uv = static_cast<ert_TmplArr<ebs_UV>&>(source.uvImage());
  std::memcpy(target.yImage().data, uv.data, 32);
  uv.free();
  uv.data = reinterpret_cast<ebs_UV*>(target.yImage().data);
  uv.sizeE = uv.allocatedSize = 16;
  vcf_PrecisionDetector::halveImage(source, ets_IntRect(0, 0, 4, 4), target);
  uv.data = nullptr;
  uv.sizeE = uv.allocatedSize = 0;
  EXPECT_TRUE(target == expected);
}

TEST_F(PrecisionDetectorTest, ProcessEdges) {
  // A gray image is refused through either byte-image form.
  vcf_PrecisionDetector d = constantDetector(1.0f);
  vde_DetInfoArr out;
  eim_ByteImage gray(20, 20);
  EXPECT_NE(std::string::npos, errorOf([&] { d.process(gray, out); }).find("Color image required"));
  EXPECT_NE(std::string::npos, errorOf([&] { d.process(gray, ets_IntRect(), out); }).find("Color image required"));
  // Subsampled chroma is refused.
  eim_SegmLCByteImage sub(20, 20, 1, false);
  EXPECT_NE("(no error)", errorOf([&] { d.process(sub, ets_IntRect(), out); }));

  // One window fits an 10 x 10 image at the single scale 1: one hit.
  eim_SegmLCByteImage small = noise(10, 10, 5);
  EXPECT_EQ(1, d.process(small, ets_IntRect(50, 50, 60, 60), out));
  EXPECT_EQ(1, out[0].hit);
  EXPECT_LT(0.0f, out[0].act);
  EXPECT_EQ(1.0f, out[0].uls.x);
  EXPECT_EQ(1.0f, out[0].uls.z);
  // Three hits needed: the fallback of the same window with act -1.
  d.setSensitivity(-2.0f);
  EXPECT_EQ(1, d.process(small, ets_IntRect(), out));
  EXPECT_EQ(-1.0f, out[0].act);
  EXPECT_EQ(1.0f, out[0].uls.x);
  // Max objects 0: nothing scanned, the default fallback.
  d.setSensitivity(0.0f);
  d.setMaxObjects(0.0f);
  EXPECT_EQ(1, d.process(small, ets_IntRect(), out));
  EXPECT_EQ(-1.0f, out[0].act);
  EXPECT_EQ(0.0f, out[0].uls.z);
  // A rejecting cascade: the fallback.
  vcf_PrecisionDetector no = constantDetector(-1.0f);
  EXPECT_EQ(1, no.process(small, ets_IntRect(), out));
  EXPECT_EQ(-1.0f, out[0].act);
  // A tile no larger than the window is skipped; no reference distance
  // scans nothing.
  EXPECT_EQ(1, d.process(noise(8, 8, 1), ets_IntRect(), out));
  vcf_PrecisionDetector none = constantDetector(1.0f);
  none.refDistanceE = 0.0f;
  EXPECT_EQ(1, none.process(small, ets_IntRect(), out));
  EXPECT_EQ(-1.0f, out[0].act);
  // A stored border beyond INT32_MAX / 2 (2 x border overflowed in the
  // largest scale): refused with every border above 1024 before the scan,
  // whose bordered tiles of more than INT32_MAX bytes the allocation error
  // refused before that bound.
  vcf_PrecisionDetector wide = constantDetector(1.0f);
  wide.borderWidthE = wide.borderHeightE = 1631876195;
  EXPECT_NE(std::string::npos,
            errorOf([&] { wide.process(small, ets_IntRect(), out); }).find("border 1631876195 x 1631876195 above 1024"));
  // No main channel for the roll range.
  vcf_PrecisionDetector off = constantDetector(1.0f);
  off.setRollRange(100.0f, 10.0f);
  static_cast<vcf_QuadFeature&>(off.mainChannelsE.featureListE.object(0)).specsE.rollDevE = 5.0f;
  EXPECT_NE(std::string::npos, errorOf([&] { off.process(small, ets_IntRect(), out); }).find("no active channels"));
}

// A stored step just above 1 passes init's "above 1" and would scan some
// 13 million scales from 1 to 5: the scan refuses it before the first; a
// step of 1.1 still steps past the first scale.
TEST_F(PrecisionDetectorTest, AStepJustAbove1IsRefusedBeforeItsScales) {
  const eim_SegmLCByteImage image = noise(48, 48, 3);
  vde_DetInfoArr out;
  vcf_PrecisionDetector d = constantDetector(1.0f);
  d.maxDistanceE = 40.0f;
  d.scaleStepE = 1.0000001f;
  EXPECT_EQ("ert_Error int32 vcf_PrecisionDetector::process( const eim_Image& imageA, const ets_IntRect& regionA, "
            "vde_DetInfoArr& infoArrA ) const:\nscale step 1.00000012 gives more than 1000 scales",
            errorOf([&] { d.process(image, ets_IntRect(), out); }));
  vcf_PrecisionDetector sound = constantDetector(1.0f);
  sound.maxDistanceE = 40.0f;
  sound.scaleStepE = 1.1f;
  ASSERT_LT(0, sound.process(image, ets_IntRect(), out));
  float largest = 0.0f;
  for (int32 i = 0; i < out.size(); ++i) largest = std::max(largest, out[i].uls.z);
  EXPECT_LT(1.0f, largest);
}

// A stored "border softening" far outside [0, 1] reaches the tile's border
// fade unchecked: 1e20, the infinities and NaN were undefined conversions on
// the first scan of a 10 x 10 image. They saturate: the scan runs as with
// 0.5, and the border bytes are those of the saturated factors (NaN fades to
// 0, a huge negative fade to 255, a huge positive one to 0 or 255). A fade
// of 2^31 has products within int64 and was defined before.
TEST_F(PrecisionDetectorTest, StoredBorderSofteningBeyondTheIntRange) {
  const float inf = std::numeric_limits<float>::infinity();
  // The fade, and the values its border bytes may take.
  struct Row { const char* name; float fade; std::vector<int32> bytes; } rows[] = {
      {"1e20", 1e20f, {0, 255}}, {"-1e20", -1e20f, {255}}, {"NaN", std::nanf(""), {0}},
      {"inf", inf, {0, 255}},    {"-inf", -inf, {255}},
  };
  eim_SegmLCByteImage small = noise(10, 10, 5);
  vde_DetInfoArr expected;
  vcf_PrecisionDetector half = constantDetector(1.0f);
  half.borderWidthE = half.borderHeightE = 2;
  half.borderSofteningE = 0.5f;
  ASSERT_EQ(1, half.process(small, ets_IntRect(), expected));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vcf_PrecisionDetector stored = constantDetector(1.0f);
    stored.borderWidthE = stored.borderHeightE = 2;
    stored.borderSofteningE = row.fade;
    ert_TmplArr<uint8> bytes;
    stored.writeToByteArr(bytes, esm_IO_BINARY);
    vcf_PrecisionDetector d;
    d.readFromByteArr(bytes, esm_IO_BINARY);
    vde_DetInfoArr out;
    ASSERT_EQ(1, d.process(small, ets_IntRect(), out));
    EXPECT_EQ(expected[0].act, out[0].act);
    EXPECT_EQ(expected[0].uls.x, out[0].uls.x);
    EXPECT_EQ(expected[0].uls.z, out[0].uls.z);

    // The tile builder itself: a 10 x 10 level with a 2-pixel border.
    vcf_Image3C tile;
    ebs_IntArr buf;
    tile.create(small, 0, 1.0f, 0, 0, row.fade, ets_IntRect(-2, -2, 12, 12), vcf_YUV0, buf);
    ASSERT_EQ(14, tile.widthE);
    ASSERT_EQ(14, tile.heightE);
    for (int32 y = 0; y < 14; ++y) {
      for (int32 x = 0; x < 14; ++x) {
        if (x >= 2 && x < 12 && y >= 2 && y < 12) continue;
        for (int32 c = 0; c < 3; ++c) {
          const int32 v = tile.dataE[3 * (y * 14 + x) + c];
          EXPECT_NE(row.bytes.end(), std::find(row.bytes.begin(), row.bytes.end(), v)) << x << ", " << y << ": " << v;
        }
      }
    }
  }
}

// A 16 x 16 detector of a bright 8 x 8 square in its centre: one quad over
// the window with the four centre cells positive, active above 0.4.
vcf_PrecisionDetector squareDetector(bool preA) {
  vcf_QuadFeature f;
  f.patchWidthE = f.patchHeightE = 16;
  f.stageSizeArrE.pushBack(1);
  f.rejThrArrE.pushBack(0.5f);
  f.quadDataArrE.size(1);
  vcf_QuadData& q = f.quadDataArrE[0];
  q.create(16, 16, 0, 0, 4, 4, 0x0660, 0);
  ebs_FloatArr thr, act;
  for (int32 i = 0; i < 15; ++i) thr.pushBack(0.4f);
  q.thrArr(0.0f, 1.0f, thr);
  for (int32 i = 0; i < 16; ++i) act.pushBack(i == 15 ? 1.0f : -1.0f);
  q.actArr(act);
  f.resetActiveStages();
  f.specsE.rollDevE = 30.0f;
  f.specsE.tiltDevE = f.specsE.panDevE = 5.0f;
  f.specsE.transDevE = 1.0f;
  f.specsE.colorFormatE = vcf_YUV0;
  vcf_PrecisionDetector d;
  d.patchSizeE = vcf_PatchSize(16, 16);
  d.mainChannelsE.featureListE.pushBack(f);
  if (preA) d.preChannelsE.featureListE.pushBack(f);
  d.refDistanceE = 16.0f;
  d.minDistanceE = 16.0f;
  d.maxDistanceE = 80.0f;
  d.scaleStepE = 1.25f;
  d.splitSizeE = 50;
  d.overlapThrE = 0.3f;
  d.outlierRollDevE = 180.0f;
  d.outlierLogScaleDevE = 10.0f;
  d.outlierCenterDevE = 10.0f;
  return d;
}

void plant(eim_SegmLCByteImage& imageA, int32 xA, int32 yA, int32 sizeA) {
  for (int32 y = yA; y < yA + sizeA; ++y) {
    for (int32 x = xA; x < xA + sizeA; ++x) imageA.yImage().data[y * imageA.width() + x] = 200;
  }
}

struct Square {
  int32 x, y, size;
};

// A detection whose centre lies within a quarter window of the square's and
// whose scale is within one scan step (1.25) of the grid scale nearest to
// the square's (size / 8: the square fills the window's centre half).
bool finds(const vde_DetInfoArr& outA, const Square& sA) {
  float scale = static_cast<float>(sA.size) / 8.0f;
  for (int32 i = 0; i < outA.size(); ++i) {
    float cx = outA[i].uls.x + 8.0f * outA[i].uls.z, cy = outA[i].uls.y + 8.0f * outA[i].uls.z;
    float quarter = 4.0f * scale;
    if (std::fabs(cx - (sA.x + sA.size / 2.0f)) < quarter && std::fabs(cy - (sA.y + sA.size / 2.0f)) < quarter &&
        std::fabs(std::log(outA[i].uls.z / scale)) <= 1.5f * std::log(1.25f) && outA[i].act > 0.0f) {
      return true;
    }
  }
  return false;
}

TEST_F(PrecisionDetectorTest, FindsPlantedSquares) {
  const Square squares[] = {{30, 30, 12}, {120, 60, 24}};
  eim_SegmLCByteImage image = noise(180, 120, 77);
  for (const Square& s : squares) plant(image, s.x, s.y, s.size);
  for (bool pre : {false, true}) {
    SCOPED_TRACE(pre);
    vcf_PrecisionDetector d = squareDetector(pre);
    vde_DetInfoArr out;
    ASSERT_EQ(2, d.process(image, ets_IntRect(), out));
    for (const Square& s : squares) EXPECT_TRUE(finds(out, s)) << s.x << "," << s.y;
  }
  // An object to avoid over the first square suppresses it on the
  // coarse-to-fine path.
  vcf_PrecisionDetector d = squareDetector(true);
  EXPECT_TRUE(d.addObject(ets_IntRect(26, 26, 46, 46)));
  vde_DetInfoArr out;
  ASSERT_EQ(1, d.process(image, ets_IntRect(), out));
  EXPECT_TRUE(finds(out, squares[1]));
  EXPECT_TRUE(d.clearObjects());
  EXPECT_EQ(2, d.process(image, ets_IntRect(), out));
  // Through a halved image (downscale exponent -1) the large square is
  // still found; a region around it alone scans only there.
  vcf_PrecisionDetector halved = squareDetector(false);
  halved.downscaleExpE = -1;
  halved.process(image, ets_IntRect(), out);
  EXPECT_TRUE(finds(out, squares[1]));
  d.process(image, ets_IntRect(100, 40, 170, 110), out);
  ASSERT_EQ(1, out.size());
  EXPECT_TRUE(finds(out, squares[1]));
}

// The objects to avoid as rectangles of window corners in the last tile
// (the whole 40 x 50 image at scale 1: mapping (0, 0, 1), 8 x 8 windows),
// and the columns each row excludes. A row that no rectangle covers keeps
// the intervals of the row before.
TEST_F(PrecisionDetectorTest, ExcludedColumnsOfARow) {
  vcf_PrecisionDetector d = constantDetector(1.0f);
  EXPECT_TRUE(d.addObject(ets_IntRect(10, 20, 30, 40)));  // corners [2, 30) x [12, 40)
  EXPECT_TRUE(d.addObject(ets_IntRect(30, 28, 38, 33)));  // corners [22, 38) x [20, 33)
  EXPECT_TRUE(d.addObject(ets_IntRect(60, 0, 70, 50)));   // outside the tile
  vde_DetInfoArr out;
  d.process(noise(40, 50, 5), ets_IntRect(), out);
  d.updateExcludedRects(ets_IntRect(0, 0, 40, 50));
  struct Row {
    int32 y;
    bool covered;
    std::vector<int32> excluded, kept;
  } rows[] = {
      {11, false, {}, {1, 2, 29, 30}},
      {12, true, {2, 29}, {1, 30, 37}},
      {25, true, {2, 29, 30, 37}, {1, 38}},
      {39, true, {2, 29}, {1, 30, 37}},
      {40, false, {2, 29}, {1, 30}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.y);
    EXPECT_EQ(r.covered, d.excludedIntervals(r.y));
    for (int32 x : r.excluded) EXPECT_TRUE(d.isExcluded(x)) << x;
    for (int32 x : r.kept) EXPECT_FALSE(d.isExcluded(x)) << x;
  }
}

// The reference graph and the angle maps are public members: what a caller
// puts there after the read is checked where it is used, with the read's
// text.
TEST_F(PrecisionDetectorTest, ReferencesPutInTheMembersAreCheckedAtUse) {
  vcf_PrecisionDetector d = constantDetector(1.0f);
  d.refGraphE.assign(ebs_FloatArr());
  EXPECT_EQ("ert_Error const egp_SpatialGraph& vcf_PrecisionDetector::refGraph() const:\n'ref graph' holds a "
            "ebs_FloatArr, not a egp_SpatialGraph",
            errorOf([&] { d.refGraph(); }));
  d.init();
  vde_DetInfoArr hits, out;
  hits.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 5000.0f, 0, 0, 0, 0, 1));
  const std::string merge =
      "ert_Error void vcf_PrecisionDetector::merge( const vde_DetInfoArr& hitsA, vde_DetInfoArr& infoArrA, int32 "
      "maxObjA ) const:\n";
  d.panMapE.assign(ebs_FloatArr());
  EXPECT_EQ(merge + "'pan map' holds a ebs_FloatArr, not a vcf_AngleMap", errorOf([&] { d.merge(hits, out, -1); }));
  d.panMapE.release();
  d.tiltMapE.assign(ebs_FloatArr());
  EXPECT_EQ(merge + "'tilt map' holds a ebs_FloatArr, not a vcf_AngleMap", errorOf([&] { d.merge(hits, out, -1); }));
}

}  // namespace
