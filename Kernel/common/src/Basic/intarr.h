// ebs_IntArr: the library's growable int32 array and index array (class 10),
// an ebs_Object first and an ert_TmplArr<int32> second. Equality through
// ebs_Object compares contents. Sums and squares wrap modulo 2^32, and the
// mean and variance take the wrapped sum. Index arrays passed to select, reorder and
// sortedIndex are checked (ert_RangeError before any change); stream counts
// are checked against the bytes left before anything is allocated.
#ifndef KERNEL_COMMON_SRC_BASIC_INTARR_H_
#define KERNEL_COMMON_SRC_BASIC_INTARR_H_

#include "Kernel/common/src/Basic/object.h"

class ebs_FloatArr;
class ebs_DoubleArr;
class ebs_ShortArr;
class ebs_ByteArr;
class ebs_ComplexArr;
class ebs_AbsPhaseArr;

// How a floating value becomes an integer.
enum ebs_FloatConvType : int32 {
  ebs_ROUND = 1,  // floor( x + 0.5 ) in double
  ebs_FLOOR = 2,
  ebs_CEIL = 3,
};

class ebs_IntArr : public ebs_Object, public ert_TmplArr<int32> {
 public:
  ebs_IntArr() {}
  ebs_IntArr(const ebs_IntArr& arrA);
  explicit ebs_IntArr(const ebs_Object& objectA);
  // Conversions; floating values are truncated toward zero, NaN gives 0 and
  // values beyond int32 saturate.
  explicit ebs_IntArr(const ebs_ShortArr& arrA);
  explicit ebs_IntArr(const ebs_ByteArr& arrA);
  explicit ebs_IntArr(const ebs_FloatArr& arrA);
  explicit ebs_IntArr(const ebs_DoubleArr& arrA);
  explicit ebs_IntArr(const ebs_ComplexArr& arrA);
  explicit ebs_IntArr(const ebs_AbsPhaseArr& arrA);
  ~ebs_IntArr() override;

  ebs_IntArr& operator=(const ebs_IntArr& arrA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_IntArr& arrA) const;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  ebs_IntArr& import(const ebs_ShortArr& arrA);
  ebs_IntArr& import(const ebs_ByteArr& arrA);
  ebs_IntArr& import(const ebs_FloatArr& arrA);
  ebs_IntArr& import(const ebs_DoubleArr& arrA);
  ebs_IntArr& absPart(const ebs_ComplexArr& arrA);
  ebs_IntArr& absPart(const ebs_AbsPhaseArr& arrA);
  // Rounded, floored or ceiled; any other type raises after the resize.
  ebs_IntArr& import(const ebs_FloatArr& floatArrA, ebs_FloatConvType convTypeA);
  ebs_IntArr& import(const ebs_DoubleArr& doubleArrA, ebs_FloatConvType convTypeA);

  using ert_TmplArr<int32>::size;
  void size(int32 sizeA, bool keepA);

  ebs_IntArr& append(int32 valueA);
  ebs_IntArr& append(const ebs_IntArr& arrA);
  // Always doubling, whatever fitMemory says.
  void pushBack(int32 valueA);
  void pushBack(const ebs_IntArr& arrA);
  void pushBack(int32 valueA, int32 countA);

  void fill(int32 valueA);
  void fillIndices(int32 orderA);  // orderA 1: descending
  void fillIndices() { fillIndices(0); }
  ebs_IntArr& fillRange(int32 fromA, int32 toA);
  ebs_IntArr& fillRandom(uint16 seedA);
  void substitute(int32 oldA, int32 newA);
  ebs_IntArr& subArr(const ebs_IntArr& intArrA, int32 positionA, int32 lengthA);
  ebs_IntArr& select(const ebs_IntArr& arrA, const ebs_IntArr& indexArrA);
  ebs_IntArr& reorder(const ebs_IntArr& arrA, const ebs_IntArr& indexArrA);
  // Seeded shuffle; returns the last random value to continue the sequence.
  double shuffle(double seedA);

  int32 countEqual(int32 valueA) const;
  int32 count(int32 valueA) const { return countEqual(valueA); }
  int32 countGreater(int32 valueA) const;
  int32 countSmaller(int32 valueA) const;
  int32 countLess(int32 valueA) const { return countSmaller(valueA); }
  int32 countInRange(int32 lowerA, int32 upperA) const;
  int32 index(int32 valueA) const;  // the size when absent
  bool contains(int32 valueA) const;
  int32 sum() const;
  int32 sqrSum() const;
  float mean() const;
  float variance() const;
  int32 max() const;
  int32 min() const;
  int32 maxIndex() const;
  int32 minIndex() const;
  int32 percentile(float percentA) const;

  void sortAscend(int32 index1A, int32 index2A);
  void sortDescend(int32 index1A, int32 index2A);
  void sortAscend();
  void sortDescend();
  ebs_IntArr& sort(const ebs_IntArr& arrA, int32 orderA);
  ebs_IntArr sortWithIndex(const ebs_IntArr& arrA, int32 orderA);

  ebs_IntArr smallerIndexArr(int32 valueA) const;
  ebs_IntArr notSmallerIndexArr(int32 valueA) const;
  ebs_IntArr greaterIndexArr(int32 valueA) const;
  ebs_IntArr notGreaterIndexArr(int32 valueA) const;
  ebs_IntArr equalIndexArr(int32 valueA) const;
  ebs_IntArr unequalIndexArr(int32 valueA) const;
  ebs_IntArr inRangeIndexArr(int32 lowerA, int32 upperA) const;
  ebs_IntArr outOfRangeIndexArr(int32 lowerA, int32 upperA) const;
  ebs_IntArr indicesAbove(int32 valueA) const { return greaterIndexArr(valueA); }
  ebs_IntArr indicesBelow(int32 valueA) const { return smallerIndexArr(valueA); }
  ebs_IntArr indicesNotBelow(int32 valueA) const { return notSmallerIndexArr(valueA); }

  // Position of valueA in arrA sorted either way: the last equal element,
  // else the insertion position.
  static int32 sortedIndex(int32 valueA, const ebs_IntArr& arrA);
  int32 sortedIndex(int32 valueA) const { return sortedIndex(valueA, *this); }
  // The same with this array read in the order indexArrA gives. (Its own
  // name: with the static form's parameters it could not be overloaded.)
  int32 indexedSortedIndex(int32 valueA, const ebs_IntArr& indexArrA) const;
  ebs_IntArr complementIndexArr(int32 sizeA) const;
  ebs_IntArr invertedIndexArr() const;
  static ebs_IntArr intersection(const ebs_IntArr& arr1A, const ebs_IntArr& arr2A);
  static ebs_IntArr difference(const ebs_IntArr& arr1A, const ebs_IntArr& arr2A);
};

#endif  // KERNEL_COMMON_SRC_BASIC_INTARR_H_
