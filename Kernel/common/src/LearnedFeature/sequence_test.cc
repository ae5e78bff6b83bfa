#include "Kernel/common/src/LearnedFeature/sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::formOf;
using vlf_test::readFrom;

class SequenceTest : public vlf_test::LearnedFeatureTest {};

// A staged feature whose outcome is set by hand: every window passes its
// first passE stages (each adding 1 to the activity and 0.5 to the
// confidence) and is accepted early after stage acceptAtE when that is not
// -1. Keeps min( n, stages ) when asked for n active stages, like the
// compact features.
class StubFeature : public vlf_Feature {
 public:
  StubFeature(int32 stagesA, int32 passA, int32 sizeA = 24) : stagesE(stagesA), activeE(stagesA), passE(passA) {
    widthE = heightE = sizeA;
  }
  StubFeature(const StubFeature& otherA) : ert_RefCounted(), vlf_Feature(otherA) { *this = otherA; }
  StubFeature& operator=(const StubFeature&) = default;
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new StubFeature(*this));
    return copy;
  }

  int32 atoms() const override { return 10 * stagesE; }
  int32 stages() const override { return stagesE; }
  int32 activeStages() const override { return activeE; }
  const vlf_Specs& specs() const override { return specsE; }
  int32 patchWidth() const override { return widthE; }
  int32 patchHeight() const override { return heightE; }
  void specs(const vlf_Specs& specsA) const override { specsE = specsA; }
  void activeStages(int32 stagesA) override { activeE = stagesA < stagesE ? stagesA : stagesE; }
  void resetActiveStages() override { activeE = stagesE; }
  void checkIntegrity() const override {
    if (brokenE) throw ert_Error("stub:\nbroken");
  }
  float activity(const vlf_Patch&) const override { return static_cast<float>(activeE); }
  using vlf_Feature::evaluate;
  int32 evaluate(const vlf_Patch&, vlf_Opinion& opinionA) const override {
    ++*callsE;
    for (int32 s = 0; s < activeE; ++s) {
      opinionA.activityE += 1.0f;
      if (s >= passE) return finish(opinionA, static_cast<uint32>(s), -1);
      opinionA.confidenceE += 0.5f;
      if (s == acceptAtE) return finish(opinionA, static_cast<uint32>(s), 1);
    }
    return finish(opinionA, static_cast<uint32>(activeE), 0);
  }
  void roll(float angleA) override { specsE.roll(angleA); }
  void mirror(float angleA) override { specsE.mirror(angleA); }

  int32 stagesE, activeE, passE;
  int32 acceptAtE = -1;
  int32 widthE, heightE;
  bool brokenE = false;
  mutable vlf_Specs specsE;
  // Shared by the copies a sequence makes: counts their evaluations.
  std::shared_ptr<int> callsE = std::make_shared<int>(0);

 private:
  int32 finish(vlf_Opinion& opinionA, uint32 passedA, int32 statusA) const {
    opinionA.stageE += passedA;
    opinionA.stagesE += static_cast<uint32>(activeE);
    opinionA.statusE = statusA;
    return statusA;
  }
};

const StubFeature& stubAt(const vlf_Sequence& sA, int32 iA) { return dynamic_cast<const StubFeature&>(sA.member(iA)); }

vlf_Sequence threeStubs(int32 pass0A, int32 pass1A, int32 pass2A) {
  vlf_Sequence s;
  s.add(StubFeature(4, pass0A));
  s.add(StubFeature(5, pass1A));
  s.add(StubFeature(6, pass2A));
  return s;
}

const vlf_Patch& anyPatch() {
  static const vlf_Patch patch(24, 24, 24, 24, 25);
  return patch;
}

TEST_F(SequenceTest, EmptySequence) {
  vlf_Sequence s;
  EXPECT_EQ(s.atoms(), 0);
  EXPECT_EQ(s.stages(), 0);
  EXPECT_EQ(s.activeStages(), 0);
  EXPECT_EQ(s.patchWidth(), 0);
  EXPECT_EQ(s.patchHeight(), 0);
  EXPECT_EQ(s.translationSpan(), 1);
  EXPECT_EQ(s.activity(anyPatch()), 0.0f);
  EXPECT_EQ(s.evaluate(anyPatch()), -1);
  EXPECT_EQ(s.opinion().statusE, -1);
  vlf_Opinion untouched;
  untouched.statusE = 7;
  EXPECT_EQ(s.evaluate(anyPatch(), untouched), 7);
  EXPECT_EQ(errorOf([&] { s.specs(); }), err("const vlf_Specs& vlf_Sequence::specs() const:\nsequence is empty"));
  EXPECT_EQ(errorOf([&] { s.specs(vlf_Specs()); }),
            err("void vlf_Sequence::specs( const vlf_Specs& specsA ):\nsequence is empty"));
  s.roll(90);
  s.mirror(0);
  s.checkIntegrity();
  s.resetActiveStages();
  EXPECT_EQ(s.activeSize(), 0);
  EXPECT_EQ(errorOf([&] { s.fpr(3); }),
            err("float vlf_Feature::fpr( int32 stagesA ) const:\nfunction is not available in vlf_Sequence"));
}

TEST_F(SequenceTest, ActiveStagesSplitAcrossMembers) {
  struct Row {
    int32 asked, activeSize, member0, member1, total;
  };
  // Members of 4, 5 and 6 stages; member 2 is untouched when not reached.
  for (const Row& row : {Row{7, 2, 4, 3, 7}, Row{9, 2, 4, 5, 9}, Row{20, 3, 4, 5, 15}, Row{4, 1, 4, 5, 4},
                         Row{2, 1, 2, 5, 2}}) {
    SCOPED_TRACE(row.asked);
    vlf_Sequence s = threeStubs(9, 9, 9);
    s.activeStages(row.asked);
    EXPECT_EQ(s.activeSize(), row.activeSize);
    EXPECT_EQ(stubAt(s, 0).activeE, row.member0);
    EXPECT_EQ(stubAt(s, 1).activeE, row.member1);
    EXPECT_EQ(s.activeStages(), row.total);
    EXPECT_EQ(s.stages(), 15);
    EXPECT_EQ(s.atoms(), 150);
  }
  vlf_Sequence s = threeStubs(9, 9, 9);
  s.activeStages(7);
  EXPECT_EQ(errorOf([&] { s.activeStages(0); }),
            err("void vlf_Sequence::activeStages( int32 stagesA ):\nstagesA <= 0"));
  EXPECT_EQ(s.activeSize(), 2);
  s.resetActiveStages();
  EXPECT_EQ(s.activeSize(), 3);
  EXPECT_EQ(s.activeStages(), 15);
}

TEST_F(SequenceTest, OneOpinionRunsThroughTheMembers) {
  struct Row {
    const char* name;
    int32 pass0, pass1, acceptAt0;
    int32 status;
    uint32 stage, stages;
    float activity, confidence;
    int calls1;
  };
  const Row rows[] = {
      {"rejected by member 0", 2, 9, -1, -1, 2, 4, 3, 1, 0},
      {"accepted by all", 9, 9, -1, 0, 15, 15, 15, 7.5f, 1},
      {"rejected by member 1", 9, 0, -1, -1, 4, 9, 5, 2, 1},
      {"accepted early by member 0", 9, 9, 1, 1, 1, 4, 2, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vlf_Sequence s;
    StubFeature first(4, row.pass0);
    first.acceptAtE = row.acceptAt0;
    s.add(first);
    StubFeature second(5, row.pass1);
    s.add(second);
    s.add(StubFeature(6, 9));
    vlf_Opinion o;
    o.reset();
    EXPECT_EQ(s.evaluate(anyPatch(), o), row.status);
    EXPECT_EQ(o.statusE, row.status);
    EXPECT_EQ(o.stageE, row.stage);
    EXPECT_EQ(o.stagesE, row.stages);
    EXPECT_EQ(o.activityE, row.activity);
    EXPECT_EQ(o.confidenceE, row.confidence);
    EXPECT_EQ(*second.callsE, row.calls1);
    // The forms without an opinion run the same into the work opinion.
    EXPECT_EQ(s.evaluate(anyPatch()), row.status);
    EXPECT_EQ(s.opinion().stagesE, row.stages);
    EXPECT_EQ(s.evaluate(anyPatch(), 0.25f), row.status);
    vlf_Opinion withDev;
    withDev.reset();
    EXPECT_EQ(s.evaluate(anyPatch(), withDev, 0.25f), row.status);
    EXPECT_EQ(withDev.stageE, row.stage);
  }
}

TEST_F(SequenceTest, OnlyTheActiveMembersRun) {
  vlf_Sequence s = threeStubs(9, 9, 9);
  s.activeStages(4);
  EXPECT_EQ(s.activeSize(), 1);
  EXPECT_EQ(s.activity(anyPatch()), 4.0f);
  EXPECT_EQ(s.atoms(), 150);
  vlf_Opinion o;
  o.reset();
  EXPECT_EQ(s.evaluate(anyPatch(), o), 0);
  EXPECT_EQ(o.stagesE, 4u);
}

TEST_F(SequenceTest, AnswersComeFromTheFirstOrTheLastMember) {
  vlf_Sequence s;
  StubFeature first(4, 9, 24), last(5, 9, 20);
  first.specsE.transDevE = 1.5f;
  first.specsE.panE = 10;
  last.specsE.panE = -30;
  last.specsE.transDevE = 7;
  s.add(first);
  s.add(last);
  EXPECT_EQ(s.patchWidth(), 24);
  EXPECT_EQ(s.translationSpan(), 3);
  EXPECT_EQ(s.stepSize(), 3);
  EXPECT_EQ(s.specs().panE, -30.0f);
  s.mirror(0);
  EXPECT_EQ(stubAt(s, 0).specsE.panE, -10.0f);
  EXPECT_EQ(stubAt(s, 1).specsE.panE, 30.0f);
  s.roll(90);
  EXPECT_EQ(stubAt(s, 0).specsE.rollE, 90.0f);
  vlf_Specs given;
  given.tiltE = 5;
  s.specs(given);
  EXPECT_EQ(stubAt(s, 0).specsE.tiltE, 5.0f);
  EXPECT_EQ(stubAt(s, 1).specsE.tiltE, 5.0f);
}

TEST_F(SequenceTest, MembersAreFeaturesNoLargerThanTheFirst) {
  vlf_Sequence s;
  s.add(StubFeature(2, 9, 24));
  EXPECT_EQ(errorOf([&] { s.add(StubFeature(2, 9, 25)); }),
            err("void vlf_Sequence::add( const vlf_Feature& featureA ):\nthe feature (25 x 25) is larger than the "
                "first member (24 x 24)"));
  EXPECT_EQ(errorOf([&] { s.add(vlf_classIdOf(vlf_CID_Specs)); }),
            err("void vlf_Sequence::add( const ebs_ClassId& cidA ):\nclass 'vlf_Specs' is not a vlf_Feature"));
  EXPECT_EQ(s.size(), 1);
  s.add(vlf_classIdOf(vlf_CID_Sequence));  // an empty sequence: 0 x 0
  s.add(StubFeature(2, 9, 24));
  EXPECT_EQ(s.size(), 3);
  EXPECT_EQ(s.activeSize(), 3);
  s.checkIntegrity();
  // A member made larger afterwards is found by the integrity check.
  dynamic_cast<StubFeature&>(s.member(2)).heightE = 30;
  EXPECT_EQ(errorOf([&] { s.checkIntegrity(); }),
            err("void vlf_Sequence::checkIntegrity() const:\nmember 2 (24 x 30) is larger than the first member "
                "(24 x 24)"));
  // The writer refuses it before it writes anything, as the reader would.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    esm_OutMemStream out(type);
    EXPECT_EQ(errorOf([&] { s.write(out); }),
              err("esm_OutStream& vlf_Sequence::write( esm_OutStream& outA ) const:\nmember 2 (24 x 30) is larger "
                  "than the first member (24 x 24)"));
    EXPECT_EQ(0, out.size());
  }
  dynamic_cast<StubFeature&>(s.member(2)).heightE = 24;
  dynamic_cast<StubFeature&>(s.member(2)).brokenE = true;
  EXPECT_EQ(errorOf([&] { s.checkIntegrity(); }), err("stub:\nbroken"));
  EXPECT_NE(errorOf([&] { s.member(3); }).find("index 3 is outside 0 .. 2"), std::string::npos);
  EXPECT_NE(errorOf([&] { s.member(-1); }), "(no error)");
}

TEST_F(SequenceTest, CopiesAreDeepAndEqualityTestsTheFamily) {
  vlf_Sequence s = threeStubs(9, 9, 9);
  vlf_Sequence copy(s);
  copy.mirror(0);
  copy.activeStages(3);
  EXPECT_FALSE(std::signbit(stubAt(s, 0).specsE.panE));
  EXPECT_TRUE(std::signbit(stubAt(copy, 0).specsE.panE));
  EXPECT_EQ(s.activeSize(), 3);
  EXPECT_EQ(stubAt(s, 0).activeE, 4);
  EXPECT_EQ(copy.opinion().statusE, 0);  // a fresh work opinion
  EXPECT_TRUE(s == static_cast<const ebs_Object&>(StubFeature(1, 1)));
  EXPECT_TRUE(s == static_cast<const ebs_Object&>(vlf_Sequence()));
  EXPECT_FALSE(s == static_cast<const ebs_Object&>(vlf_Specs()));
  EXPECT_EQ(errorOf([&] { s = static_cast<const ebs_Object&>(StubFeature(1, 1)); }),
            err("ebs_Object& vlf_Sequence::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_Feature&' into 'vlf_Sequence&'"));
  EXPECT_EQ(s.size(), 3);

  // Assigning a sequence that is a member of this one: it goes with the old
  // members, so all of it is read first (in a child: read after it was
  // freed, the sanitizers end the process).
  fa_test::expectEachHoldsInChild({{"a sequence from its own member", [] {
                                      vlf_Sequence inner = threeStubs(9, 9, 9);
                                      inner.activeStages(7);
                                      vlf_Sequence outer;
                                      outer.add(inner);
                                      outer.add(StubFeature(1, 1));
                                      outer = static_cast<const vlf_Sequence&>(outer.member(0));
                                      return outer.size() == 3 && outer.activeSize() == 2;
                                    }}});
}

// Bytes of the binary forms, little-endian.
struct Bytes {
  std::string b;
  Bytes& u8(int vA) {
    b += static_cast<char>(vA);
    return *this;
  }
  Bytes& i32(int32 vA) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<uint32>(vA) >> (8 * i)) & 0xff);
    return *this;
  }
  Bytes& tag(uint32 idA) {
    static const char mode = formOf(vlf_Specs(), esm_IO_BINARY)[1];
    return u8(0).u8(mode).i32(static_cast<int32>(idA));
  }
  // An empty sequence with activeA as its active size.
  Bytes& emptySequence(int32 activeA) { return tag(0x425004).i32(100).tag(0x16).i32(0).i32(activeA); }
};

TEST_F(SequenceTest, StoredFormsNestSequences) {
  vlf_Sequence inner;
  vlf_Sequence outer;
  outer.add(inner);
  outer.add(inner);
  Bytes expected;
  expected.tag(0x425004).i32(100).tag(0x16).i32(2);
  expected.tag(0x17).u8(1).emptySequence(0).tag(0x17).u8(1).emptySequence(0).i32(2);
  EXPECT_EQ(formOf(outer, esm_IO_BINARY), expected.b);
  EXPECT_EQ(formOf(vlf_Sequence()).substr(0, 24), "vlf_Sequence 1.00\narr = ");
  EXPECT_NE(formOf(vlf_Sequence()).find("\nactive size = 0\n"), std::string::npos);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vlf_Sequence back;
    readFrom(back, formOf(outer, type), type);
    EXPECT_EQ(back.size(), 2);
    EXPECT_EQ(back.activeSize(), 2);
    EXPECT_EQ(formOf(back, type), formOf(outer, type));
  }
}

TEST_F(SequenceTest, ReadingRefusesMembersThatCannotRun) {
  struct Row {
    const char* name;
    Bytes stream;
    const char* error;
  };
  Bytes specs;
  specs.tag(0x42500c).i32(100);
  for (int i = 0; i < 8; ++i) specs.i32(0);
  const Row rows[] = {
      {"empty element", Bytes().tag(0x425004).i32(100).tag(0x16).i32(1).tag(0x17).u8(0).i32(1),
       "esm_InStream& vlf_Sequence::read( esm_InStream& inA ):\nmember 0 is empty"},
      {"not a feature",
       [&] {
         Bytes b;
         b.tag(0x425004).i32(100).tag(0x16).i32(1).tag(0x17).u8(1);
         b.b += specs.b;
         return b.i32(1);
       }(),
       "esm_InStream& vlf_Sequence::read( esm_InStream& inA ):\nmember 0 of class 'vlf_Specs' is not a vlf_Feature"},
      {"active size above the members",
       Bytes().tag(0x425004).i32(100).tag(0x16).i32(1).tag(0x17).u8(1).emptySequence(0).i32(2),
       "esm_InStream& vlf_Sequence::read( esm_InStream& inA ):\nactive size 2 is above the member count 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vlf_Sequence s = threeStubs(9, 9, 9);
    EXPECT_EQ(errorOf([&] { readFrom(s, row.stream.b, esm_IO_BINARY); }), err(row.error));
    EXPECT_EQ(s.size(), 0);
    EXPECT_EQ(s.activeSize(), 0);
  }
  // The text form is refused the same way.
  vlf_Sequence two;
  two.add(vlf_Sequence());
  two.add(vlf_Sequence());
  std::string text = formOf(two);
  const size_t at = text.rfind("active size = 2");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 15, "active size = 3");
  vlf_Sequence back = threeStubs(9, 9, 9);
  EXPECT_EQ(errorOf([&] { readFrom(back, text, esm_IO_ASCII); }),
            err("esm_InStream& vlf_Sequence::read( esm_InStream& inA ):\nactive size 3 is above the member count 2"));
  EXPECT_EQ(back.size(), 0);
}

TEST_F(SequenceTest, StoredActiveSizesOutsideTheMembers) {
  struct Row {
    int32 active;
    int32 activeStages;
  };
  // Members of 2 and 3 active stages, so that -1 (every member, for the
  // active-stage count alone) and the other negative sizes (no member) give
  // different counts; neither runs a member.
  vlf_Sequence built;
  built.add(vlf_test::quadFeature(24, 24, {1, 1}, {-100.0f, -100.0f}, 3));
  built.add(vlf_test::quadFeature(24, 24, {1, 1, 1}, {-100.0f, -100.0f, -100.0f}, 4));
  ASSERT_EQ(built.activeStages(), 5);
  const std::string stored = formOf(built, esm_IO_BINARY);
  for (const Row& row : {Row{-1, 5}, Row{-3, 0}}) {
    SCOPED_TRACE(row.active);
    // The active size is the last field of the binary form.
    std::string b = stored.substr(0, stored.size() - 4) + Bytes().i32(row.active).b;
    vlf_Sequence s;
    readFrom(s, b, esm_IO_BINARY);
    EXPECT_EQ(s.activeSize(), row.active);
    EXPECT_EQ(s.activeStages(), row.activeStages);
    EXPECT_EQ(s.activity(anyPatch()), 0.0f);
    EXPECT_EQ(s.evaluate(anyPatch()), -1);
    EXPECT_EQ(formOf(s, esm_IO_BINARY), b);
  }
}

TEST_F(SequenceTest, NestingDepthIsBounded) {
  std::string deep;
  const int depth = 300;
  Bytes head;
  head.tag(0x425004).i32(100).tag(0x16).i32(1).tag(0x17).u8(1);
  for (int i = 0; i < depth; ++i) deep += head.b;
  deep += Bytes().emptySequence(0).b;
  for (int i = 0; i < depth; ++i) deep += Bytes().i32(1).b;
  vlf_Sequence s;
  EXPECT_NE(errorOf([&] { readFrom(s, deep, esm_IO_BINARY); }), "(no error)");
}

}  // namespace
