// The similarity and displacement of an array of jets without kernels. A
// stored array may hold any number of such jets (its data holds none of
// them), and the collection's similarity steps through every one: 2^31 - 1
// empty jets, a form of a few dozen bytes, would take that many steps.
// Empty jets are all alike, and so is the answer of each with its partner
// where the partners are alike too (one cue, or the jets of a homogeneous
// array): the first jet's then stands for all.
#ifndef KERNEL_COMMON_SRC_GABORCUE_EMPTYJETS_INTERNAL_H_
#define KERNEL_COMMON_SRC_GABORCUE_EMPTYJETS_INTERNAL_H_

#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

namespace egc_internal {

// The partner of arrA's first jet where arrA (of kernelCountA kernels a
// jet) holds jets without kernels and cueA's partners are alike; null where
// the steps must run. A caller takes the first jet's answer for all only
// where it is 0 (no amplitude to multiply): the steps would add n zeros and
// divide by n. The first jet's refusal is every jet's, and is raised.
inline const evc_Cue* alikePartner(const evc_CueCollection& arrA, int32 kernelCountA, const evc_Cue& cueA) {
  if (kernelCountA != 0 || arrA.size() == 0) return nullptr;
  if (!cueA.isA(evc_classIdOf(evc_CID_CueCollection))) return &cueA;
  const uint32 id = cueA.classId().number;
  if (id != egc_CID_AbsHomCueArr && id != egc_CID_APhHomCueArr) return nullptr;
  const auto& other = static_cast<const evc_CueCollection&>(cueA);
  return other.size() == 0 ? nullptr : &other.cue(0);
}

}  // namespace egc_internal

#endif  // KERNEL_COMMON_SRC_GABORCUE_EMPTYJETS_INTERNAL_H_
