// BackgroundModel learns, for one fixed image size, which colours each pixel
// has shown over a window of recent frames and turns a frame into alpha: a
// colour rare at its position becomes opaque (foreground), a frequent one
// transparent. While learning it keeps a running two-cluster split of the
// alpha it produced and, from it, colour histograms of confident background
// and foreground, with which it can refine the alpha. Images must have the
// model's size (the model never resizes). One thread; no locks.
#ifndef EFFECTS_FILTERS_BACKGROUNDMODEL_H_
#define EFFECTS_FILTERS_BACKGROUNDMODEL_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/effectimage.h"
#include "effects/filters/aggregatehistogram.h"
#include "effects/filters/backgroundmodelbase.h"
#include "effects/filters/spatiotemporalhistogram.h"

namespace effects {

class BackgroundModel : public BackgroundModelBase {
 public:
  BackgroundModel(const BackgroundModelSettings* settings, int32_t width, int32_t height);
  ~BackgroundModel() override;

  // Allocates the histograms, the clusters and a window of `history` frames;
  // false (logged) twice, for a bad size or a window of 0.
  bool Init(uint8_t history);
  void ComputeAlpha(EffectImage* image) override;
  void Update(EffectImage* image) override;

  const SpatioTemporalHistogram* st_histogram() const { return st_histogram_.get(); }
  const AggregateHistogram* background_histogram() const { return background_.get(); }
  const AggregateHistogram* foreground_histogram() const { return foreground_.get(); }
  const AlphaClusters* clusters() const { return clusters_.get(); }
  uint32_t write_index() const { return write_index_; }

 private:
  bool SameSize(const EffectImage& image) const;
  void UpdateAlphaClusters(const EffectImage& image);
  void RefineAlpha(EffectImage* image);
  void CollectAggregates(const EffectImage& image);

  std::unique_ptr<SpatioTemporalHistogram> st_histogram_;
  std::unique_ptr<AggregateHistogram> background_;
  std::unique_ptr<AggregateHistogram> foreground_;
  std::unique_ptr<AlphaClusters> clusters_;
  std::vector<std::unique_ptr<EffectImage>> history_;
  uint32_t write_index_ = 0;
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_BACKGROUNDMODEL_H_
