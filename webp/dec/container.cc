/*
 * Walks the front of a WebP file, from the optional RIFF header through the chunks to the image's
 * own header, and reports size, features and where the compressed data starts. The static parsers
 * share a cursor, a data pointer with its remaining size, which they advance past what they
 * accept, so they must run in file order: RIFF, VP8X, optional chunks, image chunk.
 * VP8_STATUS_NOT_ENOUGH_DATA means more bytes may complete the input, while
 * VP8_STATUS_BITSTREAM_ERROR means they cannot. Nothing is copied: the pointers handed out refer
 * to the caller's bytes.
 */
#include "webp/dec/container.h"

#include <algorithm>
#include <cstring>

#include "webp/dec/vp8l.h"

namespace {

// Reads TAG_SIZE bytes without a length, so the caller checks the remaining size first.
bool HasTag(const uint8_t* data, const char* tag) { return std::memcmp(data, tag, TAG_SIZE) == 0; }

// RIFF header: absent is fine (the input starts with a chunk or a raw
// bitstream); present, it must be whole and sane.
VP8StatusCode ParseRIFF(const uint8_t** data, size_t* data_size, size_t* riff_size) {
  *riff_size = 0;
  if (*data_size >= RIFF_HEADER_SIZE && HasTag(*data, "RIFF")) {
    if (!HasTag(*data + 8, "WEBP")) return VP8_STATUS_BITSTREAM_ERROR;
    const uint32_t size = WebPGetLE32(*data + TAG_SIZE);
    // The RIFF size counts from the "WEBP" tag, so it must cover that tag and one chunk header. An
    // accepted size is thus never 0, which lets riff_size 0 mean "no RIFF" in the later steps.
    if (size < TAG_SIZE + CHUNK_HEADER_SIZE || size > MAX_CHUNK_PAYLOAD) {
      return VP8_STATUS_BITSTREAM_ERROR;
    }
    *riff_size = size;
    *data += RIFF_HEADER_SIZE;
    *data_size -= RIFF_HEADER_SIZE;
    if (*data_size < CHUNK_HEADER_SIZE) return VP8_STATUS_NOT_ENOUGH_DATA;
  }
  return VP8_STATUS_OK;
}

VP8StatusCode ParseVP8X(const uint8_t** data, size_t* data_size, bool* found_vp8x,
                        int* width, int* height, uint32_t* flags) {
  *found_vp8x = false;
  if (*data_size < CHUNK_HEADER_SIZE) return VP8_STATUS_NOT_ENOUGH_DATA;
  // Another chunk is no error: the cursor stays on it and flags keeps the caller's value.
  if (!HasTag(*data, "VP8X")) return VP8_STATUS_OK;
  const uint32_t chunk_size = WebPGetLE32(*data + TAG_SIZE);
  if (chunk_size != VP8X_CHUNK_SIZE) return VP8_STATUS_BITSTREAM_ERROR;
  if (*data_size < CHUNK_HEADER_SIZE + VP8X_CHUNK_SIZE) return VP8_STATUS_NOT_ENOUGH_DATA;
  *flags = WebPGetLE32(*data + 8);
  // Each side is stored less one in 24 bits, so stored 99 means 100. The product can reach 2^48,
  // hence the 64-bit arithmetic.
  const uint64_t w = 1 + static_cast<uint64_t>(WebPGetLE24(*data + 12));
  const uint64_t h = 1 + static_cast<uint64_t>(WebPGetLE24(*data + 15));
  if (w * h >= MAX_IMAGE_AREA) return VP8_STATUS_BITSTREAM_ERROR;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  *found_vp8x = true;
  *data += CHUNK_HEADER_SIZE + VP8X_CHUNK_SIZE;
  *data_size -= CHUNK_HEADER_SIZE + VP8X_CHUNK_SIZE;
  return VP8_STATUS_OK;
}

// Skips optional chunks up to the image chunk, remembering the last ALPH.
VP8StatusCode ParseOptionalChunks(const uint8_t** data, size_t* data_size, size_t riff_size,
                                  const uint8_t** alpha_data, size_t* alpha_size) {
  const uint8_t* buf = *data;
  size_t buf_size = *data_size;
  // "WEBP" plus the VP8X chunk precede the optional chunks.
  uint64_t total_size = TAG_SIZE + CHUNK_HEADER_SIZE + VP8X_CHUNK_SIZE;
  *alpha_data = nullptr;
  *alpha_size = 0;
  // The outputs are set at the top of each turn, so on success the cursor rests on the image
  // chunk's header, not past it.
  while (true) {
    *data = buf;
    *data_size = buf_size;
    if (buf_size < CHUNK_HEADER_SIZE) return VP8_STATUS_NOT_ENOUGH_DATA;
    const uint32_t chunk_size = WebPGetLE32(buf + TAG_SIZE);
    if (chunk_size > MAX_CHUNK_PAYLOAD) return VP8_STATUS_BITSTREAM_ERROR;
    // Payloads are padded to an even length: sizes 5 and 6 both take 14 bytes with the 8-byte
    // header.
    const uint64_t disk_chunk_size = (uint64_t{CHUNK_HEADER_SIZE} + chunk_size + 1) & ~uint64_t{1};
    total_size += disk_chunk_size;
    // Tested before the image chunk is accepted, so that chunk must fit the RIFF size too. Without
    // RIFF there is no such limit.
    if (riff_size > 0 && total_size > riff_size) return VP8_STATUS_BITSTREAM_ERROR;
    // The image chunk ends the walk; it may still be incomplete.
    if (HasTag(buf, "VP8 ") || HasTag(buf, "VP8L")) return VP8_STATUS_OK;
    if (buf_size < disk_chunk_size) return VP8_STATUS_NOT_ENOUGH_DATA;
    if (HasTag(buf, "ALPH")) {
      *alpha_data = buf + CHUNK_HEADER_SIZE;
      *alpha_size = chunk_size;
    }
    buf += disk_chunk_size;
    buf_size -= disk_chunk_size;
  }
}

VP8StatusCode ParseVP8Header(const uint8_t** data, size_t* data_size, size_t riff_size,
                             size_t* chunk_size, int* is_lossless) {
  const uint8_t* const buf = *data;
  if (*data_size < CHUNK_HEADER_SIZE) return VP8_STATUS_NOT_ENOUGH_DATA;
  const bool is_vp8 = HasTag(buf, "VP8 ");
  const bool is_vp8l = HasTag(buf, "VP8L");
  if (is_vp8 || is_vp8l) {
    const uint32_t size = WebPGetLE32(buf + TAG_SIZE);
    // The RIFF size includes "WEBP" and this chunk's header, 12 bytes together, so a RIFF size of
    // 30 leaves at most 18 for the payload. The first test keeps the subtraction from wrapping.
    if (riff_size >= RIFF_HEADER_SIZE && size > riff_size - RIFF_HEADER_SIZE) {
      return VP8_STATUS_BITSTREAM_ERROR;  // inconsistent with the RIFF size
    }
    *chunk_size = size;
    *data += CHUNK_HEADER_SIZE;
    *data_size -= CHUNK_HEADER_SIZE;
    *is_lossless = is_vp8l ? 1 : 0;
  } else {
    // A raw bitstream: lossless when it carries the lossless signature.
    *is_lossless = VP8LCheckSignature(buf, *data_size);
    *chunk_size = *data_size;
  }
  return VP8_STATUS_OK;
}

}  // namespace

// A null pointer with a size is refused rather than read (a crash).
int VP8CheckSignature(const uint8_t* data, size_t data_size) {
  return (data != nullptr && data_size >= 3 && data[0] == 0x9d && data[1] == 0x01 &&
          data[2] == 0x2a)
             ? 1
             : 0;
}

int VP8GetInfo(const uint8_t* data, size_t data_size, size_t chunk_size, int* width,
               int* height) {
  if (data == nullptr || data_size < VP8_FRAME_HEADER_SIZE) return 0;
  if (!VP8CheckSignature(data + 3, data_size - 3)) return 0;
  // The 24-bit frame tag holds, from the lowest bit, the inverted key-frame flag, three profile
  // bits, the show flag and 19 bits of partition length. The bytes 30 01 00 (hex) give 304: key
  // frame, profile 0, shown, length 9.
  const uint32_t bits = WebPGetLE24(data);
  const int key_frame = !(bits & 1);
  const int profile = (bits >> 1) & 7;
  const int show_frame = (bits >> 4) & 1;
  const uint32_t partition_length = bits >> 5;
  // The length is compared with the chunk's declared size, not the bytes at hand, so input cut
  // after the header still passes.
  if (!key_frame || profile > 3 || !show_frame || partition_length >= chunk_size) return 0;
  // The low 14 bits are the size; the upper two are a scaling hint and are dropped.
  if (width != nullptr) *width = static_cast<int>(WebPGetLE16(data + 6) & 0x3fff);
  if (height != nullptr) *height = static_cast<int>(WebPGetLE16(data + 8) & 0x3fff);
  return 1;
}

VP8StatusCode WebPParseHeadersInternal(const uint8_t* data, size_t data_size, int* width,
                                       int* height, int* has_alpha, int* has_animation,
                                       WebPHeaders* headers) {
  int canvas_width = 0, canvas_height = 0;
  int image_width = 0, image_height = 0;
  bool found_riff = false, found_vp8x = false;
  bool animation_present = false;
  // Filled locally and copied out only on success, so a failed parse leaves the caller's record as
  // it was.
  WebPHeaders hdrs = {};
  if (data == nullptr || data_size < RIFF_HEADER_SIZE) return VP8_STATUS_NOT_ENOUGH_DATA;
  hdrs.data = data;
  hdrs.data_size = data_size;

  VP8StatusCode status = ParseRIFF(&data, &data_size, &hdrs.riff_size);
  if (status != VP8_STATUS_OK) return status;
  found_riff = hdrs.riff_size > 0;

  {
    uint32_t flags = 0;
    status = ParseVP8X(&data, &data_size, &found_vp8x, &canvas_width, &canvas_height, &flags);
    if (status != VP8_STATUS_OK) return status;
    animation_present = (flags & ANIMATION_FLAG) != 0;
    if (!found_riff && found_vp8x) {
      // A VP8X chunk is only meaningful inside a RIFF form.
      return VP8_STATUS_BITSTREAM_ERROR;
    }
    if (has_alpha != nullptr) *has_alpha = (flags & ALPHA_FLAG) ? 1 : 0;
    if (has_animation != nullptr) *has_animation = animation_present ? 1 : 0;
    // Without a headers record the caller wants features only, so the canvas size answers for an
    // animation and no image chunk is looked for.
    if (found_vp8x && animation_present && headers == nullptr) {
      if (width != nullptr) *width = canvas_width;
      if (height != nullptr) *height = canvas_height;
      return VP8_STATUS_OK;
    }
  }

  // Nothing may be left after a VP8X chunk, and the tag test below needs four bytes.
  if (data_size < TAG_SIZE) return VP8_STATUS_NOT_ENOUGH_DATA;

  if ((found_riff && found_vp8x) || (!found_riff && !found_vp8x && HasTag(data, "ALPH"))) {
    status = ParseOptionalChunks(&data, &data_size, hdrs.riff_size, &hdrs.alpha_data,
                                 &hdrs.alpha_data_size);
    if (status != VP8_STATUS_OK) return status;
  }

  status = ParseVP8Header(&data, &data_size, hdrs.riff_size, &hdrs.compressed_size,
                          &hdrs.is_lossless);
  if (status != VP8_STATUS_OK) return status;
  // A raw bitstream takes all remaining data as its size, which no earlier step has bounded.
  if (hdrs.compressed_size > MAX_CHUNK_PAYLOAD) return VP8_STATUS_BITSTREAM_ERROR;

  // The image header is read from the image chunk's own bytes: read to the
  // end of the data, a chunk shorter than its header took its size from the
  // chunk after it. A chunk that ends before the header does is malformed; a
  // header cut by the end of the data may still be completed.
  const size_t image_size = std::min(data_size, hdrs.compressed_size);
  const size_t header_size = hdrs.is_lossless ? VP8L_FRAME_HEADER_SIZE : VP8_FRAME_HEADER_SIZE;
  if (image_size < header_size) {
    return image_size < data_size ? VP8_STATUS_BITSTREAM_ERROR : VP8_STATUS_NOT_ENOUGH_DATA;
  }
  if (!hdrs.is_lossless) {
    if (!VP8GetInfo(data, image_size, hdrs.compressed_size, &image_width, &image_height)) {
      return VP8_STATUS_BITSTREAM_ERROR;
    }
  } else if (!VP8LGetInfo(data, image_size, &image_width, &image_height, has_alpha)) {
    return VP8_STATUS_BITSTREAM_ERROR;
  }
  if (found_vp8x && (canvas_width != image_width || canvas_height != image_height)) {
    return VP8_STATUS_BITSTREAM_ERROR;
  }
  if (width != nullptr) *width = image_width;
  if (height != nullptr) *height = image_height;
  // An ALPH chunk counts as alpha even when the VP8X flag is clear.
  if (has_alpha != nullptr && hdrs.alpha_data != nullptr) *has_alpha = 1;
  if (headers != nullptr) {
    *headers = hdrs;
    // The cursor now stands on the image payload; in a plain RIFF file that is offset 20, 12 for
    // RIFF and 8 for the chunk header.
    headers->offset = static_cast<size_t>(data - headers->data);
  }
  return VP8_STATUS_OK;
}

VP8StatusCode WebPParseHeaders(WebPHeaders* headers) {
  int has_animation = 0;
  VP8StatusCode status = WebPParseHeadersInternal(headers->data, headers->data_size, nullptr,
                                                  nullptr, nullptr, &has_animation, headers);
  // The animation flag is written before the chunks are walked, so a truncated animation is
  // reported as unsupported rather than as needing more data. Other errors are kept.
  if (status == VP8_STATUS_OK || status == VP8_STATUS_NOT_ENOUGH_DATA) {
    if (has_animation) status = VP8_STATUS_UNSUPPORTED_FEATURE;
  }
  return status;
}
