/*
 * Gives the int32 image its assignment, arithmetic, pasting, rescaling, rotation and stream forms.
 * Mostly this code supplies only the rule for one pixel, while helpers in eim_internal walk the
 * images and eim_withPixels hands over the source with its real pixel type. Integer results pass
 * through the wrap functions and float results through eim_truncWrap, so both kinds of overflow
 * have a defined result. Operations that resize or overwrite this image must first set aside a
 * source that borrows its block.
 */
#include "Kernel/common/src/Image/intimage.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"

namespace {

// Tells combinePixels which pixel types an operand may have; an operand of another type, such as a
// short image, is refused with an error.
const eim_internal::PixelTypes<uint8, float, int32> kSources;

// The sum is formed in uint32 because signed overflow is undefined in C++, while unsigned
// arithmetic wraps: 2147483647 + 1 gives INT32_MIN.
inline int32 wrapAdd(int32 aA, int32 bA) { return static_cast<int32>(static_cast<uint32>(aA) + static_cast<uint32>(bA)); }
inline int32 wrapSub(int32 aA, int32 bA) { return static_cast<int32>(static_cast<uint32>(aA) - static_cast<uint32>(bA)); }
// The low 32 bits of a product are the same for signed and unsigned factors; 65536 * 65536 gives
// 0.
inline int32 wrapMul(int32 aA, int32 bA) { return static_cast<int32>(static_cast<uint32>(aA) * static_cast<uint32>(bA)); }

// A source pixel as an int32: bytes zero-extended, floats truncated.
inline int32 sourceValue(uint8 vA) { return vA; }
inline int32 sourceValue(int32 vA) { return vA; }
inline int32 sourceValue(float vA) { return eim_truncWrap(vA); }

inline int32 floatProduct(int32 pA, float fA) { return eim_truncWrap(static_cast<float>(pA) * fA); }

// A float operand is truncated before the sum: -1 plus 0.5 stays -1, where truncating the sum
// would give 0.
struct Add {
  template <class P>
  int32 operator()(int32 pA, P sA) const {
    return wrapAdd(pA, sourceValue(sA));
  }
};
struct SubInPlace {
  template <class P>
  int32 operator()(int32 pA, P sA) const {
    return wrapSub(pA, sourceValue(sA));
  }
};
// The binary difference truncates the float difference, not the operand.
struct Sub {
  // Being no template, this overload wins for float operands. 5 - 0.5 gives 4 here, while
  // SubInPlace drops the fraction first and keeps 5, so a -= b and a - b can differ for float
  // images.
  int32 operator()(int32 pA, float fA) const { return eim_truncWrap(static_cast<float>(pA) - fA); }
  template <class P>
  int32 operator()(int32 pA, P sA) const {
    return wrapSub(pA, sourceValue(sA));
  }
};
// A float factor keeps its fraction: 3 times 0.5 gives 1, where truncating the factor first would
// give 0.
struct Mul {
  int32 operator()(int32 pA, float fA) const { return floatProduct(pA, fA); }
  template <class P>
  int32 operator()(int32 pA, P sA) const {
    return wrapMul(pA, sourceValue(sA));
  }
};

}  // namespace

eim_IntImage::eim_IntImage(int32 widthA, int32 heightA, bool fitMemoryA) {
  size(widthA, heightA);
  fitMemory(fitMemoryA);
}

eim_Image& eim_IntImage::operator=(const eim_Image& imageA) {
  if (&imageA == this) return *this;
  // An image viewing a part of this image's block: where the resize
  // replaced the block, its pixels were read from the freed one.
  if (eim_viewsPartOf<int32>(*this, imageA)) {
    // The copy owns its block, so the nested call does not come back to this branch.
    eim_IntImage aside;
    aside = imageA;
    return operator=(static_cast<const eim_Image&>(aside));
  }
  eim_Image::operator=(imageA);
  bool known = eim_withPixels<uint8, float, int32>(imageA, [&](const auto& storeA) {
    // Sized only once the type is known, so a refused source leaves the size and pixels as they
    // were.
    size(storeA.widthE, storeA.heightE);
    for (int32 i = 0; i < sizeE; ++i) data[i] = sourceValue(storeA.data[i]);
  });
  if (!known) throw ert_Error("eim_Image& eim_IntImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");
  return *this;
}

const ebs_ClassId& eim_IntImage::classId() const { return eim_classIdOf(eim_CID_IntImage); }

bool eim_IntImage::isSameType(const eim_Image& imageA) const {
  if (!eim_Image::isSameType(imageA)) return false;
  const eim_IntImage& other = static_cast<const eim_IntImage&>(imageA);
  // The sides are compared too, since a 2 x 3 and a 3 x 2 image can hold the same run of pixels.
  // An empty image skips memcmp, which needs valid pointers even for zero bytes.
  return widthE == other.widthE && heightE == other.heightE &&
         (sizeE == 0 || memcmp(data, other.data, sizeof(int32) * static_cast<size_t>(sizeE)) == 0);
}

eim_Image& eim_IntImage::operator+=(const eim_Image& imageA) {
  // In place, the pixels are passed as data with no result image; the binary operators pass a null
  // pointer and a result instead. Operands of different size raise a range error.
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '+', Add());
  return *this;
}

eim_Image& eim_IntImage::operator-=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '-', SubInPlace());
  return *this;
}

eim_Image& eim_IntImage::operator*=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '*', Mul());
  return *this;
}

eim_IntImage eim_IntImage::operator+(const eim_Image& imageA) const {
  eim_IntImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '+', Add());
  return result;
}

eim_IntImage eim_IntImage::operator-(const eim_Image& imageA) const {
  eim_IntImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '-', Sub());
  return result;
}

eim_IntImage eim_IntImage::operator*(const eim_Image& imageA) const {
  eim_IntImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '*', Mul());
  return result;
}

eim_Image& eim_IntImage::operator+=(int32 valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = wrapAdd(data[i], valueA);
  return *this;
}

eim_Image& eim_IntImage::operator*=(float factorA) {
  // The pixel goes through float, so beyond 2^24 even a factor of 1 can change it: 16777217
  // becomes 16777216.
  for (int32 i = 0; i < sizeE; ++i) data[i] = floatProduct(data[i], factorA);
  return *this;
}

eim_IntImage eim_IntImage::operator+(int32 valueA) const {
  eim_IntImage result(*this);
  result += valueA;
  return result;
}

eim_IntImage eim_IntImage::operator*(float factorA) const {
  eim_IntImage result(*this);
  result *= factorA;
  return result;
}

// Sizes this image to the section, then pastes at (0, 0). The paste must read sourceA, not imageA,
// as it may be a copy set aside before the sizing.
void eim_IntImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  // The section's sides in 64 bits, as the colour images take them: a
  // caller's section wider than int32 overflowed the difference.
  eim_internal::copySection(*this, imageA, sectionA, "eim_IntImage::copy( const eim_Image&, const ets_IntRect& )",
                            [&](const eim_Image& sourceA) { copy(0, 0, sourceA, sectionA); });
}

// Puts the section's corner at (xA, yA) and cuts what falls outside this image. Where the section
// reaches beyond the source, the border pixel repeats: columns -2 to 2 of {700, 900} give 700 700
// 700 900.
void eim_IntImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) {
  // Tested before the same-image check, so pasting an empty image into itself does nothing rather
  // than raise.
  if (imageA.size() == 0) return;
  if (&imageA == this) {
    throw ert_Error("eim_IntImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and "
                    "source is the same image");
  }
  // A view borrowing this image's block: pasted over pixels still to be
  // read. It is read from a copy.
  if (eim_internal::fromCopyIfInBlock(*this, imageA,
                                      [&](const eim_Image& asideA) { copy(xA, yA, asideA, sectionA); })) {
    // The nested call has already pasted from the copy.
    return;
  }
  int64 sw = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  int64 sh = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  // A start exactly at the far edge still passes and pastes nothing: with width 4, x = 4 is
  // accepted and x = 5 raises.
  if (eim_internal::sharesNothing(xA, sw, widthE) || eim_internal::sharesNothing(yA, sh, heightE)) {
    throw ert_Error("eim_IntImage::copy( int32, int32, const eim_Image& ): no section shared by destination and source "
                    "rectangle");
  }
  bool known = eim_withPixels<uint8, float, int32>(imageA, [&](const auto& storeA) {
    eim_internal::pasteWindow(*this, storeA, xA, yA, sectionA, [](auto vA) { return sourceValue(vA); });
  });
  if (!known) throw ert_Error("eim_IntImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
}

void eim_IntImage::copy(ebs_CmplConvType typeA, const eim_Image& imageA) {
  if (imageA.size() == 0) {
    ert_warning("void eim_IntImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): source image is empty");
    return;
  }
  // Sized before the type checks, so a refused call still leaves the new size. Zeroing a new block
  // keeps uninitialised pixels from showing then.
  sizeZeroingNew(imageA.width(), imageA.height());
  bool complexValued = eim_withPixels<ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    if (typeA < ebs_CMPL_REAL || typeA > ebs_CMPL_ABS) {
      throw ert_Error("void eim_IntImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): conversion type not "
                      "supported");
    }
    // The chosen component is truncated: the absolute value of (3, 4) is 5.
    for (int32 i = 0; i < sizeE; ++i) data[i] = eim_truncWrap(eim_component(storeA.data[i], typeA));
  });
  if (!complexValued) {
    throw ert_Error("void eim_IntImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): this copy function is "
                    "only allowed for comlex and absPhase image arguments");
  }
}

ets_IntRect eim_IntImage::rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) {
  // The halving mean: the int32 sum (wrapping) times one half, in double
  // along rows and in float along columns, truncated toward zero.
  auto meanH = [](int32 aA, int32 bA) { return eim_truncWrap(static_cast<double>(wrapAdd(aA, bA)) * 0.5); };
  // The block 1 2 / 3 4 halves along rows to 1 and 3 (from 1.5 and 3.5), then along columns to 2.
  auto meanV = [](int32 aA, int32 bA) { return eim_truncWrap(static_cast<float>(wrapAdd(aA, bA)) * 0.5f); };
  return eim_internal::rescalePixels(*this, workImageE, eim_INT_IMAGE, imageA, sectionA, widthA, heightA, meanH, meanV,
                                     [](float vA) { return eim_truncWrap(vA); });
}

void eim_IntImage::rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA) {
  if (imageA.imageType() != eim_INT_IMAGE) throw ert_Error("rotate: only eim_IntImage allowed as first argument");
  // The centre may lie on the far edges: a 10 x 4 image turns about (10, 4), but x = 11 raises.
  eim_internal::rotateAboutInside(*this, imageA, angleA, xA, yA, [](double vA) { return eim_truncWrap(vA); });
}

esm_OutStream& eim_IntImage::write(esm_OutStream& outA) const {
  // Each pixel is followed by a blank, the last of a row too: "1 2 3 " and then the line end.
  return eim_internal::writePlain(*this, outA, [](esm_OutStream& out, int32 vA, bool) {
    out.write(vA);
    out.put(' ');
  });
}

esm_InStream& eim_IntImage::read(esm_InStream& inA) {
  return eim_internal::readPlain(
      *this, inA,
      [](esm_InStream& in, bool) {
        int32 value = 0;
        in.read(value);
        return value;
      },
      "esm_InStream& eim_IntImage::read( esm_InStream& inA )");
}
