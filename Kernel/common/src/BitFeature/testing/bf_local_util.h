// Test doubles of the local detector tests: a bit feature that finds
// bright dots, graphs from points, an image of dots and a model of five
// landmarks.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_LOCAL_UTIL_H_
#define KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_LOCAL_UTIL_H_

#include <cstdlib>
#include <vector>

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/BitFeature/feature.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/vec2d.h"

namespace vbf_test {

// Scores a patch by the bits set in its centre 3 x 3 minus the rest: high
// where a bright dot sits in the middle of the window.
class DotFeature : public vbf_Feature {
 public:
  explicit DotFeature(int32 sizeA, float biasA = 0.0f) : size_(sizeA), bias_(biasA) {}
  DotFeature(const DotFeature& otherA) : ert_RefCounted(), vbf_Feature(), size_(otherA.size_), bias_(otherA.bias_) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new DotFeature(*this));
    return copy;
  }
  int32 patchWidth() const override { return size_; }
  int32 patchHeight() const override { return size_; }
  float activity(const uint32* patchA) const override {
    const int32 c = size_ / 2;
    int32 inside = 0, outside = 0;
    for (int32 x = 0; x < size_; ++x)
      for (int32 y = 0; y < size_; ++y) {
        const bool on = (patchA[x] >> y) & 1;
        if (std::abs(x - c) <= 1 && std::abs(y - c) <= 1) {
          inside += on;
        } else {
          outside += on;
        }
      }
    return (static_cast<float>(inside) - static_cast<float>(outside)) * 0.1f + bias_;
  }

 private:
  int32 size_;
  float bias_;
};

inline egp_SpatialGraph graphOf(const std::vector<ets_Float2DVec>& pointsA) {
  egp_SpatialGraph g;
  for (size_t i = 0; i < pointsA.size(); ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = static_cast<int32>(i);
    node.position = ets_Float3DVec(pointsA[i].x, pointsA[i].y, 0.0f);
  }
  return g;
}

inline const std::vector<ets_Float2DVec> kModel = {{30, 30}, {70, 32}, {50, 55}, {35, 80}, {68, 78}};

// Bright 3 x 3 dots on black at the given points (of a 120 x 120 image
// unless given).
inline eim_ByteImage dots(const std::vector<ets_Float2DVec>& pointsA, int32 widthA = 120, int32 heightA = 120) {
  eim_ByteImage image(widthA, heightA);
  for (int32 y = 0; y < heightA; ++y)
    for (int32 x = 0; x < widthA; ++x) image.row(y)[x] = 0;
  for (const ets_Float2DVec& p : pointsA) {
    const int32 cx = static_cast<int32>(p.x), cy = static_cast<int32>(p.y);
    for (int32 y = cy - 1; y <= cy + 1; ++y)
      for (int32 x = cx - 1; x <= cx + 1; ++x) image.row(y)[x] = 220;
  }
  return image;
}

}  // namespace vbf_test

#endif  // KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_LOCAL_UTIL_H_
