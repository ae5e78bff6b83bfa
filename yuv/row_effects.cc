// Portable rows of colour effects, two-image arithmetic and alpha, Sobel
// edges, mirrors, fills, integral images and affine sampling.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "yuv/row.h"

namespace yuv {

namespace {

// ((c * 257) * (v * 257)) >> 24: both bytes widened by replication.
inline uint8_t ShadeChannel(uint32_t c, uint32_t v) {
  return static_cast<uint8_t>(((c * 257u) * (v * 257u)) >> 24);
}

// The bytes of a row of `width` pixels, formed wide: 4 x width in int
// overflowed for a count of INT_MIN (which writes nothing) and for rows of
// more than 2^29 pixels.
inline ptrdiff_t ChannelCount(int width) { return ptrdiff_t{4} * width; }

}  // namespace

// --- Colour effects ---------------------------------------------------------

void ARGBGrayRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    const uint8_t y =
        static_cast<uint8_t>((15 * src[0] + 75 * src[1] + 38 * src[2] + 64) >> 7);
    dst[0] = dst[1] = dst[2] = y;
    dst[3] = src[3];
    src += 4;
    dst += 4;
  }
}

void ARGBSepiaRow(uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    const int b = dst[0], g = dst[1], r = dst[2];
    const int sb = (17 * b + 68 * g + 35 * r) >> 7;
    const int sg = (22 * b + 88 * g + 45 * r) >> 7;
    const int sr = (24 * b + 98 * g + 50 * r) >> 7;
    dst[0] = static_cast<uint8_t>(sb);
    dst[1] = static_cast<uint8_t>(sg > 255 ? 255 : sg);
    dst[2] = static_cast<uint8_t>(sr > 255 ? 255 : sr);
    dst += 4;
  }
}

void ARGBColorMatrixRow(const uint8_t* src, uint8_t* dst, const int8_t* matrix,
                        int width) {
  // Weights in locals: stores through dst could otherwise alias the matrix
  // and force a reload of all 16 after every byte written.
  int m[16];
  for (int i = 0; i < 16; ++i) m[i] = matrix[i];
  for (int x = 0; x < width; ++x) {
    const int b = src[0], g = src[1], r = src[2], a = src[3];
    // All four read before any is written: src may equal dst.
    const int sb = m[0] * b + m[1] * g + m[2] * r + m[3] * a;
    const int sg = m[4] * b + m[5] * g + m[6] * r + m[7] * a;
    const int sr = m[8] * b + m[9] * g + m[10] * r + m[11] * a;
    const int sa = m[12] * b + m[13] * g + m[14] * r + m[15] * a;
    dst[0] = Clamp255(sb >> 6);
    dst[1] = Clamp255(sg >> 6);
    dst[2] = Clamp255(sr >> 6);
    dst[3] = Clamp255(sa >> 6);
    src += 4;
    dst += 4;
  }
}

void ARGBColorTableRow(uint8_t* dst, const uint8_t* table, int width) {
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < 4; ++c) dst[c] = table[4 * dst[c] + c];
    dst += 4;
  }
}

void RGBColorTableRow(uint8_t* dst, const uint8_t* table, int width) {
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < 3; ++c) dst[c] = table[4 * dst[c] + c];
    dst += 4;
  }
}

void ARGBQuantizeRow(uint8_t* dst, int scale, int interval_size,
                     int interval_offset, int width) {
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < 3; ++c) {
      // The low 8 bits of the value, as designed: a result past 255 wraps
      // here and saturates only in the vector kernel. Formed in 64 bits: in
      // int, c * scale of a large scale would overflow (undefined
      // behaviour); wherever the int form is defined the bytes are the same.
      const int64_t q =
          ((static_cast<int64_t>(dst[c]) * scale) >> 16) * interval_size +
          interval_offset;
      dst[c] = static_cast<uint8_t>(q);
    }
    dst += 4;
  }
}

void ARGBShadeRow(const uint8_t* src, uint8_t* dst, int width, uint32_t value) {
  const uint32_t v[4] = {value & 0xFF, (value >> 8) & 0xFF,
                         (value >> 16) & 0xFF, value >> 24};
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < 4; ++c) dst[c] = ShadeChannel(src[c], v[c]);
    src += 4;
    dst += 4;
  }
}

void ARGBLumaColorTableRow(const uint8_t* src, uint8_t* dst, int width,
                           const uint8_t* luma, uint32_t lumacoeff) {
  const uint32_t bc = lumacoeff & 0xFF;
  const uint32_t gc = (lumacoeff >> 8) & 0xFF;
  const uint32_t rc = (lumacoeff >> 16) & 0xFF;
  for (int x = 0; x < width; ++x) {
    const uint8_t* row =
        luma + ((src[0] * bc + src[1] * gc + src[2] * rc) & 0x7F00u);
    const uint8_t b = row[src[0]], g = row[src[1]], r = row[src[2]];
    const uint8_t a = src[3];
    dst[0] = b;
    dst[1] = g;
    dst[2] = r;
    dst[3] = a;
    src += 4;
    dst += 4;
  }
}

void ARGBPolynomialRow(const uint8_t* src, uint8_t* dst, const float* poly,
                       int width) {
  for (int x = 0; x < width; ++x) {
    uint8_t out[4];
    for (int c = 0; c < 4; ++c) {
      const float v = static_cast<float>(src[c]);
      const float p = (poly[c] + poly[c + 4] * v) +
                      (v * v) * (poly[c + 8] + poly[c + 12] * v);
      // Clamp in float first: converting NaN or a value outside int range is
      // undefined. The test is written so that NaN lands on 0.
      if (!(p > 0.0f)) {
        out[c] = 0;
      } else if (p >= 255.0f) {
        out[c] = 255;
      } else {
        out[c] = static_cast<uint8_t>(static_cast<int>(p));
      }
    }
    std::memcpy(dst, out, 4);
    src += 4;
    dst += 4;
  }
}

// --- Two-image arithmetic and alpha --------------------------------------------

namespace {

constexpr uint32_t Reciprocal(int a) {
  return a == 0 ? 0u : a == 1 ? 65535u : a == 255 ? 256u : 65536u / a;
}

struct ReciprocalTable {
  uint32_t entry[256];
};

constexpr ReciprocalTable MakeReciprocalTable() {
  ReciprocalTable t{};
  for (int a = 0; a < 256; ++a) t.entry[a] = Reciprocal(a) | (256u << 16);
  return t;
}

constexpr ReciprocalTable kReciprocals = MakeReciprocalTable();

}  // namespace

const uint32_t AlphaReciprocalTable[256] = {
#define R4(a) kReciprocals.entry[a], kReciprocals.entry[a + 1], \
              kReciprocals.entry[a + 2], kReciprocals.entry[a + 3]
#define R16(a) R4(a), R4(a + 4), R4(a + 8), R4(a + 12)
#define R64(a) R16(a), R16(a + 16), R16(a + 32), R16(a + 48)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R16
#undef R4
};

void ARGBMultiplyRow(const uint8_t* src0, const uint8_t* src1, uint8_t* dst,
                     int width) {
  for (ptrdiff_t i = 0; i < ChannelCount(width); ++i)
    dst[i] = static_cast<uint8_t>((src0[i] * 257u * src1[i]) >> 16);
}

void ARGBAddRow(const uint8_t* src0, const uint8_t* src1, uint8_t* dst,
                int width) {
  for (ptrdiff_t i = 0; i < ChannelCount(width); ++i) {
    const int s = src0[i] + src1[i];
    dst[i] = static_cast<uint8_t>(s > 255 ? 255 : s);
  }
}

void ARGBSubtractRow(const uint8_t* src0, const uint8_t* src1, uint8_t* dst,
                     int width) {
  for (ptrdiff_t i = 0; i < ChannelCount(width); ++i) {
    const int s = src0[i] - src1[i];
    dst[i] = static_cast<uint8_t>(s < 0 ? 0 : s);
  }
}

void ARGBBlendRow(const uint8_t* fg, const uint8_t* bg, uint8_t* dst,
                  int width) {
  for (int x = 0; x < width; ++x) {
    const int inv = 256 - fg[3];
    // The sum kept to 8 bits: for a premultiplied foreground it never passes
    // 255; a straight one wraps here, where the vector kernels saturate.
    for (int c = 0; c < 3; ++c)
      dst[c] = static_cast<uint8_t>(fg[c] + ((bg[c] * inv) >> 8));
    dst[3] = 255;
    fg += 4;
    bg += 4;
    dst += 4;
  }
}

void ARGBAttenuateRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    const uint32_t a = src[3];
    const uint8_t b = ShadeChannel(src[0], a), g = ShadeChannel(src[1], a),
                  r = ShadeChannel(src[2], a);
    dst[0] = b;
    dst[1] = g;
    dst[2] = r;
    dst[3] = static_cast<uint8_t>(a);
    src += 4;
    dst += 4;
  }
}

void ARGBUnattenuateRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int x = 0; x < width; ++x) {
    const uint8_t a = src[3];
    const uint32_t r = AlphaReciprocalTable[a] & 0xFFFF;
    uint8_t out[4];
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = (src[c] * r) >> 8;
      out[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    out[3] = a;
    std::memcpy(dst, out, 4);
    src += 4;
    dst += 4;
  }
}

// --- Sobel -------------------------------------------------------------------

namespace {

inline uint8_t Magnitude(int s) {
  if (s < 0) s = -s;
  return static_cast<uint8_t>(s > 255 ? 255 : s);
}

}  // namespace

// Indexed wide, as the mirror rows are: in int, i + 2 overflowed on the
// last pixels of a row of INT_MAX pixels.
void SobelXRow(const uint8_t* y0, const uint8_t* y1, const uint8_t* y2,
               uint8_t* dst, int width) {
  for (ptrdiff_t i = 0; i < width; ++i) {
    dst[i] = Magnitude((y0[i] - y0[i + 2]) + 2 * (y1[i] - y1[i + 2]) +
                       (y2[i] - y2[i + 2]));
  }
}

void SobelYRow(const uint8_t* y0, const uint8_t* y1, uint8_t* dst, int width) {
  for (ptrdiff_t i = 0; i < width; ++i) {
    dst[i] = Magnitude((y0[i] - y1[i]) + 2 * (y0[i + 1] - y1[i + 1]) +
                       (y0[i + 2] - y1[i + 2]));
  }
}

void SobelRow(const uint8_t* sx, const uint8_t* sy, uint8_t* dst, int width) {
  for (int i = 0; i < width; ++i) {
    const int s = sx[i] + sy[i];
    const uint8_t v = static_cast<uint8_t>(s > 255 ? 255 : s);
    dst[0] = dst[1] = dst[2] = v;
    dst[3] = 255;
    dst += 4;
  }
}

void SobelToPlaneRow(const uint8_t* sx, const uint8_t* sy, uint8_t* dst,
                     int width) {
  for (int i = 0; i < width; ++i) {
    const int s = sx[i] + sy[i];
    dst[i] = static_cast<uint8_t>(s > 255 ? 255 : s);
  }
}

void SobelXYRow(const uint8_t* sx, const uint8_t* sy, uint8_t* dst, int width) {
  for (int i = 0; i < width; ++i) {
    const int s = sx[i] + sy[i];
    dst[0] = sy[i];
    dst[1] = static_cast<uint8_t>(s > 255 ? 255 : s);
    dst[2] = sx[i];
    dst[3] = 255;
    dst += 4;
  }
}

// --- Mirror, fill, integral images, sampling --------------------------------------

void MirrorRow(const uint8_t* src, uint8_t* dst, int width) {
  for (int i = 0; i < width; ++i) dst[i] = src[width - 1 - i];
}

// Indexed wide, as the vector mirrors find the row's end: in int the byte
// index overflowed from 2^30 pairs (2^29 pixels) on.
void MirrorUVRow(const uint8_t* src_uv, uint8_t* dst_u, uint8_t* dst_v,
                 int width) {
  for (ptrdiff_t i = 0; i < width; ++i) {
    dst_u[i] = src_uv[2 * (width - 1 - i)];
    dst_v[i] = src_uv[2 * (width - 1 - i) + 1];
  }
}

void ARGBMirrorRow(const uint8_t* src, uint8_t* dst, int width) {
  for (ptrdiff_t i = 0; i < width; ++i)
    std::memcpy(dst + 4 * i, src + 4 * (width - 1 - i), 4);
}

void ARGBSetRows(uint8_t* dst, uint32_t v32, int width, int dst_stride,
                 int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) std::memcpy(dst + 4 * x, &v32, 4);
    dst += dst_stride;
  }
}

void ComputeCumulativeSumRow(const uint8_t* row, int32_t* cumsum,
                             const int32_t* previous_cumsum, int width) {
  // Unsigned arithmetic: the sums of a large image wrap by design, and box
  // sums taken as differences stay exact.
  uint32_t sum[4] = {0, 0, 0, 0};
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < 4; ++c) {
      sum[c] += row[4 * x + c];
      cumsum[4 * x + c] = static_cast<int32_t>(
          static_cast<uint32_t>(previous_cumsum[4 * x + c]) + sum[c]);
    }
  }
}

void CumulativeSumToAverageRow(const int32_t* tl, const int32_t* bl, int width,
                               int area, uint8_t* dst, int count) {
  const float ooa = 1.0f / static_cast<float>(area);
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 4; ++c) {
      const uint32_t s = static_cast<uint32_t>(tl[c]) +
                         static_cast<uint32_t>(bl[width + c]) -
                         static_cast<uint32_t>(tl[width + c]) -
                         static_cast<uint32_t>(bl[c]);
      const float avg = static_cast<float>(static_cast<int32_t>(s)) * ooa;
      dst[c] = static_cast<uint8_t>(static_cast<int>(avg));
    }
    tl += 4;
    bl += 4;
    dst += 4;
  }
}

void ARGBAffineRow(const uint8_t* src, int src_stride, uint8_t* dst,
                   const float* uv_dudv, int width) {
  float u = uv_dudv[0], v = uv_dudv[1];
  for (int i = 0; i < width; ++i) {
    const int x = static_cast<int>(u), y = static_cast<int>(v);
    std::memcpy(dst + 4 * i,
                src + static_cast<ptrdiff_t>(y) * src_stride + 4 * x, 4);
    u += uv_dudv[2];
    v += uv_dudv[3];
  }
}

}  // namespace yuv
