// Video kernels of the filter catalogue that the built-in effects drive:
// vignetting, colour temperature, colour matrix, quantize and resize. Their
// fields are written by the owning effect's property handler under the
// effect's locks and read by ProcessVideo on the worker under the video
// lock, so the kernels need no locks of their own.
#ifndef EFFECTS_FILTERS_FILTERKERNELS_H_
#define EFFECTS_FILTERS_FILTERKERNELS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "effects/effect.h"
#include "effects/effectimage.h"

namespace effects {

class VignettingKernel : public VideoKernel {
 public:
  VignettingKernel() : VideoKernel("vignetting") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  bool mask_valid_ = false;
  float size_ = 0.5f;
  bool alpha_only_ = false;
  uint8_t color_[4] = {0, 0, 0, 255};  // B, G, R, A
  float focus_[2] = {0.5f, 0.5f};
  EffectImage mask_;
};

// Edge-preserving smoothing: a half-size copy of the frame is box-blurred and
// drawn back over the frame at double size with an alpha that falls from 255
// (weak edges: the blur covers) to 0 (strong edges: the frame shows through)
// between the two edge thresholds.
class SurfaceBlurKernel : public VideoKernel {
 public:
  SurfaceBlurKernel() : VideoKernel("surfaceblur") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  // Alpha of the working image from the edge plane and the thresholds.
  void SetAlphaFromEdges();

  EffectImage working_;
  std::vector<uint8_t> edges_;
  std::vector<uint8_t> reduced_;
  int32_t window_size_ = 9;
  int32_t edge_min_ = 10;
  int32_t edge_max_ = 80;
};

class CommonEffectFactory;
// Adds "surface_blur" to the factory's catalogue.
void RegisterSurfaceBlurEffect(CommonEffectFactory* factory);

class ColorTempKernel : public VideoKernel {
 public:
  ColorTempKernel() : VideoKernel("colortemp") {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->ColorTemp(scale_); }
  float scale_ = 0.3f;
};

class ColorMatrixKernel : public VideoKernel {
 public:
  ColorMatrixKernel()
      : VideoKernel("colormatrix"), matrix_({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}) {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->ApplyColorMatrix(matrix_); }
  std::vector<float> matrix_;
};

class QuantizeKernel : public VideoKernel {
 public:
  QuantizeKernel() : VideoKernel("quantize") {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  int32_t interval_size_ = 64;
};

class ResizeKernel : public VideoKernel {
 public:
  ResizeKernel(int32_t width, int32_t height, bool preserve_aspect_ratio)
      : VideoKernel("resize"),
        width_(width),
        height_(height),
        preserve_aspect_ratio_(preserve_aspect_ratio) {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  int32_t width_;
  int32_t height_;
  bool preserve_aspect_ratio_;
};

// Scales the frame into an image owned by the effect that built the kernel;
// the frame is unchanged. The target must outlive the kernel.
class ResizeToKernel : public VideoKernel {
 public:
  explicit ResizeToKernel(EffectImage* target) : VideoKernel("resizeto"), target_(target) {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->ResizeTo(target_); }
  EffectImage* target_;
};

// Puts the frame's alpha, scaled, into the alpha bytes of an image owned by
// the effect that built the kernel; the target's colours stay.
class ResizeAlphaToKernel : public VideoKernel {
 public:
  explicit ResizeAlphaToKernel(EffectImage* target)
      : VideoKernel("resizealphato"), target_(target) {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->ResizeAlphaTo(target_); }
  EffectImage* target_;
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_FILTERKERNELS_H_
