// Pixel kernels shared by the pixel images: the clipped paste with edge
// repetition, the halving passes (also run alone by halving.h), the rescale
// (halving passes, then bilinear steps), the periodic rotation, the
// edge-clamped warp sample and the plain stream form of the short, int and
// float images. Each image class supplies what differs
// (checks, messages, means, blends, value conversions) as small functors, so
// every class runs one loop per operation. All index arithmetic that could
// exceed int32 is done in 64 bits; nothing reads outside a source image.
#ifndef KERNEL_COMMON_SRC_IMAGE_PIXELOPS_INTERNAL_H_
#define KERNEL_COMMON_SRC_IMAGE_PIXELOPS_INTERNAL_H_

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <type_traits>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelimage.h"
#include "Kernel/common/src/Image/preimage.h"
#include "Kernel/common/src/Image/rescalerows.h"

namespace eim_internal {

// The paste placement test of the short, int and float images: true when
// the section's columns (or rows) all lie on one side outside [0, extent].
inline bool sharesNothing(int32 posA, int64 spanA, int32 extentA) {
  int64 last = posA + spanA - 1;
  return (last < 0 && posA < 0) || (posA > extentA && last > extentA);
}

// The paste placement test of the complex and UV images: true when the
// section's first and last column (or row) both lie before 0 or both at or
// beyond the extent.
inline bool outsideExtent(int64 posA, int64 spanA, int64 extentA) {
  int64 last = posA + spanA - 1;
  return (posA < 0 && last < 0) || (posA >= extentA && last >= extentA);
}

// Writes the window of this image that sectionA, placed with its corner at
// (xA, yA), covers; every source position is clamped into srcA, so a section
// reaching beyond srcA repeats its edge pixels. srcA must hold pixels.
template <class D, class S, class Conv>
void pasteWindow(eim_PixelStore<D>& dstA, const eim_PixelStore<S>& srcA, int32 xA, int32 yA,
                 const ets_IntRect& sectionA, Conv convA) {
  if constexpr (std::is_same_v<D, S>) {
    // A source that views this image's block is pasted from a copy: a
    // window moved right or down overwrote source pixels still to be read.
    if (dstA.holdsPartOf(srcA)) {
      eim_PixelStore<S> aside;
      aside.ert_TmplArr<S>::size(srcA.sizeE);
      std::copy(srcA.data, srcA.data + srcA.sizeE, aside.data);
      aside.widthE = srcA.widthE;
      aside.heightE = srcA.heightE;
      pasteWindow(dstA, aside, xA, yA, sectionA, convA);
      return;
    }
  }
  int64 sw = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  int64 sh = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  int64 x0 = std::max<int64>(xA, 0), x1 = std::min<int64>(xA + sw, dstA.widthE);
  int64 y0 = std::max<int64>(yA, 0), y1 = std::min<int64>(yA + sh, dstA.heightE);
  int64 lastX = srcA.widthE - 1, lastY = srcA.heightE - 1;
  if (x0 >= x1) return;
  // Each row is three runs: left of the source (its first column repeated),
  // inside it (a straight copy), right of it (its last column repeated).
  int64 shift = sectionA.vecMin.x - static_cast<int64>(xA);  // source column of destination column x: x + shift
  int64 insideBegin = std::clamp<int64>(-shift, x0, x1);
  int64 insideEnd = std::clamp<int64>(lastX - shift + 1, insideBegin, x1);
  for (int64 y = y0; y < y1; ++y) {
    int64 sy = std::clamp<int64>(sectionA.vecMin.y + y - yA, 0, lastY);
    const S* src = srcA.row(static_cast<int32>(sy));
    D* dst = dstA.row(static_cast<int32>(y));
    if (x0 < insideBegin) std::fill(dst + x0, dst + insideBegin, convA(src[0]));
    const S* from = src + (insideBegin + shift);
    for (int64 x = insideBegin; x < insideEnd; ++x) dst[x] = convA(*from++);
    if (insideEnd < x1) std::fill(dst + insideEnd, dst + x1, convA(src[lastX]));
  }
}

inline bool isConvType(ebs_CmplConvType typeA) { return typeA >= ebs_CMPL_REAL && typeA <= ebs_CMPL_ABS; }

// min and max of one real value of complex or polar pixels: an empty image
// or an unknown selector warns and gives 0. A value replaces the best so far
// unless the best already beats it (so a NaN is taken and replaced by the
// next value, as the stored statistics expect).
template <class T, class Beats>
float componentExtreme(const eim_PixelStore<T>& imageA, ebs_CmplConvType typeA, const char* nameA, Beats beatsA) {
  if (imageA.size() == 0) {
    ert_warning("%s: image is empty", nameA);
    return 0;
  }
  if (!isConvType(typeA)) {
    ert_warning("%s: float conversion type unknown", nameA);
    return 0;
  }
  float best = eim_component(imageA.data[0], typeA);
  for (int32 i = 0; i < imageA.size(); ++i) {
    float v = eim_component(imageA.data[i], typeA);
    if (!beatsA(best, v)) best = v;
  }
  return best;
}

// range of one real value over an image with pixels; an unknown selector
// warns and leaves minA and maxA. Written as "take v unless already beyond
// it", so a NaN is taken and replaced by the next value.
template <class T>
void componentRange(const eim_PixelStore<T>& imageA, ebs_CmplConvType typeA, float& minA, float& maxA) {
  if (!isConvType(typeA)) {
    ert_warning("range: float conversion type unknown");
    return;
  }
  minA = maxA = eim_component(imageA.data[0], typeA);
  for (int32 i = 0; i < imageA.size(); ++i) {
    float v = eim_component(imageA.data[i], typeA);
    if (!(minA < v)) minA = v;
    if (!(maxA > v)) maxA = v;
  }
}

template <class... Ps>
struct PixelTypes {};

// The arithmetic frame of the pixel images: width, then height (ert_RangeError
// "sizes do not fit"), then the operand's type among Ps (ert_Error "attempt to
// add/subtract/multiply with an unknown type"); every pixel becomes
// opA( this pixel, operand pixel ). A binary operator passes resultA, which
// is sized before the type check; compound operators write this image.
template <class T, class... Ps, class Op>
void combinePixels(PixelTypes<Ps...>, const eim_PixelImage<T>& selfA, std::type_identity_t<T>* inPlaceA,
                   std::type_identity_t<eim_PixelImage<T>>* resultA,
                   const eim_Image& imageA, char operatorA, Op opA) {
  const char* name = selfA.classId().name;
  char sig[256];
  if (resultA == nullptr) {
    snprintf(sig, sizeof(sig), "eim_Image& %s::operator%c=( const eim_Image& imageA )", name, operatorA);
  } else {
    snprintf(sig, sizeof(sig), "%s %s::operator%c( const eim_Image& imageA ) const", name, name, operatorA);
  }
  if (selfA.width() != imageA.width() || selfA.height() != imageA.height()) {
    throw ert_RangeError("%s: sizes do not fit", sig);
  }
  T* out = inPlaceA;
  if (resultA != nullptr) {
    resultA->size(selfA.width(), selfA.height());
    out = resultA->data;
  }
  const T* own = selfA.data;
  int32 n = selfA.size();
  bool known = eim_withPixels<Ps...>(imageA, [&](const auto& storeA) {
    for (int32 i = 0; i < n; ++i) out[i] = opA(own[i], storeA.data[i]);
  });
  if (!known) {
    const char* what = operatorA == '+'   ? "attempt to add an unknown type"
                       : operatorA == '-' ? "attempt to subtract an unknown type"
                                          : "attempt to multiply with an unknown type";
    throw ert_Error("%s: %s", sig, what);
  }
}

// The halving mean of the byte, short, float and colour images: integer
// pairs are summed in int32 (never wrapping) and rounded up at .5, floats
// averaged in single precision.
struct PairMean {
  uint8 operator()(uint8 aA, uint8 bA) const { return static_cast<uint8>((aA + bA + 1) >> 1); }
  int16 operator()(int16 aA, int16 bA) const { return static_cast<int16>((static_cast<int32>(aA) + bA + 1) >> 1); }
  float operator()(float aA, float bA) const { return (aA + bA) * 0.5f; }
  // Colour pixels: each channel on its own, as the byte mean.
  ebs_RGB operator()(const ebs_RGB& aA, const ebs_RGB& bA) const {
    return ebs_RGB((*this)(aA.r, bA.r), (*this)(aA.g, bA.g), (*this)(aA.b, bA.b));
  }
};

// The halving passes of rescale and of the halving helpers, sized by the
// destination: its pixel x of row y is the mean of source columns 2x and
// 2x + 1 of row y (halveColumns) or of source rows 2y and 2y + 1 in column x
// (halveRows). A last odd column or row of the source is left unread.
template <class T, class Mean>
void halveColumns(const eim_PixelStore<T>& srcA, eim_PixelStore<T>& dstA, Mean meanA) {
  int32 w = dstA.widthE;
  for (int32 y = 0; y < dstA.heightE; ++y) {
    const T* src = srcA.row(y);
    T* dst = dstA.row(y);
    for (int32 x = 0; x < w; ++x) dst[x] = meanA(src[2 * x], src[2 * x + 1]);
  }
}

template <class T, class Mean>
void halveRows(const eim_PixelStore<T>& srcA, eim_PixelStore<T>& dstA, Mean meanA) {
  int32 w = dstA.widthE;
  for (int32 y = 0; y < dstA.heightE; ++y) {
    const T* a = srcA.row(2 * y);
    const T* b = srcA.row(2 * y + 1);
    T* dst = dstA.row(y);
    for (int32 x = 0; x < w; ++x) dst[x] = meanA(a[x], b[x]);
  }
}

// The colour image's passes work on the bytes: a per-channel mean is the
// byte mean of the same channel one pixel (three bytes) or one row apart,
// and byte loops vectorise where pixel structs do not.
inline void halveColumns(const eim_PixelStore<ebs_RGB>& srcA, eim_PixelStore<ebs_RGB>& dstA, PairMean meanA) {
  int32 w = dstA.widthE;
  for (int32 y = 0; y < dstA.heightE; ++y) {
    const uint8* src = reinterpret_cast<const uint8*>(srcA.row(y));
    uint8* dst = reinterpret_cast<uint8*>(dstA.row(y));
    for (int32 x = 0; x < w; ++x, src += 6, dst += 3) {
      dst[0] = meanA(src[0], src[3]);
      dst[1] = meanA(src[1], src[4]);
      dst[2] = meanA(src[2], src[5]);
    }
  }
}

inline void halveRows(const eim_PixelStore<ebs_RGB>& srcA, eim_PixelStore<ebs_RGB>& dstA, PairMean meanA) {
  int64 n = 3 * static_cast<int64>(dstA.widthE);
  for (int32 y = 0; y < dstA.heightE; ++y) {
    const uint8* a = reinterpret_cast<const uint8*>(srcA.row(2 * y));
    const uint8* b = reinterpret_cast<const uint8*>(srcA.row(2 * y + 1));
    uint8* dst = reinterpret_cast<uint8*>(dstA.row(y));
    for (int64 i = 0; i < n; ++i) dst[i] = meanA(a[i], b[i]);
  }
}

// Negative targets would halve without end; an inverted section has no
// pixels to sample.
template <class T>
void checkRescale(const eim_PixelImage<T>& selfA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) {
  int64 sw = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  int64 sh = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  if (widthA < 0 || heightA < 0 || sw < 0 || sh < 0) {
    throw ert_RangeError("ets_IntRect %s::rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, "
                         "int32 heightA ): negative target size %i x %i or inverted section",
                         selfA.classId().name, widthA, heightA);
  }
}

// The halving passes of rescale over the section already copied into the
// work image: columns are halved while the width is at least twice widthA,
// then rows likewise, the passes alternating between the work image and
// selfA. The result always ends in the work image. Returns sectionA with its
// right and bottom edges moved in by the source columns and rows the passes
// left unread.
template <class T, class MeanH, class MeanV>
ets_IntRect halveSection(eim_PixelImage<T>& selfA, eim_PixelImage<T>& workA, const ets_IntRect& sectionA, int32 widthA,
                         int32 heightA, MeanH meanH, MeanV meanV) {
  ets_IntRect result(sectionA);
  eim_PixelImage<T>* from = &workA;
  eim_PixelImage<T>* to = &selfA;
  int64 weight = 1, dropped = 0;
  while (from->widthE >= 2 * static_cast<int64>(widthA)) {
    int32 cw = from->widthE, ch = from->heightE;
    if (cw & 1) dropped += weight;
    to->size(cw / 2, ch);
    halveColumns(*from, *to, meanH);
    std::swap(from, to);
    weight *= 2;
  }
  result.vecMax.x -= static_cast<int32>(dropped);
  weight = 1;
  dropped = 0;
  while (from->heightE >= 2 * static_cast<int64>(heightA)) {
    int32 cw = from->widthE, ch = from->heightE;
    if (ch & 1) dropped += weight;
    to->size(cw, ch / 2);
    halveRows(*from, *to, meanV);
    std::swap(from, to);
    weight *= 2;
  }
  result.vecMax.y -= static_cast<int32>(dropped);
  // Same-class copies.
  if (from == &selfA) static_cast<eim_Image&>(workA) = static_cast<const eim_Image&>(selfA);
  return result;
}

// The halving passes of the gray and colour rescale read a section lying
// inside a source of the same pixels straight from it, into workA, with the
// same bytes as the copy and the passes one after the other. False (nothing
// changed) where the general path must run: another source type, a section
// reaching outside (its edges repeat), or no pass to make.
template <class T>
bool halveFromSource(eim_PixelImage<T>& workA, const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA,
                     int32 heightA, ets_IntRect& resultA, int32* passesA = nullptr) {
  static_assert(std::is_same_v<T, uint8> || std::is_same_v<T, ebs_RGB>, "byte pixels only");
  constexpr int32 channels = static_cast<int32>(sizeof(T));
  const eim_PixelStore<T>* src = eim_pixelStoreOf<T>(imageA);
  if (src == nullptr || sectionA.vecMin.x < 0 || sectionA.vecMin.y < 0 || sectionA.vecMax.x > src->widthE ||
      sectionA.vecMax.y > src->heightE) {
    return false;
  }
  int32 sw = sectionA.vecMax.x - sectionA.vecMin.x, sh = sectionA.vecMax.y - sectionA.vecMin.y;
  HalvingPlan plan = planHalving(sw, sh, widthA, heightA);
  if (plan.passesX + plan.passesY == 0) return false;
  workA.size(sw >> plan.passesX, sh >> plan.passesY);
  halveBytes(reinterpret_cast<const uint8*>(src->row(sectionA.vecMin.y) + sectionA.vecMin.x),
             static_cast<int64>(src->widthE) * channels, sw, sh, channels, plan, reinterpret_cast<uint8*>(workA.data));
  resultA = sectionA;
  resultA.vecMax.x -= plan.droppedX;
  resultA.vecMax.y -= plan.droppedY;
  if (passesA != nullptr) *passesA = plan.passesX + plan.passesY;
  return true;
}

// What a pixel image keeps besides its pixels and takes over in a
// same-class copy: nothing, but for the gray image's compression type.
struct NoOwnFields {
  template <class T>
  void operator()(eim_PixelImage<T>&, const eim_PixelImage<T>&) const {}
};

// The coordinate step of rescale's bilinear pass from sourceA to targetA
// samples: shrinking steps by the inverse scale; enlarging puts the first
// and last target sample on the first and last source sample.
inline float rescaleStep(int32 targetA, int32 sourceA) {
  float scale = static_cast<float>(targetA) / static_cast<float>(sourceA);
  if (scale < 1) return 1 / scale;
  if (scale > 1) return static_cast<float>(sourceA - 1) / static_cast<float>(targetA - 1);
  return 1.0f;
}

// The rescale of the pixel images. meanH and meanV halve two neighbours of a
// row and of a column; outA turns an interpolated float into a pixel. The
// section is first copied into the work image with the class's own section
// copy (its checks and conversions apply). ownFieldsA( to, from ) copies what
// a same-class copy takes over besides the pixels.
template <class T, class MeanH, class MeanV, class Out, class OwnFields = NoOwnFields>
ets_IntRect rescalePixels(eim_PixelImage<T>& selfA, eim_ImagePtr& workA, eim_ImageType typeA, const eim_Image& imageA,
                          const ets_IntRect& sectionA, int32 widthA, int32 heightA, MeanH meanH, MeanV meanV,
                          Out outA, OwnFields ownFieldsA = OwnFields()) {
  checkRescale(selfA, sectionA, widthA, heightA);
  if (sectionA.vecMax.x == sectionA.vecMin.x || sectionA.vecMax.y == sectionA.vecMin.y) {
    selfA.size(widthA, heightA);
    selfA.fill(T(0));
    return sectionA;
  }
  if (widthA == 0 || heightA == 0) {
    selfA.size(0, 0);
    return sectionA;
  }
  if (workA.isNull() || workA->imageType() != typeA) workA.create(typeA);
  eim_PixelImage<T>& work = static_cast<eim_PixelImage<T>&>(*workA);
  ets_IntRect result;
  if constexpr (std::is_same_v<T, uint8>) {
    int32 passes = 0;
    if (!halveFromSource(work, imageA, sectionA, widthA, heightA, result, &passes)) {
      work.copy(imageA, sectionA);
      result = halveSection(selfA, work, sectionA, widthA, heightA, meanH, meanV);
    } else if (passes % 2 == 1) {
      // The passes alternating through this image would have ended in it and
      // the work image been assigned from it: it takes this image's own
      // fields as that copy does.
      ownFieldsA(work, selfA);
    }
  } else {
    work.copy(imageA, sectionA);
    result = halveSection(selfA, work, sectionA, widthA, heightA, meanH, meanV);
  }

  int32 cw = work.widthE, ch = work.heightE;
  if (cw == widthA && ch == heightA) {
    static_cast<eim_Image&>(selfA) = static_cast<const eim_Image&>(work);
    return result;
  }
  selfA.size(widthA, heightA);
  if constexpr (std::is_same_v<T, uint8>) {
    // The gray image's pass (its outA truncates and keeps the low byte).
    bilinearBytes(work.data, cw, ch, 1, false, selfA.data, widthA, heightA);
    return result;
  }
  float stepX = rescaleStep(widthA, cw), stepY = rescaleStep(heightA, ch);
  float fy = 0;
  for (int32 j = 0; j < heightA; ++j, fy += stepY) {
    int32 y0 = static_cast<int32>(fy), y1 = static_cast<int32>(fy + 1);
    float wy = y0 != y1 ? (fy + 1) - static_cast<float>(y1) : 0.0f;
    // A last row (or a single one) is used alone: no missing neighbour read.
    bool rowAlone = y1 >= ch && y0 >= ch - 1;
    if (y0 > ch - 1) y0 = ch - 1;
    const T* top = work.row(y0);
    const T* bottom = rowAlone ? top : work.row(y0 + 1);
    T* dst = selfA.row(j);
    float fx = 0;
    for (int32 i = 0; i < widthA; ++i, fx += stepX) {
      int32 x0 = static_cast<int32>(fx), x1 = static_cast<int32>(fx + 1);
      float wx = x0 != x1 ? (fx + 1) - static_cast<float>(x1) : 0.0f;
      bool columnAlone = x1 >= cw && x0 >= cw - 1;
      if (x0 > cw - 1) x0 = cw - 1;
      float t = columnAlone ? static_cast<float>(top[x0])
                            : static_cast<float>(top[x0]) * (1 - wx) + static_cast<float>(top[x0 + 1]) * wx;
      float value = t;
      if (!rowAlone) {
        float b = columnAlone ? static_cast<float>(bottom[x0])
                              : static_cast<float>(bottom[x0]) * (1 - wx) + static_cast<float>(bottom[x0 + 1]) * wx;
        value = b * wy + t * (1 - wy);
      }
      dst[i] = outA(value);
    }
  }
  return result;
}

// A rotation's sample position brought into [0, n): one period as the
// images have always done it, any further distance by the full modulus.
inline void wrapPosition(float posA, int32 nA, int32& indexA, float& fracA) {
  if (posA < 0) posA += static_cast<float>(nA);
  if (!(posA >= 0.0f && posA < 2.0f * static_cast<float>(nA))) {
    double r = std::fmod(static_cast<double>(posA), static_cast<double>(nA));
    if (r < 0) r += nA;
    posA = static_cast<float>(r);
  }
  indexA = static_cast<int32>(posA);
  fracA = posA - static_cast<float>(indexA);
  if (indexA >= nA) indexA -= nA;
}

// The periodic rotation: posA gives the source position of destination
// pixel (i, j), blendA the value from the four neighbours and the fractions,
// outA the pixel. A non-finite position reads pixel (0, 0).
template <class T, class Pos, class Blend, class Out>
void rotatePixels(eim_PixelStore<T>& dstA, const eim_PixelStore<T>& srcA, Pos posA, Blend blendA, Out outA) {
  int32 w = srcA.widthE, h = srcA.heightE;
  for (int32 j = 0; j < h; ++j) {
    T* dst = dstA.row(j);
    for (int32 i = 0; i < w; ++i) {
      float x, y;
      posA(i, j, x, y);
      if (!std::isfinite(x) || !std::isfinite(y)) {
        dst[i] = srcA.data[0];
        continue;
      }
      int32 x0, y0;
      float fx, fy;
      wrapPosition(x, w, x0, fx);
      wrapPosition(y, h, y0, fy);
      int32 x1 = x0 + 1 == w ? 0 : x0 + 1;
      int32 y1 = y0 + 1 == h ? 0 : y0 + 1;
      dst[i] = outA(blendA(static_cast<float>(srcA.at(x0, y0)), static_cast<float>(srcA.at(x1, y0)),
                           static_cast<float>(srcA.at(x0, y1)), static_cast<float>(srcA.at(x1, y1)), fx, fy));
    }
  }
}

// The rotation of the int and short images: the centre must lie within the
// source (its far edges included); bottom × fy in float, the rest in double.
template <class T, class Out>
void rotateAboutInside(eim_PixelImage<T>& selfA, const eim_Image& imageA, float angleA, int32 xA, int32 yA,
                       Out outA) {
  if (xA < 0 || xA > imageA.width() || yA < 0 || yA > imageA.height()) {
    throw ert_NotImplementedError("rotate: rotation center not within image : not implemented ");
  }
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  // Also a source that views this image's block: the turned pixels
  // overwrote it while it was still read.
  if (&imageA == &selfA || eim_viewsPartOf<T>(selfA, imageA)) {
    source.create(selfA.imageType());
    *source = imageA;
  }
  const eim_PixelImage<T>& src = static_cast<const eim_PixelImage<T>&>(*source);
  selfA.size(src.widthE, src.heightE);
  if (selfA.size() == 0) return;
  float s = std::sin(angleA), c = std::cos(angleA);
  float fxA = static_cast<float>(xA), fyA = static_cast<float>(yA);
  float tx = (1 - c) * fxA + s * fyA, ty = (1 - c) * fyA - s * fxA;
  rotatePixels(
      selfA, src,
      [&](int32 iA, int32 jA, float& xOut, float& yOut) {
        float i = static_cast<float>(iA), j = static_cast<float>(jA);
        xOut = c * i - s * j + tx;
        yOut = s * i + c * j + ty;
      },
      [](float p00, float p10, float p01, float p11, float fx, float fy) {
        float top = p00 * (1 - fx) + p10 * fx;
        float bottom = p01 * (1 - fx) + p11 * fx;
        return static_cast<double>(bottom * fy) + static_cast<double>(top) * (1.0 - static_cast<double>(fy));
      },
      outA);
}

// The integer part of a warp position: s − 0.49999 in double, narrowed to
// float, rounded to nearest (ties to even) and clamped to the int32 range,
// so far positions read the border; NaN reads as far left. Held to the
// 16-bit range instead, the index of a column past 32767 of a wider source
// stopped at 32767 and the blend weighted it by thousands; below that width
// either bound reads the same border.
inline int32 warpIndex(float posA) {
  float shifted = static_cast<float>(static_cast<double>(posA) - 0.49999);
  if (!(shifted >= -2147483648.0f)) return INT32_MIN;
  if (shifted >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32>(std::nearbyint(shifted));
}

// The edge-clamped bilinear sample of the byte and float warps at (sx, sy):
// outside the source the nearest border row or column is repeated,
// interpolated along the border. srcA must hold pixels.
// valueA picks the sampled value of a pixel (a colour image samples each
// channel on its own).
template <class T, class Value>
float edgeSample(const eim_PixelStore<T>& srcA, float sxA, float syA, Value valueA) {
  int32 w = srcA.widthE, h = srcA.heightE;
  int32 x0 = warpIndex(sxA), y0 = warpIndex(syA);
  float fx = sxA - static_cast<float>(x0), fy = syA - static_cast<float>(y0);
  auto p = [&](int32 xA, int32 yA) { return static_cast<float>(valueA(srcA.at(xA, yA))); };
  auto alongRow = [&](int32 rowA) {
    if (x0 < 0) return p(0, rowA);
    if (x0 < w - 1) return p(x0, rowA) * (1 - fx) + p(x0 + 1, rowA) * fx;
    return p(w - 1, rowA);
  };
  if (y0 < 0) return alongRow(0);
  if (y0 >= h - 1) return alongRow(h - 1);
  if (x0 < 0) return p(0, y0) * (1 - fy) + p(0, y0 + 1) * fy;
  if (x0 >= w - 1) return p(w - 1, y0) * (1 - fy) + p(w - 1, y0 + 1) * fy;
  return (p(x0, y0 + 1) * (1 - fx) + p(x0 + 1, y0 + 1) * fx) * fy + (p(x0, y0) * (1 - fx) + p(x0 + 1, y0) * fx) * (1 - fy);
}

template <class T>
float edgeSample(const eim_PixelStore<T>& srcA, float sxA, float syA) {
  return edgeSample(srcA, sxA, syA, [](const T& vA) { return vA; });
}

// The source positions of the warps, handed to sampleA( x, y, sx, sy ) row
// by row from the top, left to right. The forward warp runs the inverted
// transform, its x-dependent part accumulated by one addition a pixel; the
// inverse warp maps every destination pixel afresh through mapA.
// A destination without columns takes no positions: 0 x two billion pixels
// walked its rows for twenty seconds.
template <class Sample>
void forwardWarpPositions(const ets_Float2DAlt& inverseA, int32 widthA, int32 heightA, Sample sampleA) {
  if (widthA <= 0) return;
  for (int32 y = 0; y < heightA; ++y) {
    float px = inverseA.mat.xy * static_cast<float>(y) + inverseA.vec.x;
    float py = inverseA.mat.yy * static_cast<float>(y) + inverseA.vec.y;
    for (int32 x = 0; x < widthA; ++x, px += inverseA.mat.xx, py += inverseA.mat.yx) sampleA(x, y, px, py);
  }
}

template <class Sample>
void inverseWarpPositions(const ets_VectorMap2D& mapA, int32 widthA, int32 heightA, Sample sampleA) {
  ets_Float2DVec out;
  if (widthA <= 0) return;
  for (int32 y = 0; y < heightA; ++y) {
    for (int32 x = 0; x < widthA; ++x) {
      mapA.map(ets_Float2DVec(static_cast<float>(x), static_cast<float>(y)), out);
      sampleA(x, y, out.x, out.y);
    }
  }
}

// Reading outside data: the pixel count must fit into the bytes left (text:
// at least two characters a value); a stream that cannot tell is held to a
// ceiling of kMaxUnknownStreamBytes.
const int64 kMaxUnknownStreamBytes = int64(1) << 28;
void checkPixelCount(esm_InStream& inA, int64 countA, int64 elementSizeA, const char* sigA);

// Raw binary pixels: exactly countA elements or a parse error.
void readRaw(esm_InStream& inA, void* dataA, int64 elementSizeA, int64 countA, const char* sigA);

// Reads the widthA x heightA pixels of imageA through readA( pixels ), row
// after row, into a fresh block that imageA takes once all are read
// (ebs_readArrFresh, the image's size rule), its extents set then. Read in
// place, a refused or cut pixel block left the image at the stored size
// with the pixels not reached as the block held them (heap bytes, or the
// pixels held before). A size the image cannot hold is refused by its own
// size rule first, as before.
template <class Image, class Read>
void readPixelsFresh(Image& imageA, int32 widthA, int32 heightA, Read readA) {
  typedef typename Image::Pixel T;
  const int64 count = static_cast<int64>(widthA) * heightA;
  if (count * static_cast<int64>(sizeof(T)) > INT32_MAX) imageA.size(widthA, heightA);
  ebs_readArrFresh(static_cast<ert_TmplArr<T>&>(imageA), [&](ert_TmplArr<T>& freshA) {
    freshA.size(static_cast<int32>(count));
    readA(freshA.data);
  });
  imageA.widthE = widthA;
  imageA.heightE = heightA;
}

// The plain stream form of the short, int and float images: the class tag,
// version 1.00 as a bare value, then width and height and the pixels (text:
// "width = ", "height = " lines, one line per row; binary: int32 width,
// int32 height, raw pixels). writeValueA writes one pixel's text with what
// follows it in the row; readValueA reads one (the float image's reader
// expects its ", " between neighbours).
template <class T, class WriteValue>
esm_OutStream& writePlain(const eim_PixelImage<T>& imageA, esm_OutStream& outA, WriteValue writeValueA) {
  imageA.eim_Image::write(outA);
  ebs_Version(100).write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(imageA.widthE);
    outA.write(imageA.heightE);
    if (imageA.sizeE > 0) outA._write(imageA.data, sizeof(T), imageA.sizeE);
    return outA;
  }
  outA.write("width = ");
  outA.write(imageA.widthE);
  outA.put('\n');
  outA.write("height = ");
  outA.write(imageA.heightE);
  outA.put('\n');
  // An image without columns has no rows to write (a height read from a
  // stream can be large while nothing else is).
  int32 rows = imageA.widthE > 0 ? imageA.heightE : 0;
  for (int32 y = 0; y < rows; ++y) {
    const T* row = imageA.row(y);
    for (int32 x = 0; x < imageA.widthE; ++x) writeValueA(outA, row[x], x + 1 == imageA.widthE);
    outA.put('\n');
  }
  return outA;
}

// A stream over this image's own pixel block (a memory stream opened over
// it) lost its bytes when the image was read in place: sizing the image
// freed the block under the stream (a fitted block of another size), or the
// pixels written overtook bytes not yet read (elements wider in memory than
// in the form, numbers shorter in text than in memory). Such a read goes
// into a copy of the image through readA, which this image then takes by
// the same-class copy (sizing itself as the read in place would have): a
// read refused before sizing leaves it as it was, one refused later as far
// as the copy came, as in place.
template <class Image, class Read>
void readAside(Image& selfA, Read readA) {
  Image aside;
  static_cast<eim_Image&>(aside) = static_cast<const eim_Image&>(selfA);
  try {
    readA(aside);
  } catch (...) {
    static_cast<eim_Image&>(selfA) = static_cast<const eim_Image&>(aside);
    throw;
  }
  static_cast<eim_Image&>(selfA) = static_cast<const eim_Image&>(aside);
}

template <class Image, class ReadValue>
esm_InStream& readPlain(Image& imageA, esm_InStream& inA, ReadValue readValueA, const char* sigA) {
  typedef typename Image::Pixel T;
  if (esm_readsFromArr(inA, imageA)) {
    readAside(imageA, [&](Image& asideA) { readPlain(asideA, inA, readValueA, sigA); });
    return inA;
  }
  imageA.eim_Image::read(inA);
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(100).checkNewer(stored, imageA.classId());
  int32 width = 0, height = 0;
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("width =");
  inA.read(width);
  if (text) inA.expect("height =");
  inA.read(height);
  if (width < 0 || height < 0) inA.parseError("%s: negative size %i x %i", sigA, width, height);
  int64 count = static_cast<int64>(width) * height;
  checkPixelCount(inA, count, sizeof(T), sigA);
  readPixelsFresh(imageA, width, height, [&](T* pixelsA) {
    if (!text) {
      readRaw(inA, pixelsA, sizeof(T), count, sigA);
      return;
    }
    for (int32 y = 0; width > 0 && y < height; ++y) {
      T* row = pixelsA + static_cast<int64>(y) * width;
      for (int32 x = 0; x < width; ++x) row[x] = readValueA(inA, x == 0);
    }
  });
  return inA;
}

// Whether imageA's pixels, of any pixel type, lie in selfA's block (a view
// borrowing it), imageA not being selfA.
template <class T>
bool sourceInBlock(const eim_PixelStore<T>& selfA, const eim_Image& imageA) {
  const uint8* from = nullptr;
  int64 bytes = 0;
  eim_withPixels<uint8, int16, int32, float, ebs_RGB, ebs_UV, ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& sA) {
    if (static_cast<const void*>(&sA) == static_cast<const void*>(&selfA)) return;
    from = reinterpret_cast<const uint8*>(sA.data);
    bytes = static_cast<int64>(sizeof(*sA.data)) * sA.sizeE;
  });
  if (from == nullptr || bytes <= 0 || selfA.data == nullptr || selfA.allocatedSize <= 0) return false;
  const std::less<const uint8*> before;
  const uint8* begin = reinterpret_cast<const uint8*>(selfA.data);
  return before(from, begin + static_cast<int64>(sizeof(T)) * selfA.allocatedSize) && before(begin, from + bytes);
}

// A source whose pixels lie in selfA's block (a view borrowing it) is
// overwritten by a paste, or freed by a sizing, while still to be read:
// fA( copy ) is called with a copy of it (of selfA's class for pixels of
// its type, else of the source's type) and true returned; false otherwise.
template <class Self, class F>
bool fromCopyIfInBlock(const Self& selfA, const eim_Image& imageA, F fA) {
  if (eim_viewsPartOf<typename Self::Pixel>(selfA, imageA)) {
    Self aside;
    static_cast<eim_Image&>(aside) = imageA;
    fA(static_cast<const eim_Image&>(aside));
    return true;
  }
  if (!sourceInBlock(selfA, imageA)) return false;
  eim_ImagePtr aside;
  aside.create(imageA.imageType());
  *aside = imageA;
  fA(static_cast<const eim_Image&>(*aside));
  return true;
}

// The section copy of the colour and complex images: this image is sized
// to the section, then pasteA( source ) pastes it through the class's own
// paste. When the paste writes nothing (empty source) or refuses, a new
// block reads zeros and a kept one its earlier pixels. sigA names the
// operation in messages.
template <class Self, class Paste>
void copySection(Self& selfA, const eim_Image& imageA, const ets_IntRect& sectionA, const char* sigA, Paste pasteA) {
  if (&imageA == &selfA) throw ert_Error("%s: destination and source is the same image", sigA);
  // A view borrowing this image's block: the sizing freed its pixels (a new
  // block) or the paste overwrote them while still to be read. Read from a
  // copy.
  if (fromCopyIfInBlock(selfA, imageA,
                        [&](const eim_Image& asideA) { copySection(selfA, asideA, sectionA, sigA, pasteA); })) {
    return;
  }
  int64 w = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  int64 h = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  if (w > INT32_MAX || h > INT32_MAX) {
    throw ert_RangeError("%s: section of %lli x %lli pixels does not fit an image", sigA, w, h);
  }
  selfA.sizeZeroingNew(static_cast<int32>(w), static_cast<int32>(h));
  pasteA(imageA);
}

// Whether bitmapA's pixels lie in imageA's pixel block: a bitmap laid over
// the image's own pixels, which sizing the image may free and converting
// into it overwrites while they are still read. The gray and colour images
// assign from a copy of such a bitmap.
template <class T>
bool bitmapInBlock(const eim_PixelStore<T>& imageA, const egr_Bitmap& bitmapA) {
  if (imageA.data == nullptr || bitmapA.data == nullptr) return false;
  const std::less<const uint8*> before;
  const uint8* block = reinterpret_cast<const uint8*>(imageA.data);
  const uint8* blockEnd = block + static_cast<int64>(std::max(imageA.sizeE, imageA.allocatedSize)) * sizeof(T);
  const uint8* pixelsEnd = bitmapA.data + std::max(bitmapA.sizeE, bitmapA.allocatedSize);
  return before(bitmapA.data, blockEnd) && before(block, pixelsEnd);
}

// The general-object assignment of the gray and colour images: images
// through the image assignment, pre-images through their expansion
// fromPreImageA, bitmap objects through their bitmap; anything else is
// refused naming both classes.
template <class Self, class FromPreImage>
void assignObject(Self& selfA, const ebs_Object& objectA, const char* sigA, FromPreImage fromPreImageA) {
  if (objectA.isA(eim_classIdOf(eim_CID_Image))) {
    static_cast<eim_Image&>(selfA) = static_cast<const eim_Image&>(objectA);
    return;
  }
  if (objectA.isA(eim_classIdOf(eim_CID_PreImage))) {
    fromPreImageA(static_cast<const eim_PreImage&>(objectA));
    return;
  }
  if (objectA.isA(egr_classIdOf(egr_CID_BitmapObj))) {
    selfA = static_cast<const egr_Bitmap&>(static_cast<const egr_BitmapObj&>(objectA));
    return;
  }
  throw ert_Error("%s:\ncannot convert %s into %s", sigA, objectA.classId().name, selfA.classId().name);
}

}  // namespace eim_internal

#endif  // KERNEL_COMMON_SRC_IMAGE_PIXELOPS_INTERNAL_H_
