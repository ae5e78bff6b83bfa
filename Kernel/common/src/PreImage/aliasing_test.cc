// Operations whose argument is part of their target: a byte codec whose
// input views its output's own block, a plane decoded from a stream that
// lies in the image's own pixels, a checked payload read from a stream over
// the payload's own bytes, a transform in place, an array's own binary form.
// Each must give what it gives for a copy of the argument. Unmended, the
// output's sizing freed the input (ASan ends such a row, so each runs in a
// child) or the first bytes written overwrote input still to be read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/PreImage/blocktransform.h"
#include "Kernel/common/src/PreImage/bytecoding.h"
#include "Kernel/common/src/PreImage/checkedform.h"
#include "Kernel/common/src/PreImage/jpv.h"
#include "Kernel/common/src/PreImage/preimagelib.h"

namespace {

using fa_test::byteArr;
using fa_test::byteVec;

class PreImageAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vpi_init(); }
};

typedef void (*Codec)(const ebs_ByteArr&, ebs_ByteArr&);

// Runs and repeats: 300 bytes that both codecs shorten and lengthen.
std::vector<uint8> sample() {
  std::vector<uint8> bytes;
  for (int32 i = 0; i < 300; ++i) bytes.push_back(static_cast<uint8>(i < 120 ? 7 : (i * 37) % 11));
  return bytes;
}

// codecA( view, out ) with the view holding inA at byte offsetA of out's
// block, which has roomA bytes (fitted, so that any other size takes a new
// block, when fitA): the same bytes as codecA on a copy of inA.
bool codesAViewOfItsOutput(Codec codecA, const std::vector<uint8>& inA, int32 offsetA, int32 roomA, bool fitA) {
  ebs_ByteArr expected;
  codecA(byteArr(inA), expected);
  ebs_ByteArr out;
  out.size(roomA);
  std::memcpy(out.data + offsetA, inA.data(), inA.size());
  out.fitMemory = fitA;
  ebs_ByteArr view;
  view.data = out.data + offsetA;
  view.sizeE = view.allocatedSize = static_cast<int32>(inA.size());
  view.ownData = false;
  codecA(view, out);
  return byteVec(out) == byteVec(expected);
}

TEST_F(PreImageAliasing, ByteCodecsGivenAViewOfTheirOutput) {
  const std::vector<uint8> plain = sample();
  const std::vector<uint8> rl = byteVec(vpi_rlEncode(byteArr(plain)));
  const std::vector<uint8> huffman = byteVec(vpi_huffmanEncode(byteArr(plain)));
  struct Codecs {
    const char* name;
    Codec codec;
    const std::vector<uint8>* input;
  } codecs[] = {
      {"run-length encode", vpi_rlEncode, &plain},
      {"run-length decode", vpi_rlDecode, &rl},
      {"Huffman encode", vpi_huffmanEncode, &plain},
      {"Huffman decode", vpi_huffmanDecode, &huffman},
  };
  std::vector<fa_test::ChildRow> rows;
  for (const Codecs& c : codecs) {
    const Codec codec = c.codec;
    const std::vector<uint8>* input = c.input;
    const int32 n = static_cast<int32>(input->size());
    rows.push_back({c.name, [codec, input, n] {
                      // A fitted block that the output's size replaces, and a
                      // roomy one kept, with the input at its start and at its
                      // end.
                      return codesAViewOfItsOutput(codec, *input, 0, n, true) &&
                             codesAViewOfItsOutput(codec, *input, 0, 4 * n + 2048, false) &&
                             codesAViewOfItsOutput(codec, *input, 3 * n + 2048, 4 * n + 2048, false);
                    }});
  }
  fa_test::expectEachHoldsInChild(rows);
}

// A 24 x 16 plane decoded from its stream laid in the image's own block:
// the image as a copy of the stream decodes it.
bool decodesAPlaneFromItsOwnBlock(bool fitA) {
  eim_ByteImage face(24, 16);
  for (int32 i = 0; i < face.width() * face.height(); ++i) face.data[i] = static_cast<uint8>((i * 7) % 200 + 20);
  vpi_Jpv codec;
  ebs_ByteArr stream;
  codec.encodePlane(face, stream);
  eim_ByteImage expected;
  codec.decodePlane(stream, expected);
  eim_ByteImage image;
  // A block of room for the stream (fitted: the plane's size takes a new
  // one), or of room for both (kept: the pixels overwrite the stream).
  const int32 room = fitA ? stream.size() : stream.size() + 24 * 16;
  image.size(room, 1);
  image.fitMemory(fitA);
  std::memcpy(image.data, stream.data, static_cast<size_t>(stream.size()));
  ebs_ByteArr view;
  view.data = image.data;
  view.sizeE = view.allocatedSize = stream.size();
  view.ownData = false;
  codec.decodePlane(view, image);
  return image.width() == 24 && image.height() == 16 &&
         std::memcmp(image.data, expected.data, static_cast<size_t>(24 * 16)) == 0;
}

// A payload read by the checked-payload reader from a memory stream over
// the payload's own bytes: the bytes the stream held.
bool readsAPayloadFromItsOwnBlock(bool fitA) {
  const std::vector<uint8> bytes = sample();
  esm_OutMemStream written(esm_IO_OLD_BINARY1);
  vpi_writeCheckedPayload(written, [&](esm_OutStream& outA) { outA._write(bytes.data(), 1, bytes.size()); });
  const int32 n = static_cast<int32>(written.size());
  ebs_ByteArr payload;
  payload.size(fitA ? n : n + 64);
  std::memcpy(payload.data, written.data(), static_cast<size_t>(n));
  payload.fitMemory = fitA;
  esm_InMemStream in(payload.data, n, esm_IO_OLD_BINARY1);
  vpi_readCheckedPayload(in, payload, "test");
  return byteVec(payload) == bytes;
}

TEST_F(PreImageAliasing, PlanesAndPayloadsReadFromTheirOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"plane decoded from a stream in its fitted block", [] { return decodesAPlaneFromItsOwnBlock(true); }},
      {"plane decoded from a stream in its roomy block", [] { return decodesAPlaneFromItsOwnBlock(false); }},
      {"payload read from its fitted block", [] { return readsAPayloadFromItsOwnBlock(true); }},
      {"payload read from its roomy block", [] { return readsAPayloadFromItsOwnBlock(false); }},
  });
}

// Sound: the block transforms in place, and a byte array taking its own
// binary form.
TEST_F(PreImageAliasing, TransformsInPlaceAndOwnForms) {
  int32 block[64], copy[64], expected[64];
  for (int32 i = 0; i < 64; ++i) block[i] = (i * 29) % 255 - 128;
  std::memcpy(copy, block, sizeof(block));
  struct Row {
    const char* name;
    void (*transform)(const int32*, int32*);
    int32 count;
  } rows[] = {{"8-point", vpt_dct8, 8}, {"inverse 8-point", vpt_idct8, 8}, {"8 x 8", vpt_dct8x8, 64},
              {"inverse 8 x 8", vpt_idct8x8, 64}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::memcpy(block, copy, sizeof(block));
    row.transform(copy, expected);
    row.transform(block, block);
    EXPECT_EQ(0, std::memcmp(block, expected, sizeof(int32) * static_cast<size_t>(row.count)));
  }
  ebs_ByteArr bytes = byteArr(sample());
  ebs_ByteArr form;
  vpi_binaryForm(bytes, form);
  vpi_binaryForm(bytes, bytes);
  EXPECT_EQ(byteVec(form), byteVec(bytes));
}

}  // namespace
