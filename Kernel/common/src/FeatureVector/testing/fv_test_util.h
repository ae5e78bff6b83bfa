// Fixtures the feature-vector tests share: a small 3-D face reference, the
// same face moved by a known similarity in the image plane, random texture
// and cue infos.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_TESTING_FV_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_TESTING_FV_TEST_UTIL_H_

#include <cmath>

#include "Kernel/common/src/FeatureVector/cuemodel.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace vfv_test {

// Eyes (ids 0, 1) 40 apart, brows, nose tip (z toward the camera), mouth
// corners and chin: ids 0..7.
inline egp_SpatialGraph faceReference() {
  const float p[8][3] = {{-20, 0, 0},   {20, 0, 0},  {-20, -12, 2}, {20, -12, 2},
                         {0, 16, -12}, {-13, 30, 0}, {13, 30, 0},   {0, 46, 2}};
  egp_SpatialGraph g;
  g.numberOfNodes(8);
  for (int32 i = 0; i < 8; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(p[i][0], p[i][1], p[i][2]);
  }
  return g;
}

// refA's x-y turned by angleA radians about the origin, scaled and moved;
// z kept.
inline egp_SpatialGraph movedFace(const egp_SpatialGraph& refA, double scaleA, double angleA, double txA, double tyA) {
  egp_SpatialGraph g = refA;
  const double c = std::cos(angleA) * scaleA, s = std::sin(angleA) * scaleA;
  for (int32 i = 0; i < g.numberOfNodes(); ++i) {
    const ets_Float3DVec q = refA.node(i).position;
    g.node(i).position = ets_Float3DVec(static_cast<float>(c * q.x - s * q.y + txA),
                                        static_cast<float>(s * q.x + c * q.y + tyA), q.z);
  }
  return g;
}

inline eim_ByteImage texture(int32 wA, int32 hA, uint32 seedA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) {
    seedA = seedA * 1664525u + 1013904223u;
    image.data[i] = static_cast<uint8>(seedA >> 24);
  }
  return image;
}

inline vfv_CueInfo gaborCue(float xA, float yA, float zA, const ets_Float3DVec& surfaceA, int32 levelsA, int32 spinA) {
  vfv_CueInfo c;
  c.positionE = ets_Float3DVec(xA, yA, zA);
  c.surfaceE = surfaceA;
  c.kAbsE = 1.2f;
  c.factorE = 0.70710677f;
  c.sigmaE = 6.2831855f;
  c.angE = 10.0f;
  c.axpE = 0.0f;
  c.levelsE = levelsA;
  c.spinE = spinA;
  return c;
}

}  // namespace vfv_test

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_TESTING_FV_TEST_UTIL_H_
