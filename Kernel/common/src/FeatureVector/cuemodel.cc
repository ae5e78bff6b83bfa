/*
 * Holds an ordered list of cue infos behind the general cue model interface, with copying,
 * storage, jet entry counts, mean score and sorting by score. Access to a single cue goes through
 * element(), which checks both index and class, because the underlying list hands out plain
 * ebs_Object references. The base class sums the per-cue counts that the list class supplies.
 * Assignment from a general object ends in the overload for the concrete class once the class has
 * been confirmed.
 */
#include "Kernel/common/src/FeatureVector/cuemodel.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace {

const int32 kListVersion = 100;

}  // namespace

ebs_Object& vfv_CueModel::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = vfv_classIdOf(vfv_CID_CueModel);
  if (!objectA.isA(own) || dynamic_cast<const vfv_CueModel*>(&objectA) == nullptr) {
    throw ert_Error("ebs_Object& vfv_CueModel::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, own.name);
  }
  return operator=(static_cast<const vfv_CueModel&>(objectA));
}

// Compares the class only: a list of three cues equals an empty one.
bool vfv_CueModel::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vfv_classIdOf(vfv_CID_CueModel));
}

const ebs_ClassId& vfv_CueModel::classId() const { return vfv_classIdOf(vfv_CID_CueModel); }

// The sum is kept in 64 bits and checked after each cue, so it cannot wrap: two cues of 2000000000
// entries raise at the second. No cues give 0.
int32 vfv_CueModel::vecSize() const {
  int64 sum = 0;
  for (int32 i = 0; i < size(); ++i) {
    sum += vecSize(i);
    if (sum > INT32_MAX) throw ert_Error("int32 vfv_CueModel::vecSize() const:\nmore than %i entries", INT32_MAX);
  }
  return static_cast<int32>(sum);
}

ebs_Object& vfv_CueInfoList::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = vfv_classIdOf(vfv_CID_CueInfoList);
  const vfv_CueInfoList* source = dynamic_cast<const vfv_CueInfoList*>(&objectA);
  if (!objectA.isA(own) || source == nullptr) {
    throw ert_Error("ebs_Object& vfv_CueInfoList::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, own.name);
  }
  return operator=(*source);
}

// The cast selects the ebs_Object overload, which refuses a model that is not a cue info list;
// without it this function would call itself without end.
vfv_CueModel& vfv_CueInfoList::operator=(const vfv_CueModel& modelA) {
  operator=(static_cast<const ebs_Object&>(modelA));
  return *this;
}

vfv_CueInfoList& vfv_CueInfoList::operator=(const vfv_CueInfoList& listA) {
  if (this == &listA) return *this;
  listE = listA.listE;  // elements cloned
  return *this;
}

const ebs_ClassId& vfv_CueInfoList::classId() const { return vfv_classIdOf(vfv_CID_CueInfoList); }

// read() takes the parts in this same order, and the text label must match the one it expects.
esm_OutStream& vfv_CueInfoList::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kListVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("list = ");
  listE.write(outA);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vfv_CueInfoList::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kListVersion, true);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("list =");
  listE.read(inA);
  return inA;
}

// The reference points at the object the list holds, not at a copy. An empty list refuses every
// index, and sigA names the calling method in the range error.
const vfv_CueInfo& vfv_CueInfoList::element(int32 indexA, const char* sigA) const {
  if (indexA < 0 || indexA >= listE.size()) {
    throw ert_RangeError("%s:\nindex %i is outside the model's %i cue infos", sigA, indexA, listE.size());
  }
  const ebs_Object& object = listE.object(indexA);
  const vfv_CueInfo* info = dynamic_cast<const vfv_CueInfo*>(&object);
  if (info == nullptr) {
    throw ert_Error("ebs_Object& vfv_CueInfo::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    object.classId().name, "vfv_CueInfo");
  }
  return *info;
}

vfv_CueInfo vfv_CueInfoList::cueInfo(int32 indexA) const {
  return vfv_CueInfo(element(indexA, "vfv_CueInfo vfv_CueInfoList::cueInfo( int32 indexA ) const"));
}

// An index or class error is raised before the assignment starts, so infoA then keeps its
// contents.
void vfv_CueInfoList::cueInfo(int32 indexA, vfv_CueInfo& infoA) const {
  infoA = element(indexA, "void vfv_CueInfoList::cueInfo( int32 indexA, vfv_CueInfo& infoA ) const");
}

int32 vfv_CueInfoList::vecSize(int32 indexA) const {
  // |spin| x levels as it stands; the jet samplers bound it where they sum
  // its kernels, and the creators where they size a vector by it.
  const char* sig = "int32 vfv_CueInfoList::vecSize( int32 indexA ) const";
  // Spin -8 with 5 levels counts 40 entries; negative levels raise here.
  const int64 n = vfv_entryCount(element(indexA, sig), sig);
  // The answer is an int32: a larger count would wrap.
  if (n > INT32_MAX) throw ert_Error("%s:\n%lld entries are too many", sig, static_cast<long long>(n));
  return static_cast<int32>(n);
}

// Two scores of 3e38 overflow the float sum, but the double sum 6e38 gives the mean 3e38. If a
// score is itself infinite or not a number, the double sum is not finite either and the float
// result stands.
float vfv_CueInfoList::meanScore() const {
  const int32 n = size();
  if (n == 0) return 0.0f;
  float sum = 0.0f;
  double wide = 0.0;
  for (int32 i = 0; i < n; ++i) {
    const float score = element(i, "float vfv_CueInfoList::meanScore() const").scoreE;
    sum += score;
    wide += score;
  }
  // Finite scores near the float range's end overflowed the float sum, and
  // the mean came out infinite: only then the sum kept in double is taken.
  if (!std::isfinite(sum) && std::isfinite(wide)) return static_cast<float>(wide / n);
  return sum / static_cast<float>(n);
}

// Scores are collected before anything moves, so an element that raises leaves the order as it
// was. An orderA other than 1 counts as 0.
void vfv_CueInfoList::sortByScore(int32 orderA) {
  ebs_FloatArr scores;
  scores.size(size());
  for (int32 i = 0; i < size(); ++i) scores[i] = element(i, "void vfv_CueInfoList::sortByScore( int32 orderA )").scoreE;
  ebs_FloatArr sorted;
  const ebs_IntArr perm = sorted.sortWithIndex(scores, orderA == 1 ? 1 : 0);
  // The permutation refers to positions in the list as they were when the scores were read, so the
  // list must not change in between.
  listE.reorder(perm);
}
