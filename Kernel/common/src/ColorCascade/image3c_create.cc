// vcf_Image3C::create and fillBorder: the fixed-point resampling of a pyramid
// level into a tile of the scan, and the fading border around it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

const char* const kCreateSignature = "void vcf_Image3C::create( .... )";

// A float rounded half to even, saturated to the int32 range (pads and
// steps of absurd scales must not be undefined conversions).
int64 roundedInt(float valueA) {
  float r = std::nearbyint(valueA);
  if (!(r > -2147483648.0f)) return -2147483648LL;
  if (r >= 2147483648.0f) return 2147483647LL;
  return static_cast<int64>(r);
}

int64 truncInt(float valueA) {
  if (!(valueA > -2147483648.0f)) return -2147483648LL;
  if (valueA >= 2147483648.0f) return 2147483647LL;
  return static_cast<int64>(valueA);
}

// The clipped source, relative to the clip corner.
class Source {
 public:
  Source(const eim_SegmLCByteImage& imageA, int64 x0A, int64 y0A)
      : yE(imageA.yImage().data), uvE(imageA.uvImage().data), wE(imageA.width()), x0E(x0A), y0E(y0A) {}
  // Row yA's countA pixels as Y, U, V values, interleaved.
  void row(int64 yA, int64 countA, int32* outA) const {
    const uint8* y = yE + (y0E + yA) * wE + x0E;
    const ebs_UV* uv = uvE + (y0E + yA) * wE + x0E;
    for (int64 x = 0; x < countA; ++x) {
      outA[3 * x] = y[x];
      outA[3 * x + 1] = uv[x].u;
      outA[3 * x + 2] = uv[x].v;
    }
  }

 private:
  const uint8* yE;
  const ebs_UV* uvE;
  int64 wE, x0E, y0E;
};

// Column (or row) boundaries of the area average: the last source index
// output index i reaches and its share of it in 1/256.
struct Boundary {
  int64 e;
  int64 f;
};

Boundary boundary(int64 iA, int64 stepA, int64 lastA) {
  int64 p = (iA + 1) * stepA;
  int64 e = std::min(p >> 16, lastA);
  return {e, -(((e << 16) + 128 - p) >> 8)};
}

// 64-bit values kept in pairs of int32 words of the caller's array.
class Wide {
 public:
  explicit Wide(int32* wordsA) : wordsE(wordsA) {}
  int64 get(int64 iA) const {
    int64 value;
    std::memcpy(&value, wordsE + 2 * iA, sizeof(value));
    return value;
  }
  void set(int64 iA, int64 valueA) { std::memcpy(wordsE + 2 * iA, &valueA, sizeof(valueA)); }

 private:
  int32* wordsE;
};

}  // namespace

ets_Float3DVec vcf_Image3C::create(const eim_Image& imageA, int32 levelA, float scaleA, int32 xOffsA, int32 yOffsA,
                                   float fadeA, const ets_IntRect& rectA, vcf_ColorFormat formatA, ebs_IntArr& bufA) {
  if (formatA != vcf_YUV0) throw ert_Error("%s:\nunhandled color format", kCreateSignature);
  if (!imageA.isA(eim_classIdOf(eim_CID_SegmLCByteImage))) {
    throw ert_Error("%s:\nunhandled image format", kCreateSignature);
  }
  const eim_SegmLCByteImage& image = dynamic_cast<const eim_SegmLCByteImage&>(imageA);
  // Chroma is read at luminance resolution: a subsampled plane would be read
  // past its end.
  if (image.log2SizeRatio() != 0 || image.uvImage().size() < static_cast<int64>(image.width()) * image.height()) {
    throw ert_Error("%s:\neim_SegmLCByteImage::log2SizeRatio != 0", kCreateSignature);
  }
  // A level outside 0..30 shifts past the coordinates; a scale not above 0
  // (NaN too) makes 1 / s infinite or NaN, so the pads and sizes have no
  // integer value (negative sizes after saturation). An infinite scale is
  // taken: 1 / s is 0 and the image comes out empty.
  if (levelA < 0 || levelA > 30 || !(scaleA > 0.0f)) {
    throw ert_Error("%s:\nlevel %i or scale %g out of range", kCreateSignature, levelA, static_cast<double>(scaleA));
  }
  // A plane that lies in this image's array or in bufA (a view borrowing
  // their block): the tile and the working sums overwrote it while still to
  // be read, and a resize freed it. Such planes are read from a copy.
  if (vcf_internal::planesMeetBlock(dataE, image) || vcf_internal::planesMeetBlock(bufA, image)) {
    const eim_SegmLCByteImage aside(image);
    return create(aside, levelA, scaleA, xOffsA, yOffsA, fadeA, rectA, formatA, bufA);
  }
  colorFormatE = vcf_YUV;

  int64 rx1 = (static_cast<int64>(rectA.vecMin.x) - xOffsA) >> levelA;
  int64 ry1 = (static_cast<int64>(rectA.vecMin.y) - yOffsA) >> levelA;
  int64 rx2 = (static_cast<int64>(rectA.vecMax.x) - xOffsA) >> levelA;
  int64 ry2 = (static_cast<int64>(rectA.vecMax.y) - yOffsA) >> levelA;
  float s = static_cast<float>(std::pow(0.5, levelA) * scaleA);
  int64 cx1 = std::max<int64>(rx1, 0), cy1 = std::max<int64>(ry1, 0);
  int64 cx2 = std::max(std::min<int64>(rx2, image.width()), cx1);
  int64 cy2 = std::max(std::min<int64>(ry2, image.height()), cy1);
  int64 cw = cx2 - cx1, ch = cy2 - cy1;
  float inv = 1.0f / s;
  int64 left, right, top, bottom, w, h;
  if (cw > 0 && ch > 0) {
    left = roundedInt(static_cast<float>(cx1 - rx1) * inv);
    right = roundedInt(static_cast<float>(rx2 - cx2) * inv);
    top = roundedInt(static_cast<float>(cy1 - ry1) * inv);
    bottom = roundedInt(static_cast<float>(ry2 - cy2) * inv);
    w = truncInt(static_cast<float>(cw) * inv);
    h = truncInt(static_cast<float>(ch) * inv);
  } else {
    // Nothing of the level lies in the rectangle: a grey image of the
    // rectangle's size at its own corner (the pads measured from a clip
    // collapsed onto the level's edge would be negative).
    cw = ch = 0;
    left = top = w = h = 0;
    right = std::max<int64>(0, roundedInt(static_cast<float>(rx2 - rx1) * inv));
    bottom = std::max<int64>(0, roundedInt(static_cast<float>(ry2 - ry1) * inv));
  }
  int64 width = left + w + right, height = top + h + bottom;
  // Each side is up to three saturated int32 parts: a scale of 1e-20 made
  // 3 x width x height overflow int64 before the allocation bound saw it.
  // Such a product is refused at the largest count.
  const int64 pixels = height > 0 && width > INT64_MAX / 3 / height ? INT64_MAX / 3 : width * height;
  int32 bytes = vcf_internal::checkedCount(3 * pixels, 1);
  // A side beyond int32 around no pixel (pads at the ends of int32 beside a
  // block that rounds to no row) passed the pixel count, and its width was
  // kept cut to 32 bits: refused as the row (or column) it asks for.
  vcf_internal::checkedCount(std::max(width, height), 3);
  widthE = static_cast<int32>(width);
  heightE = static_cast<int32>(height);
  dataE.size(bytes);
  int64 step = roundedInt(s * 65536.0f);
  Source v(image, cx1, cy1);
  int64 stride = 3 * width;
  uint8* inner = dataE.data + top * stride + 3 * left;

  // All working room is the caller's bufA, which keeps its block from call
  // to call: once it has grown, a tile allocates nothing.
  if (w > 0 && h > 0 && s > 1.0f) {
    int64 norm = static_cast<int64>(std::nearbyint(65536.0 / static_cast<double>(s * s)));
    // Sums, accumulators and carries of the output columns, then the
    // running sums of one source row (each channel's prefix, so a column's
    // whole pixels cost one difference), all 64-bit so that no scale
    // overflows them; then the column boundaries, which every row shares,
    // and the source row's pixels.
    const int64 wide = 9 * w + 3 * (cw + 1);
    bufA.size(vcf_internal::checkedCount(2 * wide + 2 * w + 3 * cw, 4));
    Wide sums(bufA.data), acc(bufA.data + 6 * w), carry(bufA.data + 12 * w), prefix(bufA.data + 18 * w);
    int32* columns = bufA.data + 2 * wide;  // (e, f) of each output column
    int32* pixels = columns + 2 * w;
    for (int64 i = 0; i < 3 * w; ++i) carry.set(i, 0);
    for (int64 i = 0; i < w; ++i) {
      Boundary b = boundary(i, step, cw - 1);
      columns[2 * i] = static_cast<int32>(b.e);
      columns[2 * i + 1] = static_cast<int32>(b.f);
    }
    auto horizontal = [&](int64 rowA) {
      v.row(rowA, cw, pixels);
      for (int32 c = 0; c < 3; ++c) prefix.set(c, 0);
      for (int64 x = 0; x < cw; ++x) {
        for (int32 c = 0; c < 3; ++c) prefix.set(3 * (x + 1) + c, prefix.get(3 * x + c) + pixels[3 * x + c]);
      }
      int64 previousE = 0, previousF = 0;
      for (int64 i = 0; i < w; ++i) {
        int64 e = columns[2 * i], f = columns[2 * i + 1];
        for (int32 c = 0; c < 3; ++c) {
          int64 whole = prefix.get(3 * e + c) - prefix.get(3 * previousE + c);
          sums.set(3 * i + c, 256 * whole + f * pixels[3 * e + c] - previousF * pixels[3 * previousE + c]);
        }
        previousE = e;
        previousF = f;
      }
    };
    int64 firstRow = 0;
    for (int64 k = 0; k < h; ++k) {
      Boundary row = boundary(k, step, ch - 1);
      for (int64 i = 0; i < 3 * w; ++i) acc.set(i, carry.get(i));
      for (int64 j = firstRow; j <= row.e; ++j) {
        horizontal(j);
        if (j < row.e) {
          for (int64 i = 0; i < 3 * w; ++i) acc.set(i, acc.get(i) + sums.get(i));
        }
      }
      uint8* out = inner + k * stride;
      for (int64 i = 0; i < 3 * w; ++i) {
        int64 back = (sums.get(i) * -row.f + 128) >> 8;
        carry.set(i, back);
        uint64 scaled = (static_cast<uint64>((acc.get(i) - back) * norm) + (1u << 23)) >> 24;
        out[i] = static_cast<uint8>(std::min<uint64>(255, scaled));
      }
      firstRow = row.e;
    }
  } else if (w > 0 && h > 0) {
    int32 entries = vcf_internal::checkedCount(cw + 3, 12);
    // The interpolated row's entries first, then the two source rows, then
    // the entry each output column starts from and its weight.
    bufA.size(vcf_internal::checkedCount(3 * static_cast<int64>(entries) + 6 * cw + 2 * w, 4));
    std::fill(bufA.data, bufA.data + 3 * entries, 0);
    int32* entry = bufA.data;
    int32* upper = entry + 3 * entries;
    int32* lower = upper + 3 * cw;
    int32* at = lower + 3 * cw;
    int32* weight = at + w;
    int64 p0 = (step - 65536) >> 1;
    // The entry each output column starts from and its weight in 1/256,
    // the same for every row. The step is rounded, so the walk may reach one
    // entry further than the source; it stays on the last one.
    {
      int64 p = p0 + 65536;
      int64 e = p <= 65535 ? 0 : 1;
      for (int64 i = 0; i < w; ++i) {
        weight[i] = static_cast<int32>(((p & 0xFFFF) + 128) >> 8);
        at[i] = static_cast<int32>(std::min(e, cw + 1));
        if ((p & 0xFFFF) + step > 65535) ++e;
        p += step;
      }
    }
    for (int64 k = 0; k < h; ++k) {
      int64 py = p0 + k * step;
      int64 wy = ((py & 0xFFFF) + 128) >> 8;
      int64 ya = std::max<int64>(0, std::min(py >> 16, ch - 1));
      int64 yb = std::min(ya + 1, ch - 1);
      v.row(ya, cw, upper);
      v.row(yb, cw, lower);
      for (int64 x = 0; x < 3 * cw; ++x) entry[3 + x] = static_cast<int32>(upper[x] * (256 - wy) + lower[x] * wy);
      for (int32 c = 0; c < 3; ++c) {
        entry[c] = entry[3 + c];
        entry[3 * (cw + 1) + c] = entry[3 * cw + c];
      }
      uint8* out = inner + k * stride;
      for (int64 i = 0; i < w; ++i) {
        const int32* next = entry + 3 * (static_cast<int64>(at[i]) + 1);
        int64 wx = weight[i];
        for (int32 c = 0; c < 3; ++c) {
          int64 mixed = next[c] * wx + next[c - 3] * (256 - wx) + 32768;
          out[3 * i + c] = static_cast<uint8>(static_cast<uint64>(mixed) >> 16);
        }
      }
    }
  }
  fillBorder(static_cast<int32>(left), static_cast<int32>(right), static_cast<int32>(top), static_cast<int32>(bottom),
             fadeA);
  float x = left > 0 ? static_cast<float>(xOffsA) + static_cast<float>(-left) * scaleA
                     : static_cast<float>(xOffsA + (rx1 << levelA));
  float y = top > 0 ? static_cast<float>(yOffsA) + static_cast<float>(-top) * scaleA
                    : static_cast<float>(yOffsA + (ry1 << levelA));
  return ets_Float3DVec(x, y, scaleA);
}

void vcf_Image3C::fillBorder(int32 leftA, int32 rightA, int32 topA, int32 bottomA, float fadeA) {
  int64 iw = static_cast<int64>(widthE) - leftA - rightA;
  int64 ih = static_cast<int64>(heightE) - topA - bottomA;
  if (leftA < 0 || rightA < 0 || topA < 0 || bottomA < 0 || iw < 0 || ih < 0 ||
      dataE.size() < 3 * static_cast<int64>(widthE) * heightE) {
    throw ert_Error(
        "void vcf_Image3C::fillBorder( int32 leftA, int32 rightA, int32 topA, int32 bottomA, float fadeA "
        "):\nborders %i, %i, %i, %i do not fit an image of %i x %i pixels",
        leftA, rightA, topA, bottomA, widthE, heightE);
  }
  int64 stride = 3 * static_cast<int64>(widthE);
  auto at = [&](int64 xA, int64 yA) { return dataE.data + yA * stride + 3 * xA; };
  if (fadeA == 0.0f || iw <= 1 || ih <= 1) {
    for (int64 y = 0; y < heightE; ++y) {
      bool innerRow = y >= topA && y < topA + ih;
      if (!innerRow) {
        std::fill(at(0, y), at(0, y) + stride, 128);
        continue;
      }
      std::fill(at(0, y), at(leftA, y), 128);
      std::fill(at(leftA + iw, y), at(0, y) + stride, 128);
    }
    return;
  }
  // A stored detector's "border softening" reaches here unchecked: 1e20,
  // the infinities or NaN made these conversions undefined on the first
  // scan. They saturate (NaN as 0); a fade whose products fit 64 bits
  // converts as before.
  uint32 fm = static_cast<uint32>(ebs_truncToInt64(std::floor(fadeA * 65536.0f)));
  uint32 bias = static_cast<uint32>(
      ebs_truncToInt64(static_cast<float>(std::floor((1.0 - static_cast<double>(fadeA)) * 8388608.0))));
  auto copy = [&](const uint8* fromA, uint8* toA) {
    for (int32 c = 0; c < 3; ++c) toA[c] = static_cast<uint8>((fromA[c] * fm + bias) >> 16);
  };
  auto mean = [&](const uint8* aA, const uint8* bA, uint8* toA) {
    for (int32 c = 0; c < 3; ++c)
      toA[c] = static_cast<uint8>(((static_cast<uint32>(aA[c]) + bA[c]) * fm + 2 * bias) >> 17);
  };
  auto row = [&](int64 yA, int64 fromA) {
    int64 last = leftA + iw - 1;
    copy(at(leftA, fromA), at(leftA, yA));
    for (int64 x = leftA + 1; x < last; ++x) mean(at(x - 1, fromA), at(x + 1, fromA), at(x, yA));
    copy(at(last, fromA), at(last, yA));
  };
  auto column = [&](int64 xA, int64 fromA) {
    copy(at(fromA, 0), at(xA, 0));
    for (int64 y = 1; y < heightE - 1; ++y) mean(at(fromA, y - 1), at(fromA, y + 1), at(xA, y));
    copy(at(fromA, heightE - 1), at(xA, heightE - 1));
  };
  for (int64 y = topA - 1; y >= 0; --y) row(y, y + 1);
  for (int64 y = topA + ih; y < heightE; ++y) row(y, y - 1);
  for (int64 x = leftA - 1; x >= 0; --x) column(x, x + 1);
  for (int64 x = leftA + iw; x < widthE; ++x) column(x, x - 1);
}
