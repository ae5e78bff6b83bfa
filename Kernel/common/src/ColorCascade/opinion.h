// vcf_Opinion, the verdict staged colour features add to while they evaluate
// a patch: the summed atom output, the stages passed out of those tried, the
// status (-1 rejected, 0 accepted, +1 accepted early) and the summed margins
// by which passed stages cleared their thresholds. An evaluation continues
// from the values it finds, so one opinion can collect several features.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_OPINION_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_OPINION_H_

#include "Kernel/common/src/ColorCascade/colorobject.h"

class vcf_Opinion : public ebs_Object {
 public:
  vcf_Opinion() {}
  VCF_COMMON_DECLS(vcf_Opinion);
  // Nothing to release early: free keeps every field.
  void free() override {}
  ~vcf_Opinion() override {}
  virtual vcf_Opinion& operator=(const vcf_Opinion& opinionA);

  void init();
  // Stages passed (all active stages when accepted early) plus a logistic of
  // the confidence: base to base + 1, base + 0.5 at confidence 0.
  double rating() const;

  float activityE = 0.0f;
  uint32 stageE = 0;
  uint32 stagesE = 0;
  int32 statusE = 0;
  float confidenceE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_OPINION_H_
