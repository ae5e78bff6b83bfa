// ebs_DoubleArr: the library's growable double array (class 6), an
// ert_TmplArr<double> first and an ebs_Object second; the tensor library's
// double vector derives from it and keeps its stream body. Equality through
// ebs_Object compares class numbers only; operator==( const ebs_DoubleArr& )
// compares contents within a relative tolerance. The text reader takes only
// the counted form. Index arrays and stream counts are checked before use.
#ifndef KERNEL_COMMON_SRC_BASIC_DOUBLEARR_H_
#define KERNEL_COMMON_SRC_BASIC_DOUBLEARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"

class ebs_DoubleArr : public ert_TmplArr<double>, public ebs_Object {
 public:
  ebs_DoubleArr() {}
  explicit ebs_DoubleArr(int32 sizeA);
  ebs_DoubleArr(const ebs_DoubleArr& arrA);
  explicit ebs_DoubleArr(const ebs_Object& objectA);
  explicit ebs_DoubleArr(const ebs_FloatArr& arrA);
  explicit ebs_DoubleArr(const ebs_IntArr& arrA);
  explicit ebs_DoubleArr(const ebs_ByteArr& arrA);
  explicit ebs_DoubleArr(const ebs_ComplexArr& arrA);
  explicit ebs_DoubleArr(const ebs_AbsPhaseArr& arrA);
  ~ebs_DoubleArr() override;

  ebs_DoubleArr& operator=(const ert_TmplArr<double>& arrA);
  ebs_DoubleArr& operator=(const ebs_DoubleArr& arrA) {
    return operator=(static_cast<const ert_TmplArr<double>&>(arrA));
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  bool operator==(const ebs_DoubleArr& arrA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  ebs_DoubleArr& import(const ebs_FloatArr& arrA);
  ebs_DoubleArr& import(const ebs_IntArr& arrA);
  ebs_DoubleArr& import(const ebs_ByteArr& arrA);
  // The float magnitude widened: it carries single precision.
  ebs_DoubleArr& absPart(const ebs_ComplexArr& arrA);
  ebs_DoubleArr& absPart(const ebs_AbsPhaseArr& arrA);

  using ert_TmplArr<double>::size;

  double sum() const;
  double sqrSum() const;
  double mean() const;
  double variance() const;
  double max() const;
  double min() const;
  int32 maxIndex() const;
  int32 minIndex() const;
  double percentile(float percentA) const;

  void fill(double valueA);
  void sortAscend(int32 index1A, int32 index2A);
  void sortAscend();
  void sortDescend(int32 index1A, int32 index2A);
  void sortDescend();
  ebs_DoubleArr& select(const ebs_DoubleArr& arrA, const ebs_IntArr& indexArrA);
  ebs_DoubleArr& subArr(const ebs_DoubleArr& arrA, int32 positionA, int32 lengthA);
  ebs_DoubleArr& append(double valueA);
  ebs_DoubleArr& append(const ebs_DoubleArr& arrA);
};

#endif  // KERNEL_COMMON_SRC_BASIC_DOUBLEARR_H_
