// A synthetic face for the converter tests and the cross-check driver: a
// textured 120 x 120 gray image, its landmark graph (eyes ids 0 and 1, frame
// corners ids 2 and 3, mouth id 4) and the reference graph those landmarks
// are the turned (10 degrees), scaled (1.5) and shifted image of; and the
// carrier that holds image, landmarks, an image id and a confidence.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_FACE_FIXTURE_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_FACE_FIXTURE_H_

#include <cmath>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace vfh_test {

struct Face {
  eim_ByteImage image;
  egp_SpatialGraph landmarks;
  egp_SpatialGraph reference;
};

inline void addNode(egp_SpatialGraph& graphA, int32 idA, float xA, float yA) {
  egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graphA.appendNode());
  node.id = idA;
  node.position = ets_Float3DVec(xA, yA, 0.0f);
  node.groupBF.word = 0x80000001u;
}

inline Face syntheticFace() {
  Face face;
  face.image.size(120, 120);
  for (int32 y = 0; y < 120; ++y) {
    for (int32 x = 0; x < 120; ++x) {
      face.image.data[y * 120 + x] = static_cast<uint8>((x * 37 + y * 11 + (x * y) % 7 * 13) % 251);
    }
  }
  const float ref[5][2] = {{12, 16}, {36, 16}, {0, 0}, {48, 56}, {24, 44}};
  const double a = 10.0 * 3.14159265358979 / 180.0;
  const float c = static_cast<float>(1.5 * std::cos(a));
  const float s = static_cast<float>(1.5 * std::sin(a));
  for (int32 id = 0; id < 5; ++id) {
    addNode(face.reference, id, ref[id][0], ref[id][1]);
    addNode(face.landmarks, id, c * ref[id][0] - s * ref[id][1] + 30.0f, s * ref[id][0] + c * ref[id][1] + 12.0f);
  }
  return face;
}

inline epi_CommonDCR carrierOf(const Face& faceA, int32 imageIdA, float confidenceA) {
  epi_CommonDCR dcr;
  dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)) = faceA.image;
  dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)) = faceA.landmarks;
  dcr.setImageID(imageIdA);
  dcr.setConfidence(confidenceA);
  dcr.setApproved(true);
  return dcr;
}

}  // namespace vfh_test

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TESTING_FACE_FIXTURE_H_
