// Helpers every feature-space class shares: the class-checked source of an
// assignment from an ebs_Object, the stored-form steps (shared with the
// operator library), the form of the normalisers with one factor, and the
// family check of an object read into a reference.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_FS_INTERNAL_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_FS_INTERNAL_H_

#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/Operator/mapchains.h"
#include "Kernel/common/src/Operator/op_internal.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

namespace vfs_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, vfs_classIdOf(classIdA), signatureA);
}

// The stored-form steps are the operator library's: class tag and version,
// labelled fields, labels expected in text mode only.
using vop_internal::expectKey;
using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeField;
using vop_internal::writeHead;

// A held object of the family Type, or none; anything else is refused with
// "<signature>:\nclass '<name>' is no <family>" before the holder changes.
template <class Type>
void checkHeld(const ebs_ObjectRef& refA, const char* familyA, const char* signatureA) {
  const ebs_Object* object = refA.get();
  if (object != nullptr && dynamic_cast<const Type*>(object) == nullptr) {
    throw ert_Error("%s:\nclass '%s' is no %s", signatureA, object->classId().name, familyA);
  }
}

// The stored form of the normalisers with one factor: head, then
// "factor = " and the float (read expects "factor =").
inline void writeFactorForm(const ebs_Object& objectA, esm_OutStream& outA, float factorA) {
  writeHead(objectA, outA, 100);
  writeField(outA, "factor = ", [&] { outA.write(factorA); });
}

inline void readFactorForm(ebs_Object& objectA, esm_InStream& inA, float& factorA) {
  readHead(objectA, inA, 100);
  expectKey(inA, "factor =");
  float factor = 0.0f;
  inA.read(factor);
  factorA = factor;
}

// s = (s + tA) x 0.5 for every value: the shift of the normalisers that
// move a reference level onto 0.5.
// A finite value and shift whose float sum leaves the range (3e38 + 1e38)
// gave inf for a result that is finite: that sum is taken in double.
inline void shiftHalf(ert_TmplArr<float>& arrA, float tA) {
  for (int32 i = 0; i < arrA.size(); ++i) {
    const float s = arrA[i];
    const float shifted = (s + tA) * 0.5f;
    const bool overflowed = std::isinf(shifted) && std::isfinite(s) && std::isfinite(tA);
    arrA[i] = overflowed ? static_cast<float>((static_cast<double>(s) + tA) * 0.5) : shifted;
  }
}

// True when every value of arrA is finite.
inline bool finiteValues(const ert_TmplArr<float>& arrA) {
  for (int32 i = 0; i < arrA.size(); ++i) {
    if (!std::isfinite(arrA[i])) return false;
  }
  return true;
}

// vA rounded to float, a magnitude beyond the float range as an infinity
// (the plain cast of such a double is undefined).
inline float narrowed(double vA) {
  if (vA > 3.4028234663852886e38) return INFINITY;
  if (vA < -3.4028234663852886e38) return -INFINITY;
  return static_cast<float>(vA);
}

// The mean of arrA's vectors (all of meanA's size) as the float steps gave
// it in meanA: elements of finite vectors whose float sum overflowed (two of
// 3e38) came out inf; those are the sum in double over the count.
inline void meanBeyondFloat(ets_FloatVec& meanA, const ets_FloatVecArr& arrA) {
  for (int32 j = 0; j < meanA.size(); ++j) {
    if (!std::isinf(meanA[j])) continue;
    double sum = 0.0;
    for (int32 b = 0; b < arrA.size(); ++b) sum += arrA[b][j];
    if (std::isfinite(sum)) meanA[j] = narrowed(sum / arrA.size());
  }
}

// Every value times scaleA, formed in double and rounded once: the scale of
// a normaliser whose float statistic overflowed or underflowed.
inline void scaleInDouble(ert_TmplArr<float>& arrA, double scaleA) {
  for (int32 i = 0; i < arrA.size(); ++i) arrA[i] = static_cast<float>(arrA[i] * scaleA);
}

// The countA elements of inA from firstA (the caller has checked the
// range), as the input an inner map of a piece sees: a vector over inA's
// own storage, owning nothing, for as long as the view lives. Nothing is
// copied, and an inner map cannot resize its (const) input.
// vecA becomes a view of the countA elements of inA from firstA: it refers
// to inA's storage and owns nothing (its own storage is released first).
inline void viewOf(ets_FloatVec& vecA, const ets_FloatVec& inA, int32 firstA, int32 countA) {
  vecA.free();
  vecA.data = countA > 0 ? const_cast<float*>(inA.data) + firstA : nullptr;
  vecA.sizeE = countA;
  vecA.allocatedSize = countA;
  vecA.ownData = false;
}

class PieceView {
 public:
  PieceView(const ets_FloatVec& inA, int32 firstA, int32 countA) { viewOf(vec, inA, firstA, countA); }
  ~PieceView() { vec.free(); }
  PieceView(const PieceView&) = delete;
  PieceView& operator=(const PieceView&) = delete;

  ets_FloatVec vec;
};

// Appends resultA to outA at atA (outA grows to exactly atA + the result's
// size when it is too short, keeping its elements); atA moves past it. The
// maps that join their parts' results here outgrow their input (two windows
// over the whole input double it), so a join past vop_kMaxJoinedSize is
// refused: a stored chain of them asked for 2^31 elements a call.
inline void appendPart(const ets_FloatVec& resultA, ets_FloatVec& outA, int32& atA, const char* signatureA) {
  const int32 m = resultA.size();
  vop_checkJoinedSize(static_cast<int64>(atA) + m, signatureA);
  if (atA + m > outA.size()) {
    ets_FloatVec grown;
    grown.size(atA + m);
    for (int32 j = 0; j < atA; ++j) grown[j] = outA[j];
    outA = grown;
  }
  for (int32 j = 0; j < m; ++j) outA[atA + j] = resultA[j];
  atA += m;
}

// The first countA elements of outA, the rest dropped.
inline void keepFirst(ets_FloatVec& outA, int32 countA) {
  if (outA.size() == countA) return;
  ets_FloatVec kept;
  kept.size(countA);
  for (int32 j = 0; j < countA; ++j) kept[j] = outA[j];
  outA = kept;
}

}  // namespace vfs_internal

// The members every feature-space class has in the same form: the
// constructors from an object (checked) and from its own class (typed), the
// checked assignment, the base's typed assignment forwarding to it, and
// classId. The class declares them (VFS_COMMON_DECLARATIONS); its typed
// assignment copies its fields.
#define VFS_COMMON_DECLARATIONS(Class, Base)                 \
  explicit Class(const ebs_Object& objectA);                 \
  Class(const Class& otherA);                                \
  ebs_Object& operator=(const ebs_Object& objectA) override; \
  Base& operator=(const Base& otherA) override;              \
  const ebs_ClassId& classId() const override

#define VFS_COMMON_MEMBERS(Class, Base, classIdA) \
  EBS_CHECKED_MEMBERS_WITH_BASE(Class, Base, vfs_classIdOf(classIdA))

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_FS_INTERNAL_H_
