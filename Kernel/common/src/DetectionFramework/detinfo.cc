/*
 * Copies one detection record and moves it to and from streams. Assignment from a general
 * ebs_Object passes through vde_internal::assignable and ends, like copy construction and read, in
 * the field-by-field assignment. Writing and reading take the fields in the same order and under
 * one version constant. A new field therefore has to be added to the assignment, write and read
 * together, or it is lost in copies or shifts the values behind it.
 */
#include "Kernel/common/src/DetectionFramework/detinfo.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

const int32 kDetInfoVersion = 100;

}  // namespace

// The fields hold their defaults until the assignment in the body fills them. ert_RefCounted
// starts afresh instead of being copied from infoA.
vde_DetInfo::vde_DetInfo(const vde_DetInfo& infoA) : ert_RefCounted(), ebs_Object(infoA) { operator=(infoA); }

vde_DetInfo::vde_DetInfo(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_DetInfo::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_DetInfo>(objectA, vde_CID_DetInfo));
}

vde_DetInfo& vde_DetInfo::operator=(const vde_DetInfo& infoA) {
  if (this == &infoA) return *this;
  uls = infoA.uls;
  tilt = infoA.tilt;
  pan = infoA.pan;
  roll = infoA.roll;
  act = infoA.act;
  gdx = infoA.gdx;
  hit = infoA.hit;
  return *this;
}

bool vde_DetInfo::operator==(const ebs_Object& objectA) const { return objectA.isA(vde_classIdOf(vde_CID_DetInfo)); }

const ebs_ClassId& vde_DetInfo::classId() const { return vde_classIdOf(vde_CID_DetInfo); }

esm_OutStream& vde_DetInfo::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kDetInfoVersion, true);
  // In binary form uls takes three 4-byte values and the other fields one each, nine in all. The
  // minimum size in detinfoarr.cc counts them, so a field added here changes that sum.
  writeField(outA, "uls =  ", uls);
  writeField(outA, "tilt = ", tilt);
  writeField(outA, "pan =  ", pan);
  writeField(outA, "roll = ", roll);
  writeField(outA, "act =  ", act);
  writeField(outA, "gdx =  ", gdx);
  writeField(outA, "hit =  ", hit);
  return outA;
}

esm_InStream& vde_DetInfo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kDetInfoVersion, true);
  // Read into a copy: a cut or refused form left the fields before the
  // refusal read and those after it as they were, a detection of neither.
  vde_DetInfo stored(*this);
  readField(inA, "uls =", stored.uls);
  readField(inA, "tilt =", stored.tilt);
  readField(inA, "pan =", stored.pan);
  readField(inA, "roll =", stored.roll);
  readField(inA, "act =", stored.act);
  readField(inA, "gdx =", stored.gdx);
  readField(inA, "hit =", stored.hit);
  *this = stored;
  return inA;
}
