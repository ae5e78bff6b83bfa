#include "Kernel/common/src/Basic/version.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/valuefile_internal.h"

namespace {

ebs_String render(int32 versionA) {
  ebs_String text;
  text.format("%i.%02i", versionA / 100, versionA % 100);
  return text;
}

}  // namespace

void ebs_writeVersion(esm_OutStream& outA, const ebs_ClassId& cidA, int32 versionA, bool tagWrittenA) {
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(versionA);
    return;
  }
  // A negative version renders with a signed remainder ("0.-5" for -5,
  // "-1.-5" for -105), which ebs_version reads back as 0 and -100 and leaves
  // the "-5" to the next read: such a version has no text line.
  if (versionA < 0) {
    throw ert_Error(
        "void ebs_writeVersion( esm_OutStream& outA, const ebs_ClassId& cidA, int32 versionA, bool tagWrittenA ): "
        "version number '%i' has no text form",
        versionA);
  }
  if (!tagWrittenA) {
    outA.write(cidA.name);
    outA.write(" version = ");
  }
  outA.write(render(versionA).cStr());
  outA.put('\n');
}

int32 ebs_version(esm_InStream& inA, const ebs_ClassId& cidA, int32 versionA, bool tagReadA) {
  int32 found = 0;
  if (inA.ioType() != esm_IO_ASCII) {
    inA.read(found);
  } else {
    if (!tagReadA) {
      inA.expect(cidA.name);
      inA.expect("version =");
    }
    double number = 0;
    inA.read(number);
    double scaled = floor(number * 100 + 0.5);
    // Out-of-range text cannot make the conversion undefined.
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) scaled = scaled > 0 ? 2147483647.0 : -2147483648.0;
    found = static_cast<int32>(scaled);
  }
  if (versionA < found) {
    const char* file = inA.fileName();
    if (file != nullptr) {
      throw ert_Error(
          "int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading file '%s' into "
          "class '%s'\nversion number '%i' of file is newer than version number '%i' of class",
          file, cidA.name, found, versionA);
    }
    throw ert_Error(
        "int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading stream data into "
        "class '%s'\nversion number '%i' of stream data is newer than version number '%i' of class",
        cidA.name, found, versionA);
  }
  return found;
}

ebs_Version::ebs_Version(esm_InStream& inA, const ebs_Version& classVersionA, const ebs_ClassId& classIdA)
    : version(0) {
  read(inA);
  classVersionA.checkNewer(*this, classIdA);
}

esm_OutStream& ebs_Version::write(esm_OutStream& outA) const {
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(version);
    return outA;
  }
  outA.write(render(version).cStr());
  outA.put(' ');
  return outA;
}

ebs_Version& ebs_Version::read(esm_InStream& inA) {
  if (inA.ioType() != esm_IO_ASCII) {
    inA.read(version);
    return *this;
  }
  ert_String token;
  inA >> token;
  const char* point = strchr(token.cStr(), '.');
  if (point == nullptr) {
    throw ert_Error("ebs_Version& ebs_Version::read( esm_InStream& inA ): could not parse version number '%s'",
                    token.cStr());
  }
  ert_String major = token.subString(0, static_cast<int32>(point - token.cStr()));
  // atoi's overflow is undefined; read through strtol the way atoi reads.
  // A number past int32 is held at its end, as ebs_version holds it: wrapped,
  // a data block of version 42949673.00 read as 0.04 and passed the check
  // that refuses data newer than the class.
  auto held = [](long v) { return std::clamp<long long>(v, -(1LL << 40), 1LL << 40); };
  const long long number = 100 * held(strtol(major.cStr(), nullptr, 10)) + held(strtol(point + 1, nullptr, 10));
  version = static_cast<int32>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
  return *this;
}

void ebs_Version::checkNewer(const ebs_Version& versionA, ebs_ClassId classIdA) const {
  if (versionA.version > version) {
    throw ert_Error(
        "void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in class '%s' of "
        "version '%s':\nDetected data block with higher version number '%s'.\nProbably an update of the Orn library is "
        "required.",
        classIdA.name, toString().cStr(), versionA.toString().cStr());
  }
}

ebs_String ebs_Version::toString() const { return render(version); }

void ebs_Version::save(const char* fileA, esm_IOType ioTypeA) const {
  ebs_saveFixedValue(*this, fileA, ioTypeA, "void ebs_Version::save( const char* fileA, esm_IOType ioTypeA ) const");
}

// An int32 in binary: 4 bytes; the text form a save writes ("0.00 ") is at
// least 5, and a four-byte text written by hand ("1.00") loads as text.
void ebs_Version::load(const char* fileA) { ebs_loadFixedValue(*this, fileA, 4); }
