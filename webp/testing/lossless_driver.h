// Test-side driver that decodes a lossless WebP (RIFF container or raw VP8L
// stream) the way the decoding entry does: container parse, VP8LNew, header,
// output allocation, image, delete; a failed decode frees an owned output.
// For tests, fuzzers and benchmarks of the lossless path on its own.
#ifndef WEBP_TESTING_LOSSLESS_DRIVER_H_
#define WEBP_TESTING_LOSSLESS_DRIVER_H_

#include <cstddef>
#include <cstdint>

#include "webp/dec/records.h"

namespace webp_testing {

// config->output and config->options as the caller set them; lossy payloads
// give VP8_STATUS_UNSUPPORTED_FEATURE here.
VP8StatusCode DecodeLossless(const uint8_t* data, size_t size, WebPDecoderConfig* config);

}  // namespace webp_testing

#endif  // WEBP_TESTING_LOSSLESS_DRIVER_H_
