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

// Conversions to packed pixels.
YUV_TIER_SLOT(UYVYToARGBRow, SSSE3);
YUV_TIER_SLOT(YUY2ToARGBRow, SSSE3);
YUV_TIER_SLOT(NV12ToARGBRow, SSSE3);
YUV_TIER_SLOT(NV21ToARGBRow, SSSE3);
YUV_TIER_SLOT(I444ToARGBRow, SSSE3);
YUV_TIER_SLOT(I422ToARGBRow, SSSE3);
YUV_TIER_SLOT(I411ToARGBRow, SSSE3);
YUV_TIER_SLOT(I422ToBGRARow, SSSE3);
YUV_TIER_SLOT(I422ToABGRRow, SSSE3);
YUV_TIER_SLOT(I422ToRGBARow, SSSE3);
YUV_TIER_SLOT(I422ToRGB24Row, SSSE3);
YUV_TIER_SLOT(I422ToRAWRow, SSSE3);
YUV_TIER_SLOT(I422ToRGB565Row, SSSE3);
YUV_TIER_SLOT(I422ToARGB1555Row, SSSE3);
YUV_TIER_SLOT(I422ToARGB4444Row, SSSE3);
YUV_TIER_SLOT(I400ToARGBRow, SSE2);
YUV_TIER_SLOT(YToARGBRow, SSE2);
YUV_TIER_SLOT(RGB565ToARGBRow, SSE2);
YUV_TIER_SLOT(ARGB1555ToARGBRow, SSE2);
YUV_TIER_SLOT(ARGB4444ToARGBRow, SSE2);
YUV_TIER_SLOT(RGB24ToARGBRow, SSSE3);
YUV_TIER_SLOT(RAWToARGBRow, SSSE3);
YUV_TIER_SLOT(NV12ToRGB565Row, SSSE3);
YUV_TIER_SLOT(NV21ToRGB565Row, SSSE3);

// Conversions from packed pixels.
YUV_TIER_SLOT(ARGBToYRow, SSSE3);
YUV_TIER_SLOT(ARGBToYJRow, SSSE3);
YUV_TIER_SLOT(BGRAToYRow, SSSE3);
YUV_TIER_SLOT(ABGRToYRow, SSSE3);
YUV_TIER_SLOT(RGBAToYRow, SSSE3);
YUV_TIER_SLOT(ARGBToUVRow, SSSE3);
YUV_TIER_SLOT(ARGBToUVJRow, SSSE3);
YUV_TIER_SLOT(BGRAToUVRow, SSSE3);
YUV_TIER_SLOT(ABGRToUVRow, SSSE3);
YUV_TIER_SLOT(RGBAToUVRow, SSSE3);
YUV_TIER_SLOT(ARGBToUV422Row, SSSE3);
YUV_TIER_SLOT(ARGBToUV444Row, SSSE3);
YUV_TIER_SLOT(MergeUVRow, SSE2);
YUV_TIER_SLOT(SplitUVRow, SSE2);
YUV_TIER_SLOT(I422ToYUY2Row, SSE2);
YUV_TIER_SLOT(I422ToUYVYRow, SSE2);
YUV_TIER_SLOT(ARGBToRGB565Row, SSE2);
YUV_TIER_SLOT(ARGBToARGB1555Row, SSE2);
YUV_TIER_SLOT(ARGBToARGB4444Row, SSE2);
YUV_TIER_SLOT(ARGBToRGB24Row, SSSE3);
YUV_TIER_SLOT(ARGBToRAWRow, SSSE3);
YUV_TIER_SLOT(UYVYToUV422Row, SSE2);
YUV_TIER_SLOT(UYVYToYRow, SSE2);
YUV_TIER_SLOT(UYVYToUVRow, SSE2);
YUV_TIER_SLOT(YUY2ToUV422Row, SSE2);
YUV_TIER_SLOT(YUY2ToYRow, SSE2);
YUV_TIER_SLOT(YUY2ToUVRow, SSE2);

// Copies, shuffles, mirrors and fills. CopyRow has three single kernels:
// X86 (string move of words), SSE2 (aligned) and ERMS (byte string move).
YUV_TIER_SLOT(CopyRow, X86);
YUV_TIER_SLOT(CopyRow, SSE2);
YUV_TIER_SLOT(CopyRow, ERMS);
YUV_TIER_SLOT(SetRow, X86);
YUV_TIER_SLOT(ARGBSetRows, X86);
YUV_TIER_SLOT(ARGBShuffleRow, SSE2);
YUV_TIER_SLOT(ARGBShuffleRow, SSSE3);
YUV_TIER_SLOT(MirrorRow, SSE2);
YUV_TIER_SLOT(MirrorRow, SSSE3);
YUV_TIER_SLOT(ARGBMirrorRow, SSSE3);
YUV_TIER_SLOT(ARGBCopyAlphaRow, SSE2);
YUV_TIER_SLOT(ARGBCopyYToAlphaRow, SSE2);

// Colour and alpha operations.
YUV_TIER_SLOT(ARGBAttenuateRow, SSE2);
YUV_TIER_SLOT(ARGBAttenuateRow, SSSE3);
YUV_TIER_SLOT(ARGBUnattenuateRow, SSE2);
YUV_TIER_SLOT(ARGBGrayRow, SSSE3);
YUV_TIER_SLOT(ARGBSepiaRow, SSSE3);
YUV_TIER_SLOT(ARGBColorMatrixRow, SSSE3);
YUV_TIER_SLOT(ARGBColorTableRow, X86);
YUV_TIER_SLOT(RGBColorTableRow, X86);
YUV_TIER_SLOT(ARGBQuantizeRow, SSE2);
YUV_TIER_SLOT(ARGBShadeRow, SSE2);
YUV_TIER_SLOT(ARGBLumaColorTableRow, SSSE3);
YUV_TIER_SLOT(ARGBPolynomialRow, SSE2);

// Blending and two-image arithmetic.
YUV_TIER_SLOT(ARGBBlendRow, SSE2);
YUV_TIER_SLOT(ARGBBlendRow, SSSE3);
YUV_TIER_SLOT(InterpolateRow, SSE2);
YUV_TIER_SLOT(InterpolateRow, SSSE3);
YUV_TIER_SLOT(ARGBAddRow, SSE2);
YUV_TIER_SLOT(ARGBSubtractRow, SSE2);
YUV_TIER_SLOT(ARGBMultiplyRow, SSE2);

// Box blur and Sobel.
YUV_TIER_SLOT(ComputeCumulativeSumRow, SSE2);
YUV_TIER_SLOT(CumulativeSumToAverageRow, SSE2);
YUV_TIER_SLOT(ARGBToBayerGGRow, SSE2);
YUV_TIER_SLOT(ARGBToBayerRow, SSSE3);
YUV_TIER_SLOT(SobelXRow, SSE2);
YUV_TIER_SLOT(SobelYRow, SSE2);
YUV_TIER_SLOT(SobelRow, SSE2);
YUV_TIER_SLOT(SobelToPlaneRow, SSE2);
YUV_TIER_SLOT(SobelXYRow, SSE2);

#undef YUV_TIER_SLOT

}  // namespace yuv

#endif  // YUV_ROW_DISPATCH_H_
