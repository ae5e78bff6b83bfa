#include "Kernel/common/src/LearnedFeature/branch.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/compactwavefeature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"

namespace {

const int32 kBranchVersion = 100;

const char kReadSig[] = "esm_InStream& vlf_Branch::read( esm_InStream& inA )";
const char kWriteSig[] = "esm_OutStream& vlf_Branch::write( esm_OutStream& outA ) const";
const char kLeafSig[] = "ebs_ObjectRef& vlf_Branch::leaf( const int32* pathA, int32 sizeA )";
const char kConstLeafSig[] = "const ebs_ObjectRef& vlf_Branch::leaf( const int32* pathA, int32 sizeA ) const";
const char kAtomsSig[] = "int32 vlf_Branch::atoms( const int32* pathA, int32 sizeA ) const";
const char kEvaluateSig[] = "int32 vlf_Branch::evaluate( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const";
const char kNoPath[] = "%s:\npath to requested leaf does not exist";

const vlf_Branch* branchIn(const ebs_ObjectRef& refA) {
  return vlf_internal::heldAs<vlf_Branch>(refA, vlf_classIdOf(vlf_CID_Branch));
}

const vlf_Feature* featureIn(const ebs_ObjectRef& refA) { return dynamic_cast<const vlf_Feature*>(refA.get()); }

const ebs_ObjectRef& slot(const vlf_Branch& branchA, int32 stepA) { return stepA == 0 ? branchA.posE : branchA.negE; }

// The branch in the slot a path element chooses; raises when it holds none.
const vlf_Branch& next(const vlf_Branch& branchA, int32 stepA, const char* sigA) {
  const vlf_Branch* child = branchIn(slot(branchA, stepA));
  if (child == nullptr) throw ert_Error(kNoPath, sigA);
  return *child;
}

// Refuses a child whose feature's window is larger than this branch's
// feature's: a walk hands every feature on its path the window the branch
// it starts from reports, which is its own feature's, and each child
// checked its own subtree as it was read. Children a walk never reaches
// (below a branch without a feature, or without one themselves) are not
// asked.
void checkWindows(const vlf_Branch& branchA, const char* sigA) {
  const vlf_Feature* own = featureIn(branchA.evalE);
  if (own == nullptr) return;
  for (int32 step = 0; step < 2; ++step) {
    // A child feature that is no branch is evaluated on the same patch: its
    // window is asked too (one that cannot say refuses the read).
    const vlf_Feature* child = featureIn(slot(branchA, step));
    const vlf_Branch* childBranch = branchIn(slot(branchA, step));
    if (child == nullptr || (childBranch != nullptr && childBranch->evalE.isNull())) continue;
    const int32 w = child->patchWidth(), h = child->patchHeight();
    if (w > own->patchWidth() || h > own->patchHeight()) {
      throw ert_Error("%s:\nthe %s child's feature (%i x %i) is larger than the branch's feature (%i x %i)", sigA,
                      step == 0 ? "positive" : "negative", w, h, own->patchWidth(), own->patchHeight());
    }
  }
}

}  // namespace

vlf_Branch::vlf_Branch(const vlf_Branch& branchA) : ert_RefCounted(), vlf_Feature() { operator=(branchA); }

vlf_Branch::vlf_Branch(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_Branch::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_Branch>(objectA, vlf_CID_Branch));
}

vlf_Feature& vlf_Branch::operator=(const vlf_Feature& featureA) {
  operator=(static_cast<const ebs_Object&>(featureA));
  return *this;
}

vlf_Branch& vlf_Branch::operator=(const vlf_Branch& branchA) {
  if (this == &branchA) return *this;
  vlf_Feature::operator=(branchA);
  // Copies first: branchA may sit inside this subtree.
  ebs_ObjectRef evalCopy(branchA.evalE), posCopy(branchA.posE), negCopy(branchA.negE);
  const float thr = branchA.thrE;
  evalE.ptr() = evalCopy.ptr();
  posE.ptr() = posCopy.ptr();
  negE.ptr() = negCopy.ptr();
  thrE = thr;
  return *this;
}

const ebs_ClassId& vlf_Branch::classId() const { return vlf_classIdOf(vlf_CID_Branch); }

esm_OutStream& vlf_Branch::write(esm_OutStream& outA) const {
  // Refused before this branch writes anything, as the reader refuses it:
  // written, a child's feature larger than the branch's (placed by hand)
  // made a tree no read gave back.
  checkWindows(*this, kWriteSig);
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kBranchVersion, true);
  vlf_internal::writeField(outA, "eval = ", evalE);
  vlf_internal::writeField(outA, "thr =  ", thrE);
  vlf_internal::writeField(outA, "pos =  ", posE);
  vlf_internal::writeField(outA, "neg =  ", negE);
  return outA;
}

esm_InStream& vlf_Branch::read(esm_InStream& inA) {
  // Branches hold branches: the depth of the data is bounded.
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kBranchVersion, true);
  try {
    vlf_internal::readField(inA, "eval =", evalE);
    vlf_internal::readField(inA, "thr =", thrE);
    vlf_internal::readField(inA, "pos =", posE);
    vlf_internal::readField(inA, "neg =", negE);
    // Slots of any class are taken, as the stored form allows: the walk
    // evaluates a child feature that is no branch through its own evaluate
    // and raises on anything that is no feature, as for objects placed by
    // hand, which write what they hold.
    checkWindows(*this, kReadSig);
  } catch (...) {
    // Never left holding what a walk could not follow.
    evalE.release();
    posE.release();
    negE.release();
    throw;
  }
  return inA;
}

const vlf_Feature& vlf_Branch::feature(const char* sigA) const {
  const vlf_Feature* f = featureIn(evalE);
  if (f == nullptr) throw ert_Error("%s:\nthe branch has no evaluating feature", sigA);
  return *f;
}

const vlf_Specs& vlf_Branch::specs() const { return feature("const vlf_Specs& vlf_Branch::specs() const").specs(); }

int32 vlf_Branch::patchWidth() const { return feature("int32 vlf_Branch::patchWidth() const").patchWidth(); }

int32 vlf_Branch::patchHeight() const { return feature("int32 vlf_Branch::patchHeight() const").patchHeight(); }

float vlf_Branch::activity(const vlf_Patch& patchA) const {
  vlf_Opinion opinion;
  evaluate(patchA, opinion);
  return opinion.activityE;
}

namespace {

// Refuses a feature the walk reaches below its first branch that is larger
// than the window the walk was started for (the first branch's feature's):
// the patch is sized by that window, and a child placed by hand (reading
// refuses one) was read past the integral tables.
void checkReached(const vlf_Feature& featureA, int32 widthA, int32 heightA) {
  const int32 w = featureA.patchWidth(), h = featureA.patchHeight();
  if (w > widthA || h > heightA) {
    throw ert_Error("%s:\na feature on the path (%i x %i) is larger than the branch's feature (%i x %i)", kEvaluateSig,
                    w, h, widthA, heightA);
  }
}

}  // namespace

int32 vlf_Branch::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  // One branch per level, no recursion: a deep tree costs no stack.
  const vlf_Branch* branch = this;
  int32 width = 0, height = 0;  // the walk's window, asked when it goes below this branch
  for (;;) {
    if (branch->evalE.isNull()) return opinionA.statusE;
    const vlf_Feature* f = featureIn(branch->evalE);
    if (f == nullptr) {
      throw ert_Error("%s:\nthe evaluating object of class '%s' is not a vlf_Feature", kEvaluateSig,
                      branch->evalE.get()->classId().name);
    }
    if (branch != this) checkReached(*f, width, height);
    const float sum = opinionA.activityE + f->activity(patchA);
    opinionA.activityE = sum;
    opinionA.confidenceE = sum;
    const int32 result = sum >= branch->thrE ? 0 : -1;  // NaN goes negative
    opinionA.statusE = result;
    const ebs_ObjectRef& child = result == 0 ? branch->posE : branch->negE;
    if (child.isNull()) return result;
    if (branch == this) {
      width = f->patchWidth();
      height = f->patchHeight();
    }
    const vlf_Branch* nextBranch = branchIn(child);
    if (nextBranch == nullptr) {
      // A caller placed another feature in the slot: it ends the walk.
      const vlf_Feature* other = featureIn(child);
      if (other == nullptr) {
        throw ert_Error("%s:\nthe child of class '%s' is not a vlf_Feature", kEvaluateSig,
                        child.get()->classId().name);
      }
      checkReached(*other, width, height);
      return other->evaluate(patchA, opinionA);
    }
    branch = nextBranch;
  }
}

template <class Op>
void vlf_Branch::transform(const char* sigA, Op opA) {
  if (!evalE.isNull()) opA(const_cast<vlf_Feature&>(feature(sigA)));
  for (ebs_ObjectRef* child : {&posE, &negE}) {
    if (vlf_Feature* f = dynamic_cast<vlf_Feature*>(child->get())) opA(*f);
  }
}

void vlf_Branch::roll(float angleA) {
  transform("void vlf_Branch::roll( float angleA )", [angleA](vlf_Feature& fA) { fA.roll(angleA); });
}

void vlf_Branch::mirror(float angleA) {
  transform("void vlf_Branch::mirror( float angleA )", [angleA](vlf_Feature& fA) { fA.mirror(angleA); });
}

const ebs_ObjectRef& vlf_Branch::leaf(const int32* pathA, int32 sizeA) const {
  if (sizeA <= 0) throw ert_Error("%s:\n path mismatch", kConstLeafSig);
  const vlf_Branch* branch = this;
  for (int32 i = 0; i + 1 < sizeA; ++i) branch = &next(*branch, pathA[i], kConstLeafSig);
  return slot(*branch, pathA[sizeA - 1]);
}

ebs_ObjectRef& vlf_Branch::leaf(const int32* pathA, int32 sizeA) {
  if (sizeA <= 0) throw ert_Error("%s:\n path mismatch", kLeafSig);
  const vlf_Branch* branch = this;
  for (int32 i = 0; i + 1 < sizeA; ++i) branch = &next(*branch, pathA[i], kLeafSig);
  return const_cast<ebs_ObjectRef&>(slot(*branch, pathA[sizeA - 1]));
}

int32 vlf_Branch::atoms(const int32* pathA, int32 sizeA) const {
  int64 total = 0;
  const vlf_Branch* branch = this;
  for (int32 i = 0;; ++i) {
    if (const vlf_Feature* f = featureIn(branch->evalE)) total += f->atoms();
    if (i >= sizeA) break;
    branch = &next(*branch, pathA[i], kAtomsSig);
  }
  return static_cast<int32>(total < INT32_MAX ? total : INT32_MAX);
}

ebs_String vlf_Branch::toString() const {
  const ebs_Object* f = evalE.get();
  const uint32 cid = f == nullptr ? 0 : f->classId().number;
  ebs_String s = f == nullptr                            ? "X"
                 : cid == vlf_CID_CompactQuadFeature ? "Q"
                 : cid == vlf_CID_CompactWaveFeature ? "W"
                 : cid == vlf_CID_CompactRectFeature ? "R"
                                                     : "O";
  if (const vlf_Branch* pos = branchIn(posE)) {
    s += "-";
    s += pos->toString();
  }
  if (const vlf_Branch* neg = branchIn(negE)) {
    ebs_String indented;
    for (int32 i = 0; i < s.length; ++i) {
      indented += s.data[i];
      if (s.data[i] == '\n') indented += "| ";
    }
    indented += "\n|\n";
    indented += neg->toString();
    s = indented;
  }
  return s;
}
