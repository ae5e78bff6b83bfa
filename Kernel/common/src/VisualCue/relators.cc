/*
 * Implements three relators that compute nothing themselves but pass each comparison on to the cue
 * given first. evc_CueCollectionRelator and evc_ArrRelator size the result array to the number of
 * members and fill it in member order, the second after checking that each element is a cue.
 * evc_DispSimRelator turns a displacement estimate into a plain similarity. Having no fields, they
 * use assignment just to test the class.
 */
#include "Kernel/common/src/VisualCue/relators.h"

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

evc_CueCollectionRelator::evc_CueCollectionRelator(const ebs_Object& objectA) : ert_RefCounted(), evc_Relator() {
  // A foreign class makes checkAssignable raise, and the constructor then fails with that error.
  operator=(objectA);
}

ebs_Object& evc_CueCollectionRelator::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_CueCollectionRelator);
  return operator=(static_cast<const evc_CueCollectionRelator&>(objectA));
}

const ebs_ClassId& evc_CueCollectionRelator::classId() const {
  return evc_classIdOf(evc_CID_CueCollectionRelator);
}

evc_Relator& evc_CueCollectionRelator::operator=(const evc_Relator& relatorA) {
  // The detour over ebs_Object brings in the class test; calling the typed overload directly would
  // take any relator for this class.
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

evc_CueCollectionRelator& evc_CueCollectionRelator::operator=(const evc_CueCollectionRelator&) { return *this; }

ebs_FloatArr& evc_CueCollectionRelator::simArr(const evc_Cue& cueA, const evc_CueCollection& cueCollectionA,
                                               ebs_FloatArr& simArrA) const {
  int32 n = cueCollectionA.size();
  // Sized before the first comparison, so an error at member i leaves the array at full length
  // with the values before i stored. An empty collection gives an empty array.
  simArrA.size(n);
  for (int32 i = 0; i < n; ++i) simArrA[i] = cueA.sim(cueCollectionA.cue(i));
  return simArrA;
}

ebs_FloatArr& evc_CueCollectionRelator::simArrEx(const evc_Cue& cueA, const evc_CueCollection& cueCollectionA, int32,
                                                 ebs_FloatArr& simArrA) const {
  // simArr is virtual: a derived relator that overrides it changes this form and simArrIgnoreIdEx
  // as well.
  return simArr(cueA, cueCollectionA, simArrA);
}

ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId(const evc_Cue&, const evc_CueCollection&,
                                                       ebs_FloatArr&) const {
  // classId() is virtual, so the message names the derived class where one overrides it.
  throw ert_NotImplementedError("ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId(): not available in %s",
                                classId().name);
}

ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreIdEx(const evc_Cue& cueA, const evc_CueCollection& cueCollectionA,
                                                         int32, ebs_FloatArr& simArrA) const {
  // Unlike simArrIgnoreId this form does answer; no member is left out, whatever number is passed.
  return simArr(cueA, cueCollectionA, simArrA);
}

evc_DispSimRelator::evc_DispSimRelator(const ebs_Object& objectA) : ert_RefCounted(), evc_Relator() {
  operator=(objectA);
}

ebs_Object& evc_DispSimRelator::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_DispSimRelator);
  return operator=(static_cast<const evc_DispSimRelator&>(objectA));
}

const ebs_ClassId& evc_DispSimRelator::classId() const { return evc_classIdOf(evc_CID_DispSimRelator); }

evc_Relator& evc_DispSimRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

evc_DispSimRelator& evc_DispSimRelator::operator=(const evc_DispSimRelator&) { return *this; }

float evc_DispSimRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  ets_Float2DVec scratch(0.0f, 0.0f);
  // Calls the relator's own virtual disp rather than the cue's, so that a derived relator
  // overriding disp gets a matching sim. The displacement ends in scratch and is dropped.
  return disp(cue1A, cue2A, scratch);
}

float evc_DispSimRelator::disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const {
  // The first cue does the estimating, so swapping the arguments may change the answer.
  return cue1A.disp(cue2A, vecA);
}

evc_ArrRelator::evc_ArrRelator(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() { operator=(objectA); }

ebs_Object& evc_ArrRelator::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_ArrRelator);
  return operator=(static_cast<const evc_ArrRelator&>(objectA));
}

bool evc_ArrRelator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(evc_classIdOf(evc_CID_ArrRelator));
}

const ebs_ClassId& evc_ArrRelator::classId() const { return evc_classIdOf(evc_CID_ArrRelator); }

esm_OutStream& evc_ArrRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  // Version 100 appears as 1.00 in the text form. read must take the base part and the version in
  // this same order.
  ebs_writeVersion(outA, classId(), 100, true);
  return outA;
}

esm_InStream& evc_ArrRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, true);
  return inA;
}

evc_ArrRelator& evc_ArrRelator::operator=(const evc_ArrRelator&) { return *this; }

void evc_ArrRelator::sim(const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, ebs_FloatArr& simArrA) const {
  int32 n = cueArrA.size();
  simArrA.size(n);
  for (int32 i = 0; i < n; ++i) {
    // Collections come from streams: an element that holds no cue is
    // refused instead of being taken as one.
    ebs_ObjectPtr element = cueArrA.objectPtr(i);
    // The null test has to come first, since isA is called through the pointer. When element i is
    // refused, simArrA already has its full length and holds the values before i.
    if (element.isNull() || !element->isA(evc_classIdOf(evc_CID_Cue))) {
      throw ert_Error("void evc_ArrRelator::sim( const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, "
                      "ebs_FloatArr& simArrA ) const:\nelement %i holds no cue",
                      i);
    }
    // The isA test above is what makes this unchecked cast valid.
    simArrA[i] = cueA.sim(static_cast<const evc_Cue&>(*element));
  }
}
