// The projection map: reductions by independent rows, the adjustment, the
// input-length rule of "into sub space", refusals and the stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/QuantizedCue/prjvecmap.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"
#include "Kernel/common/src/Tensor/floatmat.h"

namespace {

using vqc_test::errorOf;
using vqc_test::formOf;
using vqc_test::valuesOf;
using vqc_test::vecOf;

class QuantizedCuePrjMap : public vqc_test::QuantizedCueTest {};

// Builds a map whose sub space has one matrix row per given vector. The rows are taken as they
// are, neither normalised nor checked for length, which the cases with repeated and overlong rows
// rely on.
vqc_PrjVecMap prjOf(std::initializer_list<ets_FloatVec> rowsA, bool intoA, const ets_FloatVec& adjA) {
  ets_FloatMat m;
  // Sets the number of rows through the array base class; each row gets its length from the
  // assignment below.
  m.ets_FloatVecArr::size(static_cast<int32>(rowsA.size()));
  int32 i = 0;
  for (const ets_FloatVec& row : rowsA) m[i++] = row;
  vqc_PrjVecMap map;
  map.subSpaceE.assign(m);
  map.intoSubSpaceE = intoA;
  map.adjVecE = adjA;
  return map;
}

TEST_F(QuantizedCuePrjMap, ReducesAndAdjusts) {
  const ets_FloatVec x = vecOf({3, 4});
  // The dot product with {1, 0} is 3, and {3, 4} less 3 * {1, 0} leaves {0, 4}.
  EXPECT_EQ((std::vector<float>{0, 4}), valuesOf(prjOf({vecOf({1, 0})}, false, vecOf({})).map(x)));
  EXPECT_EQ((std::vector<float>{0, 0}), valuesOf(prjOf({vecOf({1, 0}), vecOf({0, 1})}, false, vecOf({})).map(x)));
  // The same row twice is subtracted twice, as both dot products come from the input: 3 - 3 - 3 =
  // -3. Taking the second one from the running remainder would give 0.
  EXPECT_EQ((std::vector<float>{-3, 4}), valuesOf(prjOf({vecOf({1, 0}), vecOf({1, 0})}, false, vecOf({})).map(x)));
  EXPECT_EQ((std::vector<float>{1, 5}), valuesOf(prjOf({vecOf({1, 0})}, false, vecOf({1, 1})).map(x)));
  ets_FloatVec same = x;
  // In place the result must still be -3, so the map has to keep a copy of the input while it
  // changes the output.
  prjOf({vecOf({1, 0}), vecOf({1, 0})}, false, vecOf({})).map(same, same);
  EXPECT_EQ((std::vector<float>{-3, 4}), valuesOf(same));
  // So does an input that views the output's block.
  ets_FloatVec out = x;
  ets_FloatVec view;
  // The view is another object on the same memory, so comparing addresses of the two vectors does
  // not reveal the overlap; the map also asks the output whether it holds part of the input.
  view.data = out.data;
  view.sizeE = view.allocatedSize = 2;
  // The block belongs to out alone; the view must not release it.
  view.ownData = false;
  prjOf({vecOf({1, 0}), vecOf({1, 0})}, false, vecOf({})).map(view, out);
  EXPECT_EQ((std::vector<float>{-3, 4}), valuesOf(out));
  // A finite input lying in the sub space whose float dot product overflows:
  // the zero remainder, not an infinite vector.
  const float big = 3e38f;
  // The dot product is 4 * 0.5 * 3e38 = 6e38, above the largest float of about 3.4e38. Times the
  // row's 0.5 it is 3e38 again, which cancels the input.
  EXPECT_EQ((std::vector<float>{0, 0, 0, 0}),
            valuesOf(prjOf({vecOf({0.5f, 0.5f, 0.5f, 0.5f})}, false, vecOf({})).map(vecOf({big, big, big, big}))));
  // Into the sub space: the input with a sub space, zeros without.
  EXPECT_EQ((std::vector<float>{4, 5}), valuesOf(prjOf({vecOf({1, 0})}, true, vecOf({1, 1})).map(x)));
  // A default map holds no sub space and has "into sub space" set, so the result is zeros of the
  // input's length.
  EXPECT_EQ((std::vector<float>{0, 0, 0}), valuesOf(vqc_PrjVecMap().map(vecOf({1, 2, 3}))));
}

TEST_F(QuantizedCuePrjMap, Refusals) {
  const std::string sig =
      "const ets_VectorMap& vqc_PrjVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n";
  ets_FloatVec out = vecOf({9});
  // A vector is held where a matrix is expected: the reference accepts the object, and only
  // mapping refuses it.
  vqc_PrjVecMap foreign;
  foreign.intoSubSpaceE = false;
  foreign.subSpaceE.assign(vecOf({1}));
  EXPECT_EQ(sig + "invalid sub-space object 'ets_FloatVec'", errorOf([&] { foreign.map(vecOf({1}), out); }));
  EXPECT_EQ((std::vector<float>{1}), valuesOf(out));  // the input, as the refusal found it
  out = vecOf({9});
  EXPECT_EQ(sig + "row 0 of the sub space has 3 elements, the input 2",
            errorOf([&] { prjOf({vecOf({1, 0, 0})}, false, vecOf({})).map(vecOf({3, 4}), out); }));
  // Without a held object the reducing map raises, while the same state with "into sub space" set
  // would give zeros.
  foreign.subSpaceE.release();
  EXPECT_EQ(sig + "no sub-space object is held", errorOf([&] { foreign.map(vecOf({7}), out); }));
  EXPECT_EQ((std::vector<float>{7}), valuesOf(out));
  // The adjustment is added after the reduction, so its wrong length (3 against 2) shows up only
  // in the vector's +=, when the output already holds the reduced input.
  EXPECT_EQ("ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) != sizeE (2)",
            errorOf([&] { prjOf({vecOf({1, 0})}, false, vecOf({1, 1, 1})).map(vecOf({3, 4}), out); }));
}

TEST_F(QuantizedCuePrjMap, StoredForms) {
  // The keys are padded so that the values line up; reading does not need the padding, as the
  // forms below with single blanks show.
  EXPECT_EQ("vqc_PrjVecMap 1.01\nsub space =      ebs_ObjectRef to NULL \ninto sub space = true\n"
            "adj vec =        ets_FloatVec size = 0 (  )\n",
            formOf(vqc_PrjVecMap()));
  vqc_PrjVecMap old;
  // Ends right after the last key, so that each case can append its own dimension.
  const std::string v100 = "vqc_PrjVecMap 1.00\nsub space = ebs_ObjectRef to NULL \ninto sub space = false\n"
                           "adj vec = ets_FloatVec size = 0 ( )\nsub space dim = ";
  vqc_test::readFrom(v100 + "-1\n", old);
  EXPECT_FALSE(old.intoSubSpaceE);
  // The dimension comes last in the form, so the fields before it have already been read when it
  // is refused.
  EXPECT_EQ("esm_InStream& vqc_PrjVecMap::read( esm_InStream& inA ):subSpaceDim != -1 no longer supported",
            errorOf([&] { vqc_test::readFrom(v100 + "4\n", old); }));
  // Below 1.00 the form has no sub-space dimension.
  vqc_PrjVecMap older;
  // Cuts the dimension line off and turns the version into 0.50. Reading must ask for that line at
  // exactly 1.00; a test for "below 1.01" would miss the key here and fail.
  std::string v050 = v100.substr(0, v100.find("sub space dim ="));
  v050.replace(v050.find("1.00"), 4, "0.50");
  vqc_test::readFrom(v050, older);
  EXPECT_FALSE(older.intoSubSpaceE);
}

}  // namespace
