// Feeds arbitrary bytes to the face library's object reader as a model file
// meets stored face meshes, models and topologies, then uses what was read
// the way its users do: a mesh or model is rendered into 64 x 64 gray and
// colour images by every method, lit, refined and edited; a topology is
// fitted to a detection over its ids (rigid, isotropic and full); a
// detection record is written in both forms and read back. Reading
// must end in the library's ert_Error or in objects whose use stays inside
// their arrays and the images (ASan and UBSan watch). Given FUZZ_SEED_DIR,
// writes a filled mesh, model, topology and detection in text and binary
// form, and the topologies of the landmarkers the project builds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/topologyfit.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/models/testing/model_seeds.h"
#include "Kernel/common/models/testing/object_seed.h"

namespace {

vtp_Mesh seedMesh() {
  vtp_Mesh m;
  m.posArr.size(4);
  const float xy[4][2] = {{5, 5}, {50, 8}, {30, 55}, {8, 40}};
  for (int32 i = 0; i < 4; ++i) {
    m.posArr[i] = ets_Float3DVec(xy[i][0], xy[i][1], static_cast<float>(i));
    m.idArr.append(i);
    m.symMap.append(3 - i);
  }
  m.triagArr.size(2);
  m.triagArr[0] = ets_Int3DVec(0, 1, 2);
  m.triagArr[1] = ets_Int3DVec(0, 2, 3);
  return m;
}

void writeSeeds(const char* dirA) {
  const vtp_Mesh mesh = seedMesh();
  fuzz_seed::writeObjectSeed(dirA, "mesh", mesh);
  eim_ByteImage texture(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) texture.data[i] = static_cast<uint8>(i * 7);
  vtp_Model model;
  model.create(mesh, texture, true, 1);
  fuzz_seed::writeObjectSeed(dirA, "model", model);
  vtp_Topology topology;
  topology.idArrE.append(1);
  topology.idArrE.append(2);
  topology.idArrE.append(3);
  topology.posVecE.size(9);
  topology.precVecE.size(18);
  for (int32 i = 0; i < 9; ++i) topology.posVecE[i] = static_cast<float>(i % 4);
  for (int32 i = 0; i < 18; ++i) topology.precVecE[i] = i % 6 == 0 || i % 6 == 3 || i % 6 == 5 ? 1.0f : 0.0f;
  fuzz_seed::writeObjectSeed(dirA, "topology", topology);
  vtp_Detection detection;
  detection.init(topology.idArrE);
  detection.addPrecision(0, 10, 20, 1, 0, 1);
  detection.addPrecision(0, 11, 21, 2, 1, 2);
  detection.addPrecision(2, 30, 40, 0.5f, 0, 0.5f);
  fuzz_seed::writeObjectSeed(dirA, "detection", detection);
  fuzz_seed::writeModelSeeds(dirA, {vtp_CID_Topology});
}

void useMesh(const vtp_Mesh& meshA) {
  vtp_Renderer renderer;
  eim_ByteImage grey;
  eim_RGBByteImage colour;
  const bool isModel = meshA.isA(vtp_classIdOf(vtp_CID_Model));
  for (int32 method : {0, 1, 2}) {
    renderer.textureRenderMethodE = method;
    renderer.mirrorTextureE = method == 0;
    renderer.backgroundSmoothingE = method != 1;
    try {
      renderer.renderToImage(meshA, grey, 64, 64);
      renderer.renderToImage(meshA, colour, 64, 64);
    } catch (const ert_Error&) {
    }
    if (!isModel) break;
  }
  if (isModel) {
    try {
      static_cast<const vtp_Model&>(meshA).light(true);
    } catch (const ert_Error&) {
    }
  }
  ebs_ObjectPtr copy = meshA.clone();
  vtp_Mesh& edited = static_cast<vtp_Mesh&>(*copy);
  edited.refine(ets_Float2DVec(20, 20));
  edited.addTriangle(ets_Float2DVec(20, 20), ets_Float2DVec(70, 30), 9);
  edited.removeNode(0);
  edited.normalsCenter();
  edited.longestEdge();
}

void useTopology(const vtp_Topology& topologyA) {
  // Bounded work: the fits are cubic in the node count.
  if (topologyA.nodes() == 0 || topologyA.nodes() > 40) return;
  vtp_Detection detection;
  detection.init(topologyA.idArrE, topologyA.graph(), 1.5f);
  ets_Float3DMat rigid;
  ets_FloatVec p;
  try {
    vtp_TopologyFit::fit(topologyA, detection, 3, rigid);
    vtp_TopologyFit::isotropicFit(topologyA, detection, p);
    vtp_TopologyFit::fit(topologyA, detection, p);
    topologyA.logDet();
  } catch (const ert_Error&) {
  }
}

// A detection record read whole holds together: each of its forms reads
// back as written.
std::string formOf(const vtp_Detection& detectionA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  detectionA.write(out);
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

void useDetection(const vtp_Detection& detectionA) {
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const std::string form = formOf(detectionA, type);
    vtp_Detection back;
    // A text form is read with its terminating zero.
    esm_InMemStream in(form.c_str(), static_cast<int64>(form.size()) + (type == esm_IO_ASCII ? 1 : 0), type);
    back.read(in);
    if (formOf(back, type) != form) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vtp_init();
  ert_setWarningHook([](const char*) {});
  if (const char* dir = getenv("FUZZ_SEED_DIR")) writeSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull()) return 0;
    if (object->isA(vtp_classIdOf(vtp_CID_Mesh))) useMesh(static_cast<const vtp_Mesh&>(*object));
    if (object->isA(vtp_classIdOf(vtp_CID_Topology))) useTopology(static_cast<const vtp_Topology&>(*object));
    if (object->isA(vtp_classIdOf(vtp_CID_Detection))) {
      try {
        useDetection(static_cast<const vtp_Detection&>(*object));
      } catch (const ert_Error&) {
        abort();  // a record read whole that does not write or read back
      }
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
