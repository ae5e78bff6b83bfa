/*
 * Checks what the cue and relator base classes do when nothing is overridden, how evc_CuePtr
 * guards its class family, and the values of the tabulated logistic function. Refusals are
 * compared as whole error texts, so a changed signature or wording in a message fails the test.
 * Where a pointer refuses an object, the test also compares addresses to show that the held cue
 * stayed.
 */
#include "Kernel/common/src/VisualCue/cue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;

std::string notImplemented(const std::string& textA) { return "ert_NotImplementedError " + textA; }

// A freshly made object held by a pointer as its only owner.
ebs_ObjectPtr held(ebs_Object* objectA) {
  ebs_ObjectPtr ptr;
  ptr.adopt(objectA);
  return ptr;
}

class CueBases : public evc_test::VisualCueTest {};

// A stand-in cue whose similarity is the product of two values, so the
// argument order of every forwarding path shows in the result.
class ValueCue : public evc_Cue {
 public:
  explicit ValueCue(float valueA) : value(valueA) {}
  using evc_Cue::sim;
  // The own value goes to the tens and the partner's to the units: 2 against 3 gives 23, 3 against
  // 2 gives 32. The cast is unchecked, so the partner must be a ValueCue.
  float sim(const evc_Cue& cueA) const override { return value * 10.0f + static_cast<const ValueCue&>(cueA).value; }
  float value;
};

TEST_F(CueBases, CueDefaultsAnswerOrNameTheClasses) {
  evc_Cue cue;
  evc_Cue other;
  EXPECT_EQ(cue.formatId(), -1);
  EXPECT_EQ(cue.score(), -1.0f);
  // The size query answers 0 although exportArr raises, so asking for the size first does not
  // reveal that packing is missing.
  EXPECT_EQ(cue.exportArrSize(), 0);
  EXPECT_TRUE(cue.trafo(3).isNull());
  uint32 words[4] = {};
  ets_Float2DVec disp;
  ets_FloatVec vec;
  // Setting a score raises a plain ert_Error, unlike the operations below, which raise the derived
  // type.
  EXPECT_EQ(errorOf([&] { cue.score(0.5f); }),
            err("void evc_Cue::score( float scoreA ):\nFunction is not available for evc_Cue.\n"));
  EXPECT_EQ(errorOf([&] { cue.exportArr(words, 4); }),
            notImplemented("int32 evc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nFunction is not implemented in "
                "'evc_Cue'\n"));
  EXPECT_EQ(errorOf([&] { cue.importArr(words, 4); }),
            notImplemented("int32 evc_Cue::importArr( const uint32* arrA, int32 arrSizeA ):\nFunction is not implemented in "
                "'evc_Cue'\n"));
  EXPECT_EQ(errorOf([&] { cue.disp(other, disp); }),
            notImplemented("float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cue 'evc_Cue' cannot compute "
                "disparity to 'evc_Cue'; function is not implemented"));
  EXPECT_EQ(errorOf([&] { cue.vec(other, vec); }),
            notImplemented("void evc_Cue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const: cue 'evc_Cue' cannot compute "
                "vector relation to 'evc_Cue'; function is not implemented"));
  // Not-implemented errors are ert_Errors for callers that catch the base.
  EXPECT_THROW(cue.exportArr(words, 4), ert_NotImplementedError);
}

TEST_F(CueBases, RelatorForwardsToTheFirstCue) {
  evc_Relator relator;
  ValueCue a(2.0f);
  ValueCue b(3.0f);
  EXPECT_EQ(relator.sim(a, b), 23.0f);
  // This overload is visible on ValueCue only through its using declaration; the override of the
  // one-argument sim would hide it.
  EXPECT_EQ(a.sim(b, relator), 23.0f);
  EXPECT_EQ(b.sim(a, relator), 32.0f);
  evc_Cue plain;
  // The plain cue comes first, so its default answers. ValueCue does not override classId, hence
  // the partner is named 'evc_Cue' too.
  EXPECT_EQ(errorOf([&] { relator.sim(plain, a); }),
            notImplemented("float evc_Cue::sim( const evc_Cue& cueA ) const: cue 'evc_Cue' cannot compute similarity to "
                "'evc_Cue'; function is not implemented"));
  EXPECT_TRUE(relator.isCompatibleCue1(evc_classIdOf(evc_CID_CompactCue)));
  EXPECT_TRUE(relator.isCompatibleCue2(evc_classIdOf(evc_CID_CueArr)));
  EXPECT_FALSE(relator.isCompatibleCue1(evc_classIdOf(evc_CID_Relator)));
  EXPECT_EQ(relator.clusterer(), nullptr);
  EXPECT_EQ(relator.clusterRelator(), nullptr);
  EXPECT_FALSE(relator.hasImageStamp());
  EXPECT_EQ(relator.imageStamp(a), 0u);
}

TEST_F(CueBases, CuePtrRefusesOtherClassesAndKeepsItsCue) {
  evc_CuePtr ptr;
  evc_Cue* cue = new evc_Cue();
  ptr = held(cue);
  ASSERT_EQ(ptr.get(), cue);
  EXPECT_EQ(errorOf([&] { ptr.create(evc_classIdOf(evc_CID_Relator)); }),
            err("evc_CuePtr& evc_CuePtr::create( const ebs_ClassId& classIdA ): classIdA 'evc_Relator' is not a cue"));
  // A collection is a cue, so it passes the family check and fails only later, in evc_create. This
  // covers a failure after the check.
  EXPECT_EQ(errorOf([&] { ptr.create(evc_classIdOf(evc_CID_CueCollection)); }),
            err("ebs_Object* evc_create( uint32 classIdA ): creation of class 'evc_CueCollection' is disabled or not "
                "implemented"));
  EXPECT_EQ(ptr.get(), cue);
  EXPECT_NE(errorOf([&] { ptr = held(new evc_Relator()); }), "(no error)");
  EXPECT_EQ(ptr.get(), cue);
}

TEST(CueFermi, ListedPointsUnderBothNames) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x;
    float expected;
  };
  // Inputs from 10 upward give the constant 0.99999, while -10 still gives a curve value and -10.5
  // the constant 1e-05. NaN ends at the low constant.
  const Case cases[] = {
      {0.0f, 0.5f},          {-10.0f, 4.53979e-05f}, {10.0f, 0.99999f},  {1e6f, 0.99999f},
      {1e9f, 0.99999f},      {inf, 0.99999f},        {-10.5f, 1e-05f},   {-inf, 1e-05f},
      {-1e9f, 1e-05f},       {std::nanf(""), 1e-05f},
      // 0.499994 lies below the shifted border and still uses segment 20.
      {0.499994f, 0.5f + 0.499994f * 0.244919f}, {0.5f, 0.622459f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(evc_fermi(c.x), c.expected);
    EXPECT_EQ(evc_logistic(c.x), c.expected);
  }
  // Just below 10 the result still follows the curve and lies under the upper constant.
  EXPECT_NEAR(evc_fermi(9.99f), 0.999954f, 1e-6f);
}

}  // namespace
