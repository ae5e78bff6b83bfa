// The packed float elimination, with every step kernel this processor runs,
// against the generic row-by-row elimination: the same success flag and the
// same bits (any NaN standing for any other) on random, tied, singular, non-finite and signed-zero matrices
// of 1 to 70 rows, for the inverse and for a solve.
#include "Kernel/common/src/Tensor/floatelim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/linalg_internal.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

class FloatElim : public ets_test::TensorTest {};

uint32 elimNext(uint32& stateA) {
  stateA = stateA * 1664525u + 1013904223u;
  return stateA >> 8;
}

// One element of a matrix of the given kind.
float elimValue(uint32& stateA, int32 kindA, int32 iA, int32 jA, int32 nA) {
  const uint32 r = elimNext(stateA);
  const float inf = std::numeric_limits<float>::infinity();
  switch (kindA) {
    case 0:  // general values, a few exact zeros
      return r % 13 == 0 ? 0.0f : static_cast<float>((static_cast<int32>(r % 20001) - 10000) / 37.0);
    case 1:  // small integers: ties, zeros and singular minors
      return static_cast<float>(static_cast<int32>(r % 5) - 2);
    case 2:  // a repeated row and a zero column: singular
      if (jA == nA / 2) return 0.0f;
      return iA == nA - 1 && nA > 1 ? elimValue(stateA, 0, 0, jA, nA) : static_cast<float>(r % 97) - 48.0f;
    case 3:  // NaNs, infinities and huge and tiny values here and there
      switch (r % 17) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return inf;
        case 2: return -inf;
        case 3: return 3e38f;
        case 4: return 1e-40f;
        default: return static_cast<float>(static_cast<int32>(r % 2001) - 1000);
      }
    default:  // signed zeros beside ones of both signs
      return r % 3 == 0 ? 0.0f : r % 3 == 1 ? -0.0f : (r & 8) != 0 ? 1.0f : -1.0f;
  }
}

// Equal bits, or NaN on both sides: which NaN a product of two NaNs passes
// on depends on the operand order the compiler picks (the generic loops
// themselves differ there between their vector and scalar parts).
bool sameElimBits(const float* aA, const float* bA, int32 nA) {
  for (int32 i = 0; i < nA; ++i) {
    if (std::isnan(aA[i]) && std::isnan(bA[i])) continue;
    if (memcmp(aA + i, bA + i, sizeof(float)) != 0) return false;
  }
  return true;
}

TEST_F(FloatElim, EveryKernelGivesTheGenericBits) {
  const std::vector<ets_internal::FloatElimStep> steps = ets_internal::floatElimSteps();
  ets_internal::FloatElimination e;
  uint32 state = 12345;
  for (int32 n = 1; n <= 70; ++n) {
    for (int32 kind = 0; kind < 5; ++kind) {
      ets_FloatMat m(n, n);
      ets_FloatVec b;
      b.size(n);
      for (int32 i = 0; i < n; ++i) {
        for (int32 j = 0; j < n; ++j) m[i][j] = elimValue(state, kind, i, j, n);
        b[i] = elimValue(state, kind == 2 ? 0 : kind, i, 0, n);
      }
      ets_FloatMat work(m);
      ets_FloatMat inverse;
      inverse.setIdentity(n);
      ets_internal::MatRhs<float, ets_FloatMat> matRhs{inverse, n};
      const bool inverseOk = ets_internal::eliminate<float>(work, n, matRhs);
      work = m;
      ets_FloatVec x(b);
      ets_internal::VecRhs<float, ets_FloatVec> vecRhs{x};
      const bool solveOk = ets_internal::eliminate<float>(work, n, vecRhs);
      for (size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "n " << n << ", kind " << kind << ", kernel " << s);
        e.loadInverse(m, "inverse");
        EXPECT_EQ(inverseOk, e.run(steps[s]));
        ets_FloatMat got;
        e.storeInverse(got);
        for (int32 i = 0; i < n; ++i) ASSERT_TRUE(sameElimBits(inverse[i].data, got[i].data, n)) << i;
        e.loadSolve(m, b, "solve");
        EXPECT_EQ(solveOk, e.run(steps[s]));
        ets_FloatVec y;
        e.storeSolution(y);
        ASSERT_TRUE(sameElimBits(x.data, y.data, n));
      }
    }
  }
}

}  // namespace
