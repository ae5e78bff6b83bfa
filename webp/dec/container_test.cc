/*
 * Checks header parsing against files assembled in memory, so the expected sizes, offsets and
 * status codes follow from the bytes each test wrote. Helpers build a lossless stream or a raw
 * lossy header, and the writer functions wrap these in chunks and a RIFF container. Well-formed
 * inputs are checked for their features and for the places of image and alpha data, malformed ones
 * for the exact status. Several tests patch bytes by position, which relies on the 12-byte RIFF
 * header, the 8-byte chunk headers and the 18-byte VP8X chunk.
 */
#include "webp/dec/container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

using webp_testing::AnimChunk;
using webp_testing::AnmfChunk;
using webp_testing::Bytes;
using webp_testing::Chunk;
using webp_testing::ChunkWithSize;
using webp_testing::Riff;
using webp_testing::RiffWithSize;
using webp_testing::VP8XChunk;

// A lossless stream of w x h with the given alpha hint.
Bytes Lossless(int w, int h, bool alpha_hint = false) {
  // The hint is the only alpha information a bare stream carries, so the tests set it apart from
  // the container's alpha flag.
  webp_testing::VP8LEncodeOptions o;
  o.alpha_hint = alpha_hint;
  return webp_testing::EncodeVP8L(webp_testing::NoiseImage(w, h, 9), w, h, o);
}

// The 10-byte raw lossy key-frame header: frame tag, start code, sizes.
Bytes LossyHeader(int w, int h, bool show = true, int profile = 0, uint32_t partition = 1) {
  // Bit 0 stays clear, which marks a key frame; the profile starts at bit 1, the show bit is bit 4
  // and the partition size starts at bit 5. The defaults give 16 + 32 = 0x30.
  const uint32_t bits = 0u | (static_cast<uint32_t>(profile) << 1) | ((show ? 1u : 0u) << 4) |
                        (partition << 5);
  Bytes b;
  webp_testing::PutLE24(&b, bits);
  b.insert(b.end(), {0x9d, 0x01, 0x2a});
  webp_testing::PutLE16(&b, static_cast<uint32_t>(w) | 0x4000);  // a scale bit, dropped
  // Sizes have 14 bits, so w and h must not exceed 0x3fff; a larger value would run into the scale
  // bits.
  webp_testing::PutLE16(&b, static_cast<uint32_t>(h));
  // Zeros pad the ten header bytes to a 30-byte payload. The size matters: a first partition of 1
  // is below it, while the refusal case with partition 30 is not.
  b.resize(30, 0);
  return b;
}

// The first n bytes, used to cut a file in the middle of a header; n must not exceed b.size().
Bytes Prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

// The fields start at -1, a value no successful query is expected to give, so an output left
// unwritten shows up in the comparisons.
struct Features {
  VP8StatusCode status;
  int width = -1, height = -1, has_alpha = -1, has_animation = -1;
};

// Passes no header record, which makes this the feature query: an animation is then described with
// VP8_STATUS_OK instead of being refused.
Features Query(const Bytes& data) {
  Features f;
  f.status = WebPParseHeadersInternal(data.data(), data.size(), &f.width, &f.height,
                                      &f.has_alpha, &f.has_animation, nullptr);
  return f;
}

TEST(WebPContainerTest, FeaturesOfWellFormedFiles) {
  const Bytes lossless = Lossless(7, 5, true);
  Bytes alph = {0x00};
  // One leading byte and one byte for each of the 35 pixels, 36 in all.
  alph.resize(1 + 7 * 5, 0x80);
  webp_testing::ExtendedStill still;
  still.width = 7;
  still.height = 5;
  still.image = Lossless(7, 5, false);
  still.iccp = {1, 2, 3};  // odd: padded
  still.exif = {4, 5};
  still.xmp = {6};
  // Set against an image whose own hint is false, so that the two sources of alpha disagree.
  still.alpha_flag = true;
  webp_testing::ExtendedStill lossy_alpha;
  lossy_alpha.width = 33;
  lossy_alpha.height = 17;
  lossy_alpha.image_fourcc = "VP8 ";
  lossy_alpha.image = LossyHeader(33, 17);
  lossy_alpha.alph = alph;
  // The canvas is 100 x 80 but the only frame is 7 x 5, so the expected size shows that the VP8X
  // chunk was read and not the frame.
  const Bytes animated =
      Riff({VP8XChunk(webp_testing::kAnimationFlag | webp_testing::kAlphaFlag, 100, 80),
            AnimChunk(0xff000000u, 0),
            AnmfChunk(0, 0, 7, 5, 100, 0, 0, {Chunk("VP8L", Lossless(7, 5))})});
  struct Case {
    std::string name;
    Bytes data;
    int width, height, has_alpha, has_animation;
  } cases[] = {
      {"simple lossless", webp_testing::SimpleFile("VP8L", lossless), 7, 5, 1, 0},
      {"raw lossless", lossless, 7, 5, 1, 0},
      {"simple lossy", webp_testing::SimpleFile("VP8 ", LossyHeader(640, 480)), 640, 480, 0, 0},
      {"raw lossy", LossyHeader(3, 4), 3, 4, 0, 0},
      // The stream's alpha hint (0) wins over the VP8X alpha flag.
      {"extended lossless with metadata", webp_testing::ExtendedFile(still), 7, 5, 0, 0},
      {"extended lossy with ALPH", webp_testing::ExtendedFile(lossy_alpha), 33, 17, 1, 0},
      {"animation: canvas size and flags", animated, 100, 80, 1, 1},
      // An animation frame's payload: ALPH then VP8, no RIFF, no flags.
      {"ALPH before VP8 without RIFF", [&] {
         Bytes b = Chunk("ALPH", alph);
         webp_testing::Append(&b, Chunk("VP8 ", LossyHeader(7, 5)));
         return b;
       }(), 7, 5, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Features f = Query(c.data);
    // ASSERT leaves the test at the first bad status, since the features mean nothing after a
    // failure.
    ASSERT_EQ(f.status, VP8_STATUS_OK);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.has_alpha, c.has_alpha);
    EXPECT_EQ(f.has_animation, c.has_animation);
  }
  // The same animated bytes that passed the feature query are refused once a header record is
  // given.
  WebPHeaders headers = {};
  headers.data = animated.data();
  headers.data_size = animated.size();
  EXPECT_EQ(WebPParseHeaders(&headers), VP8_STATUS_UNSUPPORTED_FEATURE);
}

TEST(WebPContainerTest, HeaderRecordLocatesImageAndAlpha) {
  Bytes alph5 = {0, 1, 2, 3, 4};  // odd: one pad byte follows
  Bytes data = Chunk("ALPH", alph5);
  // 8 header bytes, 5 of payload and 1 of padding.
  EXPECT_EQ(data.size(), 14u);
  webp_testing::Append(&data, Chunk("VP8 ", LossyHeader(7, 5)));
  WebPHeaders headers = {};
  headers.data = data.data();
  headers.data_size = data.size();
  ASSERT_EQ(WebPParseHeaders(&headers), VP8_STATUS_OK);
  // The payload starts after the 8-byte chunk header, and the size checked next leaves out the pad
  // byte.
  EXPECT_EQ(headers.alpha_data, data.data() + 8);
  EXPECT_EQ(headers.alpha_data_size, 5u);
  EXPECT_EQ(headers.offset, 14u + 8u);  // the next chunk is read 14 bytes on
  EXPECT_EQ(headers.compressed_size, 30u);
  // Without a RIFF header the size is reported as 0.
  EXPECT_EQ(headers.riff_size, 0u);
  EXPECT_EQ(headers.is_lossless, 0);

  // Two ALPH chunks: the later one is kept.
  webp_testing::ExtendedStill s;
  s.width = 7;
  s.height = 5;
  s.image = Lossless(7, 5);
  s.iccp = {9};
  Bytes file = webp_testing::ExtendedFile(s);
  Bytes second_alph = Chunk("ALPH", {7, 7, 7});
  // Offset 30 is just past the RIFF header (12) and the VP8X chunk (8 + 10). The later chunk goes
  // in first; inserting the other at the same offset pushes it back, so the file order is {1, 1},
  // then {7, 7, 7}.
  file.insert(file.begin() + 12 + 18, second_alph.begin(), second_alph.end());
  Bytes first_alph = Chunk("ALPH", {1, 1});
  file.insert(file.begin() + 12 + 18, first_alph.begin(), first_alph.end());
  // The insertions made the file longer, so the RIFF size, which leaves out the first 8 bytes, is
  // written again. Patching two bytes is enough while the size stays below 65536.
  const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
  file[4] = static_cast<uint8_t>(riff);
  file[5] = static_cast<uint8_t>(riff >> 8);
  headers = {};
  // Taken after the last insertion, because inserting may move the vector's storage and leave
  // older pointers dangling.
  headers.data = file.data();
  headers.data_size = file.size();
  ASSERT_EQ(WebPParseHeaders(&headers), VP8_STATUS_OK);
  EXPECT_EQ(headers.alpha_data_size, 3u);
  EXPECT_EQ(headers.alpha_data[0], 7);
  EXPECT_EQ(headers.is_lossless, 1);
  EXPECT_EQ(headers.riff_size, riff);
  // The image chunk ends the file, but for its pad byte.
  EXPECT_LE(file.size() - (headers.offset + headers.compressed_size), 1u);
}

TEST(WebPContainerTest, Refusals) {
  const Bytes ll = Lossless(7, 5);
  Bytes riff11 = webp_testing::SimpleFile("VP8L", ll);
  // The smallest RIFF size accepted is 12: the WEBP tag (4) and one chunk header (8).
  riff11[4] = 11;
  riff11[5] = riff11[6] = riff11[7] = 0;
  Bytes not_webp = webp_testing::SimpleFile("VP8L", ll);
  // Byte 8 is the first letter of the WEBP tag.
  not_webp[8] = 'X';
  Bytes vp8x12 = Riff({ChunkWithSize("VP8X", 12, Bytes(12, 0)), Chunk("VP8L", ll)});
  // 65536 x 65536 is exactly 2^32, which is MAX_IMAGE_AREA, so the limit itself is already
  // refused.
  const Bytes huge_canvas = Riff({VP8XChunk(0, 65536, 65536), Chunk("VP8L", ll)});
  // 65536 x 65535 is 65536 below the limit; the refusal comes from the mismatch with the 7 x 5
  // image.
  const Bytes big_canvas = Riff({VP8XChunk(0, 65536, 65535), Chunk("VP8L", ll)});
  Bytes vp8x_no_riff = VP8XChunk(0, 7, 5);
  webp_testing::Append(&vp8x_no_riff, Chunk("VP8L", ll));
  Bytes past_riff = Riff({VP8XChunk(0, 7, 5), Chunk("ICCP", Bytes(40, 0)), Chunk("VP8L", ll)});
  // The declared size of 52 covers the tag, the VP8X chunk and 30 more bytes, but the ICCP chunk
  // takes 8 + 40 and ends at 70.
  past_riff[4] = static_cast<uint8_t>(4 + 18 + 30);  // the ICCP chunk alone ends past it
  past_riff[5] = 0;
  Bytes image_past_riff = webp_testing::SimpleFile("VP8L", ll);
  // Two less, not one: a pad byte after an odd payload could absorb a difference of one.
  image_past_riff[4] = static_cast<uint8_t>(image_past_riff[4] - 2);  // chunk > riff - 12
  Bytes image_past_input = webp_testing::SimpleFile("VP8L", ll);
  image_past_input.resize(image_past_input.size() - 6);  // declared longer than present: fine
  // 0xFFFFFFF7 is one more than MAX_CHUNK_PAYLOAD, which is 0xFFFFFFFF - 8 - 1 = 0xFFFFFFF6.
  const Bytes max_payload = RiffWithSize(0xFFFFFFF7u, {Chunk("VP8L", ll)});
  Bytes optional_huge = Riff({VP8XChunk(0, 7, 5), ChunkWithSize("ICCP", 0xFFFFFFF7u, {}), Chunk("VP8L", ll)});
  // Cut lengths in the table count from the start of the file. The first payload begins at 20, so
  // 25 leaves 5 of the 10 VP8X or lossy header bytes, and 24 leaves 4 bytes of the lossless
  // header. A cut at 40 keeps the ICCP header at 30 and 2 of its 40 bytes.
  struct Case {
    std::string name;
    Bytes data;
    VP8StatusCode expected;
  } cases[] = {
      {"RIFF size 11", riff11, VP8_STATUS_BITSTREAM_ERROR},
      {"RIFF size above the maximum", max_payload, VP8_STATUS_BITSTREAM_ERROR},
      {"not WEBP", not_webp, VP8_STATUS_BITSTREAM_ERROR},
      {"RIFF header alone", RiffWithSize(12, {}), VP8_STATUS_NOT_ENOUGH_DATA},
      {"fewer than 12 bytes", Bytes(11, 0), VP8_STATUS_NOT_ENOUGH_DATA},
      {"VP8X payload 12", vp8x12, VP8_STATUS_BITSTREAM_ERROR},
      {"VP8X cut", Prefix(Riff({VP8XChunk(0, 7, 5)}), 25),
       VP8_STATUS_NOT_ENOUGH_DATA},
      {"canvas 65536 x 65536", huge_canvas, VP8_STATUS_BITSTREAM_ERROR},
      {"canvas 65536 x 65535 passes the area test but not the size test", big_canvas,
       VP8_STATUS_BITSTREAM_ERROR},
      {"VP8X without RIFF", vp8x_no_riff, VP8_STATUS_BITSTREAM_ERROR},
      {"optional chunks past the RIFF size", past_riff, VP8_STATUS_BITSTREAM_ERROR},
      {"optional chunk size above the maximum", optional_huge, VP8_STATUS_BITSTREAM_ERROR},
      {"optional chunk cut",
       Prefix(Riff({VP8XChunk(0, 7, 5), Chunk("ICCP", Bytes(40, 0)), Chunk("VP8L", ll)}), 40),
       VP8_STATUS_NOT_ENOUGH_DATA},
      {"VP8X and nothing else", Riff({VP8XChunk(0, 7, 5)}), VP8_STATUS_NOT_ENOUGH_DATA},
      {"image chunk past RIFF size - 12", image_past_riff, VP8_STATUS_BITSTREAM_ERROR},
      {"image chunk longer than the input", image_past_input, VP8_STATUS_OK},
      {"canvas 100 x 100 around 100 x 99",
       Riff({VP8XChunk(0, 100, 100), Chunk("VP8 ", LossyHeader(100, 99))}),
       VP8_STATUS_BITSTREAM_ERROR},
      {"lossy frame not shown", webp_testing::SimpleFile("VP8 ", LossyHeader(8, 8, false)),
       VP8_STATUS_BITSTREAM_ERROR},
      {"lossy profile 4", LossyHeader(8, 8, true, 4), VP8_STATUS_BITSTREAM_ERROR},
      {"lossy partition not below chunk", LossyHeader(8, 8, true, 0, 30), VP8_STATUS_BITSTREAM_ERROR},
      {"lossy header cut", Prefix(webp_testing::SimpleFile("VP8 ", LossyHeader(8, 8)), 25),
       VP8_STATUS_NOT_ENOUGH_DATA},
      {"lossless header cut", Prefix(webp_testing::SimpleFile("VP8L", ll), 24),
       VP8_STATUS_NOT_ENOUGH_DATA},
      // The header is read from the chunk's own bytes, not from the next one.
      {"lossy chunk shorter than its header, a chunk after it",
       Riff({Chunk("VP8 ", Prefix(LossyHeader(8, 8), 7)), Chunk("EXIF", Bytes(16, 0))}),
       VP8_STATUS_BITSTREAM_ERROR},
      {"lossless chunk shorter than its header, a chunk after it",
       Riff({Chunk("VP8L", Prefix(ll, 4)), Chunk("\x10UNK", Bytes(16, 0))}),
       VP8_STATUS_BITSTREAM_ERROR},
      {"lossless signature in a VP8L chunk broken",
       [&] {
         Bytes b = webp_testing::SimpleFile("VP8L", ll);
         // Byte 20 is the first of the VP8L payload, the signature 0x2f; one changed bit must be
         // enough for a refusal.
         b[20] = 0x2e;
         return b;
       }(),
       VP8_STATUS_BITSTREAM_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Query(c.data).status, c.expected);
    // The record path must give the same status as the query. This holds for the whole table
    // because it contains no animation.
    WebPHeaders headers = {};
    headers.data = c.data.data();
    headers.data_size = c.data.size();
    EXPECT_EQ(WebPParseHeaders(&headers), c.expected);
  }
  // Null data counts as missing input even with a nonzero size, and all outputs may be null at
  // once.
  EXPECT_EQ(WebPParseHeadersInternal(nullptr, 100, nullptr, nullptr, nullptr, nullptr, nullptr),
            VP8_STATUS_NOT_ENOUGH_DATA);
}

TEST(WebPContainerTest, LossyKeyFrameHeader) {
  const Bytes h = LossyHeader(0x3fff, 5);
  int w = 0, ht = 0;
  ASSERT_EQ(VP8GetInfo(h.data(), h.size(), h.size(), &w, &ht), 1);
  EXPECT_EQ(w, 0x3fff);  // the scale bits are dropped
  EXPECT_EQ(ht, 5);
  // Nine bytes are one short of the header, although the chunk size given is large enough.
  EXPECT_EQ(VP8GetInfo(h.data(), 9, h.size(), &w, &ht), 0);
  Bytes inter = h;
  // Setting bit 0 turns the tag into that of an inter frame, which VP8GetInfo refuses.
  inter[0] |= 1;
  EXPECT_EQ(VP8GetInfo(inter.data(), inter.size(), inter.size(), nullptr, nullptr), 0);
  // The start code follows the 3-byte frame tag; all three of its bytes must be present, and the
  // tag itself must not match.
  EXPECT_EQ(VP8CheckSignature(h.data() + 3, 3), 1);
  EXPECT_EQ(VP8CheckSignature(h.data() + 3, 2), 0);
  EXPECT_EQ(VP8CheckSignature(h.data(), 3), 0);
}

}  // namespace
