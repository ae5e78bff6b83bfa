// ebs_CodeVersion: a software version (major, minor, update, build, tag) as a
// serialisable object of layout version 1.00, written as keyed lines in text.
#ifndef KERNEL_COMMON_SRC_BASIC_CODEVERSION_H_
#define KERNEL_COMMON_SRC_BASIC_CODEVERSION_H_

#include "Kernel/common/src/Basic/object.h"

class ebs_CodeVersion : public ebs_Object {
 public:
  ebs_CodeVersion();
  ebs_CodeVersion(int32 majorA, int32 minorA, int32 updateA, int32 buildA, const ert_String& tagA);
  ebs_CodeVersion(const ebs_CodeVersion& versionA);
  explicit ebs_CodeVersion(const ebs_Object& objectA);
  ~ebs_CodeVersion() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;
  virtual ebs_CodeVersion& operator=(const ebs_CodeVersion& versionA);

  ebs_CodeVersion& set(int32 majorA, int32 minorA, int32 updateA, int32 buildA, const ert_String& tagA);
  ebs_String toString() const;

  int32 major;
  int32 minor;
  int32 update;
  int32 build;
  ebs_String tag;
};

#endif  // KERNEL_COMMON_SRC_BASIC_CODEVERSION_H_
