// SingleKernelEffect: the common frame of the effects made of one kernel of
// type K that they configure from their properties: the effect owns the
// kernel through its kernel list, keeps a typed pointer to it and reports
// release status 2 unless it says otherwise.
#ifndef EFFECTS_FILTERS_SINGLEKERNELEFFECT_H_
#define EFFECTS_FILTERS_SINGLEKERNELEFFECT_H_

#include "effects/effect.h"

namespace effects {

template <class K>
class SingleKernelEffect : public Effect {
 public:
  explicit SingleKernelEffect(K* kernel) : kernel_(kernel) { AddKernel(kernel); }
  ~SingleKernelEffect() override { DeleteKernels(); }
  int ReleaseStatus() const override { return 2; }
  K* kernel() const { return kernel_; }

 protected:
  K* kernel_;  // owned by the kernel list
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_SINGLEKERNELEFFECT_H_
