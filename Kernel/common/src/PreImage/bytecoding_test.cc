// The run-length and Huffman byte codecs: the worked streams byte for byte,
// round trips, every reason of the decoders, declared lengths refused before
// allocation, and truncated or changed streams ending in an error of the
// codec's own (never a read outside, which ASan watches).
#include "Kernel/common/src/PreImage/bytecoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::byteArr;
using fa_test::byteVec;
using fa_test::errorOf;

const std::string kRlDecode = "ert_Error void vpi_rlDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\n";
const std::string kHuffmanDecode = "ert_Error void vpi_huffmanDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\n";

std::vector<uint8> repeated(uint8 valueA, int32 countA) { return std::vector<uint8>(countA, valueA); }

std::vector<uint8> allValues() {
  std::vector<uint8> out;
  for (int32 v = 0; v < 256; ++v) out.push_back(static_cast<uint8>(v));
  return out;
}

std::vector<uint8> randomBytes(std::mt19937& randomA, int32 sizeA, int32 rangeA) {
  std::vector<uint8> out;
  for (int32 i = 0; i < sizeA; ++i) out.push_back(static_cast<uint8>(randomA() % static_cast<uint32>(rangeA)));
  return out;
}

typedef void (*Codec)(const ebs_ByteArr&, ebs_ByteArr&);

TEST(ByteCoding, WorkedStreams) {
  struct Case {
    const char* name;
    Codec encode;
    std::vector<uint8> input;
    std::vector<uint8> expected;
  } cases[] = {
      {"rl empty", vpi_rlEncode, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"rl abc", vpi_rlEncode, {'a', 'b', 'c'}, {3, 0, 0, 0, 0, 0x61, 0x62, 0x63, 0x26, 1, 0, 0}},
      {"rl 300 x 41",
       vpi_rlEncode,
       repeated(0x41, 300),
       {0x2c, 1, 0, 0, 0, 0, 0xff, 0x41, 0, 0x2b, 0x41, 0x2c, 0x4c, 0, 0}},
      {"rl five 07", vpi_rlEncode, repeated(7, 5), {5, 0, 0, 0, 0, 0, 4, 7, 0x23, 0, 0, 0}},
      {"huffman five 07", vpi_huffmanEncode, repeated(7, 5), {5, 0, 0, 0, 0, 7}},
      {"huffman abc",
       vpi_huffmanEncode,
       {'a', 'b', 'c'},
       {3, 0, 0, 0, 2, 0x63, 1, 0x61, 0x62, 0x0d, 0x0d, 0x26, 1, 0, 0}},
      {"huffman empty", vpi_huffmanEncode, {}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ebs_ByteArr out;
    c.encode(byteArr(c.input), out);
    EXPECT_EQ(c.expected, byteVec(out));
  }
  // The escape value 0 occurs once: a three-byte run of one.
  std::vector<uint8> rl = byteVec(vpi_rlEncode(byteArr(allValues())));
  ASSERT_EQ(267u, rl.size());
  EXPECT_EQ((std::vector<uint8>{0, 0, 0, 0, 1, 2}), std::vector<uint8>(rl.begin() + 4, rl.begin() + 10));
  EXPECT_EQ(839, vpi_huffmanEncode(byteArr(allValues())).size());
}

TEST(ByteCoding, RoundTrips) {
  std::mt19937 random(7);
  std::vector<std::vector<uint8>> inputs = {{}, {0}, {255}, allValues(), repeated(9, 1000), repeated(0, 257)};
  inputs.push_back(randomBytes(random, 500, 256));
  inputs.push_back(randomBytes(random, 700, 3));
  std::vector<uint8> runs;
  for (int32 i = 0; i < 40; ++i) {
    std::vector<uint8> run = repeated(static_cast<uint8>(random() % 4), static_cast<int32>(1 + random() % 300));
    runs.insert(runs.end(), run.begin(), run.end());
  }
  inputs.push_back(runs);
  // Skewed counts give the longest codes: weights 1, 1, 2, 4, 8, ...
  std::vector<uint8> skewed = {0};
  for (int32 v = 1; v < 12; ++v) {
    std::vector<uint8> more = repeated(static_cast<uint8>(v), 1 << (v - 1));
    skewed.insert(skewed.end(), more.begin(), more.end());
  }
  inputs.push_back(skewed);
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    ebs_ByteArr input = byteArr(inputs[i]);
    EXPECT_EQ(inputs[i], byteVec(vpi_rlDecode(vpi_rlEncode(input))));
    EXPECT_EQ(inputs[i], byteVec(vpi_huffmanDecode(vpi_huffmanEncode(input))));
  }
}

// One array as both input and output: each operation gives what it gives
// into a second array. Each in a child, since reading the input after the
// output was resized ends the process under the sanitizers.
TEST(ByteCoding, InPlaceCodingKeepsItsInput) {
  std::mt19937 random(11);
  const std::vector<uint8> plain = randomBytes(random, 300, 5);
  struct Case {
    const char* name;
    void (*codec)(const ebs_ByteArr&, ebs_ByteArr&);
    std::vector<uint8> input;
  } cases[] = {
      {"rl encode", vpi_rlEncode, plain},
      {"rl decode", vpi_rlDecode, byteVec(vpi_rlEncode(byteArr(repeated(9, 1000))))},
      {"huffman encode", vpi_huffmanEncode, plain},
      {"huffman decode", vpi_huffmanDecode, byteVec(vpi_huffmanEncode(byteArr(plain)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ebs_ByteArr expected;
    c.codec(byteArr(c.input), expected);
    EXPECT_EXIT(
        {
          ebs_ByteArr both = byteArr(c.input);
          c.codec(both, both);
          exit(byteVec(both) == byteVec(expected) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(ByteCoding, DecoderReasons) {
  const std::string rlCorrupt = kRlDecode + "decoding error (input maybe corrupt)";
  const std::string rlChecksum = kRlDecode + "checksum error";
  const std::string hHeader = kHuffmanDecode + "invalid header";
  const std::string hParse = kHuffmanDecode + "parse error";
  const std::string hChecksum = kHuffmanDecode + "checksum error";
  std::vector<uint8> abcRl = {3, 0, 0, 0, 0, 0x61, 0x62, 0x63, 0x26, 1, 0, 0};
  std::vector<uint8> abcHuffman = {3, 0, 0, 0, 2, 0x63, 1, 0x61, 0x62, 0x0d, 0x0d, 0x26, 1, 0, 0};
  struct Case {
    const char* name;
    Codec decode;
    std::vector<uint8> input;
    std::string expected;
  } cases[] = {
      // The last run one byte longer than the declared 3.
      {"rl run past length", vpi_rlDecode, {3, 0, 0, 0, 0, 0, 3, 0x41, 0x04, 1, 0, 0}, rlCorrupt},
      {"rl literal changed", vpi_rlDecode, {3, 0, 0, 0, 0, 0x61, 0x62, 0x64, 0x26, 1, 0, 0}, rlChecksum},
      {"rl negative length", vpi_rlDecode, {0, 0, 0, 0x80, 0, 0, 0, 0, 0}, rlCorrupt},
      // Refused before a 2 GiB allocation: 15 bytes describe 1280 at most.
      {"rl length beyond codes", vpi_rlDecode, {0xff, 0xff, 0xff, 0x7f, 0, 0, 0xff, 1, 0, 0xff, 1, 0, 0xff, 1, 0,
                                                0xff, 1, 0, 0, 0}, rlCorrupt},
      {"rl codes cut", vpi_rlDecode, {3, 0, 0, 0, 0, 0x61, 0x62}, rlCorrupt},
      {"rl run cut", vpi_rlDecode, {5, 0, 0, 0, 0, 0, 4}, rlCorrupt},
      {"rl checksum cut", vpi_rlDecode, {3, 0, 0, 0, 0, 0x61, 0x62, 0x63, 0x26, 1, 0}, rlChecksum},
      {"rl header cut", vpi_rlDecode, {0, 0, 0, 0}, rlCorrupt},
      {"huffman five bytes", vpi_huffmanDecode, {3, 0, 0, 0, 0}, hHeader},
      {"huffman four bytes, not empty", vpi_huffmanDecode, {1, 0, 0, 0}, hHeader},
      {"huffman nothing", vpi_huffmanDecode, {}, hHeader},
      {"huffman table cut", vpi_huffmanDecode, {3, 0, 0, 0, 2, 0x63, 1}, hHeader},
      {"huffman flags cut", vpi_huffmanDecode, {3, 0, 0, 0, 2, 0x63, 1, 0x61, 0x62}, hParse},
      {"huffman codes cut", vpi_huffmanDecode, {0x20, 0, 0, 0, 2, 0x63, 1, 0x61, 0x62, 0x0d, 0x0d}, hParse},
      {"huffman checksum cut", vpi_huffmanDecode, {3, 0, 0, 0, 2, 0x63, 1, 0x61, 0x62, 0x0d, 0x0d, 0x26, 1, 0},
       hChecksum},
      {"huffman checksum wrong", vpi_huffmanDecode, {3, 0, 0, 0, 2, 0x63, 1, 0x61, 0x62, 0x0d, 0x0d, 0x27, 1, 0, 0},
       hChecksum},
      // Table node 2 does not exist when K = 2.
      {"huffman reference beyond table", vpi_huffmanDecode, {3, 0, 0, 0, 2, 0x63, 2, 0x61, 0x62, 0x0d, 0x0d, 0, 0,
                                                             0, 0}, hParse},
      // A node referring to itself: bits run out, no endless walk.
      {"huffman cycle", vpi_huffmanDecode, {3, 0, 0, 0, 1, 0, 0, 0, 0xff, 0, 0, 0, 0}, hParse},
      {"huffman negative length", vpi_huffmanDecode, {0, 0, 0, 0x80, 2, 0x63, 1, 0x61, 0x62, 0x0d, 0x0d}, hHeader},
      {"huffman length beyond codes", vpi_huffmanDecode, {0xff, 0xff, 0xff, 0x7f, 2, 0x63, 1, 0x61, 0x62, 0x0d, 0x0d,
                                                          0, 0, 0, 0}, hParse},
      {"huffman one value beyond cap", vpi_huffmanDecode, {1, 0, 0, 1, 0, 7}, hHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ebs_ByteArr out;
    EXPECT_EQ(c.expected, errorOf([&] { c.decode(byteArr(c.input), out); }));
  }
  // The accepted edge forms: the encoder's 4-byte empty array, a zero length
  // in a longer stream, and a one-value stream at the cap.
  EXPECT_EQ(0, vpi_huffmanDecode(byteArr({0, 0, 0, 0})).size());
  EXPECT_EQ(0, vpi_huffmanDecode(byteArr({0, 0, 0, 0, 5, 1})).size());
  EXPECT_EQ(0x41, vpi_huffmanDecode(byteArr({0, 0, 0, 1, 0, 0x41}))[vpi_kHuffmanMaxRepeat - 1]);
  // The encoder agrees: one value at the cap codes to that stream, one more
  // is refused (no stream that does not decode), a second value beyond the
  // cap codes and decodes.
  std::vector<uint8> atCap = repeated(0x41, vpi_kHuffmanMaxRepeat);
  EXPECT_EQ((std::vector<uint8>{0, 0, 0, 1, 0, 0x41}), byteVec(vpi_huffmanEncode(byteArr(atCap))));
  atCap.push_back(0x41);
  ebs_ByteArr out;
  EXPECT_EQ("ert_Error void vpi_huffmanEncode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\nencoding error",
            errorOf([&] { vpi_huffmanEncode(byteArr(atCap), out); }));
  atCap.back() = 0x42;
  EXPECT_EQ(atCap, byteVec(vpi_huffmanDecode(vpi_huffmanEncode(byteArr(atCap)))));
  EXPECT_EQ(abcRl, byteVec(vpi_rlEncode(vpi_rlDecode(byteArr(abcRl)))));
  EXPECT_EQ(abcHuffman, byteVec(vpi_huffmanEncode(vpi_huffmanDecode(byteArr(abcHuffman)))));
}

// Every cut and a few changes at every position of valid streams: an error
// with one of the decoder's reasons or another valid array, nothing else.
TEST(ByteCoding, DamagedStreamsEndInTheirReasons) {
  std::mt19937 random(11);
  std::vector<uint8> text = randomBytes(random, 60, 5);
  std::vector<uint8> withRuns = repeated(3, 40);
  withRuns.insert(withRuns.end(), text.begin(), text.end());
  struct Codec2 {
    Codec encode;
    Codec decode;
    std::string prefix;
    std::vector<std::string> reasons;
  } codecs[] = {
      {vpi_rlEncode, vpi_rlDecode, kRlDecode, {"decoding error (input maybe corrupt)", "checksum error"}},
      {vpi_huffmanEncode, vpi_huffmanDecode, kHuffmanDecode, {"invalid header", "parse error", "checksum error"}},
  };
  for (const Codec2& codec : codecs) {
    for (const std::vector<uint8>& input : {text, withRuns, allValues()}) {
      std::vector<uint8> stream = byteVec([&] {
        ebs_ByteArr out;
        codec.encode(byteArr(input), out);
        return out;
      }());
      std::vector<std::vector<uint8>> damaged;
      for (size_t cut = 0; cut < stream.size(); ++cut) damaged.emplace_back(stream.begin(), stream.begin() + cut);
      for (size_t i = 0; i < stream.size(); ++i) {
        for (uint8 mask : {0x01, 0x80, 0xff}) {
          damaged.push_back(stream);
          damaged.back()[i] ^= mask;
        }
      }
      for (const std::vector<uint8>& bytes : damaged) {
        ebs_ByteArr out;
        std::string error = errorOf([&] { codec.decode(byteArr(bytes), out); });
        if (error == "(no error)") continue;
        bool known = false;
        for (const std::string& reason : codec.reasons) known = known || error == codec.prefix + reason;
        EXPECT_TRUE(known) << error;
      }
    }
  }
}

}  // namespace
