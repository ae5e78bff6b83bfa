// Reconstruction of one macroblock into the row cache (RFC 6386 section 12):
// borders in the work buffer, intra prediction, residues.
#include <cstring>

#include "webp/dec/vp8_dec.h"
#include "webp/dsp/dec_kernels.h"
#include "webp/dsp/dsp.h"

namespace {

// DC_PRED at the frame's edges reads no missing neighbour.
inline int CheckMode(int mb_x, int mb_y, int mode) {
  // Called for 16x16 and chroma modes, so it relies on DC_PRED and B_DC_PRED having the same
  // value.
  if (mode == B_DC_PRED) {
    if (mb_x == 0) return (mb_y == 0) ? B_DC_PRED_NOTOPLEFT : B_DC_PRED_NOLEFT;
    return (mb_y == 0) ? B_DC_PRED_NOTOP : B_DC_PRED;
  }
  return mode;
}

inline void DoTransform(uint32_t bits, uint32_t ac_bits, const int16_t* src, uint8_t* dst) {
  // The full transform is needed only when AC coefficients may be present; a lone DC takes the
  // shorter path.
  if (ac_bits) {
    VP8Transform(src, dst, 0);
  } else if (bits) {
    VP8TransformDC(src, dst);
  }
}

inline void DoUVTransform(uint32_t bits, uint32_t ac_bits, const int16_t* src, uint8_t* dst) {
  // Tests four blocks at once. The mask matters for U, whose shifted word still carries V's flags
  // in bits 4 to 7.
  if (bits & 0x0f) {
    if (ac_bits & 0x0f) {
      VP8TransformUV(src, dst);
    } else {
      VP8TransformDCUV(src, dst);
    }
  }
}

}  // namespace

void VP8ReconstructBlock(VP8Decoder* dec) {
  const int mb_x = dec->mb_x, mb_y = dec->mb_y;
  uint8_t* const y_dst = dec->yuv_b + Y_OFF;
  uint8_t* const u_dst = dec->yuv_b + U_OFF;
  uint8_t* const v_dst = dec->yuv_b + V_OFF;

  // Left border (and top-left corner).
  if (mb_x > 0) {
    // The work buffer still holds the previous macroblock, whose last four columns become the left
    // border. Row -1 is included for the corner, so this must run before the top border is
    // overwritten.
    for (int j = -1; j < 16; ++j) std::memcpy(y_dst + j * BPS - 4, y_dst + j * BPS + 12, 4);
    for (int j = -1; j < 8; ++j) {
      std::memcpy(u_dst + j * BPS - 4, u_dst + j * BPS + 4, 4);
      std::memcpy(v_dst + j * BPS - 4, v_dst + j * BPS + 4, 4);
    }
  } else {
    for (int j = 0; j < 16; ++j) y_dst[j * BPS - 1] = 129;
    for (int j = 0; j < 8; ++j) {
      u_dst[j * BPS - 1] = 129;
      v_dst[j * BPS - 1] = 129;
    }
    // In the first row the corner is left to the memset below, which makes it 127.
    if (mb_y > 0) y_dst[-1 - BPS] = u_dst[-1 - BPS] = v_dst[-1 - BPS] = 129;
  }

  // Top border. In the first row the 127s written at column 0 stay.
  uint8_t* const top_y = dec->y_t + mb_x * 16;
  if (mb_y > 0) {
    std::memcpy(y_dst - BPS, top_y, 16);
    std::memcpy(u_dst - BPS, dec->u_t + mb_x * 8, 8);
    std::memcpy(v_dst - BPS, dec->v_t + mb_x * 8, 8);
  } else if (mb_x == 0) {
    // Covers the corner, the 16 pixels above and the four above-right, which no later step
    // rewrites in the first row.
    std::memset(y_dst - BPS - 1, 127, 16 + 4 + 1);
    std::memset(u_dst - BPS - 1, 127, 8 + 1);
    std::memset(v_dst - BPS - 1, 127, 8 + 1);
  }

  const int16_t* const coeffs = dec->coeffs;
  const uint32_t bits = dec->non_zero;
  const uint32_t ac_bits = dec->non_zero_ac;
  if (dec->is_i4x4) {
    uint8_t* const top_right = y_dst - BPS + 16;
    if (mb_y > 0) {
      if (mb_x >= dec->mb_w - 1) {
        std::memset(top_right, top_y[15], 4);  // the last column repeats
      } else {
        // The next column's entry still holds the row above, as each macroblock saves only its own
        // columns.
        std::memcpy(top_right, top_y + 16, 4);
      }
    }
    // The sub-blocks of the right column in rows 1..3 see these too.
    std::memcpy(top_right + 4 * BPS, top_right, 4);
    std::memcpy(top_right + 8 * BPS, top_right, 4);
    std::memcpy(top_right + 12 * BPS, top_right, 4);
    for (int n = 0; n < 16; ++n) {
      // Block 6 is in row 1, column 2, so it starts at 4 * BPS + 8.
      uint8_t* const dst = y_dst + 4 * BPS * (n >> 2) + 4 * (n & 3);
      VP8PredLuma4[dec->imodes[n]](dst);
      // The residue must be added before the next prediction, which reads these finished pixels.
      DoTransform((bits >> n) & 1, (ac_bits >> n) & 1, coeffs + n * 16, dst);
    }
  } else {
    VP8PredLuma16[CheckMode(mb_x, mb_y, dec->imodes[0])](y_dst);
    // Prediction already covered the whole macroblock, so with no coefficients nothing is left to
    // add.
    if (bits != 0) {
      for (int n = 0; n < 16; ++n) {
        uint8_t* const dst = y_dst + 4 * BPS * (n >> 2) + 4 * (n & 3);
        DoTransform((bits >> n) & 1, (ac_bits >> n) & 1, coeffs + n * 16, dst);
      }
    }
  }

  const int pred_func = CheckMode(mb_x, mb_y, dec->uvmode);
  VP8PredChroma8[pred_func](u_dst);
  VP8PredChroma8[pred_func](v_dst);
  // U coefficients start at block 16 and V at block 20, matching the bit positions set in
  // VP8ParseResiduals.
  DoUVTransform(bits >> 16, ac_bits >> 16, coeffs + 16 * 16, u_dst);
  DoUVTransform(bits >> 20, ac_bits >> 20, coeffs + 20 * 16, v_dst);

  // Unfiltered bottom rows for the macroblock row below.
  if (mb_y < dec->mb_h - 1) {
    // Replaces the row above only after prediction has used it. The next macroblock's corner
    // therefore comes from the work buffer, not from here.
    std::memcpy(top_y, y_dst + 15 * BPS, 16);
    std::memcpy(dec->u_t + mb_x * 8, u_dst + 7 * BPS, 8);
    std::memcpy(dec->v_t + mb_x * 8, v_dst + 7 * BPS, 8);
  }

  // The pixels are copied rather than moved, because the next macroblock takes its left border
  // from the work buffer.
  uint8_t* const y_out = dec->cache_y + mb_x * 16;
  uint8_t* const u_out = dec->cache_u + mb_x * 8;
  uint8_t* const v_out = dec->cache_v + mb_x * 8;
  for (int j = 0; j < 16; ++j) {
    std::memcpy(y_out + j * dec->cache_y_stride, y_dst + j * BPS, 16);
  }
  for (int j = 0; j < 8; ++j) {
    std::memcpy(u_out + j * dec->cache_uv_stride, u_dst + j * BPS, 8);
    std::memcpy(v_out + j * dec->cache_uv_stride, v_dst + j * BPS, 8);
  }
}
