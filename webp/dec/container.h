// WebP container parsing: the RIFF header, the optional VP8X chunk, optional
// chunks (ALPH among them) and the header of the image chunk. Answers what the
// image is (its features) and where its parts lie (WebPHeaders). Pure
// functions of their arguments; nothing is allocated. Impossible sizes and
// inconsistencies give VP8_STATUS_BITSTREAM_ERROR, input that ends before a
// header is complete VP8_STATUS_NOT_ENOUGH_DATA.
#ifndef WEBP_DEC_CONTAINER_H_
#define WEBP_DEC_CONTAINER_H_

#include <cstddef>
#include <cstdint>

#include "webp/dec/records.h"

constexpr size_t TAG_SIZE = 4;
constexpr size_t CHUNK_HEADER_SIZE = 8;
constexpr size_t RIFF_HEADER_SIZE = 12;
constexpr size_t VP8X_CHUNK_SIZE = 10;
constexpr size_t VP8_FRAME_HEADER_SIZE = 10;
constexpr uint32_t MAX_CHUNK_PAYLOAD = ~0U - CHUNK_HEADER_SIZE - 1;
constexpr uint64_t MAX_IMAGE_AREA = 1ULL << 32;

// VP8X flag bits.
constexpr uint32_t FRAGMENTS_FLAG = 0x01;
constexpr uint32_t ANIMATION_FLAG = 0x02;
constexpr uint32_t XMP_FLAG = 0x04;
constexpr uint32_t EXIF_FLAG = 0x08;
constexpr uint32_t ALPHA_FLAG = 0x10;
constexpr uint32_t ICCP_FLAG = 0x20;

struct WebPHeaders {
  const uint8_t* data;        // in: start of the input
  size_t data_size;           // in
  size_t offset;              // to the first byte of the compressed image data
  const uint8_t* alpha_data;  // payload of the last ALPH chunk, or null
  size_t alpha_data_size;
  size_t compressed_size;     // image chunk payload size, or the bytes left
  size_t riff_size;           // RIFF payload size, or 0 without RIFF
  int is_lossless;
};

// Every output is optional. Without a header record this is the feature query.
[[nodiscard]] VP8StatusCode WebPParseHeadersInternal(const uint8_t* data, size_t data_size,
                                                     int* width, int* height, int* has_alpha,
                                                     int* has_animation, WebPHeaders* headers);
// As above, with the record; an animation gives VP8_STATUS_UNSUPPORTED_FEATURE.
[[nodiscard]] VP8StatusCode WebPParseHeaders(WebPHeaders* headers);

// Validates the raw lossy key-frame header; width and height may be null.
[[nodiscard]] int VP8GetInfo(const uint8_t* data, size_t data_size, size_t chunk_size,
                             int* width, int* height);
// 1 when the bytes start with the lossy key-frame start code.
[[nodiscard]] int VP8CheckSignature(const uint8_t* data, size_t data_size);

inline uint32_t WebPGetLE16(const uint8_t* data) {
  return static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8);
}
inline uint32_t WebPGetLE24(const uint8_t* data) {
  return WebPGetLE16(data) | (static_cast<uint32_t>(data[2]) << 16);
}
inline uint32_t WebPGetLE32(const uint8_t* data) {
  return WebPGetLE16(data) | (WebPGetLE16(data + 2) << 16);
}

#endif  // WEBP_DEC_CONTAINER_H_
