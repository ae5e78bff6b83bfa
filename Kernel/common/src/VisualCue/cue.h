// The bases of every cue and relator: evc_Cue (a feature sample that compares
// with another cue of its kind and packs into uint32 words) and evc_Relator
// (compares two cues or two packed arrays; a plain one asks the first cue).
// Neither has fields; both store only their class tag and compare by class.
// Later libraries derive from them, so the virtual operations keep the order
// below. Defaults a derived class does not override raise ert_Error (or its
// ert_NotImplementedError) naming the classes involved. evc_CuePtr holds one
// cue and creates cues by class id. evc_fermi is the shared Fermi table
// (Basic/fermi.h), any thread; cues and relators: one thread at a time.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_CUE_H_
#define KERNEL_COMMON_SRC_VISUALCUE_CUE_H_

#include "Kernel/common/src/Basic/familyptr.h"
#include "Kernel/common/src/Basic/fermi.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

class ets_Float2DVec;
class ets_FloatVec;
class evc_Relator;
class evc_Clusterer;
class evc_ClusterRelator;

class evc_Cue : public ebs_Object {
 public:
  evc_Cue() {}
  evc_Cue(const evc_Cue&) : ert_RefCounted(), ebs_Object() {}
  ~evc_Cue() override {}

  const ebs_ClassId& classId() const override;

  virtual evc_Cue& operator=(const evc_Cue& cueA);
  virtual int32 formatId() const;
  virtual float score() const;
  virtual void score(float scoreA);
  virtual int32 exportArrSize() const;
  virtual int32 exportArr(uint32* arrA, int32 arrSizeA) const;
  virtual int32 importArr(const uint32* arrA, int32 arrSizeA);
  virtual float sim(const evc_Cue& cueA) const;
  virtual float sim(const evc_Cue& cueA, const evc_Relator& relatorA) const;
  virtual float disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const;
  virtual void vec(const evc_Cue& cueA, ets_FloatVec& vecA) const;
  virtual ebs_ObjectPtr trafo(int32 precisionA) const;

  using ebs_Object::operator=;
};

class evc_Relator : public ebs_Object {
 public:
  evc_Relator() {}
  evc_Relator(const evc_Relator&) : ert_RefCounted(), ebs_Object() {}
  ~evc_Relator() override {}

  const ebs_ClassId& classId() const override;

  virtual evc_Relator& operator=(const evc_Relator& relatorA);
  virtual bool isCompatibleCue1(const ebs_ClassId& classIdA) const;
  virtual bool isCompatibleCue2(const ebs_ClassId& classIdA) const;
  virtual evc_Clusterer* clusterer() const;
  virtual evc_ClusterRelator* clusterRelator() const;
  virtual bool query3() const;
  virtual float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const;
  virtual float disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const;
  virtual float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const;
  virtual void vec(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA) const;
  virtual uint32 imageStamp(const evc_Cue& cueA) const;
  virtual uint32 imageStamp(const uint32* arrA, int32 arrSizeA) const;
  // Plausibility of a stored template: size word and checksum only. On
  // failure the reason replaces *reportPtrA (when given).
  virtual bool isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const;

  // The name later libraries use for query3.
  bool hasImageStamp() const { return query3(); }

  using ebs_Object::operator=;
};

// Counted pointer to one cue; create refuses classes outside the cue family
// and keeps the held cue on any failure.
class evc_CuePtr : public ebs_FamilyPtr<evc_Cue, evc_CID_Cue, evc_classIdOf, true> {
 public:
  typedef ebs_FamilyPtr<evc_Cue, evc_CID_Cue, evc_classIdOf, true> Base;
  evc_CuePtr() {}
  evc_CuePtr(const evc_CuePtr& ptrA) : Base(ptrA) {}
  ~evc_CuePtr() override {}

  evc_CuePtr& operator=(const evc_CuePtr& ptrA) {
    Base::operator=(ptrA);
    return *this;
  }
  evc_CuePtr& operator=(const ebs_ObjectPtr& objectPtrA) {
    Base::operator=(objectPtrA);
    return *this;
  }
  evc_CuePtr& create(const ebs_ClassId& classIdA);
};

// The tabulated logistic function with which cue comparisons map a
// correlation to a similarity; later libraries call it evc_logistic.
inline float evc_fermi(float xA) { return ebs_fermi(xA); }
inline float evc_logistic(float xA) { return ebs_fermi(xA); }

#endif  // KERNEL_COMMON_SRC_VISUALCUE_CUE_H_
