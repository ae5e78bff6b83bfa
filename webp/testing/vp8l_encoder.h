// Test-side VP8L (lossless) encoder, written from the format: it covers what
// the decoder must read (simple and normal prefix codes, the code-length code
// with its repeat codes and max-symbol field, subtract green, the predictor
// transform in all 14 modes, cross-colour, colour indexing with pixel packing,
// the colour cache, backward references with the distance map, and meta
// prefix codes). Deterministic: the same input and options give the same
// bytes. Test code only.
#ifndef WEBP_TESTING_VP8L_ENCODER_H_
#define WEBP_TESTING_VP8L_ENCODER_H_

#include <cstdint>
#include <vector>

#include "webp/testing/riff_writer.h"

namespace webp_testing {

// Least-significant-bit-first bit packer, as the lossless format reads.
class BitWriter {
 public:
  void PutBits(uint32_t value, int n_bits);
  size_t NumBits() const { return bits_; }
  Bytes Finish() const { return bytes_; }

 private:
  Bytes bytes_;
  size_t bits_ = 0;
};

enum class Transform { kPredictor, kCrossColor, kSubtractGreen, kColorIndexing };

struct VP8LEncodeOptions {
  // Forward transforms in the order they are applied (and written).
  std::vector<Transform> transforms;
  int predictor_bits = 3;    // 2..9
  // Predictor modes per tile, cycled; empty: tile index modulo 14. Values
  // above 13 (or with high bits in the green byte) are written as given.
  std::vector<int> predictor_modes;
  int cross_color_bits = 3;  // 2..9
  int cache_bits = 0;        // 0: no colour cache; else 1..11
  bool backward_refs = false;
  bool all_distance_codes = false;  // try every distance-map entry (slow)
  int meta_bits = 0;         // 0: one group; else 2..9 with num_groups groups
  int num_groups = 2;
  // Added to every group index of the meta image: the groups below it are
  // written (the format carries every group up to the largest index) but
  // never named.
  int first_group = 0;
  bool simple_codes = true;  // use simple codes where they fit
  bool max_symbol = true;    // write the max-symbol field when it helps
  bool alpha_hint = true;
  // Malformed streams: a backward reference (distance 1) before the first
  // pixel, or one at the last pixel that runs a pixel past the image.
  bool bad_leading_copy = false;
  bool overlong_last_copy = false;
};

// A whole VP8L bitstream (the payload of a "VP8L" chunk).
Bytes EncodeVP8L(const std::vector<uint32_t>& argb, int width, int height,
                 const VP8LEncodeOptions& options);
// A headerless stream as the lossless ALPH chunk carries it: the alpha values
// ride in the green channel. Returns the stream without the ALPH header byte.
Bytes EncodeVP8LAlphaStream(const std::vector<uint8_t>& alpha, int width, int height,
                            const VP8LEncodeOptions& options);

// Deterministic test pictures (ARGB words, row by row).
std::vector<uint32_t> PhotoLikeImage(int width, int height, uint32_t seed, bool with_alpha);
std::vector<uint32_t> NoiseImage(int width, int height, uint32_t seed);
std::vector<uint32_t> PaletteImage(int width, int height, int num_colors, uint32_t seed);

}  // namespace webp_testing

#endif  // WEBP_TESTING_VP8L_ENCODER_H_
