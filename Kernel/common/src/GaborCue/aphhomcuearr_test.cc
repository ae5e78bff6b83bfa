#include "Kernel/common/src/GaborCue/aphhomcuearr.h"

#include "Kernel/common/src/GaborCue/abshomcuearr.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "Kernel/common/src/GaborCue/dispcuearrthrrelator.h"
#include "Kernel/common/src/GaborCue/estimatedisp.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;
using egc_test::formOf;
using egc_test::readFrom;

class APhHomCueArrTest : public egc_test::GaborCueTest {};

// count jets of the 5 x 8 family, jet i rotated by i and scaled.
egc_APhHomCueArr filledArr(int32 countA) {
  egc_APhHomCueArr arr;
  arr.size(countA, family5x8());
  for (int32 i = 0; i < countA; ++i) {
    ebs_AbsPhase* jet = arr.jet(i);
    for (int32 k = 0; k < 40; ++k) {
      jet[k] = ebs_AbsPhase(0.05f + 0.01f * static_cast<float>((k + 3 * i) % 7), ebs_Phase(static_cast<uint16>(k * 4111u + i * 977u)));
    }
  }
  return arr;
}

TEST_F(APhHomCueArrTest, ViewsAttachAndCopies) {
  egc_APhHomCueArr arr = filledArr(3);
  EXPECT_EQ(3, arr.size());
  EXPECT_EQ(40, arr.kernelCount());
  const egc_APhCue& first = static_cast<const egc_APhCue&>(arr.cue(2));
  EXPECT_EQ(arr.jet(2), first.entriesE);
  arr.cue(0);
  EXPECT_EQ(arr.jet(0), first.entriesE);  // one view, re-aimed
  EXPECT_EQ(40, first.size());
  EXPECT_NE("(no error)", errorOf([&] { arr.cue(3); }));
  EXPECT_NE("(no error)", errorOf([&] { arr.cue(-1); }));
  egc_APhCue shortJet = egc_test::jet(family5x8(), {1.0f}, {0});
  EXPECT_NE("(no error)", errorOf([&] { arr.cue(1, shortJet); }));

  // A view of another array's jets; its copy owns its entries.
  egc_APhHomCueArr owner = filledArr(4);
  egc_APhHomCueArr view;
  view.size(0, family5x8());
  view.attach(2, owner.jet(1));
  EXPECT_EQ(owner.jet(1), view.jet(0));
  egc_APhHomCueArr copy(view);
  EXPECT_NE(owner.jet(1), copy.jet(0));
  EXPECT_EQ(owner.jet(2)[5].phase.code, copy.jet(1)[5].phase.code);
  // Jet counts whose entries pass int32, or negative ones, are refused (in a
  // child: the store's size overflowed).
  for (int32 count : {INT32_MAX / 20, -1}) {
    EXPECT_EXIT(exit(errorOf([&] { view.attach(count, owner.jet(0)); }).find("ert_RangeError") == 0 &&
                             view.size() == 2
                         ? 0
                         : 1),
                ::testing::ExitedWithCode(0), "");
  }
  owner.free();
  EXPECT_EQ(0, owner.size());

  EXPECT_EQ(0, arr.exportArrSize());
  EXPECT_NE("(no error)", errorOf([&] {
              uint32 words[4];
              arr.exportArr(words, 4);
            }));
  EXPECT_EQ(err("ebs_Object& egc_APhHomCueArr::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_FloatCue&' into 'egc_APhHomCueArr&'"),
            errorOf([&] { arr = static_cast<const ebs_Object&>(evc_FloatCue()); }));
}

// A copy whose source is a view further into the target's own store: the
// ranges overlap (memcpy corrupted them; ASan reports it, so each row runs in
// a child). The target must end up with the source's entries as they were.
TEST_F(APhHomCueArrTest, CopiesFromViewsInsideTheirOwnStore) {
  egc_GaborParam four;
  four.init(1, 4, 1.0, 0.5, 6, 2);
  egc_GaborParam eight;
  eight.init(2, 4, 1.0, 0.5, 6, 2);
  auto entry = [](int32 iA) { return ebs_AbsPhase(static_cast<float>(iA), ebs_Phase(static_cast<uint16>(iA))); };
  auto holds = [&](const ebs_AbsPhase* entriesA, int32 countA, int32 firstA) {
    for (int32 i = 0; i < countA; ++i) {
      if (entriesA[i].abs != entry(firstA + i).abs || entriesA[i].phase.code != entry(firstA + i).phase.code) {
        return false;
      }
    }
    return true;
  };
  auto fourJets = [&](egc_APhHomCueArr& arrA) {
    arrA.size(3, four);
    for (int32 i = 0; i < 12; ++i) arrA.storeE[i] = entry(i);
  };
  const struct {
    const char* name;
    std::function<bool()> run;
  } rows[] = {
      {"array from a view of its jets 1 and 2 as one jet of eight",
       [&] {
         egc_APhHomCueArr arr;
         fourJets(arr);
         egc_APhHomCueArr view;
         view.size(0, eight);
         view.attach(1, arr.jet(1));
         arr = view;
         return arr.size() == 1 && holds(arr.jet(0), 8, 4);
       }},
      {"jet of an array from a view one entry into it",
       [&] {
         egc_APhHomCueArr arr;
         fourJets(arr);
         egc_APhCue view;
         view.view(arr.jet(0) + 1, 4);
         arr.cue(0, view);
         return holds(arr.jet(0), 4, 1);
       }},
      {"jet of an amplitude array from a view one entry into it",
       [&] {
         egc_AbsHomCueArr arr;
         arr.size(3, four);
         for (int32 i = 0; i < 12; ++i) arr.dataE[i] = static_cast<float>(i);
         egc_AbsCue view;
         view.view(arr.dataE.data + 1, 4);
         arr.cue(0, view);
         return arr.dataE[0] == 1.0f && arr.dataE[3] == 4.0f && arr.dataE[4] == 4.0f;
       }},
      {"jet from a view one entry into its store",
       [&] {
         egc_APhCue jet;
         jet.size(8);
         for (int32 i = 0; i < 8; ++i) jet[i] = entry(i);
         egc_APhCue view;
         view.view(&jet[1], 4);
         jet = view;
         return jet.size() == 4 && holds(&jet[0], 4, 1);
       }},
      {"amplitude jet from a view one entry into its store",
       [&] {
         egc_AbsCue jet;
         jet.size(8);
         for (int32 i = 0; i < 8; ++i) jet[i] = static_cast<float>(i);
         egc_AbsCue view;
         view.view(&jet[1], 4);
         jet = view;
         return jet.size() == 4 && jet[0] == 1.0f && jet[3] == 4.0f;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exit(row.run() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(APhHomCueArrTest, AmplitudeArrays) {
  egc_APhHomCueArr phased = filledArr(3);
  egc_AbsHomCueArr arr;
  arr = static_cast<const ebs_Object&>(phased);
  ASSERT_EQ(3, arr.size());
  for (int32 e = 0; e < 120; ++e) EXPECT_EQ(phased.storeE[e].abs, arr.dataE[e]);
  const egc_AbsCue& first = static_cast<const egc_AbsCue&>(arr.cue(2));
  arr.cue(0);
  EXPECT_EQ(arr.dataE.data, first.entriesE);  // one view, re-aimed
  egc_AbsCue jet;
  jet = static_cast<const ebs_Object&>(phased.cue(1));
  for (int32 k = 0; k < 40; ++k) jet[k] *= 2.0f;
  arr.cue(2, jet);
  EXPECT_EQ(jet[5], static_cast<const egc_AbsCue&>(arr.cue(2))[5]);
  EXPECT_NE("(no error)", errorOf([&] { arr.cue(3); }));
  egc_AbsHomCueArr back;
  readFrom(back, formOf(arr));
  EXPECT_EQ(formOf(arr), formOf(back));
  std::string bad = formOf(arr);
  bad.replace(bad.find("number of cues = 3"), 18, "number of cues = 4");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, bad); }));
  egc_AbsHomCueArr empty;
  readFrom(back, formOf(empty));
  EXPECT_EQ(0, back.size());
  // init keeps the amplitudes of the jets it drops: a form of them under
  // 0 jets could not be read back, so nothing of it is written.
  egc_AbsHomCueArr cleared = arr;
  cleared.init();
  EXPECT_EQ(err("esm_OutStream& egc_AbsHomCueArr::write( esm_OutStream& outA ) const:\n120 amplitudes held for 0 "
                "jets of 40 kernels"),
            errorOf([&] { formOf(cleared); }));
  cleared.size(0, family5x8());
  readFrom(back, formOf(cleared));
  EXPECT_EQ(0, back.size());
  EXPECT_EQ(err("ebs_Object& egc_AbsHomCueArr::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_FloatCue&' into 'egc_AbsHomCueArr&'"),
            errorOf([&] { arr = static_cast<const ebs_Object&>(evc_FloatCue()); }));
}

// A jet an array handed out (its view) is compared as a copy: fetching the
// array's jets moved it, so each jet was compared with itself.
TEST_F(APhHomCueArrTest, ItsOwnJetsAreComparedAsCopies) {
  egc_APhHomCueArr phased = filledArr(3);
  egc_AbsHomCueArr amplitudes;
  amplitudes = static_cast<const ebs_Object&>(phased);
  const struct {
    const char* name;
    const evc_CueCollection& arr;
    std::function<float(const evc_Cue&)> measure;
  } kCases[] = {
      {"jets, sim", phased, [&](const evc_Cue& c) { return phased.sim(c); }},
      {"jets, disp", phased, [&](const evc_Cue& c) { ets_Float2DVec d; return phased.disp(c, d) + d.x + d.y; }},
      {"amplitudes, sim", amplitudes, [&](const evc_Cue& c) { return amplitudes.sim(c); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ebs_ObjectPtr copy = c.arr.cue(1).clone();
    const float expected = c.measure(static_cast<const evc_Cue&>(*copy));
    EXPECT_EQ(expected, c.measure(c.arr.cue(1)));
  }
}

TEST_F(APhHomCueArrTest, StoredForms) {
  egc_APhHomCueArr arr = filledArr(2);
  std::string text = formOf(arr);
  EXPECT_EQ(0u, text.find("egc_APhHomCueArr egc_APhHomCueArr version = 1.00\ngabor param = egc_GaborParam")) << text;
  EXPECT_NE(std::string::npos, text.find("\nnumber of cues = 2\ncue data:\nebs_AbsPhaseArr size = 80 ( "));
  egc_APhHomCueArr back;
  readFrom(back, text);
  ASSERT_EQ(2, back.size());
  for (int32 k = 0; k < 80; ++k) EXPECT_EQ(arr.storeE[k].phase.code, back.storeE[k].phase.code) << k;
  egc_APhHomCueArr empty;
  readFrom(back, formOf(empty));
  EXPECT_EQ(0, back.size());
  // The stored entry count must be count * kernels.
  std::string bad = text;
  bad.replace(bad.find("number of cues = 2"), 18, "number of cues = 3");
  EXPECT_EQ(err("esm_InStream& egc_APhHomCueArr::read( esm_InStream& inA ):\n80 entries stored for 3 jets of 40 "
                "kernels"),
            errorOf([&] { readFrom(back, bad); }));
  EXPECT_EQ(0, back.size());
  // Parameters of fewer kernels than the jets hold: the form could not be
  // read back, so nothing of it is written.
  egc_APhHomCueArr reparametrised = filledArr(2);
  egc_GaborParam twelve;
  twelve.init(3, 4, 1.5, 0.5, 6.2831853, 1.0);
  reparametrised.gaborParam(twelve);
  EXPECT_EQ(err("esm_OutStream& egc_APhHomCueArr::write( esm_OutStream& outA ) const:\n80 entries held for 2 jets of "
                "12 kernels"),
            errorOf([&] { formOf(reparametrised); }));
  reparametrised.gaborParam(family5x8());
  readFrom(back, formOf(reparametrised));
  EXPECT_EQ(formOf(reparametrised), formOf(back));
}

// An array of 2^31 - 1 jets without kernels, which a stored form of a few
// dozen bytes holds, reads back in both forms and is compared with itself,
// an empty array, an array of jets with kernels and a single jet without a
// step through every jet; a cue its jets cannot be compared with is refused
// as at the first jet.
TEST_F(APhHomCueArrTest, ArraysOfManyEmptyJetsCompareWithoutAStepAJet) {
  auto check = [](auto arrA, const evc_Cue& jetA, const evc_Cue& withKernelsA, const evc_Cue& strangerA) {
    arrA.size(INT32_MAX, egc_GaborParam());
    for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
      SCOPED_TRACE(std::string(arrA.classId().name) + (type == esm_IO_ASCII ? " text" : " binary"));
      decltype(arrA) back;
      readFrom(back, formOf(arrA, type), type);
      ASSERT_EQ(INT32_MAX, back.size());
      EXPECT_EQ(0.0f, back.sim(back));
      EXPECT_EQ(0.0f, back.sim(arrA));
      EXPECT_EQ(0.0f, back.sim(decltype(arrA)()));
      EXPECT_EQ(0.0f, back.sim(jetA));
      EXPECT_EQ(0.0f, back.sim(withKernelsA));
      EXPECT_NE("(no error)", errorOf([&] { back.sim(strangerA); }));
    }
  };
  const egc_APhHomCueArr phased = filledArr(2);
  egc_AbsHomCueArr amplitudes;
  amplitudes = static_cast<const ebs_Object&>(phased);
  check(egc_AbsHomCueArr(), egc_AbsCue(), amplitudes, phased.cue(0));
  check(egc_APhHomCueArr(), egc_APhCue(), phased, evc_FloatCue());
  // The displacement of jets without kernels is 0 as well.
  egc_APhHomCueArr empties;
  empties.size(INT32_MAX, egc_GaborParam());
  for (const evc_Cue* other : {static_cast<const evc_Cue*>(&empties), static_cast<const evc_Cue*>(&phased)}) {
    ets_Float2DVec v(1.0f, 1.0f);
    EXPECT_EQ(0.0f, empties.disp(*other, v));
    EXPECT_EQ(0.0f, v.x);
    EXPECT_EQ(0.0f, v.y);
  }
  ets_Float2DVec v;
  EXPECT_NE("(no error)", errorOf([&] { empties.disp(evc_FloatCue(), v); }));
}

TEST_F(APhHomCueArrTest, DisplacementRelators) {
  egc_APhHomCueArr a = filledArr(3);
  egc_APhHomCueArr b = a;
  egc_DispCueArrThrRelator plain;
  egc_DispCueArrThrWgtRelator weighted;
  float self = plain.sim(a, b);
  ets_Float2DVec d;
  float s0 = egc_estimateDisp(a.jet(0), a.jet(0), a.gaborParam().kArrE.data, a.gaborParam().kNormArrE.data, 40, d);
  float s1 = egc_estimateDisp(a.jet(1), a.jet(1), a.gaborParam().kArrE.data, a.gaborParam().kNormArrE.data, 40, d);
  float s2 = egc_estimateDisp(a.jet(2), a.jet(2), a.gaborParam().kArrE.data, a.gaborParam().kNormArrE.data, 40, d);
  EXPECT_FLOAT_EQ((s0 + s1 + s2) / 3.0f, self);
  EXPECT_FLOAT_EQ(self, weighted.sim(a, b));
  // A short weight array weights the first jets only; a zero weight keeps
  // the jet's share of the divisor.
  weighted.nodeWeightArrE.size(1);
  weighted.nodeWeightArrE[0] = 0.0f;
  EXPECT_FLOAT_EQ((s1 + s2) / 3.0f, weighted.sim(a, b));
  plain.thresholdE = (s0 + s1 + s2);  // above every jet
  EXPECT_EQ(0.0f, plain.sim(a, b));
  EXPECT_TRUE(plain == egc_DispCueArrThrRelator());
  // Stored weights near the float range: the mean of eight weighted jets is
  // finite though their float sum is not.
  egc_APhHomCueArr eight = filledArr(8);
  weighted.nodeWeightArrE.size(8);
  for (int32 i = 0; i < 8; ++i) weighted.nodeWeightArrE[i] = 3e38f;
  float mean = egc_DispCueArrThrRelator().sim(eight, eight) * 3e38f;
  EXPECT_NEAR(mean, weighted.sim(eight, eight), mean * 1e-5f);
  // A jet of similarity 2.5 (stored amplitudes 0.25) times a weight near
  // FLT_MAX: its float product overflows, the mean of four such jets does not.
  egc_APhHomCueArr loud;
  loud.size(4, family5x8());
  for (int32 e = 0; e < 160; ++e) loud.storeE[e] = ebs_AbsPhase(0.25f, ebs_Phase(static_cast<uint16>(e * 77u)));
  weighted.nodeWeightArrE.size(1);
  weighted.nodeWeightArrE[0] = FLT_MAX;
  EXPECT_FLOAT_EQ(static_cast<float>(2.5 * FLT_MAX / 4), weighted.sim(loud, loud));
  weighted.init();
  EXPECT_EQ(0, weighted.nodeWeightArrE.size());
  // A stored form cut inside its weights is refused and leaves the relator's
  // threshold and weights as they were.
  egc_DispCueArrThrWgtRelator stored;
  stored.thresholdE = 0.5f;
  stored.nodeWeightArrE.size(2);
  stored.nodeWeightArrE[0] = 3.0f;
  stored.nodeWeightArrE[1] = 4.0f;
  const std::string form = formOf(stored);
  weighted.thresholdE = 0.25f;
  weighted.nodeWeightArrE.size(1);
  weighted.nodeWeightArrE[0] = 2.0f;
  EXPECT_NE("(no error)", errorOf([&] { readFrom(weighted, form.substr(0, form.rfind('4'))); }));
  EXPECT_EQ(0.25f, weighted.thresholdE);
  ASSERT_EQ(1, weighted.nodeWeightArrE.size());
  EXPECT_EQ(2.0f, weighted.nodeWeightArrE[0]);
  weighted.init();

  egc_APhHomCueArr none;
  none.size(0, family5x8());
  EXPECT_EQ(0.0f, plain.sim(none, none));
  // 2^31 - 1 jets without kernels (a stored form of a few dozen bytes) score
  // 0 without a step each.
  egc_APhHomCueArr empties;
  empties.size(INT32_MAX, egc_GaborParam());
  EXPECT_EQ(0.0f, plain.sim(empties, empties));
  EXPECT_EQ(0.0f, weighted.sim(empties, empties));
  egc_APhHomCueArr shorter = filledArr(2);
  EXPECT_NE("(no error)", errorOf([&] { plain.sim(a, shorter); }));
  egc_APhHomCueArr other;
  egc_GaborParam p;
  p.init(2, 2, 1, 0.5, 6, 2);
  other.size(3, p);
  EXPECT_EQ(err("float egc_DispCueArrThrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:cue1A and "
                "cue2A have different gabor parameters"),
            errorOf([&] { plain.sim(a, other); }));
  EXPECT_EQ(err("float egc_DispCueArrThrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\ncue1A "
                "'evc_FloatCue' is incompatible with relator.\nPossibly caused by invalid combination of modules."),
            errorOf([&] { plain.sim(evc_FloatCue(), a); }));
  EXPECT_EQ(err("float egc_DispCueArrThrRelator::sim( const evc_Cue& cue2A, const evc_Cue& cue2A ) const:\ncue2A "
                "'evc_FloatCue' is incompatible with relator.\nPossibly caused by invalid combination of modules."),
            errorOf([&] { plain.sim(a, evc_FloatCue()); }));
  EXPECT_NE("(no error)", errorOf([&] { weighted.sim(evc_FloatCue(), a); }));
  EXPECT_TRUE(plain.isCompatibleCue1(egc_classIdOf(egc_CID_APhBunchCue)));
  EXPECT_FALSE(weighted.isCompatibleCue2(egc_classIdOf(egc_CID_APhCue)));
}

}  // namespace
