// The demuxer over files from the test-side writers: simple and extended
// still images, animations with mixed lossy and lossless frames, the
// refusal table, chunk lookup, and frame payloads that decode.
#include "webp/demux/demux.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "webp/dec/webp_dec.h"
#include "webp/testing/riff_writer.h"
#include "webp/testing/vp8_writer.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

using namespace webp_testing;

// The brightness rises by 3 per column from 40 + shade, over flat chroma, so each shade gives a
// different picture. The largest use, width 20 with shade 50, peaks at 90 + 19 * 3 = 147 and stays
// clear of the cast's wrap. The result has no chunk header; callers wrap it with Chunk or
// SimpleFile.
Bytes Lossy(int w, int h, int shade = 0) {
  // Chroma planes are half size rounded up, so a 13x7 image gets 7x4 samples. v takes its length
  // from u, so u has to be declared first.
  std::vector<uint8_t> y(w * h), u(((w + 1) / 2) * ((h + 1) / 2), 90), v(u.size(), 170);
  for (int i = 0; i < w * h; ++i) y[i] = static_cast<uint8_t>(40 + shade + (i % w) * 3);
  return EncodeVP8(y.data(), w, u.data(), v.data(), (w + 1) / 2, w, h, 20);
}

// The tests rely on this stream announcing alpha: a simple file made from it must report flags
// 0x10, and the animation's second frame must report has_alpha 1.
Bytes LosslessPhoto(int w, int h, uint32_t seed) {
  return EncodeVP8L(PhotoLikeImage(w, h, seed, true), w, h, VP8LEncodeOptions());
}

// The caller owns the returned demuxer and frees it with WebPDemuxDelete; null means the file was
// refused. The bool becomes allow_partial 0 or 1, so the default is the strict parse that rejects
// input shorter than its RIFF size.
WebPDemuxer* Demux(const Bytes& file, bool partial = false, WebPDemuxState* state = nullptr) {
  const WebPData data = {file.data(), static_cast<uint32_t>(file.size())};
  return WebPDemuxInternal(&data, partial, state, WEBP_DEMUX_ABI_VERSION);
}

// A refused file passes null to WebPDemuxDelete, so the tests also need that call to tolerate
// null.
bool Accepted(const Bytes& file) {
  WebPDemuxer* const dmux = Demux(file);
  WebPDemuxDelete(dmux);
  return dmux != nullptr;
}

// An animation of three frames: lossy with alpha, lossless, lossy; offsets,
// durations, dispose and blend bits differ per frame.
Bytes ThreeFrameAnimation(std::vector<Bytes>* frame_images = nullptr) {
  // Each image's size must equal the width and height given to its AnmfChunk below, and the third
  // fills the whole 20x16 canvas.
  const Bytes f1 = Lossy(10, 8, 0);
  const Bytes f2 = LosslessPhoto(6, 4, 3);
  const Bytes f3 = Lossy(20, 16, 50);
  // A zero ALPH header byte means uncompressed, unfiltered alpha, so the 80 bytes that follow are
  // the alpha values themselves in row order. The last is 79 * 3 = 237, so none wraps, and the
  // decode test can compute each one from its position.
  Bytes alph = {0x00};
  for (int i = 0; i < 10 * 8; ++i) alph.push_back(static_cast<uint8_t>(i * 3));
  // Handing back the bare images lets a test decode each one separately and compare it with the
  // frame's payload.
  if (frame_images != nullptr) *frame_images = {f1, f2, f3};
  // ANMF stores offsets halved, so they have to be even, as in 4, 2. The last three numbers before
  // the chunk list are duration, dispose and blend; the decode test's table repeats them and must
  // change along with them.
  return Riff({VP8XChunk(kAnimationFlag | kAlphaFlag, 20, 16), AnimChunk(0x11223344, 5),
               AnmfChunk(0, 0, 10, 8, 100, 0, 0, {Chunk("ALPH", alph), Chunk("VP8 ", f1)}),
               AnmfChunk(4, 2, 6, 4, 200, 1, 0, {Chunk("VP8L", f2)}),
               AnmfChunk(0, 0, 20, 16, 300, 0, 1, {Chunk("VP8 ", f3)})});
}

// Without a VP8X or ANIM chunk the canvas comes from the image itself, and the other answers are
// defaults: one loop, a white opaque background and no flags. The odd 13x7 size would expose
// rounding.
TEST(DemuxTest, SimpleLossyFile) {
  const Bytes file = SimpleFile("VP8 ", Lossy(13, 7));
  WebPDemuxer* const dmux = Demux(file);
  ASSERT_NE(dmux, nullptr);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_CANVAS_WIDTH), 13u);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_CANVAS_HEIGHT), 7u);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_FRAME_COUNT), 1u);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_LOOP_COUNT), 1u);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_BACKGROUND_COLOR), 0xFFFFFFFFu);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_FORMAT_FLAGS), 0u);
  // 6 is one past the last key. The enum has a fixed int32_t base, so the cast is well defined and
  // the call tests the answer for an unknown key.
  EXPECT_EQ(WebPDemuxGetI(dmux, static_cast<WebPFormatFeature>(6)), 0u);
  WebPIterator it;
  ASSERT_TRUE(WebPDemuxGetFrame(dmux, 1, &it));
  EXPECT_EQ(it.num_fragments, 1);
  // 12 skips "RIFF", the size field and "WEBP". The fragment therefore starts at the image's chunk
  // header, not at its bitstream, and runs to the end of the file.
  EXPECT_EQ(it.fragment.bytes, file.data() + 12);
  EXPECT_EQ(it.fragment.size, file.size() - 12);
  EXPECT_FALSE(WebPDemuxNextFrame(&it));
  WebPDemuxReleaseIterator(&it);
  WebPDemuxDelete(dmux);

  // A simple lossless file with the alpha hint: format flags 0x10.
  WebPDemuxer* const lossless = Demux(SimpleFile("VP8L", LosslessPhoto(5, 5, 1)));
  ASSERT_NE(lossless, nullptr);
  EXPECT_EQ(WebPDemuxGetI(lossless, WEBP_FF_FORMAT_FLAGS), 0x10u);
  WebPDemuxDelete(lossless);
}

TEST(DemuxTest, AnimationFramesDecodeOntoTheCanvas) {
  std::vector<Bytes> images;
  const Bytes file = ThreeFrameAnimation(&images);
  WebPDemuxer* const dmux = Demux(file);
  ASSERT_NE(dmux, nullptr);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_FRAME_COUNT), 3u);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_LOOP_COUNT), 5u);
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_BACKGROUND_COLOR), 0x11223344u);

  // Rows are in frame order, with the values given to AnmfChunk plus has_alpha. That is 1 for the
  // frame with an ALPH chunk and for the lossless one, and 0 for the last, plain lossy frame.
  const struct {
    int x, y, w, h, duration, dispose, blend, has_alpha;
  } expected[] = {{0, 0, 10, 8, 100, 0, 0, 1}, {4, 2, 6, 4, 200, 1, 0, 1}, {0, 0, 20, 16, 300, 0, 1, 0}};
  std::vector<uint8_t> canvas(20 * 16 * 4, 0);
  WebPIterator it;
  ASSERT_TRUE(WebPDemuxGetFrame(dmux, 1, &it));
  int n = 0;
  // GetFrame has already selected frame 1, so the body runs before the first step to the next
  // frame.
  do {
    SCOPED_TRACE("frame " + std::to_string(it.frame_num));
    // Stops the test before expected[n] and images[n] are read out of range, should the iterator
    // yield more than three frames.
    ASSERT_LT(n, 3);
    const auto& e = expected[n];
    EXPECT_EQ(it.frame_num, n + 1);
    EXPECT_EQ(it.num_frames, 3);
    EXPECT_EQ(it.x_offset, e.x);
    EXPECT_EQ(it.y_offset, e.y);
    EXPECT_EQ(it.width, e.w);
    EXPECT_EQ(it.height, e.h);
    EXPECT_EQ(it.duration, e.duration);
    EXPECT_EQ(it.dispose_method, e.dispose);
    EXPECT_EQ(it.blend_method, e.blend);
    EXPECT_EQ(it.has_alpha, e.has_alpha);
    EXPECT_EQ(it.complete, 1);
    // As the image resources do: each fragment straight into the canvas.
    for (int k = 1; k <= it.num_fragments; ++k) {
      ASSERT_TRUE(WebPDemuxSelectFragment(&it, k));
      WebPDecoderConfig config;
      ASSERT_TRUE(WebPInitDecoderConfig(&config));
      config.output.colorspace = MODE_BGRA;
      config.output.is_external_memory = 1;
      // The frame's top-left pixel in the canvas. For frame 2 at 4, 2 that is byte (2 * 20 + 4) *
      // 4 = 176, which leaves 1280 - 176 = 1104 bytes as the size. The stride has to be the
      // canvas's 80 bytes, not the frame's, so that rows land under each other.
      config.output.u.RGBA.rgba = canvas.data() + (it.y_offset * 20 + it.x_offset) * 4;
      config.output.u.RGBA.stride = 20 * 4;
      config.output.u.RGBA.size = canvas.size() - (it.y_offset * 20 + it.x_offset) * 4;
      // The fragment goes to the decoder as it is, starting with an ALPH, VP8 or VP8L chunk header
      // and with no RIFF header around it.
      ASSERT_EQ(WebPDecode(it.fragment.bytes, it.fragment.size, &config), VP8_STATUS_OK);
      // The payload decodes like the frame's image alone.
      WebPDecoderConfig alone;
      ASSERT_TRUE(WebPInitDecoderConfig(&alone));
      // No external memory is set here, so the decoder allocates this buffer and it has to be
      // freed below; the first config writes into the canvas, which the vector owns.
      alone.output.colorspace = MODE_BGRA;
      // Index 1 is the lossless frame. The rebuilt file has no ALPH chunk, so frame 1 comes out
      // opaque here.
      const Bytes image_file = SimpleFile(n == 1 ? "VP8L" : "VP8 ", images[n]);
      ASSERT_EQ(WebPDecode(image_file.data(), image_file.size(), &alone), VP8_STATUS_OK);
      for (int j = 0; j < it.height; ++j) {
        for (int i = 0; i < it.width; ++i) {
          const uint8_t* got = &canvas[((it.y_offset + j) * 20 + it.x_offset + i) * 4];
          const uint8_t* want = &alone.output.u.RGBA.rgba[j * alone.output.u.RGBA.stride + 4 * i];
          // Compares blue, green and red but not alpha, which differs for the frame with an ALPH
          // chunk. Frames overlap on the canvas, so the check has to run before the next frame is
          // decoded over this one.
          ASSERT_EQ(0, std::memcmp(got, want, 3)) << i << "," << j;
          if (n == 0) {
            // Repeats the formula used to build the ALPH data: at column 3, row 2 the value is (2
            // * 10 + 3) * 3 = 69.
            ASSERT_EQ(got[3], static_cast<uint8_t>((j * 10 + i) * 3)) << "ALPH alpha";
          }
        }
      }
      WebPFreeDecBuffer(&alone.output);
    }
    ++n;
  } while (WebPDemuxNextFrame(&it));
  EXPECT_EQ(n, 3);
  ASSERT_TRUE(WebPDemuxGetFrame(dmux, 0, &it));
  EXPECT_EQ(it.frame_num, 3) << "frame 0 is the last";
  EXPECT_TRUE(WebPDemuxPrevFrame(&it));
  EXPECT_EQ(it.frame_num, 2);
  // One past the frame count is refused; just 0 is treated specially, as the last frame.
  EXPECT_FALSE(WebPDemuxGetFrame(dmux, 4, &it));
  WebPDemuxDelete(dmux);
}

// The payload must include the alpha chunk's header and pad byte, so that the image chunk follows
// where a chunk reader expects it. Five bytes are too few for 8x8 raw alpha, yet the file is
// accepted: alpha data is not checked at this stage.
TEST(DemuxTest, FramePayloadSpansAlphaThroughImage) {
  const Bytes vp8 = Lossy(8, 8);
  const Bytes alph = {0, 1, 2, 3, 4};  // payload 5, padded to 6
  const Bytes file = Riff({VP8XChunk(kAnimationFlag | kAlphaFlag, 8, 8), AnimChunk(0, 0),
                           AnmfChunk(0, 0, 8, 8, 1, 0, 0, {Chunk("ALPH", alph), Chunk("VP8 ", vp8)})});
  WebPDemuxer* const dmux = Demux(file);
  ASSERT_NE(dmux, nullptr);
  WebPIterator it;
  ASSERT_TRUE(WebPDemuxGetFrame(dmux, 1, &it));
  // 14 is the 8-byte ALPH header, 5 bytes of payload and 1 of padding.
  EXPECT_EQ(it.fragment.size, 14 + Chunk("VP8 ", vp8).size());
  EXPECT_EQ(0, std::memcmp(it.fragment.bytes, "ALPH", 4));
  WebPDemuxDelete(dmux);
}

TEST(DemuxTest, RefusalTable) {
  const Bytes vp8 = Lossy(8, 8);
  const Bytes vp8l = LosslessPhoto(8, 8, 2);
  // One header byte and 64 raw alpha values, the full amount for 8x8, so a refusal below is not
  // due to short alpha data.
  const Bytes alph = Bytes(1 + 64, 0);
  const Bytes good_anim = ThreeFrameAnimation();
  Bytes bad_riff_size = SimpleFile("VP8 ", vp8);
  // Bytes 4 to 7 hold the RIFF size, lowest byte first. A size of 7 cannot cover the "WEBP" tag
  // and even one chunk header.
  bad_riff_size[4] = 7;
  bad_riff_size[5] = bad_riff_size[6] = bad_riff_size[7] = 0;
  Bytes too_long_riff = SimpleFile("VP8 ", vp8);
  // The header now claims two bytes more than the input has. Just the low byte is raised, so the
  // size grows as long as that byte is below 254.
  too_long_riff[4] += 2;
  Bytes fragments_flag = Riff({VP8XChunk(kFragmentsFlag, 8, 8), Chunk("VP8 ", vp8)});

  // Several refusals sit beside an accepted neighbour that differs in one respect, which pins the
  // exact limit: a frame at x 2 and 8 wide ends at 10, so it is refused on a canvas 9 wide and
  // accepted on one 10 wide.
  const struct {
    const char* name;
    Bytes file;
    bool accepted;
  } cases[] = {
      {"19 bytes", Bytes(good_anim.begin(), good_anim.begin() + 19), false},
      {"RIFF size 7", bad_riff_size, false},
      {"RIFF size beyond the input", too_long_riff, false},
      {"not RIFF", [&] { Bytes b = good_anim; b[0] = 'X'; return b; }(), false},
      {"first chunk ALPH", Riff({Chunk("ALPH", alph), Chunk("VP8 ", vp8)}), false},
      {"animation flag with a top-level VP8", Riff({VP8XChunk(kAnimationFlag, 8, 8), Chunk("VP8 ", vp8)}), false},
      {"ANMF before ANIM", Riff({VP8XChunk(kAnimationFlag, 8, 8), AnmfChunk(0, 0, 8, 8, 1, 0, 0, {Chunk("VP8 ", vp8)})}), false},
      {"frame beyond the canvas", Riff({VP8XChunk(kAnimationFlag, 9, 8), AnimChunk(0, 0), AnmfChunk(2, 0, 8, 8, 1, 0, 0, {Chunk("VP8 ", vp8)})}), false},
      {"frame at the canvas edge", Riff({VP8XChunk(kAnimationFlag, 10, 8), AnimChunk(0, 0), AnmfChunk(2, 0, 8, 8, 1, 0, 0, {Chunk("VP8 ", vp8)})}), true},
      {"still size differs from the canvas", Riff({VP8XChunk(0, 9, 8), Chunk("VP8 ", vp8)}), false},
      {"still extended image", Riff({VP8XChunk(0, 8, 8), Chunk("VP8 ", vp8)}), true},
      {"ALPH after the image, alpha flag", Riff({VP8XChunk(kAlphaFlag, 8, 8), Chunk("VP8 ", vp8), Chunk("ALPH", alph)}), false},
      {"ALPH after the image, simple file", Riff({Chunk("VP8 ", vp8), Chunk("ALPH", alph)}), true},
      {"VP8L after ALPH", Riff({VP8XChunk(kAlphaFlag, 8, 8), Chunk("ALPH", alph), Chunk("VP8L", vp8l)}), false},
      {"fragments flag", fragments_flag, false},
      {"FRGM chunk is only stored", Riff({VP8XChunk(0, 8, 8), Chunk("FRGM", {1, 2}), Chunk("VP8 ", vp8)}), true},
      {"second VP8X", Riff({VP8XChunk(0, 8, 8), VP8XChunk(0, 8, 8), Chunk("VP8 ", vp8)}), false},
      {"VP8X without image", Riff({VP8XChunk(0, 8, 8), Chunk("ICCP", {1, 2})}), false},
      {"ANIM payload 4", Riff({VP8XChunk(kAnimationFlag, 8, 8), Chunk("ANIM", {0, 0, 0, 0})}), false},
      {"canvas 65536 x 65536", Riff({VP8XChunk(kAnimationFlag, 65536, 65536), AnimChunk(0, 0)}), false},
      {"second image chunk in a simple file", Riff({Chunk("VP8 ", vp8), Chunk("VP8 ", vp8)}), true},
      // A frame's chunks lie within its ANMF chunk.
      {"ANMF of its header only, the image after it",
       [&] {
         // The empty list leaves the frame header alone in the ANMF chunk. The image appended next
         // is its sibling in the file and must not be taken as the frame's.
         Bytes anmf = AnmfChunk(0, 0, 8, 8, 1, 0, 0, {});
         Append(&anmf, Chunk("VP8 ", vp8));
         return Riff({VP8XChunk(kAnimationFlag, 8, 8), AnimChunk(0, 0), anmf});
       }(),
       false},
      {"image chunk running past its ANMF",
       [&] {
         Bytes anmf = AnmfChunk(0, 0, 8, 8, 1, 0, 0, {Chunk("VP8 ", vp8)});
         // 16 is the ANMF frame header and 8 the image's chunk header, 34 in all, which fits in
         // the low size byte. The image's remaining bytes are still in the file, so it overruns
         // its ANMF chunk but not the input.
         const uint32_t short_size = 16 + 8 + 10;  // the image's first 10 bytes
         anmf[4] = short_size & 0xff;
         anmf[5] = anmf[6] = anmf[7] = 0;
         return Riff({VP8XChunk(kAnimationFlag, 8, 8), AnimChunk(0, 0), anmf});
       }(),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the trace names
    // the row.
    EXPECT_EQ(Accepted(c.file), c.accepted);
  }
  EXPECT_EQ(WebPDemuxInternal(nullptr, 0, nullptr, WEBP_DEMUX_ABI_VERSION), nullptr);
  const WebPData data = {good_anim.data(), static_cast<uint32_t>(good_anim.size())};
  // The data is a good file, so the refusal can come just from the version's high byte, 2.
  EXPECT_EQ(WebPDemuxInternal(&data, 0, nullptr, 0x0201), nullptr);
  EXPECT_EQ(WebPDemuxGetI(nullptr, WEBP_FF_CANVAS_WIDTH), 0u);
  WebPIterator it;
  EXPECT_FALSE(WebPDemuxGetFrame(nullptr, 1, &it));
}

TEST(DemuxTest, TrailingBytesAndPartialInput) {
  Bytes file = ThreeFrameAnimation();
  Bytes longer = file;
  // The RIFF size field is left as it was, so the five bytes lie outside the form.
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  EXPECT_TRUE(Accepted(longer)) << "bytes past the RIFF form are ignored";

  // Partial input: refused unless allowed. Allowed, a frame whose ANMF
  // chunk is cut is not listed yet, and a cut still image is incomplete.
  const Bytes cut(file.begin(), file.end() - 10);
  EXPECT_FALSE(Accepted(cut));
  WebPDemuxState state;
  WebPDemuxer* const dmux = Demux(cut, true, &state);
  ASSERT_NE(dmux, nullptr);
  EXPECT_EQ(state, WEBP_DEMUX_PARSED_HEADER);
  // The missing 10 bytes belong to the third ANMF chunk, the last in the file, so the first two
  // frames remain.
  EXPECT_EQ(WebPDemuxGetI(dmux, WEBP_FF_FRAME_COUNT), 2u);
  WebPDemuxDelete(dmux);
  const Bytes still = SimpleFile("VP8 ", Lossy(16, 16));
  WebPDemuxer* const partial_still = Demux(Bytes(still.begin(), still.end() - 5), true, &state);
  ASSERT_NE(partial_still, nullptr);
  EXPECT_EQ(state, WEBP_DEMUX_PARSED_HEADER);
  WebPIterator it;
  ASSERT_TRUE(WebPDemuxGetFrame(partial_still, 1, &it));
  EXPECT_EQ(it.complete, 0);
  WebPDemuxDelete(partial_still);
  // An extended still file cut after its ALPH chunk, without the alpha flag:
  // the ALPH is dropped, and the frame is listed with nothing of it there yet.
  const Bytes alph_then_image = Riff({VP8XChunk(0, 16, 16), Chunk("ALPH", Bytes(1 + 256, 0)),
                                      Chunk("VP8 ", Lossy(16, 16))});
  // RIFF header 12, VP8X chunk 18, ALPH header 8, and its 257-byte payload padded to 258. The cut
  // at 296 falls just before the image's chunk header.
  const size_t after_alph = 12 + 18 + 8 + 258;
  WebPDemuxer* const nothing_yet =
      Demux(Bytes(alph_then_image.begin(), alph_then_image.begin() + after_alph), true, &state);
  ASSERT_NE(nothing_yet, nullptr);
  EXPECT_EQ(state, WEBP_DEMUX_PARSED_HEADER);
  EXPECT_EQ(WebPDemuxGetI(nothing_yet, WEBP_FF_FRAME_COUNT), 1u);
  ASSERT_TRUE(WebPDemuxGetFrame(nothing_yet, 1, &it));
  EXPECT_EQ(it.frame_num, 1);
  EXPECT_EQ(it.complete, 0);
  EXPECT_EQ(it.has_alpha, 0);
  EXPECT_EQ(it.fragment.size, 0u);
  WebPDemuxDelete(nothing_yet);

  // Every prefix and every single-byte change parses or is refused cleanly.
  for (size_t n = 0; n <= file.size(); ++n) {
    // The copy ends at n, so a read past the prefix leaves the buffer, where a sanitizer can
    // notice it. The loop runs from the empty input to the whole file.
    const Bytes prefix(file.begin(), file.begin() + n);
    WebPDemuxDelete(Demux(prefix, true));
  }
  for (size_t i = 0; i < file.size(); ++i) {
    Bytes m = file;
    // XOR with a nonzero value guarantees that the byte really changes.
    m[i] ^= 0xA5;
    // Odd positions are parsed with partial input allowed and even ones strictly, so both modes
    // meet damaged files.
    WebPDemuxer* const d = Demux(m, (i & 1) != 0);
    WebPIterator iter;
    if (d != nullptr && WebPDemuxGetFrame(d, 1, &iter)) {
      do {
        WebPDecoderConfig config;
        ASSERT_TRUE(WebPInitDecoderConfig(&config));
        config.output.colorspace = MODE_BGRA;
        // A damaged payload may decode or fail, and neither is an error here; what counts is that
        // the calls return. Success leaves a buffer the decoder allocated, hence the free.
        if (WebPDecode(iter.fragment.bytes, iter.fragment.size, &config) == VP8_STATUS_OK) {
          WebPFreeDecBuffer(&config.output);
        }
      } while (WebPDemuxNextFrame(&iter));
    }
    WebPDemuxDelete(d);
  }
}

// An iterator of the caller's holding the largest number: there is no next
// frame or chunk to select (its successor overflowed an int). In a child, so
// a sanitizer report ends only it.
TEST(DemuxDeathTest, NextAfterTheLargestNumber) {
  // In this style the child runs the test again from its start instead of continuing from a fork,
  // so it builds its own file and demuxer.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes file = Riff({VP8XChunk(0, 8, 8), Chunk("VP8 ", Lossy(8, 8)), Chunk("UNKN", {1})});
  WebPDemuxer* const dmux = Demux(file);
  ASSERT_NE(dmux, nullptr);
  // A failed expectation inside the child would not reach the parent, so the block gathers its
  // results in ok and reports them through the exit code.
  EXPECT_EXIT(
      {
        WebPIterator frame;
        WebPChunkIterator chunk;
        bool ok = WebPDemuxGetFrame(dmux, 1, &frame) && WebPDemuxGetChunk(dmux, "UNKN", 1, &chunk);
        frame.frame_num = INT_MAX;
        chunk.chunk_num = INT_MAX;
        ok = ok && !WebPDemuxNextFrame(&frame) && !WebPDemuxNextChunk(&chunk);
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // Frees the parent's demuxer; the child exits without reaching this line.
  WebPDemuxDelete(dmux);
}

// A RIFF form's sizes are 32-bit numbers, and so are the data record's.
TEST(DemuxTest, DataRecordSizeIs32Bit) {
  // The inner parentheses keep the macro from splitting its argument at the template's comma.
  EXPECT_TRUE((std::is_same_v<decltype(WebPData::size), uint32_t>));
}

// Payload bytes are distinct among chunks of one kind, so the first byte tells which chunk a
// lookup returned.
TEST(DemuxTest, ChunkLookup) {
  const Bytes vp8 = Lossy(8, 8);
  // The ICCP and EXIF flags are set but the XMP one is not, although an XMP chunk is present; the
  // last lookup on this file depends on that.
  const Bytes file = Riff({VP8XChunk(kIccpFlag | kExifFlag, 8, 8), Chunk("ICCP", {1, 2, 3}),
                           Chunk("VP8 ", vp8), Chunk("EXIF", {4, 5}), Chunk("EXIF", {6}),
                           Chunk("XMP ", {7})});
  WebPDemuxer* const dmux = Demux(file);
  ASSERT_NE(dmux, nullptr);
  WebPChunkIterator it;
  ASSERT_TRUE(WebPDemuxGetChunk(dmux, "ICCP", 1, &it));
  EXPECT_EQ(it.chunk.size, 3u) << "payload without the pad byte";
  EXPECT_EQ(it.chunk.bytes[0], 1);
  ASSERT_TRUE(WebPDemuxGetChunk(dmux, "EXIF", 0, &it));
  EXPECT_EQ(it.chunk_num, 2) << "chunk 0 is the last of its kind";
  EXPECT_EQ(it.num_chunks, 2);
  EXPECT_EQ(it.chunk.bytes[0], 6);
  EXPECT_TRUE(WebPDemuxPrevChunk(&it));
  EXPECT_EQ(it.chunk.bytes[0], 4);
  EXPECT_TRUE(WebPDemuxNextChunk(&it));
  // The iterator stood on 2 of 2. Stepping further fails instead of wrapping round to the first
  // chunk.
  EXPECT_FALSE(WebPDemuxNextChunk(&it));
  EXPECT_FALSE(WebPDemuxGetChunk(dmux, "XMP ", 1, &it)) << "XMP flag clear: not kept";
  WebPDemuxReleaseChunkIterator(&it);
  WebPDemuxDelete(dmux);

  // Two ANIM chunks: the first one counts, the second is not stored.
  WebPDemuxer* const anim = Demux(Riff({VP8XChunk(kAnimationFlag, 8, 8), AnimChunk(7, 3),
                                        AnimChunk(9, 4),
                                        AnmfChunk(0, 0, 8, 8, 1, 0, 0, {Chunk("VP8 ", vp8)})}));
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(WebPDemuxGetI(anim, WEBP_FF_BACKGROUND_COLOR), 7u);
  EXPECT_EQ(WebPDemuxGetI(anim, WEBP_FF_LOOP_COUNT), 3u);
  EXPECT_FALSE(WebPDemuxGetChunk(anim, "ANIM", 1, &it));
  WebPDemuxDelete(anim);

  // An unknown chunk inside a frame stays with it; the file's own come after.
  const Bytes framed_file =
      Riff({VP8XChunk(kAnimationFlag, 8, 8), AnimChunk(0, 0),
            AnmfChunk(0, 0, 8, 8, 1, 0, 0, {Chunk("VP8 ", vp8), Chunk("UNKN", {1})}),
            Chunk("UNKN", {2, 3})});
  WebPDemuxer* const framed = Demux(framed_file);
  ASSERT_NE(framed, nullptr);
  EXPECT_EQ(WebPDemuxGetI(framed, WEBP_FF_FRAME_COUNT), 1u);
  ASSERT_TRUE(WebPDemuxGetChunk(framed, "UNKN", 0, &it));
  // A count of 1 shows that the frame's own UNKN chunk is left out, and the byte 2 checked next
  // shows that the file's chunk was found.
  EXPECT_EQ(it.num_chunks, 1);
  EXPECT_EQ(it.chunk.bytes[0], 2);
  WebPDemuxDelete(framed);

  // Kinds that order before and after each other, interleaved: each kind's
  // chunks are numbered and walked in file order.
  const Bytes mixed_file =
      Riff({VP8XChunk(0, 8, 8), Chunk("VP8 ", vp8), Chunk("zzzz", {1}), Chunk("AAAA", {2}),
            Chunk("zzzz", {3}), Chunk("AAAA", {4}), Chunk("zzzz", {5})});
  WebPDemuxer* const mixed = Demux(mixed_file);
  ASSERT_NE(mixed, nullptr);
  for (const auto& [fourcc, payloads] :
       {std::pair<const char*, Bytes>{"zzzz", {1, 3, 5}}, {"AAAA", {2, 4}}}) {
    Bytes walked;
    // Starts at number 1 and stops at the first failed step, so walked holds the first payload
    // byte of each chunk in the order visited.
    for (bool more = WebPDemuxGetChunk(mixed, fourcc, 1, &it); more;
         more = WebPDemuxNextChunk(&it)) {
      EXPECT_EQ(it.num_chunks, static_cast<int>(payloads.size())) << fourcc;
      walked.push_back(it.chunk.bytes[0]);
    }
    EXPECT_EQ(walked, payloads) << fourcc;
    // Number 0 has to give the last chunk of this kind even where another kind's chunks lie
    // between them.
    ASSERT_TRUE(WebPDemuxGetChunk(mixed, fourcc, 0, &it));
    EXPECT_EQ(it.chunk.bytes[0], payloads.back()) << fourcc;
  }
  EXPECT_FALSE(WebPDemuxGetChunk(mixed, "MMMM", 1, &it)) << "a kind between the stored ones";
  WebPDemuxDelete(mixed);
}

// A chunk looked up by a FourCC the caller keeps in the iterator being
// filled is found: the FourCC was read after the iterator was cleared.
TEST(WebPAliasing, ChunkLookupByAFourCCHeldInItsOwnIterator) {
  const Bytes file = Riff({VP8XChunk(kIccpFlag, 8, 8), Chunk("ICCP", {1, 2, 3}),
                           Chunk("VP8 ", Lossy(8, 8))});
  WebPDemuxer* const dmux = Demux(file);
  ASSERT_NE(dmux, nullptr);
  WebPChunkIterator it;
  // The key lies in memory that the lookup itself will overwrite, so the lookup has to take the
  // four bytes before it writes to the iterator. Reading the uint32_t array through a char pointer
  // is allowed by the aliasing rules.
  std::memcpy(it.pad, "ICCP", 4);
  ASSERT_TRUE(WebPDemuxGetChunk(dmux, reinterpret_cast<const char*>(it.pad), 1, &it));
  EXPECT_EQ(it.chunk.size, 3u);
  EXPECT_EQ(it.chunk.bytes[0], 1);
  WebPDemuxDelete(dmux);
}

}  // namespace
