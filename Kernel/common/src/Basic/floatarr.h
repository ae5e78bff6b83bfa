// ebs_FloatArr: the library's growable float array (class 7), an
// ert_TmplArr<float> first and an ebs_Object second; the tensor library's
// float vector derives from it and keeps its stream body. Equality through
// ebs_Object compares class numbers only; operator==( const ebs_FloatArr& )
// compares contents within a relative tolerance. Sums accumulate in double.
// Index arrays are checked (ert_RangeError before any change) and stream
// counts are checked against the bytes left before anything is allocated.
#ifndef KERNEL_COMMON_SRC_BASIC_FLOATARR_H_
#define KERNEL_COMMON_SRC_BASIC_FLOATARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_FloatArr : public ert_TmplArr<float>, public ebs_Object {
 public:
  ebs_FloatArr() {}
  ebs_FloatArr(const ebs_FloatArr& arrA);
  explicit ebs_FloatArr(const ebs_Object& objectA);
  // Conversions: magnitudes of complex and polar values, the numbers of the
  // other arrays rounded or widened to float.
  explicit ebs_FloatArr(const ebs_ComplexArr& arrA);
  explicit ebs_FloatArr(const ebs_AbsPhaseArr& arrA);
  explicit ebs_FloatArr(const ebs_DoubleArr& arrA);
  explicit ebs_FloatArr(const ebs_IntArr& arrA);
  explicit ebs_FloatArr(const ebs_ShortArr& arrA);
  explicit ebs_FloatArr(const ebs_ByteArr& arrA);
  ~ebs_FloatArr() override;

  ebs_FloatArr& operator=(const ert_TmplArr<float>& arrA);
  ebs_FloatArr& operator=(const ebs_FloatArr& arrA) { return operator=(static_cast<const ert_TmplArr<float>&>(arrA)); }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  bool operator==(const ebs_FloatArr& arrA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  ebs_FloatArr& absPart(const ebs_AbsPhaseArr& arrA);
  ebs_FloatArr& absPart(const ebs_ComplexArr& arrA);
  ebs_FloatArr& import(const ebs_DoubleArr& arrA);
  ebs_FloatArr& import(const ebs_IntArr& arrA);
  ebs_FloatArr& import(const ebs_ShortArr& arrA);
  ebs_FloatArr& import(const ebs_ByteArr& arrA);

  using ert_TmplArr<float>::size;
  void size(int32 sizeA, bool keepA);

  float sum() const;
  float sqrSum() const;
  float mean() const;
  float variance() const;
  float max() const;
  float min() const;
  int32 maxIndex() const;
  int32 minIndex() const;
  float percentile(float fractionA) const;
  // Scales the elements by 1 / (sum of magnitudes); returns the factor (0
  // for an empty or all-zero array).
  float normalizeL1();

  int32 countEqual(float valueA) const;
  int32 countGreater(float valueA) const;
  int32 countSmaller(float valueA) const;
  int32 countInRange(float lowerA, float upperA) const;
  ebs_IntArr equalIndexArr(float valueA) const;
  ebs_IntArr unequalIndexArr(float valueA) const;
  ebs_IntArr greaterIndexArr(float valueA) const;
  ebs_IntArr notGreaterIndexArr(float valueA) const;
  ebs_IntArr smallerIndexArr(float valueA) const;
  ebs_IntArr notSmallerIndexArr(float valueA) const;
  ebs_IntArr inRangeIndexArr(float lowerA, float upperA) const;
  ebs_IntArr outOfRangeIndexArr(float lowerA, float upperA) const;
  // Position of valueA in this array read in the order indexArrA gives.
  int32 sortedIndex(float valueA, const ebs_IntArr& indexArrA) const;

  void fill(float valueA);
  ebs_FloatArr& sort(const ebs_FloatArr& arrA, int32 orderA);
  ebs_IntArr sortWithIndex(const ebs_FloatArr& arrA, int32 orderA);
  void sortAscend(int32 index1A, int32 index2A);
  void sortAscend();
  void sortDescend(int32 index1A, int32 index2A);
  void sortDescend();
  void sortAscend(ebs_IntArr& indexArrA, int32 index1A, int32 index2A);
  ebs_FloatArr& select(const ebs_FloatArr& arrA, const ebs_IntArr& indexArrA);
  ebs_FloatArr& reorder(const ebs_FloatArr& arrA, const ebs_IntArr& indexArrA);
  ebs_FloatArr& subArr(const ebs_FloatArr& floatArrA, int32 positionA, int32 lengthA);
  ebs_FloatArr& append(float valueA);
  ebs_FloatArr& append(const ebs_FloatArr& arrA);
  // Always doubling, whatever fitMemory says.
  void pushBack(float valueA);
  void pushBack(const ebs_FloatArr& arrA);
};

#endif  // KERNEL_COMMON_SRC_BASIC_FLOATARR_H_
