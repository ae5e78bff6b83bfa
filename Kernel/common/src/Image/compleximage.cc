/*
 * Converts, copies, combines, measures and streams images whose pixels are complex numbers. The
 * pixel type of a source image is known only at run time: eim_withPixels and combinePixels match
 * it against byte, float, complex and amplitude-phase, then run a generic callable on the typed
 * pixels, and a type outside that list ends in an error. Assignment and pasting convert through
 * toComplex, while Add, Sub and Mul treat real sources apart from complex ones. Section copying
 * ends in the pasting copy, and the operators that take a constant and return a new image copy
 * first and then work in place.
 */
#include "Kernel/common/src/Image/compleximage.h"

#include <cmath>
#include <type_traits>

#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"

namespace {

// Carries the list of accepted source types into combinePixels. operator= and the pasting copy
// spell out the same four types, so a further type must be added in all three places and needs a
// realValue or complexValue overload; it must also be named in kRealPixel if it is real.
const eim_internal::PixelTypes<uint8, float, ebs_Complex, ebs_AbsPhase> kSources;

// Byte and float pixels are real values; the others are taken as complex
// numbers (amplitude-phase pixels through the polar conversion).
template <class P>
constexpr bool kRealPixel = std::is_same_v<P, uint8> || std::is_same_v<P, float>;

inline float realValue(uint8 vA) { return vA; }
inline float realValue(float vA) { return vA; }
// A complex pixel is passed on by reference, whereas an amplitude-phase pixel has to be converted
// and is returned by value.
inline const ebs_Complex& complexValue(const ebs_Complex& vA) { return vA; }
inline ebs_Complex complexValue(const ebs_AbsPhase& vA) { return ebs_Complex(vA); }

template <class P>
ebs_Complex toComplex(const P& vA) {
  // Only the branch that fits P is instantiated, so each pixel type needs just one of the two
  // overload sets. A byte 200 becomes (200, 0).
  if constexpr (kRealPixel<P>) {
    return ebs_Complex(realValue(vA), 0);
  } else {
    return complexValue(vA);
  }
}

// Stored results depend on this order of single-precision operations.
inline ebs_Complex product(const ebs_Complex& aA, const ebs_Complex& bA) {
  // For example (1, 2) times (0, 1) gives 1 * 0 - 2 * 1 = -2 and 2 * 0 + 1 * 1 = 1. The tests
  // compare such products bit for bit.
  return ebs_Complex(aA.re * bA.re - aA.im * bA.im, aA.im * bA.re + aA.re * bA.im);
}

struct Add {
  template <class P>
  ebs_Complex operator()(const ebs_Complex& pA, const P& vA) const {
    if constexpr (kRealPixel<P>) {
      // The imaginary part is passed through and not added to 0, since -0 + 0 is +0 and the sign
      // would be lost.
      return ebs_Complex(pA.re + realValue(vA), pA.im);
    } else {
      ebs_Complex s = complexValue(vA);
      return ebs_Complex(pA.re + s.re, pA.im + s.im);
    }
  }
};

// pA is the pixel of the left image and vA that of the right one; the order matters here, unlike
// in Add. (1, 2) minus a real 2 is (-1, 2).
struct Sub {
  template <class P>
  ebs_Complex operator()(const ebs_Complex& pA, const P& vA) const {
    if constexpr (kRealPixel<P>) {
      return ebs_Complex(pA.re - realValue(vA), pA.im);
    } else {
      ebs_Complex s = complexValue(vA);
      return ebs_Complex(pA.re - s.re, pA.im - s.im);
    }
  }
};

struct Mul {
  template <class P>
  ebs_Complex operator()(const ebs_Complex& pA, const P& vA) const {
    if constexpr (kRealPixel<P>) {
      float v = realValue(vA);
      // Scaling both parts directly differs from product() with (v, 0). There the imaginary part
      // would also receive re * 0, which turns a -0 into +0 for a positive re and v, and gives NaN
      // for an infinite re.
      return ebs_Complex(pA.re * v, pA.im * v);
    } else {
      return product(pA, complexValue(vA));
    }
  }
};

// One part against the other image's: equal unless the float difference
// exceeds 1e-4 (the float constant) times the larger magnitude, in double.
// Two zeros are equal, zero against anything else is not, NaN never differs.
inline bool partsClose(float aA, float bA) {
  float d = std::fabs(bA - aA);
  // 1 against 1.00005 differs by 0.00005, below the bound of about 0.0001, and is equal; 1 against
  // 1.0002 differs by 0.0002 and is not.
  double bound = static_cast<double>(std::max(std::fabs(aA), std::fabs(bA))) * static_cast<double>(1e-4f);
  // The negated form is what makes NaN equal to everything: a comparison with NaN is false, so
  // writing d <= bound instead would turn the result round.
  return !(static_cast<double>(d) > bound);
}

bool samePixels(const eim_PixelStore<ebs_Complex>& aA, const eim_PixelStore<ebs_Complex>& bA) {
  // Both sides are compared, not the pixel count, so a 2 x 1 image differs from a 1 x 2 image. It
  // also keeps the loop inside bA.data. Two empty images are equal without a pixel being read.
  if (aA.widthE != bA.widthE || aA.heightE != bA.heightE) return false;
  for (int32 i = 0; i < aA.size(); ++i) {
    if (!partsClose(aA.data[i].re, bA.data[i].re) || !partsClose(aA.data[i].im, bA.data[i].im)) return false;
  }
  return true;
}

}  // namespace

eim_ComplexImage::eim_ComplexImage(int32 widthA, int32 heightA, bool fitMemoryA) {
  size(widthA, heightA);
  fitMemory(fitMemoryA);
}

eim_Image& eim_ComplexImage::operator=(const eim_Image& imageA) {
  if (&imageA == this) return *this;
  // An image viewing a part of this image's block: where the resize
  // replaced the block, its pixels were read from the freed one.
  if (eim_viewsPartOf<ebs_Complex>(*this, imageA)) {
    // The copy holds its pixels outside this image's block, so the second call can resize freely
    // and does not come back to this branch.
    eim_ComplexImage aside;
    aside = imageA;
    return operator=(static_cast<const eim_Image&>(aside));
  }
  eim_Image::operator=(imageA);
  bool known = eim_withPixels<uint8, float, ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    // The resize happens only once the pixel type has been recognised, so an unknown source leaves
    // size and pixels as they were. size() also sets sizeE, the bound of the loop below.
    size(storeA.widthE, storeA.heightE);
    for (int32 i = 0; i < sizeE; ++i) data[i] = toComplex(storeA.data[i]);
  });
  if (!known) throw ert_Error("eim_Image& eim_ComplexImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");
  return *this;
}

bool eim_ComplexImage::operator==(const eim_ComplexImage& imageA) const { return samePixels(*this, imageA); }

// Goes beyond the type: after the base class has agreed, the pixels are compared with the same
// tolerance as in operator==. The null test covers an image that has no complex pixels to offer.
bool eim_ComplexImage::isSameType(const eim_Image& imageA) const {
  if (!eim_Image::isSameType(imageA)) return false;
  const eim_PixelStore<ebs_Complex>* other = eim_pixelStoreOf<ebs_Complex>(imageA);
  return other != nullptr && samePixels(*this, *other);
}

const ebs_ClassId& eim_ComplexImage::classId() const { return eim_classIdOf(eim_CID_ComplexImage); }

void eim_ComplexImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  // copySection gets the function name for its messages and a callback that does the pasting at
  // (0, 0). The callback uses the source it is handed and not imageA, so the helper may hand it a
  // different image to read from.
  eim_internal::copySection(*this, imageA, sectionA,
                            "void eim_ComplexImage::copy( const eim_Image&, const ets_IntRect& )",
                            [&](const eim_Image& sourceA) { copy(0, 0, sourceA, sectionA); });
}

void eim_ComplexImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) {
  // This test comes before the one for the same image, so pasting an empty image into itself does
  // nothing instead of raising an error.
  if (imageA.size() == 0) return;
  if (&imageA == this) {
    throw ert_Error("void eim_ComplexImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): "
                    "destination and source is the same image");
  }
  // A view borrowing this image's block: pasted over pixels still to be
  // read. It is read from a copy.
  if (eim_internal::fromCopyIfInBlock(*this, imageA,
                                      [&](const eim_Image& asideA) { copy(xA, yA, asideA, sectionA); })) {
    return;
  }
  // The placed section misses this image when its first and last column (or
  // row) both lie before 0 or both at or beyond the width (height).
  auto misses = [](int64 posA, int64 spanA, int64 extentA) {
    // With width 4, a span of 2 placed at -2 ends at -1 and misses, while a span of 4 placed at -1
    // ends at 2 and shares columns 0 to 2. The sum is formed in 64 bits because position plus span
    // can exceed an int32.
    int64 last = posA + spanA - 1;
    return (posA < 0 && last < 0) || (posA >= extentA && last >= extentA);
  };
  // The corners are widened before subtracting: a section from -2147483648 to 2147483647 spans
  // 4294967295 columns. The placement is tested before the pixel type, so a misplaced image of
  // unknown type is reported as misplaced.
  if (misses(xA, static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x, widthE) ||
      misses(yA, static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y, heightE)) {
    throw ert_Error("void eim_ComplexImage::copy( int32, int32, const eim_Image& ): no section shared by destination "
                    "and source rectangle");
  }
  bool known = eim_withPixels<uint8, float, ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    // toComplex is a template and cannot be passed as a value, hence the generic lambda around it.
    eim_internal::pasteWindow(*this, storeA, xA, yA, sectionA, [](const auto& vA) { return toComplex(vA); });
  });
  if (!known) {
    throw ert_Error("void eim_ComplexImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
  }
}

eim_Image& eim_ComplexImage::operator+=(const eim_Image& imageA) {
  // The in-place operators pass data as the target and no result image. The operator character
  // selects the wording of the errors, and a wrong size is reported before an unknown type.
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '+', Add());
  return *this;
}

eim_Image& eim_ComplexImage::operator-=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '-', Sub());
  return *this;
}

eim_Image& eim_ComplexImage::operator*=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '*', Mul());
  return *this;
}

eim_ComplexImage eim_ComplexImage::operator+(const eim_Image& imageA) const {
  eim_ComplexImage result;
  // Here the target is null and result, still empty, is given instead, so this image stays
  // unchanged and combinePixels provides the size.
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '+', Add());
  return result;
}

eim_ComplexImage eim_ComplexImage::operator-(const eim_Image& imageA) const {
  eim_ComplexImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '-', Sub());
  return result;
}

eim_ComplexImage eim_ComplexImage::operator*(const eim_Image& imageA) const {
  eim_ComplexImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '*', Mul());
  return result;
}

// The value is taken first: given one of the image's own pixels (image +=
// image.data[0]), every later pixel got the changed value.
eim_Image& eim_ComplexImage::operator+=(const ebs_Complex& complexA) {
  const ebs_Complex value = complexA;
  for (int32 i = 0; i < sizeE; ++i) data[i] = Add()(data[i], value);
  return *this;
}

eim_Image& eim_ComplexImage::operator*=(const ebs_Complex& complexA) {
  const ebs_Complex value = complexA;
  for (int32 i = 0; i < sizeE; ++i) data[i] = product(data[i], value);
  return *this;
}

eim_ComplexImage eim_ComplexImage::operator+(const ebs_Complex& complexA) const {
  eim_ComplexImage result(*this);
  result += complexA;
  return result;
}

eim_ComplexImage eim_ComplexImage::operator*(const ebs_Complex& complexA) const {
  eim_ComplexImage result(*this);
  result *= complexA;
  return result;
}

eim_ComplexImage eim_ComplexImage::conjugate() const {
  eim_ComplexImage result(*this);
  // The sign is flipped on a zero as well, so an imaginary part of 0 becomes -0.
  for (int32 i = 0; i < result.sizeE; ++i) result.data[i].im = -result.data[i].im;
  return result;
}

void eim_ComplexImage::range(ebs_CmplConvType typeA, float& minA, float& maxA) const {
  // range has no return value to fall back on and raises an error here, whereas min and max leave
  // the empty image to componentExtreme, which warns and gives 0.
  if (sizeE == 0) throw ert_RangeError("range: image is empty");
  eim_internal::componentRange(*this, typeA, minA, maxA);
}

float eim_ComplexImage::min(ebs_CmplConvType typeA) const {
  // The predicate tells whether the best value so far stays ahead of the next one; max passes the
  // opposite comparison.
  return eim_internal::componentExtreme(*this, typeA, "min", [](float bestA, float vA) { return bestA < vA; });
}

float eim_ComplexImage::max(ebs_CmplConvType typeA) const {
  return eim_internal::componentExtreme(*this, typeA, "max", [](float bestA, float vA) { return bestA > vA; });
}

esm_OutStream& eim_ComplexImage::write(esm_OutStream& outA) const {
  return eim_internal::writePlain(*this, outA, [](esm_OutStream& out, const ebs_Complex& vA, bool lastA) {
    out << vA;
    // lastA marks the last pixel of a row, so commas stand only between the pixels of one row.
    if (!lastA) out.write(", ");
  });
}

esm_InStream& eim_ComplexImage::read(esm_InStream& inA) {
  return eim_internal::readPlain(
      *this, inA,
      [](esm_InStream& in, bool firstA) {
        // The counterpart of the writer: a comma is required before each pixel except the first of
        // a row, and a missing one raises the stream's error.
        if (!firstA) in.expect(",");
        ebs_Complex value;
        in >> value;
        return value;
      },
      "esm_InStream& eim_ComplexImage::read( esm_InStream& inA )");
}
