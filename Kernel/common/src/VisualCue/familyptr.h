// evc_FamilyPtr: the counted pointer of one cue-library class family (cue
// images, transforms, cue graphs, graph-image relators). It holds an object
// of the family's class or of a derived class; offering any other object or
// class raises ert_Error naming it and keeps what the pointer held, also
// when it is loaded from a stream or a file or offered through the base.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_FAMILYPTR_H_
#define KERNEL_COMMON_SRC_VISUALCUE_FAMILYPTR_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

// Self names the pointer class (its messages, its kWhat text).
template <class Self, class Type, uint32 kClassIdA>
class evc_FamilyPtr : public ebs_ObjectPtr {
 public:
  evc_FamilyPtr() {}
  evc_FamilyPtr(const evc_FamilyPtr& ptrA) : ebs_ObjectPtr(ptrA) {}
  ~evc_FamilyPtr() override {}

  evc_FamilyPtr& operator=(const evc_FamilyPtr& ptrA) {
    take(ptrA.ebs_ObjectPtr::get());
    return *this;
  }

  // A foreign object is refused by admit, as every other way in is.
  Self& operator=(const ebs_ObjectPtr& objectPtrA) {
    take(objectPtrA.ebs_ObjectPtr::get());
    return static_cast<Self&>(*this);
  }

  // A class outside the family raises "classIdA '<name>' is not <kWhat>"; a
  // class of the family that the registry refuses raises the registry's
  // error.
  Self& create(const ebs_ClassId& classIdA) {
    if (!classIdA.isA(family())) {
      throw ert_Error("%sPtr& %sPtr::create( const ebs_ClassId& classIdA ): classIdA '%s' is not %s", family().name,
                      family().name, classIdA.name != nullptr ? classIdA.name : "", Self::kWhat);
    }
    ebs_ObjectPtr::create(classIdA);
    return static_cast<Self&>(*this);
  }

  // The loads of ebs_ObjectPtr held whatever class the stream or file named,
  // which get() then took for Type unchecked: the object is loaded apart and
  // offered as by assignment, so a foreign class raises "cannot assign
  // pointer to" and the pointer keeps what it held.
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

  Type* get() const { return static_cast<Type*>(ebs_ObjectPtr::get()); }
  Type* operator->() const { return get(); }
  Type& operator*() const { return *get(); }

 protected:
  void admit(ebs_Object& objectA) const override {
    if (!objectA.isA(family())) {
      throw ert_Error("%sPtr& %sPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign pointer to '%s'",
                      family().name, family().name, objectA.classId().name);
    }
  }

 private:
  static const ebs_ClassId& family() { return evc_classIdOf(kClassIdA); }
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_FAMILYPTR_H_
