// What the pose-feature benchmarks share: a gray test frame and a 20-stage
// cascade of 80 rectangles in a 24 x 24 patch that every window passes
// (so both sides of a comparison do the full work), as rectangles for the
// plain references and as the library's compact feature.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_BENCH_CASCADE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_BENCH_CASCADE_H_

#include <cstdint>
#include <random>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"

namespace vpf_bench {

const int kPatch = 24;

inline eim_ByteImage frame(int wA, int hA) {
  eim_ByteImage image(wA, hA);
  std::mt19937 rng(7);
  for (int y = 0; y < hA; ++y) {
    for (int x = 0; x < wA; ++x) image.data[y * wA + x] = static_cast<uint8>((x * 3 + y * 5 + (rng() & 31)) & 0xff);
  }
  return image;
}

struct Rect {
  int x, y, w, h, weight;
};

// 20 stages of two terms of two rectangles each, inside the patch.
inline std::vector<Rect> cascadeRects() {
  std::mt19937 rng(11);
  std::vector<Rect> rects;
  for (int i = 0; i < 80; ++i) {
    const int w = 2 + static_cast<int>(rng() % 10), h = 2 + static_cast<int>(rng() % 10);
    const int x = static_cast<int>(rng() % (kPatch - w)), y = static_cast<int>(rng() % (kPatch - h));
    rects.push_back({x, y, w, h, (i % 2 == 0) ? 1 : -2});
  }
  return rects;
}

inline vpf_CompactRectFeature compactCascade() {
  vpf_RectFeature f;
  f.setup(kPatch, kPatch, 16);
  const std::vector<Rect> rects = cascadeRects();
  for (int t = 0; t < 40; ++t) {
    ebs_ShortArr idx(8);
    ebs_FloatArr wgt, act;
    wgt.size(2);
    act.size(16);
    for (int r = 0; r < 2; ++r) {
      const Rect& q = rects[static_cast<size_t>(2 * t + r)];
      const int row = kPatch + 1;
      idx[4 * r + 0] = static_cast<int16>(q.y * row + q.x);
      idx[4 * r + 1] = static_cast<int16>(q.y * row + q.x + q.w);
      idx[4 * r + 2] = static_cast<int16>((q.y + q.h) * row + q.x);
      idx[4 * r + 3] = static_cast<int16>((q.y + q.h) * row + q.x + q.w);
      wgt[r] = static_cast<float>(q.weight);
    }
    for (int k = 0; k < 16; ++k) act[k] = 0.1f * static_cast<float>(k - 8);
    f.add(2, idx, wgt, act, -8.0f);
  }
  f.rejArrE.size(40);
  for (int t = 0; t < 40; ++t) f.rejArrE[t] = t % 2 == 1 ? -1.0e10f : -1.0e30f;
  return vpf_CompactRectFeature(f);
}

// The plain reference: corner offsets of every rectangle in a table of row
// width rowA, and the cascade's integer score of the window at pA (the same
// rectangles, levels s >> 6 clamped to 0 .. 15, table k - 8).
class PlainCascade {
 public:
  explicit PlainCascade(int rowA) : rects_(cascadeRects()) {
    for (const Rect& q : rects_) {
      offsets_.push_back(q.y * rowA + q.x);
      offsets_.push_back(q.y * rowA + q.x + q.w);
      offsets_.push_back((q.y + q.h) * rowA + q.x);
      offsets_.push_back((q.y + q.h) * rowA + q.x + q.w);
    }
  }
  int32_t score(const int32_t* pA) const {
    int32_t acc = 0;
    for (int t = 0; t < 40; ++t) {
      int32_t s = 0;
      for (int r = 0; r < 2; ++r) {
        const int* o = &offsets_[static_cast<size_t>(8 * t + 4 * r)];
        s += rects_[static_cast<size_t>(2 * t + r)].weight * (pA[o[0]] - pA[o[1]] - pA[o[2]] + pA[o[3]]);
      }
      int32_t level = s >> 6;
      level = level < 0 ? 0 : level > 15 ? 15 : level;
      acc += level - 8;
      if (t % 2 == 1 && acc < -1000000) break;
    }
    return acc;
  }

 private:
  std::vector<Rect> rects_;
  std::vector<int> offsets_;
};

}  // namespace vpf_bench

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_BENCH_CASCADE_H_
