// Helpers shared by the tracking tests: a fixture that initialises the
// library, error texts, stream reading and small graphs.
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_TR_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_TR_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace vtr_test {

using fa_test::errorOf;
using fa_test::formOf;

inline std::string err(const std::string& textA) { return "ert_Error " + textA; }

class TrackerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vtr_init(); }
};

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

struct NodeSpec {
  float x, y, z;
  uint32 groups = 0x80000001u;  // a read node always carries bit 31
};

// Nodes with ids 0, 1, ... at the given positions.
inline egp_SpatialGraph graphOf(std::initializer_list<NodeSpec> nodesA) {
  egp_SpatialGraph graph;
  int32 id = 0;
  for (const NodeSpec& spec : nodesA) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
    node.id = id++;
    node.position = ets_Float3DVec(spec.x, spec.y, spec.z);
    node.groupBF = ebs_BitField(spec.groups);
  }
  return graph;
}

}  // namespace vtr_test

#endif  // KERNEL_COMMON_SRC_TRACKER_TESTING_TR_TEST_UTIL_H_
