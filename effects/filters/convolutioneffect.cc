#include "effects/filters/convolutioneffect.h"

#include <algorithm>

#include "base/logging.h"
#include "effects/filters/blurkernel.h"
#include "effects/filters/propertyclamps.h"
#include "effects/jsonaccess.h"

namespace effects {

void ConvolutionKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (kernel_width_ == 0 || kernel_height_ == 0) return;
  if (static_cast<uint64_t>(int64_t{kernel_width_} * kernel_height_) < matrix_.size()) return;
  EffectImage::Point top_left, bottom_right;
  FractionRectangle(left_, top_, width_, height_, image->width(), image->height(), &top_left,
                    &bottom_right);
  // The size as configured: a size scaled with the frame would never match
  // the matrix the properties accepted.
  image->Convolve(matrix_, kernel_width_, kernel_height_, &top_left, &bottom_right, divisor_,
                  bias_);
}

namespace {

// A side of 1 or less becomes 1; an even one is raised with the warning.
// Sides are held at kMaxKernelSide: the page may send a matrix of any size,
// and a side in the thousands would cost that many taps squared for every
// pixel of every frame, stalling the video thread for minutes a frame.
bool ReadSide(const Json::Value& properties, const char* key, const char* warning, int32_t* side) {
  int32_t v = 0;
  if (!GetIntFromJsonObject(properties, key, &v)) return false;
  if (v <= 1) {
    v = 1;
  } else if (v % 2 == 0) {
    LOG(LS_WARNING) << warning;
    ++v;
  }
  *side = std::min(v, ConvolutionKernel::kMaxKernelSide);
  return true;
}

}  // namespace

void ConvolutionEffect::HandleProperties(const Json::Value& properties) {
  ConvolutionKernel* k = kernel_;
  (void)ReadSide(properties, "kernel_width",
                 "Kernel width should be odd. Round up to closest odd number.", &k->kernel_width_);
  (void)ReadSide(properties, "kernel_height",
                 "Kernel height should be odd. Round up to closest odd number.",
                 &k->kernel_height_);
  double v = 0;
  if (GetDoubleFromJsonObject(properties, "divisor", &v)) k->divisor_ = static_cast<float>(v);
  if (GetDoubleFromJsonObject(properties, "bias", &v)) k->bias_ = static_cast<float>(v);
  float point[2];
  if (ReadPoint(properties, "top_left", point)) {
    k->left_ = point[0];
    k->top_ = point[1];
  }
  if (GetDoubleFromJsonObject(properties, "width", &v)) k->width_ = FloatAtLeast(v, 0.0f);
  if (GetDoubleFromJsonObject(properties, "height", &v)) k->height_ = FloatAtLeast(v, 0.0f);

  Json::Value kernel;
  if (!GetValueFromJsonObject(properties, "kernel", &kernel)) return;
  if (!kernel.isArray()) {
    LOG(LS_WARNING) << "Incorrect format of kernel field; expected json array.";
    return;
  }
  const int64_t expected = int64_t{k->kernel_width_} * k->kernel_height_;
  if (static_cast<int64_t>(kernel.size()) != expected) {
    LOG(LS_WARNING) << "Not enough elements for convolution kernel. Expected number: " << expected
                    << " Actual number: " << kernel.size();
    return;
  }
  std::vector<float> matrix;
  matrix.reserve(kernel.size());
  for (Json::ArrayIndex i = 0; i < kernel.size(); ++i) {
    if (!kernel[i].isNumeric() || kernel[i].isBool()) {
      LOG(LS_WARNING) << "Incorrect type of kernel element; expect float.";
      return;
    }
    matrix.push_back(static_cast<float>(kernel[i].asDouble()));
  }
  k->matrix_ = std::move(matrix);
}

void RegisterConvolutionEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("convolution", new DefaultEffectCreator<ConvolutionEffect>());
}

}  // namespace effects
