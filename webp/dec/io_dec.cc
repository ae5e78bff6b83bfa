/*
 * Turns batches of decoded YUV rows, with alpha if present, into the caller's output buffer, as
 * planar YUV(A) or packed RGB, either at source size or rescaled. WebPInitCustomIo installs three
 * callbacks on the VP8Io; setup then picks the emitters and allocates work memory, put runs them
 * once per batch, and teardown frees the memory. The state carried between batches lives in
 * WebPDecParams: the rescalers, the row held back by fancy upsampling, and last_y, the count of
 * output rows completed. Within a batch colour is written before alpha, because premultiplication
 * changes colour values already in place. During setup mb_w and mb_h serve as the size of the
 * whole source, in the emitters as that of the batch.
 */
#include "webp/dec/io_dec.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "webp/dsp/alpha_processing.h"
#include "webp/dsp/upsampling.h"
#include "webp/dsp/yuv.h"
#include "webp/utils/rescaler.h"
#include "webp/utils/utils.h"

namespace {

// Valid only after WebPInitCustomIo has stored the parameters in opaque.
WebPDecParams* ParamsOf(const VP8Io* io) { return static_cast<WebPDecParams*>(io->opaque); }

// In these modes alpha is byte 0 of a pixel; the other 32-bit modes handled here keep it in byte
// 3.
bool IsAlphaFirst(WebPCspMode cs) { return cs == MODE_ARGB || cs == MODE_ARGB_PREMUL; }
bool Is4444(WebPCspMode cs) { return cs == MODE_RGBA_4444 || cs == MODE_RGBA_4444_PREMUL; }

// ---------------------------------------------------------------------------
// Colour emitters: return the number of output rows completed.

int EmitYUV(const VP8Io* io, WebPDecParams* p) {
  const WebPYUVABuffer* const buf = &p->output->u.YUVA;
  uint8_t* const y_dst = buf->y + static_cast<ptrdiff_t>(io->mb_y) * buf->y_stride;
  // Chroma has half the rows, so a batch is expected to start on an even row: mb_y 16 goes to
  // chroma row 8.
  uint8_t* const u_dst = buf->u + static_cast<ptrdiff_t>(io->mb_y >> 1) * buf->u_stride;
  uint8_t* const v_dst = buf->v + static_cast<ptrdiff_t>(io->mb_y >> 1) * buf->v_stride;
  const int mb_w = io->mb_w, mb_h = io->mb_h;
  // Rounded up, so an odd last column or row keeps its chroma sample: 7 x 5 luma comes with 4 x 3
  // chroma.
  const int uv_w = (mb_w + 1) / 2, uv_h = (mb_h + 1) / 2;
  for (int j = 0; j < mb_h; ++j) {
    std::memcpy(y_dst + j * buf->y_stride, io->y + j * io->y_stride, mb_w);
  }
  for (int j = 0; j < uv_h; ++j) {
    std::memcpy(u_dst + j * buf->u_stride, io->u + j * io->uv_stride, uv_w);
    std::memcpy(v_dst + j * buf->v_stride, io->v + j * io->uv_stride, uv_w);
  }
  return io->mb_h;
}

// Each chroma row serves two luma rows without interpolation, so nothing has to be carried over to
// the next batch.
int EmitSampledRGB(const VP8Io* io, WebPDecParams* p) {
  const WebPRGBABuffer* const buf = &p->output->u.RGBA;
  uint8_t* dst = buf->rgba + static_cast<ptrdiff_t>(io->mb_y) * buf->stride;
  const WebPSampleLinePairFunc sample = WebPPointSamplers[p->output->colorspace];
  const uint8_t* y_src = io->y;
  const uint8_t* u_src = io->u;
  const uint8_t* v_src = io->v;
  int j = 0;
  for (; j < io->mb_h - 1; j += 2) {
    sample(y_src, y_src + io->y_stride, u_src, v_src, dst, dst + buf->stride, io->mb_w);
    y_src += 2 * io->y_stride;
    u_src += io->uv_stride;
    v_src += io->uv_stride;
    dst += 2 * buf->stride;
  }
  // The single row is passed as both halves of the pair, and both write the same destination, so
  // nothing is written below the picture.
  if (j < io->mb_h) sample(y_src, y_src, u_src, v_src, dst, dst, io->mb_w);  // odd last row
  return io->mb_h;
}

// Interpolates chroma between neighbouring chroma rows, so output rows are made in pairs (1, 2),
// (3, 4) and so on, with row 0 alone. A batch of 16 rows starting at 0 completes rows 0 to 14 and
// holds row 15 back; a final batch of 16 then completes rows 15 to 31, that is 17 rows. The return
// value counts completed rows, not received ones.
int EmitFancyRGB(const VP8Io* io, WebPDecParams* p) {
  int num_lines_out = io->mb_h;
  const WebPRGBABuffer* const buf = &p->output->u.RGBA;
  uint8_t* dst = buf->rgba + static_cast<ptrdiff_t>(io->mb_y) * buf->stride;
  const WebPUpsampleLinePairFunc upsample = WebPFancyUpsamplers[p->output->colorspace];
  const uint8_t* cur_y = io->y;
  const uint8_t* cur_u = io->u;
  const uint8_t* cur_v = io->v;
  const uint8_t* top_u = p->tmp_u;
  const uint8_t* top_v = p->tmp_v;
  int y = io->mb_y;
  const int y_end = io->mb_y + io->mb_h;
  const int mb_w = io->mb_w;
  const int uv_w = (mb_w + 1) / 2;
  if (y == 0) {
    // The first row has no row above: both chroma rows are row 0.
    upsample(nullptr, cur_y, cur_u, cur_v, cur_u, cur_v, nullptr, dst, mb_w);
  } else {
    // Complete the pair held back by the previous batch.
    upsample(p->tmp_y, cur_y, top_u, top_v, cur_u, cur_v, dst - buf->stride, dst, mb_w);
    // The held-back row belongs to the previous batch but is completed here, so it is counted now.
    ++num_lines_out;
  }
  // Each pass writes rows y + 1 and y + 2. The strict test leaves the last row of an even y_end
  // over: with y = 0 and y_end = 16 the last pass starts at 12 and writes rows 13 and 14.
  for (; y + 2 < y_end; y += 2) {
    top_u = cur_u;
    top_v = cur_v;
    cur_u += io->uv_stride;
    cur_v += io->uv_stride;
    dst += 2 * buf->stride;
    cur_y += 2 * io->y_stride;
    upsample(cur_y - io->y_stride, cur_y, top_u, top_v, cur_u, cur_v, dst - buf->stride, dst,
             mb_w);
  }
  // Steps to the row after the last completed one. When y_end is odd and the picture ends here, no
  // such row exists and the pointer is not read.
  cur_y += io->y_stride;
  if (io->crop_top + y_end < io->crop_bottom) {
    // More batches follow: hold the last row back until its pair is known.
    std::memcpy(p->tmp_y, cur_y, mb_w);
    std::memcpy(p->tmp_u, cur_u, uv_w);
    std::memcpy(p->tmp_v, cur_v, uv_w);
    --num_lines_out;
  } else if (!(y_end & 1)) {
    // The last row of an even height has no row below.
    upsample(cur_y, nullptr, cur_u, cur_v, cur_u, cur_v, dst + buf->stride, nullptr, mb_w);
  }
  return num_lines_out;
}

// Import stops early when an output row is due, so importing and exporting alternate until all
// input is taken. Going on without the export would leave the rescaler unable to accept more rows.
// One batch may yield no output row when shrinking, or many when enlarging.
int Rescale(const uint8_t* src, int src_stride, int new_lines, WebPRescaler* wrk) {
  int num_lines_out = 0;
  while (new_lines > 0) {
    const int lines_in = WebPRescalerImport(wrk, new_lines, src, src_stride);
    src += lines_in * src_stride;
    new_lines -= lines_in;
    num_lines_out += WebPRescalerExport(wrk);
  }
  return num_lines_out;
}

// The rescalers were set up on the output planes themselves, so exporting already writes the final
// rows. Only luma rows are counted.
int EmitRescaledYUV(const VP8Io* io, WebPDecParams* p) {
  const int mb_h = io->mb_h;
  const int uv_mb_h = (mb_h + 1) >> 1;
  const int num_lines_out = Rescale(io->y, io->y_stride, mb_h, &p->scaler_y);
  Rescale(io->u, io->uv_stride, uv_mb_h, &p->scaler_u);
  Rescale(io->v, io->uv_stride, uv_mb_h, &p->scaler_v);
  return num_lines_out;
}

// Converts the rows that are ready in both luma and chroma; y_pos is the number of rows this batch
// has already produced. With last_y = 10 and y_pos = 2 the next row goes to output row 12.
int ExportRGB(WebPDecParams* p, int y_pos) {
  const WebPYUV444Converter convert = WebPConverters444[p->output->colorspace];
  const WebPRGBABuffer* const buf = &p->output->u.RGBA;
  int num_lines_out = 0;
  // V is not tested because it has the same scaling set-up and gets the same number of rows as U,
  // so it is ready when U is.
  while (WebPRescalerHasPendingOutput(&p->scaler_y) &&
         WebPRescalerHasPendingOutput(&p->scaler_u)) {
    uint8_t* const dst =
        buf->rgba + static_cast<ptrdiff_t>(p->last_y + y_pos) * buf->stride;
    const uint8_t* const y_row = WebPRescalerExportRow(&p->scaler_y);
    const uint8_t* const u_row = WebPRescalerExportRow(&p->scaler_u);
    const uint8_t* const v_row = WebPRescalerExportRow(&p->scaler_v);
    // U and V have already been scaled to full output width, hence the 4:4:4 converter and a
    // single width for all three.
    convert(y_row, u_row, v_row, dst, p->scaler_y.dst_width);
    ++y_pos;
    ++num_lines_out;
  }
  return num_lines_out;
}

int EmitRescaledRGB(const VP8Io* io, WebPDecParams* p) {
  const int mb_h = io->mb_h;
  const int uv_mb_h = (mb_h + 1) >> 1;
  int j = 0, uv_j = 0;
  int num_lines_out = 0;
  // Luma and chroma advance on separate counters, since either rescaler may stop at a pending row
  // before the other. Exporting after each round frees them to take more input.
  while (j < mb_h) {
    const int y_lines_in =
        WebPRescalerImport(&p->scaler_y, mb_h - j, io->y + j * io->y_stride, io->y_stride);
    const int u_lines_in = WebPRescalerImport(&p->scaler_u, uv_mb_h - uv_j,
                                              io->u + uv_j * io->uv_stride, io->uv_stride);
    WebPRescalerImport(&p->scaler_v, uv_mb_h - uv_j, io->v + uv_j * io->uv_stride,
                       io->uv_stride);
    j += y_lines_in;
    uv_j += u_lines_in;
    // The running count is passed as the row offset, as last_y does not move until the batch is
    // finished.
    num_lines_out += ExportRGB(p, num_lines_out);
  }
  return num_lines_out;
}

// ---------------------------------------------------------------------------
// Alpha emitters (the colour rows of the same batch were written first).

// The alpha rows of the unscaled packed path: with fancy upsampling they
// follow the colour rows actually completed.
int AlphaSourceRows(const VP8Io* io, const uint8_t** alpha, int* num_rows) {
  // Example for 32 rows in two batches of 16: the first gives start 0 and 15 rows; the second
  // gives start 15 and 32 - 15 = 17 rows. Writing alpha on a row whose colour is still held back
  // would be undone when that colour arrives.
  int start_y = io->mb_y;
  *num_rows = io->mb_h;
  if (io->fancy_upsampling) {
    if (start_y == 0) {
      --*num_rows;
    } else {
      // Steps back to the row the previous batch held back, so the alpha row just before io->a
      // must still be readable.
      --start_y;
      *alpha -= io->width;
    }
    if (io->crop_top + io->mb_y + io->mb_h == io->crop_bottom) {
      *num_rows = io->crop_bottom - io->crop_top - start_y;
    }
  }
  return start_y;
}

int EmitAlphaYUV(const VP8Io* io, WebPDecParams* p) {
  const WebPYUVABuffer* const buf = &p->output->u.YUVA;
  // An output without an alpha plane is allowed and simply gets no alpha.
  if (buf->a == nullptr) return 0;
  uint8_t* dst = buf->a + static_cast<ptrdiff_t>(io->mb_y) * buf->a_stride;
  const uint8_t* alpha = io->a;
  for (int j = 0; j < io->mb_h; ++j) {
    if (alpha != nullptr) {
      std::memcpy(dst, alpha, io->mb_w);
      // Alpha rows lie io->width apart, the width of the full picture, while only mb_w bytes are
      // copied.
      alpha += io->width;
    } else {
      std::memset(dst, 0xff, io->mb_w);  // no alpha in the image: opaque
    }
    dst += buf->a_stride;
  }
  return 0;
}

int EmitAlphaRGB(const VP8Io* io, WebPDecParams* p) {
  const uint8_t* alpha = io->a;
  // Without alpha rows the bytes stay as the colour emitter left them.
  if (alpha == nullptr) return 0;
  const WebPCspMode cs = p->output->colorspace;
  const bool alpha_first = IsAlphaFirst(cs);
  const WebPRGBABuffer* const buf = &p->output->u.RGBA;
  int num_rows;
  const int start_y = AlphaSourceRows(io, &alpha, &num_rows);
  // With fancy upsampling a first batch of one row completes nothing unless it is also the last.
  if (num_rows <= 0) return 0;
  uint8_t* const base_rgba = buf->rgba + static_cast<ptrdiff_t>(start_y) * buf->stride;
  uint8_t* dst = base_rgba + (alpha_first ? 0 : 3);
  // Collects the AND of all alpha values: it stays 0xff only if every pixel is opaque, and then
  // premultiplying would change nothing and is skipped. One value of 0x80 is enough to make it
  // differ.
  uint32_t alpha_mask = 0xff;
  for (int j = 0; j < num_rows; ++j) {
    for (int i = 0; i < io->mb_w; ++i) {
      const uint8_t a = alpha[i];
      dst[4 * i] = a;
      alpha_mask &= a;
    }
    alpha += io->width;
    dst += buf->stride;
  }
  if (alpha_mask != 0xff && WebPIsPremultipliedMode(cs)) {
    // Works on exactly the rows just given their alpha. Colour must be complete in them, and no
    // row may be covered twice, or it would be darkened twice.
    WebPPremultiplyAlpha(base_rgba, alpha_first, io->mb_w, num_rows, buf->stride);
  }
  return 0;
}

int EmitAlphaRGB4444(const VP8Io* io, WebPDecParams* p) {
  const uint8_t* alpha = io->a;
  if (alpha == nullptr) return 0;
  const WebPCspMode cs = p->output->colorspace;
  const WebPRGBABuffer* const buf = &p->output->u.RGBA;
  int num_rows;
  const int start_y = AlphaSourceRows(io, &alpha, &num_rows);
  if (num_rows <= 0) return 0;
  uint8_t* const base_rgba = buf->rgba + static_cast<ptrdiff_t>(start_y) * buf->stride;
  uint8_t* alpha_dst = base_rgba + 1;  // the low nibble of the second byte
  uint32_t alpha_mask = 0x0f;
  for (int j = 0; j < num_rows; ++j) {
    for (int i = 0; i < io->mb_w; ++i) {
      // Keeps the upper four bits and leaves the colour nibble sharing the byte alone: alpha 0xC7
      // gives 0xC, and a byte 0xB3 becomes 0xBC.
      const uint8_t a = alpha[i] >> 4;
      alpha_dst[2 * i] = static_cast<uint8_t>((alpha_dst[2 * i] & 0xf0) | a);
      alpha_mask &= a;
    }
    alpha += io->width;
    alpha_dst += buf->stride;
  }
  if (alpha_mask != 0x0f && cs == MODE_RGBA_4444_PREMUL) {
    WebPPremultiplyAlpha4444(base_rgba, io->mb_w, num_rows, buf->stride);
  }
  return 0;
}

int EmitRescaledAlphaYUV(const VP8Io* io, WebPDecParams* p) {
  if (io->a != nullptr) Rescale(io->a, io->width, io->mb_h, &p->scaler_a);
  return 0;
}

// Writes the pending alpha rows into the packed output, starting y_pos rows after last_y, and
// returns how many there were. It relies on last_y not yet including this batch.
int ExportAlpha(WebPDecParams* p, int y_pos) {
  const WebPRGBABuffer* const buf = &p->output->u.RGBA;
  uint8_t* const base_rgba =
      buf->rgba + static_cast<ptrdiff_t>(p->last_y + y_pos) * buf->stride;
  const WebPCspMode cs = p->output->colorspace;
  const bool alpha_first = IsAlphaFirst(cs);
  uint8_t* dst = base_rgba + (alpha_first ? 0 : 3);
  const int width = p->scaler_a.dst_width;
  int num_lines_out = 0;
  uint32_t alpha_mask = 0xff;
  while (WebPRescalerHasPendingOutput(&p->scaler_a)) {
    // The rescaler has a single row of destination memory in the packed modes, so each row must be
    // consumed before the next one is exported.
    const uint8_t* const row = WebPRescalerExportRow(&p->scaler_a);
    for (int i = 0; i < width; ++i) {
      dst[4 * i] = row[i];
      alpha_mask &= row[i];
    }
    dst += buf->stride;
    ++num_lines_out;
  }
  if (alpha_mask != 0xff && WebPIsPremultipliedMode(cs)) {
    // Runs once over the rows of this call; if none were pending the mask is still 0xff and the
    // call is skipped.
    WebPPremultiplyAlpha(base_rgba, alpha_first, width, num_lines_out, buf->stride);
  }
  return num_lines_out;
}

// The counterpart of ExportAlpha for two-byte pixels, where only the low nibble of each pixel's
// second byte is replaced.
int ExportAlphaRGBA4444(WebPDecParams* p, int y_pos) {
  const WebPRGBABuffer* const buf = &p->output->u.RGBA;
  uint8_t* const base_rgba =
      buf->rgba + static_cast<ptrdiff_t>(p->last_y + y_pos) * buf->stride;
  uint8_t* alpha_dst = base_rgba + 1;
  const int width = p->scaler_a.dst_width;
  int num_lines_out = 0;
  uint32_t alpha_mask = 0x0f;
  while (WebPRescalerHasPendingOutput(&p->scaler_a)) {
    const uint8_t* const row = WebPRescalerExportRow(&p->scaler_a);
    for (int i = 0; i < width; ++i) {
      const uint8_t a = row[i] >> 4;
      alpha_dst[2 * i] = static_cast<uint8_t>((alpha_dst[2 * i] & 0xf0) | a);
      alpha_mask &= a;
    }
    alpha_dst += buf->stride;
    ++num_lines_out;
  }
  if (alpha_mask != 0x0f && p->output->colorspace == MODE_RGBA_4444_PREMUL) {
    WebPPremultiplyAlpha4444(base_rgba, width, num_lines_out, buf->stride);
  }
  return num_lines_out;
}

int EmitRescaledAlphaRGB(const VP8Io* io, WebPDecParams* p) {
  if (io->a != nullptr) {
    int j = 0, pos = 0;
    while (j < io->mb_h) {
      // Import returns the rows it took, which also moves the source pointer; the exporter chosen
      // in setup then empties the rescaler before the next round.
      j += WebPRescalerImport(&p->scaler_a, io->mb_h - j, io->a + j * io->width, io->width);
      pos += p->emit_alpha_row(p, pos);
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Set-up

int InitYUVRescaler(const VP8Io* io, WebPDecParams* p) {
  const bool has_alpha = WebPIsAlphaMode(p->output->colorspace);
  const WebPYUVABuffer* const buf = &p->output->u.YUVA;
  const int out_width = io->scaled_width;
  const int out_height = io->scaled_height;
  // Halves rounded up in 64 bits: a scaled size of INT_MAX overflowed an int.
  const int uv_out_width = static_cast<int>((int64_t{out_width} + 1) >> 1);
  const int uv_out_height = static_cast<int>((int64_t{out_height} + 1) >> 1);
  const int uv_in_width = (io->mb_w + 1) >> 1;
  const int uv_in_height = (io->mb_h + 1) >> 1;
  // Each rescaler gets two rows of int32_t work space. For an output 100 wide that is 200 values
  // for Y, 100 each for U and V and 200 for alpha, 600 in total, kept in one block in that order
  // so that one free releases them.
  const uint64_t work_size = 2 * static_cast<uint64_t>(out_width);
  const uint64_t uv_work_size = 2 * static_cast<uint64_t>(uv_out_width);
  const uint64_t total = work_size + 2 * uv_work_size + (has_alpha ? work_size : 0);
  p->memory = WebPSafeCalloc(total, sizeof(int32_t));
  if (p->memory == nullptr) return 0;
  int32_t* const work = static_cast<int32_t*>(p->memory);
  WebPRescalerInit(&p->scaler_y, io->mb_w, io->mb_h, buf->y, out_width, out_height,
                   buf->y_stride, 1, io->mb_w, out_width, io->mb_h, out_height, work);
  WebPRescalerInit(&p->scaler_u, uv_in_width, uv_in_height, buf->u, uv_out_width,
                   uv_out_height, buf->u_stride, 1, uv_in_width, uv_out_width, uv_in_height,
                   uv_out_height, work + work_size);
  WebPRescalerInit(&p->scaler_v, uv_in_width, uv_in_height, buf->v, uv_out_width,
                   uv_out_height, buf->v_stride, 1, uv_in_width, uv_out_width, uv_in_height,
                   uv_out_height, work + work_size + uv_work_size);
  p->emit = EmitRescaledYUV;
  if (has_alpha) {
    // Same source and output sizes as luma, so the alpha plane ends up with as many rows as the Y
    // plane.
    WebPRescalerInit(&p->scaler_a, io->mb_w, io->mb_h, buf->a, out_width, out_height,
                     buf->a_stride, 1, io->mb_w, out_width, io->mb_h, out_height,
                     work + work_size + 2 * uv_work_size);
    p->emit_alpha = EmitRescaledAlphaYUV;
    // Without alpha rows in the image nothing is rescaled into the plane;
    // it must still read as opaque, not as whatever the memory held.
    if (buf->a != nullptr) {
      for (int j = 0; j < out_height; ++j) {
        std::memset(buf->a + static_cast<ptrdiff_t>(j) * buf->a_stride, 0xff, out_width);
      }
    }
  }
  return 1;
}

int InitRGBRescaler(const VP8Io* io, WebPDecParams* p) {
  const bool has_alpha = WebPIsAlphaMode(p->output->colorspace);
  const int out_width = io->scaled_width;
  const int out_height = io->scaled_height;
  const int uv_in_width = (io->mb_w + 1) >> 1;
  const int uv_in_height = (io->mb_h + 1) >> 1;
  // The chroma rescalers step by twice the output size, which must fit an int
  // (past 2^30 rows it overflowed).
  if (out_width > INT_MAX / 2 || out_height > INT_MAX / 2) return 0;
  const uint64_t work_size = 2 * static_cast<uint64_t>(out_width);
  const int num_rescalers = has_alpha ? 4 : 3;
  const uint64_t tmp_size1 = num_rescalers * work_size;
  const uint64_t tmp_size2 = num_rescalers * static_cast<uint64_t>(out_width);
  // The int32_t work areas come first, so they get the alignment of the block, and the byte rows
  // follow. With alpha and an output width of 100 this is 4 * 200 * 4 + 4 * 100 = 3600 bytes.
  p->memory = WebPSafeCalloc(1ULL, tmp_size1 * sizeof(int32_t) + tmp_size2);
  if (p->memory == nullptr) return 0;
  int32_t* const work = static_cast<int32_t*>(p->memory);
  uint8_t* const tmp = reinterpret_cast<uint8_t*>(work + tmp_size1);
  // A destination stride of 0 makes every exported row land in the same temporary row, from where
  // ExportRGB converts it.
  WebPRescalerInit(&p->scaler_y, io->mb_w, io->mb_h, tmp + 0 * out_width, out_width,
                   out_height, 0, 1, io->mb_w, out_width, io->mb_h, out_height,
                   work + 0 * work_size);
  // Half-resolution chroma straight to the output resolution.
  WebPRescalerInit(&p->scaler_u, uv_in_width, uv_in_height, tmp + 1 * out_width, out_width,
                   out_height, 0, 1, io->mb_w, 2 * out_width, io->mb_h, 2 * out_height,
                   work + 1 * work_size);
  // The steps are mb_w against twice the output width, not the rounded-up chroma width, so an odd
  // source keeps the same ratio as luma: 7 luma columns count as 3.5 chroma columns, not 4. V must
  // match U here, since ExportRGB tests only U.
  WebPRescalerInit(&p->scaler_v, uv_in_width, uv_in_height, tmp + 2 * out_width, out_width,
                   out_height, 0, 1, io->mb_w, 2 * out_width, io->mb_h, 2 * out_height,
                   work + 2 * work_size);
  p->emit = EmitRescaledRGB;
  if (has_alpha) {
    WebPRescalerInit(&p->scaler_a, io->mb_w, io->mb_h, tmp + 3 * out_width, out_width,
                     out_height, 0, 1, io->mb_w, out_width, io->mb_h, out_height,
                     work + 3 * work_size);
    p->emit_alpha = EmitRescaledAlphaRGB;
    // Both exporters have the same signature, so EmitRescaledAlphaRGB need not know the pixel
    // size.
    p->emit_alpha_row =
        Is4444(p->output->colorspace) ? ExportAlphaRGBA4444 : ExportAlpha;
  }
  return 1;
}

// Whether the bytes [a, a + a_size) and [b, b + b_size) share one.
bool SharesBytes(const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size) {
  // An absent or empty range shares nothing, so a missing alpha plane does not count.
  if (a == nullptr || b == nullptr || a_size == 0 || b_size == 0) return false;
  // Compared as integers, because relational comparison of pointers into different objects has no
  // specified result. The ends are exclusive: [100, 110) and [110, 120) only touch, and 110 < 110
  // is false.
  const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
  return a0 < b0 + b_size && b0 < a0 + a_size;
}

}  // namespace

// Checks only memory supplied by the caller. The colour space decides which member of the union is
// read, so it must be set before this is called.
bool WebPOutputOverData(const WebPDecBuffer& output, const uint8_t* data, size_t data_size) {
  if (!output.is_external_memory) return false;
  if (WebPIsRGBMode(output.colorspace)) {
    return SharesBytes(output.u.RGBA.rgba, output.u.RGBA.size, data, data_size);
  }
  const WebPYUVABuffer& yuva = output.u.YUVA;
  return SharesBytes(yuva.y, yuva.y_size, data, data_size) ||
         SharesBytes(yuva.u, yuva.u_size, data, data_size) ||
         SharesBytes(yuva.v, yuva.v_size, data, data_size) ||
         SharesBytes(yuva.a, yuva.a_size, data, data_size);
}

// Returns 1 when the emitters are ready and 0 on refusal or failed allocation. last_y is not reset
// here, so the parameters must arrive with it at the starting row.
int WebPCustomSetup(VP8Io* io) {
  WebPDecParams* const p = ParamsOf(io);
  const WebPCspMode cs = p->output->colorspace;
  const bool is_rgb = WebPIsRGBMode(cs);
  const bool is_alpha = WebPIsAlphaMode(cs);

  // Cleared before the first possible return, so that an early exit leaves no stale pointer behind
  // for teardown or put.
  p->memory = nullptr;
  p->emit = nullptr;
  p->emit_alpha = nullptr;
  p->emit_alpha_row = nullptr;
  // Output memory laid over the data being decoded took rows over bytes the
  // decoder had still to read (a decoder driven directly, past the checks of
  // the decode calls): nothing is decoded into it.
  if (WebPOutputOverData(*p->output, io->data, io->data_size)) return 0;
  // Has to come before the choice below, which reads the scaling and upsampling settings and the
  // sizes from io.
  if (!WebPIoInitFromOptions(p->options, io, is_alpha ? MODE_YUV : MODE_YUVA)) return 0;

  if (io->use_scaling) {
    if (!(is_rgb ? InitRGBRescaler(io, p) : InitYUVRescaler(io, p))) return 0;
  } else {
    if (is_rgb) {
      p->emit = EmitSampledRGB;
      if (io->fancy_upsampling) {
        const int uv_width = (io->mb_w + 1) >> 1;
        // One luma row and two half-width chroma rows, rounded up: a width of 7 needs 7 + 4 + 4 =
        // 15 bytes. EmitFancyRGB keeps its held-back row here between batches.
        p->memory = WebPSafeMalloc(1ULL, static_cast<size_t>(io->mb_w) + 2 * uv_width);
        if (p->memory == nullptr) return 0;
        p->tmp_y = static_cast<uint8_t*>(p->memory);
        p->tmp_u = p->tmp_y + io->mb_w;
        p->tmp_v = p->tmp_u + uv_width;
        // Replaces the point sampler only once the row buffer exists, as EmitFancyRGB depends on
        // it.
        p->emit = EmitFancyRGB;
        WebPInitFancyUpsamplers();
      }
    } else {
      p->emit = EmitYUV;
    }
    if (is_alpha) {
      if (WebPIsPremultipliedMode(cs)) WebPInitPremultipliedOutput();
      // The 4444 test comes first because those modes are also RGB modes and would otherwise get
      // the four-byte emitter.
      p->emit_alpha = Is4444(cs) ? EmitAlphaRGB4444 : is_rgb ? EmitAlphaRGB : EmitAlphaYUV;
    }
  }
  if (is_rgb) VP8InitYuvTables();
  return 1;
}

// Handles one batch; batches must come from top to bottom, since the rescalers and the held-back
// row continue from the previous one. An empty batch returns 0 and changes nothing.
int WebPCustomPut(const VP8Io* io) {
  WebPDecParams* const p = ParamsOf(io);
  if (io->mb_w <= 0 || io->mb_h <= 0) return 0;
  const int num_lines_out = p->emit(io, p);
  // Null when the output has no alpha. The return value is unused: progress is counted in colour
  // rows.
  if (p->emit_alpha != nullptr) p->emit_alpha(io, p);
  // Moved only after both emitters have run, because the rescaling exporters place their rows
  // relative to its value at the start of the batch. Moving it earlier would put alpha below its
  // colour rows.
  p->last_y += num_lines_out;
  return 1;
}

void WebPCustomTeardown(const VP8Io* io) {
  WebPDecParams* const p = ParamsOf(io);
  WebPSafeFree(p->memory);
  // Cleared so that a second teardown does not free the same block again. The tmp row pointers and
  // the rescalers' work areas point into that block and must not be used afterwards.
  p->memory = nullptr;
}

// Must run before setup, which finds its parameters through opaque. Only the pointer is stored, so
// params has to outlive the use of io.
void WebPInitCustomIo(WebPDecParams* params, VP8Io* io) {
  io->put = WebPCustomPut;
  io->setup = WebPCustomSetup;
  io->teardown = WebPCustomTeardown;
  io->opaque = params;
}
