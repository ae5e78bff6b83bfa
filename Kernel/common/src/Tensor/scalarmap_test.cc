// The scalar map, relation and operator bases: family equality, the typed
// assignment reached through the object assignment, refusals across the
// families, the one-vector relation and the table's refusal to create them.
#include <gtest/gtest.h>

#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::vec;

// Counts how often its typed assignment runs, so the test can tell whether the object assignment
// of the base reached the derived override.
class Sum : public ets_ScalarMap {
 public:
  float map(const ets_FloatVec& vecA) const override { return vecA.sum(); }
  ets_ScalarMap& operator=(const ets_ScalarMap&) override {
    ++assigned;
    return *this;
  }
  int assigned = 0;
};

// Overriding the two-vector form hides the one-vector overload of the base, so the using
// declaration must stay for dot.relation( v ) to compile.
class Dot : public ets_ScalarRelation {
 public:
  float relation(const ets_FloatVec& aA, const ets_FloatVec& bA) const override {
    float s = 0;
    // The length comes from aA alone, so bA must be at least as long.
    for (int32 i = 0; i < aA.size(); ++i) s += aA[i] * bA[i];
    return s;
  }
  using ets_ScalarRelation::relation;
};

class Twice : public ets_ScalarOperator {
 public:
  float map(float valA) const override { return 2 * valA; }
};

class ScalarBases : public ets_test::TensorTest {};

TEST_F(ScalarBases, FamiliesAndAssignment) {
  Sum a, b;
  Dot dot;
  Twice twice;
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(twice));
  EXPECT_FALSE(twice == static_cast<const ebs_Object&>(dot));
  EXPECT_TRUE(dot == static_cast<const ebs_Object&>(Dot()));

  // The casts are needed: on Sum itself the derived assignments hide the object assignment, and
  // this call would not go through the base.
  static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(b);
  EXPECT_EQ(1, a.assigned);  // the derived typed assignment
  // The message names ets_ScalarRelation and not Dot because the test classes don't override
  // classId().
  EXPECT_EQ("ert_Error ebs_Object& ets_ScalarMap::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_ScalarRelation&' into 'ets_ScalarMap&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(dot); }));
  EXPECT_EQ("ert_Error ebs_Object& ets_ScalarRelation::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatVec&' into 'ets_ScalarRelation&'",
            errorOf([&] { static_cast<ebs_Object&>(dot) = static_cast<const ebs_Object&>(vec({1})); }));
  EXPECT_EQ("ert_Error ebs_Object& ets_ScalarOperator::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_ScalarMap&' into 'ets_ScalarOperator&'",
            errorOf([&] { static_cast<ebs_Object&>(twice) = static_cast<const ebs_Object&>(a); }));
  // The refused assignment raised before the typed one was called, so the count is still 1.
  EXPECT_EQ(1, a.assigned);

  EXPECT_EQ(6.0f, a.map(vec({1, 2, 3})));
  // 3 * 3 + 4 * 4 = 25, by way of the base's one-vector form calling the override with the same
  // vector twice.
  EXPECT_EQ(25.0f, dot.relation(vec({3, 4})));  // the vector with itself
  EXPECT_FALSE(dot.isLinear());
  EXPECT_EQ(-3.0f, twice.map(-1.5f));
  // Creation has to raise for each id; the delete only matters if an object did come back.
  for (uint32 id : {0x1029u, 0x102du, 0x1031u}) {
    EXPECT_NE(std::string::npos, errorOf([&] { delete ets_create(id); }).find("disabled or not implemented"));
  }
}

}  // namespace
