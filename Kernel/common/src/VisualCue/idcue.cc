/*
 * Two cues are implemented here that each keep one object in an ebs_ObjectRef. Assignment from a
 * general object tests the class first and then goes on to the typed assignment, which the copy
 * constructors use directly. The id cue sends its queries through held(), which tests the kept
 * object again on each call, because read() and the public field can put another class there.
 * Writing and reading take the fields in the same order, with the text labels in ASCII streams
 * only.
 */
#include "Kernel/common/src/VisualCue/idcue.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kIdCueVersion = 100;
const int32 kObjectCueVersion = 100;

}  // namespace

evc_IdCue::evc_IdCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

evc_IdCue::evc_IdCue(const evc_IdCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

ebs_Object& evc_IdCue::operator=(const ebs_Object& objectA) {
  // The static_cast below tests nothing itself, so the class has to be checked before it.
  evc_internal::checkAssignable(objectA, evc_CID_IdCue);
  return operator=(static_cast<const evc_IdCue&>(objectA));
}

evc_Cue& evc_IdCue::operator=(const evc_Cue& cueA) {
  // Going through the ebs_Object overload puts cues of other classes through the class check.
  // Without the cast this overload would call itself.
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

evc_IdCue& evc_IdCue::operator=(const evc_IdCue& cueA) {
  if (&cueA == this) return *this;
  idE = cueA.idE;
  // The copy gets its own clone, so a later change to one held cue does not show in the other.
  cueE = cueA.cueE;
  return *this;
}

const ebs_ClassId& evc_IdCue::classId() const { return evc_classIdOf(evc_CID_IdCue); }

esm_OutStream& evc_IdCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kIdCueVersion, false);
  evc_internal::writeField(outA, "id = ", idE);
  if (outA.ioType() == esm_IO_ASCII) outA.write("cue collection ref = ");
  cueE.write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
  return outA;
}

esm_InStream& evc_IdCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kIdCueVersion, false);
  evc_internal::readField(inA, "id =", idE);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("cue collection ref =");
  // No class test is made here; an object that is not a cue is refused by held() when a query
  // needs it.
  cueE.read(inA);
  return inA;
}

const evc_Cue& evc_IdCue::held(const char* sigA) const {
  // The null test comes first because isA is called on the kept object. Classes derived from
  // evc_Cue pass too. sigA is the signature of the calling query and opens the error text.
  if (cueE.isNull() || !cueE.get()->isA(evc_classIdOf(evc_CID_Cue))) {
    throw ert_Error("%s:\nthe id cue holds no cue", sigA);
  }
  return static_cast<const evc_Cue&>(*cueE.get());
}

int32 evc_IdCue::formatId() const { return held("int32 evc_IdCue::formatId() const").formatId(); }

float evc_IdCue::sim(const evc_Cue& cueA) const {
  // cueA is not unwrapped: if it is an id cue itself, the held cue receives the wrapper and may
  // refuse its class.
  return held("float evc_IdCue::sim( const evc_Cue& cueA ) const").sim(cueA);
}

float evc_IdCue::disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const {
  return held("float evc_IdCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const").disp(cueA, vecA);
}

ebs_ObjectPtr evc_IdCue::trafo(int32 precisionA) const {
  return held("ebs_ObjectPtr evc_IdCue::trafo( int32 precisionA ) const").trafo(precisionA);
}

evc_Cue& evc_IdCue::create(const ebs_ClassId& pidA) {
  // Refusing before cueE is touched leaves the earlier cue in place.
  if (!pidA.isA(evc_classIdOf(evc_CID_Cue))) {
    throw ert_Error("evc_Cue& evc_IdCue::create( const ebs_ClassId& pidA ): '%s' is not evc_Cue",
                    pidA.name != nullptr ? pidA.name : "");
  }
  ebs_ObjectPtr made;
  made.create(pidA);
  cueE = made;
  // The reference is taken from cueE, as made ends with this call. Callers must not use it after
  // cueE is given another object.
  return static_cast<evc_Cue&>(*cueE.get());
}

evc_ObjectCue::evc_ObjectCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

evc_ObjectCue::evc_ObjectCue(const evc_ObjectCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

ebs_Object& evc_ObjectCue::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_ObjectCue);
  return operator=(static_cast<const evc_ObjectCue&>(objectA));
}

evc_Cue& evc_ObjectCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

evc_ObjectCue& evc_ObjectCue::operator=(const evc_ObjectCue& cueA) {
  if (&cueA != this) objE = cueA.objE;
  return *this;
}

const ebs_ClassId& evc_ObjectCue::classId() const { return evc_classIdOf(evc_CID_ObjectCue); }

esm_OutStream& evc_ObjectCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kObjectCueVersion, true);
  if (outA.ioType() == esm_IO_ASCII) outA.write("obj ref = ");
  objE.write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
  return outA;
}

esm_InStream& evc_ObjectCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kObjectCueVersion, true);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("obj ref =");
  // Any class is accepted, and nothing in this class later uses objE as a cue.
  objE.read(inA);
  return inA;
}
