// vlf_AngleMap: corrects an estimated pose angle (degrees) through a
// piecewise-linear curve of anchor pairs (estimated -> true), symmetric
// about zero (the magnitude is mapped, the sign kept), pinned at (0, 0) and
// at (90, 90) (the last segment runs on beyond 90). Without anchors an
// angle maps to itself. Reading takes the anchors in any order (the map
// walks them as stored and never divides by a segment without length);
// arrays of unequal size, read or filled by hand, map over the shorter
// one. Any two maps compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_ANGLEMAP_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_ANGLEMAP_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/object.h"

class vlf_AngleMap : public ebs_Object {
 public:
  vlf_AngleMap() {}
  vlf_AngleMap(const vlf_AngleMap& mapA);
  explicit vlf_AngleMap(const ebs_Object& objectA);
  ~vlf_AngleMap() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  // Text: "src arr = " and "dst arr = " lines; reading also takes
  // "anchor list:" followed by "a -> b" pairs and "end_of_list".
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vlf_AngleMap& operator=(const vlf_AngleMap& mapA);

  float map(float angleA) const;

  ebs_FloatArr srcArrE;
  ebs_FloatArr dstArrE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_ANGLEMAP_H_
