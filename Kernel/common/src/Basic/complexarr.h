// ebs_ComplexArr: the library's growable array of complex numbers (class 5),
// an ert_TmplArr<ebs_Complex> first and an ebs_Object second; the tensor
// library's complex vector derives from it. Equality through ebs_Object
// compares class numbers only; operator==( const ebs_ComplexArr& ) compares
// each part within a relative tolerance. Sums accumulate in float; sorting is
// by squared magnitude. Stream counts are checked before anything is allocated.
#ifndef KERNEL_COMMON_SRC_BASIC_COMPLEXARR_H_
#define KERNEL_COMMON_SRC_BASIC_COMPLEXARR_H_

#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/object.h"

#include <cmath>

class ebs_AbsPhaseArr;

// The order of complex numbers in the heap sorts: the squared magnitude,
// computed in float at every comparison. A float key that overflows (a part
// beyond about 1.8e19) tied every such element at infinity and left their
// order to the heap; it is taken in double, which keeps it above every
// finite float key.
inline double ebs_sortKey(const ebs_Complex& valueA) {
  float key = valueA.re * valueA.re + valueA.im * valueA.im;
  if (!std::isinf(key)) return key;
  return static_cast<double>(valueA.re) * valueA.re + static_cast<double>(valueA.im) * valueA.im;
}

class ebs_ComplexArr : public ert_TmplArr<ebs_Complex>, public ebs_Object {
 public:
  ebs_ComplexArr() {}
  explicit ebs_ComplexArr(int32 sizeA);
  ebs_ComplexArr(const ebs_ComplexArr& arrA);
  explicit ebs_ComplexArr(const ebs_Object& objectA);
  // abs times the table cosine and sine of the phase
  explicit ebs_ComplexArr(const ebs_AbsPhaseArr& arrA);
  ~ebs_ComplexArr() override;

  ebs_ComplexArr& operator=(const ert_TmplArr<ebs_Complex>& arrA);
  ebs_ComplexArr& operator=(const ebs_ComplexArr& arrA) {
    return operator=(static_cast<const ert_TmplArr<ebs_Complex>&>(arrA));
  }
  ebs_ComplexArr& operator=(const ert_TmplArr<ebs_AbsPhase>& arrA);
  // An abs/phase array is also an ebs_Object: without this overload the two
  // assignments above would make assigning one ambiguous.
  ebs_ComplexArr& operator=(const ebs_AbsPhaseArr& arrA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  bool operator==(const ebs_ComplexArr& arrA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  using ert_TmplArr<ebs_Complex>::size;

  void fill(const ebs_Complex& valueA);
  ebs_Complex sum() const;
  ebs_Complex sqrSum() const;  // sum of z * z, not of |z|^2
  ebs_Complex mean() const;
  void sortAscend(int32 index1A, int32 index2A);
  void sortAscend();
  void sortDescend(int32 index1A, int32 index2A);
  void sortDescend();
};

#endif  // KERNEL_COMMON_SRC_BASIC_COMPLEXARR_H_
