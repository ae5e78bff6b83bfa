// A test bit feature whose activity is the number of set bits under a
// random per-column row mask, scaled by 1/8 and shifted by an offset, so
// that some windows score above 0 and others not.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_COUNT_FEATURE_H_
#define KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_COUNT_FEATURE_H_

#include <bit>
#include <random>
#include <vector>

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/BitFeature/feature.h"

namespace vbf_test {

class CountFeature : public vbf_Feature {
 public:
  CountFeature(int32 widthA, int32 heightA, uint32 seedA, float offsetA)
      : width_(widthA), height_(heightA), offset_(offsetA) {
    std::mt19937 rng(seedA);
    const uint32 rows = heightA >= 32 ? 0xffffffffu : (1u << heightA) - 1;
    for (int32 c = 0; c < widthA; ++c) masks_.push_back(static_cast<uint32>(rng()) & rows);
  }
  CountFeature(const CountFeature& otherA)
      : ert_RefCounted(), vbf_Feature(), width_(otherA.width_), height_(otherA.height_), offset_(otherA.offset_),
        masks_(otherA.masks_) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new CountFeature(*this));
    return copy;
  }
  int32 patchWidth() const override { return width_; }
  int32 patchHeight() const override { return height_; }
  float activity(const uint32* patchA) const override {
    int32 count = 0;
    for (int32 c = 0; c < width_; ++c) count += std::popcount(patchA[c] & masks_[static_cast<size_t>(c)]);
    return static_cast<float>(count) * 0.125f - offset_;
  }

 private:
  int32 width_, height_;
  float offset_;
  std::vector<uint32> masks_;
};

}  // namespace vbf_test

#endif  // KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_COUNT_FEATURE_H_
