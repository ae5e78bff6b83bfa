/*
 * Compares cues that may be groups of cues, and stores such groups and the relator that combines
 * their member similarities. The relator's sim() unfolds a group on either side by calling itself
 * for each member, until two plain cues are left for the sub relator or the first cue's own
 * similarity; combine() then turns each level's list of results into one number. A group cue also
 * has a simpler similarity of its own, the best member match, which uses no relator. The write and
 * read methods are pairs: field order, labels and version numbers in one must match the other.
 */
#include "Kernel/common/src/FaceRecognition/groupcue.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kGroupCueVersion = 100;
const int32 kGroupRelatorVersion = 101;
const char* const kSimSig = "float vfr_GroupRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
// Indexed by the numeric value of vfr_GroupSimType, for parsing as well as for printing, so the
// order must stay that of the enum.
const char* const kNames[5] = {"vfr_GS_AVG", "vfr_GS_RMS", "vfr_GS_RMC", "vfr_GS_MAX", "vfr_GS_MED"};

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// Null means "treat it as a plain cue"; callers branch on that and raise nothing.
const vfr_GroupCue* groupOf(const evc_Cue& cueA) {
  if (!cueA.isA(vfr_classIdOf(vfr_CID_GroupCue))) return nullptr;
  return dynamic_cast<const vfr_GroupCue*>(&cueA);
}

// Finite similarities whose float sum, sum of squares or sum of cubes
// passes the float range although their mean, root mean square or root mean
// cube lies in it (3e38 twice; 1e13 against -1e13, whose cubes cancel) gave
// an infinite combination, or one of the wrong sign: such a sum alone is
// taken again in double, so every other group keeps its float steps.
bool sumFailed(float sumA, const std::vector<float>& simsA) {
  // True only when finite members gave an infinite or NaN sum. A member that is itself infinite or
  // NaN makes this false, and the float result stands.
  if (std::isfinite(sumA)) return false;
  for (float s : simsA) {
    if (!std::isfinite(s)) return false;
  }
  return true;
}

// The sum of the powers 1, 2 or 3 of the similarities, in double; with
// negA, of the similarities that are 0 or greater.
double wideSum(const std::vector<float>& simsA, int powerA, bool negA) {
  // Double has ample room here: the cube of the largest float is about 4e115.
  double sum = 0.0;
  for (float s : simsA) {
    if (negA && s < 0.0f) continue;
    const double d = s;
    sum += powerA == 1 ? d : (powerA == 2 ? d * d : d * d * d);
  }
  return sum;
}

// Expects one similarity per group member. Without members the result is 0, except for the average
// with negA, which gives -1, and the median, which raises.
float combine(vfr_GroupSimType typeA, bool negA, const std::vector<float>& simsA) {
  const int32 n = static_cast<int32>(simsA.size());
  switch (typeA) {
    case vfr_GS_AVG: {
      float sum = 0.0f;
      int32 count = 0;
      for (float s : simsA) {
        // With negA a negative member leaves both the sum and the divisor: -0.5 and 0.2 give 0.2 /
        // 1 = 0.2. Without it they sum to -0.3, which ends as 0.
        if (negA && s < 0.0f) continue;
        sum += s;
        ++count;
      }
      if (sumFailed(sum, simsA)) {
        const double wide = wideSum(simsA, 1, negA);
        // count cannot be 0 here: if every member had been skipped, sum would still be 0 and
        // finite.
        if (negA) return static_cast<float>(wide / count);
        return wide > 0.0 ? static_cast<float>(wide / n) : 0.0f;
      }
      // -1 marks that no member was 0 or greater, which keeps it distinct from a true average of
      // 0.
      if (negA) return count > 0 ? sum / static_cast<float>(count) : -1.0f;
      // The test for a positive sum also keeps an empty group from dividing by n = 0.
      return sum > 0.0f ? sum / static_cast<float>(n) : 0.0f;
    }
    case vfr_GS_RMS: {
      float sum = 0.0f;
      for (float s : simsA) sum += s * s;
      if (sumFailed(sum, simsA)) return static_cast<float>(std::sqrt(wideSum(simsA, 2, false) / n));
      // Written as a negation so that a NaN sum gives 0 as well, like the empty group.
      if (!(sum > 0.0f)) return 0.0f;
      return static_cast<float>(std::sqrt(static_cast<double>(sum / static_cast<float>(n))));
    }
    case vfr_GS_RMC: {
      float sum = 0.0f;
      // The cube joins the float sum in double, rounded once per step.
      for (float s : simsA) sum = static_cast<float>(sum + static_cast<double>(s) * s * s);
      if (sumFailed(sum, simsA)) {
        const double wide = wideSum(simsA, 3, false);
        return wide > 0.0 ? static_cast<float>(std::pow(wide / n, 0.3333)) : 0.0f;
      }
      // A negative mean must not reach pow(), which returns NaN for a negative base with a
      // fractional exponent. So -0.5 and 0.2, whose cubes sum to -0.117, give 0.
      if (!(sum > 0.0f)) return 0.0f;
      return static_cast<float>(std::pow(static_cast<double>(sum / static_cast<float>(n)), 0.3333));
    }
    case vfr_GS_MAX: {
      if (n == 0) return 0.0f;
      // Starts below the usual similarities, not at 0, so that an all-negative group keeps its
      // sign: -0.7 and -0.2 give -0.2.
      float best = -FLT_MAX;
      for (float s : simsA) best = s > best ? s : best;
      return best;
    }
    case vfr_GS_MED: {
      ebs_FloatArr values;
      values.size(n);
      for (int32 i = 0; i < n; ++i) values[i] = simsA[static_cast<size_t>(i)];
      // With an even count this takes the upper middle value, not the mean of the two: 0.1, 0.4,
      // 0.3, 0.2 give 0.3.
      return values.percentile(0.5f);
    }
  }
  return 0.0f;
}

}  // namespace

vfr_GroupSimType vfr_groupSimType(const char* nameA) {
  for (int32 i = 0; i < 5; ++i) {
    // The match is case-sensitive. A null name matches nothing and is reported below as an empty
    // one.
    if (nameA != nullptr && std::strcmp(nameA, kNames[i]) == 0) return static_cast<vfr_GroupSimType>(i);
  }
  throw ert_Error("vfr_GroupSimType vfr_groupSimType( const char* nameA ): could not parse '%s'",
                  nameA != nullptr ? nameA : "");
}

const char* vfr_name(vfr_GroupSimType typeA) {
  // As unsigned, a negative value becomes very large (-1 turns into 4294967295), so one comparison
  // rejects both sides of the range.
  const uint32 value = static_cast<uint32>(typeA);
  if (value > 4) {
    throw ert_Error("const char* vfr_name( vfr_GroupSimType typeA ): unhandled type value '%lu'",
                    static_cast<unsigned long>(value));
  }
  return kNames[value];
}

esm_InStream& operator>>(esm_InStream& inA, vfr_GroupSimType& typeA) {
  if (isText(inA)) {
    ert_String token;
    inA >> token;
    token = ert_wholeToken(token);
    // Assigned only once the name has parsed; an unknown name raises and leaves typeA as it was.
    typeA = vfr_groupSimType(token.cStr());
  } else {
    int32 raw;
    inA.read(raw);
    typeA = static_cast<vfr_GroupSimType>(raw);
  }
  return inA;
}

esm_OutStream& operator<<(esm_OutStream& outA, vfr_GroupSimType typeA) {
  if (isText(outA)) {
    // A value outside 0 .. 4 raises in text form, while the binary branch writes it as it stands.
    outA.write(vfr_name(typeA));
  } else {
    outA.write(static_cast<int32>(typeA));
  }
  return outA;
}

// ---- vfr_GroupCue

vfr_GroupCue::vfr_GroupCue(const vfr_GroupCue& cueA) : ert_RefCounted(), evc_CueCollection() { operator=(cueA); }

vfr_GroupCue::vfr_GroupCue(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_GroupCue::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_GroupCue>(objectA, vfr_CID_GroupCue));
}

evc_CueCollection& vfr_GroupCue::operator=(const evc_CueCollection& collectionA) {
  // The cast selects the ebs_Object overload. Without it this call would resolve to this same
  // operator and recurse without end.
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

vfr_GroupCue& vfr_GroupCue::operator=(const vfr_GroupCue& cueA) {
  if (this != &cueA) cueArrE = cueA.cueArrE;
  return *this;
}

const ebs_ClassId& vfr_GroupCue::classId() const { return vfr_classIdOf(vfr_CID_GroupCue); }

esm_OutStream& vfr_GroupCue::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kGroupCueVersion, true);
  if (isText(outA)) outA.write("cue arr = ");
  cueArrE.write(outA);
  if (isText(outA)) outA.newLine();
  return outA;
}

esm_InStream& vfr_GroupCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kGroupCueVersion, true);
  if (isText(inA)) inA.expect("cue arr =");
  esm_InStream::Nesting nesting(inA);
  cueArrE.read(inA);
  return inA;
}

const evc_Cue& vfr_GroupCue::cue(int32 indexA) const {
  if (indexA < 0 || indexA >= cueArrE.size()) {
    throw ert_Error("const evc_Cue& vfr_GroupCue::cue( int32 indexA ) const:\nindex %i outside the %i members", indexA,
                    cueArrE.size());
  }
  ebs_ObjectPtr member = cueArrE.objectPtr(indexA);
  const evc_Cue* cue = member.isNull() || !member->isA(evc_classIdOf(evc_CID_Cue))
                           ? nullptr
                           : dynamic_cast<const evc_Cue*>(member.get());
  // An empty slot and an object of another class end here alike; the message names the empty
  // slot's class as NULL.
  if (cue == nullptr) {
    throw ert_Error("const evc_Cue& vfr_GroupCue::cue( int32 indexA ) const:\nmember %i of class '%s' is not a cue",
                    indexA, member.isNull() ? "NULL" : member->classId().name);
  }
  return *cue;
}

float vfr_GroupCue::sim(const evc_Cue& cueA) const {
  // Starting at 0 sets the floor: members at -0.5 and -0.1 give 0, as does an empty group.
  float best = 0.0f;
  const vfr_GroupCue* other = groupOf(cueA);
  for (int32 i = 0; i < size(); ++i) {
    const evc_Cue& a = cue(i);
    if (other != nullptr) {
      // Group against group tries every pair and keeps the single best, unlike the relator, which
      // combines level by level. std::fmax passes over a NaN similarity.
      for (int32 j = 0; j < other->size(); ++j) best = std::fmax(best, a.sim(other->cue(j)));
    } else {
      best = std::fmax(best, a.sim(cueA));
    }
  }
  return best;
}

// ---- vfr_GroupRelator

vfr_GroupRelator::vfr_GroupRelator(const vfr_GroupRelator& relatorA) : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

vfr_GroupRelator::vfr_GroupRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_GroupRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_GroupRelator>(objectA, vfr_CID_GroupRelator));
}

evc_Relator& vfr_GroupRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

vfr_GroupRelator& vfr_GroupRelator::operator=(const vfr_GroupRelator& relatorA) {
  if (this == &relatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerSubRelator = subRelatorE.ptr();
  simTypeE = relatorA.simTypeE;
  subRelatorE = relatorA.subRelatorE;
  negSimHandlingE = relatorA.negSimHandlingE;
  return *this;
}

const ebs_ClassId& vfr_GroupRelator::classId() const { return vfr_classIdOf(vfr_CID_GroupRelator); }

esm_OutStream& vfr_GroupRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kGroupRelatorVersion, true);
  const bool text = isText(outA);
  if (text) outA.write("sim type = ");
  outA << simTypeE;
  if (text) outA.newLine();
  if (text) outA.write("neg sim handling = ");
  outA.write(negSimHandlingE);
  if (text) outA.newLine();
  vfr_internal::writeRef(outA, "sub relator = ", subRelatorE);
  return outA;
}

esm_InStream& vfr_GroupRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kGroupRelatorVersion, true);
  const bool text = isText(inA);
  if (text) inA.expect("sim type =");
  // The values go into locals first and reach the members only after the sub relator has been
  // read, so a read that raises midway leaves the three settings unchanged.
  vfr_GroupSimType type;
  inA >> type;
  // Version 100 stores no such flag, so the relator keeps the setting it had before the read.
  bool neg = negSimHandlingE;
  if (version == 100) {
    int32 discarded;
    if (text) inA.expect("sub dim =");
    inA.read(discarded);
  } else if (version >= 101) {
    if (text) inA.expect("neg sim handling =");
    inA.read(neg);
  }
  ebs_ObjectRef sub;
  vfr_internal::readRef(inA, "sub relator =", sub);
  simTypeE = type;
  negSimHandlingE = neg;
  subRelatorE = sub.ptr();
  return inA;
}

float vfr_GroupRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  const vfr_GroupCue* group1 = groupOf(cue1A);
  // The second side is looked at only when the first is no group. With two groups, each member of
  // the first meets the whole second group, which the nested call then unfolds. Under AVG with a
  // sub relator that adds values, {0.1, 0.3} against {0.2, 0.6} gives 0.5 and 0.7, then 0.6.
  const vfr_GroupCue* group2 = group1 != nullptr ? nullptr : groupOf(cue2A);
  if (group1 == nullptr && group2 == nullptr) {
    if (subRelatorE.isNull()) return cue1A.sim(cue2A);
    const evc_Relator* sub = dynamic_cast<const evc_Relator*>(subRelatorE.get());
    if (sub == nullptr || !sub->isA(evc_classIdOf(evc_CID_Relator))) {
      throw ert_Error("%s:\nsub relator of class '%s' is not a relator", kSimSig, subRelatorE.get()->classId().name);
    }
    return sub->sim(cue1A, cue2A);
  }
  // Negative values too: only 0 .. 4 name a combination.
  if (static_cast<uint32>(simTypeE) > 4) return 0.0f;
  // Checked before any member is compared, so even an empty group raises. Two plain cues have
  // returned above and never get here. For the maximum the flag is accepted but changes nothing in
  // combine().
  if (negSimHandlingE && simTypeE != vfr_GS_AVG && simTypeE != vfr_GS_MAX) {
    throw ert_Error("%s:\n neg sim handling not implemented for %s", kSimSig, vfr_name(simTypeE));
  }
  std::vector<float> sims;
  const vfr_GroupCue& group = group1 != nullptr ? *group1 : *group2;
  for (int32 k = 0; k < group.size(); ++k) {
    // Each cue stays on its own side, because a sub relator or a cue's own similarity need not be
    // symmetric.
    sims.push_back(group1 != nullptr ? sim(group.cue(k), cue2A) : sim(cue1A, group.cue(k)));
  }
  return combine(simTypeE, negSimHandlingE, sims);
}
