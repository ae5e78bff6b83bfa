// The relators over a scalar map and over a normaliser: their similarities
// on float cues (relation vector: the elementwise products), held objects
// and their absence, refused families, and the stored forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.h"
#include "Kernel/common/src/FeatureSpace/scalarmaprelator.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

using vfs_test::errorOf;
using vfs_test::formOf;
using vfs_test::valuesOf;
using vfs_test::vecOf;

// Runs two kinds of relator on small cues whose similarities can be worked out by hand. The scalar
// map relator scores one pair of cues from their elementwise products; the array relator scores a
// probe against a whole collection, optionally through such a relator, and passes the finished
// array to a normaliser. Both are used first without held objects and then with them, since an
// absent object selects a different calculation. Reads of unsuitable forms must fail and leave the
// previously held objects in place, while a form with empty references clears them.
class FeatureRelators : public vfs_test::FeatureSpaceTest {};

// Fills in the vector alone; the other members keep their defaults, so any two cues made here
// share one format id and can be compared.
evc_FloatCue cueOf(const ets_FloatVec& vecA) {
  evc_FloatCue cue;
  cue.vecE = vecA;
  return cue;
}

TEST_F(FeatureRelators, ScalarMapRelatorSimilarities) {
  const evc_FloatCue a = cueOf(vecOf({0.5f, 1}));
  const evc_FloatCue b = cueOf(vecOf({0.5f, 0.5f}));
  vfs_ScalarMapRelator relator;
  // Without a scalar map the products are simply added: 0.5 * 0.5 + 1 * 0.5 = 0.75. These inputs
  // are exact binary fractions, which permits comparison by equality.
  EXPECT_EQ(0.75f, relator.sim(a, b));
  // An empty cue against a filled one scores 0 and raises no size error.
  EXPECT_EQ(0.0f, relator.sim(cueOf(ets_FloatVec()), b));
  // Two products of 2.25e38 sum beyond the float range (an inf similarity).
  const evc_FloatCue large = cueOf(vecOf({1.5e19f, 1.5e19f}));
  // Each product still fits in a float, whose limit is about 3.4e38; only their sum does not. The
  // relator must raise an error rather than return infinity.
  EXPECT_EQ(
      "float vfs_ScalarMapRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\nthe relation vector sums to "
      "4.5e+38, beyond the float range",
      errorOf([&] { relator.sim(large, large); }));
  // (m + 1) / 2 without clamping: m = 0, 0.75 and 3.
  const struct {
    ets_FloatVec weights;
    float offset;
    float sim;
  } cases[] = {{vecOf({0, 0}), 0, 0.5f}, {vecOf({1, 1}), 0, 0.875f}, {vecOf({0, 0}), 3, 2.0f}};
  for (const auto& c : cases) {
    // Each pass replaces the map held from the pass before. With weights {1, 1} the products 0.25
    // and 0.5 give 0.75, and (0.75 + 1) / 2 = 0.875; with offset 3 the result is 2, above 1 and
    // kept that way.
    relator.scalarMap(vop_LinSclMap(c.weights, c.offset));
    EXPECT_EQ(c.sim, relator.sim(a, b));
  }
  // The cue's own error passes through.
  evc_FloatCue other = b;
  other.formatIdE = 1;
  // Only a fragment is searched for, since the text comes from the cue and not from the relator.
  EXPECT_NE(std::string::npos, errorOf([&] { relator.sim(a, other); }).find("incompatible formats"));
}

TEST_F(FeatureRelators, ScalarMapRelatorHoldsOnlyScalarMaps) {
  vfs_ScalarMapRelator relator;
  relator.scalarMap(vop_LinSclMap(vecOf({1}), 0));
  vfs_ScalarMapRelator copy(relator);
  EXPECT_FALSE(copy.scalarMap().isNull());
  EXPECT_TRUE(copy == relator);
  // Equality here does not extend to a plain base relator, whereas the array relator further down
  // does equal a plain object of its base.
  EXPECT_FALSE(copy == evc_Relator());
  // A well-formed stored form apart from one thing: its reference holds a normaliser where a
  // scalar map belongs. The reference itself can be read, so the refusal has to come from the
  // check on the held object's type.
  std::string form = "vfs_ScalarMapRelator 1.00\nscalar map = " + formOf(ebs_ObjectRef(vfs_L1SimNormer())) + "\n";
  EXPECT_EQ(
      "esm_InStream& vfs_ScalarMapRelator::read( esm_InStream& inA ):\nclass 'vfs_L1SimNormer' is no ets_ScalarMap",
      errorOf([&] { relator.readFromString(form.c_str()); }));
  // The failed read must not have cost the relator the map it held before.
  EXPECT_FALSE(relator.scalarMap().isNull());
  relator.readFromString(formOf(vfs_ScalarMapRelator()).c_str());
  EXPECT_TRUE(relator.scalarMap().isNull());
}

TEST_F(FeatureRelators, ArrayRelatorComparesThenNormalises) {
  const evc_FloatCue probe = cueOf(vecOf({1, 2}));
  ebs_ObjectArr cues;
  cues.pushBack(cueOf(vecOf({1, 1})));
  cues.pushBack(cueOf(vecOf({-1, 0.5f})));
  cues.pushBack(cueOf(vecOf({0, 0})));
  vfs_RelatorSimNormerArrRelator relator;
  ebs_FloatArr sims;
  relator.sim(probe, cues, sims);
  std::vector<float> own;
  // The expected values come from the probe's own comparison, the one the array relator falls back
  // on while it holds no relator.
  for (int32 i = 0; i < 3; ++i) own.push_back(probe.sim(static_cast<const evc_Cue&>(cues.object(i))));
  EXPECT_EQ(own, valuesOf(sims));
  // Through a held relator: the sums of the products, then L1-normalised.
  relator.relator(vfs_ScalarMapRelator());
  relator.sim(probe, cues, sims);
  // Sums of products with the probe {1, 2}: 1 + 2 = 3, then -1 + 1 = 0, then 0.
  EXPECT_EQ(std::vector<float>({3, 0, 0}), valuesOf(sims));
  relator.simNormer(vfs_L1SimNormer());
  relator.sim(probe, cues, sims);
  // The normaliser sees the whole array after the last comparison: 3 becomes 0.75 and the zeros
  // stay 0.
  EXPECT_EQ(std::vector<float>({0.75f, 0, 0}), valuesOf(sims));
  ebs_ObjectArr none;
  relator.sim(probe, none, sims);
  // The array still had three entries from the call before; an empty collection must shrink it to
  // none, with the normaliser still attached.
  EXPECT_EQ(0, sims.size());
  // A collection element without a cue is refused.
  cues.pushBack(vfs_L1SimNormer());
  // The unsuitable element has index 3, so the three cues before it have already been compared and
  // their results written to the caller's array when the error is raised.
  EXPECT_EQ(
      "void vfs_RelatorSimNormerArrRelator::sim( const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, "
      "ebs_FloatArr& simArrA ) const:\nelement 3 holds no cue",
      errorOf([&] { relator.sim(probe, cues, sims); }));
}

TEST_F(FeatureRelators, ArrayRelatorStoredForm) {
  const std::string null = formOf(ebs_ObjectRef());
  // The first 1.00 belongs to the base part and the second to this class. The extra blanks after
  // the relator key are part of the written bytes, while read asks only for the key up to the
  // equals sign.
  const std::string form = "vfs_RelatorSimNormerArrRelator 1.00\n1.00\nrelator =    " + null + "\nsim normer = " +
                           null + "\n";
  EXPECT_EQ(form, formOf(vfs_RelatorSimNormerArrRelator()));
  vfs_RelatorSimNormerArrRelator relator;
  relator.relator(vfs_ScalarMapRelator());
  relator.simNormer(vfs_L1SimNormer());
  // The cast selects the constructor that takes any object, so this also covers copying through
  // the generic assignment.
  vfs_RelatorSimNormerArrRelator copy(static_cast<const ebs_Object&>(relator));
  EXPECT_FALSE(copy.relator().isNull());
  EXPECT_TRUE(copy == evc_ArrRelator());
  // The relator reference is empty and thus acceptable; only the second reference is of the wrong
  // kind. Read parses and checks both before it assigns either, so a fault in the last field
  // cannot leave the object half replaced.
  const std::string wrong = "vfs_RelatorSimNormerArrRelator 1.00\n1.00\nrelator =    " + null + "\nsim normer = " +
                            formOf(ebs_ObjectRef(vfs_ScalarMapRelator())) + "\n";
  EXPECT_EQ(
      "esm_InStream& vfs_RelatorSimNormerArrRelator::read( esm_InStream& inA ):\nclass 'vfs_ScalarMapRelator' is no "
      "vfs_SimNormer",
      errorOf([&] { relator.readFromString(wrong.c_str()); }));
  EXPECT_FALSE(relator.simNormer().isNull());
  relator.readFromString(form.c_str());
  EXPECT_TRUE(relator.relator().isNull());
  EXPECT_TRUE(relator.simNormer().isNull());
  // A plain base object compares equal to this relator but cannot be assigned to it, as it has no
  // held references to take over.
  EXPECT_EQ(
      "ebs_Object& vfs_RelatorSimNormerArrRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'evc_ArrRelator&' into 'vfs_RelatorSimNormerArrRelator&'",
      errorOf([&] { static_cast<evc_ArrRelator&>(relator) = evc_ArrRelator(); }));
}

}  // namespace
