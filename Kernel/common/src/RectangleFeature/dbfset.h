// erf_DbfSet: the double-box features of erf_DbfCentipede without
// thresholds: the activity is the sum of every feature's weighted vote (box
// A against box B by their 8-bit means), always evaluated to the end. Box
// tables, checks and threading as for the centipede. Any two sets compare
// equal (classes only).
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFSET_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFSET_H_

#include "Kernel/common/src/RectangleFeature/dbffeature_internal.h"

class erf_DbfSet : public erf_internal::DbfFeature<erf_DbfSet> {
 public:
  static constexpr const char* kName = "erf_DbfSet";

  erf_DbfSet() {}
  erf_DbfSet(const erf_DbfSet& featureA);
  explicit erf_DbfSet(const ebs_Object& objectA);
  ~erf_DbfSet() override {}

  using DbfFeature::operator=;
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // As the centipede's: checked, and nothing changes on failure.
  esm_InStream& read(esm_InStream& inA) override;
  virtual erf_DbfSet& operator=(const erf_DbfSet& featureA);

  void add(const ebs_IntArr& rctArrA);
  void add(const ebs_IntArr& rctArrA, float ffcA);

 private:
  friend class erf_internal::DbfFeature<erf_DbfSet>;
  bool arraysFit() const { return true; }
  // The sum in Real (float; double where float leaves the range).
  template <class Real, class Mean>
  Real rule(Mean meanA) const {
    const int32 n = boxesE().ffcArrE.size();
    Real s = 0;
    for (int32 i = 0; i < n; ++i) s = s + static_cast<Real>(boxesE().vote(i, meanA(2 * i), meanA(2 * i + 1)));
    return s;
  }
};

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFSET_H_
