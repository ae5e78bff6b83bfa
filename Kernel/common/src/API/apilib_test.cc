#include "Kernel/common/src/API/apilib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/generalmodule.h"
#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/API/rflandmarker.h"
#include "Kernel/common/src/API/rfobjectfinder.h"
#include "testing/vtable_slot.h"

namespace {

using epi_test::err;
using epi_test::errorOf;

class ApiLib : public epi_test::ApiTest {};

TEST_F(ApiLib, TableRowsAndBases) {
  struct Row {
    uint32 id;
    const char* name;
    const char* base;  // null: no base class
  };
  const Row rows[] = {
      {0xb000, "epi_NoClass", nullptr},          {0xb001, "epi_BckSupCnv", "epi_Module"},
      {0xb002, "epi_CommonDCR", "ebs_DataCarrier"}, {0xb003, "epi_CopyCnv", "epi_Module"},
      {0xb004, "epi_CrpRszCnv", "epi_Module"},   {0xb005, "epi_DataChannel", "epi_Module"},
      {0xb006, "removed", nullptr},              {0xb007, "removed", nullptr},
      {0xb008, "removed", nullptr},              {0xb009, "epi_GeneralModule", "epi_Module"},
      {0xb00a, "epi_VisualCueCnv", "epi_Module"}, {0xb00b, "epi_HstEquCnv", "epi_Module"},
      {0xb00c, "removed", nullptr},              {0xb00d, "removed", nullptr},
      {0xb00e, "epi_Landmarker", "epi_Module"},  {0xb00f, "epi_Module", "ebs_Object"},
      {0xb010, "epi_ModuleList", "epi_Module"},  {0xb011, "epi_MotionCor", "epi_Module"},
      {0xb012, "epi_PlnGrpCnv", "epi_Module"},   {0xb013, "epi_PosCorCnv", "epi_Module"},
      {0xb014, "epi_PoseEst", "epi_Module"},     {0xb015, "epi_RFObjectFinder", "epi_Module"},
      {0xb016, "epi_SpcGrpCnv", "epi_Module"},   {0xb017, "epi_StatusCnv", "epi_Module"},
      {0xb018, "removed", nullptr},              {0xb019, "epi_VideoSource", "epi_Module"},
      {0xb01a, "epi_AdvancedLandmarker", "epi_Module"}, {0xb01b, "epi_MPEGSource", "epi_Module"},
      {0xb01c, "epi_PoiScanner", "epi_Module"},  {0xb01d, "epi_AltCnv", "epi_Module"},
      {0xb01e, "epi_LocalMarker", "epi_Module"}, {0xb01f, "epi_AdvancedPoiScanner", "epi_Module"},
      {0xb020, "epi_MultiCueExtractor", "epi_Module"}, {0xb021, "epi_MotionCorState", "ebs_Object"},
      {0xb022, "epi_SharedItem", "ebs_Object"},  {0xb023, "epi_SharedItemManager", "ebs_Object"},
      {0xb024, "epi_RFLandmarker", "epi_Module"}, {0xb025, "epi_DetectorTest", "ebs_Test"},
  };
  ASSERT_EQ(epi_classCount(), static_cast<int32>(std::size(rows)));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const ebs_ClassId& cid = epi_classIdOf(row.id);
    EXPECT_EQ(cid.number, row.id);
    EXPECT_STREQ(cid.name, row.name);
    if (row.base == nullptr) {
      EXPECT_EQ(cid.base, nullptr);
    } else {
      ASSERT_NE(cid.base, nullptr);
      EXPECT_STREQ(cid.base->name, row.base);
    }
  }
  EXPECT_EQ(ebs_ClassId("epi_CommonDCR").number, 0xb002u);
}

TEST_F(ApiLib, CreateMakesCarriersAndModules) {
  ebs_ObjectPtr carrier;
  carrier.adopt(epi_create(0xb002));
  EXPECT_EQ(carrier->refCount, 1);
  ASSERT_NE(dynamic_cast<epi_CommonDCR*>(carrier.get()), nullptr);
  EXPECT_EQ(static_cast<epi_CommonDCR&>(*carrier).objectSet().size(), 0);
  ebs_ObjectPtr wrapper;
  wrapper.create(epi_classIdOf(epi_CID_GeneralModule));
  EXPECT_NE(dynamic_cast<epi_GeneralModule*>(wrapper.get()), nullptr);
}

TEST_F(ApiLib, CreateRefusesWhatItDoesNotMake) {
  const char kDisabled[] =
      "ebs_Object* epi_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented";
  struct Case {
    uint32 id;
    const char* named;
  };
  // Classes this library never creates refuse the same way.
  for (const Case& c : {Case{0xb000, "epi_NoClass"}, Case{0xb00f, "epi_Module"}, Case{0xb012, "epi_PlnGrpCnv"},
                        Case{0xb018, "removed"}, Case{0xb00e, "epi_Landmarker"}, Case{0xb01a, "epi_AdvancedLandmarker"},
                        Case{0x1b002, "epi_CommonDCR"}}) {
    SCOPED_TRACE(c.named);
    char expected[256];
    snprintf(expected, sizeof expected, kDisabled, c.named);
    EXPECT_EQ(errorOf([&] { delete epi_create(c.id); }), err(expected));
  }
  EXPECT_EQ(errorOf([] { delete epi_create(0xb026); }),
            err("ebs_Object* epi_create( uint32 classIdA ): cannot create class of type number '45094' class is not "
                "registred"));
}

TEST_F(ApiLib, InitTwiceRegistersOnce) {
  epi_init();
  epi_registerClasses();
  EXPECT_EQ(&ebs_classIdByNumber(0xb002), &epi_classIdOf(0xb002));
}

// The two finders' typed assignments are the one operation each adds after
// the object root's twelve and the module's seventeen.
TEST(ApiSlots, FinderTypedAssignmentsFollowTheModuleOperations) {
  EXPECT_EQ(29, VtableSlotOf(static_cast<epi_RFLandmarker& (epi_RFLandmarker::*)(const epi_RFLandmarker&)>(
                    &epi_RFLandmarker::operator=)));
  EXPECT_EQ(29, VtableSlotOf(static_cast<epi_RFObjectFinder& (epi_RFObjectFinder::*)(const epi_RFObjectFinder&)>(
                    &epi_RFObjectFinder::operator=)));
}

}  // namespace
