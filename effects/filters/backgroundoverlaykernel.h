// BackgroundOverlayKernel lays a foreground over a background into every
// frame; each layer is an image resource named by key or, without a key (or
// when the key finds no image), the frame itself. A resource image of another
// size than the frame is used through a resized copy that the kernel keeps,
// so the stored image is never resampled (two streams of different sizes
// would otherwise scale it back and forth every frame). The resource stays
// locked while its image is in use. "overlay_background" is the effect made
// of this one kernel.
#ifndef EFFECTS_FILTERS_BACKGROUNDOVERLAYKERNEL_H_
#define EFFECTS_FILTERS_BACKGROUNDOVERLAYKERNEL_H_

#include <cstdint>
#include <string>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/filters/singlekerneleffect.h"
#include "effects/resource.h"

namespace effects {

class BackgroundOverlayKernel : public VideoKernel {
 public:
  BackgroundOverlayKernel() : VideoKernel("backgroundoverlay") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  // The image for the layer named by `key`: the frame when the key is empty
  // or finds no image, otherwise the resource's image at the frame's size
  // (its own, or the copy kept for that layer). `lock` holds the resource
  // while the image is used.
  EffectImage* GetImage(const std::string& key, EffectImage* frame, ResourceLock* lock);

  std::string background_key_;
  std::string foreground_key_;

  // A resource image scaled to one frame size, remade only when the
  // resource, its current picture (or that picture's version) or either size
  // changes. The resource's own
  // image keeps its size: it may be shared by other effects, and resizing it
  // in place would lose detail at every change of the frame size.
  struct ResizedCopy {
    const Resource* resource = nullptr;
    uint32_t time_stamp = 0;
    uint64_t version = 0;
    const EffectImage* source = nullptr;
    int32_t source_width = 0;
    int32_t source_height = 0;
    EffectImage image;
  };

 private:
  // GetImage with the copy to rescale when the resource's image has another size.
  EffectImage* GetImage(const std::string& key, EffectImage* frame, ResourceLock* lock,
                        ResizedCopy* copy);

  ResizedCopy background_copy_;
  ResizedCopy foreground_copy_;
};

// Loads "resource", or else "background_resource", of the properties as the
// background layer's resource; nothing when neither is present.
void LoadBackgroundResource(Effect* effect, const Json::Value& properties, std::string* key);

class BackgroundOverlayEffect : public SingleKernelEffect<BackgroundOverlayKernel> {
 public:
  BackgroundOverlayEffect() : SingleKernelEffect(new BackgroundOverlayKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

void RegisterBackgroundOverlayEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_BACKGROUNDOVERLAYKERNEL_H_
