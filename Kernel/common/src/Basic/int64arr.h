// ebs_Int64Arr: the library's growable int64 array (class 35), an ebs_Object
// first and an ert_TmplArr<int64> second; its own index arrays are int64
// arrays. Equality through ebs_Object compares contents. The sum wraps
// modulo 2^64, and the mean divides that sum. The text reader takes only
// the counted form; stream counts and index arrays are checked before use.
#ifndef KERNEL_COMMON_SRC_BASIC_INT64ARR_H_
#define KERNEL_COMMON_SRC_BASIC_INT64ARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_Int64Arr : public ebs_Object, public ert_TmplArr<int64> {
 public:
  ebs_Int64Arr() {}
  ebs_Int64Arr(const ebs_Int64Arr& arrA);
  explicit ebs_Int64Arr(const ebs_Object& objectA);
  ~ebs_Int64Arr() override;

  ebs_Int64Arr& operator=(const ebs_Int64Arr& arrA);
  // Copies an int64 array, widens an int32 array, refuses the rest.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Int64Arr& arrA) const;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  using ert_TmplArr<int64>::size;

  int64 sum() const;
  float mean() const;
  float variance() const;
  int64 max() const;
  int64 min() const;
  int64 maxIndex() const;
  int64 minIndex() const;

  int64 countEqual(int64 valueA) const;
  int64 countGreater(int64 valueA) const;
  int64 countSmaller(int64 valueA) const;
  int64 countInRange(int64 lowerA, int64 upperA) const;
  int64 index(int64 valueA) const;  // the size when absent
  bool contains(int64 valueA) const;
  ebs_Int64Arr equalIndexArr(int64 valueA) const;
  ebs_Int64Arr unequalIndexArr(int64 valueA) const;
  ebs_Int64Arr greaterIndexArr(int64 valueA) const;
  ebs_Int64Arr notGreaterIndexArr(int64 valueA) const;
  ebs_Int64Arr smallerIndexArr(int64 valueA) const;
  ebs_Int64Arr notSmallerIndexArr(int64 valueA) const;
  ebs_Int64Arr inRangeIndexArr(int64 lowerA, int64 upperA) const;
  ebs_Int64Arr outOfRangeIndexArr(int64 lowerA, int64 upperA) const;
  // Position of valueA in arrA read in the order indexArrA gives: the last
  // equal element, else the insertion position.
  static int32 sortedIndex(int64 valueA, const ebs_Int64Arr& arrA, const ebs_IntArr& indexArrA);
  // The same over this array in its own order.
  int32 sortedIndex(int64 valueA) const;

  void fill(int64 valueA);
  void fillIndices(int32 orderA);  // orderA 1: descending
  void substitute(int64 oldA, int64 newA);
  ebs_Int64Arr& sort(const ebs_Int64Arr& arrA, int32 orderA);
  ebs_Int64Arr sortWithIndex(const ebs_Int64Arr& arrA, int32 orderA);
  void sortAscend(int32 index1A, int32 index2A);
  void sortAscend();
  void sortDescend(int32 index1A, int32 index2A);
  void sortDescend();
  ebs_Int64Arr& select(const ebs_Int64Arr& arrA, const ebs_Int64Arr& indexArrA);
  ebs_Int64Arr& reorder(const ebs_Int64Arr& arrA, const ebs_Int64Arr& indexArrA);
  ebs_Int64Arr& subArr(const ebs_Int64Arr& int64ArrA, int64 positionA, int64 lengthA);
  ebs_Int64Arr& append(int64 valueA);
  ebs_Int64Arr& append(const ebs_Int64Arr& arrA);
  // Seeded shuffle; returns the last random value to continue the sequence.
  double shuffle(double seedA);

  static ebs_Int64Arr intersection(const ebs_Int64Arr& arr1A, const ebs_Int64Arr& arr2A);
  static ebs_Int64Arr difference(const ebs_Int64Arr& arr1A, const ebs_Int64Arr& arr2A);
};

#endif  // KERNEL_COMMON_SRC_BASIC_INT64ARR_H_
