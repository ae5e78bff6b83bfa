// BackgroundModelUpdaterKernel drives one BackgroundModel frame by frame: it
// makes a model for the frame size it sees (a new, empty one whenever the
// size changes), writes the model's alpha into every frame and, while
// learning is on, lets the model learn a random share of the frames (drawn
// from the process's random source). Its settings are written by its owner
// between frames.
#ifndef EFFECTS_FILTERS_BACKGROUNDMODELUPDATERKERNEL_H_
#define EFFECTS_FILTERS_BACKGROUNDMODELUPDATERKERNEL_H_

#include <cstdint>
#include <memory>

#include "effects/effect.h"
#include "effects/filters/backgroundmodel.h"

namespace effects {

class BackgroundModelFactory {
 public:
  explicit BackgroundModelFactory(uint8_t history) : history_(history) {}
  virtual ~BackgroundModelFactory() = default;
  // A model whether or not its Init succeeded (a failed one logs and refuses work).
  virtual BackgroundModel* Create(const BackgroundModelSettings* settings, int32_t width,
                                  int32_t height);

 private:
  uint8_t history_;
};

class BackgroundModelUpdaterKernel : public VideoKernel {
 public:
  BackgroundModelUpdaterKernel(uint8_t history, double update_probability);
  void ProcessVideo(uint32_t frame_number, EffectImage* image) override;

  BackgroundModel* model() const { return model_.get(); }
  // For tests: a null factory makes the kernel log and leave frames alone.
  void set_factory(BackgroundModelFactory* factory) { factory_.reset(factory); }

  std::unique_ptr<BackgroundModelFactory> factory_;
  std::unique_ptr<BackgroundModel> model_;
  double update_probability_;
  BackgroundModelSettings settings_;  // update and refine, both on at first
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_BACKGROUNDMODELUPDATERKERNEL_H_
