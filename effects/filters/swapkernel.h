// SwapKernel: the frame and an image owned by the effect that built the
// kernel trade both their buffers, without copying; later kernels see the
// other image's size and picture, and the image holds the frame as it came.
// The image must outlive the kernel; a null one is refused by
// EffectImage::Swap with its log line and the frame stays.
#ifndef EFFECTS_FILTERS_SWAPKERNEL_H_
#define EFFECTS_FILTERS_SWAPKERNEL_H_

#include "effects/effect.h"
#include "effects/effectimage.h"

namespace effects {

class SwapKernel : public VideoKernel {
 public:
  explicit SwapKernel(EffectImage* other) : VideoKernel("swap"), other_(other) {}
  void ProcessVideo(uint32_t, EffectImage* image) override { image->Swap(other_); }
  EffectImage* other_;
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_SWAPKERNEL_H_
