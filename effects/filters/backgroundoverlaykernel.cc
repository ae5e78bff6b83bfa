/*
 * Resolves each layer's key to an image pointer, lays the foreground over the background into the
 * frame, and only then releases the resources. The frame itself stands in for a layer that has no
 * usable image. A picture of another size goes through a cached scaled copy, one per layer, which
 * is checked against its source on every frame. The effect's property handler merely changes the
 * keys, so a new picture is picked up at the next frame.
 */
#include "effects/filters/backgroundoverlaykernel.h"

#include "base/logging.h"
#include "effects/imageresource.h"
#include "effects/jsonaccess.h"
#include "effects/resourcemanager.h"

namespace effects {

EffectImage* BackgroundOverlayKernel::GetImage(const std::string& key, EffectImage* frame,
                                               ResourceLock* lock, ResizedCopy* copy) {
  if (key.empty() || resource_manager_ == nullptr) return frame;
  resource_manager_->GetResource(key, lock);
  Resource* resource = lock->resource();
  if (resource == nullptr) return frame;
  // This check is what makes the static_cast below valid.
  if (resource->GetType() != kResourceImage) {
    LOG(LS_VERBOSE) << "Image for key '" << key << "' removed or is not an image.";
    return frame;
  }
  auto* picture = static_cast<ImageResource*>(resource);
  EffectImage* source = picture->CurrentImage();
  if (source == nullptr) return frame;
  // Used as it is, the picture is written: the composite premultiplies it.
  if (source->width() == frame->width() && source->height() == frame->height()) {
    return picture->GetImage();
  }
  // Leaving here keeps the earlier scaled copy and its record untouched.
  if (!source->initialized()) return source;  // the composite reports it
  // The picture's version tells a picture rewritten in place (a copy effect
  // storing another stream's frames there) from the one copied: without it
  // the first frame's copy was shown for as long as the sizes stayed.
  const bool fresh = copy->resource == resource && copy->time_stamp == resource->time_stamp() &&
                     copy->version == picture->CurrentVersion() &&
                     copy->source == source && copy->source_width == source->width() &&
                     copy->source_height == source->height() &&
                     copy->image.width() == frame->width() &&
                     copy->image.height() == frame->height() && copy->image.initialized();
  if (!fresh) {
    // Scaling restarts from the picture's own pixels, never from the previous scaled copy, so
    // repeated size changes don't add up their losses. A 640 × 480 picture on 320 × 240 frames is
    // scaled once and then reused.
    copy->image.CopyFrom(source);
    copy->image.Resize(frame->width(), frame->height());
    // These pointers are only compared on later frames, never read through, because the lock that
    // keeps the resource is gone by then.
    copy->resource = resource;
    copy->time_stamp = resource->time_stamp();
    copy->version = picture->CurrentVersion();
    copy->source = source;
    copy->source_width = source->width();
    copy->source_height = source->height();
  }
  return &copy->image;
}

// A key that names neither layer takes the background's copy and displaces what it held, so the
// background is scaled again on its next use.
EffectImage* BackgroundOverlayKernel::GetImage(const std::string& key, EffectImage* frame,
                                               ResourceLock* lock) {
  // The foreground keeps its own copy unless it shares the background's key.
  ResizedCopy* copy = key == foreground_key_ && key != background_key_ ? &foreground_copy_
                                                                        : &background_copy_;
  return GetImage(key, frame, lock, copy);
}

void BackgroundOverlayKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (image == nullptr) return;
  // One lock per layer, since both images are in use at once during the composite.
  ResourceLock background_lock;
  ResourceLock foreground_lock;
  EffectImage* background = GetImage(background_key_, image, &background_lock);
  // With equal keys the resource is looked up and locked once, and both layers are the same image.
  EffectImage* foreground = foreground_key_ == background_key_
                                ? background
                                : GetImage(foreground_key_, image, &foreground_lock);
  // When both layers are the frame there is nothing to lay. When just one is, the frame is both an
  // input and the destination.
  if (background != image || foreground != image) {
    EffectImage::CompositeAOverB(foreground, background, image);
  }
  // The composite works on the layers' pixels, so neither lock may be released before it.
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
  // An absent property leaves its key as it was, so one layer can be changed without naming the
  // other.
  if (GetValueFromJsonObject(properties, "foreground_resource", &descriptor)) {
    LoadResource(descriptor, &kernel_->foreground_key_);
  }
}

void RegisterBackgroundOverlayEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("overlay_background",
                          new DefaultEffectCreator<BackgroundOverlayEffect>());
}

}  // namespace effects
