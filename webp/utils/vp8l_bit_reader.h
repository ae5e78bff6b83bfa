// Bit reader of the lossless (VP8L) bitstream: fields are packed least
// significant bit first. A 64-bit window serves symbol reads without a memory
// access per bit. It never reads outside the buffer it borrows; running out of
// data raises `eos`, and a refused read (after eos, or more than 24 bits) sets
// `error` and yields 0. One reader per decoder, used on one thread.
#ifndef WEBP_UTILS_VP8L_BIT_READER_H_
#define WEBP_UTILS_VP8L_BIT_READER_H_

#include <cstddef>
#include <cstdint>

constexpr int VP8L_MAX_NUM_BIT_READ = 24;
constexpr int VP8L_LBITS = 64;  // bits in the window
constexpr int VP8L_WBITS = 32;  // bits guaranteed after a refill

struct VP8LBitReader {
  uint64_t val;        // the window; bit 0 is the oldest unconsumed bit
  const uint8_t* buf;  // borrowed bitstream
  size_t len;
  size_t pos;          // next byte to load
  int bit_pos;         // bits of the window already consumed
  int eos;             // window exhausted and nothing left to load
  int error;           // a read was refused
};

void VP8LInitBitReader(VP8LBitReader* br, const uint8_t* start, size_t length);
// Replaces the buffer for data that arrives in pieces.
void VP8LBitReaderSetBuffer(VP8LBitReader* br, const uint8_t* buffer, size_t length);
// n_bits 0..24.
uint32_t VP8LReadBits(VP8LBitReader* br, int n_bits);
// Ensures at least 32 unread bits in the window while data lasts.
void VP8LDoFillBitWindow(VP8LBitReader* br);

inline void VP8LFillBitWindow(VP8LBitReader* br) {
  if (br->bit_pos >= VP8L_WBITS) VP8LDoFillBitWindow(br);
}

// Next 32 bits of the window, no state change. Once the position has run past
// the window (only possible by discarding past the end of the data) the bits
// are zero: the eos and error flags then decide the outcome.
inline uint32_t VP8LPrefetchBits(const VP8LBitReader* br) {
  if (br->bit_pos >= VP8L_LBITS) return 0;
  return static_cast<uint32_t>(br->val >> br->bit_pos);
}

inline void VP8LDiscardBits(VP8LBitReader* br, int n) { br->bit_pos += n; }

#endif  // WEBP_UTILS_VP8L_BIT_READER_H_
