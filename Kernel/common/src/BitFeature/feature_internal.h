// What the bit-feature classes share beyond vbf_Feature: the class check of
// their assignment from ebs_Object, the keyed field lines of their stored
// forms, the refusals of create and read, and the quantisation of training
// weights to levels. Stored forms are read whole into temporaries and
// checked before the feature takes them, so a refused or broken stream
// leaves the feature as it was and activity never meets counts that do not
// fit its patch.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_FEATURE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BITFEATURE_FEATURE_INTERNAL_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"

namespace vbf_internal {

// The source must be the class classIdA or derive from it; the library's
// text has a blank before the colon. Nothing changes on refusal.
inline void checkAssignable(const ebs_Object& objectA, uint32 classIdA) {
  const ebs_ClassId& target = vbf_classIdOf(classIdA);
  if (objectA.isA(target)) return;
  throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  target.name, objectA.classId().name, target.name);
}

// "<signatureA>:\n<reason>".
[[noreturn]] void refuse(const char* signatureA, const char* formatA, ...) ERT_PRINTF(2, 3);

// A stored form whose counts or positions do not fit the patch:
// "esm_InStream& <class>::read( esm_InStream& inA ):\n<reason>".
[[noreturn]] void refuseRead(const ebs_ClassId& cidA, const char* formatA, ...) ERT_PRINTF(2, 3);

// The class tag and the version on the tag's line (text) or as int32.
void writeHead(const ebs_Object& objectA, esm_OutStream& outA, int32 versionA);
// The tag and the stored version; a newer one is refused.
int32 readHead(ebs_Object& objectA, esm_InStream& inA, int32 versionA);

// One field: in text the key padded with blanks to columnA characters, the
// value and a line end; in binary the raw value (arrays as whole objects).
class FieldWriter {
 public:
  explicit FieldWriter(esm_OutStream& outA) : out_(outA), text_(outA.ioType() == esm_IO_ASCII) {}
  template <class Value>
  void value(const char* keyA, int32 columnA, Value valueA) {
    key(keyA, columnA);
    out_.write(valueA);
    end();
  }
  void object(const char* keyA, int32 columnA, const ebs_Object& objectA) {
    key(keyA, columnA);
    objectA.write(out_);
    end();
  }

 private:
  void key(const char* keyA, int32 columnA);
  void end() {
    if (text_) out_.put('\n');
  }
  esm_OutStream& out_;
  bool text_;
};

// The mirror: in text the unpadded key is required before each value.
class FieldReader {
 public:
  explicit FieldReader(esm_InStream& inA) : in_(inA), text_(inA.ioType() == esm_IO_ASCII) {}
  template <class Value>
  void value(const char* keyA, Value& valueA) {
    if (text_) in_.expect(keyA);
    in_.read(valueA);
  }
  void object(const char* keyA, ebs_Object& objectA) {
    if (text_) in_.expect(keyA);
    objectA.read(in_);
  }

 private:
  esm_InStream& in_;
  bool text_;
};

// The value of one level: largestA times 1/levelsA, formed in double and
// stored as float.
inline float levelFactor(float largestA, double levelsA) {
  return static_cast<float>(static_cast<double>(largestA) * (1.0 / levelsA));
}

// The larger of the largest element and the negated smallest (0 for an
// empty array, which warns through the array's own min and max).
inline float largestMagnitude(const ebs_FloatArr& arrA) {
  float largest = arrA.max();
  float smallest = arrA.min();
  return largest > -smallest ? largest : -smallest;
}

// weightA / factorA in float, rounded to the nearest integer (halves to
// even) and held as int16; a factor of 0 (all weights 0) gives level 0
// instead of 0/0.
inline int16 quantise(float weightA, float factorA) {
  if (factorA == 0.0f) return 0;
  return ebs_nearestInt16(weightA / factorA);
}

// Whether a count of elements of a stored array is exactly countA, computed
// wide so that no product of stored numbers overflows.
inline bool sizeIs(int32 sizeA, int64 countA) { return countA >= 0 && static_cast<int64>(sizeA) == countA; }

}  // namespace vbf_internal

#endif  // KERNEL_COMMON_SRC_BITFEATURE_FEATURE_INTERNAL_H_
