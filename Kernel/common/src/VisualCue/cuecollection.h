// evc_CueCollection: the abstract cue made of an ordered sequence of member
// cues; a collection compares with a single cue or with another collection
// member by member (means over the common length). evc_CueArr is the
// library's concrete collection: an owned array of cues of any classes that
// packs into the nested cue-array template. Stored data is outside input: a
// member that is missing or not a cue, an index outside the array and a
// partner collection shorter than this one raise ert_Error instead of being
// followed. One thread at a time.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_CUECOLLECTION_H_
#define KERNEL_COMMON_SRC_VISUALCUE_CUECOLLECTION_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

class evc_CueCollection : public evc_Cue {
 public:
  evc_CueCollection() {}
  evc_CueCollection(const evc_CueCollection&) : ert_RefCounted(), evc_Cue() {}
  ~evc_CueCollection() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override = 0;
  const ebs_ClassId& classId() const override;

  evc_Cue& operator=(const evc_Cue& cueA) override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;
  float disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const override;
  ebs_ObjectPtr trafo(int32 precisionA) const override;

  virtual evc_CueCollection& operator=(const evc_CueCollection& collectionA);
  virtual int32 size() const = 0;
  virtual const evc_Cue& cue(int32 indexA) const = 0;
  // Member i's displacement to collectionA's member i and its similarity;
  // collectionA must hold at least size() members.
  virtual ets_Float2DVecArr& dispArr(const evc_CueCollection& collectionA, ets_Float2DVecArr& dispArrA,
                                     ebs_FloatArr& simArrA) const;
  // The name the recognition libraries use for dispArr.
  ets_Float2DVecArr& simArr(const evc_CueCollection& collectionA, ets_Float2DVecArr& dispArrA,
                            ebs_FloatArr& simArrA) const {
    return dispArr(collectionA, dispArrA, simArrA);
  }
};

// Counted pointer to one collection; refuses other classes and keeps what it
// held on any failure.
class evc_CueCollectionPtr : public ebs_ObjectPtr {
 public:
  evc_CueCollectionPtr() {}
  evc_CueCollectionPtr(const evc_CueCollectionPtr& ptrA) : ebs_ObjectPtr(ptrA) {}
  ~evc_CueCollectionPtr() override {}

  evc_CueCollectionPtr& operator=(const evc_CueCollectionPtr& ptrA) {
    take(ptrA.ebs_ObjectPtr::get());
    return *this;
  }
  evc_CueCollectionPtr& operator=(const ebs_ObjectPtr& objectPtrA);
  evc_CueCollectionPtr& create(const ebs_ClassId& classIdA);
  // The loads of ebs_ObjectPtr held whatever class a stream or file named,
  // which get() then took for a collection unchecked: the object is loaded
  // apart and offered as by assignment (a foreign class raises "cannot
  // assign pointer to", the pointer keeps what it held).
  esm_InStream& load(esm_InStream& inA) {
    ebs_ObjectPtr loaded;
    loaded.load(inA);
    operator=(loaded);
    return inA;
  }
  void load(const char* fileA) {
    ebs_ObjectPtr loaded;
    loaded.load(fileA);
    operator=(loaded);
  }

  evc_CueCollection* get() const { return static_cast<evc_CueCollection*>(ebs_ObjectPtr::get()); }
  evc_CueCollection* operator->() const { return get(); }
  evc_CueCollection& operator*() const { return *get(); }

 protected:
  // Refuses a foreign object on every way in, the base's too.
  void admit(ebs_Object& objectA) const override;
};

class evc_CueArr : public evc_CueCollection {
 public:
  evc_CueArr() {}
  evc_CueArr(const evc_CueArr& arrA);
  ~evc_CueArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override { cueArrE.collectivate(); }
  void free() override { cueArrE.free(); }

  // Refuses cue arrays nested deeper than the readers take (16 levels).
  int32 exportArrSize() const override;
  // Refuses a buffer shorter than exportArrSize words; word 3 makes the
  // words sum to 0xFFFFFFFF whatever layout the members use.
  int32 exportArr(uint32* arrA, int32 arrSizeA) const override;
  // Every member must fit and be at least its header, checked before the
  // array is resized; each must name a cue class, checked as it is imported;
  // nesting deeper than 16 is refused.
  int32 importArr(const uint32* arrA, int32 arrSizeA) override;

  evc_CueCollection& operator=(const evc_CueCollection& collectionA) override;
  int32 size() const override { return cueArrE.size(); }
  const evc_Cue& cue(int32 indexA) const override;

  virtual evc_CueArr& operator=(const evc_CueArr& arrA);

  evc_CueArr& create(const ebs_ClassId& classIdA);

  ebs_ObjectArr cueArrE;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_CUECOLLECTION_H_
