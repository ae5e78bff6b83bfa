// The cue info: its one-line text (the worked example), the older key and
// binary forms, mirroring, the effective radius and the jet's orientation
// layout.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureVector/cueinfo.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Basic/testing/nesting_probe.h"

namespace {

vfv_CueInfo example() {
  vfv_CueInfo c;
  c.positionE = ets_Float3DVec(1, 2, 3);
  c.surfaceE = ets_Float3DVec(0, 0, -1);
  c.kAbsE = 1.5708f;
  c.factorE = 0.7071f;
  c.sigmaE = 6.2832f;
  c.levelsE = 5;
  c.spinE = 8;
  return c;
}

std::string bytesOf(esm_OutMemStream& outA) {
  return std::string(reinterpret_cast<const char*>(outA.data()), static_cast<size_t>(outA.size()));
}

TEST(CueInfoTest, TextForms) {
  vfv_init();
  ebs_String text;
  example().writeToString(text);
  const std::string line =
      "vfv_CueInfo 1.03 score=0.000 pos=( +1.00, +2.00, +3.00) surface=(+0.000,+0.000,-1.000) k=1.571 factor=0.707 "
      "sigma=6.283 ang=  0.0 axp=0.000 prec=  0.0 levels=5 spin=8";
  EXPECT_EQ(line, std::string(text.cStr()));
  vfv_CueInfo back;
  back.readFromString(line.c_str());
  EXPECT_EQ(1.571f, back.kAbsE);
  EXPECT_EQ(5, back.levelsE);
  EXPECT_EQ(8, back.spinE);
  EXPECT_EQ(-1.0f, back.surfaceE.z);
  EXPECT_EQ(2.0f, back.positionE.y);

  // No sigma, radius or maps written; reading leaves them at 0 and empty.
  vfv_CueInfo bare = example();
  bare.sigmaE = 0;
  bare.writeToString(text);
  const std::string s = text.cStr();
  for (const char* key : {"sigma=", "radius=", "ivmap=", "map="}) EXPECT_EQ(std::string::npos, s.find(key)) << key;
  vfv_CueInfo fresh;
  fresh.readFromString(s.c_str());
  EXPECT_EQ(0.0f, fresh.sigmaE);
  EXPECT_TRUE(fresh.mapE.isNull());

  // The key form of version 1.00; radius, ang and axp keep their values.
  vfv_CueInfo old;
  old.radiusE = 7.0f;
  old.readFromString(
      "vfv_CueInfo 1.00\nposition = ( 1, -2, 3 )\nk abs = 0.5\nlevels = 2\nspin = -4\nprecision = 50\nscore = 0.25\n");
  EXPECT_EQ(-2.0f, old.positionE.y);
  EXPECT_EQ(0.5f, old.kAbsE);
  EXPECT_EQ(2, old.levelsE);
  EXPECT_EQ(-4, old.spinE);
  EXPECT_EQ(50.0f, old.precisionE);
  EXPECT_EQ(0.25f, old.scoreE);
  EXPECT_EQ(7.0f, old.radiusE);
  EXPECT_NE("(no error)", fa_test::errorOf([&] { old.readFromString("vfv_CueInfo 1.04 score=1"); }));

  // A NaN or an infinity printed in the line reads back ("nan" read as 0
  // and kept every later field from reading): the text written again is the
  // same.
  struct Row {
    const char* name;
    void (*spoil)(vfv_CueInfo&);
  } rows[] = {
      {"NaN score", [](vfv_CueInfo& cA) { cA.scoreE = std::nanf(""); }},
      {"infinite position", [](vfv_CueInfo& cA) { cA.positionE.y = HUGE_VALF; }},
      {"NaN sigma", [](vfv_CueInfo& cA) { cA.sigmaE = -std::nanf(""); }},
      {"infinite precision", [](vfv_CueInfo& cA) { cA.precisionE = -HUGE_VALF; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vfv_CueInfo spoilt = example();
    row.spoil(spoilt);
    spoilt.writeToString(text);
    vfv_CueInfo read;
    EXPECT_EQ("(no error)", fa_test::errorOf([&] { read.readFromString(text); }));
    ebs_String again;
    read.writeToString(again);
    EXPECT_STREQ(text.cStr(), again.cStr());
  }
}

// Reading takes any level count and spin, in all three forms; the jet
// bounds them where it is sampled, and the effective radius takes any
// level count.
TEST(CueInfoTest, ReadingTakesAnyLevelsAndSpinTheJetBoundsThem) {
  vfv_init();
  const std::string sig = "ert_Error sig:\n";
  const struct {
    int32 levels, spin;
    const char* jetError;  // nullptr: the jet has |spin| x levels entries
  } cases[] = {
      {4096, 1, nullptr},
      {1, -4096, nullptr},
      {1612709992, 0, nullptr},  // no orientations: no entry at any level
      {4097, 1, "1 orientations by 4097 levels are too many"},
      {-1, 4, "levels -1 is negative"},
      {INT32_MIN, 0, "levels -2147483648 is negative"},
      {1, 4097, "4097 orientations by 1 levels are too many"},
      {1, INT32_MIN, "spin -2147483648 is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels, spin " + std::to_string(c.spin));
    vfv_CueInfo stored = example();
    stored.factorE = 1.0f;  // one envelope at every level
    stored.levelsE = c.levels;
    stored.spinE = c.spin;
    ebs_String line;
    stored.writeToString(line);
    esm_OutMemStream binary(esm_IO_BINARY);
    stored.write(binary);
    const std::string keyForm = "vfv_CueInfo 1.00\nlevels = " + std::to_string(c.levels) +
                                "\nspin = " + std::to_string(c.spin) + "\n";
    const std::string bytes = bytesOf(binary);
    for (int form = 0; form < 3; ++form) {
      vfv_CueInfo back;
      esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
      EXPECT_EQ("(no error)", fa_test::errorOf([&] {
        if (form == 0) back.readFromString(line.cStr());
        if (form == 1) back.readFromString(keyForm.c_str());
        if (form == 2) back.read(in);
      })) << form;
      EXPECT_EQ(c.levels, back.levelsE) << form;
      EXPECT_EQ(c.spin, back.spinE) << form;
    }
    const std::string jet = fa_test::errorOf([&] { vfv_jetSize(stored, "sig"); });
    EXPECT_EQ(c.jetError != nullptr ? sig + c.jetError : "(no error)", jet);
  }
  // The last level's exponent is formed in double: INT32_MIN levels of
  // factor 0.7071 leave an infinite wave number and so a radius of 0.
  vfv_CueInfo lowest = example();
  lowest.levelsE = INT32_MIN;
  EXPECT_EQ(0.0f, lowest.effRadius());
}

// The text form writes its maps on a line of its own, through a stream of
// their own: they count the levels the reader holds when it reads them back
// inside their references, so the deepest form the writer takes reads back.
TEST(CueInfoTest, MapsInTheTextFormCountTheReadersNesting) {
  vfv_init();
  vfv_CueInfo c = example();
  c.ivmapE = ebs_ObjectRef(ebs_FloatArr());
  c.mapE = ebs_ObjectRef(ebs_FloatArr());
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) EXPECT_EQ("", fuzz_seed::nestingMismatch(c, type)) << type;
}

// The one-line form has no end mark: a cue description held as the image
// vector map, with no map of its own (or with one that has none), would take
// the outer cue's map when read back. Such a text is refused; every other
// arrangement reads back as it was written.
TEST(CueInfoTest, ACueAsTheImageVectorMapKeepsTheMapsWhereTheyWere) {
  vfv_init();
  struct Case {
    const char* name;
    bool innerMap;      // the held cue has a map of its own
    bool innerMapCue;   // ... and that map is itself a cue without a map
    bool outerMap;      // the outer cue has a map
    bool refused;
  };
  const Case cases[] = {
      {"held cue without a map, outer map", false, false, true, true},
      {"held cue whose map is a cue without one, outer map", true, true, true, true},
      {"held cue with a map of its own, outer map", true, false, true, false},
      {"held cue without a map, no outer map", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vfv_CueInfo inner = example();
    if (c.innerMap) inner.mapE = c.innerMapCue ? ebs_ObjectRef(example()) : ebs_ObjectRef(ebs_FloatArr());
    vfv_CueInfo outer = example();
    outer.ivmapE = ebs_ObjectRef(inner);
    if (c.outerMap) outer.mapE = ebs_ObjectRef(ebs_FloatArr());
    esm_OutMemStream out(esm_IO_ASCII);
    const std::string error = fa_test::errorOf([&] { outer.write(out); });
    if (c.refused) {
      EXPECT_NE(std::string::npos, error.find("would take this cue's map")) << error;
      continue;
    }
    ASSERT_EQ("(no error)", error);
    const std::string text = bytesOf(out);
    esm_InMemStream in(text.c_str(), static_cast<int64>(text.size()) + 1, esm_IO_ASCII);
    vfv_CueInfo back;
    back.read(in);
    EXPECT_EQ(c.outerMap, !back.mapE.isNull()) << text;
    ASSERT_FALSE(back.ivmapE.isNull()) << text;
    const auto* held = dynamic_cast<const vfv_CueInfo*>(back.ivmapE.get());
    ASSERT_NE(nullptr, held) << text;
    EXPECT_EQ(c.innerMap, !held->mapE.isNull()) << text;
  }
}

TEST(CueInfoTest, BinaryVersions) {
  vfv_init();
  vfv_CueInfo c = example();
  c.radiusE = 3.0f;
  c.angE = 10.0f;
  esm_OutMemStream out(esm_IO_BINARY);
  c.write(out);
  std::string bytes = bytesOf(out);
  esm_OutMemStream empty(esm_IO_BINARY);
  ebs_ObjectRef().write(empty);
  const size_t ref = static_cast<size_t>(empty.size());
  // Before the fields: tag and version; after them: position, surface, six
  // floats, two int32, two floats and the two references.
  const size_t header = bytes.size() - (24 + 24 + 2 * 4 + 2 * 4 + 2 * ref);
  ASSERT_EQ(103, *reinterpret_cast<const int32*>(bytes.data() + header - 4));
  // Version 101: no radius, ang, axp, no references.
  std::string v101 = bytes.substr(0, header) + bytes.substr(header, 36) + bytes.substr(header + 48, 16);
  *reinterpret_cast<int32*>(&v101[header - 4]) = 101;
  vfv_CueInfo back;
  back.radiusE = 9.0f;
  back.angE = 9.0f;
  esm_InMemStream in(v101.data(), static_cast<int64>(v101.size()), esm_IO_BINARY);
  back.read(in);
  EXPECT_EQ(9.0f, back.radiusE);
  EXPECT_EQ(9.0f, back.angE);
  EXPECT_EQ(5, back.levelsE);
  EXPECT_EQ(8, back.spinE);
  EXPECT_EQ(1.5708f, back.kAbsE);
}

TEST(CueInfoTest, MirrorAndRadius) {
  vfv_CueInfo c;
  c.positionE = ets_Float3DVec(4, 1, 2);
  c.surfaceE = ets_Float3DVec(0.5f, 0, -1);
  c.angE = 30;
  c.spinE = 8;
  c.mirror(10);
  EXPECT_EQ(16.0f, c.positionE.x);
  EXPECT_EQ(-0.5f, c.surfaceE.x);
  EXPECT_EQ(-30.0f, c.angE);
  EXPECT_EQ(-8, c.spinE);
  c.mirror(10);
  EXPECT_EQ(4.0f, c.positionE.x);
  EXPECT_EQ(8, c.spinE);

  vfv_CueInfo r = example();  // last level k = 1.5708 * 0.7071^4
  const float d = static_cast<float>(1.5708f * std::pow(0.7071f, 4.0));
  EXPECT_FLOAT_EQ(static_cast<float>(6.2832f * 3.034854258770293 / d), r.effRadius());
  r.precisionE = 1.0f;
  EXPECT_EQ(0.0f, r.effRadius());
  r.precisionE = 0.5f;
  EXPECT_EQ("ert_Error float vfv_CueInfo::effRadius() const:\nprecision < 1", fa_test::errorOf([&] { r.effRadius(); }));
}

TEST(CueInfoTest, JetLayout) {
  vfv_init();
  eim_ByteImage image(48, 48);
  uint32 seed = 21;
  for (int32 i = 0; i < 48 * 48; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.data[i] = static_cast<uint8>(seed >> 24);
  }
  vfv_Gabor bank;
  bank.initTables();
  const ets_Float3DAlt identity(ets_Float3DVec(0, 0, 0), ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1));
  const ets_Float2DMat plane(1, 0, 0, 1);
  vfv_CueInfo c;
  c.positionE = ets_Float3DVec(24.3f, 22.6f, 0);
  c.kAbsE = 0.9f;
  c.factorE = 0.5f;
  c.sigmaE = 6.283185f;
  c.levelsE = 2;
  c.spinE = 4;
  c.axpE = 1.0f;
  c.angE = 10.0f;
  for (const ets_Float3DVec& normal : {ets_Float3DVec(0, 0, -1), ets_Float3DVec(0, 0, 0), ets_Float3DVec(0, 0, 1)}) {
    c.surfaceE = normal;
    ets_FloatVec jet;
    c.getAbsGaborJet(image, identity, plane, bank, jet);
    ASSERT_EQ(8, jet.size());
    for (int32 l = 0; l < 2; ++l) {
      for (int32 d = 0; d < 4; ++d) {  // angles 10, 32.5, 55, 77.5 degrees from the y axis
        const double phi = (10.0 + 22.5 * d) * M_PI / 180.0;
        const float k = 0.9f * (l == 0 ? 1.0f : 0.5f);
        const ebs_Complex r = bank.response(image, ets_Float2DVec(24.3f, 22.6f),
                                            ets_Float2DVec(k * std::sin(phi), k * std::cos(phi)), 6.283185f,
                                            4.6051702f);
        EXPECT_NEAR(std::hypot(r.re, r.im), jet[l * 4 + d], 1e-3 * std::hypot(r.re, r.im) + 1e-3) << l << d;
      }
    }
  }
  // A tilted normal under a skewed projection: the kernels turn from the
  // untilted plane to the normal before the projection's inverse transpose
  // carries them into the image; the wave vectors below come from a
  // double-precision model of these steps (Rodrigues' formula, M = A x R, the
  // first one's y clipped to 3.141). The position lands on (26, 19).
  {
    vfv_CueInfo t = c;
    t.positionE = ets_Float3DVec(16, 20, 4);
    t.surfaceE = ets_Float3DVec(0.6f, 0.3f, -0.7f);
    t.kAbsE = 3.0f;
    const ets_Float3DAlt skew(ets_Float3DVec(-1, 6, 0),
                              ets_Float3DMat(1.25f, 0.25f, 0.5f, -0.25f, 0.75f, 0.5f, 0.5f, 0.25f, 1.0f));
    const float waves[8][2] = {
        {0.33426711f, 3.141f},       {1.22286129f, 2.49462605f}, {1.9252857f, 1.38740945f},
        {2.33460307f, 0.0689722002f}, {0.167133555f, 1.61102915f}, {0.611430645f, 1.24731302f},
        {0.962642848f, 0.693704724f}, {1.16730154f, 0.0344861001f},
    };
    ets_FloatVec jet;
    t.getAbsGaborJet(image, skew, plane, bank, jet);
    ASSERT_EQ(8, jet.size());
    for (int32 i = 0; i < 8; ++i) {
      const ebs_Complex r = bank.response(image, ets_Float2DVec(26, 19), ets_Float2DVec(waves[i][0], waves[i][1]),
                                          6.283185f, 4.6051702f);
      EXPECT_NEAR(std::hypot(r.re, r.im), jet[i], 1e-4 * std::hypot(r.re, r.im)) << i;
    }
  }
  // No orientations: nothing to sample, however many levels.
  c.spinE = 0;
  c.levelsE = INT32_MAX;
  ets_FloatVec jet;
  c.getAbsGaborJet(image, identity, plane, bank, jet);
  EXPECT_EQ(0, jet.size());
  c.levelsE = 2;
  c.spinE = 4;
  c.precisionE = 0.5f;
  jet.size(3);
  EXPECT_EQ("ert_Error void vfv_CueInfo::getAbsGaborJet(....):\nprecision < 1",
            fa_test::errorOf([&] { c.getAbsGaborJet(image, identity, plane, bank, jet); }));
  EXPECT_EQ(3, jet.size());
}

}  // namespace
