// The decoding entry for one still WebP image (a RIFF file with one image, a
// bare ALPH/VP8 /VP8L chunk sequence as the demuxer hands out for one frame,
// or a headerless VP8 or VP8L stream): feature queries, WebPDecode into a
// caller's or an owned buffer, and the convenience decoders. Runs entirely
// on the caller's thread; nothing outlives a call but the output buffer. Bad
// input gives a status (or a null result), never a crash.
#ifndef WEBP_DEC_WEBP_DEC_H_
#define WEBP_DEC_WEBP_DEC_H_

#include <cstddef>
#include <cstdint>

#include "webp/dec/records.h"

// 0x301: major 0, minor 3, revision 1.
int WebPGetDecoderVersion();

[[nodiscard]] VP8StatusCode WebPGetFeaturesInternal(const uint8_t* data, size_t data_size,
                                                    WebPBitstreamFeatures* features,
                                                    int version);
inline VP8StatusCode WebPGetFeatures(const uint8_t* data, size_t data_size,
                                     WebPBitstreamFeatures* features) {
  return WebPGetFeaturesInternal(data, data_size, features, WEBP_DECODER_ABI_VERSION);
}
// 1 and the size (outputs optional), or 0 for any parsing failure.
[[nodiscard]] int WebPGetInfo(const uint8_t* data, size_t data_size, int* width, int* height);

[[nodiscard]] VP8StatusCode WebPDecode(const uint8_t* data, size_t data_size,
                                       WebPDecoderConfig* config);
// The decode driver behind every entry.
[[nodiscard]] VP8StatusCode WebPDecodeWithParams(const uint8_t* data, size_t data_size,
                                                 WebPDecParams* params);

// Into a new block the caller frees with free(); null on failure.
[[nodiscard]] uint8_t* WebPDecodeRGB(const uint8_t* data, size_t data_size, int* width,
                                     int* height);
[[nodiscard]] uint8_t* WebPDecodeRGBA(const uint8_t* data, size_t data_size, int* width,
                                      int* height);
[[nodiscard]] uint8_t* WebPDecodeBGR(const uint8_t* data, size_t data_size, int* width,
                                     int* height);
[[nodiscard]] uint8_t* WebPDecodeBGRA(const uint8_t* data, size_t data_size, int* width,
                                      int* height);
[[nodiscard]] uint8_t* WebPDecodeARGB(const uint8_t* data, size_t data_size, int* width,
                                      int* height);
// The Y plane of a new block that also holds U and V.
[[nodiscard]] uint8_t* WebPDecodeYUV(const uint8_t* data, size_t data_size, int* width,
                                     int* height, uint8_t** u, uint8_t** v, int* stride,
                                     int* uv_stride);

// Into the caller's memory: the output pointer on success, null otherwise.
uint8_t* WebPDecodeRGBInto(const uint8_t* data, size_t data_size, uint8_t* output,
                           size_t output_size, int output_stride);
uint8_t* WebPDecodeRGBAInto(const uint8_t* data, size_t data_size, uint8_t* output,
                            size_t output_size, int output_stride);
uint8_t* WebPDecodeBGRInto(const uint8_t* data, size_t data_size, uint8_t* output,
                           size_t output_size, int output_stride);
uint8_t* WebPDecodeBGRAInto(const uint8_t* data, size_t data_size, uint8_t* output,
                            size_t output_size, int output_stride);
uint8_t* WebPDecodeARGBInto(const uint8_t* data, size_t data_size, uint8_t* output,
                            size_t output_size, int output_stride);
uint8_t* WebPDecodeYUVInto(const uint8_t* data, size_t data_size, uint8_t* luma,
                           size_t luma_size, int luma_stride, uint8_t* u, size_t u_size,
                           int u_stride, uint8_t* v, size_t v_size, int v_stride);

#endif  // WEBP_DEC_WEBP_DEC_H_
