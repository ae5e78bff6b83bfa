#include "Kernel/common/src/GaborCue/aphhomcuearr.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/emptyjets_internal.h"

namespace {

const int32 kAPhHomCueArrVersion = 100;

}  // namespace

egc_APhHomCueArr::egc_APhHomCueArr(const egc_APhHomCueArr& arrA) : ert_RefCounted(), evc_CueCollection() {
  operator=(arrA);
}

egc_APhHomCueArr::egc_APhHomCueArr(const ebs_Object& objectA) : ert_RefCounted(), evc_CueCollection() {
  operator=(objectA);
}

ebs_Object& egc_APhHomCueArr::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_APhHomCueArr);
  return operator=(static_cast<const egc_APhHomCueArr&>(objectA));
}

evc_CueCollection& egc_APhHomCueArr::operator=(const evc_CueCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

egc_APhHomCueArr& egc_APhHomCueArr::operator=(const egc_APhHomCueArr& arrA) {
  if (&arrA == this) return *this;
  size(arrA.countE, arrA.gaborParam());
  int32 n = std::min(storeE.size(), arrA.storeE.size());
  // arrA may be a view attached inside this array's own store (jets further
  // in, or jets of more kernels): the ranges then overlap, which memcpy
  // corrupted.
  if (n > 0) std::memmove(static_cast<void*>(storeE.data), arrA.storeE.data, sizeof(ebs_AbsPhase) * n);
  return *this;
}

egc_APhHomCueArr& egc_APhHomCueArr::operator=(const egc_APhCompactCueArr& arrA) {
  size(arrA.size(), arrA.gaborParam());
  int64 n = static_cast<int64>(arrA.size()) * arrA.blockSizeE;
  if (n > storeE.size() || 2 * n > arrA.valueArrE.size()) {
    throw ert_Error("egc_APhHomCueArr& egc_APhHomCueArr::operator=( const egc_APhCompactCueArr& arrA ):\n%i values "
                    "do not hold %i jets of %i kernels",
                    arrA.valueArrE.size(), arrA.size(), arrA.blockSizeE);
  }
  for (int64 i = 0; i < n; ++i) {
    storeE[static_cast<int32>(i)] =
        ebs_AbsPhase(static_cast<float>(arrA.valueArrE[static_cast<int32>(2 * i)]) * (1.0f / 16384.0f),
                     ebs_Phase(static_cast<uint16>(arrA.valueArrE[static_cast<int32>(2 * i + 1)])));
  }
  return *this;
}

const ebs_ClassId& egc_APhHomCueArr::classId() const { return egc_classIdOf(egc_CID_APhHomCueArr); }

void egc_APhHomCueArr::size(int32 sizeA, const egc_GaborParam& gaborParamA) {
  static const char kSig[] = "void egc_APhHomCueArr::size( int32 sizeA, const egc_GaborParam& gaborParamA )";
  int64 entries = static_cast<int64>(sizeA) * gaborParamA.size();
  if (sizeA < 0 || entries > INT32_MAX) throw ert_RangeError("%s: %i jets cannot be held", kSig, sizeA);
  viewE.gaborParamE = gaborParamA;
  countE = sizeA;
  kernelCountE = gaborParamA.size();
  storeE.size(static_cast<int32>(entries));
  viewE.view(storeE.data, kernelCountE);
}

void egc_APhHomCueArr::checkIndex(int32 indexA, const char* sigA) const {
  if (indexA < 0 || indexA >= countE) {
    throw ert_RangeError("%s: indexA = %i is out of range [ 0, %i ]", sigA, indexA, countE - 1);
  }
}

const evc_Cue& egc_APhHomCueArr::cue(int32 indexA) const {
  checkIndex(indexA, "const evc_Cue& egc_APhHomCueArr::cue( int32 indexA ) const");
  viewE.view(storeE.data + static_cast<int64>(indexA) * kernelCountE, kernelCountE);
  return viewE;
}

void egc_APhHomCueArr::cue(int32 indexA, const egc_APhCue& cueA) {
  static const char kSig[] = "void egc_APhHomCueArr::cue( int32 indexA, const egc_APhCue& cueA )";
  checkIndex(indexA, kSig);
  if (cueA.size() < kernelCountE) {
    throw ert_Error("%s: cueA has %i entries, the array's jets %i", kSig, cueA.size(), kernelCountE);
  }
  // cueA may be a view into this store that overlaps jet indexA.
  if (kernelCountE > 0) {
    std::memmove(static_cast<void*>(jet(indexA)), cueA.entriesE, sizeof(ebs_AbsPhase) * kernelCountE);
  }
}

void egc_APhHomCueArr::attach(int32 sizeA, ebs_AbsPhase* dataA) {
  // A jet count whose entries pass int32 (or a negative one) overflowed the
  // store's size: refused as size refuses it, the array unchanged.
  int64 entries = static_cast<int64>(sizeA) * kernelCountE;
  if (sizeA < 0 || entries > INT32_MAX) {
    throw ert_RangeError("void egc_APhHomCueArr::attach( int32 sizeA, ebs_AbsPhase* dataA ): %i jets cannot be held",
                         sizeA);
  }
  // Jets that lie in the array's own store went with it, freed below, and
  // every later read or write of the array touched freed memory. From the
  // store's first entry, as many jets as it holds keep it as the array's
  // own; jets further in, or more than it holds, are refused, the array
  // unchanged.
  const std::less<const ebs_AbsPhase*> before;
  const bool own = storeE.ownData && storeE.data != nullptr && !before(dataA, storeE.data) &&
                   before(dataA, storeE.data + storeE.allocatedSize);
  if (own && (dataA != storeE.data || entries > storeE.allocatedSize)) {
    throw ert_RangeError(
        "void egc_APhHomCueArr::attach( int32 sizeA, ebs_AbsPhase* dataA ): %i jets at dataA do not lie in the store "
        "from its first entry",
        sizeA);
  }
  if (!own) {
    storeE.free();
    storeE.data = dataA;
    storeE.allocatedSize = 0;
    storeE.ownData = false;
  }
  storeE.sizeE = static_cast<int32>(entries);
  countE = sizeA;
}

void egc_APhHomCueArr::gaborParam(const egc_GaborParam& gaborParamA) {
  viewE.gaborParamE = gaborParamA;
  // The view never reaches beyond one jet of the store.
  viewE.view(viewE.entriesE, std::min(gaborParamA.size(), kernelCountE));
}

void egc_APhHomCueArr::free() {
  storeE.free();
  countE = 0;
  kernelCountE = 0;
}

// A jet this array handed out is its view, which fetching every jet of the
// comparison moves: given one, each jet was compared with itself. Such a
// jet is compared as a copy.
float egc_APhHomCueArr::sim(const evc_Cue& cueA) const {
  if (&cueA == &viewE) return sim(egc_APhCue(viewE));
  const evc_Cue* partner = egc_internal::alikePartner(*this, kernelCountE, cueA);
  if (partner != nullptr && cue(0).sim(*partner) == 0.0f) return 0.0f;
  return evc_CueCollection::sim(cueA);
}

float egc_APhHomCueArr::disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const {
  if (&cueA == &viewE) return disp(egc_APhCue(viewE), vecA);
  const evc_Cue* partner = egc_internal::alikePartner(*this, kernelCountE, cueA);
  if (partner != nullptr && cue(0).disp(*partner, vecA) == 0.0f && vecA.x == 0.0f && vecA.y == 0.0f) {
    vecA = ets_Float2DVec(0.0f, 0.0f);
    return 0.0f;
  }
  return evc_CueCollection::disp(cueA, vecA);
}

ebs_ObjectPtr egc_APhHomCueArr::trafo(int32 precisionA) const {
  return egc_createTrafo(egc_classIdOf(egc_CID_APhCue), gaborParam(), precisionA);
}

esm_OutStream& egc_APhHomCueArr::write(esm_OutStream& outA) const {
  // Parameters set by gaborParam( const egc_GaborParam& ) with another number
  // of kernels than the jets hold were written with the jets, and the form
  // was refused when read back: it is refused here, before anything is
  // written.
  if (static_cast<int64>(countE) * gaborParam().size() != storeE.size()) {
    throw ert_Error("esm_OutStream& egc_APhHomCueArr::write( esm_OutStream& outA ) const:\n%i entries held for %i "
                    "jets of %i kernels",
                    storeE.size(), countE, gaborParam().size());
  }
  ebs_Object::write(outA);
  // The record names this class part: a bunch writes its own after it.
  ebs_writeVersion(outA, egc_classIdOf(egc_CID_APhHomCueArr), kAPhHomCueArrVersion, false);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParam().write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "number of cues = ");
  outA.write(countE);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "cue data:");
  egc_internal::endLine(outA);
  storeE.write(outA);
  return outA;
}

esm_InStream& egc_APhHomCueArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, egc_classIdOf(egc_CID_APhHomCueArr), kAPhHomCueArrVersion, false);
  egc_GaborParam param;
  egc_internal::expectKey(inA, "gabor param =");
  param.read(inA);
  egc_internal::expectKey(inA, "number of cues = ");
  int32 count = 0;
  inA.read(count);
  egc_internal::expectKey(inA, "cue data:");
  // The store is read aside: its entry count must be count * kernels.
  ebs_AbsPhaseArr store;
  store.read(inA);
  if (count < 0 || static_cast<int64>(count) * param.size() != store.size()) {
    throw ert_Error("esm_InStream& egc_APhHomCueArr::read( esm_InStream& inA ):\n%i entries stored for %i jets of %i "
                    "kernels",
                    store.size(), count, param.size());
  }
  size(count, param);
  if (store.size() > 0) std::memcpy(static_cast<void*>(storeE.data), store.data, sizeof(ebs_AbsPhase) * store.size());
  return inA;
}
