/*
 * Exercises decision-tree nodes and the tree class that holds one as its root: walking, addressing
 * slots by path, drawing, copying, turning, storing and reading. Small builders assemble trees
 * from the bottom up, mostly with features of fixed activity, so that each sum along a path can be
 * worked out by hand. The tests compare the results, the fields left in the caller's opinion and
 * the stored bytes or text. Most refusals are compared with their full text, signature included,
 * so rewording an error or changing a signature in the classes has to be matched here.
 */
#include "Kernel/common/src/LearnedFeature/branch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/compactwavefeature.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"
#include "Kernel/common/src/LearnedFeature/tree.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::readFrom;

class BranchTest : public vlf_test::LearnedFeatureTest {};

// A feature of fixed activity and atom count; copies share the counts of
// the rolls and mirrors that reached any of them.
class FixedFeature : public vlf_Feature {
 public:
  explicit FixedFeature(float activityA, int32 atomsA = 0, int32 sizeA = 24)
      : activityE(activityA), atomsE(atomsA), sizeE(sizeA) {}
  // The virtual base has to be named because the most derived class constructs it; it starts
  // afresh and is not copied from the source. The assignment in the body then replaces the new
  // roll and mirror logs made by the member initialisers with the source's shared pointers, which
  // is what lets a test read from its local object what happened to copies inside a tree.
  FixedFeature(const FixedFeature& otherA) : ert_RefCounted(), vlf_Feature(otherA) { *this = otherA; }
  FixedFeature& operator=(const FixedFeature&) = default;
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new FixedFeature(*this));
    return copy;
  }
  int32 atoms() const override { return atomsE; }
  const vlf_Specs& specs() const override { return specsE; }
  int32 patchWidth() const override { return sizeE; }
  // One more than the width, so that a window is never square and an error text that swapped the
  // two sizes would not match: size 24 reports 24 x 25.
  int32 patchHeight() const override { return sizeE + 1; }
  float activity(const vlf_Patch&) const override { return activityE; }
  using vlf_Feature::evaluate;
  // Hands back the status it finds and adds nothing to the sum. A branch takes activity() from its
  // own feature, so this runs only where the feature is evaluated directly, as when it sits in a
  // child slot without a branch around it.
  int32 evaluate(const vlf_Patch&, vlf_Opinion& opinionA) const override { return opinionA.statusE; }
  void roll(float angleA) override { rolls->push_back(angleA); }
  void mirror(float angleA) override { mirrors->push_back(angleA); }

  float activityE;
  int32 atomsE, sizeE;
  vlf_Specs specsE;
  std::shared_ptr<std::vector<float>> rolls = std::make_shared<std::vector<float>>();
  std::shared_ptr<std::vector<float>> mirrors = std::make_shared<std::vector<float>>();
};

vlf_Branch branch(float thrA) {
  vlf_Branch b;
  b.thrE = thrA;
  return b;
}

vlf_Branch branch(const vlf_Feature& featureA, float thrA) {
  vlf_Branch b = branch(thrA);
  b.evalE.assign(featureA);
  return b;
}

// The cast is unchecked, so the slot at the end of the path must already hold a branch. The
// reference points into the parent's own tree: writing through it changes that tree, and it is
// valid only while the slot keeps its object.
vlf_Branch& childAt(vlf_Branch& parentA, std::initializer_list<int32> pathA) {
  return static_cast<vlf_Branch&>(*parentA.leaf(pathA.begin(), static_cast<int32>(pathA.size())).get());
}

// The drawing's example: R with positive Q (positive W, negative without a
// feature) and negative O.
vlf_Branch drawingExample() {
  vlf_Branch root = branch(vlf_CompactRectFeature(), 0);
  vlf_Branch q = branch(vlf_CompactQuadFeature(), 0);
  q.posE.assign(branch(vlf_CompactWaveFeature(), 0));
  q.negE.assign(branch(0));
  // Slots hold deep copies, so q has to be complete before it goes in; a child given to the local
  // q after this line would not reach root.
  root.posE.assign(q);
  root.negE.assign(branch(vlf_Sequence(), 0));
  return root;
}

// Three levels: a = 1 at thr 1 (positive: a 2, thr 4; negative: a -2,
// thr -5); below the positive: a 0.5 thr 3 with a positive leaf a 8.
vlf_Branch walkTree() {
  // The second argument is the atom count. The counts all differ, so a total shows which branches
  // a path visited: {0, 1, 0} gives 5 + 7 + 13 + 17 = 42, while stopping at {0, 1} gives 25.
  vlf_Branch root = branch(FixedFeature(1, 5), 1);
  vlf_Branch pos = branch(FixedFeature(2, 7), 4);
  pos.posE.assign(branch(FixedFeature(0.5f, 11), 3));
  pos.negE.assign(branch(FixedFeature(0.5f, 13), 3));
  // Reaches the copy held in the negative slot of pos, and must come before pos itself is copied
  // into root. Only this side gets a third level; the positive sibling with 11 atoms stays a leaf.
  childAt(pos, {1}).posE.assign(branch(FixedFeature(8, 17), 0));
  root.posE.assign(pos);
  root.negE.assign(branch(FixedFeature(-2, 19), -5));
  return root;
}

TEST_F(BranchTest, WalksAddActivitiesAndEndAtTheLastDecision) {
  const vlf_Patch patch;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float start;  // the opinion's starting activity
    int32 startStatus;
    int32 result;
    float activity;  // == confidence
  };
  // From 0: 1 (>= 1, pos) 3 (< 4, neg) 3.5 (>= 3, pos) 11.5 (>= 0, pos, no
  // child) -> 0. From -0.5: 0.5 (< 1, neg) -1.5 (>= -5, pos, empty) -> 0.
  // From -10: -9 neg, -11 < -5 neg, empty -> -1. From 1: 2 pos, 4 = thr pos,
  // 4.5 pos, no child -> 0.
  const Case cases[] = {
      {"through three levels", 0, 7, 0, 11.5f},
      {"negative then empty positive slot", -0.5f, 7, 0, -1.5f},
      {"negative twice, empty slot", -10, 7, -1, -11},
      {"equal to the threshold goes positive", 1, 7, 0, 4.5f},
  };
  const vlf_Branch root = walkTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_Opinion o;
    // The start status 7 is one that no decision sets, so a walk that forgot to write the status
    // would show. Stage, stages and hit get values of their own to prove that the walk leaves them
    // alone.
    o.activityE = c.start, o.statusE = c.startStatus, o.stageE = 3, o.stagesE = 4, o.hitE = -6;
    EXPECT_EQ(c.result, root.evaluate(patch, o));
    // Exact comparison is sound here: every start, activity and sum is a multiple of one half,
    // which a float holds without rounding.
    EXPECT_EQ(c.activity, o.activityE);
    EXPECT_EQ(c.activity, o.confidenceE);
    EXPECT_EQ(c.result, o.statusE);
    EXPECT_EQ(3u, o.stageE);
    EXPECT_EQ(4u, o.stagesE);
    EXPECT_EQ(-6, o.hitE);
  }

  // A NaN sum goes negative; a branch without a feature hands back the
  // status it finds and changes nothing.
  vlf_Branch nanRoot = branch(FixedFeature(nan), 0);
  vlf_Opinion o;
  EXPECT_EQ(-1, nanRoot.evaluate(patch, o));
  EXPECT_TRUE(std::isnan(o.activityE));
  EXPECT_EQ(-1, o.statusE);
  // Status 1 is included because no decision produces it; getting it back shows that the status is
  // passed through and not worked out from the sum of 2.5.
  for (int32 status : {0, -1, 1}) {
    vlf_Opinion held;
    held.statusE = status, held.activityE = 2.5f, held.confidenceE = 7;
    EXPECT_EQ(status, vlf_Branch().evaluate(patch, held));
    EXPECT_EQ(2.5f, held.activityE);
    EXPECT_EQ(7.0f, held.confidenceE);
  }
  EXPECT_EQ(0, vlf_Branch().evaluate(patch));
  EXPECT_EQ(0.0f, vlf_Branch().activity(patch));
  // The activity is the sum whatever the decision was: 0.4 stays below the threshold 0.5, so
  // evaluate answers -1 for the same branch while activity still reports 0.4.
  EXPECT_EQ(0.4f, branch(FixedFeature(0.4f), 0.5f).activity(patch));
  EXPECT_EQ(11.5f, root.activity(patch));
  EXPECT_EQ(-1, branch(FixedFeature(0.4f), 0.5f).evaluate(patch));

  // A tree built by hand: every feature the walk reaches must fit the window
  // of the branch it starts from (its patch is sized by it), as reading
  // demands; a larger one placed in a slot was read past the patch's tables.
  struct WindowCase {
    const char* name;
    float thr;  // the root's threshold: 0 goes positive, 5 negative
    std::initializer_list<int32> path;  // the slot the last feature goes to
    int32 size;  // that feature's window: size x size + 1
    bool asBranch;
    std::string error;  // empty: walked
  };
  // The common start of the refusal; each case appends the offending window and the root's. The
  // signature is that of evaluate although the test calls activity, since the walk itself raises.
  const std::string larger = "int32 vlf_Branch::evaluate( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const:\n"
                             "a feature on the path (";
  const WindowCase windowCases[] = {
      {"wider positive child", 0, {0}, 25, true, larger + "25 x 26) is larger than the branch's feature (24 x 25)"},
      {"wider grandchild", 5, {1, 0}, 30, true, larger + "30 x 31) is larger than the branch's feature (24 x 25)"},
      {"wider feature child", 0, {0}, 25, false, larger + "25 x 26) is larger than the branch's feature (24 x 25)"},
      {"equal and smaller", 5, {1, 0}, 12, true, ""},
  };
  for (const WindowCase& c : windowCases) {
    SCOPED_TRACE(c.name);
    vlf_Branch byHand = branch(FixedFeature(1), c.thr);
    // A path of two needs a branch to pass through. With the root's threshold at 5 the sum 1 goes
    // negative to this child, and there 1 + 1 = 2 reaches 0 and goes positive, so the walk does
    // arrive at slot {1, 0}.
    if (c.path.size() == 2) byHand.negE.assign(branch(FixedFeature(1), 0));
    // A reference to the slot inside byHand, so the assignment below puts the feature straight
    // into the tree. The slot may be empty, but the branch that owns it must exist, which is why
    // the middle branch is placed first.
    ebs_ObjectRef& slot = byHand.leaf(c.path.begin(), static_cast<int32>(c.path.size()));
    if (c.asBranch) {
      slot.assign(branch(FixedFeature(1, 0, c.size), 0));
    } else {
      slot.assign(FixedFeature(1, 0, c.size));
    }
    EXPECT_EQ(c.error.empty() ? "(no error)" : err(c.error), errorOf([&] { byHand.activity(patch); }));
  }
}

TEST_F(BranchTest, PathsNameSlotsAndCountAtoms) {
  vlf_Branch root = walkTree();
  const vlf_Branch& constRoot = root;
  const int32 p0[] = {0}, p1[] = {1}, p01[] = {0, 1}, p011[] = {0, 1, 0}, p10[] = {1, 0}, p0110[] = {0, 1, 0, 0};
  EXPECT_EQ(root.posE.get(), root.leaf(p0, 1).get());
  EXPECT_EQ(&root.negE, &root.leaf(p1, 1));
  EXPECT_EQ(&childAt(root, {0}).negE, &constRoot.leaf(p01, 2));
  EXPECT_TRUE(constRoot.leaf(p10, 2).isNull());  // empty, but the slot exists

  // A slot placed through leaf is walked.
  vlf_Branch leafOnly = branch(FixedFeature(1), 0);
  leafOnly.leaf(p1, 1).assign(branch(FixedFeature(-3), 0));
  vlf_Opinion o;
  // Starting at -2 the root gives -2 + 1 = -1, below 0, so the walk takes the negative slot just
  // filled; there -1 - 3 = -4 is negative again and the empty slot ends it with -1.
  o.activityE = -2;
  EXPECT_EQ(-1, leafOnly.evaluate(vlf_Patch(), o));
  EXPECT_EQ(-4.0f, o.activityE);

  struct Case {
    const int32* path;
    int32 size;
    int32 atoms;
  };
  // Sizes 0 and -1 both count the root alone, 5 atoms, where leaf would raise. A longer path adds
  // each branch it enters: {0} is 5 + 7 = 12 and {1} is 5 + 19 = 24.
  const Case cases[] = {{p0, 0, 5}, {p0, -1, 5}, {p0, 1, 12}, {p1, 1, 24}, {p01, 2, 25}, {p011, 3, 42}};
  for (const Case& c : cases) EXPECT_EQ(c.atoms, root.atoms(c.path, c.size)) << c.size;
  EXPECT_EQ(0, vlf_Branch().atoms(p0, 0));

  const std::string noPath = ":\npath to requested leaf does not exist";
  EXPECT_EQ(err("ebs_ObjectRef& vlf_Branch::leaf( const int32* pathA, int32 sizeA ):\n path mismatch"),
            errorOf([&] { root.leaf(p0, 0); }));
  // Slot {1, 0} exists but is empty, so two steps can name it while a third has no branch to start
  // from.
  EXPECT_EQ(err("const ebs_ObjectRef& vlf_Branch::leaf( const int32* pathA, int32 sizeA ) const" + noPath),
            errorOf([&] { constRoot.leaf(p10, 3); }));
  EXPECT_EQ(err("ebs_ObjectRef& vlf_Branch::leaf( const int32* pathA, int32 sizeA )" + noPath),
            errorOf([&] { branch(0).leaf(p01, 2); }));
  // The branch at {0, 1, 0} exists and has no positive child. Naming that empty slot through leaf
  // would be allowed, but counting needs a branch in every slot visited, the last one included, so
  // the same path raises here.
  EXPECT_EQ(err("int32 vlf_Branch::atoms( const int32* pathA, int32 sizeA ) const" + noPath),
            errorOf([&] { root.atoms(p0110, 4); }));
  // A feature in a child slot, placed by hand, is no branch on a path.
  leafOnly.leaf(p0, 1).assign(FixedFeature(1));
  EXPECT_EQ(err("int32 vlf_Branch::atoms( const int32* pathA, int32 sizeA ) const" + noPath),
            errorOf([&] { leafOnly.atoms(p0, 1); }));
  // A branch as the feature has no atoms of its own.
  EXPECT_EQ(err("int32 vlf_Feature::atoms() const:\nfunction is not available in vlf_Branch"),
            errorOf([&] { branch(vlf_Branch(), 0).atoms(p0, 0); }));
}

// In the full example R-Q-W is the chain of positive children. The "|" in the first column stays
// open beside Q's subtree until the root's negative child O is drawn, and the second "|" leads
// from Q to its own negative child X.
TEST_F(BranchTest, Drawings) {
  vlf_Branch onlyNegative = branch(vlf_CompactRectFeature(), 0);
  onlyNegative.negE.assign(branch(vlf_CompactQuadFeature(), 0));
  const struct {
    vlf_Branch branch;
    const char* drawing;
  } cases[] = {
      {vlf_Branch(), "X"},
      {branch(vlf_CompactRectFeature(), 0), "R"},
      {onlyNegative, "R\n|\nQ"},
      {drawingExample(), "R-Q-W\n| |\n| X\n|\nO"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(c.drawing), c.branch.toString().data);
  vlf_Tree tree;
  // A tree without a root draws nothing at all, unlike a branch without a feature, which draws X.
  EXPECT_EQ(std::string(), tree.toString().data);
  tree.rootE.assign(drawingExample());
  EXPECT_EQ(std::string("R-Q-W\n| |\n| X\n|\nO"), tree.toString().data);
}

TEST_F(BranchTest, CopiesAreDeepAndTransformsReachEveryFeatureOnce) {
  vlf_Branch source = walkTree();
  vlf_Branch copy(source);
  // Changes a nested branch and not the root, because a copy that shared its children would pass a
  // check of the root's threshold alone.
  childAt(copy, {0}).thrE = 99;
  EXPECT_EQ(4.0f, childAt(source, {0}).thrE);
  vlf_Branch assigned;
  // The cast selects the assignment that takes an ebs_Object, which checks the class at run time
  // before it copies.
  assigned = static_cast<const ebs_Object&>(source);
  EXPECT_EQ(12, assigned.atoms(std::vector<int32>{0}.data(), 1));
  // Assigning a subtree of itself.
  assigned = childAt(assigned, {0});
  // The source sat in a slot of the target, so it had to be copied before the old children were
  // let go. The root now counts 7 atoms, those of the former positive child, and not its earlier
  // 5. With size 0 the path is not read, so a null pointer will do.
  EXPECT_EQ(7, assigned.atoms(nullptr, 0));
  EXPECT_EQ(2.0f + 0.5f, assigned.activity(vlf_Patch()));  // 2 < 4, 2.5 < 3

  // The same feature goes into four branches on three levels. Each slot holds its own copy, but
  // all of them write to one log, so the log's length counts how many features a turn reached.
  FixedFeature shared(1);
  vlf_Branch root = branch(shared, 1);
  root.posE.assign(branch(shared, 2));
  root.negE.assign(branch(shared, 3));
  childAt(root, {0}).negE.assign(branch(shared, 4));
  root.roll(90);
  root.mirror(0);
  // Four entries of 90, one for each branch; a subtree left out or turned twice would change the
  // length.
  EXPECT_EQ(std::vector<float>(4, 90), *shared.rolls);
  EXPECT_EQ(std::vector<float>(4, 0), *shared.mirrors);
  EXPECT_EQ(1.0f, root.thrE);
  EXPECT_EQ(2.0f, childAt(root, {0}).thrE);
  EXPECT_EQ(4.0f, childAt(root, {0, 1}).thrE);
  EXPECT_EQ(3.0f, childAt(root, {1}).thrE);

  // Equality does not ask for the same class: a branch equals a tree, which is a feature too, but
  // not a patch, which is none.
  EXPECT_TRUE(vlf_Branch() == static_cast<const ebs_Object&>(vlf_Tree()));
  EXPECT_FALSE(vlf_Branch() == static_cast<const ebs_Object&>(vlf_Patch()));
}

TEST_F(BranchTest, FeatureQueries) {
  FixedFeature f(1, 3, 20);
  f.specsE.transDevE = 1.5f;
  const vlf_Branch b = branch(f, 0);
  EXPECT_EQ(20, b.patchWidth());
  EXPECT_EQ(21, b.patchHeight());
  EXPECT_EQ(1.5f, b.specs().transDevE);
  EXPECT_EQ(3, b.stepSize());
  const vlf_Branch none;
  EXPECT_EQ(err("int32 vlf_Branch::patchWidth() const:\nthe branch has no evaluating feature"),
            errorOf([&] { none.patchWidth(); }));
  EXPECT_EQ(err("const vlf_Specs& vlf_Branch::specs() const:\nthe branch has no evaluating feature"),
            errorOf([&] { none.specs(); }));
  EXPECT_EQ(err("int32 vlf_Feature::stages() const:\nfunction is not available in vlf_Branch"),
            errorOf([&] { b.stages(); }));
  EXPECT_EQ(err("void vlf_Feature::specs( const vlf_Specs& specsA ) const:\ncannot set specs in vlf_Branch"),
            errorOf([&] { vlf_Branch().specs(vlf_Specs()); }));
  // Comparing equal does not make the two classes assignable: assignment insists on a branch and
  // names both classes when it refuses.
  EXPECT_EQ(err("ebs_Object& vlf_Branch::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_Tree&' into 'vlf_Branch&'"),
            errorOf([&] { vlf_Branch target; target = static_cast<const ebs_Object&>(vlf_Tree()); }));
}

TEST_F(BranchTest, TreeEvaluatesWithItsWorkOpinion) {
  const vlf_Patch patch;
  vlf_Tree empty;
  vlf_Opinion untouched;
  untouched.activityE = 5;
  EXPECT_EQ(0.0f, empty.activity(patch));
  EXPECT_EQ(0, empty.evaluate(patch));
  // Without a root there is nothing to walk, so the caller's opinion keeps its activity of 5 and
  // the answer is 0 and not an error, while asking the same tree for its window raises.
  EXPECT_EQ(0, empty.evaluate(patch, untouched));
  EXPECT_EQ(5.0f, untouched.activityE);
  empty.roll(90);
  empty.mirror(90);
  EXPECT_EQ(0.0f, empty.specs().rollE);

  vlf_Tree bare;
  bare.rootE.assign(vlf_Branch());
  // As a tree's root, a branch without a feature leads to -1, whereas the same branch evaluated on
  // its own answers 0. A root that is missing altogether gives 0 as well.
  EXPECT_EQ(-1, bare.evaluate(patch));
  EXPECT_EQ(0.0f, bare.activity(patch));

  vlf_Tree tree;
  tree.rootE.assign(walkTree());
  tree.specsE.rollE = 30;
  EXPECT_EQ(11.5f, tree.activity(patch));
  EXPECT_EQ(11.5f, tree.activity(patch));  // reset each time
  EXPECT_EQ(0, tree.evaluate(patch));
  EXPECT_EQ(0u, tree.opinion().stageE);
  EXPECT_EQ(0u, tree.opinion().stagesE);
  EXPECT_EQ(1, tree.opinion().hitE);
  EXPECT_EQ(11.5f, tree.opinion().confidenceE);
  vlf_Opinion o;  // 0 -> 11.5, then 12.5, 14.5 (>= 4), 15 (>= 3, no child)
  tree.evaluate(patch, o);
  // The caller's opinion is carried on and not reset, so this walk starts at 11.5 and takes the
  // positive side at every level, a different path from the first. The extra argument 0.25 does
  // not enter the sum.
  tree.evaluate(patch, o, 0.25f);
  EXPECT_EQ(15.0f, o.activityE);

  EXPECT_EQ(-1, tree.activeStages());
  EXPECT_EQ(24, tree.patchWidth());
  EXPECT_EQ(25, tree.patchHeight());
  EXPECT_EQ(30.0f, tree.specs().rollE);  // the tree's own, not the root's
  tree.roll(90);
  EXPECT_EQ(120.0f, tree.specs().rollE);
  EXPECT_EQ(err("int32 vlf_Feature::stages() const:\nfunction is not available in vlf_Tree"),
            errorOf([&] { tree.stages(); }));
  EXPECT_EQ(err("void vlf_Feature::resetActiveStages():\nFunction is not available in vlf_Tree"),
            errorOf([&] { tree.resetActiveStages(); }));
  EXPECT_EQ(err("int32 vlf_Tree::patchWidth() const:\nthe tree has no root branch"),
            errorOf([&] { empty.patchWidth(); }));
  EXPECT_EQ(err("ebs_Object& vlf_Tree::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_Branch&' into 'vlf_Tree&'"),
            errorOf([&] { tree = static_cast<const ebs_Object&>(vlf_Branch()); }));
  // The refused assignment must leave the target as it was, here with the roll of 30 + 90 = 120.
  EXPECT_EQ(120.0f, tree.specs().rollE);

  // A mirror angle the pose settings refuse stops after the features.
  EXPECT_NE("(no error)", errorOf([&] { tree.mirror(45); }));
  EXPECT_EQ(120.0f, tree.specs().rollE);

  // Assigning a tree that sits in a slot of this tree's own root: it goes
  // with the old root, so all of it is read first (in a child: read after
  // it was freed, the sanitizers end the process).
  fa_test::expectEachHoldsInChild({{"a tree from its own slot", [] {
                                      vlf_Tree inner;
                                      inner.rootE.assign(branch(FixedFeature(2), 0));
                                      inner.specsE.rollE = 7;
                                      vlf_Tree outer;
                                      outer.rootE.assign(branch(FixedFeature(1), 0));
                                      // The slot takes a copy of inner, so the assignment below
                                      // reads from an object that outer's old root owns, not from
                                      // the local one.
                                      static_cast<vlf_Branch&>(*outer.rootE.get()).posE.assign(inner);
                                      outer = static_cast<const vlf_Tree&>(
                                          *static_cast<const vlf_Branch&>(*outer.rootE.get()).posE.get());
                                      // Both values must come from the nested tree: roll 7 and
                                      // activity 2. The old root's own feature would have
                                      // contributed 1.
                                      return outer.specsE.rollE == 7.0f && outer.activity(vlf_Patch()) == 2.0f;
                                    }}});
}

TEST_F(BranchTest, StoredForms) {
  vlf_Branch b = drawingExample();
  b.thrE = -1.25f;
  // The expected bytes are put together by hand in the order class id, the int32 100, feature,
  // threshold, positive child, negative child. Reordering or adding a field changes what is
  // already stored and fails here first.
  esm_OutMemStream expected(esm_IO_BINARY);
  b.classId().write(expected);
  expected.write(int32(100));
  b.evalE.write(expected);
  expected.write(-1.25f);
  b.posE.write(expected);
  b.negE.write(expected);
  EXPECT_EQ(fa_test::bytesOf(expected), formOf(b, esm_IO_BINARY));

  vlf_Tree t;
  t.rootE.assign(b);
  t.specsE.panE = 12.5f;
  // A tree follows the same pattern with its root before its specs. The branch's whole form is
  // nested inside the root slot.
  esm_OutMemStream expectedTree(esm_IO_BINARY);
  t.classId().write(expectedTree);
  expectedTree.write(int32(100));
  t.rootE.write(expectedTree);
  t.specsE.write(expectedTree);
  EXPECT_EQ(fa_test::bytesOf(expectedTree), formOf(t, esm_IO_BINARY));

  // Text keys, padded, in order; the round trip keeps the subtree.
  vlf_Branch leafOnly = branch(vlf_CompactWaveFeature(), 0.75f);
  const std::string text = formOf(leafOnly);
  EXPECT_NE(std::string::npos, text.find("\neval = ebs_ObjectRef to "));
  // Searched as one string across the line break, so it also proves that the positive child
  // follows directly after the threshold.
  EXPECT_NE(std::string::npos, text.find("\nthr =  0.75\npos =  ebs_ObjectRef to NULL"));
  EXPECT_NE(std::string::npos, text.find("\nneg =  ebs_ObjectRef to NULL"));
  const std::string treeText = formOf(t);
  // Asserted because the position found is the start of the next search; going on without it would
  // make that result meaningless.
  ASSERT_NE(std::string::npos, treeText.find("\nroot =  "));
  EXPECT_NE(std::string::npos, treeText.find("\nspecs = ", treeText.find("\nroot =  ")));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_Tree back;
    readFrom(back, formOf(t, type), type);
    EXPECT_EQ(std::string("R-Q-W\n| |\n| X\n|\nO"), back.toString().data);
    EXPECT_EQ(12.5f, back.specs().panE);
    EXPECT_EQ(-1.25f, static_cast<const vlf_Branch&>(*back.rootE.get()).thrE);
    // Writing the tree just read must give the same form again, which also covers the fields not
    // compared one by one above.
    EXPECT_EQ(formOf(t, type), formOf(back, type));
  }
}

TEST_F(BranchTest, ReadingTakesForeignSlotsAndRefusesLargerWindows) {
  // A child or a feature slot of a foreign class, a tree root that is no
  // branch: read as written; the walk and the tree refuse them in use.
  vlf_Branch badChild = branch(FixedFeature(0), 0);
  badChild.negE.assign(vlf_CompactQuadFeature());
  // Without a feature the branch has no window to hold the child against, so the only thing in
  // question is whether a child that is no branch can be stored and read.
  badChild.evalE.release();
  vlf_Branch badFeature;
  badFeature.evalE.assign(vlf_Patch());
  vlf_Tree badRoot;
  badRoot.rootE.assign(vlf_CompactQuadFeature());
  const std::string sig = "esm_InStream& vlf_Branch::read( esm_InStream& inA ):\n";
  const vlf_Patch patch;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // Starts from a full tree, so that anything left over from before the read would show when b
    // is written again and compared.
    vlf_Branch b = walkTree();
    EXPECT_EQ("(no error)", errorOf([&] { readFrom(b, formOf(badChild, type), type); }));
    EXPECT_EQ(formOf(b, type), formOf(badChild, type));
    EXPECT_EQ("(no error)", errorOf([&] { readFrom(b, formOf(badFeature, type), type); }));
    vlf_Opinion opinion;
    EXPECT_EQ(err("int32 vlf_Branch::evaluate( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const:\nthe "
                  "evaluating object of class 'vlf_Patch' is not a vlf_Feature"),
              errorOf([&] { b.evaluate(patch, opinion); }));
    vlf_Tree t;
    EXPECT_EQ("(no error)", errorOf([&] { readFrom(t, formOf(badRoot, type), type); }));
    EXPECT_EQ(formOf(t, type), formOf(badRoot, type));
    // A root of another class counts as no root when the tree is evaluated. This differs from a
    // truly empty root slot, for which evaluate answers 0.
    EXPECT_EQ(err("int32 vlf_Tree::evaluate( const vlf_Patch& patchA ) const:\nthe tree has no root branch"),
              errorOf([&] { t.evaluate(patch); }));
  }

  // Every feature a walk reaches must fit the window the branch reports
  // (its own feature's): a larger one would be read past the integral
  // tables of the patch its users size by that window.
  auto windowed = [](int32 wA, int32 hA) {
    vlf_CompactRectFeature f;
    f.patchWidthE = wA, f.patchHeightE = hA;
    return f;
  };
  // The parent is taken by value, so root and bare stay unchanged and can be used again in every
  // case.
  auto withChild = [](vlf_Branch parentA, int32 stepA, const vlf_Branch& childA) {
    (stepA == 0 ? parentA.posE : parentA.negE).assign(childA);
    return parentA;
  };
  auto featureChild = [](vlf_Branch parentA, int32 stepA, const vlf_Feature& childA) {
    (stepA == 0 ? parentA.posE : parentA.negE).assign(childA);
    return parentA;
  };
  const vlf_Branch root = branch(windowed(24, 20), 0);
  // A walk ends at a branch without a feature and evaluates nothing below it. That is why the
  // cases that hang a 40 x 40 feature under such a branch are accepted, even below a root of 24 x
  // 20.
  const vlf_Branch bare = branch(0);
  // A sequence with a single member. The cascade case expects it to report that member's window,
  // 24 x 64, so the size check has to see through the sequence.
  auto cascade = [](const vlf_Feature& firstA) {
    vlf_Sequence s;
    s.add(firstA);
    return s;
  };
  auto refusal = [&](const std::string& sideA, const std::string& childA, const std::string& ownA) {
    return err(sig + "the " + sideA + " child's feature (" + childA + ") is larger than the branch's feature (" +
               ownA + ")");
  };
  // Each tree is made around one feature; a refused tree is stored as
  // the tree made around a fitting feature with that feature's form put in
  // (the last one written), since the writer refuses it as the reader does:
  // it wrote a tree no read gave back.
  struct WindowCase {
    const char* what;
    // A function and not a finished tree, because a refused case needs the same shape twice: once
    // around the offending feature and once around a fitting one that can be written.
    std::function<vlf_Branch(const vlf_Feature&)> tree;
    vlf_CompactRectFeature feature;
    std::string error;  // empty: read
  };
  const WindowCase windowCases[] = {
      {"higher positive child", [&](const vlf_Feature& fA) { return withChild(root, 0, branch(fA, 0)); },
       windowed(24, 21), refusal("positive", "24 x 21", "24 x 20")},
      {"wider negative child", [&](const vlf_Feature& fA) { return withChild(root, 1, branch(fA, 0)); },
       windowed(25, 20), refusal("negative", "25 x 20", "24 x 20")},
      {"larger grandchild",
       [&](const vlf_Feature& fA) { return withChild(root, 0, withChild(root, 1, branch(fA, 0))); },
       windowed(30, 20), refusal("negative", "30 x 20", "24 x 20")},
      {"cascade led by a higher member",
       [&](const vlf_Feature& fA) { return withChild(root, 0, branch(cascade(fA), 0)); }, windowed(24, 64),
       refusal("positive", "24 x 64", "24 x 20")},
      {"equal and smaller children",
       [&](const vlf_Feature& fA) { return withChild(withChild(root, 0, root), 1, branch(fA, 0)); },
       windowed(12, 8), ""},
      // A child feature that is no branch is evaluated on the same patch.
      {"wider feature child", [&](const vlf_Feature& fA) { return featureChild(root, 1, fA); }, windowed(25, 20),
       refusal("negative", "25 x 20", "24 x 20")},
      {"fitting feature child", [&](const vlf_Feature& fA) { return featureChild(root, 0, fA); }, windowed(24, 20),
       ""},
      {"below a root without a feature", [&](const vlf_Feature& fA) { return withChild(bare, 0, branch(fA, 0)); },
       windowed(40, 40), ""},
      {"below a child without a feature",
       [&](const vlf_Feature& fA) { return withChild(root, 0, withChild(bare, 1, branch(fA, 0))); },
       windowed(40, 40), ""},
  };
  const std::string readSig = "esm_InStream& vlf_Branch::read( esm_InStream& inA ):\n";
  const std::string writeSig = "esm_OutStream& vlf_Branch::write( esm_OutStream& outA ) const:\n";
  for (const WindowCase& c : windowCases) {
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(std::string(c.what) + (type == esm_IO_ASCII ? " text" : " binary"));
      const vlf_Branch tree = c.tree(c.feature);
      std::string stored;
      // If the writer refuses, the assignment does not happen and stored stays empty until it is
      // filled below.
      const std::string written = errorOf([&] { stored = formOf(tree, type); });
      if (!c.error.empty()) {
        std::string refused = c.error;
        refused.replace(refused.find(readSig), readSig.size(), writeSig);
        EXPECT_EQ(refused, written);
        stored = formOf(c.tree(windowed(24, 20)), type);
        const std::string fitting = formOf(windowed(24, 20), type);
        // The last occurrence is wanted because the root above has a 24 x 20 feature of its own
        // with the same form. Replacing the first match would enlarge the parent's window and not
        // the child's.
        const size_t at = stored.rfind(fitting);
        ASSERT_NE(std::string::npos, at);
        stored.replace(at, fitting.size(), formOf(c.feature, type));
      } else {
        EXPECT_EQ("(no error)", written);
      }
      vlf_Branch b;
      EXPECT_EQ(c.error.empty() ? "(no error)" : c.error, errorOf([&] { readFrom(b, stored, type); }));
      // After a refusal neither the feature nor the positive child may remain from the partial
      // read. After a success one of them must be there; the positive child is checked too because
      // the root made from bare has no feature.
      EXPECT_EQ(c.error.empty(), !b.evalE.isNull() || !b.posE.isNull());
    }
  }

  // A chain of branches deeper than the stream's nesting bound.
  vlf_Branch deep;
  // Each round puts the chain so far into the negative slot of a new branch, which then becomes
  // the chain, ending with 401 branches nested one in another.
  for (int32 i = 0; i < 400; ++i) {
    vlf_Branch parent;
    parent.negE.assign(deep);
    deep = parent;
  }
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_Branch back;
    // Writing happens inside the checked call as well, so the chain may be refused by either the
    // writer or the reader; the test asks only that it does not pass.
    EXPECT_NE("(no error)", errorOf([&] { readFrom(back, formOf(deep, type), type); }));
  }
}

}  // namespace
