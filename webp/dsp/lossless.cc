/*
 * Undoes the lossless transforms on a batch of rows of 32-bit ARGB pixels. VP8LInverseTransform
 * picks the inverse by the transform's type; apart from palette expansion, these rewrite the
 * pixels of out in place. Prediction reads restored neighbours, so its batches must come top to
 * bottom, with the row above kept just before out. Palette expansion is one template shared by the
 * ARGB path and the byte-wide alpha path.
 */
#include "webp/dsp/lossless.h"

#include <cstddef>
#include <cstring>

#include "webp/dec/vp8l.h"

namespace {

constexpr uint32_t kBlack = 0xff000000u;

// Summed in 64 bits: a width near INT_MAX overflowed an int before the shift.
inline int SubSampleSize(int size, int bits) {
  // Rounds up so that a partial tile counts as a whole one: size 10 with bits 2 gives (10 + 3) >>
  // 2 = 3.
  return static_cast<int>((static_cast<int64_t>(size) + (int64_t{1} << bits) - 1) >> bits);
}

inline uint32_t Clip255(int a) { return a < 0 ? 0u : a > 255 ? 255u : static_cast<uint32_t>(a); }

inline int Channel(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xff); }

// Picks whichever of T and L lies nearer to the estimate L + T - TL. The distance from that
// estimate to T is |L - TL|, which is why dist_from_t sums differences of L. With L 10, T 50 and
// TL 12 in one channel, the distances are 2 to T and 38 to L, so T wins; a tie also gives T.
uint32_t Select(uint32_t a, uint32_t b, uint32_t c) {  // a = T, b = L, c = TL
  int dist_from_l = 0, dist_from_t = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int ta = Channel(b, shift) - Channel(c, shift);
    const int tb = Channel(a, shift) - Channel(c, shift);
    dist_from_t += ta < 0 ? -ta : ta;  // sum |L - TL|
    dist_from_l += tb < 0 ? -tb : tb;  // sum |T - TL|
  }
  return (dist_from_t - dist_from_l > 0) ? b : a;
}

uint32_t ClampedAddSubtractFull(uint32_t c0, uint32_t c1, uint32_t c2) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The sum is formed as a signed int, between -255 and 510, and clamped before the shift, so no
    // channel spills into its neighbour: 200 + 100 - 20 = 280 becomes 255.
    out |= Clip255(Channel(c0, shift) + Channel(c1, shift) - Channel(c2, shift)) << shift;
  }
  return out;
}

uint32_t ClampedAddSubtractHalf(uint32_t c0, uint32_t c1, uint32_t c2) {
  const uint32_t ave = VP8LAverage2(c0, c1);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = Channel(ave, shift);
    // The division truncates toward zero, which a right shift would not do for negative
    // differences: with a 10 and c2 13, -3 / 2 is -1 and the result 9, while a shift would give 8.
    out |= Clip255(a + (a - Channel(c2, shift)) / 2) << shift;
  }
  return out;
}

uint32_t Predictor0(uint32_t, const uint32_t*) { return kBlack; }
uint32_t Predictor1(uint32_t left, const uint32_t*) { return left; }
uint32_t Predictor2(uint32_t, const uint32_t* top) { return top[0]; }
// In the last column top[1] is the pixel after the end of the row above, which is column 0 of the
// current row. Rows are contiguous and that pixel is already restored, so the read is well
// defined.
uint32_t Predictor3(uint32_t, const uint32_t* top) { return top[1]; }
uint32_t Predictor4(uint32_t, const uint32_t* top) { return top[-1]; }
uint32_t Predictor5(uint32_t left, const uint32_t* top) {
  return VP8LAverage2(VP8LAverage2(left, top[1]), top[0]);
}
uint32_t Predictor6(uint32_t left, const uint32_t* top) { return VP8LAverage2(left, top[-1]); }
uint32_t Predictor7(uint32_t left, const uint32_t* top) { return VP8LAverage2(left, top[0]); }
uint32_t Predictor8(uint32_t, const uint32_t* top) { return VP8LAverage2(top[-1], top[0]); }
uint32_t Predictor9(uint32_t, const uint32_t* top) { return VP8LAverage2(top[0], top[1]); }
uint32_t Predictor10(uint32_t left, const uint32_t* top) {
  return VP8LAverage2(VP8LAverage2(left, top[-1]), VP8LAverage2(top[0], top[1]));
}
uint32_t Predictor11(uint32_t left, const uint32_t* top) { return Select(top[0], left, top[-1]); }
uint32_t Predictor12(uint32_t left, const uint32_t* top) {
  return ClampedAddSubtractFull(left, top[0], top[-1]);
}
uint32_t Predictor13(uint32_t left, const uint32_t* top) {
  return ClampedAddSubtractHalf(left, top[0], top[-1]);
}

// Must run left to right and top to bottom, because each prediction reads pixels this loop has
// already restored. Additions happen in place, so data holds residuals ahead of x and final pixels
// behind it.
void PredictorInverseTransform(const VP8LTransform* transform, int y_start, int y_end,
                               uint32_t* data) {
  const int width = transform->xsize;
  // The first image row only when the batch holds it: a batch of no rows
  // at the top undid (and wrote) a row it was not given.
  if (y_start == 0 && y_end > 0) {  // the first image row: black, then the left pixel
    data[0] = VP8LAddPixels(data[0], kBlack);
    for (int x = 1; x < width; ++x) data[x] = VP8LAddPixels(data[x], data[x - 1]);
    data += width;
    ++y_start;
  }
  int y = y_start;
  const int tile_width = 1 << transform->bits;
  const int mask = tile_width - 1;
  const int tiles_per_row = SubSampleSize(width, transform->bits);
  // Found from y rather than from the start of the batch, so a batch may begin in the middle of a
  // tile row: with bits 3, y 20 starts at tile row 2.
  const uint32_t* pred_mode_base = transform->data + (y >> transform->bits) * tiles_per_row;
  while (y < y_end) {
    const uint32_t* pred_mode_src = pred_mode_base;
    // For the first row of a batch that doesn't start the image, this reads before data, where the
    // previous batch's last row must lie.
    data[0] = VP8LAddPixels(data[0], data[-width]);  // column 0: the pixel above
    int x = 1;
    while (x < width) {
      // The mode sits in the low four bits of the green byte, and the mask keeps the index within
      // the 16 entries of VP8LPredictors.
      const VP8LPredictorFunc pred_func = VP8LPredictors[((*pred_mode_src++) >> 8) & 0xf];
      // Column 0 is already done, so the first run is one pixel short: with tiles of 8, x goes 1
      // to 8, then 8 to 16, and the last run stops at width.
      int x_end = (x & ~mask) + tile_width;
      if (x_end > width) x_end = width;
      for (; x < x_end; ++x) {
        data[x] = VP8LAddPixels(data[x], pred_func(data[x - 1], data + x - width));
      }
    }
    data += width;
    ++y;
    if ((y & mask) == 0) pred_mode_base += tiles_per_row;
  }
}

void ColorSpaceInverseTransform(const VP8LTransform* transform, int y_start, int y_end,
                                uint32_t* data) {
  const int width = transform->xsize;
  const int mask = (1 << transform->bits) - 1;
  const int tiles_per_row = SubSampleSize(width, transform->bits);
  int y = y_start;
  const uint32_t* pred_row = transform->data + (y >> transform->bits) * tiles_per_row;
  while (y < y_end) {
    const uint32_t* pred = pred_row;
    int8_t green_to_red = 0, green_to_blue = 0, red_to_blue = 0;
    for (int x = 0; x < width; ++x) {
      if ((x & mask) == 0) {
        const uint32_t m = *pred++;
        green_to_red = static_cast<int8_t>(m & 0xff);
        green_to_blue = static_cast<int8_t>((m >> 8) & 0xff);
        red_to_blue = static_cast<int8_t>((m >> 16) & 0xff);
      }
      const uint32_t argb = data[x];
      // Green is read as a signed byte, so 200 enters the delta as -56.
      const int8_t green = static_cast<int8_t>(argb >> 8);
      int new_red = static_cast<int>((argb >> 16) & 0xff);
      int new_blue = static_cast<int>(argb & 0xff);
      new_red += VP8LColorTransformDelta(green_to_red, green);
      new_red &= 0xff;
      new_blue += VP8LColorTransformDelta(green_to_blue, green);
      // This delta takes the restored red, not the stored one, so red must be finished and reduced
      // to 8 bits first.
      new_blue += VP8LColorTransformDelta(red_to_blue, static_cast<int8_t>(new_red));
      new_blue &= 0xff;
      data[x] = (argb & 0xff00ff00u) | (static_cast<uint32_t>(new_red) << 16) |
                static_cast<uint32_t>(new_blue);
    }
    data += width;
    ++y;
    if ((y & mask) == 0) pred_row += tiles_per_row;
  }
}

void AddGreenToBlueAndRed(uint32_t* data, int num_pixels) {
  for (int i = 0; i < num_pixels; ++i) {
    const uint32_t argb = data[i];
    const uint32_t green = (argb >> 8) & 0xff;
    uint32_t red_blue = argb & 0x00ff00ffu;
    // Adds green to red and blue in one operation. The empty byte above each channel catches its
    // carry and the next mask drops it, so sums wrap modulo 256: blue 0xf0 plus green 0x20 gives
    // 0x10.
    red_blue += (green << 16) | green;
    red_blue &= 0x00ff00ffu;
    data[i] = (argb & 0xff00ff00u) | red_blue;
  }
}

template <typename In, typename Out, typename Index, typename Value>
void ColorIndexInverse(const VP8LTransform* transform, int y_start, int y_end, const In* src,
                       Out* dst, Index index_of, Value value_of) {
  // The bits values 0, 1, 2 and 3 give indices of 8, 4, 2 and 1 bits, that is 1, 2, 4 or 8 pixels
  // per packed entry.
  const int bits_per_pixel = 8 >> transform->bits;
  const int count_mask = (1 << transform->bits) - 1;
  const int width = transform->xsize;
  const uint32_t* const color_map = transform->data;
  if (bits_per_pixel < 8) {
    const uint32_t bit_mask = (1u << bits_per_pixel) - 1;
    for (int y = y_start; y < y_end; ++y) {
      uint32_t packed_pixels = 0;
      for (int x = 0; x < width; ++x) {
        // Column 0 always loads a new entry, so leftover indices at the end of a row are dropped:
        // width 5 with four pixels per entry uses two entries per row.
        if ((x & count_mask) == 0) packed_pixels = index_of(*src++);
        *dst++ = value_of(color_map[packed_pixels & bit_mask]);
        // The leftmost pixel is in the lowest bits: with 2-bit indices, 0b0110 yields index 2,
        // then 1.
        packed_pixels >>= bits_per_pixel;
      }
    }
  } else {
    // In the pointer's width: rows of an alpha plane wider than INT_MAX / 2
    // (whose one-byte store the allocation bound still admits) overflowed.
    const ptrdiff_t num_pixels = static_cast<ptrdiff_t>(y_end - y_start) * width;
    for (ptrdiff_t i = 0; i < num_pixels; ++i) *dst++ = value_of(color_map[index_of(*src++)]);
  }
}

}  // namespace

// Modes 14 and 15 repeat Predictor0, so any four-bit mode has a function to call.
const VP8LPredictorFunc VP8LPredictors[16] = {
    Predictor0, Predictor1, Predictor2,  Predictor3,  Predictor4,  Predictor5,
    Predictor6, Predictor7, Predictor8,  Predictor9,  Predictor10, Predictor11,
    Predictor12, Predictor13, Predictor0, Predictor0};

// Only palette expansion reads in; the other transforms expect their input in out already. A
// predictor batch that ends before the last image row also writes to the row before out, so that
// storage must belong to the caller.
void VP8LInverseTransform(const VP8LTransform* transform, int row_start, int row_end,
                          const uint32_t* in, uint32_t* out) {
  // A batch that ends before it starts holds no rows: its negative counts
  // made copies before the batch and moves of a wrapped size. Nor is there
  // a row above the image: a negative first row read tiles before the
  // transform's sub-image.
  if (row_end < row_start || row_start < 0) return;
  const int width = transform->xsize;
  switch (transform->type) {
    case SUBTRACT_GREEN:
      AddGreenToBlueAndRed(out, (row_end - row_start) * width);
      break;
    case PREDICTOR_TRANSFORM:
      PredictorInverseTransform(transform, row_start, row_end, out);
      if (row_end != transform->ysize) {
        // The last row becomes the row above the next batch.
        std::memcpy(out - width, out + static_cast<ptrdiff_t>(row_end - row_start - 1) * width,
                    static_cast<size_t>(width) * sizeof(*out));
      }
      break;
    case CROSS_COLOR_TRANSFORM:
      ColorSpaceInverseTransform(transform, row_start, row_end, out);
      break;
    case COLOR_INDEXING_TRANSFORM: {
      const auto green = [](uint32_t argb) { return (argb >> 8) & 0xff; };
      const auto whole = [](uint32_t argb) { return argb; };
      // With bits 0 each entry becomes one pixel in the same place, so working in place needs no
      // move.
      if (in == out && transform->bits > 0) {
        // Expanding in place would overwrite packed input before it is read:
        // move the packed rows to the end of the expanded area first.
        const int out_stride = (row_end - row_start) * width;
        const int in_stride = (row_end - row_start) * SubSampleSize(width, transform->bits);
        // Width 10, bits 2 and 4 rows make 40 pixels from 12 entries, so the packed data moves to
        // out + 28. Writing then never overtakes unread entries. The move itself can overlap, as
        // with one row of width 3 and bits 1, where 2 entries shift by 1; hence memmove.
        uint32_t* const src = out + out_stride - in_stride;
        std::memmove(src, out, static_cast<size_t>(in_stride) * sizeof(*out));
        ColorIndexInverse(transform, row_start, row_end, src, out, green, whole);
      } else {
        ColorIndexInverse(transform, row_start, row_end, in, out, green, whole);
      }
      break;
    }
  }
}

// Here a source byte is the packed index data itself, and the output is the green byte of the
// palette entry. Nothing is moved aside first, so with bits above 0 src and dst must not be the
// same buffer.
void VP8LColorIndexInverseTransformAlpha(const VP8LTransform* transform, int y_start, int y_end,
                                         const uint8_t* src, uint8_t* dst) {
  ColorIndexInverse(
      transform, y_start, y_end, src, dst, [](uint8_t index) { return uint32_t{index}; },
      [](uint32_t argb) { return static_cast<uint8_t>((argb >> 8) & 0xff); });
}
