// erf_DbfCentipede: an ordered list of double-box features (box A against
// box B by their 8-bit means), each with a coefficient and an upper and a
// lower threshold on the running sum of the weighted votes: after each
// feature the evaluation may stop early, accepting ((s + 0.5) - upper) or
// rejecting ((s - lower) - 0.5); a full pass gives 0.5 s. The box tables of
// the position variants are rebuilt inside const evaluations when the image
// width, scale or mirror code changes, so one object is evaluated by one
// thread at a time. Stored data is checked (8 box values per coefficient,
// arrays of one length) and so are added boxes (inside the patch); a patch
// that reaches outside the image raises ert_RangeError instead of being
// read. Any two centipedes compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFCENTIPEDE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFCENTIPEDE_H_

#include "Kernel/common/src/RectangleFeature/dbffeature_internal.h"

class erf_DbfCentipede : public erf_internal::DbfFeature<erf_DbfCentipede> {
 public:
  static constexpr const char* kName = "erf_DbfCentipede";

  erf_DbfCentipede() {}
  erf_DbfCentipede(const erf_DbfCentipede& featureA);
  explicit erf_DbfCentipede(const ebs_Object& objectA);
  ~erf_DbfCentipede() override {}

  using DbfFeature::operator=;
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Refuses data whose arrays do not form features or whose boxes leave the
  // patch; a failed read leaves the object as it was.
  esm_InStream& read(esm_InStream& inA) override;
  virtual erf_DbfCentipede& operator=(const erf_DbfCentipede& featureA);

  // Before the first feature the patch size must be set; every value of
  // rctArrA is appended (8 for a regular feature: box A, box B), each box
  // inside the patch.
  void add(const ebs_IntArr& rctArrA);
  void add(const ebs_IntArr& rctArrA, float ffcA, float uthA, float lthA);

  const ebs_FloatArr& uthArr() const { return uthArrE; }
  const ebs_FloatArr& lthArr() const { return lthArrE; }

  ebs_FloatArr uthArrE;
  ebs_FloatArr lthArrE;

 private:
  friend class erf_internal::DbfFeature<erf_DbfCentipede>;
  bool arraysFit() const {
    return uthArrE.size() == boxesE().ffcArrE.size() && lthArrE.size() == boxesE().ffcArrE.size();
  }
  // The running sum in Real (float; double where float leaves the range).
  template <class Real, class Mean>
  Real rule(Mean meanA) const {
    const int32 n = boxesE().ffcArrE.size();
    Real s = 0;
    for (int32 i = 0; i < n; ++i) {
      s = s + static_cast<Real>(boxesE().vote(i, meanA(2 * i), meanA(2 * i + 1)));
      if (s > uthArrE.data[i]) return (s + static_cast<Real>(0.5)) - static_cast<Real>(uthArrE.data[i]);
      if (s < lthArrE.data[i]) return (s - static_cast<Real>(lthArrE.data[i])) - static_cast<Real>(0.5);
    }
    return static_cast<Real>(0.5) * s;
  }
};

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_DBFCENTIPEDE_H_
