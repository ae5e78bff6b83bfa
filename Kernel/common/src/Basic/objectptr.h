// The typed counted pointers of the containers (ebs_ObjectArrPtr and kin): an
// ebs_ObjectPtr that admits only objects of one class family. Offering a
// foreign object, also through the base (ebs_readObject, take, swap), raises
// and keeps the old pointee; an empty pointer empties it. load reads a whole new object first and only then lets go of the old
// one, so a failed read leaves the pointer as it was (the collection pointer
// holds the new collection first: after a failed read, as far as read). Families of other
// libraries pass their own lookup of the class record by class number.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTPTR_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTPTR_H_

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/object.h"

template <class Type, int32 kClassNumber, const ebs_ClassId& (*kClassOf)(int32) = ebs_basicClassId>
class ebs_TypedObjectPtr : public ebs_ObjectPtr {
 public:
  ebs_TypedObjectPtr() {}
  ebs_TypedObjectPtr(const ebs_TypedObjectPtr& ptrA) : ebs_ObjectPtr(ptrA) {}
  explicit ebs_TypedObjectPtr(const ebs_ObjectPtr& ptrA) { operator=(ptrA); }
  ~ebs_TypedObjectPtr() override {}

  ebs_TypedObjectPtr& operator=(const ebs_TypedObjectPtr& ptrA) {
    take(ptrA.get());
    return *this;
  }

  // A foreign object is refused by admit, as every other way in is.
  ebs_TypedObjectPtr& operator=(const ebs_ObjectPtr& objectPtrA) {
    take(objectPtrA.ebs_ObjectPtr::get());
    return *this;
  }

  ebs_TypedObjectPtr& create(const ebs_ClassId& classIdA) {
    const ebs_ClassId& family = kClassOf(kClassNumber);
    if (!classIdA.isA(family)) {
      throw ert_Error(
          "%sPtr& %sPtr::create( const ebs_ClassId& classIdA ):request to create a class '%s' that is not derived from %s",
          family.name, family.name, classIdA.name != nullptr ? classIdA.name : "", family.name);
    }
    ebs_ObjectPtr::create(classIdA);
    return *this;
  }

  // A new object of the family's own class reads itself from inA. It is
  // read into a pointer of its own and taken only once whole: a read that
  // fails part way leaves the pointer holding the object it held. The
  // abstract collection's pointer instead holds the collection the stream
  // names before it reads itself (the old one released after), so a failed read
  // leaves that collection as far as it was read.
  ebs_TypedObjectPtr& load(esm_InStream& inA) {
    if (kClassNumber == ebs_CID_ObjectCollection) {
      // The collection held before goes only once the read is done: the
      // stream may read a block that it alone keeps (freed under the stream
      // when it went first).
      const ebs_ObjectPtr held(*this);
      create(ebs_ClassId::peek(inA));
      get()->read(inA);
      return *this;
    }
    ebs_TypedObjectPtr loaded;
    loaded.create(kClassOf(kClassNumber));
    loaded->read(inA);
    take(loaded.get());
    return *this;
  }

  // load under the name the statistics pointers are read by.
  esm_InStream& read(esm_InStream& inA) {
    load(inA);
    return inA;
  }

  // The file as named (no search), its form detected.
  ebs_TypedObjectPtr& load(const char* fileA) {
    esm_InStreamPtr in(ert_String(fileA), esm_IO_DETECT);
    return load(*in);
  }

  Type* get() const { return static_cast<Type*>(ebs_ObjectPtr::get()); }
  Type* operator->() const { return get(); }
  Type& operator*() const { return *get(); }

 protected:
  void admit(ebs_Object& objectA) const override {
    const ebs_ClassId& family = kClassOf(kClassNumber);
    if (!objectA.classId().isA(family)) {
      throw ert_Error("%sPtr& %sPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert class '%s*' to '%s*'",
                      family.name, family.name, objectA.classId().name, family.name);
    }
  }
};

class ebs_ObjectCollection;
class ebs_ObjectArr;
class ebs_ObjectFList;
class ebs_ObjectList;
class ebs_ObjectSet;

typedef ebs_TypedObjectPtr<ebs_ObjectCollection, ebs_CID_ObjectCollection> ebs_ObjectCollectionPtr;
typedef ebs_TypedObjectPtr<ebs_ObjectArr, ebs_CID_ObjectArr> ebs_ObjectArrPtr;
typedef ebs_TypedObjectPtr<ebs_ObjectFList, ebs_CID_ObjectFList> ebs_ObjectFListPtr;
typedef ebs_TypedObjectPtr<ebs_ObjectList, ebs_CID_ObjectList> ebs_ObjectListPtr;
typedef ebs_TypedObjectPtr<ebs_ObjectSet, ebs_CID_ObjectSet> ebs_ObjectSetPtr;

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTPTR_H_
