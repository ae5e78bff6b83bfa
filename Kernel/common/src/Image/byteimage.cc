/*
 * Implements the 8-bit gray image: conversion from other pixel types, arithmetic, pasting,
 * rescaling, rotation, warping and component labelling, plus the pointer class that loads such an
 * image from a stream. The constructors that take another image go through operator=(const
 * eim_Image&), which chooses the conversion by imageType(). Much of the pixel work runs in
 * eim_internal helpers, which receive small functors or lambdas deciding how one pixel is
 * computed. Arithmetic wraps modulo 256 instead of clamping. Assignment, pasting, rotation and the
 * warps first copy a source that shares this image's pixel block, because sizing or writing would
 * otherwise change pixels still to be read.
 */
#include "Kernel/common/src/Image/byteimage.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/pixelops_internal.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/shortimage.h"

namespace {

using eim_internal::checkPixelCount;
using eim_internal::readRaw;

// Wraps instead of saturating: 300 gives 44 and -1 gives 255.
inline uint8 lowByte(int32 valueA) { return static_cast<uint8>(valueA & 0xff); }

// A float as a byte: truncated toward zero, the low 8 bits kept.
inline uint8 floatToByte(float valueA) { return lowByte(eim_truncWrap(valueA)); }

// The value a pixel of an accepted operand contributes to +, − and the
// conversions: bytes as they are, floats truncated, ints by their low byte.
inline uint8 operandByte(uint8 valueA) { return valueA; }
inline uint8 operandByte(float valueA) { return floatToByte(valueA); }
inline uint8 operandByte(int32 valueA) { return lowByte(valueA); }
// Having its own overload for each pixel type lets generic lambdas call operandByte on whatever
// store they are given, with the conversion chosen at compile time.
inline uint8 operandByte(int16 valueA) { return static_cast<uint8>(valueA & 0xff); }

// Operands of the arithmetic: byte, float and int images.
const eim_internal::PixelTypes<uint8, float, int32> kOperands;

// The sum is formed in int and then cut to a byte, so 200 + 100 stores 44. A float operand is
// truncated before the addition.
struct Add {
  template <class P>
  uint8 operator()(uint8 pA, P qA) const {
    return static_cast<uint8>(pA + operandByte(qA));
  }
};
// Truncates a float operand first and subtracts afterwards: 10 - 2.5 becomes 10 - 2 = 8. Sub gives
// 7 for the same pixels.
struct SubInPlace {
  template <class P>
  uint8 operator()(uint8 pA, P qA) const {
    return static_cast<uint8>(pA - operandByte(qA));
  }
};
// The binary difference truncates the float difference, not the operand.
struct Sub {
  // The non-template overload wins for float operands, so the fraction takes part in the
  // difference: 10 - 2.5 = 7.5, stored as 7. Byte and int operands match the template exactly and
  // go there.
  uint8 operator()(uint8 pA, float qA) const { return floatToByte(static_cast<float>(pA) - qA); }
  template <class P>
  uint8 operator()(uint8 pA, P qA) const {
    return static_cast<uint8>(pA - operandByte(qA));
  }
};
struct Mul {
  uint8 operator()(uint8 pA, uint8 qA) const { return static_cast<uint8>(pA * qA); }
  uint8 operator()(uint8 pA, float qA) const { return floatToByte(static_cast<float>(pA) * qA); }
  uint8 operator()(uint8 pA, int32 qA) const {
    // Multiplying as uint32 keeps a large or negative int operand from overflowing a signed
    // product. The low byte is the same either way: 3 * -1 ends in 0xFD, which is 253.
    return lowByte(static_cast<int32>(static_cast<uint32>(pA) * static_cast<uint32>(qA)));
  }
};

// ( v − min ) × ( 255 / ( max − min ) ) in single precision, truncated.
template <class P, class Value>
void importScaled(eim_ByteImage& selfA, const eim_PixelStore<P>& srcA, float minA, float maxA, Value valueA) {
  selfA.size(srcA.widthE, srcA.heightE);
  // A flat range would divide by zero below, so the whole image becomes 0, whatever the pixel
  // values are.
  if (maxA == minA) {
    selfA.fill(0);
    return;
  }
  // With min 100 and max 300 the scale is 1.275, so 200 maps to 127.5 and is stored as 127. Values
  // outside the range wrap: 310 gives 267, stored as 11. Limits given in reverse order make the
  // scale negative and invert the image.
  float scale = 255 / (maxA - minA);
  for (int32 i = 0; i < srcA.sizeE; ++i) selfA.data[i] = floatToByte((valueA(srcA.data[i]) - minA) * scale);
}

// These two image types must stay in step with the ebs_Complex and ebs_AbsPhase stores that copy
// and import hand to eim_withPixels after this test.
bool isComplexValued(const eim_Image& imageA) {
  return imageA.imageType() == eim_COMPLEX_IMAGE || imageA.imageType() == eim_ABS_PHASE_IMAGE;
}

// A range test, so it depends on the supported conversions lying between ebs_CMPL_REAL and
// ebs_CMPL_ABS in the enum.
bool isConvType(ebs_CmplConvType typeA) { return typeA >= ebs_CMPL_REAL && typeA <= ebs_CMPL_ABS; }

}  // namespace

eim_ByteImage::eim_ByteImage(int32 widthA, int32 heightA) : compressionTypeE(eim_4x4_PATCH) { size(widthA, heightA); }

eim_ByteImage::eim_ByteImage(int32 widthA, int32 heightA, bool fitMemoryA) : compressionTypeE(eim_4x4_PATCH) {
  size(widthA, heightA);
  fitMemory(fitMemoryA);
}

// The default compression type is set first because operator= replaces it only on its byte image
// path; other sources may leave it as it is.
eim_ByteImage::eim_ByteImage(const eim_Image& imageA) : compressionTypeE(eim_4x4_PATCH) { operator=(imageA); }

eim_ByteImage::eim_ByteImage(const ebs_Object& objectA) : compressionTypeE(eim_4x4_PATCH) { operator=(objectA); }

// ert_RefCounted is default-constructed, not copied from the source. The cast selects the
// eim_Image assignment, which also replaces the initial compression type with that of the source.
eim_ByteImage::eim_ByteImage(const eim_ByteImage& imageA)
    : ert_RefCounted(), eim_PixelImage<uint8>(imageA), compressionTypeE(eim_4x4_PATCH) {
  operator=(static_cast<const eim_Image&>(imageA));
}

eim_Image& eim_ByteImage::operator=(const eim_Image& imageA) {
  if (&imageA == this) return *this;
  eim_Image::operator=(imageA);
  if (imageA.imageType() == eim_BYTE_IMAGE) {
    const eim_ByteImage& other = static_cast<const eim_ByteImage&>(imageA);
    // An image viewing a part of this image's block: where the resize
    // replaced the block, its pixels were copied from the freed one.
    if (holdsPartOf(other)) {
      // The fresh image has its own block, so the nested assignment no longer finds a shared one
      // and the recursion ends after one level.
      eim_ByteImage aside;
      aside = imageA;
      return operator=(static_cast<const eim_Image&>(aside));
    }
    compressionTypeE = other.compressionTypeE;
    size(other.widthE, other.heightE);
    // The test keeps memcpy from being called for an image without pixels, whose data pointer may
    // be null.
    if (sizeE > 0) memcpy(data, other.data, static_cast<size_t>(sizeE));
    return *this;
  }
  if (imageA.imageType() == eim_SEGM_LC_BYTE_IMAGE) {
    operator=(static_cast<const eim_SegmLCByteImage&>(imageA));
    return *this;
  }
  // The limits 0 and 255 make the scale in importScaled exactly 1, so the magnitude is simply
  // truncated to a byte: 99.8 gives 99, and 300.7 wraps to 44.
  if (imageA.imageType() == eim_COMPLEX_IMAGE) {
    import(imageA, ebs_CMPL_ABS, 0.0f, 255.0f);
    return *this;
  }
  // eim_withPixels runs the lambda with the typed store matching the image and reports false when
  // none of the listed pixel types fits. RGB pixels become their luminance, the others go through
  // operandByte.
  bool known = eim_withPixels<float, ebs_RGB, int32, int16>(imageA, [&](const auto& storeA) {
    size(storeA.widthE, storeA.heightE);
    for (int32 i = 0; i < sizeE; ++i) {
      const auto& v = storeA.data[i];
      if constexpr (std::is_same_v<std::decay_t<decltype(v)>, ebs_RGB>) {
        data[i] = eim_luminance(v.r, v.g, v.b);
      } else {
        data[i] = operandByte(v);
      }
    }
  });
  if (!known) throw ert_Error("eim_Image& eim_ByteImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");
  return *this;
}

eim_ByteImage& eim_ByteImage::operator=(const eim_SegmLCByteImage& imageA) {
  operator=(static_cast<const eim_Image&>(imageA.luminance()));
  return *this;
}

const ebs_ClassId& eim_ByteImage::classId() const { return eim_classIdOf(eim_CID_ByteImage); }

// Compares content as well as type: dimensions and every pixel must match. The base test has to
// come first because the cast relies on it. compressionTypeE takes no part, so images differing
// only in that can compare equal.
bool eim_ByteImage::isSameType(const eim_Image& imageA) const {
  if (!eim_Image::isSameType(imageA)) return false;
  const eim_ByteImage& other = static_cast<const eim_ByteImage&>(imageA);
  return widthE == other.widthE && heightE == other.heightE &&
         (sizeE == 0 || memcmp(data, other.data, static_cast<size_t>(sizeE)) == 0);
}

// The in-place operators pass their own data as the target and no result image; the binary
// operators below pass null and the address of a new result. The functor alone sets the pixel
// rule.
eim_Image& eim_ByteImage::operator+=(const eim_Image& imageA) {
  eim_internal::combinePixels(kOperands, *this, data, nullptr, imageA, '+', Add());
  return *this;
}

eim_Image& eim_ByteImage::operator-=(const eim_Image& imageA) {
  eim_internal::combinePixels(kOperands, *this, data, nullptr, imageA, '-', SubInPlace());
  return *this;
}

eim_Image& eim_ByteImage::operator*=(const eim_Image& imageA) {
  eim_internal::combinePixels(kOperands, *this, data, nullptr, imageA, '*', Mul());
  return *this;
}

eim_ByteImage eim_ByteImage::operator+(const eim_Image& imageA) const {
  eim_ByteImage result;
  eim_internal::combinePixels(kOperands, *this, nullptr, &result, imageA, '+', Add());
  return result;
}

// Uses Sub, not SubInPlace, so with a float operand a - b can differ by one from a -= b.
eim_ByteImage eim_ByteImage::operator-(const eim_Image& imageA) const {
  eim_ByteImage result;
  eim_internal::combinePixels(kOperands, *this, nullptr, &result, imageA, '-', Sub());
  return result;
}

eim_ByteImage eim_ByteImage::operator*(const eim_Image& imageA) const {
  eim_ByteImage result;
  eim_internal::combinePixels(kOperands, *this, nullptr, &result, imageA, '*', Mul());
  return result;
}

// Wraps on overflow: 250 + 10 stores 4.
eim_Image& eim_ByteImage::operator+=(uint8 valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = static_cast<uint8>(data[i] + valueA);
  return *this;
}

// The product is truncated, then wrapped: 200 * 1.5 = 300 stores 44, and a negative factor also
// wraps, so 10 * -0.5 = -5 stores 251.
eim_Image& eim_ByteImage::operator*=(float factorA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = floatToByte(static_cast<float>(data[i]) * factorA);
  return *this;
}

// Works on a full copy, so the result also carries this image's compression type.
eim_ByteImage eim_ByteImage::operator+(uint8 valueA) const {
  eim_ByteImage result(*this);
  result += valueA;
  return result;
}

eim_ByteImage eim_ByteImage::operator*(float factorA) const {
  eim_ByteImage result(*this);
  result *= factorA;
  return result;
}

void eim_ByteImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  // The section's sides in 64 bits, as the colour images take them: a
  // caller's section wider than int32 overflowed the difference.
  eim_internal::copySection(*this, imageA, sectionA,
                            "void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )",
                            [&](const eim_Image& sourceA) { copy(0, 0, sourceA, sectionA); });
}

void eim_ByteImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) {
  // The type is checked before the size, so an unsupported image throws even when it is empty,
  // while an empty byte or float image changes nothing.
  if (imageA.imageType() != eim_BYTE_IMAGE && imageA.imageType() != eim_FLOAT_IMAGE) {
    throw ert_NotImplementedError("void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const "
                                  "ets_IntRect& sectionA ): cannot copy from '%s'",
                                  imageA.classId().name);
  }
  // Nothing to repeat from an image without pixels.
  if (imageA.size() == 0) return;
  // From itself, or from a view borrowing part of this image's block (the
  // window pasted over pixels still to be read): read from a copy.
  if (&imageA == this || eim_viewsPartOf<uint8>(*this, imageA)) {
    eim_ByteImage source;
    // The assignment turns a float source into bytes with the same operandByte rule the paste
    // uses, so going through the copy gives the same pixels as a direct paste.
    static_cast<eim_Image&>(source) = imageA;
    copy(xA, yA, source, sectionA);
    return;
  }
  bool known = eim_withPixels<uint8, float>(imageA, [&](const auto& storeA) {
    eim_internal::pasteWindow(*this, storeA, xA, yA, sectionA, [](auto vA) { return operandByte(vA); });
  });
  if (!known) {
    throw ert_NotImplementedError("void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const "
                                  "ets_IntRect& sectionA ): cannot copy from '%s'",
                                  imageA.classId().name);
  }
}

void eim_ByteImage::copy(ebs_CmplConvType typeA, const eim_Image& imageA) {
  if (imageA.size() == 0) {
    ert_warning("void eim_ByteImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): source image is empty");
    return;
  }
  // Sizing comes before the two checks below, so an exception from either finds this image already
  // sized to the source. An empty source returned earlier and leaves it unchanged.
  sizeZeroingNew(imageA.width(), imageA.height());
  if (!isComplexValued(imageA)) {
    throw ert_Error("void eim_ByteImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): this copy function is "
                    "only allowed for comlex and absPhase image arguments");
  }
  if (!isConvType(typeA)) {
    throw ert_Error("void eim_ByteImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): conversion type not "
                    "supported");
  }
  // Takes the chosen component without scaling, only truncated and wrapped; import is the variant
  // that maps a value range to 0..255.
  eim_withPixels<ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    for (int32 i = 0; i < sizeE; ++i) data[i] = floatToByte(eim_component(storeA.data[i], typeA));
  });
}

void eim_ByteImage::copy(const eim_RGBByteImage& imageA, int32 channelA) {
  size(imageA.width(), imageA.height());
  // channelA is judged only after the sizing, so the dimensions follow the source even for a
  // channel that does not exist.
  eim_ChannelPick pick(channelA);
  // Another channel writes nothing: the image keeps what the sizing left.
  if (!pick.valid()) return;
  for (int32 i = 0; i < sizeE; ++i) data[i] = pick(imageA.data[i]);
}

void eim_ByteImage::import(const eim_ShortImage& imageA, float minA, float maxA) {
  importScaled(*this, imageA, minA, maxA, [](int16 vA) { return static_cast<float>(vA); });
}

void eim_ByteImage::import(const eim_FloatImage& imageA, float minA, float maxA) {
  importScaled(*this, imageA, minA, maxA, [](float vA) { return vA; });
}

// Reduces each complex pixel to the component named by typeA and scales that from minA..maxA to
// 0..255. The source type is checked before this image is touched, the conversion type only after
// it has been sized.
eim_ByteImage& eim_ByteImage::import(const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA) {
  if (!isComplexValued(imageA)) {
    throw ert_Error("eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float "
                    "minA, float maxA ): only complex valued images allowed");
  }
  sizeZeroingNew(imageA.width(), imageA.height());
  if (!isConvType(typeA)) {
    throw ert_Error("eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float "
                    "minA, float maxA ): wrong conversion type");
  }
  eim_withPixels<ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    importScaled(*this, storeA, minA, maxA, [typeA](const auto& vA) { return eim_component(vA, typeA); });
  });
  return *this;
}

ets_IntRect eim_ByteImage::rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) {
  // The same averaging object is passed for both of the helper's reduction arguments.
  eim_internal::PairMean mean;
  // The work image is always a gray image (created for image type 1).
  auto compression = [](eim_PixelImage<uint8>& toA, const eim_PixelImage<uint8>& fromA) {
    // eim_internal::rescalePixels sees only eim_PixelImage<uint8>, which has no compression type,
    // so this lambda casts both images down to carry it across.
    static_cast<eim_ByteImage&>(toA).compressionTypeE = static_cast<const eim_ByteImage&>(fromA).compressionTypeE;
  };
  return eim_internal::rescalePixels(*this, workImageE, eim_BYTE_IMAGE, imageA, sectionA, widthA, heightA, mean, mean,
                                     [](float vA) { return floatToByte(vA); }, compression);
}

void eim_ByteImage::rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA) {
  if (imageA.imageType() != eim_BYTE_IMAGE) throw ert_Error("rotate: only eim_ByteImage allowed as first argument");
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  // From itself, or from a view borrowing this image's block (resized and
  // written while its pixels were still to be read): read from a copy.
  if (&imageA == this || eim_viewsPartOf<uint8>(*this, imageA)) {
    // The pointer now refers to a new byte image, filled by the assignment that follows, so sizing
    // this image cannot disturb the source pixels.
    source.create(imageType());
    *source = imageA;
  }
  const eim_ByteImage& src = static_cast<const eim_ByteImage&>(*source);
  size(src.widthE, src.heightE);
  // Must come before the clamps: with a width or height of 0 the upper bound would be -1, below
  // the lower bound 0, which std::clamp does not allow.
  if (sizeE == 0) return;
  // A centre outside the image moves to the nearest edge pixel: for a width of 10, xA = 20 becomes
  // 9 and xA = -5 becomes 0.
  float cx = static_cast<float>(std::clamp(xA, 0, src.widthE - 1));
  float cy = static_cast<float>(std::clamp(yA, 0, src.heightE - 1));
  float s = std::sin(angleA), c = std::cos(angleA);
  // The offsets are chosen so that the centre maps to itself. For a quarter turn (s = 1, c = 0)
  // about (2, 1), a = 3 and b = -1: pixel (2, 1) maps to (2, 1), and pixel (3, 1) maps to (2, 2).
  float a = (1 - c) * cx + s * cy, b = (1 - c) * cy - cx * s;
  eim_internal::rotatePixels(
      *this, src,
      [&](int32 iA, int32 jA, float& xA2, float& yA2) {
        float x = static_cast<float>(iA), y = static_cast<float>(jA);
        xA2 = x * c + a - y * s;
        yA2 = x * s + y * c + b;
      },
      [](float p00, float p10, float p01, float p11, float fx, float fy) {
        // Bilinear blend of four neighbours, first along x in float, then along y in double. The
        // result is truncated when stored, so 127.9 becomes 127, whereas the warps round it to
        // 128.
        float top = p00 * (1 - fx) + p10 * fx;
        float bottom = p01 * (1 - fx) + p11 * fx;
        return static_cast<double>(bottom) * fy + static_cast<double>(top) * (1.0 - fy);
      },
      [](double vA) { return lowByte(eim_truncWrap(vA)); });
}

namespace {

// The byte warps: positions from posA, every pixel the rounded edge-clamped
// sample (ties to even); a source without pixels gives zeros.
template <class Pos>
void warpBytes(eim_ByteImage& selfA, const eim_ByteImage& srcA, int32 widthA, int32 heightA, Pos posA) {
  // Sizes the target before reading the source, so callers must already have replaced a source
  // that shares this image's block.
  selfA.size(widthA, heightA);
  if (srcA.size() == 0) {
    selfA.fill(0);
    return;
  }
  // posA drives the loop over the output and calls this lambda with each target pixel and its
  // source position, so both warps share one sampling rule.
  posA([&](int32 xA, int32 yA, float sxA, float syA) {
    selfA.row(yA)[xA] = lowByte(eim_truncWrap(std::nearbyint(eim_internal::edgeSample(srcA, sxA, syA))));
  });
}

}  // namespace

eim_Image& eim_ByteImage::warp(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA) {
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  if (imageA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    // The converting constructor reduces the colours to luminance. The result is a separate image,
    // so this branch needs no test for shared pixels.
    source.adopt(new eim_ByteImage(imageA));
  } else if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument");
  } else if (&imageA == this || eim_viewsPartOf<uint8>(*this, imageA)) {
    // Into itself, or into the block a source view borrows (sized and
    // written while its pixels were still to be read): read from a copy.
    source.adopt(new eim_ByteImage(static_cast<const eim_ByteImage&>(imageA)));
  }
  // Sampling goes from each output pixel back to the source, so the inverse of the given transform
  // is needed. It is computed on a copy because invert changes its object and altA is const.
  ets_Float2DAlt inverse(altA);
  inverse.invert();
  warpBytes(*this, static_cast<const eim_ByteImage&>(*source), widthA, heightA,
            [&](auto sampleA) { eim_internal::forwardWarpPositions(inverse, widthA, heightA, sampleA); });
  return *this;
}

// The map is used as given, without the inversion that warp performs. Colour images are refused
// here, not converted.
eim_Image& eim_ByteImage::warpInverse(const eim_Image& imageA, const ets_VectorMap2D& mapA, int32 widthA,
                                      int32 heightA) {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("warpInverse: only eim_ByteImage allowed as first argument");
  }
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  if (&imageA == this || eim_viewsPartOf<uint8>(*this, imageA)) {
    source.adopt(new eim_ByteImage(static_cast<const eim_ByteImage&>(imageA)));
  }
  warpBytes(*this, static_cast<const eim_ByteImage&>(*source), widthA, heightA,
            [&](auto sampleA) { eim_internal::inverseWarpPositions(mapA, widthA, heightA, sampleA); });
  return *this;
}

// Labels 8-connected regions of nonzero pixels in two passes, using the label image itself as the
// link table. The forward pass joins each pixel with its earlier neighbours; the backward pass
// turns links into labels 1, 2, and so on, numbered from the bottom right. Background keeps label
// 0.
void eim_ByteImage::labelComponents(eim_IntImage& labelsA, ebs_IntArr& countsA) const {
  int32 w = widthE, h = heightE, n = sizeE;
  labelsA.size(w, h);
  int32* link = labelsA.data;
  const uint8* mask = data;
  // The first pixel takes no part in the joining pass (its label 0 reads as
  // background to its neighbours); it is labelled at the end.
  auto joins = [&](int64 iA) { return iA > 0 && mask[iA] != 0; };
  for (int32 i = 0; i < n; ++i) {
    link[i] = 0;
    if (mask[i] == 0 || i == 0) continue;
    link[i] = i;
    int32 x = i % w;
    // Only the left and the three upper neighbours are examined; the other four meet this pixel
    // when their own turn comes. The tests on x stop a pixel at a row's end from joining one in
    // the next or previous row, and -1 marks a missing neighbour.
    int64 neighbours[4] = {x > 0 ? i - 1 : -1, x > 0 && i >= w ? i - w - 1 : -1, i >= w ? i - w : -1,
                           x + 1 < w && i >= w ? i - w + 1 : -1};
    for (int64 nb : neighbours) {
      if (nb < 0 || !joins(nb)) continue;
      // Every link on the way to the root, the root's included, now points
      // at i: the root of a component is always its latest pixel.
      int64 at = nb;
      // Example with width 4, foreground at pixels 1, 3 and 6: 1 and 3 start as their own roots.
      // Pixel 6 touches both diagonally, so link[1] and link[3] become 6 and all three form one
      // component.
      while (link[at] != at) {
        int64 next = link[at];
        link[at] = i;
        at = next;
      }
      link[at] = i;
    }
  }
  int32 labels = 0;
  // Going backwards meets each root before the rest of its component, since links point only to
  // later pixels. link[i] > i therefore names a pixel whose entry already holds a label. In the
  // example, pixel 6 gets label 1, then 3 and 1 read it from there.
  for (int32 i = n - 1; i >= 1; --i) {
    if (mask[i] == 0) continue;
    link[i] = link[i] == i ? ++labels : link[link[i]];
  }
  if (n > 0 && mask[0] != 0) {
    int32 label = 0;
    // The right, lower and diagonal neighbours of pixel 0 all touch one another, so those that are
    // set already share one label and the first one found is enough. If none is set, pixel 0
    // becomes a component of its own.
    const int64 candidates[3] = {w > 1 ? 1 : -1, h > 1 ? w : -1, w > 1 && h > 1 ? w + 1 : -1};
    for (int64 c : candidates) {
      if (c >= 0 && link[c] != 0) {
        label = link[c];
        break;
      }
    }
    link[0] = label != 0 ? label : ++labels;
  }
  // Entry 0 counts the background and entry k the pixels of label k, so the counts add up to the
  // number of pixels: 5 and 3 in the 4 x 2 example. An empty image yields the single entry 0.
  countsA.ert_TmplArr<int32>::size(labels + 1);
  std::fill_n(countsA.data, labels + 1, 0);
  for (int32 i = 0; i < n; ++i) ++countsA.data[link[i]];
}

eim_ByteImagePtr& eim_ByteImagePtr::operator=(ebs_Object* objectA) {
  if (objectA == nullptr) {
    release();
    return *this;
  }
  // The type is tested before the held image is given up, so a refused object leaves the pointer
  // as it was. isA also admits classes derived from eim_ByteImage.
  if (!objectA->isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("eim_ByteImagePtr& eim_ByteImagePtr::operator=( ebs_Object* byteImageCPtrA ): referenced object "
                    "'%s' is not eim_ByteImage",
                    objectA->classId().name);
  }
  take(static_cast<eim_ByteImage*>(objectA));
  return *this;
}

esm_InStream& eim_ByteImagePtr::load(esm_InStream& inA) {
  // Read whole before it is taken: a stream over the pixels of the image held
  // before read them after they were freed, and a cut or damaged stream
  // dropped that image and left in its place one half read (sized, its
  // pixels never written).
  ert_TmplPtr<eim_ByteImage> made;
  // If read throws, made disposes of the partial image while this pointer still holds its old one.
  made.adopt(new eim_ByteImage());
  made->read(inA);
  take(made.get());
  return inA;
}

// The format is detected from the file itself, and the stream overload does the rest, so a failed
// read keeps the held image here too.
void eim_ByteImagePtr::load(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  load(in);
}
