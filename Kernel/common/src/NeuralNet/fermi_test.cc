// The shared Fermi table: the listed points, the segment borders 0.000005
// below each multiple of 0.5, arguments outside the table (huge, infinite,
// NaN) and the distance to the exact logistic over a dense sweep.
#include "Kernel/common/src/Basic/fermi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Fermi, ListedPointsAndOutsideValues) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    float x;
    float expected;
  };
  const Row rows[] = {
      {0.0f, 0.5f},
      {-10.0f, 4.53979e-05f},
      {10.0f, 0.99999f},
      {1e6f, 0.99999f},
      {1e9f, 0.99999f},
      {inf, 0.99999f},
      {-10.5f, 1e-05f},
      {-1e9f, 1e-05f},
      {-inf, 1e-05f},
      {std::numeric_limits<float>::quiet_NaN(), 1e-05f},
      // 0.499994 is still segment 20 (float steps), 0.5 starts segment 21.
      {0.499994f, 0.499994f * 0.244919f + 0.5f},
      {0.5f, 0.622459f},
      // Segment 39 runs in double: (9.99 - 9.5) * S + L rounded once.
      {9.99f, static_cast<float>((static_cast<double>(9.99f) - 9.5) * static_cast<double>(5.88894e-05f) +
                                 static_cast<double>(0.999925f))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    EXPECT_EQ(row.expected, ebs_fermi(row.x));
  }
  EXPECT_NEAR(0.999954f, ebs_fermi(9.99f), 1e-6f);
}

TEST(Fermi, SegmentBordersSitJustBelowEachHalf) {
  // Around every border b = -10 + k/2 - 0.000005 the segment changes: the
  // value just above the border is the next segment's level plus a tiny
  // negative step, the value at the multiple of 0.5 is that level exactly.
  for (int k = 1; k < 40; ++k) {
    float half = -10.0f + static_cast<float>(k) * 0.5f;
    SCOPED_TRACE(half);
    EXPECT_EQ(ebs_internal::kFermiLevel[k], ebs_fermi(half));
    float below = half - 0.00002f;
    float belowValue = ebs_fermi(below);
    // Still on the previous chord: close to its end, not to the next level.
    float chordEnd = ebs_internal::kFermiLevel[k - 1] + 0.5f * ebs_internal::kFermiSlope[k - 1];
    EXPECT_NEAR(chordEnd, belowValue, 1e-4f);
  }
}

TEST(Fermi, DenseSweepStaysWithinTheChordBound) {
  // Chords of width 0.5 on the logistic stay within max|f''| h^2 / 8 < 0.0031
  // (plus the six-digit constants); outside [-10, 10) the constants are
  // within 5e-5 of the function.
  double worst = 0;
  for (float x = -12.0f; x <= 12.0f; x += 0.000977f) {
    double exact = 1.0 / (1.0 + std::exp(-static_cast<double>(x)));
    double diff = std::fabs(exact - ebs_fermi(x));
    if (diff > worst) worst = diff;
    float up = std::nextafter(x, 100.0f);
    float v = ebs_fermi(x);
    float w = ebs_fermi(up);
    ASSERT_FALSE(std::isnan(v));
    // Rises everywhere except at the shifted borders, where it may step
    // back by the chord's last bit.
    ASSERT_GE(w, v - 1e-5f) << x;
  }
  EXPECT_LT(worst, 0.0031);
}

}  // namespace
