// How a whole-image function picks its row kernel: the vector tiers of every
// row operation (slots left empty until that tier's kernels are built) and the
// four choice patterns. A function starts from its portable row and lets each
// instruction set, SSE2 then SSSE3, replace it; an empty slot never replaces
// anything, so no choice can reach a kernel that does not exist. The choice
// is made anew on every call (RestrictCpuFlags takes effect at once).
#ifndef YUV_ROW_DISPATCH_H_
#define YUV_ROW_DISPATCH_H_

#include <cstdint>

#include "yuv/cpu_id.h"
#include "yuv/row.h"
#include "yuv/row_simd_any.h"

namespace yuv {

// The vector forms of one row operation for one instruction set. Which field a
// pattern reads: A uses all three; B takes `any` and `aligned`; C takes `any`
// and `unaligned`; D takes `aligned` alone (also for single kernels that need
// no alignment: the caller then passes aligned = true).
template <typename Fn>
struct VectorTiers {
  Fn any = nullptr;        // any-width wrapper (row_any.h)
  Fn unaligned = nullptr;  // whole steps, any alignment
  Fn aligned = nullptr;    // whole steps, 16-byte aligned rows
};

enum class Pattern {
  kA,  // wrapper; unaligned kernel at whole steps; aligned kernel if aligned
  kB,  // only when aligned: wrapper, and the kernel at whole steps
  kC,  // no alignment test: wrapper, and the kernel at whole steps
  kD,  // the kernel only at whole steps and when aligned
};

inline uintptr_t AsBits(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline uintptr_t AsBits(int v) { return static_cast<uintptr_t>(v); }
inline uintptr_t AsBits(long v) { return static_cast<uintptr_t>(v); }

// True when every pointer and stride given is a multiple of 16.
template <typename... T>
inline bool Aligned16(T... values) {
  uintptr_t bits = 0;
  ((bits |= AsBits(values)), ...);
  return (bits & 15) == 0;
}

// Replaces *row by the tier that the pattern allows for this flag, step,
// width and alignment; keeps *row when the flag is off or no tier fits.
template <typename Fn>
inline void ChooseRow(Fn* row, Pattern pattern, int flag, int step, int width,
                      bool aligned, const VectorTiers<Fn>& tiers) {
  // Vector kernels always perform at least one step: an empty row must stay
  // with the portable kernel, which writes nothing.
  if (width <= 0 || !TestCpuFlag(flag)) return;
  const bool whole = width % step == 0;
  auto take = [row](Fn f) {
    if (f) *row = f;
  };
  switch (pattern) {
    case Pattern::kA:
      if (width < step) return;
      take(tiers.any);
      if (!whole) return;
      take(tiers.unaligned);
      if (aligned) take(tiers.aligned);
      return;
    case Pattern::kB:
      if (width < step || !aligned) return;
      take(tiers.any);
      if (whole) take(tiers.aligned);
      return;
    case Pattern::kC:
      if (width < step) return;
      take(tiers.any);
      if (whole) take(tiers.unaligned);
      return;
    case Pattern::kD:
      if (whole && aligned) take(tiers.aligned);
      return;
  }
}

// Vector tier slots, one per operation and instruction set, named after the
// portable row. They fill in as the SSE2/SSSE3 kernels land.
#define YUV_TIER_SLOT(Row, Isa) \
  inline constexpr VectorTiers<decltype(&Row)> k##Row##_##Isa {}
#define YUV_TIER_FILL(Row, Isa, Any, Unaligned, Aligned) \
  inline constexpr VectorTiers<decltype(&Row)> k##Row##_##Isa{Any, Unaligned, Aligned}

// Conversions to packed pixels.
YUV_TIER_FILL(UYVYToARGBRow, SSSE3, UYVYToARGBRow_Any_SSSE3, UYVYToARGBRow_Unaligned_SSSE3, UYVYToARGBRow_SSSE3);
YUV_TIER_FILL(YUY2ToARGBRow, SSSE3, YUY2ToARGBRow_Any_SSSE3, YUY2ToARGBRow_Unaligned_SSSE3, YUY2ToARGBRow_SSSE3);
YUV_TIER_FILL(NV12ToARGBRow, SSSE3, NV12ToARGBRow_Any_SSSE3, NV12ToARGBRow_Unaligned_SSSE3, NV12ToARGBRow_SSSE3);
YUV_TIER_FILL(NV21ToARGBRow, SSSE3, NV21ToARGBRow_Any_SSSE3, NV21ToARGBRow_Unaligned_SSSE3, NV21ToARGBRow_SSSE3);
YUV_TIER_FILL(I444ToARGBRow, SSSE3, I444ToARGBRow_Any_SSSE3, I444ToARGBRow_Unaligned_SSSE3, I444ToARGBRow_SSSE3);
YUV_TIER_FILL(I422ToARGBRow, SSSE3, I422ToARGBRow_Any_SSSE3, I422ToARGBRow_Unaligned_SSSE3, I422ToARGBRow_SSSE3);
YUV_TIER_FILL(I411ToARGBRow, SSSE3, I411ToARGBRow_Any_SSSE3, I411ToARGBRow_Unaligned_SSSE3, I411ToARGBRow_SSSE3);
YUV_TIER_FILL(I422ToBGRARow, SSSE3, I422ToBGRARow_Any_SSSE3, I422ToBGRARow_Unaligned_SSSE3, I422ToBGRARow_SSSE3);
YUV_TIER_FILL(I422ToABGRRow, SSSE3, I422ToABGRRow_Any_SSSE3, I422ToABGRRow_Unaligned_SSSE3, I422ToABGRRow_SSSE3);
YUV_TIER_FILL(I422ToRGBARow, SSSE3, I422ToRGBARow_Any_SSSE3, I422ToRGBARow_Unaligned_SSSE3, I422ToRGBARow_SSSE3);
YUV_TIER_FILL(I422ToRGB24Row, SSSE3, I422ToRGB24Row_Any_SSSE3, I422ToRGB24Row_SSSE3, I422ToRGB24Row_SSSE3);
YUV_TIER_FILL(I422ToRAWRow, SSSE3, I422ToRAWRow_Any_SSSE3, I422ToRAWRow_SSSE3, I422ToRAWRow_SSSE3);
YUV_TIER_FILL(I422ToRGB565Row, SSSE3, I422ToRGB565Row_Any_SSSE3, I422ToRGB565Row_SSSE3, I422ToRGB565Row_SSSE3);
YUV_TIER_FILL(I422ToARGB1555Row, SSSE3, I422ToARGB1555Row_Any_SSSE3, I422ToARGB1555Row_SSSE3, I422ToARGB1555Row_SSSE3);
YUV_TIER_FILL(I422ToARGB4444Row, SSSE3, I422ToARGB4444Row_Any_SSSE3, I422ToARGB4444Row_SSSE3, I422ToARGB4444Row_SSSE3);
YUV_TIER_FILL(I400ToARGBRow, SSE2, I400ToARGBRow_Any_SSE2, I400ToARGBRow_Unaligned_SSE2, I400ToARGBRow_SSE2);
YUV_TIER_FILL(YToARGBRow, SSE2, YToARGBRow_Any_SSE2, nullptr, YToARGBRow_SSE2);
YUV_TIER_FILL(RGB565ToARGBRow, SSE2, RGB565ToARGBRow_Any_SSE2, nullptr, RGB565ToARGBRow_SSE2);
YUV_TIER_FILL(ARGB1555ToARGBRow, SSE2, ARGB1555ToARGBRow_Any_SSE2, nullptr, ARGB1555ToARGBRow_SSE2);
YUV_TIER_FILL(ARGB4444ToARGBRow, SSE2, ARGB4444ToARGBRow_Any_SSE2, nullptr, ARGB4444ToARGBRow_SSE2);
YUV_TIER_FILL(RGB24ToARGBRow, SSSE3, RGB24ToARGBRow_Any_SSSE3, nullptr, RGB24ToARGBRow_SSSE3);
YUV_TIER_FILL(RAWToARGBRow, SSSE3, RAWToARGBRow_Any_SSSE3, nullptr, RAWToARGBRow_SSSE3);
YUV_TIER_FILL(NV12ToRGB565Row, SSSE3, NV12ToRGB565Row_Any_SSSE3, NV12ToRGB565Row_SSSE3, NV12ToRGB565Row_SSSE3);
YUV_TIER_FILL(NV21ToRGB565Row, SSSE3, NV21ToRGB565Row_Any_SSSE3, NV21ToRGB565Row_SSSE3, NV21ToRGB565Row_SSSE3);

// Conversions from packed pixels.
YUV_TIER_FILL(ARGBToYRow, SSSE3, ARGBToYRow_Any_SSSE3, ARGBToYRow_Unaligned_SSSE3, ARGBToYRow_SSSE3);
YUV_TIER_FILL(ARGBToYJRow, SSSE3, ARGBToYJRow_Any_SSSE3, ARGBToYJRow_Unaligned_SSSE3, ARGBToYJRow_SSSE3);
YUV_TIER_FILL(BGRAToYRow, SSSE3, BGRAToYRow_Any_SSSE3, BGRAToYRow_Unaligned_SSSE3, BGRAToYRow_SSSE3);
YUV_TIER_FILL(ABGRToYRow, SSSE3, ABGRToYRow_Any_SSSE3, ABGRToYRow_Unaligned_SSSE3, ABGRToYRow_SSSE3);
YUV_TIER_FILL(RGBAToYRow, SSSE3, RGBAToYRow_Any_SSSE3, RGBAToYRow_Unaligned_SSSE3, RGBAToYRow_SSSE3);
YUV_TIER_FILL(ARGBToUVRow, SSSE3, ARGBToUVRow_Any_SSSE3, ARGBToUVRow_Unaligned_SSSE3, ARGBToUVRow_SSSE3);
YUV_TIER_FILL(ARGBToUVJRow, SSSE3, ARGBToUVJRow_Any_SSSE3, ARGBToUVJRow_Unaligned_SSSE3, ARGBToUVJRow_SSSE3);
YUV_TIER_FILL(BGRAToUVRow, SSSE3, BGRAToUVRow_Any_SSSE3, BGRAToUVRow_Unaligned_SSSE3, BGRAToUVRow_SSSE3);
YUV_TIER_FILL(ABGRToUVRow, SSSE3, ABGRToUVRow_Any_SSSE3, ABGRToUVRow_Unaligned_SSSE3, ABGRToUVRow_SSSE3);
YUV_TIER_FILL(RGBAToUVRow, SSSE3, RGBAToUVRow_Any_SSSE3, RGBAToUVRow_Unaligned_SSSE3, RGBAToUVRow_SSSE3);
YUV_TIER_FILL(ARGBToUV422Row, SSSE3, ARGBToUV422Row_Any_SSSE3, ARGBToUV422Row_Unaligned_SSSE3, ARGBToUV422Row_SSSE3);
YUV_TIER_FILL(ARGBToUV444Row, SSSE3, ARGBToUV444Row_Any_SSSE3, ARGBToUV444Row_Unaligned_SSSE3, ARGBToUV444Row_SSSE3);
YUV_TIER_FILL(MergeUVRow, SSE2, MergeUVRow_Any_SSE2, MergeUVRow_Unaligned_SSE2, MergeUVRow_SSE2);
YUV_TIER_FILL(SplitUVRow, SSE2, SplitUVRow_Any_SSE2, SplitUVRow_Unaligned_SSE2, SplitUVRow_SSE2);
YUV_TIER_FILL(I422ToYUY2Row, SSE2, I422ToYUY2Row_Any_SSE2, I422ToYUY2Row_SSE2, I422ToYUY2Row_SSE2);
YUV_TIER_FILL(I422ToUYVYRow, SSE2, I422ToUYVYRow_Any_SSE2, I422ToUYVYRow_SSE2, I422ToUYVYRow_SSE2);
YUV_TIER_FILL(ARGBToRGB565Row, SSE2, ARGBToRGB565Row_Any_SSE2, nullptr, ARGBToRGB565Row_SSE2);
YUV_TIER_FILL(ARGBToARGB1555Row, SSE2, ARGBToARGB1555Row_Any_SSE2, nullptr, ARGBToARGB1555Row_SSE2);
YUV_TIER_FILL(ARGBToARGB4444Row, SSE2, ARGBToARGB4444Row_Any_SSE2, nullptr, ARGBToARGB4444Row_SSE2);
YUV_TIER_FILL(ARGBToRGB24Row, SSSE3, ARGBToRGB24Row_Any_SSSE3, ARGBToRGB24Row_SSSE3, ARGBToRGB24Row_SSSE3);
YUV_TIER_FILL(ARGBToRAWRow, SSSE3, ARGBToRAWRow_Any_SSSE3, ARGBToRAWRow_SSSE3, ARGBToRAWRow_SSSE3);
YUV_TIER_FILL(UYVYToUV422Row, SSE2, UYVYToUV422Row_Any_SSE2, UYVYToUV422Row_Unaligned_SSE2, UYVYToUV422Row_SSE2);
YUV_TIER_FILL(UYVYToYRow, SSE2, UYVYToYRow_Any_SSE2, UYVYToYRow_Unaligned_SSE2, UYVYToYRow_SSE2);
YUV_TIER_FILL(UYVYToUVRow, SSE2, UYVYToUVRow_Any_SSE2, UYVYToUVRow_Unaligned_SSE2, UYVYToUVRow_SSE2);
YUV_TIER_FILL(YUY2ToUV422Row, SSE2, YUY2ToUV422Row_Any_SSE2, YUY2ToUV422Row_Unaligned_SSE2, YUY2ToUV422Row_SSE2);
YUV_TIER_FILL(YUY2ToYRow, SSE2, YUY2ToYRow_Any_SSE2, YUY2ToYRow_Unaligned_SSE2, YUY2ToYRow_SSE2);
YUV_TIER_FILL(YUY2ToUVRow, SSE2, YUY2ToUVRow_Any_SSE2, YUY2ToUVRow_Unaligned_SSE2, YUY2ToUVRow_SSE2);

// Copies, shuffles, mirrors and fills. CopyRow has three single kernels:
// X86 (string move of words), SSE2 (aligned) and ERMS (byte string move).
YUV_TIER_FILL(CopyRow, X86, nullptr, CopyRow_X86, CopyRow_X86);
YUV_TIER_FILL(CopyRow, SSE2, nullptr, nullptr, CopyRow_SSE2);
YUV_TIER_FILL(CopyRow, ERMS, nullptr, CopyRow_ERMS, CopyRow_ERMS);
YUV_TIER_FILL(SetRow, X86, nullptr, SetRow_X86, SetRow_X86);
YUV_TIER_FILL(ARGBSetRows, X86, nullptr, ARGBSetRows_X86, ARGBSetRows_X86);
YUV_TIER_FILL(ARGBShuffleRow, SSE2, ARGBShuffleRow_Any_SSE2, ARGBShuffleRow_SSE2, ARGBShuffleRow_SSE2);
YUV_TIER_FILL(ARGBShuffleRow, SSSE3, ARGBShuffleRow_Any_SSSE3, ARGBShuffleRow_Unaligned_SSSE3, ARGBShuffleRow_SSSE3);
YUV_TIER_FILL(MirrorRow, SSE2, nullptr, MirrorRow_SSE2, MirrorRow_SSE2);
YUV_TIER_FILL(MirrorRow, SSSE3, nullptr, nullptr, MirrorRow_SSSE3);
YUV_TIER_FILL(ARGBMirrorRow, SSSE3, nullptr, nullptr, ARGBMirrorRow_SSSE3);
YUV_TIER_FILL(MirrorUVRow, SSSE3, nullptr, nullptr, MirrorUVRow_SSSE3);
YUV_TIER_FILL(ARGBCopyAlphaRow, SSE2, nullptr, nullptr, ARGBCopyAlphaRow_SSE2);
YUV_TIER_FILL(ARGBCopyYToAlphaRow, SSE2, nullptr, nullptr, ARGBCopyYToAlphaRow_SSE2);

// Colour and alpha operations.
YUV_TIER_FILL(ARGBAttenuateRow, SSE2, ARGBAttenuateRow_Any_SSE2, nullptr, ARGBAttenuateRow_SSE2);
YUV_TIER_FILL(ARGBAttenuateRow, SSSE3, ARGBAttenuateRow_Any_SSSE3, ARGBAttenuateRow_SSSE3, ARGBAttenuateRow_SSSE3);
YUV_TIER_FILL(ARGBUnattenuateRow, SSE2, ARGBUnattenuateRow_Any_SSE2, ARGBUnattenuateRow_SSE2, ARGBUnattenuateRow_SSE2);
YUV_TIER_FILL(ARGBGrayRow, SSSE3, nullptr, nullptr, ARGBGrayRow_SSSE3);
YUV_TIER_FILL(ARGBSepiaRow, SSSE3, nullptr, nullptr, ARGBSepiaRow_SSSE3);
YUV_TIER_FILL(ARGBColorMatrixRow, SSSE3, nullptr, nullptr, ARGBColorMatrixRow_SSSE3);
YUV_TIER_FILL(ARGBColorTableRow, X86, nullptr, ARGBColorTableRow_X86, ARGBColorTableRow_X86);
YUV_TIER_FILL(RGBColorTableRow, X86, nullptr, RGBColorTableRow_X86, RGBColorTableRow_X86);
YUV_TIER_FILL(ARGBQuantizeRow, SSE2, nullptr, nullptr, ARGBQuantizeRow_SSE2);
YUV_TIER_FILL(ARGBShadeRow, SSE2, nullptr, nullptr, ARGBShadeRow_SSE2);
YUV_TIER_FILL(ARGBLumaColorTableRow, SSSE3, nullptr, ARGBLumaColorTableRow_SSSE3, ARGBLumaColorTableRow_SSSE3);
YUV_TIER_FILL(ARGBPolynomialRow, SSE2, nullptr, ARGBPolynomialRow_SSE2, ARGBPolynomialRow_SSE2);

// Blending and two-image arithmetic.
YUV_TIER_FILL(ARGBBlendRow, SSE2, nullptr, ARGBBlendRow_SSE2, ARGBBlendRow_SSE2);
YUV_TIER_FILL(ARGBBlendRow, SSSE3, nullptr, ARGBBlendRow_SSSE3, ARGBBlendRow_SSSE3);
YUV_TIER_FILL(InterpolateRow, SSE2, InterpolateRow_Any_SSE2, InterpolateRow_Unaligned_SSE2, InterpolateRow_SSE2);
YUV_TIER_FILL(InterpolateRow, SSSE3, InterpolateRow_Any_SSSE3, InterpolateRow_Unaligned_SSSE3, InterpolateRow_SSSE3);
YUV_TIER_FILL(ARGBAddRow, SSE2, ARGBAddRow_Any_SSE2, ARGBAddRow_SSE2, ARGBAddRow_SSE2);
YUV_TIER_FILL(ARGBSubtractRow, SSE2, ARGBSubtractRow_Any_SSE2, ARGBSubtractRow_SSE2, ARGBSubtractRow_SSE2);
YUV_TIER_FILL(ARGBMultiplyRow, SSE2, ARGBMultiplyRow_Any_SSE2, ARGBMultiplyRow_SSE2, ARGBMultiplyRow_SSE2);

// Box blur and Sobel.
YUV_TIER_FILL(ComputeCumulativeSumRow, SSE2, nullptr, ComputeCumulativeSumRow_SSE2, ComputeCumulativeSumRow_SSE2);
YUV_TIER_FILL(CumulativeSumToAverageRow, SSE2, nullptr, CumulativeSumToAverageRow_SSE2, CumulativeSumToAverageRow_SSE2);
YUV_TIER_FILL(ARGBToBayerGGRow, SSE2, ARGBToBayerGGRow_Any_SSE2, nullptr, ARGBToBayerGGRow_SSE2);
YUV_TIER_FILL(ARGBToBayerRow, SSSE3, ARGBToBayerRow_Any_SSSE3, nullptr, ARGBToBayerRow_SSSE3);
YUV_TIER_FILL(SobelXRow, SSE2, nullptr, SobelXRow_SSE2, SobelXRow_SSE2);
YUV_TIER_FILL(SobelYRow, SSE2, nullptr, SobelYRow_SSE2, SobelYRow_SSE2);
YUV_TIER_FILL(SobelRow, SSE2, nullptr, nullptr, SobelRow_SSE2);
YUV_TIER_FILL(SobelToPlaneRow, SSE2, nullptr, nullptr, SobelToPlaneRow_SSE2);
YUV_TIER_FILL(SobelXYRow, SSE2, nullptr, nullptr, SobelXYRow_SSE2);

#undef YUV_TIER_SLOT
#undef YUV_TIER_FILL

}  // namespace yuv

#endif  // YUV_ROW_DISPATCH_H_
