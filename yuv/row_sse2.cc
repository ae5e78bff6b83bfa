// SSE2 row kernels and the string-instruction kernels (this file alone is
// compiled with -msse2). Sealed: it shares no inline code with the portable
// rows, so no copy built for a newer processor can be picked by the linker.
// Loops test at the end of a step: a kernel always performs at least one.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "yuv/row_simd.h"
#include "yuv/row_simd_inl.h"

namespace yuv {

namespace {

// 32-bit lanes holding values 0..0xFFFF packed to 16-bit lanes (SSE2 only
// packs with signed saturation, so sign-extend the low halves first).
inline __m128i PackLow16(__m128i a, __m128i b) {
  // The left shift drops the upper half and the arithmetic shift copies bit 15 upward, so the
  // signed pack passes the 16 bits through unchanged. 0xFFFF becomes -1 and packs to 0xFFFF;
  // packed directly, 65535 would saturate to 0x7FFF.
  a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
  b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
  return _mm_packs_epi32(a, b);
}

// Each byte v of the low 8 bytes as v * 257 in a 16-bit lane.
inline __m128i Widen257Lo(__m128i v) { return _mm_unpacklo_epi8(v, v); }
// The same widening for the high 8 bytes. Pairing a byte with itself maps 255 to 65535, so full
// scale in 8 bits stays full scale in 16 bits for the unsigned high-half multiplies.
inline __m128i Widen257Hi(__m128i v) { return _mm_unpackhi_epi8(v, v); }

// Every 16-bit lane of a pixel set to that pixel's alpha lane.
inline __m128i SpreadAlpha16(__m128i p16) {
  // The low shuffle handles the pixel in lanes 0 to 3 and the high shuffle the one in lanes 4 to
  // 7; 0xFF selects lane 3, the alpha, four times.
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xFF), 0xFF);
}

// --- shuffles ---------------------------------------------------------------------------

template <int kImm>
void ShuffleFast(const uint8_t* src, uint8_t* dst, int width) {
  // SSE2 has no general byte shuffle, so bytes are widened to 16-bit lanes, permuted with the word
  // shuffles and packed back. kImm holds two bits per destination channel, lowest bits first. Each
  // step writes four whole pixels, so a width of 5 writes 8 and the buffers must have room for
  // that.
  const __m128i zero = _mm_setzero_si128();
  do {
    const __m128i p = Load<false>(src);
    __m128i lo = _mm_unpacklo_epi8(p, zero);
    __m128i hi = _mm_unpackhi_epi8(p, zero);
    lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, kImm), kImm);
    hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, kImm), kImm);
    Store<false>(dst, _mm_packus_epi16(lo, hi));
    src += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

// --- 16-bit formats -----------------------------------------------------------------------

// B, G, R, A in the low bytes of 16-bit lanes (8 pixels) to 32 ARGB bytes.
inline void StoreBGRA16(uint8_t* dst, __m128i b, __m128i g, __m128i r, __m128i a) {
  // Every lane must already be within 0..255: a larger blue would spill into the green byte, and
  // likewise red into alpha. Interleaving the B,G words with the R,A words then gives bytes in B,
  // G, R, A order.
  const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
  const __m128i ra = _mm_or_si128(r, _mm_slli_epi16(a, 8));
  Store<true>(dst, _mm_unpacklo_epi16(bg, ra));
  Store<true>(dst + 16, _mm_unpackhi_epi16(bg, ra));
}

// Copying the top bits into the vacated low bits stretches 0..31 over the whole 0..255 range: 31
// gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. A plain shift would stop at 248.
inline __m128i Expand5(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2)); }
// The six-bit counterpart: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
inline __m128i Expand6(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 2), _mm_srli_epi16(v, 4)); }
// Repeats the nibble, so 0xA becomes 0xAA and 0xF becomes 0xFF.
inline __m128i Expand4(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 4), v); }

// Packs each ARGB pixel into a 16-bit word given the three or four field
// extractions; four pixels a step from an aligned source.
template <typename Pack>
void PackTo16(const uint8_t* src, uint8_t* dst, int width, Pack pack) {
  // The pack callable returns its word in the low half of each 32-bit lane. PackLow16 gathers four
  // of them into the low 8 bytes, and the zero operand only fills the half that is not stored.
  do {
    const __m128i p = Load<true>(src);
    Store8(dst, PackLow16(pack(p), _mm_setzero_si128()));
    src += 16;
    dst += 8;
    width -= 4;
  } while (width > 0);
}

// The mask is applied after the shift, so it is given at the field's position in the 16-bit
// result, not in the source pixel.
inline __m128i Field(__m128i p, int shift, int mask) {
  return _mm_and_si128(_mm_srli_epi32(p, shift), _mm_set1_epi32(mask));
}

// --- blends -------------------------------------------------------------------------------

// c = sat(f + ((b * (256 - fa)) >> 8)), alpha 255, for up to four pixels.
inline __m128i Blend(__m128i f, __m128i b) {
  // The foreground is added unscaled, so its colours are expected to be multiplied by alpha
  // already. With f = 100, fa = 128 and b = 200 the background adds 200 * 128 >> 8 = 100, for a
  // result of 200.
  const __m128i zero = _mm_setzero_si128();
  const __m128i k256 = _mm_set1_epi16(256);
  const __m128i flo = _mm_unpacklo_epi8(f, zero);
  const __m128i fhi = _mm_unpackhi_epi8(f, zero);
  // Weights run from 256 at alpha 0 down to 1 at alpha 255. The first returns the background
  // exactly and the last reduces it to 0. The largest product, 255 * 256 = 65280, still fits an
  // unsigned 16-bit lane.
  const __m128i wlo = _mm_sub_epi16(k256, SpreadAlpha16(flo));
  const __m128i whi = _mm_sub_epi16(k256, SpreadAlpha16(fhi));
  const __m128i blo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wlo), 8);
  const __m128i bhi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), whi), 8);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Setting the foreground alpha to 255 before the saturating add pins the result alpha at 255,
  // whatever the scaled background alpha contributes.
  return _mm_adds_epu8(_mm_or_si128(f, opaque), _mm_packus_epi16(blo, bhi));
}

// --- attenuate and friends ----------------------------------------------------------------

inline __m128i Attenuate4(__m128i p) {
  // Both factors are widened by 257, so the high half of the product is close to c * a * 257 / 255
  // and the shift by 8 brings it back to a byte. Colour 255 at alpha 255 stays 255; 128 at alpha
  // 128 gives 16512 >> 8 = 64.
  const __m128i lo = Widen257Lo(p);
  const __m128i hi = Widen257Hi(p);
  const __m128i rlo = _mm_srli_epi16(_mm_mulhi_epu16(lo, SpreadAlpha16(lo)), 8);
  const __m128i rhi = _mm_srli_epi16(_mm_mulhi_epu16(hi, SpreadAlpha16(hi)), 8);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // The multiply also scaled alpha by itself, so that byte is discarded and the source alpha is
  // put back.
  return _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(rlo, rhi)),
                      _mm_and_si128(p, alpha));
}

// --- interpolation --------------------------------------------------------------------------

// row0 + high half of (2 (row1 - row0) * (256 f + 128 - f)).
inline auto WeightedSSE2(int f) {
  // Formed unsigned: 256 * f overflowed int for an interpolation past 2^24
  // either way (ARGBInterpolate hands on the caller's value); the low 16
  // bits, all the weight keeps, are the same.
  const uint32_t uf = static_cast<uint32_t>(f);
  // For f = 64 this is 16384 + 64 = 16448, just over half of 32768. The weight stays positive as a
  // signed lane for f from 0 to 127, where 127 gives 32513.
  const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(256u * uf + (128u - uf)));
  // The weight is captured by value because the callable outlives this function's locals. Here a
  // is row0 and b is row1.
  return [weight](__m128i a, __m128i b) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alo = _mm_unpacklo_epi8(a, zero);
    const __m128i ahi = _mm_unpackhi_epi8(a, zero);
    __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(b, zero), alo);
    __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(b, zero), ahi);
    // Doubling the difference makes up for the signed weight having only 15 magnitude bits, and at
    // most 510 either way it cannot overflow. The high half rounds toward minus infinity: with
    // weight 16448 a difference of 100 adds 50, and one of -100 subtracts 51.
    dlo = _mm_mulhi_epi16(_mm_add_epi16(dlo, dlo), weight);
    dhi = _mm_mulhi_epi16(_mm_add_epi16(dhi, dhi), weight);
    return _mm_packus_epi16(_mm_add_epi16(alo, dlo), _mm_add_epi16(ahi, dhi));
  };
}

// --- Sobel ----------------------------------------------------------------------------------

inline __m128i Widen8(const uint8_t* p) {
  // Zero-extends 8 bytes to 16-bit lanes, so that differences of pixels can go negative without
  // wrapping.
  return _mm_unpacklo_epi8(Load8(p), _mm_setzero_si128());
}

inline __m128i Magnitude(__m128i s) {
  // SSE2 has no absolute-value instruction, so the larger of s and -s is taken. The pack then
  // clamps to 255: -1020 becomes 1020 and is stored as 255. Both halves of the result are equal,
  // and callers store only the low 8 bytes.
  const __m128i a = _mm_max_epi16(s, _mm_sub_epi16(_mm_setzero_si128(), s));
  return _mm_packus_epi16(a, a);
}

// --- YUV layouts ------------------------------------------------------------------------------

inline __m128i EvenBytes(__m128i a, __m128i b) {
  // The odd bytes must be cleared before packing. Left in place they would make lanes above 255 or
  // negative, which the unsigned saturating pack turns into 255 or 0.
  const __m128i mask = _mm_set1_epi16(0x00FF);
  return _mm_packus_epi16(_mm_and_si128(a, mask), _mm_and_si128(b, mask));
}
// The logical shift leaves 0..255 in each lane, so the pack cannot saturate and no mask is needed.
inline __m128i OddBytes(__m128i a, __m128i b) {
  return _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}

// Luma is every second byte of a packed row, and kOdd says which half of each byte pair holds it.
// Each step turns 32 source bytes into 16 luma bytes.
template <bool kAligned, bool kOdd>
void PackedToY(const uint8_t* src, uint8_t* dst, int width) {
  do {
    const __m128i a = Load<kAligned>(src);
    const __m128i b = Load<kAligned>(src + 16);
    Store<kAligned>(dst, kOdd ? OddBytes(a, b) : EvenBytes(a, b));
    src += 32;
    dst += 16;
    width -= 16;
  } while (width > 0);
}

// Chroma bytes of 16 pixels (kOdd: YUY2) to 8 U and 8 V; with kTwoRows the
// rows are averaged first.
template <bool kAligned, bool kOdd, bool kTwoRows>
void PackedToUV(const uint8_t* src, ptrdiff_t stride, uint8_t* dst_u, uint8_t* dst_v,
                int width) {
  // Works in two rounds: the first drops the luma and leaves alternating U and V bytes, the second
  // separates those two.
  do {
    __m128i a = Load<kAligned>(src);
    __m128i b = Load<kAligned>(src + 16);
    if constexpr (kTwoRows) {
      // Averaging before the extraction is harmless because each byte is averaged on its own. It
      // rounds up, so 1 and 2 give 2. The stride is used only in this branch.
      a = _mm_avg_epu8(a, Load<kAligned>(src + stride));
      b = _mm_avg_epu8(b, Load<kAligned>(src + stride + 16));
    }
    // Holds U0 V0 U1 V1 and so on for 16 pixels: 8 bytes of each, since two neighbouring pixels
    // share one chroma pair.
    const __m128i uv = kOdd ? OddBytes(a, b) : EvenBytes(a, b);
    // Passing uv twice fills both halves with the same 8 bytes; only the low half is stored.
    const __m128i u = EvenBytes(uv, uv);
    const __m128i v = OddBytes(uv, uv);
    Store8(dst_u, u);
    Store8(dst_v, v);
    src += 32;
    dst_u += 8;
    dst_v += 8;
    width -= 16;
  } while (width > 0);
}

// Width counts U,V pairs, not bytes: a step reads 32 bytes and writes 16 to each plane. Even bytes
// go to dst_u and odd bytes to dst_v.
template <bool kAligned>
void SplitUV(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width) {
  do {
    const __m128i a = Load<kAligned>(src);
    const __m128i b = Load<kAligned>(src + 16);
    Store<kAligned>(dst_u, EvenBytes(a, b));
    Store<kAligned>(dst_v, OddBytes(a, b));
    src += 32;
    dst_u += 16;
    dst_v += 16;
    width -= 16;
  } while (width > 0);
}

// The inverse of SplitUV, with width again counting pairs: 16 bytes from each plane become 32
// bytes, U first.
template <bool kAligned>
void MergeUV(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst, int width) {
  do {
    const __m128i u = Load<kAligned>(src_u);
    const __m128i v = Load<kAligned>(src_v);
    Store<kAligned>(dst, _mm_unpacklo_epi8(u, v));
    Store<kAligned>(dst + 16, _mm_unpackhi_epi8(u, v));
    src_u += 16;
    src_v += 16;
    dst += 32;
    width -= 16;
  } while (width > 0);
}

// Interleaves twice: first U with V, then that result with the luma. With kChromaFirst the byte
// order is U Y V Y, otherwise Y U Y V.
template <bool kChromaFirst>
void I422ToPacked(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                  int width) {
  do {
    // Eight bytes of each chroma plane serve 16 luma bytes, which is why u and v advance by half
    // as much as y.
    const __m128i uv = _mm_unpacklo_epi8(Load8(u), Load8(v));
    const __m128i yy = Load<false>(y);
    if constexpr (kChromaFirst) {
      Store<false>(dst, _mm_unpacklo_epi8(uv, yy));
      Store<false>(dst + 16, _mm_unpackhi_epi8(uv, yy));
    } else {
      Store<false>(dst, _mm_unpacklo_epi8(yy, uv));
      Store<false>(dst + 16, _mm_unpackhi_epi8(yy, uv));
    }
    y += 16;
    u += 8;
    v += 8;
    dst += 32;
    width -= 16;
  } while (width > 0);
}

// Expands grey to ARGB by doubling each byte twice, so a value of 0x40 becomes 0x40404040, and
// then forcing the alpha byte to 255.
template <bool kAligned>
void I400ToARGB(const uint8_t* src, uint8_t* dst, int width) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  do {
    const __m128i y = Load8(src);
    const __m128i yy = _mm_unpacklo_epi8(y, y);
    Store<kAligned>(dst, _mm_or_si128(_mm_unpacklo_epi16(yy, yy), alpha));
    Store<kAligned>(dst + 16, _mm_or_si128(_mm_unpackhi_epi16(yy, yy), alpha));
    src += 8;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

}  // namespace

// --- RGB repacking and channel shuffles ------------------------------------------------

void ARGBShuffleRow_SSE2(const uint8_t* src, uint8_t* dst, const uint8_t* shuffler, int width) {
  // Entry i of the shuffler names the source byte for destination byte i. The four are joined with
  // entry 0 lowest, so one switch can compare the whole pattern.
  const uint32_t m = shuffler[0] | (shuffler[1] << 8) | (shuffler[2] << 16) |
                     (static_cast<uint32_t>(shuffler[3]) << 24);
  // Each listed pattern is restated as 2-bit picks for the word shuffle. 0x03000102 picks bytes 2,
  // 1, 0, 3, which from the top down is 11 00 01 10, or 0xC6. The immediate must be a compile-time
  // constant, hence one template instance per pattern.
  switch (m) {
    case 0x03000102u:
      return ShuffleFast<0xC6>(src, dst, width);
    case 0x00010203u:
      return ShuffleFast<0x1B>(src, dst, width);
    case 0x00030201u:
      return ShuffleFast<0x39>(src, dst, width);
    case 0x02010003u:
      return ShuffleFast<0x93>(src, dst, width);
    default:
      break;
  }
  // One pixel a step; the picks are masked to the pixel so no mask byte can
  // reach outside it. A temporary keeps in-place shuffles correct.
  const int s0 = shuffler[0] & 3, s1 = shuffler[1] & 3, s2 = shuffler[2] & 3,
            s3 = shuffler[3] & 3;
  // Unlike the four-pixel path above, this writes exactly width pixels for any width of at least
  // 1.
  do {
    const uint8_t p[4] = {src[s0], src[s1], src[s2], src[s3]};
    dst[0] = p[0];
    dst[1] = p[1];
    dst[2] = p[2];
    dst[3] = p[3];
    src += 4;
    dst += 4;
  } while (--width > 0);
}

// Eight 16-bit pixels become 32 bytes a step. Blue sits in the low 5 bits, green in the next 6 and
// red in the top 5; 0xF800 comes out as B 0, G 0, R 255, A 255.
void RGB565ToARGBRow_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  const __m128i m5 = _mm_set1_epi16(0x1F);
  const __m128i m6 = _mm_set1_epi16(0x3F);
  const __m128i opaque = _mm_set1_epi16(0xFF);
  do {
    const __m128i p = Load<false>(src);
    const __m128i b = Expand5(_mm_and_si128(p, m5));
    const __m128i g = Expand6(_mm_and_si128(_mm_srli_epi16(p, 5), m6));
    // The logical shift already clears everything above the five red bits, so no mask is needed
    // here.
    const __m128i r = Expand5(_mm_srli_epi16(p, 11));
    StoreBGRA16(dst, b, g, r, opaque);
    src += 16;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

// All three colours have 5 bits here, with the single alpha bit on top.
void ARGB1555ToARGBRow_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  const __m128i m5 = _mm_set1_epi16(0x1F);
  const __m128i m8 = _mm_set1_epi16(0xFF);
  do {
    const __m128i p = Load<false>(src);
    const __m128i b = Expand5(_mm_and_si128(p, m5));
    const __m128i g = Expand5(_mm_and_si128(_mm_srli_epi16(p, 5), m5));
    const __m128i r = Expand5(_mm_and_si128(_mm_srli_epi16(p, 10), m5));
    // The arithmetic shift copies the top bit through the lane, giving 0 or 0xFFFF. The mask cuts
    // that to 0 or 255, which StoreBGRA16 needs to keep red intact.
    const __m128i a = _mm_and_si128(_mm_srai_epi16(p, 15), m8);
    StoreBGRA16(dst, b, g, r, a);
    src += 16;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

// Four nibbles a pixel, blue lowest and alpha highest. The alpha nibble needs no mask because the
// shift by 12 leaves nothing else.
void ARGB4444ToARGBRow_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  const __m128i m4 = _mm_set1_epi16(0xF);
  do {
    const __m128i p = Load<false>(src);
    const __m128i b = Expand4(_mm_and_si128(p, m4));
    const __m128i g = Expand4(_mm_and_si128(_mm_srli_epi16(p, 4), m4));
    const __m128i r = Expand4(_mm_and_si128(_mm_srli_epi16(p, 8), m4));
    const __m128i a = Expand4(_mm_srli_epi16(p, 12));
    StoreBGRA16(dst, b, g, r, a);
    src += 16;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

// Low bits are dropped without rounding. For B 0x40, G 0x80 and R 0xFF the fields are 0x0008,
// 0x0400 and 0xF800, which join to 0xFC08.
void ARGBToRGB565Row_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  PackTo16(src, dst, width, [](__m128i p) {
    return _mm_or_si128(_mm_or_si128(Field(p, 3, 0x1F), Field(p, 5, 0x7E0)),
                        Field(p, 8, 0xF800));
  });
}

// Keeps the top 5 bits of each colour and only the top bit of alpha, so alpha 128 and above is
// stored as 1 and anything lower as 0.
void ARGBToARGB1555Row_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  PackTo16(src, dst, width, [](__m128i p) {
    return _mm_or_si128(_mm_or_si128(Field(p, 3, 0x1F), Field(p, 6, 0x3E0)),
                        _mm_or_si128(Field(p, 9, 0x7C00), Field(p, 16, 0x8000)));
  });
}

// Each shift moves the top nibble of one channel next to the previous one, so bytes B 0x12, G
// 0x34, R 0x56, A 0x78 become 0x7531.
void ARGBToARGB4444Row_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  PackTo16(src, dst, width, [](__m128i p) {
    return _mm_or_si128(_mm_or_si128(Field(p, 4, 0xF), Field(p, 8, 0xF0)),
                        _mm_or_si128(Field(p, 12, 0xF00), Field(p, 16, 0xF000)));
  });
}

// Keeps byte 1, the green, of every pixel, so the selector has no influence on the result. After
// the mask lanes are at most 255 and neither signed pack can saturate.
void ARGBToBayerGGRow_SSE2(const uint8_t* src, uint8_t* dst, uint32_t /*selector*/, int width) {
  const __m128i m8 = _mm_set1_epi32(0xFF);
  do {
    const __m128i a = _mm_and_si128(_mm_srli_epi32(Load<true>(src), 8), m8);
    const __m128i b = _mm_and_si128(_mm_srli_epi32(Load<true>(src + 16), 8), m8);
    const __m128i g = _mm_packs_epi32(a, b);
    Store8(dst, _mm_packus_epi16(g, g));
    src += 32;
    dst += 8;
    width -= 8;
  } while (width > 0);
}

// --- ARGB processing ---------------------------------------------------------------------

void ARGBBlendRow_SSE2(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width) {
  BlendRows(src0, src1, dst, width, false, Blend);
}

// Each step loads its four pixels before storing them, so dst may be the same row as src.
void ARGBAttenuateRow_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  do {
    Store<true>(dst, Attenuate4(Load<true>(src)));
    src += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

void ARGBUnattenuateRow_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  do {
    // Per pixel the multipliers r(a), r(a), r(a), 256 (the table's two halves).
    uint32_t e[4];
    // SSE2 cannot look up table entries by vector index, so the four alphas are fetched one by
    // one. They are read before the store, which keeps an in-place call correct.
    for (int i = 0; i < 4; ++i) e[i] = AlphaReciprocalTable[src[4 * i + 3]];
    // Each register gets the entries of two pixels in its low half, matching the two pixels that
    // each widened half of p will hold.
    const __m128i lo_entries = _mm_set_epi32(0, 0, static_cast<int>(e[1]), static_cast<int>(e[0]));
    const __m128i hi_entries = _mm_set_epi32(0, 0, static_cast<int>(e[3]), static_cast<int>(e[2]));
    // Lanes r, 256, r, 256 of each pixel to r, r, r, 256.
    const __m128i mlo = _mm_shufflehi_epi16(
        _mm_shufflelo_epi16(_mm_unpacklo_epi32(lo_entries, lo_entries), 0x40), 0x40);
    // 0x40 picks lane 0 three times and then lane 1, leaving the 256 under the alpha channel.
    const __m128i mhi = _mm_shufflehi_epi16(
        _mm_shufflelo_epi16(_mm_unpacklo_epi32(hi_entries, hi_entries), 0x40), 0x40);
    const __m128i p = Load<false>(src);
    // Products reach 65535 (alpha 1): clamp to 255 unsigned before the
    // signed narrowing, x - sat(x - 255) = min(x, 255).
    const __m128i k255 = _mm_set1_epi16(255);
    // For alpha the product is a * 257 * 256 >> 16, which is a again, so alpha passes through
    // unchanged: 128 gives 32896 >> 8 = 128.
    __m128i rlo = _mm_mulhi_epu16(Widen257Lo(p), mlo);
    __m128i rhi = _mm_mulhi_epu16(Widen257Hi(p), mhi);
    // For x = 300 the saturating subtraction leaves 45, and 300 - 45 = 255. Without the clamp
    // 65535 would be read as -1 by the pack and stored as 0.
    rlo = _mm_sub_epi16(rlo, _mm_subs_epu16(rlo, k255));
    rhi = _mm_sub_epi16(rhi, _mm_subs_epu16(rhi, k255));
    Store<false>(dst, _mm_packus_epi16(rlo, rhi));
    src += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

void ARGBQuantizeRow_SSE2(uint8_t* dst, int scale, int interval_size, int interval_offset,
                          int width) {
  // Works in place: a channel is mapped to its interval number by v * scale >> 16, then to
  // interval * size + offset. With scale 2048, size 32 and offset 16, a value of 100 falls in
  // interval 3 and becomes 112.
  const __m128i vscale = _mm_set1_epi16(static_cast<int16_t>(scale));
  const __m128i vsize = _mm_set1_epi16(static_cast<int16_t>(interval_size));
  const __m128i voffset = _mm_set1_epi16(static_cast<int16_t>(interval_offset));
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  do {
    const __m128i p = Load<true>(dst);
    // The unsigned multiply reads scale as 0..65535, so scales above 32767 work although the lane
    // was filled through a signed cast.
    __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(p, zero), vscale);
    __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(p, zero), vscale);
    lo = _mm_add_epi16(_mm_mullo_epi16(lo, vsize), voffset);
    hi = _mm_add_epi16(_mm_mullo_epi16(hi, vsize), voffset);
    const __m128i q = _mm_packus_epi16(lo, hi);
    // Alpha went through the same arithmetic, so the original byte is restored here.
    Store<true>(dst, _mm_or_si128(_mm_andnot_si128(alpha, q), _mm_and_si128(p, alpha)));
    dst += 16;
    width -= 4;
  } while (width > 0);
}

// Scales each channel by the matching byte of value, the lowest byte applying to byte 0 of the
// pixel. Alpha is scaled too. A byte of 255 leaves its channel unchanged and a byte of 0 clears
// it.
void ARGBShadeRow_SSE2(const uint8_t* src, uint8_t* dst, int width, uint32_t value) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(value));
  // The same colour fills all four lanes of v, so the low half widened once serves both halves of
  // every pixel group.
  const __m128i v257 = Widen257Lo(v);
  do {
    const __m128i p = Load<true>(src);
    const __m128i lo = _mm_srli_epi16(_mm_mulhi_epu16(Widen257Lo(p), v257), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mulhi_epu16(Widen257Hi(p), v257), 8);
    Store<true>(dst, _mm_packus_epi16(lo, hi));
    src += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

// Only one factor is widened by 257, so the high half is already a byte and needs no further
// shift: 255 by 255 gives 65535 * 255 >> 16 = 254. Alpha is multiplied like the colours.
void ARGBMultiplyRow_SSE2(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width) {
  const __m128i zero = _mm_setzero_si128();
  do {
    const __m128i a = Load<false>(src0);
    const __m128i b = Load<false>(src1);
    const __m128i lo = _mm_mulhi_epu16(Widen257Lo(a), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = _mm_mulhi_epu16(Widen257Hi(a), _mm_unpackhi_epi8(b, zero));
    Store<false>(dst, _mm_packus_epi16(lo, hi));
    src0 += 16;
    src1 += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

// Sums clamp at 255 instead of wrapping, so 250 + 10 gives 255. Alpha bytes are added in the same
// way.
void ARGBAddRow_SSE2(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width) {
  do {
    Store<false>(dst, _mm_adds_epu8(Load<false>(src0), Load<false>(src1)));
    src0 += 16;
    src1 += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

// Differences clamp at 0. This covers alpha as well, so subtracting one opaque pixel from another
// leaves alpha 0.
void ARGBSubtractRow_SSE2(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width) {
  do {
    Store<false>(dst, _mm_subs_epu8(Load<false>(src0), Load<false>(src1)));
    src0 += 16;
    src1 += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

// The table holds 16 floats: four constant terms, then four linear, four square and four cubic
// ones. Within each group the lanes follow the byte order of a pixel, so every channel has its own
// polynomial.
void ARGBPolynomialRow_SSE2(const uint8_t* src, uint8_t* dst, const float* poly, int width) {
  const __m128 c0 = _mm_loadu_ps(poly);
  const __m128 c1 = _mm_loadu_ps(poly + 4);
  const __m128 c2 = _mm_loadu_ps(poly + 8);
  const __m128 c3 = _mm_loadu_ps(poly + 12);
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(255.0f);
  const __m128i izero = _mm_setzero_si128();
  // Evaluates one pixel, whose four channels fill the four float lanes.
  auto eval = [&](__m128i px32) {
    const __m128 x = _mm_cvtepi32_ps(px32);
    const __m128 xx = _mm_mul_ps(x, x);
    __m128 t = _mm_add_ps(_mm_mul_ps(x, c1), c0);
    t = _mm_add_ps(t, _mm_mul_ps(xx, c2));
    t = _mm_add_ps(t, _mm_mul_ps(_mm_mul_ps(x, xx), c3));
    // max with zero second turns NaN into 0; then no conversion can overflow.
    t = _mm_min_ps(_mm_max_ps(t, zero), top);
    // Conversion truncates, so 127.9 becomes 127. After the clamp the packs below cannot saturate.
    return _mm_cvttps_epi32(t);
  };
  // Two pixels a step, because each needs a whole float register; an odd width still writes the
  // second pixel of the last pair.
  do {
    const __m128i p16 = _mm_unpacklo_epi8(Load8(src), izero);
    const __m128i lo = eval(_mm_unpacklo_epi16(p16, izero));
    const __m128i hi = eval(_mm_unpackhi_epi16(p16, izero));
    const __m128i w = _mm_packs_epi32(lo, hi);
    Store8(dst, _mm_packus_epi16(w, w));
    src += 8;
    dst += 8;
    width -= 2;
  } while (width > 0);
}

// Replaces each byte through the table in place. Entries are 4 bytes apart with one column per
// channel, so value 10 in byte 2 reads table[42]. The test comes first here, so a width of 0 or
// less changes nothing.
void ARGBColorTableRow_X86(uint8_t* dst, const uint8_t* table, int width) {
  for (int x = 0; x < width; ++x) {
    dst[0] = table[4 * dst[0] + 0];
    dst[1] = table[4 * dst[1] + 1];
    dst[2] = table[4 * dst[2] + 2];
    dst[3] = table[4 * dst[3] + 3];
    dst += 4;
  }
}

// As above, except that the fourth byte of each pixel is neither looked up nor written.
void RGBColorTableRow_X86(uint8_t* dst, const uint8_t* table, int width) {
  for (int x = 0; x < width; ++x) {
    dst[0] = table[4 * dst[0] + 0];
    dst[1] = table[4 * dst[1] + 1];
    dst[2] = table[4 * dst[2] + 2];
    dst += 4;
  }
}

// Uses the aligned accesses; the unaligned twin below differs only in that template argument.
// WeightedSSE2 is passed as a function, leaving it to the shared row routine to build the
// weighting.
void InterpolateRow_SSE2(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride, int width,
                         int fraction) {
  InterpolateRows<true>(dst, src, src_stride, width, fraction, WeightedSSE2);
}

void InterpolateRow_Unaligned_SSE2(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride,
                                   int width, int fraction) {
  InterpolateRows<false>(dst, src, src_stride, width, fraction, WeightedSSE2);
}

// Averages a row with the one src_stride bytes further on, rounding up. Width counts bytes. As
// both rows use the aligned load, the stride has to keep the second row aligned as well.
void HalfRow_SSE2(const uint8_t* src, int src_stride, uint8_t* dst, int width) {
  do {
    Store<true>(dst, _mm_avg_epu8(Load<true>(src), Load<true>(src + src_stride)));
    src += 16;
    dst += 16;
    width -= 16;
  } while (width > 0);
}

// --- Plane copy, fill, mirror and alpha ---------------------------------------------------

void CopyRow_SSE2(const uint8_t* src, uint8_t* dst, int count) {
  // Copies in blocks of 32 bytes, so a count that is not a multiple of 32 is rounded up.
  do {
    Store<true>(dst, Load<true>(src));
    Store<true>(dst + 16, Load<true>(src + 16));
    src += 32;
    dst += 32;
    count -= 32;
  } while (count > 0);
}

// The string kernels take a count of 0 or less as nothing to do: a negative
// count would become an enormous repeat count.
void CopyRow_X86(const uint8_t* src, uint8_t* dst, int count) {
  if (count <= 0) return;
  // Whole 4-byte words only: a count of 10 copies 8 bytes and leaves the last 2 untouched.
  size_t words = static_cast<size_t>(count) >> 2;
  // The instruction advances both pointers and counts the register down to zero, so all three are
  // read-write operands. The memory clobber tells the compiler that bytes behind them changed.
  // Copying upward relies on the direction flag being clear, as the calling convention guarantees.
  asm volatile("rep movsl" : "+S"(src), "+D"(dst), "+c"(words) : : "memory");
}

void CopyRow_ERMS(const uint8_t* src, uint8_t* dst, int count) {
  if (count <= 0) return;
  size_t bytes = static_cast<size_t>(count);
  // Counts bytes, so any length is copied exactly, with no remainder.
  asm volatile("rep movsb" : "+S"(src), "+D"(dst), "+c"(bytes) : : "memory");
}

void SetRow_X86(uint8_t* dst, uint32_t v32, int count) {
  if (count <= 0) return;
  // Here too count is in bytes and a remainder of 1 to 3 bytes is not filled.
  size_t words = static_cast<size_t>(count) >> 2;
  asm volatile("rep stosl" : "+D"(dst), "+c"(words) : "a"(v32) : "memory");
}

// Width counts 4-byte pixels here, unlike the byte count of SetRow_X86, while dst_stride is in
// bytes. A height of 0 or less writes nothing.
void ARGBSetRows_X86(uint8_t* dst, uint32_t v32, int width, int dst_stride, int height) {
  if (width <= 0) return;
  for (int y = 0; y < height; ++y) {
    // The instruction moves its destination register to the end of the row, so it works on a copy;
    // dst keeps the row start for adding the stride.
    uint8_t* d = dst;
    size_t words = static_cast<size_t>(width);
    asm volatile("rep stosl" : "+D"(d), "+c"(words) : "a"(v32) : "memory");
    dst += dst_stride;
  }
}

void MirrorRow_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  // Reads backward from the last 16 bytes. Width has to be a multiple of 16: with 32 the loads
  // start at 32 - 16 = 16 and then 0, whereas 20 would make the second one start 12 bytes before
  // src.
  const uint8_t* s = src + width - 16;
  do {
    __m128i v = Load<false>(s);
    // Reverses 16 bytes in three moves: swap the two bytes of each word, reverse the four words in
    // each half (0x1B), then exchange the halves (0x4E).
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
    Store<false>(dst, _mm_shuffle_epi32(v, 0x4E));
    s -= 16;
    dst += 16;
    width -= 16;
  } while (width > 0);
}

// Merges the alpha bytes of src into dst and keeps the colours of dst, so dst must hold valid
// pixels beforehand. Eight pixels are handled a step.
void ARGBCopyAlphaRow_SSE2(const uint8_t* src, uint8_t* dst, int width) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  do {
    for (int i = 0; i < 32; i += 16) {
      const __m128i s = Load<true>(src + i);
      const __m128i d = Load<true>(dst + i);
      Store<true>(dst + i, _mm_or_si128(_mm_and_si128(s, alpha), _mm_andnot_si128(alpha, d)));
    }
    src += 32;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

void ARGBCopyYToAlphaRow_SSE2(const uint8_t* src_y, uint8_t* dst, int width) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  do {
    // Interleaving with zero as the first operand puts the value in the upper byte; doing it again
    // at 16 bits moves it to the top byte of the pixel, so 0x40 becomes 0x40000000.
    const __m128i y16 = _mm_unpacklo_epi8(zero, Load8(src_y));
    const __m128i a0 = _mm_unpacklo_epi16(zero, y16);
    const __m128i a1 = _mm_unpackhi_epi16(zero, y16);
    Store<true>(dst, _mm_or_si128(a0, _mm_andnot_si128(alpha, Load<true>(dst))));
    Store<true>(dst + 16, _mm_or_si128(a1, _mm_andnot_si128(alpha, Load<true>(dst + 16))));
    src_y += 8;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

// --- Edges, box blur and affine sampling ----------------------------------------------------

void SobelXRow_SSE2(const uint8_t* src_y0, const uint8_t* src_y1, const uint8_t* src_y2,
                    uint8_t* dst, int width) {
  // Subtracts the pixel two columns to the right in three rows and weights the rows 1, 2, 1. A
  // flat area gives 0, and a step from 0 to 255 gives -1020, stored as 255. Each source row is
  // read 2 bytes beyond the 8 pixels of a step.
  do {
    const __m128i a = _mm_sub_epi16(Widen8(src_y0), Widen8(src_y0 + 2));
    const __m128i b = _mm_sub_epi16(Widen8(src_y1), Widen8(src_y1 + 2));
    const __m128i c = _mm_sub_epi16(Widen8(src_y2), Widen8(src_y2 + 2));
    Store8(dst, Magnitude(_mm_add_epi16(_mm_add_epi16(a, c), _mm_add_epi16(b, b))));
    src_y0 += 8;
    src_y1 += 8;
    src_y2 += 8;
    dst += 8;
    width -= 8;
  } while (width > 0);
}

// The same 1, 2, 1 weighting turned by 90 degrees: differences between two rows, taken at columns
// x, x + 1 and x + 2. Again 10 bytes of each row are read for 8 results.
void SobelYRow_SSE2(const uint8_t* src_y0, const uint8_t* src_y1, uint8_t* dst, int width) {
  do {
    const __m128i a = _mm_sub_epi16(Widen8(src_y0), Widen8(src_y1));
    const __m128i b = _mm_sub_epi16(Widen8(src_y0 + 1), Widen8(src_y1 + 1));
    const __m128i c = _mm_sub_epi16(Widen8(src_y0 + 2), Widen8(src_y1 + 2));
    Store8(dst, Magnitude(_mm_add_epi16(_mm_add_epi16(a, c), _mm_add_epi16(b, b))));
    src_y0 += 8;
    src_y1 += 8;
    dst += 8;
    width -= 8;
  } while (width > 0);
}

// Adds the two gradients with a clamp at 255 and writes the sum as opaque grey.
void SobelRow_SSE2(const uint8_t* src_x, const uint8_t* src_y, uint8_t* dst, int width) {
  const __m128i ff = _mm_set1_epi8(-1);
  do {
    const __m128i s = _mm_adds_epu8(Load<true>(src_x), Load<true>(src_y));
    // Pairing s with itself and s with 255, then interleaving the words, yields s, s, s, 255 for
    // every pixel. Sixteen inputs fill 64 output bytes.
    const __m128i ss_lo = _mm_unpacklo_epi8(s, s);
    const __m128i ss_hi = _mm_unpackhi_epi8(s, s);
    const __m128i sa_lo = _mm_unpacklo_epi8(s, ff);
    const __m128i sa_hi = _mm_unpackhi_epi8(s, ff);
    Store<true>(dst, _mm_unpacklo_epi16(ss_lo, sa_lo));
    Store<true>(dst + 16, _mm_unpackhi_epi16(ss_lo, sa_lo));
    Store<true>(dst + 32, _mm_unpacklo_epi16(ss_hi, sa_hi));
    Store<true>(dst + 48, _mm_unpackhi_epi16(ss_hi, sa_hi));
    src_x += 16;
    src_y += 16;
    dst += 64;
    width -= 16;
  } while (width > 0);
}

// The same clamped sum as SobelRow_SSE2, kept as one byte per pixel.
void SobelToPlaneRow_SSE2(const uint8_t* src_x, const uint8_t* src_y, uint8_t* dst, int width) {
  do {
    Store<true>(dst, _mm_adds_epu8(Load<true>(src_x), Load<true>(src_y)));
    src_x += 16;
    src_y += 16;
    dst += 16;
    width -= 16;
  } while (width > 0);
}

// Keeps the gradients apart: each output pixel is y, clamped sum, x, 255 in byte order, so blue
// shows src_y, green the sum and red src_x.
void SobelXYRow_SSE2(const uint8_t* src_x, const uint8_t* src_y, uint8_t* dst, int width) {
  const __m128i ff = _mm_set1_epi8(-1);
  do {
    const __m128i x = Load<true>(src_x);
    const __m128i y = Load<true>(src_y);
    const __m128i s = _mm_adds_epu8(x, y);
    const __m128i ys_lo = _mm_unpacklo_epi8(y, s);
    const __m128i ys_hi = _mm_unpackhi_epi8(y, s);
    const __m128i xa_lo = _mm_unpacklo_epi8(x, ff);
    const __m128i xa_hi = _mm_unpackhi_epi8(x, ff);
    Store<true>(dst, _mm_unpacklo_epi16(ys_lo, xa_lo));
    Store<true>(dst + 16, _mm_unpackhi_epi16(ys_lo, xa_lo));
    Store<true>(dst + 32, _mm_unpacklo_epi16(ys_hi, xa_hi));
    Store<true>(dst + 48, _mm_unpackhi_epi16(ys_hi, xa_hi));
    src_x += 16;
    src_y += 16;
    dst += 64;
    width -= 16;
  } while (width > 0);
}

// Wrapping 32-bit sums (paddd), as the portable row defines them.
void ComputeCumulativeSumRow_SSE2(const uint8_t* row, int32_t* cumsum,
                                  const int32_t* previous_cumsum, int width) {
  // Each output pixel has four 32-bit sums, one per channel: the total of this row up to and
  // including the pixel, plus the entry above it in previous_cumsum.
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  // Only cumsum is stored with the aligned form, so only its alignment is tested. A step advances
  // it by 64 bytes, which keeps it aligned.
  if (width >= 4 && (reinterpret_cast<uintptr_t>(cumsum) & 15) == 0) {
    for (; width >= 4; width -= 4) {
      const __m128i p = Load<false>(row);
      const __m128i lo = _mm_unpacklo_epi8(p, zero);
      const __m128i hi = _mm_unpackhi_epi8(p, zero);
      const __m128i px[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                             _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
      for (int i = 0; i < 4; ++i) {
        // The additions must run in pixel order, because sum is the running row total and each
        // output depends on all pixels before it.
        sum = _mm_add_epi32(sum, px[i]);
        Store<true>(cumsum + 4 * i, _mm_add_epi32(sum, Load<false>(previous_cumsum + 4 * i)));
      }
      row += 16;
      cumsum += 16;
      previous_cumsum += 16;
    }
  }
  // Handles the last 1 to 3 pixels, or the whole row when cumsum is misaligned, continuing from
  // the sum reached so far. It stops at exactly width, and a width of 0 writes nothing.
  for (; width > 0; --width) {
    const __m128i p = _mm_unpacklo_epi16(_mm_unpacklo_epi8(Load4(row), zero), zero);
    sum = _mm_add_epi32(sum, p);
    Store<false>(cumsum, _mm_add_epi32(sum, Load<false>(previous_cumsum)));
    row += 4;
    cumsum += 4;
    previous_cumsum += 4;
  }
}

void CumulativeSumToAverageRow_SSE2(const int32_t* topleft, const int32_t* botleft, int width,
                                    int area, uint8_t* dst, int count) {
  // An approximate reciprocal, good to about 12 bits, which both the fixed-point and the float
  // form build on.
  const __m128 rcp = _mm_rcp_ps(_mm_set1_ps(static_cast<float>(area)));
  // Pixel indexes wide: 4 x i in int overflowed from 2^29 boxes on.
  auto box = [&](ptrdiff_t i) {
    // The box total is topleft + bottomright - topright - bottomleft. Width is added to int32
    // pointers directly, so it counts ints: a box 3 pixels wide needs 12.
    const int32_t* tl = topleft + 4 * i;
    const int32_t* bl = botleft + 4 * i;
    return _mm_sub_epi32(_mm_add_epi32(Load<false>(tl), Load<false>(bl + width)),
                         _mm_add_epi32(Load<false>(tl + width), Load<false>(bl)));
  };
  // Converts with rounding to nearest under the default rounding mode, not with truncation.
  auto by_float = [&](__m128i s) { return _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s), rcp)); };
  ptrdiff_t i = 0;
  // An area of 1 takes the float form: its fixed-point multiplier of 65536
  // saturates to 32767, which halved every average.
  if (area > 1 && area <= 128) {
    // 16-bit fixed point: multiplier (area + 65535) / area, high half kept.
    const __m128 m = _mm_mul_ps(_mm_set1_ps(static_cast<float>(area) + 65535.0f), rcp);
    // An area of 9 gives a multiplier of about 7282, and a box sum of 900 then averages to 900 *
    // 7282 >> 16 = 100.
    __m128i m32 = _mm_cvtps_epi32(m);
    const __m128i m16 = _mm_packs_epi32(m32, m32);
    for (; i + 4 <= count; i += 4) {
      // The limit of 128 on area is what lets the sums pass this signed pack: 128 * 255 = 32640
      // fits, while 129 * 255 = 32895 would saturate.
      const __m128i s01 = _mm_packs_epi32(box(i), box(i + 1));
      const __m128i s23 = _mm_packs_epi32(box(i + 2), box(i + 3));
      const __m128i a01 = _mm_mulhi_epu16(s01, m16);
      const __m128i a23 = _mm_mulhi_epu16(s23, m16);
      Store<false>(dst + 4 * i, _mm_packus_epi16(a01, a23));
    }
  } else {
    // Larger boxes are divided while still in 32-bit lanes; only the averages, which are small,
    // are packed.
    for (; i + 4 <= count; i += 4) {
      const __m128i a01 = _mm_packs_epi32(by_float(box(i)), by_float(box(i + 1)));
      const __m128i a23 = _mm_packs_epi32(by_float(box(i + 2)), by_float(box(i + 3)));
      Store<false>(dst + 4 * i, _mm_packus_epi16(a01, a23));
    }
  }
  // The last 1 to 3 pixels take the float form whatever the area, and Store4 writes just one pixel
  // at a time.
  for (; i < count; ++i) {
    const __m128i a = by_float(box(i));
    const __m128i a16 = _mm_packs_epi32(a, a);
    Store4(dst + 4 * i, _mm_packus_epi16(a16, a16));
  }
}

void ARGBAffineRow_SSE2(const uint8_t* src, int src_stride, uint8_t* dst, const float* uv_dudv,
                        int width) {
  // Offsets x * 4 + y * stride from 16-bit (x, y) pairs with pmaddwd.
  const __m128i weights = _mm_set1_epi32(static_cast<int>(
      (static_cast<uint32_t>(static_cast<uint16_t>(src_stride)) << 16) | 4u));
  // The multiply-add works on signed 16-bit values, so the stride and both coordinates must fit
  // that range. With a stride of 64, the position x = 3, y = 2 gives 3 * 4 + 2 * 64 = 140.
  auto offsets = [&](__m128 p01, __m128 p23) {
    // Truncation picks the pixel that contains the position: x = 3.9 reads column 3. No
    // interpolation takes place.
    const __m128i xy = _mm_packs_epi32(_mm_cvttps_epi32(p01), _mm_cvttps_epi32(p23));
    return _mm_madd_epi16(xy, weights);
  };
  auto pixel = [&](int32_t off) {
    uint32_t v;
    // Copying through memcpy allows any address and avoids reading bytes through an unrelated
    // pointer type.
    __builtin_memcpy(&v, src + off, 4);
    return v;
  };
  // uv_dudv holds the start position u, v followed by the step du, dv per output pixel.
  const __m128 uv = _mm_castsi128_ps(Load8(uv_dudv));
  const __m128 duv = _mm_castsi128_ps(Load8(uv_dudv + 2));
  // p01 = {p, p + d}; p23 = p01 + 2d.
  __m128 p01 = _mm_movelh_ps(uv, _mm_add_ps(uv, duv));
  // Both pairs hold twice the step, since p01 already covers two neighbouring positions.
  const __m128 d2 = _mm_movelh_ps(_mm_add_ps(duv, duv), _mm_add_ps(duv, duv));
  const __m128 d4 = _mm_add_ps(d2, d2);
  while (width >= 4) {
    // The four lanes pairs now stand for p, p + d, p + 2d and p + 3d.
    const __m128 p23 = _mm_add_ps(p01, d2);
    alignas(16) int32_t off[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(off), offsets(p01, p23));
    const uint32_t px[4] = {pixel(off[0]), pixel(off[1]), pixel(off[2]), pixel(off[3])};
    __builtin_memcpy(dst, px, 8);
    __builtin_memcpy(dst + 8, px + 2, 8);
    // Moves both positions ahead by four steps, so the low pair is again the next pixel to write,
    // which the tail loop relies on.
    p01 = _mm_add_ps(p01, d4);
    dst += 16;
    width -= 4;
  }
  __m128 p = p01;  // the next position in its low pair
  for (; width > 0; --width) {
    alignas(16) int32_t off[4];
    // p is passed twice only to fill the register; the first offset is the one used.
    _mm_store_si128(reinterpret_cast<__m128i*>(off), offsets(p, p));
    const uint32_t v = pixel(off[0]);
    __builtin_memcpy(dst, &v, 4);
    p = _mm_add_ps(p, duv);
    dst += 4;
  }
}

// --- YUV to RGB, luma only ------------------------------------------------------------------

void YToARGBRow_SSE2(const uint8_t* src_y, uint8_t* dst, int width) {
  // Computes (y - 16) * 74 / 64 with the fraction dropped: 235 gives 219 * 74 >> 6 = 253. The
  // saturating subtraction sends values below 16 to 0.
  const __m128i k16 = _mm_set1_epi16(16);
  const __m128i k74 = _mm_set1_epi16(74);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  do {
    __m128i y = _mm_unpacklo_epi8(Load8(src_y), _mm_setzero_si128());
    y = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(y, k16), k74), 6);
    // Luma 255 gives 239 * 74 >> 6 = 276, so this pack also does the clamping to 255.
    const __m128i g = _mm_packus_epi16(y, y);
    const __m128i gg = _mm_unpacklo_epi8(g, g);
    Store<true>(dst, _mm_or_si128(_mm_unpacklo_epi16(gg, gg), alpha));
    Store<true>(dst + 16, _mm_or_si128(_mm_unpackhi_epi16(gg, gg), alpha));
    src_y += 8;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

void I400ToARGBRow_SSE2(const uint8_t* src_y, uint8_t* dst, int width) {
  I400ToARGB<true>(src_y, dst, width);
}

void I400ToARGBRow_Unaligned_SSE2(const uint8_t* src_y, uint8_t* dst, int width) {
  I400ToARGB<false>(src_y, dst, width);
}

// --- Packed and semi-planar YUV ---------------------------------------------------------------

void SplitUVRow_SSE2(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v, int width) {
  SplitUV<true>(src_uv, dst_u, dst_v, width);
}
void SplitUVRow_Unaligned_SSE2(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v, int width) {
  SplitUV<false>(src_uv, dst_u, dst_v, width);
}
void MergeUVRow_SSE2(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_uv, int width) {
  MergeUV<true>(src_u, src_v, dst_uv, width);
}
void MergeUVRow_Unaligned_SSE2(const uint8_t* src_u, const uint8_t* src_v, uint8_t* dst_uv,
                               int width) {
  MergeUV<false>(src_u, src_v, dst_uv, width);
}

// Defines six rows per format. Luma and chroma occupy opposite bytes, so the luma rows get the
// negated flag. The ToUV rows average two lines; the ToUV422 rows read one, and their stride of 0
// is never used.
#define YUV_DEFINE_PACKED(Fmt, kOddChroma)                                                      \
  void Fmt##ToYRow_SSE2(const uint8_t* src, uint8_t* dst_y, int width) {                       \
    PackedToY<true, kOddChroma ? false : true>(src, dst_y, width);                             \
  }                                                                                            \
  void Fmt##ToYRow_Unaligned_SSE2(const uint8_t* src, uint8_t* dst_y, int width) {             \
    PackedToY<false, kOddChroma ? false : true>(src, dst_y, width);                            \
  }                                                                                            \
  void Fmt##ToUVRow_SSE2(const uint8_t* src, int src_stride, uint8_t* dst_u, uint8_t* dst_v,   \
                         int width) {                                                          \
    PackedToUV<true, kOddChroma, true>(src, src_stride, dst_u, dst_v, width);                  \
  }                                                                                            \
  void Fmt##ToUVRow_Unaligned_SSE2(const uint8_t* src, int src_stride, uint8_t* dst_u,         \
                                   uint8_t* dst_v, int width) {                                \
    PackedToUV<false, kOddChroma, true>(src, src_stride, dst_u, dst_v, width);                 \
  }                                                                                            \
  void Fmt##ToUV422Row_SSE2(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width) {   \
    PackedToUV<true, kOddChroma, false>(src, 0, dst_u, dst_v, width);                          \
  }                                                                                            \
  void Fmt##ToUV422Row_Unaligned_SSE2(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,      \
                                      int width) {                                             \
    PackedToUV<false, kOddChroma, false>(src, 0, dst_u, dst_v, width);                         \
  }
// YUY2 stores Y U Y V, with chroma in the odd bytes; UYVY stores U Y V Y, with chroma in the even
// ones.
YUV_DEFINE_PACKED(YUY2, true)
YUV_DEFINE_PACKED(UYVY, false)
#undef YUV_DEFINE_PACKED

void I422ToYUY2Row_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width) {
  // Luma goes first. A step always consumes 16 luma and 8 + 8 chroma bytes and writes 32, so other
  // widths are rounded up to a multiple of 16.
  I422ToPacked<false>(y, u, v, dst, width);
}

void I422ToUYVYRow_SSE2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width) {
  I422ToPacked<true>(y, u, v, dst, width);
}

}  // namespace yuv
