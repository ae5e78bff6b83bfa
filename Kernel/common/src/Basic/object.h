// ebs_Object, the serialisable base of the library, and its counted pointers.
// Every object carries one count through the virtual base ert_RefCounted (1
// after construction); ebs_ObjectPtr and the stream pointers adopt new objects
// (count 1, the pointer the only owner) and delete at the last release. An
// object is stored as its class tag followed by what the derived class writes.
// Twelve virtual operations in fixed order; derived classes add theirs after.
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECT_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECT_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/refcounted.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class ebs_ObjectPtr;

class ebs_Object : public virtual ert_RefCounted {
 public:
  ebs_Object() {}
  ebs_Object(const ebs_Object&) : ert_RefCounted() {}
  ~ebs_Object() override {}

  virtual ebs_Object& operator=(const ebs_Object& objectA);
  virtual bool operator==(const ebs_Object& objectA) const;
  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);
  virtual ebs_Object& copy(const ebs_Object& objectA);
  virtual void collectivate();
  virtual void free();
  virtual void uninit();
  virtual ebs_ObjectPtr clone() const;

  bool isA(const ebs_ClassId& cidA) const { return classId().isA(cidA); }

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);
  void readFromString(const ebs_String& textA);
  void readFromByteArr(const ert_TmplArr<uint8>& arrA, esm_IOType ioTypeA);
  void writeToByteArr(ert_TmplArr<uint8>& arrA, esm_IOType ioTypeA) const;
  void writeToString(ebs_String& textA) const;
};

class ebs_ObjectPtr : public ert_TmplPtr<ebs_Object> {
 public:
  ebs_ObjectPtr() {}
  ebs_ObjectPtr(ebs_Object* objectA) : ert_TmplPtr<ebs_Object>(objectA) {}
  ebs_ObjectPtr(const ebs_ObjectPtr& ptrA) : ert_TmplPtr<ebs_Object>(ptrA) {}
  ~ebs_ObjectPtr() override {}

  void operator=(ebs_Object* objectA) { take(objectA); }
  ebs_ObjectPtr& operator=(const ebs_ObjectPtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }

  ebs_ObjectPtr& create(const ebs_ClassId& classIdA);
  // One object of any registered class, read as ebs_ObjectFRPtr reads it;
  // the previous object is let go only once the new one is read whole.
  esm_InStream& load(esm_InStream& inA);
  // The file as a named ebs_ObjectFRPtr loads it (ORN_PATH, extension
  // classes); an empty file leaves the pointer empty.
  void load(const char* fileA);
};

class esm_OutStreamPtr : public ert_TmplPtr<esm_OutStream> {
 public:
  esm_OutStreamPtr() {}
  esm_OutStreamPtr(const ert_String& fileA, esm_IOType ioTypeA, bool truncate);
  esm_OutStreamPtr(const ert_WString& fileA, esm_IOType ioTypeA, bool truncate);
  esm_OutStreamPtr(const esm_OutStreamPtr& ptrA) : ert_TmplPtr<esm_OutStream>(ptrA) {}
  ~esm_OutStreamPtr() override {}
  esm_OutStreamPtr& operator=(const esm_OutStreamPtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
};

class esm_InStreamPtr : public ert_TmplPtr<esm_InStream> {
 public:
  esm_InStreamPtr() {}
  esm_InStreamPtr(const ert_String& fileA, esm_IOType ioTypeA);
  esm_InStreamPtr(const ert_WString& fileA, esm_IOType ioTypeA);
  esm_InStreamPtr(const esm_InStreamPtr& ptrA) : ert_TmplPtr<esm_InStream>(ptrA) {}
  ~esm_InStreamPtr() override {}
  esm_InStreamPtr& operator=(const esm_InStreamPtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
};

// The pointee held before is let go only once the read is done: the stream
// may read its block (released first, it was freed under the stream).
template <class Type>
esm_InStream& ert_TmplPtr<Type>::load(esm_InStream& inA) {
  const ert_TmplPtr<Type> held(*this);
  adopt(new Type());
  return ptr->read(inA);
}

template <class Type>
void ert_TmplPtr<Type>::load(const char* fileNameA) {
  esm_InStreamPtr in(ert_String(fileNameA != nullptr ? fileNameA : ""), esm_IO_DETECT);
  load(*in);
}

// Reads one object of any registered class (ebs_ObjectPtr::load): peeks at
// the class tag, creates the object by class id and lets it read itself. Data
// that names no class raises; the pointer keeps its old object on any failure.
esm_InStream& ebs_readObject(esm_InStream& inA, ebs_ObjectPtr& ptrA);

void esm_swapBytes(void* dataA, int32 typeSizeA, int32 countA);
bool esm_isAbsolutePath(const ert_String& pathA);
bool esm_isAbsolutePath(const char* pathA);
int64 esm_fileLength(const ert_String& fileA);
int64 esm_fileLength(const ert_WString& fileA);
int32 esm_makeDir(const char* pathA, uint32 modeA);
int32 esm_makeDir(const ert_WString& pathA, uint32 modeA);

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECT_H_
