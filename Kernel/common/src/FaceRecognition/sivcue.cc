#include "Kernel/common/src/FaceRecognition/sivcue.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/floatvec.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

const int32 kSivVersion = 100;

enum Kind { kCue, kFloat, kCompact, kOther };

Kind kindOf(const ebs_Object& objectA) {
  if (dynamic_cast<const evc_Cue*>(&objectA) != nullptr) return kCue;
  if (dynamic_cast<const ets_FloatVec*>(&objectA) != nullptr) return kFloat;
  if (dynamic_cast<const ets_CompactVec*>(&objectA) != nullptr) return kCompact;
  return kOther;
}

// The other cue checked, and the number of pairs; every pair's elements
// present and of element 0's kind, float vectors of equal size, enough
// weights when weightsA; all before any similarity is computed.
const vfr_SivCue& checked(const vfr_SivCue& selfA, const evc_Cue& cueA, const char* sigA, bool weightsA, int32& nA,
                          Kind& kindA) {
  const vfr_SivCue* other = dynamic_cast<const vfr_SivCue*>(&cueA);
  if (other == nullptr || !cueA.isA(vfr_classIdOf(vfr_CID_SivCue))) {
    throw ert_Error("%s:\nincorrect cueA (%s); must be %s", sigA, cueA.classId().name, "vfr_SivCue");
  }
  if (other->idE != selfA.idE) throw ert_Error("%s:\ncue id mismatch", sigA);
  nA = std::min(selfA.vecArrE.size(), other->vecArrE.size());
  kindA = kOther;
  if (nA == 0) return *other;
  if (weightsA && selfA.wgtArrE.size() < nA) {
    throw ert_Error("%s:\n%i weights for %i sub-vectors", sigA, selfA.wgtArrE.size(), nA);
  }
  for (int32 i = 0; i < nA; ++i) {
    const ebs_Object* a = selfA.vecArrE.data[i].get();
    const ebs_Object* b = other->vecArrE.data[i].get();
    if (a == nullptr || b == nullptr) throw ert_Error("%s:\nsub-vector %i is empty", sigA, i);
    if (i == 0) kindA = kindOf(*a);
    if (kindA == kOther) continue;
    if (kindOf(*a) != kindA || kindOf(*b) != kindA) {
      throw ert_Error("%s:\nsub-vector %i is not of the kind of sub-vector 0", sigA, i);
    }
    if (kindA == kFloat && static_cast<const ets_FloatVec*>(a)->size() != static_cast<const ets_FloatVec*>(b)->size()) {
      throw ert_Error("%s:\nsub-vectors %i differ in size", sigA, i);
    }
  }
  return *other;
}

float pairSim(const ebs_Object& aA, const ebs_Object& bA, Kind kindA) {
  switch (kindA) {
    case kCue:
      return static_cast<const evc_Cue&>(aA).sim(static_cast<const evc_Cue&>(bA));
    case kFloat: {
      const ets_FloatVec& a = static_cast<const ets_FloatVec&>(aA);
      return ebs_dot(a.data, static_cast<const ets_FloatVec&>(bA).data, a.size());
    }
    case kCompact:
      return static_cast<const ets_CompactVec&>(aA) * static_cast<const ets_CompactVec&>(bA);
    case kOther:
      break;
  }
  return 0.0f;
}

}  // namespace

ebs_Object& vfr_SivCue::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_SivCue>(objectA, vfr_CID_SivCue));
}

evc_Cue& vfr_SivCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

vfr_SivCue& vfr_SivCue::operator=(const vfr_SivCue& cueA) {
  if (this == &cueA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectArr formerVecArr(vecArrE, 1);
  idE = cueA.idE;
  vecArrE = cueA.vecArrE;  // elements cloned
  thrArrE = cueA.thrArrE;
  wgtArrE = cueA.wgtArrE;
  fermiCenterE = cueA.fermiCenterE;
  fermiFactorE = cueA.fermiFactorE;
  statusArrE = cueA.statusArrE;
  return *this;
}

const ebs_ClassId& vfr_SivCue::classId() const { return vfr_classIdOf(vfr_CID_SivCue); }

esm_OutStream& vfr_SivCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSivVersion, true);
  writeField(outA, "id =      ", idE);
  writeField(outA, "vec arr = ", vecArrE);
  writeField(outA, "thr arr = ", thrArrE);
  writeField(outA, "wgt arr = ", wgtArrE);
  writeField(outA, "fermi center = ", fermiCenterE);
  writeField(outA, "fermi factor = ", fermiFactorE);
  writeField(outA, "status arr = ", statusArrE);
  return outA;
}

esm_InStream& vfr_SivCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kSivVersion, true);
  readField(inA, "id =", idE);
  readField(inA, "vec arr =", vecArrE);
  readField(inA, "thr arr =", thrArrE);
  readField(inA, "wgt arr =", wgtArrE);
  readField(inA, "fermi center =", fermiCenterE);
  readField(inA, "fermi factor =", fermiFactorE);
  readField(inA, "status arr =", statusArrE);
  return inA;
}

float vfr_SivCue::sim(const evc_Cue& cueA) const {
  int32 n = 0;
  Kind kind = kOther;
  const vfr_SivCue& other = checked(*this, cueA, "float vfr_SivCue::sim( const evc_Cue& cueA ) const", true, n, kind);
  if (n == 0) return 0.0f;
  float x = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    x += wgtArrE[i] * pairSim(*vecArrE.data[i].get(), *other.vecArrE.data[i].get(), kind);
  }
  double wide = x;
  if (!std::isfinite(x)) {
    // Large stored weights overflowed the float sum of finite terms (terms
    // that cancel came back as a saturated similarity): that sum is redone
    // in double. A term that passed float itself (a weight near the float
    // limit times a similarity above 1) made the sum inf - inf, not a
    // number: such a term is formed in double too.
    wide = 0.0;
    for (int32 i = 0; i < n; ++i) {
      const float s = pairSim(*vecArrE.data[i].get(), *other.vecArrE.data[i].get(), kind);
      const float term = wgtArrE[i] * s;
      wide += std::isfinite(term) ? static_cast<double>(term) : static_cast<double>(wgtArrE[i]) * s;
    }
    x = static_cast<float>(wide);
  }
  const float shifted = x - fermiCenterE;
  // A stored centre far from the sum overflowed the float difference, which
  // a small stored factor would bring back into range: redone in double.
  // So is a sum past float whose double form is finite (a factor of 0 made
  // inf * 0, not a number, of it).
  if (std::isinf(shifted) && std::isfinite(wide)) {
    return evc_fermi(static_cast<float>((wide - fermiCenterE) * fermiFactorE));
  }
  return evc_fermi(shifted * fermiFactorE);
}

void vfr_SivCue::simArr(const evc_Cue& cueA, ebs_FloatArr& arrA) const {
  int32 n = 0;
  Kind kind = kOther;
  const vfr_SivCue& other =
      checked(*this, cueA, "void vfr_SivCue::simArr( const evc_Cue& cueA, ebs_FloatArr& arrA ) const", false, n, kind);
  // A result array that is one of the compared sub-vectors was resized
  // before it was read (the dot product then read the other vector past its
  // end) and overwritten while it was still compared: such an array takes
  // the similarities once they are all formed.
  const ebs_Object* into = &arrA;
  bool compared = false;
  for (int32 i = 0; i < n && !compared; ++i) {
    compared = vecArrE.data[i].get() == into || other.vecArrE.data[i].get() == into;
  }
  ebs_FloatArr aside;
  ebs_FloatArr& sims = compared ? aside : arrA;
  sims.size(n);
  for (int32 i = 0; i < n; ++i) sims[i] = pairSim(*vecArrE.data[i].get(), *other.vecArrE.data[i].get(), kind);
  if (compared) arrA = aside;
}
