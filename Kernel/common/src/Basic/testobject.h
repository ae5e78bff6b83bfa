// ebs_Test: the abstract base of the library's self-tests (class 38, never
// created by class id). It stores version 100 behind the class tag, accepts
// assignment from any test of its family, and reports through a stream it
// does not own (the library's standard output unless set otherwise). print
// formats the whole message, however long; a format the C library refuses,
// or a message of INT_MAX characters, raises ert_Error; a null format prints
// nothing.
#ifndef KERNEL_COMMON_SRC_BASIC_TESTOBJECT_H_
#define KERNEL_COMMON_SRC_BASIC_TESTOBJECT_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_Test : public ebs_Object {
 public:
  ebs_Test();
  ebs_Test(const ebs_Object& objectA);
  // The copy reports to the standard output, not to the source's stream.
  ebs_Test(const ebs_Test& testA);
  ~ebs_Test() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Derived tests copy their parameters here; the base copies nothing.
  virtual ebs_Test& operator=(const ebs_Test& testA);
  virtual void run() const = 0;

  void print(const char* formatA, ...) const ERT_PRINTF(2, 3);
  void resetReportStream();

  esm_OutStream* reportStream;  // not owned; null prints nothing
};

#endif  // KERNEL_COMMON_SRC_BASIC_TESTOBJECT_H_
