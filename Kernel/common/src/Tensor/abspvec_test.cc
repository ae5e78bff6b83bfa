// The amplitude-phase vector: polar products with phase wrap, the real
// factor's half turn by value (in place the phases stay), negation, normalisation, the
// grouped magnitude dot product, conversions and the array's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/abspvec.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::streamOf;
using ets_test::vec;

ets_AbsPhaseVec polar(std::vector<std::pair<float, uint16>> valuesA) {
  ets_AbsPhaseVec v(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) {
    v[static_cast<int32>(i)] = ebs_AbsPhase(valuesA[i].first, ebs_Phase(valuesA[i].second));
  }
  return v;
}

std::vector<std::pair<float, uint16>> elements(const ets_AbsPhaseVec& vA) {
  std::vector<std::pair<float, uint16>> out;
  for (int32 i = 0; i < vA.size(); ++i) out.emplace_back(vA[i].abs, vA[i].phase.code);
  return out;
}

typedef std::vector<std::pair<float, uint16>> Pairs;

class AbsPhaseVec : public ets_test::TensorTest {};

TEST_F(AbsPhaseVec, PolarArithmetic) {
  ets_AbsPhaseVec v = polar({{1, 0x4000}, {3, 0xc000}});
  EXPECT_EQ((Pairs{{2, 0xc000}, {6, 0x4000}}), elements(v * ebs_AbsPhase(2, ebs_Phase(0x8000))));
  EXPECT_EQ(elements(v * ebs_AbsPhase(2, ebs_Phase(0x8000))), elements(ebs_AbsPhase(2, ebs_Phase(0x8000)) * v));
  EXPECT_EQ((Pairs{{2, 0xc000}, {6, 0x4000}}), elements(v * -2.0f));
  EXPECT_EQ((Pairs{{2, 0x4000}, {6, 0xc000}}), elements(v * 2.0f));
  EXPECT_EQ((Pairs{{0, 0x4000}, {0, 0xc000}}), elements(v * -0.0f));  // -0 is not negative
  ets_AbsPhaseVec inPlace(v);
  inPlace *= -2.0f;  // in place the phases stay, unlike the by-value product
  EXPECT_EQ((Pairs{{2, 0x4000}, {6, 0xc000}}), elements(inPlace));
  inPlace = v;
  inPlace *= -0.0f;  // not negative
  EXPECT_EQ((Pairs{{0, 0x4000}, {0, 0xc000}}), elements(inPlace));
  EXPECT_EQ((Pairs{{1, 0xc000}, {3, 0x4000}}), elements(-v));
  EXPECT_EQ(elements(v), elements(-(-v)));
  EXPECT_TRUE(elements(ets_AbsPhaseVec() * 3.0f).empty());
  // The factor one of the vector's own elements: multiplying that element
  // first changed the factor for the elements after it.
  ets_AbsPhaseVec own = polar({{2, 0x4000}, {3, 0xc000}});
  own *= own[0];
  EXPECT_EQ((Pairs{{4, 0x8000}, {6, 0x0000}}), elements(own));

  ets_AbsPhaseVec unit = polar({{3, 0x1234}, {4, 0x8000}});
  unit.normalize();
  EXPECT_NEAR(0.6f, unit[0].abs, 1e-7f);
  EXPECT_NEAR(0.8f, unit[1].abs, 1e-7f);
  EXPECT_EQ(0x1234, unit[0].phase.code);
  // Magnitudes whose squares overflow or underflow the float still come to
  // unit length; the phases stay.
  for (float scale : {1e20f, 1e-25f, -1e20f}) {
    ets_AbsPhaseVec big = polar({{3 * scale, 0x1234}, {4 * scale, 0x8000}});
    big.normalize();
    EXPECT_NEAR(scale < 0 ? -0.6f : 0.6f, big[0].abs, 1e-6f) << scale;
    EXPECT_NEAR(scale < 0 ? -0.8f : 0.8f, big[1].abs, 1e-6f) << scale;
    EXPECT_EQ(0x8000, big[1].phase.code);
  }
  for (ets_AbsPhaseVec same : {polar({{0, 5}, {0, 6}}), ets_AbsPhaseVec()}) {
    Pairs before = elements(same);
    same.normalize();
    EXPECT_EQ(before, elements(same));
  }
}

TEST_F(AbsPhaseVec, MagnitudeDotGroupsOfFour) {
  // 1e8 + 1 + 1 - 1e8 in the first group: ((p0 + p1) + p2) + p3 loses the
  // ones; the two left over are added one at a time.
  ets_AbsPhaseVec a = polar({{1e8f, 0}, {1, 1}, {1, 2}, {-1e8f, 3}, {2, 4}, {3, 5}});
  ets_AbsPhaseVec ones = polar({{1, 9}, {1, 9}, {1, 9}, {1, 9}, {1, 9}, {1, 9}});
  EXPECT_EQ(5.0f, ebs_absDot(a.data, ones.data, 6));
  EXPECT_EQ(0.0f, ebs_absDot(a.data, ones.data, 0));
  EXPECT_EQ(1e8f + 1, ebs_absDot(a.data, ones.data, 2));
}

TEST_F(AbsPhaseVec, ConversionsAndObjectRules) {
  EXPECT_EQ((Pairs{{1.5f, 0}, {-2, 0}}), elements(ets_AbsPhaseVec(vec({1.5f, -2}))));
  EXPECT_TRUE(elements(ets_AbsPhaseVec(vec({}))).empty());
  ebs_ComplexArr complex(1);
  complex[0] = ebs_Complex(0, 2);
  ets_AbsPhaseVec fromComplex(complex);
  EXPECT_EQ(2.0f, fromComplex[0].abs);
  EXPECT_EQ(0x4000, fromComplex[0].phase.code);

  ets_AbsPhaseVec a = polar({{1, 2}}), b = polar({{7, 8}});
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(ebs_AbsPhaseArr(a)));
  static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(b);
  EXPECT_EQ(elements(b), elements(a));
  EXPECT_EQ("ert_Error ebs_Object& ebs_AbsPhaseArr::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatVec&' into 'ebs_AbsPhaseArr&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(vec({1})); }));
  EXPECT_EQ(0, streamOf(b).rfind("ets_AbsPhaseVec ", 0));
}

}  // namespace
