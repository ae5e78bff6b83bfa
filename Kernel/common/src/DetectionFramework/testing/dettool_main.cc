// Test driver for the detection cross-checks: reads one request a line from
// standard input and answers one line each ("error <message>" when the
// library raises).
//   mat c tilt pan roll     -> the nine elements of vde_poseMat, row by row
//   vec c m0 ... m8         -> tilt, pan, roll of vde_poseVec
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/pose.h"

namespace {

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string op;
  int convention = 0;
  in >> op >> convention;
  vde_EulerConvention c = static_cast<vde_EulerConvention>(convention);
  if (op == "mat") {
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
