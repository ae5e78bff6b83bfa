#include "webp/utils/vp8_bit_reader.h"

const uint8_t kVP8Log2Range[128] = {
    7, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0
};

const uint32_t kVP8NewRange[128] = {
    127, 127, 191, 127, 159, 191, 223, 127,
    143, 159, 175, 191, 207, 223, 239, 127,
    135, 143, 151, 159, 167, 175, 183, 191,
    199, 207, 215, 223, 231, 239, 247, 127,
    131, 135, 139, 143, 147, 151, 155, 159,
    163, 167, 171, 175, 179, 183, 187, 191,
    195, 199, 203, 207, 211, 215, 219, 223,
    227, 231, 235, 239, 243, 247, 251, 127,
    129, 131, 133, 135, 137, 139, 141, 143,
    145, 147, 149, 151, 153, 155, 157, 159,
    161, 163, 165, 167, 169, 171, 173, 175,
    177, 179, 181, 183, 185, 187, 189, 191,
    193, 195, 197, 199, 201, 203, 205, 207,
    209, 211, 213, 215, 217, 219, 221, 223,
    225, 227, 229, 231, 233, 235, 237, 239,
    241, 243, 245, 247, 249, 251, 253, 127
};

void VP8InitBitReader(VP8BitReader* br, const uint8_t* start,
                      const uint8_t* end) {
  br->range = 255 - 1;
  br->buf = start;
  br->buf_end = end;
  br->value = 0;
  br->bits = -8;
  br->eof = 0;
}

void VP8LoadFinalBytes(VP8BitReader* br) {
  if (br->buf < br->buf_end) {
    br->value = (br->value << 8) | *br->buf++;
    br->bits += 8;
  } else if (!br->eof) {
    // One byte of zero bits lets the pending decision finish; the caller
    // learns from `eof` that what follows is meaningless.
    br->value <<= 8;
    br->bits += 8;
    br->eof = 1;
  } else {
    // Past the end a second time: the window is put at bit 0 so that the
    // meaningless decisions that follow never shift by a negative amount.
    br->bits = 0;
  }
}

int VP8GetBit(VP8BitReader* br, int prob) { return VP8GetBitInline(br, prob); }

// Most significant bit first, shifted in from the bottom: for n above 32 the
// bits that do not fit the result fall off, where placing bit k at k shifted
// past the type.
uint32_t VP8GetValue(VP8BitReader* br, int n) {
  uint32_t v = 0;
  while (n-- > 0) v = (v << 1) | static_cast<uint32_t>(VP8GetBitInline(br, 0x80));
  return v;
}

int VP8Get(VP8BitReader* br) { return static_cast<int>(VP8GetValue(br, 1)); }

// Negated in unsigned arithmetic: a 32-bit magnitude of 2^31 overflowed an
// int negated; it gives INT32_MIN, and larger magnitudes wrap.
int32_t VP8GetSignedValue(VP8BitReader* br, int n) {
  const uint32_t value = VP8GetValue(br, n);
  return static_cast<int32_t>(VP8GetBitInline(br, 0x80) ? 0u - value : value);
}
