// Helpers shared by the rectangle-feature classes: the class-checked source
// of an assignment from an ebs_Object, and the labelled fields of the text
// forms (binary streams get the values alone).
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_RF_INTERNAL_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_RF_INTERNAL_H_

#include <cstring>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"

namespace erf_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise ert_Error "<signatureA> : cannot convert class '<source>&' into
// '<target>&'". Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA) {
  return ebs_checkedSource<Type>(objectA, erf_classIdOf(classIdA), signatureA);
}

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// Text: labelA padded with blanks to widthA characters, the value written by
// fA, a line end. Binary: the value alone.
template <class Write>
void writeField(esm_OutStream& outA, const char* labelA, int32 widthA, Write fA) {
  bool text = isText(outA);
  if (text) {
    outA.write(labelA);
    for (int32 n = static_cast<int32>(strlen(labelA)); n < widthA; ++n) outA.put(' ');
  }
  fA();
  if (text) outA.newLine();
}

inline void expectLabel(esm_InStream& inA, const char* labelA) {
  if (isText(inA)) inA.expect(labelA);
}

}  // namespace erf_internal

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_RF_INTERNAL_H_
