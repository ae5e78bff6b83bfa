// The relator: init's weight transformation, grouping and refusals; the raw
// similarity's two forms with their exact products and termination stages;
// the cue and template comparisons with the linear and logistic maps; the
// order of the template checks and their reports; the template check's
// findings, self comparison and alignment test; the stored form and its
// older versions. numpy replays of init and the raw similarity are in
// crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::cueOf;
using vqc_test::errorOf;
using vqc_test::exported;
using vqc_test::relatorOf;

class QuantizedCueRelator : public vqc_test::QuantizedCueTest {};

const char kInitSig[] = "void dqc_Relator::init() const:\n";
const char kArrSig[] =
    "virtual float vqc_Relator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) "
    "const:\n";

std::vector<float> ones(size_t nA) { return std::vector<float>(nA, 1.0f); }

// A cue of wordsA 4-bit words, every value levelA.
vqc_Cue flatCue(int32 wordsA, uint32 levelA) { return cueOf(4, std::vector<uint32>(8 * wordsA, levelA)); }

vqc_Cue randomCue(std::mt19937& rngA, int32 wordsA, int32 bitsA) {
  std::vector<uint32> levels(static_cast<size_t>(wordsA * (32 / bitsA)));
  for (uint32& v : levels) v = rngA() & ((1u << bitsA) - 1);
  return cueOf(bitsA, levels);
}

TEST_F(QuantizedCueRelator, InitTransformsAndGroupsTheWeights) {
  // unbias exp 0: every weight becomes the former mean.
  vqc_Relator flat;
  flat.dataE.assign(vqc_test::relatorData({1, 2, 3, 6}, 16));
  flat.init();
  EXPECT_EQ((std::vector<float>{3, 3, 3, 3}), std::vector<float>(flat.weights().data, flat.weights().data + 4));
  EXPECT_EQ(2, flat.valuesPerWord());
  EXPECT_EQ(2, flat.wordCount());
  // q = 4, N = 16, group fraction 0.5: K = 8 and 64 + 8 weights.
  std::vector<float> w(128);
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<float>(i % 8 + 1);
  vqc_Relator grouped;
  grouped.dataE.assign(vqc_test::relatorData(w, 4));
  grouped.unbiasExpE = 1.0f;
  grouped.groupFractionE = 0.5f;
  grouped.init();
  EXPECT_EQ(8, grouped.keptWords());
  ASSERT_EQ(72, grouped.weights().size());
  EXPECT_EQ(1.0f, grouped.weights()[0]);
  EXPECT_EQ(4.5f, grouped.weights()[64]);
  EXPECT_EQ(0, relatorOf(ones(128), 4, 1.0f).keptWords());
  EXPECT_EQ(128, relatorOf(ones(128), 4, 0.0f).weights().size());
  // Three weights and q = 4 leave no whole word; a delta from the set.
  const float delta = 0.75f;
  vqc_Relator withDelta;
  withDelta.dataE.assign(vqc_test::relatorData({1, 1, 1}, 4, &delta));
  withDelta.applyInternalDeltaE = true;
  withDelta.init();
  EXPECT_EQ(0, withDelta.wordCount());
  EXPECT_EQ(0.75f, withDelta.rawSim(vqc_Cue(), vqc_Cue()));
  // No weights at all: nothing to rescale, no word compared.
  vqc_Relator empty;
  empty.dataE.assign(vqc_test::relatorData({}, 4));
  empty.unbiasExpE = 1.0f;
  empty.init();  // (the empty array's mean warns)
  EXPECT_TRUE(empty.isInitialized());
  EXPECT_EQ(0, empty.wordCount());
  EXPECT_EQ(0.0f, empty.rawSim(flatCue(2, 15), flatCue(2, 15)));
}

TEST_F(QuantizedCueRelator, InitRefusals) {
  ebs_ObjectSet noQ = vqc_test::relatorData({1}, 4);
  noQ.remove(1);
  ebs_ObjectSet floatQ = vqc_test::relatorData({1}, 4);
  floatQ.set(1, ebs_FloatObj(4));
  ebs_ObjectSet intWeights = vqc_test::relatorData({1}, 4);
  intWeights.set(0, ebs_IntArr());
  const struct {
    const char* what;
    ebs_ObjectRef data;
    float groupFraction, unbiasExp;
    bool delta;
    std::string reason;
    bool passedOn = false;  // the error of the operation init calls, unchanged
  } cases[] = {
      {"empty", ebs_ObjectRef(), 0, 0, false, "dataE must be ebs_ObjectSet"},
      {"no set", ebs_ObjectRef(ebs_FloatArr()), 0, 0, false, "dataE must be ebs_ObjectSet"},
      {"no weights", ebs_ObjectRef(ebs_ObjectSet()), 0, 0, false, "weight array missing"},
      {"no q", ebs_ObjectRef(noQ), 0, 0, false, "quantum exponent missing"},
      {"no delta", ebs_ObjectRef(vqc_test::relatorData({1}, 4)), 0, 0, true, "delta term missing"},
      {"q of floats", ebs_ObjectRef(floatQ), 0, 0, false, "entry 1 (ebs_FloatObj) must be ebs_IntObj"},
      {"int weights", ebs_ObjectRef(intWeights), 0, 0, false,
       "ebs_Object& ebs_FloatArr::operator=( const ebs_Object& objectA ) : cannot convert class "
       "'ebs_IntArr&' into 'ebs_FloatArr&'",
       true},
      {"q 0", ebs_ObjectRef(vqc_test::relatorData({1}, 0)), 0, 0, false, "quantum exponent 0 is below 1"},
      {"q -3", ebs_ObjectRef(vqc_test::relatorData({1}, -3)), 0, 0, false, "quantum exponent -3 is below 1"},
      {"fraction", ebs_ObjectRef(vqc_test::relatorData({1}, 4)), 1.5f, 0, false, "group fraction 1.5 is outside 0..1"},
      {"grouping q 2", ebs_ObjectRef(vqc_test::relatorData(ones(32), 2)), 0.5f, 1, false,
       "grouping words needs quantum exponent 4 (not 2)"},
  };
  for (const auto& c : cases) {
    vqc_Relator relator;
    relator.dataE = c.data;
    relator.groupFractionE = c.groupFraction;
    relator.unbiasExpE = c.unbiasExp;
    relator.applyInternalDeltaE = c.delta;
    EXPECT_EQ(c.passedOn ? c.reason : kInitSig + c.reason, errorOf([&] { relator.init(); })) << c.what;
    EXPECT_FALSE(relator.isInitialized()) << c.what;
  }

  // An assignment initialises the copy from what it copied, whether or not
  // the source was initialised; without a data set it raises.
  vqc_Relator configured;
  configured.dataE.assign(vqc_test::relatorData({1, 2}, 4));
  vqc_Relator copy(configured);
  EXPECT_TRUE(copy.isInitialized());
  EXPECT_EQ(2, copy.weights().size());
  EXPECT_EQ(kInitSig + std::string("dataE must be ebs_ObjectSet"), errorOf([] {
              vqc_Relator fresh;
              vqc_Relator copied(fresh);
            }));
}

// What init can compute it takes: an exponent past 31 (one value a word) and
// weights whose rescaling is not finite, which the similarities then carry.
TEST_F(QuantizedCueRelator, InitTakesWideExponentsAndWeightsWithoutScale) {
  const struct {
    const char* what;
    std::vector<float> weights;
    int32 q;
    float unbiasExp;
    int32 perWord, words;
    bool finite;
  } cases[] = {
      {"q 32", {1, 2}, 32, 1, 1, 2, true},
      {"q 40", {1}, 40, 1, 1, 1, true},
      {"q 2^30", {1}, 1 << 30, 1, 1, 1, true},
      {"q INT32_MAX", {1}, INT32_MAX, 1, 1, 1, true},
      {"zero mean", {0, 0}, 4, 1, 8, 0, false},
      {"NaN weights", {-1, 2}, 4, 0.5f, 8, 0, false},
      {"zero mean, q 2", std::vector<float>(16, 0.0f), 2, 1, 16, 1, false},
  };
  for (const auto& c : cases) {
    vqc_Relator relator;
    relator.dataE.assign(vqc_test::relatorData(c.weights, c.q));
    relator.unbiasExpE = c.unbiasExp;
    relator.simFactorE = 1.0f;
    EXPECT_EQ("(no error)", errorOf([&] { relator.init(); })) << c.what;
    EXPECT_TRUE(relator.isInitialized()) << c.what;
    EXPECT_EQ(c.perWord, relator.valuesPerWord()) << c.what;
    EXPECT_EQ(c.words, relator.wordCount()) << c.what;
    ASSERT_EQ(static_cast<int32>(c.weights.size()), relator.weights().size()) << c.what;
    EXPECT_EQ(c.finite, std::isfinite(relator.weights()[0])) << c.what;
  }
  // q 32: one whole word a value, c = 2^31 - 0.5 in float (2^31).
  const vqc_Relator wide = relatorOf({1}, 32);
  EXPECT_EQ(std::pow(2.0f, 62.0f), wide.rawSim(cueOf(32, std::vector<uint32>(1, 0)), cueOf(32, std::vector<uint32>(1, 0))));
}

TEST_F(QuantizedCueRelator, RawSimilarityOfWholeWords) {
  const vqc_Relator r = relatorOf(ones(16), 4);
  // All 15 against all 15: 8 * 225 per word in S4, 450 in the result.
  EXPECT_EQ(900.0f, r.rawSim(flatCue(2, 15), flatCue(2, 15)));
  // 7 against 8: -1 per value in S4.
  EXPECT_EQ(-4.0f, r.rawSim(flatCue(2, 7), flatCue(2, 8)));
  // General form, q = 2: c = 1.5, (3 - 1.5)(0 - 1.5) = -2.25 per value.
  const vqc_Relator two = relatorOf(ones(16), 2);
  EXPECT_EQ(-36.0f, two.rawSim(cueOf(2, std::vector<uint32>(16, 3)), cueOf(2, std::vector<uint32>(16, 0))));
  // Cues with fewer words than the relator reads are refused.
  EXPECT_EQ("float vqc_Relator::rawSim( const vqc_Cue& cue1A, const vqc_Cue& cue2A ) const:\ncues hold 1 and 2 "
            "data words, 2 expected",
            errorOf([&] { r.rawSim(flatCue(1, 15), flatCue(2, 15)); }));
  EXPECT_EQ("float vqc_Relator::rawSim( const vqc_Cue& cue1A, const vqc_Cue& cue2A ) const:\nrelator was not "
            "initialized",
            errorOf([&] { vqc_Relator().rawSim(flatCue(1, 15), flatCue(1, 15)); }));
}

TEST_F(QuantizedCueRelator, TerminationStagesStopEarly) {
  // q = 4, T = 3, K = 0, N = 64: tests after 8, 16 and 32 words.
  const vqc_Cue a = flatCue(64, 15);
  EXPECT_EQ(64 * 450.0f, relatorOf(ones(512), 4, 1.0f, {-1e9f, -1e9f, -1e9f}).rawSim(a, a));
  EXPECT_EQ(8 * 450.0f, relatorOf(ones(512), 4, 1.0f, {1e9f, 0, 0}).rawSim(a, a));
  EXPECT_EQ(16 * 450.0f, relatorOf(ones(512), 4, 1.0f, {0, 1e9f, 0}).rawSim(a, a));
  EXPECT_EQ(32 * 450.0f, relatorOf(ones(512), 4, 1.0f, {0, 0, 1e9f}).rawSim(a, a));
  // Kept words beyond a stage's end: the test falls after them.
  EXPECT_EQ(48 * 450.0f, relatorOf(ones(512), 4, 0.25f, {1e9f}).rawSim(a, a));
}

TEST_F(QuantizedCueRelator, CueAndTemplateComparisons) {
  vqc_Relator r = relatorOf(ones(256), 4);
  r.simFactorE = 0.5f;
  r.simDeltaE = 0.25f;
  vqc_Cue a = flatCue(32, 15);
  vqc_Cue b = flatCue(32, 15);
  a.invNormE = 0.25f;
  b.invNormE = 1.0f / 128.0f;  // raw 32 * 450 = 14400, normed 28.125
  EXPECT_EQ(0.5f * 28.125f + 0.25f, r.sim(a, b));
  EXPECT_EQ(r.sim(a, b), r.sim(exported(a).data(), 43, exported(b).data(), 43));
  // Logistic map: equal stamps scale the result; only the cue form spares
  // results at or above the image stamp thr, only the template form clamps.
  r.logisticMapE = true;
  r.simFactorE = 1.0f;
  r.simDeltaE = 10.0f;
  r.imageStampFactorE = 0.5f;
  const float top = evc_logistic(38.125f);
  EXPECT_EQ(top, r.sim(a, b));
  EXPECT_EQ(top * 0.5f, r.sim(exported(a).data(), 43, exported(b).data(), 43));
  r.imageStampFactorE = 3.0f;
  EXPECT_EQ(1.0f, r.sim(exported(a).data(), 43, exported(b).data(), 43));
  r.simDeltaE = -27.625f;
  const float half = evc_logistic(0.5f);
  EXPECT_EQ(half * 3.0f, r.sim(a, b));
  EXPECT_EQ(1.0f, r.sim(exported(a).data(), 43, exported(b).data(), 43));
  b.imageStampE = 5;
  EXPECT_EQ(half, r.sim(a, b));
  EXPECT_EQ(half, r.sim(exported(a).data(), 43, exported(b).data(), 43));
  EXPECT_EQ(5u, r.imageStamp(exported(b).data(), 43));
  EXPECT_EQ(5u, vqc_Relator().imageStamp(b));
  EXPECT_EQ("float vqc_Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\ncue2A (evc_Cue) is not "
            "vqc_Cue",
            errorOf([&] { r.sim(a, evc_Cue()); }));
  EXPECT_EQ("uint32 imageStamp( const uint32* arr1A, int32 arr1SizeA ) const:\ninput cue is not vqc_Cue",
            errorOf([&] { r.imageStamp(exported(b).data(), 8); }));
}

TEST_F(QuantizedCueRelator, TemplateChecksInTheirOrderWithReports) {
  vqc_Relator r = relatorOf(ones(192), 4);
  std::mt19937 rng(3);
  vqc_Cue cue = randomCue(rng, 24, 4);
  cue.invNormE = 1.0f / std::sqrt(r.rawSim(cue, cue));
  const std::vector<uint32> good = exported(cue);
  const int32 n = static_cast<int32>(good.size());
  auto fixed = [](std::vector<uint32> wA) {
    wA[10] = 0;
    uint32 sum = 0;
    for (uint32 x : wA) sum += x;
    wA[10] = ~sum;
    return wA;
  };
  auto with = [&](int wordA, uint32 valueA) {
    std::vector<uint32> w = good;
    w[static_cast<size_t>(wordA)] = valueA;
    return fixed(w);
  };
  EXPECT_NEAR(1.0f, r.sim(good.data(), n, good.data(), n), 1e-6f);
  // Short arrays: the report step runs first and reads only the words
  // given (those beyond count as 0), so it names the template at fault.
  EXPECT_EQ(std::string(kArrSig) +
                "Cue 2 has errors:\nChecksum test failed\nClass ID (0) of cue is invalid\n"
                "Quantum exponent 0 is incorrect. Expected was 4\n\n",
            errorOf([&] { r.sim(good.data(), n, good.data(), 1); }));
  EXPECT_EQ(std::string(kArrSig) + "Cue 1 has errors:\nChecksum test failed\n\n",
            errorOf([&] { r.sim(good.data(), n - 1, good.data(), n); }));
  // Another format id in the second: both pass the check, the pair differs.
  const std::vector<uint32> format9 = with(3, 9);
  EXPECT_EQ(std::string(kArrSig) + "Cues are not comparable",
            errorOf([&] { r.sim(good.data(), n, format9.data(), n); }));
  const std::vector<uint32> size9 = with(4, 9);
  EXPECT_EQ(std::string(kArrSig) + "Cues differ in size", errorOf([&] { r.sim(good.data(), n, size9.data(), n); }));
  // A configured format id: the template of another one fails its check.
  r.cueFormatIdE = 0;
  EXPECT_EQ(std::string(kArrSig) +
                "Cue 2 has errors:\nCue format id 9 is not supported by this relator. Expected was 0\n\n",
            errorOf([&] { r.sim(good.data(), n, format9.data(), n); }));
  EXPECT_EQ(std::string(kArrSig) +
                "Cue 1 has errors:\nCue format id 9 is not supported by this relator. Expected was 0\n\n",
            errorOf([&] { r.sim(format9.data(), n, format9.data(), n); }));
  // A template shorter than the words the relator reads.
  std::vector<uint32> shortOne(good.begin(), good.end() - 1);
  shortOne[0] -= 4;
  shortOne[9] -= 1;
  shortOne = fixed(shortOne);
  EXPECT_EQ(std::string(kArrSig) + "Cue 1 has errors:\nTemplate holds 23 data words. Expected were 24\n\n",
            errorOf([&] { r.sim(shortOne.data(), n - 1, shortOne.data(), n - 1); }));
  // A wrong checksum alone is compared normally.
  std::vector<uint32> badSum = good;
  badSum[10] ^= 1;
  EXPECT_NEAR(1.0f, r.sim(badSum.data(), n, good.data(), n), 1e-6f);
  EXPECT_EQ("relator was not initialized",
            errorOf([&] { vqc_Relator().sim(good.data(), n, good.data(), n); }).substr(sizeof kArrSig - 1));
}

TEST_F(QuantizedCueRelator, TemplateCheckFindings) {
  vqc_Relator r = relatorOf(ones(192), 4);
  r.cueFormatIdE = 0;
  std::mt19937 rng(5);
  vqc_Cue cue = randomCue(rng, 24, 4);
  cue.invNormE = 1.0f / std::sqrt(r.rawSim(cue, cue));
  const std::vector<uint32> good = exported(cue);
  const int32 n = static_cast<int32>(good.size());
  ebs_String report("old");
  EXPECT_TRUE(r.isConsistent(good.data(), &report));
  EXPECT_STREQ("", report.cStr());
  EXPECT_FALSE(r.isConsistent(static_cast<const void*>(nullptr), &report));
  EXPECT_STREQ("Template pointer is NULL\n", report.cStr());
  std::vector<uint32> badSum = good;
  badSum[10] ^= 1;
  EXPECT_FALSE(r.isConsistent(badSum.data(), n, &report));
  EXPECT_STREQ("Checksum test failed\n", report.cStr());
  // Length, checksum and quantum exponent wrong, class and format right.
  std::vector<uint32> three = good;
  three[0] = 124;
  three[5] = 3;
  EXPECT_FALSE(r.isConsistent(three.data(), n, &report));
  EXPECT_STREQ("Template header contains incorrect size value (124).\nChecksum test failed\n"
               "Quantum exponent 3 is incorrect. Expected was 4\nAlignment test passed\n",
               report.cStr());
  // The template 4 bytes later than the given address (sizeless form, the
  // margin lies in the buffer); the sized form finds the header only where
  // its 44 bytes lie inside the given words.
  std::vector<uint32> shifted(good.size() + 4, 0);
  std::memcpy(shifted.data() + 2, good.data(), good.size() * 4);
  EXPECT_FALSE(r.isConsistent(static_cast<const void*>(shifted.data() + 1), &report));
  EXPECT_STREQ("Template header contains incorrect size value (0).\nChecksum test failed\n"
               "Class ID (140) of cue is invalid\nQuantum exponent 192 is incorrect. Expected was 4\n"
               "Template appears to be misaligned. Alignment test discovered an offset of 4 bytes\n",
               report.cStr());
  EXPECT_FALSE(r.isConsistent(static_cast<const void*>(shifted.data() + 3), &report));
  EXPECT_NE(std::string::npos, std::string(report.cStr()).find("an offset of -4 bytes"));
  EXPECT_FALSE(r.isConsistent(shifted.data() + 3, 10, &report));
  EXPECT_EQ(std::string::npos, std::string(report.cStr()).find("Alignment"));
  // An uninitialised relator and a template of bits 0 reach the self
  // comparison, which fails.
  std::vector<uint32> bits0 = good;
  bits0[5] = 0;
  bits0[10] = 0;
  uint32 sum = 0;
  for (uint32 x : bits0) sum += x;
  bits0[10] = ~sum;
  EXPECT_FALSE(vqc_Relator().isConsistent(bits0.data(), n, &report));
  EXPECT_EQ(std::string("Self comparison failed: ert_Error ") + kArrSig + "relator was not initialized\n",
            report.cStr());
}

TEST_F(QuantizedCueRelator, StoredFormAndOlderVersions) {
  vqc_Relator r = relatorOf({2, 4}, 16);
  r.unbiasExpE = 0.5f;
  r.applyInternalDeltaE = false;
  r.imageStampThrE = 0.5f;
  const std::string text = vqc_test::formOf(r);
  EXPECT_NE(std::string::npos, text.find("vqc_Relator 1.02\ndata =           ebs_ObjectRef to ebs_ObjectSet"));
  EXPECT_NE(std::string::npos,
            text.find("unbias exp =     0.5\ngroup fraction = 0\napply internal delta = false\nsim factor =     1\n"
                      "sim delta =      0\nlogistic map =   false\nimage stamp factor = 1\nimage stamp thr = 0.5\n"
                      "cue format id =  -1\n"));
  vqc_Relator back;
  vqc_test::readFrom(text, back);
  EXPECT_TRUE(back.isInitialized());
  EXPECT_EQ(text, vqc_test::formOf(back));
  // 1.00 has neither the delta flag nor the stamp thr, 1.01 lacks the flag.
  std::string v100 = text;
  v100.replace(v100.find("1.02"), 4, "1.00");
  v100.erase(v100.find("apply internal delta"), std::string("apply internal delta = false\n").size());
  std::string v101 = v100;
  v101.replace(v101.find("1.00"), 4, "1.01");
  v100.erase(v100.find("image stamp thr"), std::string("image stamp thr = 0.5\n").size());
  vqc_Relator old;
  old.imageStampThrE = 0.25f;
  vqc_test::readFrom(v100, old);
  EXPECT_EQ(0.25f, old.imageStampThrE);
  vqc_test::readFrom(v101, old);
  EXPECT_EQ(0.5f, old.imageStampThrE);
  EXPECT_TRUE(old.isInitialized());
}

// The group fraction's text reads back as the fraction written. The largest
// that keeps every word, 2^-54, was written in six digits, 5.55112e-17,
// which read as a fraction just above it: the relator read back grouped a
// word, which a quantum exponent other than 4 refuses. Ordinary fractions
// keep their six-digit text.
TEST_F(QuantizedCueRelator, GroupFractionTextReadsBackAsWritten) {
  const struct {
    float fraction;
    int32 q;
    const char* text;  // the field's text, or null where only its reading back counts
  } cases[] = {
      {std::ldexp(1.0f, -54), 16, nullptr},
      {std::ldexp(1.0f, -54), 4, nullptr},
      {std::nextafter(std::ldexp(1.0f, -54), 1.0f), 4, nullptr},
      {1.0f / 3.0f, 4, nullptr},
      {0.25f, 4, "group fraction = 0.25\n"},
      {0.0f, 16, "group fraction = 0\n"},
      {1.0f, 4, "group fraction = 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fraction) + " of q " + std::to_string(c.q));
    const vqc_Relator written = relatorOf(ones(64), c.q, c.fraction);
    const std::string text = vqc_test::formOf(written);
    if (c.text != nullptr) {
      EXPECT_NE(std::string::npos, text.find(c.text)) << text;
    }
    vqc_Relator back;
    ASSERT_EQ("(no error)", errorOf([&] { vqc_test::readFrom(text, back); }));
    EXPECT_EQ(c.fraction, back.groupFractionE);
    EXPECT_EQ(written.keptWords(), back.keptWords());
    EXPECT_EQ(text, vqc_test::formOf(back));
  }
}

// A relator in use (set up, then compared with) that a form is refused into
// stays as it was: it writes what it wrote before and compares as before.
// It kept the fields read before the refusal (another relator's weights,
// a group fraction its set-up refuses), which it then wrote and could not
// read back.
TEST_F(QuantizedCueRelator, RefusedReadLeavesARelatorInUseAsItWas) {
  const std::string good = vqc_test::formOf(relatorOf(ones(256), 4));
  vqc_Relator used;
  vqc_test::readFrom(good, used);
  const vqc_Cue a = flatCue(32, 15);
  const vqc_Cue b = flatCue(32, 7);
  const float sim = used.sim(a, b);
  vqc_Relator other = relatorOf(ones(16), 4);
  other.simFactorE = 3.0f;
  other.groupFractionE = 2.0f;
  const std::string refusedFraction = vqc_test::formOf(other);
  other.groupFractionE = 0.0f;
  std::string cut = vqc_test::formOf(other);
  cut.resize(cut.find("cue format id"));
  for (const std::string& form : {refusedFraction, cut}) {
    SCOPED_TRACE(form);
    EXPECT_NE("(no error)", errorOf([&] { vqc_test::readFrom(form, used); }));
    EXPECT_EQ(good, vqc_test::formOf(used));
    EXPECT_TRUE(used.isInitialized());
    EXPECT_EQ(sim, used.sim(a, b));
  }
}

}  // namespace
