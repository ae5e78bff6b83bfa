/*
 * Implements two gallery searchers: one ranks the cues by brute force, the other stores its
 * parameters and refuses to cluster. In vcs_Exhaustive, assign must come before search, because it
 * stores the relator clone and the cue references that search reads. Assignment through a base
 * class passes a class check and ends in the typed operator=, which the copy constructors use too.
 * The stored forms open with the object header and a version, and read must take the fields in the
 * order write puts them.
 */
#include "Kernel/common/src/Searcher/searchers.h"

#include <cstring>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Searcher/searcherlib.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

// Shared by both classes and shown as 1.00 in text. Changing it alters both stored forms, and read
// refuses a newer version such as 1.01.
const int32 kVersion = 100;
// Column at which values start in text: "random seed =" has 13 characters and gets 4 spaces,
// "search density =" has 16 and gets 1. A key of 17 or more would get none.
const int32 kKeyWidth = 17;
// The most negative finite float: every real similarity beats it.
const float kNoSimilarity = -3.4028235e38f;

template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  // The signature names the caller's operator in the error thrown when the object is of another
  // class.
  return ebs_checkedSource<Type>(objectA, vcs_classIdOf(classIdA), signatureA);
}

// Being noreturn lets clusterStep, which must return an int32, end with this call and no return
// statement.
[[noreturn]] void refuseThreads(const char* signatureA) {
  throw ert_Error("%s:\nThis function uses the Threads library.\nPlease make sure orn_SDK_DISABLE_THREADS is not defined",
                  signatureA);
}

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }

// Text: the key padded to the class's column, the value, a line end;
// binary: the value alone.
template <class Write>
void writeField(esm_OutStream& outA, const char* keyA, Write fA) {
  const bool text = isText(outA);
  if (text) {
    outA.write(keyA);
    for (int32 n = static_cast<int32>(strlen(keyA)); n < kKeyWidth; ++n) outA.put(' ');
  }
  fA();
  if (text) outA.newLine();
}

}  // namespace

// vcs_Exhaustive

vcs_Exhaustive::vcs_Exhaustive(const vcs_Exhaustive& searcherA) : ert_RefCounted(), evc_Searcher() {
  // ert_RefCounted is a virtual base, so this class constructs it, by default rather than from the
  // source. The argument's static type selects the typed operator=, so no class check runs.
  operator=(searcherA);
}

vcs_Exhaustive::vcs_Exhaustive(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcs_Exhaustive::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<vcs_Exhaustive>(objectA, vcs_CID_Exhaustive,
                                                 "ebs_Object& vcs_Exhaustive::operator=( const ebs_Object& objectA )"));
}

bool vcs_Exhaustive::operator==(const ebs_Object& objectA) const { return evc_Searcher::operator==(objectA); }

const ebs_ClassId& vcs_Exhaustive::classId() const { return vcs_classIdOf(vcs_CID_Exhaustive); }

evc_Searcher& vcs_Exhaustive::operator=(const evc_Searcher& searcherA) {
  // The cast selects the ebs_Object overload and its class check. Without it this operator would
  // call itself without end.
  operator=(static_cast<const ebs_Object&>(searcherA));
  return *this;
}

vcs_Exhaustive& vcs_Exhaustive::operator=(const vcs_Exhaustive& searcherA) {
  // The gallery and relator belong to one assign: a copy must be assigned
  // again before it searches.
  evc_Searcher::operator=(searcherA);
  // This object's relatorE and cueArrE are not touched: a fresh copy has none, while a target that
  // was assigned earlier keeps its own.
  return *this;
}

esm_OutStream& vcs_Exhaustive::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  // Neither gallery nor relator is stored, so the version is the last thing written and read has
  // nothing to take after it.
  ebs_writeVersion(outA, classId(), kVersion, true);
  return outA;
}

esm_InStream& vcs_Exhaustive::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  return inA;
}

void vcs_Exhaustive::assign(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA) {
  // Members are taken unchecked; search tests each before it compares it.
  const int32 size = cueArrA.size();
  // Cloned first: if this throws, the previous relator and gallery are both still in place.
  relatorE = relatorA.clone();
  cueArrE.size(0);
  ert_TmplArr<ebs_ObjectPtr> cues;
  cues.size(size);
  // Counted references: the cues stay alive with this searcher, whatever
  // becomes of the collection.
  for (int32 i = 0; i < size; ++i) cues[i] = cueArrA.objectPtr(i);
  // cueArrE, emptied above, receives the list only once it is complete.
  cueArrE = cues;
}

int32 vcs_Exhaustive::search(const evc_Cue& probeA, int32 sizeA, ebs_IntArr& idxArrA, ebs_FloatArr& simArrA) const {
  // Tested before the outputs are resized, so an unassigned searcher throws even for size 0 and
  // leaves both arrays as they were.
  if (relatorE.isNull()) {
    throw ert_Error("%s:\nRelator missing. Call function 'assign' first.", "int32 vcs_Exhaustive::search( .... )");
  }
  const int32 cues = cueArrE.size();
  // Clamps the request to 0..cues: with 2 cues, 5 gives 2 and -5 gives 0.
  const int32 n = sizeA < 0 ? 0 : (sizeA < cues ? sizeA : cues);
  idxArrA.size(n);
  simArrA.size(n);
  for (int32 i = 0; i < n; ++i) {
    // Slots that no similarity reaches keep index 0 and kNoSimilarity, and still count in the
    // returned n.
    idxArrA[i] = 0;
    simArrA[i] = kNoSimilarity;
  }
  // Comes after the resizing, so the caller's arrays are emptied rather than left with old
  // results.
  if (n == 0) return 0;
  const evc_Relator& relator = static_cast<const evc_Relator&>(*relatorE.get());
  const ebs_ClassId& cueClass = evc_classIdOf(evc_CID_Cue);
  for (int32 i = 0; i < cues; ++i) {
    // The gallery was taken as given: an empty element or a member of
    // another class would be dereferenced or downcast unchecked.
    const ebs_Object* member = cueArrE[i].get();
    if (member == nullptr || !member->classId().isA(cueClass)) {
      throw ert_Error("%s:\nelement %i of the gallery is no evc_Cue", "int32 vcs_Exhaustive::search( .... )", i);
    }
    const float s = relator.sim(probeA, static_cast<const evc_Cue&>(*member));
    // Strict comparisons: NaN never enters, and an equal later cue stays
    // behind the earlier one.
    if (!(s > simArrA[n - 1])) continue;
    // Insertion into a descending list whose last entry drops out. With 0.9, 0.5, 0.2 and s = 0.6,
    // 0.5 moves over 0.2, the loop stops at 0.9, and s lands in slot 1.
    int32 position = n - 1;
    while (position > 0 && s > simArrA[position - 1]) {
      simArrA[position] = simArrA[position - 1];
      idxArrA[position] = idxArrA[position - 1];
      --position;
    }
    simArrA[position] = s;
    idxArrA[position] = i;
  }
  return n;
}

// vcs_RandomFlatCluster

vcs_RandomFlatCluster::vcs_RandomFlatCluster(const vcs_RandomFlatCluster& searcherA)
    : ert_RefCounted(), evc_Searcher() {
  operator=(searcherA);
}

vcs_RandomFlatCluster::vcs_RandomFlatCluster(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcs_RandomFlatCluster::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<vcs_RandomFlatCluster>(
      objectA, vcs_CID_RandomFlatCluster, "ebs_Object& vcs_RandomFlatCluster::operator=( const ebs_Object& objectA )"));
}

// Adds no test of the seed, cluster count or density to the base comparison.
bool vcs_RandomFlatCluster::operator==(const ebs_Object& objectA) const { return evc_Searcher::operator==(objectA); }

const ebs_ClassId& vcs_RandomFlatCluster::classId() const { return vcs_classIdOf(vcs_CID_RandomFlatCluster); }

evc_Searcher& vcs_RandomFlatCluster::operator=(const evc_Searcher& searcherA) {
  operator=(static_cast<const ebs_Object&>(searcherA));
  return *this;
}

vcs_RandomFlatCluster& vcs_RandomFlatCluster::operator=(const vcs_RandomFlatCluster& searcherA) {
  evc_Searcher::operator=(searcherA);
  // Only the parameters are copied; relatorE is left out.
  randomSeedE = searcherA.randomSeedE;
  clustersE = searcherA.clustersE;
  searchDensityE = searcherA.searchDensityE;
  return *this;
}

esm_OutStream& vcs_RandomFlatCluster::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  // Binary output has no keys, so position alone identifies a value: a change of order or type
  // here must be matched in read.
  writeField(outA, "random seed =", [&] { outA.write(randomSeedE); });
  writeField(outA, "clusters =", [&] { outA.write(clustersE); });
  writeField(outA, "search density =", [&] { outA.write(searchDensityE); });
  return outA;
}

esm_InStream& vcs_RandomFlatCluster::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  const bool text = inA.ioType() == esm_IO_ASCII;
  // Read into locals first: a stream that breaks off leaves the object as
  // it was.
  uint32 seed = 0;
  int32 clusters = 0;
  float density = 0.0f;
  // Keys are demanded in write's order; text with "clusters =" first is refused.
  if (text) inA.expect("random seed =");
  inA.read(seed);
  if (text) inA.expect("clusters =");
  inA.read(clusters);
  if (text) inA.expect("search density =");
  inA.read(density);
  randomSeedE = seed;
  clustersE = clusters;
  searchDensityE = density;
  return inA;
}

void vcs_RandomFlatCluster::assign(const ebs_ObjectCollection&, const evc_Relator&) {
  // Throws before anything is stored, so relatorE stays null and search goes on refusing.
  refuseThreads("void vcs_RandomFlatCluster::assign( const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA )");
}

// The progress value is left untouched.
int32 vcs_RandomFlatCluster::clusterStep(float*) { refuseThreads("int32 vcs_RandomFlatCluster::clusterStep()"); }

void vcs_RandomFlatCluster::saveClusterData(esm_OutStream&) const {
  refuseThreads("void vcs_RandomFlatCluster::saveClusterData( esm_OutStream& outA ) const");
}

void vcs_RandomFlatCluster::loadClusterData(esm_InStream&) {
  refuseThreads("void vcs_RandomFlatCluster::loadClusterData( esm_InStream& inA )");
}

int32 vcs_RandomFlatCluster::search(const evc_Cue&, int32, ebs_IntArr&, ebs_FloatArr&) const {
  if (relatorE.isNull()) {
    throw ert_Error("%s:\nrelator missing ('assign' was not called)",
                    "int32 vcs_RandomFlatCluster::search( const evc_Cue& probeA, int32 sizeA, ebs_IntArr& idxArrA, "
                    "ebs_FloatArr& simArrA ) const");
  }
  return 0;
}
