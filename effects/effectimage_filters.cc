// Neighbourhood filters of EffectImage: box blur, convolution, Sobel edges,
// the two edge-preserving (bilateral) filters and the percentile filters.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/logging.h"
#include "effects/effectimage.h"
#include "effects/effectimage_log.h"
#include "yuv/argb_filters.h"
#include "yuv/planar_functions.h"

namespace effects {

namespace {

// Clamps a region given by two inclusive corners to a w × h image.
struct Region {
  int x0, y0, x1, y1;
};
Region ClampRegion(const EffectImage::Point* top_left, const EffectImage::Point* bottom_right,
                   int w, int h) {
  // Each corner is also held within one pixel beyond the picture, so an empty
  // region stays empty (x1 < x0) and its extent never overflows.
  return {std::clamp(top_left->x, 0, w), std::clamp(top_left->y, 0, h),
          std::clamp(bottom_right->x, -1, w - 1), std::clamp(bottom_right->y, -1, h - 1)};
}

using Histogram = EffectImage::ChannelHistogram;

inline void AddValue(Histogram* h, uint8_t v) {
  ++h->fine[v >> 1];
  ++h->coarse[v >> 5];
}
inline void RemoveValue(Histogram* h, uint8_t v) {
  --h->fine[v >> 1];
  --h->coarse[v >> 5];
}
inline void AddHistogram(Histogram* to, const Histogram& from) {
  for (int i = 0; i < 128; ++i) to->fine[i] += from.fine[i];
  for (int i = 0; i < 8; ++i) to->coarse[i] += from.coarse[i];
}
inline void SubtractHistogram(Histogram* to, const Histogram& from) {
  for (int i = 0; i < 128; ++i) to->fine[i] -= from.fine[i];
  for (int i = 0; i < 8; ++i) to->coarse[i] -= from.coarse[i];
}

uint8_t HistogramPercentile(const Histogram* h, int count, uint8_t centre, float p) {
  const int t = static_cast<int>(static_cast<float>(count) * p);
  // A window too small to hold the percentile (one pixel, or fewer than
  // 1 / p) has nothing to rank: the pixel keeps its value.
  if (t <= 0) return centre;
  int64_t s = 0;
  int c = 0;
  for (; c < 8; ++c) {
    if (s + int64_t{h->coarse[c]} >= t) break;
    s += h->coarse[c];
  }
  if (c == 8) c = 7;
  int last = 16 * c;
  for (int i = 16 * c; i < 128; ++i) {
    s += h->fine[i];
    last = i;
    if (s >= t) break;
  }
  return static_cast<uint8_t>(2 * last);
}

// The shared sliding-window machinery of the histogram filters: for each
// pixel, `rule(window histogram, pixel count, centre value, channel)` gives
// the channel's output. Writes into the temporary buffer, then exchanges.
template <class Rule>
void RunWindowFilter(EffectImage* image, int size, const Rule& rule) {
  const int w = image->width(), h = image->height();
  const int r = std::max(std::min(size, w - 1), 0) / 2;
  const int n = 2 * r + 1;
  image->CreateTemp(w, h);
  ImageBuffer* temp = image->temp();
  if (temp->data == nullptr || temp->width != w || temp->height != h) return;
  if (int64_t{n} * n > 127) {
    IMAGE_LOG(LS_WARNING) << "Histogram bin size is too small for window_size=" << n;
  }
  std::unique_ptr<Histogram[]> columns(new Histogram[static_cast<size_t>(w) * 3]);
  std::memset(columns.get(), 0, sizeof(Histogram) * static_cast<size_t>(w) * 3);
  const uint8_t* src = image->data();
  uint8_t* dst = temp->data;
  auto add_row = [&](int y, bool add) {
    const uint8_t* row = src + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        if (add) {
          AddValue(&columns[static_cast<size_t>(x) * 3 + c], row[x * 4 + c]);
        } else {
          RemoveValue(&columns[static_cast<size_t>(x) * 3 + c], row[x * 4 + c]);
        }
      }
    }
  };
  for (int y = 0; y < std::min(r, h); ++y) add_row(y, true);
  Histogram window[3];
  for (int y = 0; y < h; ++y) {
    if (y + r < h) add_row(y + r, true);
    if (y - r - 1 >= 0) add_row(y - r - 1, false);
    const int rows = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
    std::memset(window, 0, sizeof(window));
    for (int x = 0; x <= std::min(r, w - 1); ++x) {
      for (int c = 0; c < 3; ++c) AddHistogram(&window[c], columns[static_cast<size_t>(x) * 3 + c]);
    }
    const uint8_t* in = src + static_cast<size_t>(y) * w * 4;
    uint8_t* out = dst + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      if (x > 0) {
        if (x + r < w) {
          for (int c = 0; c < 3; ++c) {
            AddHistogram(&window[c], columns[static_cast<size_t>(x + r) * 3 + c]);
          }
        }
        if (x - r - 1 >= 0) {
          for (int c = 0; c < 3; ++c) {
            SubtractHistogram(&window[c], columns[static_cast<size_t>(x - r - 1) * 3 + c]);
          }
        }
      }
      const int cols = std::min(w - 1, x + r) - std::max(0, x - r) + 1;
      for (int c = 0; c < 3; ++c) out[x * 4 + c] = rule(&window[c], rows * cols, in[x * 4 + c]);
      out[x * 4 + 3] = 255;
    }
  }
  image->ExchangeBuffers();
}

}  // namespace

void EffectImage::Blur(int size, const Point* top_left, const Point* bottom_right) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Blur an uninitialized image.";
    return;
  }
  const Region g = ClampRegion(top_left, bottom_right, width(), height());
  const int rw = g.x1 - g.x0 + 1, rh = g.y1 - g.y0 + 1;
  const int radius = std::min({rw, rh, size}) >> 1;
  if (radius < 1) return;
  // The temporary buffer doubles as the blur's cumulative-sum table: one
  // 32-bit value per "pixel", rw × 4 values a row. Its 2 × radius + 2 rows
  // hold up to four times the values of the picture's pixels and two rows
  // more, so the picture's own bound bounds it: held at the bound of
  // pictures, it refused every blur of a picture above 2^23 pixels with a
  // radius near half its side (a 4096 × 2160 frame at window 1001), which
  // then left the frame unblurred.
  // The row layer's sums are 32-bit: it refuses a blur whose largest box
  // (of the radius as it clamps it) holds more than 2^31 / 255 pixels, and a
  // table made for one (up to some 500 MB) would be kept for nothing.
  const int64_t clamped = std::min<int64_t>({radius, rh, rw / 2 - 1});
  const int64_t box = std::min<int64_t>(2 * clamped + 1, rw - 1) *
                      std::min<int64_t>(2 * clamped + 1, rh - 1);
  if (box > std::numeric_limits<int32_t>::max() / 255) return;
  if (!CreateImpl(rw * 4, 2 * radius + 2, temp_.get(), 4 * (kMaxPixels + 2 * int64_t{rw}))) {
    return;
  }
  if (temp_->data == nullptr || temp_->width != rw * 4 || temp_->height != 2 * radius + 2) return;
  uint8_t* origin = data() + (static_cast<size_t>(g.y0) * width() + g.x0) * 4;
  (void)yuv::ARGBBlur(origin, width() * 4, origin, width() * 4,
                      reinterpret_cast<int32_t*>(temp_->data), rw * 4, rw, rh, radius);
}

void EffectImage::Convolve(const std::vector<float>& kernel, int kernel_width, int kernel_height,
                           const Point* top_left, const Point* bottom_right, float divisor,
                           float offset) {
  if (kernel_width < 1 || kernel_height < 1 || kernel_width % 2 == 0 || kernel_height % 2 == 0) {
    IMAGE_LOG(LS_ERROR) << "Invalid kernel width or kernel height.";
    return;
  }
  if (kernel.size() != static_cast<size_t>(kernel_width) * static_cast<size_t>(kernel_height)) {
    IMAGE_LOG(LS_ERROR) << "Size of kernel matrix is invalid.";
    return;
  }
  if (!initialized()) return;
  const int w = width(), h = height();
  if (!(top_left->x < w && top_left->y < h && bottom_right->x >= 0 && bottom_right->y >= 0)) {
    return;
  }
  float scale = 1.0f;
  if (std::fabs(divisor) < 1e-5f) {
    IMAGE_LOG(LS_WARNING) << "The divisor is close to zero. Reset to be one.";
  } else {
    scale = 1.0f / divisor;
  }
  const Region g = ClampRegion(top_left, bottom_right, w, h);
  if (g.x1 < g.x0 || g.y1 < g.y0) return;
  CreateTemp(w, h);
  if (temp_->data == nullptr || temp_->width != w || temp_->height != h) return;
  const int hx = kernel_width / 2, hy = kernel_height / 2;
  if (g.x0 == 0 && g.y0 == 0 && g.x1 == w - 1 && g.y1 == h - 1) {
    ExchangeBuffers();  // the old picture becomes the source
  } else {
    const int sx0 = std::max(g.x0 - hx, 0), sy0 = std::max(g.y0 - hy, 0);
    const int sx1 = std::min(g.x1 + hx, w - 1), sy1 = std::min(g.y1 + hy, h - 1);
    const size_t at = (static_cast<size_t>(sy0) * w + sx0) * 4;
    (void)yuv::ARGBCopy(data() + at, w * 4, temp_->data + at, w * 4, sx1 - sx0 + 1,
                        sy1 - sy0 + 1);
  }
  const uint8_t* src = temp_->data;
  uint8_t* dst = data();
  // Rows of the source band as floats, borders replicated, kept in a ring of
  // kernel_height rows indexed by the unclamped row number; each output row
  // is summed tap by tap over the whole row, one four-float vector a pixel.
  // Every pixel's sum still adds its terms in matrix order, so the results
  // are those of a plain loop.
  using Pixel4 = float __attribute__((vector_size(16)));
  const int rw = g.x1 - g.x0 + 1;
  const int pw = rw + 2 * hx;
  std::vector<Pixel4> ring(static_cast<size_t>(kernel_height) * pw);
  auto slot = [kernel_height](int u) { return ((u % kernel_height) + kernel_height) % kernel_height; };
  auto load = [&](int u) {
    const uint8_t* row = src + static_cast<size_t>(std::clamp(u, 0, h - 1)) * w * 4;
    Pixel4* f = ring.data() + static_cast<size_t>(slot(u)) * pw;
    auto put = [f](int i, const uint8_t* p) {
      f[i] = Pixel4{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 0.0f};
    };
    // Columns g.x0 - hx + i: replicated edge pixels outside the picture.
    const int first = std::clamp(hx - g.x0, 0, pw), last = std::clamp(w - g.x0 + hx, first, pw);
    for (int i = 0; i < first; ++i) put(i, row);
    const uint8_t* inside = row + static_cast<ptrdiff_t>(g.x0 - hx) * 4;
    for (int i = first; i < last; ++i) put(i, inside + i * 4);
    for (int i = last; i < pw; ++i) put(i, row + (w - 1) * 4);
  };
  for (int u = g.y0 - hy; u < g.y0 + hy; ++u) load(u);
  std::vector<Pixel4> acc(static_cast<size_t>(rw));
  for (int y = g.y0; y <= g.y1; ++y) {
    load(y + hy);
    Pixel4* a = acc.data();
    for (int x = 0; x < rw; ++x) a[x] = Pixel4{0.0f, 0.0f, 0.0f, 0.0f};
    for (int ky = 0; ky < kernel_height; ++ky) {
      const Pixel4* f = ring.data() + static_cast<size_t>(slot(y + ky - hy)) * pw;
      const float* k = kernel.data() + static_cast<size_t>(ky) * kernel_width;
      for (int kx = 0; kx < kernel_width; ++kx) {
        const float weight = k[kx];
        const Pixel4* s = f + kx;
        for (int x = 0; x < rw; ++x) a[x] += weight * s[x];
      }
    }
    using Int4 = int32_t __attribute__((vector_size(16)));
    const Pixel4 zero = {0.0f, 0.0f, 0.0f, 0.0f}, top = {255.0f, 255.0f, 255.0f, 255.0f};
    for (int x = 0; x < rw; ++x) {
      const size_t i = (static_cast<size_t>(y) * w + g.x0 + x) * 4;
      // Truncated and held in 0..255 (NaN gives 0), as trunc and a clamp would.
      Pixel4 v = a[x] * scale + offset;
      v = v >= top ? top : v;
      v = v > zero ? v : zero;
      const Int4 q = __builtin_convertvector(v, Int4);
      dst[i + 0] = static_cast<uint8_t>(q[0]);
      dst[i + 1] = static_cast<uint8_t>(q[1]);
      dst[i + 2] = static_cast<uint8_t>(q[2]);
      dst[i + 3] = src[i + 3];
    }
  }
}

void EffectImage::Sobel() {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Sobel an uninitialized image.";
    return;
  }
  if (width() < 1) {
    IMAGE_LOG(LS_ERROR) << "Cannot Sobel less than 1 pixel wide.";
    return;
  }
  if (height() < 1) {
    IMAGE_LOG(LS_ERROR) << "Cannot Sobel less than 1 pixel tall.";
    return;
  }
  (void)yuv::ARGBSobel(data(), width() * 4, data(), width() * 4, width(), height());
}

void EffectImage::SobelTo(EffectImage* destination) const {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot SobelTo from an uninitialized image.";
    return;
  }
  if (destination == nullptr || !destination->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot SobelTo to an uninitialized image.";
    return;
  }
  if (width() < 1) {
    IMAGE_LOG(LS_ERROR) << "Cannot SobelTo less than 1 pixel wide.";
    return;
  }
  if (height() < 1) {
    IMAGE_LOG(LS_ERROR) << "Cannot SobelTo less than 1 pixel tall.";
    return;
  }
  if (destination->width() != width()) {
    IMAGE_LOG(LS_ERROR) << "Cannot SobelTo if width does not match.";
    return;
  }
  if (destination->height() != height()) {
    IMAGE_LOG(LS_ERROR) << "Cannot SobelTo if height does not match.";
    return;
  }
  (void)yuv::ARGBSobel(data(), width() * 4, destination->data(), width() * 4, width(), height());
}

void EffectImage::SobelXY() {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot SobelXY an uninitialized image.";
    return;
  }
  if (width() < 1) {
    IMAGE_LOG(LS_ERROR) << "Cannot SobelXY less than 1 pixel wide.";
    return;
  }
  (void)yuv::ARGBSobelXY(data(), width() * 4, data(), width() * 4, width(), height());
}

uint8_t EffectImage::HistogramPercentile20(const ChannelHistogram* histogram, int count,
                                           uint8_t centre) {
  return HistogramPercentile(histogram, count, centre, 0.2f);
}
uint8_t EffectImage::HistogramPercentile50(const ChannelHistogram* histogram, int count,
                                           uint8_t centre) {
  return HistogramPercentile(histogram, count, centre, 0.5f);
}
uint8_t EffectImage::HistogramPercentile80(const ChannelHistogram* histogram, int count,
                                           uint8_t centre) {
  return HistogramPercentile(histogram, count, centre, 0.8f);
}

void EffectImage::HistogramBilateral(int size, const ChannelHistogram* weights) {
  if (!initialized() || weights == nullptr) return;
  // Counts are 32-bit and the sums 64-bit, so the weighted sums stay exact
  // for every window (a 63 × 63 window holds 3969 pixels per channel, far
  // beyond what 8-bit counts or 16-bit products could carry).
  // Weights beyond 0..255 (the table's bins are 32-bit) overflowed the
  // signed sums from a window of some eight million pixels on: the sums are
  // unsigned (a window of at most kMaxPixels pixels keeps them below 2^64)
  // and 2 × s1 / s0 is formed without doubling s1.
  RunWindowFilter(this, size, [weights](const ChannelHistogram* h, int /*count*/, uint8_t c) {
    const uint32_t* wt = weights[c >> 1].fine;
    uint64_t s0 = 0, s1 = 0;
    for (int i = 0; i < 128; ++i) {
      const uint64_t p = uint64_t{h->fine[i]} * wt[i];
      s0 += p;
      s1 += p * static_cast<uint64_t>(i);
    }
    if (s0 == 0) return c;
    const uint64_t twice = 2 * (s1 / s0) + 2 * (s1 % s0) / s0;
    return static_cast<uint8_t>(std::min<uint64_t>(twice, 255));
  });
}

void EffectImage::PercentileFilter(int size, PercentileFunction percentile) {
  if (!initialized() || percentile == nullptr) return;
  RunWindowFilter(this, size, [percentile](const ChannelHistogram* h, int count, uint8_t c) {
    return percentile(h, count, c);
  });
}

namespace {

// One direction of the separable bilateral: neighbours up to r away along a
// column (vertical) or a row. Each output row is built tap by tap over the
// whole row, so the inner loops run over consecutive pixels; every term is
// truncated on its own, so the order of the sums does not change the result.
// Weights stay below 65536, so p × weight < 255 × 65536.
void BilateralPass(const uint8_t* src, uint8_t* dst, int w, int h, bool vertical, int r,
                   int64_t a, int64_t b) {
  const size_t stride = static_cast<size_t>(w) * 4;
  // Only distances inside the picture have neighbours. A window far wider
  // than the picture (a size of INT_MAX) made a table row and a pass over the
  // row for every distance up to r: terabytes asked for, and a billion empty
  // passes a row. The weights still come from the whole window.
  const int reach = std::min(r, (vertical ? h : w) - 1);
  // The weight of a neighbour depends only on its distance and the summed
  // difference of its colours (0..765): one table row per distance.
  constexpr int kDiffs = 766;
  std::vector<uint32_t> weights(static_cast<size_t>(reach + 1) * kDiffs);
  for (int k = 1; k <= reach; ++k) {
    const uint64_t sp = static_cast<uint64_t>((r + 1 - k) * a);
    for (int diff = 0; diff < kDiffs; ++diff) {
      const uint64_t rng = std::min<uint64_t>(static_cast<uint64_t>(diff) * b, 65536);
      weights[static_cast<size_t>(k) * kDiffs + diff] = static_cast<uint32_t>(((65536 - rng) * sp) >> 16);
    }
  }
  std::vector<uint32_t> sums(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    const uint8_t* centre = src + y * stride;
    uint32_t* acc = sums.data();
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) acc[x * 4 + c] = centre[x * 4 + c];
      acc[x * 4 + 3] = 256;
    }
    for (int d = -reach; d <= reach; ++d) {
      if (d == 0) continue;
      const uint32_t* weight = weights.data() + static_cast<size_t>(std::abs(d)) * kDiffs;
      // The columns x in [x0, x1) whose neighbour, `offset` bytes from the
      // pixel, lies inside the picture.
      ptrdiff_t offset;
      int x0 = 0, x1 = w;
      if (vertical) {
        if (y + d < 0 || y + d >= h) continue;
        offset = static_cast<ptrdiff_t>(d) * static_cast<ptrdiff_t>(stride);
      } else {
        x0 = std::max(0, -d);
        x1 = std::min(w, w - d);
        offset = static_cast<ptrdiff_t>(d) * 4;
      }
      for (int x = x0; x < x1; ++x) {
        const uint8_t* q = centre + x * 4;
        const uint8_t* p = q + offset;
        const uint32_t wgt = weight[std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) +
                                    std::abs(p[2] - q[2])];
        uint32_t* o = acc + x * 4;
        o[0] += (p[0] * wgt) >> 16;
        o[1] += (p[1] * wgt) >> 16;
        o[2] += (p[2] * wgt) >> 16;
        o[3] += wgt >> 8;
      }
    }
    uint8_t* out = dst + y * stride;
    for (int x = 0; x < w; ++x) {
      const uint32_t* o = acc + x * 4;
      const uint64_t k = 16777216u / o[3];
      for (int c = 0; c < 3; ++c) {
        out[x * 4 + c] = static_cast<uint8_t>(std::min<uint64_t>((o[c] * k) >> 16, 255));
      }
    }
  }
}

}  // namespace

// One form for every buffer: a four-pixel form would add the alpha
// difference and an approximate division, which changes only pictures that
// are not opaque, where the two forms need not agree.
void EffectImage::SeparableBilateral(int size, int similarity) {
  if (!initialized()) return;
  const int w = width(), h = height();
  const int r = std::max(size / 2, 0);
  CreateTemp(w, h);
  if (temp_->data == nullptr || temp_->width != w || temp_->height != h) return;
  const int64_t a = 65536 / (int64_t{r} + 1);
  // A similarity of 0 or less lets no difference through at all (the limit
  // towards 0): 0 itself would divide by zero, and a negative one would
  // weight a neighbour the more, the more it differs.
  int64_t b = 65536;
  if (similarity > 0) {
    b = static_cast<int64_t>(std::min(65536.0f / (3.0f * static_cast<float>(similarity)), 65536.0f));
  }
  BilateralPass(data(), temp_->data, w, h, /*vertical=*/true, r, a, b);
  BilateralPass(temp_->data, data(), w, h, /*vertical=*/false, r, a, b);
}

}  // namespace effects
