#include "Kernel/common/src/BinaryFaceCue/twinrelator.h"

#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/BinaryFaceCue/twinhalves_internal.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"

namespace {

const int32 kTwinRelatorVersion = 100;
const char kSimSig[] = "float vfh_TwinRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
const char kPackedSig[] =
    "float vfh_TwinRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) const";
const char kReadSig[] = "esm_InStream& vfh_TwinRelator::read( esm_InStream& inA )";

// Where the second half's export starts: behind the first half's, whose
// first word is its size in bytes.
int64 secondHalfAt(const uint32* arrA) { return 2 + static_cast<int64>(arrA[2] & ~3u) / 4; }

}  // namespace

VFH_COMMON_MEMBERS(vfh_TwinRelator, evc_Relator, vfh_CID_TwinRelator)

vfh_TwinRelator::~vfh_TwinRelator() {
  rel2RefE.release();
  rel1RefE.release();
}

vfh_TwinRelator& vfh_TwinRelator::operator=(const vfh_TwinRelator& relatorA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRel1Ref = rel1RefE.ptr();
  const ebs_ObjectPtr formerRel2Ref = rel2RefE.ptr();
  if (&relatorA == this) return *this;
  rel1RefE = relatorA.rel1RefE;
  rel2RefE = relatorA.rel2RefE;
  vfh_StagedDecision::operator=(relatorA);
  return *this;
}

esm_OutStream& vfh_TwinRelator::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfh_internal::writeHead(*this, outA, kTwinRelatorVersion);
  vfh_internal::writeField(outA, "rel 1 ref =  ", [&] { rel1RefE.write(outA); });
  vfh_internal::writeField(outA, "rel 2 ref =  ", [&] { rel2RefE.write(outA); });
  writeStages(outA, 13, 8);
  return outA;
}

esm_InStream& vfh_TwinRelator::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfh_internal::readHead(*this, inA, kTwinRelatorVersion);
  ebs_ObjectRef rel1;
  ebs_ObjectRef rel2;
  vfh_StagedDecision stages;
  vfh_internal::expectKey(inA, "rel 1 ref =");
  rel1.read(inA);
  vfh_internal::expectKey(inA, "rel 2 ref =");
  rel2.read(inA);
  stages.readStages(inA);
  vfh_internal::relatorOf(rel1, "rel1RefE", kReadSig);
  vfh_internal::relatorOf(rel2, "rel2RefE", kReadSig);
  rel1RefE = rel1.ptr();
  rel2RefE = rel2.ptr();
  vfh_StagedDecision::operator=(stages);
  return inA;
}

float vfh_TwinRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  const vfh_TwinCue& twin1 = vfh_internal::twinOf(cue1A, "cue1A", kSimSig);
  const vfh_TwinCue& twin2 = vfh_internal::twinOf(cue2A, "cue2A", kSimSig);
  const evc_Cue* first1 = vfh_TwinCue::half(twin1.cue1RefE, kSimSig);
  const evc_Cue* first2 = vfh_TwinCue::half(twin2.cue1RefE, kSimSig);
  if (first1 == nullptr || first2 == nullptr) throw ert_Error("%s:\ncue1 of either vfh_TwinCue is empty", kSimSig);
  const float s1 = vfh_internal::halvesSim(vfh_internal::relatorOf(rel1RefE, "rel1RefE", kSimSig), *first1, *first2);
  if (!middle(s1)) return outer(s1);
  const evc_Cue* second1 = vfh_TwinCue::half(twin1.cue2RefE, kSimSig);
  const evc_Cue* second2 = vfh_TwinCue::half(twin2.cue2RefE, kSimSig);
  if (second1 == nullptr || second2 == nullptr) return inner(s1, false, 0.0f);
  const float s2 =
      vfh_internal::halvesSim(vfh_internal::relatorOf(rel2RefE, "rel2RefE", kSimSig), *second1, *second2);
  return inner(s1, true, s2);
}

float vfh_TwinRelator::sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const {
  if (arr2SizeA <= 1 || arr1SizeA <= 1) throw ert_Error("%s:\ninconsistent cue data", kPackedSig);
  if (arr1A[1] != vfh_CID_TwinCue) throw ert_Error("%s:\ncues have incorrect class id", kPackedSig);
  if (arr2A[1] != arr1A[1]) throw ert_Error("%s:\ncues have different class ids", kPackedSig);
  // Word 2 must exist before it is read.
  if (arr1SizeA <= 2 || arr2SizeA <= 2) throw ert_Error("%s:\ninconsistent cue data", kPackedSig);
  if (arr1A[2] == 0 || arr2A[2] == 0) throw ert_Error("%s:\ncue1 of either twin cue is empty", kPackedSig);
  const evc_Relator* rel1 = vfh_internal::relatorOf(rel1RefE, "rel1RefE", kPackedSig);
  if (rel1 == nullptr) throw ert_Error("%s:\nno relator 1 assigned", kPackedSig);
  const evc_Relator* rel2 = vfh_internal::relatorOf(rel2RefE, "rel2RefE", kPackedSig);
  if (rel2 == nullptr) throw ert_Error("%s:\nno relator 2 assigned", kPackedSig);
  const float s1 = rel1->sim(arr1A + 2, arr1SizeA - 2, arr2A + 2, arr2SizeA - 2);
  if (!middle(s1)) return outer(s1);
  // The second half lies behind the first, inside each array.
  const int64 k1 = secondHalfAt(arr1A);
  const int64 k2 = secondHalfAt(arr2A);
  if (k1 >= arr1SizeA || k2 >= arr2SizeA) throw ert_Error("%s:\ninconsistent cue data", kPackedSig);
  if (arr1A[k1] == 0 || arr2A[k2] == 0) return inner(s1, false, 0.0f);
  const float s2 = rel2->sim(arr1A + k1, arr1SizeA - static_cast<int32>(k1), arr2A + k2,
                             arr2SizeA - static_cast<int32>(k2));
  return inner(s1, true, s2);
}
