/*
 * Evaluates, assigns, stores and loads the two tree features, each a thin shell around a root node
 * that does the evaluating. Assignment from a general object sorts the source by its class record:
 * a cascade is first turned into a temporary tree, and the result then passes through the typed
 * assignment. Reading works the same way, filling a local tree and assigning it last, so an
 * exception on the way leaves the target as it was. The scan variant also carries a frame of
 * reference data, which the local one replaces by a bare patch size.
 */
#include "Kernel/common/src/RectangleFeature/tree.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"

using erf_internal::checkedSource;
using erf_internal::expectLabel;
using erf_internal::writeField;

namespace {

const char kTreeAssignSig[] = "ebs_Object& erf_TreeFeature::operator=( const ebs_Object& objectA )";
const char kLocalTreeAssignSig[] = "ebs_Object& erf_LocalTreeFeature::operator=( const ebs_Object& objectA )";

// The root read as a whole object under its own tag; it may hold no feature.
void readRoot(esm_InStream& inA, erf_NodeFeature& rootA) {
  expectLabel(inA, "root =");
  rootA.read(inA);
}

// The root as the conversion's free() leaves it: no feature and no children,
// its id, threshold, path and statistics kept. The first stage overwrites
// them all; an empty cascade leaves them (the path then reset to 0).
void freedRoot(const erf_NodeFeature& rootA, erf_NodeFeature& toA) {
  toA.thresholdE = rootA.thresholdE;
  toA.idE = rootA.idE;
  toA.pathE = rootA.pathE;
  toA.fprE = rootA.fprE;
  toA.fnrE = rootA.fnrE;
}

}  // namespace

// ---- erf_TreeFeature ----

erf_TreeFeature::erf_TreeFeature(const erf_TreeFeature& featureA) : ert_RefCounted(), erf_ScanFeature(featureA) {
  operator=(featureA);
}

erf_TreeFeature::erf_TreeFeature(const ebs_Object& objectA) { operator=(objectA); }

// Resets the patch size alone; unlike free(), it leaves the reference data and the root as they
// are.
void erf_TreeFeature::init() {
  patchWidthE = 0;
  patchHeightE = 0;
}

ebs_Object& erf_TreeFeature::operator=(const ebs_Object& objectA) {
  // Only a source that is a cascade and not a tree goes on to the conversion. A source that is
  // neither takes this branch too, so checkedSource judges it against the tree class.
  if (objectA.isA(erf_classIdOf(erf_CID_TreeFeature)) || !objectA.isA(erf_classIdOf(erf_CID_CascadeFeature))) {
    return operator=(checkedSource<erf_TreeFeature>(objectA, erf_CID_TreeFeature, kTreeAssignSig));
  }
  const erf_CascadeFeature& cascade = checkedSource<erf_CascadeFeature>(objectA, erf_CID_CascadeFeature, kTreeAssignSig);
  // The chain is built aside, and free() comes only after toChain has succeeded: a refused cascade
  // leaves this tree unchanged. The cascade is not used after free(), so it may be an object that
  // this tree's own nodes keep alive.
  erf_TreeFeature converted;
  converted.copyFrame(cascade);
  erf_LocalCascadeFeature stages;
  // Stage i is paired with threshold i, so thrArr() must hold at least size() entries.
  for (int32 i = 0; i < cascade.size(); ++i) stages.add(cascade.stage(i), cascade.thrArr()[i]);
  // Has to come before toChain, which overwrites these values with those of the first stage, and
  // before free() changes rootE.
  freedRoot(rootE, converted.rootE);
  stages.toChain(converted.rootE, kTreeAssignSig);
  free();
  return operator=(converted);
}

erf_ScanFeature& erf_TreeFeature::operator=(const erf_ScanFeature& featureA) {
  // The cast selects the overload for general objects, so a cascade passed as a scan feature is
  // converted as well. Without it this function would call itself without end.
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

// The source of the typed assignments is held while this tree changes: it
// may be a tree that only one of this tree's own nodes keeps alive (as that
// node's feature), which replacing the root deletes while its frame or patch
// size is still to be read.
erf_TreeFeature& erf_TreeFeature::operator=(const erf_TreeFeature& featureA) {
  if (this == &featureA) return *this;
  ebs_ObjectPtr keep(const_cast<erf_TreeFeature*>(&featureA));
  erf_ScanFeature::operator=(static_cast<const erf_ScanFeature&>(featureA));
  rootE = featureA.rootE;
  copyFrame(featureA);
  return *this;
}

const ebs_ClassId& erf_TreeFeature::classId() const { return erf_classIdOf(erf_CID_TreeFeature); }

void erf_TreeFeature::free() {
  refClusterE.free();
  refIdArrE.size(0);
  patchWidthE = 0;
  patchHeightE = 0;
  rootE.free();
}

esm_OutStream& erf_TreeFeature::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, false);
  writeFrame(outA);
  writeField(outA, "root =", 7, [&] { rootE.write(outA); });
  return outA;
}

// Takes the parts in the order write() puts them out: base object, version, frame, root. A change
// to one must be made in the other.
esm_InStream& erf_TreeFeature::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, false);
  erf_TreeFeature read;
  read.readFrame(inA);
  readRoot(inA, read.rootE);
  operator=(read);
  return inA;
}

float erf_TreeFeature::activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const {
  return rootE.activity(imageA, xA, yA, scaleA, mirrorA);
}

float erf_TreeFeature::activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const {
  return rootE.activity(imageA, xA, yA, scaleA);
}

float erf_TreeFeature::activity(const eim_IntImage& patchA, float scaleA) const { return rootE.activity(patchA, scaleA); }

// Follows upper nodes only. That is enough, since the first lower node met already gives false; a
// root without children gives true.
bool erf_TreeFeature::isCascade() const {
  for (const erf_NodeFeature* node = &rootE; node != nullptr; node = node->upper()) {
    if (node->lower() != nullptr) return false;
  }
  return true;
}

void erf_TreeFeature::add(const erf_NodeFeature& nodeA) { erf_internal::addToTree(rootE, nodeA); }

// ---- erf_LocalTreeFeature ----

erf_LocalTreeFeature::erf_LocalTreeFeature(const erf_LocalTreeFeature& featureA) : ert_RefCounted(), erf_Feature(featureA) {
  operator=(featureA);
}

erf_LocalTreeFeature::erf_LocalTreeFeature(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& erf_LocalTreeFeature::operator=(const ebs_Object& objectA) {
  // The same choice as in erf_TreeFeature: a source that is neither class is judged as a local
  // tree.
  if (objectA.isA(erf_classIdOf(erf_CID_LocalTreeFeature)) || !objectA.isA(erf_classIdOf(erf_CID_LocalCascadeFeature))) {
    return operator=(checkedSource<erf_LocalTreeFeature>(objectA, erf_CID_LocalTreeFeature, kLocalTreeAssignSig));
  }
  const erf_LocalCascadeFeature& cascade =
      checkedSource<erf_LocalCascadeFeature>(objectA, erf_CID_LocalCascadeFeature, kLocalTreeAssignSig);
  erf_LocalTreeFeature converted;
  converted.patchWidthE = cascade.patchWidth();
  converted.patchHeightE = cascade.patchHeight();
  freedRoot(rootE, converted.rootE);
  // The local cascade builds the chain itself, so no separate list of stages is needed here. As
  // above, this must succeed before free() empties the tree.
  cascade.toChain(converted.rootE, kLocalTreeAssignSig);
  free();
  return operator=(converted);
}

erf_Feature& erf_LocalTreeFeature::operator=(const erf_Feature& featureA) {
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

erf_LocalTreeFeature& erf_LocalTreeFeature::operator=(const erf_LocalTreeFeature& featureA) {
  if (this == &featureA) return *this;
  // Replacing rootE may drop the last other reference to featureA, whose patch size is read after
  // that; this handle keeps it alive until the return.
  ebs_ObjectPtr keep(const_cast<erf_LocalTreeFeature*>(&featureA));
  rootE = featureA.rootE;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  return *this;
}

const ebs_ClassId& erf_LocalTreeFeature::classId() const { return erf_classIdOf(erf_CID_LocalTreeFeature); }

void erf_LocalTreeFeature::free() {
  patchWidthE = 0;
  patchHeightE = 0;
  rootE.free();
}

esm_OutStream& erf_LocalTreeFeature::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, false);
  writeField(outA, "patch width =", 15, [&] { outA.write(patchWidthE); });
  writeField(outA, "patch height =", 15, [&] { outA.write(patchHeightE); });
  writeField(outA, "root =", 7, [&] { rootE.write(outA); });
  return outA;
}

esm_InStream& erf_LocalTreeFeature::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, false);
  // Width, height and root go into a local tree first, so a wrong label or a broken root cannot
  // leave a new patch size beside the old root.
  erf_LocalTreeFeature read;
  expectLabel(inA, "patch width =");
  inA.read(read.patchWidthE);
  expectLabel(inA, "patch height =");
  inA.read(read.patchHeightE);
  readRoot(inA, read.rootE);
  operator=(read);
  return inA;
}

float erf_LocalTreeFeature::activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const {
  return rootE.activity(imageA, xA, yA, scaleA);
}

float erf_LocalTreeFeature::activity(const eim_IntImage& patchA, float scaleA) const {
  return rootE.activity(patchA, scaleA);
}

void erf_LocalTreeFeature::add(const erf_NodeFeature& nodeA) { erf_internal::addToTree(rootE, nodeA); }
