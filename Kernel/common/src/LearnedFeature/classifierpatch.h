// vlf_ClassifierPatch: what the learned-feature classifiers share. An image
// transform cuts a patch of the classifier's patch size plus a border on
// every side around the landmark graph; staged features judge the window at
// every shift 0 ... 2 border in x and y; a window a feature rejects before
// its last active stage counts its confidence damped by the stage base per
// stage missed. The work images keep their buffers from call to call: one
// call at a time per object. Also the transform older stored classifiers
// describe by a reference graph and distance.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_CLASSIFIERPATCH_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_CLASSIFIERPATCH_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"

class ets_ScalarOperator;
class vlf_Feature;
class vlf_Opinion;
class vlf_PatchImageTrafo;

class vlf_ClassifierPatch {
 public:
  // The first checks of every process: imageA a gray image, a transform
  // held by trafoA; raise (with sigA) otherwise.
  static const vde_ImageTrafo& checkedTrafo(const eim_Image& imageA, const ebs_ObjectRef& trafoA, const char* sigA);
  // The operator held by operatorA, null when empty; one of another family
  // raises (with sigA).
  static const ets_ScalarOperator* optionalOperator(const ebs_ObjectRef& operatorA, const char* sigA);
  // Raises (with sigA) for a negative border, a negative patch side or a
  // bordered side beyond 4096 pixels: the shifts would leave the patch, or
  // their tables and evaluations would pass any bound.
  static void checkSize(const vlf_PatchSize& sizeA, int32 borderA, const char* sigA);
  // featureA's confidence on the window from a reset opinionA, damped by
  // stageBaseA ^ max( 0, activeA - stage ) (double, rounded to float) when
  // the window is rejected. A damped value past the float range (or no
  // number) from a finite confidence raises (with sigA).
  static float dampedConfidence(const vlf_Feature& featureA, const vlf_Patch& patchA, vlf_Opinion& opinionA,
                                int32 activeA, float stageBaseA, const char* sigA);

  // The mean over shiftsA x shiftsA windows of values summed in float
  // (floatSumA) and in double (wideSumA): meanA, the float form, unless the
  // float sum passed the float range while the double one did not; then
  // the double sum's mean, held in the float range.
  static float windowMean(float floatSumA, double wideSumA, int32 shiftsA, float meanA);

  // After checkSize: the bordered patch through trafoA, its integral
  // tables, and the window set up for at(). A transform output smaller than
  // the bordered patch raises (with sigA).
  void make(const vde_ImageTrafo& trafoA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
            const vlf_PatchSize& sizeA, int32 borderA, const char* sigA);
  // After make: raises (with sigA, naming the feature nameA) when featureA's
  // window, moved to the last shift, would read past the transformed patch
  // (the message gives the room a window has at every shift).
  void checkFits(const vlf_Feature& featureA, const char* nameA, const char* sigA) const;
  // 2 border + 1 after make.
  int32 shifts() const { return shiftsE; }
  // The window at shift (xA, yA), 0 <= xA, yA < shifts().
  const vlf_Patch& at(int32 xA, int32 yA);

 private:
  eim_ByteImage imageE;
  eim_IntImage intImageE;
  eim_IntImage sqrIntImageE;
  vlf_Patch patchE;
  int32 shiftsE = 0;
};

// The stored classifiers' transform and operator fields by version: from
// 1.01 on themselves; 1.00 kept a reference graph and distance in place of
// the transform and a logistic factor and offset in place of the operator,
// which become a patch image transform (that graph, the distance between
// node ids 0 and 1, the output sized by the image it writes into, no full
// warp, no offset) and a logistic operator into 0 ... 1; older versions
// have neither.
class vlf_ClassifierFields {
 public:
  explicit vlf_ClassifierFields(int32 versionA) : versionE(versionA) {}
  void readTrafo(esm_InStream& inA, ebs_ObjectRef& trafoA);
  // The 1.00 curve's offset is lowered by offsetShiftA.
  // classNameA names the classifier in read's error: a stored confidence
  // factor that is not finite, or an offset that is no number, is refused
  // (the operator built from them would map every confidence, or that of
  // 0, to no number, and would not read back once written).
  void readOperator(esm_InStream& inA, ebs_ObjectRef& trafoA, ebs_ObjectRef& operatorA, float offsetShiftA,
                    const char* classNameA);

 private:
  int32 versionE;
  ebs_ObjectRef refGraphE;
  float refDistanceE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_CLASSIFIERPATCH_H_
