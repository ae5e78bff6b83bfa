#include "Kernel/common/src/VisualCue/cuegraph.h"

#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kCueGraphVersion = 102;

// A connection's node indices: the upper one read back as signed 16 bits.
int32 upperIndex(int32 connectionA) { return connectionA >> 16; }
int32 lowerIndex(int32 connectionA) { return connectionA & 0xFFFF; }

bool holds(const ebs_ObjectRef& refA, const ebs_ClassId& classA) {
  return !refA.isNull() && refA.get()->isA(classA);
}

// The first connection naming a node outside 0..nA-1, or -1.
int32 firstBadConnection(const ebs_IntArr& connectionsA, int32 nA) {
  for (int32 j = 0; j < connectionsA.size(); ++j) {
    int32 c = connectionsA[j];
    if (upperIndex(c) < 0 || upperIndex(c) >= nA || lowerIndex(c) >= nA) return j;
  }
  return -1;
}

void writeKey(esm_OutStream& outA, const char* keyA) {
  if (outA.ioType() == esm_IO_ASCII) outA.write(keyA);
}

void endRow(esm_OutStream& outA) {
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
}

void expectKey(esm_InStream& inA, const char* keyA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(keyA);
}

}  // namespace

evc_CueGraph::evc_CueGraph() : cueImageWidthE(0), cueImageHeightE(0) {}

evc_CueGraph::evc_CueGraph(const evc_CueGraph& graphA)
    : ert_RefCounted(), evc_Cue(), cueImageWidthE(0), cueImageHeightE(0) {
  operator=(graphA);
}

evc_CueGraph::evc_CueGraph(const ebs_Object& objectA)
    : ert_RefCounted(), evc_Cue(), cueImageWidthE(0), cueImageHeightE(0) {
  operator=(objectA);
}

ebs_Object& evc_CueGraph::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_CueGraph);
  return operator=(static_cast<const evc_CueGraph&>(objectA));
}

evc_Cue& evc_CueGraph::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

evc_CueGraph& evc_CueGraph::operator=(const evc_CueGraph& graphA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerClusterRef = clusterRefE.ptr();
  const ebs_ObjectPtr formerCueCollectionRef = cueCollectionRefE.ptr();
  if (&graphA == this) return *this;
  clusterRefE = graphA.clusterRefE;
  cueCollectionRefE = graphA.cueCollectionRefE;
  idArrE = graphA.idArrE;
  groupBitFieldArrE = graphA.groupBitFieldArrE;
  connectionArrE = graphA.connectionArrE;
  cueImageWidthE = graphA.cueImageWidthE;
  cueImageHeightE = graphA.cueImageHeightE;
  spatialTagE = graphA.spatialTagE;
  integratorRefE = graphA.integratorRefE;
  return *this;
}

bool evc_CueGraph::operator==(const ebs_Object& objectA) const {
  if (!ebs_Object::operator==(objectA)) return false;
  const evc_CueGraph& other = static_cast<const evc_CueGraph&>(objectA);
  return clusterRefE == other.clusterRefE && cueCollectionRefE == other.cueCollectionRefE &&
         idArrE == other.idArrE && groupBitFieldArrE == other.groupBitFieldArrE &&
         connectionArrE == other.connectionArrE;
}

const ebs_ClassId& evc_CueGraph::classId() const { return evc_classIdOf(evc_CID_CueGraph); }

esm_OutStream& evc_CueGraph::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  // The record names this class part: a derived graph (the Gabor bunch and
  // net graphs) writes its own record after the base part's.
  ebs_writeVersion(outA, evc_classIdOf(evc_CID_CueGraph), kCueGraphVersion, false);
  writeKey(outA, "spatial tag = ");
  // A tag holding a double quote (text) or a zero byte (binary) would read back cut there: refused.
  ebs_writeQuotedString(outA, spatialTagE, "esm_OutStream& evc_CueGraph::write( esm_OutStream& outA ) const");
  endRow(outA);
  writeKey(outA, "cluster ref = ");
  clusterRefE.write(outA);
  endRow(outA);
  writeKey(outA, "cue collection ref = ");
  cueCollectionRefE.write(outA);
  endRow(outA);
  writeKey(outA, "integrator ref = ");
  integratorRefE.write(outA);
  endRow(outA);
  writeKey(outA, "id arr = ");
  idArrE.write(outA);
  endRow(outA);
  writeKey(outA, "group bit field arr =  ");
  groupBitFieldArrE.write(outA);
  endRow(outA);
  writeKey(outA, "connection arr = ");
  connectionArrE.write(outA);
  endRow(outA);
  evc_internal::writeField(outA, "cue image width = ", cueImageWidthE);
  evc_internal::writeField(outA, "cue image height = ", cueImageHeightE);
  return outA;
}

esm_InStream& evc_CueGraph::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, evc_classIdOf(evc_CID_CueGraph), kCueGraphVersion, false);
  // Everything is read before any member changes. The references are taken
  // whatever they hold: cluster(), cueCollection() and integrator() test the
  // class before an object is used as one.
  ebs_String tag;
  ebs_ObjectRef clusterRef, collectionRef, integratorRef;
  ebs_IntArr ids, groupBitFields, connections;
  int32 width = 0, height = 0;
  if (version > 100) {
    expectKey(inA, "spatial tag =");
    inA >> tag;
  }
  expectKey(inA, "cluster ref =");
  clusterRef.read(inA);
  expectKey(inA, "cue collection ref =");
  collectionRef.read(inA);
  if (version > 101) {
    expectKey(inA, "integrator ref =");
    integratorRef.read(inA);
  }
  expectKey(inA, "id arr =");
  ids.read(inA);
  expectKey(inA, "group bit field arr =");
  groupBitFields.read(inA);
  expectKey(inA, "connection arr =");
  connections.read(inA);
  evc_internal::readField(inA, "cue image width =", width);
  evc_internal::readField(inA, "cue image height =", height);
  if (version > 100) spatialTagE = tag;
  clusterRefE.ptr() = clusterRef.ptr();
  cueCollectionRefE.ptr() = collectionRef.ptr();
  if (version > 101) integratorRefE.ptr() = integratorRef.ptr();
  idArrE = ids;
  groupBitFieldArrE = groupBitFields;
  connectionArrE = connections;
  cueImageWidthE = width;
  cueImageHeightE = height;
  return inA;
}

void evc_CueGraph::collectivate() {
  if (!cueCollectionRefE.isNull()) cueCollectionRefE.get()->collectivate();
  if (!clusterRefE.isNull()) clusterRefE.get()->collectivate();
}

void evc_CueGraph::free() {
  clusterRefE.release();
  cueCollectionRefE.release();
  idArrE.free();
  groupBitFieldArrE.free();
  connectionArrE.free();
}

ebs_ObjectPtr evc_CueGraph::trafo(int32) const { return cueCollection().trafo(0); }

const ege_Cluster3D& evc_CueGraph::cluster() const {
  if (!holds(clusterRefE, ege_classIdOf(ege_CID_Cluster3D))) {
    throw ert_Error("const ege_Cluster3D& evc_CueGraph::cluster() const:\nthe graph holds no cluster");
  }
  return static_cast<const ege_Cluster3D&>(*clusterRefE.get());
}

const evc_CueCollection& evc_CueGraph::cueCollection() const {
  if (!holds(cueCollectionRefE, evc_classIdOf(evc_CID_CueCollection))) {
    throw ert_Error("const evc_CueCollection& evc_CueGraph::cueCollection() const:\nthe graph holds no cue collection");
  }
  return static_cast<const evc_CueCollection&>(*cueCollectionRefE.get());
}

const evc_Integrator* evc_CueGraph::integrator() const {
  if (!holds(integratorRefE, evc_classIdOf(evc_CID_Integrator))) return nullptr;
  return static_cast<const evc_Integrator*>(integratorRefE.get());
}

void evc_CueGraph::checkNodes(const char* sigA) const {
  if (!holds(clusterRefE, ege_classIdOf(ege_CID_Cluster3D))) throw ert_Error("%s:\nthe graph holds no cluster", sigA);
  int32 n = cluster().size();
  if (idArrE.size() != n || groupBitFieldArrE.size() != n) {
    throw ert_Error("%s:\nthe graph is inconsistent: %i points, %i ids, %i group bit fields", sigA, n, idArrE.size(),
                    groupBitFieldArrE.size());
  }
  int32 bad = firstBadConnection(connectionArrE, n);
  if (bad >= 0) {
    throw ert_Error("%s:\nconnection %i (0x%08x) names a node outside the graph's %i nodes", sigA, bad,
                    static_cast<uint32>(connectionArrE[bad]), n);
  }
}

const evc_CueGraph& evc_CueGraph::exportGraph(const ege_Cluster3D& clusterA, egp_SpatialGraph& graphA) const {
  const char sig[] =
      "const evc_CueGraph& evc_CueGraph::export( const ege_Cluster3D& clusterA, egp_SpatialGraph& graphA ) const";
  checkNodes(sig);
  if (clusterA.size() != cluster().size()) {
    throw ert_Error("%s: clusterA and *this have different number of nodes", sig);
  }
  graphA.free();
  int32 n = idArrE.size();
  graphA.numberOfNodes(n);
  for (int32 i = 0; i < n; ++i) {
    egp_SpatialNode& node = graphA.node(i);
    node.position = clusterA[i];
    node.id = idArrE[i];
    // Every node of a new graph carries bit 31.
    node.groupBF = ebs_BitField(static_cast<uint32>(groupBitFieldArrE[i]) | 0x80000000u);
  }
  // All at once: a stored graph may hold a million connections, too many to
  // add one by one (each scans the edges added before it).
  std::vector<std::pair<int32, int32>> pairs;
  pairs.reserve(static_cast<size_t>(connectionArrE.size()));
  for (int32 j = 0; j < connectionArrE.size(); ++j) {
    pairs.emplace_back(upperIndex(connectionArrE[j]), lowerIndex(connectionArrE[j]));
  }
  graphA.addEdges(pairs);
  graphA.spatialTag = spatialTagE;
  return *this;
}

const evc_CueGraph& evc_CueGraph::exportGraph(egp_SpatialGraph& graphA) const {
  checkNodes("const evc_CueGraph& evc_CueGraph::export( egp_SpatialGraph& graphA ) const");
  return exportGraph(cluster(), graphA);
}

evc_CueGraph& evc_CueGraph::import(const egp_SpatialGraph& graphA) {
  int32 n = graphA.numberOfNodes();
  int32 m = graphA.numberOfEdges();
  // The first node index must fit the upper half of a connection, which is
  // read back as a signed 16-bit value, the second the unsigned lower half:
  // a larger one would come back as another node, and the graph would be
  // stored with wrong connections.
  for (int32 j = 0; j < m; ++j) {
    const egp_Edge& edge = graphA.edge(j);
    if (edge.index1 < 0 || edge.index1 > 0x7FFF || edge.index2 < 0 || edge.index2 > 0xFFFF) {
      throw ert_Error("evc_CueGraph& evc_CueGraph::import( const egp_SpatialGraph& graphA ):\nedge %i joins nodes %i "
                      "and %i; connections hold first node indices up to 32767 and second ones up to 65535",
                      j, edge.index1, edge.index2);
    }
  }
  free();
  // Every node in order, whatever its bit field: positions, ids, bit fields
  // and connections stay on the same node index.
  ebs_ObjectPtr made;
  made.create(ege_classIdOf(ege_CID_Cluster3D));
  ege_Cluster3D& positions = static_cast<ege_Cluster3D&>(*made);
  positions.size(n);
  idArrE.size(n);
  groupBitFieldArrE.size(n);
  for (int32 i = 0; i < n; ++i) {
    const egp_SpatialNode& node = graphA.node(i);
    positions[i] = node.position;
    idArrE[i] = node.id;
    groupBitFieldArrE[i] = static_cast<int32>(node.groupBF.word);
  }
  clusterRefE.ptr() = made;
  connectionArrE.size(m);
  for (int32 j = 0; j < m; ++j) {
    const egp_Edge& edge = graphA.edge(j);
    connectionArrE[j] = static_cast<int32>((static_cast<uint32>(edge.index1) << 16) | static_cast<uint32>(edge.index2));
  }
  spatialTagE = graphA.spatialTag;
  return *this;
}

evc_CueGraph& evc_CueGraph::create(const egp_SpatialGraph& graphA, const evc_CueCollection& cueCollectionA) {
  // import frees first, once graphA is known to fit: a refused graph leaves
  // this one as it was.
  // cueCollectionA may be the collection this graph holds, which import's
  // free deleted before it was cloned: it is cloned first.
  ebs_ObjectPtr collection = cueCollectionA.clone();
  import(graphA);
  cueCollectionRefE.ptr() = collection;
  return *this;
}

void evc_CueGraph::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) const {
  checkNodes("void evc_CueGraph::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const");
  egp_SpatialGraph graph;
  exportGraph(graph);
  graph.paint(graphicsA, xA, yA);
}

bool evc_CueGraph::isConsistent() const {
  if (!holds(clusterRefE, ege_classIdOf(ege_CID_Cluster3D))) return false;
  if (!holds(cueCollectionRefE, evc_classIdOf(evc_CID_CueCollection))) return false;
  int32 n = cluster().size();
  if (idArrE.size() != n || groupBitFieldArrE.size() != n || cueCollection().size() != n) return false;
  return firstBadConnection(connectionArrE, n) < 0;
}
