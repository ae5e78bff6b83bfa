#include "effects/filters/backgroundoverlaykernel.h"

#include "base/logging.h"
#include "effects/imageresource.h"
#include "effects/jsonaccess.h"
#include "effects/resourcemanager.h"

namespace effects {

EffectImage* BackgroundOverlayKernel::GetImage(const std::string& key, EffectImage* frame,
                                               ResourceLock* lock) {
  if (key.empty() || resource_manager_ == nullptr) return frame;
  resource_manager_->GetResource(key, lock);
  Resource* resource = lock->resource();
  if (resource == nullptr) return frame;
  if (resource->GetType() != kResourceImage) {
    LOG(LS_VERBOSE) << "Image for key '" << key << "' removed or is not an image.";
    return frame;
  }
  EffectImage* image = static_cast<ImageResource*>(resource)->GetImage();
  image->Resize(frame->width(), frame->height());
  return image;
}

void BackgroundOverlayKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (image == nullptr) return;
  ResourceLock background_lock;
  ResourceLock foreground_lock;
  EffectImage* background = GetImage(background_key_, image, &background_lock);
  EffectImage* foreground = foreground_key_ == background_key_
                                ? background
                                : GetImage(foreground_key_, image, &foreground_lock);
  if (background != image || foreground != image) {
    EffectImage::CompositeAOverB(foreground, background, image);
  }
  foreground_lock.Release();
  background_lock.Release();
}

void LoadBackgroundResource(Effect* effect, const Json::Value& properties, std::string* key) {
  Json::Value descriptor;
  if (GetValueFromJsonObject(properties, "resource", &descriptor) ||
      GetValueFromJsonObject(properties, "background_resource", &descriptor)) {
    effect->LoadResource(descriptor, key);
  }
}

void BackgroundOverlayEffect::HandleProperties(const Json::Value& properties) {
  LoadBackgroundResource(this, properties, &kernel_->background_key_);
  Json::Value descriptor;
  if (GetValueFromJsonObject(properties, "foreground_resource", &descriptor)) {
    LoadResource(descriptor, &kernel_->foreground_key_);
  }
}

void RegisterBackgroundOverlayEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("overlay_background",
                          new DefaultEffectCreator<BackgroundOverlayEffect>());
}

}  // namespace effects
