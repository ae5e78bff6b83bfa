// vtr_Range: its stored forms (long, short, binary), the version check and
// the class checks.
#include <gtest/gtest.h>

#include "Kernel/common/src/Tracker/range.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

using vtr_test::err;
using vtr_test::errorOf;
using vtr_test::formOf;
using vtr_test::readFrom;

class Range : public vtr_test::TrackerTest {};

TEST_F(Range, TextForms) {
  EXPECT_EQ("vtr_Range 1.00\nmin = 0\nmax = 0\n", formOf(vtr_Range()));
  vtr_Range range;
  readFrom(range, "vtr_Range 1.00\nmin = 3\nmax = 1\n");
  EXPECT_EQ(3.0f, range.min);
  EXPECT_EQ(1.0f, range.max);
  // The short form, blanks allowed, nothing read past the bracket.
  const char* text = " # c\n [ 0.5 ,2 ]x";
  // The stream is built here rather than through readFrom, so that it can be read on after the
  // range and show where the reader stopped.
  esm_InMemStream in(text, static_cast<int64>(strlen(text)), esm_IO_ASCII);
  range.read(in);
  EXPECT_EQ(0.5f, range.min);
  EXPECT_EQ(2.0f, range.max);
  char next = 0;
  in.read(next);
  EXPECT_EQ('x', next);

  struct Case {
    const char* text;
    const char* error;
  };
  // In turn: no comma after the first number, input ending before the bracket, and the long form
  // with max where min must come first.
  const Case failures[] = {
      {"[0.5 2]", "reading  '2]'\nexpected ','"},
      {"[0.5, 2", "expected ']'"},
      {"vtr_Range 1.00\nmax = 1\n", "expected 'min ='"},
  };
  for (const Case& c : failures) {
    std::string e = errorOf([&] { readFrom(range, c.text); });
    EXPECT_NE(std::string::npos, e.find(c.error)) << c.text << " -> " << e;
  }
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(range, "vtr_Range 1.01\nmin = 1\nmax = 2\n"); }).find("is newer than"));
}

TEST_F(Range, BinaryFormIsBitExact) {
  // Neither value has a short exact decimal form, so a detour through rounded text would change
  // bits that memcmp sees.
  vtr_Range range(-1.0f / 3.0f, 1e-30f);
  std::string bytes = formOf(range, esm_IO_BINARY);
  vtr_Range back;
  readFrom(back, bytes, esm_IO_BINARY);
  EXPECT_EQ(0, memcmp(&range.min, &back.min, 4));
  EXPECT_EQ(0, memcmp(&range.max, &back.max, 4));
  // Tag, version 100, two floats; cut inside the floats it raises.
  ASSERT_GE(bytes.size(), 12u);
  int32 version = 0;
  // Counted from the end, the last 12 bytes are the version (4) and two floats (8), however long
  // the tag before them is. The size check above keeps the subtraction from wrapping.
  memcpy(&version, bytes.data() + bytes.size() - 12, 4);
  EXPECT_EQ(100, version);
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 // Two bytes short, max has only half of its four bytes left.
                                 readFrom(back, bytes.substr(0, bytes.size() - 2), esm_IO_BINARY);
                               }).find("could not read binary value"));
}

TEST_F(Range, ClassOnlyEqualityAndAssignment) {
  vtr_Range a(1, 2), b(5, 9);
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  // Freeing a range releases nothing: both bounds keep their values.
  a.free();
  EXPECT_EQ(1.0f, a.min);
  EXPECT_EQ(2.0f, a.max);
  // The cast selects the overload that checks the class; a plain a = b would take the typed one.
  a = static_cast<const ebs_Object&>(b);
  EXPECT_EQ(9.0f, a.max);
  // Halfway: 0 + (1 - 0) * 0.5 = 0.5.
  EXPECT_EQ(0.5f, vtr_Range(1.0f, 0.0f).pick(0.5f));
  EXPECT_EQ(1.0f, vtr_Range(1.0f, 0.0f).pick(1.0f));
  egp_SpatialGraph graph;
  EXPECT_EQ(err("ebs_Object& vtr_Range::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'egp_SpatialGraph&' into 'vtr_Range&'"),
            errorOf([&] { a = static_cast<const ebs_Object&>(graph); }));
  // The class check fails before a member is touched, so the 9 taken from b is still there.
  EXPECT_EQ(9.0f, a.max);
}

}  // namespace
