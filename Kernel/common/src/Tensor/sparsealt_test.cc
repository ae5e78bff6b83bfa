// The sparse affine map: mapping with and without translation, inversion
// (including the singular map and a translation that does not fit),
// conversions to and from the dense affine map, blocks and stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/normalizer.h"
#include "Kernel/common/src/Tensor/sparsealt.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::mat;
using ets_test::readFrom;
using ets_test::rows;
using ets_test::streamOf;
using ets_test::values;
using ets_test::vec;

class SparseAlt : public ets_test::TensorTest {};

// The matrix raises this text, so it names ets_SparseMat even where a test calls the affine map.
const char kWrongSize[] =
    "ert_Error const ets_VectorMap& ets_SparseMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
    "const:\ninVecA has wrong size";

// The assignment from the dense matrix trims each row, so leading and trailing zeros in rowsA are
// not stored.
ets_SparseAlt sparseAlt(const std::vector<std::vector<float>>& rowsA, const std::vector<float>& vecA) {
  ets_SparseMat m;
  m = mat(rowsA);
  return ets_SparseAlt(vec(vecA), m);
}

// Comparing dense rows keeps the expectations independent of where the stored spans begin and end.
std::vector<std::vector<float>> denseRows(const ets_SparseAlt& altA) {
  ets_FloatAlt dense;
  altA.toFloatAlt(dense);
  return rows(dense.mat);
}

TEST_F(SparseAlt, Mapping) {
  ets_SparseAlt id;
  id.setIdentity(3);
  // Each identity row stores a single 1, so even 5e-20 comes through exactly.
  EXPECT_EQ(std::vector<float>({1, -2, 5e-20f}), values(id.map(vec({1, -2, 5e-20f}))));
  EXPECT_EQ(std::vector<float>({0, 0, 0}), values(id.vec()));
  // The 9 is a marker: a refused call must leave the output as it was.
  ets_FloatVec out = vec({9});
  EXPECT_EQ(kWrongSize, errorOf([&] { id.map(vec({1, 2}), out); }));
  EXPECT_EQ(std::vector<float>({9}), values(out));

  // An empty translation is the bare product; in place works.
  ets_SparseAlt bare = sparseAlt({{0, 2, 0}, {1, 0, -1}}, {});
  // Row 0 gives 2 * 2 = 4 and row 1 gives 1 - 3 = -2. Input and output may be one vector because
  // the sum is built in a local result and assigned last.
  ets_FloatVec v = vec({1, 2, 3});
  bare.map(v, v);
  EXPECT_EQ(std::vector<float>({4, -2}), values(v));
  ets_SparseAlt shifted = sparseAlt({{0, 2, 0}, {1, 0, -1}}, {0.5f, -1});
  EXPECT_EQ(std::vector<float>({4.5f, -3}), values(shifted.map(vec({1, 2, 3}))));

  // The matrix yields two values but the translation has three, so the product succeeds and the
  // sum raises, still before the output is assigned.
  ets_SparseAlt misfit = sparseAlt({{0, 2, 0}, {1, 0, -1}}, {1, 2, 3});
  out = vec({9});
  EXPECT_EQ("ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\n"
            "floatVecA.sizeE (2) != sizeE (3)",
            errorOf([&] { misfit.map(vec({1, 2, 3}), out); }));
  EXPECT_EQ(std::vector<float>({9}), values(out));
  // A matrix without rows gives the translation.
  ets_SparseAlt noRows = sparseAlt({}, {7, 8});
  EXPECT_EQ(std::vector<float>({7, 8}), values(noRows.map(vec({}))));
}

TEST_F(SparseAlt, Inversion) {
  // With M = 2I and b = (1, 1) the inverse has 0.5 on its diagonal and the translation -0.5, so
  // (3, 5) maps to (1.5 - 0.5, 2.5 - 0.5) = (1, 2).
  ets_SparseAlt alt = sparseAlt({{2, 0}, {0, 2}}, {1, 1});
  alt.invert();
  EXPECT_EQ(std::vector<float>({-0.5f, -0.5f}), values(alt.vec()));
  EXPECT_EQ(std::vector<std::vector<float>>({{0.5f, 0}, {0, 0.5f}}), denseRows(alt));
  EXPECT_EQ(std::vector<float>({1, 2}), values(alt.map(vec({3, 5}))));

  // The map takes (1, 2) to (4 * 2, 2 * 1) = (8, 2), so its inverse has to take (8, 2) back to (1,
  // 2).
  ets_SparseAlt bare = sparseAlt({{0, 4}, {2, 0}}, {});
  bare.invert();
  EXPECT_EQ(0, bare.vec().size());  // no translation stays none
  EXPECT_EQ(std::vector<float>({1, 2}), values(bare.map(vec({8, 2}))));

  // Refusals leave the map as it was: a translation that does not fit the
  // matrix raises before the matrix is inverted, a singular one warns.
  ets_SparseAlt misfit = sparseAlt({{2, 0}, {0, 2}}, {1, 1, 1});
  // The error comes from the inverse, held aside, mapping three values with width 2; the members
  // are assigned only after that.
  EXPECT_EQ(kWrongSize, errorOf([&] { misfit.invert(); }));
  EXPECT_EQ(std::vector<std::vector<float>>({{2, 0}, {0, 2}}), denseRows(misfit));
  EXPECT_EQ(std::vector<float>({1, 1, 1}), values(misfit.vec()));

  // Has to exist before invert() runs in order to collect its warning.
  ets_test::WarningLog log;
  // The determinant is 1 * 4 - 2 * 2 = 0.
  ets_SparseAlt singular = sparseAlt({{1, 2}, {2, 4}}, {1, -1});
  singular.invert();
  // An ASSERT, because the next check reads log()[0] and would index an empty log otherwise.
  ASSERT_EQ(1u, log.log().size());
  EXPECT_EQ("ets_SparseAlt& ets_SparseAlt::invert(): singular matrix, the map is left unchanged", log.log()[0]);
  EXPECT_EQ(std::vector<std::vector<float>>({{1, 2}, {2, 4}}), denseRows(singular));
  EXPECT_EQ(std::vector<float>({1, -1}), values(singular.vec()));
}

TEST_F(SparseAlt, ConversionsAndBlocks) {
  ets_FloatAlt dense(vec({0.5f, -2}), mat({{0, 1.5f, -3}, {1e-9f, 0, 2}}));
  ets_SparseAlt alt;
  // The cast selects the object assignment, which finds the dense map by its class id, rather than
  // the overload taking ets_FloatAlt.
  alt = static_cast<const ebs_Object&>(dense);
  EXPECT_EQ(1, alt.mat().offset(0));
  EXPECT_EQ(2, alt.mat().offset(1));  // 1e-9 is below the row's threshold
  ets_FloatAlt back;
  // The leading 1e-9 was trimmed on the way in and comes back as 0; the conversion to sparse loses
  // such values for good.
  back = static_cast<const ebs_Object&>(alt);
  EXPECT_EQ(std::vector<std::vector<float>>({{0, 1.5f, -3}, {0, 0, 2}}), rows(back.mat));
  EXPECT_EQ(std::vector<float>({0.5f, -2}), values(back.vec));
  // Through the map interface both ways.
  ets_FloatAlt viaMap;
  static_cast<ets_VectorMap&>(viaMap) = alt;
  EXPECT_TRUE(viaMap == back);
  ets_SparseAlt copy;
  static_cast<ets_VectorMap&>(copy) = alt;
  // Equal streams stand for equal maps here, covering matrix, offsets and translation at once.
  EXPECT_EQ(streamOf(alt), streamOf(copy));

  ets_Normalizer other;
  EXPECT_EQ("ert_Error ebs_Object& ets_SparseAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_Normalizer&' into 'ets_SparseAlt&'",
            errorOf([&] { copy = static_cast<const ebs_Object&>(other); }));
  EXPECT_EQ(streamOf(alt), streamOf(copy));

  // One output from row 1 reading two inputs from column 1: the row (0, 0, 2) gives (0, 2) and the
  // translation its second value.
  ets_SparseAlt block = alt.subAlt(1, 2, 1, 1);
  EXPECT_EQ(std::vector<std::vector<float>>({{0, 2}}), denseRows(block));
  EXPECT_EQ(std::vector<float>({-2}), values(block.vec()));
  // Row 5 lies past the two rows, so the block is clipped to no rows and the translation to no
  // values, without an error.
  ets_SparseAlt beyond = alt.subAlt(3, 3, 5, 0);
  EXPECT_EQ(0, beyond.mat().height());
  EXPECT_EQ(0, beyond.vec().size());

  // The matrix is set first and refuses the size, so the error carries its name and the
  // translation is never resized.
  EXPECT_EQ("ert_RangeError void ets_SparseMat::setIdentity( int32 n ):\nnegative size -1",
            errorOf([&] { copy.setIdentity(-1); }));
  EXPECT_EQ(streamOf(alt), streamOf(copy));
  copy.free();
  EXPECT_EQ(0, copy.vec().size());
  EXPECT_EQ(0, copy.mat().height());
}

TEST_F(SparseAlt, StoredForm) {
  ets_SparseAlt alt = sparseAlt({{0, 2}}, {-1});
  const std::string text = streamOf(alt);
  EXPECT_EQ(0u, text.find("ets_SparseAlt 1.00\nmat = ets_SparseMat 1.00\nwidth =    2\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\n\nvec = ets_FloatVec ")) << text;
  // Writing the map that was read back must reproduce the stream in both forms.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_SparseAlt back;
    readFrom(back, streamOf(alt, type), type);
    EXPECT_EQ(streamOf(alt, type), streamOf(back, type));
  }
  // A matrix whose stored row leaves the width is refused; the map stays.
  std::string bad = text;
  // If the text layout changes and the pattern is not found, replace() throws std::out_of_range,
  // so the test cannot pass on unaltered text.
  bad.replace(bad.find("( 1 )"), 5, "( 5 )");
  ets_SparseAlt target;
  // A 1 x 1 identity with translation (0) makes a partly taken read visible in both the vector and
  // the height.
  target.setIdentity(1);
  EXPECT_NE("(no error)", errorOf([&] { readFrom(target, bad); }));
  EXPECT_EQ(std::vector<float>({0}), values(target.vec()));
  EXPECT_EQ(1, target.mat().height());
}

}  // namespace
