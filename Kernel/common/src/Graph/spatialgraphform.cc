// egp_SpatialGraph's stream form: version 1.01 written and read, the older
// 1.00 (the raw graph's layout plus tags and matrix) read.
#include <algorithm>
#include <unordered_set>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graph_internal.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace {

const int32 kSpatialGraphVersion = 101;
// Smallest binary forms: a spatial node with its class tag (6 + 4 + 4 + 12 +
// 1), an edge.
const int64 kSpatialNodeBytes = 27;
const int64 kEdgeBytes = 8;
const char kReadSig[] = "egp_SpatialGraph::read( esm_InStream& inA )";

}  // namespace

esm_OutStream& egp_SpatialGraph::writePrincipalMat(esm_OutStream& outA) const {
  if (outA.ioType() == esm_IO_ASCII) outA.write("principal matrix = ");
  principalMat.write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.put('\n');
  return outA;
}

esm_InStream& egp_SpatialGraph::readPrincipalMat(esm_InStream& inA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect("principal matrix =");
  principalMat.read(inA);
  return inA;
}

esm_OutStream& egp_SpatialGraph::write(esm_OutStream& outA) const {
  const char sig[] = "esm_OutStream& egp_SpatialGraph::write( esm_OutStream& outA ) const";
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) {
    egp_internal::checkQuotedTag(rawTag, sig, "raw tag");
    egp_internal::checkQuotedTag(spatialTag, sig, "spatial tag");
    // The quoted text goes out up to its first zero byte: a tag holding one
    // was written cut and the write reported done.
    egp_internal::checkZeroFreeTag(rawTag, sig, "raw tag");
    egp_internal::checkZeroFreeTag(spatialTag, sig, "spatial tag");
  } else {
    // The text reader keeps the zero bytes of a quoted tag; the binary one
    // ends the tag at the first (found by the object-stream round trip).
    egp_internal::checkZeroFreeTag(rawTag, sig, "raw tag");
    egp_internal::checkZeroFreeTag(spatialTag, sig, "spatial tag");
  }
  egp_Graph::write(outA);
  ebs_writeVersion(outA, classId(), kSpatialGraphVersion, true);
  int32 n = numberOfNodes();
  int32 m = numberOfEdges();
  if (text) {
    outA.write("raw tag = ");
    outA << rawTag;
    outA.write(" spatial tag = ");
    outA << spatialTag;
    outA.put('\n');
    outA.write("principal mat = ");
    principalMat.write(outA);
    outA.put('\n');
    if (n > 0) {
      outA.write("nodes: \n");
      for (int32 i = 0; i < n; ++i) {
        const egp_SpatialNode& node = this->node(i);
        ebs_String idText;
        idText.format("  id = %4i ", node.id);
        outA.write(idText.cStr());
        outA.write("bf = ");
        node.groupBF.write(outA);
        outA.write(" pos = ");
        node.position.write(outA);
        outA.put('\n');
      }
      outA.write("end_of_nodes\n");
    }
    if (m > 0) {
      outA.write("edges: \n");
      for (int32 i = 0; i < m; ++i) {
        outA.write("  ");
        edgeListE.element(i)->write(outA);
        outA.put('\n');
      }
      outA.write("end_of_edges\n");
    }
  } else {
    outA << rawTag;
    outA << spatialTag;
    principalMat.write(outA);
    outA.write(n);
    for (int32 i = 0; i < n; ++i) nodeListE.element(i)->write(outA);
    outA.write(m);
    for (int32 i = 0; i < m; ++i) edgeListE.element(i)->write(outA);
  }
  return outA;
}

esm_InStream& egp_SpatialGraph::read(esm_InStream& inA) {
  egp_Graph::read(inA);
  int32 version = ebs_version(inA, classId(), kSpatialGraphVersion, true);
  bool text = inA.ioType() == esm_IO_ASCII;
  free();
  if (version > 100 && text) {
    inA.expect("raw tag =");
    inA >> rawTag;
    inA.expect("spatial tag =");
    inA >> spatialTag;
    inA.expect("principal mat =");
    principalMat.read(inA);
    if (inA.match("nodes:")) {
      // Nodes are made as their lines arrive; a missing end marker ends in
      // the parse error of the next label.
      while (!inA.match("end_of_nodes")) {
        int32 id = 0;
        ebs_BitField groupBF(0);
        ets_Float3DVec position;
        inA.expect("id = ");
        inA.read(id);
        inA.expect("bf = ");
        groupBF.read(inA);
        inA.expect("pos = ");
        position.read(inA);
        egp_SpatialNode& node = static_cast<egp_SpatialNode&>(appendNode());
        node.id = id;
        node.groupBF = groupBF.word | 0x80000000u;
        node.position = position;
      }
    }
    if (inA.match("edges:")) {
      // A repeated edge (in either order) is dropped. The edges read so far
      // are kept in a set: addEdge's search of every edge made a stream of
      // many edge lines take time of their square (minutes for megabytes).
      std::unordered_set<uint64> seen;
      while (!inA.match("end_of_edges")) {
        egp_Edge edge;
        edge.read(inA);
        checkEdgeNodes(edge.index1, edge.index2);
        uint32 low = static_cast<uint32>(std::min(edge.index1, edge.index2));
        uint32 high = static_cast<uint32>(std::max(edge.index1, edge.index2));
        if (seen.insert(static_cast<uint64>(low) << 32 | high).second) appendBoundEdge(edge.index1, edge.index2);
      }
    }
    return inA;
  }

  int32 n = 0, m = 0;
  if (text) {
    inA.expect("raw tag =");
    inA.skipBlanks();
    rawTag.readLine(inA);
    inA.expect("spatial tag =");
    inA.skipBlanks();
    spatialTag.readLine(inA);
    readPrincipalMat(inA);
    inA.expect("number of nodes =");
  } else if (version > 100) {
    inA >> rawTag;
    inA >> spatialTag;
    principalMat.read(inA);
  } else {
    rawTag.readLine(inA);
    spatialTag.readLine(inA);
    principalMat.read(inA);
  }
  inA.read(n);
  egp_internal::checkStoredCount(inA, n, kSpatialNodeBytes, kReadSig);
  for (int32 i = 0; i < n; ++i) {
    if (text) {
      egp_internal::expectNumbered(
          inA, "node index", i, "egp_SpatialGraph::read( esm_InStream& inA ): wrong node index '%i' read; '%i' expected");
    }
    appendNode().read(inA);
  }
  if (text) inA.expect("number of edges =");
  inA.read(m);
  egp_internal::checkStoredCount(inA, m, kEdgeBytes, kReadSig);
  for (int32 j = 0; j < m; ++j) {
    if (text) {
      egp_internal::expectNumbered(
          inA, "edge index", j, "egp_SpatialGraph::read( esm_InStream& inA ): wrong edge index '%i' read; '%i' expected");
    }
    edgeListE.append()->read(inA);
  }
  resetEdgeIndex();
  bindEdgeNodes();
  return inA;
}
