// What the detector, tracker and landmarker modules share: the image of a
// run taken from a carrier's object set, result entries written as objects
// of the result's own (so results handed out earlier and the frame's
// entries never change under a later result), and the text commands the
// detector and tracker modules pass to their detector or tracker.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_MODULES_INTERNAL_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_MODULES_INTERNAL_H_

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Image/imageptr.h"

namespace vde_internal {

// With colourA and a chrominance entry: a new luminance-chrominance image on
// the two planes (shared, not copied). Otherwise the byte image entry. An
// absent byte-image entry raises the set's "not contained" error; an entry
// without an object, or one that is not an image, raises "<sigA>:\n...".
eim_ImagePtr frameImage(ebs_ObjectSet& setA, bool colourA, const char* sigA);

using ebs_internal::heldAs;

// The carrier gets a set of its own holding entriesA's entries (the objects
// shared); the approved flag is cleared.
void ownEntries(epi_CommonDCR& dcrA, const ebs_ObjectSet& entriesA);
// The carrier's confidence, written into copies of its image information
// and confidence entries.
void setOwnConfidence(epi_CommonDCR& dcrA, float confA);
// A copy of valueA under the id.
void storeCopy(epi_CommonDCR& dcrA, uint32 idA, const ebs_Object& valueA);

// The text commands of the detector and tracker modules.
enum Command {
  kNoCommand,
  kSetRange,
  kSetScaleRange,
  kSetRoll,
  kSetRollRange,
  kSetPanRange,
  kSetTiltRange,
  kSetRegion,
  kSetSensitivity,
  kSetMaxObjects,
  kSetSmoothness,
  kSetQuality,
};
Command commandOf(const ebs_String& commandA);

// The argument of a command: floats or int32 values; a command with values
// and a null argument raises "<sigA>:\ncommand '<commandA>' needs values".
const float* floatArgs(const void* argPtrA, const ebs_String& commandA, const char* sigA);
const int32* intArgs(const void* argPtrA, const ebs_String& commandA, const char* sigA);

// A range (lo, hi) as (lo, max( lo, hi )), as start and width
// (lo, max( lo, hi ) - lo), and "set roll" r as (-r, max( r, -r ) + r).
inline float upper(const float* argsA) { return argsA[1] > argsA[0] ? argsA[1] : argsA[0]; }
inline float width(const float* argsA) { return upper(argsA) - argsA[0]; }
inline float rollWidth(float rA) { return (rA > -rA ? rA : -rA) + rA; }

// The search setters both modules pass on: the range commands and the
// sensitivity. Returns false for any other command.
template <class Target>
bool passSearchCommand(Command commandA, const float* valuesA, Target& targetA) {
  switch (commandA) {
    case kSetRange:
    case kSetScaleRange: targetA.setScaleRange(valuesA[0], upper(valuesA)); return true;
    case kSetRoll: targetA.setRollRange(-valuesA[0], rollWidth(valuesA[0])); return true;
    case kSetRollRange: targetA.setRollRange(valuesA[0], width(valuesA)); return true;
    case kSetPanRange: targetA.setPanRange(valuesA[0], width(valuesA)); return true;
    case kSetTiltRange: targetA.setTiltRange(valuesA[0], width(valuesA)); return true;
    case kSetSensitivity: targetA.setSensitivity(valuesA[0]); return true;
    default: return false;
  }
}

// The attached detector or tracker: "<sigA>:\ndetector is missing" for an
// empty reference, "<sigA>:\nincorrect <kindA> attached (%s); must be
// <class>" for an object of another class.
template <class Type>
Type& attached(const ebs_ObjectRef& refA, const ebs_ClassId& classIdA, const char* kindA, const char* sigA) {
  if (refA.isNull()) throw ert_Error("%s:\ndetector is missing", sigA);
  Type* held = refA.get()->isA(classIdA) ? dynamic_cast<Type*>(refA.get()) : nullptr;
  if (held == nullptr) {
    throw ert_Error("%s:\nincorrect %s attached (%s); must be %s", sigA, kindA, refA.get()->classId().name,
                    classIdA.name);
  }
  return *held;
}

}  // namespace vde_internal

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_MODULES_INTERNAL_H_
