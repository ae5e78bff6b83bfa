#include "Kernel/common/src/Basic/object.h"

#include <sys/stat.h>

#include <cstring>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectfrptr.h"

ebs_Object& ebs_Object::operator=(const ebs_Object&) { return *this; }

bool ebs_Object::operator==(const ebs_Object& objectA) const { return classId().number == objectA.classId().number; }

const ebs_ClassId& ebs_Object::classId() const { return ebs_basicClassId(ebs_CID_Object); }

esm_OutStream& ebs_Object::write(esm_OutStream& outA) const { return classId().write(outA); }

esm_InStream& ebs_Object::read(esm_InStream& inA) {
  ebs_ClassId tag;
  try {
    tag.read(inA);
  } catch (const ert_Error& thrownA) {
    // The library's handlers work on their own copy of the error.
    ert_Error errorA(thrownA);
    inA.parseError(
        "esm_InStream& ebs_Object(%s)::read( esm_InStream& inA ): Error reading class id from file. Original error "
        "message:\n%s",
        classId().name, errorA.message);
  }
  if (!tag.isA(ebs_basicClassId(ebs_CID_Object))) {
    inA.parseError("esm_InStream& ebs_Object(%s)::read( esm_InStream& inA ): reading file of class '%s' which is not an object",
                   classId().name, tag.name);
  }
  return inA;
}

ebs_Object& ebs_Object::copy(const ebs_Object& objectA) { return operator=(objectA); }

void ebs_Object::collectivate() {}
void ebs_Object::free() {}
void ebs_Object::uninit() {}

ebs_ObjectPtr ebs_Object::clone() const {
  ebs_ObjectPtr result;
  result.adopt(classId().create());
  *result = *this;
  return result;
}

void ebs_Object::save(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  write(out);
  // Closing here, not in the pointer's release, lets a failed final write
  // reach the caller instead of vanishing in a destructor.
  out.close();
}

void ebs_Object::load(const char* fileA) {
  esm_InStreamPtr in(ert_String(fileA), esm_IO_DETECT);
  read(*in);
}

// The text or bytes may belong to the object being read (a byte array read
// from its own bytes, a string array from one of its strings): the read
// resizes its target while the stream still reads them, which read freed
// memory or copied a block onto itself. The stream reads a copy.
void ebs_Object::readFromString(const ebs_String& textA) {
  ert_TmplArr<char> text;
  text.size(textA.length + 1);
  memcpy(text.data, textA.cStr(), static_cast<size_t>(textA.length));
  text.data[textA.length] = 0;
  esm_InMemStream in(text.data, text.size(), esm_IO_ASCII);
  read(in);
}

void ebs_Object::readFromByteArr(const ert_TmplArr<uint8>& arrA, esm_IOType ioTypeA) {
  static const uint8 kNothing = 0;
  ert_TmplArr<uint8> bytes;
  if (arrA.data != nullptr) bytes = arrA;
  const uint8* block = bytes.data != nullptr ? bytes.data : &kNothing;
  esm_InMemStream in(block, bytes.data != nullptr ? bytes.size() : 0, ioTypeA);
  read(in);
}

void ebs_Object::writeToByteArr(ert_TmplArr<uint8>& arrA, esm_IOType ioTypeA) const {
  esm_OutMemStream out(ioTypeA);
  write(out);
  int64 n = out.size();
  if (n > 0x7fffffff) {
    throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    n, 1);
  }
  const void* bytes = out.data();
  arrA.size(static_cast<int32>(n));
  if (n > 0) memcpy(arrA.data, bytes, static_cast<size_t>(n));
}

void ebs_Object::writeToString(ebs_String& textA) const {
  esm_OutMemStream out(esm_IO_ASCII);
  write(out);
  int64 n = out.size();
  const char* bytes = static_cast<const char*>(out.data());
  int64 end = 0;
  while (end < n && bytes[end] != 0) ++end;
  // A text form past the string's int32 count was cut to its wrapped length
  // (often to nothing) without an error.
  ert_checkStringCapacity<char>(end + 1);
  ert_String text;
  text.append(bytes, static_cast<int32>(end));
  textA = text;
}

ebs_ObjectPtr& ebs_ObjectPtr::create(const ebs_ClassId& classIdA) {
  if (!classIdA.isA(ebs_basicClassId(ebs_CID_Object))) {
    throw ert_Error("ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA ): '%s' is not derived from ebs_Object",
                    classIdA.name != nullptr ? classIdA.name : "");
  }
  adopt(classIdA.create());
  return *this;
}

esm_InStream& ebs_ObjectPtr::load(esm_InStream& inA) {
  ebs_ObjectFRPtr reader;
  reader.load(inA);
  take(reader.get());
  return inA;
}

void ebs_ObjectPtr::load(const char* fileA) {
  ebs_ObjectFRPtr reader(fileA);
  reader.load();
  take(reader.get());
}

esm_InStream& ebs_readObject(esm_InStream& inA, ebs_ObjectPtr& ptrA) { return ptrA.load(inA); }

esm_OutStreamPtr::esm_OutStreamPtr(const ert_String& fileA, esm_IOType ioTypeA, bool truncate) {
  esm_OutFStream* stream = new esm_OutFStream();
  adopt(stream);
  stream->open(fileA, ioTypeA, truncate);
}

// The wide opens refuse a name that does not narrow (it became the empty
// name, opened as that).
esm_OutStreamPtr::esm_OutStreamPtr(const ert_WString& fileA, esm_IOType ioTypeA, bool truncate) {
  esm_OutFStream* stream = new esm_OutFStream();
  adopt(stream);
  stream->open(fileA, ioTypeA, truncate);
}

esm_InStreamPtr::esm_InStreamPtr(const ert_String& fileA, esm_IOType ioTypeA) {
  esm_InFStream* stream = new esm_InFStream();
  adopt(stream);
  stream->open(fileA, ioTypeA);
}

esm_InStreamPtr::esm_InStreamPtr(const ert_WString& fileA, esm_IOType ioTypeA) {
  esm_InFStream* stream = new esm_InFStream();
  adopt(stream);
  stream->open(fileA, ioTypeA);
}

void esm_swapBytes(void* dataA, int32 typeSizeA, int32 countA) {
  if (countA <= 0 || typeSizeA <= 1) return;
  uint8* bytes = static_cast<uint8*>(dataA);
  for (int32 i = 0; i < countA; ++i) {
    uint8* element = bytes + static_cast<int64>(i) * typeSizeA;
    for (int32 a = 0, b = typeSizeA - 1; a < b; ++a, --b) {
      uint8 t = element[a];
      element[a] = element[b];
      element[b] = t;
    }
  }
}

bool esm_isAbsolutePath(const ert_String& pathA) {
  const char* p = pathA.cStr();
  if (pathA.length > 0 && p[0] == '/') return true;
  return pathA.length > 2 && p[1] == ':' && p[2] == '/' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

bool esm_isAbsolutePath(const char* pathA) { return esm_isAbsolutePath(ert_String(pathA)); }

int64 esm_fileLength(const ert_String& fileA) {
  esm_InFStream in(fileA, esm_IO_OLD_BINARY1);
  if (!in.open()) return 0;
  int64 n = in.length();
  in.close();
  return n;
}

int64 esm_fileLength(const ert_WString& fileA) {
  esm_InFStream in(fileA, esm_IO_OLD_BINARY1);
  if (!in.open()) return 0;
  int64 n = in.length();
  in.close();
  return n;
}

int32 esm_makeDir(const char* pathA, uint32 modeA) {
  return mkdir(pathA != nullptr ? pathA : "", static_cast<mode_t>(modeA));
}

int32 esm_makeDir(const ert_WString& pathA, uint32 modeA) {
  ert_String name;
  ert_convert(pathA, name, 0);
  return esm_makeDir(name.cStr(), modeA);
}
