// vgc_Classifier: the gender library's pipeline module behind a landmarker.
// Each gender feature of its array computes a value from the carrier's grey
// image and landmark graph; the weighted mean of the values is the score,
// written as the confidences 0.5 x (1 - score) of class id 1 and
// 0.5 x (score + 1) of class id 2 under epi_CLASS_INFO. The weights are
// prepared (missing or mismatched weights become 1/n each, their sum the
// normaliser) after every read, where the stored weights themselves are
// resized, and before a run while not prepared, where the weights the run
// uses are kept beside the stored ones, which a const run leaves as they
// are; assignment clears the prepared flag. A weight sum of 0 gives score 0.
#ifndef KERNEL_COMMON_SRC_GENDERCLASSIFICATION_CLASSIFIER_H_
#define KERNEL_COMMON_SRC_GENDERCLASSIFICATION_CLASSIFIER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"

class vgc_Classifier : public epi_Module {
 public:
  vgc_Classifier() {}
  vgc_Classifier(const vgc_Classifier& classifierA);
  explicit vgc_Classifier(const ebs_Object& objectA);
  ~vgc_Classifier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  void reset() override { preparedE = false; }

  virtual vgc_Classifier& operator=(const vgc_Classifier& classifierA);

  void init() {
    preparedE = false;
    weightSumE = 1.0f;
  }
  // The weights a run uses: the stored ones, or 1/n each when their count
  // differs from the features'; their sum. The stored weights are not
  // changed (read resizes them itself).
  void prepare() const;
  bool prepared() const { return preparedE; }
  float weightSum() const { return weightSumE; }
  float score() const { return scoreE; }

  ebs_ObjectArr genderFeatureArrE;
  ebs_FloatArr weightArrE;

 private:
  // The end of a read, also of one refused after its features were read:
  // weights of another count than the features' become 1/n each, then
  // prepared.
  void prepareStoredWeights();

  // Prepared lazily by the const run: kept consistent by prepare only.
  mutable ebs_FloatArr preparedWeightArrE;
  mutable bool preparedE = false;
  mutable float weightSumE = 1.0f;
  mutable float scoreE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_GENDERCLASSIFICATION_CLASSIFIER_H_
