// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/FaceRecognition/advancedconverter.h"
#include "Kernel/common/src/FaceRecognition/clusterrelators.h"
#include "Kernel/common/src/FaceRecognition/converter.h"
#include "Kernel/common/src/FaceRecognition/directfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/facefinder.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreatorarr.h"
#include "Kernel/common/src/FaceRecognition/fusedcue.h"
#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/gradphasefeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/groupcue.h"
#include "Kernel/common/src/FaceRecognition/highresfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/livecheckmodule.h"
#include "Kernel/common/src/FaceRecognition/multiposefacedetector.h"
#include "Kernel/common/src/FaceRecognition/qualityfilter.h"
#include "Kernel/common/src/FaceRecognition/relators.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"
#include "Kernel/common/src/FaceRecognition/vbffacefinder.h"
#include "Kernel/common/src/FaceRecognition/vbflandmarker.h"
#include "Kernel/common/src/FaceRecognition/vdefacefinder.h"
#include "Kernel/common/src/FaceRecognition/vdelandmarker.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"

namespace {

using fa_test::takesFromOwnRef;

// Runs a table of self-held assignments and expects true from each row. A row pairs a label with a
// lambda that does the assignment for one member and returns whether it came out right. Nearly
// every lambda gives a shared helper a class and an accessor for the member, ebs_ObjectRef& for a
// single object and ebs_ObjectArr& for an array, so the helper needs to know nothing else of the
// class. One row is written out by hand, since its source is typed as a plain ebs_Object. The
// library is initialised before the table is built.
class FaceRecognitionAliasing : public testing::Test {
 protected:
  // GoogleTest calls this once ahead of the suite's first test, not before each test, so
  // vfr_init() has returned when the test body starts.
  static void SetUpTestSuite() { vfr_init(); }
};

// A scalar-map relator holding one with an offset and a factor of its own.
void markScalarMap(vfr_ScalarMapRelator& relatorA) {
  // 0.25 and 3 are held exactly by a float and need few digits, so neither changes in a text form
  // of six digits.
  relatorA.simOffsetE = 0.25f;
  // The hand-written row below compares with this 3 literally; change both together.
  relatorA.simFactorE = 3.0f;
}

// Covers just the members listed: a class that gains a member holding an object needs a row of its
// own here. The label is plain text that the compiler does not tie to the accessor beside it, so a
// copied row needs its class and member changed in both places.
TEST_F(FaceRecognitionAliasing, AssignedAnObjectTheyHold) {
  // The lambdas capture nothing: each row builds its own objects and passes nothing on to the
  // next, so rows can be added, dropped or reordered freely.
  fa_test::expectEachHoldsInChild({
      {"vfr_ScalarMapRelator.relatorE",
       [] {
         // The accessor spells out its reference return type. Without it a lambda returns by
         // value, and the helper would be given a copy of the member instead of the one inside o.
         return takesFromOwnRef<vfr_ScalarMapRelator>([](vfr_ScalarMapRelator& o) -> ebs_ObjectRef& { return o.relatorE; },
                                                      markScalarMap);
       }},
      {"vfr_ScalarMapRelator.relatorE, as an object",
       [] {
         // Left unmarked. If outer were marked as well, a factor of 3 at the end would not show
         // that anything had been taken from the held object.
         vfr_ScalarMapRelator outer;
         vfr_ScalarMapRelator inner;
         // Marked before it goes into the member, so the held object has the marks whether assign
         // copies or shares it.
         markScalarMap(inner);
         outer.relatorE.assign(inner);
         // A plain reference adds no owner, so the object's life still hangs on outer.relatorE.
         // Its static type, ebs_Object, selects the general assignment overload below.
         const ebs_Object& held = *outer.relatorE.get();
         // Taken as a string before the assignment, because held may no longer exist after it and
         // must not be read from then on.
         const std::string expected = fa_test::formOf(held);
         // The assignment replaces relatorE, the very member through which held is reached, while
         // held is still the source. vfr_SimMapClusterRelator shows one way to meet this: its
         // typed assignment keeps a pointer to the member's former object until it returns.
         outer.operator=(held);
         // Equal forms alone would also result if the marks had never reached the held object; the
         // factor of 3 rules that out.
         return fa_test::formOf(outer) == expected && outer.simFactorE == 3.0f;
       }},
      {"vfr_ScalarMapRelator.sclMapE",
       [] {
         // Members are assigned one after another, so keeping the former object of relatorE alive
         // does nothing for a source held by sclMapE. Hence a row for each member, not one for
         // each class.
         return takesFromOwnRef<vfr_ScalarMapRelator>([](vfr_ScalarMapRelator& o) -> ebs_ObjectRef& { return o.sclMapE; },
                                                      markScalarMap);
       }},
      {"vfr_SdkRelator.relatorE",
       [] { return takesFromOwnRef<vfr_SdkRelator>([](vfr_SdkRelator& o) -> ebs_ObjectRef& { return o.relatorE; }); }},
      {"vfr_SdkRelator.clustererE",
       [] { return takesFromOwnRef<vfr_SdkRelator>([](vfr_SdkRelator& o) -> ebs_ObjectRef& { return o.clustererE; }); }},
      {"vfr_AdvancedConverter.lmRefE",
       [] { return takesFromOwnRef<vfr_AdvancedConverter>([](vfr_AdvancedConverter& o) -> ebs_ObjectRef& { return o.lmRefE; }); }},
      {"vfr_AdvancedConverter.featureVectorCreatorE",
       [] { return takesFromOwnRef<vfr_AdvancedConverter>([](vfr_AdvancedConverter& o) -> ebs_ObjectRef& { return o.featureVectorCreatorE; }); }},
      {"vfr_AdvancedConverter.cueMapperRefE",
       [] { return takesFromOwnRef<vfr_AdvancedConverter>([](vfr_AdvancedConverter& o) -> ebs_ObjectRef& { return o.cueMapperRefE; }); }},
      {"vfr_SimMapClusterRelator.clusterRelatorE",
       [] { return takesFromOwnRef<vfr_SimMapClusterRelator>([](vfr_SimMapClusterRelator& o) -> ebs_ObjectRef& { return o.clusterRelatorE; }); }},
      {"vfr_Converter.lmRefE",
       [] { return takesFromOwnRef<vfr_Converter>([](vfr_Converter& o) -> ebs_ObjectRef& { return o.lmRefE; }); }},
      {"vfr_Converter.refGraphE",
       [] { return takesFromOwnRef<vfr_Converter>([](vfr_Converter& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfr_Converter.cueMapperRefE",
       [] { return takesFromOwnRef<vfr_Converter>([](vfr_Converter& o) -> ebs_ObjectRef& { return o.cueMapperRefE; }); }},
      {"vfr_Converter.imageProjectorRefE",
       [] { return takesFromOwnRef<vfr_Converter>([](vfr_Converter& o) -> ebs_ObjectRef& { return o.imageProjectorRefE; }); }},
      {"vfr_DirectFeatureVectorCreator.refGraphE",
       [] { return takesFromOwnRef<vfr_DirectFeatureVectorCreator>([](vfr_DirectFeatureVectorCreator& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfr_DirectFeatureVectorCreator.vectorMapE",
       [] { return takesFromOwnRef<vfr_DirectFeatureVectorCreator>([](vfr_DirectFeatureVectorCreator& o) -> ebs_ObjectRef& { return o.vectorMapE; }); }},
      {"vfr_FaceFinder.scanFeatureE",
       [] { return takesFromOwnRef<vfr_FaceFinder>([](vfr_FaceFinder& o) -> ebs_ObjectRef& { return o.scanFeatureE; }); }},
      {"vfr_FeatureVectorCreatorArr.arrE",
       [] { return fa_test::takesFromOwnArr<vfr_FeatureVectorCreatorArr>([](vfr_FeatureVectorCreatorArr& o) -> ebs_ObjectArr& { return o.arrE; }); }},
      {"vfr_FeatureVectorCreatorArr.vectorMapE",
       [] { return takesFromOwnRef<vfr_FeatureVectorCreatorArr>([](vfr_FeatureVectorCreatorArr& o) -> ebs_ObjectRef& { return o.vectorMapE; }); }},
      {"vfr_FusedRelator.relatorArrE",
       [] { return fa_test::takesFromOwnArr<vfr_FusedRelator>([](vfr_FusedRelator& o) -> ebs_ObjectArr& { return o.relatorArrE; }); }},
      {"vfr_GaborFeatureVectorCreator.refGraphE",
       [] { return takesFromOwnRef<vfr_GaborFeatureVectorCreator>([](vfr_GaborFeatureVectorCreator& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfr_GaborFeatureVectorCreator.vectorMapE",
       [] { return takesFromOwnRef<vfr_GaborFeatureVectorCreator>([](vfr_GaborFeatureVectorCreator& o) -> ebs_ObjectRef& { return o.vectorMapE; }); }},
      {"vfr_GradPhaseFeatureVectorCreator.refGraphE",
       [] { return takesFromOwnRef<vfr_GradPhaseFeatureVectorCreator>([](vfr_GradPhaseFeatureVectorCreator& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfr_GroupRelator.subRelatorE",
       [] { return takesFromOwnRef<vfr_GroupRelator>([](vfr_GroupRelator& o) -> ebs_ObjectRef& { return o.subRelatorE; }); }},
      {"vfr_HighResFeatureVectorCreator.refGraphE",
       [] { return takesFromOwnRef<vfr_HighResFeatureVectorCreator>([](vfr_HighResFeatureVectorCreator& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfr_HighResFeatureVectorCreator.vectorMapE",
       [] { return takesFromOwnRef<vfr_HighResFeatureVectorCreator>([](vfr_HighResFeatureVectorCreator& o) -> ebs_ObjectRef& { return o.vectorMapE; }); }},
      {"vfr_LiveCheckModule.refGraphE",
       [] { return takesFromOwnRef<vfr_LiveCheckModule>([](vfr_LiveCheckModule& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfr_LiveCheckModule.analyzerRefE",
       [] { return takesFromOwnRef<vfr_LiveCheckModule>([](vfr_LiveCheckModule& o) -> ebs_ObjectRef& { return o.analyzerRefE; }); }},
      {"vfr_MultiPoseFaceDetector.detectorRefE",
       [] { return takesFromOwnRef<vfr_MultiPoseFaceDetector>([](vfr_MultiPoseFaceDetector& o) -> ebs_ObjectRef& { return o.detectorRefE; }); }},
      {"vfr_QualityFilter.refGraphE",
       [] { return takesFromOwnRef<vfr_QualityFilter>([](vfr_QualityFilter& o) -> ebs_ObjectRef& { return o.refGraphE; }); }},
      {"vfr_SivCue.vecArrE",
       [] { return fa_test::takesFromOwnArr<vfr_SivCue>([](vfr_SivCue& o) -> ebs_ObjectArr& { return o.vecArrE; }); }},
      {"vfr_VbfFaceFinder.detectorE",
       [] { return takesFromOwnRef<vfr_VbfFaceFinder>([](vfr_VbfFaceFinder& o) -> ebs_ObjectRef& { return o.detectorE; }); }},
      {"vfr_VbfLandmarker.detectorE",
       [] { return takesFromOwnRef<vfr_VbfLandmarker>([](vfr_VbfLandmarker& o) -> ebs_ObjectRef& { return o.detectorE; }); }},
      {"vfr_VdeFaceFinder.detectorE",
       [] { return takesFromOwnRef<vfr_VdeFaceFinder>([](vfr_VdeFaceFinder& o) -> ebs_ObjectRef& { return o.detectorE; }); }},
      {"vfr_VdeLandmarker.detectorE",
       [] { return takesFromOwnRef<vfr_VdeLandmarker>([](vfr_VdeLandmarker& o) -> ebs_ObjectRef& { return o.detectorE; }); }},
      {"vfr_VdeLandmarker.poseEstimatorE",
       [] { return takesFromOwnRef<vfr_VdeLandmarker>([](vfr_VdeLandmarker& o) -> ebs_ObjectRef& { return o.poseEstimatorE; }); }},
      {"vfr_VdeLandmarker.sdkGraphE",
       [] { return takesFromOwnRef<vfr_VdeLandmarker>([](vfr_VdeLandmarker& o) -> ebs_ObjectRef& { return o.sdkGraphE; }); }},
  });
}

}  // namespace
