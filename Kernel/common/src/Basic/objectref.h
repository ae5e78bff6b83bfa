// ebs_ObjectRef: the owning reference every container stores, holding one
// object of any class or none. Copies clone (references never share unless an
// ebs_ObjectPtr is handed over). Stream form: "ebs_ObjectRef to " and the
// object (or "NULL ") in text; the tag of class 23, a presence byte and the
// object in binary. The reader also takes a bare object, "NULL", a quoted file
// name (resolved against the reading file's folder for "./" names, else along
// ORN_PATH) and a written file reference.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTREF_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTREF_H_

#include "Kernel/common/src/Basic/object.h"

class ebs_ObjectFRef;

class ebs_ObjectRef {
 public:
  ebs_ObjectRef() {}
  explicit ebs_ObjectRef(const ebs_ClassId& classIdA) { ptrE.create(classIdA); }
  explicit ebs_ObjectRef(const ebs_Object& objectA) { assign(objectA); }
  ebs_ObjectRef(const ebs_ObjectRef& refA) { operator=(refA); }
  explicit ebs_ObjectRef(const ebs_ObjectFRef& fRefA);
  virtual ~ebs_ObjectRef() {}

  virtual bool operator==(const ebs_Object& objectA) const;

  ebs_Object& assign(const ebs_Object& objectA);
  ebs_ObjectRef& operator=(const ebs_ObjectRef& refA);
  ebs_ObjectRef& operator=(const ebs_ObjectPtr& objectPtrA) {
    ptrE = objectPtrA;
    return *this;
  }
  ebs_ObjectRef& operator=(const ebs_ObjectFRef& fRefA);
  bool operator==(const ebs_ObjectRef& refA) const;
  bool operator!=(const ebs_ObjectRef& refA) const { return !operator==(refA); }

  // The held object after a class check (raises when empty or foreign).
  ebs_Object& object(const ebs_ClassId& cidA);
  const ebs_Object& object(const ebs_ClassId& cidA) const;

  esm_OutStream& write(esm_OutStream& outA) const;
  ebs_ObjectRef& read(esm_InStream& inA);
  ebs_ObjectRef& load(const char* fileA);
  void save(const char* fileA, esm_IOType ioTypeA) const;

  bool isNull() const { return ptrE.isNull(); }
  ebs_Object* get() const { return ptrE.get(); }
  const ebs_ObjectPtr& ptr() const { return ptrE; }
  ebs_ObjectPtr& ptr() { return ptrE; }
  void release() { ptrE.release(); }

 private:
  ebs_ObjectPtr ptrE;
};

// The copy modes of the containers' bulk operations: mode 1 shares the
// source's object, every other mode clones it; an empty source empties.
void ebs_takeObject(ebs_ObjectRef& targetA, const ebs_ObjectPtr& sourceA, int32 modeA);

// objectA after the class check of the references' object( cidA ): raises
// "no object is referenced" for null and "cannot cast" for a foreign class.
ebs_Object& ebs_checkedObject(ebs_Object* objectA, const ebs_ClassId& cidA, const char* signatureA);

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTREF_H_
