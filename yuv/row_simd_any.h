// The named any-width wrappers (XxxRow_Any_SSE2 / _Any_SSSE3) and composite
// rows of the vector kernels in row_simd.h: each is a constant pointer to one
// instantiation of the templates in row_any.h / row_composite.h, so it has
// the portable row's arguments and is instantiated in ordinary (portable)
// code, never in the instruction-set files. Same preconditions as the
// templates: width at least the step (16 for the overlapping luma forms),
// and the alignment the wrapped kernel needs.
#ifndef YUV_ROW_SIMD_ANY_H_
#define YUV_ROW_SIMD_ANY_H_

#include "yuv/row.h"
#include "yuv/row_any.h"
#include "yuv/row_composite.h"
#include "yuv/row_simd.h"

namespace yuv {

// --- RGB repacking and channel shuffles --------------------------------------------------
inline constexpr auto ARGBShuffleRow_Any_SSE2 =
    AnyRow11P<ARGBShuffleRow_SSE2, ARGBShuffleRow, 4, 4, 4, const uint8_t*>;
// Steps 8 pixels, 32 bytes, where the SSE2 wrapper above steps 4, so its smallest width is 8. The
// const uint8_t* is the type of the shuffle mask handed on to both the kernel and the portable
// row.
inline constexpr auto ARGBShuffleRow_Any_SSSE3 =
    AnyRow11P<ARGBShuffleRow_Unaligned_SSSE3, ARGBShuffleRow, 8, 4, 4, const uint8_t*>;
// The numbers after the two rows are the step and the source and destination bytes per pixel. A
// step here reads 48 bytes and writes 64, so on 20 pixels the last 4 start at source byte 48 and
// destination byte 64. Swapping 3 and 4 would send them to the wrong place.
inline constexpr auto RGB24ToARGBRow_Any_SSSE3 =
    AnyRow11<RGB24ToARGBRow_SSSE3, RGB24ToARGBRow, 16, 3, 4>;
inline constexpr auto RAWToARGBRow_Any_SSSE3 = AnyRow11<RAWToARGBRow_SSSE3, RAWToARGBRow, 16, 3, 4>;
// Eight 2-byte pixels fill one 16-byte register on the way in and two registers of ARGB on the way
// out, hence the step of 8.
inline constexpr auto RGB565ToARGBRow_Any_SSE2 =
    AnyRow11<RGB565ToARGBRow_SSE2, RGB565ToARGBRow, 8, 2, 4>;
inline constexpr auto ARGB1555ToARGBRow_Any_SSE2 =
    AnyRow11<ARGB1555ToARGBRow_SSE2, ARGB1555ToARGBRow, 8, 2, 4>;
inline constexpr auto ARGB4444ToARGBRow_Any_SSE2 =
    AnyRow11<ARGB4444ToARGBRow_SSE2, ARGB4444ToARGBRow, 8, 2, 4>;
// The reverse sizes of RGB24ToARGBRow: 64 bytes in and 48 out for each step of 16 pixels.
inline constexpr auto ARGBToRGB24Row_Any_SSSE3 =
    AnyRow11<ARGBToRGB24Row_SSSE3, ARGBToRGB24Row, 16, 4, 3>;
inline constexpr auto ARGBToRAWRow_Any_SSSE3 = AnyRow11<ARGBToRAWRow_SSSE3, ARGBToRAWRow, 16, 4, 3>;
// The step is 4 because one register holds four ARGB pixels; the packed result takes 8 bytes. A
// width of 4 to 7 is therefore accepted here but not by the 8-pixel unpacking wrappers above.
inline constexpr auto ARGBToRGB565Row_Any_SSE2 =
    AnyRow11<ARGBToRGB565Row_SSE2, ARGBToRGB565Row, 4, 4, 2>;
inline constexpr auto ARGBToARGB1555Row_Any_SSE2 =
    AnyRow11<ARGBToARGB1555Row_SSE2, ARGBToARGB1555Row, 4, 4, 2>;
inline constexpr auto ARGBToARGB4444Row_Any_SSE2 =
    AnyRow11<ARGBToARGB4444Row_SSE2, ARGBToARGB4444Row, 4, 4, 2>;
// The parameter is a 32-bit selector passed by value, not a mask pointer, and each 4-byte pixel
// yields one byte.
inline constexpr auto ARGBToBayerRow_Any_SSSE3 =
    AnyRow11P<ARGBToBayerRow_SSSE3, ARGBToBayerRow, 8, 4, 1, uint32_t>;
inline constexpr auto ARGBToBayerGGRow_Any_SSE2 =
    AnyRow11P<ARGBToBayerGGRow_SSE2, ARGBToBayerGGRow, 8, 4, 1, uint32_t>;

// --- ARGB processing -------------------------------------------------------------------------
inline constexpr auto ARGBAttenuateRow_Any_SSE2 =
    AnyRow11<ARGBAttenuateRow_SSE2, ARGBAttenuateRow, 4, 4, 4>;
inline constexpr auto ARGBAttenuateRow_Any_SSSE3 =
    AnyRow11<ARGBAttenuateRow_SSSE3, ARGBAttenuateRow, 4, 4, 4>;
// Kernel and portable row can round one apart: colour 100 at alpha 200 gives 128 from the kernel
// and 127 from the portable row. Pixels finished by the portable row may thus differ by one from
// equal pixels before them.
inline constexpr auto ARGBUnattenuateRow_Any_SSE2 =
    AnyRow11<ARGBUnattenuateRow_SSE2, ARGBUnattenuateRow, 4, 4, 4>;
// Step 4, then 4 bytes per pixel in each source; the last number is the 4 bytes per pixel of the
// destination.
inline constexpr auto ARGBMultiplyRow_Any_SSE2 =
    AnyRow21<ARGBMultiplyRow_SSE2, ARGBMultiplyRow, 4, 4, 4, 1, 4>;
inline constexpr auto ARGBAddRow_Any_SSE2 = AnyRow21<ARGBAddRow_SSE2, ARGBAddRow, 4, 4, 4, 1, 4>;
inline constexpr auto ARGBSubtractRow_Any_SSE2 =
    AnyRow21<ARGBSubtractRow_SSE2, ARGBSubtractRow, 4, 4, 4, 1, 4>;
// Width counts bytes, not pixels. InterpolateRows stores 16 bytes before it tests the width, so
// the kernel has to be given a nonzero multiple of 16 and the portable row the rest.
inline constexpr auto InterpolateRow_Any_SSE2 =
    AnyInterpolateRow<InterpolateRow_Unaligned_SSE2, InterpolateRow, 16>;
inline constexpr auto InterpolateRow_Any_SSSE3 =
    AnyInterpolateRow<InterpolateRow_Unaligned_SSSE3, InterpolateRow, 16>;

// --- RGB to YUV ----------------------------------------------------------------------------------
inline constexpr auto ARGBToYRow_Any_SSSE3 = AnyLumaRow<ARGBToYRow_Unaligned_SSSE3, 4>;
// The luma wrappers name no portable row, so the end of a row comes from the kernel too: for 20
// pixels, a last step of 16 starts at pixel 4 and rewrites 12 results. A portable tail would put
// white at 235 beside the kernel's 237.
inline constexpr auto BGRAToYRow_Any_SSSE3 = AnyLumaRow<BGRAToYRow_Unaligned_SSSE3, 4>;
inline constexpr auto ABGRToYRow_Any_SSSE3 = AnyLumaRow<ABGRToYRow_Unaligned_SSSE3, 4>;
inline constexpr auto RGBAToYRow_Any_SSSE3 = AnyLumaRow<RGBAToYRow_Unaligned_SSSE3, 4>;
inline constexpr auto ARGBToYJRow_Any_SSSE3 = AnyLumaRow<ARGBToYJRow_Unaligned_SSSE3, 4>;
// Reads two source rows, the second found through the stride, and makes one U and one V for each 2
// x 2 block: 16 pixels across give 8 of each. The 4 is source bytes per pixel.
inline constexpr auto ARGBToUVRow_Any_SSSE3 =
    AnyRowUV<ARGBToUVRow_Unaligned_SSSE3, ARGBToUVRow, 16, 4>;
inline constexpr auto BGRAToUVRow_Any_SSSE3 =
    AnyRowUV<BGRAToUVRow_Unaligned_SSSE3, BGRAToUVRow, 16, 4>;
inline constexpr auto ABGRToUVRow_Any_SSSE3 =
    AnyRowUV<ABGRToUVRow_Unaligned_SSSE3, ABGRToUVRow, 16, 4>;
inline constexpr auto RGBAToUVRow_Any_SSSE3 =
    AnyRowUV<RGBAToUVRow_Unaligned_SSSE3, RGBAToUVRow, 16, 4>;
inline constexpr auto ARGBToUVJRow_Any_SSSE3 =
    AnyRowUV<ARGBToUVJRow_Unaligned_SSSE3, ARGBToUVJRow, 16, 4>;
// The last number is how many pixels share one chroma sample, so a step of 16 writes 8 U and 8 V
// from a single row.
inline constexpr auto ARGBToUV422Row_Any_SSSE3 =
    AnyRow12<ARGBToUV422Row_Unaligned_SSSE3, ARGBToUV422Row, 16, 4, 2>;
// With a divisor of 1 the same step writes 16 U and 16 V.
inline constexpr auto ARGBToUV444Row_Any_SSSE3 =
    AnyRow12<ARGBToUV444Row_Unaligned_SSSE3, ARGBToUV444Row, 16, 4, 1>;

// --- YUV to RGB ----------------------------------------------------------------------------------
inline constexpr auto I444ToARGBRow_Any_SSSE3 =
    AnyRow31<I444ToARGBRow_Unaligned_SSSE3, I444ToARGBRow, 8, 1, 4>;
// Here the 2 is the chroma divisor and the 4 the destination bytes: 8 pixels use 4 U and 4 V. The
// step is a multiple of the divisor, so the tail begins on a whole chroma sample.
inline constexpr auto I422ToARGBRow_Any_SSSE3 =
    AnyRow31<I422ToARGBRow_Unaligned_SSSE3, I422ToARGBRow, 8, 2, 4>;
// One chroma sample covers 4 pixels, so a step of 8 uses 2 U and 2 V.
inline constexpr auto I411ToARGBRow_Any_SSSE3 =
    AnyRow31<I411ToARGBRow_Unaligned_SSSE3, I411ToARGBRow, 8, 4, 4>;
inline constexpr auto I422ToBGRARow_Any_SSSE3 =
    AnyRow31<I422ToBGRARow_Unaligned_SSSE3, I422ToBGRARow, 8, 2, 4>;
inline constexpr auto I422ToABGRRow_Any_SSSE3 =
    AnyRow31<I422ToABGRRow_Unaligned_SSSE3, I422ToABGRRow, 8, 2, 4>;
inline constexpr auto I422ToRGBARow_Any_SSSE3 =
    AnyRow31<I422ToRGBARow_Unaligned_SSSE3, I422ToRGBARow, 8, 2, 4>;
inline constexpr auto I422ToRGB24Row_Any_SSSE3 =
    AnyRow31<I422ToRGB24Row_SSSE3, I422ToRGB24Row, 8, 2, 3>;
inline constexpr auto I422ToRAWRow_Any_SSSE3 = AnyRow31<I422ToRAWRow_SSSE3, I422ToRAWRow, 8, 2, 3>;
// The interleaved chroma row counts as one byte per pixel, since a 2-byte pair covers two pixels.
// After a multiple of 8 pixels the pointer stands at the start of a pair.
inline constexpr auto NV12ToARGBRow_Any_SSSE3 =
    AnyRow21<NV12ToARGBRow_Unaligned_SSSE3, NV12ToARGBRow, 8, 1, 1, 1, 4>;
inline constexpr auto NV21ToARGBRow_Any_SSSE3 =
    AnyRow21<NV21ToARGBRow_Unaligned_SSSE3, NV21ToARGBRow, 8, 1, 1, 1, 4>;
inline constexpr auto YToARGBRow_Any_SSE2 = AnyRow11<YToARGBRow_SSE2, YToARGBRow, 8, 1, 4>;
// Copies the gray value into the three colours unchanged, 10 staying 10, where YToARGBRow expands
// the range and turns 10 into 0.
inline constexpr auto I400ToARGBRow_Any_SSE2 =
    AnyRow11<I400ToARGBRow_Unaligned_SSE2, I400ToARGBRow, 8, 1, 4>;

// Composites: 16-bit formats through an aligned ARGB scratch (so the aligned
// kernels serve), packed 4:2:2 through aligned Y, U, V scratch.
inline constexpr auto I422ToRGB565Row_SSSE3 =
    I422To16Composite<I422ToARGBRow_SSSE3, ARGBToRGB565Row_SSE2>;
// The scratch pixels carry alpha 255, so the alpha bit of each packed pixel comes out set. One
// 8-pixel step of the first kernel feeds two 4-pixel steps of the second.
inline constexpr auto I422ToARGB1555Row_SSSE3 =
    I422To16Composite<I422ToARGBRow_SSSE3, ARGBToARGB1555Row_SSE2>;
inline constexpr auto I422ToARGB4444Row_SSSE3 =
    I422To16Composite<I422ToARGBRow_SSSE3, ARGBToARGB4444Row_SSE2>;
inline constexpr auto NV12ToRGB565Row_SSSE3 = NVTo16Composite<NV12ToARGBRow_SSSE3, ARGBToRGB565Row_SSE2>;
inline constexpr auto NV21ToRGB565Row_SSSE3 = NVTo16Composite<NV21ToARGBRow_SSSE3, ARGBToRGB565Row_SSE2>;
// The chroma extractor comes first and the luma extractor second. They take 16 pixels a step,
// which sets the step of the whole composite, though I422ToARGBRow takes 8.
inline constexpr auto YUY2ToARGBRow_SSSE3 =
    Packed422ToARGBComposite<YUY2ToUV422Row_SSE2, YUY2ToYRow_SSE2, I422ToARGBRow_SSSE3>;
inline constexpr auto YUY2ToARGBRow_Unaligned_SSSE3 =
    Packed422ToARGBComposite<YUY2ToUV422Row_Unaligned_SSE2, YUY2ToYRow_Unaligned_SSE2,
                             I422ToARGBRow_Unaligned_SSSE3>;
inline constexpr auto UYVYToARGBRow_SSSE3 =
    Packed422ToARGBComposite<UYVYToUV422Row_SSE2, UYVYToYRow_SSE2, I422ToARGBRow_SSSE3>;
inline constexpr auto UYVYToARGBRow_Unaligned_SSSE3 =
    Packed422ToARGBComposite<UYVYToUV422Row_Unaligned_SSE2, UYVYToYRow_Unaligned_SSE2,
                             I422ToARGBRow_Unaligned_SSSE3>;
// Wraps the composite defined above, which has to be declared before it can be a template
// argument. The destination is 2 bytes per pixel; the ARGB scratch does not appear in these
// numbers.
inline constexpr auto I422ToRGB565Row_Any_SSSE3 =
    AnyRow31<I422ToRGB565Row_SSSE3, I422ToRGB565Row, 8, 2, 2>;
inline constexpr auto I422ToARGB1555Row_Any_SSSE3 =
    AnyRow31<I422ToARGB1555Row_SSSE3, I422ToARGB1555Row, 8, 2, 2>;
inline constexpr auto I422ToARGB4444Row_Any_SSSE3 =
    AnyRow31<I422ToARGB4444Row_SSSE3, I422ToARGB4444Row, 8, 2, 2>;
inline constexpr auto NV12ToRGB565Row_Any_SSSE3 =
    AnyRow21<NV12ToRGB565Row_SSSE3, NV12ToRGB565Row, 8, 1, 1, 1, 2>;
inline constexpr auto NV21ToRGB565Row_Any_SSSE3 =
    AnyRow21<NV21ToRGB565Row_SSSE3, NV21ToRGB565Row, 8, 1, 1, 1, 2>;
// A tail after a multiple of 16 pixels starts on a whole 4-byte group, as two pixels share one U
// and V.
inline constexpr auto YUY2ToARGBRow_Any_SSSE3 =
    AnyRow11<YUY2ToARGBRow_Unaligned_SSSE3, YUY2ToARGBRow, 16, 2, 4>;
inline constexpr auto UYVYToARGBRow_Any_SSSE3 =
    AnyRow11<UYVYToARGBRow_Unaligned_SSSE3, UYVYToARGBRow, 16, 2, 4>;

// --- Packed and semi-planar YUV -------------------------------------------------------------------
inline constexpr auto SplitUVRow_Any_SSE2 = AnyRow12<SplitUVRow_Unaligned_SSE2, SplitUVRow, 16, 2, 1>;
// Width counts U, V pairs: one byte from each plane, 2 bytes out.
inline constexpr auto MergeUVRow_Any_SSE2 =
    AnyRow21<MergeUVRow_Unaligned_SSE2, MergeUVRow, 16, 1, 1, 1, 2>;
// The overlapping last step may start at an odd pixel, for instance pixel 1 for width 17. That is
// byte 2, still a luma position, because luma sits at every second byte.
inline constexpr auto YUY2ToYRow_Any_SSE2 = AnyLumaRow<YUY2ToYRow_Unaligned_SSE2, 2>;
inline constexpr auto UYVYToYRow_Any_SSE2 = AnyLumaRow<UYVYToYRow_Unaligned_SSE2, 2>;
inline constexpr auto YUY2ToUVRow_Any_SSE2 = AnyRowUV<YUY2ToUVRow_Unaligned_SSE2, YUY2ToUVRow, 16, 2>;
inline constexpr auto UYVYToUVRow_Any_SSE2 = AnyRowUV<UYVYToUVRow_Unaligned_SSE2, UYVYToUVRow, 16, 2>;
// Takes chroma from one row, without the second row and stride that YUY2ToUVRow uses.
inline constexpr auto YUY2ToUV422Row_Any_SSE2 =
    AnyRow12<YUY2ToUV422Row_Unaligned_SSE2, YUY2ToUV422Row, 16, 2, 2>;
inline constexpr auto UYVYToUV422Row_Any_SSE2 =
    AnyRow12<UYVYToUV422Row_Unaligned_SSE2, UYVYToUV422Row, 16, 2, 2>;
inline constexpr auto I422ToYUY2Row_Any_SSE2 = AnyRow31<I422ToYUY2Row_SSE2, I422ToYUY2Row, 16, 2, 2>;
inline constexpr auto I422ToUYVYRow_Any_SSE2 = AnyRow31<I422ToUYVYRow_SSE2, I422ToUYVYRow, 16, 2, 2>;

}  // namespace yuv

#endif  // YUV_ROW_SIMD_ANY_H_
