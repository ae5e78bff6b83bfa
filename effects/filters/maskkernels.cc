// The kernels that shape a background mask's alpha channel.
#include <cmath>

#include "effects/filters/alphamapkernel.h"
#include "effects/filters/equalizealphakernel.h"

namespace effects {

// Equalises the alpha histogram, smoothed over frames so that the curve does not jump. frame_
// serves twice: first as this frame's histogram, then as the lookup table from old to new alpha.
void EqualizeAlphaKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (image == nullptr || image->data() == nullptr) return;
  const size_t n = static_cast<size_t>(image->width()) * static_cast<size_t>(image->height());
  if (n == 0) return;
  uint8_t* pixels = image->data();
  frame_.fill(0);
  for (size_t i = 0; i < n; ++i) ++frame_[pixels[4 * i + 3]];
  int64_t total = 0;
  for (int i = 0; i < 256; ++i) {
    // Each bin takes 15% of the new count and 85% of its history, rounded: from 0, a count of 100
    // gives 15, then 28. The total is summed from these bins because it need not equal n.
    smoothed_[i] = static_cast<int32_t>(0.15f * static_cast<float>(frame_[i]) +
                                        0.85f * static_cast<float>(smoothed_[i]) + 0.5f);
    total += smoothed_[i];
  }
  // c becomes the running count through the first bin that passes 2% of the total; alphas up to
  // that bin map to 0.
  const int64_t floor = static_cast<int64_t>(0.02 * static_cast<double>(total));
  int64_t c = 0;
  for (int i = 0; i < 256; ++i) {
    c += smoothed_[i];
    if (c > floor) break;
  }
  // Nothing lies above the cut, as when one bin holds everything: alpha stays as it is and the
  // division by zero is avoided.
  if (c >= total) return;
  const float k = 255.0f / static_cast<float>(total - c);
  int64_t s = 0;
  for (int i = 0; i < 256; ++i) {
    s += smoothed_[i];
    // With total 1000 and c 100, a bin reached at s = 460 gives v = 102, and squaring darkens it
    // to 40.
    const int v = static_cast<int>(static_cast<float>(s - c) * k + 0.5f);
    if (v < 0) {
      frame_[i] = 0;
    } else if (v > 255) {
      frame_[i] = 255;
    } else {
      const float x = static_cast<float>(v) * 0.003921569f;
      frame_[i] = static_cast<int32_t>((x * x) * 255.0f);
    }
  }
  for (size_t i = 0; i < n; ++i) pixels[4 * i + 3] = static_cast<uint8_t>(frame_[pixels[4 * i + 3]]);
}

// Tabulates a steep curve whose weights sum to 1, so x = 1 reaches 255. With scale 1/255, alpha
// 128 maps to about 3.
std::vector<uint8_t> BuildAlphaMap(float scale) {
  std::vector<uint8_t> map(256);
  if (std::isinf(scale)) {
    // 0 x infinity has no value: the limit is a step at 0.
    for (int i = 1; i < 256; ++i) map[i] = 255;
    return map;
  }
  for (int i = 0; i < 256; ++i) {
    const float x = static_cast<float>(i) * scale;
    const float x3 = (x * x) * x;
    const float x6 = x3 * x3;
    const float x9 = x3 * x6;
    const float v = ((0.2f * x6 + 0.75f * x9) + 0.05f * x3) * 256.0f;
    // A NaN scale gives NaN values: they count as below the lowest step
    // (converted, they were undefined).
    map[i] = v > 254.5f ? 255 : !(v >= 0.5f) ? 0 : static_cast<uint8_t>(static_cast<int>(v + 0.5f));
  }
  return map;
}

void AlphaMapKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  // A table of any other size could be indexed past its end, so the frame is left unchanged.
  if (image == nullptr || image->data() == nullptr || map_.size() != 256) return;
  const size_t n = static_cast<size_t>(image->width()) * static_cast<size_t>(image->height());
  uint8_t* pixels = image->data();
  for (size_t i = 0; i < n; ++i) pixels[4 * i + 3] = map_[pixels[4 * i + 3]];
}

}  // namespace effects
