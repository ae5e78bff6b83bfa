/*
 * Checks the relators against the answers of the cues they delegate to, using small float cues
 * whose similarities are computed a second time directly. Error paths are compared by message,
 * which also shows which overload raised. The stored form is checked for its shape and, for
 * evc_ArrRelator, for the refusal of a higher version.
 */
#include "Kernel/common/src/VisualCue/relators.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;

class Relators : public evc_test::VisualCueTest {};

// Builds a two-component cue. Cues with different formatA values cannot be compared, which the
// collection test uses to force an error in the middle of a run.
evc_FloatCue floats(float aA, float bA, int32 formatA = 0) {
  evc_FloatCue c;
  c.vecE.size(2);
  c.vecE[0] = aA;
  c.vecE[1] = bA;
  c.formatIdE = formatA;
  c.fermiFactorE = 2.0f;
  return c;
}

TEST_F(Relators, CollectionRelatorAsksTheCueForEachMember) {
  evc_CueCollectionRelator relator;
  evc_FloatCue probe = floats(1, 0);
  evc_CueArr members;
  members.cueArrE.pushBack(floats(1, 0));
  members.cueArrE.pushBack(floats(0, 1));
  members.cueArrE.pushBack(floats(0.5f, 0.5f));
  ebs_FloatArr sims;
  relator.simArr(probe, members, sims);
  ASSERT_EQ(sims.size(), 3);
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(sims[i], probe.sim(members.cue(i))) << i;
  ebs_FloatArr ex;
  // The 42 here and the -1 below have no effect: the values match those of the plain simArr call.
  relator.simArrEx(probe, members, 42, ex);
  EXPECT_EQ(ex[2], sims[2]);
  relator.simArrIgnoreIdEx(probe, members, -1, ex);
  EXPECT_EQ(ex[1], sims[1]);
  EXPECT_EQ(errorOf([&] { relator.simArrIgnoreId(probe, members, ex); }),
            "ert_NotImplementedError ebs_FloatArr& evc_CueCollectionRelator::simArrIgnoreId(): not available in "
            "evc_CueCollectionRelator");
  // An empty collection shrinks the array from 3 to 0 and raises nothing.
  relator.simArr(probe, evc_CueArr(), sims);
  EXPECT_EQ(sims.size(), 0);
  // A member of another format fails after the first value is stored.
  members.cueArrE.object(1) = floats(0, 1, 5);
  EXPECT_EQ(errorOf([&] { relator.simArr(probe, members, sims); }),
            err("float evc_FloatCue::sim( const evc_Cue& cueA ) const:\nCues have incompatible formats"));
  // The array was empty before this call, so a length of 3 shows that it is sized ahead of the
  // comparisons. Member 0 was compared, member 1 raised.
  EXPECT_EQ(sims.size(), 3);
  EXPECT_EQ(sims[0], probe.sim(members.cue(0)));
}

// A cue whose displacement estimation answers a fixed value and vector.
class ShiftCue : public evc_Cue {
 public:
  // Ignores the other cue, so the 0.75 and the vector (3, 4) can only come from this override.
  float disp(const evc_Cue&, ets_Float2DVec& vecA) const override {
    vecA = ets_Float2DVec(3, 4);
    return 0.75f;
  }
};

TEST_F(Relators, DispSimRelatorAnswersTheDisplacementValue) {
  evc_DispSimRelator relator;
  ShiftCue a;
  ShiftCue b;
  ets_Float2DVec vec(0, 0);
  // sim answers the displacement call's value; the vector (3, 4) comes out only through disp
  // below.
  EXPECT_EQ(relator.sim(a, b), 0.75f);
  EXPECT_EQ(relator.disp(a, b, vec), 0.75f);
  EXPECT_EQ(vec.x, 3.0f);
  evc_Cue plain;
  // A plain evc_Cue cannot estimate a displacement, and its own error passes through the relator
  // unchanged.
  EXPECT_EQ(errorOf([&] { relator.sim(plain, plain); }),
            "ert_NotImplementedError float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cue "
            "'evc_Cue' cannot compute disparity to 'evc_Cue'; function is not implemented");
  evc_Relator other;
  // The cast selects the evc_Relator overload. The message still names the ebs_Object one, because
  // the first forwards to the second for the class test.
  EXPECT_EQ(errorOf([&] { relator = static_cast<const evc_Relator&>(other); }),
            err("ebs_Object& evc_DispSimRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Relator&' into 'evc_DispSimRelator&'"));
  evc_CueCollectionRelator collectionRelator;
  EXPECT_EQ(errorOf([&] { collectionRelator = static_cast<const ebs_Object&>(relator); }),
            err("ebs_Object& evc_CueCollectionRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_DispSimRelator&' into 'evc_CueCollectionRelator&'"));
  // The stored form is the class tag alone.
  EXPECT_EQ(formOf(relator).find("version"), std::string::npos);
}

TEST_F(Relators, ArrRelatorComparesWithEveryElement) {
  evc_ArrRelator relator;
  evc_FloatCue probe = floats(1, 0);
  ebs_ObjectArr elements;
  elements.pushBack(floats(1, 0));
  elements.pushBack(floats(0, 1));
  ebs_FloatArr sims;
  relator.sim(probe, elements, sims);
  ASSERT_EQ(sims.size(), 2);
  EXPECT_EQ(sims[1], probe.sim(floats(0, 1)));
  // The third element, index 2, is an object but no cue, so it passes the null test and fails the
  // class test.
  elements.pushBack(evc_Relator());
  EXPECT_NE(errorOf([&] { relator.sim(probe, elements, sims); }).find("element 2 holds no cue"), std::string::npos);
  EXPECT_TRUE(relator == evc_ArrRelator());
  EXPECT_FALSE(relator == evc_Relator());
  std::string text = formOf(relator);
  // The first line break is also the last character, so the text form is a single line.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  // Turns the stored version from 1.00 into 1.01, which the reader must refuse.
  text.replace(text.find("1.00"), 4, "1.01");
  EXPECT_NE(errorOf([&] { evc_test::readFrom(relator, text); }), "(no error)");
}

}  // namespace
