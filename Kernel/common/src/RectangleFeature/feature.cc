/*
 * Supplies the fallback behaviour a concrete feature inherits for whatever it does not override.
 * Assignment from a generic object is checked here and then dispatched to the typed overload,
 * while the queries, painting and two of the activity forms end in an error. Those errors take the
 * name from the virtual classId(), so they report the derived class.
 */
#include "Kernel/common/src/RectangleFeature/feature.h"

#include "Kernel/common/src/Basic/error.h"

ebs_Object& erf_Feature::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = erf_classIdOf(erf_CID_Feature);
  // Both the class id test and the cast must succeed; either failure leaves null and throws before
  // the target is touched.
  const erf_Feature* source = objectA.isA(own) ? dynamic_cast<const erf_Feature*>(&objectA) : nullptr;
  if (source == nullptr) {
    throw ert_Error("ebs_Object& erf_Feature::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, own.name);
  }
  // Virtual: the actual class's typed assignment runs.
  operator=(*source);
  return *this;
}

const ebs_ClassId& erf_Feature::classId() const { return erf_classIdOf(erf_CID_Feature); }

// A class that does not override this overload passes the generic assignment with its own state
// unchanged.
erf_Feature& erf_Feature::operator=(const erf_Feature&) { return *this; }

const ege_Cluster2D& erf_Feature::refCluster() const {
  throw ert_Error("const ege_Cluster2D& erf_Feature::refCluster() const:\nFunction is not available in %s",
                  classId().name);
}

const ebs_IntArr& erf_Feature::refIdArr() const {
  throw ert_Error("const ebs_IntArr& erf_Feature::refIdArr() const:\nFunction is not available in %s", classId().name);
}

int32 erf_Feature::patchWidth() const {
  throw ert_Error("int32 erf_Feature::patchWidth() const:\nFunction is not available in %s", classId().name);
}

int32 erf_Feature::patchHeight() const {
  throw ert_Error("int32 erf_Feature::patchHeight() const:\nFunction is not available in %s", classId().name);
}

void erf_Feature::paint(eim_FloatImage&) const {
  throw ert_Error("void erf_Feature::paint( eim_FloatImage& ) const:\nFunction is not available in %s",
                  classId().name);
}

// Mirror code 0 throws too; there is no fallback to the overload without a mirror.
float erf_Feature::activity(const eim_IntImage&, int32, int32, float, uint32) const {
  throw ert_Error("float erf_Feature::activity( const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 "
                  "mirrorA ) const:\nFunction is not available in %s\n",
                  classId().name);
}

// Does not forward to the positioned overload at (0, 0).
float erf_Feature::activity(const eim_IntImage&, float) const {
  throw ert_Error("float erf_Feature::activity( const eim_IntImage& patchA, float scaleA ) const:\nFunction is not "
                  "available in %s\n",
                  classId().name);
}
