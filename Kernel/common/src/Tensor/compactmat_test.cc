// The quantised matrix map and the affine map built on it: mapping against
// the expanded matrix, spans at offsets, scaling, expansion into sparse and
// dense matrices, creation and assignment refusals, stored forms and the
// stored matrices the reader must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/compactalt.h"
#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/normalizer.h"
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

class CompactMat : public ets_test::TensorTest {};

// Compared character for character with the text thrown by the matrix map. The affine map's test
// expects it too, because a wrong input size is reported there by the inner matrix.
const char kMapSig[] = "const ets_VectorMap& ets_CompactMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";

// The cast selects the dense matrix's object assignment, so the rows come back decoded, at full
// width, with zeros outside each span.
std::vector<std::vector<float>> expandedRows(const ets_CompactMat& mA) {
  ets_FloatMat d;
  d = static_cast<const ebs_Object&>(mA);
  return rows(d);
}

// Offsets and factors are left out on purpose, so a test can show that the packed words stayed the
// same while a factor changed. Each quantised row also contributes the extra word that wordCount
// adds: two values at 8 bits fill one word but take 16 / 16 + 1 = 2.
std::vector<int32> wordsOf(const ets_CompactMat& mA) {
  std::vector<int32> all;
  for (int32 r = 0; r < mA.height(); ++r) {
    const ebs_ShortArr& w = mA.row(r).words();
    all.insert(all.end(), w.data, w.data + w.size());
  }
  return all;
}

TEST_F(CompactMat, MapsLikeTheExpandedMatrix) {
  // The rows cover three span shapes: one inside the width (columns 1 and 2), one over the full
  // width with zeros in between, and a single value in the last column.
  const std::vector<std::vector<float>> d = {{0, 1.5f, -2, 0}, {0.25f, 0, 0, 3}, {0, 0, 0, 0.5f}};
  ets_SparseMat s = sparse(d);
  ets_CompactMat m(s, 8);
  ASSERT_EQ(4, m.width());
  ASSERT_EQ(3, m.height());
  EXPECT_EQ(1, m.offset(0));
  EXPECT_EQ(3, m.offset(2));
  // The float matrix of the decoded rows at their offsets, zeros elsewhere;
  // each entry within half a step of its row (plus float rounding).
  const std::vector<std::vector<float>> expanded = expandedRows(m);
  for (int32 r = 0; r < 3; ++r) {
    ets_FloatVec span;
    m.row(r).decode(span);
    // The step belongs to the row, since each row is scaled by its own largest magnitude. In row 0
    // that is 2, so a step is 2 / 127 = 0.01575; 1.5 becomes 95.25, is stored as 95 and decodes to
    // about 1.4961, within the half step of 0.0079.
    float largest = 0;
    for (float x : d[r]) largest = std::fmax(largest, std::fabs(x));
    for (int32 c = 0; c < 4; ++c) {
      // A negative k lies left of the span and k >= span.size() right of it; in both places the
      // expanded entry must be exactly 0.
      const int32 k = c - m.offset(r);
      EXPECT_EQ(k >= 0 && k < span.size() ? span[k] : 0.0f, expanded[r][c]) << r << "," << c;
      EXPECT_NEAR(d[r][c], expanded[r][c], largest / (2 * 127) * 1.0001f) << r << "," << c;
    }
  }
  const ets_FloatVec in = vec({1, -2, 0.5f, 7});
  const std::vector<float> got = values(m.map(in));
  const std::vector<float> want = values(mat(expanded).map(in));
  ASSERT_EQ(3u, got.size());
  // Not exact, because the packed dot applies the row's factor once, to the finished double sum,
  // while the expanded entries were each multiplied by it and rounded to float beforehand.
  for (int32 r = 0; r < 3; ++r) EXPECT_NEAR(want[r], got[r], 1e-5f) << r;
  ets_FloatVec same = in;
  // The input has four values and the output three, so without the copy made in map the call would
  // shrink and overwrite its own input.
  m.map(same, same);
  EXPECT_EQ(got, values(same));

  // A row of two values at column 3 of width 5 reads inputs 3 and 4 only.
  ets_CompactMat tail(sparse({{0, 0, 0, 1, 2}}), 8);
  EXPECT_EQ(3, tail.offset(0));
  EXPECT_EQ(2, tail.row(0).size());
  ets_FloatVec tailSpan;
  tail.row(0).decode(tailSpan);
  // A single stray read of a NaN column would turn the result into NaN and fail the comparison.
  // The expected value uses the decoded span, not the source: 1 scales to 63.5, which rounds to
  // the even 64 and decodes to 128 / 127, so the result is near 5.0079 rather than 5.
  EXPECT_NEAR(tailSpan[0] + 2 * tailSpan[1], values(tail.map(vec({NAN, INFINITY, NAN, 1, 2})))[0], 1e-6f);

  // Scaling changes the factors only.
  const std::vector<int32> words = wordsOf(m);
  ets_CompactMat twice(m);
  twice *= 2;
  EXPECT_EQ(words, wordsOf(twice));
  // Equality can be exact here, since doubling a float factor changes only its exponent and leaves
  // the rounding as it was.
  for (int32 r = 0; r < 3; ++r) EXPECT_EQ(2 * got[r], values(twice.map(in))[r]);
  twice *= 0;
  EXPECT_EQ(std::vector<float>({0, 0, 0}), values(twice.map(in)));

  // Expanded and quantised again: the same words, factors within rounding.
  ets_SparseMat back;
  m.toSparseMat(back);
  ets_CompactMat again(back, 8);
  // The words survive because the largest magnitude in each row is stored as 127 or -127. The
  // factor computed from the decoded row is therefore the old one up to rounding, and every value
  // rounds back to its integer.
  EXPECT_EQ(words, wordsOf(again));
  for (int32 r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(m.row(r).bwdFactor(), again.row(r).bwdFactor());
  // Equal to any vector map.
  EXPECT_TRUE(m == static_cast<const ebs_Object&>(ets_Normalizer()));
}

TEST_F(CompactMat, FromFloatRows) {
  ets_FloatMat rowsIn = mat({{1, -2, 0}, {0, 0, 4}});
  ets_CompactMat m(rowsIn, 16);
  EXPECT_EQ(3, m.width());
  EXPECT_EQ(0, m.offset(0));
  EXPECT_EQ(0, m.offset(1));
  EXPECT_EQ(3, m.row(1).size());  // nothing trimmed
  const std::vector<std::vector<float>> expanded = expandedRows(m);
  ASSERT_EQ(2u, expanded.size());
  // At 16 bits the step of the row with largest value 2 is 2 / 32767, so 1 is off by about 3.1e-5,
  // well below the tolerance.
  for (int32 c = 0; c < 3; ++c) {
    EXPECT_NEAR(rowsIn[0][c], expanded[0][c], 1e-4f);
    EXPECT_NEAR(rowsIn[1][c], expanded[1][c], 1e-4f);
  }
  // The range of bits is checked in the row's create, which runs once per row and so not at all
  // here. Without a first row the width is 0.
  ets_CompactMat none(ets_FloatVecArr(), 99);  // no rows: any bits
  EXPECT_EQ(0, none.width());
  EXPECT_EQ(0, none.height());
  // Height 0 gives an empty output, for an input of the width's size.
  ets_CompactMat noRows(sparse({}), 8);
  // Starts with one value, so the size of 0 below shows that map resized the output.
  ets_FloatVec out = vec({1});
  noRows.map(vec({}), out);
  EXPECT_EQ(0, out.size());
}

TEST_F(CompactMat, Refusals) {
  ets_CompactMat m(sparse({{1, 2, 0, 0}, {0, 0, 3, 4}}), 8);
  const std::string before = streamOf(m);
  ets_FloatVec out = vec({9});
  EXPECT_EQ(std::string("ert_Error ") + kMapSig + ":\ninVecA has wrong size 5 - it should be 4",
            errorOf([&] { m.map(vec({1, 2, 3, 4, 5}), out); }));
  // The size check comes before the output is resized, so the old value must still be there.
  EXPECT_EQ(std::vector<float>({9}), values(out));

  ets_FloatVecArr ragged = mat({{1, 2}, {1, 2, 3}});
  struct Case {
    const char* name;
    std::function<void()> action;
    std::string error;
  } cases[] = {
      {"ragged rows", [&] { m.create(ragged, 8); },
       "ert_Error ets_CompactMat& ets_CompactMat::create( const ets_FloatVecArr& arrA, int32 bitsA ):\nrow 1 has 3 "
       "values, more than the width 2"},
      {"sparse assigned", [&] { m = static_cast<const ebs_Object&>(sparse({{1}})); },
       "ert_Error ebs_Object& ets_CompactMat::operator=( const ebs_Object& objectA ) : cannot convert class "
       "'ets_SparseMat&' into 'ets_CompactMat&'"},
      {"through the map interface", [&] { static_cast<ets_VectorMap&>(m) = sparse({{1}}); },
       "ert_Error ebs_Object& ets_CompactMat::operator=( const ebs_Object& objectA ) : cannot convert class "
       "'ets_SparseMat&' into 'ets_CompactMat&'"},
  };
  // These refusals happen before any member is replaced, hence the comparison of the whole stored
  // form. The assignment through the map interface is forwarded to the object assignment and so
  // gives the same message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error, errorOf(c.action));
    EXPECT_EQ(before, streamOf(m));
  }

  // Bits the rows refuse: the source's shape and offsets are taken, every
  // row new and empty (mapping to zeros).
  for (int32 bits : {1, 17}) {
    SCOPED_TRACE(bits);
    // A copy per round, because the failing create replaces the shape; m has to stay intact for
    // the next value.
    ets_CompactMat partly(m);
    EXPECT_EQ("ert_Error void ets_CompactVec::create( const ets_FloatVec& vecA, int32 bitsA )\nbitsA > 16 or bitsA < 2 "
              "not supported",
              errorOf([&] { partly.create(sparse({{0, 0, 1, 2, 0}}), bits); }));
    // The new width, height and offset replace the old 2 by 4 shape before row 0 throws. An empty
    // row's dot returns 0 without reading the input, so the matrix can still be mapped.
    EXPECT_EQ(5, partly.width());
    ASSERT_EQ(1, partly.height());
    EXPECT_EQ(2, partly.offset(0));
    EXPECT_EQ(0, partly.row(0).size());
    EXPECT_EQ(std::vector<float>({0}), values(partly.map(vec({1, 1, 1, 1, 1}))));
  }
}

TEST_F(CompactMat, StoredForms) {
  ets_CompactMat m(sparse({{0, 1, -2}, {3, 0, 0}}), 5);
  const std::string text = streamOf(m);
  EXPECT_EQ(0u, text.find("ets_CompactMat 1.00\nwidth =    3\nheight =   2\nvec arr =  ebs_ObjectArr ")) << text;
  EXPECT_NE(std::string::npos, text.find("\noffs arr = ebs_IntArr ")) << text;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_CompactMat back;
    readFrom(back, streamOf(m, type), type);
    // Stored forms are compared because == between maps says little: it holds even against a
    // normalizer, as the first test shows.
    EXPECT_EQ(streamOf(m, type), streamOf(back, type));
  }
  // Stored rows must be quantised vectors inside the width, one per row.
  const std::string offs = "size = 2 ( 1, 0 )";
  // The edits below search for this text, and std::string::replace throws when find returns npos.
  ASSERT_NE(std::string::npos, text.find(offs)) << text;
  const std::string sig = "\nesm_InStream& ets_CompactMat::read( esm_InStream& inA ):\n";
  auto edited = [&](const std::string& fromA, const std::string& toA) {
    std::string t = text;
    t.replace(t.find(fromA), fromA.size(), toA);
    return t;
  };
  struct Case {
    const char* name;
    std::string stream;
    std::string error;
  } cases[] = {
      {"span leaves the width", edited(offs, "size = 2 ( 2, 0 )"), "row 0 spans 2 values from column 2 in width 3"},
      {"negative offset", edited(offs, "size = 2 ( -1, 0 )"), "row 0 spans 2 values from column -1 in width 3"},
      {"offset count", edited(offs, "size = 1 ( 1 )"), "2 rows and 1 offsets for height 2"},
      {"height", edited("height =   2", "height =   3"), "2 rows and 2 offsets for height 3"},
      {"row of another class", edited(streamOf(m.row(1)), streamOf(vec({1}))),
       "row 1 is a 'ets_FloatVec', not an ets_CompactVec"},
      {"no row", edited(streamOf(m.row(1)), "NULL"), "row 1 is a 'NULL', not an ets_CompactVec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ets_CompactMat target(m);
    // Gives the target other factors than the stream's, so even one row taken from a refused
    // stream would show in the comparison with held.
    target *= 3;
    const std::string held = streamOf(target);
    std::string error = errorOf([&] { readFrom(target, c.stream); });
    // The first case moves a span of two values to column 2, which ends at 4 in a width of 3.
    EXPECT_NE(std::string::npos, error.find(sig + c.error)) << error;
    EXPECT_EQ(held, streamOf(target));
  }
}

TEST_F(CompactMat, AffineMap) {
  ets_FloatAlt dense(vec({0.5f, -1}), mat({{1, -2, 0.25f}, {0, 3, -1}}));
  ets_CompactAlt alt(dense, 16);
  const ets_FloatVec in = vec({2, 0.5f, -4});
  const std::vector<float> want = values(dense.map(in));
  const std::vector<float> got = values(alt.map(in));
  // A half step is at most 3 / 65534, about 4.6e-5, and the input magnitudes add up to 6.5, so
  // quantising moves a result by no more than about 3e-4.
  for (int32 r = 0; r < 2; ++r) EXPECT_NEAR(want[r], got[r], 1e-3f) << r;
  ets_FloatVec same = in;
  alt.map(same, same);
  EXPECT_EQ(got, values(same));

  ets_FloatAlt back;
  back = static_cast<const ebs_Object&>(alt);
  // The translation is kept as plain floats and returns exactly; only the matrix carries the
  // quantisation error.
  EXPECT_EQ(values(dense.vec), values(back.vec));
  EXPECT_EQ(expandedRows(alt.mat), rows(back.mat));
  EXPECT_EQ("ert_Error ebs_Object& ets_CompactAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatAlt&' into 'ets_CompactAlt&'",
            errorOf([&] { alt = static_cast<const ebs_Object&>(dense); }));

  // No translation: the matrix map alone; errors leave the output.
  ets_CompactAlt bare(ets_FloatAlt(vec({}), dense.mat), 16);
  // Both matrices were quantised from the same rows at 16 bits, so the results must be identical.
  EXPECT_EQ(values(alt.mat.map(in)), values(bare.map(in)));
  ets_FloatVec out = vec({9});
  EXPECT_EQ(std::string("ert_Error ") + kMapSig + ":\ninVecA has wrong size 2 - it should be 3",
            errorOf([&] { bare.map(vec({1, 2}), out); }));
  // Construction accepts three translation values beside a matrix of height 2; the mismatch
  // surfaces only when mapping adds the two.
  ets_CompactAlt misfit(ets_FloatAlt(vec({1, 2, 3}), dense.mat), 8);
  EXPECT_EQ("ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\n"
            "floatVecA.sizeE (2) != sizeE (3)",
            errorOf([&] { misfit.map(in, out); }));
  EXPECT_EQ(std::vector<float>({9}), values(out));

  // set takes quantised matrices only; the translation is taken before the
  // matrix is refused, the matrix stays.
  const std::string heldMat = streamOf(alt.mat);
  EXPECT_EQ("ert_Error ebs_Object& ets_CompactMat::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatMat&' into 'ets_CompactMat&'",
            errorOf([&] { alt.set(vec({7}), dense.mat); }));
  EXPECT_EQ(heldMat, streamOf(alt.mat));
  EXPECT_EQ(std::vector<float>({7}), values(alt.vec));
  // Replaces the pair left by the refused set, a translation of one value beside a matrix of
  // height 2.
  alt.set(vec({}), bare.mat);
  EXPECT_EQ(0, alt.vec.size());

  // From a sparse map; the text nests the matrix's full form.
  ets_SparseAlt sparseAlt;
  sparseAlt = static_cast<const ebs_Object&>(dense);
  ets_CompactAlt fromSparse(sparseAlt, 16);
  // The sparse source drops the leading zero of {0, 3, -1}, so the span starts at column 1 with
  // two values; float rows would keep all three from column 0.
  EXPECT_EQ(1, fromSparse.mat.offset(1));
  EXPECT_EQ(2, fromSparse.mat.row(1).size());
  EXPECT_EQ(values(sparseAlt.vec()), values(fromSparse.vec));
  const std::string text = streamOf(fromSparse);
  EXPECT_EQ(0u, text.find("ets_CompactAlt 1.00\nmat = ets_CompactMat 1.00\nwidth =    3\n")) << text;
  ets_CompactAlt read;
  readFrom(read, text);
  EXPECT_EQ(text, streamOf(read));
  // A translation that is neither empty nor of the height is read as
  // stored; mapping then raises the vector sum's error.
  std::string misfitText = text;
  const std::string vecText = streamOf(fromSparse.vec);
  // Only the translation's text is exchanged, so the stream stays well formed and differs just in
  // the number of values.
  misfitText.replace(misfitText.find(vecText), vecText.size(), streamOf(vec({1, 2, 3})));
  readFrom(read, misfitText);
  EXPECT_EQ(misfitText, streamOf(read));
  EXPECT_EQ("ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\n"
            "floatVecA.sizeE (2) != sizeE (3)",
            errorOf([&] { read.map(in, out); }));
}

}  // namespace
