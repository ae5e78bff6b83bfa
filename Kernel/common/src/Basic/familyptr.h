// ebs_FamilyPtr: the counted pointer of one class family of a library (the
// geometry pointers, the net, node and layer pointers, ...), the family's
// record looked up by kClassOf from its full class id. It holds an object of
// the family's class or of a class derived from it; offering a foreign
// object or class raises ert_Error and keeps the old pointee. read/load
// create the new object, hold it, then let it read itself: after a read
// error the pointer holds the partly read object. A file that cannot be
// opened raises the file stream's own error (its class and text: "File not
// found", "Read permission denied or given path is directory", ...), or,
// with kOwnOpenErrorA, "<class>Ptr::load: could not open <name>" for every
// opening failure; a stream that is nevertheless not open raises the
// latter. Either leaves the pointer as it was.
#ifndef KERNEL_COMMON_SRC_BASIC_FAMILYPTR_H_
#define KERNEL_COMMON_SRC_BASIC_FAMILYPTR_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/object.h"

// kPeekA: the stream's own class tag decides the class that is created
// (any class of the family); otherwise the family's own class is created
// and its read checks the tag.
template <class Type, uint32 kClassIdA, const ebs_ClassId& (*kClassOf)(uint32), bool kPeekA,
          bool kOwnOpenErrorA = false>
class ebs_FamilyPtr : public ebs_ObjectPtr {
 public:
  ebs_FamilyPtr() {}
  ebs_FamilyPtr(const ebs_FamilyPtr& ptrA) : ebs_ObjectPtr(ptrA) {}
  ~ebs_FamilyPtr() override {}

  ebs_FamilyPtr& operator=(const ebs_FamilyPtr& ptrA) {
    take(ptrA.get());
    return *this;
  }

  // A foreign object is refused by admit, as every other way in is.
  ebs_FamilyPtr& operator=(const ebs_ObjectPtr& objectPtrA) {
    take(objectPtrA.ebs_ObjectPtr::get());
    return *this;
  }

  ebs_FamilyPtr& create(const ebs_ClassId& classIdA) {
    if (!classIdA.isA(family())) {
      throw ert_Error("%sPtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that is not derived "
                      "from %s",
                      family().name, classIdA.name != nullptr ? classIdA.name : "", family().name);
    }
    ebs_ObjectPtr::create(classIdA);
    return *this;
  }

  esm_InStream& read(esm_InStream& inA) {
    // The object held before goes only once the read is done: the stream may
    // read a block that it alone keeps (freed under the stream when it went
    // first).
    const ebs_ObjectPtr held(*this);
    if (kPeekA) {
      create(ebs_ClassId::peek(inA));
    } else {
      create(family());
    }
    get()->read(inA);
    return inA;
  }

  ebs_FamilyPtr& load(esm_InStream& inA) {
    read(inA);
    return *this;
  }

  // The file as named (no search path), its form detected on opening.
  ebs_FamilyPtr& load(const char* fileNameA) {
    const char* name = fileNameA != nullptr ? fileNameA : "";
    esm_InFStream in;
    if (kOwnOpenErrorA) {
      try {
        in.open(ert_String(name), esm_IO_DETECT);
      } catch (const ert_Error&) {
        throw ert_Error("%sPtr::load: could not open %s", family().name, name);
      }
    } else {
      in.open(ert_String(name), esm_IO_DETECT);
    }
    if (!in.open()) throw ert_Error("%sPtr::load: could not open %s", family().name, name);
    return load(in);
  }

  Type* get() const { return static_cast<Type*>(ebs_ObjectPtr::get()); }
  Type* operator->() const { return get(); }
  Type& operator*() const { return *get(); }

 protected:
  void admit(ebs_Object& objectA) const override {
    const char* name = family().name;
    if (!objectA.classId().isA(family())) {
      throw ert_Error("%sPtr& %sPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert class '%s*' to '%s*'",
                      name, name, objectA.classId().name, name);
    }
  }

 private:
  static const ebs_ClassId& family() { return kClassOf(kClassIdA); }
};

#endif  // KERNEL_COMMON_SRC_BASIC_FAMILYPTR_H_
