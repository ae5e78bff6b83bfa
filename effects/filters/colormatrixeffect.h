// ColorMatrixEffect ("color_matrix"): a page-supplied 3 × 4 matrix over B,
// G, R and A of every pixel (rows give the new B, G and R; alpha is kept).
// A malformed "matrix" is logged and leaves the last accepted matrix (the
// identity at first) in force. Hidden from the effect descriptions.
#ifndef EFFECTS_FILTERS_COLORMATRIXEFFECT_H_
#define EFFECTS_FILTERS_COLORMATRIXEFFECT_H_

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "effects/filters/filterkernels.h"

namespace effects {

class ColorMatrixEffect : public Effect {
 public:
  ColorMatrixEffect() : kernel_(new ColorMatrixKernel()) { AddKernel(kernel_); }
  ~ColorMatrixEffect() override { DeleteKernels(); }
  void HandleProperties(const Json::Value& properties) override;
  ColorMatrixKernel* kernel() const { return kernel_; }

 private:
  ColorMatrixKernel* kernel_;  // owned by the kernel list
};

// Adds "color_matrix" to the factory's catalogue.
void RegisterColorMatrixEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_COLORMATRIXEFFECT_H_
