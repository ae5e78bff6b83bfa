/*
 * Replaces each pair of neighbouring columns or rows by its mean. The overloads for each pixel
 * type forward to two templates, which pass over an empty destination, check its size and only
 * then start the shared pixel loop. The destination is never resized here.
 */
#include "Kernel/common/src/Image/halving.h"

#include "Kernel/common/src/Image/pixelops_internal.h"

namespace {

// Refuses a destination the pass would overrun the source with; the pass
// itself trusts the destination's size.
template <class T>
void checkFit(const eim_PixelImage<T>& srcA, const eim_PixelImage<T>& dstA, int64 widthA, int64 heightA,
              const char* opA) {
  // Width must match exactly, while fewer rows just shorten the pass: halving the width of a 5 x 2
  // source accepts 2 x 1 and 2 x 2, but not 1 x 2 or 2 x 3.
  if (dstA.widthE == widthA && dstA.heightE <= heightA) return;
  const char* name = srcA.classId().name;
  throw ert_RangeError("void %s( const %s& srcA, %s& dstA ): destination %i x %i does not fit source %i x %i", opA,
                       name, name, dstA.widthE, dstA.heightE, srcA.widthE, srcA.heightE);
}

template <class T>
void halveWidth(const eim_PixelImage<T>& srcA, eim_PixelImage<T>& dstA) {
  // Must precede the check, which would refuse a 0 x 3 destination for its width.
  if (dstA.widthE == 0 || dstA.heightE == 0) return;
  checkFit(srcA, dstA, srcA.widthE / 2, srcA.heightE, "eim_halveWidth");
  eim_internal::halveColumns(srcA, dstA, eim_internal::PairMean());
}

template <class T>
void halveHeight(const eim_PixelImage<T>& srcA, eim_PixelImage<T>& dstA) {
  if (dstA.widthE == 0 || dstA.heightE == 0) return;
  // A source one row high gives a limit of 0, so any destination with pixels is refused.
  checkFit(srcA, dstA, srcA.widthE, srcA.heightE / 2, "eim_halveHeight");
  eim_internal::halveRows(srcA, dstA, eim_internal::PairMean());
}

}  // namespace

// T is deduced from the eim_PixelImage base of both arguments.
void eim_halveWidth(const eim_ByteImage& srcA, eim_ByteImage& dstA) { halveWidth(srcA, dstA); }
void eim_halveHeight(const eim_ByteImage& srcA, eim_ByteImage& dstA) { halveHeight(srcA, dstA); }
void eim_halveWidth(const eim_ShortImage& srcA, eim_ShortImage& dstA) { halveWidth(srcA, dstA); }
void eim_halveHeight(const eim_ShortImage& srcA, eim_ShortImage& dstA) { halveHeight(srcA, dstA); }
void eim_halveWidth(const eim_FloatImage& srcA, eim_FloatImage& dstA) { halveWidth(srcA, dstA); }
void eim_halveHeight(const eim_FloatImage& srcA, eim_FloatImage& dstA) { halveHeight(srcA, dstA); }
void eim_halveWidth(const eim_RGBByteImage& srcA, eim_RGBByteImage& dstA) { halveWidth(srcA, dstA); }
void eim_halveHeight(const eim_RGBByteImage& srcA, eim_RGBByteImage& dstA) { halveHeight(srcA, dstA); }
