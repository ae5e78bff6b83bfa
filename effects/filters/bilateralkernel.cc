#include "effects/filters/bilateralkernel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "effects/filters/propertyclamps.h"
#include "effects/jsonaccess.h"
#include "effects/truncate.h"

namespace effects {

BilateralWeightTable::BilateralWeightTable(int32_t range) {
  if (range != -1) SetSimilarityRange(range);
}

void BilateralWeightTable::SetSimilarityRange(int32_t range) {
  if (range == range_) return;
  range_ = range;
  const float sigma = static_cast<float>(range) * 0.16666667f;
  for (int c = 0; c < kBins; ++c) BuildEntry(c, sigma);
}

void BilateralWeightTable::BuildEntry(int centre, float sigma) {
  // Single precision, as the weights were tuned. A zero width makes every
  // weight NaN or 0; the saturating conversions then give an all-zero entry.
  const float inverse = 1.0f / sigma;
  float w[kBins];
  float sum = 0.0f;
  for (int j = 0; j < kBins; ++j) {
    const float d = static_cast<float>(j - centre) * inverse;
    w[j] = std::exp(-0.5f * (d * d));
    sum += w[j];
  }
  const int n = TruncateToInt(sum * 63.0f);
  const int k = n <= 1 ? 0 : std::bit_width(static_cast<unsigned>(n)) - 1;
  const float scale = static_cast<float>(1 << k) / sum;
  EffectImage::ChannelHistogram& entry = entries_[centre];
  std::memset(&entry, 0, sizeof(entry));
  for (int j = 0; j < kBins; ++j) {
    const uint32_t v = static_cast<uint32_t>(std::max(TruncateToInt(w[j] * scale + 0.5f), 0));
    entry.fine[j] = v;
    entry.coarse[j / 16] += v;
  }
}

int BilateralKernel::ScaledWindow(int width) const {
  // 64-bit: a large stored window times a wide frame overflows 32 bits.
  int64_t p = int64_t{width} * window_size_ / 640;
  if (p <= 1) return 1;
  if (p % 2 == 0) ++p;
  return static_cast<int>(std::min<int64_t>(p, 63));
}

void BilateralKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  const int p = ScaledWindow(image->width());
  if (p <= 1) return;
  for (int i = 0; i < iterations_; ++i) {
    if (separable_) {
      image->SeparableBilateral(p, table_.similarity_range());
    } else {
      image->HistogramBilateral(p, table_.entries());
    }
  }
}

void BilateralEffect::HandleProperties(const Json::Value& properties) {
  int32_t v = 0;
  bool b = false;
  if (GetIntFromJsonObject(properties, "window_size", &v)) kernel_->window_size_ = v > 0 ? v : 1;
  // The cartoon effect's limits: a range of 0 or less has no defined
  // separable weight, and an unbounded iteration count would hold the
  // worker (and the media processor's video lock) for good.
  if (GetIntFromJsonObject(properties, "similarity_range", &v)) {
    kernel_->table_.SetSimilarityRange(IntClamp(v, 1, 255));
  }
  if (GetIntFromJsonObject(properties, "iterations", &v)) kernel_->iterations_ = IntClamp(v, 0, 10);
  if (GetBoolFromJsonObject(properties, "separable", &b)) kernel_->separable_ = b;
}

void RegisterBilateralEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("bilateral", new DefaultEffectCreator<BilateralEffect>());
}

}  // namespace effects
