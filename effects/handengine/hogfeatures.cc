#include "effects/handengine/hogfeatures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
    const uint8_t* column_a = work + xa * col_stride;
    const uint8_t* column_b = work + xb * col_stride;
    float* mag = magnitude + static_cast<ptrdiff_t>(x) * rows;
    float* ori = orientation + static_cast<ptrdiff_t>(x) * rows;
    for (int y = 0; y < rows; ++y) {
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
        continue;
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
  }
}

void AccumulateCellHistograms(const float* magnitude, const float* orientation, float* histogram,
                              int cols, int rows, int cell_size, int orientation_bins) {
  const int nx = cols / cell_size;
  const int ny = rows / cell_size;
  const float s = 1.0f / static_cast<float>(cell_size);
  const float weight = 1.0f / static_cast<float>(cell_size * cell_size);
  const float bin_scale = static_cast<float>(orientation_bins) * 0.31830987f;
  const ptrdiff_t plane = static_cast<ptrdiff_t>(nx) * ny;
  for (int x = 0; x < nx * cell_size; ++x) {
    const float fx = (static_cast<float>(x) + 0.5f) * s - 0.5f;
    const int x0 = fx < 0.0f ? -1 : static_cast<int>(fx);
    const float wx1 = fx - static_cast<float>(x0);
    const float wx[2] = {1.0f - wx1, wx1};
    for (int y = 0; y < ny * cell_size; ++y) {
      const ptrdiff_t p = static_cast<ptrdiff_t>(x) * rows + y;
      const float m = magnitude[p] * weight;
      if (m == 0.0f) continue;
      const float fy = (static_cast<float>(y) + 0.5f) * s - 0.5f;
      const int y0 = fy < 0.0f ? -1 : static_cast<int>(fy);
      const float wy1 = fy - static_cast<float>(y0);
      const float wy[2] = {1.0f - wy1, wy1};
      const float fo = orientation[p] * bin_scale;
      int o0 = static_cast<int>(fo);
      const float wo1 = fo - static_cast<float>(o0);
      const float wo[2] = {1.0f - wo1, wo1};
      o0 = std::min(std::max(o0, 0), orientation_bins - 1);
      const int o[2] = {o0, o0 + 1 == orientation_bins ? 0 : o0 + 1};
      for (int io = 0; io < 2; ++io) {
        for (int ix = 0; ix < 2; ++ix) {
          const int cx = x0 + ix;
          if (cx < 0 || cx >= nx) continue;
          for (int iy = 0; iy < 2; ++iy) {
            const int cy = y0 + iy;
            if (cy < 0 || cy >= ny) continue;
            histogram[o[io] * plane + static_cast<ptrdiff_t>(cx) * ny + cy] +=
                m * wx[ix] * wy[iy] * wo[io];
          }
        }
      }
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
