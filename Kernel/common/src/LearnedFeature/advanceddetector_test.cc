// The advanced detector: stored forms (the face finder's v100 layout read,
// v102 written), setters and init, the image side (levels, border, section
// tables, exclusions), merging, and faces found end to end by a finder made
// with the atom builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/LearnedFeature/detectorscan.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/rowstage.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/turnedscan.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_probe.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_spot_faces.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::expectFaces;
using vlf_test::found;
using vlf_test::patternCascade;
using vlf_test::patternFaces;
using vlf_test::Posed;
using vlf_test::refPair;
using vlf_test::spotCascade;
using vlf_test::squares;
using vlf_test::StagedProbe;

class AdvancedDetector : public vlf_test::LearnedFeatureTest {};

const char kInitSig[] = "void vlf_AdvancedDetector::init() const";

// A finder over spotCascade: scales 1 .. 4 (reference distance 8), one hit
// per face.
vlf_AdvancedDetector spotFinder(bool preA) {
  vlf_AdvancedDetector d;
  d.patchSizeE = vlf_PatchSize(16, 16);
  d.refGraphE.assign(refPair(8));
  d.refId1E = 1, d.refId2E = 2;
  d.minDistE = 8, d.maxDistE = 32;
  d.externalSensitivityE = 0;
  d.scaleStepE = 1.05f;
  d.borderWidthE = d.borderHeightE = 2;
  d.borderSofteningE = 0.5f;
  d.overlapThrE = 0.3f;
  d.outlierRollDevE = 20, d.outlierLogScaleDevE = 0.1f, d.outlierCenterDevE = 0.2f;
  d.minRollE = -20, d.maxRollE = 20;
  d.mainChannelsE.featureListE.pushBack(spotCascade());
  if (preA) d.preChannelsE.featureListE.pushBack(spotCascade());
  return d;
}

// The spot cascade as the one main channel, with the stored pose
// ( tiltA, panA ).
void posedMain(vlf_AdvancedDetector& dA, float tiltA, float panA) {
  vlf_Sequence feature = spotCascade();
  vlf_Specs specs = feature.specs();
  specs.tiltE = tiltA, specs.panE = panA;
  feature.specs(specs);
  dA.mainChannelsE.featureListE.free();
  dA.mainChannelsE.featureListE.pushBack(feature);
}

TEST_F(AdvancedDetector, FindsRenderedFaces) {
  const eim_ByteImage image = squares(200, 150, {{40, 40, 1.0f}, {130, 60, 2.0f}, {70, 110, 1.5f}});
  for (bool pre : {false, true}) {
    const vlf_AdvancedDetector d = spotFinder(pre);
    vde_DetInfoArr info;
    d.process(image, info);
    expectFaces(info, {{40, 40, 1.0f}, {130, 60, 2.0f}, {70, 110, 1.5f}});
    for (int32 i = 0; i < info.size(); ++i) EXPECT_GT(info[i].act, 0.0f);
  }
}

TEST_F(AdvancedDetector, FaceFreeImageGivesTheBestWindowOnly) {
  for (bool pre : {false, true}) {
    const vlf_AdvancedDetector d = spotFinder(pre);
    vde_DetInfoArr info;
    EXPECT_EQ(d.process(squares(120, 90, {}), info), 1);
    EXPECT_EQ(info[0].act, -1.0f);
    EXPECT_TRUE(d.candidates().size() == 0);
  }
}

// Quarter turns and mirrored pans: the channel that answers reports its own
// roll and pan.
TEST_F(AdvancedDetector, FindsTurnedAndMirroredFaces) {
  // Balanced and without symmetry: no other turn or mirror of it reaches
  // half its value at any shift.
  uint16 dark = 0;
  for (int32 bit : {2, 3, 6, 8, 11, 12, 13, 15}) dark = static_cast<uint16>(dark | 1 << bit);
  vlf_AdvancedDetector d = spotFinder(false);
  d.mainChannelsE.featureListE.free();
  d.mainChannelsE.featureListE.pushBack(patternCascade(dark, 20));
  d.minRollE = -180, d.maxRollE = 180;
  d.rollRefinementE = false;
  // Merge only the windows near the best one's scale; the confidence comes in
  // steps of 0.1, so the best is the first of the windows tied at the top
  // (the smallest of their scales): scales within 12 %.
  d.outlierLogScaleDevE = 0.04f;
  const std::vector<Posed> faces = {{40, 40, 1.5f, 0, false},  {120, 40, 2.0f, 90, false},
                                    {200, 40, 1.5f, 180, false}, {40, 120, 1.25f, -90, false},
                                    {120, 120, 1.5f, 0, true},   {200, 120, 2.0f, 90, true}};
  const eim_ByteImage image = patternFaces(240, 160, dark, faces);
  vde_DetInfoArr info;
  d.process(image, info);
  expectFaces(info, {{40, 40, 1.5f}, {120, 40, 2.0f}, {200, 40, 1.5f}, {40, 120, 1.25f}, {120, 120, 1.5f},
                     {200, 120, 2.0f}},
              0.12f);
  for (const Posed& f : faces) {
    for (int32 i = 0; i < info.size(); ++i) {
      const vde_DetInfo& g = info[i];
      const float cx = g.uls.x + 8 * g.uls.z, cy = g.uls.y + 8 * g.uls.z;
      if (std::fabs(cx - f.x) > 2 || std::fabs(cy - f.y) > 2) continue;
      EXPECT_EQ(std::remainder(g.roll - f.roll, 360.0f), 0.0f) << f.x << " " << f.y;
      EXPECT_EQ(g.pan, f.mirrored ? -20.0f : 20.0f) << f.x << " " << f.y;
    }
  }
}

// Roll refinement: a face turned by 6 degrees is found by the unturned
// channel (roll 0 +- 15) and its roll refined to the best of 0, +-6, +-12.
TEST_F(AdvancedDetector, RefinesTheRoll) {
  uint16 dark = 0;
  for (int32 bit : {2, 3, 6, 8, 11, 12, 13, 15}) dark = static_cast<uint16>(dark | 1 << bit);
  vlf_AdvancedDetector d = spotFinder(false);
  d.mainChannelsE.featureListE.free();
  d.mainChannelsE.featureListE.pushBack(patternCascade(dark, 0));
  d.outlierLogScaleDevE = 0.04f;
  const eim_ByteImage image = patternFaces(200, 100, dark, {{50, 50, 2.0f, 6, false}, {150, 50, 2.0f, -6, false}});
  vde_DetInfoArr info;
  d.process(image, info);
  expectFaces(info, {{50, 50, 2.0f}, {150, 50, 2.0f}}, 0.2f);
  for (int32 i = 0; i < info.size(); ++i) EXPECT_EQ(info[i].roll, info[i].uls.x < 100 ? 6.0f : -6.0f);
}

// The passes a roll range needs of channels that cover roll 0 +- 15 (and
// its quarter turns): none where they cover it (ends a third of a dev
// short), the upright pass and one turned either way for +-45, a single
// turned pass for a range beside them (a revisor's around a rolled face).
// The turned section against its sample-by-sample form (every sample
// tested against the section's bounds and its last column and row):
// sections of one and two samples across or down, inside a larger image,
// turns of 0, a quarter, a half, small, odd and near whole turns, both ways.
TEST_F(AdvancedDetector, TurnedSectionAlikeSampleBySample) {
  vlf_test::Seeded r(83);
  eim_ByteImage image(41, 33);
  for (int32 i = 0; i < 41 * 33; ++i) image.data[i] = static_cast<uint8>(r.below(256));
  auto bySample = [&](const ets_IntRect& sA, const vlf_internal::SectionTurn& tA) {
    const int32 W = sA.vecMax.x - sA.vecMin.x, H = sA.vecMax.y - sA.vecMin.y;
    std::vector<uint8> out;
    const int64 pitch = image.width();
    const uint8* base = image.data + sA.vecMin.y * pitch + sA.vecMin.x;
    const int64 maxU = static_cast<int64>(W - 1) << 16, maxV = static_cast<int64>(H - 1) << 16;
    const int64 du = std::llround(tA.cosE * 65536.0), dv = std::llround(tA.sinE * 65536.0);
    for (int32 y = 0; y < tA.canvasHeightE; ++y) {
      double sx = 0.0, sy = 0.0;
      tA.toSection(0.0, static_cast<double>(y), sx, sy);
      int64 u = std::llround(sx * 65536.0), v = std::llround(sy * 65536.0);
      for (int32 x = 0; x < tA.canvasWidthE; ++x, u += du, v += dv) {
        if (u < 0 || v < 0 || u > maxU || v > maxV) {
          out.push_back(128);
          continue;
        }
        const int64 ix = u >> 16, iy = v >> 16;
        const uint32 fx = static_cast<uint32>((u >> 8) & 255), fy = static_cast<uint32>((v >> 8) & 255);
        const uint8* p = base + iy * pitch + ix;
        const int64 right = ix + 1 < W ? 1 : 0, down = iy + 1 < H ? pitch : 0;
        const uint32 top = p[0] * (256 - fx) + p[right] * fx;
        const uint32 bottom = p[down] * (256 - fx) + p[down + right] * fx;
        out.push_back(static_cast<uint8>((top * (256 - fy) + bottom * fy + 32768) >> 16));
      }
    }
    return out;
  };
  const ets_IntRect sections[] = {ets_IntRect(0, 0, 41, 33), ets_IntRect(3, 2, 30, 27), ets_IntRect(5, 5, 6, 6),
                                  ets_IntRect(2, 4, 3, 20), ets_IntRect(1, 7, 25, 8), ets_IntRect(9, 9, 11, 11),
                                  ets_IntRect(4, 3, 40, 5)};
  const float turns[] = {0.0f, 26.0f, -26.0f, 90.0f, -90.0f, 180.0f, 0.3f, -0.01f, 45.0f, 137.0f, -170.0f, 359.7f};
  int32 inside = 0;
  for (const ets_IntRect& s : sections) {
    for (float t : turns) {
      vlf_internal::SectionTurn turn;
      turn.set(t, s.vecMax.x - s.vecMin.x, s.vecMax.y - s.vecMin.y);
      eim_ByteImage out;
      vlf_internal::turnSection(image, s, turn, out);
      const std::vector<uint8> want = bySample(s, turn);
      ASSERT_EQ(std::vector<uint8>(out.data, out.data + out.width() * out.height()), want)
          << s.vecMin.x << "," << s.vecMin.y << " .. " << s.vecMax.x << "," << s.vecMax.y << " turned " << t;
      for (uint8 v : want) inside += v != 128 ? 1 : 0;
    }
  }
  EXPECT_GT(inside, 1000);
}

TEST_F(AdvancedDetector, TurnedPassesCoverTheRollRange) {
  std::vector<vlf_internal::RollSpan> spans;
  for (int32 k = -5; k <= 5; ++k) {
    const float c = 90.0f * static_cast<float>(k);
    spans.push_back({c - 15.0f, c + 15.0f});
  }
  struct Case {
    float start, width;
    std::vector<float> offsets;
  };
  const Case cases[] = {{-15, 30, {}}, {-20, 40, {}}, {-45, 90, {0, -26, 26}}, {15, 30, {30}}, {-50, 30, {-35}}};
  for (const Case& c : cases) {
    std::vector<float> offsets;
    vlf_internal::planTurns(spans, c.start, c.width, offsets);
    EXPECT_EQ(offsets, c.offsets) << c.start << " " << c.width;
  }
  // The whole circle: every roll within a pass's 15 degrees.
  std::vector<float> offsets;
  vlf_internal::planTurns(spans, -180, 360, offsets);
  for (float roll = -180; roll <= 180; roll += 0.5f) {
    bool held = std::fabs(std::remainder(roll, 90.0f)) <= 15;
    for (float o : offsets) held |= std::fabs(std::remainder(roll - o, 90.0f)) <= 15;
    EXPECT_TRUE(held) << roll;
  }
  EXPECT_LE(offsets.size(), 1u + vlf_internal::kMaxTurns);
}

// A channel of roll 0 +- 15 asked for rolls -45 .. 45: faces rolled 30
// degrees either way are found on the turned passes, in place and with
// the pass's offset as their roll; the roll refinement turns by the pass's
// offset plus its own (this coarse pattern answers within a few degrees of
// its pose, so the refined roll lies within 8). In a region (whole and on the pre pass with
// a rectangle to leave out) the faces come out in input coordinates, the
// left-out one not at all; channels that cover their range make no pass.
// Only a detector asked for turned scans makes them: as built (or read) it
// scans upright whatever its range, and finds the upright face alone.
TEST_F(AdvancedDetector, FindsFacesRolledBeyondItsChannels) {
  uint16 dark = 0;
  for (int32 bit : {2, 3, 6, 8, 11, 12, 13, 15}) dark = static_cast<uint16>(dark | 1 << bit);
  const eim_ByteImage image = patternFaces(240, 100, dark, {{50, 50, 2.0f, 30, false}, {130, 50, 2.0f, 0, false},
                                                            {190, 50, 2.0f, -30, false}});
  {
    vlf_AdvancedDetector d = spotFinder(false);
    d.mainChannelsE.featureListE.free();
    d.mainChannelsE.featureListE.pushBack(patternCascade(dark, 0));
    d.outlierLogScaleDevE = 0.04f;
    d.setRollRange(-45, 90);
    vde_DetInfoArr info;
    d.process(image, info);
    EXPECT_TRUE(d.turnOffsets().empty());
    expectFaces(info, {{130, 50, 2.0f}}, 0.2f);
    // Asked afterwards, the next scan plans its passes; a copy keeps the
    // setting, a detector read from the stored form does not have it.
    d.turnedScans(true);
    d.process(image, info);
    EXPECT_EQ(d.turnOffsets(), (std::vector<float>{0, -26, 26}));
    EXPECT_TRUE(vlf_AdvancedDetector(d).turnedScans());
    vlf_AdvancedDetector read;
    vlf_test::readFrom(read, fa_test::formOf(d, esm_IO_BINARY), esm_IO_BINARY);
    EXPECT_FALSE(read.turnedScans());
  }
  for (bool refine : {false, true}) {
    vlf_AdvancedDetector d = spotFinder(false);
    d.mainChannelsE.featureListE.free();
    d.mainChannelsE.featureListE.pushBack(patternCascade(dark, 0));
    d.outlierLogScaleDevE = 0.04f;
    d.rollRefinementE = refine;
    d.turnedScans(true);
    EXPECT_TRUE((d.init(), d.turnOffsets().empty()));
    d.setRollRange(-45, 90);
    vde_DetInfoArr info;
    d.process(image, info);
    EXPECT_EQ(d.turnOffsets(), (std::vector<float>{0, -26, 26}));
    expectFaces(info, {{50, 50, 2.0f}, {130, 50, 2.0f}, {190, 50, 2.0f}}, 0.2f);
    for (int32 i = 0; i < info.size(); ++i) {
      const float cx = info[i].uls.x + 8 * info[i].uls.z;
      const float want = cx < 90 ? 30.0f : cx < 160 ? 0.0f : -30.0f;
      if (refine) {
        EXPECT_LE(std::fabs(info[i].roll - want), 8.0f) << cx << " " << info[i].roll;
      } else {
        EXPECT_EQ(info[i].roll, want == 0 ? 0.0f : want > 0 ? 26.0f : -26.0f) << cx;
      }
    }
  }
  // The turned canvas is the section's size: faces near its corners leave
  // it, so the region's faces lie near its middle row.
  const eim_ByteImage tall =
      patternFaces(240, 240, dark, {{70, 120, 2.0f, 30, false}, {170, 120, 2.0f, -28, false}});
  for (bool pre : {false, true}) {
    vlf_AdvancedDetector d = spotFinder(pre);
    d.mainChannelsE.featureListE.free();
    d.mainChannelsE.featureListE.pushBack(patternCascade(dark, 0));
    if (pre) {
      d.preChannelsE.featureListE.free();
      d.preChannelsE.featureListE.pushBack(patternCascade(dark, 0));
    }
    d.outlierLogScaleDevE = 0.04f;
    d.turnedScans(true);
    d.setRollRange(-45, 90);
    vde_DetInfoArr info;
    d.process(tall, ets_IntRect(34, 60, 214, 200), info);
    expectFaces(info, {{70, 120, 2.0f}, {170, 120, 2.0f}}, 0.2f);
    for (int32 i = 0; i < info.size(); ++i) EXPECT_EQ(info[i].roll > 0, info[i].uls.x < 120) << info[i].uls.x;
    if (!pre) continue;
    // Left out on the pre pass, turned with the section.
    d.addObject(ets_IntRect(150, 100, 190, 140));
    d.process(tall, ets_IntRect(34, 60, 214, 200), info);
    expectFaces(info, {{70, 120, 2.0f}}, 0.2f);
  }
}

// Regions add their corner; a region wholly outside scans the whole image;
// a rectangle to leave out hides a face on the pre pass.
TEST_F(AdvancedDetector, RegionsAndExclusions) {
  const eim_ByteImage image = squares(200, 150, {{40, 40, 1.0f}, {130, 60, 2.0f}});
  vlf_AdvancedDetector d = spotFinder(true);
  vde_DetInfoArr info;
  d.process(image, ets_IntRect(90, 20, 190, 120), info);
  expectFaces(info, {{130, 60, 2.0f}});
  d.process(image, ets_IntRect(300, 300, 400, 400), info);
  expectFaces(info, {{40, 40, 1.0f}, {130, 60, 2.0f}});
  d.addObject(ets_IntRect(30, 30, 50, 50));
  d.process(image, info);
  expectFaces(info, {{130, 60, 2.0f}});
  d.clearObjects();
  d.process(image, info);
  expectFaces(info, {{40, 40, 1.0f}, {130, 60, 2.0f}});
  EXPECT_NE(vlf_test::errorOf([&] { d.addObject(vlf_Specs()); }).find("cannot convert class 'vlf_Specs&' into 'ets_IntRect&'"),
            std::string::npos);
  EXPECT_NE(vlf_test::errorOf([&] { d.process(image, ets_IntRect(50, 50, 40, 60), info); }).find("inverted corners"),
            std::string::npos);
}

// A region from the least to the largest int32 holds the whole image: its
// area, asked only whether it is 0, overflowed 64 bits, which the sanitizer
// ended the process on (so each row runs in a child).
TEST_F(AdvancedDetector, RegionAtTheEndsOfItsTypeScansTheWholeImage) {
  const eim_ByteImage image = squares(200, 150, {{40, 40, 1.0f}, {130, 60, 2.0f}});
  fa_test::expectEachHoldsInChild({
      {"advanced detector", [&] {
         vlf_AdvancedDetector d = spotFinder(true);
         vde_DetInfoArr whole, all;
         d.process(image, whole);
         d.process(image, ets_IntRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), all);
         return all.size() == 2 && whole.size() == 2 && all[0].uls == whole[0].uls && all[1].uls == whole[1].uls;
       }},
  });
}

// Section tables hold exactly the rows of the full tables.
TEST_F(AdvancedDetector, SectionTablesEqualFullTables) {
  const eim_ByteImage image = squares(90, 70, {{40, 30, 1.5f}});
  vlf_AdvancedDetector full = spotFinder(false);
  full.maxDistE = 16;  // the last work image stays taller than the band
  vde_DetInfoArr a, b;
  full.process(image, a);
  const vlf_internal::ScanEngine fullEngine = full.engine();
  vlf_AdvancedDetector banded = spotFinder(false);
  banded.maxDistE = 16;
  banded.sectionHeightE = 20;
  banded.process(image, b);
  ASSERT_EQ(a.size(), b.size());
  for (int32 i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].uls.x, b[i].uls.x);
  // The last scale's band sits at the bottom: its rows are the full
  // table's last rows.
  const vlf_internal::ScanEngine& e = banded.engine();
  ASSERT_EQ(e.workWidth(), fullEngine.workWidth());
  const size_t pitch = static_cast<size_t>(e.workWidth()) + 1;
  ASSERT_GT(e.sectionStart(), 0);
  for (size_t r = 0; r <= 20; ++r) {
    for (size_t c = 0; c < pitch; ++c) {
      ASSERT_EQ(e.sumTable()[r * pitch + c], fullEngine.sumTable()[(r + e.sectionStart()) * pitch + c]);
      ASSERT_EQ(e.sqrSumTable()[r * pitch + c], fullEngine.sqrSumTable()[(r + e.sectionStart()) * pitch + c]);
    }
  }
  banded.sectionHeightE = 15;  // below the window height
  EXPECT_EQ(vlf_test::errorOf([&] { banded.process(image, b); }),
            vlf_test::err("void vlf_AdvancedDetector::createSectionIntImages() const:\nsectionHeightE (15) too low"));
  banded.sectionHeightE = 16;  // below the rows of one grid row (18)
  EXPECT_EQ(vlf_test::errorOf([&] { banded.process(image, b); }),
            vlf_test::err("blf_ChannelDetector_updateIntImageSection:\nsectionHeightE (16) too low"));
}

// The steps of a scan called one by one: the first scale's work image (a
// content one sample short of the section, plus the border), each next
// scale's product until the largest (32 / 8 = 4) would be reached, the
// section refusals, and the turned window the roll refinement judges.
TEST_F(AdvancedDetector, ScanStepsCanBeCalledOneByOne) {
  const eim_ByteImage image = squares(90, 70, {{40, 30, 1.5f}});
  vlf_AdvancedDetector d = spotFinder(false);
  d.prepareScan(image, ets_IntRect(0, 0, 0, 0));
  EXPECT_EQ(d.engine().workWidth(), 89 + 4);
  EXPECT_EQ(d.engine().workHeight(), 69 + 4);
  int32 scales = 1;
  float scale = d.minScale();
  while (d.nextScale()) {
    ++scales;
    scale = 1.05f * scale;
  }
  EXPECT_EQ(scales, 29);  // 1.05^28 = 3.92; 1.05^29 would pass 4
  const int32 lastWidth = d.engine().workWidth();
  d.createWorkImage();
  EXPECT_EQ(d.engine().workWidth(), lastWidth);
  EXPECT_EQ(lastWidth, static_cast<int32>(std::ceil(90 * 65536.0 / std::trunc(scale * 65536.0f))) - 1 + 4);
  d.sectionHeightE = 20;
  d.createSectionIntImages();
  EXPECT_EQ(vlf_test::errorOf([&] { d.updateIntImageSection(0, 21); }),
            vlf_test::err("blf_ChannelDetector_updateIntImageSection:\nsectionHeightE (20) too low"));
  d.sectionHeightE = 15;
  EXPECT_EQ(vlf_test::errorOf([&] { d.createSectionIntImages(); }),
            vlf_test::err("void vlf_AdvancedDetector::createSectionIntImages() const:\nsectionHeightE (15) too low"));

  d.sectionHeightE = 0;
  vde_DetInfoArr info;
  d.process(image, info);
  ASSERT_GE(info.size(), 1);
  ASSERT_GT(d.mainChannelsE.featureListE.size(), 0);
  const vlf_Feature& channel = static_cast<const vlf_Feature&>(*d.mainChannelsE.featureListE.ref(0).get());
  const vde_DetInfo refined = d.refineRoll(image, channel, info[0]);
  const float delta = static_cast<float>(0.4 * static_cast<double>(channel.specs().rollDevE));
  float best = -3.4028235e38f, bestOffset = 0.0f;
  for (const float offset : {-2.0f * delta, -delta, 0.0f, delta, 2.0f * delta}) {
    const float v = static_cast<float>(d.evaluateRotated(image, channel, info[0].uls, offset).score());
    if (v > best) best = v, bestOffset = offset;
  }
  EXPECT_EQ(refined.roll, info[0].roll + bestOffset);
}

// What windows read of the integral tables, watched from inside the scan:
// at the first window of every sweep along a row, the table rows under the
// window (every column) are compared with full tables built here from the
// work image the window lies in.
struct TableWatch {
  std::vector<uint8> image;
  int32 width = 0, height = 0;
  std::vector<uint32> sum, sqr;
  int32 lastX = -1, lastY = -1;
  std::vector<std::set<int32>> rows;  // window rows checked, per work image
  std::vector<int32> heights;         // the work image heights, in order
  int64 mismatches = 0;

  void see(const vlf_Patch& pA) {
    if (pA.yE == lastY && pA.xE > lastX) {
      lastX = pA.xE;
      return;
    }
    lastX = pA.xE, lastY = pA.yE;
    const int32 w = pA.imgWidthE, h = pA.imgHeightE;
    const size_t pitch = static_cast<size_t>(w) + 1;
    const uint8* base = pA.pixelPtrE - (static_cast<ptrdiff_t>(pA.yE) * w + pA.xE);
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Each scale's work image has a size of its own here (a repeated size
    // would show as mismatches, never hide them).
    if (w != width || h != height) {
      width = w, height = h;
      image.assign(base, base + n);
      sum.assign(pitch * (static_cast<size_t>(h) + 1), 0);
      sqr = sum;
      for (size_t r = 1; r <= static_cast<size_t>(h); ++r) {
        uint32 rowSum = 0, rowSqr = 0;
        for (size_t c = 1; c < pitch; ++c) {
          const uint32 p = image[(r - 1) * static_cast<size_t>(w) + c - 1];
          rowSum += p, rowSqr += p * p;
          sum[r * pitch + c] = sum[(r - 1) * pitch + c] + rowSum;
          sqr[r * pitch + c] = sqr[(r - 1) * pitch + c] + rowSqr;
        }
      }
      rows.emplace_back();
      heights.push_back(h);
    }
    rows.back().insert(pA.yE);
    if (pA.intWidthE != w + 1) ++mismatches;
    for (size_t r = 0; r <= static_cast<size_t>(pA.heightE); ++r) {
      const size_t full = (static_cast<size_t>(pA.yE) + r) * pitch;
      for (size_t c = 0; c < pitch; ++c) {
        const ptrdiff_t at = static_cast<ptrdiff_t>(r * pitch + c) - pA.xE;
        mismatches += static_cast<uint32>(pA.sumPtrE[at]) != sum[full + c];
        mismatches += static_cast<uint32>(pA.sqrSumPtrE[at]) != sqr[full + c];
      }
    }
  }
};

// Every grid row of every scale (a doubled level first, then halvings),
// with and without the pre pass: the band of rows that the detector keeps
// holds what the full tables hold, from the tightest band (one grid row's
// rows) up, and the whole tables do too.
TEST_F(AdvancedDetector, SectionTablesEqualFullTablesOnEveryGridRow) {
  eim_ByteImage image(61, 47);
  std::mt19937 random(4104);
  for (int32 i = 0; i < image.width() * image.height(); ++i) image.data[i] = static_cast<uint8>(random());
  const int32 ph = 16, step = 2, half = 1;
  for (bool pre : {false, true}) {
    for (int32 section : {0, 2 * half + ph, 27}) {
      SCOPED_TRACE(testing::Message() << (pre ? "pre pass" : "main only") << ", section " << section);
      auto watch = std::make_shared<TableWatch>();
      auto probe = [&watch](uint32 stageA) {
        StagedProbe p(16, 1, [watch, stageA](const vlf_Patch& pA) {
          watch->see(pA);
          return vlf_test::Answer{stageA, 0.0f};
        });
        p.specsE.rollDevE = 15, p.specsE.transDevE = 1;  // step 2
        return p;
      };
      vlf_AdvancedDetector d = spotFinder(false);
      d.mainChannelsE.featureListE.free();
      d.mainChannelsE.featureListE.pushBack(probe(0));
      if (pre) d.preChannelsE.featureListE.pushBack(probe(1));
      d.minRollE = d.maxRollE = 0;
      d.rollRefinementE = false;
      d.minDistE = 6, d.maxDistE = 32;  // scale 0.75 (doubled) up to the frame
      d.scaleStepE = 1.15f;
      d.sectionHeightE = section;
      vde_DetInfoArr info;
      ASSERT_EQ(d.process(image, info), 1);
      EXPECT_EQ(watch->mismatches, 0);
      // Scales 0.75 * 1.15^k below 47 / 17: ten work images, each seen on
      // every grid row.
      ASSERT_EQ(watch->rows.size(), 10u);
      for (size_t k = 0; k < watch->rows.size(); ++k) {
        for (int32 y = half; y <= watch->heights[k] - ph - half; y += step) {
          EXPECT_EQ(watch->rows[k].count(y), 1u) << "work image " << k << " row " << y;
        }
      }
    }
  }
}

// A row of windows on the sum table split by column parity reads the
// table's entries, column by column: from even and odd first columns, rows
// stepping down as a scan does and jumping back to the top (a new scan of
// the same tables), over whole tables and moving bands (the tightest, a
// wider one), odd and even pitches.
// The work image of imageA at scale 1 (no border) in eA; the settings with
// the band height sectionA.
vlf_internal::ScanEngine::Settings scaleOneWorkImage(vlf_internal::ScanEngine& eA, const eim_ByteImage& imageA,
                                                     int32 sectionA) {
  vlf_internal::ScanEngine::Settings s;
  s.sectionHeight = sectionA;
  eA.setSection(imageA, ets_IntRect(0, 0, imageA.width(), imageA.height()), "sig");
  eA.prepareLevel(1.0f, "sig");
  eA.createWorkImage(1.0f, s);
  return s;
}

// A level halved to no rows (a one-row section at scale 4) with a border at
// the sides only: a work image as wide as the border and 0 rows high, whose
// pixels were never allocated, so the border fill has nothing to set (it
// handed memset a null pointer).
TEST_F(AdvancedDetector, WorkImageWithoutRowsFillsNoBorder) {
  eim_ByteImage image(40, 1);
  vlf_internal::ScanEngine e;
  vlf_internal::ScanEngine::Settings s;
  s.borderWidth = 3;
  e.setSection(image, ets_IntRect(0, 0, 40, 1), "sig");
  e.prepareLevel(4.0f, "sig");
  e.createWorkImage(4.0f, s);
  EXPECT_GT(e.workWidth(), 0);
  EXPECT_EQ(e.workHeight(), 0);
  for (int32 section : {0, 18}) {
    s.sectionHeight = section;
    e.createTables(s, 16, "sig");
    e.updateSection(0, 17, s);
    EXPECT_EQ(e.splitRow(0, 0, 17).sum, nullptr);
  }
}

TEST_F(AdvancedDetector, SplitRowsHoldTheTableEntries) {
  std::mt19937 random(4105);
  for (int32 width : {40, 41}) {
    eim_ByteImage image(width, 50);
    for (int32 i = 0; i < image.width() * image.height(); ++i) image.data[i] = static_cast<uint8>(random());
    for (int32 section : {0, 18, 27}) {
      vlf_internal::ScanEngine e;
      const vlf_internal::ScanEngine::Settings s = scaleOneWorkImage(e, image, section);
      const int32 pitch = e.workWidth() + 1;
      int64 mismatches = 0, checked = 0;
      for (int32 scan = 0; scan < 2; ++scan) {
        // Whole tables are scanned again as they are.
        if (scan == 0 || section != 0) e.createTables(s, 16, "sig");
        for (int32 y = 1 - scan; y + 17 <= e.workHeight(); y += 2) {
          e.updateSection(y, 17, s);
          for (int32 x : {3, 4}) {
            const vlf_internal::SplitRow row = e.splitRow(x, y, 17);
            ASSERT_EQ(row.pitch, pitch);
            ASSERT_EQ(row.parity, x & 1);
            for (int32 r = 0; r < 17; ++r) {
              for (int32 c = 0; x + c < pitch; ++c) {
                const size_t at = static_cast<size_t>((y - e.sectionStart() + r) * pitch + x + c);
                mismatches += row.sum[vlf_internal::splitOffset(r, c, pitch, row.parity)] !=
                              static_cast<uint32>(e.sumTable()[at]);
                ++checked;
              }
            }
          }
        }
      }
      EXPECT_EQ(mismatches, 0) << width << " section " << section;
      EXPECT_GT(checked, 10000);
      // Rows past the tables' end, a column past the row: none.
      const int32 last = e.workHeight() - 16;
      EXPECT_NE(e.splitRow(3, last, 17).sum, nullptr);
      EXPECT_EQ(e.splitRow(3, last + 1, 17).sum, nullptr);
      EXPECT_EQ(e.splitRow(pitch, last, 17).sum, nullptr);
    }
  }
}

// The band moved by steps within it, by exactly its height, and by jumps
// past its last row (one row past, further, and to the work image's end,
// where the move is cut short): its rows are those of the full tables at
// its new start every time, and later steps continue from them.
TEST_F(AdvancedDetector, SectionJumpsPastItsBand) {
  eim_ByteImage image(37, 90);
  std::mt19937 random(4106);
  for (int32 i = 0; i < image.width() * image.height(); ++i) image.data[i] = static_cast<uint8>(random());
  const int32 sh = 18;
  vlf_internal::ScanEngine full;
  full.createTables(scaleOneWorkImage(full, image, 0), 16, "sig");
  const size_t pitch = static_cast<size_t>(full.workWidth()) + 1;
  ASSERT_EQ(full.workHeight(), 89);
  // Each path from the top: rows asked for (17 from each) and the band's
  // start after each request (moves of 2, 18 = sh, 19, 20, 2, 10 cut
  // short at the end; 30, 17, none; 71 cut short).
  const std::vector<std::vector<std::pair<int32, int32>>> paths = {
      {{2, 2}, {20, 20}, {39, 39}, {59, 59}, {61, 61}, {72, 71}},
      {{30, 30}, {47, 47}, {48, 47}},
      {{72, 71}},
  };
  for (const auto& path : paths) {
    vlf_internal::ScanEngine e;
    const vlf_internal::ScanEngine::Settings s = scaleOneWorkImage(e, image, sh);
    e.createTables(s, 16, "sig");
    for (const auto& [row, start] : path) {
      SCOPED_TRACE(testing::Message() << "row " << row);
      e.updateSection(row, 17, s);
      ASSERT_EQ(e.sectionStart(), start);
      int64 mismatches = 0;
      for (size_t r = 0; r <= static_cast<size_t>(sh); ++r) {
        for (size_t c = 0; c < pitch; ++c) {
          const size_t at = (r + static_cast<size_t>(start)) * pitch + c;
          mismatches += e.sumTable()[r * pitch + c] != full.sumTable()[at];
          mismatches += e.sqrSumTable()[r * pitch + c] != full.sqrSumTable()[at];
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST_F(AdvancedDetector, LevelsBorderAndResampling) {
  vlf_internal::ScanEngine e;
  const eim_ByteImage image = vlf_test::grayImage(3, 2, {10, 20, 40, 60, 80, 100});
  e.setSection(image, ets_IntRect(0, 0, 3, 2), "sig");
  e.prepareLevel(0.75f, "sig");
  EXPECT_EQ(e.level(), -1);
  const std::vector<uint8> doubled = {10, 15, 20, 30, 40, 40, 35, 43, 50, 60, 70, 70,
                                      60, 70, 80, 90, 100, 100, 60, 70, 80, 90, 100, 100};
  auto bytes = [](std::span<const uint8> sA) { return std::vector<uint8>(sA.begin(), sA.end()); };
  EXPECT_EQ(bytes(e.levelImage()), doubled);
  EXPECT_EQ(e.resampleStep(0.75f), 98304u);  // factor 1.5
  e.halveLevel();  // undoes the doubling
  EXPECT_EQ(bytes(e.levelImage()), std::vector<uint8>({10, 20, 40, 60, 80, 100}));
  const eim_ByteImage big = vlf_test::grayImage(16, 16);
  for (float scale : {3.0f, 2.0f}) {
    e.setSection(big, ets_IntRect(0, 0, 16, 16), "sig");
    e.prepareLevel(scale, "sig");
    EXPECT_EQ(e.level(), scale == 3.0f ? 1 : 0);
  }

  // Softening 1 continues the image outward (diagonal means inside, the
  // pixel straight across at the ends), 0 and a one column content give
  // plain gray.
  const eim_ByteImage ramp = vlf_test::grayImage(4, 3, {0, 40, 80, 120, 10, 50, 90, 130, 20, 60, 100, 140});
  vlf_internal::ScanEngine::Settings s;
  s.borderWidth = 1, s.borderHeight = 1, s.borderSoftening = 1.0f;
  e.setSection(ramp, ets_IntRect(0, 0, 4, 3), "sig");
  e.createWorkImage(1.0f, s);
  ASSERT_EQ(e.workWidth(), 5);  // content 3 x 2 (the last sample lies before the end)
  ASSERT_EQ(e.workHeight(), 4);
  // Rows first (diagonal means over the content columns, the end columns
  // straight across), then columns over every row (the end rows straight
  // across).
  const std::vector<uint8> softened = {0, 0, 40, 80, 80, 5, 0, 40, 80, 85, 5, 10, 50, 90, 85, 10, 10, 50, 90, 90};
  EXPECT_EQ(bytes(e.workImage()), softened);
  // Softened by 0.5, with the sums masked (this detector) or kept whole (the
  // channel detector's): every end pixel of a border row or column is
  // (n * a + b) >> 16 of the pixel straight across in the line next to it,
  // a = 0.5 * 65536 and b = 0.5 * 8388608.
  for (bool mask : {true, false}) {
    SCOPED_TRACE(mask);
    vlf_internal::ScanEngine::Settings half;
    half.borderWidth = 1, half.borderHeight = 1, half.borderSoftening = 0.5f, half.maskSoftening = mask;
    e.createWorkImage(1.0f, half);
    const std::vector<uint8> w = bytes(e.workImage());
    ASSERT_EQ(w.size(), 20u);
    auto at = [&](int32 rA, int32 cA) { return static_cast<uint32>(w[static_cast<size_t>(rA) * 5 + cA]); };
    auto end = [](uint32 nA) { return (nA * 32768u + 4194304u) >> 16; };
    const struct {
      int32 r, c, fromR, fromC;
    } ends[] = {{0, 1, 1, 1}, {0, 3, 1, 3}, {3, 1, 2, 1}, {3, 3, 2, 3},   // rows
                {0, 0, 0, 1}, {3, 0, 3, 1}, {0, 4, 0, 3}, {3, 4, 3, 3}};  // columns
    for (const auto& x : ends) EXPECT_EQ(at(x.r, x.c), end(at(x.fromR, x.fromC))) << x.r << "," << x.c;
    EXPECT_EQ(at(0, 1), 64u);  // from the content's 0
    EXPECT_EQ(at(3, 3), 109u);  // from 90
  }
  s.borderSoftening = 0;
  e.createWorkImage(1.0f, s);
  EXPECT_EQ(e.workImage()[0], 128);
  EXPECT_EQ(e.workImage()[6], 0);
  s.borderHeight = 32;
  EXPECT_EQ(vlf_test::errorOf([&] { e.createWorkImage(1.0f, s); }), vlf_test::err(":\n borderHeightE >= 32"));
  s.borderHeight = 31;
  e.createWorkImage(1.0f, s);
  EXPECT_EQ(e.workHeight(), 64);
  // The 16.16 products refuse level images of 65536 pixels per side.
  const eim_ByteImage wide = vlf_test::grayImage(40000, 1);
  e.setSection(wide, ets_IntRect(0, 0, 40000, 1), "sig");
  EXPECT_EQ(vlf_test::errorOf([&] { e.doubleLevel("sig"); }),
            vlf_test::err("sig:\nlevel image of 80000 x 2 pixels exceeds 65535 pixels per side"));
}

// The vector passes of the work image against their 16.16 formulas: weights
// at both ends and around the sign bit of 16-bit lanes (where the vertical
// pass corrects the signed product), extreme pixels and lengths around the
// vector widths.
TEST(ScanEngineKernels, RowPassesMatchTheirFormulas) {
  std::mt19937 rng(5);
  const bool avx2 = vlf_internal::rowStageHasAvx2();
  const uint32 weights[] = {0, 1, 1023, 1024, 32767, 32768, 32769, 65534, 65535, 12345, 54321};
  for (int32 count : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 64, 70}) {
    for (int32 pattern = 0; pattern < 3; ++pattern) {
      std::vector<uint8> r0(static_cast<size_t>(count)), r1(static_cast<size_t>(count));
      for (int32 c = 0; c < count; ++c) {
        r0[c] = pattern == 0 ? (c % 2 ? 255 : 0) : static_cast<uint8>(rng());
        r1[c] = pattern == 0 ? 255 - r0[c] : pattern == 1 ? static_cast<uint8>(255 * (c % 3 == 0)) : static_cast<uint8>(rng());
      }
      for (uint32 f : weights) {
        SCOPED_TRACE(testing::Message() << "count " << count << " pattern " << pattern << " f " << f);
        std::vector<uint16> want(static_cast<size_t>(count)), got(want.size() + 1, 7);
        for (int32 c = 0; c < count; ++c) want[c] = static_cast<uint16>((r0[c] * (65536u - f) + r1[c] * f) >> 10);
        vlf_internal::mixRows(r0.data(), r1.data(), f, count, got.data());
        EXPECT_EQ(std::vector<uint16>(got.begin(), got.end() - 1), want);
        EXPECT_EQ(got.back(), 7);
        if (!avx2) continue;
        std::fill(got.begin(), got.end(), 7);
        vlf_internal::mixRowsAvx2(r0.data(), r1.data(), f, count, got.data());
        EXPECT_EQ(std::vector<uint16>(got.begin(), got.end() - 1), want);
        EXPECT_EQ(got.back(), 7);
      }
    }
  }
  if (!avx2) return;
  // The horizontal pass: steps below 1, 1, odd fractions, 2 and above 2 (not
  // taken), over mixed rows up to 255 << 6.
  for (uint32 step : {40000u, 65535u, 65536u, 65537u, 98304u, 100003u, 131071u, 131072u, 131073u}) {
    for (int32 count : {45, 48}) {
      std::vector<uint16> row(static_cast<size_t>(count) * 2 + 20);
      for (size_t i = 0; i < row.size(); ++i) {
        row[i] = i % 5 == 0 ? 16320 : i % 5 == 1 ? 0 : static_cast<uint16>(rng() % 16321);
      }
      std::vector<uint8> got(static_cast<size_t>(count), 0);
      vlf_internal::ResampleColumns columns;
      columns.build(step, count);
      const int32 done = vlf_internal::resampleRowAvx2(row.data(), columns, got.data());
      EXPECT_EQ(done, step > 0x20000u ? 0 : count / 8 * 8) << step;
      for (int32 k = 0; k < done; ++k) {
        const uint32 u = static_cast<uint32>(k) * step, i = u >> 16, g = u & 0xffffu;
        EXPECT_EQ(got[k], static_cast<uint8>((row[i] * (65536u - g) + row[i + 1] * g) >> 22)) << step << " at " << k;
      }
    }
  }
}

// Rows of the whole image width are read where they lie, other sections
// copied: both give the same level and work images, at level 0 and after a
// halving, the buffers reused from a larger scan before.
TEST(ScanEngineKernels, SectionsReadInPlaceOrCopiedAlike) {
  const int32 w = 37, h = 29;
  eim_ByteImage image(w, h), wider(w + 3, h);
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w + 3; ++x) {
      const uint8 v = static_cast<uint8>((x * 37 + y * 91 + x * y) & 0xff);
      wider.data[y * (w + 3) + x] = v;
      if (x < w) image.data[y * w + x] = v;
    }
  }
  vlf_internal::ScanEngine::Settings s;
  s.borderWidth = 2, s.borderHeight = 1;
  for (float scale : {1.3f, 2.6f}) {
    SCOPED_TRACE(scale);
    vlf_internal::ScanEngine inPlace, copied;
    inPlace.setSection(wider, ets_IntRect(0, 0, w + 3, h), "sig");  // larger first
    inPlace.prepareLevel(1.0f, "sig");
    inPlace.createWorkImage(1.0f, s);
    inPlace.setSection(image, ets_IntRect(0, 5, w, h), "sig");
    copied.setSection(wider, ets_IntRect(0, 5, w, h), "sig");
    for (vlf_internal::ScanEngine* e : {&inPlace, &copied}) {
      e->prepareLevel(scale, "sig");
      e->createWorkImage(scale, s);
    }
    ASSERT_EQ(inPlace.level(), copied.level());
    auto bytes = [](std::span<const uint8> sA) { return std::vector<uint8>(sA.begin(), sA.end()); };
    EXPECT_EQ(bytes(inPlace.levelImage()), bytes(copied.levelImage()));
    EXPECT_EQ(bytes(inPlace.workImage()), bytes(copied.workImage()));
    EXPECT_EQ(inPlace.workWidth(), copied.workWidth());
  }
}

// A sensitivity of a main channel's stage count or more leaves it one
// stage: the scan finds what the whole channel finds. Clipped to none, a
// compact feature accepted every window (faces of no weight at the window
// origin) and a cascade refused every scan.
TEST_F(AdvancedDetector, SensitivityKeepsOneStage) {
  const struct {
    const char* name;
    std::function<void(ebs_ObjectList&)> add;
  } rows[] = {
      {"a cascade", [](ebs_ObjectList& lA) { lA.pushBack(spotCascade()); }},
      {"a compact feature rejecting all",
       [](ebs_ObjectList& lA) { lA.pushBack(vlf_test::quadFeature(16, 16, {1}, {1e30f}, 4)); }},
  };
  const eim_ByteImage image = squares(120, 90, {{40, 40, 1.0f}});
  for (const auto& row : rows) {
    vlf_AdvancedDetector d = spotFinder(false);
    d.mainChannelsE.featureListE.free();
    row.add(d.mainChannelsE.featureListE);
    vde_DetInfoArr whole;
    d.process(image, whole);
    for (float sensitivity : {1.0f, 50.0f}) {
      SCOPED_TRACE(std::string(row.name) + ", sensitivity " + std::to_string(sensitivity));
      d.setSensitivity(sensitivity);
      vde_DetInfoArr info;
      EXPECT_EQ(vlf_test::errorOf([&] { d.process(image, info); }), "(no error)");
      EXPECT_EQ(d.mainChannelsE.channel(0).activeStages(), 1);
      EXPECT_EQ(info.size(), whole.size());
      for (int32 i = 0; i < std::min(info.size(), whole.size()); ++i) EXPECT_EQ(info[i].uls, whole[i].uls);
    }
  }
}

TEST_F(AdvancedDetector, SettersAndInit) {
  vlf_AdvancedDetector d;
  d.setRange(15.05f, 1e20f);
  EXPECT_EQ(d.minDistE, 15.0f);
  d.setRange(20, 200);
  EXPECT_EQ(d.minDistE, 20.0f);
  EXPECT_EQ(d.maxDistE, 200.0f);
  d.setRollRange(-30, 60);
  EXPECT_EQ(d.minRollE, -30.0f);
  EXPECT_EQ(d.maxRollE, 30.0f);
  d.setRollRange(30, 0);  // "set roll -30"
  EXPECT_EQ(d.maxRollE, 30.0f);
  EXPECT_EQ(d.minRollE, 30.0f);
  d.setSensitivity(2.5f);
  EXPECT_EQ(d.externalSensitivityE, 2);
  d.setSensitivity(3.5f);
  EXPECT_EQ(d.externalSensitivityE, 4);
  EXPECT_FALSE(d.setPanRange(0, 10));

  vlf_AdvancedDetector f = spotFinder(false);
  f.refGraphE.assign(refPair(20));
  f.minDistE = 15, f.maxDistE = 100;
  f.externalSensitivityE = -2;
  f.init();
  EXPECT_EQ(f.minHits(), 3);
  EXPECT_EQ(f.minScale(), 0.75f);
  EXPECT_EQ(f.maxScaleLimit(), 5.0f);
  EXPECT_EQ(f.mainChannelsE.channel(0).activeStages(), 1);
  f.setRange(100, 2);
  f.init();
  EXPECT_EQ(f.minScale(), 0.2f);
  EXPECT_EQ(f.maxScaleLimit(), 0.2f);
  // A huge sensitivity sum saturates; every stage clipped is refused by the
  // cascade itself.
  f.internalSensitivityE = INT32_MIN, f.externalSensitivityE = INT32_MIN;
  f.setRange(15, 100);
  f.init();
  EXPECT_EQ(f.minHits(), INT32_MAX);

  struct Case {
    std::function<void(vlf_AdvancedDetector&)> change;
    std::string error;
  };
  const std::string noDistance = std::string(kInitSig) + ":\nCould not determine reference distance in reference graph";
  const Case cases[] = {
      {[](vlf_AdvancedDetector& dA) { dA.refId2E = 7; }, noDistance},
      {[](vlf_AdvancedDetector& dA) { dA.refGraphE.assign(refPair(0)); }, noDistance},
      {[](vlf_AdvancedDetector& dA) { dA.refGraphE.assign(vlf_Specs()); }, noDistance},
      {[](vlf_AdvancedDetector& dA) { dA.patchSizeE = vlf_PatchSize(0, 16); }, "patch size 0 x 16 is not positive"},
      {[](vlf_AdvancedDetector& dA) { dA.scaleStepE = 1; }, "scale step 1 does not let the scale grow"},
      {[](vlf_AdvancedDetector& dA) { dA.scaleStepE = NAN; }, "scale step nan does not let the scale grow"},
      {[](vlf_AdvancedDetector& dA) { dA.borderWidthE = -1; }, "negative border ( -1, 2 ) or section height ( 0 )"},
      {[](vlf_AdvancedDetector& dA) { dA.borderWidthE = 1025; }, "border width 1025 outside 0 .. 1024"},
      // Found by fuzzing: a stored min distance that is no number sized the
      // first work image at 65536 times the frame's side.
      {[](vlf_AdvancedDetector& dA) { dA.minDistE = NAN; }, "distance range nan .. 32 is not a number"},
      {[](vlf_AdvancedDetector& dA) { dA.maxDistE = NAN; }, "distance range 8 .. nan is not a number"},
      // Turned a quarter over the whole roll range, a 24 x 20 feature is
      // 20 x 24: it would read below the window.
      {[](vlf_AdvancedDetector& dA) {
         dA.patchSizeE = vlf_PatchSize(24, 20);
         dA.preChannelsE.featureListE.free();
         dA.mainChannelsE.featureListE.free();
         dA.mainChannelsE.featureListE.pushBack(vlf_test::quadFeature(24, 20, {1}, {-1.0f}, 4));
         dA.minRollE = -180, dA.maxRollE = 180;
       },
       "main channel 1 (20 x 24) larger than the patch (24 x 20)"},
      {[](vlf_AdvancedDetector& dA) { dA.patchSizeE = vlf_PatchSize(16, 18); }, "patch size mismatch"},
      {[](vlf_AdvancedDetector& dA) {
         vlf_Sequence s = spotCascade();
         vlf_Specs specs = s.specs();
         specs.transDevE = 0.25f;
         s.specs(specs);
         dA.mainChannelsE.featureListE.free();
         dA.mainChannelsE.featureListE.pushBack(s);
       },
       "channel step 0 does not let the grid advance"},
  };
  for (const Case& c : cases) {
    vlf_AdvancedDetector g = spotFinder(false);
    c.change(g);
    vde_DetInfoArr info;
    const std::string e = vlf_test::errorOf([&] { g.process(vlf_test::grayImage(40, 40), info); });
    EXPECT_NE(e.find(c.error), std::string::npos) << e;
    EXPECT_FALSE(g.initialized());
  }
  vde_DetInfoArr info;
  vlf_AdvancedDetector slow = spotFinder(false);
  slow.scaleStepE = 1.0000001f;
  EXPECT_NE(vlf_test::errorOf([&] { slow.process(vlf_test::grayImage(40, 40), info); }).find("gives more than 1000 scales"),
            std::string::npos);
  vlf_AdvancedDetector empty = spotFinder(false);
  empty.mainChannelsE.featureListE.free();
  EXPECT_NE(vlf_test::errorOf([&] { empty.process(vlf_test::grayImage(40, 40), info); }).find("no active channels"),
            std::string::npos);
}

// One probe channel answering answerA (with the tilt tiltA) at the one
// scale 1, without roll, refinement or border: windows two pixels apart.
template <class Answer>
vlf_AdvancedDetector probeFinder(Answer answerA, float tiltA) {
  vlf_AdvancedDetector d = spotFinder(false);
  d.mainChannelsE.featureListE.free();
  StagedProbe probe(16, 1, answerA);
  probe.specsE.rollDevE = 15, probe.specsE.transDevE = 1, probe.specsE.tiltE = tiltA;
  d.mainChannelsE.featureListE.pushBack(probe);
  d.minRollE = d.maxRollE = 0;
  d.rollRefinementE = false;
  d.borderWidthE = d.borderHeightE = 0;
  d.minDistE = d.maxDistE = 8;
  return d;
}

// A one-column patch whose border counts in the largest scale, on an image
// of no columns: the limit is 0 / 0, which no scale reached; the scan went
// on to an infinite scale and stayed there. The probe counts the windows
// and ends the scan past a bound; only the first scale is scanned.
TEST_F(AdvancedDetector, ScanEndsOnALargestScaleThatIsNoNumber) {
  int64 windows = 0;
  auto count = [&windows](const vlf_Patch&) {
    if (++windows > 100000) throw ert_Error("the scan goes on past 100000 windows");
    return vlf_test::Answer{0, 0.0f};
  };
  vlf_AdvancedDetector d = probeFinder(count, 0);
  d.mainChannelsE.featureListE.free();
  StagedProbe probe(1, 1, count);
  probe.specsE.rollDevE = 15, probe.specsE.transDevE = 1;
  d.mainChannelsE.featureListE.pushBack(probe);
  d.patchSizeE = vlf_PatchSize(1, 1);
  d.borderWidthE = d.borderHeightE = 2;
  d.useBorderInEffMaxScaleE = true;
  vde_DetInfoArr info;
  int32 found = 0;
  EXPECT_EQ("(no error)", vlf_test::errorOf([&] { found = d.process(vlf_test::grayImage(0, 24), info); }));
  ASSERT_EQ(1, found);
  EXPECT_EQ(-1.0f, info[0].act);
  EXPECT_LT(0, windows);
  EXPECT_GE(100, windows);
}

// A single window accepted with confidence 20000: one face of activity
// tanh( 1 ); its tilt passes the map.
TEST_F(AdvancedDetector, SingleWindowFace) {
  vlf_AdvancedDetector d = probeFinder([](const vlf_Patch&) { return vlf_test::Answer{1, 20000.0f}; }, 20);
  vlf_AngleMap map;
  map.srcArrE.pushBack(20), map.dstArrE.pushBack(30);
  d.tiltMapE.assign(map);
  vde_DetInfoArr info;
  // Content 18 x 18 at scale 1 (the last sample lies before the end), step
  // 2: the one window at (1, 1).
  ASSERT_EQ(d.process(vlf_test::grayImage(19, 19), info), 1);
  EXPECT_EQ(info[0].act, 0.7615942f);
  EXPECT_EQ(info[0].tilt, 30.0f);
  EXPECT_EQ(info[0].uls.x, 1.0f);
  EXPECT_EQ(info[0].uls.z, 1.0f);
  // Too small for a window: the -1 entry.
  ASSERT_EQ(d.process(vlf_test::grayImage(18, 18), info), 1);
  EXPECT_EQ(info[0].act, -1.0f);
  // A region adds its corner.
  ASSERT_EQ(d.process(vlf_test::grayImage(40, 40), ets_IntRect(10, 20, 29, 39), info), 1);
  EXPECT_EQ(info[0].uls.x, 11.0f);
  EXPECT_EQ(info[0].uls.y, 21.0f);
}

// A model that accepts every window of a large image: tens of thousands of
// candidates are clustered and reported as faces, not refused.
TEST_F(AdvancedDetector, EveryWindowAcceptedStillReportsFaces) {
  vlf_AdvancedDetector d = probeFinder(
      [](const vlf_Patch& pA) { return vlf_test::Answer{1, static_cast<float>(pA.xE % 7 + pA.yE % 5)}; }, 0);
  vde_DetInfoArr info;
  // Windows two pixels apart: 192 x 192 of them at the one scale.
  d.process(vlf_test::grayImage(400, 400), info);
  EXPECT_GT(d.candidates().size(), 16384);
  EXPECT_GT(info.size(), 100);
}

TEST_F(AdvancedDetector, WeightedAverage) {
  vlf_AdvancedDetector d;
  d.patchSizeE = vlf_PatchSize(10, 10);
  d.outlierRollDevE = 25, d.outlierLogScaleDevE = 0.5f, d.outlierCenterDevE = 0.5f;
  vde_DetInfoArr arr;
  arr.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 3, 0, 10, 170, 2, 1));
  arr.pushBack(vde_DetInfo(ets_Float3DVec(2, 0, 1), 1, 0, 30, -170, 1, 2));
  arr.pushBack(vde_DetInfo(ets_Float3DVec(0, 0, 1), 3, 0, 0, 0, 1, 4));  // outlier by roll
  ebs_IntArr order;
  for (int32 i : {0, 1, 2}) order.append(i);
  const vde_DetInfo face = d.weightedAverage(arr, order, 0, 3);
  EXPECT_EQ(face.act, 4.0f);
  EXPECT_FLOAT_EQ(face.pan, 15.0f);
  EXPECT_FLOAT_EQ(face.roll, 175.0f);  // 170 + 20 / 4: -170 is 20 away
  EXPECT_FLOAT_EQ(face.uls.x, 0.5f);
  EXPECT_EQ(face.hit, 3);
  EXPECT_EQ(face.gdx, 1);  // one vote each for 1 and 2: the lower index
  EXPECT_EQ(vlf_test::errorOf([&] { d.weightedAverage(arr, order, 2, 2); }),
            vlf_test::err("vdt_DetInfo vlf_AdvancedDetector::weightedAverage( .... ) const:\noffset + size out of range"));
}

// A stored finder (found by fuzzing) whose main channel, turned a quarter
// over its roll range, no longer fits its window that is not square: the
// scan read below the window and past the integral tables. It reads, and
// init refuses it.
TEST_F(AdvancedDetector, StoredChannelThatTurnsOutOfItsWindowIsRefused) {
  static const char kStored[] =
      "\x00\x00\x11\x50\x42\x00\x66\x00\x00\x00\x00\x00\x05\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00"
      "\x00\x00\xc0\x40\xec\x3f\x00\x1b\x84\xfd\x7f\x00\x00\x00\x34\x42\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00"
      "\x00\x00\xa0\x3f\x02\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x3f\x00\x18\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x17\x00\x00\x00\x01\x00\x00\x0e\x70\x00\x00\x65\x00\x00\x00\x00"
      "\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x02\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x80\x00\x00\x00\x41\x00\x00\x00\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x01\x00\x00\x00"
      "\x00\x00\x00\x80\x00\x00\x80\x41\x00\x00\x00\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00"
      "\x00\x00\x00\x10\x50\x42\x00\x64\x00\x00\x00\x00\x00\x15\x00\x00\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01"
      "\x00\x00\x04\x50\x42\x00\x64\x00\x00\x00\x00\x00\x16\x00\x00\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00"
      "\x00\x09\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00\x0a\xd7\x23\x3c\x00\x00\x0d\x00\x00\x00\x01"
      "\x00\x00\x00\x01\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x07\x00\x00\x00\x01\x00\x00"
      "\x00\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x49\x00\x00\x80\x3f\x00\x00\x80\xbf\x01\x00\x00\x00\x00\x01\x06\x04\x62"
      "\x59\xcd\xcc\x4c\x42\x00\x00\x20\x40\x0b\x17\x27\x33\x36\x3d\x3e\x42\x44\x52\x53\x63\x64\x73\x7c\x12\xe4\x63\xad"
      "\x37\x12\x34\x9e\xe4\x43\xce\xa8\xf6\xf7\x3a\x63\x09\x01\x00\x00\x00\x00\x00\x10\x50\x42\x00\x64\x00\x00\x00\x00"
      "\x00\x15\x00\x00\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x04\x50\x42\x00\x64\x00\x00\x00\x00\x00"
      "\x16\x00\x00\x00\x03\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x07\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00"
      "\x00\x14\x00\x00\x00\x89\x88\x08\x3b\x0a\xd7\xa3\x3b\x00\x00\x0d\x00\x00\x00\x02\x00\x00\x00\x02\x00\x03\x00\x00"
      "\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00"
      "\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00\x80\x3f\x00\x00\x80\xbf\x02\x00\x00\x00\x00\x02\x0c"
      "\x02\x0e\x98\xdd\x93\x06\x5e\x00\x50\xa8\xf1\xcc\xf3\xcb\x9b\xc7\x3f\xe5\xa5\xd7\x2f\x17\x9f\xef\x09\x01\x00\x0b"
      "\x0a\x08\x60\xb1\xbf\x05\x24\x00\xe6\xc2\xa5\xd8\xae\x0c\xad\x61\xd5\xf2\x64\xae\xd8\x9f\xea\x43\x09\x0a\x06\x05"
      "\x06\x07\xa0\x4e\xc0\x0b\x51\x00\xd9\x04\x3c\xe4\xd7\x54\xed\x9f\x33\xa4\x18\xce\x19\xe5\xa9\x9d\x09\x03\x01\x06"
      "\x05\x0e\x20\x53\x05\x08\x82\x00\x60\x29\xda\xf2\xba\x39\xf9\xa5\xf8\xc4\xc5\xbd\x21\x1d\x53\xe0\x09\x02\x00\x0b"
      "\x07\x0b\xf0\x51\xb8\x05\x0b\x00\xc4\xce\xbe\xfd\x2d\x22\x32\xc8\xf9\x02\x64\xc9\xec\xcb\xb6\xd9\x09\x00\x00\x17"
      "\x00\x00\x00\x01\x00\x00\x09\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00\x0a\xd7\x23\x3c\x00\x00"
      "\x0d\x00\x00\x00\x02\x00\x00\x00\x03\x00\x01\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\xbf\x00\x00"
      "\x80\xbf\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00"
      "\x80\x3f\x00\x00\x80\xbf\x02\x00\x00\x00\x03\x02\x02\x01\xe7\xa4\xcd\xcc\x4c\x42\x00\x00\x20\x40\x04\x14\x18\x20"
      "\x28\x36\x3b\x45\x4e\x50\x5d\x66\x6a\x72\x7f\xf0\xb6\x5a\x9d\xa3\x03\x9c\x23\x30\x34\x9a\x9b\x5c\xbd\xdd\xbf\x09"
      "\x02\x01\x04\x04\x41\xef\xcd\xcc\x4c\x42\x00\x00\x20\x40\x03\x0e\x17\x1b\x28\x2f\x39\x45\x4e\x5c\x60\x61\x67\x69"
      "\x6b\xc8\xbe\x30\x41\xed\x2a\xf0\x2e\xa8\xab\x9c\xa9\x21\xae\x53\x4f\x09\x00\x00\x06\x03\xd2\xdb\xcd\xcc\x4c\x42"
      "\x00\x00\x20\x40\x07\x16\x1a\x23\x26\x2b\x33\x43\x53\x5a\x62\x63\x68\x68\x73\xa5\x2b\x5e\xe2\xfa\xb6\x1e\xba\x4f"
      "\x9f\xd5\x4e\xa3\x4b\xa1\x34\x09\x02\x00\x04\x05\x0e\x58\xcd\xcc\x4c\x42\x00\x00\x20\x40\x0a\x18\x26\x2d\x39\x3b"
      "\x4b\x4e\x5e\x64\x65\x65\x6c\x7a\x7b\xdb\x06\x9f\xd0\x64\xdc\xe8\x3a\x65\xf0\xb6\x19\x4a\xfa\xd4\xca\x09\x00\x00"
      "\x17\x00\x00\x00\x01\x00\x00\x0b\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00\x0a\xd7\x23\x3c\x04"
      "\x00\x00\x00\x00\x00\x0d\x00\x00\x00\x02\x00\x00\x00\x02\x00\x02\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\xca"
      "\xf2\x49\x71\xca\xf2\x49\x71\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x00\xc0\x00\x00\x07"
      "\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x20\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00\x80\x3f\x00\x00\x80"
      "\xbf\x02\x00\x00\x00\x08\x08\x04\x02\x0c\x40\x6e\x0c\x00\x00\x00\x43\x00\x00\x00\x80\x01\x10\x12\x17\x1b\x2a\x33"
      "\x44\x50\x5c\x62\x6e\x70\x7d\x82\xf8\x0b\xb4\xd2\x4f\xa8\xa3\xd5\x1a\xcf\x01\xa1\x0c\xe3\xe9\xe3\x09\x08\x00\x01"
      "\x05\xf2\xfb\x7d\x02\x00\x00\x00\x43\x00\x00\x00\x80\x04\x11\x1a\x2a\x2e\x3d\x42\x4b\x52\x5e\x66\x71\x72\x72\x7e"
      "\x3a\xc7\x3c\xe9\x4e\x64\xae\x1a\x4a\x59\xf2\x3e\x08\x0b\xa4\x13\x09\x04\x05\x05\x03\xdc\xec\x74\x08\x00\x00\x00"
      "\x43\x00\x00\x00\x80\x0f\x16\x17\x21\x28\x39\x40\x42\x53\x63\x6e\x7f\x8b\x8d\x9a\x06\xb0\x03\x4d\x07\xfe\x4b\x64"
      "\x46\x14\xc2\xc5\x22\x9c\xbb\x06\x09\x08\x06\x03\x02\x9f\x4a\x59\x1a\x00\x00\x00\x43\x00\x00\x00\x80\x08\x15\x22"
      "\x23\x33\x41\x4e\x5b\x68\x6d\x76\x79\x84\x8d\x97\x47\xf2\x2e\x20\x29\xf5\xc8\x0b\x14\x47\x44\xc4\xc5\xfe\x06\x9d"
      "\x09\x03\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00";
  vlf_AdvancedDetector d;
  vlf_test::readFrom(d, std::string(kStored, sizeof(kStored) - 1), esm_IO_BINARY);
  vde_DetInfoArr info;
  EXPECT_EQ(vlf_test::errorOf([&] { d.process(vlf_test::grayImage(48, 40), info); }),
            vlf_test::err("void vlf_AdvancedDetector::init() const:\n"
                          "pre channel 0 (20 x 24) larger than the patch (24 x 20)"));
}

// The finder's v100 layout: one sensitivity, no local detector; written
// back as v102, which round trips byte for byte.
// A detector in use (set up by a scan) that a form is refused into stays as
// it was: it writes what it wrote before and finds what it found before. It
// kept the fields read before the refusal (another detector's scales and
// patch, which it then scanned with and wrote).
TEST_F(AdvancedDetector, RefusedReadLeavesADetectorInUseAsItWas) {
  const eim_ByteImage image = vlf_test::squares(200, 150, {{40, 40, 1.0f}, {130, 60, 2.0f}});
  vlf_AdvancedDetector used = spotFinder(true);
  vde_DetInfoArr firstFound;
  used.process(image, firstFound);
  const std::string before = vlf_test::formOf(used);
  vlf_AdvancedDetector other = spotFinder(false);
  other.minDistE = 16, other.maxDistE = 24;
  other.patchSizeE = vlf_PatchSize(20, 20);
  egp_SpatialGraph graph = vlf_test::refPair(8);
  graph.node(1).position.y = NAN;
  const std::string goodGraph = vlf_test::formOf(other.refGraphE);
  other.refGraphE.assign(graph);
  const std::string badGraph = vlf_test::formOf(other.refGraphE);
  other.refGraphE.assign(vlf_test::refPair(8));
  const std::string text = vlf_test::formOf(other);
  // The writer refuses the graph: the form holds it as a damaged file would.
  std::string nonFinite = text;
  nonFinite.replace(text.find(goodGraph), goodGraph.size(), badGraph);
  const std::string binary = vlf_test::formOf(other, esm_IO_BINARY);
  struct Case {
    const char* name;
    std::string form;
    esm_IOType type;
  } cases[] = {{"a reference node at NaN", nonFinite, esm_IO_ASCII},
               {"text cut", text.substr(0, text.size() / 2), esm_IO_ASCII},
               {"binary cut", binary.substr(0, binary.size() - 4), esm_IO_BINARY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE("(no error)", vlf_test::errorOf([&] { vlf_test::readFrom(used, c.form, c.type); }));
    EXPECT_EQ(before, vlf_test::formOf(used));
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

TEST_F(AdvancedDetector, StoredForms) {
  vlf_AdvancedDetector d = spotFinder(true);
  d.internalSensitivityE = 0;
  d.externalSensitivityE = -2;
  esm_OutMemStream out(esm_IO_BINARY);
  auto raw = [&](const void* pA, size_t nA) { out._write(pA, static_cast<int64>(nA)); };
  auto i32 = [&](int32 vA) { raw(&vA, 4); };
  auto f32 = [&](float vA) { raw(&vA, 4); };
  auto tag = [&](uint32 idA) {
    const uint8 head[2] = {0, static_cast<uint8>(esm_IO_BINARY)};
    raw(head, 2);
    raw(&idA, 4);
  };
  tag(0x425011);
  i32(100);
  d.patchSizeE.write(out);
  f32(8), f32(32), f32(-20), f32(20);
  i32(-2);
  f32(0), f32(d.scaleStepE), i32(2), i32(2), f32(0.5f);
  raw("\x00", 1);
  i32(0);
  f32(d.overlapThrE), f32(20), f32(d.outlierLogScaleDevE), f32(d.outlierCenterDevE);
  raw("\x01", 1);
  d.refGraphE.write(out);
  i32(1), i32(2);
  d.preChannelsE.write(out);
  d.mainChannelsE.write(out);
  d.panMapE.write(out);
  d.tiltMapE.write(out);
  const std::string v100 = fa_test::bytesOf(out);

  vlf_AdvancedDetector back;
  back.internalSensitivityE = 5;
  vlf_test::readFrom(back, v100, esm_IO_BINARY);
  EXPECT_EQ(back.externalSensitivityE, -2);
  EXPECT_EQ(back.internalSensitivityE, 5);  // kept from before the read
  back.internalSensitivityE = 0;
  EXPECT_EQ(fa_test::formOf(back, esm_IO_BINARY), fa_test::formOf(d, esm_IO_BINARY));
  const std::string v102 = fa_test::formOf(d, esm_IO_BINARY);
  // v102 = v100 with the internal sensitivity before the external one and
  // an empty local-detector reference at the end.
  EXPECT_EQ(v102.size(), v100.size() + 4 + fa_test::formOf(d.localDetectorE, esm_IO_BINARY).size());
  EXPECT_EQ(v102.compare(0, 6, v100, 0, 6), 0);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_AdvancedDetector again;
    vlf_test::readFrom(again, fa_test::formOf(d, type), type);
    EXPECT_EQ(fa_test::formOf(again, type), fa_test::formOf(d, type));
  }
  // A border width outside 0 .. 1024 and any overlap threshold read back as
  // written, in both forms (NaN in binary: the text stream cannot parse
  // "nan"); the set-up refuses those the scan cannot run with: a border
  // width sizes every work image, and with NaN nothing joins a cluster while
  // the clustering compares every pair (one stored finder clustered its
  // candidates for half a minute). Below 0 every window joins the first
  // head, from 1 on none joins.
  struct Stored {
    void (*change)(vlf_AdvancedDetector&);
    bool textToo;
    const char* initError;
  };
  const Stored stored[] = {
      {[](vlf_AdvancedDetector& dA) { dA.borderWidthE = 1025; }, true, "border width 1025 outside 0 .. 1024"},
      {[](vlf_AdvancedDetector& dA) { dA.borderWidthE = INT32_MAX; }, true,
       "border width 2147483647 outside 0 .. 1024"},
      {[](vlf_AdvancedDetector& dA) { dA.borderWidthE = -1; }, true, "negative border ( -1, 2 ) or section height ( 0 )"},
      {[](vlf_AdvancedDetector& dA) { dA.overlapThrE = -0.1f; }, true, nullptr},
      {[](vlf_AdvancedDetector& dA) { dA.overlapThrE = 1.5f; }, true, nullptr},
      {[](vlf_AdvancedDetector& dA) { dA.overlapThrE = -1e30f; }, true, nullptr},
      {[](vlf_AdvancedDetector& dA) { dA.overlapThrE = std::nanf(""); }, false, "overlap thr is not a number"},
      // A main channel's pose is every find's: a stored angle that was no
      // number or infinite placed the find's graph at non-finite positions.
      {[](vlf_AdvancedDetector& dA) { posedMain(dA, std::nanf(""), 0); }, false,
       "main channel 0 has a pose that is no number (tilt nan, pan 0, roll 0)"},
      {[](vlf_AdvancedDetector& dA) { posedMain(dA, 0, -std::numeric_limits<float>::infinity()); }, false,
       "main channel 0 has a pose that is no number (tilt 0, pan -inf, roll 0)"},
  };
  for (const Stored& row : stored) {
    vlf_AdvancedDetector written = d;
    row.change(written);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      if (type == esm_IO_ASCII && !row.textToo) continue;
      vlf_AdvancedDetector y;
      EXPECT_EQ("(no error)", vlf_test::errorOf([&] { vlf_test::readFrom(y, fa_test::formOf(written, type), type); }))
          << type;
      EXPECT_EQ(fa_test::formOf(written, esm_IO_BINARY), fa_test::formOf(y, esm_IO_BINARY)) << type;
      const std::string error = vlf_test::errorOf([&] { y.init(); });
      if (row.initError == nullptr) {
        EXPECT_EQ("(no error)", error);
      } else {
        EXPECT_EQ(vlf_test::err(std::string(kInitSig) + ":\n" + row.initError), error) << type;
        EXPECT_FALSE(y.initialized());
      }
    }
  }
  vlf_AdvancedDetector widest = d;
  widest.overlapThrE = 1;
  widest.borderWidthE = 1024;
  vlf_AdvancedDetector x;
  vlf_test::readFrom(x, fa_test::formOf(widest, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(x.borderWidthE, 1024);
  const std::string text = fa_test::formOf(d);
  EXPECT_NE(text.find("vlf_AdvancedDetector 1.02"), std::string::npos);
  EXPECT_NE(text.find("\nuse border in eff max scale = false"), std::string::npos);
  EXPECT_NE(text.find("\ninternal sensitivity =        0"), std::string::npos);
  EXPECT_NE(text.find("\nlocal detector =              "), std::string::npos);
  // A text v1.01 stream: "sensitivity =" and a local detector line.
  std::string v101 = text;
  v101.replace(v101.find("1.02"), 4, "1.01");
  const size_t from = v101.find("internal sensitivity");
  v101.replace(from, v101.find("min variance") - from, "sensitivity = 3\n");
  vlf_AdvancedDetector old;
  vlf_test::readFrom(old, v101);
  EXPECT_EQ(old.externalSensitivityE, 3);
}

// A cluster one member short of the min hits is a face only when its
// members come from two passes of a turned scan.
TEST(ReportFaces, OneHitFewerAcrossPasses) {
  vlf_internal::MergeSettings m;
  m.patchWidth = m.patchHeight = 24;
  m.outlierRollDev = 30.0f;
  m.outlierLogScaleDev = 0.2f;
  m.outlierCenterDev = 0.25f;
  struct Case {
    int32 members;
    std::vector<int32> passes;  // the members', then the lone window's; empty: none given
    int32 faces;
  };
  const Case cases[] = {{7, {}, 1},
                        {6, {}, 0},
                        {6, {0, 0, 0, 0, 0, 0, 0}, 0},
                        {6, {2, 2, 2, 2, 2, 0, 2}, 1},
                        {6, {1, 1, 1, 1, 1, 1, 0}, 0},
                        {5, {0, 1, 0, 1, 0, 1}, 0},
                        {7, {0, 0, 0, 0, 0, 0, 0, 0}, 1}};
  for (const Case& c : cases) {
    vde_DetInfoArr candidates;
    for (int32 i = 0; i < c.members; ++i) {
      candidates.pushBack(vde_DetInfo(ets_Float3DVec(40.0f + 0.5f * i, 30.0f, 1.0f), 100.0f + i, 0, 0, 0, 0, 1));
    }
    // A lone window far from the cluster: never a face.
    candidates.pushBack(vde_DetInfo(ets_Float3DVec(200.0f, 200.0f, 1.0f), 50.0f, 0, 0, 0, 0, 1));
    ASSERT_TRUE(c.passes.empty() || c.passes.size() == static_cast<size_t>(candidates.size()));
    vde_DetInfoArr faces;
    vlf_internal::reportFaces(candidates, 0.3f, 7, m, ets_Int2DVec(0, 0), {}, ebs_ObjectRef(), ebs_ObjectRef(), faces,
                              c.passes.empty() ? nullptr : &c.passes);
    EXPECT_EQ(faces.size(), c.faces) << c.members << " members, " << c.passes.size() << " passes given";
  }
}

}  // namespace

namespace {

// Fields set after a run are checked again: the first init's checks were
// bypassed, and the scan hung (step 1), wrote before its work image
// (border -5), read past its tables (patch 4 x 4) or used freed channels.
TEST_F(AdvancedDetector, FieldsSetAfterARunAreCheckedAgain) {
  struct Case {
    const char* name;
    void (*change)(vlf_AdvancedDetector&);
    std::string error;
  };
  const std::string init = std::string(kInitSig) + ":\n";
  const Case cases[] = {
      {"step 1", [](vlf_AdvancedDetector& dA) { dA.scaleStepE = 1.0f; },
       init + "scale step 1 does not let the scale grow"},
      {"border -5", [](vlf_AdvancedDetector& dA) { dA.borderWidthE = -5; },
       init + "negative border ( -5, 2 ) or section height ( 0 )"},
      {"patch 4 x 4", [](vlf_AdvancedDetector& dA) { dA.patchSizeE = vlf_PatchSize(4, 4); },
       init + "patch size mismatch"},
      {"channels removed", [](vlf_AdvancedDetector& dA) { dA.mainChannelsE.featureListE.free(); },
       "int32 vlf_AdvancedDetector::process( const eim_ByteImage& imageA, const ets_IntRect& regionA, "
       "vde_DetInfoArr& infoArrA ) const:\nno active channels"},
  };
  const eim_ByteImage image = squares(60, 50, {{30, 25, 1.0f}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_AdvancedDetector d = spotFinder(false);
    vde_DetInfoArr info;
    d.process(image, info);
    c.change(d);
    EXPECT_EQ(vlf_test::err(c.error), vlf_test::errorOf([&] { d.process(image, info); }));
  }
}

}  // namespace
