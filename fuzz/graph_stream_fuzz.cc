// Feeds arbitrary bytes to egp_GraphPtr::load after the graph library's init,
// as a model load meets stored graphs: the stream type detected from the
// first bytes, one object of any registered class read and kept only when it
// is a graph, then written again in both forms. Every failure must be the
// library's ert_Error. Given FUZZ_SEED_DIR, writes the two-node spatial graph
// example in text and in its 124-byte binary form, and one stream of every
// creatable graph class; the facial master graph seed comes from
// Kernel/common/src/Graph/testing/master_graph.py (its first argument names
// the file to write); the spatial graphs inside the face models the project
// builds seed it too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/graphptr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/models/testing/model_seeds.h"

namespace {

void writeSeed(const ebs_Object& objectA, const std::string& nameA) {
  const char* dir = getenv("FUZZ_SEED_DIR");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    objectA.writeToByteArr(bytes, type);
    std::string path = std::string(dir) + "/seed_" + nameA + (type == esm_IO_ASCII ? ".txt" : ".bin");
    if (FILE* f = fopen(path.c_str(), "wb")) {
      fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
      fclose(f);
    }
  }
}

void writeSeeds() {
  if (getenv("FUZZ_SEED_DIR") == nullptr) return;
  egp_SpatialGraph example;
  example.numberOfNodes(2);
  example.node(0).position = ets_Float3DVec(-1, 0.5f, 0);
  example.node(1).id = 12;
  example.node(1).groupBF = 0x80000003u;
  example.node(1).position = ets_Float3DVec(1, 0.5f, 0);
  example.addEdge(0, 1);
  writeSeed(example, "spatial_example");
  for (uint32 id = egp_CID_NoClass; id <= egp_CID_StdRigidFit; ++id) {
    ebs_ObjectPtr object;
    try {
      object.create(egp_classIdOf(id));
    } catch (const ert_Error&) {
      continue;
    }
    writeSeed(*object, object->classId().name);
  }
  // The spatial graphs stored in the face models the project builds.
  fuzz_seed::writeModelSeeds(getenv("FUZZ_SEED_DIR"), {egp_CID_SpatialGraph});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  egp_init();
  ert_setWarningHook([](const char*) {});
  writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    egp_GraphPtr graph;
    graph.load(in);
    if (!graph.isNull()) {
      ert_TmplArr<uint8> bytes;
      graph->writeToByteArr(bytes, esm_IO_BINARY);
      ebs_String text;
      graph->writeToString(text);
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
