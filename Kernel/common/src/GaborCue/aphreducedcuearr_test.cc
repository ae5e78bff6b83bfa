#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;
using egc_test::formOf;
using egc_test::readFrom;

class APhReducedCueArrTest : public egc_test::GaborCueTest {};

// One jet of the 5 x 8 family with the given (amplitude, phase) values,
// repeated over its 40 kernels.
egc_APhCompactCueArr compactOf(std::vector<std::pair<int16, int16>> valuesA) {
  egc_APhCompactCueArr c;
  c.gaborParam(1, family5x8());
  for (int32 k = 0; k < 40; ++k) {
    const auto& v = valuesA[static_cast<size_t>(k) % valuesA.size()];
    c.valueArrE[2 * k] = v.first;
    c.valueArrE[2 * k + 1] = v.second;
  }
  return c;
}

std::vector<int16> expanded(const egc_APhReducedCueArr& arrA) {
  ebs_ShortArr values;
  arrA.extractCues(values);
  return std::vector<int16>(values.data, values.data + values.size());
}

TEST_F(APhReducedCueArrTest, ReductionAndExpansion) {
  egc_APhCompactCueArr compact = compactOf({{100, 0x7FFF}, {95, -5}, {16383, 12345}, {0, -32768}});
  egc_APhReducedCueArr full;
  full = compact;
  EXPECT_EQ(38, full.wordArrE.size());  // 40 * 30 bits
  std::vector<int16> same = expanded(full);
  for (int32 i = 0; i < 80; ++i) EXPECT_EQ(compact.valueArrE[i], same[static_cast<size_t>(i)]) << i;

  egc_APhReducedCueArr small;
  small.absBitsE = 8;
  small.phsBitsE = 8;
  small = compact;
  EXPECT_EQ(20, small.wordArrE.size());  // 40 * 16 bits
  std::vector<int16> v = expanded(small);
  EXPECT_EQ(128, v[0]);  // 100 -> 2 -> 128
  EXPECT_EQ(static_cast<int16>(0x8000), v[1]);  // 0x7FFF rounds up to the half turn
  EXPECT_EQ(64, v[2]);  // 95 -> 1 -> 64

  egc_APhReducedCueArr one;
  one.absBitsE = 1;
  one.phsBitsE = 1;
  one = compact;
  v = expanded(one);
  for (int32 i = 0; i < 80; i += 2) {
    EXPECT_TRUE(v[i] == 0 || v[i] == 8192);
    EXPECT_TRUE(v[i + 1] == 0 || v[i + 1] == static_cast<int16>(0x8000));
  }
  // A one-kernel jet's 16384 saturates instead of wrapping to 0.
  egc_APhReducedCueArr top;
  top = compactOf({{16384, 0}});
  EXPECT_EQ(16383, expanded(top)[0]);
  top.absBitsE = 8;
  top = compactOf({{16384, 0}});
  EXPECT_EQ(255 << 6, expanded(top)[0]);

  egc_APhReducedCueArr bad;
  bad.absBitsE = 15;
  EXPECT_EQ(err("egc_APhReducedCueArr& egc_APhReducedCueArr::operator=( const egc_APhCompactCueArr& "
                "aphCompactCueArrA ):\nabsBitsE = '15' is out of allowed range [1,14]"),
            errorOf([&] { bad = compact; }));
  EXPECT_EQ(5, bad.levelsE);  // taken over before the check
  EXPECT_EQ(0, bad.wordArrE.size());
  bad.absBitsE = 14;
  bad.phsBitsE = 0;
  EXPECT_NE("(no error)", errorOf([&] { bad = compact; }));
  int16 shortBuffer[79];
  EXPECT_EQ(err("void egc_APhReducedCueArr::extractCues( int16* arrA, int32 arrSizrA ) const:\narrSizeA 79 is too "
                "small (80 required)\n"),
            errorOf([&] { full.extractCues(shortBuffer, 79); }));
  EXPECT_EQ(err("const evc_Cue& egc_APhReducedCueArr::cue( int32 indexA ) const:\nFunction is not implemented"),
            errorOf([&] { full.cue(0); }));
}

TEST_F(APhReducedCueArrTest, PackedAndStoredForms) {
  egc_APhReducedCueArr arr;
  arr.absBitsE = 9;
  arr.phsBitsE = 7;
  arr = compactOf({{300, 1000}, {4000, -20000}});
  std::vector<uint32> words(static_cast<size_t>(arr.exportArrSize()));
  ASSERT_EQ(11 + 20, arr.exportArrSize());
  EXPECT_EQ(31, arr.exportArr(words.data(), 31));
  EXPECT_EQ(31u, words[0]);
  EXPECT_EQ(0x16022u, words[1]);
  EXPECT_EQ((7u << 16) | 9u, words[3]);
  EXPECT_EQ((8u << 16) | 5u, words[4]);
  egc_APhReducedCueArr back;
  EXPECT_EQ(31, back.importArr(words.data(), 31));
  EXPECT_EQ(formOf(arr), formOf(back));
  // The compact array imports the same words into the expanded pairs.
  egc_APhCompactCueArr compact;
  EXPECT_EQ(31, compact.importArr(words.data(), 31));
  std::vector<int16> v = expanded(arr);
  for (int32 i = 0; i < 80; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], compact.valueArrE[i]) << i;

  struct Damage {
    const char* name;
    int32 word;
    uint32 value;
    bool taken;  // the reduced array takes it; the compact array's expansion refuses it
  } damages[] = {{"widths out of range", 3, (7u << 16) | 15u, true},
                 {"zero phase bits", 3, 9u, true},
                 {"jets beyond the words", 9, 1000000, false},
                 {"negative jets", 9, 0xffffffffu, false},
                 {"words beyond the buffer", 10, 21, false}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    std::vector<uint32> bad = words;
    bad[static_cast<size_t>(d.word)] = d.value;
    egc_APhReducedCueArr target;
    if (d.taken) {
      EXPECT_EQ(31, target.importArr(bad.data(), 31));
      EXPECT_EQ(static_cast<int32>(bad[3] & 0xffff), target.absBitsE);
      EXPECT_EQ(static_cast<int32>(bad[3] >> 16), target.phsBitsE);
      ebs_ShortArr pairs;
      EXPECT_NE(std::string::npos, errorOf([&] { target.extractCues(pairs); }).find("are out of range [1,14], [1,16]"));
    } else {
      EXPECT_EQ(err("int32 egc_APhReducedCueArr::importArr( const uint32* arrA, int32 arrSizeA ):\nData corrupt\n"),
                errorOf([&] { target.importArr(bad.data(), 31); }));
    }
    egc_APhCompactCueArr other;
    EXPECT_NE("(no error)", errorOf([&] { other.importArr(bad.data(), 31); }));
  }
  // Word 0 is only handed back: a count below the data still imports it all,
  // into either array.
  std::vector<uint32> understated = words;
  understated[0] = 11;
  egc_APhReducedCueArr taken;
  EXPECT_EQ(11, taken.importArr(understated.data(), 31));
  EXPECT_EQ(formOf(arr), formOf(taken));
  egc_APhCompactCueArr takenCompact;
  EXPECT_EQ(11, takenCompact.importArr(understated.data(), 31));
  EXPECT_EQ(formOf(compact), formOf(takenCompact));
  // Entries whose bits pass 64 bits (28527 levels and directions, 1.9e9
  // jets) are refused like any others the words cannot hold.
  std::vector<uint32> huge = words;
  huge[4] = huge[9] = 0x6f6f6f6f;
  EXPECT_EQ(err("int32 egc_APhReducedCueArr::importArr( const uint32* arrA, int32 arrSizeA ):\nData corrupt\n"),
            errorOf([&] { back.importArr(huge.data(), 31); }));
  words[2] = 101;
  EXPECT_EQ(err("int32 egc_APhReducedCueArr::importArr( const uint32* arrA, int32 arrSizeA ):\nVersion mismatch\n"),
            errorOf([&] { back.importArr(words.data(), 31); }));

  std::string text = formOf(arr);
  EXPECT_NE(std::string::npos, text.find("sigma =      6.28319\ncues =       1\nprecision =  2\n"));
  readFrom(back, text);
  EXPECT_EQ(text, formOf(back));
  std::string bad = text;
  bad.replace(bad.find("cues =       1"), 14, "cues =       9");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bad); }));
  // A family without kernels holds no jets: its jets would take no bits,
  // so nothing would bound their count.
  egc_APhReducedCueArr none;
  std::string noKernels = formOf(none);
  noKernels.replace(noKernels.find("cues =       0"), 14, "cues =       9");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, noKernels); }));
}

// A packed array of 0 levels and 0 directions claiming 0x40000900 jets: it
// was taken, and every comparison walked a billion empty jets.
TEST_F(APhReducedCueArrTest, JetsWithoutKernelsAreRefused) {
  const uint32 words[] = {0x11,       0x16022,    0x64,       0x70009,    0x0,        0x3c000000, 0x3f333333,
                          0xffffff00, 0x40c000ff, 0x40000900, 0x2,        0x6,        0xfd91e8e7, 0x28e7123c,
                          0x92000018, 0x1602000,  0xff006400, 0x3d00ffff, 0x1602200,  0x6400,     0xbdd2ff00};
  const int32 n = static_cast<int32>(sizeof(words) / sizeof(words[0]));
  egc_APhReducedCueArr reduced;
  EXPECT_EQ(err("int32 egc_APhReducedCueArr::importArr( const uint32* arrA, int32 arrSizeA ):\nData corrupt\n"),
            errorOf([&] { reduced.importArr(words, n); }));
  egc_APhCompactCueArr compact;
  EXPECT_EQ(err("int32 egc_APhCompactCueArr::importArr( const uint32* arrA, int32 arrSizeA ):\nData corrupt\n"),
            errorOf([&] { compact.importArr(words, n); }));
  EXPECT_EQ(0, compact.size());
  egc_APhCompactCueArrRelator relator;
  EXPECT_NE("(no error)", errorOf([&] { relator.sim(words, n, words, n); }));
}

// Levels and directions are kept in 16 bits: a family without kernels of
// more than 32767 directions (or levels) is refused by the reduction and by
// the parameter setter, where it was stored negative and its stored and
// packed forms were refused when read back.
TEST_F(APhReducedCueArrTest, FamiliesBeyondSixteenBitsAreRefused) {
  const struct {
    int32 levels;
    int32 directions;
  } kCases[] = {{0, 40000}, {40000, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.levels) + " x " + std::to_string(c.directions));
    egc_GaborParam family;
    family.init(c.levels, c.directions, 1, 1, 6, 2);
    egc_APhCompactCueArr compact;
    compact.gaborParam(0, family);
    const std::string counts = std::to_string(c.levels) + " levels of " + std::to_string(c.directions) + " directions";
    egc_APhReducedCueArr reduced;
    EXPECT_EQ(err("egc_APhReducedCueArr& egc_APhReducedCueArr::operator=( const egc_APhCompactCueArr& "
                  "aphCompactCueArrA ):\n" + counts + " do not fit 16 bits"),
              errorOf([&] { reduced = compact; }));
    EXPECT_EQ(err("void egc_APhReducedCueArr::gaborParam( const egc_GaborParam& gaborParamA ):\n" + counts +
                  " do not fit 16 bits"),
              errorOf([&] { reduced.gaborParam(family); }));
    EXPECT_EQ(formOf(egc_APhReducedCueArr()), formOf(reduced));
  }
}

// An array the reader refuses is refused by the writers: jets kept by the
// parameter setter for a family of more kernels than the words hold, and
// the counts a refused reduction took over. Both were written and exported,
// and refused when read or imported back.
TEST_F(APhReducedCueArrTest, ArraysTheReaderRefusesAreNotWritten) {
  egc_GaborParam more, fewer;
  more.init(6, 8, 1.0, 0.5, 6.0, 2.0);
  fewer.init(2, 8, 1.0, 0.5, 6.0, 2.0);
  egc_APhCompactCueArr threeJets;
  threeJets.gaborParam(3, family5x8());
  const struct {
    const char* name;
    std::function<void(egc_APhReducedCueArr&)> make;
    const char* shape;  // empty: written and read back
  } kCases[] = {
      {"setter, more kernels", [&](egc_APhReducedCueArr& a) { a = compactOf({{100, 5}}); a.gaborParam(more); },
       "widths 14 and 16, 6 levels, 8 directions and 1 jets do not fit 38 words"},
      {"setter, fewer kernels", [&](egc_APhReducedCueArr& a) { a = compactOf({{100, 5}}); a.gaborParam(fewer); }, ""},
      {"refused reduction", [&](egc_APhReducedCueArr& a) { a.absBitsE = 0; errorOf([&] { a = threeJets; }); },
       "widths 0 and 16, 5 levels, 8 directions and 3 jets do not fit 0 words"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    egc_APhReducedCueArr arr;
    c.make(arr);
    std::vector<uint32> words(static_cast<size_t>(arr.exportArrSize()), 0u);
    const std::string exported =
        errorOf([&] { arr.exportArr(words.data(), static_cast<int32>(words.size())); });
    if (*c.shape == 0) {
      EXPECT_EQ("(no error)", exported);
      egc_APhReducedCueArr back;
      back.importArr(words.data(), static_cast<int32>(words.size()));
      EXPECT_EQ(formOf(arr), formOf(back));
      for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
        EXPECT_EQ("(no error)", errorOf([&] { readFrom(back, formOf(arr, type), type); })) << type;
      }
      continue;
    }
    EXPECT_EQ(err(std::string("int32 egc_APhReducedCueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\n") +
                  c.shape),
              exported);
    EXPECT_EQ(0u, words[0]);  // nothing written
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      EXPECT_EQ(err(std::string("esm_OutStream& egc_APhReducedCueArr::write( esm_OutStream& outA ) const:\n") +
                    c.shape),
                errorOf([&] { formOf(arr, type); }))
          << type;
    }
  }
}

}  // namespace
