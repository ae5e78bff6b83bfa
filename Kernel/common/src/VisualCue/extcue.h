// evc_ExtCue stands for a packed cue array that its user keeps in memory
// (not owned, never stored); evc_ExtRelator compares two of them through a
// user similarity function with its context, else an inner relator over the
// packed arrays, else the first cue's own sim, and passes image stamps and
// the consistency test to its inner relator. The user installs the public
// references after creation; streams hold only tag and version. A cue of
// another class or one without an array raises ert_Error where an array is
// needed. Equality compares the class only.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_EXTCUE_H_
#define KERNEL_COMMON_SRC_VISUALCUE_EXTCUE_H_

#include "Kernel/common/src/VisualCue/cue.h"

typedef float (*evc_ExtSimFPtr)(void* contextPtrA, const uint32* arr1A, const uint32* arr2A);

class evc_ExtCue : public evc_Cue {
 public:
  evc_ExtCue() {}
  explicit evc_ExtCue(const ebs_Object& objectA);
  evc_ExtCue(const evc_ExtCue& cueA);
  ~evc_ExtCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Cue& operator=(const evc_Cue& cueA) override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;

  // Takes over the source's array reference.
  virtual evc_ExtCue& operator=(const evc_ExtCue& cueA);

  const uint32* arrPtrE = nullptr;
};

class evc_ExtRelator : public evc_Relator {
 public:
  evc_ExtRelator() {}
  explicit evc_ExtRelator(const ebs_Object& objectA);
  evc_ExtRelator(const evc_ExtRelator& relatorA);
  ~evc_ExtRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Relator& operator=(const evc_Relator& relatorA) override;
  bool query3() const override;
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  uint32 imageStamp(const evc_Cue& cueA) const override;
  uint32 imageStamp(const uint32* arrA, int32 arrSizeA) const override;
  bool isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const override;

  virtual evc_ExtRelator& operator=(const evc_ExtRelator& relatorA);

  evc_ExtSimFPtr simFPtrE = nullptr;
  void* contextPtrE = nullptr;
  const evc_Relator* innerRelatorPtrE = nullptr;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_EXTCUE_H_
