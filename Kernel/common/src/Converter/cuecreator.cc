#include "Kernel/common/src/Converter/cuecreator.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/Converter/vcv_internal.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

using vcv_internal::checkedSource;

namespace {

const int32 kVersion = 100;

// The wrapped cue of refA, or an error naming whose is missing (an empty
// reference or an object of another class would be cast to a cue).
const evc_Cue& wrapped(const ebs_ObjectRef& refA, const char* whoseA) {
  if (refA.isNull() || !refA.get()->isA(evc_classIdOf(evc_CID_Cue))) {
    throw ert_Error("%s:\n%s scored cue holds no cue",
                    "float vcv_ScoredCue::sim( const evc_Cue& cueA, const evc_Relator& relatorA ) const", whoseA);
  }
  return static_cast<const evc_Cue&>(*refA.get());
}

}  // namespace

// vcv_CueCreator

vcv_CueCreator::vcv_CueCreator(const vcv_CueCreator& creatorA) : ert_RefCounted(), ebs_Object() { operator=(creatorA); }

vcv_CueCreator::vcv_CueCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcv_CueCreator::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<vcv_CueCreator>(objectA, vcv_CID_CueCreator,
                                                 "ebs_Object& vcv_CueCreator::operator=( const ebs_Object& objectA )"));
}

bool vcv_CueCreator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vcv_classIdOf(vcv_CID_CueCreator));
}

const ebs_ClassId& vcv_CueCreator::classId() const { return vcv_classIdOf(vcv_CID_CueCreator); }

ebs_ObjectRef vcv_CueCreator::createCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, float lmConfA) const {
  const ebs_ClassId& cueClass = cueClassId();
  // process fills the new object as a cue: another class would be cast to
  // one it is not.
  if (!cueClass.isA(evc_classIdOf(evc_CID_Cue))) {
    throw ert_Error("%s:\ncue class '%s' is no evc_Cue",
                    "ebs_ObjectRef vcv_CueCreator::createCue( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
                    "float lmConfA ) const",
                    cueClass.name);
  }
  ebs_ObjectRef cue(cueClass);
  process(imageA, graphA, lmConfA, static_cast<evc_Cue&>(*cue.get()));
  return cue;
}

// vcv_ScoredCue

vcv_ScoredCue::vcv_ScoredCue(const evc_Cue& cueA, float scoreA) : scoreE(scoreA) { cueRefE.assign(cueA); }

vcv_ScoredCue::vcv_ScoredCue(const vcv_ScoredCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

vcv_ScoredCue::vcv_ScoredCue(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcv_ScoredCue::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<vcv_ScoredCue>(objectA, vcv_CID_ScoredCue,
                                                "ebs_Object& vcv_ScoredCue::operator=( const ebs_Object& objectA )"));
}

evc_Cue& vcv_ScoredCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

vcv_ScoredCue& vcv_ScoredCue::operator=(const vcv_ScoredCue& cueA) {
  if (this == &cueA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerCueRef = cueRefE.ptr();
  cueRefE = cueA.cueRefE;  // a clone
  scoreE = cueA.scoreE;
  return *this;
}

const ebs_ClassId& vcv_ScoredCue::classId() const { return vcv_classIdOf(vcv_CID_ScoredCue); }

float vcv_ScoredCue::sim(const evc_Cue& cueA, const evc_Relator& relatorA) const {
  const evc_Cue& own = wrapped(cueRefE, "this");
  if (cueA.isA(vcv_classIdOf(vcv_CID_ScoredCue))) {
    return relatorA.sim(own, wrapped(static_cast<const vcv_ScoredCue&>(cueA).cueRefE, "the other"));
  }
  return relatorA.sim(own, cueA);
}

esm_OutStream& vcv_ScoredCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) {
    outA.write("{");
    outA.newLine();
    outA.indent();
    outA.write("cue ref = ");
  }
  cueRefE.write(outA);
  if (text) outA.newLine().write("score =   ");
  outA.write(scoreE);
  if (text) {
    outA.newLine();
    outA.unindent();
    outA.write("}");
    outA.newLine();
  }
  return outA;
}

esm_InStream& vcv_ScoredCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (inA.ioType() != esm_IO_ASCII) {
    cueRefE.read(inA);
    inA.read(scoreE);
    return inA;
  }
  inA.expect("{");
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    if (inA.match("cue ref")) {
      inA.expect("=");
      cueRefE.read(inA);
      if (inA.match("score")) {
        inA.expect("=");
        inA.read(scoreE);
      }
    } else if (inA.match("score")) {
      inA.expect("=");
      inA.read(scoreE);
    }
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}
