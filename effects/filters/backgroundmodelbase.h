// The interface of a learned background model and the settings it reads on
// every call. A model belongs to one updater kernel, which owns the settings
// record and writes it only between frames.
#ifndef EFFECTS_FILTERS_BACKGROUNDMODELBASE_H_
#define EFFECTS_FILTERS_BACKGROUNDMODELBASE_H_

#include <cstdint>

#include "effects/effectimage.h"

namespace effects {

struct BackgroundModelSettings {
  bool update = true;  // learn frames, and keep the alpha clusters and aggregates growing
  bool refine = true;  // refine alpha with the aggregate colour histograms
};

class BackgroundModelBase {
 public:
  BackgroundModelBase(const BackgroundModelSettings* settings, int32_t width, int32_t height)
      : settings_(settings), width_(width), height_(height) {}
  virtual ~BackgroundModelBase() = default;
  BackgroundModelBase(const BackgroundModelBase&) = delete;
  BackgroundModelBase& operator=(const BackgroundModelBase&) = delete;

  virtual void ComputeAlpha(EffectImage* /*image*/) {}
  virtual void Update(EffectImage* /*image*/) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 protected:
  const BackgroundModelSettings* settings_;  // not owned
  const int32_t width_;
  const int32_t height_;
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_BACKGROUNDMODELBASE_H_
