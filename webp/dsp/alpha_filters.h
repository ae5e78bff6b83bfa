// Prediction filters of alpha planes: the unfilters that restore a plane in
// place (horizontal, vertical, gradient), their forward twins and a filter
// estimator. No argument checks: callers pass width and height of at least 1
// and a stride of at least the width. Pure functions of their arguments.
#ifndef WEBP_DSP_ALPHA_FILTERS_H_
#define WEBP_DSP_ALPHA_FILTERS_H_

#include <cstdint>

enum {
  WEBP_FILTER_NONE = 0,
  WEBP_FILTER_HORIZONTAL = 1,
  WEBP_FILTER_VERTICAL = 2,
  WEBP_FILTER_GRADIENT = 3,
};

using WebPUnfilterFunc = void (*)(int width, int height, int stride, uint8_t* data);
using WebPFilterFunc = void (*)(const uint8_t* in, int width, int height, int stride,
                                uint8_t* out);

// left + above - above_left, clamped to 0..255.
int WebPGradientPredict(int left, int above, int above_left);

void WebPUnfilterHorizontal(int width, int height, int stride, uint8_t* data);
void WebPUnfilterVertical(int width, int height, int stride, uint8_t* data);
void WebPUnfilterGradient(int width, int height, int stride, uint8_t* data);
void WebPFilterHorizontal(const uint8_t* in, int width, int height, int stride, uint8_t* out);
void WebPFilterVertical(const uint8_t* in, int width, int height, int stride, uint8_t* out);
void WebPFilterGradient(const uint8_t* in, int width, int height, int stride, uint8_t* out);

// Indexed by filtering method; entry 0 is empty.
extern const WebPUnfilterFunc WebPAlphaUnfilters[4];
extern const WebPFilterFunc WebPAlphaFilters[4];

// The method (0..3) judged best for a plane whose stride equals its width.
int WebPEstimateAlphaFilter(const uint8_t* data, int width, int height, int stride);

#endif  // WEBP_DSP_ALPHA_FILTERS_H_
