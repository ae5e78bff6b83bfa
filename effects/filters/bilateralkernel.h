// The bilateral filter as a kernel: BilateralWeightTable (the range weights
// of the histogram filter, one record per centre bin), BilateralKernel (the
// filter with a window for a 640-pixel-wide frame, scaled per frame and
// capped at 63) and BilateralEffect ("bilateral"). The kernel's fields are
// written by its owning effect (here and in the cartoon effect) under the
// effect's locks, the table rebuilt there too; frames are filtered on the
// worker under the video lock, so a frame never sees a half-built table.
#ifndef EFFECTS_FILTERS_BILATERALKERNEL_H_
#define EFFECTS_FILTERS_BILATERALKERNEL_H_

#include <cstdint>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/effectimage.h"
#include "effects/filters/singlekerneleffect.h"

namespace effects {

// Entry c holds, in fine bin j, the weight of a neighbour in bin j around a
// centre in bin c: a Gaussian of width range / 6 in bins, scaled so the
// weights add up to a power of two no larger than 63 times their float sum;
// each coarse bin holds the sum of its 16 fine bins.
class BilateralWeightTable {
 public:
  static constexpr int kBins = 128;

  // Built for `range` unless it is -1 (no table yet).
  explicit BilateralWeightTable(int32_t range);
  // Rebuilds all entries unless `range` is the one they were built for.
  // Any range gives defined entries; 0 gives all-zero weights.
  void SetSimilarityRange(int32_t range);
  int32_t similarity_range() const { return range_; }
  const EffectImage::ChannelHistogram* entries() const { return entries_; }

 private:
  void BuildEntry(int centre, float sigma);

  EffectImage::ChannelHistogram entries_[kBins] = {};
  int32_t range_ = -1;
};

class BilateralKernel : public VideoKernel {
 public:
  BilateralKernel(int32_t window_size, int32_t similarity_range)
      : VideoKernel("bilateral"), window_size_(window_size), table_(similarity_range) {}
  // A window that scales to 1 pixel or less, or no iterations, leave the frame.
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;
  // The window the filter uses on a frame `width` pixels wide; 1 or less
  // means no filtering.
  int ScaledWindow(int width) const;

  int32_t window_size_;
  int32_t iterations_ = 1;
  BilateralWeightTable table_;
  bool separable_ = true;
};

// "bilateral": one BilateralKernel, window 11, similarity range 25.
// Properties: "window_size" (0 or less becomes 1), "similarity_range" (held
// in 1..255), "iterations" (held in 0..10), "separable".
class BilateralEffect : public SingleKernelEffect<BilateralKernel> {
 public:
  BilateralEffect() : SingleKernelEffect(new BilateralKernel(11, 25)) {}
  void HandleProperties(const Json::Value& properties) override;
};

void RegisterBilateralEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_BILATERALKERNEL_H_
