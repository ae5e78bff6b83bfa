// File-reference pointers: a counted pointer that also remembers the file its
// object comes from and loads it on first need. ert_TmplFRPtr<Type> holds the
// name ('\' stored as '/') and the object; ebs_ObjectFRPtr adds the folder
// against which "./" names read from a file are taken, the class of the
// extension table, and THE reader of one object of unknown class from any
// stream (load( esm_InStream& )), which ebs_ObjectPtr::load, ebs_ObjectRef
// and ebs_readObject go through. Loads install an object only once it has
// been read whole; a failed load keeps the previous object (a half-read one
// would be served as loaded at the next need, the failure unseen).
#ifndef KERNEL_COMMON_SRC_BASIC_OBJECTFRPTR_H_
#define KERNEL_COMMON_SRC_BASIC_OBJECTFRPTR_H_

#include <optional>
#include <typeinfo>

#include "Kernel/common/src/Basic/filechain.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/object.h"

void ebs_slashName(ert_String& nameA);
bool ebs_hasAnyOf(const ert_String& textA, const char* charsA);
// The stream's parse error for a file name read from it that holds a zero
// byte: no file has such a name, and opened it would be cut at the zero,
// another file read without an error.
void ebs_checkReadName(esm_InStream& inA, const ert_String& nameA, const char* sigA);

template <class Type>
class ert_TmplFRPtr {
 public:
  ert_TmplFRPtr() {}
  explicit ert_TmplFRPtr(const char* fileNameA) : fileNameE(fileNameA) { ebs_slashName(fileNameE); }
  ert_TmplFRPtr(const ert_TmplFRPtr& ptrA) : fileNameE(ptrA.fileNameE), objectE(ptrA.objectE) {}
  // Members go in reverse: the object is released before the name is freed.
  virtual ~ert_TmplFRPtr() {}

  // The name unquoted and a line feed. A name holding a line end would be
  // read back cut at it (as another file), so it is refused; so is, in text,
  // one that begins with a blank or a tab, which the reader skips (" a.dat"
  // read back as "a.dat").
  virtual esm_OutStream& writeFileName(esm_OutStream& outA) const {
    if (ebs_hasAnyOf(fileNameE, "\r\n")) {
      throw ert_Error("esm_OutStream& ert_TmplFRPtr<Type>::writeFileName( esm_OutStream& outA ) const: file name '%s' "
                      "holds a line end",
                      fileNameE.cStr());
    }
    const bool blank = fileNameE.length > 0 && (fileNameE.data[0] == ' ' || fileNameE.data[0] == '\t');
    if (outA.ioType() == esm_IO_ASCII && blank) {
      throw ert_Error("esm_OutStream& ert_TmplFRPtr<Type>::writeFileName( esm_OutStream& outA ) const: file name '%s' "
                      "begins with a blank",
                      fileNameE.cStr());
    }
    outA << static_cast<const ert_String&>(fileNameE);
    outA.put('\n');
    return outA;
  }

  // Drops the object; the rest of the line (blanks and tabs before it skipped
  // in text) is the new name. Nothing is loaded. A binary name ends at its
  // line feed only, as it is written: ended by the end of the data too, a
  // form cut inside the name read without an error as another file.
  virtual esm_InStream& readFileName(esm_InStream& inA) {
    // Kept until the name is read: the stream may be over the bytes of the
    // object dropped, which letting it go first freed under the read.
    const ert_TmplPtr<Type> former = objectE;
    objectE.release();
    // The name is emptied by the line read, which reads aside from a stream
    // over the name's own characters: emptied here first, its zero overwrote
    // the first of them, and the name read back was refused.
    const bool text = inA.ioType() == esm_IO_ASCII;
    if (text) inA.skipBlanks();
    fileNameE.readLine(inA, !text);
    ebs_checkReadName(inA, fileNameE, "esm_InStream& ert_TmplFRPtr<Type>::readFileName( esm_InStream& inA )");
    ebs_slashName(fileNameE);
    return inA;
  }

  virtual esm_InStream& load(esm_InStream& inA) const = 0;

  // Sets the name, then loads the file. A load that fails keeps the new
  // name without an object: the object of the file named before stayed, and
  // the next need served it as the new file's.
  virtual void load(const char* fileNameA) {
    const ebs_String former(fileNameE);
    setFileName(fileNameA);
    try {
      load();
    } catch (...) {
      if (!(fileNameE == former)) objectE.release();
      throw;
    }
  }

  // The name along ORN_PATH; an empty file gives no object. An empty name is
  // opened like any other, so its open error passes on.
  virtual void load() const {
    ebs_String path = ebs_findFile(fileNameE.cStr(), "ORN_PATH", 4, nullptr);
    ebs_FileChain chain(path.cStr(), nullptr, typeid(Type).name());
    if (chain.recallInto(objectE)) return;
    esm_InStreamPtr in(path, esm_IO_DETECT);
    if (static_cast<esm_InFStream*>(in.get())->length() != 0) {
      load(*in);
    } else {
      objectE.release();
    }
    chain.remember(objectE.get());
  }

  esm_OutStream& write(esm_OutStream& outA) const { return writeFileName(outA); }
  esm_InStream& read(esm_InStream& inA) { return readFileName(inA); }
  // Sets the name and loads the file at once.
  void fileName(const char* fileNameA) { load(fileNameA); }
  // Sets only the name ('\' stored as '/'); the file is read on first need.
  void fileName(const ert_String& fileNameA) {
    fileNameE = fileNameA;
    ebs_slashName(fileNameE);
  }
  const ebs_String& fileName() const { return fileNameE; }
  // Only the name (no load).
  void setFileName(const char* fileNameA) {
    fileNameE = fileNameA;
    ebs_slashName(fileNameE);
  }

  Type* get() const { return objectE.get(); }
  bool loaded() const { return !objectE.isNull(); }

 protected:
  ebs_String fileNameE;
  mutable ert_TmplPtr<Type> objectE;
};

class ebs_ObjectFRef;

class ebs_ObjectFRPtr : public ert_TmplFRPtr<ebs_Object> {
 public:
  ebs_ObjectFRPtr() {}
  explicit ebs_ObjectFRPtr(const char* fileNameA) : ert_TmplFRPtr<ebs_Object>(fileNameA) {}
  explicit ebs_ObjectFRPtr(const ebs_String& fileNameA) : ert_TmplFRPtr<ebs_Object>(fileNameA.cStr()) {}
  explicit ebs_ObjectFRPtr(const ebs_ClassId& classIdA) { create(classIdA); }
  ebs_ObjectFRPtr(ebs_Object* objectA, const char* fileNameA);
  explicit ebs_ObjectFRPtr(const ebs_ObjectPtr& ptrA) { objectE.take(ptrA.get()); }
  // The directory is not copied.
  ebs_ObjectFRPtr(const ebs_ObjectFRPtr& ptrA) : ert_TmplFRPtr<ebs_Object>(ptrA) {}
  // Default construction, then operator>>.
  explicit ebs_ObjectFRPtr(esm_InStream& inA);
  ~ebs_ObjectFRPtr() override {}

  ebs_ObjectFRPtr& operator=(const ebs_ObjectFRPtr& ptrA);

  ebs_ObjectFRPtr& create(const ebs_ClassId& classIdA);
  esm_InStream& load(esm_InStream& inA) const override;
  void load(const char* fileNameA) override { ert_TmplFRPtr<ebs_Object>::load(fileNameA); }
  void load() const override;

  // The object, loaded first when none is held; null when there is none.
  ebs_Object* object() const;
  ebs_ObjectPtr objectPtr() const { return ebs_ObjectPtr(objectE.get()); }
  void share(const ebs_ObjectPtr& ptrA) { objectE.take(ptrA.get()); }
  // The objects of this pointer and ptrA change places; no count changes.
  void swapObject(ert_TmplPtr<ebs_Object>& ptrA) { objectE.swap(ptrA); }
  // Room for a file name of fileLengthA and a folder of folderLengthA
  // characters, so that setting them allocates nothing; the names stay. A
  // block that cannot be had raises before anything changes.
  void roomForNames(int32 fileLengthA, int32 folderLengthA);
  void releaseObject() { objectE.release(); }
  bool exists() const;
  ebs_ClassId classId() const;
  void collectivate();
  bool operator==(const ebs_ObjectFRPtr& otherA) const;
  bool operator!=(const ebs_ObjectFRPtr& otherA) const { return !operator==(otherA); }

  const ebs_String& directory() const { return directoryE; }
  void directory(const char* directoryA) { directoryE = directoryA; }

  // The path load() opens: "./" names against the directory, others along
  // ORN_PATH.
  ebs_String resolvedPath() const;

 private:
  ebs_String directoryE;
};

// While it lives, a named pointer's file stays on the file chain: what its
// object leads to when it is searched, run or collectivated (a reference in
// it loaded on first use) meets the chain's cycle and depth refusals. A file
// loaded on first use is read after any read that named it has ended, so
// the chain alone never saw a module file whose process module names that
// file (or two naming each other): each level loaded it again until the
// stack ran out. A pointer without a name enters nothing; nothing is loaded.
class ebs_FileVisit {
 public:
  explicit ebs_FileVisit(const ebs_ObjectFRPtr& ptrA);
  ebs_FileVisit(const ebs_FileVisit&) = delete;
  ebs_FileVisit& operator=(const ebs_FileVisit&) = delete;

 private:
  std::optional<ebs_FileChain> entered_;
};

// Either an embedded object or a file name: "data:" or "file =" in text (no
// label: embedded), a flag byte in binary (non-zero: embedded).
esm_InStream& operator>>(esm_InStream& inA, ebs_ObjectFRPtr& ptrA);

// The class an extension stands for ("ebs_NoClass" for none).
const char* ebs_extensionClassName(const char* extensionA);
bool ebs_isCurrentDirName(const char* nameA);

#endif  // KERNEL_COMMON_SRC_BASIC_OBJECTFRPTR_H_
