/*
 * Holds an image with one float per pixel and converts, combines, cuts, rescales, rotates, warps,
 * paints and streams it. Sources arrive as the base type eim_Image; eim_withPixels or a helper in
 * eim_internal hands over storage of the real pixel type, and sourceValue or eim_component turns
 * each pixel into a float. The pixels lie in data, and the dimensions must be set before a loop up
 * to sizeE fills them. A source may be a view into this same block, so several methods move such a
 * source to a copy before they resize or write.
 */
#include "Kernel/common/src/Image/floatimage.h"

#include <cmath>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"

namespace {

// The pixel types accepted as right operand by the image arithmetic below. Add, Sub and Mul call
// sourceValue on whatever pixel they get, so a type added here needs its own overload of it.
const eim_internal::PixelTypes<uint8, float, ebs_Complex, ebs_AbsPhase, int32> kSources;

// A source pixel as a float: bytes and ints converted, complex pixels by
// their magnitude, amplitude-phase pixels by their amplitude.
inline float sourceValue(uint8 vA) { return vA; }
inline float sourceValue(float vA) { return vA; }
// A float has 24 significant bits, so larger ints are rounded: 16777217 becomes 16777216.
inline float sourceValue(int32 vA) { return static_cast<float>(vA); }
inline float sourceValue(const ebs_Complex& vA) { return eim_magnitude(vA); }
inline float sourceValue(const ebs_AbsPhase& vA) { return vA.abs; }

struct Add {
  template <class P>
  float operator()(float pA, const P& vA) const {
    return pA + sourceValue(vA);
  }
};
// pA is the pixel of the float image and vA that of the other one. The order matters here, unlike
// in Add and Mul.
struct Sub {
  template <class P>
  float operator()(float pA, const P& vA) const {
    return pA - sourceValue(vA);
  }
};
struct Mul {
  template <class P>
  float operator()(float pA, const P& vA) const {
    return pA * sourceValue(vA);
  }
};

// A range test, so it relies on ebs_CMPL_REAL being the lowest and ebs_CMPL_ABS the highest valid
// enumerator. A new conversion type has to lie between them to be accepted.
bool isConvType(ebs_CmplConvType typeA) { return typeA >= ebs_CMPL_REAL && typeA <= ebs_CMPL_ABS; }

}  // namespace

eim_FloatImage::eim_FloatImage(int32 widthA, int32 heightA, bool fitMemoryA) {
  size(widthA, heightA);
  fitMemory(fitMemoryA);
}

eim_Image& eim_FloatImage::operator=(const eim_Image& imageA) {
  if (&imageA == this) return *this;
  // An image viewing a part of this image's block: where the resize
  // replaced the block, its pixels were read from the freed one.
  if (eim_viewsPartOf<float>(*this, imageA)) {
    eim_FloatImage aside;
    aside = imageA;
    // The cast keeps the call in this overload, which takes an eim_Image; without it the argument
    // would be an eim_FloatImage and could select another assignment.
    return operator=(static_cast<const eim_Image&>(aside));
  }
  eim_Image::operator=(imageA);
  bool known = eim_withPixels<uint8, float, ebs_Complex, ebs_AbsPhase, int32>(imageA, [&](const auto& storeA) {
    // Sizing comes first because it sets sizeE, the bound of the loop. Afterwards both images have
    // the same dimensions, so one index serves both.
    size(storeA.widthE, storeA.heightE);
    for (int32 i = 0; i < sizeE; ++i) data[i] = sourceValue(storeA.data[i]);
  });
  if (!known) throw ert_Error("eim_FloatImage::operator=( const eim_Image& ): attempt to copy an unknown type");
  return *this;
}

bool eim_FloatImage::operator==(const eim_FloatImage& imageA) const {
  // Unequal dimensions end the comparison before any pixel is read, so the loop never runs past
  // the other image's data. A 2 by 3 image differs from a 3 by 2 one even if their six values
  // agree.
  if (widthE != imageA.widthE || heightE != imageA.heightE) return false;
  for (int32 i = 0; i < sizeE; ++i) {
    // A NaN pixel compares unequal even to itself, so an image containing one is not equal to
    // itself. 0 and -0 count as equal.
    if (!(data[i] == imageA.data[i])) return false;
  }
  return true;
}

const ebs_ClassId& eim_FloatImage::classId() const { return eim_classIdOf(eim_CID_FloatImage); }

// Goes beyond the type: the pixels must match too. The base check runs first and guards the
// downcast, which is only valid for another float image.
bool eim_FloatImage::isSameType(const eim_Image& imageA) const {
  return eim_Image::isSameType(imageA) && operator==(static_cast<const eim_FloatImage&>(imageA));
}

eim_Image& eim_FloatImage::operator+=(const eim_Image& imageA) {
  // The three compound operators pass their own data as target and no result image. The three
  // binary ones further down do the reverse, passing null for data and the address of a fresh
  // result, so that this image can stay const.
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '+', Add());
  return *this;
}

eim_Image& eim_FloatImage::operator-=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '-', Sub());
  return *this;
}

eim_Image& eim_FloatImage::operator*=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '*', Mul());
  return *this;
}

eim_FloatImage eim_FloatImage::operator+(const eim_Image& imageA) const {
  eim_FloatImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '+', Add());
  return result;
}

eim_FloatImage eim_FloatImage::operator-(const eim_Image& imageA) const {
  eim_FloatImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '-', Sub());
  return result;
}

eim_FloatImage eim_FloatImage::operator*(const eim_Image& imageA) const {
  eim_FloatImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '*', Mul());
  return result;
}

eim_Image& eim_FloatImage::operator+=(float valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] += valueA;
  return *this;
}

eim_Image& eim_FloatImage::operator*=(float valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] *= valueA;
  return *this;
}

// Works on a copy through the compound operator. That operator returns an eim_Image reference,
// hence the named result, which is returned as an eim_FloatImage.
eim_FloatImage eim_FloatImage::operator+(float valueA) const {
  eim_FloatImage result(*this);
  result += valueA;
  return result;
}

eim_FloatImage eim_FloatImage::operator*(float valueA) const {
  eim_FloatImage result(*this);
  result *= valueA;
  return result;
}

void eim_FloatImage::difference(const eim_FloatImage& aA, const eim_FloatImage& bA) {
  if (aA.widthE != bA.widthE || aA.heightE != bA.heightE) {
    throw ert_Error("oor_DoGPyr::difference(): src images must be same size");
  }
  // An operand viewing this image's block (a view borrowing it): the sizing
  // freed it (a new block) before it was read. Both are read from copies.
  if ((&aA != this && holdsPartOf(aA)) || (&bA != this && holdsPartOf(bA))) {
    const eim_FloatImage a(aA), b(bA);
    difference(a, b);
    return;
  }
  size(aA.widthE, aA.heightE);
  for (int32 i = 0; i < sizeE; ++i) data[i] = aA.data[i] - bA.data[i];
}

// Reduces each complex or amplitude-phase pixel to the one float that typeA selects, by way of
// eim_component. The source type is tested before the sizing, so a source of another type leaves
// this image unchanged.
eim_FloatImage& eim_FloatImage::import(const eim_Image& imageA, ebs_CmplConvType typeA) {
  if (imageA.imageType() != eim_COMPLEX_IMAGE && imageA.imageType() != eim_ABS_PHASE_IMAGE) {
    throw ert_Error("eim_FloatImage::import( ebs_CmplConvType typeA, const eim_Image imageA ): only complex valued "
                    "images allowed");
  }
  sizeZeroingNew(imageA.width(), imageA.height());
  if (!isConvType(typeA)) {
    throw ert_Error("eim_FloatImage::import( ebs_CmplConvType, const eim_Image ): wrong conversion type");
  }
  // The result of eim_withPixels can be ignored, since the test at the top has admitted just the
  // two types listed here.
  eim_withPixels<ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    for (int32 i = 0; i < sizeE; ++i) data[i] = eim_component(storeA.data[i], typeA);
  });
  return *this;
}

// Converts like import, but refuses an empty source with an error.
void eim_FloatImage::copy(ebs_CmplConvType typeA, const eim_Image& imageA) {
  if (imageA.size() == 0) {
    throw ert_Error("eim_FloatImage::copy( ebs_CmplConvType, const eim_Image& ): source image is empty");
  }
  sizeZeroingNew(imageA.width(), imageA.height());
  if (imageA.imageType() != eim_COMPLEX_IMAGE && imageA.imageType() != eim_ABS_PHASE_IMAGE) {
    throw ert_Error("eim_FloatImage::copy( ebs_CmplConvType, const eim_Image& ): this copy function is only allowed for "
                    "comlex and absPhase image arguments");
  }
  if (!isConvType(typeA)) {
    throw ert_Error("eim_FloatImage::copy( ebs_CmplConvType, const eim_Image& ): conversion type not supported");
  }
  eim_withPixels<ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    for (int32 i = 0; i < sizeE; ++i) data[i] = eim_component(storeA.data[i], typeA);
  });
}

void eim_FloatImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  // The section's sides in 64 bits, as the colour images take them: a
  // caller's section wider than int32 overflowed the difference.
  eim_internal::copySection(*this, imageA, sectionA, "eim_FloatImage::copy( const eim_Image&, const ets_IntRect& )",
                            [&](const eim_Image& sourceA) { copy(0, 0, sourceA, sectionA); });
}

// Pastes the section with its corner at (xA, yA) and keeps the dimensions of this image. An empty
// source is silently ignored, whereas the image itself as source is an error.
void eim_FloatImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) {
  if (imageA.size() == 0) return;
  if (&imageA == this) {
    throw ert_Error("eim_FloatImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and "
                    "source is the same image");
  }
  // A view borrowing this image's block: pasted over pixels still to be
  // read. It is read from a copy.
  if (eim_internal::fromCopyIfInBlock(*this, imageA,
                                      [&](const eim_Image& asideA) { copy(xA, yA, asideA, sectionA); })) {
    return;
  }
  // Casting the first operand makes the whole subtraction 64 bits wide. A section from -2000000000
  // to 2000000000 is 4000000000 wide, which int32 cannot hold.
  int64 sw = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  int64 sh = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  // Missing the image along one axis is enough for the error, even if the other axis overlaps.
  if (eim_internal::sharesNothing(xA, sw, widthE) || eim_internal::sharesNothing(yA, sh, heightE)) {
    throw ert_Error("eim_FloatImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
                    "source rectangle");
  }
  // int32 is not in this list, although operator= takes it, so an int image ends at the error
  // below.
  bool known = eim_withPixels<uint8, float, ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    eim_internal::pasteWindow(*this, storeA, xA, yA, sectionA, [](const auto& vA) { return sourceValue(vA); });
  });
  if (!known) throw ert_Error("eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
}

ets_IntRect eim_FloatImage::rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA,
                                    int32 heightA) {
  // The same averaging object serves for both helper arguments, and the last lambda passes values
  // through because the target pixels are floats already.
  eim_internal::PairMean mean;
  return eim_internal::rescalePixels(*this, workImageE, eim_FLOAT_IMAGE, imageA, sectionA, widthA, heightA, mean, mean,
                                     [](float vA) { return vA; });
}

void eim_FloatImage::rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA) {
  if (imageA.imageType() != eim_FLOAT_IMAGE) throw ert_Error("rotate: only eim_FloatImage allowed as first argument");
  // The centre is clamped into the source, so for a width of 10 an xA of -3 becomes 0 and 12
  // becomes 9. An empty source gives -1 here, but the method returns before using it.
  int32 cxi = std::max(xA, 0), cyi = std::max(yA, 0);
  if (cxi >= imageA.width()) cxi = imageA.width() - 1;
  if (cyi >= imageA.height()) cyi = imageA.height() - 1;
  // The const_cast only satisfies the pointer type; the pixels are read through the const
  // reference src.
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  // From itself, or from a view borrowing its block (resized and written
  // while still to be read): from a copy.
  if (&imageA == this || eim_viewsPartOf<float>(*this, imageA)) {
    source.create(imageType());
    *source = imageA;
  }
  const eim_FloatImage& src = static_cast<const eim_FloatImage&>(*source);
  size(src.widthE, src.heightE);
  if (sizeE == 0) return;
  float s = std::sin(angleA), c = std::cos(angleA);
  float cx = static_cast<float>(cxi), cy = static_cast<float>(cyi);
  // These offsets keep the centre fixed. For a quarter turn about (2, 1), c is about 0 and s about
  // 1, giving a = 3 and b = -1; the point (2, 1) then maps to x = 3 - 1 = 2 and y = 2 - 1 = 1.
  float a = (1 - c) * cx + s * cy, b = (1 - c) * cy - s * cx;
  eim_internal::rotatePixels(
      *this, src,
      [&](int32 iA, int32 jA, float& xOut, float& yOut) {
        float x = static_cast<float>(iA), y = static_cast<float>(jA);
        xOut = x * c + (a - y * s);
        yOut = x * s + (y * c + b);
      },
      [](float p00, float p10, float p01, float p11, float fx, float fy) {
        // Bilinear blend: fx weighs the p1 values against the p0 values, and fy weighs the pair
        // ending in 1 against the pair ending in 0. With p00 = 0, p10 = 4, p01 = 8, p11 = 12, fx =
        // 0.25 and fy = 0.5, the pairs give 1 and 9, and the result is 5.
        return (p01 * (1 - fx) + p11 * fx) * fy + (p00 * (1 - fx) + p10 * fx) * (1 - fy);
      },
      [](float vA) { return vA; });
}

namespace {

// The float warps: positions from posA, every pixel the edge-clamped sample;
// a source without pixels gives zeros.
template <class Pos>
void warpFloats(eim_FloatImage& selfA, const eim_FloatImage& srcA, int32 widthA, int32 heightA, Pos posA) {
  // Resizes the target before reading the source, so srcA must not share its block; both callers
  // see to that.
  selfA.size(widthA, heightA);
  if (srcA.size() == 0) {
    selfA.fill(0);
    return;
  }
  // posA drives the loop and calls this lambda with a target pixel and a source position. A call
  // with (3, 2, 1.5, 0.25) stores the sample taken at (1.5, 0.25) in row 2, column 3.
  posA([&](int32 xA, int32 yA, float sxA, float syA) { selfA.row(yA)[xA] = eim_internal::edgeSample(srcA, sxA, syA); });
}

}  // namespace

eim_Image& eim_FloatImage::warp(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA) {
  // This test has to stay ahead of the static casts to eim_FloatImage below.
  if (!imageA.isA(eim_classIdOf(eim_CID_FloatImage))) {
    throw ert_Error("warp: only eim_FloatImage allowed as first argument");
  }
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  // Into itself, or into the block a source view borrows (sized and written
  // while its pixels were still to be read): read from a copy.
  if (&imageA == this || eim_viewsPartOf<float>(*this, imageA)) {
    source.adopt(new eim_FloatImage(static_cast<const eim_FloatImage&>(imageA)));
  }
  // Inverted in a copy, so the caller's transform is untouched. A shift by 5 in x becomes one by
  // -5, which leads from a target pixel back to its source.
  ets_Float2DAlt inverse(altA);
  inverse.invert();
  warpFloats(*this, static_cast<const eim_FloatImage&>(*source), widthA, heightA,
             [&](auto sampleA) { eim_internal::forwardWarpPositions(inverse, widthA, heightA, sampleA); });
  return *this;
}

eim_Image& eim_FloatImage::warpInverse(const eim_Image& imageA, const ets_VectorMap2D& mapA, int32 widthA,
                                       int32 heightA) {
  if (!imageA.isA(eim_classIdOf(eim_CID_FloatImage))) {
    throw ert_Error("warpInverse: only eim_FloatImage allowed as first argument");
  }
  eim_ImagePtr source(const_cast<eim_Image*>(&imageA));
  if (&imageA == this || eim_viewsPartOf<float>(*this, imageA)) {
    source.adopt(new eim_FloatImage(static_cast<const eim_FloatImage&>(imageA)));
  }
  // Unlike in warp, the map is used as it is given, with no inversion.
  warpFloats(*this, static_cast<const eim_FloatImage&>(*source), widthA, heightA,
             [&](auto sampleA) { eim_internal::inverseWarpPositions(mapA, widthA, heightA, sampleA); });
  return *this;
}

void eim_FloatImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  eim_ByteImage bytes(widthE, heightE);
  float low = min(), high = max();
  float range = high - low;
  // A constant image has range 0 and would divide by zero. With 1 instead, each pixel equals low
  // and is painted as 0.
  if (range == 0 || std::isnan(range)) range = 1;
  float scale = (1 / range) * 255;
  // Stretches the values over the byte range: with low 2 and high 4 the scale is 127.5, so 2
  // becomes 0 and 4 becomes 255. The mask keeps the low eight bits and does not clamp, so an
  // integer of 256 would give 0.
  for (int32 i = 0; i < sizeE; ++i) bytes.data[i] = static_cast<uint8>(eim_truncWrap((data[i] - low) * scale) & 0xff);
  bytes.paint(graphicsA, xA, yA);
}

void eim_FloatImage::paint(const egr_Graphics&, int32, int32, int32, int32) {
  throw ert_NotImplementedError("eim_FloatImage::paint( egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
                                "implemented");
}

esm_OutStream& eim_FloatImage::write(esm_OutStream& outA) const {
  // Commas stand between values only, none after the last. The reader expects one before each
  // value but the first, so the two lambdas must change together.
  return eim_internal::writePlain(*this, outA, [](esm_OutStream& out, float vA, bool lastA) {
    out.write(vA);
    if (!lastA) out.write(", ");
  });
}

esm_InStream& eim_FloatImage::read(esm_InStream& inA) {
  return eim_internal::readPlain(
      *this, inA,
      [](esm_InStream& in, bool firstA) {
        if (!firstA) in.expect(",");
        // Starts at 0, so the pixel has a defined value even if the stream stores nothing.
        float value = 0;
        in.read(value);
        return value;
      },
      "esm_InStream& eim_FloatImage::read( esm_InStream& inA )");
}
