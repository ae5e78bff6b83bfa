// SSE2 forms of the lossy inverse transform and loop filters. Compiled with
// -msse2 only; kept sealed (intrinsics and fixed-width types only) so that no
// inline code shared with portable files is emitted with SSE2 instructions.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "webp/dsp/dec_kernels.h"
#include "webp/dsp/dsp.h"

namespace {

// ---------------------------------------------------------------------------
// Inverse DCT, one block or two side by side, in wrapping 16-bit arithmetic.

// Transposes the 4x4 block held in the low four lanes of in0..in3, and the one
// in the high four lanes, independently.
inline void Transpose2x4x4(__m128i* x0, __m128i* x1, __m128i* x2, __m128i* x3) {
  // The 16-bit interleave pairs rows 0 and 1 (and 2 and 3), and the 32-bit one gathers four-lane
  // columns: u0 holds columns 0 and 1 of the low block, u1 the same columns of the high block. The
  // final 64-bit step then puts column 0 of both blocks in x0, so the blocks never mix.
  const __m128i t0 = _mm_unpacklo_epi16(*x0, *x1);
  const __m128i t1 = _mm_unpacklo_epi16(*x2, *x3);
  const __m128i t2 = _mm_unpackhi_epi16(*x0, *x1);
  const __m128i t3 = _mm_unpackhi_epi16(*x2, *x3);
  const __m128i u0 = _mm_unpacklo_epi32(t0, t1);
  const __m128i u1 = _mm_unpacklo_epi32(t2, t3);
  const __m128i u2 = _mm_unpackhi_epi32(t0, t1);
  const __m128i u3 = _mm_unpackhi_epi32(t2, t3);
  *x0 = _mm_unpacklo_epi64(u0, u1);
  *x1 = _mm_unpackhi_epi64(u0, u1);
  *x2 = _mm_unpacklo_epi64(u2, u3);
  *x3 = _mm_unpackhi_epi64(u2, u3);
}

// One pass of the inverse DCT on four vectors of inputs; `rounder` is added to
// the first input. Results are in out0..out3 (a+d, b+c, b-c, a-d).
inline void IdctPass(__m128i i0, __m128i i1, __m128i i2, __m128i i3,
                     __m128i* out0, __m128i* out1, __m128i* out2, __m128i* out3) {
  // Both factors must fit a signed 16-bit lane. 35468 does not, so k2 is 35468 - 65536 = -30068
  // and adding x back restores the lost 65536 / 65536. For x = 100, hi(100, k2) = -46 and -46 +
  // 100 = 54, which is 100 * 35468 >> 16.
  const __m128i k1 = _mm_set1_epi16(20091);
  const __m128i k2 = _mm_set1_epi16(-30068);
  // Input 0 enters both a and b with weight one, and each output contains a or b. A constant added
  // to i0 therefore reaches all four outputs unchanged, which is what lets the caller round there.
  const __m128i a = _mm_add_epi16(i0, i2);
  const __m128i b = _mm_sub_epi16(i0, i2);
  // MUL(x, C1) = hi(x, k1) + x and MUL(x, C2) = hi(x, k2) + x.
  const __m128i c = _mm_add_epi16(
      _mm_sub_epi16(i1, i3),
      _mm_sub_epi16(_mm_mulhi_epi16(i1, k2), _mm_mulhi_epi16(i3, k1)));
  // c and d are the odd half: c = MUL(i1, C2) - MUL(i3, C1) and d = MUL(i1, C1) + MUL(i3, C2). The
  // plain i1 and i3 terms are the "+ x" parts of those products, collected into one add or
  // subtract.
  const __m128i d = _mm_add_epi16(
      _mm_add_epi16(i1, i3),
      _mm_add_epi16(_mm_mulhi_epi16(i1, k1), _mm_mulhi_epi16(i3, k2)));
  *out0 = _mm_add_epi16(a, d);
  *out1 = _mm_add_epi16(b, c);
  *out2 = _mm_sub_epi16(b, c);
  *out3 = _mm_sub_epi16(a, d);
}

}  // namespace

// Adds the residual of one 4x4 block, or of two neighbouring ones, to the prediction already in
// dst. Block 0 is in[0..15] and lands on columns 0-3; block 1 is in[16..31] and lands on columns
// 4-7. Rows of dst are BPS bytes apart.
void TransformSSE2(const int16_t* in, uint8_t* dst, int do_two) {
  __m128i in0, in1, in2, in3;
  if (do_two) {
    // Each register takes the same coefficient row of both blocks, block 0 in the low four lanes
    // and block 1 in the high four, so one run of the passes serves both.
    in0 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 0)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 16)));
    in1 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 20)));
    in2 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 24)));
    in3 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 12)),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 28)));
  } else {
    // The 8-byte loads clear the high lanes and leave in[16] onwards unread. Those lanes stay zero
    // to the end, since (0 + 4) >> 3 is 0.
    in0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 0));
    in1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 4));
    in2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8));
    in3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 12));
  }
  // Vertical pass: lane c of register k becomes T(c, k).
  __m128i t0, t1, t2, t3;
  IdctPass(in0, in1, in2, in3, &t0, &t1, &t2, &t3);
  // IdctPass combines registers lane by lane, so the data must be turned before the second pass
  // can work along the other direction.
  Transpose2x4x4(&t0, &t1, &t2, &t3);
  // Horizontal pass with the rounding term on the DC of every row.
  __m128i o0, o1, o2, o3;
  // Adding 4 to the first input makes the shift by 3 below round to nearest. A lone DC of 100
  // leaves the first pass as 100 in every lane of t0 after the transpose; here it becomes 104 in
  // all outputs, and 104 >> 3 = 13 is added to each pixel.
  IdctPass(_mm_add_epi16(t0, _mm_set1_epi16(4)), t1, t2, t3, &o0, &o1, &o2, &o3);
  // The shift is arithmetic and floors: a DC of -4 gives 0 >> 3 = 0, while -5 gives -1 >> 3 = -1.
  o0 = _mm_srai_epi16(o0, 3);
  o1 = _mm_srai_epi16(o1, 3);
  o2 = _mm_srai_epi16(o2, 3);
  o3 = _mm_srai_epi16(o3, 3);
  // After the horizontal pass a register holds one pixel column. This second transpose turns them
  // into pixel rows, so that each can be added to one row of dst.
  Transpose2x4x4(&o0, &o1, &o2, &o3);
  const __m128i zero = _mm_setzero_si128();
  const __m128i rows[4] = {o0, o1, o2, o3};
  for (int r = 0; r < 4; ++r) {
    uint8_t* const d = dst + r * BPS;
    __m128i px;
    if (do_two) {
      px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
    } else {
      // A single block loads and stores exactly four bytes per row, so the pixels at columns 4 and
      // beyond keep their values.
      px = _mm_loadu_si32(d);
    }
    // Pixels are widened to 16 bits for the sum. A residual is within -4096..4095 after the shift,
    // so the addition cannot wrap, and the unsigned pack then clamps to 0..255: 250 + 13 = 263 is
    // stored as 255.
    px = _mm_add_epi16(_mm_unpacklo_epi8(px, zero), rows[r]);
    px = _mm_packus_epi16(px, px);
    if (do_two) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), px);
    } else {
      _mm_storeu_si32(d, px);
    }
  }
}

// ---------------------------------------------------------------------------
// Loop filters.

namespace {

// Unsigned saturating subtraction gives 0 in the direction that would go negative, so the OR keeps
// the other one: for 100 and 110 it is 0 | 10 = 10. Inputs must be in the pixel domain, not
// flipped.
inline __m128i AbsDiff(__m128i a, __m128i b) {
  return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
}

// Maps pixels 0..255 to signed -128..127 (x - 128), so that signed saturation in the filters
// clamps exactly at the pixel limits. Applying it twice restores the pixel.
inline __m128i Flip(__m128i x) { return _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80))); }

// Arithmetic shift right of signed bytes, on 16-bit words: the high byte as
// (w >> (n + 8)) << 8, the low byte as ((w << 8) >> n) >>> 8.
template <int n>
inline __m128i SignedShiftBytes(__m128i x) {
  // SSE2 has no shift on bytes. For a low byte of -13 and n = 3, 0xF300 becomes 0xFE60 and then
  // 0x00FE, which is -2. The last shift of the low half is logical so that its upper byte is zero
  // and the OR leaves the high half intact.
  const __m128i hi = _mm_slli_epi16(_mm_srai_epi16(x, n + 8), 8);
  const __m128i lo = _mm_srli_epi16(_mm_srai_epi16(_mm_slli_epi16(x, 8), n), 8);
  return _mm_or_si128(hi, lo);
}

// The simple-filter mask: 0xFF where 2 |p0 - q0| + |p1 - q1| / 2 <= thresh.
inline void NeedsFilterSSE2(const __m128i* p1, const __m128i* p0, const __m128i* q0,
                            const __m128i* q1, int thresh, __m128i* mask) {
  // The lowest bit of each byte is cleared first, because the halving is a 16-bit shift and would
  // otherwise push a bit of the upper byte into the lower one.
  const __m128i t = _mm_srli_epi16(
      _mm_and_si128(AbsDiff(*p1, *q1), _mm_set1_epi8(static_cast<char>(0xFE))), 1);
  const __m128i pq = AbsDiff(*p0, *q0);
  // For 100, 100 | 110, 110 this is 10 + 10 + 5 = 25, so a thresh of 25 filters and 24 does not.
  // Sums above 255 stick at 255 instead of wrapping to a small value that would pass.
  const __m128i m = _mm_adds_epu8(_mm_adds_epu8(pq, pq), t);
  // SSE2 has no unsigned byte comparison: the saturated m - thresh is zero exactly when m <=
  // thresh. thresh is narrowed to a byte here, so it must lie in 0..255.
  const __m128i over = _mm_subs_epu8(m, _mm_set1_epi8(static_cast<char>(thresh)));
  *mask = _mm_cmpeq_epi8(over, _mm_setzero_si128());
}

// Gives 0xFF where both |p1 - p0| and |q1 - q0| are at most hev_thresh, and 0 where either exceeds
// it. Takes pixel-domain values, so callers compute it before flipping.
inline __m128i NotHev(__m128i p1, __m128i p0, __m128i q0, __m128i q1, int hev_thresh) {
  const __m128i h = _mm_set1_epi8(static_cast<char>(hev_thresh));
  const __m128i t = _mm_or_si128(_mm_subs_epu8(AbsDiff(p1, p0), h),
                                 _mm_subs_epu8(AbsDiff(q1, q0), h));
  return _mm_cmpeq_epi8(t, _mm_setzero_si128());
}

// In the signed domain: ((p1 - q1) + d) + d) + d with d = q0 - p0, saturating.
inline __m128i BaseDelta(__m128i p1, __m128i p0, __m128i q0, __m128i q1) {
  // The sum must start from p1 - q1 and take d one step at a time. With p1 - q1 = -100 and d = 50
  // it runs -50, 0, 50; saturating 3 * d first would give 127 - 100 = 27.
  const __m128i d = _mm_subs_epi8(q0, p0);
  __m128i a = _mm_subs_epi8(p1, q1);
  a = _mm_adds_epi8(a, d);
  a = _mm_adds_epi8(a, d);
  return _mm_adds_epi8(a, d);
}

// Simple step on p0 and q0 (signed domain).
inline void SimpleStep(__m128i* p0, __m128i* q0, __m128i f) {
  // The two roundings differ so that the edge is not moved twice by a half: f = 20 gives a1 = 24
  // >> 3 = 3 and a2 = 23 >> 3 = 2, taking 100 | 110 to 102 | 107. For f = 0 both are 0, so masking
  // f is enough to leave a position unchanged.
  const __m128i a1 = SignedShiftBytes<3>(_mm_adds_epi8(f, _mm_set1_epi8(4)));
  const __m128i a2 = SignedShiftBytes<3>(_mm_adds_epi8(f, _mm_set1_epi8(3)));
  *q0 = _mm_subs_epi8(*q0, a1);
  *p0 = _mm_adds_epi8(*p0, a2);
}

// Gives 0xFF where a position may be filtered: each of the six neighbour differences within a side
// is at most ithresh, and the step across the edge passes the simple test with thresh. The largest
// of the six stands for them all.
inline __m128i InteriorMask(__m128i p3, __m128i p2, __m128i p1, __m128i p0, __m128i q0,
                            __m128i q1, __m128i q2, __m128i q3, int thresh, int ithresh) {
  __m128i m = _mm_max_epu8(AbsDiff(p3, p2), AbsDiff(p2, p1));
  m = _mm_max_epu8(m, AbsDiff(p1, p0));
  m = _mm_max_epu8(m, AbsDiff(q3, q2));
  m = _mm_max_epu8(m, AbsDiff(q2, q1));
  m = _mm_max_epu8(m, AbsDiff(q1, q0));
  const __m128i inner = _mm_cmpeq_epi8(
      _mm_subs_epu8(m, _mm_set1_epi8(static_cast<char>(ithresh))), _mm_setzero_si128());
  __m128i mask;
  NeedsFilterSSE2(&p1, &p0, &q0, &q1, thresh, &mask);
  return _mm_and_si128(inner, mask);
}

// Inner-edge filter: updates p1..q1 in place (pixel domain in and out).
inline void DoFilter4SSE2(__m128i* p1, __m128i* p0, __m128i* q0, __m128i* q1,
                          const __m128i* mask, int hev_thresh) {
  // Taken from the pixels before any of them changes, as the result selects between two filters at
  // each position.
  const __m128i not_hev = NotHev(*p1, *p0, *q0, *q1, hev_thresh);
  const __m128i sp1 = Flip(*p1), sp0 = Flip(*p0), sq0 = Flip(*q0), sq1 = Flip(*q1);
  // p1 - q1 counts only where variance is high; elsewhere the sum starts at zero. With low
  // variance, 100 | 110 gives t = 30, a1 = a2 = 4 and a3 = 2, so p1..q1 become 102, 104, 106, 108.
  __m128i t = _mm_andnot_si128(not_hev, _mm_subs_epi8(sp1, sq1));
  const __m128i d = _mm_subs_epi8(sq0, sp0);
  t = _mm_adds_epi8(t, d);
  t = _mm_adds_epi8(t, d);
  t = _mm_adds_epi8(t, d);
  // Clearing t is all the masking needed: with t = 0, a1, a2 and a3 all shift down to 0 and the
  // four pixels come back unchanged.
  t = _mm_and_si128(t, *mask);
  const __m128i a1 = SignedShiftBytes<3>(_mm_adds_epi8(t, _mm_set1_epi8(4)));
  const __m128i a2 = SignedShiftBytes<3>(_mm_adds_epi8(t, _mm_set1_epi8(3)));
  // Half of a1, rounded up, goes to the outer pixels p1 and q1. At high-variance positions it is
  // zeroed, so there only p0 and q0 move.
  const __m128i a3 =
      _mm_and_si128(SignedShiftBytes<1>(_mm_adds_epi8(a1, _mm_set1_epi8(1))), not_hev);
  *q0 = Flip(_mm_subs_epi8(sq0, a1));
  *p0 = Flip(_mm_adds_epi8(sp0, a2));
  *q1 = Flip(_mm_subs_epi8(sq1, a3));
  *p1 = Flip(_mm_adds_epi8(sp1, a3));
}

// Macroblock-edge filter: updates p2..q2 in place (pixel domain in and out).
inline void DoFilter6SSE2(__m128i* p2, __m128i* p1, __m128i* p0, __m128i* q0, __m128i* q1,
                          __m128i* q2, const __m128i* mask, int hev_thresh) {
  const __m128i not_hev = NotHev(*p1, *p0, *q0, *q1, hev_thresh);
  __m128i sp2 = Flip(*p2), sp1 = Flip(*p1), sp0 = Flip(*p0);
  __m128i sq0 = Flip(*q0), sq1 = Flip(*q1), sq2 = Flip(*q2);
  // Must be computed before SimpleStep, which overwrites sp0 and sq0. Both branches share this
  // value, and their masks are disjoint, so each position gets a nonzero correction from at most
  // one of them.
  const __m128i a = BaseDelta(sp1, sp0, sq0, sq1);
  // High-variance positions: the simple step only.
  SimpleStep(&sp0, &sq0, _mm_and_si128(a, _mm_andnot_si128(not_hev, *mask)));
  // The others: 27, 18 and 9 sixty-fourths... in 16-bit words, 9f exactly.
  const __m128i f = _mm_and_si128(a, _mm_and_si128(*mask, not_hev));
  const __m128i zero = _mm_setzero_si128();
  const __m128i k9 = _mm_set1_epi16(0x0900);
  const __m128i k63 = _mm_set1_epi16(63);
  // Interleaving with zero below puts f in the high byte, that is f * 256. The high half of its
  // product with 0x0900 is f * 256 * 2304 / 65536 = 9f, with the sign handled and nothing lost.
  const __m128i f9lo = _mm_mulhi_epi16(_mm_unpacklo_epi8(zero, f), k9);
  const __m128i f9hi = _mm_mulhi_epi16(_mm_unpackhi_epi8(zero, f), k9);
  const __m128i f18lo = _mm_add_epi16(f9lo, f9lo);
  const __m128i f18hi = _mm_add_epi16(f9hi, f9hi);
  const __m128i f27lo = _mm_add_epi16(f18lo, f9lo);
  const __m128i f27hi = _mm_add_epi16(f18hi, f9hi);
  // Each correction is (k * f + 63) >> 7 for k = 9, 18 and 27. With f = 20 they are 1, 3 and 4,
  // which turns 100 | 110 into 101, 103, 104, 106, 107, 109. Even 27 * 127 gives only 27, so the
  // pack never clips, and f = 0 gives 0.
  const __m128i a3 = _mm_packs_epi16(_mm_srai_epi16(_mm_add_epi16(f9lo, k63), 7),
                                     _mm_srai_epi16(_mm_add_epi16(f9hi, k63), 7));
  const __m128i a2 = _mm_packs_epi16(_mm_srai_epi16(_mm_add_epi16(f18lo, k63), 7),
                                     _mm_srai_epi16(_mm_add_epi16(f18hi, k63), 7));
  const __m128i a1 = _mm_packs_epi16(_mm_srai_epi16(_mm_add_epi16(f27lo, k63), 7),
                                     _mm_srai_epi16(_mm_add_epi16(f27hi, k63), 7));
  *p2 = Flip(_mm_adds_epi8(sp2, a3));
  *q2 = Flip(_mm_subs_epi8(sq2, a3));
  *p1 = Flip(_mm_adds_epi8(sp1, a2));
  *q1 = Flip(_mm_subs_epi8(sq1, a2));
  *p0 = Flip(_mm_adds_epi8(sp0, a1));
  *q0 = Flip(_mm_subs_epi8(sq0, a1));
}

// The simple filter has no interior or variance test; p1 and q1 are read but not changed.
inline void SimpleFilterSSE2(__m128i* p1, __m128i* p0, __m128i* q0, __m128i* q1, int thresh) {
  __m128i mask;
  NeedsFilterSSE2(p1, p0, q0, q1, thresh, &mask);
  __m128i sp0 = Flip(*p0), sq0 = Flip(*q0);
  const __m128i a = BaseDelta(Flip(*p1), sp0, sq0, Flip(*q1));
  SimpleStep(&sp0, &sq0, _mm_and_si128(a, mask));
  *p0 = Flip(sp0);
  *q0 = Flip(sq0);
}

inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store16(uint8_t* p, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x); }

// 8 bytes of U in lanes 0-7, 8 bytes of V in lanes 8-15.
inline __m128i LoadUV(const uint8_t* u, const uint8_t* v) {
  // Joining the planes lets one filter run handle both. The filters work on each byte lane
  // separately, so U and V cannot influence each other.
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)));
}
inline void StoreUV(uint8_t* u, uint8_t* v, __m128i x) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(u), x);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_srli_si128(x, 8));
}

// Reads exactly four bytes from each row, with row 0 in the lowest four bytes.
inline __m128i Load4Rows(const uint8_t* p, int stride) {
  const __m128i r0 = _mm_loadu_si32(p);
  const __m128i r1 = _mm_loadu_si32(p + stride);
  const __m128i r2 = _mm_loadu_si32(p + 2 * stride);
  const __m128i r3 = _mm_loadu_si32(p + 3 * stride);
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(r0, r1), _mm_unpacklo_epi32(r2, r3));
}

// Splits two groups of four 4-byte rows (rows 0-3 in a, 4-7 in b) into
// columns 0 and 1 (x) and columns 2 and 3 (y), eight rows each.
inline void Transpose8x4(__m128i a, __m128i b, __m128i* x, __m128i* y) {
  // With rcN meaning row then column, t starts r0c0 r4c0 r0c1 r4c1 and u does the same for rows 2
  // and 6. v then holds rows 0, 2, 4, 6 of each column and w rows 1, 3, 5, 7, so the last
  // interleave yields rows 0-7 in order.
  const __m128i t = _mm_unpacklo_epi8(a, b);
  const __m128i u = _mm_unpackhi_epi8(a, b);
  const __m128i v = _mm_unpacklo_epi8(t, u);
  const __m128i w = _mm_unpackhi_epi8(t, u);
  *x = _mm_unpacklo_epi8(v, w);
  *y = _mm_unpackhi_epi8(v, w);
}

// Reads four columns starting at byte offset 0 of 16 rows: rows 0-7 from top,
// rows 8-15 from bottom, `stride` apart. Column c lands in out[c], lane = row.
inline void Load16x4(const uint8_t* top, const uint8_t* bottom, int stride, __m128i out[4]) {
  __m128i x0, y0, x1, y1;
  // Taking two row pointers lets one routine serve luma, where bottom is eight rows below top, and
  // chroma, where top is U and bottom is V.
  Transpose8x4(Load4Rows(top, stride), Load4Rows(top + 4 * stride, stride), &x0, &y0);
  Transpose8x4(Load4Rows(bottom, stride), Load4Rows(bottom + 4 * stride, stride), &x1, &y1);
  out[0] = _mm_unpacklo_epi64(x0, x1);
  out[1] = _mm_unpackhi_epi64(x0, x1);
  out[2] = _mm_unpacklo_epi64(y0, y1);
  out[3] = _mm_unpackhi_epi64(y0, y1);
}

inline void Store4Rows(uint8_t* p, int stride, __m128i x) {
  for (int i = 0; i < 4; ++i) {
    // The store writes the lowest four bytes, and the shift brings the next row down into their
    // place.
    _mm_storeu_si32(p + i * stride, x);
    x = _mm_srli_si128(x, 4);
  }
}

// The inverse of Load16x4.
inline void Store16x4(uint8_t* top, uint8_t* bottom, int stride, const __m128i in[4]) {
  // Pairing columns 0 with 1 and 2 with 3 bytewise, then interleaving the pairs as 16-bit units,
  // rebuilds four-byte rows: the low halves carry rows 0-7 for top, the high halves rows 8-15 for
  // bottom.
  const __m128i lo01 = _mm_unpacklo_epi8(in[0], in[1]);
  const __m128i lo23 = _mm_unpacklo_epi8(in[2], in[3]);
  const __m128i hi01 = _mm_unpackhi_epi8(in[0], in[1]);
  const __m128i hi23 = _mm_unpackhi_epi8(in[2], in[3]);
  Store4Rows(top, stride, _mm_unpacklo_epi16(lo01, lo23));
  Store4Rows(top + 4 * stride, stride, _mm_unpackhi_epi16(lo01, lo23));
  Store4Rows(bottom, stride, _mm_unpacklo_epi16(hi01, hi23));
  Store4Rows(bottom + 4 * stride, stride, _mm_unpackhi_epi16(hi01, hi23));
}

// Normal filter across a vertical edge at `top`/`bottom` (the q0 column):
// columns -4..3 of 16 rows.
template <bool kMacroblockEdge>
inline void FilterVerticalEdge(uint8_t* top, uint8_t* bottom, int stride, int thresh,
                               int ithresh, int hev_thresh) {
  __m128i p[4], q[4];  // p[0] = p3 .. p[3] = p0; q[0] = q0 .. q[3] = q3
  Load16x4(top - 4, bottom - 4, stride, p);
  Load16x4(top, bottom, stride, q);
  const __m128i mask =
      InteriorMask(p[0], p[1], p[2], p[3], q[0], q[1], q[2], q[3], thresh, ithresh);
  if (kMacroblockEdge) {
    // This filter changes p2..q2, which spans both loaded groups, so both are written back; p3 and
    // q3 return with the values they had.
    DoFilter6SSE2(&p[1], &p[2], &p[3], &q[0], &q[1], &q[2], &mask, hev_thresh);
    Store16x4(top - 4, bottom - 4, stride, p);
    Store16x4(top, bottom, stride, q);
  } else {
    DoFilter4SSE2(&p[2], &p[3], &q[0], &q[1], &mask, hev_thresh);
    // Only p1..q1 can change here, and they are four adjacent columns starting at top - 2, so a
    // single store covers them.
    const __m128i mid[4] = {p[2], p[3], q[0], q[1]};
    Store16x4(top - 2, bottom - 2, stride, mid);
  }
}

}  // namespace

// Filters the horizontal edge between row -1 and row 0 across 16 columns. Rows -2 to 1 are read;
// only the two rows at the edge are written.
void SimpleVFilter16SSE2(uint8_t* p, int stride, int thresh) {
  __m128i p1 = Load16(p - 2 * stride), p0 = Load16(p - stride);
  __m128i q0 = Load16(p), q1 = Load16(p + stride);
  SimpleFilterSSE2(&p1, &p0, &q0, &q1, thresh);
  Store16(p - stride, p0);
  Store16(p, q0);
}

void SimpleHFilter16SSE2(uint8_t* p, int stride, int thresh) {
  __m128i c[4];
  // Columns -2..1 become p1, p0, q0, q1. All four are stored back, the outer two unchanged.
  Load16x4(p - 2, p - 2 + 8 * stride, stride, c);
  SimpleFilterSSE2(&c[0], &c[1], &c[2], &c[3], thresh);
  Store16x4(p - 2, p - 2 + 8 * stride, stride, c);
}

void SimpleVFilter16iSSE2(uint8_t* p, int stride, int thresh) {
  for (int k = 3; k > 0; --k) {
    // Advancing before filtering places the edges at rows 4, 8 and 12; row 0 is the block's outer
    // edge and is left to SimpleVFilter16SSE2.
    p += 4 * stride;
    SimpleVFilter16SSE2(p, stride, thresh);
  }
}

void SimpleHFilter16iSSE2(uint8_t* p, int stride, int thresh) {
  for (int k = 3; k > 0; --k) {
    p += 4;
    SimpleHFilter16SSE2(p, stride, thresh);
  }
}

void VFilter16SSE2(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh) {
  // p3 and q3 feed only the mask, so they are read and never stored: eight rows are read, six
  // written.
  const __m128i p3 = Load16(p - 4 * stride);
  __m128i p2 = Load16(p - 3 * stride), p1 = Load16(p - 2 * stride), p0 = Load16(p - stride);
  __m128i q0 = Load16(p), q1 = Load16(p + stride), q2 = Load16(p + 2 * stride);
  const __m128i q3 = Load16(p + 3 * stride);
  const __m128i mask = InteriorMask(p3, p2, p1, p0, q0, q1, q2, q3, thresh, ithresh);
  DoFilter6SSE2(&p2, &p1, &p0, &q0, &q1, &q2, &mask, hev_thresh);
  Store16(p - 3 * stride, p2);
  Store16(p - 2 * stride, p1);
  Store16(p - stride, p0);
  Store16(p, q0);
  Store16(p + stride, q1);
  Store16(p + 2 * stride, q2);
}

void HFilter16SSE2(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh) {
  FilterVerticalEdge<true>(p, p + 8 * stride, stride, thresh, ithresh, hev_thresh);
}

void VFilter16iSSE2(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh) {
  for (int k = 3; k > 0; --k) {
    // Edges at rows 4, 8 and 12 must go in this order. The edge at 4 writes rows 2-5 and the edge
    // at 8 reads rows 4-11, so it has to see rows 4 and 5 already filtered. Loading inside the
    // loop ensures that.
    p += 4 * stride;
    const __m128i p3 = Load16(p - 4 * stride), p2 = Load16(p - 3 * stride);
    __m128i p1 = Load16(p - 2 * stride), p0 = Load16(p - stride);
    __m128i q0 = Load16(p), q1 = Load16(p + stride);
    const __m128i q2 = Load16(p + 2 * stride), q3 = Load16(p + 3 * stride);
    const __m128i mask = InteriorMask(p3, p2, p1, p0, q0, q1, q2, q3, thresh, ithresh);
    DoFilter4SSE2(&p1, &p0, &q0, &q1, &mask, hev_thresh);
    Store16(p - 2 * stride, p1);
    Store16(p - stride, p0);
    Store16(p, q0);
    Store16(p + stride, q1);
  }
}

void HFilter16iSSE2(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh) {
  for (int k = 3; k > 0; --k) {
    // Columns 4, 8 and 12, in that order for the same reason as the rows in VFilter16iSSE2: each
    // edge reads two columns the previous one may have changed.
    p += 4;
    FilterVerticalEdge<false>(p, p + 8 * stride, stride, thresh, ithresh, hev_thresh);
  }
}

void VFilter8SSE2(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
                  int hev_thresh) {
  const __m128i p3 = LoadUV(u - 4 * stride, v - 4 * stride);
  __m128i p2 = LoadUV(u - 3 * stride, v - 3 * stride);
  __m128i p1 = LoadUV(u - 2 * stride, v - 2 * stride);
  __m128i p0 = LoadUV(u - stride, v - stride);
  __m128i q0 = LoadUV(u, v);
  __m128i q1 = LoadUV(u + stride, v + stride);
  __m128i q2 = LoadUV(u + 2 * stride, v + 2 * stride);
  const __m128i q3 = LoadUV(u + 3 * stride, v + 3 * stride);
  const __m128i mask = InteriorMask(p3, p2, p1, p0, q0, q1, q2, q3, thresh, ithresh);
  DoFilter6SSE2(&p2, &p1, &p0, &q0, &q1, &q2, &mask, hev_thresh);
  StoreUV(u - 3 * stride, v - 3 * stride, p2);
  StoreUV(u - 2 * stride, v - 2 * stride, p1);
  StoreUV(u - stride, v - stride, p0);
  StoreUV(u, v, q0);
  StoreUV(u + stride, v + stride, q1);
  StoreUV(u + 2 * stride, v + 2 * stride, q2);
}

void HFilter8SSE2(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
                  int hev_thresh) {
  // U supplies lanes 0-7 and V lanes 8-15, through the top and bottom pointers.
  FilterVerticalEdge<true>(u, v, stride, thresh, ithresh, hev_thresh);
}

void VFilter8iSSE2(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
                   int hev_thresh) {
  // An 8x8 chroma block has a single inner edge, at row 4, so there is no loop as in the luma
  // form.
  u += 4 * stride;
  v += 4 * stride;
  const __m128i p3 = LoadUV(u - 4 * stride, v - 4 * stride);
  const __m128i p2 = LoadUV(u - 3 * stride, v - 3 * stride);
  __m128i p1 = LoadUV(u - 2 * stride, v - 2 * stride);
  __m128i p0 = LoadUV(u - stride, v - stride);
  __m128i q0 = LoadUV(u, v);
  __m128i q1 = LoadUV(u + stride, v + stride);
  const __m128i q2 = LoadUV(u + 2 * stride, v + 2 * stride);
  const __m128i q3 = LoadUV(u + 3 * stride, v + 3 * stride);
  const __m128i mask = InteriorMask(p3, p2, p1, p0, q0, q1, q2, q3, thresh, ithresh);
  DoFilter4SSE2(&p1, &p0, &q0, &q1, &mask, hev_thresh);
  StoreUV(u - 2 * stride, v - 2 * stride, p1);
  StoreUV(u - stride, v - stride, p0);
  StoreUV(u, v, q0);
  StoreUV(u + stride, v + stride, q1);
}

void HFilter8iSSE2(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
                   int hev_thresh) {
  // The one inner vertical edge lies at column 4 of both planes.
  FilterVerticalEdge<false>(u + 4, v + 4, stride, thresh, ithresh, hev_thresh);
}

void VP8DspInitSSE2() {
  // Replaces only the slots listed here, so the plain binding has to run first; run afterwards it
  // would undo these assignments.
  VP8Transform = TransformSSE2;
  // VP8TransformUV, VP8TransformDC and VP8TransformDCUV keep their plain forms;
  // the chroma transform runs the SSE2 pair transform through VP8Transform.
  VP8SimpleVFilter16 = SimpleVFilter16SSE2;
  VP8SimpleHFilter16 = SimpleHFilter16SSE2;
  VP8SimpleVFilter16i = SimpleVFilter16iSSE2;
  VP8SimpleHFilter16i = SimpleHFilter16iSSE2;
  VP8VFilter16 = VFilter16SSE2;
  VP8HFilter16 = HFilter16SSE2;
  VP8VFilter16i = VFilter16iSSE2;
  VP8HFilter16i = HFilter16iSSE2;
  VP8VFilter8 = VFilter8SSE2;
  VP8HFilter8 = HFilter8SSE2;
  VP8VFilter8i = VFilter8iSSE2;
  VP8HFilter8i = HFilter8iSSE2;
}
