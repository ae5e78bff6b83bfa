// The affine map of float vectors: mapping with an empty or mismatched
// translation, inversion (the singular map stays as it was, with a
// warning), both compositions with a matrix, blocks, equality and the
// stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::mat;
using ets_test::readFrom;
using ets_test::rows;
using ets_test::streamOf;
using ets_test::values;
using ets_test::vec;
using ets_test::WarningLog;

typedef std::vector<std::vector<float>> Rows;

class FloatAlt : public ets_test::TensorTest {};

TEST_F(FloatAlt, Mapping) {
  ets_FloatAlt alt;
  // A default map has an empty matrix as well as an empty translation, and it answers a vector of
  // three with an empty one instead of an error.
  EXPECT_EQ(0, alt.map(vec({1, 2, 3})).size());
  alt.setIdentity(3);
  EXPECT_EQ((std::vector<float>{1, 2, 3}), values(alt.map(vec({1, 2, 3}))));
  EXPECT_EQ(3, alt.vec.size());

  ets_FloatAlt scale(ets_FloatVec(), mat({{1, 0}, {0, 2}}));
  EXPECT_EQ((std::vector<float>{3, 8}), values(scale.map(vec({3, 4}))));
  scale.vec = vec({1, 1});
  ets_FloatVec inOut = vec({3, 4});
  // One vector as input and output: (3, 8) from the matrix plus (1, 1) gives (4, 9), which shows
  // that the input is read completely before it is overwritten.
  scale.map(inOut, inOut);
  EXPECT_EQ((std::vector<float>{4, 9}), values(inOut));
  // The matrix yields two values and the translation has three. The message names 3 as the size of
  // the target and 2 as that of the operand, because the product is added to a copy of the
  // translation.
  scale.vec = vec({1, 1, 1});
  ets_FloatVec out = vec({7});
  EXPECT_EQ("ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (2) "
            "!= sizeE (3)",
            errorOf([&] { scale.map(vec({3, 4}), out); }));
  EXPECT_EQ((std::vector<float>{7}), values(out));
}

TEST_F(FloatAlt, Inversion) {
  ets_FloatAlt alt(vec({2, 4}), mat({{2, 0}, {0, 4}}));
  alt.invert();
  EXPECT_EQ((Rows{{0.5f, 0}, {0, 0.25f}}), rows(alt.mat));
  // The inverse matrix diag(0.5, 0.25) times (2, 4) is (1, 1), negated. Checked in the next line
  // by a point: the original sends (2, 2) to (4 + 2, 8 + 4) = (6, 12), and the inverse brings it
  // back.
  EXPECT_EQ((std::vector<float>{-1, -1}), values(alt.vec));
  EXPECT_EQ((std::vector<float>{2, 2}), values(alt.map(vec({6, 12}))));

  ets_FloatAlt linear(ets_FloatVec(), mat({{2, 0}, {0, 4}}));
  linear.invert();
  EXPECT_EQ(0, linear.vec.size());

  // Set up before the inversion so that the warning is recorded. The matrix is singular because 1
  // * 4 - 2 * 2 = 0.
  WarningLog warnings;
  ets_FloatAlt singular(vec({1, 2}), mat({{1, 2}, {2, 4}}));
  singular.invert();
  EXPECT_EQ((Rows{{1, 2}, {2, 4}}), rows(singular.mat));
  EXPECT_EQ((std::vector<float>{1, 2}), values(singular.vec));
  // An ASSERT, since the next line indexes the first entry and must not run on an empty log.
  ASSERT_EQ(1u, WarningLog::log().size());
  EXPECT_NE(std::string::npos, WarningLog::log()[0].find("singular matrix, the map is left unchanged"));
}

TEST_F(FloatAlt, CompositionsAndBlocks) {
  ets_FloatMat swap = mat({{0, 1}, {1, 0}});
  ets_FloatAlt alt(vec({5, 6}), mat({{1, 2}, {3, 4}}));
  // With the matrix on the right the inputs are exchanged, so the columns swap and the translation
  // stays; on the left, below, the outputs are exchanged, so the rows and the translation swap.
  ets_FloatAlt after = alt * swap;
  EXPECT_EQ((Rows{{2, 1}, {4, 3}}), rows(after.mat));
  EXPECT_EQ((std::vector<float>{5, 6}), values(after.vec));
  ets_FloatAlt before = swap * alt;
  EXPECT_EQ((Rows{{3, 4}, {1, 2}}), rows(before.mat));
  EXPECT_EQ((std::vector<float>{6, 5}), values(before.vec));
  EXPECT_EQ(0, (swap * ets_FloatAlt(ets_FloatVec(), mat({{1, 2}, {3, 4}}))).vec.size());
  // Two columns on the left meet one row on the right, so the product is refused.
  EXPECT_NE(std::string::npos,
            errorOf([&] { (void)(alt * mat({{1, 2, 3}})); }).find("wrong matrix dimensions"));

  ets_FloatAlt block = alt.subAlt(1, 1, 1, 0);
  EXPECT_EQ((Rows{{3}}), rows(block.mat));
  EXPECT_EQ((std::vector<float>{6}), values(block.vec));
  // Both starts lie beyond the 2 x 2 map, so clipping leaves nothing.
  ets_FloatAlt beyond = alt.subAlt(1, 1, 5, 5);
  EXPECT_EQ(0, beyond.mat.size());
  EXPECT_EQ(0, beyond.vec.size());
}

TEST_F(FloatAlt, AssignmentEqualityAndStoredForms) {
  ets_FloatAlt alt(vec({5, 6.5f}), mat({{1, 2}, {3, 1e-7f}}));
  // 6.5002 differs from 6.5 by about 3e-5 of its value and counts as equal; 6.51, about 1.5e-3
  // away, does not.
  ets_FloatAlt near(vec({5, 6.5002f}), mat({{1, 2}, {3, 1e-7f}}));
  EXPECT_TRUE(alt == static_cast<const ebs_Object&>(near));
  near.vec[1] = 6.51f;
  EXPECT_FALSE(alt == static_cast<const ebs_Object&>(near));
  // A matrix is no affine map, so the class test alone decides, even though the matrix values
  // agree.
  EXPECT_FALSE(ets_FloatAlt(ets_FloatVec(), alt.mat) == static_cast<const ebs_Object&>(alt.mat));

  ets_FloatAlt target;
  target = static_cast<const ebs_Object&>(alt);
  EXPECT_TRUE(target == static_cast<const ebs_Object&>(alt));
  EXPECT_EQ("ert_Error ebs_Object& ets_FloatAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatVec&' into 'ets_FloatAlt&'",
            errorOf([&] { target = static_cast<const ebs_Object&>(alt.vec); }));

  std::string text = streamOf(alt);
  EXPECT_EQ(0u, text.find("ets_FloatAlt 1.00\nmat = ets_FloatMat "));
  EXPECT_NE(std::string::npos, text.find("\nvec = ets_FloatVec size = 2 ( 5, 6.5 )\n"));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_FloatAlt back;
    readFrom(back, streamOf(alt, type), type);
    EXPECT_TRUE(back == static_cast<const ebs_Object&>(alt));
    // Equality has a tolerance, so the streams are compared as well: a value that changed slightly
    // on the way, such as the 1e-7 entry, would pass the line above.
    EXPECT_EQ(streamOf(alt, type), streamOf(back, type));
  }
  std::string newer = text;
  // The first "1.00" in the text is the map's own version, as the check of the beginning above
  // ensures, and not that of a member.
  newer.replace(newer.find("1.00"), 4, "1.01");
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(target, newer); }).find("newer than version number '100'"));
}

}  // namespace
