#include "webp/dsp/alpha_filters.h"

#include <cstddef>
#include <cstdlib>

namespace {

enum class Predictor { kLeft, kAbove, kGradient };

// The prediction of pixel (x, y) of a plane from its restored (or original)
// neighbours; the first row predicts from the left, the first column from
// above, and the top-left pixel stands alone (predicted as 0).
inline int Predict(const uint8_t* p, int x, int y, int stride, Predictor kind) {
  if (y == 0) return x == 0 ? 0 : p[x - 1];
  const uint8_t* const above = p - stride;
  if (x == 0) return above[0];
  switch (kind) {
    case Predictor::kLeft: return p[x - 1];
    case Predictor::kAbove: return above[x];
    case Predictor::kGradient: return WebPGradientPredict(p[x - 1], above[x], above[x - 1]);
  }
  return 0;
}

void Unfilter(int width, int height, int stride, uint8_t* data, Predictor kind) {
  for (int y = 0; y < height; ++y) {
    uint8_t* const row = data + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      row[x] = static_cast<uint8_t>(row[x] + Predict(row, x, y, stride, kind));
    }
  }
}

// From the last pixel back to the first: each prediction reads only pixels
// before its own, so the source is still whole where it is read even when
// `out` is `in` (filtered forwards in place, every prediction after the first
// read residuals, which did not unfilter to the plane).
void Filter(const uint8_t* in, int width, int height, int stride, uint8_t* out, Predictor kind) {
  if (width <= 0 || height <= 0) return;  // nothing to filter (and no last pixel)
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* const row = in + static_cast<ptrdiff_t>(y) * stride;
    uint8_t* const dst = out + static_cast<ptrdiff_t>(y) * stride;
    for (int x = width - 1; x >= 0; --x) {
      dst[x] = static_cast<uint8_t>(row[x] - Predict(row, x, y, stride, kind));
    }
  }
}

}  // namespace

int WebPGradientPredict(int left, int above, int above_left) {
  const int g = left + above - above_left;
  return g < 0 ? 0 : g > 255 ? 255 : g;
}

void WebPUnfilterHorizontal(int width, int height, int stride, uint8_t* data) {
  Unfilter(width, height, stride, data, Predictor::kLeft);
}
void WebPUnfilterVertical(int width, int height, int stride, uint8_t* data) {
  Unfilter(width, height, stride, data, Predictor::kAbove);
}
void WebPUnfilterGradient(int width, int height, int stride, uint8_t* data) {
  Unfilter(width, height, stride, data, Predictor::kGradient);
}
void WebPFilterHorizontal(const uint8_t* in, int width, int height, int stride, uint8_t* out) {
  Filter(in, width, height, stride, out, Predictor::kLeft);
}
void WebPFilterVertical(const uint8_t* in, int width, int height, int stride, uint8_t* out) {
  Filter(in, width, height, stride, out, Predictor::kAbove);
}
void WebPFilterGradient(const uint8_t* in, int width, int height, int stride, uint8_t* out) {
  Filter(in, width, height, stride, out, Predictor::kGradient);
}

const WebPUnfilterFunc WebPAlphaUnfilters[4] = {nullptr, WebPUnfilterHorizontal,
                                                WebPUnfilterVertical, WebPUnfilterGradient};
const WebPFilterFunc WebPAlphaFilters[4] = {nullptr, WebPFilterHorizontal, WebPFilterVertical,
                                            WebPFilterGradient};

int WebPEstimateAlphaFilter(const uint8_t* data, int width, int height, int stride) {
  bool bins[4][16] = {};
  // Compared as j + 1 < height (and i + 1 < width): height - 1 overflowed
  // for the smallest int, which the callers' guarantee rules out but the
  // type allows.
  for (int j = 2; j + 1 < height; j += 2) {
    const uint8_t* const p = data + static_cast<ptrdiff_t>(j) * stride;
    int mean = p[0];
    for (int i = 2; i + 1 < width; i += 2) {
      const int value = p[i];
      const int left = p[i - 1];
      // "Above" is width bytes back: the estimator assumes stride == width.
      const int above = p[i - width];
      const int above_left = p[i - width - 1];
      bins[WEBP_FILTER_NONE][std::abs(value - mean) >> 4] = true;
      bins[WEBP_FILTER_HORIZONTAL][std::abs(value - left) >> 4] = true;
      bins[WEBP_FILTER_VERTICAL][std::abs(value - above) >> 4] = true;
      bins[WEBP_FILTER_GRADIENT]
          [std::abs(value - WebPGradientPredict(left, above, above_left)) >> 4] = true;
      mean = (3 * mean + value + 2) >> 2;
    }
  }
  int best_filter = WEBP_FILTER_NONE;
  int best_score = 0x7fffffff;
  for (int filter = WEBP_FILTER_NONE; filter <= WEBP_FILTER_GRADIENT; ++filter) {
    int score = 0;
    for (int i = 0; i < 16; ++i) {
      if (bins[filter][i]) score += i;
    }
    if (score < best_score) {
      best_score = score;
      best_filter = filter;
    }
  }
  return best_filter;
}
