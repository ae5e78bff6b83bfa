// The class table row by row, creation by class id through the factory and
// the registry, and the factory's refusals.
#include "Kernel/common/src/PreImage/preimagelib.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/PreImage/testing/libtable_test_util.h"

namespace {

using fa_test::errorOf;

TEST(PreImageLib, TableRowsBasesAndCreation) {
  vpi_init();
  vpi_init();  // a second call changes nothing and raises nothing
  vpi_registerClasses();
  const vpi_test::LibRow kRows[] = {
      {"vpi_NoClass", nullptr},
      {"vpi_SclPreImage", "eim_PreImage"},
      {"vpi_SclPreImageCreator", "eim_PreImageCreator"},
      {"vpi_JpvParam", "ebs_Object"},
      {"vpi_Jpv", "ebs_Object"},
      {"vpi_JpvPreImage", "eim_PreImage"},
      {"vpi_JpvPreImageCreator", "eim_PreImageCreator"},
      {"vpi_PreImageTest", "ebs_Test"},
  };
  ASSERT_EQ(8, vpi_classCount());
  vpi_test::expectTable(kRows, 8, 0x42d000, "vpi");
}

TEST(PreImageLib, FactoryRefusals) {
  vpi_init();
  const std::string disabled = "ert_Error ebs_Object* vpi_create( uint32 classIdA ): creation of class '";
  EXPECT_EQ(disabled + "vpi_NoClass' is disabled or not implemented", errorOf([] { delete vpi_create(0x42d000); }));
  // The two rows that exist only as names are never created.
  EXPECT_EQ(disabled + "vpi_SclPreImage' is disabled or not implemented",
            errorOf([] { delete vpi_create(vpi_CID_SclPreImage); }));
  EXPECT_EQ(disabled + "vpi_SclPreImageCreator' is disabled or not implemented",
            errorOf([] { delete vpi_create(vpi_CID_SclPreImageCreator); }));
  EXPECT_EQ(
      "ert_Error ebs_Object* vpi_create( uint32 classIdA ): cannot create class of type number '4378632' class is not "
      "registred",
      errorOf([] { delete vpi_create(0x42d008); }));
}

}  // namespace
