// SSSE3 row kernels (this file alone is compiled with -mssse3). Sealed: it
// shares no inline code with the portable rows, so no copy built for SSSE3
// can be picked by the linker for code that runs on older processors.
// Loops test at the end of a step: a kernel always performs at least one.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "yuv/row_simd.h"
#include "yuv/row_simd_inl.h"

namespace yuv {

namespace {

// Reads exactly two bytes and leaves the rest of the vector zero. The copy through v works at odd
// addresses and avoids reading bytes through a pointer to a wider type.
inline __m128i Load2(const void* p) {
  uint16_t v;
  __builtin_memcpy(&v, p, 2);
  return _mm_cvtsi32_si128(v);
}

// The setr order puts b0 in the lowest byte, so the shuffle masks below read left to right in
// memory order.
inline __m128i Bytes(int8_t b0, int8_t b1, int8_t b2, int8_t b3, int8_t b4, int8_t b5, int8_t b6,
                     int8_t b7, int8_t b8, int8_t b9, int8_t b10, int8_t b11, int8_t b12,
                     int8_t b13, int8_t b14, int8_t b15) {
  return _mm_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15);
}

// Four signed weights of one pixel repeated for four pixels.
inline __m128i Weights(int8_t w0, int8_t w1, int8_t w2, int8_t w3) {
  // One copy of the four weights per 32-bit pixel, so the same vector serves a whole 16-byte
  // block.
  return Bytes(w0, w1, w2, w3, w0, w1, w2, w3, w0, w1, w2, w3, w0, w1, w2, w3);
}

// Per pixel the weighted sum of its four bytes (pairs saturated, total
// wrapping) for 8 pixels in two blocks, as 8 16-bit lanes in pixel order.
inline __m128i PixelSums(__m128i a, __m128i b, __m128i w) {
  // pmaddubsw takes its first operand as unsigned bytes and its second as signed, so pixels must
  // come first and weights second. The horizontal add puts the four pixels of a in lanes 0-3 and
  // those of b in lanes 4-7. It wraps, so a caller whose totals may pass 32767 has to read the
  // lanes as unsigned.
  return _mm_hadd_epi16(_mm_maddubs_epi16(a, w), _mm_maddubs_epi16(b, w));
}

// --- shuffles ----------------------------------------------------------------------------------

template <bool kAligned>
void Shuffle(const uint8_t* src, uint8_t* dst, const uint8_t* shuffler, int width) {
  // The mask holds 16 byte indices that count within one 16-byte block, so a shuffle can't move
  // bytes between blocks. It is read with an unaligned load whatever kAligned says.
  const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffler));
  for (; width >= 16; width -= 16) {
    // All four blocks are loaded before the first store, so the step also works with dst equal to
    // src.
    const __m128i a = Load<kAligned>(src);
    const __m128i b = Load<kAligned>(src + 16);
    const __m128i c = Load<kAligned>(src + 32);
    const __m128i d = Load<kAligned>(src + 48);
    Store<kAligned>(dst, _mm_shuffle_epi8(a, mask));
    Store<kAligned>(dst + 16, _mm_shuffle_epi8(b, mask));
    Store<kAligned>(dst + 32, _mm_shuffle_epi8(c, mask));
    Store<kAligned>(dst + 48, _mm_shuffle_epi8(d, mask));
    src += 64;
    dst += 64;
  }
  // The loop below tests at its end, so without this return a width that is a multiple of 16 would
  // write 32 bytes too many. A width of 20 takes one 16-pixel pass, then one 8-pixel pass for the
  // remaining 4, and so writes 24 pixels.
  if (width <= 0) return;
  do {
    Store<kAligned>(dst, _mm_shuffle_epi8(Load<kAligned>(src), mask));
    Store<kAligned>(dst + 16, _mm_shuffle_epi8(Load<kAligned>(src + 16), mask));
    src += 32;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

// Expands 48 packed bytes to 16 four-byte pixels per step. The gather mask places the colour bytes
// of four pixels; what it puts in the alpha bytes doesn't matter, because the OR with alpha covers
// it. The source is read unaligned, but dst goes through the aligned store.
void Rgb24ToArgb(const uint8_t* src, uint8_t* dst, int width, __m128i gather) {
  const __m128i alpha = Opaque();
  do {
    const __m128i b0 = Load<false>(src);
    const __m128i b1 = Load<false>(src + 16);
    const __m128i b2 = Load<false>(src + 32);
    // Four pixels take 12 source bytes, so the groups start at bytes 0, 12, 24 and 36. The byte
    // shifts bring each group to the bottom of a vector, where one gather mask fits all four: g1
    // holds bytes 12-27, g2 bytes 24-39, and g3 bytes 36-47 followed by zeros.
    const __m128i g1 = _mm_alignr_epi8(b1, b0, 12);
    const __m128i g2 = _mm_alignr_epi8(b2, b1, 8);
    const __m128i g3 = _mm_srli_si128(b2, 4);
    Store<true>(dst, _mm_or_si128(_mm_shuffle_epi8(b0, gather), alpha));
    Store<true>(dst + 16, _mm_or_si128(_mm_shuffle_epi8(g1, gather), alpha));
    Store<true>(dst + 32, _mm_or_si128(_mm_shuffle_epi8(g2, gather), alpha));
    Store<true>(dst + 48, _mm_or_si128(_mm_shuffle_epi8(g3, gather), alpha));
    src += 48;
    dst += 64;
    width -= 16;
  } while (width > 0);
}

// The pack mask moved up (or down) by whole bytes; the bytes that move in select nothing.
template <int kBytes>
__m128i MaskUp(__m128i mask) {
  // A shuffle index with its top bit set yields a zero byte. The shift alone would bring in zeros,
  // which are valid indices for byte 0, so the vacated places are refilled with -128. MaskUp<12>
  // of the RGB24 pack mask is twelve times -128, then 0, 1, 2, 4.
  const __m128i none = _mm_set1_epi8(-128);
  return _mm_or_si128(_mm_slli_si128(mask, kBytes), _mm_andnot_si128(_mm_slli_si128(none, kBytes), none));
}
template <int kBytes>
__m128i MaskDown(__m128i mask) {
  // The same refill at the other end: MaskDown<8> of the RGB24 pack mask is 10, 12, 13, 14, then
  // twelve times -128.
  const __m128i none = _mm_set1_epi8(-128);
  return _mm_or_si128(_mm_srli_si128(mask, kBytes), _mm_andnot_si128(_mm_srli_si128(none, kBytes), none));
}

// Each output block gathers straight from the two source blocks it spans:
// one shuffle per source block and output, no byte shifts in the loop.
void ArgbToRgb24(const uint8_t* src, uint8_t* dst, int width, __m128i pack) {
  // Each source block yields 12 output bytes, so the 16-byte outputs split them 12 + 4, 8 + 8 and
  // 4 + 12. An Up mask places the start of a source block at the top of one output; the matching
  // Down mask places what is left of that block at the bottom of the next. Shift counts of one
  // block add up to 16.
  const __m128i m1a = MaskUp<12>(pack), m1b = MaskDown<4>(pack);
  const __m128i m2a = MaskUp<8>(pack), m2b = MaskDown<8>(pack);
  const __m128i m3 = MaskUp<4>(pack);
  do {
    const __m128i s0 = Load<false>(src);
    const __m128i s1 = Load<false>(src + 16);
    const __m128i s2 = Load<false>(src + 32);
    const __m128i s3 = Load<false>(src + 48);
    // The two masks of an output select complementary byte positions and give zero elsewhere,
    // which is why a plain OR joins the halves.
    Store<false>(dst, _mm_or_si128(_mm_shuffle_epi8(s0, pack), _mm_shuffle_epi8(s1, m1a)));
    Store<false>(dst + 16, _mm_or_si128(_mm_shuffle_epi8(s1, m1b), _mm_shuffle_epi8(s2, m2a)));
    Store<false>(dst + 32, _mm_or_si128(_mm_shuffle_epi8(s2, m2b), _mm_shuffle_epi8(s3, m3)));
    src += 64;
    dst += 48;
    width -= 16;
  } while (width > 0);
}

// Skips byte 3 of each pixel and packs the other three together. The last four entries give zeros,
// which StorePixels and ArgbToRgb24 need in order to OR neighbouring data into that space.
inline __m128i PackMaskRGB24() {
  return Bytes(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
}
// Same packing with the three colour bytes of each pixel reversed.
inline __m128i PackMaskRAW() {
  return Bytes(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -128, -128, -128, -128);
}

// --- blend and attenuate --------------------------------------------------------------------------

inline __m128i Blend(__m128i f, __m128i b) {
  // Computes f + b * (256 - alpha of f) / 256 per byte. f is added unscaled, so its colours must
  // already be multiplied by its alpha. With f = 100, alpha = 128 and b = 200, the weight is 128,
  // 200 * 128 >> 8 is 100, and the result is 200. Alpha 0 gives weight 256 and keeps b exactly;
  // alpha 255 gives weight 1, which shifts b down to 0.
  const __m128i zero = _mm_setzero_si128();
  const __m128i k256 = _mm_set1_epi16(256);
  // Alpha (lane 3 of each pixel) into all four 16-bit lanes of that pixel.
  const __m128i spread = Bytes(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  // Widening with zero makes the odd byte of each lane 0, so the spread mask can copy bytes 6 and
  // 7 as one 16-bit alpha. The largest product, 255 * 256 = 65280, fits an unsigned lane, hence
  // the logical shifts after the multiplication.
  const __m128i flo = _mm_unpacklo_epi8(f, zero);
  const __m128i fhi = _mm_unpackhi_epi8(f, zero);
  const __m128i wlo = _mm_sub_epi16(k256, _mm_shuffle_epi8(flo, spread));
  const __m128i whi = _mm_sub_epi16(k256, _mm_shuffle_epi8(fhi, spread));
  const __m128i blo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wlo), 8);
  const __m128i bhi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), whi), 8);
  return _mm_adds_epu8(_mm_or_si128(f, Opaque()), _mm_packus_epi16(blo, bhi));
}

// --- interpolation ----------------------------------------------------------------------------------

// (row0 * (128 - f) + row1 * f) >> 7 with pmaddubsw on interleaved bytes.
inline auto WeightedSSSE3(int f) {
  // The low byte weighs a and the high byte weighs b, matching the interleaving below. f must be 1
  // to 127: the weights are signed bytes, and 128, needed for one of the rows at f = 0 or f = 128,
  // would be read as -128. The result is truncated: 100 and 200 with f = 32 give (9600 + 6400) >>
  // 7 = 125.
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>((f << 8) | (128 - f)));
  return [w](__m128i a, __m128i b) {
    const __m128i lo = _mm_srli_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), w), 7);
    const __m128i hi = _mm_srli_epi16(_mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), w), 7);
    return _mm_packus_epi16(lo, hi);
  };
}

// --- RGB to YUV -----------------------------------------------------------------------------------

// Weights of one byte order: luma, U and V in the byte positions of B, G, R.
struct RGBWeights {
  // Entries follow the bytes of a pixel in memory, and the alpha position has weight 0. No pair of
  // neighbouring weights may exceed 128 in sum, or go below -128, or bytes of 255 would saturate
  // inside PixelSums.
  int8_t y[4];
  int8_t u[4];
  int8_t v[4];
};
// Each U and V row sums to zero, so a gray pixel gives a chroma sum of 0 and ends up at 128.
// Change one weight and another has to balance it. The limited-range luma weights sum to 111,
// those of kARGBJWeights to 128.
constexpr RGBWeights kARGBWeights = {{13, 65, 33, 0}, {112, -74, -38, 0}, {-18, -94, 112, 0}};
constexpr RGBWeights kBGRAWeights = {{0, 33, 65, 13}, {0, -38, -74, 112}, {0, 112, -94, -18}};
constexpr RGBWeights kABGRWeights = {{33, 65, 13, 0}, {-38, -74, 112, 0}, {112, -94, -18, 0}};
constexpr RGBWeights kRGBAWeights = {{0, 13, 65, 33}, {0, 112, -74, -38}, {0, -18, -94, 112}};
constexpr RGBWeights kARGBJWeights = {{15, 75, 38, 0}, {127, -84, -43, 0}, {-20, -107, 127, 0}};

inline __m128i W(const int8_t (&w)[4]) { return Weights(w[0], w[1], w[2], w[3]); }

// Turns 16 pixels into 16 luma bytes per step. The width is rounded up to whole steps, so a width
// of 20 reads 128 source bytes and writes 32 luma bytes; buffers must have that room.
template <const RGBWeights& kW, bool kFull, bool kAligned>
void ToY(const uint8_t* src, uint8_t* dst, int width) {
  const __m128i w = W(kW.y);
  const __m128i k16 = _mm_set1_epi8(16);
  const __m128i k64 = _mm_set1_epi16(64);
  do {
    __m128i s0 = PixelSums(Load<kAligned>(src), Load<kAligned>(src + 16), w);
    __m128i s1 = PixelSums(Load<kAligned>(src + 32), Load<kAligned>(src + 48), w);
    if constexpr (kFull) {
      // Adding 64 rounds the shift by 7 to nearest. The full-range weights sum to 128, so the
      // largest lane is 255 * 128 + 64 = 32704 and doesn't overflow, and a gray pixel of value v
      // comes out as v.
      s0 = _mm_add_epi16(s0, k64);
      s1 = _mm_add_epi16(s1, k64);
    }
    __m128i y = _mm_packus_epi16(_mm_srli_epi16(s0, 7), _mm_srli_epi16(s1, 7));
    // With weights that sum to 111, white gives 28305 >> 7 = 221 and then 237, so the wrapping
    // byte add can't pass 255. Black gives 16.
    if constexpr (!kFull) y = _mm_add_epi8(y, k16);
    Store<kAligned>(dst, y);
    src += 64;
    dst += 16;
    width -= 16;
  } while (width > 0);
}

// U (or V) of 8 averaged pixels held in two blocks: limited range shifts the
// signed sum and adds 128; full range adds 0x8080 first (the sum + 0x8080
// is always 0..65535, so the shift is taken unsigned).
template <bool kFull>
inline __m128i Chroma8(__m128i a, __m128i b, __m128i w) {
  const __m128i s = PixelSums(a, b, w);
  if constexpr (kFull) {
    // 0x8080 is the offset 128 in the high byte plus a half for rounding. Sums run from -32385 to
    // 32385 with the full-range weights, which become 511 to 65281 and then 1 to 255; a sum of 0
    // gives 128. The signed cast only changes how the constant is spelled, not its bits.
    const __m128i c = _mm_srli_epi16(_mm_add_epi16(s, _mm_set1_epi16(static_cast<int16_t>(0x8080))), 8);
    return _mm_packus_epi16(c, c);
  } else {
    // The arithmetic shift rounds down: -28560 becomes -112 and 28560 becomes 111. Adding -128 to
    // a byte equals adding 128 modulo 256, so these end at 16 and 239. Both packs put the same 8
    // results in each half, and callers take the low one.
    const __m128i c = _mm_srai_epi16(s, 8);
    return _mm_add_epi8(_mm_packs_epi16(c, c), _mm_set1_epi8(-128));
  }
}

// Averages of pixel pairs 2k, 2k + 1 of 8 pixels in two blocks: 4 pixels.
inline __m128i PairAverage(__m128i a, __m128i b) {
  // The casts change only the type, and the float shuffle moves whole 32-bit pixels without
  // arithmetic, so every bit pattern survives. It can pick from two registers in one instruction,
  // which makes it handy for separating even from odd pixels.
  const __m128 fa = _mm_castsi128_ps(a);
  const __m128 fb = _mm_castsi128_ps(b);
  const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
  // This average rounds halves up, and in the two-row case it follows a vertical average that does
  // the same. A 2x2 group of 0, 0 over 0, 1 gives 0 and 1 vertically, then 1. Swapping the two
  // averaging steps or summing all four first could change output bytes.
  return _mm_avg_epu8(even, odd);
}

// Makes 8 U and 8 V bytes from 16 pixels, averaged in horizontal pairs and, with kTwoRows, also
// with the row at src + stride. Without kTwoRows the stride isn't read. Width counts source pixels
// and is rounded up to 16.
template <const RGBWeights& kW, bool kFull, bool kAligned, bool kTwoRows>
void ToUV(const uint8_t* src, ptrdiff_t stride, uint8_t* dst_u, uint8_t* dst_v, int width) {
  const __m128i wu = W(kW.u);
  const __m128i wv = W(kW.v);
  do {
    __m128i p[4];
    for (int i = 0; i < 4; ++i) {
      // In the aligned form the second row is loaded aligned too, so the stride has to keep the
      // 16-byte alignment as well as src.
      p[i] = Load<kAligned>(src + 16 * i);
      if constexpr (kTwoRows) p[i] = _mm_avg_epu8(p[i], Load<kAligned>(src + stride + 16 * i));
    }
    const __m128i q0 = PairAverage(p[0], p[1]);
    const __m128i q1 = PairAverage(p[2], p[3]);
    Store8(dst_u, Chroma8<kFull>(q0, q1, wu));
    Store8(dst_v, Chroma8<kFull>(q0, q1, wv));
    src += 64;
    dst_u += 8;
    dst_v += 8;
    width -= 16;
  } while (width > 0);
}

// One U and one V per pixel, so nothing is averaged and each plane advances 16 bytes a step. The
// chroma planes take full 16-byte stores, so the aligned form puts its alignment demand on dst_u
// and dst_v as well as src.
template <bool kAligned>
void ToUV444(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width) {
  const __m128i wu = W(kARGBWeights.u);
  const __m128i wv = W(kARGBWeights.v);
  do {
    const __m128i p0 = Load<kAligned>(src);
    const __m128i p1 = Load<kAligned>(src + 16);
    const __m128i p2 = Load<kAligned>(src + 32);
    const __m128i p3 = Load<kAligned>(src + 48);
    // Chroma8 returns its 8 bytes in the low half, so two results join into 16 in pixel order.
    const __m128i u = _mm_unpacklo_epi64(Chroma8<false>(p0, p1, wu), Chroma8<false>(p2, p3, wu));
    const __m128i v = _mm_unpacklo_epi64(Chroma8<false>(p0, p1, wv), Chroma8<false>(p2, p3, wv));
    Store<kAligned>(dst_u, u);
    Store<kAligned>(dst_v, v);
    src += 64;
    dst_u += 16;
    dst_v += 16;
    width -= 16;
  } while (width > 0);
}

// --- YUV to RGB -------------------------------------------------------------------------------------

// The eleven constant vectors of the conversion: (U, V) weight pairs for B,
// G, R; the biases 128 * (U weight + V weight), here plus 74 * 16 for the
// luma offset; luma offset and gain; and the (V, U) pairs for VU-ordered
// chroma.
struct alignas(16) YuvConstants {
  // In a uv pair the low byte weighs U, the first byte of an interleaved pair; in a vu pair the
  // two weights are swapped. The biases don't depend on the order, so both layouts share them.
  __m128i uv_b, uv_g, uv_r;
  __m128i bias_b, bias_g, bias_r;
  __m128i y_offset, y_gain;
  __m128i vu_b, vu_g, vu_r;
};

// Going through uint8_t keeps a negative weight from spreading its sign bits over the other byte:
// Pairs(-25, -52) is 0xE7 | 0xCC00 = 0xCCE7 in each lane.
inline __m128i Pairs(int8_t a, int8_t b) {
  return _mm_set1_epi16(static_cast<int16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8)));
}

// Built on the first call, and initialised once even if several threads arrive together. Kernels
// take the reference once before their loop, so the initialisation check isn't repeated at each
// step.
const YuvConstants& Constants() {
  static const YuvConstants k = {
      Pairs(127, 0),          Pairs(-25, -52),        Pairs(0, 102),
      _mm_set1_epi16(16256 + 1184), _mm_set1_epi16(-9856 + 1184), _mm_set1_epi16(13056 + 1184),
      _mm_set1_epi16(16),     _mm_set1_epi16(74),
      Pairs(0, 127),          Pairs(-52, -25),        Pairs(102, 0),
  };
  return k;
}

struct BGR {
  // YuvToBGR packs the same 8 bytes into both halves, to be stored by Store32. YuvToBGR16Pixels
  // fills all 16 bytes with different pixels, so its result belongs to Store64.
  __m128i b, g, r;  // 8 bytes each, in the low half
};

// B, G, R of 8 pixels as signed 16-bit lanes, before the narrowing, from 16
// interleaved chroma bytes (one pair per pixel) and 8 luma.
template <bool kVU>
inline void YuvToBGR16(__m128i chroma, __m128i y8, const YuvConstants& k, __m128i* b,
                       __m128i* g, __m128i* r) {
  // Works in units of 1/64. For Y = U = V = 128, blue is 16256 - 17440 = -1184, plus 128 * 74 =
  // 9472, which is 8288, and >> 6 gives 129. Blue can reach 14945 + 18870 = 33815, past a signed
  // lane, so the sum with y must saturate: 32767 >> 6 is 511, which still narrows to 255, where a
  // wrapped sum would turn black.
  __m128i tb = _mm_sub_epi16(_mm_maddubs_epi16(chroma, kVU ? k.vu_b : k.uv_b), k.bias_b);
  __m128i tg = _mm_sub_epi16(_mm_maddubs_epi16(chroma, kVU ? k.vu_g : k.uv_g), k.bias_g);
  __m128i tr = _mm_sub_epi16(_mm_maddubs_epi16(chroma, kVU ? k.vu_r : k.uv_r), k.bias_r);
  // 74 * (Y - 16) with the constant part folded into the biases (the sums
  // are the same numbers, so the same lanes saturate).
  const __m128i y = _mm_mullo_epi16(_mm_unpacklo_epi8(y8, _mm_setzero_si128()), k.y_gain);
  *b = _mm_srai_epi16(_mm_adds_epi16(tb, y), 6);
  *g = _mm_srai_epi16(_mm_adds_epi16(tg, y), 6);
  *r = _mm_srai_epi16(_mm_adds_epi16(tr, y), 6);
}

// 8 pixels, each channel narrowed into the low 8 bytes.
template <bool kVU>
inline BGR YuvToBGR(__m128i chroma, __m128i y8, const YuvConstants& k) {
  // The unsigned narrowing does the clamping: negative lanes become 0 and lanes above 255 become
  // 255.
  __m128i b, g, r;
  YuvToBGR16<kVU>(chroma, y8, k, &b, &g, &r);
  return {_mm_packus_epi16(b, b), _mm_packus_epi16(g, g), _mm_packus_epi16(r, r)};
}

// 16 pixels from two chroma vectors (pixels 0-7 and 8-15) and 16 luma.
template <bool kVU>
inline BGR YuvToBGR16Pixels(__m128i chroma_lo, __m128i chroma_hi, __m128i y16,
                            const YuvConstants& k) {
  // YuvToBGR16 looks only at the low 8 luma bytes, so the first call can take y16 whole, while the
  // second needs pixels 8-15 shifted down.
  __m128i b0, g0, r0, b1, g1, r1;
  YuvToBGR16<kVU>(chroma_lo, y16, k, &b0, &g0, &r0);
  YuvToBGR16<kVU>(chroma_hi, _mm_srli_si128(y16, 8), k, &b1, &g1, &r1);
  return {_mm_packus_epi16(b0, b1), _mm_packus_epi16(g0, g1), _mm_packus_epi16(r0, r1)};
}

// Channel vectors of 16 pixels in memory order (c0 first) to 64 bytes.
template <bool kAligned>
inline void Store64(uint8_t* dst, __m128i c0, __m128i c1, __m128i c2, __m128i c3) {
  // Two rounds of interleaving transpose four channel vectors: bytes first pair c0 with c1 and c2
  // with c3, then 16-bit units join the pairs to whole pixels. The low halves hold pixels 0-7, so
  // they must be stored first.
  const __m128i c01_lo = _mm_unpacklo_epi8(c0, c1);
  const __m128i c01_hi = _mm_unpackhi_epi8(c0, c1);
  const __m128i c23_lo = _mm_unpacklo_epi8(c2, c3);
  const __m128i c23_hi = _mm_unpackhi_epi8(c2, c3);
  Store<kAligned>(dst, _mm_unpacklo_epi16(c01_lo, c23_lo));
  Store<kAligned>(dst + 16, _mm_unpackhi_epi16(c01_lo, c23_lo));
  Store<kAligned>(dst + 32, _mm_unpacklo_epi16(c01_hi, c23_hi));
  Store<kAligned>(dst + 48, _mm_unpackhi_epi16(c01_hi, c23_hi));
}

// Channel vectors in memory order (c0 first) to 8 pixels of 32 bytes.
template <bool kAligned>
inline void Store32(uint8_t* dst, __m128i c0, __m128i c1, __m128i c2, __m128i c3) {
  // Only the low 8 bytes of each channel are used, so copies in the high half do no harm.
  const __m128i c01 = _mm_unpacklo_epi8(c0, c1);
  const __m128i c23 = _mm_unpacklo_epi8(c2, c3);
  Store<kAligned>(dst, _mm_unpacklo_epi16(c01, c23));
  Store<kAligned>(dst + 16, _mm_unpackhi_epi16(c01, c23));
}

// The four-letter names spell the pixel from its last byte in memory to its first: kARGB is stored
// as B, G, R, A. kRGB24 is stored as B, G, R and kRAW as R, G, B.
enum class Order { kARGB, kBGRA, kABGR, kRGBA, kRGB24, kRAW };

// The order is a template argument, so the switch is decided at compile time and costs nothing per
// pixel.
template <Order kOrder, bool kAligned>
inline void StorePixels(uint8_t* dst, const BGR& p) {
  const __m128i a = _mm_set1_epi8(-1);
  switch (kOrder) {
    case Order::kARGB:
      return Store32<kAligned>(dst, p.b, p.g, p.r, a);
    case Order::kBGRA:
      return Store32<kAligned>(dst, a, p.r, p.g, p.b);
    case Order::kABGR:
      return Store32<kAligned>(dst, p.r, p.g, p.b, a);
    case Order::kRGBA:
      return Store32<kAligned>(dst, a, p.b, p.g, p.r);
    case Order::kRGB24:
    case Order::kRAW: {
      const __m128i bg = _mm_unpacklo_epi8(p.b, p.g);
      const __m128i ra = _mm_unpacklo_epi8(p.r, a);
      const __m128i mask = kOrder == Order::kRGB24 ? PackMaskRGB24() : PackMaskRAW();
      // Each shuffle leaves four packed pixels in the low 12 bytes and zeros above.
      const __m128i q0 = _mm_shuffle_epi8(_mm_unpacklo_epi16(bg, ra), mask);
      const __m128i q1 = _mm_shuffle_epi8(_mm_unpackhi_epi16(bg, ra), mask);
      // The 24 bytes go out as 16 + 8: all 12 bytes of q0 with the first 4 of q1, then the
      // remaining 8 of q1. Two full 16-byte stores would write past the 8 pixels.
      Store<false>(dst, _mm_or_si128(q0, _mm_slli_si128(q1, 12)));
      Store8(dst + 16, _mm_srli_si128(q1, 4));
      return;
    }
  }
}

inline constexpr int BytesPerPixel(Order o) {
  return o == Order::kRGB24 || o == Order::kRAW ? 3 : 4;
}

// kChromaShift: log2 of pixels per chroma sample (0 I444, 1 I422, 2 I411).
// Two 8-pixel steps at once where the width allows: the same bytes, with
// fewer narrowing and interleaving instructions per pixel.
template <Order kOrder, bool kAligned>
inline void StorePixels16(uint8_t* dst, const BGR& p) {
  const __m128i a = _mm_set1_epi8(-1);
  switch (kOrder) {
    case Order::kARGB:
      return Store64<kAligned>(dst, p.b, p.g, p.r, a);
    case Order::kBGRA:
      return Store64<kAligned>(dst, a, p.r, p.g, p.b);
    case Order::kABGR:
      return Store64<kAligned>(dst, p.r, p.g, p.b, a);
    case Order::kRGBA:
      return Store64<kAligned>(dst, a, p.b, p.g, p.r);
    // The three-byte orders have no 16-pixel form and would store nothing here. PlanarToRGB keeps
    // them out by testing BytesPerPixel before it enters its 16-pixel loop.
    default:
      return;
  }
}

template <int kChromaShift, Order kOrder, bool kAligned>
void PlanarToRGB(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                 int width) {
  const YuvConstants& k = Constants();
  // Only chroma shared by two pixels with four-byte output takes the wide loop; other combinations
  // go straight to the 8-pixel steps, where one step is performed even for width 0.
  if constexpr (kChromaShift == 1 && BytesPerPixel(kOrder) == 4) {
    for (; width >= 16; width -= 16) {
      const __m128i uv = _mm_unpacklo_epi8(Load8(u), Load8(v));
      // Doubling each 16-bit chroma pair gives the same U and V to two neighbouring pixels, so 8
      // pairs cover 16 pixels. The unit must be 16 bits: doubling bytes would break up the U, V
      // alternation that the weights expect.
      const BGR p = YuvToBGR16Pixels<false>(_mm_unpacklo_epi16(uv, uv),
                                            _mm_unpackhi_epi16(uv, uv), Load<false>(y), k);
      StorePixels16<kOrder, kAligned>(dst, p);
      y += 16;
      u += 8;
      v += 8;
      dst += 64;
    }
    // Needed when the wide loop has used up the width exactly, since the loop below would store 8
    // more pixels.
    if (width <= 0) return;
  }
  do {
    __m128i uv;
    if constexpr (kChromaShift == 0) {
      uv = _mm_unpacklo_epi8(Load8(u), Load8(v));
    } else if constexpr (kChromaShift == 1) {
      uv = _mm_unpacklo_epi8(Load4(u), Load4(v));
      uv = _mm_unpacklo_epi16(uv, uv);
    } else {
      // Two U and two V bytes form two pairs. The first doubling makes four pairs, and the second,
      // in 32-bit units, makes eight, so each sample covers four neighbouring pixels.
      uv = _mm_unpacklo_epi8(Load2(u), Load2(v));
      uv = _mm_unpacklo_epi16(uv, uv);
      uv = _mm_unpacklo_epi32(uv, uv);
    }
    StorePixels<kOrder, kAligned>(dst, YuvToBGR<false>(uv, Load8(y), k));
    y += 8;
    // Advances by the number of chroma bytes just loaded: 8, 4 or 2 for shifts 0, 1 and 2.
    u += 8 >> kChromaShift;
    v += 8 >> kChromaShift;
    dst += 8 * BytesPerPixel(kOrder);
    width -= 8;
  } while (width > 0);
}

// Chroma arrives already interleaved, one pair for two pixels, so it advances by as many bytes as
// luma. For VU order the weights are swapped instead of the data, which costs no extra
// instruction. Alignment concerns dst alone; y and uv are read unaligned.
template <bool kVU, bool kAligned>
void SemiPlanarToARGB(const uint8_t* y, const uint8_t* uv, uint8_t* dst, int width) {
  const YuvConstants& k = Constants();
  for (; width >= 16; width -= 16) {
    const __m128i c = Load<false>(uv);
    const BGR p = YuvToBGR16Pixels<kVU>(_mm_unpacklo_epi16(c, c), _mm_unpackhi_epi16(c, c),
                                        Load<false>(y), k);
    StorePixels16<Order::kARGB, kAligned>(dst, p);
    y += 16;
    uv += 16;
    dst += 64;
  }
  // As in PlanarToRGB, the loop below must not run when nothing is left.
  if (width <= 0) return;
  do {
    __m128i c = Load8(uv);
    c = _mm_unpacklo_epi16(c, c);
    StorePixels<Order::kARGB, kAligned>(dst, YuvToBGR<kVU>(c, Load8(y), k));
    y += 8;
    uv += 8;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

// --- ARGB effects -----------------------------------------------------------------------------------

// 8 channel bytes from the 16-bit lanes of a computed channel.
inline __m128i Narrow(__m128i c16) { return _mm_packus_epi16(c16, c16); }

// The alpha bytes of 8 pixels in the low 8 bytes.
inline __m128i Alphas(__m128i a, __m128i b) {
  // After the shift each lane holds 0 to 255, so neither of the saturating packs changes a value.
  const __m128i s = _mm_packs_epi32(_mm_srli_epi32(a, 24), _mm_srli_epi32(b, 24));
  return _mm_packus_epi16(s, s);
}

}  // namespace

// --- RGB repacking and channel shuffles ------------------------------------------------------

void ARGBShuffleRow_SSSE3(const uint8_t* src, uint8_t* dst, const uint8_t* shuffler, int width) {
  Shuffle<true>(src, dst, shuffler, width);
}

void ARGBShuffleRow_Unaligned_SSSE3(const uint8_t* src, uint8_t* dst, const uint8_t* shuffler,
                                    int width) {
  Shuffle<false>(src, dst, shuffler, width);
}

void RGB24ToARGBRow_SSSE3(const uint8_t* src, uint8_t* dst, int width) {
  // Indices 12 to 15 only fill the alpha places; Rgb24ToArgb sets those bytes afterwards.
  Rgb24ToArgb(src, dst, width, Bytes(0, 1, 2, 12, 3, 4, 5, 13, 6, 7, 8, 14, 9, 10, 11, 15));
}

void RAWToARGBRow_SSSE3(const uint8_t* src, uint8_t* dst, int width) {
  Rgb24ToArgb(src, dst, width, Bytes(2, 1, 0, 12, 5, 4, 3, 13, 8, 7, 6, 14, 11, 10, 9, 15));
}

void ARGBToRGB24Row_SSSE3(const uint8_t* src, uint8_t* dst, int width) {
  ArgbToRgb24(src, dst, width, PackMaskRGB24());
}

void ARGBToRAWRow_SSSE3(const uint8_t* src, uint8_t* dst, int width) {
  ArgbToRgb24(src, dst, width, PackMaskRAW());
}

void ARGBToBayerRow_SSSE3(const uint8_t* src, uint8_t* dst, uint32_t selector, int width) {
  // The four bytes of selector, lowest first, are indices into a 16-byte block of four pixels, so
  // each group of four pixels yields four bytes. A selector of 0x0D090501 picks bytes 1, 5, 9 and
  // 13, the second byte of each pixel.
  const __m128i mask = _mm_set1_epi32(static_cast<int>(selector));
  do {
    const __m128i a = _mm_shuffle_epi8(Load<true>(src), mask);
    const __m128i b = _mm_shuffle_epi8(Load<true>(src + 16), mask);
    // Every 32-bit lane of a and b holds the same four picked bytes; the interleave puts one copy
    // from a before one from b, in pixel order.
    Store8(dst, _mm_unpacklo_epi32(a, b));
    src += 32;
    dst += 8;
    width -= 8;
  } while (width > 0);
}

// --- ARGB processing -----------------------------------------------------------------------------

void ARGBBlendRow_SSSE3(const uint8_t* src0, const uint8_t* src1, uint8_t* dst, int width) {
  BlendRows(src0, src1, dst, width, true, Blend);
}

void ARGBAttenuateRow_SSSE3(const uint8_t* src, uint8_t* dst, int width) {
  // Alpha * 257 into the four lanes of its pixel, colour * 257 from the bytes.
  const __m128i spread_lo = Bytes(3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7);
  const __m128i spread_hi = Bytes(11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15);
  const __m128i alpha = Opaque();
  do {
    const __m128i p = Load<false>(src);
    const __m128i lo = _mm_srli_epi16(
        _mm_mulhi_epu16(_mm_unpacklo_epi8(p, p), _mm_shuffle_epi8(p, spread_lo)), 8);
    const __m128i hi = _mm_srli_epi16(
        _mm_mulhi_epu16(_mm_unpackhi_epi8(p, p), _mm_shuffle_epi8(p, spread_hi)), 8);
    const __m128i c = _mm_packus_epi16(lo, hi);
    // The alpha lane was multiplied by itself along with the colours, so that byte is dropped and
    // the source alpha is put back.
    Store<false>(dst, _mm_or_si128(_mm_andnot_si128(alpha, c), _mm_and_si128(p, alpha)));
    src += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

void ARGBGrayRow_SSSE3(const uint8_t* src, uint8_t* dst, int width) {
  // The weights sum to 128, so a gray pixel keeps its value and the largest rounded sum, 32704,
  // stays within a signed lane.
  const __m128i w = Weights(15, 75, 38, 0);
  const __m128i k64 = _mm_set1_epi16(64);
  do {
    const __m128i a = Load<true>(src);
    const __m128i b = Load<true>(src + 16);
    const __m128i g = Narrow(_mm_srli_epi16(_mm_add_epi16(PixelSums(a, b, w), k64), 7));
    // One luma goes to all three colour bytes, and alpha is carried over from the source.
    Store32<true>(dst, g, g, g, Alphas(a, b));
    src += 32;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

void ARGBSepiaRow_SSSE3(uint8_t* dst, int width) {
  // Works in place: both blocks are loaded before the store, so the three sums see the original
  // colours. White gives 239, 308 and 342 for B, G and R, and the last two narrow to 255.
  const __m128i wb = Weights(17, 68, 35, 0);
  const __m128i wg = Weights(22, 88, 45, 0);
  const __m128i wr = Weights(24, 98, 50, 0);
  do {
    const __m128i a = Load<true>(dst);
    const __m128i b = Load<true>(dst + 16);
    // The G and R sums reach 43860: they wrap as signed lanes but are exact
    // when read unsigned, hence the logical shift; the narrowing saturates.
    const __m128i nb = Narrow(_mm_srli_epi16(PixelSums(a, b, wb), 7));
    const __m128i ng = Narrow(_mm_srli_epi16(PixelSums(a, b, wg), 7));
    const __m128i nr = Narrow(_mm_srli_epi16(PixelSums(a, b, wr), 7));
    Store32<true>(dst, nb, ng, nr, Alphas(a, b));
    dst += 32;
    width -= 8;
  } while (width > 0);
}

void ARGBColorMatrixRow_SSSE3(const uint8_t* src, uint8_t* dst, const int8_t* matrix,
                              int width) {
  // The matrix is 16 signed bytes, four weights for each output byte in memory order, and alpha is
  // computed like the colours. 64 stands for 1.0 because of the shift by 6: a row of 64, 0, 0, 0
  // copies the first byte.
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(matrix));
  const __m128i wb = _mm_shuffle_epi32(m, 0x00);
  const __m128i wg = _mm_shuffle_epi32(m, 0x55);
  const __m128i wr = _mm_shuffle_epi32(m, 0xAA);
  const __m128i wa = _mm_shuffle_epi32(m, 0xFF);
  auto channel = [](__m128i a, __m128i b, __m128i w) {
    // Weights come from the caller, so the sums saturate here instead of wrapping as in PixelSums.
    // Two weights of 127 on bytes of 255 stop at 32767, which still narrows to 255, and negative
    // sums narrow to 0.
    const __m128i s = _mm_hadds_epi16(_mm_maddubs_epi16(a, w), _mm_maddubs_epi16(b, w));
    return Narrow(_mm_srai_epi16(s, 6));
  };
  do {
    const __m128i a = Load<false>(src);
    const __m128i b = Load<false>(src + 16);
    Store32<true>(dst, channel(a, b, wb), channel(a, b, wg), channel(a, b, wr), channel(a, b, wa));
    src += 32;
    dst += 32;
    width -= 8;
  } while (width > 0);
}

void ARGBLumaColorTableRow_SSSE3(const uint8_t* src, uint8_t* dst, int width,
                                 const uint8_t* luma, uint32_t lumacoeff) {
  // The lowest byte of lumacoeff weighs the first byte of each pixel, and the weights are read as
  // signed.
  const __m128i w = _mm_set1_epi32(static_cast<int>(lumacoeff));
  // Bits 8 to 15 of the 16-bit sum pick the row (the portable row takes bits
  // 8 to 14); the two agree for weights that sum to at most 128, which is
  // all the public operation passes, and a caller with heavier weights hands
  // in a table of 256 rows.
  const __m128i row_mask = _mm_set1_epi32(0xFF00);
  do {
    const __m128i p = Load<false>(src);
    // Pair sums, then the two pairs of each pixel added in its 32-bit lane.
    const __m128i pairs = _mm_maddubs_epi16(p, w);
    // The low half of each 32-bit lane receives the full sum. The high half keeps a leftover pair
    // sum, which the row mask clears.
    const __m128i s = _mm_add_epi16(pairs, _mm_srli_epi32(pairs, 16));
    alignas(16) int32_t rows[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(rows), _mm_and_si128(s, row_mask));
    for (int i = 0; i < 4; ++i) {
      // The masked sum is already a byte offset, since a row has 256 entries. With weights that
      // sum to 128, white gives 32640 = 0x7F80, masked to 0x7F00, which is row 127.
      const uint8_t* table = luma + rows[i];
      const uint8_t* px = src + 4 * i;
      uint8_t* out = dst + 4 * i;
      // All four bytes are read before the first is written, so the pixel may be converted in
      // place.
      const uint8_t b = table[px[0]], g = table[px[1]], r = table[px[2]], a = px[3];
      out[0] = b;
      out[1] = g;
      out[2] = r;
      out[3] = a;
    }
    src += 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

void InterpolateRow_SSSE3(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride, int width,
                          int fraction) {
  InterpolateRows<true>(dst, src, src_stride, width, fraction, WeightedSSSE3);
}

void InterpolateRow_Unaligned_SSSE3(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride,
                                    int width, int fraction) {
  InterpolateRows<false>(dst, src, src_stride, width, fraction, WeightedSSSE3);
}

// --- Mirrors ---------------------------------------------------------------------------------------

void MirrorRow_SSSE3(const uint8_t* src, uint8_t* dst, int width) {
  const __m128i mask = Bytes(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // Reads backwards from the last 16 bytes while dst moves forward. The width must be a multiple
  // of 16: with 20, the blocks would start at src + 4 and src - 12, the second before the row.
  const uint8_t* s = src + width - 16;
  do {
    Store<true>(dst, _mm_shuffle_epi8(Load<true>(s), mask));
    s -= 16;
    dst += 16;
    width -= 16;
  } while (width > 0);
}

void MirrorUVRow_SSSE3(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v, int width) {
  // Even bytes go reversed to the low half and odd bytes reversed to the high half, so one shuffle
  // both mirrors and separates the two channels. Width counts pairs and must be a multiple of 8,
  // because the walk starts at the end of the row.
  const __m128i mask = Bytes(14, 12, 10, 8, 6, 4, 2, 0, 15, 13, 11, 9, 7, 5, 3, 1);
  const uint8_t* s = src_uv + 2 * static_cast<ptrdiff_t>(width) - 16;  // 2^30 pairs overflowed int
  do {
    const __m128i v = _mm_shuffle_epi8(Load<true>(s), mask);
    Store8(dst_u, v);
    Store8(dst_v, _mm_srli_si128(v, 8));
    s -= 16;
    dst_u += 8;
    dst_v += 8;
    width -= 8;
  } while (width > 0);
}

void ARGBMirrorRow_SSSE3(const uint8_t* src, uint8_t* dst, int width) {
  // Reverses the four pixels but keeps the byte order inside each. As in the other mirrors, the
  // backward walk needs whole steps, here a width that is a multiple of 4.
  const __m128i mask = Bytes(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  const uint8_t* s = src + 4 * static_cast<ptrdiff_t>(width) - 16;  // 2^29 pixels overflowed int
  do {
    Store<true>(dst, _mm_shuffle_epi8(Load<true>(s), mask));
    s -= 16;
    dst += 16;
    width -= 4;
  } while (width > 0);
}

// --- RGB to YUV ---------------------------------------------------------------------------------------

#define YUV_DEFINE_LUMA(Name, kW, kFull)                                         \
  void Name##_SSSE3(const uint8_t* src, uint8_t* dst_y, int width) {            \
    ToY<kW, kFull, true>(src, dst_y, width);                                    \
  }                                                                             \
  void Name##_Unaligned_SSSE3(const uint8_t* src, uint8_t* dst_y, int width) {  \
    ToY<kW, kFull, false>(src, dst_y, width);                                   \
  }
// Each line defines an aligned and an unaligned kernel from the same template, so the two produce
// equal bytes. The last argument selects full range and must go with weights made for it.
YUV_DEFINE_LUMA(ARGBToYRow, kARGBWeights, false)
YUV_DEFINE_LUMA(BGRAToYRow, kBGRAWeights, false)
YUV_DEFINE_LUMA(ABGRToYRow, kABGRWeights, false)
YUV_DEFINE_LUMA(RGBAToYRow, kRGBAWeights, false)
YUV_DEFINE_LUMA(ARGBToYJRow, kARGBJWeights, true)
#undef YUV_DEFINE_LUMA

#define YUV_DEFINE_CHROMA(Name, kW, kFull)                                                    \
  void Name##_SSSE3(const uint8_t* src, int src_stride, uint8_t* dst_u, uint8_t* dst_v,      \
                    int width) {                                                             \
    ToUV<kW, kFull, true, true>(src, src_stride, dst_u, dst_v, width);                       \
  }                                                                                          \
  void Name##_Unaligned_SSSE3(const uint8_t* src, int src_stride, uint8_t* dst_u,            \
                              uint8_t* dst_v, int width) {                                   \
    ToUV<kW, kFull, false, true>(src, src_stride, dst_u, dst_v, width);                      \
  }
YUV_DEFINE_CHROMA(ARGBToUVRow, kARGBWeights, false)
YUV_DEFINE_CHROMA(BGRAToUVRow, kBGRAWeights, false)
YUV_DEFINE_CHROMA(ABGRToUVRow, kABGRWeights, false)
YUV_DEFINE_CHROMA(RGBAToUVRow, kRGBAWeights, false)
YUV_DEFINE_CHROMA(ARGBToUVJRow, kARGBJWeights, true)
#undef YUV_DEFINE_CHROMA

void ARGBToUV422Row_SSSE3(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width) {
  // With kTwoRows false the stride takes no part, so 0 is only a filler.
  ToUV<kARGBWeights, false, true, false>(src, 0, dst_u, dst_v, width);
}

void ARGBToUV422Row_Unaligned_SSSE3(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,
                                    int width) {
  ToUV<kARGBWeights, false, false, false>(src, 0, dst_u, dst_v, width);
}

void ARGBToUV444Row_SSSE3(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v, int width) {
  ToUV444<true>(src, dst_u, dst_v, width);
}

void ARGBToUV444Row_Unaligned_SSSE3(const uint8_t* src, uint8_t* dst_u, uint8_t* dst_v,
                                    int width) {
  ToUV444<false>(src, dst_u, dst_v, width);
}

// --- YUV to RGB ------------------------------------------------------------------------------------------

#define YUV_DEFINE_YUV(Name, kShift, kOrder)                                                     \
  void Name##_SSSE3(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,         \
                    int width) {                                                                \
    PlanarToRGB<kShift, Order::kOrder, true>(y, u, v, dst, width);                              \
  }                                                                                             \
  void Name##_Unaligned_SSSE3(const uint8_t* y, const uint8_t* u, const uint8_t* v,             \
                              uint8_t* dst, int width) {                                        \
    PlanarToRGB<kShift, Order::kOrder, false>(y, u, v, dst, width);                             \
  }
// The number is the chroma shift. The aligned forms ask for alignment of dst only; y, u and v are
// read unaligned in both.
YUV_DEFINE_YUV(I444ToARGBRow, 0, kARGB)
YUV_DEFINE_YUV(I422ToARGBRow, 1, kARGB)
YUV_DEFINE_YUV(I411ToARGBRow, 2, kARGB)
YUV_DEFINE_YUV(I422ToBGRARow, 1, kBGRA)
YUV_DEFINE_YUV(I422ToABGRRow, 1, kABGR)
YUV_DEFINE_YUV(I422ToRGBARow, 1, kRGBA)
#undef YUV_DEFINE_YUV

void I422ToRGB24Row_SSSE3(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                          int width) {
  // A step writes 24 bytes, so dst could not stay on a 16-byte boundary; there is just the
  // unaligned form.
  PlanarToRGB<1, Order::kRGB24, false>(y, u, v, dst, width);
}

void I422ToRAWRow_SSSE3(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                        int width) {
  PlanarToRGB<1, Order::kRAW, false>(y, u, v, dst, width);
}

void NV12ToARGBRow_SSSE3(const uint8_t* y, const uint8_t* uv, uint8_t* dst, int width) {
  // The first template argument says that V comes first in each chroma pair, the second that dst
  // is aligned.
  SemiPlanarToARGB<false, true>(y, uv, dst, width);
}
void NV12ToARGBRow_Unaligned_SSSE3(const uint8_t* y, const uint8_t* uv, uint8_t* dst,
                                   int width) {
  SemiPlanarToARGB<false, false>(y, uv, dst, width);
}
void NV21ToARGBRow_SSSE3(const uint8_t* y, const uint8_t* vu, uint8_t* dst, int width) {
  SemiPlanarToARGB<true, true>(y, vu, dst, width);
}
void NV21ToARGBRow_Unaligned_SSSE3(const uint8_t* y, const uint8_t* vu, uint8_t* dst,
                                   int width) {
  SemiPlanarToARGB<true, false>(y, vu, dst, width);
}

}  // namespace yuv
