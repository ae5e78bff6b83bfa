// Test-side writer of lossy (VP8) key frames: a boolean encoder, the frame
// header with every field the decoder reads, the macroblock modes and
// coefficient tokens, a generator of random but valid frames, a small
// encoder of real pictures (DC prediction, fixed quantiser), and the IVF
// wrapping that independent VP8 decoders read. Test code only.
#ifndef WEBP_TESTING_VP8_WRITER_H_
#define WEBP_TESTING_VP8_WRITER_H_

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace webp_testing {

using Bytes = std::vector<uint8_t>;

// The arithmetic coder of RFC 6386 section 7 (encoder side).
class VP8BoolEncoder {
 public:
  void PutBit(int bit, int prob);
  void PutLiteral(uint32_t value, int num_bits);  // most significant bit first
  // Magnitude in num_bits, then the sign (1: negative).
  void PutSignedLiteral(int value, int num_bits);
  // Flushes and returns the partition's bytes; the encoder is then spent.
  Bytes Finish();

 private:
  void AddOneToOutput();
  Bytes out_;
  uint32_t range_ = 255;
  uint32_t bottom_ = 0;
  int bit_count_ = 24;
};

// One macroblock. Levels are quantised values in scan (zigzag) order: blocks
// 0..15 luma in raster order, 16..19 U, 20..23 V, 24 the Y2 block. In 16x16
// mode a luma block's level 0 is not coded (its DC comes from Y2).
struct VP8MacroblockSpec {
  int segment = 0;
  bool skip = false;  // coded only when the frame uses the skip probability
  bool is_i4x4 = false;
  int ymode = 0;                    // DC_PRED 0, TM_PRED 1, V_PRED 2, H_PRED 3
  std::array<int, 16> bmodes = {};  // sub-block modes, this decoder's numbering
  int uvmode = 0;
  int16_t levels[25][16] = {};
};

struct VP8FrameSpec {
  int width = 16, height = 16;
  int xscale = 0, yscale = 0;
  int profile = 0;
  bool show = true;
  bool key_frame = true;
  int color_space = 0, clamp_type = 0;

  bool use_segment = false;
  bool update_map = false;
  bool update_data = false;
  bool absolute_delta = false;
  std::array<int, 4> quantizer = {};        // 7-bit signed; 0 is not sent
  std::array<int, 4> filter_strength = {};  // 6-bit signed; 0 is not sent
  std::array<int, 3> segment_probs = {255, 255, 255};  // 255 is not sent

  bool simple = false;
  int level = 0;
  int sharpness = 0;
  bool use_lf_delta = false;
  bool update_lf_delta = false;
  std::array<int, 4> ref_lf_delta = {};   // 0 is not sent
  std::array<int, 4> mode_lf_delta = {};  // 0 is not sent

  int num_parts_log2 = 0;
  int base_q = 0;
  std::array<int, 5> quant_deltas = {};  // y1 dc, y2 dc, y2 ac, uv dc, uv ac

  // Token probability updates: value 0..255, or -1 for no update.
  std::vector<std::array<int, 5>> proba_updates;  // type, band, ctx, node, value

  bool use_skip_proba = false;
  int skip_p = 0;

  std::vector<VP8MacroblockSpec> mbs;  // mb_w x mb_h, raster order

  int mb_w() const { return (width + 15) >> 4; }
  int mb_h() const { return (height + 15) >> 4; }
};

// The VP8 frame as it goes into a "VP8 " chunk or an IVF frame.
Bytes WriteVP8Frame(const VP8FrameSpec& spec);

// Dequantisation factors (dc, ac) of each block type for a segment's q, as
// the frame header makes them: y1, y2, uv.
struct VP8Dequant {
  int y1[2], y2[2], uv[2];
};
VP8Dequant ComputeDequant(const VP8FrameSpec& spec, int segment);

struct RandomFrameOptions {
  int max_width = 80, max_height = 80;
  int min_width = 1, min_height = 1;
  // Dequantised coefficients stay within this magnitude (the range in which
  // every correct decoder agrees).
  int max_coeff = 1023;
};
VP8FrameSpec RandomVP8Frame(std::mt19937* rng, const RandomFrameOptions& options);

// A small real encoder: 16x16 and chroma DC prediction from the
// reconstruction, forward DCT and WHT, quantiser index q, no loop filter
// unless filter_level > 0. Planes are I420 of width x height.
Bytes EncodeVP8(const uint8_t* y, int y_stride, const uint8_t* u, const uint8_t* v,
                int uv_stride, int width, int height, int q, int filter_level = 0);

// An IVF file ("DKIF", fourcc "VP80") holding the frames, all width x height.
Bytes IvfFile(const std::vector<Bytes>& frames, int width, int height);

}  // namespace webp_testing

#endif  // WEBP_TESTING_VP8_WRITER_H_
