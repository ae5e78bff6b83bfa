// The pose-feature tests' small features, images and graphs, without the
// test framework: the face finders' fuzz target builds its detector from
// them too.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_FIXTURES_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_FIXTURES_H_

#include <initializer_list>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"

namespace vpf_test {

// countA zeros.
inline ebs_FloatArr floats(int32 countA) {
  ebs_FloatArr arr;
  arr.size(countA);
  arr.fill(0.0f);
  return arr;
}

// A W x H feature answering offsetA + the top-left pixel's value x invDev
// (a one-pixel feature: each quarter turn reads another corner).
inline vpf_RectFeature cornerFeature(int32 wA, int32 hA, float offsetA) {
  vpf_RectFeature f;
  f.setup(wA, hA, 256);
  ebs_ShortArr idx(4);
  idx[0] = 0, idx[1] = 1, idx[2] = static_cast<int16>(wA + 1), idx[3] = static_cast<int16>(wA + 2);
  ebs_FloatArr wgt = floats(1), act = floats(256);
  wgt[0] = 1.0f;
  for (int32 i = 0; i < 256; ++i) act[i] = offsetA + static_cast<float>(i);
  f.add(1, idx, wgt, act, 0.0f);
  return f;
}

// A W x H feature answering valueA whatever the window.
inline vpf_RectFeature constantFeature(int32 wA, int32 hA, float valueA) {
  vpf_RectFeature f;
  f.setup(wA, hA, 1);
  ebs_FloatArr act = floats(1);
  act[0] = valueA;
  f.add(0, ebs_ShortArr(), ebs_FloatArr(), act, 0.0f);
  return f;
}

// Bytes from a 32-bit LCG, the top 8 bits of each state.
inline eim_ByteImage noiseImage(int32 wA, int32 hA, uint32 seedA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) {
    seedA = seedA * 1664525u + 1013904223u;
    image.data[i] = static_cast<uint8>(seedA >> 24);
  }
  return image;
}

// A graph of the given node ids, node i at (x0A + i, y0A, 0).
inline egp_SpatialGraph graphOf(std::initializer_list<int32> idsA, float x0A, float y0A) {
  egp_SpatialGraph g;
  g.numberOfNodes(static_cast<int32>(idsA.size()));
  int32 i = 0;
  for (int32 id : idsA) {
    g.node(i).id = id;
    g.node(i).position = ets_Float3DVec(x0A + static_cast<float>(i), y0A, 0.0f);
    ++i;
  }
  return g;
}

}  // namespace vpf_test

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_TESTING_PF_FIXTURES_H_
