#include "Kernel/common/src/Basic/objectiset.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/boxedvalue_internal.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"

const char* const ebs_ISetTraits::kSetSignature = "ebs_ObjectRef& ebs_ObjectISet::set( int64 idA )";
const char* const ebs_ISetTraits::kMergeSignature = "void ebs_ObjectISet::mergeBlocks()";
const char* const ebs_ISetTraits::kCheckSignature = "void ebs_ObjectISet::checkConsistency() const";
const char* const ebs_ISetTraits::kReadSignature = "esm_InStream& ebs_ObjectISet::read( esm_InStream& inA )";
const char* const ebs_ISetTraits::kKeyArrayName = "idArrE";

void ebs_ISetTraits::orderError(int32 indexA, int64 keyA, int64 previousA) {
  throw ert_Error("%s:\norder error: idArrE[ %i ] = %lli, idArrE[ %i ] = %lli", kCheckSignature, indexA,
                  static_cast<long long>(keyA), indexA - 1, static_cast<long long>(previousA));
}

void ebs_ISetTraits::writeKey(esm_OutStream& outA, int64 keyA) { outA.write(keyA); }

void ebs_ISetTraits::readKey(esm_InStream& inA, int64& slotA) { inA.read(slotA); }

ebs_ObjectISet::ebs_ObjectISet(const ebs_ObjectISet& setA) : ert_RefCounted(), ebs_KeyedSet<ebs_ISetTraits>() {
  assignSet(setA);
}

ebs_ObjectISet::ebs_ObjectISet(const ebs_Object& objectA) { operator=(objectA); }

const ebs_ClassId& ebs_ObjectISet::classId() const { return ebs_basicClassId(ebs_CID_ObjectISet); }

ebs_ObjectISet& ebs_ObjectISet::operator=(const ebs_ObjectISet& setA) {
  assignSet(setA);
  return *this;
}

ebs_Object& ebs_ObjectISet::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ebs_basicClassId(ebs_CID_ObjectSet))) {
    // Keys the id set lacks stay; equal keys take its objects.
    ebs_ObjectSet source(static_cast<const ebs_ObjectSet&>(objectA));
    for (int32 i = 0; i < source.size(); ++i) insertKey(source.idAt(i)) = source.objectRef(source.idAt(i));
    return *this;
  }
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectISet))) {
    throw ert_Error("ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, classId().name);
  }
  return operator=(static_cast<const ebs_ObjectISet&>(objectA));
}

bool ebs_ObjectISet::operator==(const ebs_Object& objectA) const {
  return objectA.isA(ebs_basicClassId(ebs_CID_ObjectISet)) && equalSet(static_cast<const ebs_ObjectISet&>(objectA));
}

const ebs_ObjectRef& ebs_ObjectISet::objectRef(int64 idA) const {
  int32 p = indexOfKey(idA);
  if (p < 0) {
    throw ert_Error("%s:\n'%lli' is not contained", "const ebs_ObjectRef& ebs_ObjectISet::objectRef( int64 idA ) const",
                    static_cast<long long>(idA));
  }
  return data[p];
}

ebs_ObjectRef& ebs_ObjectISet::objectRef(int64 idA) {
  int32 p = indexOfKey(idA);
  if (p < 0) {
    throw ert_Error("%s:\n'%lli' is not contained", "ebs_ObjectRef& ebs_ObjectISet::objectRef( int64 idA )",
                    static_cast<long long>(idA));
  }
  return data[p];
}

ebs_Object& ebs_ObjectISet::set(int64 idA, const ebs_ClassId& cidA) {
  ebs_ObjectRef& element = insertKey(idA);
  if (element.isNull() || element.get()->classId().number != cidA.number) element.ptr().create(cidA);
  return *element.get();
}

ebs_Object& ebs_ObjectISet::set(int64 idA, const ebs_Object& objectA) {
  ebs_ObjectPtr source(const_cast<ebs_Object*>(&objectA));  // stays alive while the element changes
  ebs_Object& held = set(idA, objectA.classId());
  held.operator=(objectA);
  return held;
}

void ebs_ObjectISet::subSet(const ebs_ObjectISet& setA, const ert_TmplArr<int64>& idArrA) {
  if (this == &setA) {
    ebs_ObjectISet snapshot(setA);
    subSet(snapshot, idArrA);
    return;
  }
  free();
  for (int32 i = 0; i < idArrA.size(); ++i) {
    int32 p = setA.index(idArrA[i]);
    if (p >= 0) insertKey(idArrA[i]) = setA.data[p];
  }
}

ebs_ObjectISet& ebs_ObjectISet::add(const ebs_ObjectISet& setA) {
  mergeBlocks();
  if (this == &setA) return *this;
  for (int32 i = 0; i < setA.size(); ++i) insertKey(setA.key(i)) = setA.data[i];
  return *this;
}

esm_InStream& ebs_ObjectISet::read(esm_InStream& inA) {
  return readSet(inA, [this](esm_InStream& in) { readKeyed(in); });
}

void ebs_ObjectISet::readKeyed(esm_InStream& inA) {
  bool interpret = inA.match("interpret");
  bool braced = inA.match("{");
  if (!braced && interpret) inA.parseError("Interpretable content must be enclosed in brackets '{ ... }'");
  const char* end = braced ? "}" : "end_of_list";
  while (!inA.match(end)) {
    if (inA.eof()) break;
    int64 id = 0;
    inA.read(id);
    inA.expect("=");
    if (interpret) {
      readInterpreted(inA, id);
    } else {
      insertKey(id).read(inA);
    }
  }
}

void ebs_ObjectISet::readInterpreted(esm_InStream& inA, int64 idA) {
  inA.skip(" \t\r\n", "#");
  char next = static_cast<char>(inA._peek());
  if (next == '"') {
    // Quoted values become ebs_StringObj, which this library does not build yet.
    inA.parseError("quoted value for key %lli: ebs_StringObj is not available", static_cast<long long>(idA));
  } else if (next == '-' || next == '+' || next == '.' || (next >= '0' && next <= '9')) {
    ebs_DoubleObj& number = static_cast<ebs_DoubleObj&>(set(idA, ebs_basicClassId(ebs_CID_DoubleObj)));
    inA.read(number.value);
  } else if ((next == 't' && inA.match("true")) || (next == 'f' && inA.match("false"))) {
    set(idA, ebs_BoolObj(next == 't'));
  } else if (next == '\'') {
    inA.get();
    int64 other = 0;
    inA.read(other);
    inA.expect("'");
    int32 p = indexOfKey(other);
    if (p < 0 || data[p].isNull()) inA.parseError("Identifier '%lli' was not defined.", static_cast<long long>(other));
    ebs_ObjectPtr source = data[p].ptr();
    set(idA, *source);
  } else if (next == '{') {
    ebs_ObjectList& list = static_cast<ebs_ObjectList&>(set(idA, ebs_basicClassId(ebs_CID_ObjectList)));
    inA.get();
    while (!inA.eof() && !inA.match("}")) {
      list.append().read(inA);
      inA.match(",");
    }
  } else {
    if (next == '\\') inA.get();
    insertKey(idA).read(inA);
  }
}

const ebs_Object& ebs_ObjectISet::valueAt(int32 indexA, const char* sigA) const {
  ebs_checkPosition(indexA, sizeE, sigA);
  if (data[indexA].isNull()) ebs_noObject(indexA, sigA);
  return *data[indexA].get();
}

#define EBS_ISET_READER(Type, Name, Conv)                                                                \
  Type ebs_ObjectISet::to##Name(int64 idA) const {                                                       \
    const char* sig = #Type " ebs_ObjectISet::to" #Name "( int64 idA ) const";                          \
    objectRef(idA);                                                                                      \
    return Conv(valueAt(indexOfKey(idA), sig), sig);                                                     \
  }                                                                                                      \
  Type ebs_ObjectISet::indexedTo##Name(int32 indexA) const {                                             \
    const char* sig = #Type " ebs_ObjectISet::indexedTo" #Name "( int32 indexA ) const";                \
    return Conv(valueAt(indexA, sig), sig);                                                              \
  }

EBS_ISET_READER(int32, Int32, ebs_boxedToInt32)
EBS_ISET_READER(int64, Int64, ebs_boxedToInt64)
EBS_ISET_READER(float, Float, ebs_boxedToFloat)
EBS_ISET_READER(double, Double, ebs_boxedToDouble)
EBS_ISET_READER(bool, Bool, ebs_boxedToBool)

#undef EBS_ISET_READER
