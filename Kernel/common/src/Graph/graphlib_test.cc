// The class table row by row, creation by class id and its refusals, and the
// base chains once registered.
#include "Kernel/common/src/Graph/graphlib.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;

// Test names follow the two states of the table: constant rows that can be looked up directly, and
// base links that exist once the library is registered.
class GraphLib : public egp_test::GraphTest {};

TEST_F(GraphLib, TableRowsAndCreation) {
  struct Row {
    uint32 id;
    const char* name;
    bool creatable;
  };
  // Creatable classes whose code is not built yet are refused for now; the
  // rows below list what the factory makes today.
  const Row rows[] = {
      {0x7000, "egp_NoClass", false},      {0x7003, "egp_Edge", false},        {0x7004, "egp_Graph", false},
      {0x7005, "egp_JetGraph", false},     {0x700a, "egp_PlainGraphList", false},
      {0x7007, "egp_ObjGraph", true},      {0x7008, "egp_ObjNode", true},
      {0x700c, "egp_RawGraph", true},      {0x700d, "egp_RawNode", true},      {0x7012, "egp_SpatialMap", false},
      {0x7014, "egp_GraphMetric", false},  {0x7015, "egp_StdGraphMetric", true},  {0x7016, "egp_GraphMerger", false}, {0x7018, "egp_RigidFit", false},     {0x7019, "egp_StdRigidFit", true},
      {0x700e, "egp_SpatialGraph", true},  {0x700f, "egp_SpatialNode", true},
  };
  EXPECT_EQ(26, egp_classCount());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ebs_ClassId& cid = egp_classIdOf(row.id);
    EXPECT_EQ(row.id, cid.number);
    EXPECT_STREQ(row.name, cid.name);
    if (row.creatable) {
      // The smart pointer is the sole holder of the new object, hence the count of 1 below.
      // Comparing the id of the live object with the row catches a creator filled in at the wrong
      // position.
      ebs_ObjectPtr object;
      object.create(cid);
      EXPECT_EQ(row.id, object->classId().number);
      EXPECT_EQ(1, object->refCount);
    } else {
      // errorOf puts the error class in front of the message. The delete matters just when nothing
      // is thrown: it frees an object that should have been refused.
      EXPECT_EQ(std::string("ert_Error ebs_Object* egp_create( uint32 classIdA ): creation of class '") + row.name +
                    "' is disabled or not implemented",
                errorOf([&] { delete egp_create(row.id); }));
    }
  }
  // 0x701a is 28698 in decimal, and its position 26 is the first one past the table. It therefore
  // gets the "not registred" message, while a known row with a null creator gets "disabled".
  EXPECT_EQ("ert_Error ebs_Object* egp_create( uint32 classIdA ): cannot create class of type number '28698' class is "
            "not registred",
            errorOf([] { delete egp_create(0x701a); }));
}

TEST_F(GraphLib, BaseChainsAfterRegistration) {
  egp_init();  // a second call changes nothing
  const ebs_ClassId* row = &egp_classIdOf(egp_CID_BunchGraph);
  std::string chain;
  // Starting at row->base leaves the class itself out of the chain. Each name is followed by a
  // blank, so the expected string ends in one.
  for (row = row->base; row != nullptr; row = row->base) chain += std::string(row->name) + " ";
  EXPECT_EQ("egp_JetGraph egp_SpatialGraph egp_RawGraph egp_Graph ebs_Object ", chain);
  // These rows name egp_NoClass as their base, which resolves to a null link, so a walk up the
  // chain ends here.
  EXPECT_EQ(nullptr, egp_classIdOf(egp_CID_Edge).base);
  EXPECT_EQ(nullptr, egp_classIdOf(egp_CID_PlainGraphList).base);
  // isA looks upwards: egp_ObjNode reaches egp_RawNode by way of egp_SpatialNode, but a raw node
  // is not a spatial node.
  EXPECT_TRUE(egp_classIdOf(egp_CID_ObjNode).isA(egp_classIdOf(egp_CID_RawNode)));
  EXPECT_FALSE(egp_classIdOf(egp_CID_RawNode).isA(egp_classIdOf(egp_CID_SpatialNode)));
}

}  // namespace
