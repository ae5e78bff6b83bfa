// The alpha plane of a lossy image: the ALPH chunk's payload decoded in one
// piece at the first request of a frame, then handed out row by row.
#include <cstring>

#include "webp/dec/vp8_dec.h"
#include "webp/dec/vp8l.h"
#include "webp/dsp/alpha_filters.h"

namespace {

enum {
  kAlphaUncompressed = 0,
  kAlphaLossless = 1,
};
enum {
  kAlphaPreprocessNone = 0,
  kAlphaPreprocessLevels = 1,
};

// Decodes the whole plane; 0 on any refusal.
int DecodeAlphaPlane(VP8Decoder* dec) {
  const int width = dec->pic_hdr.width;
  const int height = dec->pic_hdr.height;
  const uint8_t* const data = dec->alpha_data;
  const size_t data_size = dec->alpha_data_size;
  uint8_t* const plane = dec->alpha_plane;
  if (data == nullptr || plane == nullptr || data_size <= 1) return 0;

  const int method = data[0] & 0x03;
  const int filter = (data[0] >> 2) & 0x03;
  const int pre_processing = (data[0] >> 4) & 0x03;
  const int reserved = (data[0] >> 6) & 0x03;
  if (method > kAlphaLossless || pre_processing > kAlphaPreprocessLevels || reserved != 0) {
    return 0;
  }
  const uint8_t* const payload = data + 1;
  const size_t payload_size = data_size - 1;
  const size_t plane_size = static_cast<size_t>(width) * height;

  if (method == kAlphaUncompressed) {
    if (payload_size < plane_size) return 0;
    std::memcpy(plane, payload, plane_size);
  } else if (!VP8LDecodeAlphaImageStream(width, height, payload, payload_size, plane)) {
    return 0;
  }
  const WebPUnfilterFunc unfilter = WebPAlphaUnfilters[filter];
  if (unfilter != nullptr) unfilter(width, height, width, plane);
  if (pre_processing == kAlphaPreprocessLevels &&
      !WebPDequantizeAlphaLevels(plane, width, height)) {
    return 0;
  }
  return 1;
}

}  // namespace

int WebPDequantizeAlphaLevels(uint8_t* data, int width, int height) {
  // Level reduction needs no undoing: the reduced levels are the values.
  return (data != nullptr && width > 0 && height > 0) ? 1 : 0;
}

const uint8_t* VP8DecodeAlphaRows(VP8Decoder* dec, int row, int num_rows) {
  const int width = dec->pic_hdr.width;
  const int height = dec->pic_hdr.height;
  // Compared as a difference: row + num_rows overflowed an int for a row
  // near INT_MAX and then passed as inside the picture.
  if (row < 0 || num_rows < 0 || row > height - num_rows) return nullptr;
  if (row == 0 && !DecodeAlphaPlane(dec)) return nullptr;
  return dec->alpha_plane + static_cast<size_t>(row) * width;
}
