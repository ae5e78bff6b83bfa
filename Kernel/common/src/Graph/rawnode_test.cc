// Raw nodes: stream forms (with and without class tag, "no groups", bit 31
// forced on read), class-checked assignment and comparison, node pointers.
#include "Kernel/common/src/Graph/rawnode.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;
using egp_test::formOf;
using egp_test::readFrom;

class RawNode : public egp_test::GraphTest {};

TEST_F(RawNode, Forms) {
  egp_RawNode node;
  EXPECT_EQ("egp_RawNode id = 0\ngroup bit field = 0X80000000\n", formOf(node));
  node.id = -12;
  node.groupBF = 5;  // stored with bit 31 clear, as another program may
  std::string binary = formOf(node, esm_IO_BINARY);
  // After the six tag bytes come the id and then the group word, four bytes each with the low byte
  // first: -12 gives f4 ff ff ff and 5 gives 05 00 00 00. Writing does not set bit 31; only the
  // read below does.
  EXPECT_EQ(std::string("\0\0\x0d\x70\0\0\xf4\xff\xff\xff\x05\0\0\0", 14), binary);
  egp_RawNode back;
  readFrom(back, binary, esm_IO_BINARY);
  EXPECT_EQ(-12, back.id);
  EXPECT_EQ(0x80000005u, back.groupBF.word);

  struct Case {
    const char* text;
    int32 id;
    uint32 bits;
  };
  // The reader sets bit 31 after parsing, so "no groups" gives 0 and then 0x80000000, and 0X3
  // becomes 0x80000003.
  const Case cases[] = {
      {"egp_RawNode id = 3 group bit field = no groups", 3, 0x80000000u},
      {"id = 4 group bit field = 0X3", 4, 0x80000003u},  // no class tag
      {"egp_RawNode id = -5 group bit field = 5", -5, 0x80000005u},
      {"egp_RawNode\n# comment\n id = 6 group bit field = 0x80000001", 6, 0x80000001u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    egp_RawNode read;
    readFrom(read, c.text);
    EXPECT_EQ(c.id, read.id);
    EXPECT_EQ(c.bits, read.groupBF.word);
  }
  egp_RawNode refused;
  // A graph's tag is not a node tag, so the reader leaves it in the stream and the "id = " label
  // fails on it.
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(refused, "egp_RawGraph id = 1 group bit field = 0"); })
                                   .find("expected 'id = '"));
}

TEST_F(RawNode, AssignmentComparisonAndPointers) {
  egp_RawNode a, b;
  a.id = 9;
  a.groupBF = 0x80000002u;
  b.ebs_Object::operator=(a);
  // The casts pick the virtual overload with its class check; without them the inline node-to-node
  // assignment would be called.
  static_cast<ebs_Object&>(b) = static_cast<const ebs_Object&>(a);
  EXPECT_TRUE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(b));
  b.groupBF = 0x80000000u;
  EXPECT_FALSE(a == b);
  ebs_IntArr arr;
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(arr));
  EXPECT_EQ("ert_Error ebs_Object& egp_RawNode::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ebs_IntArr&' into 'egp_RawNode&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(arr); }));
  // The class check raises before a field is copied, so the target keeps its id.
  EXPECT_EQ(9, a.id);

  egp_NodePtr ptr;
  EXPECT_EQ("ert_Error egp_NodePtr::create( const ebs_ClassId& classIdA ): request to create a class 'egp_RawGraph' "
            "that is not derived from egp_RawNode",
            errorOf([&] { ptr.create(egp_classIdOf(egp_CID_RawGraph)); }));
  // The class id is checked before anything is created, so the pointer stays null.
  EXPECT_TRUE(ptr.isNull());
  ptr.create(egp_classIdOf(egp_CID_RawNode));
  EXPECT_EQ(1, ptr->refCount);
  egp_NodePtr keep(ptr);
  ptr.create(egp_classIdOf(egp_CID_RawNode));  // the first node goes from this pointer
  // The copy raised the first node's count to 2, and the second create() gave one hold back.
  EXPECT_EQ(1, keep->refCount);
  EXPECT_NE(keep.get(), ptr.get());
  EXPECT_NE(std::string::npos, errorOf([&] { ptr.create(egp_classIdOf(egp_CID_JetNode)); }).find("egp_JetNode"));
  // A refused create() raises before the new node is taken, so the second node stays held once.
  EXPECT_EQ(1, ptr->refCount);
}

}  // namespace
