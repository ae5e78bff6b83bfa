// egp_SpatialNode, the node of spatial graphs: a raw node (id, group bits)
// with a 3-D position compared within 1e-4 of the larger magnitude. Text
// positions are read with two or three components (older files hold two);
// the binary form ends in one byte that must be 0 (a set byte marks an older
// node format, refused). One thread at a time.
#ifndef KERNEL_COMMON_SRC_GRAPH_SPATIALNODE_H_
#define KERNEL_COMMON_SRC_GRAPH_SPATIALNODE_H_

#include "Kernel/common/src/Graph/rawnode.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class egp_SpatialNode : public egp_RawNode {
 public:
  egp_SpatialNode() {}
  egp_SpatialNode(const egp_SpatialNode& nodeA) : ert_RefCounted(), egp_RawNode(nodeA), position(nodeA.position) {}
  ~egp_SpatialNode() override {}

  // A spatial node gives all three fields; a plain raw node id and group
  // bits (the position stays); other classes raise the raw node's error.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Spatial nodes compare positions too; a plain raw node only id and bits.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // On a parse error the position keeps its old value (set only at ")").
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  egp_SpatialNode& operator=(const egp_SpatialNode& nodeA) {
    egp_RawNode::operator=(nodeA);
    position = nodeA.position;
    return *this;
  }
  bool operator==(const egp_SpatialNode& nodeA) const {
    return egp_RawNode::operator==(nodeA) && position == nodeA.position;
  }

  ets_Float3DVec position;
};

#endif  // KERNEL_COMMON_SRC_GRAPH_SPATIALNODE_H_
