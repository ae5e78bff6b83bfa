// Test driver for the graph cross-checks (numbers in "%.9g", which float32
// values survive exactly; "error <message>" when the library raises):
//   example text|binary FILE     writes the two-node spatial graph example
//   rawexample text|binary FILE  writes the two-node raw graph example
//   read FILE                    reads a spatial graph (form detected) and
//                                prints "nodes N edges M", one "id x y z"
//                                line a node and "edge a b" an edge
//   rewrite IN OUT text|binary   reads a spatial graph and writes it again
//   ask                          answers one request a line from stdin:
//     tmat complete n x y z ... (n points) x y z ... (n points)
//                                -> egp_transformMat, row by row
//     sim n id x y ... m id x y ...  -> egp_similarityXY of the two graphs
//     fit src dst n id x y z ... m id x y z ...
//                                -> egp_StdRigidFit( src, dst ).alt: mat, vec
//     alt 2|3 type n id x y [z] ... m id x y [z] ...
//                                -> egp_alt2D/egp_alt3D of that ets_AltType:
//                                   mat, vec
//     ralt n id x y z ... m id x y ...
//                                -> egp_rigidAlt (3-D onto x-y): mat, vec
//     hull n x y z ...           -> positionArrXY (the x-y hull): x y a point
//     warp 2|3 mask n x y z ... k x y z group ... x y z ...
//                                -> warpSimilar (2) or warpSimilarXY (3) of
//                                   the n source points by the k reference
//                                   nodes (with their group bits) and their
//                                   k warped positions: x y z a point
//     grid x0 y0 dx dy nx ny     -> createGrid with edges: x y a node, then
//                                   "edges" and a b an edge
//     import scale min w h v ... n x y ...
//                                -> import from a w x h byte image (row by
//                                   row): the nodes' z
//     select type step n x y ... -> selected (1 grid inside, 2 chain along
//                                   the outline) of the n-corner polygon:
//                                   x y a node
//     rot axis angle cx cy cz n x y z ...
//                                -> rotateX/Y/Z (axis 0/1/2) in place, all
//                                   nodes selected: positions, then matrix
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/rigidfit.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/warp.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "testing/toolserver.h"

namespace {

esm_IOType typeOf(const char* nameA) { return strcmp(nameA, "binary") == 0 ? esm_IO_BINARY : esm_IO_ASCII; }

void writeTo(const ebs_Object& objectA, const char* fileA, const char* typeA) {
  esm_OutFStream out(ert_String(fileA), typeOf(typeA));
  objectA.write(out);
  out.close();
}

egp_SpatialGraph readFrom(const char* fileA) {
  egp_SpatialGraph graph;
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  graph.read(in);
  return graph;
}

ets_Float3DVecArr readPoints(std::istringstream& inA, int32 countA) {
  ets_Float3DVecArr arr;
  arr.size(countA);
  for (int32 i = 0; i < countA; ++i) inA >> arr[i].x >> arr[i].y >> arr[i].z;
  return arr;
}

// Reads "n id x y [z] ..." into a graph (z left 0 for two dimensions).
void readIdGraph(std::istringstream& inA, egp_SpatialGraph& graphA, int32 dimsA) {
  int32 n = 0;
  inA >> n;
  graphA.numberOfNodes(n);
  for (int32 i = 0; i < n; ++i) {
    ets_Float3DVec& p = graphA.node(i).position;
    inA >> graphA.node(i).id >> p.x >> p.y;
    if (dimsA == 3) inA >> p.z;
  }
}

void printMat(const ets_Float2DMat& mA) { printf("%.9g %.9g %.9g %.9g", mA.xx, mA.xy, mA.yx, mA.yy); }

void printMat(const ets_Float3DMat& mA) {
  printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g", mA.xx, mA.xy, mA.xz, mA.yx, mA.yy, mA.yz, mA.zx, mA.zy, mA.zz);
}

void printAlt(const ets_Float3DAlt& altA) {
  printMat(altA.mat);
  printf(" %.9g %.9g %.9g\n", altA.vec.x, altA.vec.y, altA.vec.z);
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string command;
  in >> command;
  if (command == "tmat") {
    int32 complete = 0, n = 0;
    in >> complete >> n;
    ets_Float3DVecArr p = readPoints(in, n);
    ets_Float3DVecArr q = readPoints(in, n);
    printMat(egp_transformMat(p, q, complete != 0));
    printf("\n");
  } else if (command == "sim") {
    egp_SpatialGraph a, b;
    readIdGraph(in, a, 2);
    readIdGraph(in, b, 2);
    printf("%.9g\n", static_cast<double>(egp_similarityXY(a, b)));
  } else if (command == "fit") {
    int32 limitSrc = 0, limitDst = 0;
    in >> limitSrc >> limitDst;
    egp_SpatialGraph src, dst;
    readIdGraph(in, src, 3);
    readIdGraph(in, dst, 3);
    printAlt(egp_StdRigidFit(limitSrc != 0, limitDst != 0).alt(src, dst));
  } else if (command == "alt") {
    int32 dims = 0, type = 0;
    in >> dims >> type;
    egp_SpatialGraph a, b;
    readIdGraph(in, a, dims);
    readIdGraph(in, b, dims);
    if (dims == 2) {
      ets_Float2DAlt alt = egp_alt2D(a, b, static_cast<ets_AltType>(type));
      printMat(alt.mat);
      printf(" %.9g %.9g\n", alt.vec.x, alt.vec.y);
    } else {
      printAlt(egp_alt3D(a, b, static_cast<ets_AltType>(type)));
    }
  } else if (command == "ralt") {
    egp_SpatialGraph src, dst;
    readIdGraph(in, src, 3);
    readIdGraph(in, dst, 2);
    printAlt(egp_rigidAlt(src, dst));
  } else if (command == "hull") {
    int32 n = 0;
    in >> n;
    egp_SpatialGraph graph;
    graph.numberOfNodes(n);
    graph.setPositions(readPoints(in, n));
    ets_FloatPolygon hull = graph.positionArrXY();
    for (int32 i = 0; i < hull.size(); ++i) printf("%.9g %.9g ", hull[i].x, hull[i].y);
    printf("\n");
  } else if (command == "warp") {
    int32 form = 0, n = 0, k = 0;
    uint32 mask = 0;
    in >> form >> mask >> n;
    egp_SpatialGraph src, ref, warped, out;
    src.numberOfNodes(n);
    src.setPositions(readPoints(in, n));
    in >> k;
    ref.numberOfNodes(k);
    for (int32 i = 0; i < k; ++i) {
      ets_Float3DVec& p = ref.node(i).position;
      in >> p.x >> p.y >> p.z >> ref.node(i).groupBF.word;
    }
    warped.numberOfNodes(k);
    warped.setPositions(readPoints(in, k));
    if (form == 2) out.warpSimilar(src, ref, warped, ebs_BitField(mask));
    if (form == 3) out.warpSimilarXY(src, ref, warped, ebs_BitField(mask));
    for (int32 i = 0; i < out.numberOfNodes(); ++i) {
      const ets_Float3DVec& p = out.node(i).position;
      printf("%.9g %.9g %.9g ", p.x, p.y, p.z);
    }
    printf("\n");
  } else if (command == "grid") {
    float x0 = 0, y0 = 0, dx = 0, dy = 0;
    int32 nx = 0, ny = 0;
    in >> x0 >> y0 >> dx >> dy >> nx >> ny;
    egp_SpatialGraph graph;
    graph.createGrid(x0, y0, dx, dy, nx, ny, true);
    for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
      printf("%.9g %.9g ", graph.node(i).position.x, graph.node(i).position.y);
    }
    printf("edges");
    for (int32 i = 0; i < graph.numberOfEdges(); ++i) printf(" %i %i", graph.edge(i).index1, graph.edge(i).index2);
    printf("\n");
  } else if (command == "import") {
    float scale = 0;
    int32 least = 0, w = 0, h = 0, n = 0;
    in >> scale >> least >> w >> h;
    eim_ByteImage image(w, h);
    for (int32 i = 0; i < image.size(); ++i) {
      int value = 0;
      in >> value;
      image[i] = static_cast<uint8>(value);
    }
    in >> n;
    egp_SpatialGraph graph;
    graph.numberOfNodes(n);
    for (int32 i = 0; i < n; ++i) in >> graph.node(i).position.x >> graph.node(i).position.y;
    graph.import(image, scale, least);
    for (int32 i = 0; i < n; ++i) printf("%.9g ", graph.node(i).position.z);
    printf("\n");
  } else if (command == "select") {
    int32 type = 0, n = 0;
    float step = 0;
    in >> type >> step >> n;
    ets_FloatPolygon polygon;
    polygon.size(n);
    for (int32 i = 0; i < n; ++i) in >> polygon[i].x >> polygon[i].y;
    egp_SpatialGraph graph;
    graph.selected(step, polygon, type, true);
    for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
      printf("%.9g %.9g ", graph.node(i).position.x, graph.node(i).position.y);
    }
    printf("\n");
  } else if (command == "rot") {
    int32 axis = 0, n = 0;
    double angle = 0;
    ets_Float3DVec c;
    in >> axis >> angle >> c.x >> c.y >> c.z >> n;
    egp_SpatialGraph graph;
    graph.numberOfNodes(n);
    graph.setPositions(readPoints(in, n));
    if (axis == 0) graph.rotateX(angle, c, graph, 0xffffffffu);
    if (axis == 1) graph.rotateY(angle, c, graph, 0xffffffffu);
    if (axis == 2) graph.rotateZ(angle, c, graph, 0xffffffffu);
    for (int32 i = 0; i < n; ++i) {
      const ets_Float3DVec& p = graph.node(i).position;
      printf("%.9g %.9g %.9g ", p.x, p.y, p.z);
    }
    printMat(graph.principalMat);
    printf("\n");
  } else {
    printf("error unknown request\n");
  }
}

int run(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "ask") == 0) {
    std::string line;
    while (std::getline(std::cin, line)) {
      try {
        answer(line);
      } catch (const ert_Error& errorA) {
        // One answer a line: the message's own line breaks become spaces.
        std::string message = errorA.message;
        for (char& c : message) c = c == '\n' ? ' ' : c;
        printf("error %s\n", message.c_str());
      }
    }
    return 0;
  }
  if (argc >= 4 && strcmp(argv[1], "example") == 0) {
    egp_SpatialGraph graph;
    graph.numberOfNodes(2);
    graph.node(0).position = ets_Float3DVec(-1, 0.5f, 0);
    graph.node(1).id = 12;
    graph.node(1).groupBF = 0x80000003u;
    graph.node(1).position = ets_Float3DVec(1, 0.5f, 0);
    graph.addEdge(0, 1);
    writeTo(graph, argv[3], argv[2]);
    return 0;
  }
  if (argc >= 4 && strcmp(argv[1], "rawexample") == 0) {
    egp_RawGraph graph;
    graph.numberOfNodes(2);
    graph.node(0).id = 5;
    graph.node(1).id = 7;
    graph.addEdge(0, 1);
    graph.rawTag = "face";
    writeTo(graph, argv[3], argv[2]);
    return 0;
  }
  if (argc >= 3 && strcmp(argv[1], "read") == 0) {
    egp_SpatialGraph graph = readFrom(argv[2]);
    printf("nodes %i edges %i\n", graph.numberOfNodes(), graph.numberOfEdges());
    for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
      const egp_SpatialNode& n = graph.node(i);
      printf("%i %.9g %.9g %.9g 0X%X\n", n.id, static_cast<double>(n.position.x), static_cast<double>(n.position.y),
             static_cast<double>(n.position.z), n.groupBF.word);
    }
    for (int32 i = 0; i < graph.numberOfEdges(); ++i) printf("edge %i %i\n", graph.edge(i).index1, graph.edge(i).index2);
    return 0;
  }
  if (argc >= 5 && strcmp(argv[1], "rewrite") == 0) {
    writeTo(readFrom(argv[2]), argv[3], argv[4]);
    return 0;
  }
  fprintf(stderr, "usage: fa_graph_tool example|rawexample|read|rewrite ...\n");
  return 2;
}

}  // namespace

static int toolMain(int argc, char** argv) {
  egp_init();
  try {
    return run(argc, argv);
  } catch (const ert_Error& errorA) {
    printf("error %s\n", errorA.message);
    return 1;
  }
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { egp_init(); }); }
