#include "effects/filters/lowbandwidthsobeleffect.h"

#include <sstream>
#include <string>

#include "base/logging.h"
#include "effects/filters/blurkernel.h"
#include "effects/filters/filterkernels.h"
#include "effects/filters/imagekernels.h"
#include "effects/filters/propertyclamps.h"
#include "effects/jsonaccess.h"

namespace effects {

void BitmaskKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (mask_ == 0xFFFFFFFFu || !image->initialized()) return;
  // Byte by byte with the mask's bytes in pixel order: the loop vectorises
  // and needs no word access to the byte buffer.
  const uint8_t m[4] = {static_cast<uint8_t>(mask_), static_cast<uint8_t>(mask_ >> 8),
                        static_cast<uint8_t>(mask_ >> 16), static_cast<uint8_t>(mask_ >> 24)};
  uint8_t* p = image->data();
  const size_t n = static_cast<size_t>(image->width()) * image->height() * 4;
  for (size_t i = 0; i < n; ++i) p[i] &= m[i & 3];
}

LowBandwidthSobelEffect::LowBandwidthSobelEffect()
    : resize_(new ResizeKernel(160, 90, true)),
      blur_(new BlurKernel(11)),
      temporal_blur_(new TemporalBlurKernel()),
      bitmask_(new BitmaskKernel(0xFFC0C0C0u)),
      negative_(new NegativeKernel()) {
  AddKernel(resize_);
  AddKernel(blur_);
  AddKernel(new SobelKernel());
  AddKernel(temporal_blur_);
  AddKernel(bitmask_);
  AddKernel(negative_);
  temporal_blur_->learning_rate_ = 0.85f;
  negative_->enabled_ = true;
}

namespace {

// Eight characters read as a hexadecimal number the way stream extraction
// reads one (leading space and 0x allowed, stopping at the first other
// character); false when no number can be read.
bool ParseMask(const std::string& text, uint32_t* mask) {
  std::istringstream in(text);
  uint32_t value = 0;
  if (!(in >> std::hex >> value)) return false;
  *mask = value;
  return true;
}

}  // namespace

void LowBandwidthSobelEffect::HandleProperties(const Json::Value& properties) {
  int32_t v = 0;
  // Taken as they come: the resize step empties the frame for a size of 0
  // or less, and the image refuses a picture beyond its pixel limit.
  if (GetIntFromJsonObject(properties, "width", &v)) resize_->width_ = v;
  if (GetIntFromJsonObject(properties, "height", &v)) resize_->height_ = v;
  if (GetIntFromJsonObject(properties, "window_size", &v)) {
    if (v <= 1) {
      v = 1;
    } else if (v % 2 == 0) {
      LOG(LS_WARNING) << "Window size should be odd. Round up to closest odd number.";
      ++v;
    }
    blur_->SetWindowSize(v);
  }
  double d = 0;
  if (GetDoubleFromJsonObject(properties, "learning_rate", &d)) {
    temporal_blur_->learning_rate_ = FloatClamp(d, 0.0f, 1.0f);
  }
  std::string text;
  if (GetStringFromJsonObject(properties, "bitmask", &text)) {
    uint32_t mask = 0;
    if (text.size() != 8) {
      LOG(LS_WARNING) << "Invalid size for bitmask: " << text;
    } else if (!ParseMask(text, &mask)) {
      LOG(LS_WARNING) << "Invalid bitmask: " << text;
    } else {
      bitmask_->mask_ = mask;
    }
  }
  bool b = false;
  if (GetBoolFromJsonObject(properties, "negative", &b)) negative_->enabled_ = b;
}

void RegisterLowBandwidthSobelEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("low_bandwidth_sobel",
                          new DefaultEffectCreator<LowBandwidthSobelEffect>());
}

}  // namespace effects
