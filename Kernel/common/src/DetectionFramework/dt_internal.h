// Helpers shared by the detection classes: the class check of an assignment
// from an ebs_Object and the keyed fields of the stored forms.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DT_INTERNAL_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DT_INTERNAL_H_

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"

namespace vde_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise ert_Error "ebs_Object& <class>::operator=( const ebs_Object&
// objectA ) : cannot convert class '<source>&' into '<class>&'", nothing
// changed.
template <class Type>
const Type& assignable(const ebs_Object& objectA, uint32 classIdA) {
  return ebs_assignableAs<Type>(objectA, vde_classIdOf(classIdA));
}

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// Plain values and the vector classes (which write and read themselves).
inline void put(esm_OutStream& outA, bool valueA) { outA.write(valueA); }
inline void put(esm_OutStream& outA, float valueA) { outA.write(valueA); }
inline void put(esm_OutStream& outA, int32 valueA) { outA.write(valueA); }
template <class Type>
void put(esm_OutStream& outA, const Type& valueA) {
  valueA.write(outA);
}
inline void take(esm_InStream& inA, bool& valueA) { inA.read(valueA); }
inline void take(esm_InStream& inA, float& valueA) { inA.read(valueA); }
inline void take(esm_InStream& inA, int32& valueA) { inA.read(valueA); }
template <class Type>
void take(esm_InStream& inA, Type& valueA) {
  valueA.read(inA);
}

// Text: keyA (already padded with blanks), the value, a line end. Binary:
// the value alone.
template <class Type>
void writeField(esm_OutStream& outA, const char* keyA, const Type& valueA) {
  if (isText(outA)) outA.write(keyA);
  put(outA, valueA);
  if (isText(outA)) outA.newLine();
}

// writeField one level deeper: the mirror of a reader that holds an
// esm_InStream::Nesting around reading the field.
template <class Type>
void writeNestedField(esm_OutStream& outA, const char* keyA, const Type& valueA) {
  esm_OutStream::Nesting nesting(outA);
  writeField(outA, keyA, valueA);
}

// Text: the unpadded key is required before the value.
template <class Type>
void readField(esm_InStream& inA, const char* keyA, Type& valueA) {
  if (isText(inA)) inA.expect(keyA);
  take(inA, valueA);
}

}  // namespace vde_internal

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DT_INTERNAL_H_
