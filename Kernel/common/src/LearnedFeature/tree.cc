#include "Kernel/common/src/LearnedFeature/tree.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/branch.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"

namespace {

const int32 kTreeVersion = 100;

const vlf_Branch* branchIn(const ebs_ObjectRef& refA) {
  return vlf_internal::heldAs<vlf_Branch>(refA, vlf_classIdOf(vlf_CID_Branch));
}

}  // namespace

vlf_Tree::vlf_Tree(const vlf_Tree& treeA) : ert_RefCounted(), vlf_Feature() { operator=(treeA); }

vlf_Tree::vlf_Tree(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_Tree::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_Tree>(objectA, vlf_CID_Tree));
}

vlf_Feature& vlf_Tree::operator=(const vlf_Feature& featureA) {
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

vlf_Tree& vlf_Tree::operator=(const vlf_Tree& treeA) {
  if (this == &treeA) return *this;
  vlf_Feature::operator=(treeA);
  // Both copied first (the root clones the whole tree): treeA may sit inside
  // this tree, in a slot of one of its branches, and is gone once the old
  // root is released; its specification was read after it was freed.
  ebs_ObjectRef rootCopy(treeA.rootE);
  const vlf_Specs specs(treeA.specsE);
  rootE.ptr() = rootCopy.ptr();
  specsE = specs;
  return *this;
}

const ebs_ClassId& vlf_Tree::classId() const { return vlf_classIdOf(vlf_CID_Tree); }

esm_OutStream& vlf_Tree::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kTreeVersion, true);
  vlf_internal::writeField(outA, "root =  ", rootE);
  vlf_internal::writeField(outA, "specs = ", specsE);
  return outA;
}

esm_InStream& vlf_Tree::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kTreeVersion, true);
  // A root of any class is taken, as the stored form allows: every use
  // refuses one that is no branch, as for a root placed by hand, which
  // writes what it holds.
  vlf_internal::readField(inA, "root =", rootE);
  vlf_internal::readField(inA, "specs =", specsE);
  return inA;
}

const vlf_Branch& vlf_Tree::root(const char* sigA) const {
  const vlf_Branch* branch = branchIn(rootE);
  if (branch == nullptr) throw ert_Error("%s:\nthe tree has no root branch", sigA);
  return *branch;
}

int32 vlf_Tree::activeStages() const { return -1; }

int32 vlf_Tree::patchWidth() const { return root("int32 vlf_Tree::patchWidth() const").patchWidth(); }

int32 vlf_Tree::patchHeight() const { return root("int32 vlf_Tree::patchHeight() const").patchHeight(); }

float vlf_Tree::activity(const vlf_Patch& patchA) const {
  if (rootE.isNull()) return 0.0f;
  opinionE.reset();
  root("float vlf_Tree::activity( const vlf_Patch& patchA ) const").evaluate(patchA, opinionE);
  return opinionE.activityE;
}

int32 vlf_Tree::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  if (rootE.isNull()) return 0;
  return root("int32 vlf_Tree::evaluate( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const")
      .evaluate(patchA, opinionA);
}

int32 vlf_Tree::evaluate(const vlf_Patch& patchA) const {
  if (rootE.isNull()) return 0;
  opinionE.reset();
  return root("int32 vlf_Tree::evaluate( const vlf_Patch& patchA ) const").evaluate(patchA, opinionE);
}

void vlf_Tree::roll(float angleA) {
  if (rootE.isNull()) return;
  const_cast<vlf_Branch&>(root("void vlf_Tree::roll( float angleA )")).roll(angleA);
  specsE.roll(angleA);
}

void vlf_Tree::mirror(float angleA) {
  if (rootE.isNull()) return;
  const_cast<vlf_Branch&>(root("void vlf_Tree::mirror( float angleA )")).mirror(angleA);
  specsE.mirror(angleA);
}

ebs_String vlf_Tree::toString() const {
  const vlf_Branch* branch = branchIn(rootE);
  return branch == nullptr ? ebs_String() : branch->toString();
}
