/*
 * Rebuilds VP8 pixels in stages: intra predictors fill a block from its neighbours, inverse
 * transforms add the residual onto that prediction, and loop filters smooth across block edges.
 * Prediction and residual share `dst`, so a block has to be predicted before it is transformed.
 * Predictors are reached through three constant tables, transforms and filters through function
 * slots, which VP8DspInitPlain points at these versions. TrueMotion and the loop filters clamp by
 * looking up shared, biased tables, which must be filled before the first such call.
 */
#include "webp/dsp/dec_kernels.h"

#include <cstring>

#include "webp/dsp/dsp.h"

// ---------------------------------------------------------------------------
// Inverse transforms

namespace {

// As 16.16 fixed point the two factors are about 1.3066 and 0.5412. The whole part of the first is
// included in the constant, so Mul gives the full product and nothing has to be added afterwards.
constexpr int kC1 = 20091 + (1 << 16);
constexpr int kC2 = 35468;

// (x * c) >> 16 with a flooring shift. The product is taken in 64 bits: for
// extreme coefficients it would not fit 32, and where it fits the result is
// the same.
inline int Mul(int x, int c) {
  // Flooring shows on negative input: Mul(-1, kC2) is -35468 >> 16 = -1, not 0.
  return static_cast<int>((static_cast<int64_t>(x) * c) >> 16);
}

// One mask test catches both overflows: -1 and 256 each have bits above the low eight, and only
// then does the sign decide between 0 and 255.
inline uint8_t Clip8b(int v) {
  return (v & ~0xff) == 0 ? static_cast<uint8_t>(v) : (v < 0) ? 0 : 255;
}

// Adds to the pixel already in `dst` rather than replacing it. `v` carries three fraction bits and
// must already include the rounding 4.
inline void Store(uint8_t* dst, int x, int y, int v) {
  dst[x + y * BPS] = Clip8b(dst[x + y * BPS] + (v >> 3));
}

}  // namespace

// The first pass works down each column of coefficients and stores its result as a row of `tmp`;
// the second reads across those rows, so the transposition undoes itself and pass r yields pixel
// row r. With only in[0] = 20, `tmp` starts with four 20s, each second pass has a = b = 24, and
// all 16 pixels rise by 24 >> 3 = 3.
void TransformOne(const int16_t* in, uint8_t* dst) {
  int tmp[16];
  for (int c = 0; c < 4; ++c) {
    const int i0 = in[c], i1 = in[4 + c], i2 = in[8 + c], i3 = in[12 + c];
    const int a = i0 + i2;
    const int b = i0 - i2;
    const int cc = Mul(i1, kC2) - Mul(i3, kC1);
    const int d = Mul(i1, kC1) + Mul(i3, kC2);
    tmp[4 * c + 0] = a + d;
    tmp[4 * c + 1] = b + cc;
    tmp[4 * c + 2] = b - cc;
    tmp[4 * c + 3] = a - d;
  }
  for (int r = 0; r < 4; ++r) {
    const int t0 = tmp[r], t1 = tmp[4 + r], t2 = tmp[8 + r], t3 = tmp[12 + r];
    // The rounding 4 is added once here and reaches all four outputs, since both `a` and `b`
    // contain `dc`.
    const int dc = t0 + 4;
    const int a = dc + t2;
    const int b = dc - t2;
    const int cc = Mul(t1, kC2) - Mul(t3, kC1);
    const int d = Mul(t1, kC1) + Mul(t3, kC2);
    Store(dst, 0, r, a + d);
    Store(dst, 1, r, b + cc);
    Store(dst, 2, r, b - cc);
    Store(dst, 3, r, a - d);
  }
}

// The second block takes the next 16 coefficients and lies 4 pixels to the right. With `do_two`
// zero neither its coefficients nor its pixels are touched.
void TransformTwo(const int16_t* in, uint8_t* dst, int do_two) {
  TransformOne(in, dst);
  if (do_two) TransformOne(in + 16, dst + 4);
}

void TransformUV(const int16_t* in, uint8_t* dst) {
  // Through the slot, so the SSE2 pair transform serves chroma too.
  VP8Transform(in, dst, 1);
  // The lower pair of 4x4 blocks: coefficient blocks 2 and 3, four rows down.
  VP8Transform(in + 2 * 16, dst + 4 * BPS, 1);
}

// Every pixel takes the same step. The four rows are gathered into one run
// of 16 bytes so that the compiler turns the add-and-clamp into a few vector
// operations; pixel by pixel through Store it stayed 16 scalar clamps.
void TransformDC(const int16_t* in, uint8_t* dst) {
  // Matches TransformOne when in[0] is the only nonzero coefficient; the other 15 are ignored.
  // Halves round up: 20 (2.5) gives 3, and -20 (-2.5) gives -2.
  const int step = (in[0] + 4) >> 3;
  uint8_t block[16];
  for (int y = 0; y < 4; ++y) std::memcpy(block + 4 * y, dst + y * BPS, 4);
  for (int i = 0; i < 16; ++i) {
    const int v = block[i] + step;
    block[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  for (int y = 0; y < 4; ++y) std::memcpy(dst + y * BPS, block + 4 * y, 4);
}

// Each chroma block is judged by its first coefficient alone, so this suits only blocks with no
// others set. The test merely saves work: a value of 3 still makes the call, with a step of (3 +
// 4) >> 3 = 0.
void TransformDCUV(const int16_t* in, uint8_t* dst) {
  if (in[0 * 16]) TransformDC(in + 0 * 16, dst);
  if (in[1 * 16]) TransformDC(in + 1 * 16, dst + 4);
  if (in[2 * 16]) TransformDC(in + 2 * 16, dst + 4 * BPS);
  if (in[3 * 16]) TransformDC(in + 3 * 16, dst + 4 * BPS + 4);
}

// Spreads one 4x4 block of second-level coefficients over the first coefficients of 16 blocks.
// Output n goes to out[16 * n], so `out` must reach index 240, and the 15 entries between are left
// alone. With only in[0] = 21, every output is (21 + 3) >> 3 = 3.
void TransformWHT(const int16_t* in, int16_t* out) {
  int tmp[16];
  for (int i = 0; i < 4; ++i) {
    const int a0 = in[0 + i] + in[12 + i];
    const int a1 = in[4 + i] + in[8 + i];
    const int a2 = in[4 + i] - in[8 + i];
    const int a3 = in[0 + i] - in[12 + i];
    tmp[0 + i] = a0 + a1;
    tmp[8 + i] = a0 - a1;
    tmp[4 + i] = a3 + a2;
    tmp[12 + i] = a3 - a2;
  }
  for (int r = 0; r < 4; ++r) {
    const int* t = tmp + 4 * r;
    // The rounding term is 3 here, not the 4 of TransformOne; changing it would alter decoded
    // values.
    const int dc = t[0] + 3;
    const int a0 = dc + t[3];
    const int a1 = t[1] + t[2];
    const int a2 = t[1] - t[2];
    const int a3 = dc - t[3];
    out[16 * (4 * r + 0)] = static_cast<int16_t>((a0 + a1) >> 3);
    out[16 * (4 * r + 1)] = static_cast<int16_t>((a3 + a2) >> 3);
    out[16 * (4 * r + 2)] = static_cast<int16_t>((a0 - a1) >> 3);
    out[16 * (4 * r + 3)] = static_cast<int16_t>((a3 - a2) >> 3);
  }
}

// ---------------------------------------------------------------------------
// Intra predictors. Each reads the row above (dst - BPS), the corner
// (dst - BPS - 1) and the left column (dst - 1 + y * BPS) and writes only its
// own block.

namespace {

// Both averages round halves up: Avg2(1, 2) is 2. Avg3 gives its middle argument double weight, so
// Avg3(1, 2, 4) is 11 >> 2 = 2.
inline uint8_t Avg2(int a, int b) { return static_cast<uint8_t>((a + b + 1) >> 1); }
inline uint8_t Avg3(int a, int b, int c) {
  return static_cast<uint8_t>((a + 2 * b + c + 2) >> 2);
}

inline void Fill(uint8_t* dst, int value, int size) {
  for (int y = 0; y < size; ++y) std::memset(dst + y * BPS, value, size);
}

inline void TrueMotion(uint8_t* dst, int size) {
  const uint8_t* top = dst - BPS;
  // Each pixel is left + top - corner, clamped by lookup. The corner is folded into the table
  // pointer once and the left pixel once per row, leaving one index per pixel. That index runs
  // from -255 to 510, which the table has to cover; left 200, top 100 and corner 20 give 280,
  // clamped to 255.
  const uint8_t* const clip0 = VP8kclip1 + VP8kclip1Bias - top[-1];
  for (int y = 0; y < size; ++y) {
    const uint8_t* const clip = clip0 + dst[-1];
    for (int x = 0; x < size; ++x) dst[x] = clip[top[x]];
    // `dst` moves down so that dst[-1] is the next left pixel, while `top` stays on the row above
    // the block.
    dst += BPS;
  }
}

inline void VerticalPred(uint8_t* dst, int size) {
  for (int y = 0; y < size; ++y) std::memcpy(dst + y * BPS, dst - BPS, size);
}

inline void HorizontalPred(uint8_t* dst, int size) {
  for (int y = 0; y < size; ++y) std::memset(dst + y * BPS, dst[y * BPS - 1], size);
}

inline int SumTop(const uint8_t* dst, int size) {
  int sum = 0;
  for (int x = 0; x < size; ++x) sum += dst[x - BPS];
  return sum;
}

inline int SumLeft(const uint8_t* dst, int size) {
  int sum = 0;
  for (int y = 0; y < size; ++y) sum += dst[y * BPS - 1];
  return sum;
}

// The shift follows the number of neighbours: 32 with both edges, 16 with one, each with half the
// divisor added for rounding. A top row of 100s and a left column of 50s give (1600 + 800 + 16) >>
// 5 = 75.
void DC16(uint8_t* dst) { Fill(dst, (SumTop(dst, 16) + SumLeft(dst, 16) + 16) >> 5, 16); }
void DC16NoTop(uint8_t* dst) { Fill(dst, (SumLeft(dst, 16) + 8) >> 4, 16); }
void DC16NoLeft(uint8_t* dst) { Fill(dst, (SumTop(dst, 16) + 8) >> 4, 16); }
// With neither edge available, the block takes the middle grey and reads no neighbours.
void DC16NoTopLeft(uint8_t* dst) { Fill(dst, 0x80, 16); }
void TM16(uint8_t* dst) { TrueMotion(dst, 16); }
void VE16(uint8_t* dst) { VerticalPred(dst, 16); }
void HE16(uint8_t* dst) { HorizontalPred(dst, 16); }

// The same scheme with half as many neighbours, so each shift is one less.
void DC8uv(uint8_t* dst) { Fill(dst, (SumTop(dst, 8) + SumLeft(dst, 8) + 8) >> 4, 8); }
void DC8uvNoTop(uint8_t* dst) { Fill(dst, (SumLeft(dst, 8) + 4) >> 3, 8); }
void DC8uvNoLeft(uint8_t* dst) { Fill(dst, (SumTop(dst, 8) + 4) >> 3, 8); }
void DC8uvNoTopLeft(uint8_t* dst) { Fill(dst, 0x80, 8); }
void TM8uv(uint8_t* dst) { TrueMotion(dst, 8); }
void VE8uv(uint8_t* dst) { VerticalPred(dst, 8); }
void HE8uv(uint8_t* dst) { HorizontalPred(dst, 8); }

// 4x4 helpers: pixel (x, y) of the block.
#define DST(x, y) dst[(x) + (y) * BPS]

// This size has no variants for a missing edge, so the row above and the left column must hold
// usable values even at the picture border.
void DC4(uint8_t* dst) { Fill(dst, (SumTop(dst, 4) + SumLeft(dst, 4) + 4) >> 3, 4); }
void TM4(uint8_t* dst) { TrueMotion(dst, 4); }

// Unlike VE16, this smooths the row above before copying it down, so it also reads the corner and
// top[4], one pixel past the block's right side.
void VE4(uint8_t* dst) {
  const uint8_t* top = dst - BPS;
  const uint8_t vals[4] = {Avg3(top[-1], top[0], top[1]), Avg3(top[0], top[1], top[2]),
                           Avg3(top[1], top[2], top[3]), Avg3(top[2], top[3], top[4])};
  for (int y = 0; y < 4; ++y) std::memcpy(dst + y * BPS, vals, 4);
}

void HE4(uint8_t* dst) {
  const int p = dst[-1 - BPS];
  const int l0 = dst[-1], l1 = dst[-1 + BPS], l2 = dst[-1 + 2 * BPS],
            l3 = dst[-1 + 3 * BPS];
  std::memset(dst + 0 * BPS, Avg3(p, l0, l1), 4);
  std::memset(dst + 1 * BPS, Avg3(l0, l1, l2), 4);
  std::memset(dst + 2 * BPS, Avg3(l1, l2, l3), 4);
  // There is no fifth left pixel, so l3 stands in for it: l2 = 10 and l3 = 20 give (10 + 40 + 20 +
  // 2) >> 2 = 18.
  std::memset(dst + 3 * BPS, Avg3(l2, l3, l3), 4);
}

// The value depends only on x - y. The edge is followed from l3 up to the corner and on to a3, and
// each diagonal running down to the right takes one smoothed point of it.
void RD4(uint8_t* dst) {
  const int l0 = dst[-1], l1 = dst[-1 + BPS], l2 = dst[-1 + 2 * BPS],
            l3 = dst[-1 + 3 * BPS];
  const int p = dst[-1 - BPS];
  const int a0 = dst[-BPS], a1 = dst[1 - BPS], a2 = dst[2 - BPS], a3 = dst[3 - BPS];
  DST(0, 3) = Avg3(l3, l2, l1);
  DST(1, 3) = DST(0, 2) = Avg3(l2, l1, l0);
  DST(2, 3) = DST(1, 2) = DST(0, 1) = Avg3(l1, l0, p);
  DST(3, 3) = DST(2, 2) = DST(1, 1) = DST(0, 0) = Avg3(l0, p, a0);
  DST(3, 2) = DST(2, 1) = DST(1, 0) = Avg3(p, a0, a1);
  DST(3, 1) = DST(2, 0) = Avg3(a0, a1, a2);
  DST(3, 0) = Avg3(a1, a2, a3);
}

// Even rows take two-tap and odd rows three-tap averages, and the pattern moves one pixel right
// every two rows: (0, 0) reappears at (1, 2). The lowest left pixel is not used.
void VR4(uint8_t* dst) {
  const int l0 = dst[-1], l1 = dst[-1 + BPS], l2 = dst[-1 + 2 * BPS];
  const int p = dst[-1 - BPS];
  const int a0 = dst[-BPS], a1 = dst[1 - BPS], a2 = dst[2 - BPS], a3 = dst[3 - BPS];
  DST(0, 3) = Avg3(l2, l1, l0);
  DST(0, 2) = Avg3(l1, l0, p);
  DST(1, 3) = DST(0, 1) = Avg3(l0, p, a0);
  DST(1, 2) = DST(0, 0) = Avg2(p, a0);
  DST(2, 3) = DST(1, 1) = Avg3(p, a0, a1);
  DST(2, 2) = DST(1, 0) = Avg2(a0, a1);
  DST(3, 3) = DST(2, 1) = Avg3(a0, a1, a2);
  DST(3, 2) = DST(2, 0) = Avg2(a1, a2);
  DST(3, 1) = Avg3(a1, a2, a3);
  DST(3, 0) = Avg2(a2, a3);
}

// The value depends only on x + y. It reads eight pixels above, so the four beyond the block's
// right side must be in place; the last corner repeats t[7].
void LD4(uint8_t* dst) {
  const uint8_t* t = dst - BPS;
  DST(0, 0) = Avg3(t[0], t[1], t[2]);
  DST(1, 0) = DST(0, 1) = Avg3(t[1], t[2], t[3]);
  DST(2, 0) = DST(1, 1) = DST(0, 2) = Avg3(t[2], t[3], t[4]);
  DST(3, 0) = DST(2, 1) = DST(1, 2) = DST(0, 3) = Avg3(t[3], t[4], t[5]);
  DST(3, 1) = DST(2, 2) = DST(1, 3) = Avg3(t[4], t[5], t[6]);
  DST(3, 2) = DST(2, 3) = Avg3(t[5], t[6], t[7]);
  DST(3, 3) = Avg3(t[6], t[7], t[7]);
}

// Two-tap averages fill row 0 and three-tap ones row 1; two rows further down the pattern has
// moved one pixel left, so (1, 0) reappears at (0, 2). It also needs all eight pixels above.
void VL4(uint8_t* dst) {
  const uint8_t* t = dst - BPS;
  DST(0, 0) = Avg2(t[0], t[1]);
  DST(0, 1) = Avg3(t[0], t[1], t[2]);
  DST(0, 2) = DST(1, 0) = Avg2(t[1], t[2]);
  DST(1, 1) = DST(0, 3) = Avg3(t[1], t[2], t[3]);
  DST(1, 2) = DST(2, 0) = Avg2(t[2], t[3]);
  DST(2, 1) = DST(1, 3) = Avg3(t[2], t[3], t[4]);
  DST(2, 2) = DST(3, 0) = Avg2(t[3], t[4]);
  DST(3, 1) = DST(2, 3) = Avg3(t[3], t[4], t[5]);
  // The last two do not follow the diagonal pattern (as the format defines).
  DST(3, 2) = Avg3(t[4], t[5], t[6]);
  // By the pattern, (3, 2) would be Avg2(t[4], t[5]) and (3, 3) would be Avg3(t[4], t[5], t[6]).
  DST(3, 3) = Avg3(t[5], t[6], t[7]);
}

// Each row repeats the one above it moved two pixels right, so (0, 0) reappears at (2, 1), and new
// values enter from the left column.
void HD4(uint8_t* dst) {
  const int l0 = dst[-1], l1 = dst[-1 + BPS], l2 = dst[-1 + 2 * BPS],
            l3 = dst[-1 + 3 * BPS];
  const int p = dst[-1 - BPS];
  const int a0 = dst[-BPS], a1 = dst[1 - BPS], a2 = dst[2 - BPS];
  DST(0, 3) = Avg2(l3, l2);
  DST(1, 3) = Avg3(l3, l2, l1);
  DST(0, 2) = DST(2, 3) = Avg2(l2, l1);
  DST(1, 2) = DST(3, 3) = Avg3(l2, l1, l0);
  DST(2, 2) = DST(0, 1) = Avg2(l1, l0);
  DST(3, 2) = DST(1, 1) = Avg3(l1, l0, p);
  DST(2, 1) = DST(0, 0) = Avg2(l0, p);
  DST(3, 1) = DST(1, 0) = Avg3(l0, p, a0);
  DST(2, 0) = Avg3(p, a0, a1);
  DST(3, 0) = Avg3(a0, a1, a2);
}

// Reads the left column only. Each row continues the one above from two pixels further on; once
// past l3 there is nothing left to blend, so the last six pixels are l3 itself.
void HU4(uint8_t* dst) {
  const int l0 = dst[-1], l1 = dst[-1 + BPS], l2 = dst[-1 + 2 * BPS],
            l3 = dst[-1 + 3 * BPS];
  DST(0, 0) = Avg2(l0, l1);
  DST(1, 0) = Avg3(l0, l1, l2);
  DST(2, 0) = DST(0, 1) = Avg2(l1, l2);
  DST(3, 0) = DST(1, 1) = Avg3(l1, l2, l3);
  DST(2, 1) = DST(0, 2) = Avg2(l2, l3);
  DST(3, 1) = DST(1, 2) = Avg3(l2, l3, l3);
  DST(2, 2) = DST(3, 2) = DST(0, 3) = DST(1, 3) = DST(2, 3) = DST(3, 3) =
      static_cast<uint8_t>(l3);
}

#undef DST

}  // namespace

// The index alone selects the predictor, so the order of the entries must not change.
const VP8PredFunc VP8PredLuma4[10] = {DC4, TM4, VE4, HE4, RD4,
                                      VR4, LD4, VL4, HD4, HU4};
// Entries 0 to 3 keep the order of the 4x4 table; 4 to 6 are the DC forms for no top, no left and
// neither. The chroma table is laid out the same way.
const VP8PredFunc VP8PredLuma16[7] = {DC16, TM16, VE16, HE16,
                                      DC16NoTop, DC16NoLeft, DC16NoTopLeft};
const VP8PredFunc VP8PredChroma8[7] = {DC8uv, TM8uv, VE8uv, HE8uv,
                                       DC8uvNoTop, DC8uvNoLeft, DC8uvNoTopLeft};

// ---------------------------------------------------------------------------
// Loop filters. `step` walks across the edge (p0 = p[-step], q0 = p[0]);
// `hstride` walks along it.

namespace {

// Arguments may be negative, as pixel differences run from -255 to 255; the bias moves them to
// valid positions. No index is checked, so a new caller must stay within the table's range.
inline int Abs0(int i) { return VP8kabs0[VP8kabs0Bias + i]; }
inline int Abs1(int i) { return VP8kabs1[VP8kabs1Bias + i]; }
inline int Sclip1(int i) { return VP8ksclip1[VP8ksclip1Bias + i]; }
inline int Sclip2(int i) { return VP8ksclip2[VP8ksclip2Bias + i]; }
inline uint8_t Clip1(int i) { return VP8kclip1[VP8kclip1Bias + i]; }

// p0 and q0 only (simple filter, and high-variance positions).
inline void DoFilter2(uint8_t* p, int step) {
  const int p1 = p[-2 * step], p0 = p[-step], q0 = p[0], q1 = p[step];
  const int a = 3 * (q0 - p0) + Sclip1(p1 - q1);
  // The two roundings differ so that the sides do not both move on a half step: a = 4 gives a1 = 1
  // and a2 = 0, changing q0 alone.
  const int a1 = Sclip2((a + 4) >> 3);
  const int a2 = Sclip2((a + 3) >> 3);
  p[-step] = Clip1(p0 + a2);
  p[0] = Clip1(q0 - a1);
}

// Inner edges: p1 to q1.
inline void DoFilter4(uint8_t* p, int step) {
  const int p1 = p[-2 * step], p0 = p[-step], q0 = p[0], q1 = p[step];
  // Here p1 - q1 is left out of the step, and the outer pixels move by about half of it instead.
  // Across 100, 100 | 108, 108: a = 24, a1 = a2 = 3 and a3 = 2, giving 102, 103 | 105, 106.
  const int a = 3 * (q0 - p0);
  const int a1 = Sclip2((a + 4) >> 3);
  const int a2 = Sclip2((a + 3) >> 3);
  const int a3 = (a1 + 1) >> 1;
  p[-2 * step] = Clip1(p1 + a3);
  p[-step] = Clip1(p0 + a2);
  p[0] = Clip1(q0 - a1);
  p[step] = Clip1(q1 - a3);
}

// Macroblock edges: p2 to q2.
inline void DoFilter6(uint8_t* p, int step) {
  const int p2 = p[-3 * step], p1 = p[-2 * step], p0 = p[-step];
  const int q0 = p[0], q1 = p[step], q2 = p[2 * step];
  // The correction fades with distance from the edge, with weights of 27, 18 and 9 parts in 128.
  // For three 100s beside three 108s, a = 24 - 8 = 16 and the steps are 3, 2 and 1, giving 101,
  // 102, 103 | 105, 106, 107.
  const int a = Sclip1(3 * (q0 - p0) + Sclip1(p1 - q1));
  const int a1 = (27 * a + 63) >> 7;
  const int a2 = (18 * a + 63) >> 7;
  const int a3 = (9 * a + 63) >> 7;
  p[-3 * step] = Clip1(p2 + a3);
  p[-2 * step] = Clip1(p1 + a2);
  p[-step] = Clip1(p0 + a1);
  p[0] = Clip1(q0 - a1);
  p[step] = Clip1(q1 - a2);
  p[2 * step] = Clip1(q2 - a3);
}

// True when either side of the edge has a steep step of its own. Equality with the threshold does
// not count.
inline bool Hev(const uint8_t* p, int step, int hev_thresh) {
  const int p1 = p[-2 * step], p0 = p[-step], q0 = p[0], q1 = p[step];
  return Abs0(p1 - p0) > hev_thresh || Abs0(q1 - q0) > hev_thresh;
}

// True for small steps only: a large jump is taken as picture detail and kept. A difference of 20
// between p0 and q0 already counts 40, so a threshold of 39 leaves it alone.
inline bool NeedsFilter(const uint8_t* p, int step, int thresh) {
  const int p1 = p[-2 * step], p0 = p[-step], q0 = p[0], q1 = p[step];
  return 2 * Abs0(p0 - q0) + Abs1(p1 - q1) <= thresh;
}

// Adds to the edge test that all six steps between neighbours on the two sides stay within `it`.
// It reads four pixels each way, which must exist.
inline bool NeedsFilter2(const uint8_t* p, int step, int t, int it) {
  const int p3 = p[-4 * step], p2 = p[-3 * step], p1 = p[-2 * step];
  const int p0 = p[-step], q0 = p[0];
  const int q1 = p[step], q2 = p[2 * step], q3 = p[3 * step];
  if (2 * Abs0(p0 - q0) + Abs1(p1 - q1) > t) return false;
  return Abs0(p3 - p2) <= it && Abs0(p2 - p1) <= it &&
         Abs0(p1 - p0) <= it && Abs0(q3 - q2) <= it &&
         Abs0(q2 - q1) <= it && Abs0(q1 - q0) <= it;
}

inline void SimpleLoop(uint8_t* p, int step, int hstride, int thresh) {
  for (int i = 0; i < 16; ++i) {
    if (NeedsFilter(p + i * hstride, step, thresh)) DoFilter2(p + i * hstride, step);
  }
}

// Macroblock edges (kInner false: DoFilter6) and inner edges (DoFilter4);
// high-variance positions get DoFilter2 in both.
template <bool kInner>
inline void FilterLoop(uint8_t* p, int step, int hstride, int size, int thresh, int ithresh,
                       int hev_thresh) {
  // Each position is tested on its own pixels before any of them change. A `size` of 0 or less
  // does nothing.
  while (size-- > 0) {
    if (NeedsFilter2(p, step, thresh, ithresh)) {
      if (Hev(p, step, hev_thresh)) {
        DoFilter2(p, step);
      } else if (kInner) {
        DoFilter4(p, step);
      } else {
        DoFilter6(p, step);
      }
    }
    p += hstride;
  }
}

inline void FilterLoop26(uint8_t* p, int step, int hstride, int size, int thresh,
                         int ithresh, int hev_thresh) {
  FilterLoop<false>(p, step, hstride, size, thresh, ithresh, hev_thresh);
}

inline void FilterLoop24(uint8_t* p, int step, int hstride, int size, int thresh,
                         int ithresh, int hev_thresh) {
  FilterLoop<true>(p, step, hstride, size, thresh, ithresh, hev_thresh);
}

}  // namespace

// `p` is the first pixel after the edge. The V filters step by `stride`, across a horizontal edge;
// the H filters step by 1, across a vertical one.
void SimpleVFilter16(uint8_t* p, int stride, int thresh) {
  SimpleLoop(p, stride, 1, thresh);
}

void SimpleHFilter16(uint8_t* p, int stride, int thresh) {
  SimpleLoop(p, 1, stride, thresh);
}

// The pointer moves before each call, so this covers the edges at rows 4, 8 and 12 and leaves the
// one at row 0 to SimpleVFilter16.
void SimpleVFilter16i(uint8_t* p, int stride, int thresh) {
  for (int k = 3; k > 0; --k) {
    p += 4 * stride;
    SimpleVFilter16(p, stride, thresh);
  }
}

void SimpleHFilter16i(uint8_t* p, int stride, int thresh) {
  for (int k = 3; k > 0; --k) {
    p += 4;
    SimpleHFilter16(p, stride, thresh);
  }
}

// Changes up to three rows on each side of the edge. VFilter16i reads from row 0 on, so swapping
// the two calls would give different pixels.
void VFilter16(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh) {
  FilterLoop26(p, stride, 1, 16, thresh, ithresh, hev_thresh);
}

void HFilter16(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh) {
  FilterLoop26(p, 1, stride, 16, thresh, ithresh, hev_thresh);
}

// The edges must go from top to bottom: the one at row 4 may change rows 2 to 5, and the one at
// row 8 reads rows 4 to 11.
void VFilter16i(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh) {
  for (int k = 3; k > 0; --k) {
    p += 4 * stride;
    FilterLoop24(p, stride, 1, 16, thresh, ithresh, hev_thresh);
  }
}

void HFilter16i(uint8_t* p, int stride, int thresh, int ithresh, int hev_thresh) {
  for (int k = 3; k > 0; --k) {
    p += 4;
    FilterLoop24(p, 1, stride, 16, thresh, ithresh, hev_thresh);
  }
}

// The two chroma planes share stride and thresholds but are filtered independently, 8 positions
// each.
void VFilter8(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
              int hev_thresh) {
  FilterLoop26(u, stride, 1, 8, thresh, ithresh, hev_thresh);
  FilterLoop26(v, stride, 1, 8, thresh, ithresh, hev_thresh);
}

void HFilter8(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
              int hev_thresh) {
  FilterLoop26(u, 1, stride, 8, thresh, ithresh, hev_thresh);
  FilterLoop26(v, 1, stride, 8, thresh, ithresh, hev_thresh);
}

// An 8x8 chroma block has a single inner edge, at 4, so no loop is needed.
void VFilter8i(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
               int hev_thresh) {
  FilterLoop24(u + 4 * stride, stride, 1, 8, thresh, ithresh, hev_thresh);
  FilterLoop24(v + 4 * stride, stride, 1, 8, thresh, ithresh, hev_thresh);
}

void HFilter8i(uint8_t* u, uint8_t* v, int stride, int thresh, int ithresh,
               int hev_thresh) {
  FilterLoop24(u + 4, 1, stride, 8, thresh, ithresh, hev_thresh);
  FilterLoop24(v + 4, 1, stride, 8, thresh, ithresh, hev_thresh);
}

// ---------------------------------------------------------------------------
// Binding

VP8WHT VP8TransformWHT = TransformWHT;

// Overwrites all sixteen slots, so any faster versions have to be bound after this call.
// VP8TransformWHT is not among them, as its definition already binds it.
void VP8DspInitPlain() {
  VP8Transform = TransformTwo;
  VP8TransformUV = TransformUV;
  VP8TransformDC = TransformDC;
  VP8TransformDCUV = TransformDCUV;
  VP8SimpleVFilter16 = SimpleVFilter16;
  VP8SimpleHFilter16 = SimpleHFilter16;
  VP8SimpleVFilter16i = SimpleVFilter16i;
  VP8SimpleHFilter16i = SimpleHFilter16i;
  VP8VFilter16 = VFilter16;
  VP8HFilter16 = HFilter16;
  VP8VFilter16i = VFilter16i;
  VP8HFilter16i = HFilter16i;
  VP8VFilter8 = VFilter8;
  VP8HFilter8 = HFilter8;
  VP8VFilter8i = VFilter8i;
  VP8HFilter8i = HFilter8i;
}
