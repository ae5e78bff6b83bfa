// Fused cues, the fused relator and the fused converter with cues that pack
// into a chosen number of words carrying their value, a relator that
// answers the first cue's value (live or packed), a summing scalar map and
// converters that leave chosen cues: the packed layout and check word, the
// weighted means, the corrupt-array table, the old stored form, and the
// converter's members in list order.
#include "Kernel/common/src/FaceRecognition/fusedcue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/fusedconverter.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"
#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

// Packs into wordsA words: its size in bytes, a tag, its value's bits, then
// a count.
class WordsCue : public evc_Cue {
 public:
  // wordsA must be at least 3, because exportArr writes words 0 to 2 whatever the count is. The
  // tests here use 4 or more.
  WordsCue(int32 wordsA, float valueA) : words(wordsA), value(valueA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new WordsCue(*this));
    return copy;
  }
  int32 exportArrSize() const override { return words; }
  // The size argument is ignored, so the caller must provide room for all the words. With words =
  // 6 and value = 0.5 it writes 24, 0x7777, the bits of 0.5f, then 3, 4 and 5.
  int32 exportArr(uint32* arrA, int32) const override {
    arrA[0] = static_cast<uint32>(words) * 4;
    arrA[1] = 0x7777;
    std::memcpy(&arrA[2], &value, 4);
    for (int32 i = 3; i < words; ++i) arrA[i] = static_cast<uint32>(i);
    return words;
  }
  using evc_Cue::sim;
  // Answers its own value whatever it is compared with, so the expected result of a fused
  // comparison follows from the left cue alone. The using declaration keeps the other sim
  // overloads of the base visible, which this override would hide.
  float sim(const evc_Cue&) const override { return value; }
  int32 words;
  float value;
};

// The first cue's value, live or packed.
class FirstValueRelator : public evc_Relator {
 public:
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new FirstValueRelator(*this));
    return copy;
  }
  using evc_Relator::sim;
  // The downcast is unchecked, so the first cue must be a WordsCue. The second cue is not looked
  // at.
  float sim(const evc_Cue& aA, const evc_Cue&) const override { return static_cast<const WordsCue&>(aA).value; }
  // Word 2 is where WordsCue::exportArr puts the value, so packed and live comparisons give the
  // same number. The two must change together.
  float sim(const uint32* arr1A, int32, const uint32*, int32) const override {
    float v;
    std::memcpy(&v, &arr1A[2], 4);
    return v;
  }
};

// Adds 100 to the sum of its input, so a result near 100 shows that the map was applied, which a
// mean of small similarities could not produce. An empty vector gives 100.
class SumMap : public ets_ScalarMap {
 public:
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new SumMap(*this));
    return copy;
  }
  float map(const ets_FloatVec& vecA) const override {
    float s = 100.0f;
    for (int32 i = 0; i < vecA.size(); ++i) s += vecA[i];
    return s;
  }
};

// Takes pairs of word count and value, and keeps their order as the member order. Packed, {{6, a},
// {9, b}} takes 5 header words + 6 + 9 = 20 words.
vfr_FusedCue fusedOf(std::initializer_list<std::pair<int32, float>> membersA) {
  vfr_FusedCue c;
  for (const auto& m : membersA) c.cueArrE.pushBack(WordsCue(m.first, m.second));
  return c;
}

// The buffer has exactly the size that exportArrSize reports, so a pack that needed more than it
// announced would be refused by exportArr.
std::vector<uint32> packed(const vfr_FusedCue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(words.data(), static_cast<int32>(words.size()));
  return words;
}

// The number of relators and the number of weights are set apart from each other, so a test can
// make them disagree: relatorOf(3, {1, 1}) has three relators but two weights.
vfr_FusedRelator relatorOf(int32 relatorsA, std::initializer_list<float> weightsA) {
  vfr_FusedRelator r;
  for (int32 i = 0; i < relatorsA; ++i) r.relatorArrE.pushBack(FirstValueRelator());
  for (float w : weightsA) r.weightArrE.pushBack(w);
  return r;
}

class FusedCueTest : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the first test of the suite, so the tests share one
  // initialised library.
  static void SetUpTestSuite() { vfr_init(); }
};

TEST_F(FusedCueTest, PackedLayout) {
  const vfr_FusedCue cue = fusedOf({{12, 0.5f}, {20, 0.25f}});
  // Five header words plus the members' 12 and 20 words make 37.
  ASSERT_EQ(37, cue.exportArrSize());
  const std::vector<uint32> w = packed(cue);
  // Word 0 is the whole size in bytes, 37 * 4 = 148. Word 3 below is the number of members.
  EXPECT_EQ(148u, w[0]);
  EXPECT_EQ(0x0040101Eu, w[1]);
  EXPECT_EQ(0u, w[2]);
  EXPECT_EQ(2u, w[3]);
  // The first member starts right behind the header at word 5, the second at 5 + 12 = 17. Each
  // opens with its own size in bytes: 12 * 4 = 48 and 20 * 4 = 80.
  EXPECT_EQ(48u, w[5]);
  EXPECT_EQ(80u, w[17]);
  // The unsigned sum wraps modulo 2^32. Word 4, which has no expectation of its own, has to bring
  // the total to 0xFFFFFFFF, so a change to any single word breaks the sum.
  uint32 sum = 0;
  for (uint32 v : w) sum += v;
  EXPECT_EQ(0xFFFFFFFFu, sum);
  // One word less than the 37 needed. The message counts in bytes, 36 * 4 = 144; for INT32_MIN
  // words the product is -8589934592, which fits only in 64-bit arithmetic.
  std::vector<uint32> small(36);
  EXPECT_EQ("ert_Error int32 vfr_FusedCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\ninsufficient external "
            "cue-memory allocated\n148 bytes required\n144 bytes allocated\n",
            fa_test::errorOf([&] { cue.exportArr(small.data(), 36); }));
  // A caller's count at the end of its type is reported, not overflowed.
  EXPECT_EQ("ert_Error int32 vfr_FusedCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\ninsufficient external "
            "cue-memory allocated\n148 bytes required\n-8589934592 bytes allocated\n",
            fa_test::errorOf([&] { cue.exportArr(small.data(), INT32_MIN); }));

  // Without members the header is still written in full: 5 words, 20 bytes, a count of 0.
  const std::vector<uint32> empty = packed(vfr_FusedCue());
  ASSERT_EQ(5u, empty.size());
  EXPECT_EQ(20u, empty[0]);
  EXPECT_EQ(0u, empty[3]);
  // With no pair of members to compare the result is 0, not a division by zero.
  EXPECT_EQ(0.0f, vfr_FusedCue().sim(cue));
  // Members are paired by index up to the end of the shorter list, so 0.9 has no partner and takes
  // no part: (0.3 + 0.1) / 2 = 0.2.
  EXPECT_FLOAT_EQ((0.3f + 0.1f) / 2, fusedOf({{4, 0.3f}, {4, 0.1f}, {4, 0.9f}}).sim(fusedOf({{4, 0}, {4, 0}})));
  // Member similarities whose float sum passes the float range.
  EXPECT_FLOAT_EQ(3e38f, fusedOf({{4, 3e38f}, {4, 3e38f}}).sim(fusedOf({{4, 0}, {4, 0}})));
  EXPECT_EQ("ert_Error float vfr_FusedCue::sim( const evc_Cue& cueA ) const:\n cueA (evc_Cue) is not vfr_FusedCue",
            fa_test::errorOf([&] { cue.sim(WordsCue(4, 0)); }));
}

TEST_F(FusedCueTest, WeightedMeansLiveAndPacked) {
  const vfr_FusedRelator r = relatorOf(2, {1, 2});
  // With weights 1 and 2, a negative similarity is left out together with its weight. The first
  // row gives 0.5 * 1 / 1 = 0.5, the second has nothing left and gives 0, the third gives (0.5 * 1
  // + 0.2 * 2) / 3 = 0.3.
  const struct {
    float a, b, expected;
  } rows[] = {{0.5f, -1.0f, 0.5f}, {-1.0f, -0.2f, 0.0f}, {0.5f, 0.2f, (0.5f + 0.4f) / 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.a);
    const vfr_FusedCue c1 = fusedOf({{6, row.a}, {9, row.b}});
    // The member sizes differ from those of c1 on purpose: the second member starts at word 11 in
    // one packed array and at word 12 in the other, so each array has to be walked with its own
    // offsets.
    const vfr_FusedCue c2 = fusedOf({{7, 0}, {8, 0}});
    EXPECT_FLOAT_EQ(row.expected, r.sim(c1, c2));
    const std::vector<uint32> p1 = packed(c1), p2 = packed(c2);
    EXPECT_FLOAT_EQ(row.expected, r.sim(p1.data(), static_cast<int32>(p1.size()), p2.data(),
                                        static_cast<int32>(p2.size())));
  }
  // Weights and similarities whose float sums pass the float range: the
  // mean of finite values stays their mean.
  const struct {
    // 3e38 + 3e38 is 6e38, above the largest float of about 3.4e38, so sums kept in float would
    // become infinite. The second row must still give (0.5 + 0.25) / 2 = 0.375.
    float w1, w2, a, b, expected;
  } wide[] = {{3e38f, 3e38f, 0.5f, 0.5f, 0.5f},
              {3e38f, 3e38f, 0.5f, 0.25f, 0.375f},
              {1.0f, 1.0f, 3e38f, 3e38f, 3e38f}};
  for (const auto& row : wide) {
    SCOPED_TRACE(row.w1);
    const vfr_FusedRelator heavy = relatorOf(2, {row.w1, row.w2});
    const vfr_FusedCue c1 = fusedOf({{6, row.a}, {9, row.b}});
    EXPECT_FLOAT_EQ(row.expected, heavy.sim(c1, c1));
    const std::vector<uint32> p1 = packed(c1);
    // 20 words are the 5 of the header plus the members' 6 and 9.
    EXPECT_FLOAT_EQ(row.expected, heavy.sim(p1.data(), 20, p1.data(), 20));
  }
  // Through the map: the weighted similarities, negative ones too.
  vfr_FusedRelator mapped = relatorOf(2, {1, 2});
  // With a map set, negative similarities are kept and nothing is divided by the sum of the
  // weights. The map receives 0.5 * 1 and -1 * 2, which gives 100 + 0.5 - 2 = 98.5.
  mapped.sclMapE.assign(SumMap());
  const vfr_FusedCue c1 = fusedOf({{6, 0.5f}, {9, -1.0f}});
  EXPECT_FLOAT_EQ(100.0f + 0.5f - 2.0f, mapped.sim(c1, c1));
  const std::vector<uint32> p1 = packed(c1);
  EXPECT_FLOAT_EQ(100.0f + 0.5f - 2.0f, mapped.sim(p1.data(), 37, p1.data(), 37));

  // Three relators, two weights: live cues compare two members, packed
  // cues of three members are refused.
  const vfr_FusedRelator three = relatorOf(3, {1, 1});
  // The live comparison stops at the second weight, so 0.9 is not used and the mean is (0.2 + 0.4)
  // / 2 = 0.3.
  const vfr_FusedCue t = fusedOf({{4, 0.2f}, {4, 0.4f}, {4, 0.9f}});
  EXPECT_FLOAT_EQ(0.3f, three.sim(t, t));
  // Packed, the three members take 5 + 3 * 4 = 17 words, and their count of 3 is held against the
  // two weights.
  const std::vector<uint32> pt = packed(t);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { three.sim(pt.data(), 17, pt.data(), 17); })
                                   .find("Improper amount of weights"));
  EXPECT_NE(std::string::npos,
            fa_test::errorOf([&] { r.sim(WordsCue(4, 0), t); }).find("Cannot compare evc_Cue with vfr_FusedCue"));
}

// Jet arrays give their length in words in their word 0, where the other
// cues give bytes: a fused template holding them compares as the live cues.
TEST_F(FusedCueTest, JetArrayMembersCompareAsPacked) {
  egc_init();
  const egc_GaborParam p = egc_test::family5x8();
  // Only the first jet depends on the seed; the second is the same in all arrays. The arrays for
  // seeds 1 and 7 thus differ in one jet.
  auto jets = [&](uint32 seedA) {
    egc_APhCompactCueArr arr;
    arr.gaborParam(2, p);
    arr.cue(0, egc_test::seededJet(p, seedA));
    arr.cue(1, egc_test::seededJet(p, 3));
    return arr;
  };
  struct Row {
    const char* name;
    bool reduced;
  } rows[] = {{"compact", false}, {"reduced", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vfr_FusedCue a, b;
    for (auto [cue, seed] : {std::pair<vfr_FusedCue*, uint32>{&a, 1}, {&b, 7}}) {
      if (row.reduced) {
        egc_APhReducedCueArr reduced;
        reduced = jets(seed);
        cue->cueArrE.pushBack(reduced);
      } else {
        cue->cueArrE.pushBack(jets(seed));
      }
      // This member stands behind the jet array, so the packed comparison finds it only if the jet
      // array's length was taken in words. Read as bytes, that length would lead to a place inside
      // the jets.
      cue->cueArrE.pushBack(WordsCue(12, 0.25f));
    }
    vfr_FusedRelator r;
    // The same relator serves both rows, so it has to compare reduced arrays as well as compact
    // ones.
    r.relatorArrE.pushBack(egc_APhCompactCueArrRelator());
    r.relatorArrE.pushBack(FirstValueRelator());
    r.weightArrE.pushBack(1.0f);
    r.weightArrE.pushBack(1.0f);
    const std::vector<uint32> wa = packed(a), wb = packed(b);
    const float live = r.sim(a, b);
    // The second member gives 0.25 and both weights are 1, so a mean above 0.25 shows that the
    // jets took part with a larger similarity. Had they been dropped as negative, the mean would
    // be exactly 0.25.
    EXPECT_GT(live, 0.25f);
    // A start value that no mean can have here, so a comparison that threw cannot pass as equal
    // below.
    float stored = -1.0f;
    EXPECT_EQ("(no error)", fa_test::errorOf([&] {
                stored = r.sim(wa.data(), static_cast<int32>(wa.size()), wb.data(), static_cast<int32>(wb.size()));
              }));
    EXPECT_FLOAT_EQ(live, stored);
  }
}

TEST_F(FusedCueTest, CorruptArraysRefusedBeforeAnyRead) {
  const vfr_FusedRelator r = relatorOf(2, {1, 1});
  // 20 words in all: the size word of the first member is at index 5, that of the second at 5 + 6
  // = 11. The damage functions below rely on these places.
  const std::vector<uint32> good = packed(fusedOf({{6, 0.5f}, {9, 0.25f}}));
  const int32 n = static_cast<int32>(good.size());
  const std::string head =
      "ert_Error virtual float vfr_FusedRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, "
      "int32 arr2SizeA ) const:\n";
  // A case may change the words, the size passed to sim, or both. The second array stays whole.
  struct Case {
    const char* name;
    std::function<void(std::vector<uint32>&, int32&)> damage;
    const char* message;
  };
  // With w[0] = 16 and 4 words passed, claim and size agree, so only a check against the header
  // length can refuse it. At word 11 just 9 words remain, so a member of 100 words runs past the
  // end. A member size of 0 would not move the walk forward.
  const Case cases[] = {
      // Only two arrays of a word or less are of the wrong format; one cut
      // short against a whole one no longer holds what it claims.
      {"one word", [](std::vector<uint32>&, int32& size) { size = 1; }, "Corrupt cue data"},
      {"four words", [](std::vector<uint32>&, int32& size) { size = 4; }, "Corrupt cue data"},
      {"no room for the header", [](std::vector<uint32>& w, int32& size) { w[0] = 16, size = 4; }, "Corrupt cue data"},
      {"claims more", [](std::vector<uint32>& w, int32&) { w[0] = 400 * 4; }, "Corrupt cue data"},
      {"other class", [](std::vector<uint32>& w, int32&) { w[1] = 0x15009; }, "Cue relates to different object"},
      {"count", [](std::vector<uint32>& w, int32&) { w[3] = 3; }, "Number of fused cues differ"},
      {"member past the end", [](std::vector<uint32>& w, int32&) { w[11] = 100 * 4; }, "Corrupt cue data"},
      {"member of no words", [](std::vector<uint32>& w, int32&) { w[5] = 0; }, "Corrupt cue data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so no damage carries over. The whole message is compared,
    // which also pins down which check fired.
    std::vector<uint32> bad = good;
    int32 size = n;
    c.damage(bad, size);
    EXPECT_EQ(head + c.message, fa_test::errorOf([&] { r.sim(bad.data(), size, good.data(), n); }));
  }
  for (int32 size : {0, 1}) {
    EXPECT_EQ(head + "Incorrect cue formet", fa_test::errorOf([&] { r.sim(good.data(), size, good.data(), 1); }));
  }
  // Two weights suit the two members, so the single relator is the only thing that does not match.
  const vfr_FusedRelator fewRelators = relatorOf(1, {1, 1});
  EXPECT_EQ(head + "Improper amount of relators",
            fa_test::errorOf([&] { fewRelators.sim(good.data(), n, good.data(), n); }));
}

TEST_F(FusedCueTest, OldRelatorFormDropsItsClusterValues) {
  // The current stored form, of a relator with one weight and no relators, is also what must come
  // out again at the end.
  const std::string text = fa_test::formOf(relatorOf(0, {0.5f}));
  std::string old = text;
  old.replace(old.find("1.03"), 4, "1.02");
  old += "";
  // The old values have to stand directly after the line of the scl map, because the reader takes
  // the fields in a fixed order. The + 1 steps over that line's end.
  const size_t end = old.find('\n', old.find("scl map = ")) + 1;
  old.insert(end,
             "sim thr = 0.5\nmax sim thr = 0.75\nfuse thr = 0.1\ncreate clusters pairs cap = 4\nassign clusters pairs "
             "cap = 5\ncompare clusters pairs cap = 6\ncompare clusters norm = vfr_SIM_NORM_RMS\ncompare to cluster "
             "norm = vfr_SIM_NORM_MAX\n");
  vfr_FusedRelator back;
  esm_InMemStream in(old.data(), static_cast<int32>(old.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
  // Writing the object again gives the current form, so the eight old values were read past and
  // not kept.
  EXPECT_EQ(text, fa_test::formOf(back));
  std::string wrongNorm = old;
  // 16 is the length of the name being replaced. The old values are dropped but still parsed, so
  // an unknown norm name makes the read fail.
  wrongNorm.replace(wrongNorm.find("vfr_SIM_NORM_RMS"), 16, "vfr_SIM_NORM_XYZ");
  esm_InMemStream in2(wrongNorm.data(), static_cast<int32>(wrongNorm.size()), esm_IO_ASCII);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { back.read(in2); })
                                   .find("vfr_SimNorm vfr_simNorm( const char* nameA ): could not parse "
                                         "'vfr_SIM_NORM_XYZ'"));
}

// Members, relators and a scl map of other classes are read as stored; the
// packing and the comparisons refuse them before they would downcast them.
TEST_F(FusedCueTest, ReadersTakeObjectsOfAnyClass) {
  vfr_FusedCue cue;
  cue.cueArrE.pushBack(ebs_IntArr());
  const std::string cueForm = fa_test::formOf(cue);
  vfr_FusedCue cueBack;
  esm_InMemStream cueIn(cueForm.data(), static_cast<int32>(cueForm.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { cueBack.read(cueIn); }));
  EXPECT_EQ(cueForm, fa_test::formOf(cueBack));
  // The class of a member is checked when the packed size is asked for, so a caller learns of it
  // before it has allocated anything.
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { cueBack.exportArrSize(); })
                                   .find("member 0 of class 'ebs_IntArr' is not a cue"));

  const vfr_FusedCue live = fusedOf({{4, 0.5f}});
  vfr_FusedRelator withRelator;
  withRelator.relatorArrE.pushBack(ebs_IntArr());
  withRelator.weightArrE.pushBack(1.0f);
  // This one has neither relators nor weights, yet the error must name the class of the map.
  vfr_FusedRelator withMap;
  withMap.sclMapE.assign(ebs_IntArr());
  const struct {
    const vfr_FusedRelator* stored;
    const char* error;
  } cases[] = {{&withRelator, "relator 0 of class 'ebs_IntArr' is not a relator"},
               {&withMap, "scl map of class 'ebs_IntArr' is not a ets_ScalarMap"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string form = fa_test::formOf(*c.stored);
    vfr_FusedRelator back;
    esm_InMemStream in(form.data(), static_cast<int32>(form.size()), esm_IO_ASCII);
    ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
    EXPECT_EQ(form, fa_test::formOf(back));
    EXPECT_NE(std::string::npos, fa_test::errorOf([&] { back.sim(live, live); }).find(c.error));
  }
}

// Leaves a cue under the main visual cue: wrapped in an id cue, or plain,
// or nothing; may change the image id.
class CueModule : public epi_Module {
 public:
  // noneA takes precedence: wrappedA then has no effect.
  CueModule(float valueA, bool wrappedA, bool noneA = false) : value_(valueA), wrapped_(wrappedA), none_(noneA) {
    processApprovedOnlyE = false;
  }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new CueModule(*this));
    return copy;
  }
  void inProcess() const override {
    // The 999 here and the 5 in the id cue below must not reach the result, which has to carry the
    // id of the incoming record.
    dcrE.setImageID(999);
    if (none_) {
      dcrE.objectSet().remove(epi_MAIN_VISUAL_CUE);
      return;
    }
    ebs_ObjectPtr cue;
    if (wrapped_) {
      evc_IdCue id;
      id.idE = 5;
      id.cueE.assign(WordsCue(4, value_));
      cue = id.clone();
    } else {
      cue = WordsCue(4, value_).clone();
    }
    dcrE.set(epi_MAIN_VISUAL_CUE) = cue;
  }

 private:
  float value_;
  bool wrapped_, none_;
};

// A converter that leaves a boxed int, no cue, under the main visual cue.
class PlainModule : public epi_Module {
 public:
  explicit PlainModule(bool wrappedA) : wrapped_(wrappedA) { processApprovedOnlyE = false; }
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new PlainModule(*this));
    return copy;
  }
  void inProcess() const override {
    // Built in both cases but used only when wrapped_ is set. The boxed 7 lets the test recognise
    // the object again.
    evc_IdCue id;
    id.cueE.assign(ebs_IntObj(7));
    dcrE.set(epi_MAIN_VISUAL_CUE) = wrapped_ ? id.clone() : ebs_IntObj(7).clone();
  }

 private:
  bool wrapped_;
};

TEST_F(FusedCueTest, ConverterFusesTheCuesInListOrder) {
  // Passes one approved record with image id 42 through the converter and hands back what comes
  // out.
  auto run = [](vfr_FusedConverter& mA) {
    epi_CommonDCR dcr;
    dcr.setImageID(42);
    dcr.setApproved(true);
    mA.in(dcr);
    return mA.out();
  };
  vfr_FusedConverter none;
  // An empty converter list still gives an id cue holding a fused cue, one with no members.
  epi_CommonDCR r = run(none);
  const auto* id = dynamic_cast<const evc_IdCue*>(r.objectPtr(epi_MAIN_VISUAL_CUE));
  ASSERT_NE(nullptr, id);
  EXPECT_EQ(42, id->idE);
  ASSERT_NE(nullptr, dynamic_cast<const vfr_FusedCue*>(id->cueE.get()));
  EXPECT_EQ(0, static_cast<const vfr_FusedCue&>(*id->cueE.get()).cueArrE.size());

  vfr_FusedConverter two;
  // The first module leaves its cue inside an id cue, the second leaves it bare. Both must arrive
  // as plain members, so the converter has to take the first out of its wrapping.
  two.converterListE.pushBack(CueModule(0.25f, true));
  two.converterListE.pushBack(CueModule(0.75f, false));
  r = run(two);
  // id pointed into the former content of r, which the assignment replaced, so it is fetched
  // again.
  id = dynamic_cast<const evc_IdCue*>(r.objectPtr(epi_MAIN_VISUAL_CUE));
  ASSERT_NE(nullptr, id);
  EXPECT_EQ(42, id->idE);
  const auto& fused = static_cast<const vfr_FusedCue&>(*id->cueE.get());
  ASSERT_EQ(2, fused.cueArrE.size());
  EXPECT_EQ(0.25f, static_cast<const WordsCue&>(fused.cueArrE.object(0)).value);
  EXPECT_EQ(0.75f, static_cast<const WordsCue&>(fused.cueArrE.object(1)).value);

  vfr_FusedConverter gap;
  gap.converterListE.pushBack(CueModule(0.25f, true));
  // Removes what the first module left, so the converter must report the gap rather than fuse the
  // first cue twice. Converters are counted from 0, hence "converter 1" in the message.
  gap.converterListE.pushBack(CueModule(0, false, true));
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { run(gap); })
                                   .find("void vfr_FusedConverter::inProcess() const:\nno cue under "
                                         "epi_MAIN_VISUAL_CUE after converter 1"));
  // What a converter leaves there is taken whatever its class, bare or in
  // an id cue.
  for (bool wrapped : {false, true}) {
    SCOPED_TRACE(wrapped);
    vfr_FusedConverter plain;
    plain.converterListE.pushBack(PlainModule(wrapped));
    r = run(plain);
    const auto& members = static_cast<const vfr_FusedCue&>(
        *static_cast<const evc_IdCue&>(*r.objectPtr(epi_MAIN_VISUAL_CUE)).cueE.get());
    ASSERT_EQ(1, members.cueArrE.size());
    // Ends the test on a wrong class before the unchecked downcast in the next line.
    ASSERT_TRUE(members.cueArrE.object(0).isA(ebs_basicClassId(ebs_CID_IntObj)));
    EXPECT_EQ(7, static_cast<const ebs_IntObj&>(members.cueArrE.object(0)).value);
  }
  vfr_FusedConverter stranger;
  // The list accepts an object of another class; the error comes when the converter runs.
  stranger.converterListE.pushBack(ebs_IntArr());
  EXPECT_NE(std::string::npos,
            fa_test::errorOf([&] { run(stranger); }).find("converter 0 of class 'ebs_IntArr' is not a module"));
}

}  // namespace

