#include "effects/filters/cartooneffect.h"

#include "effects/filters/bilateralkernel.h"
#include "effects/filters/filterkernels.h"
#include "effects/filters/imagekernels.h"
#include "effects/filters/propertyclamps.h"
#include "effects/filters/swapkernel.h"
#include "effects/jsonaccess.h"
#include "yuv/argb_functions.h"

namespace effects {

void ImageOperationKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (image == nullptr || second_ == nullptr || operation_ == nullptr) return;
  const int w = image->width(), h = image->height();
  if (w != second_->width() || h != second_->height()) return;
  (void)operation_(image->data(), w * 4, second_->data(), w * 4, image->data(), w * 4, w, h);
}

MultiplyKernel::MultiplyKernel(EffectImage* second)
    : ImageOperationKernel(std::string(kKernelIdPrefix) + "multiply", second,
                           &yuv::ARGBMultiplyImages) {}

CartoonEffect::CartoonEffect()
    : resize_(new ResizeKernel(320, 180, true)),
      bilateral_(new BilateralKernel(25, 20)),
      white_black_(new WhiteBlackKernel()) {
  AddKernel(resize_);
  bilateral_->iterations_ = 2;
  AddKernel(bilateral_);
  AddKernel(new CopyToKernel(&smoothed_));
  AddKernel(new SwapKernel(&smoothed_));
  AddKernel(new SobelKernel());
  // Inverted levels: strong edges become black lines, the rest white.
  white_black_->white_ = 0.8f;
  white_black_->black_ = 0.9f;
  AddKernel(white_black_);
  AddKernel(new MultiplyKernel(&smoothed_));
}

// The kernels point at the smoothed copy, so they go first.
CartoonEffect::~CartoonEffect() { DeleteKernels(); }

void CartoonEffect::HandleProperties(const Json::Value& properties) {
  int32_t v = 0;
  if (GetIntFromJsonObject(properties, "width", &v)) resize_->width_ = IntClamp(v, 16, 2048);
  if (GetIntFromJsonObject(properties, "height", &v)) resize_->height_ = IntClamp(v, 16, 2048);
  if (GetIntFromJsonObject(properties, "window_size", &v)) {
    bilateral_->window_size_ = IntClamp(v, 1, 80);
  }
  if (GetIntFromJsonObject(properties, "similarity_range", &v)) {
    bilateral_->table_.SetSimilarityRange(IntClamp(v, 1, 255));
  }
  if (GetIntFromJsonObject(properties, "iterations", &v)) {
    bilateral_->iterations_ = IntClamp(v, 0, 10);
  }
  double d = 0;
  if (GetDoubleFromJsonObject(properties, "white", &d)) {
    white_black_->white_ = FloatClamp(d, 0.0f, 2.0f);
  }
  if (GetDoubleFromJsonObject(properties, "black", &d)) {
    white_black_->black_ = FloatClamp(d, 0.0f, 2.0f);
  }
}

void RegisterCartoonEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("cartoon", new DefaultEffectCreator<CartoonEffect>());
}

}  // namespace effects
