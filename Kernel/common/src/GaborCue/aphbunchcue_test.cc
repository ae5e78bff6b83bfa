/*
 * Checks the bunch, and the bunch array and graph built on it, with jets whose scores can be
 * worked out by hand. ranked() supplies most of the data: its amplitude order and its phase match
 * disagree, which tells the ranking stage of a search from the displacement stage. errorOf turns a
 * thrown error into text and gives "(no error)" when nothing is thrown, while formOf and readFrom
 * carry objects through their stored form, so that equality and unchanged targets are checked by
 * comparing forms.
 */
#include "Kernel/common/src/GaborCue/aphbunchcue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Kernel/common/src/GaborCue/aphbunchcuearr.h"
#include "Kernel/common/src/GaborCue/aphbunchgraph.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;
using egc_test::formOf;
using egc_test::readFrom;

class APhBunchTest : public egc_test::GaborCueTest {};

// Forty entries, whose amplitudes run from 0.10 to 0.14 and repeat every five kernels. The phase
// codes step by 5003 and wrap at 65536, so entry 14 holds 70042 - 65536 = 4506.
egc_APhCue probe() {
  egc_APhCue j;
  j.gaborParamE = family5x8();
  j.size(40);
  for (int32 k = 0; k < 40; ++k) j[k] = ebs_AbsPhase(0.1f + 0.01f * static_cast<float>(k % 5), ebs_Phase(static_cast<uint16>(k * 5003u)));
  return j;
}

// Members 0 .. 4 are the probe scaled by 5, 4, 3, 2, 1; all but member 3
// have their phases scrambled, so amplitudes rank member 3 fourth while it
// alone matches the probe's phases.
egc_APhBunchCue ranked() {
  egc_APhCue j = probe();
  egc_APhBunchCue bunch;
  bunch.size(5, j.gaborParamE);
  for (int32 m = 0; m < 5; ++m) {
    egc_APhCue member = j;
    for (int32 k = 0; k < 40; ++k) {
      member[k].abs *= static_cast<float>(5 - m);
      // The shift depends on the kernel and the member, and the cast wraps the sum to 16 bits.
      // Entry 2 of member 1 moves by 16384 + 2 * 7919 * 2 = 48060.
      if (m != 3) member[k].phase.code = static_cast<uint16>(member[k].phase.code + 16384 + k * 7919u * (m + 1));
    }
    bunch.cue(m, member);
  }
  return bunch;
}

TEST_F(APhBunchTest, BestMember) {
  egc_APhBunchCue bunch = ranked();
  egc_APhCue j = probe();
  float energy = j.absEnergy();
  // Member 0 is five times the probe, so its dot product with the probe is five times the probe's
  // energy, the highest of the five.
  EXPECT_FLOAT_EQ(5 * energy, bunch.sim(j));
  egc_AbsCue amplitudes;
  amplitudes = static_cast<const ebs_Object&>(j);
  EXPECT_FLOAT_EQ(5 * energy, bunch.sim(amplitudes));
  // Over a kernel range the similarity is normalised, and as each member is a multiple of the
  // probe in its amplitudes, the scale drops out and 1 remains.
  EXPECT_NEAR(1.0f, bunch.sim(j, 8, 16), 1e-6);
  // Starts away from zero, so the zero displacement expected below must have been written by disp.
  ets_Float2DVec d(7, 7);
  // Here phases count: member 3, twice the probe with its phases intact, beats members 0 to 2 in
  // spite of their larger amplitudes.
  EXPECT_NEAR(2 * energy, bunch.disp(j, d), 1e-5);
  EXPECT_NEAR(0.0f, d.x, 1e-6);
  EXPECT_EQ(err("float egc_APhBunchCue::sim( const evc_Cue& cueA ) const: cannot compute similarity to cueA "
                "'evc_FloatCue'"),
            errorOf([&] { egc_APhBunchCue().sim(evc_FloatCue()); }));
  // An amplitude cue is good enough for sim but carries no phases to estimate a displacement from,
  // so disp refuses it.
  EXPECT_EQ(err("float egc_APhBunchCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cannot compute "
                "disparity to cueA 'egc_AbsCue'"),
            errorOf([&] { bunch.disp(amplitudes, d); }));

  egc_APhBunchCue empty;
  empty.size(0, family5x8());
  EXPECT_EQ(0.0f, empty.sim(j));
  EXPECT_EQ(0.0f, empty.disp(j, d));
  EXPECT_EQ(0.0f, d.y);
}

// n * fraction rounds half to even: 2.5 estimates two members (not the
// phase-matching fourth), 3.5 four.
TEST_F(APhBunchTest, TwoStageSearch) {
  egc_APhBunchCue bunch = ranked();
  egc_APhCue j = probe();
  float matched = 2 * j.absEnergy();
  ebs_FloatArr sims;
  ebs_IntArr order;
  ets_Float2DVec d;
  EXPECT_LT(bunch.simArr(j, 0.5f, d, sims, order), matched * 0.9f);
  ASSERT_EQ(5, sims.size());
  // The scales 5, 4, 3, 2, 1 already descend, so the ranking has to come out as the identity.
  for (int32 i = 0; i < 5; ++i) EXPECT_EQ(i, order[i]);
  for (int32 i = 1; i < 5; ++i) EXPECT_GE(sims[i - 1], sims[i]);
  EXPECT_NEAR(matched, bunch.simArr(j, 0.7f, d, sims, order), 1e-5);
  // Over a kernel range the ranking and the estimate are normalised.
  EXPECT_NEAR(1.0f, bunch.dispSimArr(j, 8, 24, 2.0f, d, sims, order), 1e-4);
  // 5 * 0.2 leaves one member to estimate, and the low score shows it was a scrambled one. The
  // fraction 2.0 above was cut to all five members and so reached member 3.
  EXPECT_LT(bunch.dispSimArr(j, 8, 24, 0.2f, d, sims, order), 0.9f);
  EXPECT_NE("(no error)", errorOf([&] { bunch.simArr(j, NAN, d, sims, order); }));
  egc_APhBunchCue empty;
  empty.size(0, family5x8());
  EXPECT_EQ(0.0f, empty.simArr(j, 1.0f, d, sims, order));
  // sims still held five scores from the searches before, so the empty bunch must have resized it.
  EXPECT_EQ(0, sims.size());
}

// A fraction that is not a number is refused only where members are to be
// counted with it; an empty bunch answers 0 whatever the fraction.
TEST_F(APhBunchTest, TwoStageSearchWithAFractionThatIsNotANumber) {
  const char* kSimArr = "float egc_APhBunchCue::simArr( const egc_APhCue& cueA, float fractionA, ets_Float2DVec& "
                        "vecA, ebs_FloatArr& simArrA, ebs_IntArr& indexArrA ) const: fractionA is not a number";
  const char* kDispSimArr = "float egc_APhBunchCue::dispSimArr( const egc_APhCue& cueA, int32 beginA, int32 countA, "
                            "float fractionA, ets_Float2DVec& vecA, ebs_FloatArr& simArrA, ebs_IntArr& indexArrA ) "
                            "const: fractionA is not a number";
  struct Row {
    const char* name;
    int32 members;
    bool range;
    const char* error;  // null: answers 0 with empty arrays
  } rows[] = {
      {"empty bunch, all kernels", 0, false, nullptr},
      {"empty bunch, kernel range", 0, true, nullptr},
      {"one member, all kernels", 1, false, kSimArr},
      {"five members, kernel range", 5, true, kDispSimArr},
  };
  egc_APhCue j = probe();
  egc_APhBunchCue full = ranked();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    egc_APhBunchCue bunch;
    bunch.size(row.members, family5x8());
    for (int32 m = 0; m < row.members; ++m) bunch.cue(m, static_cast<const egc_APhCue&>(full.cue(m)));
    ebs_FloatArr sims;
    // Given three entries beforehand, so that a size of 0 afterwards shows the search emptied the
    // array.
    sims.size(3);
    ebs_IntArr order;
    ets_Float2DVec d(7, 7);
    // A value the search never returns, since its results start at 0; a 0 below therefore comes
    // from the call.
    float result = -1.0f;
    std::string error = errorOf([&] {
      result = row.range ? bunch.dispSimArr(j, 8, 24, NAN, d, sims, order) : bunch.simArr(j, NAN, d, sims, order);
    });
    if (row.error) {
      EXPECT_EQ(err(row.error), error);
      continue;
    }
    EXPECT_EQ("(no error)", error);
    EXPECT_EQ(0.0f, result);
    EXPECT_EQ(0.0f, d.x);
    EXPECT_EQ(0, sims.size());
    EXPECT_EQ(0, order.size());
  }
}

TEST_F(APhBunchTest, Reduce) {
  egc_APhBunchCue bunch = ranked();
  egc_APhBunchCue kept = bunch;
  kept.reduce(2.0f, false, false);  // no pair above 2: only normalised
  EXPECT_EQ(5, kept.size());
  // Member 4 was the bare probe, so an energy of 1 shows that reduce normalises even when it
  // removes nothing.
  EXPECT_NEAR(1.0f, static_cast<const egc_APhCue&>(kept.cue(4)).absEnergy(), 1e-5);
  kept = bunch;
  // No pair of normalised jets scores as low as -2, so each round removes a member until one is
  // left and no pair remains.
  kept.reduce(-2.0f, false, false);
  EXPECT_EQ(1, kept.size());
  // Two copies of one jet combine into that jet.
  egc_APhCue j = probe();
  egc_APhBunchCue twins;
  twins.size(2, j.gaborParamE);
  twins.cue(0, j);
  twins.cue(1, j);
  // Both copies score about 1 in the displacement measure, well above 0.5, and are merged.
  twins.reduce(0.5f, true, true);
  ASSERT_EQ(1, twins.size());
  // reduce normalises the members before it merges them, so the probe has to be normalised before
  // the amplitudes are compared.
  j.normalize();
  EXPECT_NEAR(j[7].abs, static_cast<const egc_APhCue&>(twins.cue(0))[7].abs, 1e-4);
}

TEST_F(APhBunchTest, BunchArrayAndGraph) {
  egc_APhBunchCueArr arr;
  arr.size(3, family5x8());
  arr.cue(0, ranked());
  arr.cue(2, ranked());
  const egc_APhBunchCue& first = static_cast<const egc_APhBunchCue&>(arr.cue(1));
  EXPECT_EQ(0, first.size());  // never stored: no members
  arr.cue(2);
  EXPECT_EQ(5, first.size());  // one view, re-aimed
  // Equal data pointers show that the view lies on the array's own storage for bunch 2 and holds
  // no copy.
  EXPECT_EQ(arr.bunchArrE[2].data, first.storeE.data);
  EXPECT_NE("(no error)", errorOf([&] { arr.cue(3); }));
  egc_APhBunchCue alien;
  egc_GaborParam small;
  small.init(1, 2, 1, 1, 6, 2);
  // The array was sized for the 5 x 8 family, so a bunch with other kernel parameters must be
  // refused.
  alien.size(1, small);
  EXPECT_NE("(no error)", errorOf([&] { arr.cue(1, alien); }));

  egc_APhBunchCueArr back;
  readFrom(back, formOf(arr));
  EXPECT_EQ(formOf(arr), formOf(back));
  std::string bad = formOf(arr);
  // The replaced text is the list of bunch sizes, 11 characters long. Claiming one member for the
  // middle bunch contradicts the empty data stored for it.
  bad.replace(bad.find("( 5, 0, 5 )"), 11, "( 5, 1, 5 )");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bad); }));
  // The failed read must leave back as the successful one before it had filled it.
  EXPECT_EQ(formOf(arr), formOf(back));

  egc_APhBunchGraph graph;
  // A graph that has not been given a cue collection has no parameters to report.
  EXPECT_NE("(no error)", errorOf([&] { graph.gaborParam(); }));
  graph.cueCollectionRefE = arr.clone();
  EXPECT_TRUE(graph.gaborParam() == family5x8());
  egc_APhHomCueArr plain;
  graph.cueCollectionRefE = plain.clone();
  // The message names gaborParam although trafo was called, because trafo asks for the parameters
  // and lets that error through.
  EXPECT_EQ(err("const egc_GaborParam& egc_APhBunchGraph::gaborParam() const: cannot extract gabor parameter form "
                "cue data collection 'egc_APhHomCueArr'"),
            errorOf([&] { graph.trafo(1); }));
  // A plain cue graph is the base class here; it cannot be turned into a bunch graph by
  // assignment.
  EXPECT_EQ(err("ebs_Object& egc_APhBunchGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_CueGraph&' into 'egc_APhBunchGraph&'"),
            errorOf([&] { graph = static_cast<const ebs_Object&>(evc_CueGraph()); }));
}

// Each class part names itself in its version record: the base part of a
// bunch is the jet array's, the base part of a bunch graph the cue graph's.
template <class Stored>
void expectClassParts(const Stored& objectA, const std::string& headA, const std::string& ownA) {
  std::string text = formOf(objectA);
  // The base part has to open the form, and the record of the class itself has to stand on a line
  // of its own further on.
  EXPECT_EQ(0u, text.find(headA)) << text;
  EXPECT_NE(std::string::npos, text.find("\n" + ownA + "\n")) << text;
  Stored back;
  readFrom(back, text);
  EXPECT_EQ(text, formOf(back));
}

TEST_F(APhBunchTest, StoredFormsNameEachClassPart) {
  expectClassParts(ranked(), "egc_APhBunchCue egc_APhHomCueArr version = 1.00\ngabor param = ",
                   "egc_APhBunchCue version = 1.00");
  expectClassParts(egc_APhBunchGraph(), "egc_APhBunchGraph evc_CueGraph version = 1.02\nspatial tag = ",
                   "egc_APhBunchGraph version = 1.00");
}


// Members of no kernels take nothing in a stored form, so a few dozen bytes
// could announce 2^31 - 1 of them for every search to rank; both stored
// forms of a bunch, and of a bunch array's slot, refuse such members.
TEST_F(APhBunchTest, StoredMembersWithoutKernelsAreRefused) {
  egc_APhBunchCue bunch;
  // Without kernels a member takes no storage, which is why a bunch of 2147483647 members can be
  // built here at all.
  bunch.size(INT32_MAX, egc_GaborParam());
  egc_APhBunchCueArr arr;
  arr.size(2, egc_GaborParam());
  // Set directly in the size table, so the slot claims members although no bunch was stored in it.
  arr.bunchSizeArrE[1] = INT32_MAX;
  const struct {
    const char* name;
    std::function<std::string(esm_IOType)> form;
    std::function<void(const std::string&, esm_IOType)> read;
    const char* error;
  } kCases[] = {
      {"bunch", [&](esm_IOType tA) { return formOf(bunch, tA); },
       [](const std::string& fA, esm_IOType tA) {
         egc_APhBunchCue back;
         readFrom(back, fA, tA);
       },
       "esm_InStream& egc_APhBunchCue::read( esm_InStream& inA ):\n2147483647 members of no kernels"},
      {"bunch array", [&](esm_IOType tA) { return formOf(arr, tA); },
       [](const std::string& fA, esm_IOType tA) {
         egc_APhBunchCueArr back;
         readFrom(back, fA, tA);
       },
       "esm_InStream& egc_APhBunchCueArr::read( esm_InStream& inA ):\nbunch 1 holds 0 entries for 2147483647 members "
       "of 0 kernels"},
  };
  for (const auto& c : kCases) {
    for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
      SCOPED_TRACE(std::string(c.name) + (type == esm_IO_ASCII ? " text" : " binary"));
      // The form is written and read back inside the same call, and the exact message shows that
      // the refusal comes from the reader.
      EXPECT_EQ(err(c.error), errorOf([&] { c.read(c.form(type), type); }));
    }
  }
}

// A member the bunch itself hands out (its view jet) is compared as a copy
// of it: every member fetched moved that jet, so each member was compared
// with itself (member 4 scored member 0's 25-fold energy).
TEST_F(APhBunchTest, ItsOwnMembersAreComparedAsCopies) {
  using Measure = std::function<float(const egc_APhBunchCue&, const egc_APhCue&, ets_Float2DVec&)>;
  ebs_FloatArr sims;
  ebs_IntArr order;
  const struct {
    const char* name;
    int32 zeroMember;  // a member of amplitudes 0 (-1: none)
    Measure measure;
  } kCases[] = {
      {"sim", -1, [](const egc_APhBunchCue& b, const egc_APhCue& j, ets_Float2DVec&) { return b.sim(j); }},
      {"sim of a range", 4,
       [](const egc_APhBunchCue& b, const egc_APhCue& j, ets_Float2DVec&) { return b.sim(j, 8, 16); }},
      {"sim as a cue", -1,
       [](const egc_APhBunchCue& b, const egc_APhCue& j, ets_Float2DVec&) { return b.sim(static_cast<const evc_Cue&>(j)); }},
      {"disp", -1, [](const egc_APhBunchCue& b, const egc_APhCue& j, ets_Float2DVec& d) { return b.disp(j, d); }},
      {"disp of a range", 4,
       [](const egc_APhBunchCue& b, const egc_APhCue& j, ets_Float2DVec& d) { return b.disp(j, 8, 16, d); }},
      {"simArr", -1,
       [&](const egc_APhBunchCue& b, const egc_APhCue& j, ets_Float2DVec& d) { return b.simArr(j, 1.0f, d, sims, order); }},
      {"dispSimArr", 4,
       [&](const egc_APhBunchCue& b, const egc_APhCue& j, ets_Float2DVec& d) {
         // The top score of the ranking is returned in place of the displacement estimate, so this
         // row compares the first stage of the search.
         b.dispSimArr(j, 8, 16, 0.2f, d, sims, order);
         return sims[0];
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    egc_APhBunchCue bunch = ranked();
    // Scores over a range are normalised, so in ranked() each member scores 1 against each other
    // one and a member compared with itself would go unnoticed. With member 4 at amplitude 0 and
    // used as the probe, such a mix-up gives a different score.
    if (c.zeroMember >= 0) {
      egc_APhCue zero = probe();
      for (int32 k = 0; k < 40; ++k) zero[k].abs = 0.0f;
      bunch.cue(c.zeroMember, zero);
    }
    egc_APhCue copy = static_cast<const egc_APhCue&>(bunch.cue(4));
    ets_Float2DVec want(7, 7);
    // The expected score comes from a separate copy of member 4. The second call passes the view
    // jet itself, fetched just before, and must agree in score and displacement.
    const float expected = c.measure(bunch, copy, want);
    // Set to the same start values as want, so the two also agree for measures that leave the
    // displacement alone.
    ets_Float2DVec got(7, 7);
    EXPECT_EQ(expected, c.measure(bunch, static_cast<const egc_APhCue&>(bunch.cue(4)), got));
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
  }
}

}  // namespace
