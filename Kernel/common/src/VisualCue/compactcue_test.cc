/*
 * Checks compact cues from quantising through correlation to the packed and stored forms. The
 * helpers form a chain: floats builds the float cue, compact quantises it and packedOf exports the
 * result. Expected values rest on one layout: codes are signed fields laid low bit first into
 * 16-bit units, and each counts as if shifted up until its sign bit is bit 15. Refusal cases
 * compare the whole error text, and where a target cue is involved they also check that its old
 * contents survive.
 */
#include "Kernel/common/src/VisualCue/compactcue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/packed.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;
using evc_test::Words;

class CompactCueTest : public evc_test::VisualCueTest {};

evc_FloatCue floats(const std::vector<float>& valuesA) {
  evc_FloatCue c;
  c.vecE.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) c.vecE[static_cast<int32>(i)] = valuesA[i];
  return c;
}

evc_CompactCue compact(const std::vector<float>& valuesA, int32 bitsA) {
  evc_CompactCue c;
  c.create(floats(valuesA), bitsA);
  return c;
}

// The word count returned by exportArr must equal exportArrSize, which the buffer is sized from.
Words packedOf(const evc_CompactCue& cueA) {
  Words words(static_cast<size_t>(cueA.exportArrSize()));
  EXPECT_EQ(cueA.exportArr(words.data(), static_cast<int32>(words.size())), static_cast<int32>(words.size()));
  return words;
}

TEST_F(CompactCueTest, QuantisesFourBitExample) {
  evc_CompactCue c = compact({0.5f, -0.25f}, 4);
  ASSERT_EQ(c.dataArrE.size(), 1);
  // At 4 bits the largest code is 7, so the scale is 7 / 0.5 = 14. 0.5 becomes 7 and -0.25 becomes
  // -3.5, rounded to -4, which is C in four bits. The first value takes the low bits, hence C7.
  EXPECT_EQ(static_cast<uint16>(c.dataArrE[0]), 0x00C7);
  // The inverse norm applies to codes shifted to the top of 16 bits: 7 << 12 is 28672 and must
  // expand to 0.5. The code -4 becomes -16384, which expands to -0.2857143 rather than the
  // original -0.25.
  EXPECT_EQ(c.invNormE, 0.5f / 28672.0f);
  evc_FloatCue back;
  c.floatCue(back);
  ASSERT_EQ(back.vecE.size(), 2);
  EXPECT_EQ(back.vecE[0], 0.5f);
  EXPECT_FLOAT_EQ(back.vecE[1], -0.2857143f);
  // Eight 4-bit values fill exactly two units, yet three are kept: the array has size * bits / 16
  // + 1 units, and the spare one at the end holds 0. By the same rule an empty cue still has one
  // unit.
  EXPECT_EQ(compact(std::vector<float>(8, 1.0f), 4).dataArrE.size(), 3);
  EXPECT_EQ(compact(std::vector<float>(8, 1.0f), 4).dataArrE[2], 0);
  // All zero and empty: codes 0 and inv norm 0, no 0 * infinity.
  evc_CompactCue zero = compact({0, 0, 0}, 6);
  EXPECT_EQ(zero.invNormE, 0.0f);
  EXPECT_EQ(zero.dataArrE[0], 0);
  evc_CompactCue empty = compact({}, 16);
  EXPECT_EQ(empty.invNormE, 0.0f);
  EXPECT_EQ(empty.dataArrE.size(), 1);
}

// A cue whose largest magnitude lies below q / FLT_MAX has no float scale
// q / m (it overflows to infinity): its codes are those of any other cue of
// the same shape, -q to q, instead of an undefined conversion.
TEST_F(CompactCueTest, TinyCuesQuantiseLikeAnyOther) {
  auto units = [](const evc_CompactCue& cueA) {
    // Copies the whole array, the spare last unit included, so stray bits behind the values would
    // also show as a difference.
    return std::vector<int16>(cueA.dataArrE.data, cueA.dataArrE.data + cueA.dataArrE.size());
  };
  // All three magnitudes lie below 1 / FLT_MAX, about 2.9e-39, so the scale overflows even at 2
  // bits, where the largest code is 1.
  struct Row { const char* name; float m; } rows[] = {
      {"1e-39", 1e-39f}, {"1e-42", 1e-42f}, {"smallest", std::numeric_limits<float>::denorm_min()}};
  for (const Row& row : rows) {
    for (int32 bits : {2, 4, 9, 16}) {
      SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(bits) + " bits");
      const evc_CompactCue tiny = compact({row.m, -row.m, 0.0f, row.m}, bits);
      const evc_CompactCue unit = compact({1.0f, -1.0f, 0.0f, 1.0f}, bits);
      EXPECT_EQ(units(unit), units(tiny));
      // The divisor is the largest code shifted to the top of 16 bits, for example 1 << 14 = 16384
      // at 2 bits. For the smallest float the quotient rounds to 0, and the cue must then hold 0
      // as well.
      EXPECT_EQ(row.m / static_cast<float>(((1 << (bits - 1)) - 1) << (16 - bits)), tiny.invNormE);
    }
  }
}

TEST_F(CompactCueTest, CreateRefusalsLeaveTheCue) {
  const char kSig[] = "void evc_CompactCue::create( const evc_FloatCue& cueA, int32 bitsA )";
  evc_CompactCue c = compact({0.5f, -0.25f}, 4);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::vector<float> values;
    int32 bits;
    const char* text;
  };
  // The widths 1 and 17 lie just outside the accepted range, and 4097 values are one more than the
  // limit. The same cue goes through all the cases, so create has to check everything before it
  // writes a field.
  const Case cases[] = {
      {{1.0f}, 1, "\nbitsA > 16 or bitsA < 2 not supported"},
      {{1.0f}, 17, "\nbitsA > 16 or bitsA < 2 not supported"},
      {std::vector<float>(4097, 1.0f), 8, "\ncueA is too large (possibile overflow in similarity function)"},
      {{1.0f, std::nanf("")}, 8, "\ncueA holds a value that is not finite"},
      {{inf}, 8, "\ncueA holds a value that is not finite"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(errorOf([&] { c.create(floats(k.values), k.bits); }), err(std::string(kSig) + k.text));
    EXPECT_EQ(c.bitsE, 4);
    EXPECT_EQ(c.sizeE, 2);
    EXPECT_EQ(static_cast<uint16>(c.dataArrE[0]), 0x00C7);
  }
}

// The rule the correlation follows, value by value from the stream.
int32 referenceCorrl(const evc_CompactCue& aA, const evc_CompactCue& bA) {
  // Collects the bits of value kA one at a time, low bit first, from unit s / 16 at position s %
  // 16, so a value may straddle two units. The final shift puts the sign bit at bit 15 and the
  // int16 cast extends it: the 4-bit code C becomes -16384.
  auto value = [](const evc_CompactCue& cA, int32 kA) {
    int32 field = 0;
    for (int32 b = 0; b < cA.bitsE; ++b) {
      int32 s = kA * cA.bitsE + b;
      field |= ((static_cast<uint16>(cA.dataArrE[s / 16]) >> (s % 16)) & 1) << b;
    }
    return static_cast<int32>(static_cast<int16>(static_cast<uint16>(field << (16 - cA.bitsE))));
  };
  uint32 sum = 0;
  // Adding 2048 before the shift by 12 rounds each product to the nearest multiple of 4096.
  // Rounding is done per value, not on the total, so a faster loop must round each product too.
  // The sum is unsigned so that a wrap stays defined.
  for (int32 k = 0; k < aA.sizeE; ++k) sum += static_cast<uint32>((value(aA, k) * value(bA, k) + 2048) >> 12);
  return static_cast<int32>(sum);
}

TEST_F(CompactCueTest, WholeUnitLoopsEqualTheValueRule) {
  int32 state = 12345;
  auto uniform = [&state]() {
    state = ebs_nextRandom(state);
    return static_cast<float>(state % 20001 - 10000) / 10000.0f;
  };
  // The sizes fall on both sides of 8 and 16 so that the values end at different places within a
  // unit. For example, 17 values of 5 bits take 85 bits: five whole units and 5 bits of a sixth.
  for (int32 bits : {2, 3, 4, 5, 6, 7, 8, 11, 16}) {
    for (int32 size : {1, 7, 8, 9, 15, 16, 17, 33, 1001}) {
      SCOPED_TRACE(testing::Message() << "bits " << bits << " size " << size);
      std::vector<float> a(static_cast<size_t>(size));
      std::vector<float> b(static_cast<size_t>(size));
      for (int32 i = 0; i < size; ++i) {
        a[static_cast<size_t>(i)] = uniform();
        b[static_cast<size_t>(i)] = uniform();
      }
      // Extreme codes at both ends.
      a[0] = 1.0f;
      b[0] = -1.0f;
      evc_CompactCue ca = compact(a, bits);
      evc_CompactCue cb = compact(b, bits);
      EXPECT_EQ(evc_CompactCue::rawCorrl(reinterpret_cast<const uint16*>(ca.dataArrE.data), ca.sizeE, bits,
                                         reinterpret_cast<const uint16*>(cb.dataArrE.data), cb.sizeE, bits),
                referenceCorrl(ca, cb));
    }
  }
  uint16 max = 32767;
  // 32767 * 32767 is 1073676289; with 2048 added and shifted down by 12 it gives 262128.
  EXPECT_EQ(evc_CompactCue::rawCorrl(&max, 1, 16, &max, 1, 16), 262128);
}

TEST_F(CompactCueTest, SimilarityAndItsRefusals) {
  // The fields are set by hand; bitsE keeps its default of 16, so the single unit is the value
  // itself, and it dequantises to 1.
  evc_CompactCue a;
  a.sizeE = 1;
  a.dataArrE.size(1);
  a.dataArrE[0] = 32767;
  a.invNormE = 1.0f / 32767.0f;
  // The raw similarity is practically 1. With the default centre 0 and factor 20 the mapped result
  // is expected to be 0.99999, not a full 1.
  EXPECT_EQ(a.sim(a), 0.99999f);
  // The factor 4096 undoes the shift by 12 that rawCorrl applies to each product.
  EXPECT_FLOAT_EQ(a.rawSim(a), 4096.0f * 262128.0f / (32767.0f * 32767.0f));
  const std::string kSig = "float evc_CompactCue::sim( const evc_Cue& cueA ) const:\n";
  const std::string kHint = "\nThe templates were probably generated by incompatible converter modules";
  evc_FloatCue floatCue;
  EXPECT_EQ(errorOf([&] { a.sim(floatCue); }), err(kSig + "cannot compare with evc_FloatCue" + kHint));
  evc_CompactCue b = a;
  b.formatIdE = 2;
  EXPECT_EQ(errorOf([&] { a.sim(b); }), err(kSig + "Cues have incompatible formats" + kHint));
  // The new cue has format 0 again, like a, so the comparison gets past the format check and fails
  // on the sizes, 2 against 1.
  b = compact({1, 2}, 16);
  EXPECT_EQ(errorOf([&] { a.sim(b); }),
            err("int32 evc_CompactCue::rawCorrl( const uint16* data1A, uint32 size1A, uint32 bits1A, const uint16* "
                "data2A, uint32 size2A, uint32 bits2A ):\nComparing cues of different sizes is currently not "
                "supported\n"));
  // After free nothing past the data is read.
  b.free();
  // free drops the data but sizeE stays 2: comparing throws, while expanding still delivers two
  // values, both 0.
  EXPECT_NE(errorOf([&] { b.sim(b); }), "(no error)");
  evc_FloatCue expanded;
  b.floatCue(expanded);
  ASSERT_EQ(expanded.vecE.size(), 2);
  EXPECT_EQ(expanded.vecE[1], 0.0f);
}

TEST_F(CompactCueTest, PacksTheListedLayouts) {
  Words empty = packedOf(compact({}, 2));
  // Ten header words plus size * bits / 32 + 1 data words: 11 for an empty cue, 10 + 50 + 1 = 61
  // for 100 values of 16 bits, and 12 for seven values of 5 bits. Word 0 holds the length in
  // bytes, here 44.
  ASSERT_EQ(empty.size(), 11u);
  EXPECT_EQ(empty[0], 44u);
  EXPECT_EQ(empty[10], 0u);
  EXPECT_TRUE(evc_checksumOk(empty.data(), 11));
  EXPECT_EQ(packedOf(compact(std::vector<float>(100, 0.5f), 16)).size(), 61u);
  std::vector<float> seven = {1, -1, 1, -1, 1, -1, 1};
  Words five = packedOf(compact(seven, 5));
  ASSERT_EQ(five.size(), 12u);
  // Stream bits 32 to 34 are the top three bits of the last code (15).
  EXPECT_EQ(five[11], 15u >> 2);
  evc_CompactCue filled = compact({0.5f, -0.25f, 0.125f}, 6);
  filled.formatIdE = -3;
  filled.fermiCenterE = 0.75f;
  filled.fermiFactorE = 12.0f;
  Words words = packedOf(filled);
  EXPECT_EQ(words[1], 0x15010u);
  EXPECT_EQ(words[3], static_cast<uint32>(-3));
  // The Fermi centre is packed in steps of 1/65536: 0.75 * 65536 = 49152.
  EXPECT_EQ(words[4], 49152u);
  evc_CompactCue back;
  EXPECT_EQ(back.importArr(words.data(), static_cast<int32>(words.size())), static_cast<int32>(words.size()));
  EXPECT_EQ(back.formatIdE, -3);
  EXPECT_EQ(back.fermiCenterE, 0.75f);
  EXPECT_EQ(back.fermiFactorE, 12.0f);
  EXPECT_EQ(back.sizeE, 3);
  EXPECT_EQ(back.bitsE, 6);
  // The inverse norm, about 1.6e-5 here, only has to agree to within 1e-9, whereas the format,
  // centre and factor must come back exactly.
  EXPECT_NEAR(back.invNormE, filled.invNormE, 1e-9f);
  EXPECT_EQ(static_cast<uint16>(back.dataArrE[0]), static_cast<uint16>(filled.dataArrE[0]));
  // Three values of 6 bits take 18 bits, so the import must rebuild 18 / 16 + 1 = 2 units.
  EXPECT_EQ(back.dataArrE.size(), 2);
  // Packed and object comparison agree.
  EXPECT_EQ(evc_sim(words.data(), words.data()), back.sim(back));
  // A short buffer is refused, not overrun.
  EXPECT_EQ(errorOf([&] { filled.exportArr(words.data(), 10); }),
            err("int32 evc_CompactCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small (11 words "
                "needed, 10 given)"));
}

TEST_F(CompactCueTest, ImportRefusesDamagedArraysAndKeepsTheCue) {
  const std::string kSig = "int32 evc_CompactCue::importArr( const uint32* arrA, int32 arrSizeA ):\n";
  Words good = packedOf(compact({0.5f, -0.25f, 0.125f}, 6));
  // Makes the checksum valid again after a change: with word 9 counted as 0 the words are summed
  // modulo 2^32, and the complement goes into word 9. Without this, each altered header would stop
  // at the checksum error and the check it is meant for would not be reached.
  auto resum = [](Words wA) {
    wA[9] = 0;
    uint32 sum = 0;
    for (uint32 w : wA) sum += w;
    wA[9] = ~sum;
    return wA;
  };
  auto with = [&](size_t indexA, uint32 valueA) {
    Words w = good;
    w[indexA] = valueA;
    return resum(w);
  };
  struct Case {
    const char* name;
    Words words;
    int32 size;
    const char* text;
  };
  // The checksum case alters a data word without summing again. The short header is consistent in
  // itself but has 10 words, one fewer than the smallest cue. A size of 64 at 6 bits needs 12 data
  // words where one is present, and the huge size would overflow a 32-bit bit count.
  const Case cases[] = {
      {"length beyond the size", good, 10, "Corrupt data"},
      {"checksum", [&] { Words w = good; w[10] ^= 1; return w; }(), 11, "Checksum error"},
      {"zero length", Words(11, 0), 11, "Checksum error"},
      {"other class", with(1, 0x15007), 11, "Format Error (Different object associated)"},
      {"empty cue array", Words{16, 0x15007, 0, 0xFFFEAFE8}, 4, "Format Error (Different object associated)"},
      {"short header", [&] { Words w(good.begin(), good.begin() + 10); w[0] = 40; return resum(w); }(), 10,
       "Corrupt data"},
      {"export format", with(2, 1), 11, "Format Error (Unsupported export format number)"},
      {"bits 0", with(8, 0), 11, "Corrupt data"},
      {"bits 17", with(8, 17), 11, "Corrupt data"},
      {"negative size", with(7, 0xFFFFFFFF), 11, "Corrupt data"},
      {"data beyond the length", with(7, 64), 11, "Corrupt data"},
      {"huge size", with(7, 0x7FFFFFFF), 11, "Corrupt data"},
  };
  evc_CompactCue c = compact({1, 0}, 16);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(errorOf([&] { c.importArr(k.words.data(), k.size); }), err(kSig + k.text));
    EXPECT_EQ(c.sizeE, 2);
    EXPECT_EQ(c.bitsE, 16);
    // The packed comparison refuses the same headers without reading past.
    if (std::string(k.text) == "Corrupt data") {
      EXPECT_NE(errorOf([&] { evc_CompactCue::sim(k.words.data(), k.size, good.data(), 11, evc_SM_RAW_SIM); }),
                "(no error)");
    }
  }
}

// A stored width of 1 bit is taken by the packed forms and the stream
// reader alike: each value is its sign bit.
TEST_F(CompactCueTest, TakesOneBitValues) {
  Words one = packedOf(compact({0.5f, -0.25f, 0.125f}, 6));
  // Only the width word changes; the data and the inverse norm remain those of the 6-bit cue. Each
  // set bit therefore expands to -32768 times the old norm, about -0.516, not to a value of the
  // original cue.
  one[8] = 1;
  one[9] = 0;
  uint32 sum = 0;
  for (uint32 w : one) sum += w;
  one[9] = ~sum;
  evc_CompactCue c;
  EXPECT_EQ(errorOf([&] { c.importArr(one.data(), 11); }), "(no error)");
  EXPECT_EQ(c.bitsE, 1);
  EXPECT_EQ(c.sizeE, 3);
  EXPECT_EQ(errorOf([&] { evc_CompactCue::sim(one.data(), 11, one.data(), 11, evc_SM_RAW_SIM); }), "(no error)");
  // Stream bits 0 to 2, the low bits of the 6-bit code 31: set sign bits.
  evc_FloatCue expanded;
  c.floatCue(expanded);
  ASSERT_EQ(expanded.vecE.size(), 3);
  for (int32 k = 0; k < 3; ++k) EXPECT_EQ(expanded.vecE[k], -32768.0f * c.invNormE) << k;
  evc_CompactCue back;
  EXPECT_EQ(errorOf([&] { evc_test::readFrom(back, evc_test::formOf(c)); }), "(no error)");
  EXPECT_EQ(back.bitsE, 1);
  EXPECT_EQ(evc_test::formOf(back), evc_test::formOf(c));
}

// The stored size is read apart from its data: a form whose size the data
// does not hold expands to zeros only up to the most values a cue is made
// with, and a larger one is refused instead of sized (2147483647 values
// asked 8 GB).
TEST_F(CompactCueTest, ExpandsAShortStreamOnlyWithinTheCueLimit) {
  struct Row {
    int32 size;
    std::string error;
  };
  const Row kRows[] = {
      {4096, "(no error)"},
      {2147483647,
       err("void evc_CompactCue::floatCue( evc_FloatCue& cueA ) const:\ncue data shorter than size and bits require")},
  };
  for (const Row& row : kRows) {
    evc_CompactCue stored;
    // Only the size is set and the data array stays empty. Reading such a form back succeeds, so
    // the limit has to be enforced when the cue is expanded.
    stored.sizeE = row.size;
    evc_CompactCue c;
    ASSERT_EQ(errorOf([&] { evc_test::readFrom(c, evc_test::formOf(stored)); }), "(no error)") << row.size;
    evc_FloatCue expanded;
    EXPECT_EQ(errorOf([&] { c.floatCue(expanded); }), row.error) << row.size;
    if (row.error == "(no error)") {
      EXPECT_EQ(expanded.vecE.size(), row.size);
    }
  }
}

// 8192 values of -32768 correlate to 2^31, one past int32: equal cues read or
// imported at that size compared as opposite ones. Both comparisons of a
// cue with itself answer its whole correlation (s = 8192).
TEST_F(CompactCueTest, CorrelatesCuesPastTheCreateLimitWithoutWrapping) {
  evc_CompactCue c;
  c.sizeE = 8192;
  c.bitsE = 16;
  c.invNormE = 1.0f / 32768.0f;
  c.dataArrE.size(8193);
  // Each code is -32768, which the inverse norm turns into -1. One rounded product is 2^30 >> 12 =
  // 262144, and 8192 of them make 2^31. The last unit is the spare one and stays 0.
  for (int32 u = 0; u < c.dataArrE.size(); ++u) c.dataArrE[u] = static_cast<int16>(u < 8192 ? 0x8000 : 0);
  Words words = packedOf(c);
  const int32 n = static_cast<int32>(words.size());
  struct Row {
    const char* what;
    float sim;
    float expected;
  };
  const Row kRows[] = {
      {"rawSim", c.rawSim(c), 8192.0f},
      {"packed", evc_CompactCue::sim(words.data(), n, words.data(), n, evc_SM_RAW_SIM), 1.0f},
  };
  for (const Row& row : kRows) EXPECT_EQ(row.sim, row.expected) << row.what;
}

}  // namespace
