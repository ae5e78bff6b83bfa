// The symmetric cue model: index mapping and mirroring, nesting, counts,
// the missing base, the stored form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"

namespace {

// The three cues differ in x (4, 5, 6) and in kAbsE (0.5, 1, 1.5), so a query that reaches the
// wrong base cue shows up. The last one has a negative spin, so the sign change is tried both
// ways.
vfv_CueInfoList threeCues() {
  vfv_CueInfoList list;
  for (int32 i = 0; i < 3; ++i) {
    vfv_CueInfo c;
    c.positionE = ets_Float3DVec(4.0f + i, 2.0f, 7.0f);
    c.surfaceE = ets_Float3DVec(0.6f, 0.0f, -0.8f);
    c.angE = 30.0f;
    c.spinE = i == 2 ? -4 : 4;
    c.levelsE = i + 1;
    c.kAbsE = 0.5f * (i + 1);
    list.listE.pushBack(c);
  }
  return list;
}

TEST(SymCueModelTest, PairsAndMirrors) {
  vfv_init();
  const vfv_CueInfoList base = threeCues();
  vfv_SymCueModel sym;
  sym.baseModelE.assign(base);
  sym.xCenterE = 10.0f;
  ASSERT_EQ(6, sym.size());
  for (int32 i = 0; i < 6; ++i) {
    const vfv_CueInfo c = sym.cueInfo(i);
    // i / 2 matches the model's indexA >> 1 for these indices: 4 and 5 both reach base cue 2, and
    // the odd one is mirrored.
    const vfv_CueInfo b = base.cueInfo(i / 2);
    EXPECT_EQ(b.kAbsE, c.kAbsE) << i;
    EXPECT_EQ(sym.vecSize(i), base.vecSize(i / 2)) << i;
    if (i % 2 == 0) {
      EXPECT_EQ(b.positionE.x, c.positionE.x);
      EXPECT_EQ(b.spinE, c.spinE);
    } else {
      EXPECT_EQ(20.0f - b.positionE.x, c.positionE.x);  // (4, 2, 7) -> (16, 2, 7)
      EXPECT_EQ(b.positionE.z, c.positionE.z);
      EXPECT_EQ(-0.6f, c.surfaceE.x);
      EXPECT_EQ(-0.8f, c.surfaceE.z);
      EXPECT_EQ(-30.0f, c.angE);
      EXPECT_EQ(-b.spinE, c.spinE);
    }
  }
  EXPECT_EQ(2 * base.vecSize(), sym.vecSize());
  int32 sum = 0;
  for (int32 i = 0; i < 6; ++i) sum += sym.vecSize(i);
  // The symmetric model does not override vectorSize(); the inherited total has to agree with its
  // per-index sizes, mirrored entries included.
  EXPECT_EQ(sum, sym.vectorSize());

  // Nested: j four times, the last mirrored about inner then outer centre.
  vfv_SymCueModel inner;
  inner.baseModelE.assign(base);
  inner.xCenterE = 1.0f;
  vfv_SymCueModel outer;
  outer.baseModelE.assign(inner);
  outer.xCenterE = 3.0f;
  ASSERT_EQ(12, outer.size());
  // x is 5 here. Outer indices 4 to 7 halve to inner 2, 2, 3, 3, and those to base cue 1. Index 5
  // mirrors about 3 only, giving 1; index 6 about 1 only, giving -3; index 7 does both, 5 to -3 to
  // 9, a shift by twice the distance between the centres. Two mirrorings also restore the spin's
  // sign.
  const float x = base.cueInfo(1).positionE.x;
  EXPECT_EQ(x, outer.cueInfo(4).positionE.x);
  EXPECT_EQ(6.0f - x, outer.cueInfo(5).positionE.x);
  EXPECT_EQ(2.0f - x, outer.cueInfo(6).positionE.x);
  EXPECT_EQ(x + 4.0f, outer.cueInfo(7).positionE.x);
  EXPECT_EQ(base.cueInfo(1).spinE, outer.cueInfo(7).spinE);

  // Shared base: changes show at once.
  ebs_ObjectRef held(base);
  vfv_SymCueModel shared;
  shared.shareBase(held);
  EXPECT_EQ(held.get(), shared.baseModelE.get());
  // The push goes through held, not shared: size() asks the base anew, and four cues give 8.
  static_cast<vfv_CueInfoList*>(held.get())->listE.pushBack(vfv_CueInfo());
  EXPECT_EQ(8, shared.size());

  // Errors.
  vfv_SymCueModel empty;
  EXPECT_EQ("ert_Error int32 vfv_SymCueModel::size() const:\nbase model missing",
            fa_test::errorOf([&] { (void)empty.size(); }));
  EXPECT_NE("(no error)", fa_test::errorOf([&] { (void)empty.cueInfo(0); }));
  EXPECT_NE("(no error)", fa_test::errorOf([&] { (void)empty.vecSize(); }));
  // The symmetric model has no range check of its own; the base refuses the halved index, here 6
  // >> 1 = 3, one past its last cue.
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { (void)sym.cueInfo(6); }), "outside the model"));
  // The shift keeps -1 at -1, which the base refuses; a division by 2 would give 0 and quietly
  // return the first cue.
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { (void)sym.cueInfo(-1); }), "outside the model"));
  // A mirror beyond the float range from a finite centre and position.
  vfv_SymCueModel far;
  far.baseModelE.assign(base);
  // Twice this centre is 6e38, above the largest float of about 3.4e38. Even indices return before
  // the mirroring, so index 0 still answers.
  far.xCenterE = 3e38f;
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { (void)far.cueInfo(1); }), "outside the float range"));
  EXPECT_EQ(4.0f, far.cueInfo(0).positionE.x);
  vfv_SymCueModel foreign;
  // A reference can hold an object that is no cue model; the dynamic_cast in base() finds out only
  // when the model is queried.
  foreign.baseModelE.assign(vfv_CueInfo());
  EXPECT_NE("(no error)", fa_test::errorOf([&] { (void)foreign.size(); }));
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_SymCueModel::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfv_CueInfoList&' into 'vfv_SymCueModel&'",
      fa_test::errorOf([&] { sym = static_cast<const ebs_Object&>(base); }));
}

TEST(SymCueModelTest, StoredForm) {
  vfv_init();
  vfv_SymCueModel sym;
  // A NULL base is accepted on reading; only a query of the cues or sizes raises.
  sym.readFromString("vfv_SymCueModel 1.00\nbase model = NULL\nx center = 2.5\n");
  EXPECT_TRUE(sym.baseModelE.isNull());
  EXPECT_EQ(2.5f, sym.xCenterE);
  const std::string text = fa_test::formOf(sym);
  EXPECT_EQ(0u, text.find("vfv_SymCueModel 1.00\nbase model = "));
  EXPECT_TRUE(fa_test::contains(text, "\nx center = 2.5"));
  vfv_SymCueModel again;
  again.readFromString(text.c_str());
  EXPECT_TRUE(again.baseModelE.isNull());
  EXPECT_NE("(no error)", fa_test::errorOf([&] { again.readFromString("vfv_SymCueModel 1.01\n"); }));
  sym.baseModelE.assign(threeCues());
  // The copy constructor goes through operator=, which clones the base where shareBase() would
  // share it.
  vfv_SymCueModel copy(sym);
  EXPECT_NE(copy.baseModelE.get(), sym.baseModelE.get());  // cloned
  EXPECT_EQ(6, copy.size());
}

// Every level doubles its base without storing it: a short stored form of
// nested models would present billions of cue infos; the chain is bounded,
// and a model made its own base is refused rather than recursed into.
TEST(SymCueModelTest, NestingIsBounded) {
  vfv_init();
  const vfv_CueInfoList base = threeCues();
  vfv_SymCueModel chain;
  chain.baseModelE.assign(base);
  // At the top of each pass chain holds depth symmetric models over the three cues; the extra pass
  // is the first beyond the limit.
  for (int32 depth = 1; depth <= vfv_kMaxSymNesting + 1; ++depth) {
    SCOPED_TRACE(depth);
    vfv_SymCueModel read;
    // Reading does not check the nesting, so even the chain of nine loads and is refused at the
    // first query.
    read.readFromString(fa_test::formOf(chain).c_str());
    if (depth <= vfv_kMaxSymNesting) {
      EXPECT_EQ(3 << depth, read.size());
      // The last index halves down to base cue 2: at depth 8, 767 >> 8 = 2. Mirroring about an x
      // plane leaves y alone, so y compares directly at every depth.
      EXPECT_EQ(base.cueInfo(2).positionE.y, read.cueInfo((3 << depth) - 1).positionE.y);
    } else {
      const std::string err = "symmetric models nested more than 8 deep";
      EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { (void)read.size(); }), err));
      EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { (void)read.cueInfo(0); }), err));
      EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { (void)read.vecSize(); }), err));
    }
    vfv_SymCueModel outer;
    outer.baseModelE.assign(chain);
    // The assignment clones outer's base, so chain keeps its levels when outer is destroyed at the
    // end of the pass.
    chain = outer;
  }
  // Its own base: a child, as the unbounded recursion ends in a crash.
  EXPECT_EXIT(
      {
        ebs_ObjectRef held;
        held.assign(vfv_SymCueModel());
        vfv_SymCueModel& self = dynamic_cast<vfv_SymCueModel&>(*held.get());
        self.shareBase(held);
        const bool refused = fa_test::contains(fa_test::errorOf([&] { (void)self.size(); }), "nested more than");
        self.baseModelE.ptr() = ebs_ObjectPtr();  // release the cycle
        std::exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
