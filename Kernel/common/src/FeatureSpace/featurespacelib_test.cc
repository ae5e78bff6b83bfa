// The class table, vfs_create's creations and refusals, and the once-only
// init and registration.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/FeatureSpace/dummysimnormer.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"

namespace {

using vfs_test::errorOf;

// The isA checks below hold only after vfs_init has run, since base names are resolved when the
// table is registered.
class FeatureSpaceLib : public vfs_test::FeatureSpaceTest {};

TEST_F(FeatureSpaceLib, TableRowsAndBases) {
  EXPECT_EQ(27, vfs_classCount());
  struct Row {
    uint32 id;
    const char* name;
    const char* base;
  };
  // The sample covers the first and last positions, bases inside and outside this library, and the
  // two rows that have a name but no creator (0x41300f and 0x413011).
  const Row rows[] = {
      {0x413000, "vfs_NoClass", "vfs_NoClass"},
      {0x413002, "vfs_ImageProjector", "ebs_Object"},
      {0x41300a, "vfs_KernelScalarMap", "ets_ScalarMap"},
      {0x41300d, "vfs_CascadeMap", "ets_ScalarMap"},
      {0x41300e, "vfs_ScalarMapRelator", "evc_Relator"},
      {0x41300f, "vfs_LdcScalarMap", "ets_ScalarMap"},
      {0x413011, "vfs_SimNormer", "ebs_Object"},
      {0x413019, "vfs_WindowSimNormer", "vfs_SimNormer"},
      {0x41301a, "vfs_RelatorSimNormerArrRelator", "evc_ArrRelator"},
  };
  for (const Row& row : rows) {
    const ebs_ClassId& record = vfs_classIdOf(row.id);
    EXPECT_EQ(row.id, record.number);
    EXPECT_STREQ(row.name, record.name);
    EXPECT_STREQ(row.base, record.baseName);
  }
  // Every position holds its own number.
  for (uint32 id = 0x413000; id <= 0x41301a; ++id) EXPECT_EQ(id, vfs_classIdOf(id).number);
  // The registry resolved the bases: every normaliser tests as one.
  const ebs_ClassId& normer = vfs_classIdOf(vfs_CID_SimNormer);
  // The range stops at 0x413019 because the last row, 0x41301a, derives from evc_ArrRelator and is
  // no normaliser despite its name.
  for (uint32 id = 0x413012; id <= 0x413019; ++id) EXPECT_TRUE(vfs_classIdOf(id).isA(normer)) << id;
  EXPECT_FALSE(vfs_classIdOf(vfs_CID_IdentityMap).isA(normer));
}

TEST_F(FeatureSpaceLib, CreatesByClassId) {
  ebs_ObjectPtr l1;
  l1.create(vfs_classIdOf(vfs_CID_L1SimNormer));
  // ASSERT rather than EXPECT: a null or wrongly typed object must end the test here, before the
  // unchecked static_cast below.
  ASSERT_NE(nullptr, dynamic_cast<vfs_L1SimNormer*>(l1.get()));
  EXPECT_EQ(0.25f, static_cast<vfs_L1SimNormer&>(*l1).factor());
  ebs_Object* dummy = vfs_create(vfs_CID_DummySimNormer);
  EXPECT_NE(nullptr, dynamic_cast<vfs_DummySimNormer*>(dummy));
  // vfs_create hands back a plain new object, so the caller has to delete it.
  delete dummy;
}

TEST_F(FeatureSpaceLib, RefusesWithTheTableName) {
  const std::string disabled = "ebs_Object* vfs_create( uint32 classIdA ): creation of class '";
  const struct {
    uint32 id;
    std::string message;
  } cases[] = {
      {0x413011, disabled + "vfs_SimNormer' is disabled or not implemented"},
      {0x41300f, disabled + "vfs_LdcScalarMap' is disabled or not implemented"},
      {0x413000, disabled + "vfs_NoClass' is disabled or not implemented"},
      {0x41301b,
       "ebs_Object* vfs_create( uint32 classIdA ): cannot create class of type number '4272155' class is not "
       "registred"},
      {0xffffffffu,
       "ebs_Object* vfs_create( uint32 classIdA ): cannot create class of type number '4294967295' class is not "
       "registred"},
  };
  // Two paths refuse. Id 0x413000 misses the creatable range because subtracting 0x413001 wraps
  // around, yet its position 0 is in the table, so its name is reported. Id 0x41301b has position
  // 27, equal to the class count, and 0xffffffff has position 4095; both get the message with the
  // number, printed unsigned.
  for (const auto& c : cases) EXPECT_EQ(c.message, errorOf([&] { vfs_create(c.id); })) << c.id;
}

TEST_F(FeatureSpaceLib, InitAndRegistrationRunOnce) {
  // Already initialised by the fixture: further calls return at once (a
  // second registration would raise the registry's "registered twice").
  EXPECT_EQ("(no error)", errorOf([] {
              vfs_init();
              // Registration has its own flag apart from the one in vfs_init, so the direct call
              // is checked as well.
              vfs_registerClasses();
              vfs_init();
            }));
}

}  // namespace
