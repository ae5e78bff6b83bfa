#include "Kernel/common/src/Basic/objectfrptr.h"

#include <cstring>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/filesystem.h"
#include "Kernel/common/src/Basic/objectfref.h"

void ebs_slashName(ert_String& nameA) {
  for (int32 i = 0; i < nameA.length; ++i) {
    if (nameA.data[i] == '\\') nameA.data[i] = '/';
  }
}

bool ebs_hasAnyOf(const ert_String& textA, const char* charsA) {
  for (int32 i = 0; i < textA.length; ++i) {
    for (const char* c = charsA; *c != 0; ++c) {
      if (textA.data[i] == *c) return true;
    }
  }
  return false;
}

void ebs_checkReadName(esm_InStream& inA, const ert_String& nameA, const char* sigA) {
  if (nameA.length > 0 && memchr(nameA.data, 0, static_cast<size_t>(nameA.length)) != nullptr) {
    inA.parseError("%s: the file name '%s' holds a zero byte", sigA, nameA.cStr());
  }
}

bool ebs_isCurrentDirName(const char* nameA) {
  return nameA != nullptr && nameA[0] == '.' && (nameA[1] == '/' || nameA[1] == '\\');
}

const char* ebs_extensionClassName(const char* extensionA) { return ebs_defaultClass(extensionA); }

namespace {

// The characters after the last '.' (across '/'), empty without one.
ert_String extensionOf(const ert_String& pathA) {
  for (int32 i = pathA.length - 1; i >= 0; --i) {
    if (pathA.data[i] == '.') return pathA.subString(i + 1, pathA.length);
  }
  return ert_String();
}

// The class the extension table gives for pathA's extension; number 0 for
// none. A table class that no library has registered yet is refused when it
// is to be loaded, and answered by its name alone when only asked for.
ebs_ClassId extensionClass(const ert_String& pathA, bool loadA) {
  ert_String extension = extensionOf(pathA);
  const char* name = ebs_extensionClassName(extension.cStr());
  if (strcmp(name, "ebs_NoClass") == 0) return ebs_ClassId();
  uint32 number = 0;
  if (!ebs_knownClassName(name, &number)) {
    if (!loadA) return ebs_ClassId(0, name, "ebs_NoClass");
    throw ert_Error("void ebs_ObjectFRPtr::load() const: class '%s' for the extension of '%s' is not registered", name,
                    pathA.cStr());
  }
  ebs_ClassId cid = ebs_classIdByNumber(number);
  return cid;
}

}  // namespace

ebs_ObjectFRPtr::ebs_ObjectFRPtr(ebs_Object* objectA, const char* fileNameA) : ert_TmplFRPtr<ebs_Object>(fileNameA) {
  objectE.take(objectA);
}

ebs_ObjectFRPtr::ebs_ObjectFRPtr(esm_InStream& inA) { inA >> *this; }

namespace {

// Room in nameA's block for lengthA characters and the end, its text kept.
void roomFor(ert_String& nameA, int32 lengthA) {
  if (!nameA.takesNewBlock(static_cast<int64>(lengthA) + 1)) return;
  ert_TmplArr<char> block;
  block.size(lengthA + 1);
  if (nameA.sizeE > 0) memcpy(block.data, nameA.data, static_cast<size_t>(nameA.sizeE));
  block.sizeE = nameA.sizeE;
  ebs_swapBlocks<char>(nameA, block);
}

}  // namespace

void ebs_ObjectFRPtr::roomForNames(int32 fileLengthA, int32 folderLengthA) {
  roomFor(fileNameE, fileLengthA);
  roomFor(directoryE, folderLengthA);
}

ebs_ObjectFRPtr& ebs_ObjectFRPtr::operator=(const ebs_ObjectFRPtr& ptrA) {
  if (this == &ptrA) return *this;
  // The names first: ptrA may be a member of the object this pointer held,
  // which the take releases (its names were read after it was freed).
  fileNameE = ptrA.fileNameE;
  directoryE = ptrA.directoryE;
  objectE.take(ptrA.objectE.get());
  return *this;
}

ebs_ObjectFRPtr& ebs_ObjectFRPtr::create(const ebs_ClassId& classIdA) {
  if (!classIdA.isA(ebs_basicClassId(ebs_CID_Object))) {
    throw ert_Error("ebs_ObjectFRPtr& ebs_ObjectFRPtr::create( const ebs_ClassId& classIdA ): '%s' is not derived from ebs_Object",
                    classIdA.name != nullptr ? classIdA.name : "");
  }
  ebs_ObjectPtr created;
  created.create(classIdA);
  objectE.take(created.get());
  return *this;
}

esm_InStream& ebs_ObjectFRPtr::load(esm_InStream& inA) const {
  esm_InStream::Nesting nesting(inA);
  ebs_ClassId cid = ebs_ClassId::peek(inA);
  if (cid.number == 0) {
    if (inA.ioType() == esm_IO_ASCII) {
      // The rest of the line as it stands (a carriage return before the
      // line feed included).
      ert_String line = ebs_excerpt(inA, 254, true, true);
      if (inA.fileName() != nullptr) {
        throw ert_Error(
            "esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: Could not detect format of ascii file "
            "'%s'\nCurrent line read:\n%s",
            inA.fileName(), line.cStr());
      }
      throw ert_Error(
          "esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: Could not detect format of ascii stream\n"
          "Current line read:\n%s",
          line.cStr());
    }
    if (inA.fileName() != nullptr) {
      throw ert_Error("esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: could not detect format of binary file '%s'",
                      inA.fileName());
    }
    throw ert_Error("esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: could not detect stream format");
  }
  if (cid.number == ebs_CID_ObjectFRef) {
    ebs_ObjectFRef reference;
    reference.read(inA);
    ebs_ObjectFRPtr& referenced = reference.ptr();
    if (!referenced.loaded()) referenced.load();
    objectE.take(referenced.get());
    return inA;
  }
  // Read whole before it replaces the previous object: a partly read object
  // installed by a reader that failed (a stream cut short, a bad element)
  // would be served, without an error, by the next object() as if loaded.
  ebs_ObjectPtr created;
  created.create(cid);
  created->read(inA);
  objectE.take(created.get());
  return inA;
}

ebs_String ebs_ObjectFRPtr::resolvedPath() const {
  if (directoryE.length > 0 && ebs_isCurrentDirName(fileNameE.cStr())) {
    ebs_String path(directoryE);
    path += '/';
    path += fileNameE.subString(2, fileNameE.length);
    return path;
  }
  return ebs_findFile(fileNameE.cStr(), "ORN_PATH", 4, nullptr);
}

// No name: nothing is opened and nothing results.
void ebs_ObjectFRPtr::load() const {
  if (fileNameE.length == 0) return;
  ebs_String path = resolvedPath();
  ebs_FileChain chain(path.cStr(), nullptr, "ebs_ObjectFRPtr");
  if (chain.recallInto(objectE)) return;
  ebs_ClassId cid = extensionClass(path, true);
  if (cid.number != 0) {
    // Installed once read, as from a stream (a failed load is retried at
    // the next need rather than served half read).
    ebs_ObjectPtr created;
    created.create(cid);
    created->load(path.cStr());
    objectE.take(created.get());
    chain.remember(objectE.get());
    return;
  }
  esm_InStreamPtr in(path, esm_IO_DETECT);
  if (static_cast<esm_InFStream*>(in.get())->length() != 0) {
    load(*in);
  } else {
    objectE.release();
  }
  chain.remember(objectE.get());
}

ebs_Object* ebs_ObjectFRPtr::object() const {
  if (objectE.isNull()) load();
  return objectE.get();
}

bool ebs_ObjectFRPtr::exists() const {
  if (!objectE.isNull()) return true;
  if (fileNameE.length == 0) return false;
  ebs_String path = ebs_findFile(fileNameE.cStr(), "ORN_PATH", 4, nullptr);
  return esm_access(path.cStr(), 4);
}

ebs_ClassId ebs_ObjectFRPtr::classId() const {
  if (!objectE.isNull()) return objectE->classId();
  if (fileNameE.length == 0) return ebs_basicClassId(ebs_CID_NoClass);
  ebs_ClassId cid = extensionClass(fileNameE, false);
  if (cid.number != 0 || (cid.name != nullptr && strcmp(cid.name, "ebs_NoClass") != 0)) return cid;
  // Looked up along the search path only: a "./" name is not resolved
  // against the directory here, unlike when loading.
  ebs_String path = ebs_findFile(fileNameE.cStr(), "ORN_PATH", 4, nullptr);
  ebs_FileChain::check(path.cStr(), nullptr);
  esm_InStreamPtr in(path, esm_IO_DETECT);
  return ebs_ClassId::peek(*in);
}

void ebs_ObjectFRPtr::collectivate() {
  if (objectE.isNull() && fileNameE.length == 0) return;
  if (objectE.isNull()) load();
  // The file stays on the file chain while what it holds is collectivated:
  // named references that lead back to it (a list file naming itself, two
  // files naming each other) loaded it again at every level until the stack
  // ran out; now the chain's cycle and depth refusals.
  ebs_FileVisit visit(*this);
  fileNameE = "";
  if (!objectE.isNull()) objectE->collectivate();
}

ebs_FileVisit::ebs_FileVisit(const ebs_ObjectFRPtr& ptrA) {
  if (ptrA.fileName().length > 0) entered_.emplace(ptrA.resolvedPath().cStr(), nullptr);
}

bool ebs_ObjectFRPtr::operator==(const ebs_ObjectFRPtr& otherA) const {
  auto compare = [&]() {
    ebs_Object* mine = object();
    ebs_Object* theirs = otherA.object();
    if (mine == nullptr || theirs == nullptr) return mine == theirs;
    return mine->operator==(*theirs);
  };
  bool bothHeld = loaded() && otherA.loaded();
  bool names = fileNameE.length > 0 && otherA.fileNameE.length > 0;
  if (bothHeld) {
    if (get() == otherA.get()) return true;
    if (!names) return compare();
    if (fileNameE == otherA.fileNameE) return true;
    return compare();
  }
  if (names) {
    if (fileNameE == otherA.fileNameE) return true;
    if (exists() && otherA.exists()) return compare();
    return false;
  }
  if (exists() && otherA.exists()) return compare();
  return get() == otherA.get() && fileNameE == otherA.fileNameE;
}

esm_InStream& operator>>(esm_InStream& inA, ebs_ObjectFRPtr& ptrA) {
  if (inA.ioType() == esm_IO_ASCII) {
    if (inA.match("data:")) return ptrA.load(inA);
    if (inA.match("file =")) return ptrA.readFileName(inA);
    return ptrA.load(inA);
  }
  bool embedded = false;
  inA.read(embedded);
  if (embedded) return ptrA.load(inA);
  return ptrA.readFileName(inA);
}
