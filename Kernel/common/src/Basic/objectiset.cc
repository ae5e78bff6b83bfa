/*
 * Keeps objects under int64 ids by fitting the key type to ebs_KeyedSet: the traits give the key's
 * stream form and the error texts, while copying, comparing, picking and reading are handed to
 * assignSet, equalSet, pickSet and readSet. Lookups go through indexOfKey, whose result is a
 * position in data, or negative for an absent id. Assignment from a general ebs_Object chooses its
 * path by the run-time class, and the converting constructor relies on it.
 */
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

// Needs indexA of at least 1, since the message also names the entry before it: index 3 with key 5
// after 7 reports idArrE[ 3 ] = 5, idArrE[ 2 ] = 7.
void ebs_ISetTraits::orderError(int32 indexA, int64 keyA, int64 previousA) {
  throw ert_Error("%s:\norder error: idArrE[ %i ] = %lli, idArrE[ %i ] = %lli", kCheckSignature, indexA,
                  static_cast<long long>(keyA), indexA - 1, static_cast<long long>(previousA));
}

void ebs_ISetTraits::writeKey(esm_OutStream& outA, int64 keyA) { outA.write(keyA); }

void ebs_ISetTraits::readKey(esm_InStream& inA, int64& slotA) { inA.read(slotA); }

// The quote after the number is consumed too, so from 12' the key is 12 and the stream stands
// behind the quote.
int64 ebs_ISetTraits::readIdentifier(esm_InStream& inA) {
  int64 key = 0;
  inA.read(key);
  inA.expect("'");
  return key;
}

void ebs_ISetTraits::undefinedIdentifier(esm_InStream& inA, int64 keyA) {
  inA.parseError("Identifier '%lli' was not defined.", static_cast<long long>(keyA));
}

// The reference count base starts afresh instead of being copied: the holders of setA do not hold
// the new set.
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
    // Keys the id set lacks stay; equal keys take its objects. Each id takes
    // the element at its own position, so ids stored out of order or twice
    // need no lookup.
    const ebs_ObjectSet& source = static_cast<const ebs_ObjectSet&>(objectA);
    // Ids are widened to int64 here. A set holding 1 and 2 that takes 2 and 3 ends with 1, 2 and
    // 3, with 2 now from the source.
    takeClones(
        source.size(), [&source](int32 iA) { return static_cast<int64>(source.idAt(iA)); },
        [&source](int32 iA) { return source.refAt(iA).get(); });
    return *this;
  }
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectISet))) {
    throw ert_Error("ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, classId().name);
  }
  // The cast selects the overload for id sets; passing objectA uncast would call this same
  // operator without end.
  return operator=(static_cast<const ebs_ObjectISet&>(objectA));
}

bool ebs_ObjectISet::operator==(const ebs_Object& objectA) const {
  // The class test must stay first, as it guards the cast; another class compares unequal, where
  // assignment throws.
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

// An unknown id throws and adds no entry. The result is the stored reference itself, so a caller
// can change what the id refers to.
ebs_ObjectRef& ebs_ObjectISet::objectRef(int64 idA) {
  int32 p = indexOfKey(idA);
  if (p < 0) {
    throw ert_Error("%s:\n'%lli' is not contained", "ebs_ObjectRef& ebs_ObjectISet::objectRef( int64 idA )",
                    static_cast<long long>(idA));
  }
  return data[p];
}

void ebs_ObjectISet::subSet(const ebs_ObjectISet& setA, const ert_TmplArr<int64>& idArrA) {
  pickSet(setA, idArrA.size(), [&idArrA](int32 iA) { return idArrA[iA]; });
}

esm_InStream& ebs_ObjectISet::read(esm_InStream& inA) { return readSet(inA); }

EBS_KEYED_READER(ebs_ObjectISet, int32, Int32, ebs_boxedToInt32, int64 idA, idA)
EBS_KEYED_READER(ebs_ObjectISet, int64, Int64, ebs_boxedToInt64, int64 idA, idA)
EBS_KEYED_READER(ebs_ObjectISet, float, Float, ebs_boxedToFloat, int64 idA, idA)
EBS_KEYED_READER(ebs_ObjectISet, double, Double, ebs_boxedToDouble, int64 idA, idA)
EBS_KEYED_READER(ebs_ObjectISet, bool, Bool, ebs_boxedToBool, int64 idA, idA)
EBS_KEYED_READER(ebs_ObjectISet, const ebs_String&, String, ebs_boxedToString, int64 idA, idA)
