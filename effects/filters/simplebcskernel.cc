#include "effects/filters/simplebcskernel.h"

#include <algorithm>
#include <cmath>

#include "effects/jsonaccess.h"
#include "yuv/argb_functions.h"

namespace effects {
namespace {

// The S-curve of the contrast, in double precision: 0 at 0, towards ±1.7.
double Sigmoid(double t) {
  const double sign = t >= 0.0 ? 2.0400002002716064 : -2.0400002002716064;
  return sign * (0.8333333134651184 + 1.0 / (-1.2000000476837158 - std::fabs(t)));
}

// Brightness bends the curve towards 1 - (1 - y)^3 (b > 0) or, after a slight
// darkening, 1 - (1 - y)^(1/3) (b < 0); contrast blends towards an S-curve
// around 0.5 whose steepness is e^(3c). Single precision throughout, except
// the sigmoid.
float ApplyBrightnessContrast(float y, float b, float c) {
  float p = 3.0f;
  if (b < 0.0f) {
    y = y * (1.0f + 0.1f * b);
    p = 0.33333334f;
  }
  const float y2 = y + std::fabs(2.0f * b) * ((1.0f - std::pow(1.0f - y, p)) - y);
  const float e = std::exp(3.0f * c);
  const float n = static_cast<float>(Sigmoid(static_cast<double>((y2 - 0.5f) * e)));
  const float d = static_cast<float>(Sigmoid(static_cast<double>(0.5f * std::max(e, 1.0f))));
  return y2 + std::min(std::fabs(c), 1.0f) * ((n * 0.5f) / d + (0.5f - y2));
}

}  // namespace

SimpleBcsKernel::SimpleBcsKernel()
    : VideoKernel("simplebcs"), table_(new uint8_t[kTableSize]) {}

void SimpleBcsKernel::Set(float* setting, float value) {
  if (value == *setting) return;
  *setting = std::isnan(value) ? -1.0f : std::clamp(value, -1.0f, 1.0f);
  table_stale_ = true;
}

void SimpleBcsKernel::BuildTable() {
  const float bv = brightness_, cv = contrast_, sv = saturation_;
  // The sum is formed in double and rounded once, as the curve was tuned.
  const float b = 0.5f * static_cast<float>(static_cast<double>(std::fabs(bv) * (0.75f * bv)) +
                                            static_cast<double>(0.25f * bv));
  const float c = cv >= 0.0f ? 0.8f * cv : (-cv) * -0.5f;
  const float k = -0.2f * c;
  const float s = sv >= 0.0f ? sv * (1.0f - k) + k : sv * (1.0f + k) + k;
  const float x = s <= 0.0f ? s : 0.5f * s;
  const float g = (std::exp(x) + -0.36787945f) * 1.5819768f;
  uint8_t* out = table_.get();
  for (int i = 0; i < 128; ++i) {
    const float m = static_cast<float>(i) * 0.007874016f;
    for (int j = 0; j < 256; ++j) {
      const float v = static_cast<float>(j) * 0.003921569f;
      float y = std::clamp((v - m) * g + m, 0.0f, 1.0f);
      y = ApplyBrightnessContrast(y, b, c);
      // The curve stays in 0..1 for settings in -1..1; the clamp keeps a
      // stray last bit from wrapping the byte. Settings written straight
      // into the fields (NaN, infinite or far out of range) can make the
      // curve NaN, whose conversion to a byte is undefined: it gives 0.
      const float t = std::trunc(255.0f * y);
      out[i * 256 + j] = std::isnan(t) ? 0 : static_cast<uint8_t>(std::clamp(t, 0.0f, 255.0f));
    }
  }
}

void SimpleBcsKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (table_stale_) {
    BuildTable();
    table_stale_ = false;
  }
  if (!image->initialized()) return;
  // The picture is one long row: rows are packed.
  const int n = image->width() * image->height();
  (void)yuv::ARGBLumaColorTable(image->data(), 0, image->data(), 0, table_.get(), n, 1);
}

void SimpleBcsEffect::HandleProperties(const Json::Value& properties) {
  double v = 0;
  if (GetDoubleFromJsonObject(properties, "brightness", &v)) {
    kernel_->SetBrightness(static_cast<float>(v));
  }
  if (GetDoubleFromJsonObject(properties, "contrast", &v)) {
    kernel_->SetContrast(static_cast<float>(v));
  }
  if (GetDoubleFromJsonObject(properties, "saturation", &v)) {
    kernel_->SetSaturation(static_cast<float>(v));
  }
}

Json::Value SimpleBcsEffect::Params() const {
  // Single-precision values widened, as the kernel holds them.
  auto range = [](float fallback) {
    Json::Value r(Json::objectValue);
    r["default"] = static_cast<double>(fallback);
    r["min"] = -1.0;
    r["max"] = 1.0;
    r["interval"] = static_cast<double>(0.01f);
    return r;
  };
  Json::Value params(Json::objectValue);
  params["brightness"] = range(0.3f);
  params["contrast"] = range(0.4f);
  params["saturation"] = range(0.1f);
  return params;
}

std::string SimpleBcsEffect::Description() const {
  return "Adjusts brightness, contrast and saturation. Values of zero leave the image unchanged.";
}

void RegisterSimpleBcsEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("simple_bcs", new DefaultEffectCreator<SimpleBcsEffect>());
}

}  // namespace effects
