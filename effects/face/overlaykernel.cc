/*
 * Looks up the picture by key under a ResourceLock, asks the placement for a transform from the
 * sizes of picture and frame, and composites into the caller's frame in place.
 */
#include "effects/face/overlaykernel.h"

#include "base/logging.h"
#include "effects/imageresource.h"
#include "effects/resourcemanager.h"

namespace effects {

void OverlayKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  // The animation stands still while `render_` is false, because this return skips AdvanceFrame
  // too.
  if (!render_ || image == nullptr) return;
  ResourceLock lock;
  if (resource_manager_ != nullptr) resource_manager_->GetResource(*resource_key_, &lock);
  Resource* resource = lock.resource();
  if (resource == nullptr) {
    if (warn_) LOG(LS_INFO) << "Manager does not have requested resource: " << *resource_key_;
    warn_ = false;
    return;
  }
  if (resource->GetType() != kResourceImage) {
    if (warn_) LOG(LS_ERROR) << "Resource is not an image: " << *resource_key_;
    warn_ = false;
    return;
  }
  // Both failures share this flag, so a missing resource replaced by a non-image one logs nothing
  // new.
  warn_ = true;
  auto* picture = static_cast<ImageResource*>(resource);
  const EffectImage* current = picture->CurrentImage();
  PlacementTransform transform;
  placement_->GetTransform(&transform, current->width(), current->height(), image->width(),
                           image->height());
  EffectImage::CompositeAOverB(picture->GetTranslucentImage(opacity_), image, &transform);
  picture->AdvanceFrame();
}

}  // namespace effects
