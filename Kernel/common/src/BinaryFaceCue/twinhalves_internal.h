// What the twin relators share: a cue argument checked as a twin cue ("%s:\n
// <name> (<class>) must be vfh_TwinCue"), a relator reference checked as a
// relator (null when empty), and the similarity of two halves through a
// relator or, without one, the first half's own.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TWINHALVES_INTERNAL_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TWINHALVES_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace vfh_internal {

inline const vfh_TwinCue& twinOf(const evc_Cue& cueA, const char* nameA, const char* signatureA) {
  const vfh_TwinCue* twin = dynamic_cast<const vfh_TwinCue*>(&cueA);
  if (twin == nullptr || !cueA.isA(vfh_classIdOf(vfh_CID_TwinCue))) {
    throw ert_Error("%s:\n%s (%s) must be vfh_TwinCue", signatureA, nameA, cueA.classId().name);
  }
  return *twin;
}

inline const evc_Relator* relatorOf(const ebs_ObjectRef& refA, const char* nameA, const char* signatureA) {
  const ebs_Object* held = refA.get();
  if (held == nullptr) return nullptr;
  const evc_Relator* relator = dynamic_cast<const evc_Relator*>(held);
  if (relator == nullptr || !held->isA(evc_classIdOf(evc_CID_Relator))) {
    throw ert_Error("%s:\n%s holds '%s', no evc_Relator", signatureA, nameA, held->classId().name);
  }
  return relator;
}

inline float halvesSim(const evc_Relator* relatorA, const evc_Cue& half1A, const evc_Cue& half2A) {
  return relatorA != nullptr ? relatorA->sim(half1A, half2A) : half1A.sim(half2A);
}

}  // namespace vfh_internal

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TWINHALVES_INTERNAL_H_
