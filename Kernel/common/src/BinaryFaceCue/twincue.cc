#include "Kernel/common/src/BinaryFaceCue/twincue.h"

#include <initializer_list>
#include <utility>

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kTwinCueVersion = 100;
const char kSizeSig[] = "int32 vfh_TwinCue::exportArrSize() const";
const char kExportSig[] = "int32 vfh_TwinCue::exportArr( uint32* arrA, int32 arrSizeA ) const";
const char kSimSig[] = "float vfh_TwinCue::sim( const evc_Cue& cueA ) const";
const char kReadSig[] = "esm_InStream& vfh_TwinCue::read( esm_InStream& inA )";

// Word 0 holds the size in bytes: more words than fit it are refused.
const int64 kMaxWords = 0x3fffffff;

}  // namespace

VFH_COMMON_MEMBERS(vfh_TwinCue, evc_Cue, vfh_CID_TwinCue)

vfh_TwinCue::~vfh_TwinCue() {
  cue2RefE.release();
  cue1RefE.release();
}

vfh_TwinCue& vfh_TwinCue::operator=(const vfh_TwinCue& cueA) {
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerCue1Ref = cue1RefE.ptr();
  if (&cueA == this) return *this;
  cue1RefE = cueA.cue1RefE;
  cue2RefE = cueA.cue2RefE;
  return *this;
}

const evc_Cue* vfh_TwinCue::half(const ebs_ObjectRef& refA, const char* signatureA) {
  const ebs_Object* held = refA.get();
  if (held == nullptr) return nullptr;
  const evc_Cue* cue = dynamic_cast<const evc_Cue*>(held);
  if (cue == nullptr || !held->isA(evc_classIdOf(evc_CID_Cue))) {
    throw ert_Error("%s:\nhalf holds '%s', no evc_Cue", signatureA, held->classId().name);
  }
  return cue;
}

esm_OutStream& vfh_TwinCue::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfh_internal::writeHead(*this, outA, kTwinCueVersion);
  vfh_internal::writeField(outA, "cue 1 ref = ", [&] { cue1RefE.write(outA); });
  vfh_internal::writeField(outA, "cue 2 ref = ", [&] { cue2RefE.write(outA); });
  return outA;
}

esm_InStream& vfh_TwinCue::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfh_internal::readHead(*this, inA, kTwinCueVersion);
  // Each half is set as soon as it is read (a stream that breaks at the
  // second keeps the new first half); a half that is no cue is refused
  // before it is set.
  for (auto [key, target] : {std::pair{"cue 1 ref =", &cue1RefE}, std::pair{"cue 2 ref =", &cue2RefE}}) {
    ebs_ObjectRef cue;
    vfh_internal::expectKey(inA, key);
    cue.read(inA);
    half(cue, kReadSig);
    *target = cue.ptr();
  }
  return inA;
}

namespace {

int64 halfWords(const evc_Cue* cueA) { return cueA == nullptr ? 1 : cueA->exportArrSize(); }

}  // namespace

int32 vfh_TwinCue::exportArrSize() const {
  const int64 n = 3 + halfWords(half(cue1RefE, kSizeSig)) + halfWords(half(cue2RefE, kSizeSig));
  if (n > kMaxWords) throw ert_Error("%s:\nexport of %lld words is too large", kSizeSig, static_cast<long long>(n));
  return static_cast<int32>(n);
}

int32 vfh_TwinCue::exportArr(uint32* arrA, int32 arrSizeA) const {
  const int32 n = exportArrSize();
  if (n > arrSizeA) throw ert_Error("%s:\narrSizeA < exportArrSize()", kExportSig);
  arrA[0] = static_cast<uint32>(n) * 4u;
  arrA[1] = vfh_CID_TwinCue;
  uint32 sum = arrA[0] + arrA[1];
  int32 next = 2;
  const evc_Cue* const halves[2] = {half(cue1RefE, kExportSig), half(cue2RefE, kExportSig)};
  for (int32 h = 0; h < 2; ++h) {
    const evc_Cue* cue = halves[h];
    if (cue == nullptr) {
      arrA[next++] = 0;
      continue;
    }
    // Each half gets every word from its start to the end of the array. Its
    // count is taken as it comes, so one that came back negative, or larger
    // than it wrote (a first half that reports a word more, before an
    // absent second one), would put the words still to come (an absent
    // half's 0 word, the checksum) before the array or past its end: refused.
    const int32 room = arrSizeA - next;
    const int32 written = cue->exportArr(arrA + next, room);
    const int32 toCome = 1 + (h == 0 && halves[1] == nullptr ? 1 : 0);
    if (written < 0 || written > room - toCome) {
      throw ert_Error("%s:\nhalf '%s' wrote %i words into %i, leaving no room for the %i after it", kExportSig,
                      cue->classId().name, written, room, toCome);
    }
    next += written;
    sum -= 1u;
  }
  arrA[next] = ~sum;
  return n;
}

float vfh_TwinCue::sim(const evc_Cue& cueA) const {
  if (!cueA.isA(classId())) {
    throw ert_Error("%s:\ncueA (%s) must be %s", kSimSig, cueA.classId().name, classId().name);
  }
  const vfh_TwinCue& other = static_cast<const vfh_TwinCue&>(cueA);
  const evc_Cue* first = half(cue1RefE, kSimSig);
  const evc_Cue* otherFirst = half(other.cue1RefE, kSimSig);
  if (first == nullptr || otherFirst == nullptr) throw ert_Error("%s:\ncue1 of either vfh_TwinCue is empty", kSimSig);
  const evc_Cue* second = half(cue2RefE, kSimSig);
  if (second == nullptr) return first->sim(*otherFirst);
  const evc_Cue* otherSecond = half(other.cue2RefE, kSimSig);
  if (otherSecond == nullptr) throw ert_Error("%s:\ncue2 of cueA is empty", kSimSig);
  const float s1 = first->sim(*otherFirst);
  const float s2 = second->sim(*otherSecond);
  return (s1 + s2) * 0.5f;
}
