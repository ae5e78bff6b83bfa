#include "Kernel/common/src/Basic/codeversion.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/version.h"

namespace {
const int32 kVersion = 100;
}

ebs_CodeVersion::ebs_CodeVersion() : major(0), minor(0), update(0), build(0) {}

ebs_CodeVersion::ebs_CodeVersion(int32 majorA, int32 minorA, int32 updateA, int32 buildA, const ert_String& tagA)
    : major(majorA), minor(minorA), update(updateA), build(buildA), tag(tagA) {}

ebs_CodeVersion::ebs_CodeVersion(const ebs_CodeVersion& versionA)
    : ert_RefCounted(), ebs_Object(), major(0), minor(0), update(0), build(0) {
  operator=(versionA);
}

ebs_CodeVersion::ebs_CodeVersion(const ebs_Object& objectA) : major(0), minor(0), update(0), build(0) {
  operator=(objectA);
}

ebs_CodeVersion::~ebs_CodeVersion() {}

ebs_CodeVersion& ebs_CodeVersion::operator=(const ebs_CodeVersion& versionA) {
  if (this == &versionA) return *this;
  major = versionA.major;
  minor = versionA.minor;
  update = versionA.update;
  build = versionA.build;
  tag = versionA.tag;
  return *this;
}

ebs_Object& ebs_CodeVersion::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(ebs_basicClassId(ebs_CID_CodeVersion))) {
    throw ert_Error("ebs_Object& ebs_CodeVersion::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, "ebs_CodeVersion");
  }
  return operator=(static_cast<const ebs_CodeVersion&>(objectA));
}

bool ebs_CodeVersion::operator==(const ebs_Object& objectA) const {
  if (!objectA.classId().isA(ebs_basicClassId(ebs_CID_CodeVersion))) return false;
  const ebs_CodeVersion& other = static_cast<const ebs_CodeVersion&>(objectA);
  return major == other.major && minor == other.minor && update == other.update && build == other.build &&
         tag == other.tag;
}

const ebs_ClassId& ebs_CodeVersion::classId() const { return ebs_basicClassId(ebs_CID_CodeVersion); }

esm_OutStream& ebs_CodeVersion::write(esm_OutStream& outA) const {
  static const char kWriteSig[] = "esm_OutStream& ebs_CodeVersion::write( esm_OutStream& outA ) const";
  ebs_Object::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    ebs_Version(kVersion).write(outA);
    outA.write(major);
    outA.write(minor);
    outA.write(update);
    outA.write(build);
    ebs_writeQuotedString(outA, tag, kWriteSig);
    return outA;
  }
  outA.write("ebs_CodeVersion version = ");
  ebs_Version(kVersion).write(outA);
  outA.put('\n');
  outA.write("major =  ");
  outA.write(major);
  outA.put('\n');
  outA.write("minor =  ");
  outA.write(minor);
  outA.put('\n');
  outA.write("update = ");
  outA.write(update);
  outA.put('\n');
  outA.write("build =  ");
  outA.write(build);
  outA.put('\n');
  outA.write("tag = ");
  // A double quote inside would end the tag early when read back.
  ebs_writeQuotedString(outA, tag, kWriteSig);
  outA.put('\n');
  return outA;
}

esm_InStream& ebs_CodeVersion::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("ebs_CodeVersion version =");
  ebs_Version found;
  found.read(inA);
  ebs_Version(kVersion).checkNewer(found, classId());
  if (text) inA.expect("major =");
  inA.read(major);
  if (text) inA.expect("minor =");
  inA.read(minor);
  if (text) inA.expect("update =");
  inA.read(update);
  if (text) inA.expect("build =");
  inA.read(build);
  if (text) inA.expect("tag =");
  inA >> tag;
  return inA;
}

void ebs_CodeVersion::free() { tag = ""; }

ebs_CodeVersion& ebs_CodeVersion::set(int32 majorA, int32 minorA, int32 updateA, int32 buildA, const ert_String& tagA) {
  major = majorA;
  minor = minorA;
  update = updateA;
  build = buildA;
  if (&tagA != &tag) tag = tagA;
  return *this;
}

ebs_String ebs_CodeVersion::toString() const {
  ebs_String text;
  text.format("%d.%d.%d.%d", major, minor, update, build);
  if (tag.length > 0) {
    text += " ";
    text += tag;
  }
  return text;
}
