#include "Kernel/common/src/Basic/classid.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

namespace {

const char* const kTagDelimiters = " \t\r\n";

const ebs_ClassId& noClassRecord() {
  static const ebs_ClassId record(0, "ebs_NoClass", nullptr);
  return record;
}

}  // namespace

ebs_ClassId::ebs_ClassId(const char* classNameA) : ebs_ClassId() { *this = ebs_classId(classNameA); }

// The registry's lookup by number checks nothing, for callers that know the
// number; this constructor is taken with any number, and one past a table
// read beside it (0x40FF: position 255 of a library of 33).
ebs_ClassId::ebs_ClassId(uint32 idA) : ebs_ClassId() {
  if (!ebs_isRegisteredClassId(idA)) {
    throw ert_RangeError("ebs_ClassId::ebs_ClassId( uint32 idA ): class number 0x%x names no registered class", idA);
  }
  *this = ebs_classIdByNumber(idA);
}

bool ebs_ClassId::isA(uint32 numberA) const {
  // The chain is bounded: a malformed table could never make this spin.
  int32 steps = 0;
  for (const ebs_ClassId* record = this; record != nullptr && steps < 4096; record = record->base, ++steps) {
    if (record->number == numberA) return true;
  }
  return false;
}

bool ebs_ClassId::isAName(const char* classNameA) const {
  if (classNameA == nullptr) return false;
  int32 steps = 0;
  for (const ebs_ClassId* record = this; record != nullptr && steps < 4096; record = record->base, ++steps) {
    if (record->name != nullptr && strcmp(record->name, classNameA) == 0) return true;
  }
  return false;
}

bool ebs_ClassId::operator==(const char* nameA) const {
  return name != nullptr && nameA != nullptr && strcmp(name, nameA) == 0;
}

ebs_Object* ebs_ClassId::create() const {
  if (lib == nullptr || lib->create == nullptr) {
    throw ert_Error("ebs_Object* ebs_ClassId::create() const: class '%s' is not registered", name != nullptr ? name : "");
  }
  return lib->create(number);
}

esm_OutStream& ebs_ClassId::write(esm_OutStream& outA) const {
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write(name);
    outA.write(' ');
    return outA;
  }
  outA.write(static_cast<uint8>(0));
  outA.write(static_cast<uint8>(outA.ioType() & 0xff));
  outA.write(number);
  return outA;
}

esm_InStream& ebs_ClassId::read(esm_InStream& inA) {
  if (inA.ioType() == esm_IO_ASCII) {
    inA.skipWhiteSpace();
    char text[1024];
    const int64 start = inA.tell();
    inA.readUntil(text, sizeof(text), kTagDelimiters);
    // A name ends at its first zero byte: a tag with data after a zero
    // inside it ("ebs_IntObj", 0, "ab") read as the class before the zero,
    // the rest swallowed. A zero as the last byte of the data (a string's
    // terminator) ends the name as the end of the data does.
    const int64 named = static_cast<int64>(strlen(text));
    const int64 taken = inA.tell() - start;
    if (taken > named + 1 || (taken == named + 1 && !inA.eof())) {
      inA.parseError("esm_InStream& ebs_ClassId::read( esm_InStream& inA ): class name '%s' holds a zero byte", text);
    }
    *this = ebs_classId(text);
    return inA;
  }
  uint8 first = inA.get();
  if (first == 0) {
    inA.get();
    uint32 id = 0;
    inA.read(id);
    // Only a number outside the tables, or one whose record is number 0, is
    // refused here; a library's no-class entry (vbs_NoClass) reads as its
    // record and is refused by the reader that wants an object.
    if (!ebs_isRegisteredClassId(id) || ebs_classIdByNumber(id).number == 0) {
      inA.parseError("esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed (invalid id value)");
    }
    *this = ebs_classIdByNumber(id);
    return inA;
  }
  if (first >= 1 && first <= 3) {
    int16 branch = 0, ignored = 0, library = 0, position = 0;
    inA.read(branch);
    inA.read(ignored);
    inA.read(library);
    inA.read(position);
    // The old form names tables by index: never look outside them.
    if (branch < 0 || branch > 14 || library < 0 || position < 0 ||
        !ebs_isRegisteredClassId(static_cast<uint32>(branch) << 22 | static_cast<uint32>(library) << 12 |
                                 static_cast<uint32>(position)) ||
        library > 0x3ff || position > 0xfff) {
      inA.parseError("esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed (invalid id value)");
    }
    *this = ebs_classIdByIndex(branch, library, position);
    return inA;
  }
  inA.parseError("esm_InStream& ebs_ClassId::read( esm_InStream& inA ): binary detection failed");
}

ebs_ClassId ebs_ClassId::peek(esm_InStream& inA) {
  if (inA.ioType() == esm_IO_ASCII) {
    inA.skipWhiteSpace();
    char text[1024];
    inA.peekUntil(text, sizeof(text), kTagDelimiters);
    uint32 number = 0;
    if (ebs_knownClassName(text, &number)) return ebs_classIdByNumber(number);
    return noClassRecord();
  }
  ebs_ClassId result = noClassRecord();
  if (inA.eof()) return result;
  uint8 first = inA.get();
  if (first == 0) {
    bool haveType = !inA.eof();
    uint8 type = haveType ? inA.get() : 0;
    uint8 bytes[4];
    if (inA.peek(bytes, 1, 4) == 4) {
      uint32 id = static_cast<uint32>(bytes[0]) | static_cast<uint32>(bytes[1]) << 8 |
                  static_cast<uint32>(bytes[2]) << 16 | static_cast<uint32>(bytes[3]) << 24;
      if (ebs_isValidClassId(id)) result = ebs_classIdByNumber(id);
    }
    if (haveType) inA.putBack(type);
    inA.putBack(first);
    return result;
  }
  uint8 bytes[8];
  if (inA.peek(bytes, 1, 8) == 8) {
    int16 values[4];
    for (int i = 0; i < 4; ++i) values[i] = static_cast<int16>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    if (values[0] >= 0 && values[0] <= 14 && values[2] >= 0 && values[3] >= 0 && values[2] <= 0x3ff && values[3] <= 0xfff) {
      uint32 id = static_cast<uint32>(values[0]) << 22 | static_cast<uint32>(values[2]) << 12 |
                  static_cast<uint32>(values[3]);
      if (ebs_isValidClassId(id)) result = ebs_classIdByNumber(id);
    }
  }
  inA.putBack(first);
  return result;
}

ebs_ClassId& ebs_ClassId::init(const ebs_LibId* libIdPtrA) {
  if (lib != nullptr) {
    throw ert_Error("ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA ): attempt to initialize class '%s' twice",
                    name);
  }
  lib = libIdPtrA;
  uint32 baseNumber = 0;
  if (baseName != nullptr && ebs_knownClassName(baseName, &baseNumber)) {
    base = &ebs_classId(baseName);
    return *this;
  }
  if (baseName == nullptr || baseName[0] == 0) {
    base = nullptr;
    return *this;
  }
  if (strlen(baseName) == 11 && strcmp(baseName + 4, "NoClass") == 0) {
    base = nullptr;
    return *this;
  }
  throw ert_Error(
      "ebs_ClassId& ebs_ClassId::init( const ebs_LibId* libIdPtrA ): attempt to initialize class '%s': could not find "
      "base class '%s'",
      name, baseName);
}

void ebs_ClassId::save(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  write(out);
  out.close();
}

void ebs_ClassId::load(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  read(in);
}
