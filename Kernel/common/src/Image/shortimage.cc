/*
 * Converts, combines, pastes, rescales, streams and paints signed 16-bit pixels; computed values
 * pass through store(), so results wrap modulo 65536 instead of clamping. Small functors and
 * lambdas hold the arithmetic for one pixel, while the shared templates of eim_internal and
 * eim_withPixels find the source's pixel type and run the loops. Scaled imports go through
 * importScaled, which sizes the image before it writes. Some refusals come before the image is
 * sized and others after, so a caller that catches an error cannot assume that the old dimensions
 * and pixels are still there.
 */
#include "Kernel/common/src/Image/shortimage.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

namespace {

// The operand pixel types that the six image operators hand to combinePixels. The functors below
// and sourceValue must cope with each of them, so a change here means checking those overloads
// too.
const eim_internal::PixelTypes<uint8, float, int32, int16> kSources;

// The storing rule: the value's low 16 bits, read back as signed.
inline int16 store(int32 valueA) { return static_cast<int16>(static_cast<uint16>(static_cast<uint32>(valueA))); }

// A source pixel as an int32 before the storing rule.
inline int32 sourceValue(uint8 vA) { return vA; }
// Truncation comes first and wrapping second: 40000.9f becomes 40000 here, and store() then turns
// it into 40000 - 65536 = -25536.
inline int32 sourceValue(float vA) { return eim_truncWrap(vA); }
inline int32 sourceValue(int32 vA) { return vA; }
inline int32 sourceValue(int16 vA) { return vA; }

// The product is truncated, not the factor: 3 × 0.5f = 1.5 stores 1, and -3 × 0.5f stores -1.
inline int16 floatProduct(int16 pA, float fA) { return store(eim_truncWrap(static_cast<float>(pA) * fA)); }

// A float operand is truncated before the addition, so 5 + 0.9f stores 5.
struct Add {
  template <class P>
  int16 operator()(int16 pA, P sA) const {
    // The sum is unsigned because an int32 operand near its limit would overflow a signed
    // addition, which is undefined. Wrapping modulo 2^32 keeps the low 16 bits right: 1 +
    // 2147483647 gives 0x80000000, which stores 0.
    return store(static_cast<int32>(static_cast<uint32>(pA) + static_cast<uint32>(sourceValue(sA))));
  }
};
struct SubInPlace {
  template <class P>
  int16 operator()(int16 pA, P sA) const {
    return store(static_cast<int32>(static_cast<uint32>(pA) - static_cast<uint32>(sourceValue(sA))));
  }
};
// The binary difference truncates the float difference, not the operand.
struct Sub {
  // For a float operand, overload resolution prefers this plain function to the template below. 5
  // - 0.5f is 4.5 and stores 4, one less than SubInPlace gives.
  int16 operator()(int16 pA, float fA) const { return store(eim_truncWrap(static_cast<float>(pA) - fA)); }
  template <class P>
  int16 operator()(int16 pA, P sA) const {
    return SubInPlace()(pA, sA);
  }
};
struct Mul {
  // Multiplies before truncating, so 10 × 0.5f stores 5; going through sourceValue would turn the
  // factor into 0.
  int16 operator()(int16 pA, float fA) const { return floatProduct(pA, fA); }
  template <class P>
  int16 operator()(int16 pA, P sA) const {
    // An int16 times an int32 can exceed int32, hence the unsigned product. Only its low 16 bits
    // matter: 300 × 300 = 90000 stores 90000 - 65536 = 24464.
    return store(static_cast<int32>(static_cast<uint32>(pA) * static_cast<uint32>(sourceValue(sA))));
  }
};

// floor( v + 0.5 ) in double, as a wrapping int32.
inline int32 rounded(float vA) { return eim_truncWrap(std::floor(static_cast<double>(vA) + 0.5)); }

// ( v − m ) × s with m the centre and s = 65534 / ( max − min ), in single
// precision; roundA chooses rounding or truncation. min = max gives 0.
template <class P, class Value>
void importScaled(eim_ShortImage& selfA, const eim_PixelStore<P>& srcA, float minA, float maxA, bool roundA,
                  Value valueA) {
  // Sizing comes before the test for an empty range, so the all-zero result has the source's
  // dimensions too.
  selfA.size(srcA.widthE, srcA.heightE);
  // Keeps the division below from dividing by zero. Only equality is caught: with maxA below minA
  // the scale is negative and the mapping runs backwards, minA still landing on -32767.
  if (maxA == minA) {
    selfA.fill(0);
    return;
  }
  // For the range 0 to 255 the centre is 127.5 and the scale about 256.996, so 0 maps to -32767,
  // 255 to 32767 and 128 to 128.498, which rounds to 128.
  float centre = (minA + maxA) * 0.5f;
  float scale = 65534 / (maxA - minA);
  for (int32 i = 0; i < srcA.sizeE; ++i) {
    float v = (valueA(srcA.data[i]) - centre) * scale;
    // Values outside the range wrap to the other sign. With the range 0 to 100, a pixel of 101
    // gives 51 × 655.34 = 33422.34, which is stored as 33422 - 65536 = -32114.
    selfA.data[i] = store(roundA ? rounded(v) : eim_truncWrap(v));
  }
}

// Reduces each colour pixel to a single value through pick and scales that with rounding. Both the
// assignment from a colour image and the RGB import end here.
void importColour(eim_ShortImage& selfA, const eim_PixelStore<ebs_RGB>& srcA, int32 typeA, float minA, float maxA) {
  eim_ChannelPick pick(typeA);
  // Another selector writes nothing: the image keeps what the sizing left.
  if (!pick.valid()) {
    selfA.size(srcA.widthE, srcA.heightE);
    return;
  }
  importScaled(selfA, srcA, minA, maxA, true, [&](const ebs_RGB& vA) { return static_cast<float>(pick(vA)); });
}

}  // namespace

eim_ShortImage::eim_ShortImage(int32 widthA, int32 heightA, bool fitMemoryA) {
  size(widthA, heightA);
  fitMemory(fitMemoryA);
}

eim_Image& eim_ShortImage::operator=(const eim_Image& imageA) {
  // Self-assignment must end here, before the steps below treat this image as both source and
  // target.
  if (&imageA == this) return *this;
  // An image viewing a part of this image's block: where the resize
  // replaced the block, its pixels were read from the freed one.
  if (eim_viewsPartOf<int16>(*this, imageA)) {
    // The recursion goes one level deep: aside holds converted pixels in a block of its own, so
    // the check above does not apply to it.
    eim_ShortImage aside;
    aside = imageA;
    return operator=(static_cast<const eim_Image&>(aside));
  }
  eim_Image::operator=(imageA);
  // With the limits -32767 and 32767 the centre is 0 and the scale 65534 / 65534 = 1, so these
  // imports and the colour one below keep magnitudes. They only reduce a pixel to one value and
  // then truncate it (complex, 3.7 to 3) or round it (luminance and colour, 3.7 to 4).
  switch (imageA.imageType()) {
    case eim_COMPLEX_IMAGE:
      import(imageA, ebs_CMPL_ABS, -32767.0f, 32767.0f);
      return *this;
    case eim_SEGM_LC_BYTE_IMAGE:
      import(static_cast<const eim_SegmLCByteImage&>(imageA), -32767.0f, 32767.0f);
      return *this;
    default:
      break;
  }
  bool rgb = eim_withPixels<ebs_RGB>(imageA, [&](const eim_PixelStore<ebs_RGB>& storeA) {
    importColour(*this, storeA, ebs_COLOR_GRAY, -32767.0f, 32767.0f);
  });
  if (rgb) return *this;
  // Plain pixels are taken over unscaled: a byte 200 stays 200, an int32 70000 wraps to 4464.
  // Sizing sits inside the lambda, so a source of another type reaches the throw below without a
  // resize here.
  bool known = eim_withPixels<uint8, float, int32, int16>(imageA, [&](const auto& storeA) {
    size(storeA.widthE, storeA.heightE);
    for (int32 i = 0; i < sizeE; ++i) data[i] = store(sourceValue(storeA.data[i]));
  });
  if (!known) {
    throw ert_Error("eim_Image& eim_ShortImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");
  }
  return *this;
}

const ebs_ClassId& eim_ShortImage::classId() const { return eim_classIdOf(eim_CID_ShortImage); }

// Compares content as well as type: images that differ in a dimension or in one pixel do not count
// as the same.
bool eim_ShortImage::isSameType(const eim_Image& imageA) const {
  // The static_cast below relies on this check having passed.
  if (!eim_Image::isSameType(imageA)) return false;
  const eim_ShortImage& other = static_cast<const eim_ShortImage&>(imageA);
  // The sizeE test keeps memcmp away from the pointers of empty images, which may be null.
  return widthE == other.widthE && heightE == other.heightE &&
         (sizeE == 0 || memcmp(data, other.data, sizeof(int16) * static_cast<size_t>(sizeE)) == 0);
}

// The in-place operators give combinePixels their own block as target and no result image. The
// binary ones pass null and a result image instead, so this image stays unchanged.
eim_Image& eim_ShortImage::operator+=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '+', Add());
  return *this;
}

eim_Image& eim_ShortImage::operator-=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '-', SubInPlace());
  return *this;
}

eim_Image& eim_ShortImage::operator*=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '*', Mul());
  return *this;
}

eim_ShortImage eim_ShortImage::operator+(const eim_Image& imageA) const {
  eim_ShortImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '+', Add());
  return result;
}

// Takes Sub where operator-= takes SubInPlace, so with a float operand a - b and a -= b can store
// different values. Neither can be written in terms of the other.
eim_ShortImage eim_ShortImage::operator-(const eim_Image& imageA) const {
  eim_ShortImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '-', Sub());
  return result;
}

eim_ShortImage eim_ShortImage::operator*(const eim_Image& imageA) const {
  eim_ShortImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '*', Mul());
  return result;
}

// Two int16 values cannot overflow an int32 sum; only the storing wraps, 32767 + 1 giving -32768.
eim_Image& eim_ShortImage::operator+=(int16 valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = store(static_cast<int32>(data[i]) + valueA);
  return *this;
}

// Each call truncates anew, so factors do not cancel: 3 × 0.5f stores 1, and a further × 2 gives
// 2.
eim_Image& eim_ShortImage::operator*=(float factorA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = floatProduct(data[i], factorA);
  return *this;
}

// The scalar binary forms copy and then apply the in-place operator, which keeps both forms
// identical in result.
eim_ShortImage eim_ShortImage::operator+(int16 valueA) const {
  eim_ShortImage result(*this);
  result += valueA;
  return result;
}

eim_ShortImage eim_ShortImage::operator*(float factorA) const {
  eim_ShortImage result(*this);
  result *= factorA;
  return result;
}

eim_ShortImage& eim_ShortImage::import(const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA) {
  // Checked before sizing, so a source of the wrong kind leaves this image as it was.
  if (imageA.imageType() != eim_COMPLEX_IMAGE && imageA.imageType() != eim_ABS_PHASE_IMAGE) {
    throw ert_Error("eim_ShortImage& eim_ShortImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float "
                    "minA, float maxA ): only complex valued images allowed");
  }
  // From here on the image has the source's dimensions, even if the conversion type is refused
  // next.
  sizeZeroingNew(imageA.width(), imageA.height());
  if (typeA < ebs_CMPL_REAL || typeA > ebs_CMPL_ABS) {
    throw ert_Error("eim_ShortImage& eim_ShortImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float "
                    "minA, float maxA ): wrong conversion type");
  }
  // Complex components are truncated, amplitude-phase ones rounded.
  bool known = eim_withPixels<ebs_Complex>(imageA, [&](const auto& storeA) {
    importScaled(*this, storeA, minA, maxA, false, [typeA](const ebs_Complex& vA) { return eim_component(vA, typeA); });
  });
  // The second visit runs only if the source did not hold complex pixels. The two cannot share one
  // call because they differ in the rounding flag: at scale 1, 3.7 gives 3 above and 4 here.
  if (!known) {
    known = eim_withPixels<ebs_AbsPhase>(imageA, [&](const auto& storeA) {
      importScaled(*this, storeA, minA, maxA, true, [typeA](const ebs_AbsPhase& vA) { return eim_component(vA, typeA); });
    });
  }
  return *this;
}

void eim_ShortImage::import(const eim_ByteImage& imageA, float minA, float maxA) {
  importScaled(*this, imageA, minA, maxA, true, [](uint8 vA) { return static_cast<float>(vA); });
}

void eim_ShortImage::import(const eim_FloatImage& imageA, float minA, float maxA) {
  importScaled(*this, imageA, minA, maxA, true, [](float vA) { return vA; });
}

void eim_ShortImage::import(const eim_SegmLCByteImage& imageA, float minA, float maxA) {
  import(imageA.luminance(), minA, maxA);
}

void eim_ShortImage::import(const eim_RGBByteImage& imageA, ebs_ColorType typeA, float minA, float maxA) {
  importColour(*this, imageA, typeA, minA, maxA);
}

void eim_ShortImage::copy(ebs_CmplConvType typeA, const eim_Image& imageA) {
  // An empty source only warns, and this image keeps its size and pixels.
  if (imageA.size() == 0) {
    ert_warning("void eim_ShortImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): source image is empty");
    return;
  }
  sizeZeroingNew(imageA.width(), imageA.height());
  // The conversion type is tested inside the visitor, so it is judged only for complex-valued
  // sources; others get the refusal below. Either way the image has already been resized.
  bool complexValued = eim_withPixels<ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    if (typeA < ebs_CMPL_REAL || typeA > ebs_CMPL_ABS) {
      throw ert_Error("void eim_ShortImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): conversion type "
                      "not supported");
    }
    // Unlike the import with limits this neither scales nor rounds: a component of -2.9 stores -2.
    for (int32 i = 0; i < sizeE; ++i) data[i] = store(eim_truncWrap(eim_component(storeA.data[i], typeA)));
  });
  if (!complexValued) {
    throw ert_Error("void eim_ShortImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): this copy function "
                    "is only allowed for comlex and absPhase image arguments");
  }
}

void eim_ShortImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  // Sized first; an empty source, a paste warning or a paste refusal then
  // leaves the pixels unwritten (a new block zeros, a kept one its pixels).
  // The section's sides in 64 bits, as the colour images take them: a
  // caller's section wider than int32 overflowed the difference.
  eim_internal::copySection(*this, imageA, sectionA, "eim_ShortImage::copy( const eim_Image&, const ets_IntRect& )",
                            [&](const eim_Image& sourceA) { copy(0, 0, sourceA, sectionA); });
}

void eim_ShortImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) {
  // Comes before the self-check, so pasting an empty image into itself returns quietly instead of
  // throwing.
  if (imageA.size() == 0) return;
  if (&imageA == this) {
    throw ert_Error("void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
                    "sectionA ): destination and source is the same image");
  }
  // A view borrowing this image's block: pasted over pixels still to be
  // read. It is read from a copy.
  if (eim_internal::fromCopyIfInBlock(*this, imageA,
                                      [&](const eim_Image& asideA) { copy(xA, yA, asideA, sectionA); })) {
    return;
  }
  // Differences are taken in 64 bits: a section from -2000000000 to 2000000000 is 4000000000 wide,
  // more than int32 holds.
  int64 sw = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  int64 sh = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  // This test precedes the one on pixel type, so a paste that lies wholly outside only warns,
  // whatever the source holds.
  if (eim_internal::sharesNothing(xA, sw, widthE) || eim_internal::sharesNothing(yA, sh, heightE)) {
    ert_warning("void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA "
                "): no section shared by destination and source rectangle");
    return;
  }
  // The list is shorter than the assignment's: an int32 image can be assigned but not pasted, and
  // ends in the throw below.
  bool known = eim_withPixels<uint8, float, int16>(imageA, [&](const auto& storeA) {
    eim_internal::pasteWindow(*this, storeA, xA, yA, sectionA, [](auto vA) { return store(sourceValue(vA)); });
  });
  if (!known) {
    throw ert_Error("void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
                    "sectionA ): source image type unknown");
  }
}

// Scaled values arrive as floats and are truncated, not rounded: 2.5 stores 2 and -2.5 stores -2.
ets_IntRect eim_ShortImage::rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA,
                                    int32 heightA) {
  eim_internal::PairMean mean;
  return eim_internal::rescalePixels(*this, workImageE, eim_SHORT_IMAGE, imageA, sectionA, widthA, heightA, mean, mean,
                                     [](float vA) { return store(eim_truncWrap(vA)); });
}

void eim_ShortImage::rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA) {
  // Refuses other image types before this image is touched.
  if (imageA.imageType() != eim_SHORT_IMAGE) throw ert_Error("rotate: only eim_ShortImage allowed as first argument");
  eim_internal::rotateAboutInside(*this, imageA, angleA, xA, yA,
                                  [](double vA) { return store(eim_truncWrap(vA)); });
}

void eim_ShortImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  if (sizeE == 0) return;
  eim_ByteImage bytes;
  bytes.import(*this, 0.0f, 255.0f);
  bytes.paint(graphicsA, xA, yA);
}

// Scales into a temporary, so this image keeps its size. If the scaled image comes out empty, the
// size check in the other paint ends the call.
void eim_ShortImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  if (sizeE == 0) return;
  eim_ShortImage scaled;
  scaled.rescale(*this, ets_IntRect(0, 0, widthE, heightE), widthA, heightA);
  scaled.paint(graphicsA, xA, yA);
}

esm_OutStream& eim_ShortImage::write(esm_OutStream& outA) const {
  return eim_internal::writePlain(*this, outA, [](esm_OutStream& out, int16 vA, bool) {
    // The space keeps neighbours apart in text, where 12 and 34 would otherwise read back as 1234.
    out.write(vA);
    out.put(' ');
  });
}

esm_InStream& eim_ShortImage::read(esm_InStream& inA) {
  return eim_internal::readPlain(
      *this, inA,
      [](esm_InStream& in, bool) {
        // Starts at zero so that a read which stores nothing yields a defined pixel.
        int16 value = 0;
        in.read(value);
        return value;
      },
      "esm_InStream& eim_ShortImage::read( esm_InStream& inA )");
}
