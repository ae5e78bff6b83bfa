// The normaliser map: unit length of any size, zero and empty inputs kept,
// its stored form and its class check; the dense maps assigned through the
// vector-map interface.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/normalizer.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;
using ets_test::values;
using ets_test::vec;

class Normalizer : public ets_test::TensorTest {};

TEST_F(Normalizer, MapsToUnitLength) {
  ets_Normalizer n;
  // The expected values are rounded floats, hence the small tolerance below. The zero vector has
  // no direction and must come back as zeros, the empty one must stay empty, and a single negative
  // element keeps its sign: -2 / 2 = -1.
  struct Case {
    std::vector<float> in, out;
  } cases[] = {
      {{3, 4}, {0.6f, 0.8f}},
      {{0, 0, 0}, {0, 0, 0}},
      {{}, {}},
      {{-2}, {-1}},
  };
  for (const Case& c : cases) {
    std::vector<float> got = values(n.map(vec(c.in)));
    ASSERT_EQ(c.out.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(c.out[i], got[i], 1e-7f);
  }
  // One NaN element makes the whole length NaN, so the 2 beside it must survive untouched.
  std::vector<float> withNan = values(n.map(vec({NAN, 2})));
  EXPECT_EQ(2.0f, withNan[1]);  // unscaled
  // The output starts with four elements to show that the map replaces its size as well as its
  // values: two must remain.
  ets_FloatVec out = vec({9, 9, 9, 9});
  static_cast<const ets_VectorMap&>(n).map(vec({0, 5}), out);
  EXPECT_EQ((std::vector<float>{0, 1}), values(out));
}

TEST_F(Normalizer, StoredFormAndClassCheck) {
  ets_Normalizer n;
  EXPECT_EQ("ets_Normalizer 1.00\n", streamOf(n));
  EXPECT_EQ(10u, streamOf(n, esm_IO_BINARY).size());
  ets_Normalizer back;
  readFrom(back, streamOf(n, esm_IO_BINARY), esm_IO_BINARY);
  // The cast selects the comparison that takes an ebs_Object.
  EXPECT_TRUE(back == static_cast<const ebs_Object&>(n));
  // A stored version above the 1.00 that the class writes must raise an error.
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, "ets_Normalizer 1.01\n"); }));
  ets_FloatVec notAMap;
  EXPECT_EQ("ert_Error ebs_Object& ets_Normalizer::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatVec&' into 'ets_Normalizer&'",
            errorOf([&] { n = static_cast<const ebs_Object&>(notAMap); }));
}

// An assignment through the interface must copy (or refuse), never do
// nothing.
TEST_F(Normalizer, DenseMapsAssignThroughTheInterface) {
  ets_FloatMat source(2, 2);
  source[0][0] = 1, source[0][1] = 2, source[1][0] = 3, source[1][1] = 4;
  ets_FloatMat mat;
  // Casting both sides selects the ets_VectorMap overload, so the call reaches the matrix's own
  // assignment through virtual dispatch.
  static_cast<ets_VectorMap&>(mat) = static_cast<const ets_VectorMap&>(source);
  EXPECT_TRUE(mat == source);
  // A different dense class accepts the matrix too; its size of 2 matches the two rows of the
  // source.
  ets_FloatVecArr arr;
  static_cast<ets_VectorMap&>(arr) = static_cast<const ets_VectorMap&>(source);
  EXPECT_EQ(2, arr.size());
  ets_FloatAlt alt, altSource;
  altSource.mat = source;
  static_cast<ets_VectorMap&>(alt) = static_cast<const ets_VectorMap&>(altSource);
  EXPECT_TRUE(alt.mat == source);
  ets_Normalizer n;
  EXPECT_NE(std::string::npos, errorOf([&] {
              static_cast<ets_VectorMap&>(alt) = static_cast<const ets_VectorMap&>(n);
            }).find("cannot convert class 'ets_Normalizer&' into 'ets_FloatAlt&'"));
  // The refused assignment must leave the earlier contents in place.
  EXPECT_TRUE(alt.mat == source);
}

}  // namespace
