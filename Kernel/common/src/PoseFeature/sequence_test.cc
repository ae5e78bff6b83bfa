// The training sample (statistics without tolerance, byte and float fills,
// the diagnostics) and the feature sequence over it (bands, early decisions,
// the sample form's row length), with the checks of their readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/PoseFeature/pixelfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/sample.h"
#include "Kernel/common/src/PoseFeature/sequence.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::floats;
using vpf_test::formOf;

class SequenceTest : public vpf_test::PoseFeatureTest {};

// A 2 x 2 feature answering the bottom-left pixel times invDev (0 ... 255).
vpf_RectFeature bottomLeft() {
  vpf_RectFeature f;
  f.setup(2, 2, 256);
  ebs_ShortArr idx(4);
  idx[0] = 3, idx[1] = 4, idx[2] = 6, idx[3] = 7;
  ebs_FloatArr wgt = floats(1), act = floats(256);
  wgt[0] = 1.0f;
  for (int32 i = 0; i < 256; ++i) act[i] = static_cast<float>(i);
  f.add(1, idx, wgt, act, 0.0f);
  return f;
}

vpf_Sample sampleOf(std::initializer_list<uint8> bytesA, int32 wA, int32 hA) {
  vpf_Sample s;
  std::vector<uint8> bytes(bytesA);
  s.assign(bytes.data(), wA, wA, hA);
  return s;
}

TEST_F(SequenceTest, SampleStatistics) {
  vpf_Sample s;
  EXPECT_EQ(0, s.dataE.size());
  EXPECT_EQ(0.0f, s.avgE);
  s = sampleOf({7, 7, 7, 7}, 2, 2);
  EXPECT_EQ(7.0f, s.avgE);
  EXPECT_EQ(0.0f, s.invDevE);
  // float(1/7) makes the mean square of seven 5s 25.000002: no tolerance.
  s = sampleOf({5, 5, 5, 5, 5, 5, 5}, 7, 1);
  EXPECT_EQ(5.0f, s.avgE);
  EXPECT_NEAR(724.08, s.invDevE, 0.01);
  s = sampleOf({0, 2}, 2, 1);
  EXPECT_EQ(1.0f, s.avgE);
  EXPECT_EQ(1.0f, s.invDevE);
  ets_FloatVec v;
  s.normalizedVec(v);
  ASSERT_EQ(2, v.size());
  EXPECT_EQ(-1.0f, v[0]);
  EXPECT_EQ(1.0f, v[1]);
  // Rows imageWidthA apart.
  const uint8 image[6] = {1, 2, 9, 3, 4, 9};
  s.assign(image, 3, 2, 2);
  EXPECT_EQ(std::string("\x01\x02\x03\x04"), std::string(s.dataE.data, s.dataE.data + 4));
  // No pixels: statistics 0 (width 0 would divide by 0).
  for (int32 w : {0, 3}) {
    s.assign(image, 3, w, w == 0 ? 4 : 0);
    EXPECT_EQ(0, s.dataE.size());
    EXPECT_EQ(0.0f, s.avgE);
    EXPECT_EQ(0.0f, s.invDevE);
  }
  s = sampleOf({0, 2}, 2, 1);
  s.init();
  EXPECT_EQ(0.0f, s.invDevE);
  EXPECT_EQ(2, s.dataE.size());
  // Above 66051 pixels the sum of squares passes 32 bits: a 400 x 400 patch
  // of 255 above 0 wrapped it to a negative variance, no deviation. The
  // sample and a feature's own statistics (the pixel vote: 255 above the
  // mean, 0 below, so one half cancels the other) both see 127.5.
  std::vector<uint8> halves(400 * 400, 0);
  std::fill(halves.begin(), halves.begin() + 200 * 400, 255);
  s.assign(halves.data(), 400, 400, 400);
  EXPECT_EQ(127.5f, s.avgE);
  EXPECT_FLOAT_EQ(1.0f / 127.5f, s.invDevE);
  vpf_PixelFeature vote;
  vote.setup(400, 400);
  vote.wgtArrE.fill(1.0f);
  EXPECT_EQ(0.0f, vote.activity(halves.data(), 400));
}

TEST_F(SequenceTest, SampleFromFloats) {
  struct Case {
    std::vector<float> in;
    std::string bytes;
  } kCases[] = {
      {{0.0f, 0.5f, 1.0f}, std::string("\x00\x7f\xff", 3)},
      {{0.0f, 0.3f}, std::string("\x00\xfe", 2)},  // 0.3 x float(255 / 0.3) falls below 255
      {{2.5f, 2.5f, 2.5f}, std::string(3, '\0')},
      {{NAN, 1.0f, INFINITY}, std::string(3, '\0')},
      // A difference from the minimum past the float range: 1e38 gave 255.
      {{-FLT_MAX, 1e38f, FLT_MAX}, std::string("\x00\xa4\xff", 3)},
      // Values closer together than 255 / FLT_MAX: the float scale was inf,
      // and both values above the lowest gave 255.
      {{0.0f, std::ldexp(1.0f, -130), std::ldexp(1.0f, -129)}, std::string("\x00\x7f\xff", 3)},
  };
  for (const Case& c : kCases) {
    ebs_FloatArr arr = floats(static_cast<int32>(c.in.size()));
    for (size_t i = 0; i < c.in.size(); ++i) arr[static_cast<int32>(i)] = c.in[i];
    vpf_Sample s;
    s.assign(arr, static_cast<int32>(c.in.size()), 1);
    EXPECT_EQ(c.bytes, std::string(s.dataE.data, s.dataE.data + s.dataE.size()));
  }
  vpf_Sample s;
  s.assign(floats(3), 3, 1);
  EXPECT_EQ(0.0f, s.avgE);
  EXPECT_EQ(0.0f, s.invDevE);
  EXPECT_NE(std::string::npos, errorOf([&] { s.assign(floats(3), 2, 2); }).find("3 floats for a 2 x 2 patch"));
  EXPECT_EQ(3, s.dataE.size());
}

TEST_F(SequenceTest, SampleDiagnosticsAndStoredForm) {
  vpf_Sample s = sampleOf({0, 5, 10}, 3, 1);
  s.avgE = 5.0f, s.invDevE = 1.0f;  // normalised -5, 0, 5
  const std::string file = ::testing::TempDir() + "sample_normalized.bmp";
  s.saveNormalized(file.c_str(), 3, 1);
  eim_ByteImage back;
  back.load(file.c_str());
  ASSERT_EQ(3, back.size());
  EXPECT_EQ(0, back.data[0]);
  EXPECT_EQ(128, back.data[1]);
  EXPECT_EQ(255, back.data[2]);
  std::remove(file.c_str());
  EXPECT_FALSE(errorOf([&] { s.saveData((::testing::TempDir() + "sample.png").c_str(), 3, 1); }).empty());

  // Read keeps the stored statistics, matching or not.
  EXPECT_EQ("vpf_Sample 1.00\ndata =    ", formOf(s).substr(0, 26));
  vpf_Sample r;
  vpf_test::readFrom(r, formOf(s));
  EXPECT_EQ(5.0f, r.avgE);
  EXPECT_EQ(1.0f, r.invDevE);
  EXPECT_EQ(formOf(s), formOf(r));
  EXPECT_EQ(err("ebs_Object& vpf_Sample::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vpf_RectFeature&' into 'vpf_Sample&'"),
            errorOf([&] { r = static_cast<const ebs_Object&>(vpf_RectFeature()); }));
  EXPECT_NE(std::string::npos,
            errorOf([&] { vpf_RectFeature() = static_cast<const ebs_Object&>(r); }).find("cannot convert"));
}

TEST_F(SequenceTest, FeaturesScoreSamples) {
  vpf_Sample s = sampleOf({1, 2, 3, 4}, 2, 2);
  s.invDevE = 1.0f;
  EXPECT_EQ(3.0f, bottomLeft().activity(s));
  vpf_Sequence q;
  q.add(bottomLeft());
  q.add(vpf_test::constantFeature(2, 2, 0.5f));
  EXPECT_EQ(3.5f, q.activity(s));
  vpf_Sample shortSample = sampleOf({1, 2, 3}, 3, 1);
  EXPECT_NE(std::string::npos, errorOf([&] { bottomLeft().activity(shortSample); })
                                   .find("float vpf_Feature::activity( const vpf_Sample& sampleA ) const"));
  EXPECT_NE(std::string::npos, errorOf([&] { q.activity(shortSample); }).find("3 bytes"));
}

TEST_F(SequenceTest, Cascade) {
  const uint8 patch[4] = {0, 0, 0, 0};
  struct Case {
    const char* name;
    std::vector<float> stages, rej, acc;
    float raw, normalized;
  } kCases[] = {
      {"empty", {}, {}, {}, 0.0f, 0.0f},
      {"no thresholds", {1.5f, 0.5f}, {}, {}, 2.0f, static_cast<float>(0.5 * std::tanh(1.0))},
      {"negative sum", {-2.0f}, {}, {}, -2.0f, static_cast<float>(-0.5 * std::tanh(1.0))},
      {"zero sum", {1.0f, -1.0f}, {-5.0f}, {5.0f}, 0.0f, 0.0f},
      {"rejected at 0", {-1.0f, 100.0f}, {0.0f}, {}, -1.0f, -0.5f - static_cast<float>(1.0 - std::exp(-1.0))},
      {"accepted at the threshold", {1.0f, 1.0f, 100.0f}, {}, {9.0f, 2.0f}, 2.0f, 0.5f},
      {"accepted above", {3.0f}, {}, {1.0f}, 3.0f, static_cast<float>(1.0 - std::exp(-2.0)) + 0.5f},
      {"both: rejection decides", {1.0f, 100.0f}, {2.0f}, {0.5f}, 1.0f,
       -0.5f - static_cast<float>(1.0 - std::exp(-1.0))},
      {"thresholds shorter", {1.0f, -3.0f, -3.0f}, {0.0f}, {}, -5.0f, static_cast<float>(-0.5 * std::tanh(2.5))},
      // The float sum of these passes the float range: it was returned as
      // an infinite activity.
      {"past the float range", {3e38f, 3e38f}, {}, {}, FLT_MAX, 0.5f},
      {"rejected past the float range", {-3e38f, -3e38f}, {-3.1e38f, -3.1e38f}, {}, -FLT_MAX, -1.5f},
      // The float sum stayed infinite after the third stage, above its
      // threshold: undecided, while the true sum 3e38 is rejected.
      {"rejected back in the float range", {3e38f, 3e38f, -3e38f}, {-FLT_MAX, -FLT_MAX, 3.1e38f}, {}, 3e38f, -1.5f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    vpf_Sequence q;
    for (float a : c.stages) q.add(vpf_test::constantFeature(2, 2, a));
    q.rejThrArrE = floats(static_cast<int32>(c.rej.size()));
    for (size_t i = 0; i < c.rej.size(); ++i) q.rejThrArrE[static_cast<int32>(i)] = c.rej[i];
    q.accThrArrE = floats(static_cast<int32>(c.acc.size()));
    for (size_t i = 0; i < c.acc.size(); ++i) q.accThrArrE[static_cast<int32>(i)] = c.acc[i];
    EXPECT_EQ(c.raw, q.activity(patch, 2, 0.0f, 1.0f));
    q.normalizedOutputE = true;
    EXPECT_FLOAT_EQ(c.normalized, q.activity(patch, 2, 0.0f, 1.0f));
  }
  EXPECT_NEAR(-1.1321, -0.5f - static_cast<float>(1.0 - std::exp(-1.0)), 1e-4);
}

TEST_F(SequenceTest, AddAndReadKeepOnePatchSize) {
  vpf_Sequence q;
  q.add(vpf_test::constantFeature(3, 2, 1.0f));
  EXPECT_EQ(3, q.patchWidth());
  EXPECT_EQ(2, q.patchHeight());
  EXPECT_FALSE(q.hasRollHandling());
  q.add(vpf_test::constantFeature(3, 2, 2.0f));
  EXPECT_EQ(err("void vpf_Sequence::add( const vpf_Feature& featureA ):\nincorrect patch size in featureA"),
            errorOf([&] { q.add(vpf_test::constantFeature(2, 3, 1.0f)); }));
  EXPECT_EQ(2, q.featureArrE.size());
  const std::string text = formOf(q);
  EXPECT_EQ(0u, text.find("vpf_Sequence 1.00\nfeature arr =  "));
  EXPECT_NE(std::string::npos, text.find("\npatch width =  3\npatch height = 2\nnormalized output = false\n"));
  vpf_Sequence back;
  vpf_test::readFrom(back, text);
  EXPECT_EQ(text, formOf(back));
  // read takes the stages as they come; the evaluation refuses a stage that
  // is no pose feature or is larger than the sequence's patch (it would read
  // beyond it), and takes a smaller one.
  const uint8 patch[12] = {};
  const std::string sig =
      "float vpf_Sequence::activity( const uint8* patchA, int32 imageWidthA, float avgA, float invDevA ) const:\n";
  vpf_Sequence wider = q;
  wider.patchWidthE = 4;
  vpf_Sequence narrower = q;
  narrower.patchWidthE = 2;
  vpf_Sequence foreign = q;
  foreign.featureArrE.set(1, ebs_ShortArr(2));
  const struct {
    const vpf_Sequence* stored;
    std::string error;
  } kTaken[] = {{&wider, "(no error)"},
                {&narrower, err(sig + "stage 0 is 3 x 2, larger than the 2 x 2 patch")},
                {&foreign, err(sig + "a stage is not a pose feature (ebs_ShortArr)")}};
  for (const auto& t : kTaken) {
    vpf_test::readFrom(back, formOf(*t.stored));
    EXPECT_EQ(formOf(*t.stored), formOf(back));
    EXPECT_EQ(t.error, errorOf([&] { back.activity(patch, 4, 0.0f, 1.0f); }));
  }
  EXPECT_EQ(3.0f, wider.activity(patch, 4, 0.0f, 1.0f));
  EXPECT_NE(std::string::npos, errorOf([&] { q.mirrorX(); }).find("not implemented in vpf_Sequence"));
}

}  // namespace
