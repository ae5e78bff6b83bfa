#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;
using egc_test::formOf;
using egc_test::readFrom;
using egc_test::seededJet;

class APhCompactCueArrTest : public egc_test::GaborCueTest {};

const char kCueSig[] = "void egc_APhCompactCueArr::cue( int32 indexA, const evc_Cue& cueA ) const:\n";
const char kImportSig[] = "int32 egc_APhCompactCueArr::importArr( const uint32* arrA, int32 arrSizeA ):\n";

TEST_F(APhCompactCueArrTest, QuantisedJets) {
  egc_GaborParam p = family5x8();
  egc_APhCompactCueArr arr;
  arr.gaborParam(3, p);
  EXPECT_EQ(40, arr.blockSizeE);
  EXPECT_EQ(240, arr.valueArrE.size());
  egc_APhCue j = seededJet(p, 3);
  arr.cue(1, j);
  egc_APhCue unit = j;
  unit.normalize();
  for (int32 k = 0; k < 40; ++k) {
    EXPECT_EQ(static_cast<int16>(std::nearbyint(unit[k].abs * 16384.0f)), arr.valueArrE[80 + 2 * k]);
    EXPECT_EQ(static_cast<int16>(j[k].phase.code), arr.valueArrE[80 + 2 * k + 1]);
  }
  // One non-zero amplitude is 1.0: 16384. All zero stays zero.
  egc_APhCue single = j;
  for (int32 k = 0; k < 40; ++k) single[k].abs = k == 7 ? 0.3f : 0.0f;
  arr.cue(0, single);
  EXPECT_EQ(16384, arr.valueArrE[14]);
  for (int32 k = 0; k < 40; ++k) single[k].abs = 0.0f;
  arr.cue(2, single);
  EXPECT_EQ(0, arr.valueArrE[160 + 14]);

  EXPECT_EQ(err(std::string(kCueSig) + "indexA (3) is out of range [ 0, 2 ]"), errorOf([&] { arr.cue(3, j); }));
  EXPECT_EQ(err(std::string(kCueSig) + "indexA (-1) is out of range [ 0, 2 ]"), errorOf([&] { arr.cue(-1, j); }));
  EXPECT_EQ(err(std::string(kCueSig) + "cueA (evc_FloatCue) must be egc_APhCue"),
            errorOf([&] { arr.cue(0, evc_FloatCue()); }));
  egc_GaborParam small;
  small.init(1, 2, 1.0, 0.5, 6.0, 2.0);
  EXPECT_EQ(err(std::string(kCueSig) + "cueA (egc_APhCue) has incorrect gabor parameter"),
            errorOf([&] { arr.cue(9, seededJet(small, 1)); }));
  EXPECT_EQ(err("const evc_Cue& egc_APhCompactCueArr::cue( int32 indexA ) const:\nFunction is not implemented"),
            errorOf([&] { arr.cue(0); }));

  // Float jets convert in and back out (amplitudes to 1/16384).
  egc_APhHomCueArr floats;
  floats.size(2, p);
  floats.cue(0, seededJet(p, 5));
  floats.cue(1, j);
  egc_APhCompactCueArr converted;
  converted = static_cast<const ebs_Object&>(floats);
  EXPECT_EQ(2, converted.size());
  egc_APhHomCueArr back;
  back = converted;
  const egc_APhCue& b1 = static_cast<const egc_APhCue&>(back.cue(1));
  for (int32 k = 0; k < 40; ++k) {
    EXPECT_NEAR(unit[k].abs, b1[k].abs, 0.5f / 16384.0f);
    EXPECT_EQ(j[k].phase.code, b1[k].phase.code);
  }
  // A family counted from its kernels: explicit 5 x 8 gives 5 levels of 8.
  egc_GaborParam counted = p;
  counted.kernel(0, p.kArrE[0], p.sigmaArrE[0], p.precisionArrE[0]);
  counted.levelsE = 0;
  counted.directionsE = 0;
  arr.gaborParam(1, counted);
  EXPECT_EQ(5, arr.levelsE);
  EXPECT_EQ(8, arr.directionsE);
  EXPECT_NEAR(0.70710678f, arr.factorE, 1e-6);
  // The factor is the quotient of the two levels' first kernels, also when
  // the first has length 0: 0 / 0 here.
  egc_GaborParam flat;
  flat.init(2, 1, 0.0, 0.5, 6.0, 2.0);
  flat.levelsE = 0;
  arr.gaborParam(1, flat);
  EXPECT_EQ(2, arr.levelsE);
  EXPECT_EQ(1, arr.directionsE);
  EXPECT_EQ(0.0f, arr.maximumE);
  EXPECT_TRUE(std::isnan(arr.factorE));
}

TEST_F(APhCompactCueArrTest, PackedForm) {
  egc_GaborParam p;
  p.init(2, 1, 1.5, 0.5, 6.0, 2.0);
  egc_APhCompactCueArr arr;
  arr.gaborParam(2, p);
  const int16 values[] = {100, 2, 0x7FFF, -32768, 16384, 1, -1, 0x1234};
  for (int32 i = 0; i < 8; ++i) arr.valueArrE[i] = values[i];
  ASSERT_EQ(16, arr.exportArrSize());
  std::vector<uint32> words(16);
  EXPECT_EQ("ert_Error int32 egc_APhCompactCueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small",
            errorOf([&] { arr.exportArr(words.data(), 15); }));
  EXPECT_EQ(16, arr.exportArr(words.data(), 16));
  const uint32 head[] = {16, 0x16020, 100, 2, 2, 2, 1, 0x3fc00000, 0x3f000000, 0x40c00000, 0x40000000, 8};
  for (int32 i = 0; i < 12; ++i) EXPECT_EQ(head[i], words[i]) << i;
  EXPECT_EQ(0x00020064u, words[12]);  // 100 low, 2 high
  EXPECT_EQ(0x80007FFFu, words[13]);
  EXPECT_EQ(0x12340000u | 0xFFFFu, words[15]);
  egc_APhCompactCueArr back;
  EXPECT_EQ(16, back.importArr(words.data(), 16));
  EXPECT_EQ(formOf(arr), formOf(back));

  egc_APhCompactCueArr empty;
  empty.gaborParam(0, p);
  EXPECT_EQ(12, empty.exportArrSize());
  // Jets of a family without kernels are not built, as they are not read:
  // what is built reads back. A failed call changes nothing.
  egc_APhCompactCueArr kept = arr;
  EXPECT_EQ("ert_RangeError void egc_APhCompactCueArr::gaborParam( int32 sizeA, const egc_GaborParam& gaborParamA ): "
            "5 jets of 0 kernels cannot be held",
            errorOf([&] { kept.gaborParam(5, egc_GaborParam()); }));
  EXPECT_EQ(formOf(arr), formOf(kept));
  egc_APhCompactCueArr noJets;
  noJets.gaborParam(0, egc_GaborParam());
  std::vector<uint32> noJetWords(12);
  ASSERT_EQ(12, noJets.exportArr(noJetWords.data(), 12));
  EXPECT_EQ(12, egc_APhCompactCueArr().importArr(noJetWords.data(), 12));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    egc_APhCompactCueArr noJetsBack;
    EXPECT_EQ("(no error)", errorOf([&] { readFrom(noJetsBack, formOf(noJets, type), type); }));
  }

  struct Damage {
    const char* name;
    int32 word;
    uint32 value;
    int32 size;
    std::string message;
  } damages[] = {
      {"short buffer", 0, 16, 15, err(std::string(kImportSig) + "Buffer too small\n")},
      {"version", 2, 101, 16, err(std::string(kImportSig) + "Version mismatch\n")},
      {"other class", 1, 0x16001, 16,
       err(std::string(kImportSig) + "Object id mismatch (detected id is of object egc_GaborParam)\n")},
      {"values beyond the words", 11, 40, 16, err(std::string(kImportSig) + "Data corrupt\n")},
      {"block beyond the values", 3, 3, 16, err(std::string(kImportSig) + "Data corrupt\n")},
      {"jets of a family without kernels", 5, 0, 16, err(std::string(kImportSig) + "Data corrupt\n")},
      {"huge cues", 4, 0x7fffffff, 16, err(std::string(kImportSig) + "Data corrupt\n")},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<uint32> bad = words;
    bad[d.word] = d.value;
    egc_APhCompactCueArr target;
    EXPECT_EQ(d.message, errorOf([&] { target.importArr(bad.data(), d.size); }));
  }
  // A block size other than levels x directions is taken as it stands, in
  // both forms, while the values hold every block.
  const struct {
    const char* name;
    int32 word;
    uint32 value;
    const char* from;
    const char* to;
  } shapes[] = {
      {"block below levels * directions", 3, 1, "block size = 2", "block size = 1"},
      {"block above levels * directions", 5, 1, "levels =     2", "levels =     1"},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::vector<uint32> taken = words;
    taken[shape.word] = shape.value;
    egc_APhCompactCueArr target;
    ASSERT_EQ(16, target.importArr(taken.data(), 16));
    std::vector<uint32> again(16);
    EXPECT_EQ(16, target.exportArr(again.data(), 16));
    EXPECT_TRUE(taken == again);
    std::string stored = formOf(arr);
    stored.replace(stored.find(shape.from), 14, shape.to);
    egc_APhCompactCueArr read;
    ASSERT_EQ("(no error)", errorOf([&] { readFrom(read, stored); }));
    EXPECT_EQ(stored, formOf(read));
  }
  // Word 0 is only handed back: a count below the data still imports it all.
  std::vector<uint32> understated = words;
  understated[0] = 12;
  egc_APhCompactCueArr understatedBack;
  EXPECT_EQ(12, understatedBack.importArr(understated.data(), 16));
  EXPECT_EQ(formOf(arr), formOf(understatedBack));
  // No kernels: jets would take no values, so their count is refused.
  egc_APhCompactCueArr none;
  std::vector<uint32> noKernels(12);
  none.exportArr(noKernels.data(), 12);
  noKernels[4] = 1000000;
  EXPECT_EQ(err(std::string(kImportSig) + "Data corrupt\n"), errorOf([&] { none.importArr(noKernels.data(), 12); }));
  // The stored form checks the same shape.
  std::string text = formOf(arr);
  readFrom(back, text);
  EXPECT_EQ(text, formOf(back));
  std::string bad = text;
  bad.replace(bad.find("cues =       2"), 14, "cues =       3");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bad); }));
  EXPECT_EQ(text, formOf(back));
  // Values beyond the last jet are taken as stored, in both forms.
  std::string fewerJets = text;
  fewerJets.replace(fewerJets.find("cues =       2"), 14, "cues =       1");
  readFrom(back, fewerJets);
  EXPECT_EQ(1, back.cuesE);
  EXPECT_EQ(8, back.valueArrE.size());
  EXPECT_EQ(fewerJets, formOf(back));
  std::vector<uint32> longer = words;
  longer[4] = 1;
  egc_APhCompactCueArr taken;
  EXPECT_EQ(16, taken.importArr(longer.data(), 16));
  EXPECT_EQ(1, taken.cuesE);
  EXPECT_EQ(8, taken.valueArrE.size());
  // An odd count of stored values has no packed form (two to a word): its
  // export lost the last value and did not import back, so it is not read.
  egc_APhCompactCueArr odd = arr;
  odd.cuesE = 1;
  odd.valueArrE.size(7);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    egc_APhCompactCueArr oddBack;
    EXPECT_NE("(no error)", errorOf([&] { readFrom(oddBack, formOf(odd, type), type); })) << type;
  }
}

}  // namespace
