/*
 * Makes the model lazily, on the first frame and again whenever the frame size no longer matches,
 * then has it score each frame before it may learn from it.
 */
#include "effects/filters/backgroundmodelupdaterkernel.h"

#include "base/helpers.h"
#include "base/logging.h"

namespace effects {

BackgroundModel* BackgroundModelFactory::Create(const BackgroundModelSettings* settings,
                                                int32_t width, int32_t height) {
  auto* model = new BackgroundModel(settings, width, height);
  (void)model->Init(history_);
  return model;
}

BackgroundModelUpdaterKernel::BackgroundModelUpdaterKernel(uint8_t history,
                                                           double update_probability)
    : VideoKernel("backgroundmodelupdater"),
      factory_(new BackgroundModelFactory(history)),
      update_probability_(update_probability) {}

void BackgroundModelUpdaterKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (image == nullptr) return;
  if (model_ == nullptr || model_->width() != image->width() ||
      model_->height() != image->height()) {
    if (factory_ == nullptr) {
      LOG(LS_ERROR) << "Background model factory cannot be NULL.";
      return;
    }
    // The model keeps the address of settings_, so switching update or refine reaches it without a
    // rebuild.
    model_.reset(factory_->Create(&settings_, image->width(), image->height()));
    if (model_ == nullptr) {
      LOG(LS_ERROR) << "Error creating background model.";
      return;
    }
  }
  model_->ComputeAlpha(image);
  // With learning off the test stops at the flag and draws no random number. At a probability of
  // 0.15 about 15 frames in 100 are learned.
  if (settings_.update && base::CreateRandomFraction() < update_probability_) {
    model_->Update(image);
  }
}

}  // namespace effects
