#include "effects/filters/blurkernel.h"

#include <algorithm>
#include <limits>

#include "base/logging.h"
#include "effects/filters/propertyclamps.h"
#include "effects/jsonaccess.h"
#include "effects/truncate.h"

namespace effects {

void FractionRectangle(float left, float top, float width, float height, int w, int h,
                       EffectImage::Point* top_left, EffectImage::Point* bottom_right) {
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const int64_t x0 = TruncateToInt(left * fw + 0.5f);
  const int64_t y0 = TruncateToInt(top * fh + 0.5f);
  const int64_t rw = TruncateToInt(width * fw + 0.5f);
  const int64_t rh = TruncateToInt(height * fh + 0.5f);
  auto to_int = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  *top_left = {to_int(x0), to_int(y0)};
  *bottom_right = {to_int(x0 + rw - 1), to_int(y0 + rh - 1)};
}

void BlurKernel::SetWindowSize(int32_t size) {
  // The warning keeps the source tag and line that logs have always shown
  // for it, whatever line of this file it is written on.
  if (MakeWindowOdd(&size)) {
    LOG_AT("effects/blurkernel", 30, ::base::LS_WARNING) << "Window size should be odd.";
  }
  window_size_ = size;
}

void BlurKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  const int w = image->width(), h = image->height();
  // The window follows the frame width; the product is formed in 64 bits and
  // the conversion saturates, so any stored window gives a defined size.
  const float scaled = static_cast<float>(int64_t{window_size_} * w) * 0.0015625f;
  int p = TruncateToInt(scaled);
  if (p % 2 == 0) ++p;
  EffectImage::Point top_left, bottom_right;
  FractionRectangle(left_, top_, width_, height_, w, h, &top_left, &bottom_right);
  image->Blur(p, &top_left, &bottom_right);
}

void BlurEffect::HandleProperties(const Json::Value& properties) {
  int32_t window = 0;
  if (GetIntFromJsonObject(properties, "window_size", &window)) kernel_->SetWindowSize(window);
  float point[2];
  if (ReadPoint(properties, "top_left", point)) {
    kernel_->left_ = point[0];
    kernel_->top_ = point[1];
  }
  double v = 0;
  if (GetDoubleFromJsonObject(properties, "left", &v)) kernel_->left_ = static_cast<float>(v);
  if (GetDoubleFromJsonObject(properties, "top", &v)) kernel_->top_ = static_cast<float>(v);
  if (GetDoubleFromJsonObject(properties, "width", &v)) kernel_->width_ = FloatAtLeast(v, 0.0f);
  if (GetDoubleFromJsonObject(properties, "height", &v)) kernel_->height_ = FloatAtLeast(v, 0.0f);
}

Json::Value BlurEffect::Params() const {
  // The step is the single-precision 0.01 widened, as the page has always read it.
  const double step = static_cast<double>(0.01f);
  Json::Value params(Json::objectValue);
  params["window_size"] = ParamRange(15, 1, 101, 2);
  params["width"] = ParamRange(1.0, 0.0, 1.0, step);
  params["height"] = ParamRange(1.0, 0.0, 1.0, step);
  params["left"] = ParamRange(0.0, 0.0, 1.0, step);
  params["top"] = ParamRange(0.0, 0.0, 1.0, step);
  return params;
}

std::string BlurEffect::Description() const {
  return "Blurs the specified region of incoming video frame as defined by top, left, width and "
         "height, all represented with respect to video frame of width 640. Window_size is used "
         "to control the amount of blur. For each pixel (x, y), it is blurred by taking the "
         "average color of pixels within the window (x - window_size / 2, y - window_size / 2) "
         "to (x + window_size / 2, y + window_size / 2).";
}

void RegisterBlurEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("blur", new DefaultEffectCreator<BlurEffect>());
}

}  // namespace effects
