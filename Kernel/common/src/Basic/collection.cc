#include "Kernel/common/src/Basic/collection.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/objectset.h"

int32 ebs_elementAddress(const ebs_ObjectCollection& collectionA, int32 jA) {
  if (!collectionA.isA(ebs_basicClassId(ebs_CID_ObjectSet))) return jA;
  return static_cast<const ebs_ObjectSet&>(collectionA).idAt(jA);
}

ebs_ObjectPtr ebs_ObjectCollection::objectPtr(int32 indexA) const { return ebs_ObjectPtr(const_cast<ebs_Object*>(&object(indexA))); }

int32 ebs_ObjectCollection::index(const ebs_Object&) const {
  throw ert_NotImplementedError("int32 ebs_ObjectCollection::index( const ebs_Object& ) const: function is not implemented in %s",
                                classId().name);
}

void ebs_ObjectCollection::unload(int32 indexA, bool recursiveA) {
  if (!recursiveA) return;
  ebs_ObjectPtr element = objectPtr(indexA);
  if (element.isNull() || !element->classId().isA(ebs_basicClassId(ebs_CID_ObjectCollection))) return;
  ebs_ObjectCollection& inner = static_cast<ebs_ObjectCollection&>(*element);
  for (int32 j = 0; j < inner.size(); ++j) inner.unload(ebs_elementAddress(inner, j), true);
}

void ebs_ObjectCollection::unload(bool recursiveA) {
  for (int32 i = 0; i < size(); ++i) unload(ebs_elementAddress(*this, i), recursiveA);
}

void ebs_checkPosition(int32 indexA, int32 sizeA, const char* sigA) {
  if (indexA < 0 || indexA >= sizeA) {
    throw ert_RangeError("%s:\nindexA = %i is out of range [0, %i)", sigA, indexA, sizeA);
  }
}

void ebs_noObject(int32 indexA, const char* sigA) { throw ert_Error("%s:\nelement %i holds no object", sigA, indexA); }
