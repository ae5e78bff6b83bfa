/*
 * Turns WebP data into pixels through one driver, WebPDecodeWithParams, which the config-based
 * call and the convenience decoders all end in. The driver parses the container, points a VP8Io at
 * the image bitstream, connects it to the output and hands over to the lossy or the lossless
 * decoder. Each of those reads its own header first, because the output buffer can be allocated
 * only once the dimensions are known, and then decodes the image. On a decoding failure the driver
 * releases the output buffer, so callers just pass the status on or return null. The feature
 * queries stop after header parsing and allocate no output.
 */
#include "webp/dec/webp_dec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "webp/dec/container.h"
#include "webp/dec/io_dec.h"
#include "webp/dec/vp8_dec.h"
#include "webp/dec/vp8l.h"

namespace {

// Clears the record first, so fields the parser doesn't reach read as 0 even when it fails. An
// animation still gives OK here with has_animation set; it is refused only when decoding.
VP8StatusCode GetFeatures(const uint8_t* data, size_t data_size,
                          WebPBitstreamFeatures* features) {
  std::memset(features, 0, sizeof(*features));
  return WebPParseHeadersInternal(data, data_size, &features->width, &features->height,
                                  &features->has_alpha, &features->has_animation, nullptr);
}

// Expects io to have its data range and output hooks set already. The status is copied out of dec
// before VP8Delete, as it can't be read afterwards.
VP8StatusCode DecodeLossy(const WebPHeaders& headers, VP8Io* io, WebPDecParams* params) {
  VP8Decoder* const dec = VP8New();
  if (dec == nullptr) return VP8_STATUS_OUT_OF_MEMORY;
  dec->alpha_data = headers.alpha_data;
  dec->alpha_data_size = headers.alpha_data_size;
  // The lossy decoder never runs a worker thread; use_threads is not read.
  VP8StatusCode status;
  if (!VP8GetHeaders(dec, io)) {
    status = dec->status;
  } else {
    // io->width and io->height are filled by VP8GetHeaders, so allocation can't come earlier. If
    // it fails, its own status is returned and VP8Decode is skipped.
    status = WebPAllocateDecBuffer(io->width, io->height, params->options, params->output);
    if (status == VP8_STATUS_OK && !VP8Decode(dec, io)) status = dec->status;
  }
  VP8Delete(dec);
  return status;
}

// Same order as DecodeLossy, but without the container headers: a VP8L stream carries its alpha
// itself. VP8LDecodeImage gets only dec, so the io given to VP8LDecodeHeader must stay alive until
// it returns.
VP8StatusCode DecodeLossless(VP8Io* io, WebPDecParams* params) {
  VP8LDecoder* const dec = VP8LNew();
  if (dec == nullptr) return VP8_STATUS_OUT_OF_MEMORY;
  VP8StatusCode status;
  if (!VP8LDecodeHeader(dec, io)) {
    status = dec->status;
  } else {
    status = WebPAllocateDecBuffer(io->width, io->height, params->options, params->output);
    if (status == VP8_STATUS_OK && !VP8LDecodeImage(dec)) status = dec->status;
  }
  VP8LDelete(dec);
  return status;
}

}  // namespace

// One byte each for minor and revision keeps versions ordered as plain integers: 3 << 8 is 768,
// plus 1 gives 769.
int WebPGetDecoderVersion() { return (0 << 16) | (3 << 8) | 1; }

VP8StatusCode WebPGetFeaturesInternal(const uint8_t* data, size_t data_size,
                                      WebPBitstreamFeatures* features, int version) {
  // Only the part above the low byte must match, so callers built against another minor ABI
  // version are accepted. A caller passing 0x0301 compares as 3.
  if ((version >> 8) != (WEBP_DECODER_ABI_VERSION >> 8)) return VP8_STATUS_INVALID_PARAM;
  if (features == nullptr || data == nullptr) return VP8_STATUS_INVALID_PARAM;
  return GetFeatures(data, data_size, features);
}

int WebPGetInfo(const uint8_t* data, size_t data_size, int* width, int* height) {
  if (data == nullptr) return 0;
  WebPBitstreamFeatures features;
  // The reason for a failure is dropped, and width and height stay untouched.
  if (GetFeatures(data, data_size, &features) != VP8_STATUS_OK) return 0;
  if (width != nullptr) *width = features.width;
  if (height != nullptr) *height = features.height;
  return 1;
}

VP8StatusCode WebPDecodeWithParams(const uint8_t* data, size_t data_size,
                                   WebPDecParams* params) {
  // Output memory that holds the data itself took pixels over bytes still to
  // be read: the image came from a half-overwritten stream.
  if (params != nullptr && params->output != nullptr && WebPOutputOverData(*params->output, data, data_size)) {
    // Returns before anything is parsed or written, so the data and the output memory keep their
    // contents.
    return VP8_STATUS_INVALID_PARAM;
  }
  WebPHeaders headers;
  // Parts the data lacks, such as an alpha chunk, must read as null and zero; DecodeLossy passes
  // those fields on unconditionally.
  std::memset(&headers, 0, sizeof(headers));
  headers.data = data;
  headers.data_size = data_size;
  // WebPParseHeaders turns an announced animation into UNSUPPORTED_FEATURE.
  VP8StatusCode status = WebPParseHeaders(&headers);
  if (status != VP8_STATUS_OK) return status;

  VP8Io io;
  if (!VP8InitIoInternal(&io, WEBP_DECODER_ABI_VERSION)) return VP8_STATUS_INVALID_PARAM;
  // With 1000 bytes of data, an offset of 20 and a compressed size of 300, the decoder sees bytes
  // 20 to 319; with a compressed size of 5000 it gets the 980 bytes left. The unsigned subtraction
  // relies on the parser keeping offset within data_size.
  io.data = data + headers.offset;
  // The bitstream is the image chunk's payload, not the rest of the data: run
  // on to the end, a cut chunk followed by others (EXIF, XMP) decoded their
  // bytes as tokens and succeeded. A bare bitstream's size is the bytes left.
  io.data_size = std::min(data_size - headers.offset, headers.compressed_size);
  WebPInitCustomIo(params, &io);

  status = headers.is_lossless ? DecodeLossless(&io, params) : DecodeLossy(headers, &io, params);
  // Also reached when the decoder failed before allocating. An owned block is released, while rows
  // already written to external memory stay there.
  if (status != VP8_STATUS_OK) WebPFreeDecBuffer(params->output);
  return status;
}

// The caller must have initialised config and chosen the colourspace and options. Only a header
// cut short becomes BITSTREAM_ERROR; a truncated image still returns NOT_ENOUGH_DATA from the
// driver.
VP8StatusCode WebPDecode(const uint8_t* data, size_t data_size, WebPDecoderConfig* config) {
  if (config == nullptr || data == nullptr) return VP8_STATUS_INVALID_PARAM;
  VP8StatusCode status = GetFeatures(data, data_size, &config->input);
  if (status != VP8_STATUS_OK) {
    // Incomplete headers of a whole file are a malformed file here.
    return status == VP8_STATUS_NOT_ENOUGH_DATA ? VP8_STATUS_BITSTREAM_ERROR : status;
  }
  WebPDecParams params;
  // Reset comes before the assignments so that the two pointers survive it. They point into
  // config, so results land directly in the caller's config->output.
  WebPResetDecParams(&params);
  params.output = &config->output;
  params.options = &config->options;
  return WebPDecodeWithParams(data, data_size, &params);
}

// ---------------------------------------------------------------------------
// Convenience decoders

namespace {

// Decodes into a block allocated by the driver and gives up ownership by returning its pointer
// without freeing output. The width and height are stored before decoding, so they may be set even
// when the result is null.
uint8_t* WebPDecodeToNewBuffer(WebPCspMode colorspace, const uint8_t* data, size_t data_size,
                               int* width, int* height, WebPDecBuffer* keep_info) {
  WebPDecBuffer output;
  WebPDecParams params;
  if (!WebPInitDecBufferInternal(&output, WEBP_DECODER_ABI_VERSION)) return nullptr;
  WebPResetDecParams(&params);
  if (data == nullptr) return nullptr;
  params.output = &output;
  output.colorspace = colorspace;
  WebPBitstreamFeatures features;
  if (GetFeatures(data, data_size, &features) != VP8_STATUS_OK) return nullptr;
  output.width = features.width;
  output.height = features.height;
  if (width != nullptr) *width = features.width;
  if (height != nullptr) *height = features.height;
  if (WebPDecodeWithParams(data, data_size, &params) != VP8_STATUS_OK) return nullptr;
  // Hands over the plane pointers and strides, which WebPDecodeYUV needs to find U and V inside
  // the block.
  if (keep_info != nullptr) WebPCopyDecBuffer(&output, keep_info);
  // The block now belongs to the caller (rgba and y share the same place).
  return output.u.RGBA.rgba;
}

// Wraps the caller's memory as an external buffer, so nothing here has to be freed. stride and
// size are in bytes: a 17x9 RGB image with stride 51 needs 459, and 458 is refused. After a failed
// decode the memory may hold some rows.
uint8_t* WebPDecodeToRGBABuffer(WebPCspMode colorspace, const uint8_t* data, size_t data_size,
                                uint8_t* rgba, int stride, size_t size) {
  if (rgba == nullptr) return nullptr;
  WebPDecBuffer buf;
  WebPDecParams params;
  if (!WebPInitDecBufferInternal(&buf, WEBP_DECODER_ABI_VERSION)) return nullptr;
  WebPResetDecParams(&params);
  params.output = &buf;
  buf.colorspace = colorspace;
  buf.u.RGBA.rgba = rgba;
  buf.u.RGBA.stride = stride;
  buf.u.RGBA.size = size;
  buf.is_external_memory = 1;
  if (WebPDecodeWithParams(data, data_size, &params) != VP8_STATUS_OK) return nullptr;
  return rgba;
}

}  // namespace

// The five packed variants differ only in mode; they have a single plane, so no buffer info is
// kept.
uint8_t* WebPDecodeRGB(const uint8_t* data, size_t data_size, int* width, int* height) {
  return WebPDecodeToNewBuffer(MODE_RGB, data, data_size, width, height, nullptr);
}
uint8_t* WebPDecodeRGBA(const uint8_t* data, size_t data_size, int* width, int* height) {
  return WebPDecodeToNewBuffer(MODE_RGBA, data, data_size, width, height, nullptr);
}
uint8_t* WebPDecodeBGR(const uint8_t* data, size_t data_size, int* width, int* height) {
  return WebPDecodeToNewBuffer(MODE_BGR, data, data_size, width, height, nullptr);
}
uint8_t* WebPDecodeBGRA(const uint8_t* data, size_t data_size, int* width, int* height) {
  return WebPDecodeToNewBuffer(MODE_BGRA, data, data_size, width, height, nullptr);
}
uint8_t* WebPDecodeARGB(const uint8_t* data, size_t data_size, int* width, int* height) {
  return WebPDecodeToNewBuffer(MODE_ARGB, data, data_size, width, height, nullptr);
}

// u and v point into the returned block, so only the returned pointer is to be freed. On failure
// they and the strides are left unset.
uint8_t* WebPDecodeYUV(const uint8_t* data, size_t data_size, int* width, int* height,
                       uint8_t** u, uint8_t** v, int* stride, int* uv_stride) {
  WebPDecBuffer output;
  uint8_t* const out = WebPDecodeToNewBuffer(MODE_YUV, data, data_size, width, height, &output);
  if (out != nullptr) {
    const WebPYUVABuffer* const buf = &output.u.YUVA;
    if (u != nullptr) *u = buf->u;
    if (v != nullptr) *v = buf->v;
    if (stride != nullptr) *stride = buf->y_stride;
    // U's stride serves for both chroma planes, which have equal dimensions. A 17-pixel-wide image
    // gives 17 for luma and 9 for chroma.
    if (uv_stride != nullptr) *uv_stride = buf->u_stride;
  }
  return out;
}

uint8_t* WebPDecodeRGBInto(const uint8_t* data, size_t data_size, uint8_t* output,
                           size_t size, int stride) {
  // The helper takes stride before size, the reverse of the public signature; the same swap
  // applies in each packed Into variant below.
  return WebPDecodeToRGBABuffer(MODE_RGB, data, data_size, output, stride, size);
}
uint8_t* WebPDecodeRGBAInto(const uint8_t* data, size_t data_size, uint8_t* output,
                            size_t size, int stride) {
  return WebPDecodeToRGBABuffer(MODE_RGBA, data, data_size, output, stride, size);
}
uint8_t* WebPDecodeBGRInto(const uint8_t* data, size_t data_size, uint8_t* output,
                           size_t size, int stride) {
  return WebPDecodeToRGBABuffer(MODE_BGR, data, data_size, output, stride, size);
}
uint8_t* WebPDecodeBGRAInto(const uint8_t* data, size_t data_size, uint8_t* output,
                            size_t size, int stride) {
  return WebPDecodeToRGBABuffer(MODE_BGRA, data, data_size, output, stride, size);
}
uint8_t* WebPDecodeARGBInto(const uint8_t* data, size_t data_size, uint8_t* output,
                            size_t size, int stride) {
  return WebPDecodeToRGBABuffer(MODE_ARGB, data, data_size, output, stride, size);
}

// Takes three separate planes, each with its own size and stride. Chroma dimensions round up: 17x9
// needs 153 luma bytes and 9 * 5 = 45 bytes for each chroma plane when strides are tight.
uint8_t* WebPDecodeYUVInto(const uint8_t* data, size_t data_size, uint8_t* luma,
                           size_t luma_size, int luma_stride, uint8_t* u, size_t u_size,
                           int u_stride, uint8_t* v, size_t v_size, int v_stride) {
  if (luma == nullptr) return nullptr;
  WebPDecBuffer output;
  WebPDecParams params;
  if (!WebPInitDecBufferInternal(&output, WEBP_DECODER_ABI_VERSION)) return nullptr;
  WebPResetDecParams(&params);
  params.output = &output;
  output.colorspace = MODE_YUV;
  // output.u is the union of buffer layouts, not the parameter u. MODE_YUV has no alpha plane, so
  // the alpha fields keep their initial values.
  WebPYUVABuffer* const buf = &output.u.YUVA;
  buf->y = luma;
  buf->y_stride = luma_stride;
  buf->y_size = luma_size;
  buf->u = u;
  buf->u_stride = u_stride;
  buf->u_size = u_size;
  buf->v = v;
  buf->v_stride = v_stride;
  buf->v_size = v_size;
  // Makes the decode use the planes set above instead of allocating a block, which nobody would
  // free here.
  output.is_external_memory = 1;
  if (WebPDecodeWithParams(data, data_size, &params) != VP8_STATUS_OK) return nullptr;
  return luma;
}
