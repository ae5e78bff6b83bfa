// The class table, vfh_create's creations and refusals, and the once-only
// init and registration.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"

namespace {

using vfh_test::errorOf;

class BinaryFaceCueLib : public vfh_test::BinaryFaceCueTest {};

TEST_F(BinaryFaceCueLib, TableRowsAndBases) {
  EXPECT_EQ(31, vfh_classCount());
  struct Row {
    uint32 id;
    const char* name;
    const char* base;
  };
  const Row rows[] = {
      {0x415000, "vfh_NoClass", "vfh_NoClass"},
      {0x415001, "vfh_Converter", "epi_Module"},
      {0x41500d, "vfh_ClassifierCascade", "ets_ScalarMap"},
      {0x41500e, "vfh_RFScalarMap", "ets_ScalarMap"},
      {0x415014, "vfh_TwinCue", "evc_Cue"},
      {0x41501a, "vfh_TwinArrRelator", "evc_ArrRelator"},
      {0x41501e, "vfh_BitVecArrCueRelator", "evc_Relator"},
  };
  for (const Row& row : rows) {
    const ebs_ClassId& record = vfh_classIdOf(row.id);
    EXPECT_EQ(row.id, record.number);
    EXPECT_STREQ(row.name, record.name);
    EXPECT_STREQ(row.base, record.baseName);
  }
  for (uint32 id = 0x415000; id <= 0x41501e; ++id) EXPECT_EQ(id, vfh_classIdOf(id).number);
  // The registry resolved the bases and finds the records by name.
  const ebs_ClassId byName("vfh_TwinCue");
  EXPECT_EQ(0x415014u, byName.number);
  EXPECT_TRUE(vfh_classIdOf(vfh_CID_TwinCue).isA(ebs_ClassId("evc_Cue")));
  EXPECT_TRUE(vfh_classIdOf(vfh_CID_ClassifierCascade).isA(ebs_ClassId("ets_ScalarMap")));
  EXPECT_TRUE(vfh_classIdOf(vfh_CID_RFScalarMap).isA(ebs_ClassId("ets_ScalarMap")));
  EXPECT_EQ(nullptr, vfh_classIdOf(vfh_CID_NoClass).base);
}

TEST_F(BinaryFaceCueLib, CreatesByClassId) {
  ebs_ObjectPtr bits;
  bits.create(vfh_classIdOf(vfh_CID_BitCue));
  ASSERT_NE(nullptr, dynamic_cast<vfh_BitCue*>(bits.get()));
  EXPECT_EQ(0, static_cast<vfh_BitCue&>(*bits).sizeE);
}

TEST_F(BinaryFaceCueLib, RefusesWithTheTableName) {
  const std::string disabled = "ebs_Object* vfh_create( uint32 classIdA ): creation of class '";
  const struct {
    uint32 id;
    std::string message;
  } cases[] = {
      {0x415002, disabled + "vfh_DispRelator' is disabled or not implemented"},
      {0x415011, disabled + "vfh_BitImageRelator' is disabled or not implemented"},
      {0x415000, disabled + "vfh_NoClass' is disabled or not implemented"},
      // Outside the library, positions 0 to 30 still name their row.
      {0x416004, disabled + "vfh_BitCue' is disabled or not implemented"},
      {0x41501f,
       "ebs_Object* vfh_create( uint32 classIdA ): cannot create class of type number '4280351' class is not "
       "registred"},
      {0xffffffffu,
       "ebs_Object* vfh_create( uint32 classIdA ): cannot create class of type number '4294967295' class is not "
       "registred"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, errorOf([&] { delete vfh_create(c.id); })) << c.id;
}

TEST_F(BinaryFaceCueLib, InitAndRegistrationRunOnce) {
  // Already initialised by the fixture: further calls return at once (a
  // second registration would raise the registry's "registered twice").
  EXPECT_EQ("(no error)", errorOf([] {
              vfh_init();
              vfh_registerClasses();
              vfh_init();
            }));
}

}  // namespace
