/*
 * Runs one lossless decode into config->output and returns the first failure status met. The early
 * returns come before the decoder exists, so they have nothing to release.
 */
#include "webp/testing/lossless_driver.h"

#include "webp/dec/container.h"
#include "webp/dec/vp8l.h"

namespace webp_testing {

VP8StatusCode DecodeLossless(const uint8_t* data, size_t size, WebPDecoderConfig* config) {
  WebPHeaders headers = {};
  headers.data = data;
  headers.data_size = size;
  VP8StatusCode status = WebPParseHeaders(&headers);
  if (status != VP8_STATUS_OK) return status;
  if (!headers.is_lossless) return VP8_STATUS_UNSUPPORTED_FEATURE;

  VP8Io io;
  if (!VP8InitIo(&io)) return VP8_STATUS_INVALID_PARAM;
  io.data = data + headers.offset;
  io.data_size = size - headers.offset;
  WebPDecParams params;
  WebPResetDecParams(&params);
  params.output = &config->output;
  params.options = &config->options;
  io.opaque = &params;

  VP8LDecoder* const dec = VP8LNew();
  if (dec == nullptr) return VP8_STATUS_OUT_OF_MEMORY;
  if (!VP8LDecodeHeader(dec, &io)) {
    // The status is copied out here because dec is gone after VP8LDelete.
    status = dec->status;
  } else {
    // Allocation has to sit between the two decode calls: it needs the dimensions from the header,
    // and the image needs the buffer.
    status = WebPAllocateDecBuffer(io.width, io.height, &config->options, &config->output);
    if (status == VP8_STATUS_OK && !VP8LDecodeImage(dec)) status = dec->status;
  }
  VP8LDelete(dec);
  if (status != VP8_STATUS_OK) WebPFreeDecBuffer(&config->output);
  return status;
}

}  // namespace webp_testing
