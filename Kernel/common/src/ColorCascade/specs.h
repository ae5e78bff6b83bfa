// vcf_Specs, the pose a staged colour feature was trained for (tilt, pan and
// roll in degrees), the deviations it tolerates around them, the tolerated
// translation and scale deviations, and the colour format of the patches it
// expects. The features forward their roll and mirror to it; the channel
// array picks features by the roll interval and matches poses against it.
// No value is checked: a stored angle that is not finite is read as it
// stands, and the wraps into [-180, 180] return it unchanged rather than
// spin on it (it then fails every pose test and roll overlap); from 2^33
// on, where a turn of 360 no longer changes a float, they take the
// remainder first.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_SPECS_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_SPECS_H_

#include "Kernel/common/src/ColorCascade/colorobject.h"

class vcf_Specs : public ebs_Object {
 public:
  vcf_Specs() {}
  VCF_COMMON_DECLS(vcf_Specs);
  // Nothing to release early: free keeps every field.
  void free() override {}
  ~vcf_Specs() override {}
  virtual vcf_Specs& operator=(const vcf_Specs& specsA);

  void init();
  // roll + angleA, wrapped into [-180, 180] (exactly ±180 stays).
  void roll(float angleA);
  void mirrorLeftRight();
  void mirrorUpDown();
  // Length of the overlap of [roll - rollDev, roll + rollDev] with
  // [rollStartA, rollStartA + rollRangeA], both starts wrapped first and
  // neither interval wrapped across ±180; 0 or less when they miss.
  float rollOverlap(float rollStartA, float rollRangeA) const;
  // Whether every angle lies within its deviation plus toleranceA (roll
  // differences not wrapped; NaN never matches).
  bool contains(float tiltA, float panA, float rollA, float toleranceA) const;

  float tiltE = 0.0f;
  float panE = 0.0f;
  float rollE = 0.0f;
  float tiltDevE = 0.0f;
  float panDevE = 0.0f;
  float rollDevE = 0.0f;
  float transDevE = 0.0f;
  float scaleDevE = 0.0f;
  int32 colorFormatE = vcf_UNDEFINED_FORMAT;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_SPECS_H_
