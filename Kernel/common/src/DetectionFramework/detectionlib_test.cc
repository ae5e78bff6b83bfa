// The class table and the factory's refusals.
#include "Kernel/common/src/DetectionFramework/detectionlib.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::errorOf;

class DetectionLib : public testing::Test {
 protected:
  // Runs once for the whole suite, before a test calls the factory.
  static void SetUpTestSuite() { vde_init(); }
};

TEST_F(DetectionLib, TableRowsAndBases) {
  ASSERT_EQ(23, vde_classCount());
  struct Row {
    uint32 id;
    const char* name;
    const char* base;
  } rows[] = {
      {0x41f000, "vde_NoClass", "vde_NoClass"},        {0x41f005, "vde_FacePose", "ebs_FloatArr"},
      {0x41f00b, "vde_DetectorModule", "epi_Module"},  {0x41f00f, "vde_TrackInfo", "ebs_Object"},
      {0x41f013, "vde_StdGraphMerger", "egp_GraphMerger"},
      {0x41f016, "vde_DownscaleImageTrafo", "vde_ImageTrafo"},
  };
  // A sample of rows, with the first and last of the table among them. The number check ties each
  // id to its place: a row inserted in the middle would shift the ones after it.
  for (const Row& r : rows) {
    const ebs_ClassId& cid = vde_classIdOf(r.id);
    EXPECT_EQ(r.id, cid.number);
    EXPECT_STREQ(r.name, cid.name);
    EXPECT_STREQ(r.base, cid.baseName);
  }
}

TEST_F(DetectionLib, CreateAndRefusals) {
  // The round trip through classId() shows that the creator in a row makes the class that row
  // names.
  for (uint32 id : {vde_CID_DetInfo, vde_CID_DetInfoArr, vde_CID_BoxParam}) {
    ebs_Object* object = vde_create(id);
    EXPECT_EQ(id, object->classId().number);
    delete object;
  }
  const std::string disabled = "ert_Error ebs_Object* vde_create( uint32 classIdA ): creation of class '";
  struct Case {
    uint32 id;
    const char* name;
  } cases[] = {{0x41f000, "vde_NoClass"}, {0x41f001, "vde_Detector"}, {0x41f005, "vde_FacePose"},
               {0x41f00f, "vde_TrackInfo"}, {0x41f015, "vde_LightEstimator"},
               // Another library's id whose row bits fall inside the table.
               {0x416002, "vde_DetInfo"}};
  // The last case, 0x416002, has row bits 0x002, so the refusal names vde_DetInfo, although
  // 0x41f002 itself can be created.
  for (const Case& c : cases) {
    EXPECT_EQ(disabled + c.name + "' is disabled or not implemented", errorOf([&] { vde_create(c.id); }));
  }
  // 0x41f017 is 4321303 in decimal and gives row 23, the first one past the table.
  EXPECT_EQ("ert_Error ebs_Object* vde_create( uint32 classIdA ): cannot create class of type number '4321303' class is not "
            "registred",
            errorOf([] { vde_create(0x41f017); }));
}

}  // namespace
