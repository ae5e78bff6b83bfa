#include "Kernel/common/src/VisualCue/floatcue.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kFloatCueVersion = 102;

const char kSimSig[] = "float evc_FloatCue::sim( const evc_Cue& cueA ) const";
const char kVecSig[] = "void evc_FloatCue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const";

// The class and format tests that sim and vec share.
const evc_FloatCue& comparable(const evc_FloatCue& selfA, const evc_Cue& cueA, const char* sigA) {
  if (!cueA.isA(evc_classIdOf(evc_CID_FloatCue))) {
    throw ert_Error("%s:\ncannot compare with %s", sigA, cueA.classId().name);
  }
  const evc_FloatCue& other = static_cast<const evc_FloatCue&>(cueA);
  if (other.formatIdE != selfA.formatIdE) throw ert_Error("%s:\nCues have incompatible formats", sigA);
  return other;
}

}  // namespace

evc_FloatCue::evc_FloatCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

evc_FloatCue::evc_FloatCue(const evc_FloatCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

ebs_Object& evc_FloatCue::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_FloatCue);
  return operator=(static_cast<const evc_FloatCue&>(objectA));
}

evc_Cue& evc_FloatCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

evc_FloatCue& evc_FloatCue::operator=(const evc_FloatCue& cueA) {
  if (&cueA == this) return *this;
  vecE = cueA.vecE;
  formatIdE = cueA.formatIdE;
  fermiCenterE = cueA.fermiCenterE;
  fermiFactorE = cueA.fermiFactorE;
  return *this;
}

const ebs_ClassId& evc_FloatCue::classId() const { return evc_classIdOf(evc_CID_FloatCue); }

esm_OutStream& evc_FloatCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kFloatCueVersion, true);
  if (outA.ioType() == esm_IO_ASCII) outA.write("vec = ");
  vecE.write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
  evc_internal::writeField(outA, "format id = ", formatIdE);
  evc_internal::writeField(outA, "fermi center = ", fermiCenterE);
  evc_internal::writeField(outA, "fermi factor = ", fermiFactorE);
  return outA;
}

esm_InStream& evc_FloatCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kFloatCueVersion, true);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("vec =");
  vecE.read(inA);
  if (version >= 101) evc_internal::readField(inA, "format id =", formatIdE);
  if (version >= 102) {
    evc_internal::readField(inA, "fermi center =", fermiCenterE);
    evc_internal::readField(inA, "fermi factor =", fermiFactorE);
  }
  return inA;
}

void evc_FloatCue::free() { vecE.free(); }

int32 evc_FloatCue::formatId() const { return formatIdE; }

float evc_FloatCue::sim(const evc_Cue& cueA) const {
  const evc_FloatCue& other = comparable(*this, cueA, kSimSig);
  float c = 0.5f * (other.fermiCenterE + fermiCenterE);
  float f = 0.5f * (other.fermiFactorE + fermiFactorE);
  int32 n1 = vecE.size();
  int32 n2 = other.vecE.size();
  if (n1 == n2) {
    float s = ebs_dot(vecE.data, other.vecE.data, n1);
    return evc_fermi((s - c) * f);
  }
  // Only the common part takes part, the longer vector renormalised over it.
  const ets_FloatVec& shorter = n1 < n2 ? vecE : other.vecE;
  const ets_FloatVec& longer = n1 < n2 ? other.vecE : vecE;
  int32 n = shorter.size();
  if (n == 0) return 0.0f;
  float d = 0.0f;
  float q = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    d += shorter[i] * longer[i];
    q += longer[i] * longer[i];
  }
  if (!(q > 0.0f)) return 0.0f;
  double x = (static_cast<double>(d) / std::sqrt(static_cast<double>(q)) - static_cast<double>(c)) *
             static_cast<double>(f);
  return evc_fermi(static_cast<float>(x));
}

void evc_FloatCue::vec(const evc_Cue& cueA, ets_FloatVec& vecA) const {
  const evc_FloatCue& other = comparable(*this, cueA, kVecSig);
  int32 n = std::min(vecE.size(), other.vecE.size());
  // vecA may be one of the two cues' own vectors (or hold one in its block):
  // where sizing it takes a new block, the values were read from undefined
  // or freed storage. The products are then formed aside first.
  if (vecA.holdsPartOf(vecE) || vecA.holdsPartOf(other.vecE)) {
    ets_FloatVec aside;
    vec(cueA, aside);
    vecA = aside;
    return;
  }
  vecA.size(n);
  for (int32 i = 0; i < n; ++i) vecA[i] = other.vecE[i] * vecE[i];
}
