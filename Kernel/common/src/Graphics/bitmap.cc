#include "Kernel/common/src/Graphics/bitmap.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Graphics/bitmap_internal.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

const char* const kPixelTypeNames[] = {
    "egr_BIT_MASK", "egr_BYTE_GRAY", "egr_SHORT_555_RGB", "egr_SHORT_565_RGB", "egr_LONG_RGB", "egr_LONG_ARGB",
};

const char kCreateSig[] =
    "void egr_Bitmap::create( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA )";
const char kImportSig[] = "import( const egr_Bitmap&, egr_PixelType, int32, bool )";
const char kImport2Sig[] = "import( const egr_Bitmap&, const egr_Bitmap&, egr_PixelType, int32 )";

bool validType(egr_PixelType typeA) { return static_cast<uint32>(typeA) <= egr_LONG_ARGB; }

// Truncation toward zero of a float scaling product. Beyond the int32 range
// (and for NaN) the truncation has no value: 0 stands for it there.
int32 truncatedProduct(float vA) {
  if (!(vA > -2147483648.0f && vA < 2147483648.0f)) return 0;
  return static_cast<int32>(vA);
}

// Whether the first form of import converts srcA into pixelTypeA at another
// type or exponent (identical type and exponent is a plain copy).
bool importSupported(egr_PixelType srcA, egr_PixelType dstA, bool alphaA) {
  switch (dstA) {
    case egr_BIT_MASK:
      return srcA == egr_BYTE_GRAY || srcA == egr_LONG_RGB || (srcA == egr_LONG_ARGB && alphaA);
    case egr_SHORT_555_RGB:
      return srcA == egr_SHORT_555_RGB;
    case egr_SHORT_565_RGB:
      return srcA == egr_BIT_MASK || srcA == egr_BYTE_GRAY || srcA == egr_SHORT_565_RGB || srcA == egr_LONG_RGB ||
             srcA == egr_LONG_ARGB;
    case egr_LONG_RGB:
      return true;
    default:
      return false;
  }
}

uint32 gray565(uint32 gA) { return ((gA & 0xF8) << 8) | ((gA & 0xFC) << 3) | (gA >> 3); }
uint32 rgbTo565(uint32 pA) { return ((pA & 0xF80000) >> 8) | ((pA & 0xFC00) >> 5) | ((pA & 0xF8) >> 3); }

// One converted pixel of a supported import pair; p is the raw source value
// with 16-bit words unsigned.
uint32 importPixel(egr_PixelType srcA, egr_PixelType dstA, bool alphaA, uint32 p) {
  switch (dstA) {
    case egr_BIT_MASK:
      if (srcA == egr_BYTE_GRAY) return p != 0;
      if (srcA == egr_LONG_RGB) return (p & 0xFFFFFF) != 0;
      return (p >> 24) != 0;
    case egr_SHORT_565_RGB:
      switch (srcA) {
        case egr_BIT_MASK:
          return p != 0 ? 0xFFFF : 0;
        case egr_BYTE_GRAY:
          return gray565(p);
        case egr_SHORT_565_RGB:
          return p;
        case egr_LONG_ARGB:
          return alphaA ? gray565(p >> 24) : rgbTo565(p);
        default:
          return rgbTo565(p);
      }
    case egr_LONG_RGB:
      switch (srcA) {
        case egr_BIT_MASK:
          return p != 0 ? 0x00FFFFFF : 0;
        case egr_BYTE_GRAY:
          return p * 0x010101;
        case egr_SHORT_555_RGB:
          return ((p & 0x7C00) << 9) | ((p & 0x03E0) << 6) | ((p << 3) & 0xFF);
        case egr_SHORT_565_RGB:
          return ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p << 3) & 0xFF);
        case egr_LONG_ARGB:
          return alphaA ? (p >> 24) * 0x010101 : p;
        default:
          return p;
      }
    default:
      return p;
  }
}

}  // namespace

// ---- pixel-type helpers ----------------------------------------------------

int32 egr_bitsPerPixel(egr_PixelType pixelTypeA) {
  static const int32 kBits[] = {1, 8, 16, 16, 32, 32};
  if (!validType(pixelTypeA)) egr_string(pixelTypeA);  // raises the invalid-type error
  return kBits[pixelTypeA];
}

ebs_String egr_string(egr_PixelType pixelTypeA) {
  if (!validType(pixelTypeA)) {
    throw ert_Error("ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '%i'",
                    static_cast<int>(pixelTypeA));
  }
  return ebs_String(kPixelTypeNames[pixelTypeA]);
}

egr_PixelType egr_pixelType(const ebs_String& stringA) {
  for (int32 i = 0; i <= egr_LONG_ARGB; ++i) {
    if (strcmp(stringA.cStr(), kPixelTypeNames[i]) == 0) return static_cast<egr_PixelType>(i);
  }
  throw ert_Error("egr_PixelType egr_pixelType( const ebs_String& stringA ): invalid string '%s'", stringA.cStr());
}

esm_InStream& operator>>(esm_InStream& inA, egr_PixelType& typeA) {
  ert_String name;  // a bare token, not the quoted form of ebs_String
  inA >> name;
  name = ert_wholeToken(name);
  typeA = egr_pixelType(ebs_String(name));
  return inA;
}

esm_OutStream& operator<<(esm_OutStream& outA, egr_PixelType typeA) {
  outA.write(egr_string(typeA).cStr());
  return outA;
}

void egr_decompose(egr_PixelType pixelTypeA, uint32 p, uint8& redA, uint8& greenA, uint8& blueA, uint8& alphaA) {
  uint32 r, g, b, a = 255;
  switch (pixelTypeA) {
    case egr_BIT_MASK:
      r = g = b = p != 0 ? 255 : 0;
      break;
    case egr_BYTE_GRAY:
      r = g = b = p & 0xFF;
      break;
    case egr_SHORT_555_RGB:
      r = (p & 0x7C00) >> 7;
      g = (p & 0x03E0) >> 2;
      b = (p << 3) & 0xFF;
      break;
    case egr_SHORT_565_RGB:
      r = (p >> 8) & 0xF8;
      g = (p >> 3) & 0xFC;
      b = (p << 3) & 0xFF;
      break;
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      r = (p >> 16) & 0xFF;
      g = (p >> 8) & 0xFF;
      b = p & 0xFF;
      if (pixelTypeA == egr_LONG_ARGB) a = p >> 24;
      break;
    default:
      throw ert_Error(
          "egr_decompose( egr_PixelType pixelTypeA, uint32 pixelA, uint8& redA, uint8& greenA, uint8& blueA, "
          "uint8& alphaA ): unknown pixel type");
  }
  redA = static_cast<uint8>(r);
  greenA = static_cast<uint8>(g);
  blueA = static_cast<uint8>(b);
  alphaA = static_cast<uint8>(a);
}

uint32 egr_compose(egr_PixelType pixelTypeA, uint8 redA, uint8 greenA, uint8 blueA, uint8 alphaA) {
  uint32 r = redA, g = greenA, b = blueA, a = alphaA;
  switch (pixelTypeA) {
    case egr_BIT_MASK:
      return r * g * b > 0x200000 ? 1 : 0;
    case egr_BYTE_GRAY:
      return (r + g + b) / 3;
    case egr_SHORT_555_RGB:
      return ((r << 7) & 0x7C00) | ((g << 2) & 0x03E0) | (b >> 3);
    case egr_SHORT_565_RGB:
      return ((r << 8) & 0xF800) | ((g << 3) & 0x07E0) | (b >> 3);
    case egr_LONG_RGB:
      return (r << 16) | (g << 8) | b;
    case egr_LONG_ARGB:
      return (a << 24) | (r << 16) | (g << 8) | b;
    default:
      return 0;
  }
}

ebs_RGB egr_rgb(egr_PixelType pixelTypeA, uint32 pixelA) {
  uint8 r, g, b, a;
  egr_decompose(pixelTypeA, pixelA, r, g, b, a);
  return ebs_RGB(r, g, b);
}

bool ebs_isImageFile(const ert_String& fileA) { return ebs_isImageFile(fileA.cStr()); }

// ---- construction and sizing -----------------------------------------------

egr_Bitmap::egr_Bitmap()
    : width(0),
      height(0),
      pixelType(egr_LONG_RGB),
      alignmentExponent(2),
      bytesPerRow(0),
      bitsPerPixel(0),
      clipXMin(0),
      clipYMin(0),
      clipXMax(0),
      clipYMax(0) {}

egr_Bitmap::egr_Bitmap(const egr_Bitmap& bitmapA) : egr_Bitmap() { operator=(bitmapA); }

egr_Bitmap::~egr_Bitmap() {}

egr_Bitmap& egr_Bitmap::operator=(const egr_Bitmap& bitmapA) {
  if (this == &bitmapA) return *this;
  // A bitmap laid over this one's own block (a view of its lower rows): the
  // pixels were copied over the bytes still to be copied, and a block the
  // sizing replaced was freed before it was read. Such a view is read from
  // a copy.
  if (egr_inOwnBlock(*this, bitmapA)) return operator=(egr_Bitmap(bitmapA));
  create(bitmapA.pixelType, bitmapA.width, bitmapA.height, bitmapA.alignmentExponent);
  if (sizeE > 0) memcpy(data, bitmapA.data, static_cast<size_t>(sizeE));
  return *this;
}

bool egr_Bitmap::operator==(const egr_Bitmap& bitmapA) const {
  if (width != bitmapA.width || height != bitmapA.height || pixelType != bitmapA.pixelType ||
      alignmentExponent != bitmapA.alignmentExponent || sizeE != bitmapA.sizeE) {
    return false;
  }
  return sizeE == 0 || memcmp(data, bitmapA.data, static_cast<size_t>(sizeE)) == 0;
}

const ebs_ClassId& egr_Bitmap::classId() const { return egr_classIdOf(egr_CID_Bitmap); }

int32 egr_Bitmap::rowBytes(egr_PixelType pixelTypeA, int32 widthA, int32 alignmentExponentA) {
  int64 unit = int64{8} << alignmentExponentA;
  int64 bits = static_cast<int64>(egr_bitsPerPixel(pixelTypeA)) * widthA;
  return static_cast<int32>(((bits + unit - 1) & ~(unit - 1)) / 8);
}

int64 egr_Bitmap::layoutBytes(egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA,
                              const char* sigA) {
  if (widthA < 0 || heightA < 0) {
    throw ert_RangeError("%s: negative size %i x %i", sigA, widthA, heightA);
  }
  if (alignmentExponentA < 0 || alignmentExponentA > kMaxAlignmentExponent) {
    throw ert_RangeError("%s: alignment exponent %i outside 0...%i", sigA, alignmentExponentA,
                         kMaxAlignmentExponent);
  }
  int64 unit = int64{8} << alignmentExponentA;
  int64 bits = static_cast<int64>(egr_bitsPerPixel(pixelTypeA)) * widthA;
  int64 rowBytes = ((bits + unit - 1) & ~(unit - 1)) / 8;
  // A row beyond INT32_MAX bytes is refused before the product could
  // overflow 64 bits.
  if (rowBytes > INT32_MAX || rowBytes * heightA > INT32_MAX) {
    throw ert_RangeError("%s: %i x %i pixels need more than %i bytes", sigA, widthA, heightA,
                         static_cast<int>(INT32_MAX));
  }
  return rowBytes * heightA;
}

void egr_Bitmap::setGeometry(egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA) {
  // Sizes are refused before anything changes; an invalid type is stored
  // with the size before the lookup names it, as callers of the bitmap know.
  if (widthA < 0 || heightA < 0 || alignmentExponentA < 0 || alignmentExponentA > kMaxAlignmentExponent) {
    layoutBytes(egr_BYTE_GRAY, widthA, heightA, alignmentExponentA, kCreateSig);
  }
  if (validType(pixelTypeA)) layoutBytes(pixelTypeA, widthA, heightA, alignmentExponentA, kCreateSig);
  width = widthA;
  height = heightA;
  pixelType = pixelTypeA;
  bitsPerPixel = egr_bitsPerPixel(pixelTypeA);
  alignmentExponent = alignmentExponentA;
  bytesPerRow = rowBytes(pixelTypeA, widthA, alignmentExponentA);
}

void egr_Bitmap::create(egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA) {
  setGeometry(pixelTypeA, widthA, heightA, alignmentExponentA);
  size(bytesPerRow * height);
  setClip(0, 0, width, height);
}

void egr_Bitmap::create(void* dataA, egr_PixelType pixelTypeA, int32 widthA, int32 heightA,
                        int32 alignmentExponentA) {
  // Pixels that lie in this bitmap's own block (a view of its lower rows)
  // went with that block, freed below, and every later read or write of the
  // bitmap touched freed memory: they are refused, the bitmap left as it was.
  const std::less<const void*> before;
  if (ownData && data != nullptr && dataA != data && !before(dataA, data) && before(dataA, data + allocatedSize)) {
    throw ert_Error(
        "void egr_Bitmap::create( void* dataA, egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 "
        "alignmentExponentA ): dataA lies in the bitmap's own block");
  }
  setGeometry(pixelTypeA, widthA, heightA, alignmentExponentA);
  // Laid over its own block's first byte, the bitmap keeps that block (and
  // frees it as its own): the block was not freed here, but no longer owned,
  // so nothing ever freed it.
  if (data != dataA) {
    ert_TmplArr<uint8>::free();
    data = static_cast<uint8*>(dataA);
    allocatedSize = 0;
    ownData = false;
  }
  sizeE = bytesPerRow * height;
  setClip(0, 0, width, height);
}

void egr_Bitmap::free() {
  ert_TmplArr<uint8>::free();
  width = 0;
  height = 0;
  bytesPerRow = 0;
  setClip(0, 0, 0, 0);
}

// ---- per-pixel helpers -----------------------------------------------------

uint32 egr_Bitmap::pixel(int32 xA, int32 yA) const {
  const uint8* row = data + static_cast<int64>(yA) * bytesPerRow;
  switch (pixelType) {
    case egr_BIT_MASK:
      return (row[xA >> 3] >> (7 - (xA & 7))) & 1;
    case egr_BYTE_GRAY:
      return row[xA];
    case egr_SHORT_555_RGB:
    case egr_SHORT_565_RGB:
      return static_cast<uint32>(static_cast<int32>(static_cast<int16>(egr_load16(row + 2 * int64{xA}))));
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      return egr_load32(row + 4 * int64{xA});
    default:
      return 0;
  }
}

void egr_Bitmap::setPixel(int32 xA, int32 yA, uint32 valueA) {
  uint8* row = data + static_cast<int64>(yA) * bytesPerRow;
  switch (pixelType) {
    case egr_BIT_MASK: {
      uint8 mask = static_cast<uint8>(0x80 >> (xA & 7));
      if (valueA != 0) {
        row[xA >> 3] |= mask;
      } else {
        row[xA >> 3] &= static_cast<uint8>(~mask);
      }
      break;
    }
    case egr_BYTE_GRAY:
      row[xA] = static_cast<uint8>(valueA);
      break;
    case egr_SHORT_555_RGB:
    case egr_SHORT_565_RGB:
      egr_store16(row + 2 * int64{xA}, static_cast<uint16>(valueA));
      break;
    case egr_LONG_RGB:
    case egr_LONG_ARGB:
      egr_store32(row + 4 * int64{xA}, valueA);
      break;
    default:
      break;
  }
}

void egr_Bitmap::setClip(int32 xMinA, int32 yMinA, int32 xMaxA, int32 yMaxA) {
  clipXMin = xMinA;
  clipYMin = yMinA;
  clipXMax = xMaxA;
  clipYMax = yMaxA;
}

bool egr_Bitmap::isTransparent(int32 xA, int32 yA) const {
  if (pixelType == egr_BIT_MASK) return pixel(xA, yA) == 0;
  if (pixelType == egr_LONG_ARGB) return (pixel(xA, yA) >> 24) == 0;
  return false;
}

bool egr_Bitmap::isTransparent(int32 xMinA, int32 yMinA, int32 xMaxA, int32 yMaxA) const {
  if (pixelType != egr_BIT_MASK && pixelType != egr_LONG_ARGB) return false;
  int32 x0 = xMinA < 0 ? 0 : xMinA;
  int32 y0 = yMinA < 0 ? 0 : yMinA;
  int32 x1 = xMaxA > width ? width : xMaxA;
  int32 y1 = yMaxA > height ? height : yMaxA;
  // No columns, nothing to test: a bitmap of 0 x two billion pixels (a
  // stored form of a few bytes) walked its rows.
  if (x1 <= x0) return false;
  for (int32 y = y0; y < y1; ++y) {
    for (int32 x = x0; x < x1; ++x) {
      if (isTransparent(x, y)) return true;
    }
  }
  return false;
}

// ---- conversions -----------------------------------------------------------

egr_Bitmap& egr_Bitmap::import(const egr_Bitmap& srcA, egr_PixelType pixelTypeA, int32 alignmentExponentA,
                               bool alphaA) {
  if (pixelTypeA == srcA.pixelType && alignmentExponentA == srcA.alignmentExponent) {
    if (&srcA != this) operator=(srcA);
    return *this;
  }
  if (&srcA == this || egr_inOwnBlock(*this, srcA)) {
    // Re-creating *this would destroy the source (also a view of its own
    // block: freed, or written ahead of the reads): convert from a copy.
    egr_Bitmap copy(srcA);
    return import(copy, pixelTypeA, alignmentExponentA, alphaA);
  }
  // The destination takes the new geometry first; a refused pair then fails
  // with the bitmap already re-created, its pixels undefined.
  create(pixelTypeA, srcA.width, srcA.height, alignmentExponentA);
  if (!validType(srcA.pixelType) || !importSupported(srcA.pixelType, pixelTypeA, alphaA)) {
    throw ert_NotImplementedError("%s: conversion of bitmap from type '%s' to '%s' not implemented", kImportSig,
                                  egr_string(srcA.pixelType).cStr(), egr_string(pixelTypeA).cStr());
  }
  if (pixelTypeA == srcA.pixelType) {
    // Only the alignment changes: whole rows without their padding.
    int64 rowLength = (static_cast<int64>(width) * bitsPerPixel) / 8;
    for (int32 y = 0; y < height && width > 0; ++y) {
      memcpy(data + static_cast<int64>(y) * bytesPerRow, srcA.data + static_cast<int64>(y) * srcA.bytesPerRow,
             static_cast<size_t>(rowLength));
    }
    return *this;
  }
  bool wide = srcA.bitsPerPixel == 16;
  for (int32 y = 0; y < height && width > 0; ++y) {
    for (int32 x = 0; x < width; ++x) {
      uint32 p = srcA.pixel(x, y);
      if (wide) p &= 0xFFFF;
      setPixel(x, y, importPixel(srcA.pixelType, pixelTypeA, alphaA, p));
    }
  }
  return *this;
}

egr_Bitmap& egr_Bitmap::import(const egr_Bitmap& colorA, const egr_Bitmap& alphaA, egr_PixelType pixelTypeA,
                               int32 alignmentExponentA) {
  if (colorA.width != alphaA.width || colorA.height != alphaA.height) {
    throw ert_RangeError("%s: color and alpha bitmaps have different sizes: [ %d x %d ] != [ %d x %d ]",
                         kImport2Sig, colorA.width, colorA.height, alphaA.width, alphaA.height);
  }
  if (this == &colorA || this == &alphaA || egr_inOwnBlock(*this, colorA) || egr_inOwnBlock(*this, alphaA)) {
    // Re-creating *this would destroy a source (also a view of its own
    // block): join from copies.
    egr_Bitmap color(colorA), alpha(alphaA);
    return import(color, alpha, pixelTypeA, alignmentExponentA);
  }
  // Re-created first, as in the first form: an unsupported combination
  // fails afterwards.
  create(pixelTypeA, colorA.width, colorA.height, alignmentExponentA);
  if (pixelTypeA != egr_LONG_ARGB || colorA.pixelType != egr_LONG_RGB || alphaA.pixelType != egr_BYTE_GRAY) {
    throw ert_NotImplementedError(
        "%s: import of color pixel type '%s' and alpha pixel type '%s' into destination pixel type '%s' not "
        "implemented",
        kImport2Sig, egr_string(colorA.pixelType).cStr(), egr_string(alphaA.pixelType).cStr(),
        egr_string(pixelTypeA).cStr());
  }
  for (int32 y = 0; y < height && width > 0; ++y) {
    for (int32 x = 0; x < width; ++x) {
      setPixel(x, y, (alphaA.pixel(x, y) << 24) | (colorA.pixel(x, y) & 0x00FFFFFF));
    }
  }
  return *this;
}

egr_Bitmap& egr_Bitmap::operator*=(float factorA) {
  if (!validType(pixelType)) {
    throw ert_Error("egr_Bitmap& egr_Bitmap::operator*=( float factorA ): unknown pixel type ");
  }
  if (pixelType == egr_BIT_MASK) {
    if (factorA < 0.5f) {
      for (int32 i = 0; i < sizeE; ++i) data[i] = static_cast<uint8>(~data[i]);
    }
    return *this;
  }
  // Gray bytes wrap like every integer pixel product; the packed colour types
  // scale by the integer part of the factor, channel products unclamped.
  int32 f = static_cast<int16>(truncatedProduct(factorA));
  // Rows without pixels are not walked: 0 x two billion pixels took ten
  // seconds to scale nothing.
  for (int32 y = 0; y < height && width > 0; ++y) {
    for (int32 x = 0; x < width; ++x) {
      uint32 p = pixel(x, y);
      if (pixelType == egr_BYTE_GRAY) {
        setPixel(x, y, static_cast<uint32>(truncatedProduct(static_cast<float>(p & 0xFF) * factorA)) & 0xFF);
        continue;
      }
      uint8 r, g, b, a;
      egr_decompose(pixelType, p, r, g, b, a);
      uint32 rf = static_cast<uint32>(r * f), gf = static_cast<uint32>(g * f);
      int32 bf = b * f;
      uint32 q = 0;
      switch (pixelType) {
        case egr_LONG_RGB:
        case egr_LONG_ARGB:
          q = (rf << 16) | (gf << 8) | static_cast<uint32>(bf);
          if (pixelType == egr_LONG_ARGB) q |= p & 0xFF000000;
          break;
        case egr_SHORT_555_RGB:
          q = ((rf << 7) & 0x7C00) | ((gf << 2) & 0x03E0) | static_cast<uint32>(static_cast<int16>(bf) >> 3);
          break;
        default:  // egr_SHORT_565_RGB
          q = ((rf << 8) & 0xF800) | ((gf << 3) & 0x07E0) | static_cast<uint32>(static_cast<int16>(bf) >> 3);
          break;
      }
      setPixel(x, y, q);
    }
  }
  return *this;
}
