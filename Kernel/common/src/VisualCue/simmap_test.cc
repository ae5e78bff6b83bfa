/*
 * Checks the similarity maps alone and then where they are used: in the compact cue relator, in
 * comparisons of packed word arrays and in the relator's stored text. The comparisons of cue
 * objects and of their packed words must agree exactly for each map, so the helpers below build a
 * small cue and export its words.
 */
#include "Kernel/common/src/VisualCue/simmap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/compactcuerelator.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/packed.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::cueArr;
using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;
using evc_test::Words;

class SimMaps : public evc_test::VisualCueTest {};

TEST_F(SimMaps, MapsAndClamps) {
  struct Case {
    evc_SimMapType map;
    float s, c, f, expected;
  };
  // The raw map turns 3 into (3 + 1) / 2 = 2, which is clamped to 1; the soft map reaches about
  // 0.9 + 0.2 = 1.1 there and is clamped too. For s = 0.6 and factor 20 the Fermi argument is 12,
  // and the expected value is 0.99999, not the 0.999994 of 1 / (1 + e^-12), a difference that
  // EXPECT_FLOAT_EQ would notice.
  const Case cases[] = {
      {evc_SM_RAW_SIM, 1, 0, 20, 1},
      {evc_SM_RAW_SIM, -1, 0, 20, 0},
      {evc_SM_RAW_SIM, 0, 0, 20, 0.5f},
      {evc_SM_RAW_SIM, 3, 0, 20, 1},
      {evc_SM_RAW_SIM, std::nanf(""), 0, 20, 0},
      {evc_SM_STD_FERMI_SIM, 0.3f, 0.3f, 20, 0.5f},
      {evc_SM_SOFT_FERMI_SIM, 0.3f, 0.3f, 20, 0.9f * 0.5f + 1.3f * 0.05f},
      {evc_SM_STD_FERMI_SIM, 0.6f, 0, 20, 0.99999f},
      {evc_SM_SOFT_FERMI_SIM, 0.6f, 0, 20, 0.99999f * 0.9f + 1.6f * 0.05f},
      {evc_SM_SOFT_FERMI_SIM, 3, 0, 20, 1},
      {static_cast<evc_SimMapType>(3), 1, 0, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map << " " << c.s);
    EXPECT_FLOAT_EQ(evc_mapSim(c.map, c.s, c.c, c.f), c.expected);
  }
  // Names are matched with their case, so the lower-case spelling is refused.
  EXPECT_EQ(evc_simMapType("evc_SM_SOFT_FERMI_SIM"), evc_SM_SOFT_FERMI_SIM);
  EXPECT_EQ(errorOf([] { evc_simMapType("evc_sm_soft_fermi_sim"); }),
            err("evc_SimMapType evc_simMapType( const char* nameA ): could not parse 'evc_sm_soft_fermi_sim'"));
  EXPECT_EQ(errorOf([] { evc_name(static_cast<evc_SimMapType>(7)); }),
            err("const char* evc_name( evc_SimMapType typeA ): unhandled type value '7'"));
}

evc_CompactCue compact(std::initializer_list<float> valuesA) {
  evc_FloatCue f;
  f.vecE.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float v : valuesA) f.vecE[i++] = v;
  evc_CompactCue c;
  c.create(f, 8);
  return c;
}

// The cue is asked for its size first, because exportArr writes into memory the caller provides.
Words packedWords(const evc_CompactCue& cueA) {
  Words words(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(words.data(), static_cast<int32>(words.size()));
  return words;
}

TEST_F(SimMaps, RelatorObjectAndPackedAgree) {
  evc_CompactCue a = compact({0.6f, 0.8f, 0.0f});
  evc_CompactCue b = compact({0.0f, 0.6f, 0.8f});
  evc_CompactCueRelator relator;
  evc_Relator plain;
  // The relator's map is still its default here; with it the relator, the plain evc_Relator and
  // the cue's own sim give the same value.
  EXPECT_EQ(relator.sim(a, b), a.sim(b));
  EXPECT_EQ(plain.sim(a, b), a.sim(b));
  // Packing keeps 32 fractional bits of inv norm: the packed comparison
  // equals the comparison of the unpacked cues.
  Words pa = packedWords(a);
  Words pb = packedWords(b);
  // The cues are read back from their words so that both sides start from the same rounded inverse
  // norm; otherwise the exact comparison below could fail in the last bits.
  a.importArr(pa.data(), static_cast<int32>(pa.size()));
  b.importArr(pb.data(), static_cast<int32>(pb.size()));
  for (evc_SimMapType map : {evc_SM_RAW_SIM, evc_SM_STD_FERMI_SIM, evc_SM_SOFT_FERMI_SIM}) {
    relator.simMapE = map;
    SCOPED_TRACE(evc_name(map));
    EXPECT_EQ(relator.sim(pa.data(), static_cast<int32>(pa.size()), pb.data(), static_cast<int32>(pb.size())),
              relator.sim(a, b));
  }
  evc_FloatCue notCompact;
  EXPECT_NE(errorOf([&] { relator.sim(notCompact, a); }), "(no error)");
  EXPECT_NE(errorOf([&] { relator.sim(a, notCompact); }), "(no error)");
  // Changing this one word is enough to make the two packed cues incomparable, which must raise an
  // error rather than give a score.
  pb[3] = 5;
  EXPECT_EQ(errorOf([&] { evc_CompactCue::sim(pa.data(), 14, pb.data(), 14, evc_SM_RAW_SIM); }),
            err("float evc_CompactCue::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 "
                "arr2SizeA ):\nCues are not comparable"));
}

TEST_F(SimMaps, PackedArraysCompareByTheirBestMember) {
  evc_CompactCue probe = compact({1, 0, 0});
  Words p = packedWords(probe);
  Words near = packedWords(compact({0.9f, 0.1f, 0}));
  Words far = packedWords(compact({0, 1, 0}));
  // The best match stands in the middle, so a comparison that took the first or the last member
  // would be caught.
  Words arr = cueArr({far, near, far});
  float best = evc_sim(p.data(), near.data());
  EXPECT_EQ(evc_sim(p.data(), static_cast<int32>(p.size()), arr.data(), static_cast<int32>(arr.size())), best);
  // The array may stand on either side with the same result.
  EXPECT_EQ(evc_sim(arr.data(), static_cast<int32>(arr.size()), p.data(), static_cast<int32>(p.size())), best);
  Words empty = cueArr({});
  // An array without members has no best one and gives 0 instead of an error.
  EXPECT_EQ(evc_sim(p.data(), 14, empty.data(), 4), 0.0f);
  // The foreign member comes first, and the comparable cue after it does not prevent the error.
  Words foreignFirst = cueArr({Words{8, 0x15099}, near});
  EXPECT_NE(errorOf([&] { evc_sim(p.data(), foreignFirst.data()); }).find("Cannot compare cues"), std::string::npos);
}

TEST_F(SimMaps, RelatorStoredForm) {
  evc_CompactCueRelator relator;
  relator.simMapE = evc_SM_SOFT_FERMI_SIM;
  std::string text = formOf(relator);
  EXPECT_NE(text.find("sim map = evc_SM_SOFT_FERMI_SIM\n"), std::string::npos) << text;
  evc_CompactCueRelator back;
  evc_test::readFrom(back, text);
  EXPECT_EQ(back.simMapE, evc_SM_SOFT_FERMI_SIM);
  std::string lower = text;
  // Both spellings have 11 characters, so the rest of the stored text is unchanged and the map's
  // name alone causes the error.
  lower.replace(lower.find("evc_SM_SOFT"), 11, "evc_sm_soft");
  EXPECT_NE(errorOf([&] { evc_test::readFrom(back, lower); }).find("could not parse"), std::string::npos);
  EXPECT_EQ(errorOf([&] { back = static_cast<const ebs_Object&>(evc_Relator()); }),
            err("ebs_Object& evc_CompactCueRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Relator&' into 'evc_CompactCueRelator&'"));
}

}  // namespace
