// The colour conversions of the SDK carrier for the numpy cross-check, as a
// served tool (testing/toolserver.h):
//   rgb2yuv W H: stdin W*H*3 RGB bytes through vtk_DCR::putImage; stdout the
//                luminance plane, then the interleaved (U, V) plane.
//   yuv2rgb W H: stdin the luminance plane, then the (U, V) plane, put into a
//                carrier as its images; stdout vtk_DCR::getImage's RGB bytes.
//   mastergraph: one line per node of vlf_masterGraph: id, bit field (hex),
//                x, y, z (9 significant digits).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"
#include "Kernel/common/src/SDK/sdkdcr.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "testing/toolserver.h"

namespace {

std::vector<uint8> readAll() {
  std::vector<uint8> data;
  uint8 chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), stdin)) > 0) data.insert(data.end(), chunk, chunk + n);
  return data;
}

int toolMain(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "mastergraph") == 0) {
    egp_SpatialGraph graph = vlf_masterGraph();
    printf("edges %d\n", static_cast<int>(graph.numberOfEdges()));
    for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
      const egp_SpatialNode& node = graph.node(i);
      printf("%d %x %.9g %.9g %.9g\n", static_cast<int>(node.id), node.groupBF.word, node.position.x,
             node.position.y, node.position.z);
    }
    return 0;
  }
  if (argc != 4) {
    fprintf(stderr, "usage: fa_sdk_tool rgb2yuv|yuv2rgb W H | mastergraph\n");
    return 2;
  }
  int32 w = atoi(argv[2]);
  int32 h = atoi(argv[3]);
  size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8> in = readAll();
  try {
    vtk_DCR dcr;
    if (strcmp(argv[1], "rgb2yuv") == 0) {
      if (in.size() != 3 * count) return 3;
      dcr.putImage(in.data(), static_cast<uint32>(w), static_cast<uint32>(h), vtk_RGB_BYTE);
      const epi_CommonDCR& c = *dcr.commonDCR();
      const eim_ByteImage& y = static_cast<const eim_ByteImage&>(*c.objectPtr(epi_MAIN_BYTE_IMAGE));
      const eim_UVByteImage& uv = static_cast<const eim_UVByteImage&>(*c.objectPtr(epi_MAIN_UV_IMAGE));
      fwrite(y.data, 1, count, stdout);
      fwrite(&uv.data[0].u, 1, 2 * count, stdout);
      return 0;
    }
    if (strcmp(argv[1], "yuv2rgb") == 0) {
      if (in.size() != 3 * count) return 3;
      epi_CommonDCR& c = *dcr.commonDCR();
      eim_ByteImage& y = static_cast<eim_ByteImage&>(c.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
      eim_UVByteImage& uv =
          static_cast<eim_UVByteImage&>(c.set(epi_MAIN_UV_IMAGE, eim_classIdOf(eim_CID_UVByteImage)));
      y.size(w, h);
      uv.size(w, h);
      memcpy(y.data, in.data(), count);
      memcpy(&uv.data[0].u, in.data() + count, 2 * count);
      std::vector<uint8> rgb(3 * count);
      int outW = 0, outH = 0;
      dcr.getImage(vtk_RGB_BYTE, &outW, &outH, rgb.data(), static_cast<int>(rgb.size()));
      if (outW != w || outH != h) return 4;
      fwrite(rgb.data(), 1, rgb.size(), stdout);
      return 0;
    }
  } catch (const vtk_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, vtk_init); }
