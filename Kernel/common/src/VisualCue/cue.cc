/*
 * Supplies the default behaviour of cues and relators and the checked creation of a cue by class
 * id. Queries answer with neutral values such as -1, 0 or null, while operations that need a
 * concrete cue throw an error naming the actual class. Comparison can be entered from either side:
 * a cue given a relator hands over to it, and the default relator hands back to the first cue's
 * own sim or, for packed arrays, to evc_sim.
 */
#include "Kernel/common/src/VisualCue/cue.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/VisualCue/packed.h"

const ebs_ClassId& evc_Cue::classId() const { return evc_classIdOf(evc_CID_Cue); }

evc_Cue& evc_Cue::operator=(const evc_Cue&) { return *this; }

int32 evc_Cue::formatId() const { return -1; }

float evc_Cue::score() const { return -1.0f; }

// The getter answers -1 for a cue without a score, but setting one throws, so a caller cannot lose
// a score unnoticed.
void evc_Cue::score(float) {
  throw ert_Error("%s:\nFunction is not available for %s.\n", "void evc_Cue::score( float scoreA )", classId().name);
}

// A size of 0 goes with the exportArr below, which throws; a derived class that exports has to
// override both.
int32 evc_Cue::exportArrSize() const { return 0; }

int32 evc_Cue::exportArr(uint32*, int32) const {
  throw ert_NotImplementedError(
      "int32 evc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nFunction is not implemented in '%s'\n",
      classId().name);
}

int32 evc_Cue::importArr(const uint32*, int32) {
  throw ert_NotImplementedError(
      "int32 evc_Cue::importArr( const uint32* arrA, int32 arrSizeA ):\nFunction is not implemented in '%s'\n",
      classId().name);
}

float evc_Cue::sim(const evc_Cue& cueA) const {
  throw ert_NotImplementedError(
      "float evc_Cue::sim( const evc_Cue& cueA ) const: cue '%s' cannot compute similarity to '%s'; function is not "
      "implemented",
      classId().name, cueA.classId().name);
}

// The default relator calls the one-argument sim of this cue in return. A cue's one-argument sim
// must therefore not call this overload with a default relator, or the two would recurse without
// end.
float evc_Cue::sim(const evc_Cue& cueA, const evc_Relator& relatorA) const { return relatorA.sim(*this, cueA); }

float evc_Cue::disp(const evc_Cue& cueA, ets_Float2DVec&) const {
  throw ert_NotImplementedError(
      "float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cue '%s' cannot compute disparity to "
      "'%s'; function is not implemented",
      classId().name, cueA.classId().name);
}

void evc_Cue::vec(const evc_Cue& cueA, ets_FloatVec&) const {
  throw ert_NotImplementedError(
      "void evc_Cue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const: cue '%s' cannot compute vector relation to "
      "'%s'; function is not implemented",
      classId().name, cueA.classId().name);
}

ebs_ObjectPtr evc_Cue::trafo(int32) const { return ebs_ObjectPtr(); }

const ebs_ClassId& evc_Relator::classId() const { return evc_classIdOf(evc_CID_Relator); }

evc_Relator& evc_Relator::operator=(const evc_Relator&) { return *this; }

// Accepts any class derived from evc_Cue; a relator limited to certain cues has to narrow both
// this and isCompatibleCue2.
bool evc_Relator::isCompatibleCue1(const ebs_ClassId& classIdA) const {
  return classIdA.isA(evc_classIdOf(evc_CID_Cue));
}

bool evc_Relator::isCompatibleCue2(const ebs_ClassId& classIdA) const {
  return classIdA.isA(evc_classIdOf(evc_CID_Cue));
}

// Null says that the relator offers no clusterer, so callers must test the result before using it.
evc_Clusterer* evc_Relator::clusterer() const { return nullptr; }

evc_ClusterRelator* evc_Relator::clusterRelator() const { return nullptr; }

bool evc_Relator::query3() const { return false; }

float evc_Relator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const { return cue1A.sim(cue2A); }

float evc_Relator::disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const {
  return cue1A.disp(cue2A, vecA);
}

float evc_Relator::sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const {
  return evc_sim(arr1A, arr1SizeA, arr2A, arr2SizeA);
}

void evc_Relator::vec(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA) const {
  cue1A.vec(cue2A, vecA);
}

uint32 evc_Relator::imageStamp(const evc_Cue&) const { return 0; }

uint32 evc_Relator::imageStamp(const uint32*, int32) const { return 0; }

// The template is read as uint32 words, so the pointer must be aligned for them.
bool evc_Relator::isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const {
  return evc_isConsistentTemplate(static_cast<const uint32*>(templatePtrA), reportPtrA);
}

evc_CuePtr& evc_CuePtr::create(const ebs_ClassId& classIdA) {
  // The class is checked before Base::create runs, so a refused id leaves the pointer holding what
  // it held. The name is guarded because a null pointer must not be passed for %s.
  if (!classIdA.isA(evc_classIdOf(evc_CID_Cue))) {
    throw ert_Error("evc_CuePtr& evc_CuePtr::create( const ebs_ClassId& classIdA ): classIdA '%s' is not a cue",
                    classIdA.name != nullptr ? classIdA.name : "");
  }
  Base::create(classIdA);
  return *this;
}
