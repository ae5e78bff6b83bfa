// The class table row by row, creation by class id through the factory and
// the registry, the factory's refusals, and the pre-image library registered
// by this library's init.
#include "Kernel/common/src/PreCue/precuelib.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/PreImage/preimagelib.h"
#include "Kernel/common/src/PreImage/testing/libtable_test_util.h"

namespace {

using fa_test::errorOf;

TEST(PreCueLib, TableRowsBasesAndCreation) {
  vpt_init();
  vpt_init();  // a second call changes nothing and raises nothing
  vpt_registerClasses();
  const vpi_test::LibRow kRows[] = {
      {"vpt_NoClass", nullptr},
      {"vpt_SclPreCue", "evc_PreCue"},
      {"vpt_SclPreCueCreator", "evc_PreCueCreator"},
      {"vpt_JpvParam", "ebs_Object"},
      {"vpt_Jpv", "ebs_Object"},
      {"vpt_JpvPreCue", "evc_PreCue"},
      {"vpt_JpvPreCueCreator", "evc_PreCueCreator"},
  };
  ASSERT_EQ(7, vpt_classCount());
  vpi_test::expectTable(kRows, 7, 0x42b000, "vpt");
  // The lower library came with it.
  EXPECT_STREQ("vpi_JpvPreImage", ebs_classIdByNumber(vpi_CID_JpvPreImage).name);
}

TEST(PreCueLib, FactoryRefusals) {
  vpt_init();
  EXPECT_EQ("ert_Error ebs_Object* vpt_create( uint32 classIdA ): creation of class 'vpt_NoClass' is disabled or not "
            "implemented",
            errorOf([] { delete vpt_create(0x42b000); }));
  EXPECT_EQ(
      "ert_Error ebs_Object* vpt_create( uint32 classIdA ): cannot create class of type number '4370439' class is not "
      "registred",
      errorOf([] { delete vpt_create(0x42b007); }));
}

}  // namespace
