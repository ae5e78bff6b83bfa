/*
 * Implements object assignment, equality and class identity for three base classes: ets_ScalarMap,
 * ets_ScalarRelation and ets_ScalarOperator. Their assignments share one template, which checks
 * the source's class and then hands over to the typed assignment or throws. Equality looks at the
 * class alone.
 */
#include "Kernel/common/src/Tensor/scalarmap.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// The bases' object assignment: the family's typed assignment, or the
// base's refusal naming both classes.
template <class Base>
ebs_Object& assignWithin(Base& targetA, const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  const ebs_ClassId& own = ets_classIdOf(classIdA);
  if (objectA.isA(own)) {
    // Dereferencing the typed pointer selects the assignment that takes a Base; passing objectA
    // itself would call back into this function without end. A failed cast goes on to the throw.
    if (const Base* source = dynamic_cast<const Base*>(&objectA)) return targetA = *source;
  }
  // The target is still unchanged here. The message names the source's actual class, but for the
  // target the base class given by classIdA.
  throw ert_Error("%s : cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name, own.name);
}

}  // namespace

ebs_Object& ets_ScalarMap::operator=(const ebs_Object& objectA) {
  return assignWithin<ets_ScalarMap>(*this, objectA, ets_CID_ScalarMap,
                                     "ebs_Object& ets_ScalarMap::operator=( const ebs_Object& objectA )");
}
// No member of either side is compared, so two maps with different data count as equal here.
bool ets_ScalarMap::operator==(const ebs_Object& objectA) const {
  return objectA.isA(ets_classIdOf(ets_CID_ScalarMap));
}
const ebs_ClassId& ets_ScalarMap::classId() const { return ets_classIdOf(ets_CID_ScalarMap); }

ebs_Object& ets_ScalarRelation::operator=(const ebs_Object& objectA) {
  return assignWithin<ets_ScalarRelation>(*this, objectA, ets_CID_ScalarRelation,
                                          "ebs_Object& ets_ScalarRelation::operator=( const ebs_Object& objectA )");
}
bool ets_ScalarRelation::operator==(const ebs_Object& objectA) const {
  return objectA.isA(ets_classIdOf(ets_CID_ScalarRelation));
}
const ebs_ClassId& ets_ScalarRelation::classId() const { return ets_classIdOf(ets_CID_ScalarRelation); }

ebs_Object& ets_ScalarOperator::operator=(const ebs_Object& objectA) {
  return assignWithin<ets_ScalarOperator>(*this, objectA, ets_CID_ScalarOperator,
                                          "ebs_Object& ets_ScalarOperator::operator=( const ebs_Object& objectA )");
}
bool ets_ScalarOperator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(ets_classIdOf(ets_CID_ScalarOperator));
}
const ebs_ClassId& ets_ScalarOperator::classId() const { return ets_classIdOf(ets_CID_ScalarOperator); }
