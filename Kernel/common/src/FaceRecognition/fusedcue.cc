#include "Kernel/common/src/FaceRecognition/fusedcue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FaceRecognition/simnorm.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/VisualCue/packed.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kFusedCueVersion = 100;
const int32 kFusedRelatorVersion = 103;
const int32 kHeaderWords = 5;
const char* const kExportSig = "int32 vfr_FusedCue::exportArr( uint32* arrA, int32 arrSizeA ) const";
const char* const kCueSimSig = "float vfr_FusedCue::sim( const evc_Cue& cueA ) const";
const char* const kSimSig = "float vfr_FusedRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
const char* const kVecSig =
    "float vfr_FusedRelator::vec( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA ) const";
const char* const kArrSig =
    "virtual float vfr_FusedRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 "
    "arr2SizeA ) const";

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

const vfr_FusedCue* fusedOf(const evc_Cue& cueA) {
  if (!cueA.isA(vfr_classIdOf(vfr_CID_FusedCue))) return nullptr;
  return dynamic_cast<const vfr_FusedCue*>(&cueA);
}

// The weighted mean of the non-negative similarities (NaN left out too).
// Finite weights and similarities whose float sums pass the float range
// (weights of 3e38 each) gave 0 or no number for the mean; those sums are
// formed again in double, every other input keeps its float result.
class WeightedMean {
 public:
  void add(float simA, float weightA) {
    if (!(simA >= 0.0f)) return;
    weights_ += weightA;
    sum_ += simA * weightA;
    finite_ = finite_ && std::isfinite(simA) && std::isfinite(weightA);
    wideWeights_ += weightA;
    wideSum_ += static_cast<double>(simA) * weightA;
  }
  float result() const {
    if (finite_ && !(std::isfinite(weights_) && std::isfinite(sum_))) {
      return wideWeights_ > 0.0 ? static_cast<float>(wideSum_ / wideWeights_) : 0.0f;
    }
    return weights_ > 0.0f ? sum_ / weights_ : 0.0f;
  }

 private:
  float weights_ = 0.0f;
  float sum_ = 0.0f;
  bool finite_ = true;
  double wideWeights_ = 0.0;
  double wideSum_ = 0.0;
};

// Member sizes in words of a packed fused cue, each checked to lie inside
// the array's declared size. A compact or reduced jet array keeps its
// length in words, not bytes, in its word 0: stepped by a quarter of it,
// every fused template holding one, as the fused cue packs it, was refused
// as corrupt.
std::vector<int32> memberSizes(const uint32* arrA, uint32 countA, uint32 wordsA) {
  std::vector<int32> sizes;
  uint64 at = kHeaderWords;
  for (uint32 i = 0; i < countA; ++i) {
    if (at >= wordsA) throw ert_Error("%s:\nCorrupt cue data", kArrSig);
    const uint64 words = at + 1 < wordsA ? evc_memberWords(arrA + at) : arrA[at] / 4;
    if (words == 0 || at + words > wordsA) throw ert_Error("%s:\nCorrupt cue data", kArrSig);
    sizes.push_back(static_cast<int32>(words));
    at += words;
  }
  return sizes;
}

}  // namespace

// ---- vfr_FusedCue

vfr_FusedCue::vfr_FusedCue(const vfr_FusedCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

vfr_FusedCue::vfr_FusedCue(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_FusedCue::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_FusedCue>(objectA, vfr_CID_FusedCue));
}

evc_Cue& vfr_FusedCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

vfr_FusedCue& vfr_FusedCue::operator=(const vfr_FusedCue& cueA) {
  if (this != &cueA) cueArrE = cueA.cueArrE;
  return *this;
}

const ebs_ClassId& vfr_FusedCue::classId() const { return vfr_classIdOf(vfr_CID_FusedCue); }

esm_OutStream& vfr_FusedCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kFusedCueVersion, true);
  if (isText(outA)) outA.write("cue arr = ");
  outA.writeNested(cueArrE);
  if (isText(outA)) outA.newLine();
  return outA;
}

esm_InStream& vfr_FusedCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kFusedCueVersion, true);
  if (isText(inA)) inA.expect("cue arr =");
  ebs_ObjectArr cues;
  {
    esm_InStream::Nesting nesting(inA);
    cues.read(inA);
  }
  // Members of any class are taken: packing and comparing refuse one that
  // is no cue before they would downcast it.
  cueArrE = cues;
  return inA;
}

const evc_Cue& vfr_FusedCue::member(int32 indexA, const char* sigA) const {
  ebs_ObjectPtr element = cueArrE.objectPtr(indexA);
  const evc_Cue* cue = element.isNull() || !element->isA(evc_classIdOf(evc_CID_Cue))
                           ? nullptr
                           : dynamic_cast<const evc_Cue*>(element.get());
  if (cue == nullptr) {
    throw ert_Error("%s:\nmember %i of class '%s' is not a cue", sigA, indexA,
                    element.isNull() ? "NULL" : element->classId().name);
  }
  return *cue;
}

int32 vfr_FusedCue::exportArrSize() const {
  int64 words = kHeaderWords;
  for (int32 i = 0; i < cueArrE.size(); ++i) words += member(i, "int32 vfr_FusedCue::exportArrSize() const").exportArrSize();
  if (words > INT32_MAX / 4) throw ert_Error("int32 vfr_FusedCue::exportArrSize() const:\npacked size too large");
  return static_cast<int32>(words);
}

int32 vfr_FusedCue::exportArr(uint32* arrA, int32 arrSizeA) const {
  const int32 need = exportArrSize();
  if (need > arrSizeA) {
    // In 64 bits: four times an array size below -2^29 (the caller's count)
    // overflowed int32.
    throw ert_Error("%s:\ninsufficient external cue-memory allocated\n%lld bytes required\n%lld bytes allocated\n",
                    kExportSig, need * 4LL, arrSizeA * 4LL);
  }
  std::memset(arrA, 0, sizeof(uint32) * static_cast<size_t>(need));
  arrA[0] = static_cast<uint32>(need) * 4u;
  arrA[1] = vfr_CID_FusedCue;
  arrA[2] = 0;
  arrA[3] = static_cast<uint32>(cueArrE.size());
  int32 at = kHeaderWords;
  for (int32 i = 0; i < cueArrE.size(); ++i) {
    const evc_Cue& cue = member(i, kExportSig);
    cue.exportArr(arrA + at, arrSizeA - at);
    at += cue.exportArrSize();
  }
  uint32 sum = 0;
  for (int32 i = 0; i < need; ++i) sum += arrA[i];
  arrA[4] = ~sum;
  return need;
}

float vfr_FusedCue::sim(const evc_Cue& cueA) const {
  const vfr_FusedCue* other = fusedOf(cueA);
  if (other == nullptr) throw ert_Error("%s:\n cueA (%s) is not %s", kCueSimSig, cueA.classId().name, "vfr_FusedCue");
  const int32 n = std::min(cueArrE.size(), other->cueArrE.size());
  if (n == 0) return 0.0f;
  // Finite member similarities whose float sum passes the float range gave
  // an infinite mean; that sum is formed again in double.
  float sum = 0.0f;
  double wide = 0.0;
  bool finite = true;
  for (int32 i = 0; i < n; ++i) {
    const float s = member(i, kCueSimSig).sim(other->member(i, kCueSimSig));
    sum += s;
    wide += s;
    finite = finite && std::isfinite(s);
  }
  if (finite && !std::isfinite(sum)) return static_cast<float>(wide / n);
  return sum / static_cast<float>(n);
}

// ---- vfr_FusedRelator

vfr_FusedRelator::vfr_FusedRelator(const vfr_FusedRelator& relatorA) : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

vfr_FusedRelator::vfr_FusedRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_FusedRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_FusedRelator>(objectA, vfr_CID_FusedRelator));
}

evc_Relator& vfr_FusedRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

vfr_FusedRelator& vfr_FusedRelator::operator=(const vfr_FusedRelator& relatorA) {
  if (this == &relatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectArr formerRelatorArr(relatorArrE, 1);
  const ebs_ObjectPtr formerSclMap = sclMapE.ptr();
  relatorArrE = relatorA.relatorArrE;
  weightArrE = relatorA.weightArrE;
  sclMapE = relatorA.sclMapE;
  return *this;
}

const ebs_ClassId& vfr_FusedRelator::classId() const { return vfr_classIdOf(vfr_CID_FusedRelator); }

esm_OutStream& vfr_FusedRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kFusedRelatorVersion, true);
  const bool text = isText(outA);
  if (text) outA.write("relator arr = ");
  outA.writeNested(relatorArrE);
  if (text) outA.newLine();
  if (text) outA.write("weight arr = ");
  weightArrE.write(outA);
  if (text) outA.newLine();
  vfr_internal::writeRef(outA, "scl map = ", sclMapE);
  return outA;
}

esm_InStream& vfr_FusedRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kFusedRelatorVersion, true);
  const bool text = isText(inA);
  ebs_ObjectArr relators;
  ebs_FloatArr weights;
  ebs_ObjectRef map = sclMapE;
  if (text) inA.expect("relator arr =");
  {
    esm_InStream::Nesting nesting(inA);
    relators.read(inA);
  }
  if (text) inA.expect("weight arr =");
  weights.read(inA);
  if (version > 100) vfr_internal::readRef(inA, "scl map =", map);
  if (version == 102) {
    float f;
    int32 k;
    vfr_SimNorm norm;
    const char* floats[3] = {"sim thr =", "max sim thr =", "fuse thr ="};
    const char* ints[3] = {"create clusters pairs cap =", "assign clusters pairs cap =", "compare clusters pairs cap ="};
    const char* norms[2] = {"compare clusters norm =", "compare to cluster norm ="};
    for (const char* key : floats) {
      if (text) inA.expect(key);
      inA.read(f);
    }
    for (const char* key : ints) {
      if (text) inA.expect(key);
      inA.read(k);
    }
    for (const char* key : norms) {
      if (text) inA.expect(key);
      inA >> norm;
    }
  }
  // Relators and a map of any class are taken: comparing refuses one of
  // another family before it would downcast it.
  relatorArrE = relators;
  weightArrE = weights;
  sclMapE = map.ptr();
  return inA;
}

const evc_Relator& vfr_FusedRelator::relator(int32 indexA, const char* sigA) const {
  ebs_ObjectPtr element = relatorArrE.objectPtr(indexA);
  const evc_Relator* relator = element.isNull() || !element->isA(evc_classIdOf(evc_CID_Relator))
                                   ? nullptr
                                   : dynamic_cast<const evc_Relator*>(element.get());
  if (relator == nullptr) {
    throw ert_Error("%s:\nrelator %i of class '%s' is not a relator", sigA, indexA,
                    element.isNull() ? "NULL" : element->classId().name);
  }
  return *relator;
}

float vfr_FusedRelator::mapped(const ets_FloatVec& vecA, const char* sigA) const {
  const ets_ScalarMap* map = dynamic_cast<const ets_ScalarMap*>(sclMapE.get());
  if (map == nullptr) throw ert_Error("%s:\nscl map of class '%s' is not a ets_ScalarMap", sigA, sclMapE.get()->classId().name);
  return map->map(vecA);
}

void vfr_FusedRelator::vec(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA) const {
  const vfr_FusedCue* a = fusedOf(cue1A);
  const vfr_FusedCue* b = fusedOf(cue2A);
  if (a == nullptr || b == nullptr) {
    throw ert_Error("%s:\nCannot compare %s with %s", kVecSig, cue1A.classId().name, cue2A.classId().name);
  }
  const int32 n = std::min({relatorArrE.size(), weightArrE.size(), b->cueArrE.size(), a->cueArrE.size()});
  vecA.size(std::max(n, 0));
  for (int32 i = 0; i < n; ++i) {
    vecA[i] = relator(i, kVecSig).sim(a->member(i, kVecSig), b->member(i, kVecSig)) * weightArrE[i];
  }
}

float vfr_FusedRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  if (!sclMapE.isNull()) {
    vec(cue1A, cue2A, simVecE);
    return mapped(simVecE, kSimSig);
  }
  const vfr_FusedCue* a = fusedOf(cue1A);
  const vfr_FusedCue* b = fusedOf(cue2A);
  if (a == nullptr || b == nullptr) {
    throw ert_Error("%s:\nCannot compare %s with %s", kSimSig, cue1A.classId().name, cue2A.classId().name);
  }
  const int32 n = std::min({relatorArrE.size(), weightArrE.size(), b->cueArrE.size(), a->cueArrE.size()});
  WeightedMean mean;
  for (int32 i = 0; i < n; ++i) {
    mean.add(relator(i, kSimSig).sim(a->member(i, kSimSig), b->member(i, kSimSig)), weightArrE[i]);
  }
  return mean.result();
}

float vfr_FusedRelator::sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const {
  // Everything is checked before a member is read: a packed template is
  // outside input.
  if (arr1SizeA <= 1 && arr2SizeA <= 1) throw ert_Error("%s:\nIncorrect cue formet", kArrSig);
  // An array too short for its header is as corrupt as one whose declared
  // size exceeds what was given.
  if (arr1SizeA < kHeaderWords || arr2SizeA < kHeaderWords) throw ert_Error("%s:\nCorrupt cue data", kArrSig);
  if (arr1A[0] / 4 > static_cast<uint32>(arr1SizeA) || arr2A[0] / 4 > static_cast<uint32>(arr2SizeA) ||
      arr1A[0] / 4 < static_cast<uint32>(kHeaderWords) || arr2A[0] / 4 < static_cast<uint32>(kHeaderWords)) {
    throw ert_Error("%s:\nCorrupt cue data", kArrSig);
  }
  if (arr1A[1] != vfr_CID_FusedCue || arr2A[1] != arr1A[1]) {
    throw ert_Error("%s:\nCue relates to different object", kArrSig);
  }
  if (arr1A[3] != arr2A[3]) throw ert_Error("%s:\nNumber of fused cues differ", kArrSig);
  const uint32 count = arr1A[3];
  if (count != static_cast<uint32>(weightArrE.size())) throw ert_Error("%s:\nImproper amount of weights", kArrSig);
  if (count > static_cast<uint32>(relatorArrE.size())) throw ert_Error("%s:\nImproper amount of relators", kArrSig);
  const std::vector<int32> sizes1 = memberSizes(arr1A, count, arr1A[0] / 4);
  const std::vector<int32> sizes2 = memberSizes(arr2A, count, arr2A[0] / 4);
  for (uint32 i = 0; i < count; ++i) relator(static_cast<int32>(i), kArrSig);

  const bool viaMap = !sclMapE.isNull();
  if (viaMap) simVecE.size(static_cast<int32>(count));
  WeightedMean mean;
  int64 at1 = kHeaderWords, at2 = kHeaderWords;
  for (uint32 i = 0; i < count; ++i) {
    const int32 k = static_cast<int32>(i);
    const float s = relator(k, kArrSig).sim(arr1A + at1, sizes1[i], arr2A + at2, sizes2[i]);
    if (viaMap) {
      simVecE[k] = s * weightArrE[k];
    } else {
      mean.add(s, weightArrE[k]);
    }
    at1 += sizes1[i];
    at2 += sizes2[i];
  }
  return viaMap ? mapped(simVecE, kArrSig) : mean.result();
}
