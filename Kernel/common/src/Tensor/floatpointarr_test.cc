// The arrays of 2-D and 3-D float vectors: stored forms and the readers'
// label difference, the resize rule under reading, conversions through the
// object assignment, growth by pushBack (also of an element of the array
// itself), selections and the refusals of hostile counts and indices.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::indexArr;
using ets_test::readFrom;
using ets_test::streamOf;

// Appends one by one from an empty array, so the capacity follows pushBack's doubling: two vectors
// exactly fill their block, five leave room to spare. The tests of reuse and of growth below
// depend on that.
ets_Float2DVecArr arr2(std::vector<ets_Float2DVec> vecsA) {
  ets_Float2DVecArr a;
  for (const ets_Float2DVec& v : vecsA) a.pushBack(v);
  return a;
}

// Joins the vectors' own stream forms without the array's tag or count, so one comparison covers
// values, order and number of elements: ( 1, 2 ) and ( 3.5, -4 ) give "( 1, 2 )( 3.5, -4 )".
std::string texts(const ets_Float2DVecArr& aA) {
  std::string out;
  for (int32 i = 0; i < aA.size(); ++i) out += streamOf(aA[i]);
  return out;
}

class FloatPointArr : public ets_test::TensorTest {};

TEST_F(FloatPointArr, StoredForms) {
  EXPECT_EQ("ets_Float2DVecArr size = 2 ( ( 1, 2 ), ( 3.5, -4 ) )",
            streamOf(arr2({ets_Float2DVec(1, 2), ets_Float2DVec(3.5f, -4)})));
  EXPECT_EQ("ets_Float2DVecArr size = 0 (  )", streamOf(ets_Float2DVecArr()));
  ets_Float3DVecArr three;
  three.pushBack(ets_Float3DVec(1, 2, 3));
  // The 3-D form ends in a newline and the 2-D form does not; an empty array of either kind keeps
  // both blanks between its parentheses.
  EXPECT_EQ("ets_Float3DVecArr size = 1 ( ( 1, 2, 3 ) )\n", streamOf(three));
  EXPECT_EQ("ets_Float3DVecArr size = 0 (  )\n", streamOf(ets_Float3DVecArr()));

  // Reading two vectors into an array of five keeps its block.
  ets_Float2DVecArr target = arr2({{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}});
  int32 capacity = target.allocatedSize;
  readFrom(target, "ets_Float2DVecArr size = 2 ( ( 1, 2 ), ( 3.5, -4 ) )");
  EXPECT_EQ("( 1, 2 )( 3.5, -4 )", texts(target));
  EXPECT_EQ(capacity, target.allocatedSize);
  readFrom(target, "ets_Float2DVecArr size = 0 (  )");
  EXPECT_EQ(0, target.size());

  // Comparing streams rather than values asks that a second writing repeats the first: the same
  // text in ASCII, the same bytes in binary. The targets are new in each pass, so nothing read as
  // ASCII can satisfy the binary check.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_Float2DVecArr a = arr2({{1e-30f, -7}, {5, 0.1f}}), b;
    readFrom(b, streamOf(a, type), type);
    EXPECT_EQ(streamOf(a, type), streamOf(b, type));
    ets_Float3DVecArr c;
    readFrom(c, streamOf(three, type), type);
    EXPECT_EQ(streamOf(three, type), streamOf(c, type));
  }
  // Six bytes come before the count, four hold the count and each vector takes two 4-byte floats:
  // 6 + 4 + 16 = 26.
  EXPECT_EQ(6u + 4 + 2 * 8, streamOf(arr2({{1, 2}, {3, 4}}), esm_IO_BINARY).size());

  // The 2-D reader's label includes the blank after '='; the 3-D one does not.
  EXPECT_NE("", errorOf([&] { readFrom(target, "ets_Float2DVecArr size =1 ( ( 1, 2 ) )"); }));
  readFrom(three, "ets_Float3DVecArr size =1 ( ( 4, 5, 6 ) )");
  EXPECT_EQ("ets_Float3DVecArr size = 1 ( ( 4, 5, 6 ) )\n", streamOf(three));
}

TEST_F(FloatPointArr, HostileCountsAreRefused) {
  ets_Float2DVecArr a;
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(a, "ets_Float2DVecArr size = -2 ( )"); }).find("negative count -2"));
  std::string bytes = streamOf(arr2({{1, 2}}), esm_IO_BINARY);
  // 0x20000000 vectors of 8 bytes are 2^32 bytes, a product that wraps to 0 in 32 bits, while the
  // stream carries the data of just one vector.
  int32 huge = 0x20000000;
  bytes.replace(6, 4, reinterpret_cast<const char*>(&huge), 4);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(a, bytes, esm_IO_BINARY); }).find("exceeds the"));
  // The refused reads leave no block behind in the array.
  EXPECT_EQ(0, a.allocatedSize);
}

TEST_F(FloatPointArr, ObjectAssignmentConverts) {
  ets_Int2DVecArr ints;
  // 16777217 is 2^24 + 1, the first positive integer that a float cannot hold.
  ints.pushBack(ets_Int2DVec(-3, 16777217));
  ets_Float3DVecArr threes;
  threes.pushBack(ets_Float3DVec(1, 2, 3));
  threes.pushBack(ets_Float3DVec(-4, 5, 6));
  ets_Float2DVecArr a;
  // The cast selects the overload that takes an ebs_Object, where the source's class has to be
  // found at run time.
  a = static_cast<const ebs_Object&>(ints);
  EXPECT_EQ("( -3, 1.67772e+07 )", texts(a));
  // The text above has six digits and could not tell 16777216 from its neighbours, hence the exact
  // comparison.
  EXPECT_EQ(16777216.0f, a[0].y);  // the nearest float
  // Going from 3-D to 2-D drops z, and the target grows from one vector to two.
  a = static_cast<const ebs_Object&>(threes);
  EXPECT_EQ("( 1, 2 )( -4, 5 )", texts(a));
  ets_Float2DVecArr copied(static_cast<const ebs_Object&>(arr2({{8, 9}})));
  EXPECT_EQ("( 8, 9 )", texts(copied));
  EXPECT_EQ("( 1, 2 )( -4, 5 )", texts(ets_Float2DVecArr(threes)));
  EXPECT_EQ("( -3, 1.67772e+07 )", texts(ets_Float2DVecArr(ints)));

  ets_FloatVec foreign;
  EXPECT_EQ("ert_Error ebs_Object& ets_Float2DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_FloatVec&' into 'ets_Float2DVecArr&'",
            errorOf([&] { a = static_cast<const ebs_Object&>(foreign); }));
  EXPECT_EQ("( 1, 2 )( -4, 5 )", texts(a));
  // The conversion works one way: a 3-D array refuses a 2-D source and keeps its own vectors.
  EXPECT_EQ("ert_Error ebs_Object& ets_Float3DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_Float2DVecArr&' into 'ets_Float3DVecArr&'",
            errorOf([&] { threes = static_cast<const ebs_Object&>(a); }));
  EXPECT_EQ(2, threes.size());
}

TEST_F(FloatPointArr, PushBackDoublesAndKeeps) {
  ets_Float2DVecArr a;
  // Growth still doubles with fitMemory set: five appends take the capacity through 1, 2, 4, 4 and
  // 8.
  a.fitMemory = true;
  for (int i = 0; i < 5; ++i) a.pushBack(ets_Float2DVec(static_cast<float>(i), 0));
  EXPECT_EQ(8, a.allocatedSize);
  EXPECT_EQ("( 0, 0 )( 1, 0 )( 2, 0 )( 3, 0 )( 4, 0 )", texts(a));
  // Appending an element of the array itself while the block is replaced.
  ets_Float2DVecArr full = arr2({{1, 1}, {2, 2}});
  // With room to spare the append would not replace the block, and the check below would pass
  // without testing that case.
  ASSERT_EQ(full.size(), full.allocatedSize);
  full.pushBack(full[1]);
  EXPECT_EQ("( 1, 1 )( 2, 2 )( 2, 2 )", texts(full));
  ets_Int2DVecArr ints;
  ints.pushBack(ets_Int2DVec(7, -7));
  ints.pushBack(ints[0]);
  EXPECT_EQ(7, ints[1].x);
  EXPECT_EQ(-7, ints[1].y);
  // Capacities 1, 2, 4, 4 from empty, for both point arrays.
  ets_Int2DVecArr grownInts;
  ets_Float2DVecArr grownFloats;
  // Only the integer array gets the flag, so equal capacities at each step show that neither the
  // flag nor the element type changes the growth.
  grownInts.fitMemory = true;
  std::vector<int32> capacities;
  for (int32 i = 0; i < 4; ++i) {
    grownInts.pushBack(ets_Int2DVec(i, -i));
    grownFloats.pushBack(ets_Float2DVec(static_cast<float>(i), 0.5f));
    capacities.push_back(grownInts.allocatedSize);
    EXPECT_EQ(grownInts.allocatedSize, grownFloats.allocatedSize);
  }
  EXPECT_EQ((std::vector<int32>{1, 2, 4, 4}), capacities);
  EXPECT_EQ(-3, grownInts[3].y);
  EXPECT_EQ("( 0, 0.5 )( 1, 0.5 )( 2, 0.5 )( 3, 0.5 )", texts(grownFloats));
}

TEST_F(FloatPointArr, SelectionAndEquality) {
  ets_Float2DVecArr source = arr2({{0, 0}, {1, 1}, {2, 2}}), picked;
  picked.subArr(source, indexArr({2, 0, 2}));
  EXPECT_EQ("( 2, 2 )( 0, 0 )( 2, 2 )", texts(picked));
  // Copying in place would fail here: position 0 takes ( 2, 2 ), and index 0 would then read that
  // instead of ( 0, 0 ).
  source.subArr(source, indexArr({2, 0, 2}));
  EXPECT_EQ("( 2, 2 )( 0, 0 )( 2, 2 )", texts(source));
  // Index 3 is one past the last vector and follows a valid index; the destination must still keep
  // its three vectors, not shrink to two.
  EXPECT_EQ("ert_RangeError ets_Float2DVecArr& ets_Float2DVecArr::subArr( const ets_Float2DVecArr& srcA, const "
            "ebs_IntArr& indexArrA ): index 3 outside the 3 vectors",
            errorOf([&] { picked.subArr(source, indexArr({0, 3})); }));
  EXPECT_EQ("( 2, 2 )( 0, 0 )( 2, 2 )", texts(picked));
  EXPECT_NE("", errorOf([&] { picked.subArr(source, indexArr({-1})); }));

  ets_Float2DVecArr a = arr2({{1000, 1}, {0, 2}});
  // Equality has a tolerance: near 1000 a difference of 0.05 passes and 0.2 does not. Arrays of
  // different length are unequal even where their common vectors match.
  EXPECT_TRUE(a == arr2({{1000.05f, 1}, {0, 2}}));
  EXPECT_FALSE(a == arr2({{1000.2f, 1}, {0, 2}}));
  EXPECT_FALSE(a == arr2({{1000, 1}}));
  // Through the object interface only the classes count.
  EXPECT_TRUE(static_cast<const ebs_Object&>(a) == static_cast<const ebs_Object&>(ets_Float2DVecArr()));
}

TEST_F(FloatPointArr, Float3DFileRoundTrip) {
  std::string name = testing::TempDir() + "float3dvecarr_test.txt";
  ets_Float3DVecArr a, b;
  a.pushBack(ets_Float3DVec(1.5f, -2, 1e-12f));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    a.save(name.c_str(), type);
    // load is not told the form, so it has to recognise ASCII or binary from the file itself.
    b.load(name.c_str());
    EXPECT_TRUE(a == b);
  }
  std::remove(name.c_str());
  EXPECT_NE("", errorOf([&] { b.load((name + ".missing").c_str()); }));
}

}  // namespace
