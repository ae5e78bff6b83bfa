// Helpers every colour-cascade class shares: the class-checked source of an
// assignment from an ebs_Object, the head of the stored forms (class tag,
// then the version on the tag's line or as an int32), and the text fields
// (key padded to the class's column, value, line end; binary streams carry
// the value alone).
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_CC_INTERNAL_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_CC_INTERNAL_H_

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"

namespace vcf_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, vcf_classIdOf(classIdA), signatureA);
}

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

inline void writeHead(const ebs_Object& objectA, esm_OutStream& outA, int32 versionA) {
  objectA.ebs_Object::write(outA);
  ebs_writeVersion(outA, objectA.classId(), versionA, true);
}

// objectA read whole: into a fresh object through readA, then assigned, so
// a read that fails part-way leaves objectA as it was. Half-read objects
// were unsafe to use: a staged feature kept stage sizes, thresholds, active
// stages and atoms of different layouts (a cut form, active stages above
// the stored stages, an atom outside the patch), whose stage loop ran past
// its arrays on the next evaluation; a sequence kept new first members with
// old later ones larger than them, run past the window; an angle map
// refused for its short output list kept it, and mapping read past it.
template <class Object>
esm_InStream& readWhole(Object& objectA, esm_InStream& inA, esm_InStream& (Object::*readA)(esm_InStream&)) {
  Object read;
  (read.*readA)(inA);
  objectA = read;
  return inA;
}

// The stored version (at most versionA; newer data raises).
inline int32 readHead(ebs_Object& objectA, esm_InStream& inA, int32 versionA) {
  objectA.ebs_Object::read(inA);
  return ebs_version(inA, objectA.classId(), versionA, true);
}

// Text: keyA padded with blanks to widthA characters, the value written by
// fA, a line end. Binary: the value alone.
template <class Write>
void writeField(esm_OutStream& outA, const char* keyA, int32 widthA, Write fA) {
  bool text = isText(outA);
  if (text) {
    outA.write(keyA);
    for (int32 n = static_cast<int32>(strlen(keyA)); n < widthA; ++n) outA.put(' ');
  }
  fA();
  if (text) outA.newLine();
}

// Into [-180, 180] by whole turns, either lowering first (roll, the
// detector's merge) or raising first (the starts of an overlap); the two
// orders agree on every finite value. Above 2^33 a turn of 360 no longer
// changes a float (half its step exceeds 360), so the turns would never end
// there, nor on an infinite value: an infinite value is returned as it is,
// and above 2^33 the remainder comes first. Up to 2^33 itself (whose first
// turn lands on the finer steps below it) the turns run as they are (beyond
// 2^27 they round, and their result is what the turns give, not the
// remainder).
inline float wrappedDegrees(float valueA, bool raiseFirstA) {
  if (!std::isfinite(valueA)) return valueA;
  if (std::fabs(valueA) > 8589934592.0f) valueA = std::fmod(valueA, 360.0f);
  if (raiseFirstA) {
    while (valueA < -180.0f) valueA += 360.0f;
    while (valueA > 180.0f) valueA -= 360.0f;
  } else {
    while (valueA > 180.0f) valueA -= 360.0f;
    while (valueA < -180.0f) valueA += 360.0f;
  }
  return valueA;
}

// countA elements of unitA bytes as an int32 array size, refused beyond
// int32 with the array's allocation error: a product of image sizes must not
// wrap into a small buffer that a fill would then overrun.
inline int32 checkedCount(int64 countA, int32 unitA) {
  if (countA > 0x7fffffff) {
    throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    static_cast<long long>(countA), unitA);
  }
  return static_cast<int32>(countA);
}

// Whether the bytesA bytes from pA on meet the block arrA holds (all of
// its allocated elements): an input that borrows part of an array that an
// operation resizes or writes must be read from a copy first.
template <class Type>
bool meetsBlock(const ert_TmplArr<Type>& arrA, const void* pA, int64 bytesA) {
  if (pA == nullptr || bytesA <= 0 || arrA.data == nullptr || arrA.allocatedSize <= 0) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(arrA.data);
  const uintptr_t end = begin + sizeof(Type) * static_cast<uintptr_t>(arrA.allocatedSize);
  const uintptr_t from = reinterpret_cast<uintptr_t>(pA);
  return from < end && from + static_cast<uintptr_t>(bytesA) > begin;
}

// Whether a plane of the luminance-chrominance image lcA lies in arrA's
// block.
template <class Type, class Lc>
bool planesMeetBlock(const ert_TmplArr<Type>& arrA, const Lc& lcA) {
  return meetsBlock(arrA, lcA.yImage().data, lcA.yImage().size()) ||
         meetsBlock(arrA, lcA.uvImage().data, static_cast<int64>(lcA.uvImage().size()) * sizeof(*lcA.uvImage().data));
}

inline void expectKey(esm_InStream& inA, const char* keyA) {
  if (isText(inA)) inA.expect(keyA);
}

// The object refA holds as a Type, null for an empty reference; an object
// that is not of classIdA's family raises "<sigA>:\n'<keyA>' holds a
// <class>, not a <family>" (the read's text, with the signature of the
// operation that takes it).
template <class Type>
const Type* heldChecked(const ebs_ObjectRef& refA, const ebs_ClassId& classIdA, const char* keyA, const char* sigA) {
  if (refA.isNull()) return nullptr;
  const Type* held = ebs_internal::heldAs<Type>(refA, classIdA);
  if (held == nullptr) {
    throw ert_Error("%s:\n'%s' holds a %s, not a %s", sigA, keyA, refA.get()->classId().name, classIdA.name);
  }
  return held;
}

}  // namespace vcf_internal

// The members every class of the library has in the same form: the
// constructors from an object (checked) and from its own class (typed), the
// checked assignment, equality by class only, and classId. The class
// declares them; its typed assignment copies its fields. Base is the class's
// direct base and equalIdA the class whose family compares equal (the
// staged features: vcf_Feature for both).
#define VCF_COMMON_MEMBERS(Class, classIdA) VCF_COMMON_MEMBERS_OF(Class, classIdA, ebs_Object, classIdA)
#define VCF_COMMON_MEMBERS_OF(Class, classIdA, Base, equalIdA) \
  EBS_CHECKED_MEMBERS(Class, Base, vcf_classIdOf(classIdA))    \
  bool Class::operator==(const ebs_Object& objectA) const { return objectA.isA(vcf_classIdOf(equalIdA)); }

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_CC_INTERNAL_H_
