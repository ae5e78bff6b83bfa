// ebs_ShortArr: the library's growable int16 array (class 13), an
// ert_TmplArr<int16> first and an ebs_Object second. Equality through
// ebs_Object compares class numbers only; operator==( const ebs_ShortArr& )
// is exact. Sums wrap in int32, as do mean and variance. The text
// reader takes only the counted form; stream counts and index arrays are
// checked before use.
#ifndef KERNEL_COMMON_SRC_BASIC_SHORTARR_H_
#define KERNEL_COMMON_SRC_BASIC_SHORTARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_ShortArr : public ert_TmplArr<int16>, public ebs_Object {
 public:
  ebs_ShortArr() {}
  explicit ebs_ShortArr(int32 sizeA);
  ebs_ShortArr(const ebs_ShortArr& arrA);
  explicit ebs_ShortArr(const ebs_Object& objectA);
  // Conversions: integers keep their low 16 bits; floating values are
  // truncated to int32 (NaN 0, saturated) and then keep their low 16 bits.
  explicit ebs_ShortArr(const ebs_ByteArr& arrA);
  explicit ebs_ShortArr(const ebs_IntArr& arrA);
  explicit ebs_ShortArr(const ebs_FloatArr& arrA);
  explicit ebs_ShortArr(const ebs_DoubleArr& arrA);
  explicit ebs_ShortArr(const ebs_ComplexArr& arrA);
  explicit ebs_ShortArr(const ebs_AbsPhaseArr& arrA);
  ~ebs_ShortArr() override;

  ebs_ShortArr& operator=(const ert_TmplArr<int16>& arrA);
  ebs_ShortArr& operator=(const ebs_ShortArr& arrA) { return operator=(static_cast<const ert_TmplArr<int16>&>(arrA)); }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  bool operator==(const ebs_ShortArr& arrA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  ebs_ShortArr& import(const ebs_ByteArr& arrA);
  ebs_ShortArr& import(const ebs_IntArr& arrA);
  ebs_ShortArr& import(const ebs_FloatArr& arrA);
  ebs_ShortArr& import(const ebs_DoubleArr& arrA);
  ebs_ShortArr& absPart(const ebs_ComplexArr& arrA);
  ebs_ShortArr& absPart(const ebs_AbsPhaseArr& arrA);

  using ert_TmplArr<int16>::size;

  void fill(int16 valueA);
  ebs_ShortArr& append(int16 valueA);
  ebs_ShortArr& append(const ebs_ShortArr& arrA);
  // Always doubling, whatever fitMemory says.
  void pushBack(int16 valueA);

  int32 sum() const;
  int32 sqrSum() const;
  int16 max() const;
  int16 min() const;
  float mean() const;
  float variance() const;
  int16 percentile(float percentA) const;

  void sortAscend(int32 index1A, int32 index2A);
  void sortAscend();
  void sortDescend(int32 index1A, int32 index2A);
  void sortDescend();
  void sortAscend(ebs_IntArr& indexArrA, int32 index1A, int32 index2A);
  // Position of valueA in this array read in the order indexArrA gives.
  int32 sortedIndex(int16 valueA, const ebs_IntArr& indexArrA) const;
};

#endif  // KERNEL_COMMON_SRC_BASIC_SHORTARR_H_
