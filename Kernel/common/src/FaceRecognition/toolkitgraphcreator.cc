#include "Kernel/common/src/FaceRecognition/toolkitgraphcreator.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/rect.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

const int32 kToolkitGraphCreatorVersion = 102;
const char* const kInSig = "void vfr_ToolkitGraphCreator::inProcess() const";

// The entry under the id as an object of the class: the one it holds when
// it is of exactly that class (whoever holds it sees the new result), else
// a new one.
template <class Type>
Type& entryOf(epi_CommonDCR& dcrA, uint32 idA, const Type& prototypeA) {
  return static_cast<Type&>(dcrA.set(idA, prototypeA.classId()));
}

}  // namespace

vfr_ToolkitGraphCreator::vfr_ToolkitGraphCreator(const vfr_ToolkitGraphCreator& creatorA)
    : ert_RefCounted(), epi_Module() {
  operator=(creatorA);
}

vfr_ToolkitGraphCreator::vfr_ToolkitGraphCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_ToolkitGraphCreator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_ToolkitGraphCreator>(objectA, vfr_CID_ToolkitGraphCreator));
}

epi_Module& vfr_ToolkitGraphCreator::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_ToolkitGraphCreator& vfr_ToolkitGraphCreator::operator=(const vfr_ToolkitGraphCreator& creatorA) {
  if (this == &creatorA) return *this;
  epi_Module::operator=(creatorA);
  idArrE = creatorA.idArrE;
  groupBfMaskE = creatorA.groupBfMaskE;
  maxNodesE = creatorA.maxNodesE;
  outGraphRefE = creatorA.outGraphRefE;
  return *this;
}

const ebs_ClassId& vfr_ToolkitGraphCreator::classId() const { return vfr_classIdOf(vfr_CID_ToolkitGraphCreator); }

esm_OutStream& vfr_ToolkitGraphCreator::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kToolkitGraphCreatorVersion, false);
  vde_internal::writeNestedField(outA, "id arr = ", idArrE);
  writeField(outA, "group bf mask = ", groupBfMaskE);
  writeField(outA, "max nodes = ", maxNodesE);
  writeRef(outA, "out graph ref = ", outGraphRefE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_ToolkitGraphCreator::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_ToolkitGraphCreator::readInPlace);
}

esm_InStream& vfr_ToolkitGraphCreator::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 v = ebs_version(inA, classId(), kToolkitGraphCreatorVersion, false);
  {
    esm_InStream::Nesting nesting(inA);
    readField(inA, "id arr =", idArrE);
  }
  readField(inA, "group bf mask =", groupBfMaskE);
  if (v > 100) readField(inA, "max nodes =", maxNodesE);
  if (v > 101) readRef(inA, "out graph ref =", outGraphRefE);
  return inA;
}

void vfr_ToolkitGraphCreator::inProcess() const {
  if (dcrE.heldObject(epi_MAIN_SPATIAL_GRAPH) == nullptr) {
    throw ert_Error("%s: epi_MAIN_SPATIAL_GRAPH missing", kInSig);
  }
  const egp_SpatialGraph& face = dcrE.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const bool fromTemplate = !outGraphRefE.isNull();
  // The exchanges below are defined for distinct ids only. The ids seen are
  // kept in a set: searching the earlier ids for each one made a stored list
  // of a million distinct ids take 5 * 10^11 steps.
  if (!fromTemplate) {
    std::unordered_set<int32> seen;
    for (int32 k = 0; k < idArrE.size(); ++k) {
      if (!seen.insert(idArrE[k]).second) throw ert_Error("%s: id '%i' requested twice", kInSig, idArrE[k]);
    }
  }

  const ebs_BitField all(0xffffffffu);
  const ets_FloatRect box = face.boundingBoxXY(all);
  entryOf(dcrE, epi_TOOLKIT_BOUNDING_BOX, box) = box;

  if (fromTemplate) {
    egp_SpatialGraph shape;
    shape = *outGraphRefE.get();  // the graph's own class check
    ege_RBFMap2D toFace;
    egp_rbfMap2D(shape, face, toFace, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    // Every template node is carried onto the face, also one without group
    // bits; its z stays.
    vfr_internal::mapEveryNodeXY(shape, toFace);
    entryOf(dcrE, epi_TOOLKIT_GRAPH, shape) = shape;
    return;
  }

  egp_SpatialGraph& out = entryOf(dcrE, epi_TOOLKIT_GRAPH, egp_SpatialGraph());
  // A carrier whose toolkit entry holds the face graph itself: emptying the
  // entry would empty the face, and the search below would read its nodes
  // past the emptied array. The nodes are taken from a copy of the face.
  egp_SpatialGraph faceCopy;
  if (&out == &face) faceCopy = face;
  const egp_SpatialGraph& source = &out == &face ? faceCopy : face;
  out.free();
  const int32 n = source.numberOfNodes();
  ebs_IntArr order;
  order.size(n);
  for (int32 i = 0; i < n; ++i) order[i] = i;
  const uint32 mask = groupBfMaskE.word;
  // Each id's node is the first one that carries it and every bit of the
  // mask, looked up in a table made in one pass, and positionOf follows
  // where each node stands in order: searching the nodes and the order for
  // each id took ids x nodes steps, 10^10 for a stored list of 10^5 ids
  // over a face of 10^5 nodes.
  std::unordered_map<int32, int32> firstWith;
  firstWith.reserve(static_cast<size_t>(n));
  for (int32 j = 0; j < n; ++j) {
    const egp_SpatialNode& node = source.node(j);
    if ((mask & ~node.groupBF.word) == 0) firstWith.emplace(node.id, j);
  }
  std::vector<int32> positionOf(static_cast<size_t>(n));
  for (int32 i = 0; i < n; ++i) positionOf[static_cast<size_t>(i)] = i;
  for (int32 k = 0; k < idArrE.size(); ++k) {
    const int32 id = idArrE[k];
    const auto found = firstWith.find(id);
    if (found == firstWith.end()) throw ert_Error("%s: id '%i' not found in graph", kInSig, id);
    const int32 j = found->second;
    // With distinct ids the node found is never one of the k placed before,
    // so it sits at a position from k on.
    const int32 at = positionOf[static_cast<size_t>(j)];
    positionOf[static_cast<size_t>(order[k])] = at;
    positionOf[static_cast<size_t>(j)] = k;
    std::swap(order[k], order[at]);
  }
  // A negative maximum appends nothing and is reported as it stands.
  const int32 count = std::min(maxNodesE, n);
  for (int32 i = 0; i < count; ++i) {
    static_cast<egp_SpatialNode&>(out.appendNode()) = source.node(order[i]);
  }
  if (count < idArrE.size()) {
    throw ert_Error("%s: extracted %i of %i requested nodes", kInSig, count, idArrE.size());
  }
}
