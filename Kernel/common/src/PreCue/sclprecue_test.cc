// The uncoded face-crop record: its binary frame (length, payload, byte sum
// tested before anything changes), its measured size and hash, the old
// unframed version, the text form and the pre-cue contract (family
// equality, class-checked assignment, no chrominance).
#include "Kernel/common/src/PreCue/sclprecue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/PreCue/cuejpv.h"
#include "Kernel/common/src/PreCue/jpvprecue.h"
#include "Kernel/common/src/PreCue/precuelib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

void fill(vpt_SclPreCue& cueA) {
  cueA.idE = -77;
  cueA.image.size(5, 3);
  for (int32 i = 0; i < 15; ++i) cueA.image.data[i] = static_cast<uint8>(i * 17);
  cueA.graph.numberOfNodes(3);
  for (int32 i = 0; i < 3; ++i) {
    cueA.graph.node(i).id = i;
    cueA.graph.node(i).position = ets_Float3DVec(1.5f * static_cast<float>(i), 2.25f, -0.5f);
  }
  cueA.updateBinarySizeAndHash();
}

void readFrom(const std::string& bytesA, vpt_SclPreCue& cueA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), esm_IO_DETECT);
  cueA.read(in);
}

std::string word(uint32 valueA) { return std::string(reinterpret_cast<const char*>(&valueA), 4); }

void expectSame(const vpt_SclPreCue& aA, const vpt_SclPreCue& bA) {
  EXPECT_EQ(aA.id(), bA.id());
  EXPECT_EQ(aA.binarySize(), bA.binarySize());
  EXPECT_EQ(aA.hash(), bA.hash());
  ASSERT_EQ(aA.width(), bA.width());
  ASSERT_EQ(aA.height(), bA.height());
  if (aA.image.size() > 0) {
    EXPECT_EQ(0, memcmp(aA.image.data, bA.image.data, static_cast<size_t>(aA.image.size())));
  }
  EXPECT_TRUE(aA.graph == bA.graph);
}

TEST(SclPreCue, BinaryFrameSizeAndHash) {
  vpt_init();
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled);
    vpt_SclPreCue cue;
    if (filled) {
      fill(cue);
    } else {
      cue.updateBinarySizeAndHash();
    }
    std::string bytes = formOf(cue, esm_IO_BINARY);
    ASSERT_GE(bytes.size(), 18u);
    int32 n;
    memcpy(&n, bytes.data() + 10, 4);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(n) + 18);
    EXPECT_EQ(word(101), bytes.substr(6, 4));
    // The payload ends with binary size and hash; the frame with the sum.
    std::string payload = bytes.substr(14, static_cast<size_t>(n));
    uint32 sum = 0;
    for (unsigned char c : payload) sum += c;
    EXPECT_EQ(word(sum), bytes.substr(bytes.size() - 4));
    EXPECT_EQ(word(static_cast<uint32>(cue.binarySize())), payload.substr(payload.size() - 8, 4));
    EXPECT_EQ(word(cue.hash()), payload.substr(payload.size() - 4));
    EXPECT_EQ(static_cast<int32>(bytes.size()), cue.binarySize());
    // The hash: byte i weighted by 2^(i mod 4), summed over the complete
    // binary form of io type 3 (the type in the tags' second bytes) as it
    // reads with binary size and hash both 0 (their words and the frame's
    // sum rewritten here).
    std::string measured = formOf(cue, esm_IO_OLD_BINARY1);
    ASSERT_EQ(bytes.size(), measured.size());
    measured.replace(14 + static_cast<size_t>(n) - 8, 8, std::string(8, '\0'));
    uint32 zeroSum = 0;
    for (size_t i = 14; i < 14 + static_cast<size_t>(n); ++i) zeroSum += static_cast<unsigned char>(measured[i]);
    measured.replace(measured.size() - 4, 4, word(zeroSum));
    uint32 hash = 0;
    for (size_t i = 0; i < measured.size(); ++i) hash += static_cast<uint32>(static_cast<unsigned char>(measured[i])) << (i % 4);
    EXPECT_EQ(hash, cue.hash());
    // Measured on the form with both values at 0, whatever they were.
    vpt_SclPreCue again(cue);
    again.updateBinarySizeAndHash();
    EXPECT_EQ(cue.binarySize(), again.binarySize());
    EXPECT_EQ(cue.hash(), again.hash());

    vpt_SclPreCue back;
    readFrom(bytes, back);
    expectSame(cue, back);
    std::string text = formOf(cue, esm_IO_ASCII);
    vpt_SclPreCue fromText;
    readFrom(text, fromText);
    expectSame(cue, fromText);
  }
}

TEST(SclPreCue, CorruptFramesLeaveTheRecordUnchanged) {
  vpt_init();
  vpt_SclPreCue cue;
  fill(cue);
  std::string bytes = formOf(cue, esm_IO_BINARY);
  vpt_SclPreCue target;
  target.idE = 5;
  const std::string signature = "ert_Error esm_InStream& vpt_SclPreCue::read( esm_InStream& inA ):\nchecksum test failed";
  // Every payload byte and every byte of the sum word.
  for (size_t i = 14; i < bytes.size(); ++i) {
    std::string changed = bytes;
    changed[i] = static_cast<char>(changed[i] ^ 0x21);
    EXPECT_EQ(signature, errorOf([&] { readFrom(changed, target); })) << i;
  }
  EXPECT_EQ(5, target.id());
  EXPECT_EQ(0, target.width());
  // Lengths that are negative or run past the stream are refused before
  // the buffer is sized for them.
  for (uint32 n : {0xffffffffu, 0x80000000u, static_cast<uint32>(bytes.size())}) {
    std::string changed = bytes.substr(0, 10) + word(n) + bytes.substr(14);
    EXPECT_NE(std::string::npos, errorOf([&] { readFrom(changed, target); }).find("parse error")) << n;
  }
  EXPECT_NE("(no error)", errorOf([&] { readFrom(bytes.substr(0, bytes.size() - 2), target); }));
  EXPECT_EQ(5, target.id());
}

TEST(SclPreCue, OldUnframedVersionAndTextOrder) {
  vpt_init();
  vpt_SclPreCue cue;
  fill(cue);
  std::string bytes = formOf(cue, esm_IO_BINARY);
  int32 n;
  memcpy(&n, bytes.data() + 10, 4);
  // Version 1.00: the same fields straight after the version, no frame.
  std::string old = bytes.substr(0, 6) + word(100) + bytes.substr(14, static_cast<size_t>(n));
  vpt_SclPreCue back;
  readFrom(old, back);
  expectSame(cue, back);

  std::string text = formOf(cue, esm_IO_ASCII);
  EXPECT_EQ(0u, text.find("vpt_SclPreCue 1.01\nid =    -77\nimage = "));
  EXPECT_NE(std::string::npos, text.find("\nbinary size = " + std::to_string(cue.binarySize()) + "\nhash =        " +
                                         std::to_string(cue.hash()) + "\n"));
  std::string swapped = text;
  size_t at = swapped.find("binary size =");
  swapped.replace(at, 13, "hash =       ");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(swapped, back); }));
}

TEST(SclPreCue, PreCueContract) {
  vpt_init();
  vpt_SclPreCue cue, other;
  fill(cue);
  EXPECT_TRUE(cue == other);
  EXPECT_TRUE(cue == static_cast<const ebs_Object&>(vpt_JpvPreCue()));  // any pre-cue
  EXPECT_FALSE(cue == static_cast<const ebs_Object&>(eim_ByteImage()));
  EXPECT_TRUE(cue.hasByteImage() && cue.hasGraph() && !cue.hasUVByteImage());
  eim_UVByteImage uv;
  EXPECT_EQ("ert_Error void eim_PreImage::getUVByteImage( eim_UVByteImage& imageA ) const:\nFunction is not "
            "available in vpt_SclPreCue",
            errorOf([&] { cue.getUVByteImage(uv); }));
  eim_SegmLCByteImage colour;
  cue.getSegmLCByteImage(colour);
  ASSERT_EQ(5, colour.width());
  EXPECT_EQ(0, memcmp(colour.luminance().data, cue.image.data, 15));
  egp_SpatialGraph graph;
  cue.getGraph(graph);
  EXPECT_TRUE(graph == cue.graph);

  vpt_Jpv codec;
  const std::string refusal = "ert_Error ebs_Object& vpt_SclPreCue::operator=( const ebs_Object& objectA ) : cannot "
                              "convert class 'vpt_Jpv&' into 'vpt_SclPreCue&'";
  EXPECT_EQ(refusal, errorOf([&] { other = static_cast<const ebs_Object&>(codec); }));
  cue = static_cast<const ebs_Object&>(cue);
  EXPECT_EQ(-77, cue.id());
  other = static_cast<const evc_PreCue&>(cue);
  expectSame(cue, other);
}

}  // namespace
