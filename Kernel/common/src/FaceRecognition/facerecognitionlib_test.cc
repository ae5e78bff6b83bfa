// The vfr_ library's class table, its factory's refusals, its once-only
// registration and the base chains its rows resolve to.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/testing/libtable_test_util.h"
#include "Kernel/common/src/FaceRecognition/converter.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/groupcue.h"

namespace {

TEST(FaceRecognitionLibTest, TableFactoryAndRegistration) {
  vfr_init();
  fa_test::checkLibTable(
      {"vfr",
       0x401000,
       {"vfr_NoClass", "vfr_VdeFaceFinder", "vfr_BckImgMDC", "vfr_DifImgMDC", "vfr_LinearLightCor",
        "vfr_ObjectSizeFilter", "vfr_SivCue", "vfr_PoiMarker", "vfr_IdCueCollectionRelator", "vfr_Identifier",
        "vfr_Verifier", "vfr_ToolkitGraphCreator", "vfr_VbfLandmarker", "vfr_VdeLandmarker",
        "vfr_InterlaceMotionCor", "vfr_FaceFinder", "vfr_ExperimentalConverter", "vfr_DispCueArrThrIndexRelator",
        "vfr_RangePoiScanner", "vfr_AbsFocusSpcCueImg", "vfr_AbsPyrFocusSpcCueImg", "vfr_Converter",
        "vfr_LiveCheckModule", "vfr_GroupCue", "vfr_GroupRelator", "vfr_CpsCue", "vfr_CscCue",
        "vfr_ExperimentalCue", "vfr_ExperimentalRelator", "vfr_FusedConverter", "vfr_FusedCue", "vfr_FusedRelator",
        "vfr_QualityFilter", "vfr_FeatureVectorCreator", "vfr_GaborFeatureVectorCreator",
        "vfr_DirectFeatureVectorCreator", "vfr_FeatureVectorCreatorArr", "vfr_HighResFeatureVectorCreator",
        "vfr_AdvancedConverter", "vfr_CascadeRelator", "vfr_FermiRelator", "vfr_DummyRelator",
        "vfr_ScalarMapRelator", "vfr_ConfCue", "vfr_ConfConverter", "vfr_DistanceRelator", "vfr_VbfFaceFinder",
        "vfr_MirrorConverter", "vfr_MirrorCue", "vfr_SowGrowClusterRelator", "vfr_AdvancedSowGrowRelator",
        "vfr_MultiPoseFaceDetector", "vfr_SowGrowClusterer", "vfr_StdClusterRelator", "vfr_SdkRelator",
        "vfr_GradPhaseFeatureVectorCreator", "vfr_SowGrowStampClusterer", "vfr_SimMapClusterRelator"},
       {"epi_Module", "epi_Module", "epi_Module", "epi_Module", "epi_Module", "evc_Cue", "epi_Module",
        "evc_CueCollectionRelator", nullptr, nullptr, "epi_Module", "epi_Module", "epi_Module", "epi_Module",
        "epi_Module", "epi_Module", "evc_DispSimRelator", "epi_Module", "evc_CueImage", "evc_CueImage",
        "epi_Module", "epi_Module", "evc_CueCollection", "evc_Relator", "evc_CueCollection", "evc_CueCollection",
        "evc_Cue", "evc_Relator", "epi_Module", "evc_Cue", "evc_Relator", "epi_Module", "vcv_FeatureVectorCreator",
        "vfr_FeatureVectorCreator", "vfr_FeatureVectorCreator", "vfr_FeatureVectorCreator",
        "vfr_FeatureVectorCreator", "epi_Module", "evc_Relator", "evc_Relator", "evc_Relator", "evc_Relator",
        "evc_Cue", "epi_Module", "evc_Relator", "epi_Module", "epi_Module", "evc_Cue", "evc_Relator", "evc_Relator",
        "epi_Module", "evc_Clusterer", "evc_ClusterRelator", "evc_Relator", "vfr_FeatureVectorCreator",
        "evc_Clusterer", "evc_ClusterRelator"},
       vfr_classCount, vfr_classIdOf, vfr_create, vfr_registerClasses, vfr_init});
}

TEST(FaceRecognitionLibTest, FactoryCasesAndBaseChains) {
  vfr_init();
  const std::string head = "ert_Error ebs_Object* vfr_create( uint32 classIdA ): ";
  EXPECT_EQ(head + "creation of class 'vfr_CpsCue' is disabled or not implemented",
            fa_test::errorOf([] { vfr_create(0x401019); }));
  EXPECT_EQ(head + "creation of class 'vfr_NoClass' is disabled or not implemented",
            fa_test::errorOf([] { vfr_create(0x401000); }));
  EXPECT_EQ(head + "cannot create class of type number '4198458' class is not registred",
            fa_test::errorOf([] { vfr_create(0x40103a); }));

  ebs_ObjectPtr converter;
  converter.adopt(vfr_create(0x401015));
  ASSERT_NE(nullptr, dynamic_cast<const vfr_Converter*>(converter.get()));
  EXPECT_EQ(128, static_cast<const vfr_Converter&>(*converter).workWidthE);
  ebs_ObjectPtr relator;
  relator.adopt(vfr_create(0x401018));
  ASSERT_NE(nullptr, dynamic_cast<const vfr_GroupRelator*>(relator.get()));
  EXPECT_EQ(vfr_GS_MAX, static_cast<const vfr_GroupRelator&>(*relator).simTypeE);

  EXPECT_TRUE(vfr_classIdOf(vfr_CID_FusedCue).isA(ebs_classId("evc_Cue")));
  const ebs_ClassId& gabor = vfr_classIdOf(vfr_CID_GaborFeatureVectorCreator);
  EXPECT_TRUE(gabor.isA(vfr_classIdOf(vfr_CID_FeatureVectorCreator)));
  EXPECT_TRUE(gabor.isA(ebs_classId("vcv_FeatureVectorCreator")));
  EXPECT_FALSE(gabor.isA(ebs_classId("evc_Cue")));
  EXPECT_TRUE(vfr_classIdOf(vfr_CID_MultiPoseFaceDetector).isA(ebs_classId("epi_Module")));
}

}  // namespace
