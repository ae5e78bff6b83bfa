// The lossy decoder object and its decoding loop: frame set-up, the row loop
// (parse, reconstruct, filter, emit) and the loop filter's row output.
#include <cstdlib>
#include <cstring>

#include "webp/dec/vp8_dec.h"
#include "webp/dsp/dsp.h"
#include "webp/utils/utils.h"

namespace {

// Rows above a macroblock row that the loop filter still changes after the
// row is done, by filter type (none, simple, normal).
constexpr int kFilterExtraRows[3] = {0, 2, 8};

}  // namespace

// ---------------------------------------------------------------------------
// Object

VP8Decoder* VP8New() {
  // Zeroed memory leaves mem null and mem_size 0, so the first VP8InitFrame has to allocate and
  // VP8Clear can run on an object that never decoded.
  VP8Decoder* const dec = static_cast<VP8Decoder*>(WebPSafeCalloc(1, sizeof(VP8Decoder)));
  if (dec != nullptr) {
    dec->status = VP8_STATUS_OK;
    dec->error_msg = "OK";
    dec->ready = 0;
    // One partition makes the mask num_parts - 1 in ParseFrame zero, so every row reads partition
    // 0.
    dec->num_parts = 1;
  }
  return dec;
}

namespace {

// The alpha chunk is borrowed for one image. Kept, a decoder used for a second
// image without alpha took the first one's (VP8GetHeaders keeps alpha it
// already has), or read it after its buffer was freed.
void DropAlpha(VP8Decoder* dec) {
  dec->alpha_data = nullptr;
  dec->alpha_data_size = 0;
  dec->alpha_plane = nullptr;
  dec->alpha_from_headers = false;
}

}  // namespace

// Alpha whose alpha_from_headers flag is unset stays in place.
void VP8DropHeaderAlpha(VP8Decoder* dec) {
  if (dec->alpha_from_headers) DropAlpha(dec);
}

// Releases the frame memory but keeps status and error_msg, so the cause stays readable after
// VP8Decode fails and clears. The row, context and cache pointers set by VP8InitFrame point into
// mem and mean nothing until it runs again.
void VP8Clear(VP8Decoder* dec) {
  if (dec == nullptr) return;
  WebPSafeFree(dec->mem);
  dec->mem = nullptr;
  dec->mem_size = 0;
  std::memset(&dec->br, 0, sizeof(dec->br));
  dec->ready = 0;
  DropAlpha(dec);
}

void VP8Delete(VP8Decoder* dec) {
  if (dec == nullptr) return;
  VP8Clear(dec);
  WebPSafeFree(dec);
}

// The first error wins and later ones are dropped: when VP8FinishRow reports bad alpha, the
// "Output aborted." that ParseFrame then sets has no effect. The result is always 0, so a failing
// int function can return this call directly.
int VP8SetError(VP8Decoder* dec, VP8StatusCode error, const char* msg) {
  if (dec->status == VP8_STATUS_OK) {
    dec->status = error;
    dec->error_msg = msg;
    dec->ready = 0;
  }
  return 0;
}

VP8StatusCode VP8Status(const VP8Decoder* dec) {
  if (dec == nullptr) return VP8_STATUS_INVALID_PARAM;
  return dec->status;
}

const char* VP8StatusMessage(const VP8Decoder* dec) {
  if (dec == nullptr) return "no object";
  if (dec->error_msg == nullptr) return "OK";
  return dec->error_msg;
}

// ---------------------------------------------------------------------------
// Loop filtering and row output

void VP8PrecomputeFilterStrengths(VP8Decoder* dec) {
  if (dec->filter_type <= 0) return;
  const VP8FilterHeader* const hdr = &dec->filter_hdr;
  for (int s = 0; s < NUM_MB_SEGMENTS; ++s) {
    int base_level;
    if (dec->segment_hdr.use_segment) {
      base_level = dec->segment_hdr.filter_strength[s];
      // Without absolute_delta the segment value is an offset: -10 on a frame level of 30 gives
      // 20.
      if (!dec->segment_hdr.absolute_delta) base_level += hdr->level;
    } else {
      base_level = hdr->level;
    }
    for (int i4x4 = 0; i4x4 <= 1; ++i4x4) {
      VP8FInfo* const info = &dec->fstrengths[s][i4x4];
      int level = base_level;
      if (hdr->use_lf_delta) {
        level += hdr->ref_lf_delta[0];  // intra frame
        if (i4x4) level += hdr->mode_lf_delta[0];  // sub-block prediction
      }
      // Clamped only after all deltas are added, so the sum may leave 0..63 on the way.
      level = (level < 0) ? 0 : (level > 63) ? 63 : level;
      int ilevel = level;
      // Sharpness lowers the interior limit by a shift and then a cap. Level 40 with sharpness 5
      // gives 40 >> 2 = 10, capped to 9 - 5 = 4; level 10 with sharpness 3 gives 5, under the cap
      // of 6.
      if (hdr->sharpness > 0) {
        ilevel >>= (hdr->sharpness > 4) ? 2 : 1;
        if (ilevel > 9 - hdr->sharpness) ilevel = 9 - hdr->sharpness;
      }
      if (ilevel < 1) ilevel = 1;
      info->f_level = static_cast<uint32_t>(level);
      info->f_ilevel = static_cast<uint32_t>(ilevel);
      info->f_inner = 0;
    }
  }
}

// Filters one macroblock in place: left edge, inner vertical edges, top edge, inner horizontal
// edges. Each step reads pixels the previous one changed, and the edge filters also alter the left
// and upper neighbours, so neither this order nor the left-to-right calls can change.
void VP8DoFilter(const VP8Decoder* dec, int mb_x, int mb_y) {
  const int y_bps = dec->cache_y_stride;
  const VP8FInfo* const f_info = dec->f_info + mb_x;
  uint8_t* const y_dst = dec->cache_y + mb_x * 16;
  const int level = f_info->f_level;
  const int ilevel = f_info->f_ilevel;
  // Level 20 with ilevel 10 gives 50 for inner edges and 54 for macroblock edges, which are
  // filtered more strongly.
  const int limit = 2 * level + ilevel;
  if (level == 0) return;
  // The simple filter touches luma only; chroma passes through unchanged.
  if (dec->filter_type == 1) {  // simple
    if (mb_x > 0) VP8SimpleHFilter16(y_dst, y_bps, limit + 4);
    if (f_info->f_inner) VP8SimpleHFilter16i(y_dst, y_bps, limit);
    if (mb_y > 0) VP8SimpleVFilter16(y_dst, y_bps, limit + 4);
    if (f_info->f_inner) VP8SimpleVFilter16i(y_dst, y_bps, limit);
  } else {  // normal
    const int uv_bps = dec->cache_uv_stride;
    uint8_t* const u_dst = dec->cache_u + mb_x * 8;
    uint8_t* const v_dst = dec->cache_v + mb_x * 8;
    const int hev_thresh = (level >= 40) ? 2 : (level >= 15) ? 1 : 0;  // key frames
    if (mb_x > 0) {
      VP8HFilter16(y_dst, y_bps, limit + 4, ilevel, hev_thresh);
      VP8HFilter8(u_dst, v_dst, uv_bps, limit + 4, ilevel, hev_thresh);
    }
    if (f_info->f_inner) {
      VP8HFilter16i(y_dst, y_bps, limit, ilevel, hev_thresh);
      VP8HFilter8i(u_dst, v_dst, uv_bps, limit, ilevel, hev_thresh);
    }
    if (mb_y > 0) {
      VP8VFilter16(y_dst, y_bps, limit + 4, ilevel, hev_thresh);
      VP8VFilter8(u_dst, v_dst, uv_bps, limit + 4, ilevel, hev_thresh);
    }
    if (f_info->f_inner) {
      VP8VFilter16i(y_dst, y_bps, limit, ilevel, hev_thresh);
      VP8VFilter8i(u_dst, v_dst, uv_bps, limit, ilevel, hev_thresh);
    }
  }
}

int VP8FinishRow(VP8Decoder* dec, VP8Io* io) {
  const int extra_y_rows = kFilterExtraRows[dec->filter_type];
  const int ysize = extra_y_rows * dec->cache_y_stride;
  const int uvsize = (extra_y_rows / 2) * dec->cache_uv_stride;
  uint8_t* const ydst = dec->cache_y - ysize;
  uint8_t* const udst = dec->cache_u - uvsize;
  uint8_t* const vdst = dec->cache_v - uvsize;
  const int mb_y = dec->mb_y;
  const bool is_first_row = (mb_y == 0);
  // Last means the last row needed for the crop window, which may come before the bottom of the
  // picture.
  const bool is_last_row = (mb_y >= dec->br_mb_y - 1);
  int ok = 1;

  if (dec->filter_row) {
    for (int mb_x = dec->tl_mb_x; mb_x < dec->br_mb_x; ++mb_x) VP8DoFilter(dec, mb_x, mb_y);
  }

  if (io->put != nullptr) {
    int y_start = mb_y * 16;
    int y_end = (mb_y + 1) * 16;
    if (!is_first_row) {
      // The range now begins with the lines held back by the previous row, which were copied to
      // just above the cache.
      y_start -= extra_y_rows;
      io->y = ydst;
      io->u = udst;
      io->v = vdst;
    } else {
      io->y = dec->cache_y;
      io->u = dec->cache_u;
      io->v = dec->cache_v;
    }
    if (!is_last_row) y_end -= extra_y_rows;
    if (y_end > io->crop_bottom) y_end = io->crop_bottom;

    io->a = nullptr;
    // Alpha is requested for the range before the crop_top clip, so lines above the window are
    // decoded too and skipped afterwards by advancing io->a.
    if (dec->alpha_data != nullptr && y_start < y_end) {
      io->a = VP8DecodeAlphaRows(dec, y_start, y_end - y_start);
      if (io->a == nullptr) {
        return VP8SetError(dec, VP8_STATUS_BITSTREAM_ERROR, "Could not decode alpha data.");
      }
    }
    if (y_start < io->crop_top) {
      const int delta_y = io->crop_top - y_start;
      y_start = io->crop_top;
      io->y += dec->cache_y_stride * delta_y;
      io->u += dec->cache_uv_stride * (delta_y >> 1);
      io->v += dec->cache_uv_stride * (delta_y >> 1);
      if (io->a != nullptr) io->a += io->width * delta_y;
    }
    if (y_start < y_end) {
      io->y += io->crop_left;
      io->u += io->crop_left >> 1;
      io->v += io->crop_left >> 1;
      if (io->a != nullptr) io->a += io->crop_left;
      // Here mb_y is a pixel line relative to the top of the crop window, not a macroblock index.
      io->mb_y = y_start - io->crop_top;
      io->mb_w = io->crop_right - io->crop_left;
      io->mb_h = y_end - y_start;
      ok = io->put(io);
    }
  }

  // The lagging rows move above the cache for the next row's filter and output.
  if (!is_last_row) {
    // The source is the last extra_y_rows lines of the cache, since ydst already lies that far
    // above cache_y. At most 8 of 16 luma lines move, so the two areas never overlap and memcpy
    // suffices.
    std::memcpy(ydst, ydst + 16 * dec->cache_y_stride, ysize);
    std::memcpy(udst, udst + 8 * dec->cache_uv_stride, uvsize);
    std::memcpy(vdst, vdst + 8 * dec->cache_uv_stride, uvsize);
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Frame set-up and decoding loop

VP8StatusCode VP8EnterCritical(VP8Decoder* dec, VP8Io* io) {
  // When setup itself fails, teardown is not called, neither here nor by VP8Decode.
  if (io->setup != nullptr && !io->setup(io)) {
    VP8SetError(dec, VP8_STATUS_USER_ABORT, "Frame setup failed");
    return dec->status;
  }
  // A caller's setup may move the crop window; one reaching outside the
  // picture handed put rows and alpha from before or past the row cache and
  // the alpha plane (a window 40 pixels past the right edge read past the
  // plane's end), and edges near the int limits overflowed the row and
  // macroblock arithmetic. The alpha rows handed to put are io->width apart,
  // so a setup that changed the width sent them past the alpha plane. Either
  // is refused as a failed setup, whose teardown still runs since the setup
  // itself succeeded.
  if (io->crop_left < 0 || io->crop_top < 0 || io->crop_right > dec->pic_hdr.width ||
      io->crop_bottom > dec->pic_hdr.height || io->crop_right < io->crop_left ||
      io->crop_bottom < io->crop_top || io->width != dec->pic_hdr.width) {
    if (io->teardown != nullptr) io->teardown(io);
    VP8SetError(dec, VP8_STATUS_USER_ABORT, "Frame setup failed");
    return dec->status;
  }
  // Must come before the margins below and VP8InitFrame, which size the crop range, the cache and
  // f_info from filter_type.
  if (io->bypass_filtering) dec->filter_type = 0;

  const int extra_pixels = kFilterExtraRows[dec->filter_type];
  if (dec->filter_type == 2) {
    // The normal filter's effects chain back to the first macroblock.
    dec->tl_mb_x = 0;
    dec->tl_mb_y = 0;
  } else {
    // The simple filter needs a margin of 2 pixels: crop_left 100 gives 98 >> 4 = 6. A crop at 0
    // goes negative and is clamped.
    dec->tl_mb_x = (io->crop_left - extra_pixels) >> 4;
    dec->tl_mb_y = (io->crop_top - extra_pixels) >> 4;
    if (dec->tl_mb_x < 0) dec->tl_mb_x = 0;
    if (dec->tl_mb_y < 0) dec->tl_mb_y = 0;
  }
  dec->br_mb_y = (io->crop_bottom + 15 + extra_pixels) >> 4;
  dec->br_mb_x = (io->crop_right + 15 + extra_pixels) >> 4;
  if (dec->br_mb_x > dec->mb_w) dec->br_mb_x = dec->mb_w;
  if (dec->br_mb_y > dec->mb_h) dec->br_mb_y = dec->mb_h;

  VP8PrecomputeFilterStrengths(dec);
  return VP8_STATUS_OK;
}

int VP8ExitCritical(VP8Decoder* dec, VP8Io* io) {
  (void)dec;
  if (io->teardown != nullptr) io->teardown(io);
  return 1;
}

// Carves all per-frame buffers out of one block, so the pointer steps below must match the sizes
// summed in needed. Runs after VP8EnterCritical, which settles filter_type.
int VP8InitFrame(VP8Decoder* dec, VP8Io* io) {
  const uint64_t mb_w = static_cast<uint64_t>(dec->mb_w);
  const int extra_rows = kFilterExtraRows[dec->filter_type];
  const uint64_t intra_pred_mode_size = 4 * mb_w;
  const uint64_t top_size = (16 + 8 + 8) * mb_w;
  // The additional entry is the left neighbour of column 0, reached as mb_info[-1].
  const uint64_t mb_info_size = (mb_w + 1) * sizeof(VP8MB);
  const uint64_t f_info_size = (dec->filter_type > 0) ? mb_w * sizeof(VP8FInfo) : 0;
  const uint64_t yuv_size = YUV_SIZE;
  const uint64_t coeffs_size = 384 * sizeof(int16_t);
  const uint64_t cache_height = (16 + extra_rows) * 3 / 2;
  const uint64_t cache_size = 32 * mb_w * cache_height;
  const uint64_t alpha_size =
      (dec->alpha_data != nullptr)
          ? static_cast<uint64_t>(dec->pic_hdr.width) * dec->pic_hdr.height
          : 0;
  // The 31 spare bytes cover the worst case of the alignment step.
  const uint64_t needed = intra_pred_mode_size + top_size + mb_info_size + f_info_size +
                          yuv_size + coeffs_size + cache_size + alpha_size + 31;

  // A block that is already big enough is reused, so its old contents remain until overwritten.
  if (needed > dec->mem_size) {
    WebPSafeFree(dec->mem);
    dec->mem = nullptr;
    dec->mem_size = 0;
    dec->mem = WebPSafeMalloc(needed, sizeof(uint8_t));
    if (dec->mem == nullptr) {
      return VP8SetError(dec, VP8_STATUS_OUT_OF_MEMORY, "no memory during frame initialization.");
    }
    dec->mem_size = static_cast<size_t>(needed);
  }

  uint8_t* mem = static_cast<uint8_t*>(dec->mem);
  dec->intra_t = mem;
  mem += intra_pred_mode_size;

  dec->y_t = mem;
  mem += 16 * mb_w;
  dec->u_t = mem;
  mem += 8 * mb_w;
  dec->v_t = mem;
  mem += 8 * mb_w;

  dec->mb_info = reinterpret_cast<VP8MB*>(mem) + 1;
  mem += mb_info_size;

  dec->f_info = f_info_size ? reinterpret_cast<VP8FInfo*>(mem) : nullptr;
  mem += f_info_size;

  // 32-byte alignment for the work buffer and the SIMD kernels.
  mem = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mem) + 31) & ~uintptr_t{31});
  dec->yuv_b = mem;
  mem += yuv_size;

  dec->coeffs = reinterpret_cast<int16_t*>(mem);
  mem += coeffs_size;

  dec->cache_y_stride = 16 * dec->mb_w;
  dec->cache_uv_stride = 8 * dec->mb_w;
  {
    const int extra_y = extra_rows * dec->cache_y_stride;
    const int extra_uv = (extra_rows / 2) * dec->cache_uv_stride;
    // The space skipped before each plane holds the lagging lines that VP8FinishRow addresses at
    // negative offsets.
    dec->cache_y = mem + extra_y;
    dec->cache_u = dec->cache_y + 16 * dec->cache_y_stride + extra_uv;
    dec->cache_v = dec->cache_u + 8 * dec->cache_uv_stride + extra_uv;
  }
  mem += cache_size;

  dec->alpha_plane = alpha_size ? mem : nullptr;
  mem += alpha_size;

  // Contexts of a fresh frame.
  std::memset(dec->mb_info - 1, 0, mb_info_size);
  std::memset(dec->intra_t, B_DC_PRED, intra_pred_mode_size);

  io->mb_y = 0;
  io->y = dec->cache_y;
  io->u = dec->cache_u;
  io->v = dec->cache_v;
  io->y_stride = dec->cache_y_stride;
  io->uv_stride = dec->cache_uv_stride;
  io->a = nullptr;

  VP8DspInit();
  return 1;
}

int VP8ProcessRow(VP8Decoder* dec, VP8Io* io) { return VP8FinishRow(dec, io); }

namespace {

int ParseFrame(VP8Decoder* dec, VP8Io* io) {
  for (dec->mb_y = 0; dec->mb_y < dec->br_mb_y; ++dec->mb_y) {
    VP8MB* const left = dec->mb_info - 1;
    // Nothing lies to the left of column 0, so the left contexts restart on every row.
    left->nz = 0;
    left->dc_nz = 0;
    std::memset(dec->intra_l, B_DC_PRED, sizeof(dec->intra_l));
    // Rows take partitions in turn: with 4 partitions, row 5 uses 5 & 3 = 1. The mask requires
    // num_parts to be a power of two.
    VP8BitReader* const token_br = &dec->parts[dec->mb_y & (dec->num_parts - 1)];
    dec->filter_row = (dec->filter_type > 0) && (dec->mb_y >= dec->tl_mb_y) &&
                      (dec->mb_y <= dec->br_mb_y);
    // All columns are decoded even outside the crop window, because tokens are read in sequence
    // and later blocks are predicted from earlier ones.
    for (dec->mb_x = 0; dec->mb_x < dec->mb_w; ++dec->mb_x) {
      if (!VP8DecodeMB(dec, token_br)) {
        return VP8SetError(dec, VP8_STATUS_NOT_ENOUGH_DATA,
                           "Premature end-of-file encountered.");
      }
      VP8ReconstructBlock(dec);
    }
    if (!VP8ProcessRow(dec, io)) {
      return VP8SetError(dec, VP8_STATUS_USER_ABORT, "Output aborted.");
    }
  }
  return 1;
}

}  // namespace

// Runs headers, setup, memory, rows and teardown in that order. Headers are skipped if the object
// is already ready.
int VP8Decode(VP8Decoder* dec, VP8Io* io) {
  if (dec == nullptr) return 0;
  if (io == nullptr) {
    return VP8SetError(dec, VP8_STATUS_INVALID_PARAM, "NULL VP8Io parameter in VP8Decode().");
  }
  if (!dec->ready) {
    if (!VP8GetHeaders(dec, io)) {
      DropAlpha(dec);
      return 0;
    }
  }
  if (VP8EnterCritical(dec, io) != VP8_STATUS_OK) {
    VP8Clear(dec);
    return 0;
  }
  int ok = VP8InitFrame(dec, io);
  if (ok) ok = ParseFrame(dec, io);
  // Runs before ok is tested, so a setup that succeeded is matched by teardown even when memory or
  // parsing fails.
  VP8ExitCritical(dec, io);
  if (!ok) {
    VP8Clear(dec);
    return 0;
  }
  // The next call must parse headers again, while mem is kept for reuse.
  dec->ready = 0;
  DropAlpha(dec);
  return 1;
}
