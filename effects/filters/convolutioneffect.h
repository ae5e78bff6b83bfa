// ConvolutionEffect ("convolution"): a page-supplied matrix (odd width and
// height, a flat array of numbers) applied with a divisor and a bias to one
// rectangle of every frame, given as fractions of the frame. ConvolutionKernel
// holds the settings the effect writes under its locks and runs on the
// worker under the video lock. A new effect convolves nothing until a size
// and a matching matrix arrive. Matrix sides are held at 31 at most: a matrix
// of a page's size would cost minutes a frame.
#ifndef EFFECTS_FILTERS_CONVOLUTIONEFFECT_H_
#define EFFECTS_FILTERS_CONVOLUTIONEFFECT_H_

#include <cstdint>
#include <vector>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/filters/singlekerneleffect.h"

namespace effects {

class ConvolutionKernel : public VideoKernel {
 public:
  static constexpr int32_t kMaxKernelSide = 31;

  ConvolutionKernel() : VideoKernel("convolution") {}
  // Nothing without a size, or while the matrix holds more entries than the
  // size; otherwise the image operation convolves (and refuses a matrix
  // that does not match the size, with its log line).
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  std::vector<float> matrix_;  // row by row
  int32_t kernel_width_ = 0;
  int32_t kernel_height_ = 0;
  float divisor_ = 1.0f;
  float bias_ = 0.0f;
  float left_ = 0.0f;
  float top_ = 0.0f;
  float width_ = 1.0f;
  float height_ = 1.0f;
};

// Properties, in order: "kernel_width", "kernel_height" (1 or less become 1,
// even values are raised to odd with a warning, then held at 31), "divisor",
// "bias", "top_left", "width", "height" (at least 0) and "kernel", checked
// against the sizes as they stand then (warnings; the old matrix stays).
class ConvolutionEffect : public SingleKernelEffect<ConvolutionKernel> {
 public:
  ConvolutionEffect() : SingleKernelEffect(new ConvolutionKernel()) {}
  void HandleProperties(const Json::Value& properties) override;
  int ReleaseStatus() const override { return 1; }
};

void RegisterConvolutionEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_CONVOLUTIONEFFECT_H_
