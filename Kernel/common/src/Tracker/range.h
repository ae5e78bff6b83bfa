// vtr_Range, the (min, max) pair of a tracker's or track's parameter: the
// bounds of a search or the two ends a working value is picked between with
// a factor. A passive value: nothing is checked or ordered (min above max is
// kept). Any two ranges compare equal (class only). Stored form 1.00: "min =
// " and "max = " in text, two floats in binary; text readers also take the
// short form "[min, max]" in place of the whole object.
#ifndef KERNEL_COMMON_SRC_TRACKER_RANGE_H_
#define KERNEL_COMMON_SRC_TRACKER_RANGE_H_

#include "Kernel/common/src/Basic/object.h"

class vtr_Range : public ebs_Object {
 public:
  vtr_Range() {}
  vtr_Range(float minA, float maxA) : min(minA), max(maxA) {}
  vtr_Range(const vtr_Range& rangeA);
  explicit vtr_Range(const ebs_Object& objectA);
  ~vtr_Range() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vtr_Range& operator=(const vtr_Range& rangeA);

  // (startA, startA + widthA), the sum in single precision.
  static vtr_Range startWidth(float startA, float widthA) { return vtr_Range(startA, startA + widthA); }

  // max + (min - max) * factorA in single precision: factor 1 gives min,
  // factor 0 max.
  float pick(float factorA) const { return max + (min - max) * factorA; }

  float min = 0.0f;
  float max = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_TRACKER_RANGE_H_
