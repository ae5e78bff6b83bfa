// Test driver for the tracking cross-checks: reads one request a line from
// standard input and answers one line each ("error <message>" when the
// library raises). Floats are answered in hexadecimal (%a), exactly.
//   kal px py pz qx qy qz r  step...  -> a Kalman scalar filter with those
//       parameters runs the steps: "R" reset, "P t v f" process (answers the
//       value, rate and P00 P01 P11), "D t" predict (answers the value)
//   sim n  x y g ...  x y g ...        -> vtr_plainSim of two n-node graphs
//   rigid|planar n  x y z ...  x y z ... -> the first process of a rigid
//       (planar) filter without scalar filters, reference then measured
//       graph: the graph library's fit (matrix row by row, vector), the
//       pose, then the output positions
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace {

void hex(float valueA) { printf(" %a", static_cast<double>(valueA)); }

egp_SpatialGraph readGraph(std::istringstream& inA, int32 countA) {
  egp_SpatialGraph graph;
  for (int32 i = 0; i < countA; ++i) {
    double x = 0, y = 0;
    unsigned groups = 0;
    inA >> x >> y >> groups;
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), 0.0f);
    node.groupBF = ebs_BitField(groups);
  }
  return graph;
}

egp_SpatialGraph readGraph3(std::istringstream& inA, int32 countA) {
  egp_SpatialGraph graph;
  for (int32 i = 0; i < countA; ++i) {
    double x = 0, y = 0, z = 0;
    inA >> x >> y >> z;
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    node.groupBF = ebs_BitField(0x80000001u);
  }
  return graph;
}

void rigid(std::istringstream& inA, vtr_RigidFilterBase& filterA, int32 componentsA) {
  int32 n = 0;
  inA >> n;
  filterA.refGraphE.assign(readGraph3(inA, n));
  egp_SpatialGraph measured = readGraph3(inA, n), out;
  filterA.process(1.0f, 0.0, measured, out);
  egp_SpatialGraph centred;
  centred = *filterA.refGraphE.get();
  ets_Float3DVec c = centred.centerOfGravity(ebs_BitField(0xffffffffu));
  centred.translate(ets_Float3DVec(-c.x, -c.y, -c.z), ebs_BitField(0xffffffffu));
  if (componentsA == 6) {
    ets_Float3DAlt fit = egp_alt3D(centred, measured, ets_RIGID);
    const ets_Float3DMat& m = fit.mat;
    for (float v : {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz, fit.vec.x, fit.vec.y, fit.vec.z}) hex(v);
  } else {
    ets_Float2DAlt fit = egp_alt2D(centred, measured, ets_RIGID);
    for (float v : {fit.mat.xx, fit.mat.xy, fit.mat.yx, fit.mat.yy, fit.vec.x, fit.vec.y}) hex(v);
  }
  for (int32 k = 0; k < componentsA; ++k) hex(filterA.pose()[k]);
  for (int32 i = 0; i < out.numberOfNodes(); ++i) {
    const ets_Float3DVec& p = out.node(i).position;
    hex(p.x), hex(p.y), hex(p.z);
  }
  printf("\n");
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string op;
  in >> op;
  if (op == "kal") {
    vtr_KalmanScalarFilter filter;
    float p[7] = {};
    for (float& v : p) {
      double d = 0;
      in >> d;
      v = static_cast<float>(d);
    }
    filter.pInit = ets_Float3DVec(p[0], p[1], p[2]);
    filter.q = ets_Float3DVec(p[3], p[4], p[5]);
    filter.r = p[6];
    std::string step;
    while (in >> step) {
      if (step == "R") {
        filter.reset();
      } else if (step == "P") {
        double t = 0, v = 0, f = 0;
        in >> t >> v >> f;
        hex(filter.process(t, static_cast<float>(v), static_cast<float>(f)));
        hex(filter.rate), hex(filter.p00), hex(filter.p01), hex(filter.p11);
      } else if (step == "D") {
        double t = 0;
        in >> t;
        hex(filter.predict(t));
      }
    }
    printf("\n");
  } else if (op == "sim") {
    int32 n = 0;
    in >> n;
    egp_SpatialGraph g1 = readGraph(in, n);
    egp_SpatialGraph g2 = readGraph(in, n);
    hex(vtr_plainSim(g1, g2));
    printf("\n");
  } else if (op == "rigid") {
    vtr_RigidFilter filter;
    rigid(in, filter, 6);
  } else if (op == "planar") {
    vtr_RigidPlanarFilter filter;
    rigid(in, filter, 4);
  } else {
    printf("error unknown request\n");
  }
}

}  // namespace

int main() {
  vtr_init();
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
