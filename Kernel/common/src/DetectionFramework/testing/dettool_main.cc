// Test driver for the detection cross-checks: reads one request a line from
// standard input and answers one line each ("error <message>" when the
// library raises).
//   mat c tilt pan roll     -> the nine elements of vde_poseMat, row by row
//   vec c m0 ... m8         -> tilt, pan, roll of vde_poseVec
//   down f w h p...         -> the grey image downscaled by f: width, height,
//                              pixels
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string op;
  int convention = 0;
  in >> op >> convention;
  vde_EulerConvention c = static_cast<vde_EulerConvention>(convention);
  if (op == "down") {
    int32 w = 0, h = 0;
    in >> w >> h;
    eim_ByteImage image(w, h);
    for (int32 i = 0; i < w * h; ++i) {
      int v = 0;
      in >> v;
      image.data[i] = static_cast<uint8>(v);
    }
    eim_ByteImage out;
    vde_DownscaleImageTrafo(convention).process(image, egp_SpatialGraph(), out);
    printf("%d %d", out.width(), out.height());
    for (int32 i = 0; i < out.size(); ++i) printf(" %d", out.data[i]);
    printf("\n");
  } else if (op == "mat") {
    float t = 0, p = 0, r = 0;
    in >> t >> p >> r;
    ets_Float3DMat m = vde_poseMat(ets_Float3DVec(t, p, r), c);
    printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz);
  } else if (op == "vec") {
    float e[9] = {};
    for (float& v : e) in >> v;
    ets_Float3DVec v = vde_poseVec(ets_Float3DMat(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]), c);
    printf("%.9g %.9g %.9g\n", v.x, v.y, v.z);
  } else {
    printf("error unknown request\n");
  }
}

}  // namespace

int main() {
  vde_init();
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
