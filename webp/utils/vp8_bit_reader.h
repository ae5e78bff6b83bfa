// The boolean entropy decoder of the lossy (VP8) bitstream: one reader per
// partition, a plain value record that borrows its bytes. It never reads at or
// past `buf_end`; running out of data only sets `eof` (one byte of zero bits is
// appended once), and callers test `eof` at fixed points to fail the frame.
// A reader is used by one thread at a time; the two tables are constants.
#ifndef WEBP_UTILS_VP8_BIT_READER_H_
#define WEBP_UTILS_VP8_BIT_READER_H_

#include <cstddef>
#include <cstdint>

struct VP8BitReader {
  const uint8_t* buf;      // next byte not yet loaded into `value`
  const uint8_t* buf_end;  // one past the partition's last byte
  int eof;                 // a decision needed bits beyond `buf_end`
  uint32_t range;          // range minus one, in [127, 254] between decisions
  uint64_t value;          // loaded, not yet consumed bits (right-justified)
  int bits;                // position of the 8-bit decision window in `value`
};

// Entry r: left shifts that bring r + 1 to at least 128.
extern const uint8_t kVP8Log2Range[128];
// Entry r: ((r + 1) << kVP8Log2Range[r]) - 1.
extern const uint32_t kVP8NewRange[128];

void VP8InitBitReader(VP8BitReader* br, const uint8_t* start,
                      const uint8_t* end);
void VP8LoadFinalBytes(VP8BitReader* br);

inline void VP8LoadNewBytes(VP8BitReader* br) {
  if (br->buf + 8 <= br->buf_end) {
    // Eight bytes are read but only seven consumed, hence the 8-byte test.
    uint64_t in = 0;
    for (int i = 0; i < 8; ++i) in = (in << 8) | br->buf[i];
    br->value = (br->value << 56) | (in >> 8);
    br->buf += 7;
    br->bits += 56;
  } else {
    VP8LoadFinalBytes(br);
  }
}

// One decision against `split` (the RFC's split minus one); `range` is left
// un-normalised in *range.
inline int VP8Decide(VP8BitReader* br, uint32_t split, uint32_t* range) {
  const uint32_t w = static_cast<uint32_t>(br->value >> br->bits);
  if (w > split) {
    *range -= split + 1;
    br->value -= static_cast<uint64_t>(split + 1) << br->bits;
    return 1;
  }
  *range = split;
  return 0;
}

inline int VP8GetBitInline(VP8BitReader* br, int prob) {
  if (br->bits < 0) VP8LoadNewBytes(br);
  uint32_t range = br->range;
  // A probability past 0..255 made a split beyond the range, which then left
  // [127, 254] and sent the next sign decision past the tables: such a
  // probability is taken at its nearest end.
  const uint32_t p = prob < 0 ? 0u : prob > 255 ? 255u : static_cast<uint32_t>(prob);
  const int bit = VP8Decide(br, (range * p) >> 8, &range);
  if (range <= 0x7e) {
    br->bits -= kVP8Log2Range[range];
    range = kVP8NewRange[range];
  }
  br->range = range;
  return bit;
}

inline int VP8GetSigned(VP8BitReader* br, int v) {
  if (br->bits < 0) VP8LoadNewBytes(br);
  uint32_t range = br->range;
  const int bit = VP8Decide(br, range >> 1, &range);
  // After an even-odds decision range is in [63, 127]; entry 127 is the
  // identity, so no test is needed.
  br->bits -= kVP8Log2Range[range];
  br->range = kVP8NewRange[range];
  return bit ? -v : v;
}

// Out-of-line forms.
int VP8GetBit(VP8BitReader* br, int prob);
uint32_t VP8GetValue(VP8BitReader* br, int n);
int VP8Get(VP8BitReader* br);
int32_t VP8GetSignedValue(VP8BitReader* br, int n);

#endif  // WEBP_UTILS_VP8_BIT_READER_H_
