// CartoonEffect ("cartoon"): the frame shrunk to about 320 × 180, flattened
// by two bilateral passes, kept as the smoothed copy, turned into an inverted
// edge mask and multiplied into the smoothed copy: flat colours with black
// outlines, handed on at the reduced size. Also the small kernels of that
// chain: CopyToKernel (the frame copied into an image), ImageOperationKernel
// (a two-image pixel routine of the frame and an image into the frame) and
// MultiplyKernel. Images the kernels point at belong to the effect that
// built them and outlive them; kernels run under the effect's video lock.
#ifndef EFFECTS_FILTERS_CARTOONEFFECT_H_
#define EFFECTS_FILTERS_CARTOONEFFECT_H_

#include <cstdint>
#include <string>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"

namespace effects {

class BilateralKernel;
class ResizeKernel;
class WhiteBlackKernel;

// The target becomes a copy of the frame (size,
// pixels, alpha state); the frame is unchanged. No target, nothing.
class CopyToKernel : public VideoKernel {
 public:
  explicit CopyToKernel(EffectImage* target) : VideoKernel("copyto"), target_(target) {}
  void ProcessVideo(uint32_t, EffectImage* image) override {
    if (target_ != nullptr) target_->CopyFrom(image);
  }
  EffectImage* target_;
};

// A routine of the pixel layer's two-image shape: first source, second
// source, destination, each with its stride, then width and height.
using ImageOperation = int (*)(const uint8_t* src0, int stride0, const uint8_t* src1, int stride1,
                               uint8_t* dst, int dst_stride, int width, int height);

// frame = operation(frame, second image). A missing image, or one whose size
// differs from the frame's, skips the frame silently.
class ImageOperationKernel : public EffectKernel {
 public:
  ImageOperationKernel(const std::string& id, EffectImage* second, ImageOperation operation)
      : id_(id), second_(second), operation_(operation) {}
  std::string GetId() const override { return id_; }
  bool HandlesVideo() const override { return true; }
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

 private:
  std::string id_;
  EffectImage* second_;
  ImageOperation operation_;
};

// Each byte of the frame becomes (a × 257 × b) >> 16 with the matching byte
// of the second image, alpha included.
class MultiplyKernel : public ImageOperationKernel {
 public:
  explicit MultiplyKernel(EffectImage* second);
};

// Properties: "width" and "height" of the reduced frame (16..2048),
// "window_size" (1..80), "similarity_range" (1..255) and "iterations"
// (0..10) of the smoothing, "white" and "black" levels of the edge mask
// (0..2). Release status "dev".
class CartoonEffect : public Effect {
 public:
  CartoonEffect();
  ~CartoonEffect() override;
  void HandleProperties(const Json::Value& properties) override;
  int ReleaseStatus() const override { return 1; }

 private:
  ResizeKernel* resize_;          // the kernels are owned by the kernel list
  BilateralKernel* bilateral_;
  WhiteBlackKernel* white_black_;
  EffectImage smoothed_;  // the frame after smoothing; three kernels point at it
};

void RegisterCartoonEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_CARTOONEFFECT_H_
