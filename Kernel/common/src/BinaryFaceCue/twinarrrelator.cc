/*
 * Scores one cue against a collection in two passes over a single result array: sim fills it from
 * the first relator, then overwrites each slot with the staged outcome, with a normaliser able to
 * rewrite the whole array after either pass. The helpers above the class turn loosely typed
 * references and elements into the classes sim needs, or raise an ert_Error naming what was found.
 * read shares the normaliser check with sim and commits its fields through operator=, so both
 * depend on that operator covering every reference and the stage values.
 */
#include "Kernel/common/src/BinaryFaceCue/twinarrrelator.h"

#include <cmath>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/BinaryFaceCue/twinhalves_internal.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"

namespace {

const int32 kVersion = 100;
const char kSimSig[] =
    "void vfh_TwinArrRelator::sim( const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, ebs_FloatArr& simArrA ) "
    "const";
const char kReadSig[] = "esm_InStream& vfh_TwinArrRelator::read( esm_InStream& inA )";

// Returns null for an empty reference, which callers take as "no normaliser"; only a held object
// of another class raises. read calls it just for that check and drops the result. The name and
// signature arguments only shape the message.
const vfs_SimNormer* normerOf(const ebs_ObjectRef& refA, const char* nameA, const char* signatureA) {
  const ebs_Object* held = refA.get();
  if (held == nullptr) return nullptr;
  const vfs_SimNormer* normer = dynamic_cast<const vfs_SimNormer*>(held);
  if (normer == nullptr) throw ert_Error("%s:\n%s holds '%s', no vfs_SimNormer", signatureA, nameA, held->classId().name);
  return normer;
}

const evc_Cue& elementOf(const ebs_ObjectCollection& arrA, int32 iA) {
  // The pointer form of the cast gives null instead of throwing std::bad_cast, so the error can
  // name the index and the class found.
  const evc_Cue* cue = dynamic_cast<const evc_Cue*>(&arrA.object(iA));
  if (cue == nullptr) {
    throw ert_Error("%s:\nelement %i (%s) is no evc_Cue", kSimSig, iA, arrA.object(iA).classId().name);
  }
  return *cue;
}

// The normaliser keeps one value per element, or the second stage would
// index past the array.
void normalize(const vfs_SimNormer* normerA, ebs_FloatArr& simArrA, int32 countA) {
  if (normerA == nullptr) return;
  normerA->normalize(simArrA);
  if (simArrA.size() != countA) {
    throw ert_Error("%s:\nnormaliser left %i similarities for %i cues", kSimSig, simArrA.size(), countA);
  }
}

}  // namespace

VFH_COMMON_MEMBERS(vfh_TwinArrRelator, evc_ArrRelator, vfh_CID_TwinArrRelator)

vfh_TwinArrRelator::~vfh_TwinArrRelator() {
  simNormer2RefE.release();
  rel2RefE.release();
  simNormer1RefE.release();
  rel1RefE.release();
}

// Assigns the four references and the stage values; the evc_ArrRelator part of the target is left
// as it is.
vfh_TwinArrRelator& vfh_TwinArrRelator::operator=(const vfh_TwinArrRelator& relatorA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRel1Ref = rel1RefE.ptr();
  const ebs_ObjectPtr formerSimNormer1Ref = simNormer1RefE.ptr();
  const ebs_ObjectPtr formerRel2Ref = rel2RefE.ptr();
  const ebs_ObjectPtr formerSimNormer2Ref = simNormer2RefE.ptr();
  if (&relatorA == this) return *this;
  rel1RefE = relatorA.rel1RefE;
  simNormer1RefE = relatorA.simNormer1RefE;
  rel2RefE = relatorA.rel2RefE;
  simNormer2RefE = relatorA.simNormer2RefE;
  vfh_StagedDecision::operator=(relatorA);
  return *this;
}

esm_OutStream& vfh_TwinArrRelator::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  evc_ArrRelator::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vfh_internal::writeField(outA, "rel 1 ref =        ", [&] { rel1RefE.write(outA); });
  vfh_internal::writeField(outA, "sim normer 1 ref = ", [&] { simNormer1RefE.write(outA); });
  vfh_internal::writeField(outA, "rel 2 ref =        ", [&] { rel2RefE.write(outA); });
  vfh_internal::writeField(outA, "sim normer 2 ref = ", [&] { simNormer2RefE.write(outA); });
  writeStages(outA, 19, 19);
  return outA;
}

esm_InStream& vfh_TwinArrRelator::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  evc_ArrRelator::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Fields go into a local object first, so a wrong key or a foreign normaliser raises before this
  // object's references and stage values change. The base part has by then already been read into
  // this object.
  vfh_TwinArrRelator read;
  vfh_internal::expectKey(inA, "rel 1 ref =");
  read.rel1RefE.read(inA);
  vfh_internal::expectKey(inA, "sim normer 1 ref =");
  read.simNormer1RefE.read(inA);
  vfh_internal::expectKey(inA, "rel 2 ref =");
  read.rel2RefE.read(inA);
  vfh_internal::expectKey(inA, "sim normer 2 ref =");
  read.simNormer2RefE.read(inA);
  read.readStages(inA);
  // The relators are taken whatever they hold: sim tests their classes
  // before it uses them.
  normerOf(read.simNormer1RefE, "simNormer1RefE", kReadSig);
  normerOf(read.simNormer2RefE, "simNormer2RefE", kReadSig);
  operator=(read);
  return inA;
}

void vfh_TwinArrRelator::sim(const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, ebs_FloatArr& simArrA) const {
  const int32 n = cueArrA.size();
  simArrA.size(n);
  const ebs_Object* rel1 = rel1RefE.get();
  const evc_Relator* relator1 = dynamic_cast<const evc_Relator*>(rel1);
  const evc_ArrRelator* arrRelator1 = dynamic_cast<const evc_ArrRelator*>(rel1);
  // A null rel1 makes both casts null, so isA is never called on it and the final branch raises.
  // An object that passes both tests is used per element, because this branch comes first.
  if (relator1 != nullptr && rel1->isA(evc_classIdOf(evc_CID_Relator))) {
    for (int32 i = 0; i < cueArrA.size() && i < simArrA.size(); ++i) simArrA[i] = relator1->sim(cueA, elementOf(cueArrA, i));
  } else if (arrRelator1 != nullptr && rel1->isA(evc_classIdOf(evc_CID_ArrRelator))) {
    arrRelator1->sim(cueA, cueArrA, simArrA);
    if (simArrA.size() != n) {
      throw ert_Error("%s:\nrelator 1 left %i similarities for %i cues", kSimSig, simArrA.size(), n);
    }
  } else {
    throw ert_Error("%s:\n: rel1RefE must either be evc_Relator or evc_ArrRelator", kSimSig);
  }
  normalize(normerOf(simNormer1RefE, "simNormer1RefE", kSimSig), simArrA, n);
  // Checked only after the first pass, so an unusable relator 2 raises even when no element would
  // need it, and simArrA then holds the first-stage values.
  const evc_Relator* relator2 = dynamic_cast<const evc_Relator*>(rel2RefE.get());
  if (relator2 == nullptr || !rel2RefE.get()->isA(evc_classIdOf(evc_CID_Relator))) {
    throw ert_Error("%s:\n: rel2RefE must be evc_Relator", kSimSig);
  }
  // The collection may shrink while its elements are compared: both counts
  // bound the loop.
  for (int32 i = 0; i < cueArrA.size() && i < simArrA.size(); ++i) {
    const float s1 = simArrA[i];
    // Elements outside the middle zone skip elementOf here, so after an array relator 1 a non-cue
    // among them does not raise in this loop.
    if (!middle(s1)) {
      simArrA[i] = outer(s1);
      continue;
    }
    const float s2 = relator2->sim(cueA, elementOf(cueArrA, i));
    // NaN needs its own test because NaN < 0.0f is false. An s2 of -1.0 gives inner(s1, false,
    // 0.0f), while 0.0 counts as a real value and gives inner(s1, true, 0.0f).
    simArrA[i] = s2 < 0.0f || std::isnan(s2) ? inner(s1, false, 0.0f) : inner(s1, true, s2);
  }
  // The size is passed by value before the normaliser runs, so the check compares the count before
  // and after it.
  normalize(normerOf(simNormer2RefE, "simNormer2RefE", kSimSig), simArrA, simArrA.size());
}
