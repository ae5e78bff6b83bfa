// Test-only creator for the shared call budget: each call opens its share
// (as the library's creators do), asks for a fixed number of pixels and
// writes one element, 1 when the budget had them and 0 when it did not.
// Base is the creator base it stands in for (vcv_ or vfr_); clones are
// plain copies.
#ifndef KERNEL_COMMON_SRC_CONVERTER_TESTING_SPENDINGFVC_H_
#define KERNEL_COMMON_SRC_CONVERTER_TESTING_SPENDINGFVC_H_

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace vcv_test {

template <class Base>
class SpendingFvc : public Base {
 public:
  explicit SpendingFvc(int64 pixelsA) : pixels(pixelsA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr p;
    p.adopt(new SpendingFvc(pixels));
    return p;
  }
  float process(const eim_Image&, const egp_SpatialGraph&, ets_FloatVec& vecA) const override {
    const vcv_CallBudget call;
    vecA.size(1);
    vecA[0] = vcv_CallBudget::take(pixels) ? 1.0f : 0.0f;
    return 1.0f;
  }
  int64 pixels;
};

}  // namespace vcv_test

#endif  // KERNEL_COMMON_SRC_CONVERTER_TESTING_SPENDINGFVC_H_
