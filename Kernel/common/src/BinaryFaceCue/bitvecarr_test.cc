// The bit-vector-array template: its packed layout (fixed-point words,
// saturation, checksum), its similarity against the packed relator's (equal
// within the quantisation), the relator's header checks in their order, and
// the counts taken as stored, refused where they would read past. python
// struct checks the packed bytes (crosscheck_test.py).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcuerelator.h"
#include "Kernel/common/src/BinaryFaceCue/testing/bitvecarr_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"

namespace {

using vfh_test::bitVecArr;
using vfh_test::errorOf;

class BitVecArr : public vfh_test::BinaryFaceCueTest {};

std::vector<uint32> packed(const vfh_BitVecArrCue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  EXPECT_EQ(static_cast<int32>(words.size()), cueA.exportArr(words.data(), static_cast<int32>(words.size())));
  return words;
}

TEST_F(BitVecArr, PackedLayout) {
  const vfh_BitVecArrCue cue = bitVecArr(3, 100, 4, 1);
  const std::vector<uint32> words = packed(cue);
  ASSERT_EQ(24u, words.size());
  EXPECT_EQ(96u, words[0]);
  EXPECT_EQ(0x41501du, words[1]);
  EXPECT_EQ(0x4000u, words[6]);
  EXPECT_EQ(0x140000u, words[7]);
  EXPECT_EQ(0x20000000u, words[8]);
  EXPECT_EQ(0x10000000u, words[9]);
  EXPECT_EQ(0u, words[10]);
  EXPECT_EQ(0xF0000000u, packed(bitVecArr(4, 100, 4, 1))[11]);  // -0.25
  uint32 sum = 0;
  for (uint32 w : words) sum += w;
  EXPECT_EQ(0xFFFFFFFFu, sum);
  std::vector<uint32> room(23, 5u);
  EXPECT_EQ("int32 vfh_BitVecArrCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\narrSizeA < exportArrSize()",
            errorOf([&] { cue.exportArr(room.data(), 23); }));
  EXPECT_EQ(std::vector<uint32>(23, 5u), room);
  // Fixed-point words saturate; NaN packs as 0.
  vfh_BitVecArrCue extreme = cue;
  extreme.wgtArrE[0] = 3.0f;
  extreme.wgtArrE[1] = std::numeric_limits<float>::quiet_NaN();
  extreme.wgtArrE[2] = -5.0f;
  extreme.fermiCenterE = -1.0f;
  extreme.fermiFactorE = 1e9f;
  const std::vector<uint32> x = packed(extreme);
  EXPECT_EQ(0x7FFFFFFFu, x[8]);
  EXPECT_EQ(0u, x[9]);
  EXPECT_EQ(0x80000000u, x[10]);
  EXPECT_EQ(0u, x[6]);
  EXPECT_EQ(0xFFFFFFFFu, x[7]);
}

TEST_F(BitVecArr, PackedSimilarityMatchesTheCue) {
  const vfh_BitVecArrCueRelator relator;
  const vfh_BitVecArrCue a = bitVecArr(5, 100, 4, 1);
  for (uint32 seed : {1u, 2u, 3u}) {
    const vfh_BitVecArrCue b = bitVecArr(5, 100, 4, seed);
    const std::vector<uint32> pa = packed(a);
    const std::vector<uint32> pb = packed(b);
    const float unpacked = a.sim(b);
    EXPECT_NEAR(unpacked, relator.sim(pa.data(), static_cast<int32>(pa.size()), pb.data(), static_cast<int32>(pb.size())),
                1e-5f)
        << seed;
    EXPECT_EQ(unpacked, relator.sim(a, b));
  }
  // With itself every bit agrees: the weights' sum less the center, scaled.
  EXPECT_EQ(evc_fermi((0.5f + 0.25f + 0.0f + -0.25f + -0.5f - 0.25f) * 20.0f), a.sim(a));
  // Three vectors against five of the same blocks compare three; the other
  // way round the second cue lacks data.
  const vfh_BitVecArrCue three = bitVecArr(3, 100, 4, 1);
  EXPECT_EQ(evc_fermi((0.5f + 0.25f + 0.0f - 0.25f) * 20.0f), three.sim(a));
  // Weights near the float maximum: their sum (6e38) lies beyond the range,
  // but its distance to the center, times the factor, is 0 (it was NaN and
  // the lowest similarity) or 3.
  vfh_BitVecArrCue heavy = bitVecArr(2, 100, 4, 1);
  heavy.wgtArrE[0] = 3e38f;
  heavy.wgtArrE[1] = 3e38f;
  heavy.fermiFactorE = 0.0f;
  EXPECT_EQ(0.5f, heavy.sim(heavy));
  heavy.fermiCenterE = 3e38f;
  heavy.fermiFactorE = 1e-38f;
  EXPECT_NEAR(evc_fermi(3.0f), heavy.sim(heavy), 1e-6f);
  const std::string sig = "float vfh_BitVecArrCue::sim( const evc_Cue& cueA ) const:\n";
  EXPECT_EQ(sig + " cueL.dataE is inconsistent", errorOf([&] { a.sim(three); }));
  EXPECT_EQ(sig + " sub size of both cues differ", errorOf([&] { a.sim(bitVecArr(5, 64, 4, 1)); }));
  EXPECT_EQ(sig + " block size of both cues differ", errorOf([&] { a.sim(bitVecArr(5, 100, 5, 1)); }));
  EXPECT_EQ(sig + "size32 > blockSize", errorOf([&] { bitVecArr(2, 100, 3, 1).sim(bitVecArr(2, 100, 3, 1)); }));
  EXPECT_EQ(sig + " sub size 0 is not positive", errorOf([&] { bitVecArr(2, 0, 3, 1).sim(bitVecArr(2, 0, 3, 1)); }));
  EXPECT_EQ(sig + " cueA (vfh_BitCue) must be vfh_BitVecArrCue", errorOf([&] { a.sim(vfh_BitCue()); }));
  // The shared bit similarity: 10 of 40 bits differ.
  const uint32 v1[2] = {0x3FFu, 0};
  const uint32 v2[2] = {0, 0};
  EXPECT_EQ(0.75f, vfh_bitVecSim(v1, v2, 40));
  EXPECT_NE("(no error)", errorOf([&] { vfh_bitVecSim(v1, v2, 0); }));
  EXPECT_EQ(0.5f, evc_fermi(0.0f));
  EXPECT_EQ(0.00001f, evc_fermi(-10.01f));
}

TEST_F(BitVecArr, RelatorChecksInOrder) {
  const vfh_BitVecArrCueRelator relator;
  const std::vector<uint32> base = packed(bitVecArr(3, 100, 4, 1));
  auto changed = [&](int32 wordA, uint32 valueA) {
    std::vector<uint32> w(base);
    w[static_cast<size_t>(wordA)] = valueA;
    return w;
  };
  const std::vector<uint32> four = packed(bitVecArr(4, 100, 4, 1));
  const struct {
    std::vector<uint32> first;
    int32 firstSize;
    std::vector<uint32> second;
    std::string error;
  } cases[] = {
      {base, 1, base, "inconsistent cue data"},
      {base, 24, four, "cues have different size"},
      {changed(1, 0x415014), 24, base, "cues have incorrect class id"},
      {base, 24, changed(1, 0x415014), "cues have different class ids"},
      {base, 7, base, "inconsistent cue data"},
      {base, 24, changed(2, 1), "cues have different format ids"},
      {changed(3, 4), 24, changed(3, 4), "inconsistent cue data"},
      {base, 24, changed(7, 0), "cues have different fermi factor values"},
      {changed(5, 3), 24, changed(5, 3), "size32 > blockSize"},
      {changed(4, 0), 24, changed(4, 0), "inconsistent cue data"},
      {changed(5, 0x7FFFFFFF), 24, changed(5, 0x7FFFFFFF), "inconsistent cue data"},
      {base, 24, base, "(no error)"},
      // Word 0 bounds nothing read: 23 words hold everything but the
      // checksum, which is not read; a wrong byte length matching in both
      // and a negative count (no vector) compare as well.
      {base, 23, base, "(no error)"},
      {changed(0, 0), 24, changed(0, 0), "(no error)"},
      {changed(3, 0xFFFFFFFFu), 24, changed(3, 0xFFFFFFFFu), "(no error)"},
  };
  const std::string sig =
      "float vfh_BitVecArrCueRelator::sim( const uint32* arr1A, int32 size1A, const uint32* arr2A, int32 size2A ) "
      "const:\n";
  for (const auto& c : cases) {
    const std::string want = c.error == "(no error)" ? c.error : sig + c.error;
    EXPECT_EQ(want, errorOf([&] {
                relator.sim(c.first.data(), c.firstSize, c.second.data(), static_cast<int32>(c.second.size()));
              }))
        << c.error;
  }
}

TEST_F(BitVecArr, ConvertedFromARecognitionCue) {
  // Bit cues of the given bit and word counts, their words numbered on
  // from cue to cue; another class where the count is negative.
  struct Sub {
    int32 bits, words;
  };
  auto siv = [](std::vector<Sub> subsA, int32 weightsA) {
    vfr_SivCue cue;
    int32 next = 1;
    for (const Sub& sub : subsA) {
      if (sub.bits < 0) {
        cue.vecArrE.pushBack(vfr_SivCue());
        continue;
      }
      vfh_BitCue bits;
      bits.sizeE = sub.bits;
      bits.bitArrE.size(sub.words);
      for (int32 k = 0; k < sub.words; ++k) bits.bitArrE[k] = next++;
      cue.vecArrE.pushBack(bits);
    }
    cue.wgtArrE.size(weightsA);
    for (int32 i = 0; i < weightsA; ++i) cue.wgtArrE[i] = 0.5f + static_cast<float>(i);
    cue.fermiCenterE = 0.3f;
    cue.fermiFactorE = 7.0f;
    return cue;
  };
  vfh_BitVecArrCue converted;
  converted = static_cast<const ebs_Object&>(siv({{100, 4}, {100, 4}, {100, 4}}, 3));
  EXPECT_EQ(3, converted.sizeE);
  EXPECT_EQ(100, converted.subSizeE);
  EXPECT_EQ(4, converted.blockSizeE);
  ASSERT_EQ(12, converted.dataE.size());
  for (int32 i = 0; i < 12; ++i) EXPECT_EQ(i + 1, converted.dataE[i]) << i;
  ASSERT_EQ(3, converted.wgtArrE.size());
  EXPECT_EQ(2.5f, converted.wgtArrE[2]);
  EXPECT_EQ(0.3f, converted.fermiCenterE);
  EXPECT_EQ(7.0f, converted.fermiFactorE);

  const std::string sig = "ebs_Object& vfh_BitVecArrCue::operator=( const ebs_Object& objectA ):\nobjectA (vfr_SivCue) ";
  const struct {
    const char* name;
    vfr_SivCue source;
    std::string error;
  } cases[] = {
      {"no cues", siv({}, 0), "contains no cues"},
      {"a weight short", siv({{100, 4}, {100, 4}}, 1), "inconsistent weight array"},
      {"a weight too many", siv({{100, 4}}, 2), "inconsistent weight array"},
      {"another class", siv({{100, 4}, {-1, 0}}, 2), "contains unhandled cues (vfh_BitCue expected)"},
      // Every class is tested before the first size.
      {"another class after another size", siv({{100, 4}, {101, 4}, {-1, 0}}, 3),
       "contains unhandled cues (vfh_BitCue expected)"},
      {"100 and 101 bits", siv({{100, 4}, {100, 4}, {101, 4}}, 3), "sub-cues have no uniform size"},
      {"4 and 5 words", siv({{100, 4}, {100, 5}}, 2), "sub-cues have no uniform block size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vfh_BitVecArrCue target = bitVecArr(2, 64, 2, 1);
    const std::string before = vfh_test::formOf(target);
    EXPECT_EQ(sig + c.error, errorOf([&] { target = static_cast<const ebs_Object&>(c.source); }));
    EXPECT_EQ(before, vfh_test::formOf(target));
  }
  // 65537 references to one bit cue of 65536 words: 2^32 + 2^16 words in
  // all, which an int32 count cut to 65536 before the copy wrote past them
  // (outside the table, whose rows are copies: this one would clone 16 GB).
  vfr_SivCue shared;
  {
    vfh_BitCue wide;
    wide.sizeE = 65536 * 32;
    wide.bitArrE.size(65536);
    ebs_ObjectRef one;
    one.assign(wide);
    shared.vecArrE.size(65537);
    for (int32 i = 0; i < 65537; ++i) shared.vecArrE[i] = one.ptr();
    shared.wgtArrE.size(65537);
  }
  vfh_BitVecArrCue target = bitVecArr(2, 64, 2, 1);
  EXPECT_EQ(sig + "holds 4295032832 data words, more than an array holds",
            errorOf([&] { target = static_cast<const ebs_Object&>(shared); }));
  EXPECT_EQ(2, target.sizeE);
}

TEST_F(BitVecArr, ReadTakesTheCountsAsStored) {
  const vfh_BitVecArrCue cue = bitVecArr(3, 100, 4, 1);
  const std::string text = vfh_test::formOf(cue);
  const std::string simSig = "float vfh_BitVecArrCue::sim( const evc_Cue& cueA ) const:\n";
  const std::string exportSig = "int32 vfh_BitVecArrCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\n";
  // Counts the arrays do not cover are read as they stand (and written back
  // the same); sim and the export refuse them when they would read past.
  const struct {
    const char* from;
    const char* to;
    std::string simError;
    std::string exportError;
  } cases[] = {
      {"size =         3", "size =         4", simSig + " dataE is inconsistent", exportSig + "3 weights for 4 vectors"},
      {"block size =   4", "block size =   5", simSig + " dataE is inconsistent", "(no error)"},
      {"sub size =     100", "sub size =     -1", simSig + " sub size -1 is not positive", "(no error)"},
      // A negative count compares no vector; its export would write past
      // the words it counts.
      {"size =         3", "size =         -2", "(no error)",
       "int32 vfh_BitVecArrCue::exportArrSize() const:\nexport of 19 words is out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string changed = text;
    ASSERT_NE(std::string::npos, changed.find(c.from)) << text;
    changed.replace(changed.find(c.from), std::string(c.from).size(), c.to);
    vfh_BitVecArrCue read;
    esm_InMemStream in(changed.data(), static_cast<int64>(changed.size()), esm_IO_ASCII);
    EXPECT_EQ("(no error)", errorOf([&] { read.read(in); }));
    EXPECT_EQ(changed, vfh_test::formOf(read));
    EXPECT_EQ(c.simError, errorOf([&] { read.sim(read); }));
    EXPECT_EQ(c.exportError, errorOf([&] {
                std::vector<uint32> words(64);
                read.exportArr(words.data(), 64);
              }));
  }
  EXPECT_EQ("ebs_Object& vfh_BitVecArrCue::operator=( const ebs_Object& objectA ):\ncannot convert class 'vfh_BitCue&' "
            "into 'vfh_BitVecArrCue&'",
            errorOf([] { vfh_BitVecArrCue converted(vfh_BitCue{}); }));
}

}  // namespace
