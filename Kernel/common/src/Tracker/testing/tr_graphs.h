// Small spatial graphs for the tracking tests and benchmarks.
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_TR_GRAPHS_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_TR_GRAPHS_H_

#include <initializer_list>

#include "Kernel/common/src/Graph/spatialgraph.h"

namespace vtr_test {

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

#endif  // KERNEL_COMMON_SRC_TRACKER_TESTING_TR_GRAPHS_H_
