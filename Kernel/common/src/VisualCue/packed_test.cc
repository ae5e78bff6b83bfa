#include "Kernel/common/src/VisualCue/packed.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::cueArr;
using evc_test::err;
using evc_test::errorOf;
using evc_test::packed;
using evc_test::Words;

class PackedCues : public evc_test::VisualCueTest {};

const char kSimSig[] = "float evc_sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA )";

// An empty compact cue: 11 words, format 0, size 0, 2 bits.
Words compact() { return packed(0x15010, {0, 7, 0, 0, 0, 0, 2, 0, 0}, 9); }

int32 size(const Words& wordsA) { return static_cast<int32>(wordsA.size()); }

TEST_F(PackedCues, EmptyArrayAndChecksum) {
  Words empty = cueArr({});
  EXPECT_EQ(empty, (Words{16, 0x15007, 0, 0xFFFEAFE8u}));
  EXPECT_TRUE(evc_checksumOk(empty.data()));
  EXPECT_TRUE(evc_checkSumOk(empty.data()));
  EXPECT_TRUE(evc_checksumOk(empty.data(), 4));
  EXPECT_FALSE(evc_checksumOk(empty.data(), 3));
  EXPECT_FALSE(evc_checksumOk(nullptr));
  for (uint32 word0 : {0u, 1u, 2u, 3u}) {
    Words w = {word0, 0, 0, 0};
    EXPECT_FALSE(evc_checksumOk(w.data())) << word0;
  }
  Words nested = cueArr({compact(), cueArr({compact()})});
  ASSERT_TRUE(evc_checksumOk(nested.data()));
  for (size_t i = 1; i < nested.size(); ++i) {
    Words changed = nested;
    changed[i] ^= 0x100;
    EXPECT_FALSE(evc_checksumOk(changed.data())) << i;
  }
}

TEST_F(PackedCues, ConsistencyReports) {
  const std::string kSize = "Suspect corruption: Template header contains incorrect size value.\n";
  const std::string kSum = "Suspect corruption: Checksum test failed\n";
  evc_Relator relator;
  ebs_String report("untouched");
  EXPECT_FALSE(relator.isConsistent(nullptr, &report));
  EXPECT_EQ(std::string(report.data), "Template pointer is NULL\n");
  struct Case {
    uint32 word0;
    bool fixSum;
    const std::string* reason;
  };
  for (const Case& c : {Case{508, true, &kSize}, Case{512, true, nullptr}, Case{512, false, &kSum},
                        Case{131072, true, nullptr}, Case{131076, true, &kSize}}) {
    SCOPED_TRACE(c.word0);
    Words w(c.word0 / 4, 0);
    w[0] = c.word0;
    w[1] = 0x12345;
    if (c.fixSum) w[2] = ~(w[0] + w[1]);
    report = "untouched";
    EXPECT_EQ(relator.isConsistent(w.data(), &report), c.reason == nullptr);
    EXPECT_EQ(std::string(report.data), c.reason != nullptr ? *c.reason : "untouched");
    EXPECT_EQ(relator.isConsistent(w.data(), nullptr), c.reason == nullptr);
    // The sized form also refuses a length beyond the buffer.
    EXPECT_FALSE(evc_isConsistentTemplate(w.data(), size(w) - 1, &report));
  }
  // A correctly packed 31-word cue is still too short for a template.
  Words small(31, 0);
  small[0] = 124;
  small[2] = ~124u;
  EXPECT_TRUE(evc_checksumOk(small.data()));
  EXPECT_FALSE(relator.isConsistent(small.data(), nullptr));
}

TEST_F(PackedCues, CueCountWalksNestedArrays) {
  Words nested = cueArr({compact(), cueArr({compact(), compact(), compact()})});
  EXPECT_EQ(evc_cueCount(nested.data(), size(nested)), 4);
  EXPECT_EQ(evc_cueCount(compact().data(), 11), 1);
  Words negative = cueArr({});
  negative[2] = 0xFFFFFFFFu;
  EXPECT_EQ(evc_cueCount(negative.data(), 4), 0);
}

// Damaged arrays that a walker must refuse before it reads past them.
TEST_F(PackedCues, WalkersRefuseDamagedArrays) {
  const std::string kCorrupt = err(std::string(kSimSig) + ":\nCorrupt data");
  // A compact member that does not fit is refused as comparing it would refuse it.
  const std::string kCorruptCue = err(
      "float evc_CompactCue::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ):\n"
      "Corrupt cue data");
  Words good = cueArr({compact(), compact()});
  Words one = compact();
  struct Case {
    const char* name;
    Words words;
    int32 size;
    bool compactMember = false;  // the damage is a compact member's length
  };
  auto with = [&](size_t indexA, uint32 valueA) {
    Words w = good;
    w[indexA] = valueA;
    return w;
  };
  Words deep = compact();
  for (int i = 0; i < 17; ++i) deep = cueArr({deep});
  Words shallow = compact();
  for (int i = 0; i < 16; ++i) shallow = cueArr({shallow});
  const Case cases[] = {
      {"size one", good, 1},
      {"array header cut", good, 3},
      {"member count beyond the words", with(2, 0x7FFFFFFF), size(good)},
      {"member longer than the buffer", with(4, 4 * 40), size(good), true},
      {"member shorter than its header", with(4, 4 * 3), size(good), true},
      {"member of zero words", with(4, 0), size(good), true},
      {"second member cut by the given size", good, size(good) - 1, true},
      {"nesting of 17 levels", deep, size(deep)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { evc_cueCount(c.words.data(), c.size); }), kCorrupt);
    const std::string& simError = c.compactMember ? kCorruptCue : kCorrupt;
    EXPECT_EQ(errorOf([&] { evc_sim(c.words.data(), c.size, one.data(), 11); }), simError);
    EXPECT_EQ(errorOf([&] { evc_sim(one.data(), 11, c.words.data(), c.size); }), simError);
  }
  EXPECT_EQ(evc_cueCount(shallow.data(), size(shallow)), 1);
  // Each side within the bound: two such templates compare.
  EXPECT_EQ(errorOf([&] { evc_sim(shallow.data(), size(shallow), shallow.data(), size(shallow)); }), "(no error)");
  Words foreign = packed(0x15099, {0}, 2);
  EXPECT_EQ(errorOf([&] { evc_cueCount(foreign.data(), size(foreign)); }),
            err(std::string(kSimSig) + ":\n(unsupported format)"));
  EXPECT_EQ(errorOf([&] { evc_sim(foreign.data(), good.data()); }),
            err(std::string(kSimSig) +
                ":\nCannot compare cues (unsupported format)\nPlease check if you loaded the correct relator module "
                "for this cue type\n"));
}

// Word 0 of the outer array is not what the walk goes by: its members are
// taken within the given size, whatever length word 0 claims.
TEST_F(PackedCues, WalkersGoByTheGivenSizeNotTheOwnLength) {
  Words one = compact();
  Words good = cueArr({compact(), compact()});
  float expected = evc_sim(one.data(), 11, good.data(), size(good));
  for (uint32 word0 : {4u * 12, 4u * 4, 0u}) {
    SCOPED_TRACE(word0);
    Words w = good;
    w[0] = word0;
    EXPECT_EQ(evc_cueCount(w.data(), size(w)), 2);
    EXPECT_EQ(evc_sim(one.data(), 11, w.data(), size(w)), expected);
    EXPECT_EQ(evc_sim(w.data(), size(w), one.data(), 11), expected);
    evc_CueArr arr;
    EXPECT_EQ(arr.importArr(w.data(), size(w)), static_cast<int32>(word0 >> 2));
    EXPECT_EQ(arr.size(), 2);
  }
}

TEST_F(PackedCues, GaborArraysCountWordsNotBytes) {
  // A Gabor member's word 0 is its word count: read as bytes it would be a
  // one-word member and the array corrupt; stepped by words, the walk reaches
  // the member and the count refuses its format only.
  Words gabor = {5, 0x16020, 0, 0, 0};
  EXPECT_EQ(evc_memberWords(gabor.data()), 5u);
  Words arr = cueArr({gabor, compact()});
  EXPECT_EQ(errorOf([&] { evc_cueCount(arr.data(), size(arr)); }),
            err(std::string(kSimSig) + ":\n(unsupported format)"));
  gabor[0] = 6;
  arr = cueArr({gabor, compact()});
  EXPECT_EQ(errorOf([&] { evc_cueCount(arr.data(), size(arr)); }), err(std::string(kSimSig) + ":\nCorrupt data"));
}

}  // namespace
