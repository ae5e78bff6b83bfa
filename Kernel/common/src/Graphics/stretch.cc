// Scaled copies between bitmaps: nearest-neighbour with pixel-type
// conversion, and bilinear after converting the whole source once. Positions
// accumulate by repeated addition in the precision each path specifies. Both
// rectangles are trimmed to their bitmaps (the unscaled path too), negative
// origins are refused, and every neighbour read is clamped into the source
// bitmap, so no path reads or writes outside a buffer.
#include <cmath>
#include <cstring>

#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/bitmap_internal.h"

namespace {

const char kStretchSig[] =
    "void egr_Bitmap::stretchCopy( int32 xA, int32 yA, int32 widthA, int32 heightA, const egr_Bitmap& srcA, int32 "
    "srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA )";
const char kSmoothSig[] =
    "void egr_Bitmap::smoothStretchCopy( int32 xA, int32 yA, int32 widthA, int32 heightA, const egr_Bitmap& srcA, "
    "int32 srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA )";

struct Rects {
  int32 xD, yD, wD, hD, xS, yS, wS, hS;
};

int32 minOf(int32 aA, int32 bA) { return aA < bA ? aA : bA; }
int32 clampTo(int64 vA, int32 loA, int32 hiA) { return static_cast<int32>(vA < loA ? loA : (vA > hiA ? hiA : vA)); }

// Nearest integer (ties to even) reduced to a signed 16-bit value; NaN 0.
int32 nearest16(float vA) {
  float r = std::nearbyint(vA);
  if (!(std::fabs(r) < 4.0e18f)) return 0;
  return static_cast<int16>(static_cast<uint16>(static_cast<int64>(r)));
}

// Truncation toward zero reduced to a signed 16-bit value; NaN 0.
int32 trunc16(float vA) {
  if (!(std::fabs(vA) < 4.0e18f)) return 0;
  return static_cast<int16>(static_cast<uint16>(static_cast<int64>(vA)));
}

// A step's source column or row: the nearest integer (ties to even) or the
// truncation toward zero, kept whole; NaN 0. Reduced to 16 bits as the
// pixel values are, a column past 32767 of a wider source wrapped to a
// negative one and every such column sampled column 0.
int64 nearestIndex(float vA) {
  float r = std::nearbyint(vA);
  return std::fabs(r) < 4.0e18f ? static_cast<int64>(r) : 0;
}

int64 truncIndex(float vA) { return std::fabs(vA) < 4.0e18f ? static_cast<int64>(vA) : 0; }

// The column of a nearest-neighbour or bilinear step: (xpos - 0.49999) in
// single precision, to the nearest integer.
int64 stepColumn(double xposA) { return nearestIndex(static_cast<float>(xposA - 0.49999)); }

void refuseNegativeOrigin(const Rects& rA, const char* sigA) {
  if (rA.xD < 0 || rA.yD < 0 || rA.xS < 0 || rA.yS < 0) {
    throw ert_RangeError("%s: negative origin (%d, %d) <- (%d, %d)", sigA, rA.xD, rA.yD, rA.xS, rA.yS);
  }
}

// Trims both rectangles at the right and bottom edges of their bitmaps.
void trim(Rects& rA, const egr_Bitmap& dstA, const egr_Bitmap& srcA) {
  rA.wS = minOf(rA.wS, srcA.width - rA.xS);
  rA.hS = minOf(rA.hS, srcA.height - rA.yS);
  rA.wD = minOf(rA.wD, dstA.width - rA.xD);
  rA.hD = minOf(rA.hD, dstA.height - rA.yD);
}

// Same size, same byte-sized type: rows copied as they are, within both
// bitmaps.
bool unscaledCopy(egr_Bitmap& dstA, const egr_Bitmap& srcA, const Rects& rA) {
  if (rA.hS != rA.hD || rA.wS != rA.wD || srcA.pixelType != dstA.pixelType || dstA.pixelType == egr_BIT_MASK) {
    return false;
  }
  int32 w = minOf(minOf(rA.wS, srcA.width - rA.xS), dstA.width - rA.xD);
  int32 h = minOf(minOf(rA.hS, srcA.height - rA.yS), dstA.height - rA.yD);
  int64 pixelBytes = dstA.bitsPerPixel / 8;
  for (int32 r = 0; r < h && w > 0; ++r) {
    memmove(dstA.data + static_cast<int64>(rA.yD + r) * dstA.bytesPerRow + rA.xD * pixelBytes,
            srcA.data + static_cast<int64>(rA.yS + r) * srcA.bytesPerRow + rA.xS * pixelBytes,
            static_cast<size_t>(w * pixelBytes));
  }
  return true;
}

uint32 rgbOf555(uint32 pA) { return ((pA & 0x7C00) << 9) | ((pA & 0x03E0) << 6) | ((pA << 3) & 0xFF); }
uint32 rgbOf565(uint32 pA) { return ((pA & 0xF800) << 8) | ((pA & 0x07E0) << 5) | ((pA << 3) & 0xFF); }
uint32 to555(uint32 pA) { return ((pA & 0xF80000) >> 9) | ((pA & 0xF800) >> 6) | ((pA & 0xF8) >> 3); }
uint32 to565(uint32 pA) { return ((pA & 0xF80000) >> 8) | ((pA & 0xFC00) >> 5) | ((pA & 0xF8) >> 3); }

// One pixel of the nearest-neighbour conversion; false for the pairs it
// refuses (the caller raises before the first write).
bool convert(egr_PixelType fromA, egr_PixelType toA, uint32 p, uint32& outA) {
  bool set = p != 0;
  switch (toA) {
    case egr_BIT_MASK:
      if (fromA == egr_BIT_MASK) return outA = set, true;
      if (fromA == egr_BYTE_GRAY) return outA = (p & 0xFF) >= 128, true;
      if (fromA == egr_LONG_ARGB) return outA = (p >> 24) >= 128, true;
      return false;
    case egr_BYTE_GRAY:
      if (fromA == egr_BIT_MASK) return outA = set ? 255 : 0, true;
      if (fromA == egr_BYTE_GRAY) return outA = p, true;
      return false;
    case egr_SHORT_555_RGB:
      switch (fromA) {
        case egr_BIT_MASK: return outA = set ? 0x7FFF : 0, true;
        case egr_BYTE_GRAY: return outA = ((p & 0xF8) << 7) | ((p & 0xF8) << 2) | (p >> 3), true;
        case egr_SHORT_555_RGB: return outA = p, true;
        case egr_SHORT_565_RGB:
          return outA = ((static_cast<uint32>(static_cast<int32>(static_cast<int16>(p)) >> 6) << 5) | (p & 0x1F)) &
                        0xFFFF,
                 true;
        case egr_LONG_RGB:
        case egr_LONG_ARGB: return outA = to555(p), true;
        default: return false;
      }
    case egr_SHORT_565_RGB:
      switch (fromA) {
        case egr_BIT_MASK: return outA = set ? 0xFFFF : 0, true;
        case egr_BYTE_GRAY: return outA = ((p & 0xF8) << 8) | ((p & 0xFC) << 3) | (p >> 3), true;
        case egr_SHORT_555_RGB: return outA = ((p << 1) & 0xFFC0) | (p & 0x1F), true;
        case egr_SHORT_565_RGB: return outA = p, true;
        case egr_LONG_RGB:
        case egr_LONG_ARGB: return outA = to565(p), true;
        default: return false;
      }
    case egr_LONG_RGB:
      switch (fromA) {
        case egr_BIT_MASK: return outA = set ? 0x00FFFFFF : 0, true;
        case egr_BYTE_GRAY: return outA = p * 0x010101, true;
        case egr_SHORT_555_RGB: return outA = rgbOf555(p), true;
        case egr_SHORT_565_RGB: return outA = rgbOf565(p), true;
        case egr_LONG_RGB: return outA = p, true;
        case egr_LONG_ARGB: return outA = p & 0x00FFFFFF, true;
        default: return false;
      }
    case egr_LONG_ARGB:
      switch (fromA) {
        case egr_BIT_MASK: return outA = set ? 0xFF000000 : 0, true;
        case egr_BYTE_GRAY: return outA = 0xFF000000 | p * 0x010101, true;
        case egr_SHORT_555_RGB: return outA = 0xFF000000 | rgbOf555(p), true;
        case egr_SHORT_565_RGB: return outA = 0xFF000000 | rgbOf565(p), true;
        case egr_LONG_RGB: return outA = p | 0xFF000000, true;
        case egr_LONG_ARGB: return outA = p, true;
        default: return false;
      }
    default:
      return false;
  }
}

bool validType(egr_PixelType typeA) { return static_cast<uint32>(typeA) <= egr_LONG_ARGB; }

// Raw source value with 16-bit words unsigned.
uint32 rawPixel(const egr_Bitmap& bA, int32 xA, int32 yA) {
  uint32 p = bA.pixel(xA, yA);
  return bA.bitsPerPixel == 16 ? p & 0xFFFF : p;
}

float lerp(float aA, float bA, float fA) { return bA * fA + aA * (1.0f - fA); }

}  // namespace

void egr_Bitmap::stretchCopy(int32 xA, int32 yA, int32 widthA, int32 heightA, const egr_Bitmap& srcA, int32 srcXA,
                             int32 srcYA, int32 srcWidthA, int32 srcHeightA) {
  // The bitmap itself or a view of its own block (laid over its rows) is
  // read from a copy: the copy's rows were written before they were read.
  if (&srcA == this || egr_inOwnBlock(*this, srcA)) {
    egr_Bitmap copy(srcA);
    stretchCopy(xA, yA, widthA, heightA, copy, srcXA, srcYA, srcWidthA, srcHeightA);
    return;
  }
  Rects r{xA, yA, widthA, heightA, srcXA, srcYA, srcWidthA, srcHeightA};
  refuseNegativeOrigin(r, kStretchSig);
  if (unscaledCopy(*this, srcA, r)) return;
  trim(r, *this, srcA);
  if (r.wD <= 0 || r.hD <= 0 || !validType(pixelType)) return;
  uint32 probe;
  if (!validType(srcA.pixelType) || !convert(srcA.pixelType, pixelType, 0, probe)) {
    ebs_String from = validType(srcA.pixelType) ? egr_string(srcA.pixelType) : ebs_String("an invalid type");
    ebs_String to = egr_string(pixelType);
    throw ert_Error("Cannot convert from %s to %s", from.cStr(), to.cStr());
  }
  // A source rectangle of no width or height is sampled like any other (its
  // steps are 0); a source bitmap without pixels has none to sample.
  if (srcA.width <= 0 || srcA.height <= 0) return;
  double stepX = static_cast<double>(r.wS) / r.wD;
  double stepY = static_cast<double>(r.hS) / r.hD;
  double ypos = 0.0;
  for (int32 row = 0; row < r.hD; ++row, ypos += stepY) {
    // As in the bilinear copy: past the rectangle as the steps fall, held
    // only at the source bitmap's last row and column.
    int32 sy = clampTo(r.yS + static_cast<int64>(ypos), 0, srcA.height - 1);
    double xpos = 0.0;
    for (int32 col = 0; col < r.wD; ++col, xpos += stepX) {
      int32 sx = clampTo(int64{r.xS} + stepColumn(xpos), 0, srcA.width - 1);
      uint32 value = 0;
      convert(srcA.pixelType, pixelType, rawPixel(srcA, sx, sy), value);
      setPixel(r.xD + col, r.yD + row, value);
    }
  }
}

void egr_Bitmap::smoothStretchCopy(int32 xA, int32 yA, int32 widthA, int32 heightA, const egr_Bitmap& srcA,
                                   int32 srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA) {
  if (&srcA == this || egr_inOwnBlock(*this, srcA)) {
    egr_Bitmap copy(srcA);
    smoothStretchCopy(xA, yA, widthA, heightA, copy, srcXA, srcYA, srcWidthA, srcHeightA);
    return;
  }
  Rects r{xA, yA, widthA, heightA, srcXA, srcYA, srcWidthA, srcHeightA};
  refuseNegativeOrigin(r, kSmoothSig);
  if (xA == 0 && yA == 0 && unscaledCopy(*this, srcA, r)) return;
  trim(r, *this, srcA);
  if (r.wD <= 0 || r.hD <= 0 || r.wS <= 0 || r.hS <= 0) return;
  const egr_Bitmap* source = &srcA;
  egr_Bitmap converted;
  if (srcA.pixelType != pixelType) {
    converted.import(srcA, pixelType, alignmentExponent, srcA.pixelType == egr_LONG_ARGB && pixelType == egr_BIT_MASK);
    source = &converted;
  }
  const egr_Bitmap& s = *source;
  int32 xLast = r.xS + r.wS - 1;
  // Neighbours are read where the steps put them, also one column or row
  // past the rectangle (a position within 1e-5 of its last column rounds to
  // it, and its right neighbour gets a small negative weight); only a read
  // past the source bitmap itself is held at its last column or row.
  auto at = [&](int64 xA2, int64 yA2) {
    return s.pixel(clampTo(xA2, 0, s.width - 1), clampTo(yA2, 0, s.height - 1));
  };

  if (pixelType == egr_BYTE_GRAY) {
    // End points aligned: a one-pixel side steps by 0.
    float stepX = r.wD > 1 ? static_cast<float>(r.wS - 1) / static_cast<float>(r.wD - 1) : 0.0f;
    float stepY = r.hD > 1 ? static_cast<float>(r.hS - 1) / static_cast<float>(r.hD - 1) : 0.0f;
    float ypos = 0.0f;
    for (int32 row = 0; row < r.hD; ++row, ypos += stepY) {
      int64 iy = truncIndex(ypos);
      float fy = ypos - static_cast<float>(iy);
      int64 y0 = int64{r.yS} + iy;
      bool lastRow = row == r.hD - 1;
      float xpos = 0.0f;
      for (int32 col = 0; col < r.wD; ++col, xpos += stepX) {
        int64 ix = truncIndex(xpos);
        float fx = xpos - static_cast<float>(ix);
        int64 x0 = int64{r.xS} + ix;
        bool lastCol = col == r.wD - 1;
        float v;
        if (!lastRow && !lastCol) {
          v = (static_cast<float>(at(x0, y0 + 1)) * (1.0f - fx) + static_cast<float>(at(x0 + 1, y0 + 1)) * fx) * fy +
              (static_cast<float>(at(x0, y0)) * (1.0f - fx) + static_cast<float>(at(x0 + 1, y0)) * fx) * (1.0f - fy);
        } else if (!lastRow) {
          v = static_cast<float>(at(xLast, y0)) * (1.0f - fy) + static_cast<float>(at(xLast, y0 + 1)) * fy;
        } else if (!lastCol) {
          v = static_cast<float>(at(x0, y0)) * (1.0f - fx) + static_cast<float>(at(x0 + 1, y0)) * fx;
        } else {
          v = static_cast<float>(at(int64{r.xS} + nearestIndex(xpos), y0));
        }
        setPixel(r.xD + col, r.yD + row, static_cast<uint32>(trunc16(v)) & 0xFF);
      }
    }
    return;
  }
  if (pixelType == egr_SHORT_555_RGB || !validType(pixelType)) return;  // nothing is interpolated into 555

  float stepX = static_cast<float>(r.wS - 1) / static_cast<float>(r.wD);
  float stepY = static_cast<float>(r.hS - 1) / static_cast<float>(r.hD);
  float ypos = 0.0f;
  for (int32 row = 0; row < r.hD; ++row, ypos += stepY) {
    int64 iy = truncIndex(ypos);
    float fy = ypos - static_cast<float>(iy);
    int64 y0 = int64{r.yS} + iy;
    float xpos = 0.0f;
    for (int32 col = 0; col < r.wD; ++col, xpos += stepX) {
      int64 ix = stepColumn(xpos);
      float fx = xpos - static_cast<float>(ix);
      int64 x0 = int64{r.xS} + ix;
      if (pixelType == egr_BIT_MASK) {
        setPixel(r.xD + col, r.yD + row, at(x0, y0));
        continue;
      }
      uint32 p00 = at(x0, y0), p01 = at(x0 + 1, y0), p10 = at(x0, y0 + 1), p11 = at(x0 + 1, y0 + 1);
      uint32 out = 0;
      if (pixelType == egr_SHORT_565_RGB) {
        const int32 kShift[3] = {11, 5, 0};
        const uint32 kMask[3] = {0x1F, 0x3F, 0x1F};
        for (int32 k = 0; k < 3; ++k) {
          auto field = [&](uint32 pA) { return static_cast<float>((pA >> kShift[k]) & kMask[k]); };
          float top = static_cast<float>(nearest16(lerp(field(p00), field(p01), fx)));
          float bottom = static_cast<float>(nearest16(lerp(field(p10), field(p11), fx)));
          out |= (static_cast<uint32>(nearest16(lerp(top, bottom, fy))) & kMask[k]) << kShift[k];
        }
      } else {
        int32 channels = pixelType == egr_LONG_ARGB ? 4 : 3;
        for (int32 k = 0; k < channels; ++k) {
          int32 shift = 8 * k;  // B, G, R, then A
          auto channel = [&](uint32 pA) { return static_cast<float>((pA >> shift) & 0xFF); };
          float top = static_cast<float>(trunc16(lerp(channel(p00), channel(p01), fx)));
          float bottom = static_cast<float>(trunc16(lerp(channel(p10), channel(p11), fx)));
          out |= (static_cast<uint32>(trunc16(lerp(top, bottom, fy))) & 0xFF) << shift;
        }
      }
      setPixel(r.xD + col, r.yD + row, out);
    }
  }
}
