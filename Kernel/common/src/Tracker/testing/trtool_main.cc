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
//   piece NAME                        -> the binary form (hex) of one of
//       the finder model's parts made by other libraries: gabor, refgraph,
//       cluster, box, rect, detector, module (a tracker module without
//       tracker)
//   flow SEED DX DY DEG SCALE          -> the model flow started on a blob
//       frame and run on the frame moved by the motion: the current
//       transform before and after (xx xy yx yy x y each) and the points
//       after (x y each)
//   finder HEX                        -> reads a tracker module, answers
//       "name=value" pairs of its tracking parts, routes "set range" 30 60,
//       and the module written again in binary (hex)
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
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/Tracker/gaborflow.h"
#include "Kernel/common/src/Tracker/scanrevisor.h"
#include "Kernel/common/src/Tracker/stdtracker.h"
#include "Kernel/common/src/Tracker/testing/stubdetectorlib.h"
#include "Kernel/common/src/Tracker/testing/tr_sequence.h"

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

template <class FilterA>
void rigid(std::istringstream& inA, FilterA& filterA, int32 componentsA) {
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

void printHex(const ebs_Object& objectA) {
  ert_TmplArr<uint8> bytes;
  objectA.writeToByteArr(bytes, esm_IO_BINARY);
  for (int32 i = 0; i < bytes.size(); ++i) printf("%02x", bytes[i]);
  printf("\n");
}

void piece(const std::string& nameA) {
  if (nameA == "gabor") {
    printHex(vtr_test::modelFlow().gaborParamE);
  } else if (nameA == "refgraph") {
    printHex(vtr_test::modelGraph());
  } else if (nameA == "cluster") {
    printHex(vtr_test::modelFlow().initClusterE);
  } else if (nameA == "box") {
    vde_BoxParam box;
    box.scale = 4;
    printHex(box);
  } else if (nameA == "rect") {
    printHex(ets_IntRect());
  } else if (nameA == "detector") {
    vtt_StubDetector detector;
    detector.graph = vtr_test::startGraph();
    printHex(detector);
  } else if (nameA == "module") {
    printHex(vde_TrackerModule());
  } else {
    printf("error unknown piece\n");
  }
}

void finder(const std::string& hexA) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hexA.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hexA.substr(i, 2), nullptr, 16)));
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  vde_TrackerModule& module = dynamic_cast<vde_TrackerModule&>(*object);
  vtr_StdTracker& t = dynamic_cast<vtr_StdTracker&>(*module.trackerRef.get());
  const vtr_GaborFlow& flow = dynamic_cast<const vtr_GaborFlow&>(*t.flowE.get());
  const vtr_RigidFilter& filter = dynamic_cast<const vtr_RigidFilter&>(*t.filterE.get());
  vtr_ScanRevisor& revisor = dynamic_cast<vtr_ScanRevisor&>(*t.revisorE.get());
  const vtr_KalmanScalarFilter& kx = dynamic_cast<const vtr_KalmanScalarFilter&>(*filter.xFilterE.get());
  const vtr_KalmanScalarFilter& ks = dynamic_cast<const vtr_KalmanScalarFilter&>(*filter.scaleFilterE.get());
  printf("flow.refid=%d,%d flow.ref=%g flow.width=%d flow.yoffs=%d flow.points=%d flow.iter=%d flow.thr=%g "
         "flow.offset=%g flow.type=%d flow.levels=%d ",
         flow.refDistanceE.id1, flow.refDistanceE.id2, flow.refDistanceE.value, flow.workWidthE, flow.yOffsE,
         flow.initClusterE.size(), flow.dispIterationsE, flow.simThrE, flow.confOffsetE, flow.trackTypeE,
         flow.gaborParamE.levelsE);
  printf("filter.smooth=%g filter.nodes=%d filter.kx=%g,%g,%g,%g filter.ks.r=%g filter.roll=%d ", filter.smoothnessE,
         static_cast<const egp_SpatialGraph*>(filter.refGraphE.get())->numberOfNodes(), kx.pInit.x, kx.pInit.z, kx.q.x,
         kx.r, ks.r, filter.rollFilterE.isNull() ? 0 : 1);
  printf("revisor.ratio=%g revisor.roll=%g revisor.pan=%g revisor.sens=%g revisor.refid=%d,%d revisor.scale=%g "
         "revisor.detector=%d ",
         revisor.sizeRatioE, revisor.rollRangeE, revisor.panRangeE, revisor.sensitivityE, revisor.refDistanceE.id1,
         revisor.refDistanceE.id2, revisor.regionE.scale, revisor.detector() == t.detectorE.get() ? 1 : 0);
  printf("tracker.simthr=%g,%g tracker.quality=%g tracker.smooth=%g tracker.rate=%g ", t.graphSimThrE.min,
         t.graphSimThrE.max, t.qualityE, t.smoothnessE, t.frameRateE);
  float range[2] = {30.0f, 60.0f};
  module.execute(ebs_String("set range"), range);
  printf("routed=%g,%g ", t.scaleRangeE.min, t.scaleRangeE.max);
  // A frame through the tracker: the stub's graph with its confidence.
  eim_ByteImage frame(64, 64);
  vde_TrackInfoArr tracks;
  int32 n = t.process(frame, -1.0, tracks);
  printf("tracks=%d conf=%g ", n, n > 0 ? tracks[0].conf : 0.0f);
  printHex(module);
}

void flowStep(std::istringstream& inA) {
  unsigned seed = 0;
  vtr_test::Motion motion;
  inA >> seed >> motion.dx >> motion.dy >> motion.angleDeg >> motion.scale;
  vtr_test::Blob blob(seed);
  vtr_GaborFlow flow = vtr_test::modelFlow();
  flow.init(blob.frame(vtr_test::Motion()), vtr_test::startGraph());
  auto alt = [](const ets_Float2DAlt& aA) {
    for (float v : {aA.mat.xx, aA.mat.xy, aA.mat.yx, aA.mat.yy, aA.vec.x, aA.vec.y}) hex(v);
  };
  alt(flow.currentTransform());
  egp_SpatialGraph out;
  flow.process(blob.frame(motion), out);
  alt(flow.currentTransform());
  for (int32 i = 0; i < flow.points().size(); ++i) hex(flow.points()[i].x), hex(flow.points()[i].y);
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
  } else if (op == "piece") {
    std::string name;
    in >> name;
    piece(name);
  } else if (op == "flow") {
    flowStep(in);
  } else if (op == "finder") {
    std::string hex;
    in >> hex;
    finder(hex);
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
  vtt_init();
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
