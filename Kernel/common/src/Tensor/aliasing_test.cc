// Operations whose argument is part of their target: a matrix given one of
// its own rows as a new column wrote into that row before it had read it.
#include <gtest/gtest.h>

#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

class TensorAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { ets_init(); }
};

// [[1, 2], [3, 4]] takes its first row as column 1: the column is the row
// as it was before the call ([1, 2], not [1, 1]).
template <class Mat>
void expectColumnFromOwnRow() {
  const int32 rowA = 0;
  Mat m;
  m.size(2, 2);
  m[0][0] = 1, m[0][1] = 2, m[1][0] = 3, m[1][1] = 4;
  const double before0 = m[rowA][0], before1 = m[rowA][1];
  m.column(1, m[rowA]);
  EXPECT_EQ(before0, m[0][1]);
  EXPECT_EQ(before1, m[1][1]);
  EXPECT_EQ(1, m[0][0]);
  EXPECT_EQ(3, m[1][0]);
}

TEST_F(TensorAliasing, ColumnFromOneOfItsOwnRows) {
  {
    SCOPED_TRACE("float");
    expectColumnFromOwnRow<ets_FloatMat>();
  }
  {
    SCOPED_TRACE("double");
    expectColumnFromOwnRow<ets_DoubleMat>();
  }
}

}  // namespace
