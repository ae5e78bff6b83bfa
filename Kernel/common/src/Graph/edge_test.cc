// Edges: text and binary forms, copies that leave node pointers unbound.
#include "Kernel/common/src/Graph/edge.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// What a save writes, in either form, loads back: the form was detected from
// the file's first byte, the low byte of index1 in binary, so an edge from
// node 5 or from node 40 ('(') saved in binary was read as text and refused;
// a text save under a picture's extension was read as binary.
class EdgeFiles : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { egp_init(); }
};

TEST_F(EdgeFiles, WhatASaveWritesLoadsBack) {
  const std::pair<int32, int32> rows[] = {{5, 3}, {40, -1}, {0, 7}, {1, 2}, {-12, 0x2a2a4949}, {0x6e6e6f63, 0x7463656e}};
  int file = 0;
  for (const auto& row : rows) {
    egp_Edge edge;
    edge.index1 = row.first;
    edge.index2 = row.second;
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY, esm_IO_OLD_BINARY1}) {
      for (const char* extension : {".edge", ".png"}) {
        SCOPED_TRACE(formOf(edge) + ", type " + std::to_string(type) + ", " + extension);
        const std::string name = dir + "e" + std::to_string(file++) + extension;
        edge.save(name.c_str(), type);
        egp_Edge back;
        EXPECT_EQ("(no error)", fa_test::errorOf([&] { back.load(name.c_str()); }));
        EXPECT_TRUE(back == edge);
      }
    }
  }
}

}  // namespace
