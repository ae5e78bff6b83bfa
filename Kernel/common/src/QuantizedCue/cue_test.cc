// The quantised cue: packing, the packed template word for word (the
// worked example), export and import with every refusal leaving the cue as
// it was, and the text and binary stored forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::cueOf;
using vqc_test::errorOf;
using vqc_test::exported;

class QuantizedCue : public vqc_test::QuantizedCueTest {};

const char kImportSig[] = "int32 vqc_Cue::importArr( const uint32* arrA, int32 arrSizeA ):\n";

vqc_Cue workedExample() {
  vqc_Cue cue = cueOf(4, {1, 2, 15});
  cue.formatIdE = 7;
  return cue;
}

uint32 sumOf(const std::vector<uint32>& wordsA) {
  uint32 sum = 0;
  for (uint32 w : wordsA) sum += w;
  return sum;
}

TEST_F(QuantizedCue, WorkedExampleExportsWordForWord) {
  const std::vector<uint32> expected = {48, 0x00423002, 0, 7, 3, 4, 8, 0x3F800000, 0, 1, 0xC03DC095, 0x00000F21};
  EXPECT_EQ(expected, exported(workedExample()));
  // Exactly the needed words succeed; one fewer fails without touching them.
  std::vector<uint32> words(11, 0xAAAAAAAAu);
  EXPECT_EQ("int32 vqc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\ninsufficient external cue-memory "
            "allocated\n48 bytes required\n44 bytes allocated\n",
            errorOf([&] { workedExample().exportArr(words.data(), 11); }));
  EXPECT_EQ(std::vector<uint32>(11, 0xAAAAAAAAu), words);
}

TEST_F(QuantizedCue, ExportImportRestoresEveryBit) {
  vqc_Cue cue = cueOf(3, {7, 0, 5, 1, 2, 3, 4, 6, 7, 7, 1, 2});
  cue.formatIdE = -3;
  cue.invNormE = 0.1234567f;
  cue.imageStampE = 0xDEADBEEFu;
  std::vector<uint32> words = exported(cue);
  EXPECT_EQ(0xFFFFFFFFu, sumOf(words));
  EXPECT_EQ(2u, words[9]);
  words.push_back(0x12345678u);  // longer arrays: only word 0's count is read
  vqc_Cue back;
  EXPECT_EQ(13, back.importArr(words.data(), static_cast<int32>(words.size())));
  EXPECT_EQ(exported(cue), exported(back));
  EXPECT_EQ(0, std::memcmp(&cue.invNormE, &back.invNormE, sizeof(float)));
  // Cues whose size, bits and pack size disagree with their words, as the
  // stored forms take them, read back too.
  const struct {
    int32 size, bits, pack;
  } fields[] = {{20, 4, 8}, {9, 4, 8}, {3, 0, 8}, {3, 4, 7}, {INT32_MIN, 4, 8}};
  for (const auto& f : fields) {
    vqc_Cue odd = cueOf(4, {1, 2, 15});
    odd.sizeE = f.size;
    odd.bitsE = f.bits;
    odd.packSizeE = f.pack;
    const std::vector<uint32> oddWords = exported(odd);
    vqc_Cue oddBack;
    EXPECT_EQ("(no error)", errorOf([&] { oddBack.importArr(oddWords.data(), static_cast<int32>(oddWords.size())); }))
        << f.size << " " << f.bits << " " << f.pack;
    EXPECT_EQ(oddWords, exported(oddBack)) << f.size << " " << f.bits << " " << f.pack;
  }
  // An empty cue is the 11-word header alone.
  vqc_Cue empty;
  const std::vector<uint32> header = exported(empty);
  ASSERT_EQ(11u, header.size());
  EXPECT_EQ(44u, header[0]);
  EXPECT_EQ(0, back.importArr(header.data(), 11) - 11);
  EXPECT_EQ(0, back.dataE.size());
}

TEST_F(QuantizedCue, CorruptTemplatesAreRefusedBeforeAnyFieldChanges) {
  const std::vector<uint32> good = exported(workedExample());
  // Each variant gets its checksum repaired unless the case is about it.
  auto variant = [&](int wordA, uint32 valueA, bool fixSumA, size_t keepA = 12) {
    std::vector<uint32> words = good;
    words[static_cast<size_t>(wordA)] = valueA;
    words.resize(keepA);
    if (fixSumA) {
      words[10] = 0;
      words[10] = ~sumOf(words);
    }
    return words;
  };
  const struct {
    const char* what;
    std::vector<uint32> words;
    int32 arrSize;
    const char* reason;
  } cases[] = {
      {"checksum", variant(11, 0x00000F22, false), 12, "Checksum error"},
      {"class", variant(1, 0x00423003, true), 12, "Format Error (Different object associated)"},
      {"export format", variant(2, 1, true), 12, "Format Error (Unsupported export format number)"},
      {"word 0 beyond the array", variant(0, 52, true), 12, "Corrupt data"},
      {"word 0 of 45 bytes: 11 words", variant(0, 45, true, 11), 11, "Corrupt data"},
      {"word 9 inconsistent", variant(9, 2, true), 12, "Corrupt data"},
      {"no words", {0}, 1, "Checksum error"},
      {"array size 0", good, 0, "Corrupt data"},
  };
  for (const auto& c : cases) {
    vqc_Cue cue = cueOf(2, {3, 1});
    cue.imageStampE = 9;
    const std::vector<uint32> before = exported(cue);
    EXPECT_EQ(std::string(kImportSig) + c.reason, errorOf([&] { cue.importArr(c.words.data(), c.arrSize); }))
        << c.what;
    EXPECT_EQ(before, exported(cue)) << c.what;
  }
}

TEST_F(QuantizedCue, SizeKeepsTheBufferAndZeroesTheWords) {
  vqc_Cue cue = cueOf(4, std::vector<uint32>(20, 9));
  ASSERT_EQ(3, cue.dataE.size());
  const int32* buffer = cue.dataE.data;
  cue.size(9);
  EXPECT_EQ(9, cue.sizeE);
  ASSERT_EQ(2, cue.dataE.size());
  EXPECT_EQ(buffer, cue.dataE.data);
  EXPECT_EQ(0, cue.dataE[0] | cue.dataE[1]);
}

// Counts at the end of their types: refused with the operation's error
// rather than divided by zero or multiplied past int32.
TEST_F(QuantizedCue, CountsAtTheEndOfTheirTypesAreRefused) {
  const struct {
    int32 packSize, size;
  } sizes[] = {{0, 5}, {-1, INT32_MIN}};
  for (const auto& c : sizes) {
    vqc_Cue cue = cueOf(4, {1, 2, 15});
    cue.packSizeE = c.packSize;
    EXPECT_EQ("ert_RangeError void vqc_Cue::size( int32 sizeA ):\npack size " + std::to_string(c.packSize) +
                  " is below 1",
              errorOf([&] { cue.size(c.size); }))
        << c.packSize;
    EXPECT_EQ(3, cue.sizeE);
    EXPECT_EQ(0xF21, cue.dataE[0]);
  }
  const struct {
    int32 arrSize;
    const char* allocated;
  } exports[] = {{INT32_MIN, "-8589934592"}, {-536870913, "-2147483652"}};
  for (const auto& c : exports) {
    uint32 word = 0xAAAAAAAAu;
    EXPECT_EQ(std::string("int32 vqc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\ninsufficient external "
                          "cue-memory allocated\n48 bytes required\n") +
                  c.allocated + " bytes allocated\n",
              errorOf([&] { workedExample().exportArr(&word, c.arrSize); }))
        << c.arrSize;
    EXPECT_EQ(0xAAAAAAAAu, word);
  }
}

TEST_F(QuantizedCue, StoredForms) {
  vqc_Cue cue = workedExample();
  cue.invNormE = 0.123456789f;
  cue.imageStampE = 4000000000u;
  EXPECT_EQ("vqc_Cue 1.00\nsize =      3\nbits =      4\npack size = 8\ndata =      ebs_IntArr size = 1 ( 3873 )\n"
            "format id = 7\ninv norm =  0.123457\nimage stamp = 4000000000\n",
            vqc_test::formOf(cue));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vqc_Cue back;
    vqc_test::readFrom(vqc_test::formOf(cue, type), back);
    EXPECT_EQ(exported(back)[4], 3u);
    EXPECT_EQ(back.imageStampE, 4000000000u);
    EXPECT_EQ(type == esm_IO_BINARY ? cue.invNormE : 0.123457f, back.invNormE);
  }
  // The stamp also reads as hexadecimal.
  vqc_Cue hex;
  vqc_test::readFrom("vqc_Cue 1.00\nsize = 0\nbits = 0\npack size = 0\ndata = ebs_IntArr size = 0 ( )\n"
                     "format id = 0\ninv norm = 1\nimage stamp = 0xDeadBeef\n",
                     hex);
  EXPECT_EQ(0xDEADBEEFu, hex.imageStampE);
}

}  // namespace
