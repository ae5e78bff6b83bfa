// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/GenderClassification/classifier.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/rectgenderfeature.h"
#include "Kernel/common/src/GenderClassification/vclclassifier.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/GenderClassification/genderlib.h"

namespace {

class GenderClassificationAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vgc_init(); }
};

TEST_F(GenderClassificationAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"vgc_VclClassifier.binClassifierE",
       [] { return fa_test::takesFromOwnRef<vgc_VclClassifier>([](vgc_VclClassifier& o) -> ebs_ObjectRef& { return o.binClassifierE; }); }},
      {"vgc_Classifier.genderFeatureArrE, the source holding an element",
       [] {
         return fa_test::takesFromOwnArr<vgc_Classifier>([](vgc_Classifier& o) -> ebs_ObjectArr& { return o.genderFeatureArrE; },
                                           [](vgc_Classifier& o) { o.genderFeatureArrE.size(1); o.genderFeatureArrE.data[0].assign(vgc_Classifier()); });
       }},
      {"vgc_GaborGenderFeature.featureArrE, the source holding an element",
       [] {
         return fa_test::takesFromOwnArr<vgc_GaborGenderFeature>([](vgc_GaborGenderFeature& o) -> ebs_ObjectArr& { return o.featureArrE; },
                                           [](vgc_GaborGenderFeature& o) { o.featureArrE.size(1); o.featureArrE.data[0].assign(vgc_GaborGenderFeature()); });
       }},
      {"vgc_RectGenderFeature.featureArrE, the source holding an element",
       [] {
         return fa_test::takesFromOwnArr<vgc_RectGenderFeature>([](vgc_RectGenderFeature& o) -> ebs_ObjectArr& { return o.featureArrE; },
                                           [](vgc_RectGenderFeature& o) { o.featureArrE.size(1); o.featureArrE.data[0].assign(vgc_RectGenderFeature()); });
       }},
  });
}

}  // namespace
