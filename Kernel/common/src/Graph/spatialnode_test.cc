// Spatial nodes: two- and three-component text positions, the binary format
// byte, tolerance of position equality and the class-dispatched operators.
#include "Kernel/common/src/Graph/spatialnode.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;
using egp_test::formOf;
using egp_test::readFrom;

class SpatialNode : public egp_test::GraphTest {};

TEST_F(SpatialNode, Forms) {
  egp_SpatialNode node;
  node.id = 4;
  node.position = ets_Float3DVec(1.5f, -2, 0.25f);
  EXPECT_EQ("egp_SpatialNode id = 4\ngroup bit field = 0X80000000\nposition ( 1.5, -2, 0.25 )\n", formOf(node));
  std::string binary = formOf(node, esm_IO_BINARY);
  // The last 13 of these bytes are three float32 components and the format byte.
  ASSERT_EQ(27u, binary.size());
  EXPECT_EQ('\0', binary.back());
  egp_SpatialNode back;
  readFrom(back, binary, esm_IO_BINARY);
  EXPECT_TRUE(back == node);
  readFrom(back, formOf(node));
  EXPECT_TRUE(back == node);

  readFrom(back, "id = 1 group bit field = 0 position ( 1, 2 )");
  EXPECT_EQ(0, back.position.z);
  EXPECT_EQ(2, back.position.y);
  // Values that do not occur in the text below, so the later check shows that the failed read left
  // the position alone.
  back.position = ets_Float3DVec(7, 7, 7);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, "id = 1 group bit field = 0 position ( 1, 2, 3, 4 )"); })
                                   .find("expected ')'"));
  EXPECT_TRUE(back.position == ets_Float3DVec(7, 7, 7));

  std::string old = binary;
  // Setting just the last byte turns a valid node into one of the refused format.
  old.back() = '\1';
  EXPECT_EQ("ert_Error egp_SpatialNode::read( esm_InStream&, esm_IOType ): old file format",
            errorOf([&] { readFrom(back, old, esm_IO_BINARY); }));
  // 26 bytes hold everything but the format byte, which must raise an error too.
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, binary.substr(0, 26), esm_IO_BINARY); }));
}

TEST_F(SpatialNode, EqualityAndAssignment) {
  egp_SpatialNode a, b;
  a.position = ets_Float3DVec(1, 2, 3);
  // The x values differ by 0.00005, inside the tolerance of about 0.0001.
  b.position = ets_Float3DVec(1.00005f, 2, 3);
  EXPECT_TRUE(a == b);
  a.position = ets_Float3DVec();
  // The tolerance is relative: here it is about 1e-34, so even a difference of 1e-30 from zero
  // counts.
  b.position = ets_Float3DVec(1e-30f, 0, 0);
  EXPECT_FALSE(a == b);

  egp_RawNode raw;
  raw.id = 3;
  raw.groupBF = 0x80000001u;
  a.id = 3;
  a.groupBF = 0x80000001u;
  // The casts select the virtual operator, which ignores a's position against a plain raw node.
  EXPECT_TRUE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(raw));
  ebs_IntArr arr;
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(arr));
  raw.id = 8;
  static_cast<ebs_Object&>(b) = static_cast<const ebs_Object&>(raw);
  EXPECT_EQ(8, b.id);
  // The x set before the equality check survives, since a raw node brings no position.
  EXPECT_EQ(1e-30f, b.position.x);
  EXPECT_NE(std::string::npos,
            errorOf([&] { static_cast<ebs_Object&>(b) = static_cast<const ebs_Object&>(arr); }).find("egp_RawNode"));
  ebs_ObjectPtr clone = b.clone();
  EXPECT_TRUE(*clone == b);
}

}  // namespace
