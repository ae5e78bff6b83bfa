// The WebP decoder's shared vocabulary: status codes, output colourspaces,
// the output buffer with its allocation and validation, bitstream features,
// decoding options and configuration, the row interface record VP8Io and the
// per-decode parameters of the row writer. No function here keeps state of its
// own; every record belongs to its caller and is used by one decode, on one
// thread. Bad arguments are refused with a status (or 0), never asserted.
#ifndef WEBP_DEC_RECORDS_H_
#define WEBP_DEC_RECORDS_H_

#include <cstddef>
#include <cstdint>

#include "webp/utils/rescaler.h"

// Interface versions: callers pass these; only the high byte is compared.
constexpr int WEBP_DECODER_ABI_VERSION = 0x0201;
constexpr int WEBP_DEMUX_ABI_VERSION = 0x0101;

enum VP8StatusCode : int32_t {
  VP8_STATUS_OK = 0,
  VP8_STATUS_OUT_OF_MEMORY = 1,
  VP8_STATUS_INVALID_PARAM = 2,
  VP8_STATUS_BITSTREAM_ERROR = 3,
  VP8_STATUS_UNSUPPORTED_FEATURE = 4,
  VP8_STATUS_SUSPENDED = 5,
  VP8_STATUS_USER_ABORT = 6,
  VP8_STATUS_NOT_ENOUGH_DATA = 7,
};

enum WebPCspMode : int32_t {
  MODE_RGB = 0,
  MODE_RGBA = 1,
  MODE_BGR = 2,
  MODE_BGRA = 3,
  MODE_ARGB = 4,
  MODE_RGBA_4444 = 5,
  MODE_RGB_565 = 6,
  MODE_RGBA_PREMUL = 7,  // colour premultiplied by alpha
  MODE_BGRA_PREMUL = 8,
  MODE_ARGB_PREMUL = 9,
  MODE_RGBA_4444_PREMUL = 10,
  MODE_YUV = 11,
  MODE_YUVA = 12,
  MODE_LAST = 13,
};

// Bytes per pixel of each colourspace (1 for the planar ones: per plane sample).
extern const uint8_t kModeBpp[MODE_LAST];

inline bool WebPIsValidColorspace(int mode) {
  return static_cast<uint32_t>(mode) < static_cast<uint32_t>(MODE_LAST);
}
inline bool WebPIsPremultipliedMode(WebPCspMode mode) {
  return mode >= MODE_RGBA_PREMUL && mode <= MODE_RGBA_4444_PREMUL;
}
inline bool WebPIsAlphaMode(WebPCspMode mode) {
  return mode == MODE_RGBA || mode == MODE_BGRA || mode == MODE_ARGB ||
         mode == MODE_RGBA_4444 || mode == MODE_YUVA || WebPIsPremultipliedMode(mode);
}
inline bool WebPIsRGBMode(WebPCspMode mode) { return mode < MODE_YUV; }

struct WebPBitstreamFeatures {
  int width;
  int height;
  int has_alpha;
  int has_animation;
  uint32_t pad[6];  // reserved, set to zero and never read
};

struct WebPRGBABuffer {
  uint8_t* rgba;  // first byte of the top row
  int stride;     // bytes from one row to the next
  size_t size;    // bytes available from rgba (a 32-bit quantity)
};

struct WebPYUVABuffer {
  uint8_t *y, *u, *v, *a;
  int y_stride;
  int u_stride, v_stride;
  int a_stride;
  size_t y_size;
  size_t u_size, v_size;
  size_t a_size;
};

struct WebPDecBuffer {
  WebPCspMode colorspace;
  int width, height;        // size actually produced (after crop and scale)
  int is_external_memory;   // 1: the caller owns the pixels and filled the view
  union {
    WebPRGBABuffer RGBA;
    WebPYUVABuffer YUVA;
  } u;
  uint32_t pad[4];          // reserved
  uint8_t* private_memory;  // the decoder's block, owned while not external
};

struct WebPDecoderOptions {
  int bypass_filtering;
  int no_fancy_upsampling;
  int use_cropping;
  int crop_left, crop_top;
  int crop_width, crop_height;
  int use_scaling;
  int scaled_width, scaled_height;
  int use_threads;  // read by nothing: the lossy decoder never runs a worker
  uint32_t pad[8];  // reserved
};

struct WebPDecoderConfig {
  WebPBitstreamFeatures input;
  WebPDecBuffer output;
  WebPDecoderOptions options;
};

struct VP8Io;
using VP8IoPutHook = int (*)(const VP8Io* io);
using VP8IoSetupHook = int (*)(VP8Io* io);
using VP8IoTeardownHook = void (*)(const VP8Io* io);

// The record through which a decoder hands rows to the output side.
struct VP8Io {
  int width, height;     // picture size, uncropped
  int mb_y;              // first row of the batch, from crop_top
  int mb_w;              // width of the batch (the crop width)
  int mb_h;              // rows in the batch
  const uint8_t *y, *u, *v;  // first pixels of the batch, crop applied
  int y_stride;
  int uv_stride;
  void* opaque;          // the output side's private data
  VP8IoPutHook put;      // 0 aborts decoding
  VP8IoSetupHook setup;  // 0 aborts decoding
  VP8IoTeardownHook teardown;
  int fancy_upsampling;
  size_t data_size;
  const uint8_t* data;
  int bypass_filtering;
  int use_cropping;
  int crop_left, crop_right, crop_top, crop_bottom;  // right, bottom exclusive
  int use_scaling;
  int scaled_width, scaled_height;
  const uint8_t* a;      // alpha rows matching y, or null
};

struct WebPDecParams;
using OutputFunc = int (*)(const VP8Io* io, WebPDecParams* p);
using OutputAlphaFunc = int (*)(const VP8Io* io, WebPDecParams* p);
using OutputRowFunc = int (*)(WebPDecParams* p, int y_pos);

// Per-decode parameters of the row writer; one per decode, all zero at start.
struct WebPDecParams {
  WebPDecBuffer* output;              // borrowed
  uint8_t *tmp_y, *tmp_u, *tmp_v;     // fancy-upsampling scratch, inside memory
  int last_y;                         // output rows emitted so far
  const WebPDecoderOptions* options;  // borrowed, or null
  WebPRescaler scaler_y, scaler_u, scaler_v, scaler_a;
  void* memory;                       // the row writer's one scratch block
  OutputFunc emit;
  OutputAlphaFunc emit_alpha;
  OutputRowFunc emit_alpha_row;
};

// Returns 0 for a bad version or no config; else zeroes it and its output.
[[nodiscard]] int WebPInitDecoderConfigInternal(WebPDecoderConfig* config, int version);
inline int WebPInitDecoderConfig(WebPDecoderConfig* config) {
  return WebPInitDecoderConfigInternal(config, WEBP_DECODER_ABI_VERSION);
}

// Returns 0 for a bad version or no buffer; else zeroes the buffer.
[[nodiscard]] int WebPInitDecBufferInternal(WebPDecBuffer* buffer, int version);
inline int WebPInitDecBuffer(WebPDecBuffer* buffer) {
  return WebPInitDecBufferInternal(buffer, WEBP_DECODER_ABI_VERSION);
}

// Sizes the buffer for a w x h picture after the crop and scale options,
// allocates it unless it is external or already owns memory, and validates
// it. INVALID_PARAM for bad sizes, options, colourspace or a too small view;
// OUT_OF_MEMORY when the block cannot be had.
[[nodiscard]] VP8StatusCode WebPAllocateDecBuffer(int width, int height,
                                                  const WebPDecoderOptions* options,
                                                  WebPDecBuffer* buffer);
// Frees the owned block (never external memory); null is ignored.
void WebPFreeDecBuffer(WebPDecBuffer* buffer);
// Copies the record; the copy never owns the memory.
void WebPCopyDecBuffer(const WebPDecBuffer* src, WebPDecBuffer* dst);
// Copies the record and moves ownership of the memory to dst.
void WebPGrabDecBuffer(WebPDecBuffer* src, WebPDecBuffer* dst);

// Returns 0 for a bad version; a null io is accepted and left alone.
[[nodiscard]] int VP8InitIoInternal(VP8Io* io, int version);
inline int VP8InitIo(VP8Io* io) { return VP8InitIoInternal(io, WEBP_DECODER_ABI_VERSION); }

// Sets the crop, scaling and filtering fields of io from the options (or
// their defaults). Returns 0 when the crop or scale options are refused.
[[nodiscard]] int WebPIoInitFromOptions(const WebPDecoderOptions* options, VP8Io* io,
                                        WebPCspMode src_colorspace);

void WebPResetDecParams(WebPDecParams* params);

#endif  // WEBP_DEC_RECORDS_H_
