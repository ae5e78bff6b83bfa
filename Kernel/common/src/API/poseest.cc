/*
 * Fits a reference graph onto a graph in the data carrier and keeps the settings of that fit,
 * which can be copied, compared, written and read. inProcess() drives a run: it picks the output
 * graph, pairs nodes by id, builds the triangle tables if needed, then searches for a pose and
 * falls back to a second fit. The tables are mutable members filled during that const call, so two
 * runs on one module share them. Setters, assignment, reading and init() clear initializedE to
 * force a rebuild, whereas the node pairing checks for itself whether it still fits.
 */
#include "Kernel/common/src/API/poseest.h"

#include <string>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"

namespace {

// Written with every block, 202 appearing as 2.02 in text. A change of layout needs a higher
// number here and a matching branch in readInPlace(), which still takes blocks of 200 and 201.
const int32 kPoseEstVersion = 202;

// A key padded with blanks to the value column of 33 characters.
void writeKey(esm_OutStream& outA, const char* keyA) {
  int32 length = 0;
  while (keyA[length] != '\0') ++length;
  outA.write(keyA);
  // The 13 characters of "in graph id =" get 20 blanks; the longest key used here has 32 and gets
  // one. A key of 33 or more would run straight into its value.
  for (int32 i = length; i < 33; ++i) outA.put(' ');
}

// A null name counts as empty, so two references without a file name agree.
bool sameName(const ebs_String& aA, const ebs_String& bA) {
  const char* a = aA.cStr() != nullptr ? aA.cStr() : "";
  const char* b = bA.cStr() != nullptr ? bA.cStr() : "";
  return std::string(a) == b;
}

}  // namespace

// The count of -1 matches no real graph, so the first updateCorrespondence() builds the table.
epi_PoseEst::epi_PoseEst()
    : initializedE(false),
      mappedNodeCountE(-1),
      scaleSumE(0),
      zSumE(0),
      ySumE(0),
      xSumE(0),
      weightSumE(0),
      poseFoundE(false) {
  init();
}

// Delegating first gives the work data its starting values, since operator= leaves the tables out
// and the copy builds its own.
epi_PoseEst::epi_PoseEst(const epi_PoseEst& estA) : epi_PoseEst() { operator=(estA); }

epi_PoseEst::~epi_PoseEst() {}

void epi_PoseEst::init() {
  inGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  outGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  selectGroupMaskE.word = 0xFFFFFFFFu;
  evaluationGroupMaskE.word = 0xFFFFFFFFu;
  poseEstModeE = epi_LINEAR_RANSAC;
  maxAverageNodeDeviationE = 0.0f;
  initializedE = false;
  poseFoundE = false;
}

const ebs_ClassId& epi_PoseEst::classId() const { return epi_classIdOf(epi_CID_PoseEst); }

ebs_Object& epi_PoseEst::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_PoseEst>(objectA, epi_classIdOf(epi_CID_PoseEst)));
}

// The cast selects the ebs_Object overload, which checks the class; without it this operator would
// call itself without end.
epi_Module& epi_PoseEst::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_PoseEst& epi_PoseEst::operator=(const epi_PoseEst& estA) {
  if (this == &estA) return *this;
  // The tables still describe the old triangles and reference. Self-assignment has returned by now
  // and so keeps its tables.
  initializedE = false;
  inGraphIdE = estA.inGraphIdE;
  outGraphIdE = estA.outGraphIdE;
  selectGroupMaskE = estA.selectGroupMaskE;
  evaluationGroupMaskE = estA.evaluationGroupMaskE;
  poseEstModeE = estA.poseEstModeE;
  referenceGraphE = estA.referenceGraphE;
  triangleArrE = estA.triangleArrE;
  maxAverageNodeDeviationE = estA.maxAverageNodeDeviationE;
  epi_Module::operator=(estA);
  return *this;
}

void epi_PoseEst::triangleArr(const ets_Int3DVecArr& arrA) {
  triangleArrE = arrA;
  // Needed even when the count stays the same: inProcess() otherwise notices only a change in size
  // and would go on using the old triangles' models.
  initializedE = false;
}

void epi_PoseEst::referenceGraph(const ebs_ObjectFRef& refA) {
  referenceGraphE = refA;
  initializedE = false;
}

bool epi_PoseEst::operator==(const epi_PoseEst& estA) const {
  if (inGraphIdE != estA.inGraphIdE || outGraphIdE != estA.outGraphIdE ||
      selectGroupMaskE.word != estA.selectGroupMaskE.word || poseEstModeE != estA.poseEstModeE) {
    return false;
  }
  const ebs_ObjectFRPtr& a = referenceGraphE.ptr();
  const ebs_ObjectFRPtr& b = estA.referenceGraphE.ptr();
  // Comparing may load a named graph from its file. If neither graph is available, the names
  // decide; if only one is, the modules differ. With both available, an equal non-empty name is
  // enough and the contents are not compared; inline graphs, having no name, are compared by
  // content.
  bool availableA = resolvedReference() != nullptr;
  bool availableB = estA.resolvedReference() != nullptr;
  bool namesEqual = sameName(a.fileName(), b.fileName());
  bool graphsAgree = (!availableA && !availableB && namesEqual) ||
                     (availableA && availableB &&
                      ((namesEqual && a.fileName().length != 0) || referenceGraphE == estA.referenceGraphE));
  if (!graphsAgree) return false;
  if (!(triangleArrE == estA.triangleArrE)) return false;
  return evaluationGroupMaskE.word == estA.evaluationGroupMaskE.word &&
         maxAverageNodeDeviationE == estA.maxAverageNodeDeviationE;
}

const ebs_Object* epi_PoseEst::resolvedReference() const { return epi_accessibleObject(referenceGraphE); }

const egp_SpatialGraph& epi_PoseEst::reference() const {
  const ebs_Object* object = resolvedReference();
  if (object == nullptr) {
    const ebs_String& name = referenceGraphE.ptr().fileName();
    throw ert_Error("void epi_PoseEst::inProcess() const: no reference graph specified, or file '%s' not accessible",
                    name.cStr() != nullptr ? name.cStr() : "");
  }
  // Tested ahead of the general class check so that a raw graph gets its own message.
  if (object->classId().number == egp_CID_RawGraph) {
    throw ert_Error("void epi_PoseEst::inProcess() const: reference graph is RawGraph, cannot compute node "
                    "transformation");
  }
  // Only spatial graphs carry the 3-D positions the fit reads.
  if (!object->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_Error("void epi_PoseEst::inProcess() const: reference graph of class '%s' is no spatial graph",
                    object->classId().name);
  }
  return static_cast<const egp_SpatialGraph&>(*object);
}

void epi_PoseEst::updateCorrespondence(const egp_SpatialGraph& graphA) const {
  const egp_SpatialGraph& ref = reference();
  int32 n = ref.numberOfNodes();
  int32 observed = graphA.numberOfNodes();
  // Kept only while it still describes the graph at hand: same sizes and
  // every mapped entry still naming a node of the same id.
  bool current = nodeMapE.size() == n && mappedNodeCountE == observed;
  for (int32 i = 0; current && i < n; ++i) {
    int32 j = nodeMapE[i];
    current = j < 0 || (j < observed && graphA.node(j).id == ref.node(i).id);
  }
  if (current) return;
  nodeMapE.size(n);
  // Entry i holds the index of the observed node with reference node i's id, or -1 if there is
  // none. Reference ids 10, 11, 12, 13 against observed 12, 10, 11 give 1, 2, 0, -1. If an id
  // occurs twice among the observed nodes, the first one wins.
  for (int32 i = 0; i < n; ++i) {
    int32 id = ref.node(i).id;
    int32 found = -1;
    for (int32 j = 0; j < observed && found < 0; ++j) {
      if (graphA.node(j).id == id) found = j;
    }
    nodeMapE[i] = found;
  }
  mappedNodeCountE = observed;
}

void epi_PoseEst::inProcess() const {
  const char kSig[] = "void epi_PoseEst::inProcess() const: ";
  ebs_ObjectPtr inputHeld =
      epi_heldInput(dcrE, inGraphIdE, (std::string(kSig) + "input graph '%s' not found in data carrier").c_str());
  egp_Graph& input = dcrE.graph(inGraphIdE);
  if (input.classId().number == egp_CID_RawGraph) {
    throw ert_Error("void epi_PoseEst::inProcess() const: cannot determine node positions from input RAW graph");
  }
  if (!input.isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_Error("void epi_PoseEst::inProcess() const: input graph of class '%s' carries no node positions",
                    input.classId().name);
  }
  const egp_SpatialGraph& spatialInput = static_cast<const egp_SpatialGraph&>(input);
  ebs_ObjectPtr outputHeld = inputHeld;
  egp_SpatialGraph* output = nullptr;
  // With equal ids the input graph is posed in place, whichever id it is; with different ids only
  // the main spatial graph can be the target.
  if (outGraphIdE == inGraphIdE) {
    output = &static_cast<egp_SpatialGraph&>(input);
  } else if (outGraphIdE == epi_MAIN_SPATIAL_GRAPH) {
    // The copy leaves the input graph unposed. It is made before the reference is checked, so a
    // run that then fails on the reference has already replaced the main graph.
    output = &static_cast<egp_SpatialGraph&>(
        epi_heldOutput(dcrE, outGraphIdE, egp_classIdOf(egp_CID_SpatialGraph), outputHeld));
    *output = spatialInput;
  } else {
    throw ert_Error("void epi_PoseEst::inProcess() const: cannot write result to graph object of type '%s'",
                    epi_name(outGraphIdE));
  }
  reference();
  updateCorrespondence(*output);
  // Set before the models are built: a build that fails on an empty
  // triangle array or a colinear triangle leaves it set, and later calls
  // pose from the models that build left. Tables of another size than the
  // triangle array (none were built while another mode was set) are built
  // anew, since the search would read past them.
  if (!initializedE || frontalMatArrE.size() != triangleArrE.size()) {
    initializedE = true;
    if (poseEstModeE == epi_LINEAR_RANSAC) linearRansacInit();
  }
  // A value left from an earlier run must not pass for a result of this one, since the flag
  // decides below whether fallbackPose() runs.
  poseFoundE = false;
  if (poseEstModeE != epi_LINEAR_RANSAC) {
    // For a value outside the enumeration, such as 2, epi_name() raises its own error first and
    // this message is not formed.
    throw ert_Error("void epi_PoseEst::inProcess() const: cannot process pose estimation mode '%s'",
                    epi_name(poseEstModeE));
  }
  linearRansac(*output);
  if (!poseFoundE) fallbackPose(*output);
  if (graphicsPtrE.get() != nullptr) {
    output->paint(*graphicsPtrE.get(), 0, 0);
    graphicsPtrE.get()->update();
  }
}

void epi_PoseEst::collectivate() {
  ebs_ObjectFRPtr& ptr = referenceGraphE.ptr();
  // A graph already in memory needs no file access. Loading has to come before the name is
  // cleared, as the name is what leads to the file.
  if (!ptr.loaded()) {
    if (resolvedReference() == nullptr) {
      const ebs_String& name = ptr.fileName();
      throw ert_Error("void epi_PoseEst::collectivate(): file '%s' not accessible",
                      name.cStr() != nullptr ? name.cStr() : "");
    }
  }
  ptr.setFileName("");
}

// Ids, masks, mode and threshold survive. A later inProcess() raises until a reference graph is
// set again.
void epi_PoseEst::free() {
  initializedE = false;
  referenceGraphE = ebs_ObjectFRef();
  triangleArrE.size(0);
  frontalMatArrE.size(0);
  firstEdgeArrE.size(0);
  secondEdgeArrE.size(0);
  nodeMapE.size(0);
  mappedNodeCountE = -1;
  epi_Module::free();
}

esm_OutStream& epi_PoseEst::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  // Both forms hold the same fields in the order readInPlace() takes them; the binary one has no
  // keys or end line, so order alone identifies a value.
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kPoseEstVersion);
    outA << inGraphIdE << outGraphIdE;
    outA.write(selectGroupMaskE.word);
    outA.write(evaluationGroupMaskE.word);
    outA << poseEstModeE;
    referenceGraphE.write(outA);
    triangleArrE.write(outA);
    outA.write(maxAverageNodeDeviationE);
    return outA;
  }
  writeKey(outA, "epi_PoseEst version =");
  ebs_Version(kPoseEstVersion).write(outA);
  outA.put('\n');
  writeKey(outA, "in graph id =");
  outA << inGraphIdE;
  outA.put('\n');
  writeKey(outA, "out graph id =");
  outA << outGraphIdE;
  outA.put('\n');
  writeKey(outA, "select group mask =");
  selectGroupMaskE.write(outA);
  outA.put('\n');
  writeKey(outA, "evaluation group mask =");
  evaluationGroupMaskE.write(outA);
  outA.put('\n');
  writeKey(outA, "pose estimation mode =");
  outA << poseEstModeE;
  outA.put('\n');
  // No padding or equals sign, because the reference writes its own introduction, as in
  // "ebs_ObjectFRef to" and a name.
  outA.write("reference graph ");
  referenceGraphE.write(outA);
  outA.put('\n');
  writeKey(outA, "triangle arr =");
  triangleArrE.write(outA);
  outA.put('\n');
  writeKey(outA, "maximal average node deviation =");
  outA.write(maxAverageNodeDeviationE);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_PoseEst::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_PoseEst::readInPlace);
}

esm_InStream& epi_PoseEst::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  // Raises on a block newer than kPoseEstVersion, before any field of this class is read.
  int32 version = epi_readModuleVersion(inA, classId(), kPoseEstVersion);
  if (text) inA.expect("in graph id =");
  inA >> inGraphIdE;
  if (text) inA.expect("out graph id =");
  inA >> outGraphIdE;
  if (text) inA.expect("select group mask =");
  selectGroupMaskE.read(inA);
  if (text) inA.expect("evaluation group mask =");
  evaluationGroupMaskE.read(inA);
  if (text) inA.expect("pose estimation mode =");
  inA >> poseEstModeE;
  if (text) inA.expect("reference graph");
  if (version > 200) {
    referenceGraphE.read(inA);
  } else {
    // The older file-pointer form: a file name or the graph inline.
    ebs_ObjectFRPtr old;
    inA >> old;
    referenceGraphE.ptr() = old;
  }
  if (text) inA.expect("triangle arr =");
  triangleArrE.read(inA);
  // The value must be consumed though it is not kept, or a binary read would take it for the node
  // deviation. In an old block with 7 followed by 1.5, the 7 is dropped and 1.5 becomes
  // maxAverageNodeDeviationE.
  if (version <= 201) {
    float dropped = 0;
    if (text) inA.expect("trafo threshold =");
    inA.read(dropped);
  }
  if (text) inA.expect("maximal average node deviation =");
  inA.read(maxAverageNodeDeviationE);
  initializedE = false;
  return inA;
}
