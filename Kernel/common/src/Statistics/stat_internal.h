// Helpers shared by the statistics classes: the class-checked source of an
// assignment from an ebs_Object, and the version line every class writes and
// reads right after its class tag.
#ifndef KERNEL_COMMON_SRC_STATISTICS_STAT_INTERNAL_H_
#define KERNEL_COMMON_SRC_STATISTICS_STAT_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Statistics/statisticslib.h"

namespace est_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise ert_Error "<signatureA><separatorA>cannot convert class
// '<source>&' into '<target>&'" (the separator is " : " or ": " as each
// class words it). Nothing has changed when it throws.
template <class Type>
const Type& checkedSource(const ebs_Object& objectA, uint32 classIdA, const char* signatureA,
                          const char* separatorA = " : ") {
  const ebs_ClassId& own = est_classIdOf(classIdA);
  if (objectA.isA(own)) {
    if (const Type* source = dynamic_cast<const Type*>(&objectA)) return *source;
  }
  throw ert_Error("%s%scannot convert class '%s&' into '%s&'", signatureA, separatorA, objectA.classId().name,
                  own.name);
}

inline bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
inline bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// The label and line end of a text field around the value writer fA; binary
// streams get the value alone.
template <class Write>
void writeField(esm_OutStream& outA, const char* labelA, Write fA) {
  bool text = isText(outA);
  if (text) outA.write(labelA);
  fA();
  if (text) outA.newLine();
}

inline void expectLabel(esm_InStream& inA, const char* labelA) {
  if (isText(inA)) inA.expect(labelA);
}

}  // namespace est_internal

#endif  // KERNEL_COMMON_SRC_STATISTICS_STAT_INTERNAL_H_
