// Edges: text and binary forms, copies that leave node pointers unbound.
#include "Kernel/common/src/Graph/edge.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::formOf;
using egp_test::readFrom;

class Edge : public egp_test::GraphTest {};

TEST_F(Edge, Forms) {
  egp_Edge edge;
  edge.index1 = 3;
  edge.index2 = -12;
  EXPECT_EQ("connection 3, -12", formOf(edge));
  EXPECT_EQ(std::string("\x03\0\0\0\xf4\xff\xff\xff", 8), formOf(edge, esm_IO_BINARY));
  const char* texts[] = {"connection 3, -12", "connection 3 ,-12", "\n# note\nconnection \n 3\n, -12"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    egp_Edge back;
    readFrom(back, text);
    EXPECT_TRUE(back == edge);
  }
  egp_Edge back;
  readFrom(back, formOf(edge, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(back == edge);
}

TEST_F(Edge, CopiesAreUnboundAndOrdered) {
  egp_NodePtr a, b;
  a.create(egp_classIdOf(egp_CID_RawNode));
  b.create(egp_classIdOf(egp_CID_RawNode));
  egp_Edge bound;
  bound.index1 = 2;
  bound.index2 = 5;
  bound.node1Ptr = a;
  bound.node2Ptr = b;
  EXPECT_EQ(2, a->refCount);
  egp_Edge copy(bound);
  EXPECT_TRUE(copy.node1Ptr.isNull());
  EXPECT_EQ(2, a->refCount);
  bound = copy;  // assignment drops the bound references
  EXPECT_EQ(1, a->refCount);
  EXPECT_EQ(1, b->refCount);
  egp_Edge reversed;
  reversed.index1 = 5;
  reversed.index2 = 2;
  EXPECT_FALSE(reversed == copy);
}

}  // namespace
