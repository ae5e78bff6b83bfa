// Full lossless decode: each batch of rows is inverse-transformed, cropped,
// optionally rescaled and converted into the caller's output buffer.
#include "webp/dec/io_dec.h"
#include "webp/dec/vp8l.h"

#include "webp/dsp/alpha_processing.h"
#include "webp/utils/utils.h"

namespace {

inline uint8_t ArgbChannel(uint32_t argb, int shift) { return static_cast<uint8_t>(argb >> shift); }

bool AllocateAndInitRescaler(VP8LDecoder* dec, VP8Io* io) {
  const int num_channels = 4;
  const int in_width = io->mb_w;
  const int out_width = io->scaled_width;
  const int in_height = io->mb_h;
  const int out_height = io->scaled_height;
  const uint64_t work_size = 2 * num_channels * static_cast<uint64_t>(out_width);
  const uint64_t scaled_data_size = static_cast<uint64_t>(out_width);
  const uint64_t memory_size =
      sizeof(WebPRescaler) + (work_size + scaled_data_size) * sizeof(uint32_t);
  dec->rescaler_memory = static_cast<uint8_t*>(WebPSafeCalloc(memory_size, 1));
  if (dec->rescaler_memory == nullptr) {
    if (dec->status == VP8_STATUS_OK) dec->status = VP8_STATUS_OUT_OF_MEMORY;
    return false;
  }
  uint8_t* memory = dec->rescaler_memory;
  dec->rescaler = reinterpret_cast<WebPRescaler*>(memory);
  memory += sizeof(WebPRescaler);
  int32_t* const work = reinterpret_cast<int32_t*>(memory);
  memory += work_size * sizeof(*work);
  uint32_t* const scaled_data = reinterpret_cast<uint32_t*>(memory);
  WebPRescalerInit(dec->rescaler, in_width, in_height, reinterpret_cast<uint8_t*>(scaled_data),
                   out_width, out_height, 0, num_channels, in_width, out_width, in_height,
                   out_height, work);
  return true;
}

// Rows of the batch with the rescaler: imports what it takes, exports and
// hands over every pending row. Returns the output rows written.
template <typename EmitRow>
int EmitRescaledRows(VP8LDecoder* dec, const uint32_t* src, int in_stride, int mb_h,
                     EmitRow emit_row) {
  int num_lines_in = 0;
  int num_lines_out = 0;
  while (num_lines_in < mb_h) {
    const uint8_t* const row_in = reinterpret_cast<const uint8_t*>(src + num_lines_in * in_stride);
    num_lines_in += WebPRescalerImport(dec->rescaler, mb_h - num_lines_in, row_in,
                                       in_stride * static_cast<int>(sizeof(uint32_t)));
    while (WebPRescalerHasPendingOutput(dec->rescaler)) {
      // The rescaled row is B, G, R, A bytes: ARGB words in memory order.
      const uint8_t* const row = WebPRescalerExportRow(dec->rescaler);
      emit_row(reinterpret_cast<const uint32_t*>(row), dec->rescaler->dst_width, num_lines_out);
      ++num_lines_out;
    }
  }
  return num_lines_out;
}

}  // namespace

void VP8LConvertFromBGRA(const uint32_t* in_data, int num_pixels, WebPCspMode out_colorspace,
                         uint8_t* rgba) {
  uint8_t* dst = rgba;
  switch (out_colorspace) {
    case MODE_RGB:
      for (int i = 0; i < num_pixels; ++i) {
        const uint32_t argb = in_data[i];
        *dst++ = ArgbChannel(argb, 16);
        *dst++ = ArgbChannel(argb, 8);
        *dst++ = ArgbChannel(argb, 0);
      }
      break;
    case MODE_RGBA:
    case MODE_RGBA_PREMUL:
      for (int i = 0; i < num_pixels; ++i) {
        const uint32_t argb = in_data[i];
        *dst++ = ArgbChannel(argb, 16);
        *dst++ = ArgbChannel(argb, 8);
        *dst++ = ArgbChannel(argb, 0);
        *dst++ = ArgbChannel(argb, 24);
      }
      if (out_colorspace == MODE_RGBA_PREMUL) WebPPremultiplyAlpha(rgba, 0, num_pixels, 1, 0);
      break;
    case MODE_BGR:
      for (int i = 0; i < num_pixels; ++i) {
        const uint32_t argb = in_data[i];
        *dst++ = ArgbChannel(argb, 0);
        *dst++ = ArgbChannel(argb, 8);
        *dst++ = ArgbChannel(argb, 16);
      }
      break;
    case MODE_BGRA:
    case MODE_BGRA_PREMUL:
      for (int i = 0; i < num_pixels; ++i) {
        const uint32_t argb = in_data[i];
        *dst++ = ArgbChannel(argb, 0);
        *dst++ = ArgbChannel(argb, 8);
        *dst++ = ArgbChannel(argb, 16);
        *dst++ = ArgbChannel(argb, 24);
      }
      if (out_colorspace == MODE_BGRA_PREMUL) WebPPremultiplyAlpha(rgba, 0, num_pixels, 1, 0);
      break;
    case MODE_ARGB:
    case MODE_ARGB_PREMUL:
      for (int i = 0; i < num_pixels; ++i) {
        const uint32_t argb = in_data[i];
        *dst++ = ArgbChannel(argb, 24);
        *dst++ = ArgbChannel(argb, 16);
        *dst++ = ArgbChannel(argb, 8);
        *dst++ = ArgbChannel(argb, 0);
      }
      if (out_colorspace == MODE_ARGB_PREMUL) WebPPremultiplyAlpha(rgba, 1, num_pixels, 1, 0);
      break;
    case MODE_RGBA_4444:
    case MODE_RGBA_4444_PREMUL:
      for (int i = 0; i < num_pixels; ++i) {
        const uint32_t argb = in_data[i];
        *dst++ = static_cast<uint8_t>((ArgbChannel(argb, 16) & 0xf0) | (ArgbChannel(argb, 8) >> 4));
        *dst++ = static_cast<uint8_t>((ArgbChannel(argb, 0) & 0xf0) | (ArgbChannel(argb, 24) >> 4));
      }
      if (out_colorspace == MODE_RGBA_4444_PREMUL) WebPPremultiplyAlpha4444(rgba, num_pixels, 1, 0);
      break;
    case MODE_RGB_565:
      for (int i = 0; i < num_pixels; ++i) {
        const uint32_t argb = in_data[i];
        const uint8_t r = ArgbChannel(argb, 16), g = ArgbChannel(argb, 8), b = ArgbChannel(argb, 0);
        *dst++ = static_cast<uint8_t>((r & 0xf8) | (g >> 5));
        *dst++ = static_cast<uint8_t>(((g << 3) & 0xe0) | (b >> 3));
      }
      break;
    default:
      break;  // planar modes are written by VP8LConvertToYUVA
  }
}

void VP8LConvertToYUVA(const uint32_t* src, int width, int y_pos, const WebPDecBuffer* output) {
  const WebPYUVABuffer* const buf = &output->u.YUVA;
  uint8_t* const y = buf->y + static_cast<ptrdiff_t>(y_pos) * buf->y_stride;
  for (int i = 0; i < width; ++i) {
    const int r = ArgbChannel(src[i], 16), g = ArgbChannel(src[i], 8), b = ArgbChannel(src[i], 0);
    y[i] = static_cast<uint8_t>((16839 * r + 33059 * g + 6420 * b + 32768 + (16 << 16)) >> 16);
  }
  uint8_t* const u = buf->u + static_cast<ptrdiff_t>(y_pos >> 1) * buf->u_stride;
  uint8_t* const v = buf->v + static_cast<ptrdiff_t>(y_pos >> 1) * buf->v_stride;
  const auto clip = [](int x) { return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  const auto store = [y_pos](uint8_t* dst, uint8_t value) {
    *dst = (y_pos & 1) ? static_cast<uint8_t>((*dst + value + 1) >> 1) : value;
  };
  for (int i = 0; i < (width >> 1); ++i) {
    const uint32_t v0 = src[2 * i], v1 = src[2 * i + 1];
    const int r = 2 * (ArgbChannel(v0, 16) + ArgbChannel(v1, 16));
    const int g = 2 * (ArgbChannel(v0, 8) + ArgbChannel(v1, 8));
    const int b = 2 * (ArgbChannel(v0, 0) + ArgbChannel(v1, 0));
    store(&u[i], clip((-9719 * r - 19081 * g + 28800 * b + (257 << 17)) >> 18));
    store(&v[i], clip((28800 * r - 24116 * g - 4684 * b + (257 << 17)) >> 18));
  }
  if (width & 1) {
    const uint32_t v0 = src[width - 1];
    const int r = 4 * ArgbChannel(v0, 16), g = 4 * ArgbChannel(v0, 8), b = 4 * ArgbChannel(v0, 0);
    store(&u[width >> 1], clip((-9719 * r - 19081 * g + 28800 * b + (257 << 17)) >> 18));
    store(&v[width >> 1], clip((28800 * r - 24116 * g - 4684 * b + (257 << 17)) >> 18));
  }
  // Only MODE_YUVA has an alpha plane, and only there is it checked: a
  // MODE_YUV buffer that still carries one (reused from a MODE_YUVA decode)
  // had its alpha rows written past that plane.
  if (output->colorspace == MODE_YUVA && buf->a != nullptr) {
    uint8_t* const a = buf->a + static_cast<ptrdiff_t>(y_pos) * buf->a_stride;
    for (int i = 0; i < width; ++i) a[i] = ArgbChannel(src[i], 24);
  }
}

void VP8LProcessRows(VP8LDecoder* dec, int row) {
  const int num_rows = row - dec->last_row;
  if (num_rows <= 0) return;
  const uint32_t* const rows = dec->pixels + static_cast<size_t>(dec->width) * dec->last_row;
  VP8LApplyInverseTransforms(dec, num_rows, rows);

  VP8Io* const io = dec->io;
  const WebPDecBuffer* const output = dec->output;
  const int in_stride = io->width;  // after all transforms the rows are full width
  int start = dec->last_row;
  int end = row;
  size_t src_offset = 0;
  if (end > io->crop_bottom) end = io->crop_bottom;
  if (start < io->crop_top) {
    src_offset += static_cast<size_t>(io->crop_top - start) * in_stride;
    start = io->crop_top;
  }
  if (start < end) {
    const uint32_t* const src = dec->argb_cache + src_offset + io->crop_left;
    io->mb_y = start - io->crop_top;
    io->mb_w = io->crop_right - io->crop_left;
    io->mb_h = end - start;
    const WebPCspMode mode = output->colorspace;
    if (WebPIsRGBMode(mode)) {
      const WebPRGBABuffer* const buf = &output->u.RGBA;
      uint8_t* const rgba = buf->rgba + static_cast<ptrdiff_t>(dec->last_out_row) * buf->stride;
      if (io->use_scaling) {
        dec->last_out_row += EmitRescaledRows(
            dec, src, in_stride, io->mb_h, [&](const uint32_t* r, int width, int i) {
              VP8LConvertFromBGRA(r, width, mode, rgba + static_cast<ptrdiff_t>(i) * buf->stride);
            });
      } else {
        for (int i = 0; i < io->mb_h; ++i) {
          VP8LConvertFromBGRA(src + static_cast<size_t>(i) * in_stride, io->mb_w, mode,
                              rgba + static_cast<ptrdiff_t>(i) * buf->stride);
        }
        dec->last_out_row += io->mb_h;
      }
    } else {
      const int first = dec->last_out_row;
      if (io->use_scaling) {
        dec->last_out_row += EmitRescaledRows(
            dec, src, in_stride, io->mb_h, [&](const uint32_t* r, int width, int i) {
              VP8LConvertToYUVA(r, width, first + i, output);
            });
      } else {
        for (int i = 0; i < io->mb_h; ++i) {
          VP8LConvertToYUVA(src + static_cast<size_t>(i) * in_stride, io->mb_w, first + i, output);
        }
        dec->last_out_row += io->mb_h;
      }
    }
  }
  dec->last_row = row;
}

int VP8LDecodeImage(VP8LDecoder* dec) {
  if (dec == nullptr) return 0;
  VP8Io* const io = dec->io;
  WebPDecParams* const params = io != nullptr ? static_cast<WebPDecParams*>(io->opaque) : nullptr;
  // Only a header-read decoder with the entry's parameters can decode. A
  // decoder whose header failed, or that has decoded once (each clears what
  // it held), has no prefix codes: decoding it again read the codes of group
  // 0 through a null pointer, or gave an empty image as a success.
  if (params == nullptr || params->output == nullptr || dec->hdr.htree_groups == nullptr) {
    if (dec->status == VP8_STATUS_OK) dec->status = VP8_STATUS_INVALID_PARAM;
    VP8LClear(dec);
    return 0;
  }
  dec->output = params->output;
  // Rows are counted from the top of this picture: the counts a first decode
  // of this decoder left wrote a second picture only below the first one's
  // height, and at the first one's output row, past a smaller buffer.
  dec->last_row = 0;
  dec->last_out_row = 0;
  bool ok = true;
  // Output memory laid over the bitstream took rows over bytes still to be
  // read (a decoder driven directly, past the checks of the decode calls):
  // nothing is decoded into it.
  if (WebPOutputOverData(*params->output, io->data, io->data_size)) {
    dec->status = VP8_STATUS_INVALID_PARAM;
    ok = false;
  }
  if (ok && !WebPIoInitFromOptions(params->options, io, MODE_BGRA)) {
    dec->status = VP8_STATUS_INVALID_PARAM;
    ok = false;
  }
  ok = ok && VP8LAllocateInternalBuffers32b(dec, io->width);
  ok = ok && (!io->use_scaling || AllocateAndInitRescaler(dec, io));
  ok = ok && VP8LDecodeImageData(dec, dec->pixels, dec->width, dec->height, VP8LProcessRows);
  if (ok) params->last_y = dec->last_out_row;
  VP8LClear(dec);
  return ok ? 1 : 0;
}
