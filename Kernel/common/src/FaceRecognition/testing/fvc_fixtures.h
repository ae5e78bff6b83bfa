#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_FVC_FIXTURES_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_FVC_FIXTURES_H_

// What the feature-vector creators' tests share: a grid graph to sample,
// an image of noise to sample it on, and small Gabor and gradient-phase
// creators for both (a 64 x 64 working image through 3 x 8 kernels).

#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/types.h"
#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/gradphasefeaturevectorcreator.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace vfr_testing {

// 20 nodes on a 5 x 4 grid from (x0A, y0A), 6 px apart across and 7 down, so
// ids 0 and 1 (the creators' eyes) lie 6 px apart; node i carries flag bit
// i % 3.
inline egp_SpatialGraph GridGraph(float x0A, float y0A) {
  egp_SpatialGraph g;
  g.numberOfNodes(20);
  for (int32 i = 0; i < 20; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(x0A + 6.0f * (i % 5), y0A + 7.0f * (i / 5), 0);
    g.node(i).groupBF.word = 1u << (i % 3);
  }
  return g;
}

// A square of byte noise from a linear congruential generator: the same
// seed gives the same picture on every machine.
inline eim_ByteImage NoiseImage(int32 sideA, uint32 seedA) {
  eim_ByteImage image(sideA, sideA);
  uint32 seed = seedA;
  for (int32 i = 0; i < sideA * sideA; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.data[i] = static_cast<uint8>(seed >> 24);
  }
  return image;
}

// The settings both creators share, on a default creator of class C.
template <class C>
C SmallJetCreator() {
  C c;
  c.gaborParamE.init(3, 8, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
  c.refGraphE.assign(GridGraph(20.0f, 18.0f));
  c.eyeDistanceE = 12.0f;
  c.workWidthE = 64;
  return c;
}

// The creator with its compact numbers set to more levels than its
// kernel list holds refuses to process with errorA: the exit code of a child
// (0 when it does), since a creator that used those numbers read or wrote
// past its arrays.
template <class Creator>
int ExitOfTooManyLevels(Creator creatorA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                        const std::string& errorA) {
  creatorA.gaborParamE.levelsE = 1000;
  ets_FloatVec v;
  return fa_test::errorOf([&] { creatorA.process(imageA, graphA, v); }) == errorA ? 0 : 1;
}

inline vfr_GaborFeatureVectorCreator SmallGaborCreator() { return SmallJetCreator<vfr_GaborFeatureVectorCreator>(); }

// Six displacements of half a wavelength around each node.
inline vfr_GradPhaseFeatureVectorCreator SmallGradPhaseCreator() {
  vfr_GradPhaseFeatureVectorCreator c = SmallJetCreator<vfr_GradPhaseFeatureVectorCreator>();
  c.radiusE = 0.5f;
  c.displacementsE = 6;
  return c;
}

}  // namespace vfr_testing

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_TESTING_FVC_FIXTURES_H_
