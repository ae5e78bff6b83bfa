// Version fields of stored objects: an int32 in hundredths right behind the
// class tag. ebs_writeVersion/ebs_version write and read the plain or named
// line; ebs_Version is the value form that renders ("%i.%02i") and compares.
// Reading data newer than the class raises ert_Error; older data is returned
// so the caller may read an older layout.
#ifndef KERNEL_COMMON_SRC_BASIC_VERSION_H_
#define KERNEL_COMMON_SRC_BASIC_VERSION_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/string.h"

void ebs_writeVersion(esm_OutStream& outA, const ebs_ClassId& cidA, int32 versionA, bool tagWrittenA);
int32 ebs_version(esm_InStream& inA, const ebs_ClassId& cidA, int32 versionA, bool tagReadA);

class ebs_Version {
 public:
  ebs_Version() : version(0) {}
  ebs_Version(int32 versionA) : version(versionA) {}
  ebs_Version(const ebs_Version& versionA) : version(versionA.version) {}
  ebs_Version(esm_InStream& inA, const ebs_Version& classVersionA, const ebs_ClassId& classIdA);
  virtual ~ebs_Version() {}
  ebs_Version& operator=(const ebs_Version& versionA) {
    version = versionA.version;
    return *this;
  }

  esm_OutStream& write(esm_OutStream& outA) const;
  ebs_Version& read(esm_InStream& inA);
  void checkNewer(const ebs_Version& versionA, ebs_ClassId classIdA) const;
  ebs_String toString() const;
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);
  void reset() { version = 0; }

  int32 version;
};

#endif  // KERNEL_COMMON_SRC_BASIC_VERSION_H_
