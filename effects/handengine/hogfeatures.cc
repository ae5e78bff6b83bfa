#include "effects/handengine/hogfeatures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "effects/handengine/hogfeatures_internal.h"
#include "yuv/cpu_id.h"

namespace effects {
namespace {

constexpr float kPi = 3.1415927f;

struct AcosTableStorage {
  AcosTableStorage() {
    values[0] = kPi;
    for (int i = 1; i < kAcosTableSize; ++i) {
      float c = static_cast<float>(i + 1) * 0.000088f - 1.1f;
      c = std::min(std::max(c, -1.0f), 1.0f);
      values[i] = std::acos(c);
    }
  }
  float values[kAcosTableSize];
};

}  // namespace

const float* AcosTable() {
  // Function-local statics are initialised exactly once, whichever thread
  // asks first; the others wait for the finished table.
  static const AcosTableStorage table;
  return table.values;
}

namespace {

// One pixel of a work row; the SSE2 kernel gives the same bits.
inline void GradientPixel(const uint8_t* column, const uint8_t* column_a,
                          const uint8_t* column_b, float fxs, int y, int rows, int channels,
                          const float* acos_table, float* mag, float* ori) {
  const int ya = y > 0 ? y - 1 : y;
  const int yb = y < rows - 1 ? y + 1 : y;
  const float fys = (y > 0 && y < rows - 1) ? 0.5f : 1.0f;
  float best_gx = 0.0f, best_gy = 0.0f, best_e = 0.0f;
  for (int b = 0; b < channels; ++b) {
    const float gx = (static_cast<float>(column_b[y * channels + b]) -
                      static_cast<float>(column_a[y * channels + b])) * fxs;
    const float gy = (static_cast<float>(column[yb * channels + b]) -
                      static_cast<float>(column[ya * channels + b])) * fys;
    const float e = gx * gx + gy * gy;
    if (b == 0 || e > best_e) {
      best_gx = gx;
      best_gy = gy;
      best_e = e;
    }
  }
  if (best_e == 0.0f) {
    mag[y] = 0.0f;
    ori[y] = 0.0f;
    return;
  }
  const float m = std::sqrt(best_e);
  const float u = best_gx / m;
  int index = static_cast<int>((u + 1.1f) * 11363.182f);
  index = std::min(std::max(index, 0), kAcosTableSize - 1);
  float theta = acos_table[index];
  if (theta > 3.1415827f) {
    theta = 0.0f;
  } else if (best_gy < 0.0f) {
    theta = kPi - theta;
  }
  mag[y] = m;
  ori[y] = theta;
}

}  // namespace

void ComputeGradients(const uint8_t* work, float* magnitude, float* orientation, int cols,
                      int rows, int channels) {
  const float* acos_table = AcosTable();
  const bool sse2 = channels == 4 && yuv::TestCpuFlag(yuv::kCpuHasSSE2) != 0;
  const ptrdiff_t col_stride = static_cast<ptrdiff_t>(rows) * channels;  // one image column
  for (int x = 0; x < cols; ++x) {
    // One-sided differences at the borders; a single column or row has none.
    const int xa = x > 0 ? x - 1 : x;
    const int xb = x < cols - 1 ? x + 1 : x;
    const float fxs = (x > 0 && x < cols - 1) ? 0.5f : 1.0f;
    const uint8_t* column = work + x * col_stride;
    const uint8_t* column_a = work + xa * col_stride;
    const uint8_t* column_b = work + xb * col_stride;
    float* mag = magnitude + static_cast<ptrdiff_t>(x) * rows;
    float* ori = orientation + static_cast<ptrdiff_t>(x) * rows;
    int y = 0;
    if (sse2 && rows >= 6) {
      // Rows 1 .. rows - 2 have neighbours on both sides: whole blocks of four.
      GradientPixel(column, column_a, column_b, fxs, 0, rows, channels, acos_table, mag, ori);
      const int blocks = (rows - 2) / 4;
      GradientBlocks_SSE2(column, column_a, column_b, fxs, 1, blocks, acos_table,
                          kAcosTableSize, mag, ori);
      y = 1 + blocks * 4;
    }
    for (; y < rows; ++y) {
      GradientPixel(column, column_a, column_b, fxs, y, rows, channels, acos_table, mag, ori);
    }
  }
}

namespace {

// The two cells a pixel coordinate feeds and their weights; a cell outside
// the grid is replaced by a valid one with weight 0, so the accumulation
// needs no tests (adding +0 leaves a sum unchanged).
struct CellSpan {
  int lo, hi;
  float wlo, whi;
};

std::vector<CellSpan> CellSpans(int pixels, int cells, int cell_size) {
  std::vector<CellSpan> spans(static_cast<size_t>(pixels));
  const float s = 1.0f / static_cast<float>(cell_size);
  for (int p = 0; p < pixels; ++p) {
    const float f = (static_cast<float>(p) + 0.5f) * s - 0.5f;
    const int c0 = f < 0.0f ? -1 : static_cast<int>(f);
    const float w1 = f - static_cast<float>(c0);
    const int c1 = c0 + 1;
    spans[p].lo = std::min(std::max(c0, 0), cells - 1);
    spans[p].hi = std::min(std::max(c1, 0), cells - 1);
    spans[p].wlo = c0 >= 0 && c0 < cells ? 1.0f - w1 : 0.0f;
    spans[p].whi = c1 >= 0 && c1 < cells ? w1 : 0.0f;
  }
  return spans;
}

}  // namespace

void AccumulateCellHistograms(const float* magnitude, const float* orientation, float* histogram,
                              int cols, int rows, int cell_size, int orientation_bins) {
  const int nx = cols / cell_size;
  const int ny = rows / cell_size;
  if (nx <= 0 || ny <= 0) return;
  const float weight = 1.0f / static_cast<float>(cell_size * cell_size);
  const float bin_scale = static_cast<float>(orientation_bins) * 0.31830987f;
  const ptrdiff_t plane = static_cast<ptrdiff_t>(nx) * ny;
  const std::vector<CellSpan> xs = CellSpans(nx * cell_size, nx, cell_size);
  const std::vector<CellSpan> ys = CellSpans(ny * cell_size, ny, cell_size);
  for (int x = 0; x < nx * cell_size; ++x) {
    const CellSpan& sx = xs[x];
    const float* mag = magnitude + static_cast<ptrdiff_t>(x) * rows;
    const float* ori = orientation + static_cast<ptrdiff_t>(x) * rows;
    float* col_lo = histogram + static_cast<ptrdiff_t>(sx.lo) * ny;
    float* col_hi = histogram + static_cast<ptrdiff_t>(sx.hi) * ny;
    for (int y = 0; y < ny * cell_size; ++y) {
      const CellSpan& sy = ys[y];
      const float m = mag[y] * weight;
      const float fo = ori[y] * bin_scale;
      int o0 = static_cast<int>(fo);
      const float wo1 = fo - static_cast<float>(o0);
      const float wo0 = 1.0f - wo1;
      o0 = std::min(std::max(o0, 0), orientation_bins - 1);
      const int o1 = o0 + 1 == orientation_bins ? 0 : o0 + 1;
      const ptrdiff_t b0 = o0 * plane, b1 = o1 * plane;
      const float ml = m * sx.wlo, mh = m * sx.whi;
      const float ll = ml * sy.wlo, lh = ml * sy.whi, hl = mh * sy.wlo, hh = mh * sy.whi;
      col_lo[b0 + sy.lo] += ll * wo0;
      col_lo[b0 + sy.hi] += lh * wo0;
      col_hi[b0 + sy.lo] += hl * wo0;
      col_hi[b0 + sy.hi] += hh * wo0;
      col_lo[b1 + sy.lo] += ll * wo1;
      col_lo[b1 + sy.hi] += lh * wo1;
      col_hi[b1 + sy.lo] += hl * wo1;
      col_hi[b1 + sy.hi] += hh * wo1;
    }
  }
}

void NormalizeHogBlocks(const float* histogram, float* features, int cols, int rows,
                        int cell_size, int orientation_bins) {
  const int nx = cols / cell_size;
  const int ny = rows / cell_size;
  if (nx <= 1 || ny <= 1) return;
  const int w = std::max(nx - 2, 0);
  const int h = std::max(ny - 2, 0);
  const ptrdiff_t plane = static_cast<ptrdiff_t>(nx) * ny;
  std::vector<float> energy(static_cast<size_t>(plane), 0.0f);
  for (int o = 0; o < orientation_bins; ++o) {
    for (ptrdiff_t c = 0; c < plane; ++c) {
      const float v = histogram[o * plane + c];
      energy[c] += v * v;
    }
  }
  const float cs = static_cast<float>(cell_size);
  const float eps = 0.000025f / (cs * cs * cs * cs);
  auto e = [&](int cx, int cy) { return energy[static_cast<size_t>(cx) * ny + cy]; };
  const ptrdiff_t fplane = static_cast<ptrdiff_t>(w) * h;
  for (int cx = 1; cx <= nx - 2; ++cx) {
    for (int cy = 1; cy <= ny - 2; ++cy) {
      const float n[4] = {
          1.0f / std::sqrt(e(cx, cy) + e(cx + 1, cy) + e(cx, cy + 1) + e(cx + 1, cy + 1) + eps),
          1.0f / std::sqrt(e(cx, cy - 1) + e(cx + 1, cy - 1) + e(cx, cy) + e(cx + 1, cy) + eps),
          1.0f / std::sqrt(e(cx - 1, cy) + e(cx, cy) + e(cx - 1, cy + 1) + e(cx, cy + 1) + eps),
          1.0f / std::sqrt(e(cx - 1, cy - 1) + e(cx, cy - 1) + e(cx - 1, cy) + e(cx, cy) + eps),
      };
      const ptrdiff_t out = static_cast<ptrdiff_t>(cx - 1) * h + (cy - 1);
      for (int g = 0; g < 4; ++g) {
        for (int o = 0; o < orientation_bins; ++o) {
          const float v = histogram[o * plane + static_cast<ptrdiff_t>(cx) * ny + cy] * n[g];
          features[(g * orientation_bins + o) * fplane + out] = std::min(v, 0.2f);
        }
      }
    }
  }
}

void ComputeHogFeatures(int cols, int rows, int channels, const uint8_t* work, int cell_size,
                        int orientation_bins, int dims[3], std::vector<float>* features) {
  const int nx = cell_size > 0 ? cols / cell_size : 0;
  const int ny = cell_size > 0 ? rows / cell_size : 0;
  const int w = std::max(nx - 2, 0);
  const int h = std::max(ny - 2, 0);
  const int c = 4 * orientation_bins;
  dims[0] = h;
  dims[1] = w;
  dims[2] = c;
  features->resize(static_cast<size_t>(w) * h * c);
  // Nothing of a map without inner cells depends on the pixels.
  if (w == 0 || h == 0 || orientation_bins <= 0) return;
  const size_t pixels = static_cast<size_t>(cols) * rows;
  std::vector<float> magnitude(pixels, 0.0f);
  std::vector<float> orientation(pixels, 0.0f);
  std::vector<float> histogram(static_cast<size_t>(nx) * ny * orientation_bins, 0.0f);
  ComputeGradients(work, magnitude.data(), orientation.data(), cols, rows, channels);
  AccumulateCellHistograms(magnitude.data(), orientation.data(), histogram.data(), cols, rows,
                           cell_size, orientation_bins);
  NormalizeHogBlocks(histogram.data(), features->data(), cols, rows, cell_size,
                     orientation_bins);
}

}  // namespace effects
