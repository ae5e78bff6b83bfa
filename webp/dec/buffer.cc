// Output buffers, configuration and row-interface initialisation.
#include "webp/dec/records.h"

#include <cstdint>
#include <cstring>

#include "webp/utils/utils.h"

const uint8_t kModeBpp[MODE_LAST] = {3, 4, 3, 4, 4, 2, 2, 4, 4, 4, 2, 1, 1};

namespace {

bool VersionOk(int version, int major) { return (version >> 8) == major; }

// Every test is evaluated; products are 64-bit so a huge stride cannot wrap
// into a small one.
VP8StatusCode CheckDecBuffer(const WebPDecBuffer* buffer) {
  bool ok = true;
  // The row writer forms row offsets as row x stride in int: a plane of up to
  // 4 GiB (its 32-bit size) overflowed them past 2^31 - 1 bytes, on a caller's
  // buffer of a few huge rows.
  const auto fits_int = [](int64_t stride, int64_t rows) {
    return stride * rows <= int64_t{INT32_MAX};
  };
  const WebPCspMode mode = buffer->colorspace;
  const int64_t width = buffer->width;
  const int64_t height = buffer->height;
  if (!WebPIsRGBMode(mode)) {
    const WebPYUVABuffer* buf = &buffer->u.YUVA;
    const int64_t uv_width = (width + 1) / 2;
    const int64_t uv_height = (height + 1) / 2;
    const int64_t y_stride = buf->y_stride, u_stride = buf->u_stride;
    const int64_t v_stride = buf->v_stride, a_stride = buf->a_stride;
    ok &= buf->y != nullptr && buf->u != nullptr && buf->v != nullptr;
    ok &= y_stride >= width;
    ok &= y_stride * height <= static_cast<int64_t>(static_cast<uint32_t>(buf->y_size));
    ok &= fits_int(y_stride, height) && fits_int(u_stride, uv_height) &&
          fits_int(v_stride, uv_height);
    ok &= u_stride >= uv_width && v_stride >= uv_width;
    ok &= u_stride * uv_height <= static_cast<int64_t>(static_cast<uint32_t>(buf->u_size));
    ok &= v_stride * uv_height <= static_cast<int64_t>(static_cast<uint32_t>(buf->v_size));
    if (mode == MODE_YUVA) {
      ok &= a_stride >= width;
      ok &= buf->a != nullptr;
      ok &= a_stride * height <= static_cast<int64_t>(static_cast<uint32_t>(buf->a_size));
      ok &= fits_int(a_stride, height);
    }
  } else {
    const WebPRGBABuffer* buf = &buffer->u.RGBA;
    const int64_t stride = buf->stride;
    ok &= stride * height <= static_cast<int64_t>(static_cast<uint32_t>(buf->size));
    ok &= fits_int(stride, height);
    ok &= stride >= width * kModeBpp[mode];
    ok &= buf->rgba != nullptr;
  }
  return ok ? VP8_STATUS_OK : VP8_STATUS_INVALID_PARAM;
}

VP8StatusCode AllocateBuffer(WebPDecBuffer* buffer) {
  const int w = buffer->width;
  const int h = buffer->height;
  const WebPCspMode mode = buffer->colorspace;
  if (!WebPIsValidColorspace(mode)) return VP8_STATUS_INVALID_PARAM;
  if (!buffer->is_external_memory && buffer->private_memory == nullptr) {
    const int64_t stride = int64_t{w} * kModeBpp[mode];
    const uint64_t size = static_cast<uint64_t>(stride) * static_cast<uint64_t>(h);
    int uv_stride = 0, a_stride = 0;
    uint64_t uv_size = 0, a_size = 0;
    if (!WebPIsRGBMode(mode)) {
      // Halves rounded up in 64 bits: a size of INT_MAX overflowed an int.
      uv_stride = static_cast<int>((int64_t{w} + 1) / 2);
      uv_size = static_cast<uint64_t>(uv_stride) * static_cast<uint64_t>((int64_t{h} + 1) / 2);
      if (mode == MODE_YUVA) {
        a_stride = w;
        a_size = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
      }
    }
    const uint64_t total = size + 2 * uv_size + a_size;
    uint8_t* const output = static_cast<uint8_t*>(WebPSafeMalloc(total, 1));
    if (output == nullptr) return VP8_STATUS_OUT_OF_MEMORY;
    buffer->private_memory = output;
    // The whole view is set anew: an RGB allocation set three fields and left
    // the planar strides and sizes of an earlier MODE_YUV(A) decode, so the
    // block validated later as planar took the RGB stride and size as chroma
    // addresses. Cleared, such a view fails validation.
    std::memset(&buffer->u, 0, sizeof(buffer->u));
    // total fits 32 bits (WebPSafeMalloc refused otherwise), so do its parts.
    if (WebPIsRGBMode(mode)) {
      WebPRGBABuffer* const buf = &buffer->u.RGBA;
      buf->rgba = output;
      buf->stride = static_cast<int>(stride);
      buf->size = static_cast<size_t>(size);
    } else {
      WebPYUVABuffer* const buf = &buffer->u.YUVA;
      buf->y = output;
      buf->y_stride = static_cast<int>(stride);
      buf->y_size = static_cast<size_t>(size);
      buf->u = output + size;
      buf->u_stride = uv_stride;
      buf->u_size = static_cast<size_t>(uv_size);
      buf->v = output + size + uv_size;
      buf->v_stride = uv_stride;
      buf->v_size = static_cast<size_t>(uv_size);
      buf->a = (mode == MODE_YUVA) ? output + size + 2 * uv_size : nullptr;
      buf->a_stride = a_stride;
      buf->a_size = static_cast<size_t>(a_size);
    }
  }
  return CheckDecBuffer(buffer);
}

}  // namespace

int WebPInitDecoderConfigInternal(WebPDecoderConfig* config, int version) {
  if (!VersionOk(version, WEBP_DECODER_ABI_VERSION >> 8) || config == nullptr) return 0;
  std::memset(config, 0, sizeof(*config));
  return WebPInitDecBufferInternal(&config->output, version);
}

int WebPInitDecBufferInternal(WebPDecBuffer* buffer, int version) {
  if (!VersionOk(version, WEBP_DECODER_ABI_VERSION >> 8) || buffer == nullptr) return 0;
  std::memset(buffer, 0, sizeof(*buffer));
  return 1;
}

VP8StatusCode WebPAllocateDecBuffer(int w, int h, const WebPDecoderOptions* options,
                                    WebPDecBuffer* buffer) {
  if (buffer == nullptr || w <= 0 || h <= 0) return VP8_STATUS_INVALID_PARAM;
  if (options != nullptr) {
    // Non-zero, where the row-interface set-up tests for positive: both are
    // given the same meaning so the buffer is sized as it will be filled.
    if (options->use_cropping > 0) {
      const int x = options->crop_left & ~1;
      const int y = options->crop_top & ~1;
      const int cw = options->crop_width;
      const int ch = options->crop_height;
      if (y < 0 || x < 0 || ch <= 0 || cw <= 0 || int64_t{x} + cw > w ||
          int64_t{y} + ch > h) {
        return VP8_STATUS_INVALID_PARAM;
      }
      w = cw;
      h = ch;
    }
    if (options->use_scaling > 0) {
      if (options->scaled_width <= 0 || options->scaled_height <= 0) {
        return VP8_STATUS_INVALID_PARAM;
      }
      w = options->scaled_width;
      h = options->scaled_height;
    }
  }
  buffer->width = w;
  buffer->height = h;
  return AllocateBuffer(buffer);
}

void WebPFreeDecBuffer(WebPDecBuffer* buffer) {
  if (buffer == nullptr) return;
  if (!buffer->is_external_memory) WebPSafeFree(buffer->private_memory);
  buffer->private_memory = nullptr;
}

// A buffer copied or grabbed onto itself stays as it is: marked external with
// its block forgotten, it no longer freed the block it still showed.
void WebPCopyDecBuffer(const WebPDecBuffer* src, WebPDecBuffer* dst) {
  if (src == nullptr || dst == nullptr || src == dst) return;
  *dst = *src;
  if (src->private_memory != nullptr) {
    dst->is_external_memory = 1;
    dst->private_memory = nullptr;
  }
}

void WebPGrabDecBuffer(WebPDecBuffer* src, WebPDecBuffer* dst) {
  if (src == nullptr || dst == nullptr || src == dst) return;
  *dst = *src;
  if (src->private_memory != nullptr) {
    src->is_external_memory = 1;
    src->private_memory = nullptr;
  }
}

int VP8InitIoInternal(VP8Io* io, int version) {
  if (!VersionOk(version, WEBP_DECODER_ABI_VERSION >> 8)) return 0;
  if (io != nullptr) std::memset(io, 0, sizeof(*io));
  return 1;
}

int WebPIoInitFromOptions(const WebPDecoderOptions* options, VP8Io* io,
                          WebPCspMode src_colorspace) {
  const int W = io->width;
  const int H = io->height;
  int x = 0, y = 0, w = W, h = H;
  io->use_cropping = (options != nullptr) && (options->use_cropping > 0);
  if (io->use_cropping) {
    w = options->crop_width;
    h = options->crop_height;
    x = options->crop_left;
    y = options->crop_top;
    if (src_colorspace >= MODE_YUV) {  // chroma rows start on an even row
      x &= ~1;
      y &= ~1;
    }
    if (y < 0 || x < 0 || h <= 0 || w <= 0 || int64_t{x} + w > W || int64_t{y} + h > H) {
      return 0;
    }
  }
  io->crop_left = x;
  io->crop_top = y;
  io->crop_right = x + w;
  io->crop_bottom = y + h;
  io->mb_w = w;
  io->mb_h = h;

  io->use_scaling = (options != nullptr) && (options->use_scaling > 0);
  if (io->use_scaling) {
    if (options->scaled_width <= 0 || options->scaled_height <= 0) return 0;
    io->scaled_width = options->scaled_width;
    io->scaled_height = options->scaled_height;
  }

  io->bypass_filtering = (options != nullptr) && options->bypass_filtering;
  io->fancy_upsampling = (options == nullptr) || (!options->no_fancy_upsampling);
  if (io->use_scaling) {
    // Filtering is invisible once the picture shrinks by a quarter or more.
    // Three quarters of the size in 64 bits: a caller's io of a picture past
    // 715 827 882 pixels overflowed an int.
    io->bypass_filtering = (io->scaled_width < int64_t{W} * 3 / 4) &&
                           (io->scaled_height < int64_t{H} * 3 / 4);
    io->fancy_upsampling = 0;
  }
  return 1;
}

void WebPResetDecParams(WebPDecParams* params) {
  if (params != nullptr) std::memset(params, 0, sizeof(*params));
}
