// Test driver for the topology cross-checks (served, testing/toolserver.h).
// Standard input: uint32 length + a stored object (binary or text), then for
// the fitting commands records of six float32 (node index, x, y, pxx, pxy,
// pyy) added with addPrecision. All output little-endian.
//   echo       writes the object read back in binary form
//   text       writes it in text form
//   mats       float32 M (3n x 3n), M m (3n), L (n x n), L m per axis (3 x n)
//   error      after the object, 3n float32 p: float32 error( p )
//   full       float32 energy, then the 3n fitted positions
//   iso        the same with the isotropic fit
//   rigid K    float32 energy, then the 9 elements of the rigid matrix
//   work K ISO the working-copy fit (fit with a topology reference holding the
//              object, K iterations, ISO 0/1): float32 energy, the rigid
//              matrix, then the 3n positions
//   pose SD    records give graph nodes (index = node id): the 9 elements of
//              process( graph ) with that default standard deviation
//   surface W H INSIDE AMBIENT LX LY LZ  (no object) stdin: int32 n, n x 3
//              float32 positions, int32 m, m x 3 int32 triangles; writes the
//              W x H RGB bytes of renderSurface with those settings
//   normals    (no object) the same mesh input: float32 x 3 normalsCenter
//   edges      (no object) stdin: int32 n, n int32 pairs, int32 m, m pairs:
//              the pairs after sortEdges, then per query getIndex or -1
//   texture W H METHOD MIRROR TW TH  (no object) the mesh input, then n x 3
//              float32 texture positions, n int32 mirror entries and TW x TH
//              gray texture bytes: the W x H gray image of renderToImage
//   light W H  (no object) the same mesh input followed by W x H gray bytes:
//              the float32 x 4 light of the model created from them
// An error answers "error <message>" and status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/topologyfit.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "testing/standard_input.h"
#include "testing/toolserver.h"

namespace {

void put(const void* dataA, size_t sizeA) {
  if (sizeA > 0) fwrite(dataA, 1, sizeA, stdout);
}

void putFloats(const ets_FloatVec& vA) { put(vA.data, 4 * static_cast<size_t>(vA.size())); }

void putMat(const ets_Float3DMat& mA) { put(&mA.xx, 9 * sizeof(float)); }

struct Input {
  vtp_Topology topology;
  std::vector<float> rest;
};

Input readInput() {
  std::string all = me_testing::readStandardInput();
  Input in;
  uint32 length = 0;
  if (all.size() < 4) throw ert_Error("short input");
  memcpy(&length, all.data(), 4);
  if (length > all.size() - 4) throw ert_Error("short object");
  esm_InMemStream stream(all.data() + 4, length, esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(stream, object);
  in.topology = *object;
  const size_t tail = all.size() - 4 - length;
  in.rest.resize(tail / 4);
  if (tail >= 4) memcpy(in.rest.data(), all.data() + 4 + length, in.rest.size() * 4);
  return in;
}

vtp_Detection detectionOf(const Input& inA) {
  vtp_Detection d;
  d.init(inA.topology.idArrE);
  for (size_t r = 0; r + 6 <= inA.rest.size(); r += 6) {
    const float* v = &inA.rest[r];
    d.addPrecision(static_cast<int32>(v[0]), v[1], v[2], v[3], v[4], v[5]);
  }
  return d;
}

std::string formOf(const ebs_Object& objectA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  objectA.write(out);
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

vtp_Mesh readMesh(std::string& restA) {
  std::string all = me_testing::readStandardInput();
  size_t at = 0;
  auto take = [&](void* outA, size_t sizeA) {
    if (at + sizeA > all.size()) throw ert_Error("short mesh input");
    memcpy(outA, all.data() + at, sizeA);
    at += sizeA;
  };
  vtp_Mesh m;
  int32 n = 0, t = 0;
  take(&n, 4);
  if (n < 0 || n > 100000) throw ert_Error("bad node count");
  m.posArr.size(n);
  for (int32 i = 0; i < n; ++i) {
    float v[3];
    take(v, 12);
    m.posArr[i] = ets_Float3DVec(v[0], v[1], v[2]);
    m.idArr.append(i);
    m.symMap.append(-1);
  }
  take(&t, 4);
  if (t < 0 || t > 100000) throw ert_Error("bad triangle count");
  m.triagArr.size(t);
  for (int32 i = 0; i < t; ++i) {
    int32 c[3];
    take(c, 12);
    m.triagArr[i] = ets_Int3DVec(c[0], c[1], c[2]);
  }
  restA = all.substr(at);
  return m;
}

int runMesh(const std::string& commandA, int argc, char** argv) {
  std::string rest;
  const vtp_Mesh m = readMesh(rest);
  if (commandA == "light" && argc == 4) {
    const int32 w = atoi(argv[2]), h = atoi(argv[3]);
    if (w < 0 || h < 0 || static_cast<int64>(w) * h != static_cast<int64>(rest.size())) return 2;
    eim_ByteImage texture(w, h);
    if (!rest.empty()) memcpy(texture.data, rest.data(), rest.size());
    vtp_Model model;
    model.create(m, texture, false, 1);
    const ets_FloatVec l = model.light(false);
    putFloats(l);
    return 0;
  }
  if (commandA == "texture" && argc == 8) {
    const int32 n = m.nodes();
    const int32 tw = atoi(argv[6]), th = atoi(argv[7]);
    if (tw < 1 || th < 1 || rest.size() != static_cast<size_t>(16 * n) + static_cast<size_t>(tw) * th) return 2;
    vtp_Model model;
    eim_ByteImage texture(tw, th);
    memcpy(texture.data, rest.data() + 16 * n, static_cast<size_t>(tw) * th);
    model.create(m, texture, false, 1);
    for (int32 i = 0; i < n; ++i) {
      float v[3];
      memcpy(v, rest.data() + 12 * i, 12);
      model.refArr[i] = ets_Float3DVec(v[0], v[1], v[2]);
      memcpy(&model.symMap[i], rest.data() + 12 * n + 4 * i, 4);
    }
    vtp_Renderer r;
    r.textureRenderMethodE = atoi(argv[4]);
    r.mirrorTextureE = atoi(argv[5]) != 0;
    eim_ByteImage image;
    r.renderToImage(model, image, atoi(argv[2]), atoi(argv[3]));
    put(image.data, static_cast<size_t>(image.size()));
    return 0;
  }
  if (commandA == "normals") {
    const ets_Float3DVec c = m.normalsCenter();
    put(&c.x, 12);
    return 0;
  }
  if (argc != 9) return 2;
  vtp_Renderer r;
  r.renderInsideE = atoi(argv[4]) != 0;
  r.ambientIntensityE = strtof(argv[5], nullptr);
  r.lightVecE = ets_Float3DVec(strtof(argv[6], nullptr), strtof(argv[7], nullptr), strtof(argv[8], nullptr));
  eim_RGBByteImage image;
  r.renderSurface(m, image, atoi(argv[2]), atoi(argv[3]));
  put(image.data, 3 * static_cast<size_t>(image.size()));
  return 0;
}

int runEdges() {
  std::string all = me_testing::readStandardInput();
  std::vector<int32> v(all.size() / 4);
  if (!v.empty()) memcpy(v.data(), all.data(), v.size() * 4);
  size_t at = 0;
  auto next = [&]() { return at < v.size() ? v[at++] : 0; };
  const int32 n = next();
  ets_Int2DVecArr edges;
  edges.size(n);
  for (int32 i = 0; i < n; ++i) {
    const int32 x = next();
    edges[i] = ets_Int2DVec(x, next());
  }
  vtp_Mesh::sortEdges(edges, 0, n);
  for (int32 i = 0; i < n; ++i) {
    const int32 pair[2] = {edges[i].x, edges[i].y};
    put(pair, 8);
  }
  const int32 m = next();
  for (int32 i = 0; i < m; ++i) {
    const int32 x = next();
    const ets_Int2DVec q(x, next());
    int32 found = -1;
    try {
      found = vtp_Mesh::getIndex(edges, q);
    } catch (const ert_Error&) {
    }
    put(&found, 4);
  }
  return 0;
}

int run(const std::string& commandA, int argc, char** argv) {
  if (commandA == "edges") return runEdges();
  if (commandA == "surface" || commandA == "normals" || commandA == "light" ||
      commandA == "texture")
    return runMesh(commandA, argc, argv);
  const Input in = readInput();
  const vtp_Topology& t = in.topology;
  if (commandA == "echo" || commandA == "text") {
    const std::string s = formOf(t, commandA == "echo" ? esm_IO_BINARY : esm_IO_ASCII);
    put(s.data(), s.size());
    return 0;
  }
  if (commandA == "mats") {
    ets_FloatMat m;
    t.precisionMat(m);
    for (int32 r = 0; r < m.height(); ++r) putFloats(m[r]);
    ets_FloatVec v;
    t.precisionVec(v);
    putFloats(v);
    t.isotropicMat(m);
    for (int32 r = 0; r < m.height(); ++r) putFloats(m[r]);
    ets_FloatVec x, y, z;
    t.isotropicVec(x, y, z);
    putFloats(x);
    putFloats(y);
    putFloats(z);
    return 0;
  }
  if (commandA == "error") {
    ets_FloatVec p;
    p.size(static_cast<int32>(in.rest.size()));
    for (int32 i = 0; i < p.size(); ++i) p[i] = in.rest[i];
    const float e = t.error(p);
    put(&e, 4);
    return 0;
  }
  if (commandA == "pose" && argc == 3) {
    vtp_TopologyFit fit;
    fit.topologyE.assign(t);
    fit.defaultStdDevE = strtof(argv[2], nullptr);
    egp_SpatialGraph g;
    const int32 nodes = static_cast<int32>(in.rest.size() / 6);
    g.numberOfNodes(nodes);
    for (int32 k = 0; k < nodes; ++k) {
      g.node(k).id = static_cast<int32>(in.rest[6 * k]);
      g.node(k).position = ets_Float3DVec(in.rest[6 * k + 1], in.rest[6 * k + 2], 0.0f);
    }
    ets_Float3DMat pose;
    fit.process(g, pose);
    putMat(pose);
    return 0;
  }
  const vtp_Detection d = detectionOf(in);
  if (commandA == "full" || commandA == "iso") {
    ets_FloatVec p;
    const float e = commandA == "full" ? vtp_TopologyFit::fit(t, d, p) : vtp_TopologyFit::isotropicFit(t, d, p);
    put(&e, 4);
    putFloats(p);
    return 0;
  }
  if (commandA == "rigid" && argc == 3) {
    ets_Float3DMat r;
    const float e = vtp_TopologyFit::fit(t, d, atoi(argv[2]), r);
    put(&e, 4);
    putMat(r);
    return 0;
  }
  if (commandA == "work" && argc == 4) {
    vtp_TopologyFit fit;
    fit.topologyE.assign(t);
    fit.rigidIterationsE = atoi(argv[2]);
    fit.isotropicFitE = atoi(argv[3]) != 0;
    ets_Float3DMat r;
    ets_FloatVec p;
    const float e = fit.fit(d, r, p);
    put(&e, 4);
    putMat(r);
    putFloats(p);
    return 0;
  }
  fprintf(stderr, "bad arguments\n");
  return 2;
}

int toolMain(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: fa_topology_tool echo|text|mats|error|full|iso|rigid|work|pose ...\n");
    return 2;
  }
  try {
    return run(argv[1], argc, argv);
  } catch (const ert_Error& errorA) {
    printf("error %s\n", errorA.message);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { vtp_init(); }); }
