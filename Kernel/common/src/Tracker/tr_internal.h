// Helpers shared by the tracking classes: the class check of an assignment
// from an ebs_Object, the family check of a component read into a
// reference, and the keyed fields of the stored forms (those of the
// detection classes).
#ifndef KERNEL_COMMON_SRC_TRACKER_TR_INTERNAL_H_
#define KERNEL_COMMON_SRC_TRACKER_TR_INTERNAL_H_

#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/Tracker/range.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace vtr_internal {

using vde_internal::isText;
using vde_internal::readField;
using vde_internal::writeField;

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise the conversion error of that class, nothing changed.
template <class Type>
const Type& assignable(const ebs_Object& objectA, uint32 classIdA) {
  return ebs_assignableAs<Type>(objectA, vtr_classIdOf(classIdA));
}

// A reference read from a stream: empty, or an object of the family of
// familyA (Type is its C++ base); anything else raises that base's
// conversion error and the reference keeps what it held.
template <class Type>
void readComponent(esm_InStream& inA, ebs_ObjectRef& refA, const ebs_ClassId& familyA) {
  ebs_ObjectRef read;
  read.read(inA);
  if (!read.isNull() && (!read.get()->isA(familyA) || dynamic_cast<Type*>(read.get()) == nullptr)) {
    ebs_refuseAssignment(familyA.name, read.get()->classId().name);
  }
  refA = read.ptr();
}

// xA truncated toward zero and held within the int32 range; NaN gives 0.
inline int32 saturatingInt(double xA) {
  if (!(xA == xA)) return 0;
  if (xA >= 2147483647.0) return 2147483647;
  if (xA <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32>(xA);
}

// ---- what the two trackers share ----

// The attached detector; an object of another class raises "wrong
// detector" naming it. The reference must not be empty.
inline vde_Detector& attachedDetector(const ebs_ObjectRef& refA, const char* sigA) {
  vde_Detector* detector = dynamic_cast<vde_Detector*>(refA.get());
  if (detector == nullptr || !refA.get()->isA(vde_classIdOf(vde_CID_Detector))) {
    throw ert_Error("%s:\nwrong detector (%s) attached", sigA, refA.get()->classId().name);
  }
  return *detector;
}

// The clock for a frame: a negative (or NaN) stamp advances it by one frame
// period, whatever the frame rate (one of 0 or below, or not a number,
// moves the clock to inf, back, or to NaN: the clock is a value, nothing
// is sized or counted by it); otherwise it takes the stamp. True when the
// stamp lies before the clock: the caller resets first.
inline bool goesBack(double clockA, double stampA) { return stampA >= 0.0 && stampA < clockA; }
inline double nextClock(double clockA, double stampA, float frameRateA) {
  return stampA >= 0.0 ? stampA : clockA + 1.0 / static_cast<double>(frameRateA);
}

// The search settings handed to the detector before a run (results
// ignored): scale (min, max), the angle ranges as start and width, the
// sensitivity plus its offset.
inline void handSearch(vde_Detector& detectorA, const vtr_Range& scaleA, const vtr_Range& rollA,
                       const vtr_Range& panA, const vtr_Range& tiltA, float sensitivityA, float offsetA) {
  detectorA.setScaleRange(scaleA.min, scaleA.max);
  detectorA.setRollRange(rollA.min, rollA.max - rollA.min);
  detectorA.setPanRange(panA.min, panA.max - panA.min);
  detectorA.setTiltRange(tiltA.min, tiltA.max - tiltA.min);
  detectorA.setSensitivity(offsetA + sensitivityA);
}

// A setting that must lie in 0 .. 1 (NaN does not).
inline void checkUnit(float valueA, const char* nameA, const char* sigA) {
  if (!(valueA >= 0.0f && valueA <= 1.0f)) {
    throw ert_Error("%s:\n%s out of range (allowed range is 0.0 ... 1.0)", sigA, nameA);
  }
}

// The object a component reference holds, null for an empty one. The read
// checks the family, but the references are public members a caller may
// assign anything to: an object of another family raises the family's
// conversion error here too, where a cast to the wrong class would have run
// the object through the wrong class's code.
template <class Type>
Type* component(const ebs_ObjectRef& refA, const ebs_ClassId& familyA) {
  ebs_Object* held = refA.get();
  if (held == nullptr) return nullptr;
  Type* typed = held->isA(familyA) ? dynamic_cast<Type*>(held) : nullptr;
  if (typed == nullptr) ebs_refuseAssignment(familyA.name, held->classId().name);
  return typed;
}

}  // namespace vtr_internal

#endif  // KERNEL_COMMON_SRC_TRACKER_TR_INTERNAL_H_
