// evc_FamilyPtr: the counted pointer of one cue-library class family (cue
// images, transforms, cue graphs, graph-image relators). It holds an object
// of the family's class or of a derived class; offering any other object or
// class raises ert_Error naming it and keeps what the pointer held. Each
// pointer class names its family and says in its create message what the
// refused class is not.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_FAMILYPTR_H_
#define KERNEL_COMMON_SRC_VISUALCUE_FAMILYPTR_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

template <class Type, uint32 kClassIdA>
class evc_FamilyPtr : public ebs_ObjectPtr {
 public:
  evc_FamilyPtr() {}
  evc_FamilyPtr(const evc_FamilyPtr& ptrA) : ebs_ObjectPtr(ptrA) {}
  ~evc_FamilyPtr() override {}

  Type* get() const { return static_cast<Type*>(ebs_ObjectPtr::get()); }
  Type* operator->() const { return get(); }
  Type& operator*() const { return *get(); }

 protected:
  static const ebs_ClassId& family() { return evc_classIdOf(kClassIdA); }

  void assignChecked(const ebs_ObjectPtr& objectPtrA) {
    if (objectPtrA.isNull()) {
      release();
      return;
    }
    if (!objectPtrA->isA(family())) {
      throw ert_Error("%sPtr& %sPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot assign pointer to '%s'",
                      family().name, family().name, objectPtrA->classId().name);
    }
    take(objectPtrA.ebs_ObjectPtr::get());
  }

  // whatA completes "classIdA '<name>' is not ..." for a refused class; a
  // class of the family that the registry refuses raises the registry's error.
  void createChecked(const ebs_ClassId& classIdA, const char* whatA) {
    if (!classIdA.isA(family())) {
      throw ert_Error("%sPtr& %sPtr::create( const ebs_ClassId& classIdA ): classIdA '%s' is not %s", family().name,
                      family().name, classIdA.name != nullptr ? classIdA.name : "", whatA);
    }
    ebs_ObjectPtr::create(classIdA);
  }
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_FAMILYPTR_H_
