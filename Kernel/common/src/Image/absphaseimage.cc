#include "Kernel/common/src/Image/absphaseimage.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"

namespace {

const eim_internal::PixelTypes<uint8, float, ebs_Complex, ebs_AbsPhase> kSources;

// One source pixel in polar form.
inline ebs_AbsPhase polar(uint8 vA) { return ebs_AbsPhase(vA, ebs_Phase(0)); }
inline ebs_AbsPhase polar(float vA) { return ebs_AbsPhase(std::fabs(vA), ebs_Phase(0)); }
inline ebs_AbsPhase polar(const ebs_Complex& vA) { return ebs_AbsPhase(eim_magnitude(vA), ebs_phaseCode(vA.re, vA.im)); }
inline const ebs_AbsPhase& polar(const ebs_AbsPhase& vA) { return vA; }

// Phase codes add modulo the full turn.
inline ebs_AbsPhase product(const ebs_AbsPhase& aA, const ebs_AbsPhase& bA) {
  return ebs_AbsPhase(aA.abs * bA.abs, ebs_Phase(static_cast<uint16>(aA.phase.code + bA.phase.code)));
}

struct Mul {
  template <class P>
  ebs_AbsPhase operator()(const ebs_AbsPhase& pA, const P& vA) const {
    return product(pA, polar(vA));
  }
};

// Magnitudes differ when their float difference exceeds 1e-4 (the float
// constant) times the larger one, compared in double; phases when the
// wrapped code difference exceeds 9 either way.
bool samePixels(const eim_PixelStore<ebs_AbsPhase>& aA, const eim_PixelStore<ebs_AbsPhase>& bA) {
  if (aA.widthE != bA.widthE || aA.heightE != bA.heightE) return false;
  for (int32 i = 0; i < aA.size(); ++i) {
    const ebs_AbsPhase& a = aA.data[i];
    const ebs_AbsPhase& b = bA.data[i];
    float d = std::fabs(b.abs - a.abs);
    double bound = static_cast<double>(std::max(std::fabs(a.abs), std::fabs(b.abs))) * static_cast<double>(1e-4f);
    if (static_cast<double>(d) > bound) return false;
    int16 phaseDiff = static_cast<int16>(static_cast<uint16>(b.phase.code - a.phase.code));
    if (phaseDiff < -9 || phaseDiff > 9) return false;
  }
  return true;
}

const char* const kReadSig = "esm_InStream& eim_AbsPhaseImage::read( esm_InStream& inA )";

}  // namespace

eim_AbsPhaseImage::eim_AbsPhaseImage(int32 widthA, int32 heightA, bool fitMemoryA) {
  size(widthA, heightA);
  fitMemory(fitMemoryA);
}

eim_Image& eim_AbsPhaseImage::operator=(const eim_Image& imageA) {
  if (&imageA == this) return *this;
  // An image viewing a part of this image's block: where the resize
  // replaced the block, its pixels were read from the freed one.
  if (eim_viewsPartOf<ebs_AbsPhase>(*this, imageA)) {
    eim_AbsPhaseImage aside;
    aside = imageA;
    return operator=(static_cast<const eim_Image&>(aside));
  }
  eim_Image::operator=(imageA);
  bool known = eim_withPixels<uint8, float, ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    size(storeA.widthE, storeA.heightE);
    for (int32 i = 0; i < sizeE; ++i) data[i] = polar(storeA.data[i]);
  });
  if (!known) {
    throw ert_Error("eim_Image& eim_AbsPhaseImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");
  }
  return *this;
}

bool eim_AbsPhaseImage::operator==(const eim_AbsPhaseImage& imageA) const { return samePixels(*this, imageA); }

bool eim_AbsPhaseImage::isSameType(const eim_Image& imageA) const {
  if (!eim_Image::isSameType(imageA)) return false;
  const eim_PixelStore<ebs_AbsPhase>* other = eim_pixelStoreOf<ebs_AbsPhase>(imageA);
  return other != nullptr && samePixels(*this, *other);
}

const ebs_ClassId& eim_AbsPhaseImage::classId() const { return eim_classIdOf(eim_CID_AbsPhaseImage); }

void eim_AbsPhaseImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  eim_internal::copySection(*this, imageA, sectionA, "copy( const eim_Image&, const ets_IntRect& )",
                            [&](const eim_Image& sourceA) { copy(0, 0, sourceA, sectionA); });
}

void eim_AbsPhaseImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) {
  if (imageA.size() == 0) return;
  if (&imageA == this) {
    throw ert_Error("eim_AbsPhaseImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination "
                    "and source is the same image");
  }
  // A view borrowing this image's block: pasted over pixels still to be
  // read. It is read from a copy.
  if (eim_internal::fromCopyIfInBlock(*this, imageA,
                                      [&](const eim_Image& asideA) { copy(xA, yA, asideA, sectionA); })) {
    return;
  }
  if (eim_internal::outsideExtent(xA, static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x, widthE) ||
      eim_internal::outsideExtent(yA, static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y, heightE)) {
    ert_warning("eim_AbsPhaseImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
                "source rectangle");
    return;
  }
  bool known = eim_withPixels<uint8, float, ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& storeA) {
    eim_internal::pasteWindow(*this, storeA, xA, yA, sectionA, [](const auto& vA) { return polar(vA); });
  });
  if (!known) throw ert_Error("eim_AbsPhaseImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
}

eim_Image& eim_AbsPhaseImage::operator*=(const eim_Image& imageA) {
  eim_internal::combinePixels(kSources, *this, data, nullptr, imageA, '*', Mul());
  return *this;
}

eim_AbsPhaseImage eim_AbsPhaseImage::operator*(const eim_Image& imageA) const {
  eim_AbsPhaseImage result;
  eim_internal::combinePixels(kSources, *this, nullptr, &result, imageA, '*', Mul());
  return result;
}

// The value is taken first: given one of the image's own pixels, every
// later pixel got the changed value.
eim_Image& eim_AbsPhaseImage::operator*=(const ebs_AbsPhase& valueA) {
  const ebs_AbsPhase value = valueA;
  for (int32 i = 0; i < sizeE; ++i) data[i] = product(data[i], value);
  return *this;
}

eim_AbsPhaseImage eim_AbsPhaseImage::operator*(const ebs_AbsPhase& valueA) const {
  eim_AbsPhaseImage result(widthE, heightE);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = product(data[i], valueA);
  return result;
}

void eim_AbsPhaseImage::range(ebs_CmplConvType typeA, float& minA, float& maxA) const {
  if (sizeE == 0) {
    ert_warning("range: image is empty");
    minA = maxA = 0;
    return;
  }
  eim_internal::componentRange(*this, typeA, minA, maxA);
}

float eim_AbsPhaseImage::min(ebs_CmplConvType typeA) const {
  return eim_internal::componentExtreme(*this, typeA, "min", [](float bestA, float vA) { return bestA < vA; });
}

float eim_AbsPhaseImage::max(ebs_CmplConvType typeA) const {
  return eim_internal::componentExtreme(*this, typeA, "max", [](float bestA, float vA) { return bestA > vA; });
}

esm_OutStream& eim_AbsPhaseImage::write(esm_OutStream& outA) const {
  eim_Image::write(outA);
  ebs_Version(100).write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("width = ");
  outA.write(widthE);
  if (text) {
    outA.put('\n');
    outA.write("height = ");
  }
  outA.write(heightE);
  if (!text) {
    // Magnitude and phase code only: 6 bytes a pixel, no padding.
    for (int32 i = 0; i < sizeE; ++i) outA << data[i];
    return outA;
  }
  outA.put('\n');
  int32 rows = widthE > 0 ? heightE : 0;  // an image without columns writes no rows
  for (int32 y = 0; y < rows; ++y) {
    const ebs_AbsPhase* pixels = row(y);
    for (int32 x = 0; x < widthE; ++x) {
      if (x > 0) outA.write(", ");
      outA << pixels[x];
    }
    outA.put('\n');
  }
  return outA;
}

esm_InStream& eim_AbsPhaseImage::read(esm_InStream& inA) {
  // A stream over this image's own pixels: read aside (a fitted block was
  // freed under the stream, a kept one overwritten before it was read).
  if (esm_readsFromArr(inA, *this)) {
    eim_internal::readAside(*this, [&](eim_AbsPhaseImage& asideA) { asideA.read(inA); });
    return inA;
  }
  eim_Image::read(inA);
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(100).checkNewer(stored, classId());
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 width = 0;
  int32 height = 0;
  if (text) inA.expect("width =");
  inA.read(width);
  if (text) inA.expect("height =");
  inA.read(height);
  // Stored sizes are checked against what the stream can still hold before
  // anything is allocated.
  if (width < 0 || height < 0) inA.parseError("%s: negative size %i x %i", kReadSig, width, height);
  int64 count = static_cast<int64>(width) * height;
  eim_internal::checkPixelCount(inA, count, 6, kReadSig);
  eim_internal::readPixelsFresh(*this, width, height, [&](ebs_AbsPhase* pixelsA) {
    if (!text) {
      for (int64 i = 0; i < count; ++i) inA >> pixelsA[i];
      return;
    }
    for (int32 y = 0; width > 0 && y < height; ++y) {
      ebs_AbsPhase* pixels = pixelsA + static_cast<int64>(y) * width;
      for (int32 x = 0; x < width; ++x) {
        if (x > 0) inA.expect(",");
        inA >> pixels[x];
      }
    }
  });
  return inA;
}
