// Test driver for the geometry cross-checks: reads one request a line from
// standard input and answers one line each (numbers in "%.9g", which float32
// values survive exactly; "error <message>" when the library raises).
//   hull n x0 y0 ... xn-1 yn-1             -> the hull's corner indices
//   alt2 kind n sx sy ... dx dy ...        -> mat xx xy yx yy, vec x y
//   outliers dist n sx sy ... dx dy ...    -> the rejected pair indices, in order
//   alt3 kind n sx sy sz ... dx dy dz ...  -> mat row by row, vec x y z
//   rigid n sx sy sz ... dx dy ...         -> ege_rigidAlt: mat row by row, vec
//   rbf2 type altType sigma n m sx sy ... dx dy ... px py ...
//                                          -> the radial-basis map's affine
//      part (mat, vec), its sigma after init, the images of the m points
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Geometry/hull.h"
#include "Kernel/common/src/Geometry/rigidalt.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"

namespace {

ege_Cluster2D readCluster2D(std::istringstream& inA, int32 countA) {
  ege_Cluster2D c;
  c.size(countA);
  for (int32 i = 0; i < countA; ++i) inA >> c[i].x >> c[i].y;
  return c;
}

ege_Cluster3D readCluster3D(std::istringstream& inA, int32 countA) {
  ege_Cluster3D c;
  c.size(countA);
  for (int32 i = 0; i < countA; ++i) inA >> c[i].x >> c[i].y >> c[i].z;
  return c;
}

void print3D(const ets_Float3DAlt& altA) {
  const ets_Float3DMat& m = altA.mat;
  printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx,
         m.zy, m.zz, altA.vec.x, altA.vec.y, altA.vec.z);
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string command;
  in >> command;
  if (command == "hull") {
    int32 n = 0;
    in >> n;
    ege_Cluster2D c = readCluster2D(in, n);
    ebs_IntArr corners;
    ege_convexHullIndices(c.data, c.size(), corners);
    for (int32 i = 0; i < corners.size(); ++i) printf(i == 0 ? "%i" : " %i", corners[i]);
    printf("\n");
  } else if (command == "alt2") {
    int32 kind = 0, n = 0;
    in >> kind >> n;
    ege_Cluster2D src = readCluster2D(in, n);
    ege_Cluster2D dst = readCluster2D(in, n);
    ets_Float2DAlt fit = src.alt(dst, static_cast<ets_AltType>(kind));
    printf("%.9g %.9g %.9g %.9g %.9g %.9g\n", fit.mat.xx, fit.mat.xy, fit.mat.yx, fit.mat.yy, fit.vec.x, fit.vec.y);
  } else if (command == "outliers") {
    float dist = 0;
    int32 n = 0;
    in >> dist >> n;
    ege_Cluster2D src = readCluster2D(in, n);
    ege_Cluster2D dst = readCluster2D(in, n);
    ebs_IntArr rejected = src.outlierIndexArr(dst, dist);
    for (int32 i = 0; i < rejected.size(); ++i) printf(i == 0 ? "%i" : " %i", rejected[i]);
    printf("\n");
  } else if (command == "alt3") {
    int32 kind = 0, n = 0;
    in >> kind >> n;
    ege_Cluster3D src = readCluster3D(in, n);
    ege_Cluster3D dst = readCluster3D(in, n);
    print3D(src.alt(dst, static_cast<ets_AltType>(kind)));
  } else if (command == "rbf2") {
    int32 type = 0, altType = 0, n = 0, m = 0;
    float sigma = 0;
    in >> type >> altType >> sigma >> n >> m;
    ege_RBFMap2D map;
    map.type(static_cast<ege_RBFType>(type));
    map.altType(static_cast<ets_AltType>(altType));
    map.sigma(sigma);
    map.srcCluster(readCluster2D(in, n), true);
    map.dstCluster(readCluster2D(in, n), true);
    ege_Cluster2D images;
    map.project(readCluster2D(in, m), images);
    const ets_Float2DAlt& fit = map.alt();
    printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g", fit.mat.xx, fit.mat.xy, fit.mat.yx, fit.mat.yy, fit.vec.x, fit.vec.y,
           map.sigma());
    for (int32 i = 0; i < images.size(); ++i) printf(" %.9g %.9g", images[i].x, images[i].y);
    printf("\n");
  } else if (command == "rigid") {
    int32 n = 0;
    in >> n;
    ege_Cluster3D src = readCluster3D(in, n);
    ege_Cluster2D dst = readCluster2D(in, n);
    print3D(ege_rigidAlt(src, dst));
  } else {
    printf("error unknown request %s\n", command.c_str());
  }
}

}  // namespace

int main() {
  ege_init();
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    try {
      answer(line);
    } catch (const ert_Error& errorA) {
      printf("error %s\n", errorA.message);
    }
  }
  return 0;
}
