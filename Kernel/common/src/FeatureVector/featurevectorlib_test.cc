// The vfv_ library's class table, its factory's refusals, its once-only
// registration and the base chains its rows resolve to.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/testing/libtable_test_util.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"

namespace {

// Row by row check of the table against literal names, so a renamed, moved or added class fails
// here until the lists follow. The first list has 15 names, from position 0 on. The second has 14
// bases, as vfv_NoClass at position 0 has none: its first entry belongs to vfv_CueInfo at
// 0x428001.
TEST(FeatureVectorLibTest, TableFactoryAndRegistration) {
  vfv_init();
  fa_test::checkLibTable(
      {"vfv",
       0x428000,
       {"vfv_NoClass", "vfv_CueInfo", "vfv_CueModel", "vfv_CueInfoList", "vfv_CueModelFvc", "vfv_SymCueModel",
        "vfv_CompactFvc", "vfv_Gabor", "vfv_AdvancedFvc", "vfv_PatchFvc", "vfv_ImageTrafoFixedPatchFvc",
        "vfv_ImageTrafoFixedGaborFvc", "vfv_ImageTrafoMappedPatchFvc", "vfv_ImageTrafoMappedGaborFvc",
        "vfv_ImageTrafoCueModelFvc"},
       {"ebs_Object", "ebs_Object", "vfv_CueModel", "vfr_FeatureVectorCreator", "vfv_CueModel", "vfv_CueModelFvc",
        "ebs_Object", "vfv_CueModelFvc", "vfv_CueModelFvc", "vfv_CueModelFvc", "vfv_CueModelFvc",
        "vfv_CueModelFvc", "vfv_CueModelFvc", "vfv_CueModelFvc"},
       vfv_classCount, vfv_classIdOf, vfv_create, vfv_registerClasses, vfv_init});
}

TEST(FeatureVectorLibTest, BaseChains) {
  vfv_init();
  // Reaches its base in one step, as the row of vfv_Gabor names ebs_Object directly.
  EXPECT_TRUE(vfv_classIdOf(vfv_CID_Gabor).isA(ebs_classId("ebs_Object")));
  const ebs_ClassId& fixedGabor = vfv_classIdOf(vfv_CID_ImageTrafoFixedGaborFvc);
  EXPECT_TRUE(fixedGabor.isA(vfv_classIdOf(vfv_CID_CueModelFvc)));
  // This link crosses libraries: vfv_CueModelFvc names a base from the face-recognition table,
  // which vfv_init registers before its own.
  EXPECT_TRUE(fixedGabor.isA(ebs_classId("vfr_FeatureVectorCreator")));
  EXPECT_TRUE(fixedGabor.isA(ebs_classId("ebs_Object")));
  EXPECT_FALSE(vfv_classIdOf(vfv_CID_CueInfoList).isA(ebs_classId("vfr_FeatureVectorCreator")));
  EXPECT_TRUE(vfv_classIdOf(vfv_CID_SymCueModel).isA(vfv_classIdOf(vfv_CID_CueModel)));
}

}  // namespace
