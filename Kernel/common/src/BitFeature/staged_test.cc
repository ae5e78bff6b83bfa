// The staged features: the staged rule with scripted stages (worked values,
// early rejection, NaN), the cascade against the sequence bit for bit, the
// stage-limited activity against the cut feature, and the checks that keep
// every stage a feature with its threshold and weight.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::arrOf;
using vbf_test::err;
using vbf_test::errorOf;
using vbf_test::formOf;

// A stage that answers what the script holds for it and counts its calls.
struct Script {
  std::vector<float> values;
  std::vector<int32> calls;
};

class ScriptedStage : public vbf_Feature {
 public:
  ScriptedStage(std::shared_ptr<Script> scriptA, int32 indexA) : script_(std::move(scriptA)), index_(indexA) {}
  ScriptedStage(const ScriptedStage& otherA) : ert_RefCounted(), vbf_Feature(), script_(otherA.script_), index_(otherA.index_) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new ScriptedStage(*this));
    return copy;
  }
  // Later stages read no more of the patch than the first.
  int32 patchWidth() const override { return index_ == 0 ? 3 : 2; }
  int32 patchHeight() const override { return 7; }
  float activity(const uint32*) const override {
    ++script_->calls[static_cast<size_t>(index_)];
    return script_->values[static_cast<size_t>(index_)];
  }

 private:
  std::shared_ptr<Script> script_;
  int32 index_;
};

class StagedFeatureTest : public vbf_test::BitFeatureTest {
 public:
  template <class Staged>
  static Staged staged(const std::shared_ptr<Script>& scriptA, const std::vector<float>& thrA) {
    Staged f;
    for (size_t i = 0; i < thrA.size(); ++i) f.add(ScriptedStage(scriptA, static_cast<int32>(i)), thrA[i]);
    return f;
  }
};

TEST_F(StagedFeatureTest, WorkedValuesAndEarlyRejection) {
  struct Case {
    std::vector<float> thr, acts, weights;
    float expected;
    int32 evaluated;  // stages called
  };
  const float nan = std::nanf("");
  const Case kCases[] = {
      {{}, {}, {}, 1.0f, 0},
      {{0.5f}, {0.5f}, {}, 0.0f, 1},
      {{0.5f, 1.0f}, {0.25f, 9.0f}, {}, -0.5625f, 1},
      {{0.5f, 1.0f}, {1.0f, 0.5f}, {}, -0.5f, 2},
      {{0.5f, 1.0f}, {1.0f, 2.0f}, {}, 0.375f, 2},
      {{0.5f, 1.0f}, {1.0f, 2.0f}, {2.0f, 3.0f}, 1.0f, 2},
      {{0.5f, 1.0f}, {1.0f, 2.0f}, {1.0f, 1.0f}, 0.375f, 2},
      {{0.5f, 1.0f}, {nan, 2.0f}, {}, nan, 1},
      // Finite thresholds and activities whose margins or sum pass the float
      // range: the score is taken in double, not given as inf or NaN.
      {{-3e38f, -3e38f}, {0.5f, 0.5f}, {}, 1.5e38f, 2},
      {{-3e38f, 0.0f}, {3e38f, 3e38f}, {}, 2.25e38f, 2},
      {{3e38f, 0.0f}, {-3e38f, 1.0f}, {}, -1.5e38f, 1},
      {{-3e38f, -3e38f}, {3e38f, 3e38f}, {}, 3e38f, 2},
      {{-1.0f, -3e38f}, {0.0f, 3e38f}, {1.0f, 3e38f}, std::numeric_limits<float>::max(), 2},
      {{1.0f}, {-3e38f}, {3e38f}, -std::numeric_limits<float>::max(), 1},
      // A single stage past the float range, and a weight of 0 times such a
      // margin (NaN before).
      {{-3e38f}, {3e38f}, {}, 3e38f, 1},
      {{3e38f, 0.0f}, {-3e38f, 9.0f}, {}, -1.5e38f, 1},
      {{-3e38f}, {3e38f}, {0.0f}, 0.0f, 1},
      {{0.0f}, {10.0f}, {3e38f}, FLT_MAX, 1},
  };
  uint32 patch[8] = {};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.thr.size() << " stages, expected " << c.expected);
    auto script = std::make_shared<Script>(Script{c.acts, std::vector<int32>(c.acts.size())});
    vbf_Sequence sequence = staged<vbf_Sequence>(script, c.thr);
    sequence.wgtArrE = arrOf<ebs_FloatArr>(c.weights);
    float value = sequence.activity(patch);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(value));
    } else {
      EXPECT_EQ(c.expected, value);
    }
    int32 called = 0;
    for (int32 n : script->calls) called += n > 0 ? 1 : 0;
    EXPECT_EQ(c.evaluated, called);
    if (!c.weights.empty()) continue;
    vbf_Cascade cascade = staged<vbf_Cascade>(script, c.thr);
    float cascaded = cascade.activity(patch);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(cascaded));
    } else {
      EXPECT_EQ(c.expected, cascaded);
    }
  }
}

TEST_F(StagedFeatureTest, CascadeIsTheUnweightedSequenceAndLimitsCutTheStages) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-1.0f, 2.0f);
  uint32 patch[8] = {};
  for (int32 trial = 0; trial < 300; ++trial) {
    const int32 n = static_cast<int32>(rng() % 7);
    auto script = std::make_shared<Script>();
    std::vector<float> thr;
    for (int32 i = 0; i < n; ++i) {
      script->values.push_back(value(rng));
      thr.push_back(value(rng) * 0.5f);
    }
    script->calls.assign(static_cast<size_t>(n), 0);
    vbf_Sequence sequence = staged<vbf_Sequence>(script, thr);
    vbf_Cascade cascade = staged<vbf_Cascade>(script, thr);
    const float a = sequence.activity(patch);
    ASSERT_EQ(std::bit_cast<uint32>(a), std::bit_cast<uint32>(cascade.activity(patch))) << trial;
    sequence.wgtArrE = arrOf<ebs_FloatArr>(std::vector<float>(static_cast<size_t>(n), 1.0f));
    ASSERT_EQ(std::bit_cast<uint32>(a), std::bit_cast<uint32>(sequence.activity(patch))) << trial;
    for (int32 limit = -1; limit <= n + 1; ++limit) {
      vbf_Cascade cut = staged<vbf_Cascade>(script, std::vector<float>(thr.begin(), thr.begin() + std::clamp(limit, 0, n)));
      const float expected = cut.activity(patch);
      ASSERT_EQ(std::bit_cast<uint32>(expected), std::bit_cast<uint32>(cascade.activity(patch, limit))) << limit;
      ASSERT_EQ(std::bit_cast<uint32>(expected), std::bit_cast<uint32>(sequence.activity(patch, limit))) << limit;
      ASSERT_EQ(std::bit_cast<uint32>(expected), std::bit_cast<uint32>(vbf_stagedActivity(cascade, patch, limit)));
    }
    EXPECT_EQ(n, cascade.stageCount());
  }
}

TEST_F(StagedFeatureTest, PatchSizeCopiesAndAssignment) {
  auto script = std::make_shared<Script>(Script{{1.0f, 2.0f}, {0, 0}});
  vbf_Sequence sequence = staged<vbf_Sequence>(script, {0.0f, 0.0f});
  EXPECT_EQ(3, sequence.patchWidth());
  EXPECT_EQ(7, sequence.patchHeight());
  EXPECT_EQ(0, vbf_Sequence().patchWidth());
  // A stage wider than the first would read past the patch the sequence
  // reports.
  vbf_Cascade narrow;
  narrow.add(ScriptedStage(script, 1), 0.0f);
  EXPECT_EQ(err("void vbf_Cascade::add( const vbf_Feature& featureA, float thrA ):\nthe stage (3 x 7) exceeds the patch "
                "of stage 0 (2 x 7)"),
            errorOf([&] { narrow.add(ScriptedStage(script, 0), 0.0f); }));
  EXPECT_EQ(0, vbf_Cascade().patchHeight());
  // Adding to a weighted sequence weighs the new stage 1.
  sequence.wgtArrE = arrOf<ebs_FloatArr, float>({2.0f, 3.0f});
  sequence.add(ScriptedStage(script, 1), 0.5f);
  ASSERT_EQ(3, sequence.wgtArrE.size());
  EXPECT_EQ(1.0f, sequence.wgtArrE[2]);
  vbf_Sequence copy(sequence);
  EXPECT_NE(copy.featureArrE[0].get(), sequence.featureArrE[0].get());
  sequence.infoListE.size(2);
  sequence.free();
  EXPECT_EQ(3, sequence.stageCount());
  EXPECT_EQ(2, sequence.infoListE.size());

  vbf_Cascade cascade;
  EXPECT_EQ(err("ebs_Object& vbf_Cascade::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vbf_Sequence&' into 'vbf_Cascade&'"),
            errorOf([&] { cascade = static_cast<const ebs_Object&>(sequence); }));
  EXPECT_EQ(err("ebs_Object& vbf_Sequence::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vbf_Cascade&' into 'vbf_Sequence&'"),
            errorOf([&] { sequence = static_cast<const ebs_Object&>(cascade); }));
  EXPECT_EQ(3, sequence.stageCount());
  // Thresholds or weights cut short are taken by a copy (activity refuses
  // them) and refused by add.
  const uint32 patch[7] = {};
  vbf_Sequence broken = copy;
  broken.thrArrE.size(2);
  sequence = broken;
  EXPECT_EQ(2, sequence.thrArrE.size());
  EXPECT_EQ(err("float vbf_Sequence::activity( const uint32* patchA ) const:\n2 thresholds for 3 stages"),
            errorOf([&] { vbf_Sequence(broken).activity(patch); }));
  EXPECT_EQ(err("void vbf_Sequence::add( const vbf_Feature& featureA, float thrA ):\n2 thresholds for 3 stages"),
            errorOf([&] { broken.add(ScriptedStage(script, 0), 0.0f); }));
  broken = copy;
  broken.wgtArrE.size(1);
  sequence = broken;
  EXPECT_EQ(1, sequence.wgtArrE.size());
  EXPECT_EQ(err("void vbf_Sequence::add( const vbf_Feature& featureA, float thrA ):\n1 weights for 3 stages"),
            errorOf([&] { broken.add(ScriptedStage(script, 0), 0.0f); }));
  vbf_Cascade shortCascade;
  shortCascade.add(ScriptedStage(script, 0), 0.0f);
  shortCascade.add(ScriptedStage(script, 1), 0.0f);
  shortCascade.thrArrE.size(1);
  vbf_Cascade cascadeCopy(shortCascade);
  EXPECT_EQ(1, cascadeCopy.thrArrE.size());
  cascade = shortCascade;
  EXPECT_EQ(2, cascade.stageCount());
  EXPECT_EQ(err("float vbf_Cascade::activity( const uint32* patchA ) const:\n1 thresholds for 2 stages"),
            errorOf([&] { cascade.activity(patch); }));
}

// A stored cover feature of widthA columns reporting heightA rows (its
// activity compares the whole column words at any height).
vbf_CoverFeature coverOf(int32 widthA, int32 heightA) {
  vbf_CoverFeature created;
  created.create(widthA, 32, arrOf<ebs_IntArr>(std::vector<int32>(static_cast<size_t>(widthA), 0x5a5a5a5a)),
                 arrOf<ebs_ShortArr, int16>({20}), arrOf<ebs_FloatArr, float>({1.0f}));
  std::string text = formOf(created);
  const std::string key = "patch height =    32\n";
  const size_t at = text.find(key);
  EXPECT_NE(std::string::npos, at) << text;
  text.replace(at, key.size(), "patch height =    " + std::to_string(heightA) + "\n");
  vbf_CoverFeature stored;
  vbf_test::readFrom(stored, text);
  EXPECT_EQ(heightA, stored.patchHeight());
  return stored;
}

// The form of validA with its stage and threshold arrays stored as those of
// heldA: what a stored form may hold and the writers refuse to make.
template <class Staged>
std::string storedForm(const Staged& validA, const Staged& heldA, esm_IOType typeA = esm_IO_ASCII) {
  std::string form = formOf(validA, typeA);
  auto store = [&](const ebs_Object& validArrA, const ebs_Object& heldArrA) {
    const std::string valid = formOf(validArrA, typeA);
    const size_t at = form.find(valid);
    EXPECT_NE(std::string::npos, at);
    if (at != std::string::npos) form.replace(at, valid.size(), formOf(heldArrA, typeA));
  };
  store(validA.featureArrE, heldA.featureArrE);
  store(validA.thrArrE, heldA.thrArrE);
  return form;
}

// Every stage reads the column words of the patch the staged feature
// reports (stage 0's): a wider stage would read words past it and is
// refused by add, read and assignment; a higher or narrower one reads rows
// or words of that patch and is taken.
template <class Staged>
void expectStageSizes(const std::string& classA) {
  const std::string add = "void " + classA + "::add( const vbf_Feature& featureA, float thrA ):\n";
  const std::string read = "esm_InStream& " + classA + "::read( esm_InStream& inA ):\n";
  const std::string assign = classA + "& " + classA + "::operator=( const " + classA + "& " +
                             (classA == "vbf_Sequence" ? "sequenceA" : "cascadeA") + " ):\n";
  const struct {
    const char* name;
    int32 width, height;
    const char* reason;  // nullptr: taken
  } cases[] = {
      {"higher", 2, 32, nullptr},
      {"higher and narrower", 1, 20, nullptr},
      {"lower", 2, 4, nullptr},
      {"wider", 3, 8, "(3 x 8) exceeds the patch of stage 0 (2 x 8)"},
      {"wider and lower", 3, 4, "(3 x 4) exceeds the patch of stage 0 (2 x 8)"},
  };
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(classA + ", " + c.name);
    const vbf_CoverFeature stage = coverOf(c.width, c.height);
    Staged f;
    f.add(coverOf(2, 8), -1.0f);
    // Built through the public arrays, as a stored form would hold it.
    Staged built = f;
    built.featureArrE.pushBack(stage);
    built.thrArrE.pushBack(-1.0f);
    const std::string form = c.reason != nullptr ? storedForm(f, built) : formOf(built);
    if (c.reason != nullptr) {
      EXPECT_EQ(err(add + "the stage " + c.reason), errorOf([&] { f.add(stage, -1.0f); }));
      EXPECT_EQ(1, f.stageCount());
      Staged target = f;
      EXPECT_EQ(err(read + "stage 1 " + c.reason), errorOf([&] { vbf_test::readFrom(target, form); }));
      EXPECT_EQ(1, target.stageCount());
      EXPECT_EQ(err(assign + "stage 1 " + c.reason), errorOf([&] { target = built; }));
      EXPECT_EQ(1, target.stageCount());
      continue;
    }
    f.add(stage, -1.0f);
    EXPECT_EQ(form, formOf(f));
    Staged back;
    vbf_test::readFrom(back, form);
    EXPECT_EQ(form, formOf(back));
    Staged copy;
    copy = back;
    EXPECT_EQ(2, copy.patchWidth());
    EXPECT_EQ(8, copy.patchHeight());
    // Both stages score the whole words: as with a first stage of 32 rows.
    Staged whole;
    whole.add(coverOf(2, 32), -1.0f);
    whole.add(stage, -1.0f);
    for (int32 trial = 0; trial < 20; ++trial) {
      const std::vector<uint32> patch = vbf_test::randomPatch(rng, 2);
      ASSERT_EQ(std::bit_cast<uint32>(whole.activity(patch.data())), std::bit_cast<uint32>(copy.activity(patch.data())));
    }
  }
}

TEST_F(StagedFeatureTest, StagesWiderThanTheFirstAreRefusedHigherOnesTaken) {
  expectStageSizes<vbf_Sequence>("vbf_Sequence");
  expectStageSizes<vbf_Cascade>("vbf_Cascade");
}

// A NaN threshold rejects every patch with a NaN score: add and read refuse
// it before the feature changes, in text and in binary.
template <class Staged>
void expectNanThresholdRefused(const std::string& classA) {
  const std::string add = "void " + classA + "::add( const vbf_Feature& featureA, float thrA ):\n";
  const std::string read = "esm_InStream& " + classA + "::read( esm_InStream& inA ):\n";
  const std::string reason = "a stage threshold is NaN";
  Staged f;
  f.add(coverOf(2, 8), -1.0f);
  EXPECT_EQ(err(add + reason), errorOf([&] { f.add(coverOf(2, 8), std::nanf("")); }));
  EXPECT_EQ(1, f.stageCount());
  Staged built = f;
  built.thrArrE[0] = std::nanf("");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type == esm_IO_ASCII ? "text" : "binary");
    Staged target = f;
    target.thrArrE[0] = 0.5f;
    EXPECT_EQ(err(read + reason), errorOf([&] { vbf_test::readFrom(target, storedForm(f, built, type), type); }));
    EXPECT_EQ(0.5f, target.thrArrE[0]);
  }
}

TEST_F(StagedFeatureTest, NanThresholdsAreRefused) {
  expectNanThresholdRefused<vbf_Sequence>("vbf_Sequence");
  expectNanThresholdRefused<vbf_Cascade>("vbf_Cascade");
}

// The stage arrays are public: what a caller puts there after a valid
// set-up is refused where the stages are taken, not cast and run.
template <class Staged>
void expectStagesCheckedAtUse(const std::shared_ptr<Script>& scriptA, const std::string& classA) {
  const uint32 patch[7] = {};
  const std::string activity = "float " + classA + "::activity( const uint32* patchA ) const:\n";
  const std::string limited = "float " + classA + "::activity( const uint32* patchA, int32 stageLimitA ) const:\n";
  const std::string width = "int32 " + classA + "::patchWidth() const:\n";
  // Written, such a form did not read back: refused by the writer too.
  const std::string write = "esm_OutStream& " + classA + "::write( esm_OutStream& outA ) const:\n";
  const struct {
    const char* name;
    int32 index;  // the stage replaced; -1: none, the thresholds cut to one
    ebs_ObjectRef put;
    std::string reason;
  } cases[] = {
      {"another class first", 0, ebs_ObjectRef(ebs_FloatArr()), "stage 0 holds no bit feature"},
      {"another class later", 1, ebs_ObjectRef(ebs_FloatArr()), "stage 1 holds no bit feature"},
      {"an empty stage", 1, ebs_ObjectRef(), "stage 1 holds no bit feature"},
      {"thresholds cut short", -1, ebs_ObjectRef(), "1 thresholds for 2 stages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(classA + ", " + c.name);
    Staged f = StagedFeatureTest::staged<Staged>(scriptA, {0.0f, 0.0f});
    if (c.index >= 0) {
      f.featureArrE[c.index] = c.put;
    } else {
      f.thrArrE.size(1);
    }
    EXPECT_EQ(err(activity + c.reason), errorOf([&] { f.activity(patch); }));
    EXPECT_EQ(err(limited + c.reason), errorOf([&] { f.activity(patch, 2); }));
    EXPECT_EQ(err(limited + c.reason), errorOf([&] { vbf_stagedActivity(f, patch, 5); }));
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      EXPECT_EQ(err(write + c.reason), errorOf([&] { formOf(f, type); }));
    }
    if (c.index == 0) {
      EXPECT_EQ(err(width + c.reason), errorOf([&] { f.patchWidth(); }));
    }
  }
}

TEST_F(StagedFeatureTest, StagesPutInThePublicArraysAreCheckedAtUse) {
  // Every stage passes: each case reaches the stage it replaced.
  auto script = std::make_shared<Script>(Script{{1.0f, 2.0f}, {0, 0}});
  expectStagesCheckedAtUse<vbf_Sequence>(script, "vbf_Sequence");
  expectStagesCheckedAtUse<vbf_Cascade>(script, "vbf_Cascade");
  // Weights cut short since the set-up.
  vbf_Sequence weighted = staged<vbf_Sequence>(script, {0.0f, 0.0f});
  weighted.wgtArrE = arrOf<ebs_FloatArr, float>({2.0f});
  const uint32 patch[7] = {};
  EXPECT_EQ(err("float vbf_Sequence::activity( const uint32* patchA ) const:\n1 weights for 2 stages"),
            errorOf([&] { weighted.activity(patch); }));
  EXPECT_EQ(err("esm_OutStream& vbf_Sequence::write( esm_OutStream& outA ) const:\n1 weights for 2 stages"),
            errorOf([&] { formOf(weighted); }));
  // A NaN threshold put in the public array.
  vbf_Cascade nan = staged<vbf_Cascade>(script, {0.0f, 0.0f});
  nan.thrArrE[1] = std::nanf("");
  EXPECT_EQ(err("esm_OutStream& vbf_Cascade::write( esm_OutStream& outA ) const:\na stage threshold is NaN"),
            errorOf([&] { formOf(nan); }));
}

TEST_F(StagedFeatureTest, StoredForms) {
  vbf_CoverFeature stage;
  stage.create(1, 32, arrOf<ebs_IntArr, int32>({5}), arrOf<ebs_ShortArr, int16>({1}),
               arrOf<ebs_FloatArr, float>({1.0f}));
  vbf_Cascade cascade;
  EXPECT_EQ("vbf_Cascade 1.00\nfeature arr = ebs_ObjectArr size = 0\n\nthr arr =     ebs_FloatArr size = 0 (  )\n"
            "info = \"\"\n",
            formOf(cascade));
  cascade.add(stage, 0.25f);
  cascade.infoE = "two words";
  vbf_Sequence sequence;
  sequence.add(stage, 0.5f);
  sequence.add(cascade, -1.0f);
  sequence.wgtArrE = arrOf<ebs_FloatArr, float>({2.0f, 0.5f});
  sequence.infoListE.size(1);
  sequence.infoListE.element(0) = "line";
  const std::string text = formOf(sequence);
  EXPECT_EQ(0u, text.find("vbf_Sequence 1.01\nfeature arr = "));
  EXPECT_NE(std::string::npos, text.find("\nwgt arr =     ebs_FloatArr"));
  uint32 patch[1] = {7};
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vbf_Sequence back;
    vbf_test::readFrom(back, formOf(sequence, type), type);
    EXPECT_EQ(formOf(sequence, type), formOf(back, type));
    if (type == esm_IO_BINARY) {
      EXPECT_EQ(sequence.activity(patch), back.activity(patch));
    }
    vbf_Cascade cascadeBack;
    vbf_test::readFrom(cascadeBack, formOf(cascade, type), type);
    EXPECT_EQ(formOf(cascade, type), formOf(cascadeBack, type));
    // The cascade's form is older than the sequence's: refused on its version.
    EXPECT_NE(std::string::npos, errorOf([&] { vbf_test::readFrom(cascadeBack, formOf(sequence, type), type); })
                                     .find("newer"));
  }
  // The old sequence form carries no weights: the sequence read has none.
  std::string old = text;
  old.replace(old.find("1.01"), 4, "1.00");
  const size_t w = old.find("wgt arr =");
  old.erase(w, old.find("info list") - w);
  vbf_Sequence weighted = sequence;
  vbf_test::readFrom(weighted, old);
  EXPECT_EQ(0, weighted.wgtArrE.size());
  EXPECT_EQ(2, weighted.stageCount());
  std::string newer = text;
  newer.replace(newer.find("1.01"), 4, "1.02");
  EXPECT_NE(std::string::npos, errorOf([&] { vbf_test::readFrom(weighted, newer); }).find("newer"));

  // Stored stages that are no features, and thresholds or weights short of
  // the stages, leave the sequence as it was.
  struct Bad {
    const char* from;
    const char* to;
    const char* reason;
  };
  const Bad kBad[] = {
      {"ebs_FloatArr size = 2 ( 0.5, -1 )", "ebs_FloatArr size = 1 ( 0.5 )", "1 thresholds for 2 stages"},
      {"ebs_FloatArr size = 2 ( 2, 0.5 )", "ebs_FloatArr size = 1 ( 2 )", "1 weights for 2 stages"},
  };
  for (const Bad& b : kBad) {
    std::string form = text;
    size_t at = form.find(b.from);
    ASSERT_NE(std::string::npos, at) << b.from << "\n" << form;
    form.replace(at, std::string(b.from).size(), b.to);
    vbf_Sequence target = sequence;
    EXPECT_EQ(err(std::string("esm_InStream& vbf_Sequence::read( esm_InStream& inA ):\n") + b.reason),
              errorOf([&] { vbf_test::readFrom(target, form); }));
    EXPECT_EQ(2, target.wgtArrE.size());
  }
  vbf_Cascade notFeature;
  EXPECT_EQ(err("esm_InStream& vbf_Cascade::read( esm_InStream& inA ):\nstage 0 holds no bit feature"),
            errorOf([&] {
              vbf_test::readFrom(notFeature, "vbf_Cascade 1.00\nfeature arr = ebs_ObjectArr size = 1 " +
                                                 formOf(vbf_BitParam()) + "thr arr = ebs_FloatArr size = 1 ( 1 )\n"
                                                 "info = \"\"\n");
            }));
}

}  // namespace
