// The log-loss Gabor feature: defaults, the preparation's checks (sizes,
// dimension, term count, indices), the term sum over the feature's own jet
// amplitudes in term order, and the prepared flag across assignment.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/loglossgaborfeature.h"

namespace {

using fa_test::errorOf;

class LogLossGaborFeatureTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vgc_init(); }
};

egp_SpatialGraph twoNodes(float dxA) {
  egp_SpatialGraph g;
  g.numberOfNodes(2);
  g.node(0).id = 0;
  g.node(0).position = ets_Float3DVec(40 + dxA, 50, 0);
  g.node(1).id = 1;
  g.node(1).position = ets_Float3DVec(88 + dxA, 50, 0);
  return g;
}

// Two locations, 8 x 8 kernels: dimension 128.
vgc_LogLossGaborFeature model() {
  vgc_LogLossGaborFeature f;
  f.gaborLocationsE.size(2);
  f.gaborLocationsE[0] = ets_Float2DVec(40, 50);
  f.gaborLocationsE[1] = ets_Float2DVec(88, 70);
  f.featureDimensionE = 128;
  f.refGraphE = twoNodes(0);
  return f;
}

// Appends a term; the arrays' sizing does not keep contents, so both are
// rebuilt.
void addTerm(vgc_LogLossGaborFeature& fA, int32 xA, int32 yA, float wA) {
  const ets_Int2DVecArr indices = fA.featureIndicesE;
  const ebs_FloatArr weights = fA.featureWeightsE;
  const int32 n = indices.size();
  fA.featureIndicesE.size(n + 1);
  for (int32 i = 0; i < n; ++i) fA.featureIndicesE[i] = indices[i];
  fA.featureIndicesE[n] = ets_Int2DVec(xA, yA);
  fA.featureWeightsE.size(weights.size() + 1);
  for (int32 i = 0; i < weights.size(); ++i) fA.featureWeightsE[i] = weights[i];
  fA.featureWeightsE[weights.size()] = wA;
}

TEST_F(LogLossGaborFeatureTest, DefaultsAndChecks) {
  vgc_LogLossGaborFeature f;
  EXPECT_EQ(8, f.levelsE);
  EXPECT_EQ(128, f.workSizeE);
  EXPECT_EQ(0.1f, f.scoreAdjustFactorE);
  f.prepare();  // nothing stored, nothing wrong
  EXPECT_TRUE(f.prepared());

  const std::string sig = "ert_Error void vgc_LogLossGaborFeature::prepare():\nvgc_LogLossGaborFeature:: ";
  struct Case {
    void (*edit)(vgc_LogLossGaborFeature&);
    const char* error;
  } cases[] = {
      {[](vgc_LogLossGaborFeature& m) { m.featureDimensionE = 127; }, "parameters dimension do not match\n"},
      {[](vgc_LogLossGaborFeature& m) {
         addTerm(m, 1, -1, 1);
         m.featureWeightsE.size(0);
       },
       "featureIndicesE.size() != featureWeightsE.size() \n"},
      {[](vgc_LogLossGaborFeature& m) { addTerm(m, 0, -2, 1); }, "featureIndicesE contains invalid index\n"},
      {[](vgc_LogLossGaborFeature& m) { addTerm(m, 128, -1, 1); }, "featureIndicesE contains invalid index\n"},
      {[](vgc_LogLossGaborFeature& m) { addTerm(m, 3, 128, 1); }, "featureIndicesE contains invalid index\n"},
      {[](vgc_LogLossGaborFeature& m) { m.workSizeE = -4; }, "work size out of range\n"},
      {[](vgc_LogLossGaborFeature& m) { m.workSizeE = 4097; }, "work size out of range\n"},
      // A work size of 4096 built 64 MiB and more of work images (the
      // warped face and its pyramid) for any picture; the work image holds
      // a face of up to eight times the trained models' side.
      {[](vgc_LogLossGaborFeature& m) { m.workSizeE = 1025; }, "work size out of range\n"},
      {[](vgc_LogLossGaborFeature& m) { m.workSizeE = 4096; }, "work size out of range\n"},
  };
  for (const Case& c : cases) {
    vgc_LogLossGaborFeature m = model();
    c.edit(m);
    EXPECT_EQ(sig + c.error, errorOf([&] { m.prepare(); }));
    EXPECT_FALSE(m.prepared());
    // Not prepared: the next evaluation checks again.
    EXPECT_EQ(sig + c.error, errorOf([&] { m.process(eim_ByteImage(8, 8), twoNodes(0)); }));
  }
  vgc_LogLossGaborFeature widest = model();
  widest.workSizeE = 1024;
  EXPECT_EQ("(no error)", errorOf([&] { widest.prepare(); }));
  // Levels and orientations go to the Gabor kernels as they stand: any
  // counts the kernels take are prepared (no kernels give dimension 0 and
  // an answer of 0); negative ones and more than the kernels' bound are
  // refused by the kernels.
  const std::string prepared = "(no error)";
  const std::string tooMany = "negative or more than 4096 kernels";
  const struct {
    int32 levels, orientations, dimension;
    const std::string& outcome;
  } sizes[] = {{100, 1, 200, prepared},
               {1, 100, 200, prepared},
               {0, 8, 0, prepared},
               {-1, 8, -16, tooMany},
               {65, 64, 8320, tooMany}};
  for (const auto& c : sizes) {
    vgc_LogLossGaborFeature m = model();
    m.levelsE = c.levels;
    m.orientationsE = c.orientations;
    m.featureDimensionE = c.dimension;
    EXPECT_NE(std::string::npos, errorOf([&] { m.prepare(); }).find(c.outcome)) << c.levels << " x " << c.orientations;
    EXPECT_EQ(&c.outcome == &prepared, m.prepared()) << c.levels << " x " << c.orientations;
  }
  vgc_LogLossGaborFeature none = model();
  none.levelsE = 0;
  none.featureDimensionE = 0;
  EXPECT_EQ(0.0f, none.process(eim_ByteImage(160, 120), twoNodes(0)));

  vgc_LogLossGaborFeature ok = model();
  addTerm(ok, 0, -1, 1);
  ok.prepare();
  EXPECT_TRUE(ok.prepared());
  vgc_LogLossGaborFeature assigned;
  assigned = ok;
  EXPECT_FALSE(assigned.prepared());
}

TEST_F(LogLossGaborFeatureTest, TermSumOverTheJetAmplitudes) {
  eim_ByteImage image(160, 120);
  int32 state = 35105;
  for (int32 i = 0; i < image.size(); ++i) {
    state = ebs_nextRandom(state);
    image.data[i] = static_cast<uint8>(state & 0xff);
  }
  vgc_LogLossGaborFeature f = model();
  EXPECT_EQ(0.0f, f.process(image, twoNodes(3)));  // no terms
  // A stored adjust factor of inf over a sum of 0 (a term of weight 0),
  // and a weight of inf on an amplitude of 0 (a black image): 0, not
  // 0 x inf = NaN.
  {
    vgc_LogLossGaborFeature zero = model();
    addTerm(zero, 5, -1, 0.0f);
    zero.scoreAdjustFactorE = INFINITY;
    EXPECT_EQ(0.0f, zero.process(image, twoNodes(3)));
    vgc_LogLossGaborFeature endless = model();
    addTerm(endless, 5, 7, INFINITY);
    eim_ByteImage black(160, 120);
    black.fill(0);
    EXPECT_EQ(0.0f, endless.process(black, twoNodes(3)));
  }
  EXPECT_EQ(2, f.cueArrE.size());
  addTerm(f, 5, -1, 2);
  addTerm(f, 5, 7, 2);
  addTerm(f, 127, 64, -0.5f);
  addTerm(f, 0, -1, 1);
  const float got = f.process(image, twoNodes(3));
  ASSERT_EQ(64, f.cueArrE.kernelCount());
  auto a = [&](int32 i) { return f.cueArrE.jet(i / 64)[i % 64].abs; };
  float sum = 0.0f;
  sum = sum + (a(5) * 2.0f) * 1.0f;
  sum = sum + (a(5) * 2.0f) * a(7);
  sum = sum + (a(127) * -0.5f) * a(64);
  sum = sum + (a(0) * 1.0f) * 1.0f;
  EXPECT_EQ(sum * 0.1f, got);
  EXPECT_NE(0.0f, got);

  // Weights near the float range's end: terms of 0.9 x FLT_MAX on one
  // amplitude overflowed the float sum once 1.5 / amplitude of them were
  // added, and the score came out infinite though the adjusted sum (x 0.1)
  // is a float; a last negative term kept it infinite.
  const float w = 0.9f * FLT_MAX;
  const int32 n = static_cast<int32>(1.5 / (static_cast<double>(a(5)) * 0.9)) + 1;
  ASSERT_LT(n, 1000);
  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative);
    vgc_LogLossGaborFeature big = model();
    double sum = 0.0;
    for (int32 i = 0; i <= n; ++i) {
      const float weight = i < n ? w : (negative ? -w : 0.0f);
      addTerm(big, 5, -1, weight);
      sum += static_cast<double>(a(5)) * weight;
    }
    EXPECT_EQ(static_cast<float>(sum * static_cast<double>(0.1f)), big.process(image, twoNodes(3)));
  }
}

TEST_F(LogLossGaborFeatureTest, StoredFormRereadsAndChecks) {
  vgc_LogLossGaborFeature f = model();
  addTerm(f, 5, 7, 2);
  const std::string text = fa_test::formOf(f);
  EXPECT_EQ(0u, text.find("vgc_LogLossGaborFeature 1.00\nfeature dimension = 128\nfeature indices = ")) << text;
  EXPECT_NE(std::string::npos, text.find("\nlevels = 8\norientations = 8\nmaximum = 1.4\nfactor = 0.8333\nsigma = 4.63\n"
                                         "precision = 6\nwork size = 128\nscore adjust factor = 0.1\n"))
      << text;
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  vgc_LogLossGaborFeature back;
  back.read(in);
  EXPECT_TRUE(back.prepared());
  EXPECT_EQ(1, back.featureIndicesE.size());
  // A stored dimension that does not fit is refused by the read.
  f.featureDimensionE = 127;
  const std::string bad = fa_test::formOf(f);
  esm_InMemStream badIn(bad.data(), static_cast<int64>(bad.size()), esm_IO_ASCII);
  EXPECT_NE(std::string::npos, errorOf([&] { back.read(badIn); }).find("parameters dimension do not match"));

  // A refused read leaves a feature in use as it was: it writes what it
  // wrote before and scores as before (it kept the fields read before the
  // refusal, a work size or dimension it then wrote and could not read).
  eim_ByteImage image(160, 120);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(i * 37);
  vgc_LogLossGaborFeature used;
  esm_InMemStream usedIn(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  used.read(usedIn);
  const float score = used.process(image, twoNodes(3));
  f.featureDimensionE = 128;
  std::string cut = fa_test::formOf(f);
  cut.resize(cut.find("score adjust factor"));
  std::string wide = fa_test::formOf(f);
  wide.replace(wide.find("work size = 128"), 15, "work size = -1");
  for (const std::string& refused : {bad, cut, wide}) {
    SCOPED_TRACE(refused);
    esm_InMemStream refusedIn(refused.data(), static_cast<int64>(refused.size()), esm_IO_ASCII);
    EXPECT_NE("(no error)", errorOf([&] { used.read(refusedIn); }));
    EXPECT_EQ(text, fa_test::formOf(used));
    EXPECT_EQ(score, used.process(image, twoNodes(3)));
  }
}

}  // namespace
