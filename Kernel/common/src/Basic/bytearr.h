// ebs_ByteArr: growable array of uint8, a library object of class 3, with
// integer statistics, conversions from the other arrays and the body stream
// form that byte buffers elsewhere reuse. Sums wrap modulo 2^32 (mean and
// variance take the wrapped sum); floating-point sources convert by truncation,
// NaN as 0 and out-of-range values saturated to int32, then the low 8 bits.
// Statistics of an empty array warn and return 0; the virtual equality
// compares class ids, operator==( const ebs_ByteArr& ) the bytes.
#ifndef KERNEL_COMMON_SRC_BASIC_BYTEARR_H_
#define KERNEL_COMMON_SRC_BASIC_BYTEARR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"

class ebs_AbsPhaseArr;
class ebs_ComplexArr;
class ebs_DoubleArr;
class ebs_FloatArr;
class ebs_IntArr;
class ebs_ShortArr;

class ebs_ByteArr : public ert_TmplArr<uint8>, public ebs_Object {
 public:
  typedef ert_TmplArr<uint8> Arr;

  ebs_ByteArr() {}
  // Elements are left for the caller to fill.
  explicit ebs_ByteArr(int32 sizeA) { Arr::size(sizeA); }
  ebs_ByteArr(const ebs_ByteArr& arrA) : ert_RefCounted(), Arr(arrA), ebs_Object() {}
  explicit ebs_ByteArr(const ebs_Object& objectA) { operator=(objectA); }
  explicit ebs_ByteArr(const ebs_IntArr& arrA) { import(arrA); }
  explicit ebs_ByteArr(const ebs_ShortArr& arrA) { import(arrA); }
  explicit ebs_ByteArr(const ebs_FloatArr& arrA) { import(arrA); }
  explicit ebs_ByteArr(const ebs_DoubleArr& arrA) { import(arrA); }
  explicit ebs_ByteArr(const ebs_ComplexArr& arrA) { import(arrA); }
  explicit ebs_ByteArr(const ebs_AbsPhaseArr& arrA) { import(arrA); }
  // Releases an owned block; a borrowed block is left alone.
  ~ebs_ByteArr() override;

  using Arr::operator=;
  using Arr::size;
  using ebs_Object::operator==;
  ebs_ByteArr& operator=(const ebs_ByteArr& arrA) {
    Arr::operator=(arrA);
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_ByteArr& arrA) const;

  // Element by element: the low 8 bits of each integer; floating values
  // truncated to int32 first (complex values by their magnitude, polar
  // values by their abs).
  ebs_ByteArr& import(const ebs_IntArr& arrA);
  ebs_ByteArr& import(const ebs_ShortArr& arrA);
  ebs_ByteArr& import(const ebs_FloatArr& arrA);
  ebs_ByteArr& import(const ebs_DoubleArr& arrA);
  ebs_ByteArr& import(const ebs_ComplexArr& arrA);
  ebs_ByteArr& import(const ebs_AbsPhaseArr& arrA);

  // Grows by doubling, or to exactly one more element under fitMemory.
  ebs_ByteArr& append(uint8 valueA);
  ebs_ByteArr& append(const ebs_ByteArr& arrA);
  // Grows by doubling whatever fitMemory says.
  void pushBack(uint8 valueA);
  void fill(uint8 valueA);

  int32 sum() const;
  int32 sqrSum() const;
  uint8 min() const;
  uint8 max() const;
  float mean() const;
  float variance() const;
  // The element at the ceiling of (size - 1) * percentA in ascending order.
  uint8 percentile(float percentA) const;

  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { Arr::free(); }
};

// The body form: text "size = n ( a, b )", binary an int32 count and the bytes.
esm_OutStream& operator<<(esm_OutStream& outA, const ert_TmplArr<uint8>& arrA);
esm_InStream& operator>>(esm_InStream& inA, ert_TmplArr<uint8>& arrA);

#endif  // KERNEL_COMMON_SRC_BASIC_BYTEARR_H_
