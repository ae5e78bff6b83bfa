// vcf_AngleMap, the calibration that bends a pose angle (degrees) through
// anchor points: piecewise linear and odd, with implied anchors (0, 0) below
// the first and (90, 90) above the last. The precision detector passes the
// pan and tilt of its detections through one. The text form also reads a
// compact "anchor list: a -> b ... end_of_list". A stored map whose output
// list is shorter than its inputs is refused on reading; the input order is
// not checked. A failed read leaves the map as it was; such a map is not
// written, and map takes only the anchors with an output. map only reads, so
// one map may serve several threads.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_ANGLEMAP_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_ANGLEMAP_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/ColorCascade/colorobject.h"

class vcf_AngleMap : public ebs_Object {
 public:
  vcf_AngleMap() {}
  VCF_COMMON_DECLS(vcf_AngleMap);
  // Nothing to release early: free keeps both lists.
  void free() override {}
  ~vcf_AngleMap() override {}
  virtual vcf_AngleMap& operator=(const vcf_AngleMap& mapA);

  void init() {}
  // angleA through the anchors; unchanged without anchors. Beyond a last
  // anchor input of exactly 90, its output.
  float map(float angleA) const;

  ebs_FloatArr srcArrE;
  ebs_FloatArr dstArrE;

 private:
  // The stored form into this object as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_ANGLEMAP_H_
