// The geometry library's class table and create function, position by
// position, and its once-only registration.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"

namespace {

using ege_test::errorOf;

struct Row {
  const char* name;
  const char* base;  // nullptr: no registered base
  bool abstractOrRetired;
};

// Indexed by position, so the order must match the library's table. The rows are written out again
// here so that a changed or moved table entry fails the test.
const Row kRows[15] = {
    {"ege_NoClass", nullptr, true},
    {"ege_Object2D", "ebs_Object", true},
    {"ege_Cluster2D", "ege_Object2D", false},
    {"removed", nullptr, true},
    {"ege_BallCluster2D", "ege_Cluster2D", false},
    {"ege_Object3D", "ebs_Object", true},
    {"ege_Cluster3D", "ege_Object3D", false},
    {"removed", nullptr, true},
    {"removed", nullptr, true},
    {"removed", nullptr, true},
    {"removed", nullptr, true},
    {"ege_RBFMap3D", "ets_VectorMap3D", false},
    {"ege_Cluster3DArr", "ebs_Object", false},
    {"ege_Cluster2DArr", "ebs_Object", false},
    {"ege_RBFMap2D", "ets_VectorMap2D", false},
};

std::string disabled(const char* nameA) {
  return std::string("ert_Error ebs_Object* ege_create( uint32 classIdA ): creation of class '") + nameA +
         "' is disabled or not implemented";
}

class GeometryLib : public ege_test::GeometryTest {};

TEST_F(GeometryLib, TableRecordsAndFactory) {
  ASSERT_EQ(15, ege_classCount());
  for (uint32 position = 0; position < 15; ++position) {
    const Row& row = kRows[position];
    uint32 id = 0x3000 + position;
    SCOPED_TRACE(row.name);
    const ebs_ClassId& record = ege_classIdOf(id);
    EXPECT_EQ(id, record.number);
    EXPECT_STREQ(row.name, record.name);
    // The table gives "ege_NoClass" as the base name of these positions, yet the record's base
    // pointer must be null.
    if (row.base == nullptr) {
      EXPECT_EQ(nullptr, record.base);
    } else {
      ASSERT_NE(nullptr, record.base);
      EXPECT_STREQ(row.base, record.base->name);
    }
    // Stays null when ege_create throws, which is how the two outcomes are told apart below.
    ebs_Object* created = nullptr;
    std::string error = errorOf([&] { created = ege_create(id); });
    if (created != nullptr) {
      EXPECT_FALSE(row.abstractOrRetired);
      // Asks the object for its own class, so a creator placed on the wrong line of the creator
      // table is caught.
      EXPECT_EQ(id, created->classId().number);
      EXPECT_EQ(1, created->refCount);
      // Deleted directly, as no counted pointer has taken over the object's first reference.
      delete created;
    } else {
      // Classes still to come have a null creator and share the refusal.
      EXPECT_EQ(disabled(row.name), error);
    }
  }
  // 0x300f is 12303 in decimal and position 15, the first one past the table.
  EXPECT_EQ("ert_Error ebs_Object* ege_create( uint32 classIdA ): cannot create class of type number '12303' class is "
            "not registred",
            errorOf([] { ege_create(0x300f); }));
  EXPECT_EQ(disabled("ege_Object2D"), errorOf([] { ege_create(0x3001); }));
  EXPECT_EQ(disabled("removed"), errorOf([] { ege_create(0x3007); }));
  EXPECT_EQ(disabled("ege_NoClass"), errorOf([] { ege_create(0x3000); }));
  // Only the exact numbers create; other bits fall back to the position's refusal.
  EXPECT_EQ(disabled("ege_Cluster2D"), errorOf([] { ege_create(0x403002); }));
}

TEST_F(GeometryLib, RegistersOnceAndResolvesBasesByName) {
  ege_init();
  // Registration already ran within ege_init, so this call must return at the flag.
  ege_registerClasses();
  const ebs_ClassId& rbf = ebs_classId("ege_RBFMap2D");
  EXPECT_EQ(0x300eu, rbf.number);
  ASSERT_NE(nullptr, rbf.base);
  EXPECT_STREQ("ets_VectorMap2D", rbf.base->name);
  // Two steps up the chain: ege_BallCluster2D to ege_Cluster2D to ege_Object2D.
  EXPECT_TRUE(ege_classIdOf(ege_CID_BallCluster2D).isA(ege_classIdOf(ege_CID_Object2D)));
  EXPECT_TRUE(ege_classIdOf(ege_CID_Cluster3D).isA(ebs_classId("ebs_Object")));
  // The 2-D and 3-D branches share just ebs_Object, so neither counts as the other.
  EXPECT_FALSE(ege_classIdOf(ege_CID_Cluster3D).isA(ege_classIdOf(ege_CID_Object2D)));
  EXPECT_EQ(nullptr, ege_classIdOf(ege_CID_Removed9).base);
}

}  // namespace
