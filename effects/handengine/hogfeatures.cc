#include "effects/handengine/hogfeatures.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "effects/handengine/hogfeatures_internal.h"
#include "effects/handengine/pixelhelpers.h"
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

// Magnitude and folded orientation of a pixel's strongest gradient.
inline void StoreGradient(float gx, float gy, float e, const float* acos_table, float* mag,
                          float* ori) {
  if (e == 0.0f) {
    *mag = 0.0f;
    *ori = 0.0f;
    return;
  }
  const float m = std::sqrt(e);
  const float u = gx / m;
  int index = static_cast<int>((u + 1.1f) * 11363.182f);
  index = std::min(std::max(index, 0), kAcosTableSize - 1);
  float theta = acos_table[index];
  if (theta > 3.1415827f) {
    theta = 0.0f;
  } else if (gy < 0.0f) {
    theta = kPi - theta;
  }
  *mag = m;
  *ori = theta;
}

// One pixel of a work row.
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
  StoreGradient(best_gx, best_gy, best_e, acos_table, mag + y, ori + y);
}

}  // namespace

void ComputeGradients(const uint8_t* work, float* magnitude, float* orientation, int cols,
                      int rows, int channels) {
  const float* acos_table = AcosTable();
  const ptrdiff_t col_stride = static_cast<ptrdiff_t>(rows) * channels;  // one image column
  for (int x = 0; x < cols; ++x) {
    // One-sided differences at the borders; a single column or row has none.
    const int xa = x > 0 ? x - 1 : x;
    const int xb = x < cols - 1 ? x + 1 : x;
    const float fxs = (x > 0 && x < cols - 1) ? 0.5f : 1.0f;
    const uint8_t* column = work + x * col_stride;
    float* mag = magnitude + static_cast<ptrdiff_t>(x) * rows;
    float* ori = orientation + static_cast<ptrdiff_t>(x) * rows;
    for (int y = 0; y < rows; ++y) {
      GradientPixel(column, work + xa * col_stride, work + xb * col_stride, fxs, y, rows,
                    channels, acos_table, mag, ori);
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

// The four block norms of inner cell (cx, cy) from the cells' energies
// (column-major, ny a column).
void BlockNorms(const std::vector<float>& energy, int ny, int cx, int cy, float eps, float n[4]) {
  auto e = [&](int x, int y) { return energy[static_cast<size_t>(x) * ny + y]; };
  n[0] = 1.0f / std::sqrt(e(cx, cy) + e(cx + 1, cy) + e(cx, cy + 1) + e(cx + 1, cy + 1) + eps);
  n[1] = 1.0f / std::sqrt(e(cx, cy - 1) + e(cx + 1, cy - 1) + e(cx, cy) + e(cx + 1, cy) + eps);
  n[2] = 1.0f / std::sqrt(e(cx - 1, cy) + e(cx, cy) + e(cx - 1, cy + 1) + e(cx, cy + 1) + eps);
  n[3] = 1.0f / std::sqrt(e(cx - 1, cy - 1) + e(cx, cy - 1) + e(cx - 1, cy) + e(cx, cy) + eps);
}

}  // namespace

void AccumulateCellHistograms(const float* magnitude, const float* orientation, float* histogram,
                              int cols, int rows, int cell_size, int orientation_bins) {
  const int nx = cols / cell_size;
  const int ny = rows / cell_size;
  if (nx <= 0 || ny <= 0) return;
  // The square in float: cell sides above 46340 overflowed int. The float
  // product rounds the exact square once, as the conversion of the int did.
  const float side = static_cast<float>(cell_size);
  const float weight = 1.0f / (side * side);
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
      // An orientation of the caller's array that no int holds as a bin
      // (NaN, an infinity, far outside 0 .. pi) was converted out of range:
      // such a pixel feeds no bin.
      if (!(fo > -2147483648.0f && fo < 2147483648.0f)) continue;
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
  const ptrdiff_t fplane = static_cast<ptrdiff_t>(w) * h;
  for (int cx = 1; cx <= nx - 2; ++cx) {
    for (int cy = 1; cy <= ny - 2; ++cy) {
      float n[4];
      BlockNorms(energy, ny, cx, cy, eps, n);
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

namespace {

// The fused map for 8-pixel cells and 8 bins: one pass over the image's
// pixels, row by row ("lines"), without the transposition, the whole-image gradient arrays
// or eight scattered additions a pixel. The gradients are those of
// ComputeGradients bit for bit; the histogram sums the same contributions
// grouped differently (the bins along a line first, then the line into its
// two cell rows), which changes only the rounding of the sums.
constexpr int kFusedCell = 8;
constexpr int kFusedBins = 8;

// Portable twin of LineGradients_SSE2, also used for the pixels at the
// ends of a line.
void LineGradientPixel(const uint8_t* line, const uint8_t* before, const uint8_t* after, int p,
                       int length, float across_factor, const float* acos_table,
                       float* magnitude, float* orientation) {
  const int pa = p > 0 ? p - 1 : p;
  const int pb = p < length - 1 ? p + 1 : p;
  const float along_factor = (p > 0 && p < length - 1) ? 0.5f : 1.0f;
  float best_gx = 0.0f, best_gy = 0.0f, best_e = 0.0f;
  for (int b = 0; b < 4; ++b) {
    const float gx = (static_cast<float>(line[pb * 4 + b]) -
                      static_cast<float>(line[pa * 4 + b])) * along_factor;
    const float gy = (static_cast<float>(after[p * 4 + b]) -
                      static_cast<float>(before[p * 4 + b])) * across_factor;
    const float e = gx * gx + gy * gy;
    if (b == 0 || e > best_e) {
      best_gx = gx;
      best_gy = gy;
      best_e = e;
    }
  }
  StoreGradient(best_gx, best_gy, best_e, acos_table, magnitude + p, orientation + p);
}

// Portable twin of LineCells_SSE2 (same operations, lane by lane).
void LineCells(const float* magnitude, const float* orientation, int length, float* cells) {
  const float bin_scale = 8.0f * 0.31830987f;
  for (int p = 0; p < length; p += 4) {
    float acc[2][kFusedBins] = {};
    const int k = (p + 4) & 7;
    for (int j = 0; j < 4; ++j) {
      const float m = magnitude[p + j] * (1.0f / 64.0f);
      const float fo = orientation[p + j] * bin_scale;
      const int bin = static_cast<int>(fo);
      const float w1 = fo - static_cast<float>(bin);
      const float w0 = 1.0f - w1;
      const int o0 = bin & 7;
      const int o1 = (o0 + 1) & 7;
      const float a0 = m * w0, a1 = m * w1;
      const float above = static_cast<float>(2 * (k + j) + 1) * 0.0625f;
      const float below = 1.0f - above;
      for (int o = 0; o < kFusedBins; ++o) {
        const float v = o == o0 ? a0 : (o == o1 ? a1 : 0.0f);
        acc[0][o] += v * below;
        acc[1][o] += v * above;
      }
    }
    float* below_cell = cells + static_cast<ptrdiff_t>((p + 4) >> 3) * kFusedBins;
    for (int o = 0; o < kFusedBins; ++o) {
      below_cell[o] += acc[0][o];
      below_cell[kFusedBins + o] += acc[1][o];
    }
  }
}

// Adds a line's cells, weighted, to its two cell rows (three separate
// arrays: the loop runs four or more floats at a time).
void AddLine(const float* __restrict cells, float below, float above, size_t n,
             float* __restrict below_row, float* __restrict above_row) {
  for (size_t i = 0; i < n; ++i) {
    below_row[i] += cells[i] * below;
    above_row[i] += cells[i] * above;
  }
}

// Histogram of an image of `lines` rows of `length` four-byte pixels: (row
// cells + 2) x (column cells + 2) x 8 bins, the outer ring holding what
// falls off the grid. Only whole cells are walked.
void FusedHistogram(const uint8_t* data, int length, int lines, std::vector<float>* histogram) {
  const ptrdiff_t line_stride = static_cast<ptrdiff_t>(length) * 4;
  const int along_cells = length / kFusedCell;
  const int line_cells = lines / kFusedCell;
  const int used = along_cells * kFusedCell;
  const size_t row_floats = static_cast<size_t>(along_cells + 2) * kFusedBins;
  histogram->assign(static_cast<size_t>(line_cells + 2) * row_floats, 0.0f);
  const float* acos_table = AcosTable();
  const bool sse2 = yuv::TestCpuFlag(yuv::kCpuHasSSE2) != 0;
  const bool avx2 = yuv::TestCpuAVX2() != 0;
  // A line's gradients and cells (the AVX2 row keeps its cells in registers).
  std::vector<float> magnitude(static_cast<size_t>(used)), orientation(static_cast<size_t>(used));
  std::vector<float> cells(avx2 ? 0 : row_floats);
  // Pixels 1 .. last - 1 have both neighbours on the line.
  const int last = std::min(used, length - 1);
  for (int l = 0; l < line_cells * kFusedCell; ++l) {
    const uint8_t* line = data + l * line_stride;
    const uint8_t* before = l > 0 ? line - line_stride : line;
    const uint8_t* after = l < lines - 1 ? line + line_stride : line;
    const float across_factor = (l > 0 && l < lines - 1) ? 0.5f : 1.0f;
    // The line lies (2k + 1) / 16 of the way between its two cell rows.
    const float above = static_cast<float>(2 * ((l + 4) & 7) + 1) * 0.0625f;
    const float below = 1.0f - above;
    float* below_row = histogram->data() + static_cast<size_t>((l + 4) >> 3) * row_floats;
    if (avx2) {
      // Whole cells: the blocks of eight cover the line's used pixels.
      LineHistogram_AVX2(line, before, after, along_cells, length, across_factor, acos_table,
                         below, above, magnitude.data(), orientation.data(), below_row,
                         below_row + row_floats);
      continue;
    }
    int p = 0;
    if (sse2) {
      LineGradientPixel(line, before, after, 0, length, across_factor, acos_table,
                        magnitude.data(), orientation.data());
      // Blocks of four; the rest of the pixels with both neighbours in one
      // more block ending at the last of them (a pixel done twice comes out
      // the same).
      const int step = 4;
      const int count = last > 1 ? (last - 1) / step : 0;
      LineGradients_SSE2(line, before, after, 1, count, across_factor, acos_table,
                         kAcosTableSize, magnitude.data(), orientation.data());
      p = 1 + count * step;
      if (p < last && last > step) {
        LineGradients_SSE2(line, before, after, last - step, 1, across_factor, acos_table,
                           kAcosTableSize, magnitude.data(), orientation.data());
        p = last;
      }
    }
    for (; p < used; ++p) {
      LineGradientPixel(line, before, after, p, length, across_factor, acos_table,
                        magnitude.data(), orientation.data());
    }
    std::fill(cells.begin(), cells.end(), 0.0f);
    if (sse2) {
      LineCells_SSE2(magnitude.data(), orientation.data(), used, cells.data());
    } else {
      LineCells(magnitude.data(), orientation.data(), used, cells.data());
    }
    AddLine(cells.data(), below, above, row_floats, below_row, below_row + row_floats);
  }
}

// Block normalisation of FusedHistogram's layout into the map.
void NormalizeFused(const std::vector<float>& histogram, int nx, int ny, float* features) {
  const int w = nx - 2, h = ny - 2;
  const size_t row_floats = static_cast<size_t>(nx + 2) * kFusedBins;
  auto bins = [&](int cx, int cy) {
    return histogram.data() + static_cast<size_t>(cy + 1) * row_floats +
           static_cast<size_t>(cx + 1) * kFusedBins;
  };
  std::vector<float> energy(static_cast<size_t>(nx) * ny, 0.0f);
  for (int cx = 0; cx < nx; ++cx) {
    for (int cy = 0; cy < ny; ++cy) {
      const float* v = bins(cx, cy);
      float sum = 0.0f;
      for (int o = 0; o < kFusedBins; ++o) sum += v[o] * v[o];
      energy[static_cast<size_t>(cx) * ny + cy] = sum;
    }
  }
  const float eps = 0.000025f / (8.0f * 8.0f * 8.0f * 8.0f);
  const ptrdiff_t fplane = static_cast<ptrdiff_t>(w) * h;
  for (int cx = 1; cx <= nx - 2; ++cx) {
    for (int cy = 1; cy <= ny - 2; ++cy) {
      float n[4];
      BlockNorms(energy, ny, cx, cy, eps, n);
      const float* v = bins(cx, cy);
      const ptrdiff_t out = static_cast<ptrdiff_t>(cx - 1) * h + (cy - 1);
      for (int g = 0; g < 4; ++g) {
        for (int o = 0; o < kFusedBins; ++o) {
          features[(g * kFusedBins + o) * fplane + out] = std::min(v[o] * n[g], 0.2f);
        }
      }
    }
  }
}

// Sizes the map; false when it has no inner cell (then it is empty).
bool SizeMap(int cols, int rows, int cell_size, int orientation_bins, int dims[3],
             std::vector<float>* features) {
  const int nx = cell_size > 0 ? cols / cell_size : 0;
  const int ny = cell_size > 0 ? rows / cell_size : 0;
  // A bin count below 0, or one whose four blocks pass int, sized the map
  // from a negative or overflowed channel count (a vector of 2^64 - 4k
  // floats); such a count has no map.
  const bool bins = orientation_bins >= 0 && orientation_bins <= INT_MAX / 4;
  const int w = bins ? std::max(nx - 2, 0) : 0;
  const int h = bins ? std::max(ny - 2, 0) : 0;
  const int c = bins ? 4 * orientation_bins : 0;
  dims[0] = h;
  dims[1] = w;
  dims[2] = c;
  features->resize(static_cast<size_t>(w) * h * c);
  // Nothing of a map without inner cells depends on the pixels.
  return w > 0 && h > 0 && orientation_bins > 0;
}

// The map of an image (rows of cols pixels) with at least three cells a side.
void FusedMap(const uint8_t* pixels, int cols, int rows, float* features) {
  std::vector<float> histogram;
  FusedHistogram(pixels, cols, rows, &histogram);
  const int nx = cols / kFusedCell, ny = rows / kFusedCell;
  if (yuv::TestCpuAVX2() != 0) {
    std::vector<float> scratch(static_cast<size_t>(nx) * ny * (kFusedBins + 1));
    NormalizeFused_AVX2(histogram.data(), nx, ny, scratch.data(), features);
    return;
  }
  NormalizeFused(histogram, nx, ny, features);
}

bool Fused(int channels, int cell_size, int orientation_bins) {
  return channels == 4 && cell_size == kFusedCell && orientation_bins == kFusedBins;
}

}  // namespace

void ComputeHogFeatures(int cols, int rows, int channels, const uint8_t* work, int cell_size,
                        int orientation_bins, int dims[3], std::vector<float>* features) {
  if (!SizeMap(cols, rows, cell_size, orientation_bins, dims, features)) return;
  const int nx = cols / cell_size;
  const int ny = rows / cell_size;
  if (Fused(channels, cell_size, orientation_bins)) {
    // Back to image rows, so that a work buffer and its image sum alike.
    std::vector<uint8_t> image(static_cast<size_t>(cols) * static_cast<size_t>(rows) * 4);
    TransposeArgb(work, rows, cols, image.data());
    FusedMap(image.data(), cols, rows, features->data());
    return;
  }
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

bool ComputeHogFeaturesOfImage(int cols, int rows, const uint8_t* pixels, int cell_size,
                               int orientation_bins, int dims[3], std::vector<float>* features) {
  if (!Fused(4, cell_size, orientation_bins)) return false;
  if (SizeMap(cols, rows, cell_size, orientation_bins, dims, features)) {
    FusedMap(pixels, cols, rows, features->data());
  }
  return true;
}

}  // namespace effects
