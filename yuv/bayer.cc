#include "yuv/bayer.h"

#include <cstddef>

#include "yuv/convert_to_i420_internal.h"
#include "yuv/cpu_id.h"
#include "yuv/fourcc.h"
#include "yuv/planar_internal.h"
#include "yuv/row.h"
#include "yuv/row_dispatch.h"
#include "yuv/row_scratch.h"

namespace yuv {

namespace {

// Column i of a row of width samples, reflected at both edges (column -1 is
// column 1; past the right end of an even width, x + 2 becomes x).
inline int Reflect(int i, int width) {
  if (i < 0) i = -i;
  // Reflected about the last column as a difference: 2 * (width - 1)
  // overflowed an int for a row of more than 2^30 samples.
  if (i >= width) i = (width - 1) - (i - (width - 1));
  return i < 0 ? 0 : (i >= width ? width - 1 : i);
}

inline int Avg(int a, int b) { return (a + b) >> 1; }

// One demosaic row. The own row alternates a colour (blue or red, as
// kColourIsBlue says) with green, starting with the colour when
// kOwnStartsWithColour; the partner row carries the third colour.
// The partner offset is in the pointer's width: an odd row's partner lies a
// negated stride away, which overflowed an int for a stride of INT_MIN.
template <bool kOwnStartsWithColour, bool kColourIsBlue>
void DemosaicRow(const uint8_t* a, ptrdiff_t partner_offset, uint8_t* dst, int width) {
  const uint8_t* p = a + partner_offset;
  for (int x = 0; x < width; ++x, dst += 4) {
    const int l = Reflect(x - 1, width), r = Reflect(x + 1, width);
    // On a "colour" column of the own row: own colour, green from the row's
    // neighbours, third colour diagonal (partner neighbours). On a green
    // column: own colour from the row's neighbours, third from the partner.
    const bool colour_column = ((x & 1) == 0) == kOwnStartsWithColour;
    int own, green, third;
    if (colour_column) {
      own = a[x];
      green = Avg(a[l], a[r]);
      third = Avg(p[l], p[r]);
    } else {
      own = Avg(a[l], a[r]);
      green = a[x];
      third = p[x];
    }
    dst[0] = static_cast<uint8_t>(kColourIsBlue ? own : third);
    dst[1] = static_cast<uint8_t>(green);
    dst[2] = static_cast<uint8_t>(kColourIsBlue ? third : own);
    dst[3] = 255;
  }
}

using DemosaicFn = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, int);

constexpr DemosaicFn kRowBG = DemosaicRow<true, true>;
constexpr DemosaicFn kRowRG = DemosaicRow<true, false>;
constexpr DemosaicFn kRowGB = DemosaicRow<false, true>;
constexpr DemosaicFn kRowGR = DemosaicRow<false, false>;

struct BayerCode {
  uint32_t fourcc;
  DemosaicFn even_row, odd_row;
  uint32_t even_selector, odd_selector;
};

// Selectors list the source byte of four consecutive samples within four
// pixels: (B,G) 0x0D080500, (G,R) 0x0E090601, (G,B) 0x0C090401, (R,G) 0x0D0A0502.
const BayerCode kBayerCodes[] = {
    {kFourCCBGGR, kRowBG, kRowGR, 0x0D080500, 0x0E090601},
    {kFourCCGBRG, kRowGB, kRowRG, 0x0C090401, 0x0D0A0502},
    {kFourCCGRBG, kRowGR, kRowBG, 0x0E090601, 0x0D080500},
    {kFourCCRGGB, kRowRG, kRowGB, 0x0D0A0502, 0x0C090401},
};

const BayerCode* FindCode(uint32_t fourcc) {
  for (const BayerCode& c : kBayerCodes) {
    if (c.fourcc == fourcc) return &c;
  }
  return nullptr;
}

// Row y of the mosaic with the partner that carries its third colour: the
// row below for even rows, above for odd ones; the last row of an odd height
// has none below and takes the odd row above (which carries the same third
// colour), and a single row partners itself.
void DemosaicRowOf(const BayerCode& code, const uint8_t* src, int stride, int y, int height,
                   uint8_t* dst, int width) {
  const uint8_t* row = src + static_cast<ptrdiff_t>(y) * stride;
  const ptrdiff_t up = -static_cast<ptrdiff_t>(stride);
  if (y & 1) {
    code.odd_row(row, up, dst, width);
  } else if (y + 1 < height) {
    code.even_row(row, stride, dst, width);
  } else {
    code.even_row(row, height > 1 ? up : 0, dst, width);
  }
}

}  // namespace

void BayerRowBG(const uint8_t* src, int partner_offset, uint8_t* dst_argb, int width) {
  kRowBG(src, partner_offset, dst_argb, width);
}
void BayerRowRG(const uint8_t* src, int partner_offset, uint8_t* dst_argb, int width) {
  kRowRG(src, partner_offset, dst_argb, width);
}
void BayerRowGB(const uint8_t* src, int partner_offset, uint8_t* dst_argb, int width) {
  kRowGB(src, partner_offset, dst_argb, width);
}
void BayerRowGR(const uint8_t* src, int partner_offset, uint8_t* dst_argb, int width) {
  kRowGR(src, partner_offset, dst_argb, width);
}

// A missing plane was read or written through a null pointer: each
// direction refuses it with its own error, before anything is touched.
int BayerToARGB(const uint8_t* src_bayer, int src_stride_bayer, uint8_t* dst_argb,
                int dst_stride_argb, int width, int height, uint32_t src_fourcc_bayer) {
  const BayerCode* code = FindCode(src_fourcc_bayer);
  if (!code || NoRows(height) || !src_bayer || !dst_argb) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(dst_argb, dst_stride_argb, height)) return -1;
  }
  // Laid over its own source the pixels (four bytes for each sample) covered
  // mosaic rows not demosaiced yet: a mosaic sharing bytes with the
  // destination goes aside.
  SourceAside aside;
  if (!aside.TakeFromAny(src_bayer, src_stride_bayer, width, height,
                         {{dst_argb, dst_stride_argb, 4 * int64_t{width}, height}})) {
    return -1;
  }
  for (int y = 0; y < height; ++y, dst_argb += dst_stride_argb) {
    DemosaicRowOf(*code, src_bayer, src_stride_bayer, y, height, dst_argb, width);
  }
  return 0;
}

int BayerToI420(const uint8_t* src_bayer, int src_stride_bayer, uint8_t* dst_y, int dst_stride_y,
                uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v, int dst_stride_v, int width,
                int height, uint32_t src_fourcc_bayer) {
  const BayerCode* code = FindCode(src_fourcc_bayer);
  if (!code || NoRows(height) || !src_bayer || !dst_y || !dst_u || !dst_v) return -1;
  if (!FlipI420Planes(&dst_y, &dst_stride_y, &dst_u, &dst_stride_u, &dst_v, &dst_stride_v, &height)) {
    return -1;
  }
  // Laid over its own source (or turned over onto it) the destination
  // covered mosaic rows not demosaiced yet: a mosaic sharing bytes with a
  // destination plane goes aside.
  SourceAside aside;
  return ARGBRowsToI420(
      [&](int y, uint8_t* argb) {
        DemosaicRowOf(*code, src_bayer, src_stride_bayer, y, height, argb, width);
      },
      [&] {
        return AsideFromI420(aside, src_bayer, src_stride_bayer, width, height, dst_y,
                             dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v, width,
                             height);
      },
      width, height, dst_y, dst_stride_y, dst_u, dst_stride_u, dst_v, dst_stride_v);
}

int ARGBToBayer(const uint8_t* src_argb, int src_stride_argb, uint8_t* dst_bayer,
                int dst_stride_bayer, int width, int height, uint32_t dst_fourcc_bayer) {
  const BayerCode* code = FindCode(dst_fourcc_bayer);
  if (!code || NoRows(height) || !src_argb || !dst_bayer) return -1;
  if (height < 0) {
    height = -height;
    if (!WalkUpward(src_argb, src_stride_argb, height)) return -1;
  }
  // Turned over onto itself the mosaic covered pixel rows not sampled yet:
  // pixels sharing bytes with the mosaic go aside.
  SourceAside aside;
  if (!aside.TakeFromAny(src_argb, src_stride_argb, 4 * int64_t{width}, height,
                         {{dst_bayer, dst_stride_bayer, width, height}})) {
    return -1;
  }
  auto sample = ARGBToBayerRow;
  ChooseRow(&sample, Pattern::kB, kCpuHasSSSE3, 8, width, Aligned16(src_argb, src_stride_argb),
            kARGBToBayerRow_SSSE3);
  for (int y = 0; y < height; ++y) {
    sample(src_argb, dst_bayer, (y & 1) ? code->odd_selector : code->even_selector, width);
    src_argb += src_stride_argb;
    dst_bayer += dst_stride_bayer;
  }
  return 0;
}

int I420ToBayer(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u, int src_stride_u,
                const uint8_t* src_v, int src_stride_v, uint8_t* dst_bayer, int dst_stride_bayer,
                int width, int height, uint32_t dst_fourcc_bayer) {
  const BayerCode* code = FindCode(dst_fourcc_bayer);
  if (!code || NoRows(height) || !src_y || !src_u || !src_v || !dst_bayer) return -1;
  // A negative width sized the scratch row from its wrap in size_t: a block
  // of a few bytes, or one past any heap. It is refused before the scratch
  // row is asked for, as the direction to I420 refuses it.
  if (width < 0) return -1;
  if (!FlipI420Planes(&src_y, &src_stride_y, &src_u, &src_stride_u, &src_v, &src_stride_v, &height)) {
    return -1;
  }
  // The scratch row is aligned, so the aligned kernels may run on it.
  auto to_argb = I422ToARGBRow;
  ChooseRow(&to_argb, Pattern::kA, kCpuHasSSSE3, 8, width, true, kI422ToARGBRow_SSSE3);
  auto sample = ARGBToBayerRow;
  ChooseRow(&sample, Pattern::kB, kCpuHasSSSE3, 8, width, true, kARGBToBayerRow_SSSE3);
  AlignedScratch scratch(static_cast<size_t>(width) * 4);
  if (!scratch.ok()) return -1;
  // Laid over its own source (or turned over onto it) the mosaic covered
  // luma and chroma rows not read yet: a plane sharing bytes with the mosaic
  // goes aside.
  SourceAside y_aside, u_aside, v_aside;
  const SourceAside::Written mosaic = {dst_bayer, dst_stride_bayer, width, height};
  const int64_t halfwidth = SubsampledSize(width, 1);
  const int halfheight = SubsampledSize(height, 1);
  if (!y_aside.TakeFromAny(src_y, src_stride_y, width, height, {mosaic}) ||
      !u_aside.TakeFromAny(src_u, src_stride_u, halfwidth, halfheight, {mosaic}) ||
      !v_aside.TakeFromAny(src_v, src_stride_v, halfwidth, halfheight, {mosaic})) {
    return -1;
  }
  for (int y = 0; y < height; ++y) {
    to_argb(src_y, src_u, src_v, scratch.get(), width);
    sample(scratch.get(), dst_bayer, (y & 1) ? code->odd_selector : code->even_selector, width);
    src_y += src_stride_y;
    dst_bayer += dst_stride_bayer;
    if (y & 1) {
      src_u += src_stride_u;
      src_v += src_stride_v;
    }
  }
  return 0;
}

#define YUV_BAYER_FIXED(Code)                                                                   \
  int Bayer##Code##ToARGB(const uint8_t* src_bayer, int src_stride_bayer, uint8_t* dst_argb,      \
                          int dst_stride_argb, int width, int height) {                           \
    return BayerToARGB(src_bayer, src_stride_bayer, dst_argb, dst_stride_argb, width, height,     \
                       kFourCC##Code);                                                            \
  }                                                                                               \
  int Bayer##Code##ToI420(const uint8_t* src_bayer, int src_stride_bayer, uint8_t* dst_y,         \
                          int dst_stride_y, uint8_t* dst_u, int dst_stride_u, uint8_t* dst_v,     \
                          int dst_stride_v, int width, int height) {                              \
    return BayerToI420(src_bayer, src_stride_bayer, dst_y, dst_stride_y, dst_u, dst_stride_u,     \
                       dst_v, dst_stride_v, width, height, kFourCC##Code);                        \
  }                                                                                               \
  int ARGBToBayer##Code(const uint8_t* src_argb, int src_stride_argb, uint8_t* dst_bayer,         \
                        int dst_stride_bayer, int width, int height) {                            \
    return ARGBToBayer(src_argb, src_stride_argb, dst_bayer, dst_stride_bayer, width, height,     \
                       kFourCC##Code);                                                            \
  }                                                                                               \
  int I420ToBayer##Code(const uint8_t* src_y, int src_stride_y, const uint8_t* src_u,             \
                        int src_stride_u, const uint8_t* src_v, int src_stride_v,                 \
                        uint8_t* dst_bayer, int dst_stride_bayer, int width, int height) {        \
    return I420ToBayer(src_y, src_stride_y, src_u, src_stride_u, src_v, src_stride_v, dst_bayer,  \
                       dst_stride_bayer, width, height, kFourCC##Code);                           \
  }
YUV_BAYER_FIXED(BGGR)
YUV_BAYER_FIXED(GBRG)
YUV_BAYER_FIXED(GRBG)
YUV_BAYER_FIXED(RGGB)
#undef YUV_BAYER_FIXED

}  // namespace yuv
