// A small driver for the crosschecks of the tensor shapes: reads one command
// a line from standard input and prints the results with 17 digits, one
// answer line per command.
//   euler x y z              setEulerAngles; the matrix, then eulerAngles
//   axis a b c               setAxisRotation( a, b ) * setRotationZ( c ); the
//                            matrix, then axisDirection, axisRotationAngle,
//                            zRotationAngle
//   decompose m0 .. m8       axis and angle of the matrix
//   ipoly n x0 y0 .. qx qy ..  an integer polygon of n vertices; 1 or 0 per
//                            query point for isInside
//   fpoly n x0 y0 .. qx qy ..  a float polygon of n vertices; area,
//                            perimeter, bounding box (min x, min y, max x,
//                            max y), then 1 or 0 per query point for isInside
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/double3dmat.h"
#include "Kernel/common/src/Tensor/floatpolygon.h"
#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

void print(const std::vector<double>& valuesA) {
  for (size_t i = 0; i < valuesA.size(); ++i) std::printf(i == 0 ? "%.17g" : " %.17g", valuesA[i]);
  std::printf("\n");
}

std::vector<double> elements(const ets_Double3DMat& m) { return {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz}; }

// A vertex count, that many vertices and whole query points.
bool isPolygonCommand(const std::vector<double>& aA) {
  return !aA.empty() && aA[0] >= 0 && aA[0] <= 1e6 && aA.size() >= 1 + 2 * static_cast<size_t>(aA[0]) &&
         (aA.size() - 1) % 2 == 0;
}

void run(const std::string& commandA, std::istringstream& argsA) {
  std::vector<double> a;
  double v;
  while (argsA >> v) a.push_back(v);
  if (commandA == "euler" && a.size() == 3) {
    ets_Double3DMat m;
    m.setEulerAngles(ets_Double3DVec(a[0], a[1], a[2]));
    ets_Double3DVec angles;
    m.eulerAngles(angles);
    std::vector<double> out = elements(m);
    out.insert(out.end(), {angles.x, angles.y, angles.z});
    print(out);
  } else if (commandA == "axis" && a.size() == 3) {
    ets_Double3DMat tilt, turn;
    tilt.setAxisRotation(a[0], a[1]);
    turn.setRotationZ(a[2]);
    ets_Double3DMat m = tilt * turn;
    std::vector<double> out = elements(m);
    out.insert(out.end(), {m.axisDirection(), m.axisRotationAngle(), m.zRotationAngle()});
    print(out);
  } else if (commandA == "decompose" && a.size() == 9) {
    ets_Double3DMat m(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    ets_Double3DVec axis;
    double angle = 0;
    m.decompose(axis, angle);
    print({axis.x, axis.y, axis.z, angle});
  } else if (commandA == "fpoly" && isPolygonCommand(a)) {
    size_t n = static_cast<size_t>(a[0]);
    ets_FloatPolygon polygon;
    for (size_t i = 0; i < n; ++i) {
      polygon.pushBack(ets_Float2DVec(static_cast<float>(a[1 + 2 * i]), static_cast<float>(a[2 + 2 * i])));
    }
    ets_FloatRect box = polygon.boundingBox();
    std::vector<double> out = {polygon.area(), polygon.perimeter(), box.vecMin.x, box.vecMin.y, box.vecMax.x,
                               box.vecMax.y};
    for (size_t q = 1 + 2 * n; q + 1 < a.size(); q += 2) {
      out.push_back(polygon.isInside(static_cast<float>(a[q]), static_cast<float>(a[q + 1])) ? 1 : 0);
    }
    print(out);
  } else if (commandA == "ipoly" && isPolygonCommand(a)) {
    size_t n = static_cast<size_t>(a[0]);
    ets_IntPolygon polygon;
    for (size_t i = 0; i < n; ++i) {
      polygon.pushBack(ets_Int2DVec(static_cast<int32>(a[1 + 2 * i]), static_cast<int32>(a[2 + 2 * i])));
    }
    std::vector<double> out;
    for (size_t q = 1 + 2 * n; q + 1 < a.size(); q += 2) {
      out.push_back(polygon.isInside(static_cast<int32>(a[q]), static_cast<int32>(a[q + 1])) ? 1 : 0);
    }
    print(out);
  } else {
    std::printf("error: bad command '%s'\n", commandA.c_str());
  }
}

}  // namespace

int main() {
  ets_init();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream args(line);
    std::string command;
    args >> command;
    try {
      run(command, args);
    } catch (const ert_Error& errorA) {
      std::printf("error: %s\n", errorA.message);
    }
  }
  return 0;
}
