// The 3-D integer vector and the arrays of 2-D and 3-D integer vectors:
// arithmetic with wrapping and saturating conversions, the array stream
// forms with their older variants, the resize rule, growth by pushBack and
// the refusals of hostile counts and foreign classes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;

// Adds nothing to TensorTest; it gives the tests below their suite name.
class IntVec : public ets_test::TensorTest {};

void expectVec(const ets_Int3DVec& vA, int32 xA, int32 yA, int32 zA) {
  // On failure the vector's text form is printed, since EXPECT_TRUE alone would show only false.
  EXPECT_TRUE(vA == ets_Int3DVec(xA, yA, zA)) << streamOf(vA);
}

// Builds expected stream bytes from int32 values in the machine's own byte order, four bytes each
// with no padding between them.
std::string binary(std::initializer_list<int32> valuesA) {
  std::string bytes;
  for (int32 v : valuesA) bytes.append(reinterpret_cast<const char*>(&v), 4);
  return bytes;
}

TEST_F(IntVec, Int3DVecArithmetic) {
  expectVec(ets_Int3DVec(1, 0, 0).cross(ets_Int3DVec(0, 1, 0)), 0, 0, 1);
  // Swapping the operands must flip the sign of the cross product.
  expectVec(ets_Int3DVec(0, 1, 0).cross(ets_Int3DVec(1, 0, 0)), 0, 0, -1);
  expectVec(ets_Int3DVec(5, 5, 5) - ets_Int3DVec(1, 2, 3), 4, 3, 2);
  expectVec(ets_Int3DVec(5, 5, 5) + ets_Int3DVec(1, 2, 3), 6, 7, 8);
  // The dot product is 2 - 8 + 3 = -3.
  EXPECT_EQ(-3, ets_Int3DVec(1, 2, 3) * ets_Int3DVec(2, -4, 1));
  ets_Int3DVec v(3, -3, 4);
  v *= 0.5;
  expectVec(v, 1, -1, 2);
  expectVec(ets_Int3DVec(ets_Float3DVec(1.9f, -1.9f, 0.4f)), 1, -1, 0);
  // One value for each rule of the conversion: -2.5 truncates toward zero, 1e300 saturates and NaN
  // gives 0.
  expectVec(ets_Int3DVec(ets_Double3DVec(-2.5, 1e300, NAN)), -2, INT32_MAX, 0);
  EXPECT_EQ(9.0, ets_Int3DVec(1, 2, 2).norm2());
  EXPECT_EQ(3.0, ets_Int3DVec(1, 2, 2).norm());
  // Squares of large components do not overflow before the double.
  EXPECT_EQ(3.0 * 2147483647.0 * 2147483647.0, ets_Int3DVec(INT32_MAX, INT32_MAX, INT32_MAX).norm2());
  expectVec(ets_Int3DVec().normalized(), 0, 0, 0);
  expectVec(ets_Int3DVec(0, 0, 7).normalized(), 0, 0, 1);
  // Pins the effect of multiplying by the rounded reciprocal: 49 * (1.0 / 49) is slightly less
  // than 1 and truncates to 0, while 7 in the line above reaches 1.
  expectVec(ets_Int3DVec(0, 0, 49).normalized(), 0, 0, 0);
  expectVec(ets_Int3DVec(0, -5, 0).normalized(), 0, -1, 0);
  // The unit vector would be (0.6, 0.8, 0), and both fractions truncate to 0.
  expectVec(ets_Int3DVec(3, 4, 0).normalized(), 0, 0, 0);
  // int32 arithmetic wraps.
  expectVec(ets_Int3DVec(INT32_MAX, 0, 0) + ets_Int3DVec(1, 0, 0), INT32_MIN, 0, 0);
  ets_Int3DVec big(INT32_MAX, 1, 1);
  // Scaling by a double saturates where the integer operators wrap: INT32_MAX * -4 is far below
  // INT32_MIN and stops there, while a wrapped product would be 4.
  big *= -4.0;
  expectVec(big, INT32_MIN, -4, -4);
  EXPECT_STREQ("ets_Int3DVec", ets_Int3DVec().classId().name);
  EXPECT_EQ(0x1017u, ets_Int3DVec().classId().number);

  EXPECT_EQ("( 1, -2, 3 )", streamOf(ets_Int3DVec(1, -2, 3)));
  EXPECT_EQ(binary({1, -2, 3}), streamOf(ets_Int3DVec(1, -2, 3), esm_IO_BINARY));
  ets_Int3DVec back;
  // The reader also takes the text form without the blanks that the writer puts in.
  readFrom(back, "(1,-2,3)");
  expectVec(back, 1, -2, 3);
  readFrom(back, binary({7, 8, -9}), esm_IO_BINARY);
  expectVec(back, 7, 8, -9);
}

TEST_F(IntVec, ArrayStreamForms) {
  ets_Int2DVecArr a2;
  // The two blanks come from the opening "( " and the closing " )" with no element between them.
  EXPECT_EQ("ets_Int2DVecArr size = 0 (  )", streamOf(a2));
  a2.pushBack(ets_Int2DVec(7, -2));
  EXPECT_EQ("ets_Int2DVecArr size = 1 ( ( 7, -2 ) )", streamOf(a2));
  a2.pushBack(ets_Int2DVec(-3, 4));
  a2.pushBack(ets_Int2DVec(5, 0));
  EXPECT_EQ("ets_Int2DVecArr size = 3 ( ( 7, -2 ), ( -3, 4 ), ( 5, 0 ) )", streamOf(a2));
  ets_Int3DVecArr a3;
  EXPECT_EQ("ets_Int3DVecArr size = 0 (  )", streamOf(a3));
  a3.size(2);
  a3[0] = ets_Int3DVec(0, 1, 2);
  a3[1] = ets_Int3DVec(2, 3, -4);
  EXPECT_EQ("ets_Int3DVecArr size = 2 ( ( 0, 1, 2 ), ( 2, 3, -4 ) )", streamOf(a3));

  // Binary: tag (6 bytes), count, raw components.
  std::string b2 = streamOf(a2, esm_IO_BINARY);
  // After the tag come the count 3 and then x and y of each point in turn.
  EXPECT_EQ(binary({3, 7, -2, -3, 4, 5, 0}), b2.substr(6));
  uint32 id = 0x1016;
  // Bytes 2 to 5 of the tag hold the class number as a raw uint32.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&id), 4), b2.substr(2, 4));
  EXPECT_EQ(binary({2, 0, 1, 2, 2, 3, -4}), streamOf(a3, esm_IO_BINARY).substr(6));
  EXPECT_EQ(binary({0}), streamOf(ets_Int3DVecArr(), esm_IO_BINARY).substr(6));

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_Int2DVecArr back2;
    readFrom(back2, streamOf(a2, type), type);
    EXPECT_TRUE(back2 == a2);
    ets_Int3DVecArr back3;
    readFrom(back3, streamOf(a3, type), type);
    EXPECT_TRUE(back3 == a3);
    // back3 still holds two elements from the read above, so this shows that reading an empty
    // array drops the old contents.
    readFrom(back3, streamOf(ets_Int3DVecArr(), type), type);
    EXPECT_EQ(0, back3.size());
  }

  // The older forms without tag.
  ets_Int2DVecArr old2;
  readFrom(old2, "Int2DVec array size = 2 ( ( 1, 2 ), ( 3, 4 ) )");
  ASSERT_EQ(2, old2.size());
  EXPECT_EQ(3, old2[1].x);
  EXPECT_EQ(4, old2[1].y);
  // The older binary form starts with a zero int32 where the current one has its tag; the count 2
  // and four components follow.
  readFrom(old2, binary({0, 2, 1, 2, 3, 4}), esm_IO_BINARY);
  ASSERT_EQ(2, old2.size());
  EXPECT_EQ(1, old2[0].x);
  ets_Int3DVecArr old3;
  readFrom(old3, "Int3DVec array size = 1 ( ( 1, 2, 3 ) )");
  ASSERT_EQ(1, old3.size());
  EXPECT_TRUE(old3[0] == ets_Int3DVec(1, 2, 3));
  readFrom(old3, binary({0, 1, 4, 5, 6}), esm_IO_BINARY);
  ASSERT_EQ(1, old3.size());
  EXPECT_TRUE(old3[0] == ets_Int3DVec(4, 5, 6));
}

TEST_F(IntVec, ArrayReadersRefuseBadCounts) {
  struct Case {
    const char* what;
    std::string bytes;
    esm_IOType type;
  };
  // The binary cases use the older form, a zero and then the count. A count of 1000000 is followed
  // by only one point, and "cut short" announces two points but brings three of their four
  // components.
  const Case kCases[] = {
      {"negative text count", "ets_Int2DVecArr size = -1 (  )", esm_IO_ASCII},
      {"old text negative count", "Int2DVec array size = -5 ( )", esm_IO_ASCII},
      {"negative binary count", binary({0, -2}), esm_IO_BINARY},
      {"count past the data", binary({0, 1000000, 1, 2}), esm_IO_BINARY},
      {"missing separator", "Int2DVec array size = 2 ( ( 1, 2 ) ( 3, 4 ) )", esm_IO_ASCII},
      {"cut short", binary({0, 2, 1, 2, 3}), esm_IO_BINARY},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ets_Int2DVecArr arr;
    std::string error = errorOf([&] { readFrom(arr, c.bytes, c.type); });
    EXPECT_NE("(no error)", error);
    // A failed read may leave any number of elements, but the size must never turn negative.
    EXPECT_GE(arr.size(), 0);
  }
  ets_Int3DVecArr arr3;
  EXPECT_NE("(no error)", errorOf([&] { readFrom(arr3, "ets_Int3DVecArr size = -3 (  )"); }));
  EXPECT_EQ(0, arr3.size());
}

// The text labels of the integer arrays carry their blanks: "size = ", the
// opening "( " and the separator ", " (and "Int2DVec array size = " in the
// older form). The written form reads, a spacing without them does not.
TEST_F(IntVec, ArrayTextLabelsKeepTheirBlanks) {
  // Each text lacks one blank of a label and is otherwise well formed, so a refusal can only come
  // from that blank.
  const char* const kRefused[] = {
      "ets_Int2DVecArr size =2 ( ( 1, 2 ), ( 3, 4 ) )",
      "ets_Int2DVecArr size = 2 (( 1, 2 ), ( 3, 4 ) )",
      "ets_Int2DVecArr size = 2 ( ( 1, 2 ),( 3, 4 ) )",
      "Int2DVec array size =2 ( ( 1, 2 ), ( 3, 4 ) )",
  };
  for (const char* text : kRefused) {
    SCOPED_TRACE(text);
    ets_Int2DVecArr arr;
    EXPECT_NE("(no error)", errorOf([&] { readFrom(arr, text); }));
  }
  ets_Int3DVecArr arr3;
  // The blank missing after the outer parenthesis causes this refusal, not the tight inner vector:
  // the last read of this test accepts "(1,2,3)".
  EXPECT_NE("(no error)", errorOf([&] { readFrom(arr3, "ets_Int3DVecArr size = 1 ((1, 2, 3) )"); }));
  ets_Int2DVecArr back;
  readFrom(back, "ets_Int2DVecArr size = 2 ( ( 1, 2 ), ( 3, 4 ) )");
  ASSERT_EQ(2, back.size());
  EXPECT_EQ(3, back[1].x);
  EXPECT_EQ(4, back[1].y);
  // One blank between the parentheses is enough when reading, although the writer puts two.
  readFrom(back, "ets_Int2DVecArr size = 0 ( )");
  EXPECT_EQ(0, back.size());
  // A line break and a comment line may stand between the class name and "size = ".
  readFrom(arr3, "ets_Int3DVecArr\n# a comment\nsize = 1 ( (1,2,3) )");
  ASSERT_EQ(1, arr3.size());
  EXPECT_TRUE(arr3[0] == ets_Int3DVec(1, 2, 3));
}

TEST_F(IntVec, ArrayAssignmentAndResize) {
  ert_TmplArr<ets_Float2DVec> floats;
  floats.size(2);
  floats[0] = ets_Float2DVec(2.9f, -2.9f);
  // Both components must become 0, -0.5 by truncation toward zero and NaN by its own rule.
  floats[1] = ets_Float2DVec(-0.5f, std::numeric_limits<float>::quiet_NaN());
  ets_Int2DVecArr converted(floats);
  ASSERT_EQ(2, converted.size());
  EXPECT_EQ(2, converted[0].x);
  EXPECT_EQ(-2, converted[0].y);
  EXPECT_EQ(0, converted[1].x);
  EXPECT_EQ(0, converted[1].y);
  ert_TmplArr<ets_Float3DVec> floats3;
  floats3.size(1);
  floats3[0] = ets_Float3DVec(0.99f, -0.99f, 7.5f);
  ets_Int3DVecArr converted3(floats3);
  EXPECT_TRUE(converted3[0] == ets_Int3DVec(0, 0, 7));
  // The array bases take the float array bases themselves.
  ets_Int2DVecArr viaBase;
  // The cast picks the assignment of the array base, which the overloads of the derived class
  // would otherwise hide.
  static_cast<ert_TmplArr<ets_Int2DVec>&>(viaBase) = floats;
  EXPECT_TRUE(viaBase == converted);
  ets_Int3DVecArr viaBase3;
  ert_TmplArr<ets_Int3DVec>& base3 = viaBase3;
  // Comparing addresses checks that the assignment returns the target itself and not a copy.
  EXPECT_EQ(&base3, &(base3 = floats3));
  EXPECT_TRUE(viaBase3 == converted3);
  // The float array classes convert alike (each is an array and an object).
  ets_Float2DVecArr floatArr;
  floatArr.size(2);
  for (int32 i = 0; i < 2; ++i) floatArr[i] = floats[i];
  EXPECT_TRUE(ets_Int2DVecArr(floatArr) == converted);
  ets_Float3DVecArr floatArr3;
  floatArr3.size(1);
  floatArr3[0] = floats3[0];
  EXPECT_TRUE(ets_Int3DVecArr(floatArr3) == converted3);

  // The object interface takes the own class only; the target keeps its contents.
  ets_Int3DVecArr a3(converted3);
  // The cast to ebs_Object selects the assignment that checks the class at run time; the typed
  // overloads would settle this at compile time.
  EXPECT_EQ("ert_Error ebs_Object& ets_Int3DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_Int2DVecArr&' into 'ets_Int3DVecArr&'",
            errorOf([&] { static_cast<ebs_Object&>(a3) = converted; }));
  EXPECT_TRUE(a3 == converted3);
  EXPECT_EQ("ert_Error ebs_Object& ets_Int2DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_IntRect&' into 'ets_Int2DVecArr&'",
            errorOf([&] { ets_Int2DVecArr bad{static_cast<const ebs_Object&>(ets_IntRect())}; }));
  ets_Int2DVecArr viaObject{static_cast<const ebs_Object&>(converted)};
  EXPECT_TRUE(viaObject == converted);

  // Resize rule: shrinking keeps the block unless fitMemory is set.
  ets_Int2DVecArr five, three;
  five.size(5);
  three.size(3);
  ets_Int2DVecArr target(five);
  static_cast<ebs_Object&>(target) = three;
  EXPECT_EQ(3, target.size());
  // The target began as a copy of five, so its block has room for 5 and is kept when the size
  // drops to 3.
  EXPECT_EQ(5, target.allocatedSize);
  target.fitMemory = true;
  // Grows the target back to 5 first, so that the next assignment is a real shrink with fitMemory
  // set.
  static_cast<ebs_Object&>(target) = five;
  static_cast<ebs_Object&>(target) = three;
  EXPECT_EQ(3, target.allocatedSize);
  ets_Int2DVecArr small(three);
  small = five;
  // Growing by assignment allocates exactly the size needed, unlike the doubling of pushBack.
  EXPECT_EQ(5, small.allocatedSize);
  const ets_Int2DVec* block = converted.data;
  // Self-assignment, through the object interface and then the typed one, must neither replace the
  // block nor lose the elements.
  static_cast<ebs_Object&>(converted) = converted;
  converted = converted;
  EXPECT_EQ(block, converted.data);
  EXPECT_EQ(2, converted[0].x);

  // Typed equality compares elements; the virtual one class numbers only.
  ets_Int3DVecArr z1(converted3), z2(converted3);
  z2[0].z = 8;
  EXPECT_FALSE(z1 == z2);
  // z1 has one element and the other array none, yet they compare equal here because they share a
  // class.
  EXPECT_TRUE(static_cast<const ebs_Object&>(z1) == static_cast<const ebs_Object&>(ets_Int3DVecArr()));
  EXPECT_FALSE(five == three);
}

TEST_F(IntVec, PushBackDoublesAndKeeps) {
  for (bool fit : {false, true}) {
    ets_Int2DVecArr arr;
    arr.fitMemory = fit;
    // Capacity after each push: it doubles from 1 when the block is full, so the third push makes
    // it 4, the fourth still fits and the fifth makes it 8. fitMemory must not change this.
    int32 expected[] = {1, 2, 4, 4, 8};
    for (int32 i = 0; i < 5; ++i) {
      arr.pushBack(ets_Int2DVec(i, -i));
      EXPECT_EQ(expected[i], arr.allocatedSize);
    }
    ASSERT_EQ(5, arr.size());
    // Elements pushed before a reallocation must have been carried over to the new block.
    for (int32 i = 0; i < 5; ++i) EXPECT_EQ(-i, arr[i].y);
  }
}

// A vector array already holding 2^31 - 1 elements refuses one more like
// an allocation instead of writing one past its block.
TEST_F(IntVec, FullArraysRefuseOneMore) {
  // In this style the child process runs the test binary anew instead of continuing from a fork,
  // which matters when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Every entry pairs a label with a check that returns whether the refusal took place; the two
  // cover an integer and a float array class with the same kind of push.
  fa_test::expectEachHoldsInChild({
      {"int vectors",
       [] { return fa_test::refusesOneMore<ets_Int2DVecArr>([](ets_Int2DVecArr& a) { a.pushBack(ets_Int2DVec(1, 2)); }); }},
      {"float points", [] {
         return fa_test::refusesOneMore<ets_Float2DVecArr>(
             [](ets_Float2DVecArr& a) { a.pushBack(ets_Float2DVec(1.0f, 2.0f)); });
       }},
  });
}

}  // namespace
