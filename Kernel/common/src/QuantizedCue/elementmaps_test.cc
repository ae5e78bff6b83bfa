// The element-wise vector maps: identity, scaling, adding and clipped runs
// with their edge cases, in place too; refused runs; stored forms and the
// class check of assignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::errorOf;
using vqc_test::formOf;
using vqc_test::valuesOf;
using vqc_test::vecOf;

// All cases run on one fixture. Float results are compared exactly, which works because the inputs
// and factors chosen here (small integers, 0.5) have exact binary values.
class QuantizedCueMaps : public vqc_test::QuantizedCueTest {};

TEST_F(QuantizedCueMaps, IdentityScaleAndAdd) {
  const ets_FloatVec in = vecOf({1, 2, 3});
  EXPECT_EQ(valuesOf(in), valuesOf(vqc_IdentityVecMap().map(in)));
  EXPECT_EQ(0, vqc_IdentityVecMap().map(vecOf({})).size());
  EXPECT_EQ(valuesOf(in), valuesOf(vqc_ScaleVecMap().map(in)));
  EXPECT_EQ((std::vector<float>{0, 0, 0}), valuesOf(vqc_ScaleVecMap(0.0f).map(in)));
  EXPECT_EQ(valuesOf(in), valuesOf(vqc_AddVecMap().map(in)));
  const vqc_AddVecMap add(vecOf({1, 2, 3}));
  // An empty input counts as a zero vector of fitting length, so the stored vector itself comes
  // back.
  EXPECT_EQ((std::vector<float>{1, 2, 3}), valuesOf(add.map(vecOf({}))));
  EXPECT_EQ((std::vector<float>{2, 4, 6}), valuesOf(add.map(in)));
  ets_FloatVec out;
  // The message is that of the vector's own +=, not of the map: 3 is the size of the stored
  // vector, 4 that of the output, which already holds the input.
  EXPECT_EQ("ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) != "
            "sizeE (4)",
            errorOf([&] { add.map(vecOf({1, 1, 1, 1}), out); }));
  // The output took the input before the addition was refused, so a caller that catches this error
  // finds the unshifted input there, not its old content.
  EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), valuesOf(out));
  // In place.
  ets_FloatVec same = vecOf({1, 2, 3});
  vqc_ScaleVecMap(0.5f).map(same, same);
  EXPECT_EQ((std::vector<float>{0.5f, 1, 1.5f}), valuesOf(same));
  vqc_IdentityVecMap().map(same, same);
  EXPECT_EQ((std::vector<float>{0.5f, 1, 1.5f}), valuesOf(same));
}

TEST_F(QuantizedCueMaps, RunsAreClippedToTheInput) {
  const ets_FloatVec in = vecOf({0, 1, 2, 3, 4});
  // With five elements, {3, 10} starts at 3 where two are left, so the size 10 is cut to 2. {5,
  // -1} starts exactly at the end and {7, 2} beyond it; both give an empty vector instead of an
  // error, as does the explicit size 0.
  const struct {
    int32 offs, size;
    std::vector<float> expected;
  } cases[] = {
      {0, -1, {0, 1, 2, 3, 4}}, {2, -1, {2, 3, 4}}, {2, 2, {2, 3}}, {3, 10, {3, 4}},
      {5, -1, {}},              {7, 2, {}},         {0, 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, valuesOf(vqc_SubVecMap(c.offs, c.size).map(in))) << c.offs << " " << c.size;
    // The same runs over an empty input: there even offs 0 lies at the end, so the result is empty
    // for every case.
    EXPECT_EQ(0, vqc_SubVecMap(c.offs, c.size).map(vecOf({})).size());
  }
  ets_FloatVec same = in;
  // Source and target overlap here, shifted by one element: an in-place copy must run from the
  // front, or it would overwrite elements it still has to read.
  vqc_SubVecMap(1, 3).map(same, same);
  EXPECT_EQ((std::vector<float>{1, 2, 3}), valuesOf(same));
  // A vector that fits its memory exactly takes a new buffer on shrinking:
  // the run is still taken from the old elements.
  ets_FloatVec fitted = in;
  fitted.fitMemory = true;
  vqc_SubVecMap(2, 2).map(fitted, fitted);
  EXPECT_EQ((std::vector<float>{2, 3}), valuesOf(fitted));
}

TEST_F(QuantizedCueMaps, RunsOutsideTheDomainAreRefused) {
  const char* mapSig =
      "ert_RangeError const ets_VectorMap& vqc_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
      "const:\n";
  // Only offs is out of range here, since size -1 is the valid "to the end"; the message names
  // both values regardless.
  EXPECT_EQ(std::string(mapSig) + "offs (-1) must be >= 0 and size (-1) >= -1",
            errorOf([] { vqc_SubVecMap(-1, -1).map(vecOf({1, 2})); }));
  EXPECT_EQ(std::string(mapSig) + "offs (0) must be >= 0 and size (-2) >= -1",
            errorOf([] { vqc_SubVecMap(0, -2).map(vecOf({1, 2})); }));
  // Stored runs outside the domain are read as they stand; map refuses them.
  const struct {
    const char* stored;
    int32 offs, size;
  } cases[] = {
      {"vqc_SubVecMap 1.00\noffs = -3\nsize = 1\n", -3, 1},
      {"vqc_SubVecMap 1.00\noffs = 2\nsize = -5\n", 2, -5},
  };
  for (const auto& c : cases) {
    // Starting from (1, 1), which differs from both stored runs in each field, shows that read
    // replaced the two values.
    vqc_SubVecMap map(1, 1);
    vqc_test::readFrom(c.stored, map);
    EXPECT_EQ(c.offs, map.offsE);
    EXPECT_EQ(c.size, map.sizeE);
    EXPECT_EQ(std::string(mapSig) + "offs (" + std::to_string(c.offs) + ") must be >= 0 and size (" +
                  std::to_string(c.size) + ") >= -1",
              errorOf([&] { map.map(vecOf({1, 2})); }));
  }
}

TEST_F(QuantizedCueMaps, StoredFormsAndVersions) {
  // The identity has no version number and no line end: its form is the class tag and one blank.
  // The other maps write a versioned head, then their fields.
  EXPECT_EQ("vqc_IdentityVecMap ", formOf(vqc_IdentityVecMap()));
  EXPECT_EQ("vqc_ScaleVecMap 1.00\nfactor = 0.5\n", formOf(vqc_ScaleVecMap(0.5f)));
  EXPECT_EQ("vqc_SubVecMap 1.00\noffs = 0\nsize = -1\n", formOf(vqc_SubVecMap()));
  EXPECT_EQ("vqc_AddVecMap 1.00\nvec = ets_FloatVec size = 2 ( 1, 2 )\n", formOf(vqc_AddVecMap(vecOf({1, 2}))));
  vqc_ScaleVecMap scale;
  // A form older than the current 1.00 is accepted with the same layout; a newer one such as 1.01
  // is refused.
  vqc_test::readFrom("vqc_ScaleVecMap 0.90\nfactor = 0.5\n", scale);
  EXPECT_EQ(0.5f, scale.factorE);
  EXPECT_NE(std::string::npos,
            errorOf([&] { vqc_test::readFrom("vqc_ScaleVecMap 1.01\nfactor = 2\n", scale); }).find("is newer"));
  // The factor is still the 0.5 of the earlier read, not the 2 of the refused form: the version is
  // checked before any field is taken.
  EXPECT_EQ(0.5f, scale.factorE);
}

TEST_F(QuantizedCueMaps, AssignmentChecksTheClassAndEqualityDoesNot) {
  vqc_ScaleVecMap scale(2.0f);
  const vqc_AddVecMap add;
  // The cast to the base type picks the assignment that takes a general object, so the class is
  // compared at run time. Without it the overload for vqc_ScaleVecMap would be the candidate.
  EXPECT_EQ("ebs_Object& vqc_ScaleVecMap::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vqc_AddVecMap&' into 'vqc_ScaleVecMap&'",
            errorOf([&] { scale = static_cast<const ets_VectorMap&>(add); }));
  EXPECT_EQ(2.0f, scale.factorE);
  // Factors 2 and 3 compare equal, and so does a map of another class: == says nothing about a
  // map's parameters. Compare the fields or the stored forms where those matter.
  EXPECT_TRUE(scale == vqc_ScaleVecMap(3.0f));
  EXPECT_TRUE(scale == vqc_IdentityVecMap());
  EXPECT_FALSE(scale == vqc_Cue());
}

}  // namespace
