#include "Kernel/common/src/Basic/objectsset.h"

#include <cstring>

#include "Kernel/common/src/Basic/boxedvalue_internal.h"
#include "Kernel/common/src/Basic/stringform_internal.h"

const char* const ebs_SSetTraits::kSetSignature = "ebs_ObjectRef& ebs_ObjectSSet::set( const ebs_String& stringA )";
const char* const ebs_SSetTraits::kMergeSignature = "void ebs_ObjectSSet::mergeBlocks()";
const char* const ebs_SSetTraits::kCheckSignature = "void ebs_ObjectSSet::checkConsistency() const";
const char* const ebs_SSetTraits::kReadSignature = "esm_InStream& ebs_ObjectSSet::read( esm_InStream& inA )";
const char* const ebs_SSetTraits::kKeyArrayName = "stringPtrArrE";

ebs_SSetTraits::Slot ebs_SSetTraits::makeSlot(const ebs_String& keyA) {
  Slot slot;
  slot.adopt(new ebs_String(keyA));
  return slot;
}

// Every character up to the stored length, zeros within it too (the
// assignment from a text would stop at the first).
void ebs_SSetTraits::setKeyInPlace(Slot& slotA, const ebs_String& keyA) {
  ebs_String& key = *slotA;
  key.ert_TmplArr<char>::size(keyA.length + 1);
  memcpy(key.data, keyA.data, static_cast<size_t>(keyA.length) + 1);
  key.length = keyA.length;
}

void ebs_SSetTraits::checkNewKey(const ebs_String& keyA) {
  if (memchr(keyA.cStr(), '"', static_cast<size_t>(keyA.length)) != nullptr) {
    throw ert_Error("%s:\nstringA contains '\"'", kSetSignature);
  }
}

void ebs_SSetTraits::nullSlotError(int32 indexA) {
  throw ert_Error("%s:\nNULL pointer: stringPtrArrE[ %i ] = NULL", kCheckSignature, indexA);
}

void ebs_SSetTraits::orderError(int32 indexA, const ebs_String& keyA, const ebs_String& previousA) {
  throw ert_Error("%s:\norder error: *stringPtrArrE[ %i ] = %s, *stringPtrArrE[ %i ] = %s", kCheckSignature, indexA,
                  keyA.cStr(), indexA - 1, previousA.cStr());
}

void ebs_SSetTraits::writeKey(esm_OutStream& outA, const ebs_String& keyA) {
  ebs_writeStoredString(outA, keyA, "esm_OutStream& ebs_ObjectSSet::write( esm_OutStream& outA ) const");
}

void ebs_SSetTraits::readKey(esm_InStream& inA, Slot& slotA) {
  slotA = makeSlot(ebs_String());
  inA >> *slotA;
}

void ebs_SSetTraits::readPairKey(esm_InStream& inA, ebs_String& keyA) { inA >> keyA; }

ebs_String ebs_SSetTraits::readIdentifier(esm_InStream& inA) {
  ebs_String name;
  for (;;) {
    inA.skip(" \t\r\n", "#");
    if (inA.eof()) break;
    char c = static_cast<char>(inA.get());
    if (c == '\'') break;
    name += c;
  }
  return name;
}

void ebs_SSetTraits::undefinedIdentifier(esm_InStream& inA, const ebs_String& keyA) {
  inA.parseError("Identifier '%s' was not defined.", keyA.cStr());
}

ebs_ObjectSSet::ebs_ObjectSSet(const ebs_ObjectSSet& setA) : ert_RefCounted(), ebs_KeyedSet<ebs_SSetTraits>() {
  assignSet(setA);
}

ebs_ObjectSSet::ebs_ObjectSSet(const ebs_Object& objectA) { operator=(objectA); }

const ebs_ClassId& ebs_ObjectSSet::classId() const { return ebs_basicClassId(ebs_CID_ObjectSSet); }

ebs_ObjectSSet& ebs_ObjectSSet::operator=(const ebs_ObjectSSet& setA) {
  assignSet(setA);
  return *this;
}

ebs_Object& ebs_ObjectSSet::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectSSet))) {
    throw ert_Error("ebs_Object& ebs_ObjectSSet::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, classId().name);
  }
  return operator=(static_cast<const ebs_ObjectSSet&>(objectA));
}

bool ebs_ObjectSSet::operator==(const ebs_Object& objectA) const {
  return objectA.isA(ebs_basicClassId(ebs_CID_ObjectSSet)) && equalSet(static_cast<const ebs_ObjectSSet&>(objectA));
}

const ebs_ObjectRef& ebs_ObjectSSet::objectRef(const ebs_String& stringA) const {
  int32 p = indexOfKey(stringA);
  if (p < 0) {
    throw ert_Error("%s:\n'%s' is not contained",
                    "const ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA ) const", stringA.cStr());
  }
  return data[p];
}

ebs_ObjectRef& ebs_ObjectSSet::objectRef(const ebs_String& stringA) {
  int32 p = indexOfKey(stringA);
  if (p < 0) {
    throw ert_Error("%s:\n'%s' is not contained", "ebs_ObjectRef& ebs_ObjectSSet::objectRef( const ebs_String& stringA )",
                    stringA.cStr());
  }
  return data[p];
}

void ebs_ObjectSSet::select(const ebs_ObjectSSet& setA, const ebs_StringList& keysA) {
  pickSet(setA, keysA.size(), [&keysA](int32 iA) -> const ebs_String& { return keysA.element(iA); });
}

EBS_KEYED_READER(ebs_ObjectSSet, const ebs_String&, String, ebs_boxedToString, const ebs_String& stringA, stringA)
EBS_KEYED_READER(ebs_ObjectSSet, bool, Bool, ebs_boxedToBool, const ebs_String& stringA, stringA)
EBS_KEYED_READER(ebs_ObjectSSet, int32, Int32, ebs_boxedToInt32, const ebs_String& stringA, stringA)
EBS_KEYED_READER(ebs_ObjectSSet, int64, Int64, ebs_boxedToInt64, const ebs_String& stringA, stringA)
EBS_KEYED_READER(ebs_ObjectSSet, float, Float, ebs_boxedToFloat, const ebs_String& stringA, stringA)
EBS_KEYED_READER(ebs_ObjectSSet, double, Double, ebs_boxedToDouble, const ebs_String& stringA, stringA)
