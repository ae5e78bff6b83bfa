// The channel array (channel order, ownership, pre-filter, pose selection,
// hand-over to the detector) and the angle map (its piecewise curve, both text
// forms, refusals).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/LearnedFeature/channelarr.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_probe.h"

namespace {

class ChannelArr : public vlf_test::LearnedFeatureTest {};
class AngleMap : public vlf_test::LearnedFeatureTest {};

vlf_CompactQuadFeature posed(float panA, float rollDevA, int32 sizeA = 24) {
  vlf_CompactQuadFeature f = vlf_test::quadFeature(sizeA, sizeA, {1, 2}, {-1.0f, -1.0f}, 5);
  f.specsE.panE = panA;
  f.specsE.rollDevE = rollDevA;
  return f;
}

TEST_F(ChannelArr, ChannelCountsOrderAndSharing) {
  struct Case {
    float pan, rollDev, start, range;
    std::vector<float> rolls;  // of the channels, in order
  };
  const Case cases[] = {
      {0, 15, -45, 90, {0}},
      {20, 15, -45, 90, {0, -0.0f}},
      {0, 15, -180, 360, {0, 90, 180, -90}},
      {20, 15, -180, 360, {0, 90, 180, -90, -0.0f, 90, 180, -90}},
      {20, 0, -180, 360, {}},
      // A range below 1 counts as 1: 0.5 .. 1.5 meets 0 +- 1.
      {0, 1, 0.5f, 0, {0}},
      {0, 15, 60, 60, {90}},
  };
  for (const Case& c : cases) {
    vlf_ChannelArr arr;
    arr.featureListE.pushBack(posed(c.pan, c.rollDev));
    arr.init(c.start, c.range, 24, 24);
    ASSERT_EQ(arr.channels(), static_cast<int32>(c.rolls.size())) << c.pan << " " << c.start;
    for (int32 i = 0; i < arr.channels(); ++i) {
      EXPECT_EQ(arr.channel(i).specs().rollE, c.rolls[static_cast<size_t>(i)]);
      const bool mirrored = i >= 4 || (c.pan != 0 && c.rolls.size() == 2 && i == 1);
      EXPECT_EQ(arr.channel(i).specs().panE, mirrored ? -c.pan : c.pan);
      // Only the unturned, unmirrored channel is the stored feature.
      const bool stored = &arr.channel(i) == &arr.featureListE.object(0);
      EXPECT_EQ(stored, !arr.ownsChannel(i));
      EXPECT_EQ(stored, arr.channel(i).specs().rollE == 0 && !mirrored);
    }
  }
}

TEST_F(ChannelArr, EmptyAndInconsistent) {
  vlf_ChannelArr arr;
  arr.init(-45, 90, 24, 24);
  EXPECT_EQ(arr.channels(), 0);
  EXPECT_EQ(arr.patchWidth(), 0);
  EXPECT_EQ(arr.patchHeight(), 0);
  vlf_Patch patch;
  EXPECT_EQ(arr.prefilter(patch, 0), 0);
  arr.featureListE.pushBack(posed(0, 15, 28));
  arr.featureListE.pushBack(posed(0, 15, 24));
  EXPECT_EQ(vlf_test::errorOf([&] { arr.init(-45, 90, 28, 28); }),
            vlf_test::err("void vlf_ChannelArr::init( float rollStartA, float rollRangeA, int32 patchWidthA, int32 "
                          "patchHeightA ) const:\ninconsistent feature patch size"));
  EXPECT_EQ(arr.channels(), 0);
}

// clipStages shortens the stored features too: a later write keeps it.
TEST_F(ChannelArr, ClipStagesIsStored) {
  vlf_ChannelArr arr;
  arr.featureListE.pushBack(posed(0, 15));
  arr.init(-180, 360, 24, 24);
  arr.clipStages(1);
  for (int32 i = 0; i < arr.channels(); ++i) EXPECT_EQ(arr.channel(i).activeStages(), 1);
  vlf_ChannelArr back;
  vlf_test::readFrom(back, fa_test::formOf(arr));
  EXPECT_EQ(static_cast<const vlf_Feature&>(back.featureListE.object(0)).activeStages(), 1);
}

// Every operation that may change the channels gives the array a stamp no
// array had before (layouts made elsewhere are kept by it); a scan's
// preparation and release keep it.
TEST_F(ChannelArr, LayoutStampChangesWithTheChannels) {
  vlf_ChannelArr arr;
  arr.featureListE.pushBack(posed(0, 15));
  const std::string stored = fa_test::formOf(arr);
  std::vector<uint64> seen;
  auto fresh = [&](const vlf_ChannelArr& aA, const char* whatA) {
    const uint64 stamp = aA.layoutStamp();
    EXPECT_NE(stamp, 0u) << whatA;
    for (uint64 s : seen) EXPECT_NE(stamp, s) << whatA;
    seen.push_back(stamp);
  };
  fresh(arr, "new");
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"init", [&] { arr.init(-180, 360, 24, 24); }},
      {"clipStages", [&] { arr.clipStages(1); }},
      {"read", [&] { vlf_test::readFrom(arr, stored); }},
      {"assignment", [&] { arr = vlf_ChannelArr(arr); }},
      {"init again", [&] { arr.init(-45, 90, 24, 24); }},
  };
  for (const auto& c : changes) {
    c.change();
    fresh(arr, c.what);
  }
  const vlf_ChannelArr copy(arr);
  fresh(copy, "copy");
  const uint64 before = arr.layoutStamp();
  arr.prepareScan(25);
  arr.prepareScan(31);
  arr.releaseScan();
  EXPECT_EQ(arr.layoutStamp(), before);
}

// A stored array whose list is listA, however it is filled: the form of an
// empty array with its empty list replaced.
std::string storedWith(const ebs_ObjectList& listA, esm_IOType typeA) {
  std::string stored = fa_test::formOf(vlf_ChannelArr(), typeA);
  const std::string emptyList = fa_test::formOf(ebs_ObjectList(), typeA);
  const size_t at = stored.rfind(emptyList);
  if (at == std::string::npos) return "";
  return stored.replace(at, emptyList.size(), fa_test::formOf(listA, typeA));
}

// The writer refuses what the reader refuses, before it writes anything:
// unmended, it wrote an array no read gave back.
TEST_F(ChannelArr, ReadRefusesWhatIsNoFeature) {
  vlf_ChannelArr arr;
  arr.featureListE.pushBack(posed(0, 15));
  arr.featureListE.pushBack(vlf_Specs());
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    esm_OutMemStream out(type);
    EXPECT_EQ(vlf_test::errorOf([&] { arr.write(out); }),
              vlf_test::err("esm_OutStream& vlf_ChannelArr::write( esm_OutStream& outA ) const:\nincorrect feature "
                            "(vlf_Specs)"));
    EXPECT_EQ(0, out.size());
    vlf_ChannelArr back;
    back.featureListE.pushBack(posed(0, 15));
    EXPECT_EQ(vlf_test::errorOf([&] { vlf_test::readFrom(back, storedWith(arr.featureListE, type), type); }),
              vlf_test::err("esm_InStream& vlf_ChannelArr::read( esm_InStream& inA ):\nincorrect feature (vlf_Specs)"));
    // The list read stays; its uses check the elements again.
    EXPECT_EQ(back.featureListE.size(), 2);
    EXPECT_NE(vlf_test::errorOf([&] { back.init(-45.0f, 90.0f, 28, 28); }).find("incorrect feature (vlf_Specs)"),
              std::string::npos);
  }
  vlf_ChannelArr empty;
  empty.featureListE.append();
  EXPECT_NE(vlf_test::errorOf([&] { fa_test::formOf(empty); }).find("incorrect feature (empty element)"),
            std::string::npos);
  vlf_ChannelArr back;
  EXPECT_NE(vlf_test::errorOf([&] { vlf_test::readFrom(back, storedWith(empty.featureListE, esm_IO_ASCII)); })
                .find("incorrect feature"),
            std::string::npos);
}

// The feature list is a public member: what a caller puts there after the
// read is checked where it is used, with the read's text.
TEST_F(ChannelArr, ElementsPutInTheListAreCheckedAtUse) {
  const std::string init =
      "void vlf_ChannelArr::init( float rollStartA, float rollRangeA, int32 patchWidthA, int32 patchHeightA ) const:\n";
  vlf_ChannelArr foreign;
  foreign.featureListE.pushBack(posed(0, 15));
  foreign.featureListE.pushBack(vlf_Specs());
  EXPECT_EQ(vlf_test::err(init + "incorrect feature (vlf_Specs)"),
            vlf_test::errorOf([&] { foreign.init(-45.0f, 90.0f, 28, 28); }));
  vlf_ChannelArr empty;
  empty.featureListE.append();
  EXPECT_EQ(vlf_test::err("int32 vlf_ChannelArr::patchWidth() const:\nincorrect feature (empty element)"),
            vlf_test::errorOf([&] { empty.patchWidth(); }));
  EXPECT_EQ(vlf_test::err(init + "incorrect feature (empty element)"),
            vlf_test::errorOf([&] { empty.init(-45.0f, 90.0f, 28, 28); }));
}

// Windows of a flat image with one brighter pixel: the variance test, then
// every channel's opinion handed over with its index.
TEST_F(ChannelArr, PrefilterSelectAndEvaluate) {
  eim_ByteImage image = vlf_test::grayImage(8, 8);
  for (int32 i = 0; i < 64; ++i) image.data[i] = 10;
  image.data[9] = 74;  // (1, 1): sum 704, squared sum 11776 over 64 pixels
  ebs_IntArr sum, sqrSum;
  vlf_Patch patch;
  patch.integralImages(image, sum, sqrSum);
  const float variance = 63.0f;

  // Accepts with the window's corner pixel as confidence; status set per
  // feature through the stage reached.
  auto probe = [](uint32 stageA) {
    vlf_test::ProbeFeature f(8, 1, [stageA](const vlf_Patch& pA) {
      return vlf_test::Answer{stageA, static_cast<float>(pA.pixelPtrE[pA.imgWidthE + 1])};
    });
    f.specsE.rollDevE = 15;
    return f;
  };
  vlf_ChannelArr pre;
  pre.featureListE.pushBack(probe(1));
  pre.init(-180, 360, 8, 8);
  ASSERT_EQ(pre.channels(), 4);
  EXPECT_EQ(pre.prefilter(patch, variance), 0);
  EXPECT_EQ(pre.prefilter(patch, std::nextafter(variance, 0.0f)), 4);
  // The inverse area of the size given to init: infinite for an empty patch
  // (the variance is then no number, above no bound), negative for a
  // negative one (the variance -305 here).
  const struct {
    int32 width;
    float minVariance;
    int32 active;
  } areas[] = {{0, -1.0f, 0}, {0, -INFINITY, 0}, {-8, -200.0f, 0}, {-8, -400.0f, 4}};
  for (const auto& a : areas) {
    vlf_ChannelArr sized;
    sized.featureListE.pushBack(probe(1));
    sized.init(-180, 360, a.width, 8);
    EXPECT_EQ(sized.prefilter(patch, a.minVariance), a.active) << a.width << " " << a.minVariance;
  }

  vlf_AdvancedDetector detector;
  vlf_ChannelArr main;
  for (uint32 stage : {1, 0, 1, 1, 1, 1, 1, 1}) main.featureListE.pushBack(probe(stage));
  main.init(-45, 90, 8, 8);
  ASSERT_EQ(main.channels(), 8);
  main.evaluate(patch, detector);
  ASSERT_EQ(detector.candidates().size(), 7);
  EXPECT_EQ(detector.candidates()[1].gdx, 2);
  EXPECT_EQ(detector.candidates()[0].act, 74.0f);
  // Every main pose (roll 0) lies within the accepting pre channel's 0 +- 15.
  main.selectActive(pre);
  EXPECT_EQ(main.activeSize(), 8);
  EXPECT_EQ(main.active(3), 3);

  vlf_ChannelArr none;
  main.selectActive(none);
  EXPECT_EQ(main.activeSize(), 0);
}

TEST_F(AngleMap, Curve) {
  vlf_AngleMap map;
  for (float a : {0.0f, -12.5f, 95.0f, -200.0f}) EXPECT_EQ(map.map(a), a);
  map.srcArrE.pushBack(20), map.srcArrE.pushBack(45);
  map.dstArrE.pushBack(30), map.dstArrE.pushBack(50);
  const float cases[][2] = {{10, 15},     {20, 30}, {32.5f, 40}, {45, 50},  {67.5f, 70},
                            {90, 90},     {-32.5f, -40}, {100, 98.888889f}, {-90, -90}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(map.map(c[0]), c[1]) << c[0];
  EXPECT_TRUE(std::signbit(map.map(0.0f)));
  EXPECT_EQ(map.map(-0.0f), 0.0f);
  // Far beyond the last anchor the line 50 + 40 t (t = (a - 45) / 45) has
  // finite values that t x 90 alone passes: 3e38 maps to 2.67e38.
  const float far = 3e38f;
  EXPECT_FLOAT_EQ(map.map(far), static_cast<float>(50.0 + 40.0 * ((3e38 - 45.0) / 45.0)));
  EXPECT_FLOAT_EQ(map.map(-far), -map.map(far));
  // Anchors at the float range's ends: the segment's length overflows.
  struct Case {
    float s0, d0, s1, d1, angle, expected;
  };
  const Case ends[] = {
      {-3e38f, 10, 3e38f, 20, 10, 15},           // inf divisor: gave 10
      {-3.4e38f, 0, 3.4e38f, 340, 3e38f, 320},   // inf / inf: gave no number
  };
  for (const Case& c : ends) {
    vlf_AngleMap m;
    m.srcArrE.pushBack(c.s0), m.srcArrE.pushBack(c.s1);
    m.dstArrE.pushBack(c.d0), m.dstArrE.pushBack(c.d1);
    EXPECT_NEAR(m.map(c.angle), c.expected, 1e-3f * c.expected) << c.s0 << " " << c.angle;
  }
}

TEST_F(AngleMap, TextFormsAndRefusals) {
  vlf_AngleMap map;
  vlf_test::readFrom(map, "vlf_AngleMap 1.00\nanchor list:\n# comment\n 20 -> 30\n45->50\nend_of_list\n");
  ASSERT_EQ(map.srcArrE.size(), 2);
  EXPECT_EQ(map.dstArrE[1], 50.0f);
  vlf_AngleMap back;
  vlf_test::readFrom(back, fa_test::formOf(map));
  EXPECT_EQ(fa_test::formOf(back), fa_test::formOf(map));
  vlf_test::readFrom(back, "vlf_AngleMap 1.00 anchor list: end_of_list");
  EXPECT_EQ(back.srcArrE.size(), 0);
  // Anchors are not checked: unordered ones, one at 0 and one at 90 read
  // as stored, and the curve stays defined.
  const char* unchecked[] = {
      "vlf_AngleMap 1.00 anchor list: 45 -> 50 20 -> 30 end_of_list",
      "vlf_AngleMap 1.00 anchor list: 0 -> 5 end_of_list",
      "vlf_AngleMap 1.00 anchor list: 90 -> 80 end_of_list",
      "vlf_AngleMap 1.00 anchor list: 20 -> 30 20 -> 40 end_of_list",
  };
  for (const char* text : unchecked) {
    vlf_AngleMap m;
    EXPECT_EQ("(no error)", vlf_test::errorOf([&] { vlf_test::readFrom(m, text); })) << text;
    EXPECT_GE(m.srcArrE.size(), 1) << text;
    for (float angle : {0.0f, 10.0f, 30.0f, 90.0f, 120.0f}) EXPECT_TRUE(std::isfinite(m.map(angle))) << text;
  }
  vlf_AngleMap pinned;
  vlf_test::readFrom(pinned, unchecked[1]);
  EXPECT_EQ(90.0f, pinned.map(90.0f));
  vlf_test::readFrom(pinned, unchecked[2]);
  EXPECT_EQ(80.0f, pinned.map(95.0f));
  // Arrays of unequal size map over the shorter one and read back as
  // written, in both forms.
  vlf_AngleMap uneven;
  uneven.srcArrE.pushBack(20), uneven.srcArrE.pushBack(45);
  uneven.dstArrE.pushBack(30);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_AngleMap read;
    EXPECT_EQ("(no error)", vlf_test::errorOf([&] { vlf_test::readFrom(read, fa_test::formOf(uneven, type), type); }));
    EXPECT_EQ(read.srcArrE.size(), 2);
    EXPECT_EQ(read.dstArrE.size(), 1);
    for (float angle : {10.0f, 30.0f, 60.0f}) EXPECT_EQ(read.map(angle), uneven.map(angle)) << angle;
  }
  EXPECT_EQ(uneven.map(10), 15.0f);
}

TEST_F(AngleMap, NonFiniteAnchorsAreRefused) {
  // Each made a finite angle map to a value that is no number or infinite.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<float, float>> refused[] = {
      {{nan, 50}, {60, 70}}, {{10, 20}, {nan, 50}}, {{-inf, 50}}, {{20, inf}}, {{20, 30}, {45, -inf}}, {{20, nan}},
  };
  for (const auto& anchors : refused) {
    vlf_AngleMap stored;
    // The same map with finite anchors 1000, 1001, ... in their places.
    vlf_AngleMap placed;
    float place = 1000.0f;
    for (const auto& p : anchors) {
      stored.srcArrE.pushBack(p.first), stored.dstArrE.pushBack(p.second);
      placed.srcArrE.pushBack(place), placed.dstArrE.pushBack(place + 1.0f);
      place += 2.0f;
    }
    EXPECT_FALSE(std::isfinite(stored.map(30.0f)) && std::isfinite(stored.map(60.0f)));
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(testing::Message() << anchors.back().first << " -> " << anchors.back().second << " type " << type);
      // Refused before anything is written: unmended, the writer wrote a map
      // no read gave back.
      esm_OutMemStream out(type);
      EXPECT_NE(std::string::npos, vlf_test::errorOf([&] { stored.write(out); }).find("write( esm_OutStream& outA ) "
                                                                                     "const:\nanchor"));
      EXPECT_EQ(0, out.size());
      std::string form = "vlf_AngleMap 1.00 anchor list:";
      if (type == esm_IO_ASCII) {
        for (const auto& p : anchors) form += " " + std::to_string(p.first) + " -> " + std::to_string(p.second);
        form += " end_of_list";
      } else {
        form = fa_test::formOf(placed, type);
        for (int32 i = 0; i < stored.srcArrE.size(); ++i) {
          for (const ebs_FloatArr* arr : {&stored.srcArrE, &stored.dstArrE}) {
            const float from = arr == &stored.srcArrE ? placed.srcArrE[i] : placed.dstArrE[i];
            const size_t at = form.find(std::string(reinterpret_cast<const char*>(&from), sizeof from));
            ASSERT_NE(std::string::npos, at);
            std::memcpy(&form[at], &(*arr)[i], sizeof from);
          }
        }
      }
      vlf_AngleMap m;
      EXPECT_NE(std::string::npos,
                vlf_test::errorOf([&] { vlf_test::readFrom(m, form, type); }).find("read( esm_InStream& inA ):\nanchor"));
      EXPECT_EQ(m.srcArrE.size(), 0);
    }
  }
  // Plus infinity as a source anchor only ends a segment, and a lone anchor
  // that is no number holds its value: taken.
  for (const char* text : {"vlf_AngleMap 1.00 anchor list: 20 -> 30 inf -> 60 end_of_list",
                           "vlf_AngleMap 1.00 anchor list: nan -> 60 end_of_list"}) {
    vlf_AngleMap open;
    vlf_test::readFrom(open, text);
    for (float angle : {0.0f, 30.0f, 180.0f}) EXPECT_TRUE(std::isfinite(open.map(angle))) << text << angle;
  }
}

}  // namespace
