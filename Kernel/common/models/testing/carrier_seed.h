// What the carrier fuzz targets share: a carrier as its memory block, that
// block written as seed-<name> in the seed folder, and arbitrary bytes as the payload of a block whose header (total size,
// identifier, byte sum) fits them, so that the payload reader is reached.
#ifndef KERNEL_COMMON_MODELS_TESTING_CARRIER_SEED_H_
#define KERNEL_COMMON_MODELS_TESTING_CARRIER_SEED_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace fuzz_seed {

inline std::vector<uint8_t> blockOf(const epi_CommonDCR& dcrA) {
  std::vector<uint8_t> block(static_cast<size_t>(dcrA.memSize()));
  dcrA.writeToMem(block.data(), static_cast<int32>(block.size()));
  return block;
}

// The filled seed carrier: an image, an image description and a temporary
// entry.
inline void fillSeedCarrier(epi_CommonDCR& dcrA) {
  dcrA.setImageID(3);
  dcrA.setImageTag("seed");
  dcrA.setConfidence(0.5f);
  static_cast<eim_ByteImage&>(dcrA.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage))).size(4, 2);
  dcrA.set(epi_TEMP_ALT);
}

inline void writeCarrierSeed(const char* dirA, const std::string& nameA, const epi_CommonDCR& dcrA) {
  const std::vector<uint8_t> bytes = blockOf(dcrA);
  const std::string path = std::string(dirA) + "/seed-" + nameA;
  if (FILE* f = fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) (void)fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
}

inline std::vector<uint8_t> fittedBlock(const uint8_t* dataA, size_t sizeA) {
  std::vector<uint8_t> block(sizeA + 12);
  uint32_t sum = 0;
  for (size_t i = 0; i < sizeA; ++i) sum += dataA[i];
  const uint32_t words[3] = {static_cast<uint32_t>(sizeA + 12), 0xcdc0cdc1u, sum};
  for (int w = 0; w < 3; ++w) {
    for (int b = 0; b < 4; ++b) block[static_cast<size_t>(4 * w + b)] = static_cast<uint8_t>(words[w] >> (8 * b));
  }
  for (size_t i = 0; i < sizeA; ++i) block[12 + i] = dataA[i];
  return block;
}

// The small fixed carrier a pipeline module runs on: a 48 x 32 byte image,
// an image info with a box and a polygon, a spatial graph and a point
// cluster, approved.
inline epi_CommonDCR pipelineCarrier() {
  epi_CommonDCR dcr;
  eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
  image.size(48, 32);
  for (int32 y = 0; y < 32; ++y) {
    for (int32 x = 0; x < 48; ++x) image.row(y)[x] = static_cast<uint8>(x * 5 + y * 3);
  }
  eim_ImageInfo& info = static_cast<eim_ImageInfo&>(dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo)));
  info.boundingBoxE = ets_FloatRect(8.5f, 6.25f, 30, 24);
  info.boundingPolygonE = ets_FloatPolygon(ets_FloatRect(10, 8, 28, 22));
  egp_SpatialGraph& graph =
      static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)));
  const float points[4][2] = {{12, 10}, {30, 11}, {21, 20}, {20, 26}};
  for (const auto& p : points) {
    static_cast<egp_SpatialNode&>(graph.appendNode()).position = ets_Float3DVec(p[0], p[1], 1);
  }
  graph.principalMat.setRotationZ(0.2f);
  ege_Cluster2D& cluster =
      static_cast<ege_Cluster2D&>(dcr.set(epi_MAIN_POI_CLUSTER, ege_classIdOf(ege_CID_Cluster2D)));
  cluster.size(2);
  cluster[0] = ets_Float2DVec(14, 12);
  cluster[1] = ets_Float2DVec(26, 18);
  dcr.setImageID(5);
  dcr.setApproved(true);
  return dcr;
}

}  // namespace fuzz_seed

#endif  // KERNEL_COMMON_MODELS_TESTING_CARRIER_SEED_H_
