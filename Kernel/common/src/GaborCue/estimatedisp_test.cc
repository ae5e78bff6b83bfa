#include "Kernel/common/src/GaborCue/estimatedisp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"

namespace {

using egc_test::family5x8;

// Jet A with made-up amplitudes and phases; jet B the same with every phase
// lowered by the shift a displacement d0 causes.
struct Pair {
  std::vector<ebs_AbsPhase> a;
  std::vector<ebs_AbsPhase> b;
};

Pair shiftedPair(const egc_GaborParam& pA, ets_Float2DVec d0A) {
  Pair pair;
  for (int32 i = 0; i < pA.size(); ++i) {
    float amplitude = 0.2f + 0.05f * static_cast<float>((i * 7) % 11);
    uint16 phase = static_cast<uint16>(i * 9973u);
    const ets_Float2DVec& k = pA.kArrE[i];
    double p = static_cast<double>(k.x * d0A.x - k.y * d0A.y) * 10430.378350470453;
    uint16 moved = static_cast<uint16>(phase - static_cast<uint16>(static_cast<int64>(std::nearbyint(p)) & 0xffff));
    pair.a.push_back(ebs_AbsPhase(amplitude, ebs_Phase(phase)));
    pair.b.push_back(ebs_AbsPhase(amplitude, ebs_Phase(moved)));
  }
  return pair;
}

float energy(const std::vector<ebs_AbsPhase>& jetA) {
  float s = 0;
  for (const ebs_AbsPhase& e : jetA) s += e.abs * e.abs;
  return s;
}

TEST(EstimateDisp, IdenticalJetsGiveNoDisplacement) {
  egc_GaborParam p = family5x8();
  Pair pair = shiftedPair(p, ets_Float2DVec(0, 0));
  ets_Float2DVec d(9, 9);
  float s = egc_estimateDisp(pair.a.data(), pair.a.data(), p.kArrE.data, p.kNormArrE.data, 40, d);
  EXPECT_EQ(0.0f, d.x);
  EXPECT_EQ(0.0f, d.y);
  EXPECT_NEAR(energy(pair.a), s, 1e-5);
  EXPECT_NEAR(1.0f, egc_estimateDispFocus(pair.a.data(), pair.a.data(), p.kArrE.data, p.kNormArrE.data, 8, 24, d),
              1e-6);
}

// Shifts in all four quadrants, beyond half a wave of the highest level (so
// the higher levels must be unwrapped around the lower ones) but within it
// on the lowest.
TEST(EstimateDisp, RecoversPhaseShifts) {
  egc_GaborParam p = family5x8();
  const ets_Float2DVec shifts[] = {{0.4f, 0.3f}, {-1.7f, 0.9f}, {-2.6f, -3.1f}, {3.3f, -2.2f}, {0.0f, 4.5f}};
  for (const ets_Float2DVec& d0 : shifts) {
    SCOPED_TRACE(testing::Message() << d0.x << ", " << d0.y);
    Pair pair = shiftedPair(p, d0);
    ets_Float2DVec d;
    float s = egc_estimateDisp(pair.a.data(), pair.b.data(), p.kArrE.data, p.kNormArrE.data, 40, d);
    EXPECT_NEAR(d0.x, d.x, 0.01);
    EXPECT_NEAR(d0.y, d.y, 0.01);
    EXPECT_NEAR(energy(pair.a), s, 1e-3);
    float focus = egc_estimateDispFocus(pair.a.data(), pair.b.data(), p.kArrE.data, p.kNormArrE.data, 0, 40, d);
    EXPECT_NEAR(1.0f, focus, 1e-3);
  }
}

TEST(EstimateDisp, DegenerateInputs) {
  egc_GaborParam p = family5x8();
  Pair pair = shiftedPair(p, ets_Float2DVec(1, 1));
  ets_Float2DVec d(5, 5);
  // One kernel: nothing to fit.
  EXPECT_EQ(0.0f, egc_estimateDisp(pair.a.data(), pair.b.data(), p.kArrE.data, p.kNormArrE.data, 1, d));
  EXPECT_EQ(0.0f, d.x);
  d = ets_Float2DVec(5, 5);
  EXPECT_EQ(0.0f, egc_estimateDispFocus(pair.a.data(), pair.b.data(), p.kArrE.data, p.kNormArrE.data, 3, 1, d));
  EXPECT_EQ(0.0f, d.y);
  // A range past the end of int32 names no kernel (its end overflowed; in a
  // child, as UBSan stops there).
  d = ets_Float2DVec(5, 5);
  EXPECT_EXIT(exit(egc_estimateDispFocus(pair.a.data(), pair.b.data(), p.kArrE.data, p.kNormArrE.data, INT32_MAX, 2,
                                         d) == 0.0f && d.x == 0.0f
                       ? 0
                       : 1),
              ::testing::ExitedWithCode(0), "");

  // Zero amplitudes: a singular fit keeps (0, 0), nothing to sum; the
  // focus form answers 0 instead of 0/0.
  std::vector<ebs_AbsPhase> zero(40);
  EXPECT_EQ(0.0f, egc_estimateDisp(pair.a.data(), zero.data(), p.kArrE.data, p.kNormArrE.data, 40, d));
  EXPECT_EQ(0.0f, d.x);
  EXPECT_EQ(0.0f, d.y);
  EXPECT_EQ(0.0f, egc_estimateDispFocus(zero.data(), pair.a.data(), p.kArrE.data, p.kNormArrE.data, 0, 40, d));

  // Wave vectors all along x: the fit is singular at every level end.
  egc_GaborParam along;
  along.init(4, 1, 1.5, 0.7, 6.28, 2);
  Pair alongPair = shiftedPair(along, ets_Float2DVec(1, 0));
  egc_estimateDisp(alongPair.a.data(), alongPair.b.data(), along.kArrE.data, along.kNormArrE.data, 4, d);
  EXPECT_EQ(0.0f, d.x);
  EXPECT_EQ(0.0f, d.y);
}

// The focus form divides by the jets' energies; only an energy of exactly 0
// answers 0 in its place.
TEST(EstimateDisp, FocusWithoutFiniteEnergy) {
  egc_GaborParam p = family5x8();
  Pair pair = shiftedPair(p, ets_Float2DVec(1, 1));
  struct Row {
    const char* name;
    float amplitudeA;  // every amplitude of jet A; B keeps its own
    float amplitudeB;  // 0: B's own amplitudes
    bool nan;          // else 0
  } rows[] = {
      {"jet A without energy", 0.0f, 0.0f, false},
      {"product of the energies underflows", 1e-20f, 1e-20f, false},
      {"jet A not a number", NAN, 0.0f, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<ebs_AbsPhase> a = pair.a;
    std::vector<ebs_AbsPhase> b = pair.b;
    for (ebs_AbsPhase& e : a) e.abs = row.amplitudeA;
    if (row.amplitudeB != 0.0f) {
      for (ebs_AbsPhase& e : b) e.abs = row.amplitudeB;
    }
    ets_Float2DVec d(5, 5);
    float s = egc_estimateDispFocus(a.data(), b.data(), p.kArrE.data, p.kNormArrE.data, 0, 40, d);
    if (row.nan) {
      EXPECT_TRUE(std::isnan(s)) << s;
    } else {
      EXPECT_EQ(0.0f, s);
    }
  }
}

// A residual of exactly half a turn counts as -pi in the similarity.
TEST(EstimateDisp, HalfTurnResidual) {
  egc_GaborParam along;
  along.init(2, 1, 1.5, 0.7, 6.28, 2);
  std::vector<ebs_AbsPhase> a = {ebs_AbsPhase(1, ebs_Phase(0x8000)), ebs_AbsPhase(0.5f, ebs_Phase(0))};
  std::vector<ebs_AbsPhase> b = {ebs_AbsPhase(1, ebs_Phase(0)), ebs_AbsPhase(2, ebs_Phase(0))};
  ets_Float2DVec d;
  float s = egc_estimateDisp(a.data(), b.data(), along.kArrE.data, along.kNormArrE.data, 2, d);
  float r = static_cast<float>(-32768 * 9.587379924285257e-05);
  float r2 = r * r;
  EXPECT_FLOAT_EQ(static_cast<float>(1.0 * (1.0 - r2 / 2.0) + 1.0), s);
}

}  // namespace

// Jets scaled to tiny or large amplitudes keep their displacement and their
// normalised similarity: a subnormal determinant once made the fit NaN, an
// overflowing product of the energies made the similarity 0, and amplitudes
// above about 1e19 overflowed the weights (fit (0, 0), similarity NaN).
TEST(EstimateDisp, ScaledAmplitudesKeepTheFit) {
  egc_GaborParam p = family5x8();
  const ets_Float2DVec d0(-1.7f, 0.9f);
  Pair pair = shiftedPair(p, d0);
  for (float scale : {1e-9f, 1e-10f, 3e-11f, 1e-11f, 1e10f, 1e20f, 1e36f}) {
    SCOPED_TRACE(scale);
    std::vector<ebs_AbsPhase> a = pair.a;
    std::vector<ebs_AbsPhase> b = pair.b;
    for (ebs_AbsPhase& e : a) e.abs *= scale;
    for (ebs_AbsPhase& e : b) e.abs *= scale;
    ets_Float2DVec d;
    float focus = egc_estimateDispFocus(a.data(), b.data(), p.kArrE.data, p.kNormArrE.data, 0, 40, d);
    EXPECT_NEAR(d0.x, d.x, 0.01);
    EXPECT_NEAR(d0.y, d.y, 0.01);
    EXPECT_NEAR(1.0f, focus, 1e-3);
  }
}
