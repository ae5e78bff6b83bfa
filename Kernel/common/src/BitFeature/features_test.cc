// The cover, full, pattern-table and pattern-distance features: their worked
// examples, what create refuses and in which order, the quantisation of the
// votes, and the stored forms that read refuses because activity would
// leave the patch or the arrays with them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/fullfeature.h"
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::arrOf;
using vbf_test::err;
using vbf_test::errorOf;
using vbf_test::formOf;

// Features are driven through three routes: public arrays filled by hand so that activity is
// checked without create, create with the results read back from those arrays, and stored text
// passed through readFrom and formOf. Refusals are caught by errorOf as text. In the create tests
// that text must match in full, so rewording a message in a feature breaks them, while the read
// tests look only for a fragment. Float results are mostly compared for exact equality, which is
// why the numbers are chosen to be exact or are computed the same way as in the feature.
class FeaturesTest : public vbf_test::BitFeatureTest {};

TEST_F(FeaturesTest, CoverFeatureVotesAndQuantisation) {
  // The arrays are set by hand here, so activity is tested apart from create. tfcArrE holds
  // (threshold, vote) pairs, here threshold 0 with vote 100. Word 0 differs from pattern 0 in no
  // bit, so the vote counts as +100 and the factor 0.5 gives 50; word 1 differs in one bit, which
  // is above the threshold, and gives -50.
  vbf_CoverFeature cover;
  cover.patchWidthE = 1;
  cover.ptnArrE = arrOf<ebs_IntArr, int32>({0});
  cover.tfcArrE = arrOf<ebs_ShortArr, int16>({0, 100});
  cover.activityFactorE = 0.5f;
  uint32 word = 0;
  EXPECT_EQ(50.0f, cover.activity(&word));
  word = 1;
  EXPECT_EQ(-50.0f, cover.activity(&word));

  // The votes 1 and -3 have the absolute sum 4, so they normalise to 0.25 and -0.75. The larger
  // magnitude, 0.75, is mapped to 32767 levels, and the factor is what one level is worth.
  cover.create(1, 32, arrOf<ebs_IntArr, int32>({0, 0}), arrOf<ebs_ShortArr, int16>({5, 7}),
               arrOf<ebs_FloatArr, float>({1.0f, -3.0f}));
  EXPECT_EQ(static_cast<float>(0.75 * (1.0 / 32767.0)), cover.activityFactorE);
  ASSERT_EQ(4, cover.tfcArrE.size());
  EXPECT_EQ(5, cover.tfcArrE[0]);
  // 0.25 / 0.75 * 32767 is 10922.33, stored as 10922. The largest vote takes the full -32767, so
  // the int16 range is used symmetrically and -32768 does not occur here.
  EXPECT_EQ(10922, cover.tfcArrE[1]);
  EXPECT_EQ(7, cover.tfcArrE[2]);
  EXPECT_EQ(-32767, cover.tfcArrE[3]);

  // All votes 0: factor 0 and no vote, not 0/0.
  cover.create(1, 32, arrOf<ebs_IntArr, int32>({3}), arrOf<ebs_ShortArr, int16>({1}),
               arrOf<ebs_FloatArr, float>({0.0f}));
  EXPECT_EQ(0.0f, cover.activityFactorE);
  EXPECT_EQ(0, cover.tfcArrE[1]);

  // The thresholds given as the feature's own (threshold, vote) array: the
  // resize to twice their count took a new block and lost them.
  cover.tfcArrE = arrOf<ebs_ShortArr, int16>({5, 7});
  cover.tfcArrE.fitMemory = true;
  // The thresholds argument and the array that create resizes from 2 to 4 entries are the same
  // object. Both thresholds must still come out at the even positions, as in the call with a
  // separate array.
  cover.create(1, 32, arrOf<ebs_IntArr, int32>({0, 0}), cover.tfcArrE, arrOf<ebs_FloatArr, float>({1.0f, -3.0f}));
  ASSERT_EQ(4, cover.tfcArrE.size());
  EXPECT_EQ(5, cover.tfcArrE[0]);
  EXPECT_EQ(10922, cover.tfcArrE[1]);
  EXPECT_EQ(7, cover.tfcArrE[2]);
  EXPECT_EQ(-32767, cover.tfcArrE[3]);
}

TEST_F(FeaturesTest, CoverFeatureCreateRefusals) {
  const std::string sig = "void vbf_CoverFeature::create( .... ):\n";
  vbf_CoverFeature cover;
  // A width that none of the calls below pass: finding 9 afterwards shows that a refused create
  // had not begun to change the feature.
  cover.patchWidthE = 9;
  const ebs_IntArr two = arrOf<ebs_IntArr, int32>({1, 2});
  const ebs_ShortArr oneThr = arrOf<ebs_ShortArr, int16>({1});
  const ebs_FloatArr oneVote = arrOf<ebs_FloatArr, float>({1.0f});
  // Two words for one pattern of width 2 are a correct size, so the height alone is at fault in
  // this call. The two calls after it likewise reach their own check: one threshold against two
  // votes, then two words where width 3 needs three.
  EXPECT_EQ(err(sig + "patchHeightA must be 32"), errorOf([&] { cover.create(2, 16, two, oneThr, oneVote); }));
  EXPECT_EQ(err(sig + "thrArrA (1) and ffcArrA (2) differ in size"),
            errorOf([&] { cover.create(1, 32, two, oneThr, arrOf<ebs_FloatArr, float>({1.0f, 2.0f})); }));
  EXPECT_EQ(err(sig + "ptnArrA must hold patchWidthA words for each of the 1 patterns"),
            errorOf([&] { cover.create(3, 32, two, oneThr, oneVote); }));
  EXPECT_EQ(9, cover.patchWidthE);
  // A vote that is not a finite number made every activity NaN (or every
  // vote 0), reported as created: refused, the feature unchanged.
  const ebs_ShortArr twoThr = arrOf<ebs_ShortArr, int16>({1, 1});
  // The bad vote stands second, after a valid 2, so the message has to name index 1 and the check
  // has to go beyond the first entry. NaN appears with both signs because the sign is part of the
  // expected text.
  const struct {
    float vote;
    const char* shown;
  } votes[] = {{NAN, "nan"}, {-NAN, "-nan"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}};
  for (const auto& v : votes) {
    SCOPED_TRACE(v.shown);
    EXPECT_EQ(err(sig + "ffcArrA[1] = " + v.shown + " is not a finite number"),
              errorOf([&] { cover.create(1, 32, two, twoThr, arrOf<ebs_FloatArr, float>({2.0f, v.vote})); }));
    EXPECT_EQ(9, cover.patchWidthE);
  }
}

// Finite factors whose running float sum passes the float range: the
// activity came out infinite.
TEST_F(FeaturesTest, FullFeatureSumsBeyondTheFloatRange) {
  vbf_FullFeature full;
  full.patchWidthE = 1;
  // Pairs of (mask, pattern) words, one pair for each factor. Against the word 0x5 the first two
  // pairs differ in 0 bits, within the threshold 1; the third gives 0x5 ^ 0xa = 0xf, 4 bits, and
  // fails. The factors are therefore added, added and subtracted.
  full.mpArrE = arrOf<ebs_IntArr, int32>({0xf, 0x5, 0xf, 0x5, 0xf, 0xa});
  full.thrArrE = arrOf<ebs_ShortArr, int16>({1, 1, 1});
  const uint32 word = 0x5;  // the first two patterns hold, the third fails
  // The expected values follow the signs +, +, -. 3e38 + 3e38 is already infinite in float and
  // stays so after the subtraction, while the sum in double returns to exactly 3e38. With the
  // third factor negative the total is 9e38, which no float can hold, so it becomes FLT_MAX. The
  // last row stays on the plain float path: 1 + 2 - 0.5 = 2.5.
  struct Case {
    const char* name;
    // The backing arrays of these lists live as long as the cases array, because it is a named
    // variable initialised directly from braces. Filling it by later assignment would leave the
    // lists dangling.
    std::initializer_list<float> factors;
    float expected;
  } cases[] = {
      {"back into the range", {3e38f, 3e38f, 3e38f}, 3e38f},
      {"beyond the range", {3e38f, 3e38f, -3e38f}, FLT_MAX},
      {"beyond the range, negative", {-3e38f, -3e38f, 3e38f}, -FLT_MAX},
      {"within the range", {1.0f, 2.0f, 0.5f}, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    full.ffcArrE = arrOf<ebs_FloatArr, float>(c.factors);
    EXPECT_EQ(c.expected, full.activity(&word));
  }
}

TEST_F(FeaturesTest, FullFeatureMasksAndNormalises) {
  vbf_FullFeature full;
  full.patchWidthE = 1;
  full.mpArrE = arrOf<ebs_IntArr, int32>({0xf, 0x5});
  full.thrArrE = arrOf<ebs_ShortArr, int16>({1});
  full.ffcArrE = arrOf<ebs_FloatArr, float>({0.5f});
  // The mask 0xf limits the comparison to the low four bits. 0xa differs from 0x5 in all four,
  // more than the threshold 1, and turns the factor negative; 0xfffffff5 differs only above the
  // mask and counts as equal.
  for (auto [word, expected] : {std::pair<uint32, float>{0x5, 0.5f}, {0xa, -0.5f}, {0xfffffff5u, 0.5f}}) {
    EXPECT_EQ(expected, full.activity(&word)) << word;
  }
  // normalize divides by the sum of magnitudes, 1 + 3 = 4, and keeps the signs. It works on
  // ffcArrE alone, so the single pattern and threshold still set above do not matter here.
  full.ffcArrE = arrOf<ebs_FloatArr, float>({1.0f, -3.0f});
  full.normalize();
  EXPECT_EQ(0.25f, full.ffcArrE[0]);
  EXPECT_EQ(-0.75f, full.ffcArrE[1]);
  // With all factors 0 the sum to divide by is 0 as well; the factors must stay 0 rather than
  // become NaN.
  full.ffcArrE = arrOf<ebs_FloatArr, float>({0.0f, 0.0f});
  full.normalize();
  EXPECT_EQ(0.0f, full.ffcArrE[1]);
  // The loop in activity runs over the factors, and an empty feature has none, so the patch is not
  // touched and a null pointer is acceptable.
  EXPECT_EQ(0.0f, vbf_FullFeature().activity(nullptr));
}

TEST_F(FeaturesTest, PatternDistanceSharesOfDifferingBits) {
  vbf_L00Tld1x1Ftr feature;
  ebs_ByteArr pattern;
  // One byte for each pixel: 8 columns of 32 rows are 256 bytes, which the feature keeps as 8
  // words of 32 bits.
  pattern.size(256);
  uint32 words[8];
  for (int32 i = 0; i < 256; ++i) pattern[i] = static_cast<uint8>((i * 7) % 3 == 0 ? 0 : (i % 2 ? 255 : 2));
  // The two threshold bytes bear no relation to the pattern size, yet create accepts them: this
  // feature measures a distance and does not compare it with a limit.
  feature.create(8, 32, pattern, arrOf<ebs_ByteArr, uint8>({9, 9}));
  // The patch is taken from the feature's own packed words, so the distance starts at 0 however
  // the bytes were packed. The test therefore does not pin down the packing itself.
  for (int32 x = 0; x < 8; ++x) words[x] = static_cast<uint32>(feature.dataArrE[x]);
  EXPECT_EQ(0.0f, feature.activity(words));
  // One differing bit out of 8 * 32 gives 1/256, a power of two and so exact in float.
  words[3] ^= 0x10;
  EXPECT_EQ(1.0f / 256.0f, feature.activity(words));
  for (uint32& w : words) w = ~w;
  // The inversion carried the flipped bit along, leaving word 3 equal to the pattern in that one
  // position. Flipping it again makes all 256 bits differ, and the share reaches its upper end, 1.
  words[3] ^= 0x10;
  EXPECT_EQ(1.0f, feature.activity(words));

  const std::string sig =
      "void vbf_L00Tld1x1Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
      "ebs_ByteArr& thrArrA ):\n";
  // The arguments break several rules at once to fix the order of the checks: height before width,
  // then width before the array size. The last call has a good width of 4 but 256 bytes instead of
  // 128, so too many bytes are refused as well as too few.
  EXPECT_EQ(err(sig + "patchHeightA must be 32"), errorOf([&] { feature.create(6, 16, pattern, pattern); }));
  EXPECT_EQ(err(sig + "patchWidthA must multiple of 4"), errorOf([&] { feature.create(6, 32, pattern, pattern); }));
  EXPECT_EQ(err(sig + "ptnArrA must hold 32 * patchWidthA bytes"), errorOf([&] { feature.create(4, 32, pattern, pattern); }));
  EXPECT_EQ(8, feature.patchWidthE);
}

TEST_F(FeaturesTest, PatternTableSingleWeightGivesPlusOrMinusOne) {
  // Width 2: one column pair of 29 blocks; only block 5 weighs (-2), and it
  // wants rows 5 to 8 of both columns set with up to one differing bit.
  ebs_ByteArr pattern(29);
  ebs_ByteArr tolerance(29);
  ebs_FloatArr weight;
  weight.size(29);
  for (int32 i = 0; i < 29; ++i) {
    pattern[i] = 0xff;
    tolerance[i] = 1;
    // As the only weight, -2 normalises to -1 and takes the full -32767 levels. The factor is then
    // 1/32767, and the activity can only be -1 or +1.
    weight[i] = i == 5 ? -2.0f : 0.0f;
  }
  vbf_I04Dns2x4Ftr feature;
  feature.create(2, 32, pattern, tolerance, weight);
  EXPECT_EQ(static_cast<float>(1.0 / 32767.0), feature.activityFactorE);
  // 0x1e0 is bits 5 to 8, so both columns match block 5 completely and its negative weight is
  // added: -1.
  uint32 patch[2] = {0x1e0u, 0x1e0u};
  EXPECT_EQ(-1.0f, feature.activity(patch));
  // 0x1a0 lacks bit 6, one differing bit, which the tolerance 1 still allows.
  patch[1] = 0x1a0u;
  EXPECT_EQ(-1.0f, feature.activity(patch));
  // 0x0e0 lacks bit 8 in the other column. The differing bits of both columns are counted
  // together, so there are now 2, the block fails, and its weight is subtracted: +1.
  patch[0] = 0x0e0u;
  EXPECT_EQ(1.0f, feature.activity(patch));

  // Twice the weights: the same table; the 2x2 class reports the scale.
  vbf_I04Dns2x2Ftr dense;
  // A block two rows high fits at 7 positions in a height of 8, and width 2 has one column pair,
  // hence 7 entries. This class takes no tolerances.
  ebs_ByteArr bytes(7);
  ebs_FloatArr w = arrOf<ebs_FloatArr, float>({1, -2, 0.5f, 0, 3, 1, -1});
  for (int32 i = 0; i < 7; ++i) bytes[i] = static_cast<uint8>(i);
  float scale = dense.create(2, 8, bytes, w);
  // Kept before the next create replaces the table. Doubling the weights must change only the
  // returned scale, since the table holds normalised votes.
  ebs_ShortArr table = dense.tableE;
  for (int32 i = 0; i < 7; ++i) w[i] *= 2;
  EXPECT_EQ(2 * scale, dense.create(2, 8, bytes, w));
  EXPECT_TRUE(table == dense.tableE);
  // Without any weight there is nothing to divide by: the scale is reported as 1, while the factor
  // and the whole table are 0.
  w.fill(0.0f);
  EXPECT_EQ(1.0f, dense.create(2, 8, bytes, w));
  EXPECT_EQ(0.0f, dense.activityFactorE);
  EXPECT_EQ(0, dense.tableE.max());
  EXPECT_EQ(0, dense.tableE.min());
}

TEST_F(FeaturesTest, PatternTableCreateRefusals) {
  const std::string dns =
      "void vbf_I04Dns2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
      "ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA ):\n";
  const std::string tld =
      "void vbf_I04Tld2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
      "ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA ):\n";
  ebs_ByteArr bytes(29);
  bytes.fill(0);
  ebs_FloatArr w;
  w.size(29);
  w.fill(1.0f);
  vbf_I04Dns2x4Ftr dense;
  EXPECT_EQ(err(dns + "patchHeightA must be 32"), errorOf([&] { dense.create(2, 31, bytes, bytes, w); }));
  // Still the width of a new object, so the refused create stored nothing.
  EXPECT_EQ(0, dense.patchWidthE);
  ebs_ByteArr high(bytes);
  // A block has 2 * 4 = 8 pixels, so at most 8 bits can differ and a threshold of 8 would let any
  // patch match. 7 is the largest value accepted.
  high[20] = 8;
  EXPECT_EQ(err(dns + "threshold >= 8 found"), errorOf([&] { dense.create(2, 32, bytes, high, w); }));
  // Width 3 has two pairs of neighbouring columns, each with 32 - 4 + 1 = 29 positions, which
  // makes 58 entries.
  EXPECT_EQ(err(dns + "ptnArrA (29), thrArrA (29) and ffcArrA (29) must hold 58 entries"),
            errorOf([&] { dense.create(3, 32, bytes, bytes, w); }));
  vbf_I04Tld2x4Ftr tiled;
  // The height of 16 goes with a bad width here, and it is the width that is reported. -8 in the
  // next call is a multiple of 8, so it needs the separate check for negative widths.
  EXPECT_EQ(err(tld + "patchWidthA must be a multiple of 8"), errorOf([&] { tiled.create(12, 16, bytes, bytes, w); }));
  EXPECT_EQ(err(tld + "patchWidthA must not be negative"), errorOf([&] { tiled.create(-8, 32, bytes, bytes, w); }));
  // Width 0 with empty arrays is valid and gives a feature without groups, whose activity does not
  // read the patch.
  tiled.create(0, 32, ebs_ByteArr(), ebs_ByteArr(), ebs_FloatArr());
  EXPECT_EQ(0, tiled.dataArrE.size());
  EXPECT_EQ(0.0f, tiled.activity(nullptr));
  // A table without groups has the factor 0, not -0.
  EXPECT_FALSE(std::signbit(tiled.activityFactorE));
  EXPECT_NE(std::string::npos, formOf(tiled).find("activity factor = 0\n"));
}

TEST_F(FeaturesTest, TiledPatternTableReadsItsOldForm) {
  std::string table = "table = ebs_ShortArr size = 128 ( 0";
  for (int32 i = 1; i < 128; ++i) table += ", " + std::to_string(i);
  table += " )\nactivity factor = 0.5\n";
  vbf_I04Tld2x4Ftr old;
  // Version 1.00 keeps two pattern words and one threshold word for each group in separate arrays.
  // Reading merges them into triples, so patterns 1, 2 with threshold -1 become 1, 2, -1, and 8 +
  // 4 words become 12.
  vbf_test::readFrom(old, "vbf_I04Tld2x4Ftr 1.00\npatch width = 8\npatch height = 32\n"
                          "ptn arr = ebs_IntArr size = 8 ( 1, 2, 3, 4, 5, 6, 7, 8 )\n"
                          "thr arr = ebs_IntArr size = 4 ( -1, -2, -3, -4 )\n" + table);
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // argument.
  EXPECT_TRUE((old.dataArrE == arrOf<ebs_IntArr, int32>({1, 2, -1, 3, 4, -2, 5, 6, -3, 7, 8, -4})));
  std::string written = formOf(old);
  // Writing uses the current version, 1.01, with the merged array, and that text must read back to
  // the same words.
  EXPECT_EQ(0u, written.find("vbf_I04Tld2x4Ftr 1.01\npatch width =     8\npatch height =    32\n"
                             "data arr =        ebs_IntArr size = 12 ( 1, 2, -1, 3,"));
  vbf_I04Tld2x4Ftr back;
  vbf_test::readFrom(back, written);
  EXPECT_TRUE(back.dataArrE == old.dataArrE);
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 vbf_test::readFrom(back, "vbf_I04Tld2x4Ftr 1.00\npatch width = 8\npatch height = 32\n"
                                                          "ptn arr = ebs_IntArr size = 1 ( 1 )\n"
                                                          "thr arr = ebs_IntArr size = 4 ( -1, -2, -3, -4 )\n" + table);
                               }).find("ptn arr (1) is not twice thr arr (4)"));
  // Versions are counted for each class: 1.01 is current for the tiled table but newer than the
  // dense one knows, and is refused at the header, before any field is needed.
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 vbf_I04Dns2x4Ftr d;
                                 vbf_test::readFrom(d, "vbf_I04Dns2x4Ftr 1.01\n");
                               }).find("newer"));
}

// Stored counts that would take activity outside its arrays or the patch
// are refused when read, and the feature keeps what it held.
TEST_F(FeaturesTest, ReadRefusesFormsThatDoNotFitThePatch) {
  struct Case {
    const char* name;
    vbf_Feature* feature;
    const char* text;
  };
  vbf_CoverFeature cover;
  vbf_FullFeature full;
  vbf_L00Tld1x1Ftr distance;
  vbf_I04Dns2x2Ftr dense2x2;
  vbf_I04Dns2x4Ftr dense2x4;
  vbf_I04Tld2x4Ftr tiled;
  // Each text has one count that does not fit. The cover pattern of width 2 has one word instead
  // of two; the full feature has its 2 * 1 * 1 words but no threshold for its one factor; the
  // distance has 4 words for 8 columns; and a height of 40 exceeds the 32 rows of a word.
  const Case kCases[] = {
      {"cover: fewer words than patterns need", &cover,
       "vbf_CoverFeature 1.00\npatch width = 2\npatch height = 32\nptn arr = ebs_IntArr size = 1 ( 5 )\n"
       "tfc arr = ebs_ShortArr size = 2 ( 1, 1 )\nactivity factor = 1\n"},
      {"full: thresholds short", &full,
       "vbf_FullFeature 1.00\npatch width = 1\npatch height = 32\nmp arr = ebs_IntArr size = 2 ( 1, 2 )\n"
       "thr arr = ebs_ShortArr size = 0 ( )\nffc arr = ebs_FloatArr size = 1 ( 1 )\n"},
      {"distance: words short", &distance,
       "vbf_L00Tld1x1Ftr 1.00\npatch width = 8\npatch height = 32\ndata arr = ebs_IntArr size = 4 ( 1, 2, 3, 4 )\n"
       "activity factor = 1\n"},
      {"2x2: height beyond a word", &dense2x2,
       "vbf_I04Dns2x2Ftr 1.00\npatch width = 2\npatch height = 40\nptn arr = ebs_IntArr size = 4 ( 1, 2, 3, 4 )\n"
       "table = ebs_ShortArr size = 0 ( )\nactivity factor = 1\n"},
      {"2x4: table short", &dense2x4,
       "vbf_I04Dns2x4Ftr 1.00\npatch width = 2\npatch height = 32\ndata arr = ebs_IntArr size = 12 ( 0, 0, 0, 0, "
       "0, 0, 0, 0, 0, 0, 0, 0 )\ntable = ebs_ShortArr size = 1 ( 1 )\nactivity factor = 1\n"},
      {"tiled: words short", &tiled,
       "vbf_I04Tld2x4Ftr 1.01\npatch width = 8\npatch height = 32\ndata arr = ebs_IntArr size = 1 ( 1 )\n"
       "table = ebs_ShortArr size = 0 ( )\nactivity factor = 1\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error = errorOf([&] { vbf_test::readFrom(*c.feature, c.text); });
    EXPECT_NE(std::string::npos, error.find("::read( esm_InStream& inA ):\n")) << error;
    // The features start with width 0 and the texts all give a positive one, so 0 shows that
    // nothing was taken over from the refused form.
    EXPECT_EQ(0, c.feature->patchWidth());
  }
}

// A width that is not positive is taken as stored (and by the cover
// feature's create as given): no column is compared, every count is 0, so
// a pattern votes for the patch when its threshold is at least 0 and the
// pattern tables, without a unit, rate 0.
TEST_F(FeaturesTest, WidthsThatAreNotPositiveCompareNoColumn) {
  struct Case {
    const char* name;
    uint32 classId;
    const char* text;
    float activity;
  };
  // Worked values: the cover votes have thresholds 0 and -1 against a count of 0, so (100 - 20) *
  // 0.5 = 40; the full feature likewise gives 0.5 - 0.25 = 0.25.
  const Case kCases[] = {
      {"cover", vbf_CID_CoverFeature,
       "vbf_CoverFeature 1.00\npatch width = -3\npatch height = 32\nptn arr = ebs_IntArr size = 0 ( )\n"
       "tfc arr = ebs_ShortArr size = 4 ( 0, 100, -1, 20 )\nactivity factor = 0.5\n",
       40.0f},
      {"full", vbf_CID_FullFeature,
       "vbf_FullFeature 1.00\npatch width = -2\npatch height = 32\nmp arr = ebs_IntArr size = 0 ( )\n"
       "thr arr = ebs_ShortArr size = 2 ( 0, -1 )\nffc arr = ebs_FloatArr size = 2 ( 0.5, 0.25 )\n",
       0.25f},
      {"2x2 pairs", vbf_CID_I04Dns2x2Ftr,
       "vbf_I04Dns2x2Ftr 1.00\npatch width = -5\npatch height = 32\nptn arr = ebs_IntArr size = 0 ( )\n"
       "table = ebs_ShortArr size = 0 ( )\nactivity factor = 1\n",
       0.0f},
      {"2x4 pairs", vbf_CID_I04Dns2x4Ftr,
       "vbf_I04Dns2x4Ftr 1.00\npatch width = -1\npatch height = 32\ndata arr = ebs_IntArr size = 0 ( )\n"
       "table = ebs_ShortArr size = 0 ( )\nactivity factor = 1\n",
       0.0f},
      {"tiles", vbf_CID_I04Tld2x4Ftr,
       "vbf_I04Tld2x4Ftr 1.01\npatch width = -16\npatch height = 32\ndata arr = ebs_IntArr size = 0 ( )\n"
       "table = ebs_ShortArr size = 0 ( )\nactivity factor = 1\n",
       0.0f},
      {"distance", vbf_CID_L00Tld1x1Ftr,
       "vbf_L00Tld1x1Ftr 1.00\npatch width = -4\npatch height = 32\ndata arr = ebs_IntArr size = 0 ( )\n"
       "activity factor = 1\n",
       0.0f},
  };
  // A single word is enough for all cases because no column is read, whatever the magnitude of the
  // negative width.
  const uint32 patch = ~0u;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ebs_ObjectPtr read;
    read.create(vbf_classIdOf(c.classId));
    const std::string error = errorOf([&] { vbf_test::readFrom(*read, c.text); });
    EXPECT_EQ("(no error)", error);
    // EXPECT_EQ does not leave the loop, so a form that failed to read is skipped here and the
    // remaining cases still run.
    if (error != "(no error)") continue;
    const auto& f = static_cast<const vbf_Feature&>(*read);
    // The negative width is kept as stored and not replaced by 0; activity has to cope with it on
    // each call.
    EXPECT_GT(0, f.patchWidth());
    EXPECT_EQ(c.activity, f.activity(&patch));
  }
  // One vote of 1 with threshold 1: the largest magnitude, +32767 levels.
  vbf_CoverFeature cover;
  cover.create(-2, 32, ebs_IntArr(), arrOf<ebs_ShortArr, int16>({1}), arrOf<ebs_FloatArr, float>({1.0f}));
  EXPECT_EQ(-2, cover.patchWidth());
  EXPECT_EQ(32767.0f * cover.activityFactorE, cover.activity(&patch));
}

// Arrays other than the exact sizes are taken as stored when they hold what
// activity reads (the words of a partial group of a distance feature are
// never read): the activity is that of the exact form.
TEST_F(FeaturesTest, ReadTakesArraysThatHoldWhatActivityReads) {
  struct Case {
    const char* name;
    uint32 classId;
    const char* exact;
    const char* taken;
  };
  // The number of patterns comes from one array, and the rest may be longer: three cover entries
  // still make one (threshold, vote) pair, and one full factor makes one pattern whatever follows
  // it. Width 7 has no complete tile of 8 and width 1 no column pair, so their words and tables go
  // unused. For width 6 the distance reads only the 4 words of the complete group.
  const Case kCases[] = {
      {"cover", vbf_CID_CoverFeature,
       "vbf_CoverFeature 1.00\npatch width = 1\npatch height = 32\nptn arr = ebs_IntArr size = 1 ( 5 )\n"
       "tfc arr = ebs_ShortArr size = 2 ( 40, 3 )\nactivity factor = 1\n",
       "vbf_CoverFeature 1.00\npatch width = 1\npatch height = 32\nptn arr = ebs_IntArr size = 2 ( 5, -1 )\n"
       "tfc arr = ebs_ShortArr size = 3 ( 40, 3, 9 )\nactivity factor = 1\n"},
      {"full", vbf_CID_FullFeature,
       "vbf_FullFeature 1.00\npatch width = 1\npatch height = 32\nmp arr = ebs_IntArr size = 2 ( 15, 5 )\n"
       "thr arr = ebs_ShortArr size = 1 ( 1 )\nffc arr = ebs_FloatArr size = 1 ( 0.5 )\n",
       "vbf_FullFeature 1.00\npatch width = 1\npatch height = 32\nmp arr = ebs_IntArr size = 4 ( 15, 5, -1, -1 )\n"
       "thr arr = ebs_ShortArr size = 2 ( 1, 7 )\nffc arr = ebs_FloatArr size = 1 ( 0.5 )\n"},
      {"words for no tile", vbf_CID_I04Tld2x4Ftr,
       "vbf_I04Tld2x4Ftr 1.01\npatch width = 7\npatch height = 32\ndata arr = ebs_IntArr size = 0 ( )\n"
       "table = ebs_ShortArr size = 0 ( )\nactivity factor = 1\n",
       "vbf_I04Tld2x4Ftr 1.01\npatch width = 7\npatch height = 32\ndata arr = ebs_IntArr size = 1 ( 1 )\n"
       "table = ebs_ShortArr size = 2 ( 1, 2 )\nactivity factor = 1\n"},
      {"2x4 pairs", vbf_CID_I04Dns2x4Ftr,
       "vbf_I04Dns2x4Ftr 1.00\npatch width = 1\npatch height = 32\ndata arr = ebs_IntArr size = 0 ( )\n"
       "table = ebs_ShortArr size = 0 ( )\nactivity factor = 1\n",
       "vbf_I04Dns2x4Ftr 1.00\npatch width = 1\npatch height = 32\ndata arr = ebs_IntArr size = 2 ( 1, 2 )\n"
       "table = ebs_ShortArr size = 1 ( 1 )\nactivity factor = 1\n"},
      {"distance", vbf_CID_L00Tld1x1Ftr,
       "vbf_L00Tld1x1Ftr 1.00\npatch width = 4\npatch height = 32\ndata arr = ebs_IntArr size = 4 ( 1, 2, 3, 4 )\n"
       "activity factor = 1\n",
       "vbf_L00Tld1x1Ftr 1.00\npatch width = 4\npatch height = 32\ndata arr = ebs_IntArr size = 5 ( 1, 2, 3, 4, 5 )\n"
       "activity factor = 1\n"},
      {"distance, a partial group", vbf_CID_L00Tld1x1Ftr,
       "vbf_L00Tld1x1Ftr 1.00\npatch width = 6\npatch height = 32\n"
       "data arr = ebs_IntArr size = 6 ( 1, 2, 3, 4, 5, 6 )\nactivity factor = 1\n",
       "vbf_L00Tld1x1Ftr 1.00\npatch width = 6\npatch height = 32\ndata arr = ebs_IntArr size = 4 ( 1, 2, 3, 4 )\n"
       "activity factor = 1\n"},
      {"2x2 pairs", vbf_CID_I04Dns2x2Ftr,
       "vbf_I04Dns2x2Ftr 1.00\npatch width = 1\npatch height = 32\nptn arr = ebs_IntArr size = 0 ( )\n"
       "table = ebs_ShortArr size = 0 ( )\nactivity factor = 1\n",
       "vbf_I04Dns2x2Ftr 1.00\npatch width = 1\npatch height = 32\nptn arr = ebs_IntArr size = 1 ( 3 )\n"
       "table = ebs_ShortArr size = 1 ( 4 )\nactivity factor = 1\n"},
  };
  // Eight words cover the widest case, width 7.
  const uint32 patch[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ebs_ObjectPtr exact, taken;
    exact.create(vbf_classIdOf(c.classId));
    taken.create(vbf_classIdOf(c.classId));
    // ASSERT ends the whole test at the first form that is refused, since comparing activities
    // makes sense only when both objects were read.
    ASSERT_EQ("(no error)", errorOf([&] { vbf_test::readFrom(*exact, c.exact); }));
    ASSERT_EQ("(no error)", errorOf([&] { vbf_test::readFrom(*taken, c.taken); }));
    const auto& e = static_cast<const vbf_Feature&>(*exact);
    const auto& l = static_cast<const vbf_Feature&>(*taken);
    EXPECT_EQ(e.patchWidth(), l.patchWidth());
    EXPECT_EQ(e.activity(patch), l.activity(patch));
  }
}

}  // namespace
