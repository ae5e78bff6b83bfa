// The enumeration texts: exact matches only, "undefined" for unknown numbers,
// stream forms without separators.
#include "Kernel/common/src/Graph/graphenums.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;

TEST(GraphEnums, TextsConvertExactly) {
  egp_EqualType equal = static_cast<egp_EqualType>(0);
  ebs_String("EqualTopology") >> equal;
  EXPECT_EQ(egp_EQUAL_TOPOLOGY, equal);
  egp_NodeRefType ref = egp_NODE_INDEX;
  ebs_String("NodeGroupMask") >> ref;
  EXPECT_EQ(egp_NODE_GROUP_MASK, ref);
  ebs_String("NodeId") >> ref;
  EXPECT_EQ(egp_NODE_ID, ref);
  for (const char* bad : {"equaltopology", "EqualTopologyX", " EqualTopology", ""}) {
    EXPECT_EQ(std::string("ert_Error const ebs_String& operator>>( const ebs_String& stringA, egp_EqualType& "
                          "equalTypeA ): could not parse '") +
                  bad + "'",
              errorOf([&] { ebs_String(bad) >> equal; }));
  }
  for (const char* bad : {"Node", "NodeIdX"}) {
    EXPECT_NE(std::string::npos, errorOf([&] { ebs_String(bad) >> ref; }).find("could not parse"));
  }
  // The whole text counts, also past a zero byte.
  ebs_String zeroed("NodeIdXx");
  zeroed.data[6] = 0;
  ebs_String zeroedEqual("EqualTopology x");
  zeroedEqual.data[13] = 0;
  EXPECT_NE(std::string::npos, errorOf([&] { zeroed >> ref; }).find("could not parse 'NodeId'"));
  EXPECT_NE(std::string::npos, errorOf([&] { zeroedEqual >> equal; }).find("could not parse 'EqualTopology'"));
  EXPECT_EQ(egp_NODE_ID, ref);

  ebs_String text("a longer text than needed");
  text << egp_NODE_INDEX;
  EXPECT_STREQ("NodeIndex", text.cStr());
  for (int32 v : {0, 2}) {
    EXPECT_EQ("ert_Error ebs_String& operator<<( ebs_String& stringA, egp_EqualType equalTypeA ): undefined equality "
              "type",
              errorOf([&] { egp_string(static_cast<egp_EqualType>(v)); }));
  }
  for (int32 v : {0, 4}) {
    EXPECT_EQ("ert_Error ebs_String& operator<<( ebs_String& stringA, egp_NodeRefType nodeRefTypeA ): undefined node "
              "ref type",
              errorOf([&] { egp_string(static_cast<egp_NodeRefType>(v)); }));
  }
}

TEST(GraphEnums, StreamForms) {
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    esm_OutMemStream out(type);
    out << egp_NODE_GROUP_MASK;
    EXPECT_EQ("NodeGroupMask", fa_test::bytesOf(out));
    esm_InMemStream in(out.data(), out.size(), type);
    egp_NodeRefType ref = egp_NODE_INDEX;
    in >> ref;
    EXPECT_EQ(egp_NODE_GROUP_MASK, ref);
  }
  esm_OutMemStream out(esm_IO_ASCII);
  out << egp_NODE_ID << egp_NODE_INDEX;
  esm_InMemStream in(out.data(), out.size(), esm_IO_ASCII);
  egp_NodeRefType ref = egp_NODE_GROUP_MASK;
  EXPECT_NE(std::string::npos, errorOf([&] { in >> ref; }).find("could not parse 'NodeIdNodeIndex'"));
  esm_InMemStream empty("", 0, esm_IO_ASCII);
  EXPECT_NE(std::string::npos, errorOf([&] { empty >> ref; }).find("could not parse ''"));
}

}  // namespace
