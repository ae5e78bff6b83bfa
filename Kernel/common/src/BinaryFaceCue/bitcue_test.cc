// vfh_BitCue: packing by sign (NaN sets its bit), the share of equal bits
// over whole words, the stored form and the refusals of reading.
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

using vfh_test::errorOf;

class BitCue : public vfh_test::BinaryFaceCueTest {};

ets_FloatVec floats(int32 nA, float (*valueA)(int32)) {
  ets_FloatVec v;
  v.size(nA);
  for (int32 i = 0; i < nA; ++i) v[i] = valueA(i);
  return v;
}

uint32 word(const vfh_BitCue& cueA, int32 iA) { return static_cast<uint32>(cueA.bitArrE[iA]); }

TEST_F(BitCue, PacksSignsLeastSignificantFirst) {
  EXPECT_EQ(0, vfh_BitCue(ebs_FloatArr()).bitArrE.size());
  // Elements 0 and 33 set: words 0x1 and 0x2; the second word's upper bits 0.
  vfh_BitCue two(floats(40, [](int32 i) { return i == 0 || i == 33 ? 1.0f : -1.0f; }));
  ASSERT_EQ(2, two.bitArrE.size());
  EXPECT_EQ(40, two.sizeE);
  EXPECT_EQ(0x1u, word(two, 0));
  EXPECT_EQ(0x2u, word(two, 1));
  EXPECT_EQ(0xFFFFFFFFu, word(vfh_BitCue(floats(32, [](int32) { return 0.5f; })), 0));
  EXPECT_EQ(0x1u, word(vfh_BitCue(floats(33, [](int32) { return 0.5f; })), 1));
  // 0, -0 and negatives give 0; NaN gives 1.
  vfh_BitCue mixed(floats(4, [](int32 i) {
    const float v[] = {0.0f, -0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()};
    return v[i];
  }));
  EXPECT_EQ(0x8u, word(mixed, 0));
  // Neither a bit cue nor a float array.
  EXPECT_EQ("ebs_Object& vfh_BitCue::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntArr&' into "
            "'vfh_BitCue&'",
            errorOf([&] { two = ebs_IntArr(); }));
  EXPECT_EQ(40, two.sizeE);
}

TEST_F(BitCue, ShareOfEqualBits) {
  auto ramp = [](int32 i) { return static_cast<float>(i % 3) - 0.5f; };
  vfh_BitCue a(floats(40, ramp));
  EXPECT_EQ(1.0f, a.sim(a));
  vfh_BitCue negated(floats(40, [](int32 i) { return 0.5f - static_cast<float>(i % 3); }));
  EXPECT_EQ(0.0f, a.sim(negated));
  EXPECT_TRUE(a == negated);  // class only
  // Nothing to compare gives 0, not 0 / 0: two default cues, and a default
  // cue against a filled one either way round.
  EXPECT_EQ(0.0f, vfh_BitCue().sim(vfh_BitCue()));
  EXPECT_EQ(0.0f, vfh_BitCue().sim(a));
  EXPECT_EQ(0.0f, a.sim(vfh_BitCue()));
  // 40 against 64 bits: the set bits 8..31 of the longer cue's second word
  // count as differences too.
  vfh_BitCue ones40(floats(40, [](int32) { return 1.0f; }));
  vfh_BitCue ones64(floats(64, [](int32) { return 1.0f; }));
  EXPECT_EQ((40.0f - 24.0f) / 40.0f, ones40.sim(ones64));
  EXPECT_EQ(ones64.sim(ones40), ones40.sim(ones64));
  EXPECT_EQ("float vfh_BitCue::sim( const evc_Cue& cueA ) const:\ncannot compare with evc_Cue",
            errorOf([&] { a.sim(evc_Cue()); }));
  // The largest cues (2^26 words, as a stored form may hold them) differing
  // in every word: 2^31 differences, one more than the size.
  vfh_BitCue allSet;
  vfh_BitCue noneSet;
  for (vfh_BitCue* cue : {&allSet, &noneSet}) {
    cue->sizeE = std::numeric_limits<int32>::max();
    cue->bitArrE.size(1 << 26);
    cue->bitArrE.fill(cue == &allSet ? -1 : 0);
  }
  EXPECT_EQ(-1.0f / static_cast<float>(std::numeric_limits<int32>::max()), allSet.sim(noneSet));
  // Damaged cues (a negative size, fewer words than the size needs) are
  // refused either way round, not scored as a full match over the bits
  // they lack.
  const struct {
    int32 size;
    int32 words;
    const char* error;
  } damaged[] = {
      {-1, 0, "-1 bits cannot be compared over 0 and 2 words"},
      {-40, 1, "-40 bits cannot be compared over 1 and 2 words"},
      {std::numeric_limits<int32>::min(), 0, "-2147483648 bits cannot be compared over 0 and 2 words"},
      {40, 1, "40 bits cannot be compared over 1 and 2 words"},
      {1000, 0, "40 bits cannot be compared over 0 and 2 words"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.size);
    vfh_BitCue bad;
    bad.sizeE = c.size;
    bad.bitArrE.size(c.words);
    bad.bitArrE.fill(0);
    const std::string text = std::string("float vfh_BitCue::sim( const evc_Cue& cueA ) const:\n") + c.error;
    EXPECT_EQ(text, errorOf([&] { bad.sim(a); }));
    EXPECT_NE("(no error)", errorOf([&] { a.sim(bad); }));
  }
}

TEST_F(BitCue, StoredFormAndReadRefusals) {
  vfh_BitCue cue(floats(33, [](int32 i) { return i == 31 || i == 32 ? 1.0f : 0.0f; }));
  EXPECT_EQ("vfh_BitCue 1.00\nsize =    33\nbit arr = ebs_IntArr size = 2 ( -2147483648, 1 )\n",
            vfh_test::formOf(cue));
  cue.free();
  EXPECT_EQ("vfh_BitCue 1.00\nsize =    0\nbit arr = ebs_IntArr size = 0 (  )\n", vfh_test::formOf(cue));

  // Size and words are taken as stored, a negative size too (it needs no
  // word), and fewer words than the size needs (sim compares the words
  // both cues hold).
  const struct {
    const char* text;
    std::string error;
    int32 size;  // after the read: the stored size, or the old 3
  } cases[] = {
      {"vfh_BitCue 1.00 size = 33 bit arr = ebs_IntArr size = 2 ( 1, 2 )", "(no error)", 33},
      {"vfh_BitCue 1.00 size = 33 bit arr = ebs_IntArr size = 1 ( 1 )", "(no error)", 33},
      {"vfh_BitCue 1.00 size = 33 bit arr = ebs_IntArr size = 2 ( 1", "parse error", 3},
      {"vfh_BitCue 1.00 size = -1 bit arr = ebs_IntArr size = 0 ( )", "(no error)", -1},
      {"vfh_BitCue 1.00 size = -40 bit arr = ebs_IntArr size = 1 ( 7 )", "(no error)", -40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    vfh_BitCue read(floats(3, [](int32) { return 1.0f; }));
    const std::string text = c.text;
    esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
    EXPECT_NE(std::string::npos, errorOf([&] { read.read(in); }).find(c.error));
    // A refused read leaves the cue as it was.
    EXPECT_EQ(c.size, read.sizeE);
    // A negative size compared no word, and (n - 0) / n was 1 against any
    // cue: such a cue is refused when compared.
    if (c.size < 0) {
      EXPECT_NE(std::string::npos, errorOf([&] { read.sim(vfh_BitCue(floats(40, [](int32) { return 1.0f; }))); })
                                       .find("cannot be compared"));
    }
  }
  // One word for 33 bits: the missing word is not read, and its bit no
  // longer counts as equal: the cue is refused when compared.
  vfh_BitCue shortCue;
  const std::string shortForm = "vfh_BitCue 1.00 size = 33 bit arr = ebs_IntArr size = 1 ( 1 )";
  esm_InMemStream in(shortForm.data(), static_cast<int64>(shortForm.size()), esm_IO_ASCII);
  shortCue.read(in);
  EXPECT_EQ("float vfh_BitCue::sim( const evc_Cue& cueA ) const:\n33 bits cannot be compared over 1 and 2 words",
            errorOf([&] { shortCue.sim(vfh_BitCue(floats(40, [](int32) { return 1.0f; }))); }));
}

}  // namespace
