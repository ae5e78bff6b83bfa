// ebs_ObjectFRef: one object referred to by the name of its file (read on
// first need) or held in memory. Written, a named reference is only its
// quoted name, so large parts stay in files of their own; an unnamed one is
// written inline. Read from a file, a "./" name keeps the file's folder.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTFREF_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTFREF_H_

#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Basic/objectref.h"

class ebs_ObjectFRef {
 public:
  ebs_ObjectFRef() {}
  explicit ebs_ObjectFRef(const char* fileA) : ptrE(fileA) {}
  explicit ebs_ObjectFRef(const ebs_ClassId& cidA) : ptrE(cidA) {}
  explicit ebs_ObjectFRef(const ebs_Object& objectA) { assign(objectA); }
  explicit ebs_ObjectFRef(const ebs_ObjectRef& refA) { operator=(refA); }
  ebs_ObjectFRef(const ebs_ObjectFRef& otherA) { operator=(otherA); }
  virtual ~ebs_ObjectFRef() {}

  virtual bool operator==(const ebs_Object& objectA) const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;

  ebs_Object& object(const ebs_ClassId& cidA);
  const ebs_Object& object(const ebs_ClassId& cidA) const;
  ebs_Object& assign(const ebs_Object& objectA);
  ebs_ObjectFRef& operator=(const ebs_ObjectRef& refA);
  ebs_ObjectFRef& operator=(const ebs_ObjectFRef& otherA);
  bool operator==(const ebs_ObjectFRef& otherA) const;

  ebs_ObjectFRef& read(esm_InStream& inA);
  void save(const char* fileA, esm_IOType ioTypeA) const;
  ebs_ObjectFRef& load(const char* fileA);

  ebs_ObjectFRPtr& ptr() { return ptrE; }
  const ebs_ObjectFRPtr& ptr() const { return ptrE; }

 private:
  ebs_ObjectFRPtr ptrE;
};

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTFREF_H_
