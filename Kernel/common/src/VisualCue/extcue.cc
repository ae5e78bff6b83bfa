/*
 * Lets cue arrays kept in the user's memory take part in comparisons as ordinary cues and
 * relators. Before an array is used, the cue's class and its array pointer are checked in one
 * helper. A relator's sim tries the user function, then the inner relator, then the first cue,
 * while query3, image stamps and the consistency test go to the inner relator under a per-thread
 * depth count that stops loops. Assignment copies references only, so the user must keep arrays,
 * context and inner relator alive while they are in use.
 */
#include "Kernel/common/src/VisualCue/extcue.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/packed.h"

namespace {

const int32 kExtVersion = 100;

// The installed array of an external cue; another class or a missing array
// is refused instead of being followed.
const uint32* arrayOf(const evc_Cue& cueA, const char* sigA) {
  // The class test has to come before the static_cast below, which checks nothing itself.
  if (!cueA.isA(evc_classIdOf(evc_CID_ExtCue))) {
    throw ert_Error("%s:\n cueA is '%s' but must be evc_ExtCue", sigA, cueA.classId().name);
  }
  const uint32* arr = static_cast<const evc_ExtCue&>(cueA).arrPtrE;
  if (arr == nullptr) throw ert_Error("%s:\nthe external cue holds no array", sigA);
  return arr;
}

// The word count sits above the two lowest bits of the first word: 1024 >> 2 and 1027 >> 2 both
// give 256.
int32 wordsOf(const uint32* arrA) { return static_cast<int32>(arrA[0] >> 2); }

// How many calls external relators are passing on to their inner relators
// on this thread at once. A relator installed as its own inner relator,
// directly or through others (another external relator, a relator holding a
// copy of it), passed query3, the image stamps and the consistency test round
// that loop until the stack was gone; past kMaxPassDepth the call is refused.
thread_local int32 passDepth = 0;
const int32 kMaxPassDepth = 64;

class PassingOn {
 public:
  // The throw comes before the increment. A refused constructor runs no destructor, so the count
  // stays balanced and returns to its earlier value as the outer calls unwind.
  explicit PassingOn(const char* sigA) {
    if (passDepth >= kMaxPassDepth) {
      throw ert_Error("%s:\npassed on through %i external relators: the inner relators lead back to one already "
                      "passed",
                      sigA, kMaxPassDepth);
    }
    ++passDepth;
  }
  ~PassingOn() { --passDepth; }
  // A copy would run the destructor a second time for one increment and leave the count too low.
  PassingOn(const PassingOn&) = delete;
  PassingOn& operator=(const PassingOn&) = delete;
};

}  // namespace

evc_ExtCue::evc_ExtCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

evc_ExtCue::evc_ExtCue(const evc_ExtCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

// The checked entry for assignment: the object's class is tested, and only then is it cast and
// passed to the typed form.
ebs_Object& evc_ExtCue::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_ExtCue);
  return operator=(static_cast<const evc_ExtCue&>(objectA));
}

evc_Cue& evc_ExtCue::operator=(const evc_Cue& cueA) {
  // The cast picks the ebs_Object overload with its class check. Without it, this operator would
  // call itself without end.
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

evc_ExtCue& evc_ExtCue::operator=(const evc_ExtCue& cueA) {
  // Both cues now point at the same array, and neither frees it.
  arrPtrE = cueA.arrPtrE;
  return *this;
}

const ebs_ClassId& evc_ExtCue::classId() const { return evc_classIdOf(evc_CID_ExtCue); }

esm_OutStream& evc_ExtCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kExtVersion, true);
  return outA;
}

esm_InStream& evc_ExtCue::read(esm_InStream& inA) {
  // The order must match write: base part first, then version. The array is not in the stream, so
  // arrPtrE keeps the value it had before the read.
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kExtVersion, true);
  return inA;
}

float evc_ExtCue::sim(const evc_Cue& cueA) const {
  const char kSig[] = "float evc_ExtCue::sim( const evc_Cue& cueA ) const";
  // Both cues need an array, this one included. The language does not fix which argument is
  // evaluated first, so if both are unfit either error may be raised.
  return evc_sim(arrayOf(*this, kSig), arrayOf(cueA, kSig));
}

evc_ExtRelator::evc_ExtRelator(const ebs_Object& objectA) : ert_RefCounted(), evc_Relator() { operator=(objectA); }

evc_ExtRelator::evc_ExtRelator(const evc_ExtRelator& relatorA) : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

ebs_Object& evc_ExtRelator::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_ExtRelator);
  return operator=(static_cast<const evc_ExtRelator&>(objectA));
}

evc_Relator& evc_ExtRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

evc_ExtRelator& evc_ExtRelator::operator=(const evc_ExtRelator& relatorA) {
  if (&relatorA == this) return *this;
  simFPtrE = relatorA.simFPtrE;
  contextPtrE = relatorA.contextPtrE;
  // The copy shares the inner relator. Copying from a relator that has this one as its inner
  // relator closes a loop, which the depth count catches later.
  innerRelatorPtrE = relatorA.innerRelatorPtrE;
  return *this;
}

const ebs_ClassId& evc_ExtRelator::classId() const { return evc_classIdOf(evc_CID_ExtRelator); }

esm_OutStream& evc_ExtRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kExtVersion, true);
  return outA;
}

esm_InStream& evc_ExtRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kExtVersion, true);
  return inA;
}

bool evc_ExtRelator::query3() const {
  PassingOn passing("bool evc_ExtRelator::query3() const");
  // Without an inner relator the answer is false, not an error.
  return innerRelatorPtrE != nullptr && innerRelatorPtrE->query3();
}

float evc_ExtRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  const char kSig[] = "float evc_ExtRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  // The user function comes first even if an inner relator is installed. It receives no sizes and
  // has to find the extent of each array itself.
  if (simFPtrE != nullptr) return simFPtrE(contextPtrE, arrayOf(cue1A, kSig), arrayOf(cue2A, kSig));
  if (innerRelatorPtrE != nullptr) {
    const uint32* arr1 = arrayOf(cue1A, kSig);
    const uint32* arr2 = arrayOf(cue2A, kSig);
    // The array form needs lengths in words, read from each array's own first word; a first word
    // of 1024 is passed on as 256.
    return innerRelatorPtrE->sim(arr1, wordsOf(arr1), arr2, wordsOf(arr2));
  }
  // No array is needed on this path, so cues of other classes work too, such as two float cues.
  return cue1A.sim(cue2A);
}

uint32 evc_ExtRelator::imageStamp(const evc_Cue& cueA) const {
  // Returning before arrayOf means a cue of any class gets stamp 0 here. Once an inner relator is
  // installed, the same cue must be an evc_ExtCue with an array.
  if (innerRelatorPtrE == nullptr) return 0;
  const uint32* arr = arrayOf(cueA, "uint32 evc_ExtRelator::imageStamp( const evc_Cue& cueA ) const");
  // Passed on in the array form, which counts the external relators passed.
  return innerRelatorPtrE->imageStamp(arr, wordsOf(arr));
}

uint32 evc_ExtRelator::imageStamp(const uint32* arrA, int32 arrSizeA) const {
  // The count is shared with query3 and isConsistent on this thread, so a loop that mixes these
  // calls is stopped as well. With 64 already active, the next one throws.
  PassingOn passing("uint32 evc_ExtRelator::imageStamp( const uint32* arrA, int32 arrSizeA ) const");
  return innerRelatorPtrE != nullptr ? innerRelatorPtrE->imageStamp(arrA, arrSizeA) : 0;
}

bool evc_ExtRelator::isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const {
  PassingOn passing("bool evc_ExtRelator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const");
  // Here a missing inner relator is an error, unlike in query3 and imageStamp: a returned bool
  // would read as the result of a check that did not take place.
  if (innerRelatorPtrE == nullptr) {
    throw ert_Error("%s\n:deep consistency check not supported",
                    "bool evc_ExtRelator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const;\t");
  }
  return innerRelatorPtrE->isConsistent(templatePtrA, reportPtrA);
}
