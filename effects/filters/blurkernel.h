// BlurKernel: a box blur of one rectangle of the frame, the rectangle given
// as fractions of the frame and the window for a frame 640 pixels wide. The
// fields are public building blocks: the owning effect (here "blur", also
// the blur-face effect) writes them under its locks, ProcessVideo reads them
// on the worker under the video lock. The window reaches the kernel only
// through SetWindowSize, which keeps it odd and at least 1.
#ifndef EFFECTS_FILTERS_BLURKERNEL_H_
#define EFFECTS_FILTERS_BLURKERNEL_H_

#include <cstdint>
#include <string>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/filters/singlekerneleffect.h"

namespace effects {

// The inclusive corners of the rectangle that fractions of a w × h frame
// name: each value is truncated after adding half a pixel, and the far
// corner is summed in 64 bits and held in the int range, so fractions of any
// size (or NaN) give a rectangle the image operations can clamp.
void FractionRectangle(float left, float top, float width, float height, int w, int h,
                       EffectImage::Point* top_left, EffectImage::Point* bottom_right);

class BlurKernel : public VideoKernel {
 public:
  // The window is stored as given; SetWindowSize corrects later values.
  explicit BlurKernel(int32_t window_size) : VideoKernel("blur"), window_size_(window_size) {}
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  // 1 or less becomes 1; an even size logs "Window size should be odd." and
  // becomes the next odd one.
  void SetWindowSize(int32_t size);
  int32_t window_size() const { return window_size_; }

  float top_ = 0.0f;
  float left_ = 0.0f;
  float width_ = 1.0f;
  float height_ = 1.0f;

 private:
  int32_t window_size_;
};

// "blur": one BlurKernel with window 15 over the whole frame.
class BlurEffect : public SingleKernelEffect<BlurKernel> {
 public:
  BlurEffect() : SingleKernelEffect(new BlurKernel(15)) {}
  void HandleProperties(const Json::Value& properties) override;
  Json::Value Params() const override;
  std::string Description() const override;
};

void RegisterBlurEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_BLURKERNEL_H_
