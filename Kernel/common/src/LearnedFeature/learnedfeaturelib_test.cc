/*
 * Checks the module's class table, its factory and its class registry against one another. Rows
 * are reached by number, objects are made by number or through a registered name, and base classes
 * are followed by pointer. Class numbers and names stand here as literals, so renumbering or
 * renaming a class has to be matched in these tests.
 */
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;

class LearnedFeatureLibTest : public vlf_test::LearnedFeatureTest {};

TEST_F(LearnedFeatureLibTest, TableRowsAreTheirClassNumbers) {
  // Asserted, not merely expected: the loop below looks up 30 rows, which has no meaning for a
  // table of another length.
  ASSERT_EQ(vlf_classCount(), 30);
  for (uint32 row = 0; row < 30; ++row) {
    const ebs_ClassId& cid = vlf_classIdOf(0x425000u + row);
    EXPECT_EQ(cid.number, 0x425000u + row);
    EXPECT_EQ(std::string(cid.name).substr(0, 4), "vlf_");
    // Registered: every name resolves to its row.
    EXPECT_EQ(ebs_classId(cid.name).number, cid.number) << cid.name;
  }
  // The placeholder and the atom records have no base class.
  for (uint32 id : {0x425000u, 0x425006u, 0x425008u, 0x42500au}) EXPECT_EQ(vlf_classIdOf(id).base, nullptr);
}

TEST_F(LearnedFeatureLibTest, FactoryCreatesOrRefuses) {
  ebs_ObjectPtr specs;
  specs.adopt(vlf_create(vlf_CID_Specs));
  ASSERT_EQ(specs->classId().number, 0x42500cu);
  // The casts rely on the class number asserted just above.
  EXPECT_EQ(static_cast<const vlf_Specs&>(*specs).scaleDevE, -1.0f);
  EXPECT_EQ(static_cast<const vlf_Specs&>(*specs).rollE, 0.0f);
  ebs_ObjectPtr byRegistry;
  byRegistry.create(ebs_classId("vlf_Opinion"));
  EXPECT_EQ(byRegistry->classId().number, 0x425003u);

  // Rows of the table that the factory refuses; the message carries the class name, so it is built
  // from the row.
  for (uint32 id : {0x425000u, 0x425001u, 0x425006u, 0x425008u, 0x42500au}) {
    const std::string name = vlf_classIdOf(id).name;
    EXPECT_EQ(errorOf([&] { vlf_create(id); }),
              err("ebs_Object* vlf_create( uint32 classIdA ): creation of class '" + name +
                  "' is disabled or not implemented"));
  }
  // The first number past the table: 0x425000 + 30 = 0x42501e, which the message prints in decimal
  // as 4345886.
  EXPECT_EQ(errorOf([] { vlf_create(0x42501e); }),
            err("ebs_Object* vlf_create( uint32 classIdA ): cannot create class of type number '4345886' class is "
                "not registred"));
}

TEST_F(LearnedFeatureLibTest, InitRegistersOnceAndResolvesForeignBases) {
  vlf_init();
  vlf_registerClasses();
  vlf_init();
  const ebs_ClassId& map = ebs_classId("vlf_MclRegSclMap");
  EXPECT_EQ(map.number, 0x425014u);
  std::vector<std::string> chain;
  // Collects the bases nearest first, so front() is the direct base and back() the root.
  for (const ebs_ClassId* c = map.base; c != nullptr; c = c->base) chain.push_back(c->name);
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.front(), "ets_ScalarMap");
  EXPECT_EQ(chain.back(), "ebs_Object");
  struct Row {
    const char* name;
    const char* base;
  };
  for (const Row& row : {Row{"vlf_Sequence", "vlf_Feature"}, Row{"vlf_ChannelDetector", "vde_Detector"},
                         Row{"vlf_BinClassifier", "vcl_BinClassifier"}, Row{"vlf_MultiClassifier", "vcl_MultiClassifier"},
                         Row{"vlf_PatchImageTrafo", "vde_ImageTrafo"}, Row{"vlf_SelectiveGraphMerger", "egp_GraphMerger"},
                         Row{"vlf_TwoPointPoseEstimator", "vde_PoseEstimator"},
                         Row{"vlf_LocalTopologyLayerDetector", "vde_LocalDetector"}}) {
    const ebs_ClassId& cid = ebs_classId(row.name);
    // Stops before the null base would be dereferenced in the next check.
    ASSERT_NE(cid.base, nullptr) << row.name;
    EXPECT_EQ(std::string(cid.base->name), row.base);
  }
}

}  // namespace
