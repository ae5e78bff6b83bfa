// Field-less relators. The first two are stored as their class tag alone and equal by
// class. evc_CueCollectionRelator compares one cue with every member of a
// collection (the cue's own sim, member order). evc_DispSimRelator answers
// as similarity what the first cue's displacement estimation answers and
// drops the displacement; the Gabor jet-array relators derive from it.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_RELATORS_H_
#define KERNEL_COMMON_SRC_VISUALCUE_RELATORS_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

class evc_CueCollection;
class ebs_ObjectCollection;

class evc_CueCollectionRelator : public evc_Relator {
 public:
  evc_CueCollectionRelator() {}
  explicit evc_CueCollectionRelator(const ebs_Object& objectA);
  evc_CueCollectionRelator(const evc_CueCollectionRelator&) : ert_RefCounted(), evc_Relator() {}
  ~evc_CueCollectionRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  evc_Relator& operator=(const evc_Relator& relatorA) override;

  virtual evc_CueCollectionRelator& operator=(const evc_CueCollectionRelator& relatorA);
  virtual ebs_FloatArr& simArr(const evc_Cue& cueA, const evc_CueCollection& cueCollectionA,
                               ebs_FloatArr& simArrA) const;
  // The further argument is ignored here; derived relators may use it.
  virtual ebs_FloatArr& simArrEx(const evc_Cue& cueA, const evc_CueCollection& cueCollectionA, int32 idA,
                                 ebs_FloatArr& simArrA) const;
  // Not available in this class.
  virtual ebs_FloatArr& simArrIgnoreId(const evc_Cue& cueA, const evc_CueCollection& cueCollectionA,
                                       ebs_FloatArr& simArrA) const;
  virtual ebs_FloatArr& simArrIgnoreIdEx(const evc_Cue& cueA, const evc_CueCollection& cueCollectionA, int32 idA,
                                         ebs_FloatArr& simArrA) const;

  using evc_Relator::operator=;
};

class evc_DispSimRelator : public evc_Relator {
 public:
  evc_DispSimRelator() {}
  explicit evc_DispSimRelator(const ebs_Object& objectA);
  evc_DispSimRelator(const evc_DispSimRelator&) : ert_RefCounted(), evc_Relator() {}
  ~evc_DispSimRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  evc_Relator& operator=(const evc_Relator& relatorA) override;
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const override;

  virtual evc_DispSimRelator& operator=(const evc_DispSimRelator& relatorA);
};

// evc_ArrRelator: not an evc_Relator; compares one cue with every element
// of an object collection through the cue's own sim. Every element must hold
// a cue (ert_Error otherwise). Stored as its class tag and version 1.00;
// equal to any object of its class or a derived one.
class evc_ArrRelator : public ebs_Object {
 public:
  evc_ArrRelator() {}
  explicit evc_ArrRelator(const ebs_Object& objectA);
  evc_ArrRelator(const evc_ArrRelator&) : ert_RefCounted(), ebs_Object() {}
  ~evc_ArrRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // The name later relators use for free.
  void clear() { free(); }

  virtual evc_ArrRelator& operator=(const evc_ArrRelator& relatorA);
  virtual void sim(const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, ebs_FloatArr& simArrA) const;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_RELATORS_H_
