// The channel detector: stored forms (1.00 to 1.03 in text and binary, the
// text feature and channel tables), channels and setters, and faces found
// end to end by a detector made with the atom builders.
#include "Kernel/common/src/LearnedFeature/channeldetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_spot_faces.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::readFrom;

class ChannelDetectorTest : public vlf_test::LearnedFeatureTest {};

const char kChannelInitSig[] = "void vlf_ChannelDetector::init() const:\n";

ebs_ObjectList group(const char* nameA, std::initializer_list<const vlf_Feature*> featuresA) {
  ebs_ObjectList g;
  g.pushBack(ebs_StringObj(nameA));
  for (const vlf_Feature* f : featuresA) g.pushBack(*f);
  return g;
}

ebs_StringListObj channel(std::initializer_list<const char*> stringsA) {
  ebs_StringListObj c;
  for (const char* s : stringsA) c.list.append() = s;
  return c;
}

// The dark-spot cascade, as stored and turned by 90 degrees, over scales
// 1 .. 4 (reference distance 8); prescanned by the same cascade or not.
vlf_ChannelDetector spotDetector(bool prescanA) {
  vlf_ChannelDetector d;
  d.patchSizeE = vlf_PatchSize(16, 16);
  d.refGraphE.assign(vlf_test::refPair(8));
  d.refId1E = 1, d.refId2E = 2;
  d.minDefaultScaleE = 1, d.maxDefaultScaleE = 4;
  d.scaleStepE = 1.05f;
  d.borderWidthE = d.borderHeightE = 2;
  d.borderSofteningE = 0.5f;
  d.overlapThrE = 0.3f;
  d.outlierRollDevE = 20, d.outlierLogScaleDevE = 0.1f, d.outlierCenterDevE = 0.2f;
  const vlf_Sequence spot = vlf_test::spotCascade();
  d.featureListE.pushBack(prescanA ? group("spot", {&spot, &spot}) : group("spot", {&spot}));
  d.channelInstructionsE.pushBack(channel({"spot", "reference;", "roll 90;"}));
  d.setRollRange(-20, 40);
  return d;
}

// dA's binary form as version versionA stores it, built item by item with
// the stored types: the members an older version lacks left out, the
// clipped stages after the two lists.
std::string binaryForm(const vlf_ChannelDetector& dA, int32 versionA) {
  esm_OutMemStream out(esm_IO_BINARY);
  dA.classId().write(out);
  out.write(versionA);
  dA.patchSizeE.write(out);
  out.write(float(dA.minDefaultScaleE)), out.write(float(dA.maxDefaultScaleE)), out.write(int32(dA.defaultHitLimitE));
  out.write(float(dA.minVarianceE)), out.write(float(dA.scaleStepE));
  out.write(int32(dA.borderWidthE)), out.write(int32(dA.borderHeightE));
  if (versionA >= 101) out.write(float(dA.borderSofteningE)), out.write(bool(dA.useBorderInEffMaxScaleE));
  if (versionA >= 103) out.write(int32(dA.sectionHeightE));
  out.write(float(dA.overlapThrE)), out.write(float(dA.outlierRollDevE));
  out.write(float(dA.outlierLogScaleDevE)), out.write(float(dA.outlierCenterDevE));
  if (versionA >= 102) out.write(bool(dA.rollRefinementE));
  dA.refGraphE.write(out);
  out.write(int32(dA.refId1E)), out.write(int32(dA.refId2E));
  dA.featureListE.write(out);
  dA.channelInstructionsE.write(out);
  out.write(int32(dA.defaultClippedStagesE));
  dA.panMapE.write(out);
  dA.tiltMapE.write(out);
  return fa_test::bytesOf(out);
}

TEST_F(ChannelDetectorTest, FindsRenderedFaces) {
  const eim_ByteImage image = vlf_test::squares(200, 150, {{40, 40, 1.0f}, {130, 60, 2.0f}, {70, 110, 1.5f}});
  for (bool prescan : {false, true}) {
    SCOPED_TRACE(prescan ? "prescan" : "direct");
    const vlf_ChannelDetector d = spotDetector(prescan);
    vde_DetInfoArr info;
    d.process(image, info);
    vlf_test::expectFaces(info, {{40, 40, 1.0f}, {130, 60, 2.0f}, {70, 110, 1.5f}});
    for (int32 i = 0; i < info.size(); ++i) EXPECT_GT(info[i].act, 0.0f);
    EXPECT_EQ(1, d.channels());  // the turned channel lies outside -20 .. 20
    EXPECT_EQ(1, d.process(vlf_test::squares(120, 90, {}), info));
    EXPECT_EQ(-1.0f, info[0].act);
  }
}

// The scan takes a stored smallest scale as it stands and leaves out the
// scales of its sequence whose work image would pass the bound (2^25
// pixels), from the smallest on: one that is not a positive number, or a
// sequence that ends before a scale fits, scans nothing (the -1 entry).
TEST_F(ChannelDetectorTest, SmallestScalesBeyondTheWorkBoundAreLeftOut) {
  const eim_ByteImage image = vlf_test::squares(200, 150, {{40, 40, 1.0f}, {130, 60, 2.0f}, {70, 110, 1.5f}});
  // 1e-6 x 1000: 2e8 pixels a side; x 1000 again: a level image past its
  // side limit; x 1000 again: about 1, the only scale below 4 that fits.
  float fitting = 1e-6f;
  for (int32 i = 0; i < 2; ++i) fitting = 1000.0f * fitting;
  struct Row {
    const char* name;
    float minScale, step, maxScale;
    // The smallest scale of a detector that finds the same; 0: nothing
    // scanned; -1: finds faces below scale 1 as well.
    float sameAs;
  } rows[] = {
      {"0.19, below the range setter's 0.2", 0.19f, 1.05f, 4.0f, -1.0f},
      {"1e-6 in steps of 1000", 1e-6f, 1000.0f, 4.0f, fitting},
      {"1e-30 up to 0.001: none fits", 1e-30f, 2.0f, 0.001f, 0.0f},
      {"0", 0.0f, 1.05f, 4.0f, 0.0f},
      {"-1", -1.0f, 1.05f, 4.0f, 0.0f},
      {"not a number", std::nanf(""), 1.05f, 4.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vlf_ChannelDetector d = spotDetector(false);
    d.minDefaultScaleE = row.minScale, d.scaleStepE = row.step, d.maxDefaultScaleE = row.maxScale;
    vde_DetInfoArr info;
    const std::string error = errorOf([&] { d.process(image, info); });
    EXPECT_EQ("(no error)", error);
    if (error != "(no error)") continue;
    if (row.sameAs == 0.0f) {
      EXPECT_EQ(1, info.size());
      EXPECT_EQ(-1.0f, info[0].act);
      continue;
    }
    if (row.sameAs < 0.0f) {
      float smallest = INFINITY;
      for (int32 i = 0; i < info.size(); ++i) smallest = std::min(smallest, info[i].uls.z);
      EXPECT_GE(smallest, row.minScale);
      EXPECT_LT(smallest, 1.0f);  // below the detector's own range of 1 .. 4
      continue;
    }
    vlf_ChannelDetector same = d;
    same.minDefaultScaleE = row.sameAs;
    vde_DetInfoArr expected;
    same.process(image, expected);
    EXPECT_EQ(expected.size(), info.size());
    EXPECT_GT(info.size(), 0);
    for (int32 i = 0; i < std::min(info.size(), expected.size()); ++i) {
      EXPECT_EQ(expected[i].uls.x, info[i].uls.x) << i;
      EXPECT_EQ(expected[i].uls.y, info[i].uls.y) << i;
      EXPECT_EQ(expected[i].uls.z, info[i].uls.z) << i;
      EXPECT_EQ(expected[i].act, info[i].act) << i;
    }
  }
  // The scales left out count towards the scan's bound on scales: stepping
  // through them (13 000 of them here, and 10^9 in steps of 1.0000001) is
  // refused, not walked.
  vlf_ChannelDetector d = spotDetector(false);
  d.minDefaultScaleE = 1e-30f, d.scaleStepE = 1.005f, d.maxDefaultScaleE = 4.0f;
  vde_DetInfoArr info;
  EXPECT_NE(std::string::npos, errorOf([&] { d.process(image, info); }).find("gives more than 1000 scales"));
}

// Quarter turns and mirrors as channel commands: the channel that answers
// reports its own roll and pan.
TEST_F(ChannelDetectorTest, FindsTurnedAndMirroredFaces) {
  uint16 dark = 0;
  for (int32 bit : {2, 3, 6, 8, 11, 12, 13, 15}) dark = static_cast<uint16>(dark | 1 << bit);
  vlf_ChannelDetector d = spotDetector(false);
  d.featureListE.free();
  d.channelInstructionsE.free();
  const vlf_Sequence pattern = vlf_test::patternCascade(dark, 20);
  d.featureListE.pushBack(group("pattern", {&pattern}));
  d.channelInstructionsE.pushBack(channel({"pattern", "reference;", "roll 90;", "roll 180;", "roll 270;",
                                           "mirror hor;", "mirror hor; roll 90;"}));
  d.setRollRange(-180, 360);
  d.rollRefinementE = false;
  d.outlierLogScaleDevE = 0.04f;
  const std::vector<vlf_test::Posed> faces = {{40, 40, 1.5f, 0, false},  {120, 40, 2.0f, 90, false},
                                              {200, 40, 1.5f, 180, false}, {40, 120, 1.25f, -90, false},
                                              {120, 120, 1.5f, 0, true},   {200, 120, 2.0f, 90, true}};
  const eim_ByteImage image = vlf_test::patternFaces(240, 160, dark, faces);
  vde_DetInfoArr info;
  d.process(image, info);
  vlf_test::expectFaces(info, {{40, 40, 1.5f}, {120, 40, 2.0f}, {200, 40, 1.5f}, {40, 120, 1.25f},
                               {120, 120, 1.5f}, {200, 120, 2.0f}},
                        0.12f);
  for (const vlf_test::Posed& f : faces) {
    for (int32 i = 0; i < info.size(); ++i) {
      const vde_DetInfo& g = info[i];
      const float cx = g.uls.x + 8 * g.uls.z, cy = g.uls.y + 8 * g.uls.z;
      if (std::fabs(cx - f.x) > 2 || std::fabs(cy - f.y) > 2) continue;
      EXPECT_EQ(std::remainder(g.roll - f.roll, 360.0f), 0.0f) << f.x << " " << f.y;
      EXPECT_EQ(g.pan, f.mirrored ? -20.0f : 20.0f) << f.x << " " << f.y;
    }
  }
}

// One window accepted with confidence 20000: tanh( 1 ); a region adds its
// corner; the tilt passes the map.
TEST_F(ChannelDetectorTest, SingleWindowFace) {
  vlf_test::StagedProbe probe(16, 1, [](const vlf_Patch& pA) {
    const bool bright = pA.pixelPtrE[0] > 200;
    return vlf_test::Answer{bright ? 1u : 0u, bright ? 20000.0f : 0.0f};
  });
  probe.specsE.transDevE = 0.5f, probe.specsE.tiltE = 20;
  vlf_ChannelDetector d = spotDetector(false);
  d.featureListE.free();
  d.featureListE.pushBack(group("spot", {&probe}));
  d.channelInstructionsE.free();
  d.channelInstructionsE.pushBack(channel({"spot", "reference;"}));
  d.maxDefaultScaleE = 1;  // one scale
  d.rollRefinementE = false;
  d.borderWidthE = d.borderHeightE = 0;
  vlf_AngleMap map;
  map.srcArrE.pushBack(20), map.dstArrE.pushBack(30);
  d.tiltMapE.assign(map);
  eim_ByteImage image = vlf_test::grayImage(40, 40);
  image.data[17 * 40 + 15] = 255;
  vde_DetInfoArr info;
  ASSERT_EQ(1, d.process(image, info));
  EXPECT_EQ(0.7615942f, info[0].act);
  EXPECT_EQ(30.0f, info[0].tilt);
  EXPECT_EQ(15.0f, info[0].uls.x);
  EXPECT_EQ(17.0f, info[0].uls.y);
  EXPECT_EQ(1.0f, info[0].uls.z);
  ASSERT_EQ(1, d.process(image, ets_IntRect(10, 5, 38, 39), info));
  EXPECT_EQ(15.0f, info[0].uls.x);
  EXPECT_EQ(17.0f, info[0].uls.y);
  // A hit limit of 2 leaves the one candidate out: the -1 entry, in region
  // coordinates.
  d.setSensitivity(-1);
  ASSERT_EQ(1, d.process(image, ets_IntRect(10, 5, 38, 39), info));
  EXPECT_EQ(-1.0f, info[0].act);
  EXPECT_EQ(5.0f, info[0].uls.x);
  EXPECT_EQ(12.0f, info[0].uls.y);

  const std::string sig =
      "int32 vlf_ChannelDetector::process( const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& "
      "infoArrA ) const:\n";
  EXPECT_EQ(err(sig + "region ( 30, 20, 10, 40 ) has inverted corners"),
            errorOf([&] { d.process(image, ets_IntRect(30, 20, 10, 40), info); }));
  d.setRollRange(90, 0);  // the stored channel's roll 0 +- 0 lies outside
  EXPECT_EQ(err(sig + "no active channels"), errorOf([&] { d.process(image, info); }));
}

// The work image's border: gray 128 without softening; softened by 0.5 the
// first ring lies half-way between the edge (200) and 128, the sums kept
// whole. And the image side's refusals, with this detector's texts.
TEST_F(ChannelDetectorTest, BorderAndSections) {
  vlf_test::StagedProbe probe(16, 1, [](const vlf_Patch&) { return vlf_test::Answer{0, 0.0f}; });
  probe.specsE.transDevE = 1;  // step 2
  vlf_ChannelDetector d = spotDetector(false);
  d.featureListE.free();
  d.featureListE.pushBack(group("spot", {&probe}));
  d.channelInstructionsE.free();
  d.channelInstructionsE.pushBack(channel({"spot", "reference;"}));
  d.maxDefaultScaleE = 1;
  eim_ByteImage image = vlf_test::grayImage(24, 24);
  for (int32 i = 0; i < 24 * 24; ++i) image.data[i] = 200;
  vde_DetInfoArr info;
  for (float softening : {0.0f, 0.5f}) {
    d.borderSofteningE = softening;
    d.process(image, info);
    const vlf_internal::ScanEngine& e = d.engine();
    const int32 w = e.workWidth();
    const uint8 expected = softening == 0.0f ? 128 : 164;
    EXPECT_EQ(expected, e.workImage()[1 * w + 5]);  // the row above the content
    EXPECT_EQ(expected, e.workImage()[5 * w + 1]);  // the column left of it
    EXPECT_EQ(200, e.workImage()[2 * w + 2]);
  }

  const struct {
    int32 sectionHeight, borderHeight;
    std::string error;
  } cases[] = {
      {10, 2, "void vlf_ChannelDetector::createSectionIntImages() const:\nsectionHeightE (10) too low"},
      {16, 2, "blf_ChannelDetector_updateIntImageSection:\nsectionHeightE (16) too low"},
      {0, 32, "void vlf_ChannelDetector::createWorkImage() const:\n borderHeightE >= 32"},
  };
  for (const auto& c : cases) {
    d.sectionHeightE = c.sectionHeight;
    d.borderHeightE = c.borderHeight;
    EXPECT_EQ(err(c.error), errorOf([&] { d.process(image, info); }));
  }
  d.borderHeightE = 2;
  d.sectionHeightE = 18;  // the band of 2 half + ph rows
  EXPECT_EQ(1, d.process(image, info));
}

TEST_F(ChannelDetectorTest, ChannelsAndSetters) {
  vlf_CompactQuadFeature quad = vlf_test::quadFeature(16, 16, {2, 3, 4}, {-1, -1, -1}, 5);
  vlf_ChannelDetector d = spotDetector(false);
  d.featureListE.free();
  d.channelInstructionsE.free();
  d.featureListE.pushBack(group("q", {&quad}));
  d.channelInstructionsE.pushBack(channel({"q", " reference ; ", "mirror hor;", "roll 90;", "mirror hor; roll 180;"}));
  d.setRollRange(0, 0);  // roll dev 15: 90 and 180 lie outside
  d.init();
  ASSERT_EQ(2, d.channels());
  const vlf_Feature& stored = static_cast<const vlf_Feature&>(
      static_cast<const ebs_ObjectList&>(d.featureListE.object(0)).object(1));
  EXPECT_EQ(&stored, &d.mainChannel(0));  // shared
  EXPECT_NE(&stored, &d.mainChannel(1));  // a configured copy
  d.setRollRange(-180, 360);
  d.init();
  EXPECT_EQ(4, d.channels());
  EXPECT_EQ(90.0f, d.mainChannel(2).specs().rollE);

  // Sensitivity: 2 (and 2.5) clip two stages, -2 asks three hits.
  const struct {
    float sensitivity;
    int32 clipped, hits, active;
  } sensitivities[] = {{2.0f, 2, 1, 1}, {2.5f, 2, 1, 1}, {-2.0f, 0, 3, 3}, {1.0f, 1, 1, 2}};
  for (const auto& s : sensitivities) {
    d.setSensitivity(s.sensitivity);
    d.init();
    EXPECT_EQ(s.clipped, d.clippedStages());
    EXPECT_EQ(s.hits, d.hitLimit());
    EXPECT_EQ(s.active, stored.activeStages()) << s.sensitivity;
  }
  // Every main entry is clipped: a stored feature that n "reference;"
  // entries share loses the clipped stages n times, down to one stage.
  const vlf_CompactQuadFeature five = vlf_test::quadFeature(16, 16, {1, 1, 1, 1, 1}, {-1, -1, -1, -1, -1}, 5);
  const struct {
    int32 references;
    float sensitivity;
    int32 active;
  } shares[] = {{1, 1, 4}, {2, 1, 3}, {3, 1, 2}, {2, 2, 1}, {3, 2, 1}, {4, 0, 5}};
  for (const auto& s : shares) {
    vlf_ChannelDetector shared = spotDetector(false);
    shared.featureListE.free();
    shared.featureListE.pushBack(group("five", {&five}));
    shared.channelInstructionsE.free();
    shared.channelInstructionsE.pushBack(channel({"five", "reference;"}));
    for (int32 r = 1; r < s.references; ++r) shared.channelInstructionsE.pushBack(channel({"five", "reference ;"}));
    shared.setSensitivity(s.sensitivity);
    shared.init();
    ASSERT_EQ(s.references, shared.channels());
    EXPECT_EQ(s.active, shared.mainChannel(s.references - 1).activeStages())
        << s.references << " entries, sensitivity " << s.sensitivity;
  }

  // Range from a reference distance of 10: distances 1 and 50 give 0.2 .. 5.
  d.refGraphE.assign(vlf_test::refPair(10));
  d.setRange(1, 50);
  EXPECT_EQ(0.2f, d.minScale());
  EXPECT_EQ(5.0f, d.maxScale());
  vlf_ChannelDetector copy;
  copy = d;
  EXPECT_EQ(5.0f, copy.maxScale());
  EXPECT_EQ(2, copy.hitLimit() + copy.clippedStages());
  copy.init();
  EXPECT_EQ(2, copy.channels());  // the roll range is not copied
  // A reference distance of 0 is taken: infinite scales, a scan that finds
  // nothing; with an object distance of 0 as well no number, refused by init.
  vlf_ChannelDetector coincident = spotDetector(false);
  coincident.refGraphE.assign(vlf_test::refPair(0));
  coincident.setRange(1, 50);
  EXPECT_EQ(INFINITY, coincident.minScale());
  EXPECT_EQ(INFINITY, coincident.maxScale());
  vde_DetInfoArr found;
  ASSERT_EQ("(no error)", errorOf([&] {
              coincident.process(vlf_test::squares(120, 90, {{40, 40, 1.0f}}), found);
            }));
  EXPECT_EQ(1, found.size());
  EXPECT_EQ(-1.0f, found[0].act);
  coincident.setRange(0, 50);
  EXPECT_TRUE(std::isnan(coincident.minScale()));
  ASSERT_EQ("(no error)", errorOf([&] {
              coincident.process(vlf_test::squares(120, 90, {{40, 40, 1.0f}}), found);
            }));
  EXPECT_EQ(1, found.size());  // no scale to scan: the -1 entry
  EXPECT_EQ(-1.0f, found[0].act);
  d.refGraphE.assign(vlf_test::refPair(-1));
  d.refId2E = 9;  // a node that is missing
  EXPECT_EQ(err("void vlf_ChannelDetector::setRange( float minDistA, float maxDistA ):\nCould not determine reference "
                "distance in reference graph"),
            errorOf([&] { d.setRange(1, 50); }));

  // Refusals of init, before any scan.
  struct Case {
    std::function<void(vlf_ChannelDetector&)> change;
    std::string error;
  };
  const vlf_Sequence spot = vlf_test::spotCascade();
  // The one group's feature with the stored pose ( tiltA, panA ).
  const auto posed = [&spot](float tiltA, float panA) {
    return [&spot, tiltA, panA](vlf_ChannelDetector& dA) {
      vlf_Sequence feature = spot;
      vlf_Specs specs = feature.specs();
      specs.tiltE = tiltA, specs.panE = panA;
      feature.specs(specs);
      dA.featureListE.free();
      dA.featureListE.pushBack(group("spot", {&feature}));
    };
  };
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {[](vlf_ChannelDetector& dA) { dA.channelInstructionsE.pushBack(channel({"none", "reference;"})); },
       "could not find feature of name 'none'"},
      {[&](vlf_ChannelDetector& dA) {
         dA.featureListE.pushBack(group("two", {&spot, &spot}));
         dA.channelInstructionsE.pushBack(channel({"two", "reference;"}));
       },
       "numbers of prescan features and main features differ"},
      // A stored group's elements are scanned as features.
      {[](vlf_ChannelDetector& dA) {
         ebs_ObjectList odd = group("odd", {});
         odd.pushBack(ebs_FloatArr());
         dA.featureListE.pushBack(odd);
         dA.channelInstructionsE.pushBack(channel({"odd", "reference;"}));
       },
       "invalid feature in group 'odd'"},
      // Every channel naming one group makes entries of all its features
      // for each instruction: 128 instructions over two features are 256
      // entries a channel, past the bound at the 65th channel.
      {[&](vlf_ChannelDetector& dA) {
         dA.featureListE.free();
         dA.featureListE.pushBack(group("two", {&spot, &spot}));
         dA.channelInstructionsE.free();
         ebs_StringListObj many = channel({"two"});
         for (int32 i = 0; i < 128; ++i) many.list.append() = "reference;";
         for (int32 c = 0; c < 129; ++c) dA.channelInstructionsE.pushBack(many);
       },
       "channels up to 64 ask for 16640 feature entries, more than 16384"},
      // Groups are walked as far as a name asks: one that is no group, after
      // the one found, is met by a name found nowhere.
      {[](vlf_ChannelDetector& dA) {
         dA.featureListE.pushBack(ebs_FloatArr());
         dA.channelInstructionsE.pushBack(channel({"spot", "reference;"}));
         dA.channelInstructionsE.pushBack(channel({"none", "reference;"}));
       },
       "feature group 1 is no list of a name and features"},
      {[](vlf_ChannelDetector& dA) { dA.patchSizeE = vlf_PatchSize(0, 16); }, "patch size 0 x 16 is not positive"},
      {[](vlf_ChannelDetector& dA) { dA.scaleStepE = 1; }, "scale step 1 does not let the scale grow"},
      {[](vlf_ChannelDetector& dA) { dA.sectionHeightE = -1; }, "negative border ( 2, 2 ) or section height ( -1 )"},
      {[](vlf_ChannelDetector& dA) { dA.patchSizeE = vlf_PatchSize(12, 12); },
       "feature of group 'spot' (16 x 16) larger than the patch (12 x 12)"},
      {[](vlf_ChannelDetector& dA) { dA.borderWidthE = 1025; }, "border width 1025 outside 0 .. 1024"},
      {[](vlf_ChannelDetector& dA) { dA.overlapThrE = std::nanf(""); }, "overlap thr is not a number"},
      // A quarter turn makes a 24 x 20 feature 20 x 24: it would read below
      // the window.
      {[](vlf_ChannelDetector& dA) {
         const vlf_CompactQuadFeature wide = vlf_test::quadFeature(24, 20, {1}, {-1.0f}, 4);
         dA.patchSizeE = vlf_PatchSize(24, 20);
         dA.featureListE.free();
         dA.featureListE.pushBack(group("wide", {&wide}));
         dA.channelInstructionsE.free();
         dA.channelInstructionsE.pushBack(channel({"wide", "reference;", "roll 90;"}));
       },
       "feature of group 'wide' (20 x 24) larger than the patch (24 x 20)"},
      // A main feature's pose is every find's: a stored angle that was no
      // number or infinite placed the find's graph at non-finite positions.
      {posed(std::nanf(""), 0), "feature of group 'spot' has a pose that is no number (tilt nan, pan 0, roll 0)"},
      {posed(inf, 0), "feature of group 'spot' has a pose that is no number (tilt inf, pan 0, roll 0)"},
      {posed(0, -inf), "feature of group 'spot' has a pose that is no number (tilt 0, pan -inf, roll 0)"},
      {posed(0, std::nanf("")), "feature of group 'spot' has a pose that is no number (tilt 0, pan nan, roll 0)"},
  };
  for (const Case& c : cases) {
    vlf_ChannelDetector bad = spotDetector(false);
    c.change(bad);
    EXPECT_EQ(err(kChannelInitSig + c.error), errorOf([&] { bad.init(); }));
    EXPECT_FALSE(bad.initialized());
  }
}

TEST_F(ChannelDetectorTest, StoredForms) {
  vlf_ChannelDetector d = spotDetector(true);
  d.defaultClippedStagesE = 3, d.sectionHeightE = 40, d.rollRefinementE = false;
  vlf_AngleMap map;
  map.srcArrE.pushBack(30), map.dstArrE.pushBack(45);
  d.panMapE.assign(map);
  // Binary: the clipped stages after the lists.
  EXPECT_EQ(binaryForm(d, 103), formOf(d, esm_IO_BINARY));

  const std::string text = formOf(d);
  size_t at = 0;
  for (const char* key : {"patch size =             ", "min default scale =      1\n", "max default scale =      4\n",
                          "default hit limit =      1\n", "default clipped stages = 3\n", "min variance =           ",
                          "use border in eff max scale = false\n", "section height =         40\n",
                          "roll refinement =        false\n", "feature list =           ",
                          "channel instructions =   ", "pan map =  ", "tilt map = ebs_ObjectRef to NULL"}) {
    const size_t found = text.find(std::string("\n") + key, at);
    ASSERT_NE(std::string::npos, found) << key << "\n" << text;
    at = found + 1;
  }
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_ChannelDetector back;
    readFrom(back, formOf(d, type), type);
    EXPECT_EQ(formOf(d, type), formOf(back, type));
  }

  // Version 1.00 in text: no softening, section or roll refinement lines
  // (kept as they were), no maps (kept), the centre deviation halved; a
  // feature table with a change command and a channel table.
  const std::string v100 =
      "vlf_ChannelDetector 1.00\n"
      "patch size = ( 16, 16 )\nmin default scale = 1.5\nmax default scale = -1\ndefault hit limit = 2\n"
      "default clipped stages = 1\nmin variance = 4\nscale step = 1.2\nborder width = 1\nborder height = 3\n"
      "overlap thr = 0.4\noutlier roll dev = 10\noutlier log scale dev = 0.2\noutlier center dev = 0.4\n"
      "ref graph = NULL\nref id 1 = 3\nref id 2 = 4\n"
      "feature table:\n \"spot\" = ( " +
      formOf(vlf_test::spotCascade()) +
      " change: \"roll 90;\" )\nend_of_table\n"
      "channel table:\n \"spot\" : ( \"reference;\", \"mirror hor;\" )\nend_of_table\n";
  vlf_ChannelDetector old;
  old.sectionHeightE = 24, old.borderSofteningE = 0.25f, old.rollRefinementE = false;
  old.panMapE.assign(map);
  readFrom(old, v100);
  EXPECT_EQ(0.2f, old.outlierCenterDevE);
  EXPECT_EQ(24, old.sectionHeightE);
  EXPECT_EQ(0.25f, old.borderSofteningE);
  EXPECT_FALSE(old.rollRefinementE);
  EXPECT_FALSE(old.panMapE.isNull());
  EXPECT_EQ(3, old.borderHeightE);
  ASSERT_EQ(1, old.featureListE.size());
  const ebs_ObjectList& g = static_cast<const ebs_ObjectList&>(old.featureListE.object(0));
  EXPECT_EQ(std::string("spot"), static_cast<const ebs_StringObj&>(g.object(0)).value.data);
  EXPECT_EQ(90.0f, static_cast<const vlf_Feature&>(g.object(1)).specs().rollE);
  const ebs_StringListObj& c = static_cast<const ebs_StringListObj&>(old.channelInstructionsE.object(0));
  ASSERT_EQ(3, c.list.size());
  EXPECT_EQ(std::string("mirror hor;"), c.list.element(2).data);

  // Version 1.02: roll refinement but no section height.
  std::string v102 = formOf(d);
  v102.replace(v102.find("1.03"), 4, "1.02");
  v102.erase(v102.find("section height ="), std::string("section height =         40\n").size());
  vlf_ChannelDetector mid;
  mid.sectionHeightE = 7;
  readFrom(mid, v102);
  EXPECT_EQ(7, mid.sectionHeightE);
  EXPECT_EQ(0.2f, mid.outlierCenterDevE);

  std::string notFeature = v100;
  notFeature.replace(notFeature.find("vlf_Sequence"), std::string("vlf_Sequence").size(), "vlf_Specs");
  const size_t from = notFeature.find("vlf_Specs");
  notFeature.replace(from, notFeature.find(" change:") - from, formOf(vlf_Specs()));
  EXPECT_EQ(err("esm_InStream& vlf_ChannelDetector::read( esm_InStream& inA ):\ninvalid feature (vlf_Specs)"),
            errorOf([&] { vlf_ChannelDetector x; readFrom(x, notFeature); }));

  // A stored smallest scale below setRange's bound of 0.2 (not positive or
  // not a number too: the scan bounds its work images), a border width
  // outside 0 .. 1024 and any overlap threshold read back as written, in
  // both forms (NaN in binary: the text stream cannot parse "nan"); the
  // set-up refuses those the scan cannot run with.
  struct Stored {
    void (*change)(vlf_ChannelDetector&);
    bool textToo;
    const char* initError;
  };
  const Stored stored[] = {
      {[](vlf_ChannelDetector& dA) { dA.minDefaultScaleE = 0.1999f; }, true, nullptr},
      {[](vlf_ChannelDetector& dA) { dA.minDefaultScaleE = 0.0f; }, true, nullptr},
      {[](vlf_ChannelDetector& dA) { dA.minDefaultScaleE = -1.0f; }, true, nullptr},
      {[](vlf_ChannelDetector& dA) { dA.minDefaultScaleE = 1e-30f; }, true, nullptr},
      {[](vlf_ChannelDetector& dA) { dA.minDefaultScaleE = std::nanf(""); }, false, nullptr},
      {[](vlf_ChannelDetector& dA) { dA.borderWidthE = 1025; }, true, "border width 1025 outside 0 .. 1024"},
      {[](vlf_ChannelDetector& dA) { dA.borderWidthE = -1; }, true,
       "negative border ( -1, 2 ) or section height ( 40 )"},
      {[](vlf_ChannelDetector& dA) { dA.overlapThrE = -0.1f; }, true, nullptr},
      {[](vlf_ChannelDetector& dA) { dA.overlapThrE = 1.5f; }, true, nullptr},
      {[](vlf_ChannelDetector& dA) { dA.overlapThrE = std::nanf(""); }, false, "overlap thr is not a number"},
  };
  for (const Stored& row : stored) {
    vlf_ChannelDetector written = d;
    row.change(written);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      if (type == esm_IO_ASCII && !row.textToo) continue;
      vlf_ChannelDetector y;
      EXPECT_EQ("(no error)", errorOf([&] { readFrom(y, formOf(written, type), type); })) << type;
      EXPECT_EQ(formOf(written, esm_IO_BINARY), formOf(y, esm_IO_BINARY)) << type;
      const std::string error = errorOf([&] { y.init(); });
      if (row.initError == nullptr) {
        EXPECT_EQ("(no error)", error);
      } else {
        EXPECT_EQ(err(std::string("void vlf_ChannelDetector::init() const:\n") + row.initError), error) << type;
      }
    }
  }
  vlf_ChannelDetector lowest = d;
  lowest.minDefaultScaleE = 0.2f;
  vlf_ChannelDetector x;
  readFrom(x, formOf(lowest, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(0.2f, x.minDefaultScaleE);
}

// Each older version, text and binary, reads the members it carries and
// leaves the others as they were: softening and the border-in-scale flag
// from 1.01, roll refinement from 1.02, the section height from 1.03; the
// centre deviation is halved below 1.02.
// A stored channel detector (found by fuzzing) whose border width of
// 436207617 columns sized its work image at 37 GB: it reads, and the set-up
// of its scan refuses the border.
// A reference graph with a node at a non-finite position places that node
// so on every find: read refuses it in both forms, for the channel detector
// and the advanced detector alike (a finite graph reads).
// The writer refuses such a graph too, before it writes anything: it wrote
// a detector no read gave back.
TEST_F(ChannelDetectorTest, StoredReferenceNodeAtANonFinitePositionIsRefused) {
  auto check = [](auto detectorA, const std::string& classA) {
    for (float bad : {NAN, INFINITY, -INFINITY}) {
      for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
        SCOPED_TRACE(classA + " " + std::to_string(bad) + (type == esm_IO_ASCII ? " text" : " binary"));
        detectorA.refGraphE.assign(vlf_test::refPair(8));
        const std::string good = formOf(detectorA, type);
        const std::string goodGraph = formOf(detectorA.refGraphE, type);
        egp_SpatialGraph graph = vlf_test::refPair(8);
        graph.node(1).position.y = bad;
        detectorA.refGraphE.assign(graph);
        // The good form with the graph replaced: what only a damaged or
        // hand-made file holds.
        std::string stored = good;
        const size_t at = good.find(goodGraph);
        ASSERT_NE(std::string::npos, at);
        stored.replace(at, goodGraph.size(), formOf(detectorA.refGraphE, type));
        decltype(detectorA) back;
        EXPECT_EQ(err("esm_InStream& " + classA +
                      "::read( esm_InStream& inA ):\nnode 1 of the reference graph is at a non-finite position"),
                  errorOf([&] { readFrom(back, stored, type); }));
        esm_OutMemStream out(type);
        EXPECT_EQ(err("esm_OutStream& " + classA +
                      "::write( esm_OutStream& outA ) const:\nnode 1 of the reference graph is at a non-finite "
                      "position"),
                  errorOf([&] { detectorA.write(out); }));
        EXPECT_EQ(0, out.size());
        EXPECT_EQ("(no error)", errorOf([&] { readFrom(back, good, type); }));
      }
    }
  };
  check(spotDetector(false), "vlf_ChannelDetector");
  check(vlf_AdvancedDetector(), "vlf_AdvancedDetector");
}

// A detector in use (set up by a scan) that a form is refused into stays as
// it was: it writes what it wrote before and finds what it found before. It
// kept the fields read before the refusal (another detector's scales and
// patch, which it then scanned with and wrote).
TEST_F(ChannelDetectorTest, RefusedReadLeavesADetectorInUseAsItWas) {
  const eim_ByteImage image = vlf_test::squares(200, 150, {{40, 40, 1.0f}, {130, 60, 2.0f}});
  vlf_ChannelDetector used = spotDetector(true);
  vde_DetInfoArr firstFound;
  used.process(image, firstFound);
  const std::string before = formOf(used);
  vlf_ChannelDetector other = spotDetector(false);
  other.minDefaultScaleE = 2, other.maxDefaultScaleE = 3;
  other.patchSizeE = vlf_PatchSize(20, 20);
  egp_SpatialGraph graph = vlf_test::refPair(8);
  graph.node(1).position.y = NAN;
  const std::string goodGraph = formOf(other.refGraphE);
  other.refGraphE.assign(graph);
  const std::string badGraph = formOf(other.refGraphE);
  other.refGraphE.assign(vlf_test::refPair(8));
  const std::string text = formOf(other);
  // The writer refuses the graph: the form holds it as a damaged file would.
  std::string nonFinite = text;
  nonFinite.replace(text.find(goodGraph), goodGraph.size(), badGraph);
  const std::string binary = formOf(other, esm_IO_BINARY);
  struct Case {
    const char* name;
    std::string form;
    esm_IOType type;
  } cases[] = {{"a reference node at NaN", nonFinite, esm_IO_ASCII},
               {"text cut", text.substr(0, text.size() / 2), esm_IO_ASCII},
               {"binary cut", binary.substr(0, binary.size() - 4), esm_IO_BINARY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE("(no error)", errorOf([&] { readFrom(used, c.form, c.type); }));
    EXPECT_EQ(before, formOf(used));
    vde_DetInfoArr again;
    used.process(image, again);
    ASSERT_EQ(firstFound.size(), again.size());
    for (int32 i = 0; i < firstFound.size(); ++i) {
      EXPECT_EQ(firstFound[i].uls.x, again[i].uls.x) << i;
      EXPECT_EQ(firstFound[i].uls.z, again[i].uls.z) << i;
      EXPECT_EQ(firstFound[i].act, again[i].act) << i;
    }
  }
}

TEST_F(ChannelDetectorTest, StoredBorderThatWouldSizeAHugeWorkImageIsRefused) {
  static const char kStored[] =
      "\x00\x00\x0d\x50\x42\x00\x67\x00\x00\x00\x00\x00\x05\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00"
      "\x00\x00\x80\x3f\x00\x00\x80\xbf\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\xa0\x3f\x01\x00\x00\x1a\x02\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x18\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00"
      "\x17\x00\x00\x00\x01\x00\x00\x0e\x70\x00\x00\x65\x00\x00\x00\x00\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x80\x3f\x02\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x41\x00\x00\x00"
      "\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x01\x00\x00\x00\x00\x00\x00\x80\x00\x00\x80\x41\x00\x00\x00\x41"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x15\x00\x00\x00\x01\x00\x00\x00\x00"
      "\x00\x17\x00\x00\x00\x01\x00\x00\x15\x00\x00\x00\x03\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x1b\x00\x00"
      "\x00\x66\x72\x6f\x6e\x74\x61\x6c\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x04\x50\x42\x00\x64\x00\x00\x00\x00\x00"
      "\x16\x00\x00\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x09\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00"
      "\x00\x14\x00\x00\x00\x0a\xd7\x23\x3c\x00\x00\x0d\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x07\x00\x00\x00\x01"
      "\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00"
      "\x00\x80\x3f\x00\x00\x80\xbf\x01\x00\x00\x00\x00\x01\x06\x04\x62\x59\xcd\xcc\x4c\x42\x00\x00\x20\x40\x0b\x17\x27"
      "\x33\x36\x3d\x3e\x42\x44\x52\x53\x63\x64\x73\x7c\x12\xe4\x63\xad\x37\x12\x34\x9e\xe4\x43\xce\xa8\xf6\xf7\x3a\x63"
      "\x09\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x04\x50\x42\x00\x64\x00\x00\x00\x00\x00\x16\x00\x00\x00"
      "\x03\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x07\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00"
      "\x00\x89\x88\x08\x3b\x0a\xd7\xa3\x3b\x00\x00\x0d\x00\x00\x00\x02\x00\x00\x00\x02\x00\x03\x00\x00\x00\x07\x00\x00"
      "\x00\x02\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x3f\x00"
      "\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00\x80\x3f\x00\x00\x80\xbf\x02\x00\x00\x00\x00\x02\x0c\x02\x0e\x98\xdd"
      "\x93\x06\x5e\x00\x50\xa8\xf1\xcc\xf3\xcb\x9b\xc7\x3f\xe5\xa5\xd7\x57\x17\x9f\xef\x09\x01\x00\x0b\x0a\x08\x60\xb1"
      "\xbf\x05\x24\x00\xe6\xc2\xa5\xd8\xae\x0c\xad\x61\xd5\xf2\x64\xae\xd8\x9f\xea\x43\x09\x0a\x06\x05\x06\x07\xa0\x65"
      "\x74\x73\x41\x73\x5f\x62\x50\x68\x61\x73\x65\x56\x65\xa4\x18\xce\xee\xe5\xa9\x9d\x09\x03\x01\x06\x05\x0e\x20\x53"
      "\x05\x08\x82\x00\x60\x29\xda\xf2\xba\x37\xf9\xa5\xf8\xc4\xc5\xbd\x21\x1d\x53\xe0\x09\x02\x00\x0b\x07\x0b\xf0\x51"
      "\xb8\x05\x0b\x00\xc4\xce\xbe\xfd\x2d\x22\x32\xc8\xf9\x02\x64\xc9\xec\xcb\xb6\xd9\x09\x00\x00\x17\x00\x00\x00\x01"
      "\x00\x00\x09\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00\x0a\xd7\x23\x3c\x00\x00\x0d\x00\x00\x00"
      "\x02\x00\x00\x00\x03\x00\x01\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\xbf\x00\x00\x80\xbf\x00\x00"
      "\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x20\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00\x80\x3f\x00\x00"
      "\x80\xbf\x02\x00\x00\x00\x03\x02\x02\x01\xe7\xa4\xcd\xcc\x4c\x42\x00\x00\x20\x40\x04\x14\x18\x28\x28\x36\x3b\x45"
      "\x4e\x50\x5d\x66\x6a\x72\x7f\xf0\xb6\x5a\x9d\xa3\x03\x9c\x23\x30\x34\x9a\x9b\x9a\xbd\xdd\xbf\x09\x02\x01\x04\x04"
      "\x41\xef\xcd\xcc\x4c\x42\x00\x00\x20\x40\x03\x0e\x17\x1b\x28\x2f\x39\x45\x4e\x5c\x60\x61\x67\x69\x6b\xc8\xbe\x30"
      "\x41\xed\x2a\xf0\x2e\xa8\xab\x9c\xa9\x21\xae\x53\x4f\x09\x00\x00\x06\x03\xd2\xdb\xcd\xcc\x4c\x42\x00\x00\x20\x40"
      "\x07\x16\x1a\x23\x26\x2b\x33\x43\x53\x5a\x62\x63\x68\x68\x73\xa5\x2b\x5e\xe2\xfa\xb6\x1e\xba\x4f\x9f\xd5\x4e\xa3"
      "\x4b\xa1\x34\x09\x02\x00\x04\x05\x0e\x58\xcd\xcc\x4c\x42\x00\x00\x20\x40\x0a\x18\x26\x2d\x39\x3b\x4b\x4e\x5e\x64"
      "\x65\x65\x6c\x7a\x7b\xdb\x06\x9f\xd0\x64\xdc\xe8\x3a\x65\xf0\xb6\x19\x4a\xfa\xd4\xca\x09\x00\x00\x17\x00\x00\x00"
      "\x01\x00\x00\x0b\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00\x0a\xd7\x23\x3c\x04\x00\x00\x00\x00"
      "\x00\x0d\x00\x00\x00\x02\x00\x00\x00\x02\x00\x02\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\xca\xf2\x49\x71\xca"
      "\xf2\x49\x71\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x80\xbf\x00\xb6\x00\xc0\x00\x00\x07\x00\x00\x00\x02"
      "\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20"
      "\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00\x80\x3f\x00\x00\x80\xbf\x02\x00\x00"
      "\x00\x08\x08\x04\x02\x0c\x40\x6e\x0c\x00\x00\x00\x43\x00\x00\x00\x80\x01\x10\x12\x17\x1b\x2a\x33\x44\x50\x5c\x62"
      "\x6e\x70\x7d\x82\xf8\x0b\xb4\xd2\x4f\xa8\xa3\xd5\x1a\xcf\x01\xa1\x0c\xe3\xe9\xe3\x09\x08\x00\x01\x05\xf2\xfb\x7d"
      "\x02\x00\x00\x00\x43\x00\x00\x00\x80\x04\x11\x1a\x2a\x2e\x3d\x42\x4b\x52\x5e\x66\x71\x72\x72\x7e\x3a\xc7\x3c\xe9"
      "\x4e\x64\xae\x1a\x4a\x59\xf2\x3e\x08\x0b\xa4\x13\x09\x04\x05\x05\x03\xdc\xec\x74\x08\x00\x00\x00\x43\x00\x00\x00"
      "\x80\x0f\x16\x17\x21\x28\x39\x40\x42\x53\x63\x6e\x7f\x8b\x8d\x9a\x06\xb0\x03\x4d\x07\xfe\x4b\x64\x46\x14\xc2\xc5"
      "\x22\x9c\xbb\x06\x09\x08\x06\x03\x02\x9f\x4a\x59\x1a\x00\x00\x00\x43\x01\x04\x00\x80\x08\x15\x22\x23\x33\x41\x4e"
      "\x5b\x68\x6d\x76\x79\x84\x8d\x97\x47\xf2\x2e\x20\x29\xf5\xc8\x0b\x14\x47\x44\xc4\xc5\xfe\x06\x9d\x09\x03\x00\x00"
      "\x00\x00\x00\x15\x00\x00\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x1c\x00\x00\x00\x00\x00\x00\x00"
      "\x03\x00\x00\x00\x66\x72\x6f\x6e\x74\x61\x6c\x00\x72\x65\x66\x65\x72\x65\x6e\x63\x65\x3b\x00\x6d\x69\x72\x72\x6f"
      "\x72\x20\x68\x6f\x72\x3b\x00\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00";
  vlf_ChannelDetector d;
  EXPECT_EQ("(no error)", errorOf([&] { readFrom(d, std::string(kStored, sizeof(kStored) - 1), esm_IO_BINARY); }));
  EXPECT_EQ(436207617, d.borderWidthE);
  EXPECT_EQ(err("void vlf_ChannelDetector::init() const:\nborder width 436207617 outside 0 .. 1024"),
            errorOf([&] { d.init(); }));
}

// A one-column patch whose border counts in the largest scale has no
// columns left to divide by: on an image of no columns the limit is 0 / 0.
// No scale reached it, and the scan stepped on to an infinite scale and on
// there for ever; the windows are counted, and past a bound the probe ends
// the scan. Only the first scale is scanned, as for any limit below it.
TEST_F(ChannelDetectorTest, ScanEndsOnALargestScaleThatIsNoNumber) {
  int64 windows = 0;
  vlf_test::StagedProbe probe(1, 1, [&windows](const vlf_Patch&) {
    if (++windows > 100000) throw ert_Error("the scan goes on past 100000 windows");
    return vlf_test::Answer{0, 0.0f};
  });
  probe.specsE.transDevE = 1;  // step 2
  vlf_ChannelDetector d = spotDetector(false);
  d.patchSizeE = vlf_PatchSize(1, 1);
  d.useBorderInEffMaxScaleE = true;
  d.featureListE.free();
  d.featureListE.pushBack(group("one", {&probe}));
  d.channelInstructionsE.free();
  d.channelInstructionsE.pushBack(channel({"one", "reference;"}));
  vde_DetInfoArr info;
  int32 found = 0;
  EXPECT_EQ("(no error)", errorOf([&] { found = d.process(vlf_test::grayImage(0, 24), info); }));
  ASSERT_EQ(1, found);
  EXPECT_EQ(-1.0f, info[0].act);
  EXPECT_LT(0, windows);
  EXPECT_GE(100, windows);
}

// A stored border height that sizes no work image of the scan's bound
// (2^24 rows) skipped every scale and answered "no face": the work image's
// own refusal comes, as for any height above 31, before the first scale.
TEST_F(ChannelDetectorTest, StoredBorderHeightTheWorkImageRefusesIsRefusedBeforeTheScan) {
  vde_DetInfoArr info;
  for (int32 height : {32, 1 << 24}) {
    SCOPED_TRACE(height);
    vlf_ChannelDetector tall = spotDetector(false);
    tall.borderHeightE = height;
    EXPECT_EQ(err("void vlf_ChannelDetector::createWorkImage() const:\n borderHeightE >= 32"),
              errorOf([&] { tall.process(vlf_test::squares(60, 50, {{30, 25, 1.0f}}), info); }));
  }
}

TEST_F(ChannelDetectorTest, OlderVersionsKeepWhatTheyDoNotCarry) {
  vlf_ChannelDetector d = spotDetector(true);
  d.borderSofteningE = 0.75f, d.useBorderInEffMaxScaleE = true, d.sectionHeightE = 40, d.rollRefinementE = false;
  d.defaultClippedStagesE = 3;
  vlf_AngleMap map;
  map.srcArrE.pushBack(30), map.dstArrE.pushBack(45);
  d.panMapE.assign(map);
  auto textForm = [&](int32 versionA) {
    std::string t = formOf(d);
    t.replace(t.find("1.03"), 4, versionA == 101 ? "1.01" : "1.02");
    auto drop = [&t](const std::string& lineA) {
      const size_t at = t.find("\n" + lineA);
      ASSERT_NE(std::string::npos, at) << lineA;
      t.erase(at + 1, lineA.size() + 1);
    };
    drop("section height =         40");
    if (versionA < 102) drop("roll refinement =        false");
    return t;
  };
  struct Case {
    int32 version;
    esm_IOType type;
  };
  const Case cases[] = {{101, esm_IO_ASCII}, {100, esm_IO_BINARY}, {101, esm_IO_BINARY}, {102, esm_IO_BINARY},
                        {103, esm_IO_BINARY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << (c.type == esm_IO_ASCII ? " text" : " binary"));
    vlf_ChannelDetector x;
    x.borderSofteningE = 0.25f, x.useBorderInEffMaxScaleE = false, x.sectionHeightE = 7, x.rollRefinementE = true;
    readFrom(x, c.type == esm_IO_ASCII ? textForm(c.version) : binaryForm(d, c.version), c.type);
    EXPECT_EQ(c.version >= 101 ? 0.75f : 0.25f, x.borderSofteningE);
    EXPECT_EQ(c.version >= 101, x.useBorderInEffMaxScaleE);
    EXPECT_EQ(c.version >= 103 ? 40 : 7, x.sectionHeightE);
    EXPECT_EQ(c.version < 102, x.rollRefinementE);
    EXPECT_EQ(c.version >= 102 ? 0.2f : 0.1f, x.outlierCenterDevE);
    // What follows the version-dependent members lands in its place.
    EXPECT_EQ(0.3f, x.overlapThrE);
    EXPECT_EQ(2, x.refId2E);
    EXPECT_EQ(3, x.defaultClippedStagesE);
    EXPECT_EQ(1, x.featureListE.size());
    EXPECT_FALSE(x.panMapE.isNull());
    if (c.version == 103) {
      EXPECT_EQ(formOf(d, c.type), formOf(x, c.type));
    }
  }
}

// A stored patch of 2147483647 columns or rows (a form that reads): the
// largest scale divided by the patch size plus one, in 32 bits, which
// overflowed. The scan runs in a child process: before the mend the
// sanitizer ended it there.
TEST_F(ChannelDetectorTest, StoredPatchSizeAtTheEndOfItsTypeScansWithoutOverflow) {
  for (const vlf_PatchSize& size : {vlf_PatchSize(2147483647, 16), vlf_PatchSize(16, 2147483647)}) {
    vlf_ChannelDetector d = spotDetector(false);
    d.patchSizeE = size;
    vlf_ChannelDetector back;
    ASSERT_EQ("(no error)", errorOf([&] { readFrom(back, formOf(d, esm_IO_BINARY), esm_IO_BINARY); }));
    EXPECT_EXIT(
        {
          vde_DetInfoArr info;
          errorOf([&] { back.process(vlf_test::grayImage(64, 48), info); });
          exit(0);
        },
        testing::ExitedWithCode(0), "");
  }
}


// Members whose activities sum past 2^126 (two of 1e38) left the averages
// to a subnormal float inverse: a face off its members, at scale 1 and the
// window origin once the inverse was 0. A sum past the float range was
// handed back infinite. Ordinary activities keep their float inverse.
TEST_F(ChannelDetectorTest, WeightedAverageOfActivitiesNearTheFloatRange) {
  const vlf_ChannelDetector d = spotDetector(false);
  const struct {
    float act;
    int32 members;
    float sum;
    float y;
  } rows[] = {
      {1.0f, 1000, 1000.0f, 19.9999981f},  // 1 / 1000 in float, as before
      {1e38f, 1, 1e38f, 20.0f},
      {1e38f, 2, 2e38f, 20.0f},
      {3e38f, 2, FLT_MAX, 20.0f},
      {FLT_MAX, 1000, FLT_MAX, 20.0f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.act << " x " << row.members);
    vde_DetInfoArr arr;
    arr.pushBack(vde_DetInfo(ets_Float3DVec(10, 20, 2), row.act, 5, 10, 30, 0, 1));
    ebs_IntArr order;
    for (int32 i = 0; i < row.members; ++i) order.append(0);  // one candidate named many times
    const vde_DetInfo face = d.weightedAverage(arr, order, 0, row.members);
    EXPECT_EQ(face.act, row.sum);
    EXPECT_EQ(face.uls.x, 10.0f);
    EXPECT_EQ(face.uls.y, row.y);
    EXPECT_EQ(face.uls.z, row.members == 1000 && row.act == 1.0f ? 2.00000024f : 2.0f);
    EXPECT_EQ(face.tilt, 5.0f);
    EXPECT_EQ(face.pan, 10.0f);
  }
}

}  // namespace
namespace {

// Fields set after a run are checked again: the first init's checks were
// bypassed, and the scan hung (step 1), wrote before its work image
// (border -5) or read past its window (patch 4 x 4).
TEST_F(ChannelDetectorTest, FieldsSetAfterARunAreCheckedAgain) {
  struct Case {
    const char* name;
    void (*change)(vlf_ChannelDetector&);
    std::string error;
  };
  const Case cases[] = {
      {"step 1", [](vlf_ChannelDetector& dA) { dA.scaleStepE = 1.0f; }, "scale step 1 does not let the scale grow"},
      {"border -5", [](vlf_ChannelDetector& dA) { dA.borderWidthE = -5; },
       "negative border ( -5, 2 ) or section height ( 0 )"},
      {"patch 4 x 4", [](vlf_ChannelDetector& dA) { dA.patchSizeE = vlf_PatchSize(4, 4); },
       "feature of group 'spot' (16 x 16) larger than the patch (4 x 4)"},
  };
  const eim_ByteImage image = vlf_test::squares(60, 50, {{30, 25, 1.0f}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_ChannelDetector d = spotDetector(false);
    vde_DetInfoArr info;
    d.process(image, info);
    c.change(d);
    EXPECT_EQ(err(kChannelInitSig + c.error), errorOf([&] { d.process(image, info); }));
  }
}

}  // namespace
