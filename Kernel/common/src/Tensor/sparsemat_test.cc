// The sparse matrix: trimming of stored rows, mapping and the products
// against the dense matrix, conversions both ways, its stored form and the
// refusal of stored rows that leave the width.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/normalizer.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::mat;
using ets_test::readFrom;
using ets_test::rows;
using ets_test::sparse;
using ets_test::streamOf;
using ets_test::values;
using ets_test::vec;

// Each test builds small matrices from nested float lists, runs one group of operations and
// compares the result with hand-written values or with the same operation on ets_FloatMat. Stored
// results are looked at through offset and span, where trimming shows, while products and
// conversions are compared as full rows so that the zeros outside the spans count too. Refusals
// are compared by class and whole message, and the matrix involved is checked afterwards to have
// kept its content.
class SparseMat : public ets_test::TensorTest {};

// Expands the spans through toFloatMat, so a comparison also covers the columns no span holds; two
// matrices with different spans but equal elements give the same rows here.
std::vector<std::vector<float>> dense(const ets_SparseMat& mA) {
  ets_FloatMat d;
  mA.toFloatMat(d);
  return rows(d);
}

// The size assertions come before the indexing they protect. A fatal one leaves only this helper,
// and the calling test goes on. The tolerance of 1e-5 is absolute, so it suits the small
// magnitudes used here but not large elements.
void expectNear(const std::vector<std::vector<float>>& wantA, const std::vector<std::vector<float>>& gotA) {
  ASSERT_EQ(wantA.size(), gotA.size());
  for (size_t r = 0; r < wantA.size(); ++r) {
    ASSERT_EQ(wantA[r].size(), gotA[r].size()) << r;
    for (size_t c = 0; c < wantA[r].size(); ++c) EXPECT_NEAR(wantA[r][c], gotA[r][c], 1e-5f) << r << "," << c;
  }
}

// In the first case the root mean square is sqrt(25 / 6), about 2.04, so the cut is near 2e-5: two
// leading zeros and one trailing zero go, and the zero between 3 and 4 stays. In the 3e19 case the
// float squares pass the float range, yet the cut is near 2e14 and still drops 1e10.
TEST_F(SparseMat, StoresRowsTrimmedAtTheEnds) {
  struct Case {
    std::vector<float> row;
    int32 offset;
    std::vector<float> span;
  } cases[] = {
      {{0, 0, 3, 0, 4, 0}, 2, {3, 0, 4}},
      // Outer elements below 1e-5 of the RMS go, a smaller one inside stays.
      {{1e-6f, 1, 1e-7f, 1, -1e-6f, 0}, 1, {1, 1e-7f, 1}},
      {{0, 0, 0, 0, 0, 0}, 6, {}},
      {{0, 0, 0, 0, 0, 5}, 5, {5}},
      {{NAN, 1, 1, 1, 1, 1}, 6, {}},  // no usable norm: nothing significant
      // Finite values whose float squares under- or overflow keep the rule.
      {{0, 1e-25f, 0, 3e-25f, 0, 0}, 1, {1e-25f, 0, 3e-25f}},
      {{1e-31f, 1e-25f, 1e-25f, 0, 0, 0}, 1, {1e-25f, 1e-25f}},
      {{0, 0, 1e-40f, 0, 0, 0}, 2, {1e-40f}},
      {{0, 3e19f, 0, 0, 4e19f, 1e10f}, 1, {3e19f, 0, 0, 4e19f}},
  };
  for (const Case& c : cases) {
    ets_SparseMat m;
    // Width comes first, then height: one row of six columns. Sizing must precede row, which
    // accepts only an existing index and a vector of exactly the width.
    m.size(6, 1);
    m.row(0, vec(c.row));
    EXPECT_EQ(c.offset, m.offset(0));
    EXPECT_EQ(c.span, values(m.span(0)));
  }
  ets_SparseMat m = sparse({{0, 0, 3, 0, 4, 0}});
  EXPECT_EQ(std::vector<float>({0, 0, 3, 0, 4, 0}), values(m.row(0)));
  EXPECT_EQ(0.0f, m.element(0, 3));
  EXPECT_EQ(4.0f, m.element(0, 4));
  EXPECT_EQ(0.0f, m.element(0, 5));
  // Unlike the row index, the column of element may be anything; left of the span, right of it and
  // outside the width all read 0.
  EXPECT_EQ(0.0f, m.element(0, -7));
  EXPECT_EQ(std::vector<float>({0}), values(m.column(99)));
  // One row maps to one value, here 3 + 0 + 4 = 7.
  EXPECT_EQ(std::vector<float>({7}), values(m.map(vec({1, 1, 1, 1, 1, 1}))));
}

TEST_F(SparseMat, RefusesBadIndicesSizesAndClasses) {
  ets_SparseMat m = sparse({{1, 2, 3}, {4, 5, 6}});
  // A copy taken before the first refusal, compared with m at the end to show that no refused call
  // left a partial change.
  const ets_SparseMat before = m;
  const std::string rowSet = "ets_FloatVec ets_SparseMat::row( int32 indexA, const ets_FloatVec& vecA ):\n";
  EXPECT_EQ("ert_Error " + rowSet + "indexA is out of range", errorOf([&] { m.row(-1, vec({1, 2, 3})); }));
  // Both arguments are wrong here, index 2 of two rows and two values for width 3, which pins the
  // order of the checks: the index is reported first.
  EXPECT_EQ("ert_Error " + rowSet + "indexA is out of range", errorOf([&] { m.row(2, vec({1, 2})); }));
  EXPECT_EQ("ert_Error " + rowSet + "vecA has wrong size", errorOf([&] { m.row(1, vec({1, 2})); }));
  EXPECT_EQ("ert_RangeError ets_FloatVec ets_SparseMat::row( int32 indexA ) const:\nindexA is out of range",
            errorOf([&] { (void)m.row(2); }));
  EXPECT_EQ("ert_RangeError float ets_SparseMat::element( int32 rowA, int32 colA ) const:\nrowA is out of range",
            errorOf([&] { (void)m.element(-1, 0); }));
  EXPECT_EQ("ert_Error const ets_VectorMap& ets_SparseMat::map( const ets_FloatVec& inVecA, ets_FloatVec& "
            "outVecA ) const:\ninVecA has wrong size",
            errorOf([&] { (void)m.map(vec({1, 2})); }));
  // A 2 x 3 matrix cannot be multiplied by itself, since the 3 columns on the left would need 3
  // rows on the right.
  EXPECT_EQ("ert_Error ets_SparseMat& ets_SparseMat::operator*( const ets_SparseMat& matA ):\nmatA has wrong size",
            errorOf([&] { (void)(m * m); }));
  ets_SparseMat other = sparse({{1, 2}, {3, 4}});
  EXPECT_EQ("ert_Error ets_SparseMat& ets_SparseMat::operator+=( const ets_SparseMat& matA ):\nmatA has wrong size",
            errorOf([&] { m += other; }));
  EXPECT_EQ("ert_Error ets_SparseMat& ets_SparseMat::operator-=( const ets_SparseMat& matA ):\nmatA has wrong size",
            errorOf([&] { m -= other; }));
  // Column 2 plus 2 values ends at 4, one past width 3.
  EXPECT_EQ("ert_RangeError void ets_SparseMat::setSpan( int32 indexA, int32 offsetA, const ets_FloatVec& valuesA "
            "):\n2 values from column 2 leave width 3",
            errorOf([&] { m.setSpan(0, 2, vec({1, 2})); }));
  // An empty span at column 0 would fit, so only the row index can cause this refusal.
  EXPECT_EQ("ert_RangeError void ets_SparseMat::setSpan( int32 indexA, int32 offsetA, const ets_FloatVec& valuesA "
            "):\nindexA is out of range",
            errorOf([&] { m.setSpan(2, 0, vec({})); }));
  // Any column index is safe: one far outside the width reads zeros, also
  // where the index less a row's offset leaves int32.
  const ets_SparseMat shifted = sparse({{0, 1, 2}, {0, 0, 3}});
  // The rows start at columns 1 and 2, so INT32_MIN - 1 and INT32_MIN + 1 - 2 both fall below
  // int32; -1 and 3 are the nearest columns outside the width.
  for (int32 column : {INT32_MIN, INT32_MIN + 1, -1, 3, INT32_MAX}) {
    EXPECT_EQ(std::vector<float>({0, 0}), values(shifted.column(column))) << column;
  }
  ets_Normalizer unrelated;
  // The cast selects the assignment from ebs_Object, where the class of the source is only known
  // at run time.
  EXPECT_EQ("ert_Error ebs_Object& ets_SparseMat::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_Normalizer&' into 'ets_SparseMat&'",
            errorOf([&] { m = static_cast<const ebs_Object&>(unrelated); }));
  EXPECT_TRUE(m == before);
}

TEST_F(SparseMat, MapsLikeTheDenseMatrix) {
  const std::vector<std::vector<float>> d = {{0, 1.5f, -2, 0, 0}, {0, 0, 0, 0, 0}, {3, 0, 0, 0, 0.25f}};
  ets_SparseMat m = sparse(d);
  ets_FloatVec in = vec({1, -2, 0.5f, 7, 3});
  std::vector<float> got = values(m.map(in));
  // The expected values come from the dense map: -3 - 1 = -4 for row 0, 0 for the empty row and 3
  // + 0.75 = 3.75 for the last.
  std::vector<float> want = values(mat(d).map(in));
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(want[i], got[i], 1e-6f);
  // One vector as input and output.
  ets_SparseMat square = sparse({{0, 2, 0}, {1, 0, 0}, {0, 0, -1}});
  ets_FloatVec v = vec({1, 2, 3});
  // Writing results straight into v would spoil the input: row 0 stores 4 in v[0], and row 1,
  // which reads v[0], would then give 4 instead of 1.
  square.map(v, v);
  EXPECT_EQ(std::vector<float>({4, 1, -3}), values(v));
  // 0 x 0 maps the empty vector to the empty vector.
  EXPECT_EQ(0, ets_SparseMat().map(vec({})).size());
  ets_SparseMat id;
  id.setIdentity(3);
  EXPECT_EQ(std::vector<float>({-1, 2e-30f, 5}), values(id.map(vec({-1, 2e-30f, 5}))));
  ets_SparseMat diag;
  diag.setDiagonal(vec({2, 0, 3}));
  // setDiagonal does not trim: the 0 stays as a one-element span at its own column, where storing
  // the row through row would leave an empty span at offset 3.
  EXPECT_EQ(1, diag.offset(1));
  EXPECT_EQ(std::vector<float>({0}), values(diag.span(1)));  // kept although 0
  // A diagonal taken from one of the matrix's own rows: sizing the matrix
  // released that row before it was read.
  // (In a child: it read freed memory.)
  EXPECT_EXIT(
      {
        ets_SparseMat own = sparse({{1, 2, 3}});
        own.setDiagonal(own.span(0));
        exit(dense(own) == std::vector<std::vector<float>>({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SparseMat, ArithmeticMatchesTheDenseMatrix) {
  const std::vector<std::vector<float>> a = {{1, 2, 0}, {0, -1, 3}};
  const std::vector<std::vector<float>> b = {{0, 1, 0, 2}, {4, 0, 0, 0}, {0, 0, -3, 1}};
  ets_SparseMat sa = sparse(a), sb = sparse(b);
  ets_SparseMat product = sa * sb;
  EXPECT_EQ(4, product.width());
  EXPECT_EQ(2, product.height());
  expectNear(rows(mat(a) * mat(b)), dense(product));

  ets_SparseMat t = sa.transposed();
  EXPECT_EQ(2, t.width());
  EXPECT_EQ(3, t.height());
  for (int32 r = 0; r < 2; ++r) {
    // Exact equality is right here because transposing moves elements without arithmetic.
    for (int32 c = 0; c < 3; ++c) EXPECT_EQ(sa.element(r, c), t.element(c, r));
  }
  t.transpose();
  EXPECT_TRUE(t == sa);

  expectNear(rows(mat(a) + mat(a)), dense(sa + sa));
  // The product binds first, so this is sa + (-sa). Each sum row is all zero and gets trimmed,
  // which leaves empty spans at offset 3, the width.
  ets_SparseMat zero = sa + sa * -1.0f;
  for (int32 r = 0; r < 2; ++r) {
    EXPECT_EQ(3, zero.offset(r));
    EXPECT_EQ(0, zero.span(r).size());
  }
  ets_SparseMat scaled = sa * 0.0f;  // spans stay, zero-filled
  EXPECT_EQ(sa.offset(1), scaled.offset(1));
  // The -1 times 0 gives -0.0, which compares equal to 0.
  EXPECT_EQ(std::vector<float>({0, 0}), values(scaled.span(1)));

  // Arguments are height, width, first row, first column. Column -3 is clamped to 0 and the height
  // of 5 to the two rows left from row 1.
  ets_SparseMat sub = sparse({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}).subMat(5, 2, 1, -3);
  expectNear({{4, 5}, {7, 8}}, dense(sub));
  EXPECT_EQ(0, sparse({{1, 2}}).subMat(2, 2, 9, 9).height());
}

TEST_F(SparseMat, InvertsThroughTheDenseMatrix) {
  // The middle diagonal element is 0, so elimination has to exchange rows or columns to get
  // through.
  const std::vector<std::vector<float>> a = {{2, 0, 0}, {0, 0, 4}, {0, 1, 0}};
  bool ok = false;
  ets_SparseMat inv = sparse(a).inverse(&ok);
  EXPECT_TRUE(ok);
  expectNear({{0.5f, 0, 0}, {0, 0, 1}, {0, 0.25f, 0}}, dense(inv));
  ets_SparseMat singular = sparse({{1, 2}, {2, 4}});
  singular.invert(&ok);
  // The flag was true after the first inversion, so this shows that a failure writes it.
  EXPECT_FALSE(ok);
  EXPECT_TRUE(singular == sparse({{1, 2}, {2, 4}}));
}

TEST_F(SparseMat, ConvertsToAndFromTheDenseMatrix) {
  ets_SparseMat m = sparse({{0, 0, 1}, {0, 0, 0}});
  ets_FloatMat d;
  d.size(7, 7);
  // The target starts larger than the source and full of nines, so both the resizing to 2 x 3 and
  // the writing of zeros outside the spans are tested.
  d.fill(9);  // no old value may survive
  d = static_cast<const ebs_Object&>(m);
  EXPECT_EQ(std::vector<std::vector<float>>({{0, 0, 1}, {0, 0, 0}}), rows(d));
  ets_SparseMat back(static_cast<const ebs_Object&>(d));
  EXPECT_TRUE(back == m);
  back = static_cast<const ebs_Object&>(ets_FloatMat());
  EXPECT_EQ(0, back.width());
  EXPECT_EQ(0, back.height());
  // Through the map interface the assignment copies too.
  ets_SparseMat viaMap;
  // Both sides are cast so that the assignment taking an ets_VectorMap is called, not the one for
  // two sparse matrices.
  static_cast<ets_VectorMap&>(viaMap) = static_cast<const ets_VectorMap&>(m);
  EXPECT_TRUE(viaMap == m);
}

TEST_F(SparseMat, StoredFormAndHostileRows) {
  // The spans start at columns 1, 4 and 0; the empty middle row has the width as its offset. The
  // 1e-3 is above its row's cut of about 1.5e-5, so row 2 fills the whole width.
  ets_SparseMat m = sparse({{0, 1.5f, -2, 0}, {0, 0, 0, 0}, {3, 0, 0, 1e-3f}});
  std::string text = streamOf(m);
  size_t w = text.find("width =    4\n"), h = text.find("height =   3\n"), v = text.find("vec arr =  ets_FloatVecArr"),
         o = text.find("offs arr = ebs_IntArr");
  ASSERT_NE(std::string::npos, w);
  EXPECT_TRUE(w < h && h < v && v < o) << text;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_SparseMat back;
    readFrom(back, streamOf(m, type), type);
    EXPECT_TRUE(back == m);
  }

  // Rows whose count, offset or span does not fit the width are refused
  // and the target keeps its content.
  const std::string offs = streamOf(ets_test::indexArr({1, 4, 0}));
  // The replacements below need their search text to be present; this confirms it for the offsets.
  ASSERT_NE(std::string::npos, text.find(offs));
  struct Case {
    std::string from, to;
  } cases[] = {
      {"height =   3", "height =   2"},
      {"width =    4", "width =    3"},  // row 2 spans 4 values
      {"width =    4", "width =    -1"},
      {offs, streamOf(ets_test::indexArr({-1, 4, 0}))},
      {offs, streamOf(ets_test::indexArr({3, 4, 0}))},
      {offs, streamOf(ets_test::indexArr({1, 5, 0}))},
      {offs, streamOf(ets_test::indexArr({1, 4}))},
      {offs, streamOf(ets_test::indexArr({1, 4, 2147483647}))},
  };
  // Each case changes one field of a valid text. Offset 3 fails as 3 + 2 values exceed width 4,
  // offset 5 fails even for an empty row, and 2147483647 plus row 2's 4 values is beyond int32, so
  // that sum needs a wider type.
  for (const Case& c : cases) {
    std::string bad = text;
    bad.replace(bad.find(c.from), c.from.size(), c.to);
    // A new 1 x 1 target for each case, so a change left by one refusal cannot hide in the next.
    ets_SparseMat target = sparse({{5}});
    EXPECT_NE(std::string::npos, errorOf([&] { readFrom(target, bad); }).find("parse error")) << c.to;
    EXPECT_TRUE(target == sparse({{5}})) << c.to;
  }
}

}  // namespace
