// vcf_Feature, the interface of every staged colour feature: a cascade of
// stages, each a group of atoms summed into a running activity and compared
// with the stage's threshold, evaluated on one vcf_Patch. Status of an
// evaluation: -1 rejected, 0 passed every active stage, +1 accepted early;
// an evaluation into an opinion continues the opinion's sums. The base holds
// no data: it supplies the scan step, the evaluation forms that derive from
// the evaluation into an opinion, and the errors of operations a class may
// leave out (fpr is supplied by none).
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_FEATURE_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_FEATURE_H_

#include "Kernel/common/src/ColorCascade/colorobject.h"

class vcf_Opinion;
class vcf_Patch;
class vcf_Specs;

class vcf_Feature : public ebs_Object {
 public:
  vcf_Feature() {}
  vcf_Feature(const vcf_Feature& featureA);
  explicit vcf_Feature(const ebs_Object& objectA);
  ~vcf_Feature() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual vcf_Feature& operator=(const vcf_Feature& featureA);

  void init() {}

  // floor( 2 * specs().transDevE ): the scan step in pixels.
  virtual int32 step() const;
  virtual int32 patchWidth() const = 0;
  virtual int32 patchHeight() const = 0;
  virtual int32 atoms() const;
  virtual int32 stages() const;
  virtual int32 activeStages() const;
  virtual float fpr(int32 stagesA) const;
  virtual const vcf_Specs& specs() const;
  virtual void specs(const vcf_Specs& specsA);
  virtual void activeStages(int32 stagesA);
  virtual void resetActiveStages();
  virtual void checkIntegrity() const;
  // Sum of every atom output of the active stages, no thresholds.
  virtual float activity(const vcf_Patch& patchA) const = 0;
  virtual int32 evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA) const = 0;
  // Into a fresh opinion (all fields 0), dropped afterwards.
  virtual int32 evaluate(const vcf_Patch& patchA) const;
  // normA is 1 / (standard deviation of the window); the base ignores it.
  virtual int32 evaluate(const vcf_Patch& patchA, float normA) const;
  virtual int32 evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA, float normA) const;
  // Multiples of 90 from -270 to 270; positive turns clockwise on screen.
  virtual void roll(float angleA) = 0;
  // 0: left-right, 90: up-down.
  virtual void mirror(float angleA) = 0;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_FEATURE_H_
