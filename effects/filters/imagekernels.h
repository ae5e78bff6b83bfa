// The built-in image kernels and the single-kernel effects of the catalogue
// that drive them ("grain", "sepia", "crop", "vignetting", ...). Each effect
// owns exactly one kernel and writes its fields from the page's properties:
// absent or unconvertible keys change nothing, numbers are clamped silently,
// nothing is reported. Kernels run on the media processor's worker under
// their effect's video lock; properties arrive under both of its locks.
#ifndef EFFECTS_FILTERS_IMAGEKERNELS_H_
#define EFFECTS_FILTERS_IMAGEKERNELS_H_

#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/filters/filterkernels.h"
#include "effects/filters/singlekerneleffect.h"

namespace effects {

class GrainKernel : public VideoKernel {
 public:
  GrainKernel() : VideoKernel("grain") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Grain(&noise_state_, scale_); }
  float scale_ = 1.0f;
  uint32_t noise_state_ = 2385;
};

class GrayscaleKernel : public VideoKernel {
 public:
  GrayscaleKernel() : VideoKernel("grayscale") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Grayscale(); }
};

class SepiaKernel : public VideoKernel {
 public:
  SepiaKernel() : VideoKernel("sepia") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Sepia(); }
};

class WarmifyKernel : public VideoKernel {
 public:
  WarmifyKernel() : VideoKernel("warmify") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Warmify(); }
};

class CropKernel : public VideoKernel {
 public:
  CropKernel() : VideoKernel("crop") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  float left_ = 0.0f;
  float top_ = 0.0f;
  float width_ = 1.0f;
  float height_ = 1.0f;
};

class TemporalBlurKernel : public VideoKernel {
 public:
  TemporalBlurKernel() : VideoKernel("temporalblur") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  float learning_rate_ = 0.1f;
  EffectImage last_frame_;
  bool bilateral_ = false;
};

class NegativeKernel : public VideoKernel {
 public:
  NegativeKernel() : VideoKernel("negative") {}
  void ProcessVideo(uint32_t, EffectImage* image) override {
    if (enabled_) image->Negate();
  }
  bool enabled_ = true;
};

class FlipKernel : public VideoKernel {
 public:
  FlipKernel() : VideoKernel("flip") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Flip(horizontal_, vertical_); }
  bool horizontal_ = false;
  bool vertical_ = false;
};

class BacklightKernel : public VideoKernel {
 public:
  BacklightKernel() : VideoKernel("backlight") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Backlight(GetTable(level_)); }
  // Rebuilt only when the level differs from the one it was built for.
  const std::vector<int32_t>& GetTable(float level);
  float level_ = 0.5f;
  float cached_level_ = -100.0f;
  std::vector<int32_t> table_;
};

class SobelKernel : public VideoKernel {
 public:
  SobelKernel() : VideoKernel("sobel") {}
  void ProcessVideo(uint32_t, EffectImage* image) override {
    if (sobel_xy_) {
      image->SobelXY();
    } else {
      image->Sobel();
    }
  }
  bool sobel_xy_ = false;
};

class TintKernel : public VideoKernel {
 public:
  TintKernel() : VideoKernel("tint") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Tint(color_); }
  uint8_t color_[4] = {0, 0, 255, 255};  // B, G, R, A
};

class FisheyeKernel : public VideoKernel {
 public:
  FisheyeKernel() : VideoKernel("fisheye") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Fisheye(scale_); }
  float scale_ = 0.5f;
};

class DuotoneKernel : public VideoKernel {
 public:
  DuotoneKernel() : VideoKernel("duotone") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Duotone(color1_, color2_); }
  uint8_t color1_[4] = {255, 0, 0, 255};
  uint8_t color2_[4] = {0, 255, 255, 255};
};

class WhiteBlackKernel : public VideoKernel {
 public:
  WhiteBlackKernel() : VideoKernel("whiteblack") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->WhiteBlack(white_, black_); }
  float white_ = 0.5f;
  float black_ = 0.2f;
};

class NormalizeBgrKernel : public VideoKernel {
 public:
  NormalizeBgrKernel() : VideoKernel("normalizebgr") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
};

// Copies the frame into the image resource under resource_key (made when
// missing); the frame is unchanged.
class CopyKernel : public VideoKernel {
 public:
  CopyKernel() : VideoKernel("copy") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  std::string resource_key_;
};

// Exchanges the frame with the image resource under resource_key; a missing
// resource starts as a transparent black picture of the frame's size.
class SwapResourceKernel : public VideoKernel {
 public:
  SwapResourceKernel() : VideoKernel("swapresource") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  std::string resource_key_;
};

// An effect with one kernel that ignores every property.
class PlainKernelEffect : public Effect {
 public:
  PlainKernelEffect(EffectKernel* kernel, int32_t release_status)
      : release_status_(release_status) {
    AddKernel(kernel);
  }
  ~PlainKernelEffect() override { DeleteKernels(); }
  int ReleaseStatus() const override { return release_status_; }

 private:
  int32_t release_status_;
};

class GrainEffect : public SingleKernelEffect<GrainKernel> {
 public:
  GrainEffect() : SingleKernelEffect(new GrainKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class ResizeEffect : public SingleKernelEffect<ResizeKernel> {
 public:
  ResizeEffect() : SingleKernelEffect(new ResizeKernel(320, 180, true)) {}
  void HandleProperties(const Json::Value& properties) override;
};

class CropEffect : public SingleKernelEffect<CropKernel> {
 public:
  CropEffect() : SingleKernelEffect(new CropKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class QuantizeEffect : public SingleKernelEffect<QuantizeKernel> {
 public:
  QuantizeEffect() : SingleKernelEffect(new QuantizeKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class TemporalBlurEffect : public SingleKernelEffect<TemporalBlurKernel> {
 public:
  TemporalBlurEffect() : SingleKernelEffect(new TemporalBlurKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class VignettingEffect : public SingleKernelEffect<VignettingKernel> {
 public:
  VignettingEffect() : SingleKernelEffect(new VignettingKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class FlipEffect : public SingleKernelEffect<FlipKernel> {
 public:
  FlipEffect() : SingleKernelEffect(new FlipKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class BacklightEffect : public SingleKernelEffect<BacklightKernel> {
 public:
  BacklightEffect() : SingleKernelEffect(new BacklightKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class TintEffect : public SingleKernelEffect<TintKernel> {
 public:
  TintEffect() : SingleKernelEffect(new TintKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class FisheyeEffect : public SingleKernelEffect<FisheyeKernel> {
 public:
  FisheyeEffect() : SingleKernelEffect(new FisheyeKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class ColorTempEffect : public SingleKernelEffect<ColorTempKernel> {
 public:
  ColorTempEffect() : SingleKernelEffect(new ColorTempKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class DuotoneEffect : public SingleKernelEffect<DuotoneKernel> {
 public:
  DuotoneEffect() : SingleKernelEffect(new DuotoneKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class WhiteBlackEffect : public SingleKernelEffect<WhiteBlackKernel> {
 public:
  WhiteBlackEffect() : SingleKernelEffect(new WhiteBlackKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class CopyEffect : public SingleKernelEffect<CopyKernel> {
 public:
  CopyEffect() : SingleKernelEffect(new CopyKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

class SwapResourceEffect : public SingleKernelEffect<SwapResourceKernel> {
 public:
  SwapResourceEffect() : SingleKernelEffect(new SwapResourceKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
};

// The colour rule of the properties: "r", "g" and "b" all convertible or
// nothing changes; "a" optional; each clamped to 0..255. `colour` is B, G,
// R, A. Returns true when it changed any byte.
bool ReadColourProperty(const Json::Value& properties, const std::string& key, uint8_t* colour);

// Adds the creators of the effects above to the factory's catalogue.
void RegisterImageKernelEffects(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_IMAGEKERNELS_H_
