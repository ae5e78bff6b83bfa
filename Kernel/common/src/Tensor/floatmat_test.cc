// The float matrix (shapes, blocks, columns, products, conversions, stored
// forms and the refusals that keep it rectangular), its elimination and
// Jacobi solvers, and the Cholesky, triangular and Householder routines.
#include "Kernel/common/src/Tensor/floatmat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/factorization.h"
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
// Plain containers for expected results; EXPECT_EQ on them compares elements exactly, with 0 and
// -0 equal and a NaN equal to nothing.
typedef std::vector<float> Values;
typedef std::vector<Values> Rows;

void expectNear(const Rows& expectedA, const ets_FloatMat& mA, float toleranceA) {
  // The size assertions return from this helper on a mismatch, so the element loop cannot index
  // past a shorter row. A tolerance of 0 demands equal values.
  ASSERT_EQ(expectedA.size(), static_cast<size_t>(mA.height()));
  for (int32 i = 0; i < mA.height(); ++i) {
    ASSERT_EQ(expectedA[i].size(), static_cast<size_t>(mA[i].size()));
    for (int32 j = 0; j < mA[i].size(); ++j) EXPECT_NEAR(expectedA[i][j], mA[i][j], toleranceA) << i << ", " << j;
  }
}

// The elimination as plainly written (every row operation over all n
// columns); the library's faster pass must give the same bits.
template <class Scalar>
bool referenceElimination(std::vector<std::vector<Scalar>> aA, std::vector<std::vector<Scalar>>& rhsA) {
  // aA is a copy that the passes use up, so the caller can eliminate the same matrix again; rhsA
  // is changed in place and ends as the solution.
  int32 n = static_cast<int32>(aA.size());
  // count[c] is 1 once column c has supplied a pivot. The swap below puts that pivot at row c, so
  // the same mark also retires the row.
  std::vector<int32> count(n, 0);
  for (int32 pass = 0; pass < n; ++pass) {
    // Starting at 0 with a strict comparison has three effects: the first of several equal
    // magnitudes in row order wins, a zero is never a pivot, and neither is a NaN, since comparing
    // with it is false.
    Scalar big = 0;
    int32 row = -1, col = -1;
    for (int32 j = 0; j < n; ++j) {
      if (count[j] == 1) continue;
      for (int32 k = 0; k < n; ++k) {
        if (count[k] == 0 && std::fabs(aA[j][k]) > big) {
          big = std::fabs(aA[j][k]);
          row = j;
          col = k;
        }
      }
    }
    // Leaves rhsA as the finished passes made it. The caller compares those bits as well, so the
    // library must stop at the same pass.
    if (row < 0) return false;
    count[col] = 1;
    // Brings the pivot onto the diagonal, with the right-hand side following. For ((4, 7), (2, 6))
    // the pivot is 7 at row 0, column 1, so the rows change places and 7 stands at (1, 1).
    std::swap(aA[row], aA[col]);
    std::swap(rhsA[row], rhsA[col]);
    // One reciprocal and then multiplications: dividing each element by the pivot would round
    // differently and change the bits.
    Scalar p = Scalar(1) / aA[col][col];
    for (Scalar& x : aA[col]) x *= p;
    for (Scalar& x : rhsA[col]) x *= p;
    for (int32 l = 0; l < n; ++l) {
      if (l == col) continue;
      // Copied before the loop, because at k == col the loop overwrites this very element while
      // later columns still need the factor.
      Scalar f = aA[l][col];
      for (int32 k = 0; k < n; ++k) aA[l][k] -= f * aA[col][k];
      for (size_t k = 0; k < rhsA[l].size(); ++k) rhsA[l][k] -= f * rhsA[col][k];
    }
  }
  return true;
}

// Solves and inverts 60 pseudo-random matrices with the library and with the plain elimination,
// and compares the bits. The template serves float and double alike; a fixed seed repeats the same
// matrices on each run.
template <class Scalar, class Mat, class Vec>
void expectSameEliminationBits(uint32 seedA) {
  uint32 state = seedA;
  // A linear congruential generator that wraps modulo 2^32. The low eight bits are dropped because
  // the low bits of such a generator repeat after short periods.
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int32 round = 0; round < 60; ++round) {
    int32 n = 1 + static_cast<int32>(next() % 12);
    std::vector<std::vector<Scalar>> a(n, std::vector<Scalar>(n));
    Mat m(n, n);
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = 0; j < n; ++j) {
        // One draw decides both the kind and the value: r = 10 is divisible by 5 and gives 10 % 7
        // - 3 = 0, while r = 12 gives (12 - 1000) / 37, about -26.7.
        uint32 r = next();
        // Small integers give ties and zeros; some rows and columns vanish.
        Scalar v = r % 5 == 0 ? Scalar(static_cast<int32>(r % 7) - 3)
                              : static_cast<Scalar>((static_cast<int32>(r % 2001) - 1000) / 37.0);
        // Rounds 3, 10, 17 and so on lose their middle row, which makes the matrix singular.
        if (round % 7 == 3 && i == n / 2) v = 0;
        // Column 0 is all NaN in rounds 5, 16, 27 and so on. It is never chosen as a pivot column,
        // so the elimination fails in the last pass, and the other columns stay free of NaN. In
        // round 38 both rules apply and the NaN wins.
        if (round % 11 == 5 && j == 0) v = static_cast<Scalar>(NAN);
        a[i][j] = v;
        m[i][j] = v;
      }
    }
    SCOPED_TRACE(testing::Message() << "round " << round << ", n " << n);
    // The vector is held as n rows of one element, so the reference treats a solve and an inverse
    // by the same code.
    std::vector<std::vector<Scalar>> rhs(n, std::vector<Scalar>(1));
    Vec b;
    b.size(n);
    for (int32 i = 0; i < n; ++i) b[i] = rhs[i][0] = static_cast<Scalar>(i + 1);
    bool expectedOk = referenceElimination(a, rhs);
    // Starts as the opposite of the expected answer, so a solve that forgot to write the flag
    // would be noticed.
    bool ok = !expectedOk;
    Vec x = m.solve(b, &ok);
    EXPECT_EQ(expectedOk, ok);
    // Compared as bytes: 0 and -0 count as different here, and failed eliminations are compared
    // too.
    for (int32 i = 0; i < n; ++i) EXPECT_EQ(0, memcmp(&rhs[i][0], &x[i], sizeof(Scalar))) << i;
    // With the identity as right-hand side the same elimination yields the inverse.
    std::vector<std::vector<Scalar>> identity(n, std::vector<Scalar>(n, 0));
    for (int32 i = 0; i < n; ++i) identity[i][i] = 1;
    expectedOk = referenceElimination(a, identity);
    Mat inv = m.inverse(&ok);
    EXPECT_EQ(expectedOk, ok);
    for (int32 i = 0; i < n; ++i) EXPECT_EQ(0, memcmp(identity[i].data(), inv[i].data, sizeof(Scalar) * n)) << i;
  }
}

class FloatMat : public ets_test::TensorTest {};

TEST_F(FloatMat, ShapesAndBlocks) {
  // The width comes first: 3 columns and 2 rows, hence two rows of three zeros.
  ets_FloatMat m(3, 2);
  EXPECT_EQ((Rows{{0, 0, 0}, {0, 0, 0}}), rows(m));
  EXPECT_EQ(0, ets_FloatMat().width());
  EXPECT_EQ(
      "ert_RangeError void ets_FloatMat::size( int32 widthA, int32 heightA ): widthA = 2 or heightA = -1 is "
      "smaller 0",
      errorOf([&] { m.size(2, -1); }));
  // The refused call asked for width 2; width 3 shows that the check came before any change.
  EXPECT_EQ(3, m.width());
  EXPECT_EQ("ert_RangeError void ets_FloatMat::setIdentity( int32 n ): sizeA = -1 is smaller 0",
            errorOf([&] { m.setIdentity(-1); }));
  m.setIdentity(2);
  EXPECT_EQ((Rows{{1, 0}, {0, 1}}), rows(m));
  m.setIdentity(0);
  EXPECT_EQ(0, m.height());
  ebs_FloatArr diagonal;
  diagonal.append(2).append(-3);
  m.setDiagonal(diagonal);
  EXPECT_EQ((Rows{{2, 0}, {0, -3}}), rows(m));
  const ets_FloatMat source = mat({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  // Three rows from row 2 are cut to the two that exist, ten columns to four, and the start column
  // -1 is raised to 0.
  EXPECT_EQ((Rows{{9, 10, 11, 12}, {13, 14, 15, 16}}), rows(ets_FloatMat(source, 3, 10, 2, -1)));
  EXPECT_EQ((Rows{{6, 7}}), rows(ets_FloatMat(source, 1, 2, 1, 1)));
  // The 9 above the diagonal is replaced by the 2 below it, not the other way round.
  ets_FloatMat sym = mat({{1, 9}, {2, 3}});
  sym.symmetrize();
  EXPECT_EQ((Rows{{1, 2}, {2, 3}}), rows(sym));
  // Mirroring at width 3 would need rows 1 and 2, which a single-row matrix does not have.
  ets_FloatMat wide = mat({{1, 2, 3}});
  EXPECT_EQ("ert_RangeError void ets_FloatMat::symmetrize(): 1 rows for width 3", errorOf([&] { wide.symmetrize(); }));
  ets_FloatMat ragged = mat({{1, 2, 3}, {4}, {5, 6, 7}});
  EXPECT_EQ("ert_RangeError void ets_FloatMat::symmetrize(): row 1 has 1 elements for width 3",
            errorOf([&] { ragged.symmetrize(); }));
  // The refusal came before mirroring began, so even the pairs that row 1 could have supplied are
  // unchanged.
  EXPECT_EQ((Rows{{1, 2, 3}, {4}, {5, 6, 7}}), rows(ragged));
  ets_FloatMat longer = mat({{1, 9}, {2, 3, 4}});
  longer.symmetrize();
  // Row 1 reaches beyond the width of 2; its surplus 4 takes no part and survives.
  EXPECT_EQ((Rows{{1, 2}, {2, 3, 4}}), rows(longer));
}

TEST_F(FloatMat, ColumnsTransposesAndProducts) {
  ets_FloatMat m = mat({{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ((Values{3, 6}), values(m.column(2)));
  EXPECT_EQ("ert_RangeError ets_FloatVec ets_FloatMat::column( int32 indexA ) const: index '3' out of range [0, 3]",
            errorOf([&] { m.column(3); }));
  // An empty matrix has width 0, so even column 0 is out of range.
  EXPECT_EQ("ert_RangeError ets_FloatVec ets_FloatMat::column( int32 indexA ) const: index '0' out of range [0, 0]",
            errorOf([&] { ets_FloatMat().column(0); }));
  ets_FloatMat three = mat({{1}, {2}, {3}});
  EXPECT_EQ(
      "ert_RangeError void ets_FloatMat::column( int32 indexA, const ebs_FloatArr& colA ): colA.size() '4' and "
      "height() '3' differ",
      errorOf([&] {
        three.column(0, vec({1, 2, 3, 4}));
      }));
  EXPECT_EQ((Rows{{1, 4}, {2, 5}, {3, 6}}), rows(m.transposed()));
  EXPECT_EQ((Rows{{1, 2, 3}}), rows(three.transposed()));
  EXPECT_EQ(0, ets_FloatMat().transposed().height());

  ets_FloatMat b = mat({{1, 0, 2, -1}, {0, 1, 1, 0}, {1, 1, 0, 2}});
  // The first column of the result is 1*1 + 2*0 + 3*1 = 4 and 4*1 + 5*0 + 6*1 = 10.
  EXPECT_EQ((Rows{{4, 5, 4, 5}, {10, 11, 13, 8}}), rows(m * b));
  EXPECT_EQ(
      "ert_Error ets_FloatMat ets_FloatMat::operator*( const ets_FloatMat& floatMatA ) const: matrix "
      "multiplication is not possible due to wrong matrix dimensions: this matrix is 2 x 3, given matrix is 2 x 4",
      errorOf([&] {
        m* mat({{1, 2, 3, 4}, {5, 6, 7, 8}});
      }));
  // The inner sizes are both 0, so the product is allowed; it keeps the two rows of the left
  // matrix, each of them empty.
  EXPECT_EQ((Rows{{}, {}}), rows(mat({{}, {}}) * ets_FloatMat()));

  // Each element is the library's float dot product over the row.
  ets_FloatMat big(20, 2);
  ets_FloatVec x;
  x.size(21);  // elements beyond the width are ignored
  for (int32 j = 0; j < 21; ++j) x[j] = 1.0f / (j + 1);
  for (int32 i = 0; i < 2; ++i) {
    // The exponents run from -20 to 19, so the sum depends on the order of its additions and a
    // product that summed differently would show.
    for (int32 j = 0; j < 20; ++j) big[i][j] = std::ldexp(1.0f + j / 9.0f, (j * 7 + i) % 40 - 20);
  }
  ets_FloatVec y = big * x;
  // Exact equality, although the values are rounded: the matrix product has to go through the same
  // sequence of additions as ebs_dot.
  for (int32 i = 0; i < 2; ++i) EXPECT_EQ(ebs_dot(big[i].data, x.data, 20), y[i]);
  EXPECT_EQ(
      "ert_RangeError ets_FloatVec ets_FloatMat::operator*( const ets_FloatVec& vecA ) const: vector size 2 is "
      "below the width 3",
      errorOf([&] {
        m* vec({1, 2});
      }));
  // map may write over its input.
  ets_FloatVec v = vec({1, 1, 1});
  // Called through the base class, with v as input and output. Had row 0's result 6 been written
  // at once, row 1 would have read it and given 4*6 + 5 + 6 = 35 instead of 15.
  static_cast<const ets_VectorMap&>(mat({{1, 2, 3}, {4, 5, 6}, {0, 0, 1}})).map(v, v);
  EXPECT_EQ((Values{6, 15, 1}), values(v));
}

TEST_F(FloatMat, ProductsGiveTheDotProductBits) {
  // Magnitudes far apart: any other order of additions shows.
  for (int32 n : {1, 5, 7, 8, 9, 15, 16, 17, 33}) {
    SCOPED_TRACE(n);
    // Width comes first again: a has 7 rows of n elements and b has n rows of 6, so n is the
    // length of the dot products. The chosen lengths lie on and beside 8 and 16, with 33 as one
    // past 32.
    ets_FloatMat a(n, 7), b(6, n);
    for (int32 i = 0; i < 7; ++i) {
      for (int32 k = 0; k < n; ++k) a[i][k] = std::ldexp(1.0f + (i * n + k) % 11 / 7.0f, (i * 13 + k * 7) % 50 - 25);
    }
    for (int32 k = 0; k < n; ++k) {
      // Values from -4/3 to 4/3 in steps of a third: the mixed signs make terms cancel, which
      // brings out rounding differences.
      for (int32 j = 0; j < 6; ++j) b[k][j] = ((k * 5 + j * 3) % 9 - 4) / 3.0f;
    }
    ets_FloatMat ab = a * b;
    ets_FloatVec col = b.column(5);
    ets_FloatVec av = a * col;
    for (int32 i = 0; i < 7; ++i) {
      for (int32 j = 0; j < 6; ++j) {
        // Copied out because ebs_dot reads consecutive floats, while a column's elements lie in
        // different rows.
        ets_FloatVec bj = b.column(j);
        float expected = ebs_dot(a[i].data, bj.data, n);
        EXPECT_EQ(0, memcmp(&expected, &ab[i][j], sizeof(float))) << i << ", " << j;
      }
      // The matrix-vector product must meet the same bits as the matrix product, since both are
      // defined by the one dot product.
      float expected = ebs_dot(a[i].data, col.data, n);
      EXPECT_EQ(0, memcmp(&expected, &av[i], sizeof(float))) << i;
    }
  }
}

TEST_F(FloatMat, ElementWiseAndPermutations) {
  ets_FloatMat a = mat({{1, 2}, {3, 4}});
  EXPECT_EQ((Rows{{2, 4}, {6, 8}}), rows(a + a));
  // A left operand whose rows are empty acts as zeros of the right operand's width, so the
  // difference is the negated matrix.
  EXPECT_EQ((Rows{{-1, -2}, {-3, -4}}), rows(mat({{}, {}}) - a));
  EXPECT_EQ((Rows{{-2, -4}, {-6, -8}}), rows(-2.0f * a));
  EXPECT_EQ(
      "ert_Error ets_FloatMat& ets_FloatMat::operator-=( const ets_FloatMat& floatMatA ): floatMatA has 1 rows, "
      "this matrix 2",
      errorOf([&] {
        // The row count is compared before any row is touched; the check after the next refusal
        // finds a unchanged.
        a -= mat({{1, 1}});
      }));
  EXPECT_EQ(
      "ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\n"
      "floatVecA.sizeE (3) != sizeE (2)",
      errorOf([&] {
        // Here the row counts agree, so the mismatch surfaces in the row's own addition, and the
        // message names the vector class.
        a + mat({{1, 1, 1}, {1, 1, 1}});
      }));
  EXPECT_EQ((Rows{{1, 2}, {3, 4}}), rows(a));
  // Index i of the order names the source for place i; {1, 0} simply exchanges the two.
  ebs_IntArr order;
  for (int32 i : {1, 0}) order.pushBack(i);
  a.permuteRows(order);
  EXPECT_EQ((Rows{{3, 4}, {1, 2}}), rows(a));
  a.permuteColumns(order);
  EXPECT_EQ((Rows{{4, 3}, {2, 1}}), rows(a));
  // Three indices for two rows: too many are refused although each one is a valid row.
  order.pushBack(1);
  EXPECT_EQ(
      "ert_RangeError ets_FloatMat& ets_FloatMat::permuteRows( const ebs_IntArr& indexArrA ): 3 indices for 2 rows",
      errorOf([&] { a.permuteRows(order); }));
  // Back to a fitting length, so that the next refusal can come from the index -1 alone.
  order.size(2);
  order[0] = -1;
  EXPECT_EQ(
      "ert_RangeError ets_FloatMat& ets_FloatMat::permuteRows( const ebs_IntArr& indexArrA ): index '-1' out of "
      "range [0, 2]",
      errorOf([&] { a.permuteRows(order); }));
  EXPECT_EQ((Rows{{4, 3}, {2, 1}}), rows(a));

  EXPECT_TRUE(mat({{1, 1e-9f}, {0, 0}}).isSymmetric());  // the pair lies below the floor
  // A difference of 0.1 beside elements of this size is far above the tolerance.
  EXPECT_FALSE(mat({{1, 0.5f}, {0.4f, 0}}).isSymmetric());
  EXPECT_FALSE(mat({{1, 2}}).isSymmetric());
  EXPECT_TRUE(ets_FloatMat().isSymmetric());
  EXPECT_FALSE(mat({{1, 2, 3}, {2, 5}, {3, 6, 9}}).isSymmetric());  // ragged: not square
  // Row 1's extra 7 lies beyond the width of 2 and is not compared, so the matrix counts as
  // square.
  EXPECT_TRUE(mat({{1, 2}, {2, 5, 7}}).isSymmetric());
  // A range beyond float (unmended, every pair was skipped).
  EXPECT_FALSE(mat({{3e38f, 1e35f}, {2e35f, -3e38f}}).isSymmetric());
  // The diagonal values differ by 6e38, more than a float can hold, yet the equal pair must still
  // be recognised as symmetric.
  EXPECT_TRUE(mat({{3e38f, 2e35f}, {2e35f, -3e38f}}).isSymmetric());
  // Pairs with a NaN or an infinity, and a finite pair beside an infinite
  // element (the floor came out infinite), counted as symmetric.
  const struct {
    Rows m;
    bool symmetric;
  } nonFinite[] = {
      {{{1, NAN}, {2, 5}}, false},
      {{{1000, NAN}, {0, 5}}, false},
      {{{1, INFINITY}, {2, 5}}, false},
      {{{INFINITY, 2}, {5, 3}}, false},
      {{{1, NAN}, {NAN, 5}}, true},
      {{{1, INFINITY}, {INFINITY, 5}}, true},
      {{{INFINITY, 1e-9f}, {0, 1}}, true},
  };
  // A non-finite element matches the same kind across the diagonal and no finite number. In the
  // last case the infinity is on the diagonal and must not affect the pair 1e-9 and 0, which
  // counts as equal beside it.
  for (const auto& c : nonFinite) {
    SCOPED_TRACE(testing::Message() << c.m[0][0] << " " << c.m[0][1] << " " << c.m[1][0]);
    EXPECT_EQ(c.symmetric, mat(c.m).isSymmetric());
  }
}

TEST_F(FloatMat, ConversionsAndComparison) {
  ets_DoubleMat d(2, 2);
  d[0][0] = 0.1, d[0][1] = 1e300, d[1][0] = -2, d[1][1] = 3;
  ets_FloatMat f(d);
  // A double beyond the range of float becomes infinity and is not an error.
  EXPECT_EQ((Rows{{0.1f, INFINITY}, {-2, 3}}), rows(f));
  // A double matrix whose rows differ would make a ragged float matrix.
  d[1].size(1);
  // Holds a known value so that a refused assignment which had already changed its target would be
  // seen.
  ets_FloatMat kept = mat({{7}});
  EXPECT_EQ(
      "ert_Error ebs_Object& ets_FloatMat::operator=( const ebs_Object& objectA ) : row 1 of the double matrix "
      "has 1 elements, row 0 has 2",
      errorOf([&] { kept = static_cast<const ebs_Object&>(d); }));
  EXPECT_EQ(Rows{{7}}, rows(kept));
  // The same contents as kept, but of the base class: assignment is decided by class, not by
  // shape.
  ets_FloatVecArr arr;
  arr.size(1);
  arr[0] = vec({7});
  EXPECT_EQ(
      "ert_Error ebs_Object& ets_FloatMat::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'ets_FloatVecArr&' into 'ets_FloatMat&'",
      errorOf([&] { kept = static_cast<const ebs_Object&>(arr); }));
  // The array's comparison takes the matrix as an array.
  EXPECT_TRUE(static_cast<const ebs_Object&>(kept) == static_cast<const ebs_Object&>(arr));
  EXPECT_TRUE(mat({{1, 2}}) == mat({{1, 2.0001f}}));
  // The first rows agree; the differing height alone makes the matrices unequal.
  EXPECT_FALSE(mat({{1, 2}}) == mat({{1, 2}, {1, 2}}));
}

TEST_F(FloatMat, StoredForms) {
  ets_FloatMat identity;
  identity.setIdentity(2);
  // The tagged form opens with the class, its base array and a version, then the row count and the
  // rows, each with its own size.
  const std::string text =
      "ets_FloatMat ets_FloatVecArr version = 1.00 \n"
      "size = 2 (\n"
      "ets_FloatVec size = 2 ( 1, 0 ), \n"
      "ets_FloatVec size = 2 ( 0, 1 ) )";
  EXPECT_EQ(text, streamOf(identity));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // Starts with another shape and other values, so the read must replace both the width and the
    // height.
    ets_FloatMat back = mat({{5, 5, 5}});
    readFrom(back, streamOf(identity, type), type);
    EXPECT_EQ(rows(identity), rows(back));
  }
  ets_FloatMat back;
  // The bare list has no class tag and no version at its head; the rows keep their own tags.
  readFrom(back, "size = 1 ( ets_FloatVec size = 2 ( 3, 4 ) )");
  EXPECT_EQ((Rows{{3, 4}}), rows(back));
  readFrom(back, "size = 0 ( )");
  EXPECT_EQ(0, back.height());
  // Another class's tag is read as a bare row list and fails at once.
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, streamOf(ets_FloatVecArr())); }));
  for (const char* bad : {"size = 2 ( ets_FloatVec size = 2 ( 1, 2 ), ets_FloatVec size = 1 ( 3 ) )", "size = -1 ( )",
                          "size = 2 ( ets_FloatVec size = 2 ( 1, 2 ), oops"}) {
    SCOPED_TRACE(bad);
    // Refilled before each bad text, so a height of 0 afterwards proves that the failed read
    // cleared the matrix. The texts have rows of unequal size, a negative count, and a second row
    // that breaks off.
    back = mat({{1, 2}, {3, 4}});
    EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bad); }));
    EXPECT_EQ(0, back.height());
  }
  // What the reader refuses is not written: a matrix of rows of different
  // sizes, in either form, with nothing on the stream.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    esm_OutMemStream out(type);
    EXPECT_EQ("ert_Error esm_OutStream& ets_FloatMat::write( esm_OutStream& outA ) const: row 1 has 1 elements, row 0 "
              "has 2",
              errorOf([&] { mat({{1, 2}, {3}}).write(out); }));
    // The refusal must come before the first byte, or a reader would later meet a header without
    // rows.
    EXPECT_EQ(0, out.size());
  }
}

TEST_F(FloatMat, SolveAndInverse) {
  bool ok = false;
  EXPECT_EQ(Values{2}, values(mat({{2}}).solve(vec({4}), &ok)));
  EXPECT_TRUE(ok);
  // Both diagonal elements are 0, so the solve works only if pivots are sought elsewhere: the
  // equations read x1 = 3 and x0 = 5.
  EXPECT_EQ((Values{5, 3}), values(mat({{0, 1}, {1, 0}}).solve(vec({3, 5}), &ok)));
  EXPECT_TRUE(ok);
  // A pivot whose reciprocal overflows float leaves no inverse in float:
  // unmended, the infinities and NaNs came back with the flag true.
  // So does finite input that overflows on the way: unmended, the last
  // came back as ((3.3e-39, 0), (0, -0)) with the flag true.
  for (const Rows& singular : {Rows{{1, 2}, {2, 4}}, Rows{{1, 2}, {0, 0}}, Rows{{1e-45f}}, Rows{{1, 1e-45f}, {0, 1e-45f}},
                               Rows{{3e38f, 3e38f}, {3e38f, -3e38f}}}) {
    // Set to true before each call, so that the failure has to be written by the call itself.
    ok = true;
    // For ((1, 2), (2, 4)) the first pivot is 4. Its row becomes (0.5, 1), and subtracting twice
    // that from (1, 2) leaves zeros, so the second pass finds no pivot.
    mat(singular).solve(vec(Values(singular.size(), 1)), &ok);
    EXPECT_FALSE(ok);
    ok = true;
    static_cast<void>(mat(singular).inverse(&ok));
    EXPECT_FALSE(ok);
  }
  const std::string solveSig =
      "ert_Error ets_FloatVec ets_FloatMat::solve( const ets_FloatVec& vecA, bool* successPtrA ) const: ";
  // The vector has one element per row, so the shape of the matrix is the sole reason for the
  // refusal.
  EXPECT_EQ(solveSig + "not a square matrix", errorOf([] { mat({{1, 2, 3}, {4, 5, 6}}).solve(vec({1, 2}), nullptr); }));
  EXPECT_EQ(solveSig + "matrix size is zero", errorOf([] { ets_FloatMat().solve(vec({}), nullptr); }));
  // A solve needs a vector of exactly the matrix size; the matrix-vector product, in contrast,
  // ignores surplus elements.
  EXPECT_EQ(solveSig + "matrix size differs from vector size", errorOf([] {
              mat({{1, 0}, {0, 1}}).solve(vec({1, 2, 3}), nullptr);
            }));

  // The determinant is 4*6 - 7*2 = 10, so the inverse is ((6, -7), (-2, 4)) over 10.
  expectNear({{0.6f, -0.7f}, {-0.2f, 0.4f}}, mat({{4, 7}, {2, 6}}).inverse(&ok), 1e-6f);
  EXPECT_TRUE(ok);
  ets_FloatMat singular = mat({{1, 2}, {2, 4}});
  singular.invert(&ok);
  EXPECT_FALSE(ok);
  // invert() stores its result after a successful run only, so the singular input is still there.
  EXPECT_EQ((Rows{{1, 2}, {2, 4}}), rows(singular));
  ets_FloatMat regular = mat({{4, 7}, {2, 6}});
  regular.invert(nullptr);
  expectNear({{0.6f, -0.7f}, {-0.2f, 0.4f}}, regular, 1e-6f);
  // The message names inverse(), whose signature text invert() shares.
  EXPECT_EQ("ert_Error ets_FloatMat ets_FloatMat::inverse( bool* successPtrA ) const: not a square matrix", errorOf([] {
              mat({{1, 2}}).invert(nullptr);
            }));
  ets_FloatMat ragged = mat({{1, 2}, {3, 4}});
  ragged[1].size(1);
  EXPECT_EQ(solveSig + "not a square matrix", errorOf([&ragged] { ragged.solve(vec({1, 2}), nullptr); }));
  // The width is the first row's: a longer later row is used as far as it.
  ets_FloatMat longer = mat({{2, 0}, {0, 4}});
  longer[1] = vec({0, 4, 9});
  // The equations are 2x = 2 and 4y = 8; the 9 in the third place plays no part.
  EXPECT_EQ((Values{1, 2}), values(longer.solve(vec({2, 8}), &ok)));
  EXPECT_TRUE(ok);
  // Tolerance 0 is fair here because the reciprocals of 2 and 4 are exact in float.
  expectNear({{0.5f, 0}, {0, 0.25f}}, longer.inverse(&ok), 0);
}

TEST_F(FloatMat, EliminationGivesThePlainBits) {
  expectSameEliminationBits<float, ets_FloatMat, ets_FloatVec>(17);
  // The double matrix goes through the same comparison, with another seed and so with other shapes
  // and values.
  expectSameEliminationBits<double, ets_DoubleMat, ets_DoubleVec>(29);
}

TEST_F(FloatMat, JacobiEigenDecomposition) {
  ets_FloatMat m = mat({{2, 1}, {1, 2}});
  ets_FloatMat v;
  ebs_FloatArr d;
  m.extractOrthonormalEigenspace(v, d);
  // The eigenvalues of ((2, 1), (1, 2)) are 2 - 1 and 2 + 1. Their order follows the diagonal
  // positions and is not sorted, as the next matrix shows with 3 before -1.
  EXPECT_EQ((Values{1, 3}), values(static_cast<const ets_FloatVec&>(static_cast<const ebs_FloatArr&>(d))));
  float r = std::sqrt(0.5f);
  // Eigenvectors stand in columns: (r, -r) belongs to 1 and (r, r) to 3.
  expectNear({{r, r}, {-r, r}}, v, 1e-7f);
  EXPECT_EQ((Rows{{2, 1}, {1, 2}}), rows(m));

  mat({{3, 0}, {0, -1}}).extractOrthonormalEigenspace(v, d);
  EXPECT_EQ((Rows{{1, 0}, {0, 1}}), rows(v));
  EXPECT_EQ(3, d[0]);
  EXPECT_EQ(-1, d[1]);
  mat({{4}}).extractOrthonormalEigenspace(v, d);
  EXPECT_EQ(Rows{{1}}, rows(v));
  EXPECT_EQ(4, d[0]);
  // An empty matrix is no error; it empties both outputs, which still held the results of the
  // previous call.
  ets_FloatMat().extractOrthonormalEigenspace(v, d);
  EXPECT_EQ(0, v.height());
  EXPECT_EQ(0, d.size());
  // Not square: another height than width, or a later row shorter than
  // the first (the numbers stay the height and the first row's width).
  ets_FloatMat ragged = mat({{1, 2, 3}, {2, 4, 5}, {3, 5, 6}});
  ragged[2].size(1);
  const struct {
    const char* name;
    ets_FloatMat m;
    const char* size;
  } notSquare[] = {{"wide", mat({{1, 2}}), "1 x 2"}, {"ragged", ragged, "3 x 3"}};
  for (const auto& row : notSquare) {
    SCOPED_TRACE(row.name);
    // A copy, because the decomposition is not a const method and the table entry is const.
    ets_FloatMat m2 = row.m;
    EXPECT_EQ(std::string("ert_Error void ets_FloatMat::extractOrthonormalEigenspace( ets_FloatMat& eigenVectorMatA, "
                          "ebs_FloatArr& eigenValueArrA ): matrix is not square but ") +
                  row.size,
              errorOf([&] { m2.extractOrthonormalEigenspace(v, d); }));
  }
  // The width is the first row's: a longer later row is used as far as it.
  ets_FloatMat longer = mat({{3, 0}, {0, -1}});
  longer[1] = vec({0, -1, 7});
  longer.extractOrthonormalEigenspace(v, d);
  EXPECT_EQ(3, d[0]);
  EXPECT_EQ(-1, d[1]);

  ets_FloatMat upper = mat({{2, 1}, {9, 2}});
  // The 1 above the diagonal counts and the 9 below does not: the eigenvalues are 1 and 3, where a
  // 9 would have given -7 and 11. Afterwards the 9 has been mirrored upwards.
  upper.extractOrthonormalEigenspace(v, d);
  EXPECT_EQ(1, d[0]);
  EXPECT_EQ(3, d[1]);
  EXPECT_EQ((Rows{{2, 9}, {9, 2}}), rows(upper));

  ets_FloatMat self = mat({{2, 1}, {1, 2}});
  // Input and eigenvector output are the same object, so the matrix ends up holding the
  // eigenvectors.
  self.extractOrthonormalEigenspace(self, d);
  expectNear({{r, r}, {-r, r}}, self, 1e-7f);
  // The eigenvalue array may be one of the matrix's rows: the mirroring of
  // the upper triangle does not overwrite the eigenvalues.
  for (int32 row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    ets_FloatMat own = mat({{2, 1, 0}, {1, 2, 0}, {0, 0, 7}});
    // The eigenvalues replace one row of the matrix being decomposed, and must still be there once
    // the upper triangle has been restored.
    own.extractOrthonormalEigenspace(v, own[row]);
    EXPECT_EQ((std::vector<float>{1, 3, 7}), ets_test::values(own[row]));
  }
  // Elements near the largest float overflowed on the way (a difference of
  // two diagonal values came out infinite and counted as negligible): such a
  // matrix decomposes as its copy scaled by a power of two, bit for bit.
  for (const Rows& c : {Rows{{-2e38f, 2e38f}, {2e38f, 2e38f}},
                        Rows{{3e38f, -2e38f, 1e38f}, {-2e38f, -2.5e38f, 1.5e38f}, {1e38f, 1.5e38f, 6e37f}}}) {
    SCOPED_TRACE(c.size());
    ets_FloatMat big = mat(c);
    ets_FloatMat bigV, scaledV;
    ebs_FloatArr bigD, scaledD;
    big.extractOrthonormalEigenspace(bigV, bigD);
    // A power of two changes the exponents alone, so both runs round alike; ldexp by 20 then
    // restores the eigenvalues exactly, and the eigenvectors need no scaling.
    ets_FloatMat scaled = big * std::ldexp(1.0f, -20);
    scaled.extractOrthonormalEigenspace(scaledV, scaledD);
    std::vector<float> back;
    for (int32 i = 0; i < scaledD.size(); ++i) back.push_back(std::ldexp(scaledD[i], 20));
    EXPECT_EQ(back, std::vector<float>(bigD.data, bigD.data + bigD.size()));
    EXPECT_EQ(rows(scaledV), rows(bigV));
    EXPECT_EQ(c, rows(big));
  }

  // NaN never settles: the estimates come back with a warning.
  WarningLog warnings;
  mat({{1, NAN}, {NAN, 1}}).extractOrthonormalEigenspace(v, d);
  // A fatal assertion, because the check below reads the first entry of the log.
  ASSERT_EQ(1u, WarningLog::log().size());
  EXPECT_EQ(
      "void ets_FloatMat::extractOrthonormalEigenspace( ets_FloatMat& eigenVectorMatA, ebs_FloatArr& "
      "eigenValueArrA ): algorithm is not convergent after 30 sweeps; stopping",
      WarningLog::log()[0]);
}

class Factorization : public ets_test::TensorTest {};

TEST_F(Factorization, Cholesky) {
  bool ok = true;
  // The factor is lower triangular: the square root of 4 is 2, then 2 / 2 = 1, then the square
  // root of 3 - 1*1.
  expectNear({{2, 0}, {1, std::sqrt(2.0f)}}, ets_choleskyDecompose(mat({{4, 2}, {2, 3}}), &ok), 0);
  EXPECT_TRUE(ok);
  ets_FloatMat l = ets_choleskyDecompose(mat({{1, 2}, {2, 1}}), &ok);
  EXPECT_FALSE(ok);
  // The last diagonal sum is 1 - 2*2 = -3, whose square root is NaN. The factor is returned all
  // the same; the flag is what tells the caller.
  EXPECT_TRUE(std::isnan(l[1][1]));
  ok = false;  // a cleared flag stays cleared
  ets_choleskyDecompose(mat({{4, 2}, {2, 3}}), &ok);
  EXPECT_FALSE(ok);
  ok = true;
  EXPECT_EQ(Rows{{0}}, rows(ets_choleskyDecompose(mat({{0}}), &ok)));
  // A diagonal sum of 0 is not enough either: it must be above 0 for the flag to stay true.
  EXPECT_FALSE(ok);
  EXPECT_EQ(Rows{{2}}, rows(ets_choleskyDecompose(mat({{4}}), nullptr)));

  ok = false;  // a storing flag
  // The second argument is the factor, not the original matrix. Forward, 2 / 2 = 1 and (5 - 1) / 2
  // = 2; backward, 2 / 2 = 1 and (1 - 1*1) / 2 = 0.
  EXPECT_EQ((Values{0, 1}), values(ets_choleskySolve(vec({2, 5}), mat({{2, 0}, {1, 2}}), &ok)));
  EXPECT_TRUE(ok);
  ets_FloatMat spd = mat({{4, 2}, {2, 3}});
  ok = false;
  // The determinant is 4*3 - 2*2 = 8, giving 3/8, -2/8 and 4/8.
  expectNear({{0.375f, -0.25f}, {-0.25f, 0.5f}}, ets_choleskyInverse(spd, &ok), 1e-7f);
  EXPECT_TRUE(ok);
  EXPECT_EQ((Rows{{4, 2}, {2, 3}}), rows(spd));
  // The in-place form overwrites its argument, which the inverse above had left as it was.
  ets_choleskyInvert(spd, &ok);
  expectNear({{0.375f, -0.25f}, {-0.25f, 0.5f}}, spd, 1e-7f);
  ets_FloatMat indefinite = mat({{1, 2}, {2, 1}});
  ets_choleskyInvert(indefinite, &ok);
  EXPECT_FALSE(ok);

  struct Case {
    const char* expected;
    // Each call is wrapped so that it runs inside errorOf, which turns its exception into text.
    std::function<void()> call;
  } cases[] = {
      {"ert_RangeError ets_FloatMat& ets_choleskyDecompose() : not a square matrix",
       [] {
         ets_choleskyDecompose(mat({{1, 2, 3}, {4, 5, 6}}), nullptr);
       }},
      {"ert_RangeError ets_FloatMat& ets_choleskyDecompose() : matrix size is zero",
       [] { ets_choleskyDecompose(ets_FloatMat(), nullptr); }},
      {"ert_RangeError ets_FloatVec& ets_choleskySolve() : not a square matrix",
       [] {
         ets_choleskySolve(vec({1}), mat({{1, 2}}), nullptr);
       }},
      {"ert_RangeError ets_FloatVec& ets_choleskySolve() : vector size 1 is below the matrix size 2",
       [] {
         ets_choleskySolve(vec({1}), mat({{1, 0}, {0, 1}}), nullptr);
       }},
      {"ert_RangeError ets_FloatMat& ets_choleskyInverse() : matrix size is zero",
       [] { ets_choleskyInverse(ets_FloatMat(), nullptr); }},
      {"ert_RangeError ets_FloatMat& ets_choleskyInvert() : not a square matrix",
       [] {
         ets_FloatMat m = mat({{1, 2}});
         ets_choleskyInvert(m, nullptr);
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, errorOf(c.call));
}

TEST_F(Factorization, TriangularInversesAndBackSubstitution) {
  bool ok = true;
  // The corner element is -1 / (2 * 4) = -0.125 between the reciprocals 0.5 and 0.25.
  EXPECT_EQ((Rows{{0.5f, -0.125f}, {0, 0.25f}}), rows(ets_upperTriangularInverse(mat({{2, 1}, {0, 4}}), &ok)));
  EXPECT_TRUE(ok);
  // A zero on the diagonal gives an infinite reciprocal instead of an exception, so the flag has
  // to be checked before the result is used.
  ets_FloatMat inf = ets_upperTriangularInverse(mat({{0, 1}, {0, 1}}), &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(std::isinf(inf[0][0]));
  ok = false;  // storing
  EXPECT_EQ((Rows{{0.5f, 0}, {-0.125f, 0.25f}}), rows(ets_lowerTriangularInverse(mat({{2, 0}, {1, 4}}), &ok)));
  EXPECT_TRUE(ok);
  // From the last row up: 8 / 4 = 2, then (5 - 1*2) / 2 = 1.5.
  EXPECT_EQ((Values{1.5f, 2}), values(ets_backSubstitution(mat({{2, 1}, {0, 4}}), vec({5, 8}))));
  EXPECT_EQ("ert_RangeError ets_FloatMat ets_upperTriangularInverse() : not a square matrix", errorOf([] {
              ets_upperTriangularInverse(mat({{1, 2}}), nullptr);
            }));
  EXPECT_EQ("ert_RangeError ets_FloatMat ets_lowerTriangularInverse() : not a square matrix", errorOf([] {
              ets_lowerTriangularInverse(mat({{1, 2}}), nullptr);
            }));
  EXPECT_EQ("ert_RangeError ets_FloatVec ets_backSubstitution() : not a square matrix", errorOf([] {
              ets_backSubstitution(mat({{1, 2}}), vec({1}));
            }));
  EXPECT_EQ("ert_RangeError ets_FloatVec ets_backSubstitution() : vector size 1 is below the matrix size 2",
            errorOf([] {
              ets_backSubstitution(mat({{1, 0}, {0, 1}}), vec({1}));
            }));
}

// Finite input whose result overflows float on the way has no result in the
// type: the flag says so rather than handing back infinities and NaNs as
// success. Each flag starts true, so a clearing flag shows it too. (An
// overflow in the factorisation always reaches a diagonal sum that is not
// above 0, which clears its flag already.)
TEST_F(Factorization, OverflowOnTheWayIsNoSuccess) {
  struct Case {
    const char* name;
    // A common call shape lets the three routines share one loop, with the flag handed in by the
    // loop.
    std::function<ets_FloatMat(bool*)> call;
  } cases[] = {
      {"solve",
       [](bool* okA) {
         ets_FloatMat x;
         // The matrix's own two-argument size hides the array's, hence the qualified call. It
         // makes one row, which then takes the solution vector.
         x.ets_FloatVecArr::size(1);
         // The first forward step divides 1e38 by 2e-8, which gives 5e45 and exceeds float.
         x[0] = ets_choleskySolve(vec({1e38f, 1}), mat({{2e-8f, 0}, {0, 1}}), okA);
         return x;
       }},
      {"upper inverse", [](bool* okA) { return ets_upperTriangularInverse(mat({{1e-7f, 1e38f}, {0, 1e-7f}}), okA); }},
      {"lower inverse", [](bool* okA) { return ets_lowerTriangularInverse(mat({{1e-7f, 0}, {1e38f, 1e-7f}}), okA); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = true;
    ets_FloatMat result = c.call(&ok);
    EXPECT_FALSE(ok);
    // Guards the cases themselves: if a result stayed finite, the false flag above would not be
    // about overflow at all.
    bool finite = true;
    for (int32 i = 0; i < result.height(); ++i) {
      for (int32 j = 0; j < result[i].size(); ++j) finite = finite && std::isfinite(result[i][j]);
    }
    EXPECT_FALSE(finite);  // the case overflows
  }
  // Non-finite input stays as it was: the flags speak of the arithmetic.
  bool ok = true;
  // The infinity was in the input, so the flag stays true although the inverse is not finite.
  ets_upperTriangularInverse(mat({{1, INFINITY}, {0, 1}}), &ok);
  EXPECT_TRUE(ok);
}

TEST_F(Factorization, HouseholderReflections) {
  ets_FloatMat a = mat({{3, 1}, {4, 2}});
  ets_householderZeroColumnBelow(a, 0, 0);
  // The column (3, 4) has length 5 and becomes (-5, 0); the diagonal takes the sign opposite to
  // its old value.
  expectNear({{-5, -2.2f}, {0, 0.4f}}, a, 1e-6f);
  ets_FloatMat b = mat({{3, 1}, {4, 2}});
  ets_FloatMat refl, prod;
  ets_householderZeroColumnBelow(b, 0, 0, refl, prod);
  expectNear({{-5, -2.2f}, {0, 0.4f}}, b, 1e-6f);
  expectNear({{0.2f}, {0.1f}}, refl, 1e-7f);  // u = (8, 4) over beta = 40
  // prod holds u times each column: 8*3 + 4*4 = 40 and 8*1 + 4*2 = 16. The change of column 1 is
  // refl times 16, so 1 - 3.2 = -2.2 and 2 - 1.6 = 0.4.
  expectNear({{40, 16}}, prod, 0);
  // Nothing below the row, or a zero column: nothing changes.
  ets_FloatMat c = mat({{3, 1}, {0, 2}});
  // A marker value: the call must leave the outputs alone when there is nothing to reflect.
  refl = mat({{9}});
  ets_householderZeroColumnBelow(c, 0, 1, refl, prod);
  // Row 2 is one past the last row and still accepted as an empty task; row 3 of a two-row matrix
  // is refused further below.
  ets_householderZeroColumnBelow(c, 0, 2);
  EXPECT_EQ((Rows{{3, 1}, {0, 2}}), rows(c));
  EXPECT_EQ(Rows{{9}}, rows(refl));

  ets_FloatMat r = mat({{3, 4}});
  // The mirrored case works along row 0 and gathers the length in column 1, so the kept element is
  // the right one.
  ets_householderZeroRowLeftOf(r, 0, 1);
  expectNear({{0, -5}}, r, 1e-6f);
  // Elements whose squares overflow or underflow float reflect as (3, 4)
  // does (unmended, every element became NaN).
  for (float k : {1e20f, 1e-21f, 1e-25f, 1e-44f}) {
    SCOPED_TRACE(k);
    // Both overloads are run, with and without outputs, since each must handle the scale.
    for (bool outputs : {false, true}) {
      ets_FloatMat big = mat({{3 * k, 1}, {4 * k, 2}});
      if (outputs) {
        ets_householderZeroColumnBelow(big, 0, 0, refl, prod);
      } else {
        ets_householderZeroColumnBelow(big, 0, 0);
      }
      // Divided by k again, so one expected value serves scales from 1e20 down to 1e-44.
      EXPECT_NEAR(-5.0f, big[0][0] / k, 1e-5f);
      EXPECT_NEAR(0.0f, big[1][0] / k, 1e-5f);
      // The other column is not scaled by k, so its result must be the same for every k.
      expectNear({{-2.2f}, {0.4f}}, ets_FloatMat(big, 2, 1, 0, 1), 1e-5f);
    }
    ets_FloatMat row = mat({{3 * k, 4 * k}, {1, 2}});
    ets_householderZeroRowLeftOf(row, 0, 1);
    EXPECT_NEAR(0.0f, row[0][0] / k, 1e-5f);
    EXPECT_NEAR(-5.0f, row[0][1] / k, 1e-5f);
    // With u = (3, 9) and beta = 45, row 1 gives 1*3 + 2*9 = 21, hence 1 - 3*21/45 = -0.4 and 2 -
    // 9*21/45 = -2.2.
    expectNear({{-0.4f, -2.2f}}, ets_FloatMat(row, 1, 2, 1, 0), 1e-5f);
  }

  // The product of the reflection vector with the matrix overflowed float
  // for columns (rows) of very different magnitudes, or near the largest
  // float, where the result is of the input's magnitudes: each line scales
  // as (3, 4) does with the other line's scale (unmended, infinities and
  // NaNs).
  struct Scales {
    // The first pair overflows in the product (8e10 times 1e30), the second already in the vector,
    // since 8 * 5e37 is 4e38, and the third in 8 * 1.5e38. The largest result, 2.2 * 1.5e38 =
    // 3.3e38, still fits a float.
    float reflected, other;
  } scales[] = {{1e10f, 1e30f}, {5e37f, 1e38f}, {1, 1.5e38f}};
  for (const Scales& c : scales) {
    SCOPED_TRACE(testing::Message() << c.reflected << " " << c.other);
    for (bool outputs : {false, true}) {
      ets_FloatMat big = mat({{3 * c.reflected, 1 * c.other}, {4 * c.reflected, 2 * c.other}});
      if (outputs) {
        ets_householderZeroColumnBelow(big, 0, 0, refl, prod);
      } else {
        ets_householderZeroColumnBelow(big, 0, 0);
      }
      EXPECT_NEAR(-5.0f, big[0][0] / c.reflected, 1e-5f);
      EXPECT_NEAR(0.0f, big[1][0] / c.reflected, 1e-5f);
      EXPECT_NEAR(-2.2f, big[0][1] / c.other, 1e-5f);
      EXPECT_NEAR(0.4f, big[1][1] / c.other, 1e-5f);
      if (outputs) {
        // The outputs give the change of the other column as their product.
        const float before[2] = {1 * c.other, 2 * c.other};
        for (int32 k = 0; k < 2; ++k) {
          // Computed in double because the change can exceed float although both end values fit:
          // 3.2 * 1.5e38 is 4.8e38.
          double change = static_cast<double>(refl[k][0]) * prod[0][1];
          // Tested as a ratio to 1, as an absolute tolerance would mean nothing at these
          // magnitudes.
          EXPECT_NEAR(1.0, change / (static_cast<double>(before[k]) - big[k][1]), 1e-5);
        }
      }
    }
    ets_FloatMat row = mat({{3 * c.reflected, 4 * c.reflected}, {1 * c.other, 2 * c.other}});
    ets_householderZeroRowLeftOf(row, 0, 1);
    EXPECT_NEAR(0.0f, row[0][0] / c.reflected, 1e-5f);
    EXPECT_NEAR(-5.0f, row[0][1] / c.reflected, 1e-5f);
    EXPECT_NEAR(-0.4f, row[1][0] / c.other, 1e-5f);
    EXPECT_NEAR(-2.2f, row[1][1] / c.other, 1e-5f);
  }

  const std::string bounds = "ert_RangeError ets_householderZeroRowLeftOf( ) : index out of bounds";
  ets_FloatMat m = mat({{3, 1}, {4, 2}});
  EXPECT_EQ(bounds, errorOf([&] { ets_householderZeroColumnBelow(m, 2, 0); }));
  // Row 3 lies beyond the empty start at row 2 that is still allowed.
  EXPECT_EQ(bounds, errorOf([&] { ets_householderZeroColumnBelow(m, 0, 3); }));
  EXPECT_EQ(bounds, errorOf([&] { ets_householderZeroColumnBelow(m, 0, 3, refl, prod); }));
  EXPECT_EQ(bounds, errorOf([&] { ets_householderZeroRowLeftOf(m, 2, 0); }));
  // The row form has no such allowance: column 2 of a two-column matrix is refused, as that column
  // would have to hold the kept element.
  EXPECT_EQ(bounds, errorOf([&] { ets_householderZeroRowLeftOf(m, 0, 2); }));
  EXPECT_EQ((Rows{{3, 1}, {4, 2}}), rows(m));
}

// A row shorter than row 0 (rows assigned one by one) is refused before any
// operation that reads every row as far as the width reads past it. Each
// case runs in a child: unmended, the read past the row is a heap overflow.
TEST(RaggedMatrixDeathTest, OperationsRefuseARowShorterThanTheFirst) {
  // In this style the child process starts the test program afresh and runs up to the statement,
  // instead of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ets_FloatMat ragged = mat({{1, 2, 3}, {4}, {5, 6, 7}});
  const ets_FloatMat full = mat({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  ets_DoubleMat dragged(3, 3);
  dragged.fill(1);
  // The row is freed before it is sized to 1. Shrinking alone could keep the old block of three,
  // and a read past the row would then stay inside allocated memory unnoticed.
  dragged[1].free();
  dragged[1].size(1);
  dragged[1][0] = 1;
  const ets_FloatVec three = vec({1, 1, 1});
  const ebs_FloatArr column = vec({0, 0, 0});
  ets_DoubleVec dthree;
  dthree.size(3);
  dthree.fill(1);
  // The shape-general operations report the short row and its size, the solvers that need a square
  // matrix say so, and the reflections report a bound.
  const std::string shortRow = "row 1 has 1 elements for width 3";
  const std::string notSquare = "not a square matrix";
  const std::string bounds = "index out of bounds";
  struct Case {
    const char* name;
    std::function<void()> call;
    // A fragment of the message, because the full text begins with the signature of the operation
    // concerned.
    std::string expected;
  } cases[] = {
      {"product, left", [&] { (void)(ragged * full); }, shortRow},
      {"product, right", [&] { (void)(full * ragged); }, shortRow},
      {"transposed", [&] { (void)ragged.transposed(); }, shortRow},
      {"column", [&] { (void)ragged.column(2); }, shortRow},
      {"set column", [&] { ets_FloatMat m(ragged); m.column(2, column); }, shortRow},
      {"block", [&] { ets_FloatMat block(ragged, 3, 3, 0, 0); }, shortRow},
      {"times vector", [&] { (void)(ragged * three); }, shortRow},
      {"double product", [&] { (void)(dragged * dragged); }, shortRow},
      {"double solve", [&] { (void)dragged.solve(dthree, nullptr); }, notSquare},
      {"double inverse", [&] { (void)dragged.inverse(nullptr); }, notSquare},
      {"cholesky", [&] { (void)ets_choleskyDecompose(ragged, nullptr); }, notSquare},
      {"cholesky solve", [&] { (void)ets_choleskySolve(three, ragged, nullptr); }, notSquare},
      {"upper inverse", [&] { (void)ets_upperTriangularInverse(ragged, nullptr); }, notSquare},
      {"lower inverse", [&] { (void)ets_lowerTriangularInverse(ragged, nullptr); }, notSquare},
      {"back substitution", [&] { (void)ets_backSubstitution(ragged, three); }, notSquare},
      {"column reflection", [&] { ets_FloatMat m(ragged); ets_householderZeroColumnBelow(m, 2, 0); }, bounds},
      {"row reflection", [&] { ets_FloatMat m(ragged); ets_householderZeroRowLeftOf(m, 0, 2); }, bounds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The child exits with 0 if the expected fragment was found and with 1 for another message or
    // none. A crash ends it without either code, so that fails the case as well while the
    // remaining cases still run.
    EXPECT_EXIT(exit(errorOf(c.call).find(c.expected) != std::string::npos ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
