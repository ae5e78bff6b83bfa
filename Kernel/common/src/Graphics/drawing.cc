// The bitmap's drawing kit: pixels, lines, rectangles, ovals and block moves
// in raw pixel values of 8, 16 or 32 bits, rasterised with the single
// precision steps and rounding the stored pictures depend on. Everything is
// clipped to the clip rectangle intersected with the bitmap, so a clip
// rectangle set beyond the bitmap never reaches outside the buffer.
#include <cmath>
#include <cstring>

#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/bitmap_internal.h"

namespace {

// Inclusive drawing bounds; empty when x1 < x0 or y1 < y0.
struct Bounds {
  int32 x0, y0, x1, y1;
  bool empty() const { return x1 < x0 || y1 < y0; }
  bool hasRow(int64 yA) const { return yA >= y0 && yA <= y1; }
  bool hasColumn(int64 xA) const { return xA >= x0 && xA <= x1; }
};

Bounds boundsOf(const egr_Bitmap& bA) {
  Bounds b;
  b.x0 = bA.clipXMin > 0 ? bA.clipXMin : 0;
  b.y0 = bA.clipYMin > 0 ? bA.clipYMin : 0;
  b.x1 = (bA.clipXMax < bA.width ? bA.clipXMax : bA.width) - 1;
  b.y1 = (bA.clipYMax < bA.height ? bA.clipYMax : bA.height) - 1;
  // Nothing is drawn where the buffer does not hold the rows: a create
  // refused for its pixel type keeps the new width and height with the old
  // buffer, stride and depth, and a clip rectangle of the new size wrote past
  // that buffer.
  if (bA.data == nullptr || static_cast<int64>(bA.bytesPerRow) * bA.height > bA.size() ||
      static_cast<int64>(bA.width) * bA.bitsPerPixel > static_cast<int64>(bA.bytesPerRow) * 8) {
    b.x1 = b.x0 - 1;
  }
  return b;
}

// 8, 16 and 32 bits a pixel are drawn; any other depth warns, naming the
// operation sigA, and draws nothing.
bool drawable(const egr_Bitmap& bA, const char* sigA) {
  if (bA.bitsPerPixel == 8 || bA.bitsPerPixel == 16 || bA.bitsPerPixel == 32) return true;
  ert_warning("%s: drawing on %i bit bitmaps not supported", sigA, bA.bitsPerPixel);
  return false;
}

// Nearest integer, ties to even, kept whole; NaN gives 0. Reduced to a
// signed 16-bit value, a coordinate past 32767 wrapped: a line 65536 rows
// below the bitmap was drawn across it, a row past 32767 of a taller bitmap
// was lost, an oval 65535 pixels wide spanned from the wrong sides.
int64 roundWhole(float vA) {
  float r = std::nearbyint(vA);
  return std::fabs(r) < 4.0e18f ? static_cast<int64>(r) : 0;
}

// Fills columns [xaA, xbA] of row yA, both already inside the bounds.
void span(egr_Bitmap& bA, int64 yA, int64 xaA, int64 xbA, uint32 fillA) {
  uint8* row = bA.data + yA * bA.bytesPerRow;
  switch (bA.bitsPerPixel) {
    case 8:
      memset(row + xaA, static_cast<uint8>(fillA), static_cast<size_t>(xbA - xaA + 1));
      break;
    case 16: {
      uint16 v = static_cast<uint16>(fillA);
      for (int64 x = xaA; x <= xbA; ++x) egr_store16(row + 2 * x, v);
      break;
    }
    default:
      for (int64 x = xaA; x <= xbA; ++x) egr_store32(row + 4 * x, fillA);
      break;
  }
}

// A row span clipped to the bounds; nothing when it is empty afterwards.
void clippedSpan(egr_Bitmap& bA, const Bounds& cA, int64 yA, int64 xaA, int64 xbA, uint32 fillA) {
  if (!cA.hasRow(yA)) return;
  if (xaA < cA.x0) xaA = cA.x0;
  if (xbA > cA.x1) xbA = cA.x1;
  if (xaA <= xbA) span(bA, yA, xaA, xbA, fillA);
}

void column(egr_Bitmap& bA, const Bounds& cA, int64 xA, int64 yaA, int64 ybA, uint32 fillA) {
  if (!cA.hasColumn(xA)) return;
  if (yaA < cA.y0) yaA = cA.y0;
  if (ybA > cA.y1) ybA = cA.y1;
  for (int64 y = yaA; y <= ybA; ++y) span(bA, y, xA, xA, fillA);
}

// Where a sloped line's running value starts stepping: at the clip
// rectangle's edge clipA, but at most kMaxSteppedOver columns (or rows)
// before the first one drawn, firstA. A clip edge two billion columns left of
// the bitmap had every line step over them one by one, ten seconds a line;
// farther out the value is carried there by one product, as for a line
// starting outside the clip.
const int64 kMaxSteppedOver = int64{1} << 16;

int64 steppingStart(int32 clipA, int32 firstA) {
  return clipA > firstA - kMaxSteppedOver ? clipA : firstA - kMaxSteppedOver;
}

// The inset of oval row i from the bounding box's sides.
int64 ovalInset(int32 iA, float aA, float bA, float invBA) {
  float t = (static_cast<float>(iA) - bA) * invBA;
  float t2 = t * t;
  float s = static_cast<float>(std::sqrt(1.0 - static_cast<double>(t2)));
  float product = static_cast<float>((1.0 - static_cast<double>(s)) * static_cast<double>(aA));
  return roundWhole(product);
}

// The shared scan of fillOval and drawOval, from the top and bottom rows
// inwards. Rows outside the bounds are skipped wholesale, so the work scales
// with the clipped area, not with the requested height.
void oval(egr_Bitmap& bmA, int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA, bool filledA) {
  Bounds c = boundsOf(bmA);
  if (c.empty() || heightA < 0) return;
  int64 xMin = xMinA;
  int64 xRight = xMin + widthA - 1;
  int64 yMin = yMinA;
  int64 yLast = yMin + heightA - 1;
  float a = static_cast<float>(widthA) * 0.5f;
  float b = static_cast<float>(heightA) * 0.5f;
  float invB = 1.0f / b;
  int64 prev = roundWhole(a);
  auto spans = [&](int64 yA, int64 dA, int64 innerA) {
    if (filledA) {
      clippedSpan(bmA, c, yA, xMin + dA, xRight - dA, fillA);
    } else {
      clippedSpan(bmA, c, yA, xMin + dA, xMin + innerA, fillA);
      clippedSpan(bmA, c, yA, xRight - innerA, xRight - dA, fillA);
    }
  };
  // The pass count at which the scan ends: the first i with (float) i >= b.
  auto lastPass = [b]() {
    int64 n = static_cast<int64>(std::ceil(static_cast<double>(b)));
    while (n > 0 && static_cast<float>(n - 1) >= b) --n;
    while (static_cast<float>(n) < b) ++n;
    return n;
  };
  int32 i = 0;
  while (static_cast<float>(i) < b) {
    int64 yTop = yMin + i;
    int64 yBottom = yLast - i;
    if (i > 0 && !c.hasRow(yTop) && !c.hasRow(yBottom)) {
      // Skip the passes whose rows all lie outside: to the first pass that
      // reaches a visible row, or to the end of the scan. prev is what the
      // skipped passes would have left.
      int64 target = lastPass();
      if (yTop < c.y0 && yBottom > c.y1) {
        int64 visible = c.y0 - yMin < yLast - c.y1 ? c.y0 - yMin : yLast - c.y1;
        if (visible < target) target = visible;
      }
      if (target - 1 > i) {
        i = static_cast<int32>(target - 1);
        prev = ovalInset(i, a, b, invB);
        continue;
      }
    }
    ++i;
    int64 cur = ovalInset(i, a, b, invB);
    int64 d = prev < cur + 1 ? prev : cur + 1;
    spans(yTop, d, prev);
    spans(yBottom, d, prev);
    prev = cur;
  }
  if (static_cast<float>(i) != b) return;
  int64 y = yMin + i;
  if (filledA) {
    clippedSpan(bmA, c, y, xMin + prev, xRight - prev, fillA);
  } else {
    int64 next = heightA == 0 ? 0 : ovalInset(i + 1, a, b, invB);
    clippedSpan(bmA, c, y, xMin + prev, xMin + next, fillA);
    clippedSpan(bmA, c, y, xRight - next, xRight - prev, fillA);
  }
}

}  // namespace

void egr_Bitmap::drawPixel(int32 xA, int32 yA, uint32 fillA) {
  if (!drawable(*this, "void egr_Bitmap::drawPixel( int32 xA, int32 yA )")) return;
  Bounds c = boundsOf(*this);
  if (c.hasColumn(xA) && c.hasRow(yA)) span(*this, yA, xA, xA, fillA);
}

void egr_Bitmap::drawLine(int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 fillA) {
  if (clipXMax == clipXMin || clipYMax == clipYMin) return;
  if (!drawable(*this, "void egr_Bitmap::drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 fillA )")) {
    return;
  }
  Bounds c = boundsOf(*this);
  if (c.empty()) return;
  if (y1A == y2A) {
    clippedSpan(*this, c, y1A, x1A < x2A ? x1A : x2A, x1A < x2A ? x2A : x1A, fillA);
    return;
  }
  if (x1A == x2A) {
    column(*this, c, x1A, y1A < y2A ? y1A : y2A, y1A < y2A ? y2A : y1A, fillA);
    return;
  }
  bool forward = (int64{x2A} - x1A) + (int64{y2A} - y1A) >= 0;
  int64 sx = forward ? x1A : x2A, sy = forward ? y1A : y2A;
  int64 ex = forward ? x2A : x1A, ey = forward ? y2A : y1A;
  int64 dx = ex - sx, dy = ey - sy;
  if (dx >= dy) {
    float slope = static_cast<float>(dy) / static_cast<float>(dx);
    float yf = static_cast<float>(sy);
    int64 x = sx;
    // The running value starts at the clip rectangle's own edge, also one
    // left of the bitmap, so the columns inside get the same rounding;
    // columns outside the bitmap are stepped over, not written.
    int64 from = steppingStart(clipXMin, c.x0);
    if (x < from) {
      yf += static_cast<float>(from - x) * slope;
      x = from;
    }
    int64 last = ex < c.x1 ? ex : c.x1;
    for (; x <= last; ++x) {
      int64 py = roundWhole(yf);
      if (c.hasColumn(x) && c.hasRow(py)) span(*this, py, x, x, fillA);
      yf += slope;
    }
  } else {
    float slope = static_cast<float>(dx) / static_cast<float>(dy);
    float xf = static_cast<float>(sx);
    int64 y = sy;
    int64 from = steppingStart(clipYMin, c.y0);
    if (y < from) {
      xf += static_cast<float>(from - y) * slope;
      y = from;
    }
    int64 last = ey < c.y1 ? ey : c.y1;
    for (; y <= last; ++y) {
      int64 px = roundWhole(xf);
      if (c.hasRow(y) && c.hasColumn(px)) span(*this, y, px, px, fillA);
      xf += slope;
    }
  }
}

void egr_Bitmap::drawRect(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA) {
  if (!drawable(*this, "void egr_Bitmap::drawRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA )")) {
    return;
  }
  Bounds c = boundsOf(*this);
  if (c.empty()) return;
  int64 x1 = int64{xMinA} + widthA - 1;
  int64 y1 = int64{yMinA} + heightA - 1;
  int64 xa = xMinA > c.x0 ? xMinA : c.x0, xb = x1 < c.x1 ? x1 : c.x1;
  int64 ya = yMinA > c.y0 ? yMinA : c.y0, yb = y1 < c.y1 ? y1 : c.y1;
  if (c.hasRow(yMinA)) {
    if (xa <= xb) span(*this, yMinA, xa, xb, fillA);
    ya = int64{yMinA} + 1;
  }
  if (c.hasRow(y1)) {
    if (xa <= xb) span(*this, y1, xa, xb, fillA);
    yb = y1 - 1;
  }
  if (c.hasColumn(xMinA)) column(*this, c, xMinA, ya, yb, fillA);
  if (c.hasColumn(x1)) column(*this, c, x1, ya, yb, fillA);
}

void egr_Bitmap::fillRect(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA) {
  if (!drawable(*this, "void egr_Bitmap::fillRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA )")) {
    return;
  }
  Bounds c = boundsOf(*this);
  if (c.empty()) return;
  int64 ya = yMinA > c.y0 ? yMinA : c.y0;
  int64 yb = int64{yMinA} + heightA - 1 < c.y1 ? int64{yMinA} + heightA - 1 : c.y1;
  int64 xa = xMinA > c.x0 ? xMinA : c.x0;
  int64 xb = int64{xMinA} + widthA - 1 < c.x1 ? int64{xMinA} + widthA - 1 : c.x1;
  if (xa > xb) return;
  for (int64 y = ya; y <= yb; ++y) span(*this, y, xa, xb, fillA);
}

void egr_Bitmap::drawOval(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA) {
  if (!drawable(*this, "void egr_Bitmap::drawOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA )")) {
    return;
  }
  oval(*this, xMinA, yMinA, widthA, heightA, fillA, false);
}

void egr_Bitmap::fillOval(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA) {
  if (!drawable(*this, "void egr_Bitmap::fillOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA )")) {
    return;
  }
  oval(*this, xMinA, yMinA, widthA, heightA, fillA, true);
}

void egr_Bitmap::move(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, int32 deltaXA, int32 deltaYA) {
  if (bitsPerPixel % 8 != 0) {
    ert_warning(
        "void egr_Bitmap::move( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, int32 deltaXA, int32 deltaYA "
        "): moving on %i bit bitmaps not supported",
        bitsPerPixel);
    return;
  }
  Bounds c = boundsOf(*this);
  if (c.empty()) return;
  int64 cx0 = c.x0, cy0 = c.y0, cx1 = int64{c.x1} + 1, cy1 = int64{c.y1} + 1;
  int64 dx = deltaXA, dy = deltaYA;
  auto maxOf = [](int64 a, int64 b) { return a > b ? a : b; };
  auto minOf = [](int64 a, int64 b) { return a < b ? a : b; };
  int64 left = maxOf(maxOf(xMinA, cx0) + dx, cx0);
  int64 top = maxOf(maxOf(yMinA, cy0) + dy, cy0);
  int64 right = minOf(minOf(int64{xMinA} + widthA, cx1) + dx, cx1);
  int64 bottom = minOf(minOf(int64{yMinA} + heightA, cy1) + dy, cy1);
  int64 w = right - left, h = bottom - top;
  if (w <= 0 || h <= 0 || (dx == 0 && dy == 0)) return;
  int64 pixelBytes = bitsPerPixel / 8;
  auto at = [&](int64 xA, int64 yA) { return data + yA * bytesPerRow + xA * pixelBytes; };
  if (dy > 0) {
    for (int64 r = h - 1; r >= 0; --r) memmove(at(left, top + r), at(left - dx, top + r - dy), w * pixelBytes);
  } else {
    for (int64 r = 0; r < h; ++r) memmove(at(left, top + r), at(left - dx, top + r - dy), w * pixelBytes);
  }
}
