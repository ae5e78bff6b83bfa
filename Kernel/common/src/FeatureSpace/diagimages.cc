#include "Kernel/common/src/FeatureSpace/diagimages.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/scalardist.h"
#include "Kernel/common/src/FeatureSpace/vecarrops.h"

namespace {

const int32 kMaxSide = 32768;

// A widthA x heightA image of one value; empty when a side is not positive.
// Sides past 32,768 would allocate beyond the bound of one drawing.
eim_ByteImage blank(int32 widthA, int32 heightA, uint8 valueA, const char* signatureA) {
  if (widthA <= 0 || heightA <= 0) return eim_ByteImage();
  if (widthA > kMaxSide || heightA > kMaxSide) {
    throw ert_Error("%s:\nimage of %i x %i pixels is too large", signatureA, widthA, heightA);
  }
  eim_ByteImage image(widthA, heightA);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = valueA;
  return image;
}

// Copies sourceA whole to column xA, row yA of targetA, clipped to it.
void paste(eim_ByteImage& targetA, int64 xA, int64 yA, const eim_ByteImage& sourceA) {
  for (int32 y = 0; y < sourceA.height(); ++y) {
    const int64 row = yA + y;
    if (row < 0 || row >= targetA.height()) continue;
    for (int32 x = 0; x < sourceA.width(); ++x) {
      const int64 column = xA + x;
      if (column < 0 || column >= targetA.width()) continue;
      targetA.data[row * targetA.width() + column] = sourceA.data[static_cast<int64>(y) * sourceA.width() + x];
    }
  }
}

// A component outside a vector would be read past it.
void checkIndex(const ets_FloatVecArr& vecArrA, int32 indexA, const char* signatureA) {
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    if (indexA < 0 || indexA >= vecArrA[i].size()) {
      throw ert_Error("%s:\nindex %i is outside vector %i of %i elements", signatureA, indexA, i, vecArrA[i].size());
    }
  }
}

// The number of groups of groupSizeA components in the first vector: a
// group size below 1 would divide by zero, an empty array be read past.
int32 groupsOf(const ets_FloatVecArr& vecArrA, int32 groupSizeA, const char* signatureA) {
  if (groupSizeA < 1) throw ert_Error("%s:\ngroup size %i is below 1", signatureA, groupSizeA);
  if (vecArrA.size() == 0) throw ert_Error("%s:\nvector array is empty", signatureA);
  return vecArrA[0].size() / groupSizeA;
}

// A missing rectangle would be read past the array or downcast.
const ets_FloatRect& rectOf(const ebs_ObjectArr& rectArrA, int32 pA, const char* signatureA) {
  const ets_FloatRect* rect = pA < rectArrA.size() ? dynamic_cast<const ets_FloatRect*>(&rectArrA.object(pA)) : nullptr;
  if (rect == nullptr) throw ert_Error("%s:\nrectangle %i is missing", signatureA, pA);
  return *rect;
}

// The shared layout of the plot grids: plot p at grid row p / cols, column
// p % cols, cells of (width - g) / cols - g by (height - g) / rows - g with
// the gap g = width / (gapDivisorA x cols). No plots: a plain grid.
template <class Plot>
eim_ByteImage gridOf(int32 plotsA, int32 gapDivisorA, int32 widthA, int32 heightA, const char* signatureA,
                     Plot plotA) {
  eim_ByteImage image = blank(widthA, heightA, 128, signatureA);
  if (plotsA < 1 || image.size() == 0) return image;
  const int32 cols = static_cast<int32>(std::sqrt(static_cast<double>(plotsA)));
  int32 rows = plotsA / cols;
  if (plotsA > rows * cols) ++rows;
  const int32 g = widthA / (gapDivisorA * cols);
  const int32 cellWidth = (widthA - g) / cols - g;
  const int32 cellHeight = (heightA - g) / rows - g;
  for (int32 p = 0; p < plotsA; ++p) {
    const int32 r = p / cols;
    const int32 c = p % cols;
    paste(image, c * (cellWidth + g) + g, r * (cellHeight + g) + g, plotA(p, cellWidth, cellHeight));
  }
  return image;
}

// Component baseA + offsetA as an int32 index (one beyond the int32 range
// raises; the vectors' own check follows where it is used).
int32 componentAt(int64 baseA, int64 offsetA, const char* signatureA) {
  const int64 index = baseA + offsetA;
  if (index < -0x7fffffffLL || index > 0x7ffffffeLL) throw ert_Error("%s:\ncomponent out of range", signatureA);
  return static_cast<int32>(index);
}

// True when loA .. hiA of finite, different ends has a width or inverse
// width sA beyond float (-3e38 .. 3e38, or a width of 1e-40): the float
// scale was 0 or inf and every point fell on one border or none was drawn.
bool scaleOverflows(float loA, float hiA, float sA) {
  return std::isfinite(loA) && std::isfinite(hiA) && loA != hiA && (std::isinf(hiA - loA) || std::isinf(sA));
}

// The pixel of a coordinate: ((vA - loA) sA n) rounded half to even,
// clamped to 0..n - 1; for a scale beyond float (above) the position is
// formed in double.
int32 pixelAt(float vA, float loA, float hiA, float sA, int32 nA) {
  const double wide = (static_cast<double>(vA) - loA) / (static_cast<double>(hiA) - loA) * nA;
  const float position =
      scaleOverflows(loA, hiA, sA) ? vfs_internal::narrowed(wide) : (vA - loA) * sA * static_cast<float>(nA);
  const int32 p = ebs_nearestInt16(position);
  return p < 0 ? 0 : p > nA - 1 ? nA - 1 : p;
}

}  // namespace

eim_ByteImage vfs_vecImage(const ebs_FloatArr& valueArrA, int32 widthA) {
  static const char kSignature[] = "eim_ByteImage vfs_vecImage( const ebs_FloatArr& valueArrA, int32 widthA )";
  // The height is the value count over the width: a width below 1 would
  // divide by zero.
  if (widthA < 1) throw ert_Error("%s:\nwidth %i is below 1", kSignature, widthA);
  eim_ByteImage image = blank(widthA, valueArrA.size() / widthA, 0, kSignature);
  if (image.size() == 0) return image;
  const float mx = valueArrA.max();
  const float mn = valueArrA.min();
  const float scale = mx > mn ? static_cast<float>(255.0 / static_cast<double>(mx - mn)) : 0.0f;
  const bool wide = mx > mn && scaleOverflows(mn, mx, scale);
  for (int32 i = 0; i < image.size(); ++i) {
    const float v = wide ? vfs_internal::narrowed((static_cast<double>(valueArrA[i]) - mn) * 255.0 /
                                                  (static_cast<double>(mx) - mn))
                         : (valueArrA[i] - mn) * scale;
    // NaN values show black; the range keeps the rest within 0..255.
    image.data[i] = v >= 255.0f ? 255 : v > 0.0f ? static_cast<uint8>(v) : 0;
  }
  return image;
}

eim_ByteImage vfs_histImage(const ebs_IntArr& histA, int32 widthA, int32 heightA) {
  eim_ByteImage image =
      blank(widthA, heightA, 255, "eim_ByteImage vfs_histImage( const ebs_IntArr& histA, int32 widthA, int32 heightA )");
  const int32 n = histA.size();
  if (image.size() == 0 || n == 0) return image;
  const int64 d = static_cast<int64>(n) * histA.max() / widthA;
  if (d == 0) return image;  // no scale: no bars
  const int64 m = static_cast<int64>(heightA * 0.1);
  const int64 base = heightA - m;
  const int64 f = 2 * m - heightA;
  std::vector<int64> cum(static_cast<size_t>(n));
  int64 running = 0;
  for (int32 k = 0; k < n; ++k) cum[static_cast<size_t>(k)] = running += histA[k];
  int64 prev = 0;
  for (int32 x = 0; x < widthA; ++x) {
    int64 k = static_cast<int64>(n) * x / widthA;
    if (k > n - 1) k = n - 1;
    const int64 v = cum[static_cast<size_t>(k)];
    const int64 top = base + (v - prev) * f / d;
    if (top <= base) {
      const int64 last = base < heightA - 1 ? base : heightA - 1;
      for (int64 row = top < 0 ? 0 : top; row <= last; ++row) image.data[row * widthA + x] = 0;
    }
    prev = v;
  }
  return image;
}

eim_ByteImage vfs_histGridImage(const ets_FloatVecArr& vecArrA, const ebs_FloatArr& rangeArrA, int32 columnsA,
                                int32 cellWidthA, int32 cellHeightA) {
  static const char kSignature[] =
      "eim_ByteImage vfs_histGridImage( const ets_FloatVecArr& vecArrA, const ebs_FloatArr& rangeArrA, int32 "
      "columnsA, int32 cellWidthA, int32 cellHeightA )";
  // Below one column the row count would divide by zero; an empty array and
  // fewer range values than 2d would be read past.
  if (columnsA < 1) throw ert_Error("%s:\ncolumn count %i is below 1", kSignature, columnsA);
  if (vecArrA.size() == 0) throw ert_Error("%s:\nvector array is empty", kSignature);
  const int32 d = vecArrA[0].size();
  if (rangeArrA.size() < 2 * static_cast<int64>(d)) {
    throw ert_Error("%s:\n%i range values for %i components", kSignature, rangeArrA.size(), d);
  }
  const int32 rows = d / columnsA;
  const int64 width = (static_cast<int64>(cellWidthA) + 5) * columnsA + 5;
  const int64 height = (static_cast<int64>(cellHeightA) + 5) * rows + 5;
  if (width > kMaxSide || height > kMaxSide) {
    throw ert_Error("%s:\nimage of %lli x %lli pixels is too large", kSignature, static_cast<long long>(width),
                    static_cast<long long>(height));
  }
  eim_ByteImage image = blank(static_cast<int32>(width), static_cast<int32>(height), 128, kSignature);
  for (int32 r = 0; r < rows; ++r) {
    for (int32 c = 0; c < columnsA; ++c) {
      const int32 k = r * columnsA + c;
      const ebs_IntArr hist(vfs_hist(vfs_component(vecArrA, k), 256, rangeArrA[2 * k], rangeArrA[2 * k + 1]));
      // In 64 bits: a cell side near the smallest int32 (an empty image)
      // overflowed the offsets of the third column or row.
      paste(image, 5 + c * (static_cast<int64>(cellWidthA) + 5), 5 + r * (static_cast<int64>(cellHeightA) + 5),
            vfs_histImage(hist, cellWidthA, cellHeightA));
    }
  }
  return image;
}

eim_ByteImage vfs_scatterImage(const ets_FloatVecArr& vecArrA, const ets_FloatRect& rectA, int32 xIndexA,
                               int32 yIndexA, int32 widthA, int32 heightA, int32 stepA) {
  static const char kSignature[] =
      "eim_ByteImage vfs_scatterImage( const ets_FloatVecArr& vecArrA, const ets_FloatRect& rectA, int32 xIndexA, "
      "int32 yIndexA, int32 widthA, int32 heightA, int32 stepA )";
  checkIndex(vecArrA, xIndexA, kSignature);
  checkIndex(vecArrA, yIndexA, kSignature);
  eim_ByteImage image = blank(widthA, heightA, 255, kSignature);
  const float sx = 1.0f / (rectA.vecMax.x - rectA.vecMin.x);
  const float sy = 1.0f / (rectA.vecMax.y - rectA.vecMin.y);
  // A rectangle without width or height has no scale: no points.
  const bool xScaled = std::isfinite(sx) || scaleOverflows(rectA.vecMin.x, rectA.vecMax.x, sx);
  const bool yScaled = std::isfinite(sy) || scaleOverflows(rectA.vecMin.y, rectA.vecMax.y, sy);
  if (image.size() == 0 || !xScaled || !yScaled) return image;
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    const int32 column = pixelAt(vecArrA[i][xIndexA], rectA.vecMin.x, rectA.vecMax.x, sx, widthA);
    const int32 row = pixelAt(vecArrA[i][yIndexA], rectA.vecMin.y, rectA.vecMax.y, sy, heightA);
    uint8& pixel = image.data[static_cast<int64>(row) * widthA + column];
    const int64 value = static_cast<int64>(pixel) - stepA;
    pixel = static_cast<uint8>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
  return image;
}

eim_ByteImage vfs_scatterGridImage(const ets_FloatVecArr& vecArrA, const ebs_ObjectArr& rectArrA, int32 firstA,
                                   int32 countA, int32 widthA, int32 heightA, int32 stepA) {
  static const char kSignature[] =
      "eim_ByteImage vfs_scatterGridImage( const ets_FloatVecArr& vecArrA, const ebs_ObjectArr& rectArrA, int32 "
      "firstA, int32 countA, int32 widthA, int32 heightA, int32 stepA )";
  return gridOf(countA, 20, widthA, heightA, kSignature, [&](int32 pA, int32 cellWidthA, int32 cellHeightA) {
    const int32 x = componentAt(firstA, pA, kSignature);
    return vfs_scatterImage(vecArrA, rectOf(rectArrA, pA, kSignature), x, x + 1, cellWidthA, cellHeightA, stepA);
  });
}

eim_ByteImage vfs_scatterGroupGridsImage(const ets_FloatVecArr& vecArrA, int32 groupSizeA,
                                         const ebs_ObjectArr& rectArrArrA, int32 firstA, int32 countA, int32 widthA,
                                         int32 heightA, int32 stepA) {
  static const char kSignature[] =
      "eim_ByteImage vfs_scatterGroupGridsImage( const ets_FloatVecArr& vecArrA, int32 groupSizeA, const "
      "ebs_ObjectArr& rectArrArrA, int32 firstA, int32 countA, int32 widthA, int32 heightA, int32 stepA )";
  const int32 groups = groupsOf(vecArrA, groupSizeA, kSignature);
  return gridOf(groups, 10, widthA, heightA, kSignature, [&](int32 pA, int32 cellWidthA, int32 cellHeightA) {
    const ebs_ObjectArr* rects =
        pA < rectArrArrA.size() ? dynamic_cast<const ebs_ObjectArr*>(&rectArrArrA.object(pA)) : nullptr;
    // A missing array would be read past the outer one or downcast.
    if (rects == nullptr) throw ert_Error("%s:\nrectangle array %i is missing", kSignature, pA);
    const int32 first = componentAt(firstA, static_cast<int64>(pA) * groupSizeA, kSignature);
    return vfs_scatterGridImage(vecArrA, *rects, first, countA, cellWidthA, cellHeightA, stepA);
  });
}

eim_ByteImage vfs_scatterGroupsImage(const ets_FloatVecArr& vecArrA, int32 groupSizeA, const ebs_ObjectArr& rectArrA,
                                     int32 xOffsetA, int32 yOffsetA, int32 widthA, int32 heightA, int32 stepA) {
  static const char kSignature[] =
      "eim_ByteImage vfs_scatterGroupsImage( const ets_FloatVecArr& vecArrA, int32 groupSizeA, const ebs_ObjectArr& "
      "rectArrA, int32 xOffsetA, int32 yOffsetA, int32 widthA, int32 heightA, int32 stepA )";
  const int32 groups = groupsOf(vecArrA, groupSizeA, kSignature);
  return gridOf(groups, 10, widthA, heightA, kSignature, [&](int32 pA, int32 cellWidthA, int32 cellHeightA) {
    const int64 base = static_cast<int64>(pA) * groupSizeA;
    return vfs_scatterImage(vecArrA, rectOf(rectArrA, pA, kSignature), componentAt(base, xOffsetA, kSignature),
                            componentAt(base, yOffsetA, kSignature), cellWidthA, cellHeightA, stepA);
  });
}

ets_FloatRect vfs_boundingRect(const ets_FloatVecArr& vecArrA, int32 xIndexA, int32 yIndexA) {
  static const char kSignature[] =
      "ets_FloatRect vfs_boundingRect( const ets_FloatVecArr& vecArrA, int32 xIndexA, int32 yIndexA )";
  checkIndex(vecArrA, xIndexA, kSignature);
  checkIndex(vecArrA, yIndexA, kSignature);
  float minX = 3.402823e+38f;
  float minY = 3.402823e+38f;
  float maxX = -3.402823e+38f;
  float maxY = -3.402823e+38f;
  for (int32 i = 0; i < vecArrA.size(); ++i) {
    const float x = vecArrA[i][xIndexA];
    const float y = vecArrA[i][yIndexA];
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  return ets_FloatRect(minX, minY, maxX, maxY);
}

ebs_ObjectArr vfs_groupRects(const ets_FloatVecArr& vecArrA, int32 groupSizeA, int32 xOffsetA, int32 yOffsetA) {
  static const char kSignature[] =
      "ebs_ObjectArr vfs_groupRects( const ets_FloatVecArr& vecArrA, int32 groupSizeA, int32 xOffsetA, int32 "
      "yOffsetA )";
  const int32 groups = groupsOf(vecArrA, groupSizeA, kSignature);
  ebs_ObjectArr result;
  for (int32 b = 0; b < groups; ++b) {
    const int64 base = static_cast<int64>(b) * groupSizeA;
    result.pushBack(vfs_boundingRect(vecArrA, componentAt(base, xOffsetA, kSignature),
                                     componentAt(base, yOffsetA, kSignature)));
  }
  return result;
}

ebs_ObjectArr vfs_groupPairRects(const ets_FloatVecArr& vecArrA, int32 groupSizeA, int32 firstA, int32 countA) {
  static const char kSignature[] =
      "ebs_ObjectArr vfs_groupPairRects( const ets_FloatVecArr& vecArrA, int32 groupSizeA, int32 firstA, int32 "
      "countA )";
  const int32 groups = groupsOf(vecArrA, groupSizeA, kSignature);
  ebs_ObjectArr result;
  for (int32 b = 0; b < groups; ++b) {
    ebs_ObjectArr rects;
    for (int32 p = 0; p < countA; ++p) {
      const int32 x = componentAt(firstA, static_cast<int64>(b) * groupSizeA + p, kSignature);
      rects.pushBack(vfs_boundingRect(vecArrA, x, x + 1));
    }
    result.pushBack(rects);
  }
  return result;
}
