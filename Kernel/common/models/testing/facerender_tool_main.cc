// Test driver for the face renderer's cross-check: one request a line on
// standard input, one answer line each ("error <message>" when refused).
//   master -> "id x y z" of every node of vlf_masterGraph, in its order
//   render w h midX midY eyeDistance tilt pan roll skin background jitter
//          noise gain backgroundKind(0-2) content(0-2) seed
//       -> "P" and the nine elements of the truth's pose matrix, "N" and
//          "id x y z" of every truth node, "B" and the box, "G" and the
//          gray pixels row by row
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/models/facerender.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"

namespace {

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string op;
  in >> op;
  if (op == "master") {
    const egp_SpatialGraph graph = vlf_masterGraph();
    for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
      const ets_Float3DVec& p = graph.node(i).position;
      printf("%s%d %.9g %.9g %.9g", i == 0 ? "" : " ", static_cast<int>(graph.node(i).id), p.x, p.y, p.z);
    }
    printf("\n");
  } else if (op == "render") {
    FaceRenderParams p;
    int background = 0, content = 0;
    unsigned long seed = 0;
    in >> p.width >> p.height >> p.eyeMidX >> p.eyeMidY >> p.eyeDistance >> p.tilt >> p.pan >> p.roll >> p.skinLevel >>
        p.backgroundLevel >> p.shapeJitter >> p.noiseSigma >> p.gain >> background >> content >> seed;
    p.background = static_cast<FaceBackground>(background);
    p.content = static_cast<FaceContent>(content);
    p.seed = static_cast<uint32_t>(seed);
    const RenderedFace face = RenderFace(p);
    const ets_Float3DMat& m = face.truth.poseMat;
    printf("P %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g N", m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz);
    for (const FaceNodeTruth& n : face.truth.nodes) printf(" %d %.17g %.17g %.17g", n.id, n.x, n.y, n.z);
    printf(" B %.17g %.17g %.17g %.17g G", face.truth.boxLeft, face.truth.boxTop, face.truth.boxRight,
           face.truth.boxBottom);
    for (uint8_t v : face.gray) printf(" %d", v);
    printf("\n");
  } else {
    printf("error unknown request\n");
  }
}

}  // namespace

int main() {
  egp_init();
  std::string line;
  while (std::getline(std::cin, line)) {
    try {
      answer(line);
    } catch (const ert_Error& errorA) {
      std::string message = errorA.message;
      for (char& ch : message) {
        if (ch == '\n') ch = ' ';
      }
      printf("error %s\n", message.c_str());
    }
  }
  return 0;
}
