#include "webp/utils/vp8l_bit_reader.h"

namespace {

constexpr uint32_t kBitMask[VP8L_MAX_NUM_BIT_READ + 1] = {
    0,        0x1,      0x3,      0x7,      0xf,      0x1f,     0x3f,     0x7f,     0xff,
    0x1ff,    0x3ff,    0x7ff,    0xfff,    0x1fff,   0x3fff,   0x7fff,   0xffff,   0x1ffff,
    0x3ffff,  0x7ffff,  0xfffff,  0x1fffff, 0x3fffff, 0x7fffff, 0xffffff};

void ShiftBytes(VP8LBitReader* br) {
  while (br->bit_pos >= 8 && br->pos < br->len) {
    br->val >>= 8;
    br->val |= static_cast<uint64_t>(br->buf[br->pos]) << (VP8L_LBITS - 8);
    ++br->pos;
    br->bit_pos -= 8;
  }
}

void SetEndOfStreamIfExhausted(VP8LBitReader* br) {
  if (br->pos == br->len && br->bit_pos >= VP8L_LBITS) br->eos = 1;
}

}  // namespace

void VP8LInitBitReader(VP8LBitReader* br, const uint8_t* start, size_t length) {
  br->len = length;
  br->val = 0;
  br->pos = 0;
  br->bit_pos = 0;
  br->eos = 0;
  br->error = 0;
  br->buf = start;
  const size_t n = length < 8 ? length : 8;
  for (size_t i = 0; i < n; ++i) {
    br->val |= static_cast<uint64_t>(start[i]) << (8 * i);
    ++br->pos;
  }
}

void VP8LBitReaderSetBuffer(VP8LBitReader* br, const uint8_t* buffer, size_t length) {
  br->eos = (br->pos >= length) ? 1 : 0;
  br->buf = buffer;
  br->len = length;
}

uint32_t VP8LReadBits(VP8LBitReader* br, int n_bits) {
  if (br->eos || n_bits < 0 || n_bits > VP8L_MAX_NUM_BIT_READ) {
    br->error = 1;
    return 0;
  }
  // A read that runs past the window while bytes remain (symbols discarded
  // since the last fill) takes those bytes in first: read from the window
  // as it stood, its bits past bit 63 came back as zeros.
  if (br->bit_pos + n_bits > VP8L_LBITS && br->pos < br->len) ShiftBytes(br);
  // The position can sit past the window only at the very end of the data.
  const uint32_t val =
      br->bit_pos < VP8L_LBITS
          ? static_cast<uint32_t>(br->val >> br->bit_pos) & kBitMask[n_bits]
          : 0;
  br->bit_pos += n_bits;
  SetEndOfStreamIfExhausted(br);
  ShiftBytes(br);
  return val;
}

void VP8LDoFillBitWindow(VP8LBitReader* br) {
  if (br->bit_pos < VP8L_WBITS) return;
  if (br->pos + 8 < br->len) {
    br->val >>= 32;
    const uint8_t* p = br->buf + br->pos;
    const uint32_t word = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16) |
                          (static_cast<uint32_t>(p[3]) << 24);
    br->val |= static_cast<uint64_t>(word) << 32;
    br->pos += 4;
    br->bit_pos -= 32;
    return;
  }
  ShiftBytes(br);
  SetEndOfStreamIfExhausted(br);
}
