/*
 * Keeps a run of jet entries and a member count for each slot, under one shared set of Gabor
 * parameters. The methods here hold to one rule: a slot's entry count equals its member count
 * times the number of kernels. Sizing sets the parameters and the slots, after which bunches are
 * copied in by index and looked at through one shared view. Reading builds a separate array,
 * checks that rule against the stream and only then assigns the result.
 */
#include "Kernel/common/src/GaborCue/aphbunchcuearr.h"

#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

namespace {

const int32 kBunchArrVersion = 100;

}  // namespace

egc_APhBunchCueArr::egc_APhBunchCueArr(const egc_APhBunchCueArr& arrA) : ert_RefCounted(), evc_CueCollection() {
  operator=(arrA);
}

egc_APhBunchCueArr::egc_APhBunchCueArr(const ebs_Object& objectA) : ert_RefCounted(), evc_CueCollection() {
  operator=(objectA);
}

ebs_Object& egc_APhBunchCueArr::operator=(const ebs_Object& objectA) {
  // The class check has to come first, because the static_cast below tests nothing at run time.
  egc_internal::checkAssignable(objectA, egc_CID_APhBunchCueArr);
  return operator=(static_cast<const egc_APhBunchCueArr&>(objectA));
}

evc_CueCollection& egc_APhBunchCueArr::operator=(const evc_CueCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

egc_APhBunchCueArr& egc_APhBunchCueArr::operator=(const egc_APhBunchCueArr& arrA) {
  if (&arrA == this) return *this;
  // Sizing derives member counts from the jets the slots held before, so the counts are copied
  // only after the loop has replaced those jets.
  size(arrA.size(), arrA.gaborParamE);
  for (int32 i = 0; i < size(); ++i) bunchArrE[i] = arrA.bunchArrE[i];
  bunchSizeArrE = arrA.bunchSizeArrE;
  return *this;
}

const ebs_ClassId& egc_APhBunchCueArr::classId() const { return egc_classIdOf(egc_CID_APhBunchCueArr); }

void egc_APhBunchCueArr::size(int32 sizeA, const egc_GaborParam& gaborParamA) {
  bunchArrE.size(sizeA);
  bunchSizeArrE.size(sizeA);
  gaborParamE = gaborParamA;
  // attach() in the const cue() passes just a count and a data pointer, so the view must get its
  // parameters here.
  viewE.size(0, gaborParamA);
  // Member counts follow the jets a slot holds (0 for a new slot).
  int32 k = gaborParamA.size();
  for (int32 i = 0; i < sizeA; ++i) {
    // With 40 kernels a slot of 80 entries is kept as 2 members; with 30 kernels 80 leaves a
    // remainder of 20 and the slot is emptied. Testing k == 0 first avoids a division by zero.
    if (k == 0 || bunchArrE[i].size() % k != 0) bunchArrE[i].size(0);
    bunchSizeArrE[i] = k == 0 ? 0 : bunchArrE[i].size() / k;
  }
}

void egc_APhBunchCueArr::checkIndex(int32 indexA, const char* sigA) const {
  if (indexA < 0 || indexA >= size()) {
    throw ert_RangeError("%s: indexA = %i is out of range [ 0, %i ]", sigA, indexA, size() - 1);
  }
}

void egc_APhBunchCueArr::cue(int32 indexA, const egc_APhBunchCue& bunchA) {
  static const char kSig[] = "void egc_APhBunchCueArr::cue( int32 indexA, const egc_APhBunchCue& bunchA )";
  checkIndex(indexA, kSig);
  if (bunchA.kernelCount() != gaborParamE.size()) {
    throw ert_Error("%s: the bunch's jets hold %i kernels, the array's %i", kSig, bunchA.kernelCount(),
                    gaborParamE.size());
  }
  // A bunch of 3 members with 40 kernels takes 120 entries. An empty bunch leaves the slot empty
  // and skips memcpy, which needs valid pointers even for a length of 0.
  int32 entries = bunchA.size() * bunchA.kernelCount();
  ebs_AbsPhaseArr& slot = bunchArrE[indexA];
  slot.size(entries);
  if (entries > 0) std::memcpy(static_cast<void*>(slot.data), bunchA.storeE.data, sizeof(ebs_AbsPhase) * entries);
  bunchSizeArrE[indexA] = bunchA.size();
}

const evc_Cue& egc_APhBunchCueArr::cue(int32 indexA) const {
  checkIndex(indexA, "const evc_Cue& egc_APhBunchCueArr::cue( int32 indexA ) const");
  // Re-aiming changes viewE inside a const method, which is why that field is mutable. References
  // from earlier calls refer to the same object and now show this bunch.
  viewE.attach(bunchSizeArrE[indexA], bunchArrE[indexA].data);
  return viewE;
}

ebs_ObjectPtr egc_APhBunchCueArr::trafo(int32 precisionA) const {
  return egc_createTrafo(egc_classIdOf(egc_CID_APhCue), gaborParamE, precisionA);
}

esm_OutStream& egc_APhBunchCueArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kBunchArrVersion, false);
  // The order of the fields is the format: read() expects the same keys in the same sequence.
  egc_internal::writeKey(outA, "gabor param =    ");
  gaborParamE.write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "bunch size arr = ");
  bunchSizeArrE.write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "number of cues = ");
  outA.write(size());
  egc_internal::endLine(outA);
  for (int32 i = 0; i < size(); ++i) {
    bunchArrE[i].write(outA);
    egc_internal::endLine(outA);
  }
  return outA;
}

esm_InStream& egc_APhBunchCueArr::read(esm_InStream& inA) {
  static const char kSig[] = "esm_InStream& egc_APhBunchCueArr::read( esm_InStream& inA )";
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kBunchArrVersion, false);
  egc_APhBunchCueArr stored;
  egc_internal::expectKey(inA, "gabor param =");
  stored.gaborParamE.read(inA);
  ebs_IntArr sizes;
  egc_internal::expectKey(inA, "bunch size arr =");
  sizes.read(inA);
  egc_internal::expectKey(inA, "number of cues =");
  int32 count = 0;
  inA.read(count);
  // Every bunch slot is at least a class tag and a count in the stream.
  inA.checkCount(count, 8, kSig);
  if (sizes.size() != count) throw ert_Error("%s:\n%i member counts for %i bunches", kSig, sizes.size(), count);
  stored.size(count, stored.gaborParamE);
  // Held in 64 bits so that the product with a stored count cannot wrap: 65536 members of 65536
  // kernels would give 0 in 32 bits and match an empty slot.
  int64 k = stored.gaborParamE.size();
  for (int32 i = 0; i < count; ++i) {
    stored.bunchArrE[i].read(inA);
    // Members of no kernels take no entries, so their count would be bounded
    // by nothing (the searches size arrays by it): a family without kernels
    // holds no members.
    if (sizes[i] < 0 || sizes[i] * k != stored.bunchArrE[i].size() || (k == 0 && sizes[i] != 0)) {
      throw ert_Error("%s:\nbunch %i holds %i entries for %i members of %lli kernels", kSig, i,
                      stored.bunchArrE[i].size(), sizes[i], static_cast<long long>(k));
    }
  }
  // size() ran while the slots were still empty and set the counts to 0, so the checked ones are
  // put in now.
  stored.bunchSizeArrE = sizes;
  operator=(stored);
  return inA;
}
