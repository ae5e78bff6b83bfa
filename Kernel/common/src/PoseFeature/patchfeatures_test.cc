// The byte-patch features (logistic, NDP, pixel, GLP, Fourier): their worked
// values, the rows they read (the logistic feature's imageWidthA apart, so a
// window of a wider image scores as the patch alone; the others' one
// contiguous block whatever the row width), their builders' refusals and the
// size checks of their readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/PoseFeature/fourierfeature.h"
#include "Kernel/common/src/PoseFeature/glpfeature.h"
#include "Kernel/common/src/PoseFeature/logisticfeature.h"
#include "Kernel/common/src/PoseFeature/ndpfeature.h"
#include "Kernel/common/src/PoseFeature/pixelfeature.h"
#include "Kernel/common/src/PoseFeature/sample.h"
#include "Kernel/common/src/PoseFeature/sequence.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::floats;
using vpf_test::formOf;

class PatchFeaturesTest : public vpf_test::PoseFeatureTest {};

ets_FloatVec vecOf(std::initializer_list<float> valuesA) {
  ets_FloatVec v;
  v.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float x : valuesA) v[i++] = x;
  return v;
}

// The 2 x 2 patch (10, 20 / 30, 40) alone and as the window at (1, 1) of a
// 5 x 3 image.
const uint8 kPatch[4] = {10, 20, 30, 40};
const uint8 kImage[15] = {9, 9, 9, 9, 9, 9, 10, 20, 9, 9, 9, 30, 40, 9, 9};
const uint8* const kWindow = kImage + 6;

TEST_F(PatchFeaturesTest, Logistic) {
  ets_FloatVec w = vecOf({0.0f, 1.0f, 2.0f, 3.0f});
  vpf_LogisticFeature f(w, 0.0f, 2, 2, 1.0f);
  EXPECT_EQ(std::string("\x00\x55\xaa\xff", 4), std::string(f.dataE.data, f.dataE.data + 4));
  EXPECT_EQ(0.01171875f, f.ffcE);
  EXPECT_EQ(5.9765625f, f.sumE);
  const float invDev = 0.08944272f;
  EXPECT_NEAR(0.97702, f.activity(kPatch, 2, 25.0f, invDev), 1e-5);
  EXPECT_EQ(f.activity(kPatch, 2, 25.0f, invDev), f.activity(kWindow, 5, 25.0f, invDev));
  EXPECT_EQ(f.activity(kPatch, 2), f.activity(kWindow, 5));
  // A flat patch: -thr squashed; huge values saturate without overflow.
  EXPECT_EQ(0.0f, f.activity(kPatch, 2, 25.0f, 0.0f));
  f.thrE = 2.0f, f.postFacE = 3.0f;
  EXPECT_FLOAT_EQ(static_cast<float>(3.0 * std::tanh(-1.0)), f.activity(kPatch, 2, 25.0f, 0.0f));
  EXPECT_EQ(3.0f, f.activity(kPatch, 2, 25.0f, 1e30f));
  EXPECT_EQ(-3.0f, f.activity(kPatch, 2, 25.0f, -1e30f));
  // Stored factors of inf on a black patch: nothing counted is 0 (it was
  // 0 x inf, a NaN activity).
  {
    const uint8 black[4] = {0, 0, 0, 0};
    vpf_LogisticFeature endless(w, 0.0f, 2, 2, 1.0f);
    endless.ffcE = endless.sumE = endless.postFacE = std::numeric_limits<float>::infinity();
    EXPECT_EQ(0.0f, endless.activity(black, 2, 0.0f, invDev));
  }

  ets_FloatVec five = vecOf({0, 1, 2, 3, 4});
  EXPECT_EQ(err("void vpf_LogisticFeature::create( ets_FloatVec& vecA, float thrA, int32 patchWidthA, int32 "
                "patchHeightA ):\nVector size mismatch"),
            errorOf([&] { f.create(five, 0.0f, 2, 2, 1.0f); }));
  EXPECT_EQ(3.0f, f.postFacE);
  // Equal weights: zero step and sum, finite activities.
  ets_FloatVec flat = vecOf({2.0f, 2.0f, 2.0f, 2.0f});
  f.create(flat, 0.5f, 2, 2, 1.0f);
  EXPECT_EQ(0.0f, f.ffcE);
  EXPECT_EQ(0.0f, f.sumE);
  EXPECT_FLOAT_EQ(static_cast<float>(std::tanh(-0.25)), f.activity(kPatch, 2, 25.0f, invDev));

  // Each scaled weight is truncated before the top is clamped: 0.995 of
  // [0, 1] scales to 254.72 and is the byte 254; only whole values above
  // 254 become 255.
  struct Quantised {
    float weight;
    uint8 byte;
  } kQuantised[] = {{0.995f, 254}, {0.996f, 254}, {0.9999f, 255},
                    {255.0f / 256.0f, 255}, {0.5f, 128}, {0.003f, 0}};
  for (const Quantised& c : kQuantised) {
    ets_FloatVec q = vecOf({0.0f, c.weight, 1.0f, 0.0f});
    f.create(q, 0.0f, 2, 2, 1.0f);
    EXPECT_EQ(std::string("\x00", 1) + static_cast<char>(c.byte) + "\xff" + std::string("\x00", 1),
              std::string(f.dataE.data, f.dataE.data + 4))
        << c.weight;
  }
  // Weights that are not finite give defined bytes.
  ets_FloatVec odd = vecOf({0.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1e38f});
  f.create(odd, 0.0f, 2, 2, 1.0f);
  EXPECT_EQ(std::string("\x00\x00\x00\xff", 4), std::string(f.dataE.data, f.dataE.data + 4));
  ets_FloatVec endless = vecOf({0.0f, std::numeric_limits<float>::infinity(), 1.0f, 0.5f});
  f.create(endless, 0.0f, 2, 2, 1.0f);
  EXPECT_EQ(std::string(4, '\0'), std::string(f.dataE.data, f.dataE.data + 4));
  f.create(flat, 0.5f, 2, 2, 1.0f);
  // Weights closer together than 256 / FLT_MAX are scaled in double (the
  // step was inf: bytes 0, 255, 255, 255 and a step of 0).
  ets_FloatVec close = vecOf({0.0f, 2.5e-39f, 5e-39f, 1e-38f});
  vpf_LogisticFeature fine(close, 0.0f, 2, 2, 1.0f);
  EXPECT_EQ(std::string("\x00\x40\x80\xff", 4), std::string(fine.dataE.data, fine.dataE.data + 4));
  EXPECT_GT(fine.ffcE, 0.0f);
  EXPECT_TRUE(std::isfinite(fine.sumE));
  // Ranges the float step or sum cannot hold are refused, the feature
  // unchanged (they gave a step of 0 or a sum of inf).
  const std::initializer_list<float> kUnheld[] = {
      {-3e38f, 0.0f, 1e38f, 3e38f}, {0.0f, 2e38f, 3e38f, 0.0f}, {0.0f, 1e-44f, 0.0f, 0.0f}};
  const std::string before = formOf(f);
  for (const auto& weights : kUnheld) {
    ets_FloatVec v = vecOf(weights);
    SCOPED_TRACE(v[1]);
    EXPECT_NE(std::string::npos, errorOf([&] { f.create(v, 0.0f, 2, 2, 1.0f); })
                                     .find("leave the float range of the step"));
    EXPECT_EQ(before, formOf(f));
  }

  vpf_LogisticFeature back;
  vpf_test::readFrom(back, formOf(f));
  EXPECT_EQ(formOf(f), formOf(back));
  // The pattern is taken as stored: longer scores as its first W x H
  // bytes, shorter (or a negative size) projects nothing.
  vpf_LogisticFeature longer = f;
  longer.dataE.pushBack(200);
  vpf_test::readFrom(back, formOf(longer));
  EXPECT_EQ(formOf(longer), formOf(back));
  EXPECT_EQ(f.activity(kPatch, 2, 25.0f, invDev), back.activity(kPatch, 2, 25.0f, invDev));
  vpf_LogisticFeature wrong = f;
  wrong.patchWidthE = 3;
  vpf_LogisticFeature negative = f;
  negative.patchWidthE = negative.patchHeightE = -2;
  for (const vpf_LogisticFeature* odd : {&wrong, &negative}) {
    vpf_test::readFrom(back, formOf(*odd));
    EXPECT_EQ(formOf(*odd), formOf(back));
    EXPECT_FLOAT_EQ(static_cast<float>(std::tanh(-0.25)), back.activity(kPatch, 2, 25.0f, invDev));
  }
  EXPECT_EQ(err("ebs_Object& vpf_LogisticFeature::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vpf_PixelFeature&' into 'vpf_LogisticFeature&'"),
            errorOf([&] { back = static_cast<const ebs_Object&>(vpf_PixelFeature()); }));
  EXPECT_EQ(err("void vpf_Feature::mirrorX():\nFunction is not implemented in vpf_LogisticFeature"),
            errorOf([&] { back.mirrorX(); }));
}

TEST_F(PatchFeaturesTest, NdpBins) {
  vpf_NdpFeature f;
  f.create(1, 1, 4, -1.0f, 1.0f);
  ebs_FloatArr w = floats(4);
  w[0] = 10, w[1] = 20, w[2] = 30, w[3] = 40;
  f.setPixelWeights(0, w);
  struct Case {
    uint8 pixel;
    float avg, invDev, weight;
  } kCases[] = {
      {4, 0.0f, 0.1f, 20.0f},   // 0.4: t = 1.4, bin 1
      {1, 0.0f, 0.5f, 30.0f},   // 0.5: t = 1.5, bin 2 (halves to even)
      {5, 0.0f, 0.5f, 40.0f},   // 2.5: t = 3.5 rounds to 4, clamped to bin 3
      {0, 6.0f, 0.5f, 10.0f},   // -3: bin 0
      {3, 0.0f, 0.5f, 30.0f},   // 1.5: t = 2.5, bin 2
      // Held in 16 bits: t = 65537 wraps to bin 1, t = 40000 to -25536, bin 0.
      {0, -65536.0f, 1.0f, 20.0f},
      {0, -39999.0f, 1.0f, 10.0f},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.weight, f.activity(&c.pixel, 1, c.avg, c.invDev)) << int(c.pixel);

  vpf_NdpFeature g;
  g.create(2, 2, 3, 0.0f, 1.0f);
  EXPECT_EQ(12, g.wgtArrE.size());
  ebs_FloatArr three = floats(3);
  three[0] = 1, three[1] = 2, three[2] = 3;
  g.setPixelWeights(3, three);
  EXPECT_EQ(0.0f, g.wgtArrE[8]);
  EXPECT_EQ(3.0f, g.wgtArrE[11]);
  for (int32 i = 0; i < 3; ++i) g.setPixelWeights(i, three);
  // -1.5, -0.5 and 0.5 fall in bin 0 (the halves to even), 1.5 in bin 2.
  EXPECT_EQ(1.0f + 1.0f + 1.0f + 3.0f, g.activity(kPatch, 2, 25.0f, 0.1f));
  EXPECT_NE(std::string::npos, errorOf([&] { g.setPixelWeights(4, three); }).find("pixel 4"));
  EXPECT_NE(std::string::npos, errorOf([&] { g.setPixelWeights(0, floats(2)); }).find("2 weights"));
  // No bins is a table of no weights, and scores 0.0 (written and read back).
  vpf_NdpFeature binless;
  binless.create(2, 2, 0, 0.0f, 1.0f);
  EXPECT_EQ(0, binless.wgtArrE.size());
  EXPECT_EQ(0.0f, binless.activity(kPatch, 2, 25.0f, 0.1f));
  vpf_NdpFeature binlessBack;
  vpf_test::readFrom(binlessBack, formOf(binless));
  EXPECT_EQ(formOf(binless), formOf(binlessBack));
  EXPECT_NE(std::string::npos, errorOf([&] { g.create(2, -2, 3, 0.0f, 1.0f); }).find("not a table"));
  // Sides whose product with the bins passes 64 bits are no table either.
  EXPECT_NE(std::string::npos, errorOf([&] { g.create(1 << 30, 1 << 30, 1 << 30, 0.0f, 1.0f); }).find("not a table"));
  EXPECT_EQ(0.0f, vpf_NdpFeature().activity(kPatch, 2, 25.0f, 0.1f));

  vpf_NdpFeature back;
  vpf_test::readFrom(back, formOf(g));
  EXPECT_EQ(formOf(g), formOf(back));
  // Any weight array is taken as stored: a longer one scores as its first
  // W x H x bins values, one that does not cover the table (fewer weights,
  // no bins, sizes beyond 32 bits) scores 0.0.
  vpf_NdpFeature longer = g;
  longer.wgtArrE.pushBack(100.0f);
  vpf_test::readFrom(back, formOf(longer));
  EXPECT_EQ(formOf(longer), formOf(back));
  EXPECT_EQ(13, back.wgtArrE.size());
  EXPECT_EQ(6.0f, back.activity(kPatch, 2, 25.0f, 0.1f));
  vpf_NdpFeature wrong = g;
  wrong.hSizeE = 4;
  vpf_NdpFeature noBins;
  noBins.patchWidthE = noBins.patchHeightE = 1;
  vpf_NdpFeature huge = g;
  huge.patchWidthE = huge.patchHeightE = huge.hSizeE = 1 << 30;
  for (const vpf_NdpFeature* odd : {&wrong, &noBins, &huge}) {
    vpf_test::readFrom(back, formOf(*odd));
    EXPECT_EQ(formOf(*odd), formOf(back));
    EXPECT_EQ(0.0f, back.activity(kPatch, 2, 25.0f, 0.1f));
  }
}

// Finite weights whose float sum passes the float range: the activity was
// infinite.
TEST_F(PatchFeaturesTest, WeightSumsPastTheFloatRange) {
  vpf_NdpFeature ndp;
  ndp.create(2, 1, 1, 0.0f, 1.0f);
  ndp.wgtArrE.fill(3e38f);
  vpf_PixelFeature pixel;
  pixel.setup(2, 1);
  pixel.wgtArrE.fill(3e38f);  // no pixel above its threshold 0: both subtract
  vpf_GlpFeature glp;
  glp.setSize(2, 1, 1, 1, 1);
  ebs_FloatArr table = floats(1);
  table[0] = 3e38f;
  for (int16 idx : {0, 1}) glp.addPatch(idx, floats(1), 0.0f, 0.0f, table);
  vpf_FourierFeature fourier;
  fourier.setSize(8, 8, 1);  // 32 coefficients of one entry each
  fourier.actArrE.fill(3e38f);
  uint8 flat[64];
  std::fill(flat, flat + 64, 90);
  const struct {
    const char* name;
    const vpf_Feature* feature;
    const uint8* patch;
    float expected;
  } kCases[] = {{"ndp", &ndp, kPatch, FLT_MAX},
                {"pixel", &pixel, kPatch, -FLT_MAX},
                {"glp", &glp, kPatch, FLT_MAX},
                {"fourier", &fourier, flat, FLT_MAX}};
  for (const auto& c : kCases) EXPECT_EQ(c.expected, c.feature->activity(c.patch, 2, 0.0f, 0.0f)) << c.name;
}

TEST_F(PatchFeaturesTest, PixelVote) {
  vpf_PixelFeature f;
  f.setup(2, 2);
  for (int32 k = 0; k < 4; ++k) f.set(k, 0.0f, 1.0f);
  // Against the mean 20: 30 and 40 above, 10 and 20 (at the mean) not.
  const uint8 patch[4] = {10, 20, 30, 40};
  EXPECT_EQ(0.0f, f.activity(patch, 2, 20.0f, 0.1f));  // 10, 20 not above; 30, 40 above
  EXPECT_EQ(-2.0f, f.activity(patch, 2, 30.0f, 0.1f));
  // invDev 0: the weight counts where the threshold is negative.
  f.set(1, -0.5f, 4.0f);
  f.set(2, -0.5f, 8.0f);
  EXPECT_EQ(-1.0f + 4.0f + 8.0f - 1.0f, f.activity(patch, 2, 25.0f, 0.0f));
  EXPECT_NE(std::string::npos, errorOf([&] { f.set(4, 0.0f, 1.0f); }).find("pixel 4"));
  f.setup(3, 2);
  EXPECT_EQ(0.0f, f.activity(kImage, 5, 15.0f, 0.1f));
  EXPECT_EQ(err("void vpf_Feature::rotateLeft90():\nFunction is not implemented in vpf_PixelFeature"),
            errorOf([&] { f.rotateLeft90(); }));
  EXPECT_EQ(0.0f, vpf_PixelFeature().activity(kPatch, 2, 25.0f, 0.1f));

  vpf_PixelFeature back;
  vpf_test::readFrom(back, formOf(f));
  EXPECT_EQ(formOf(f), formOf(back));
  EXPECT_EQ(0u, formOf(f).find("vpf_PixelFeature 1.00\nthr arr = "));
  // The arrays are taken as stored: longer ones score as their first W x H
  // entries, shorter ones (or a negative size) score 0.0.
  f.set(0, -10.0f, 2.0f);
  EXPECT_EQ(2.0f, f.activity(kImage, 3, 15.0f, 0.1f));
  vpf_PixelFeature longer = f;
  longer.thrArrE.pushBack(0.0f);
  longer.wgtArrE.pushBack(100.0f);
  vpf_test::readFrom(back, formOf(longer));
  EXPECT_EQ(formOf(longer), formOf(back));
  EXPECT_EQ(f.activity(kImage, 3, 15.0f, 0.1f), back.activity(kImage, 3, 15.0f, 0.1f));
  vpf_PixelFeature shorter = f;
  shorter.wgtArrE = floats(5);
  vpf_PixelFeature negative = f;
  negative.patchWidthE = negative.patchHeightE = -3;
  for (const vpf_PixelFeature* odd : {&shorter, &negative}) {
    vpf_test::readFrom(back, formOf(*odd));
    EXPECT_EQ(formOf(*odd), formOf(back));
    EXPECT_EQ(0.0f, back.activity(kImage, 3, 15.0f, 0.1f));
  }
  // Sizes go to the arrays as their product: two negative sides give six
  // entries, one negative side the arrays' own refusal, a product beyond
  // int32 the allocation failure. A patch with negative sides has no pixel
  // to vote: the six entries read six bytes of a patch sized as empty, so a
  // stored stage of -100 x -100 read 10000 bytes past a sequence's 1 x 1.
  vpf_PixelFeature turned;
  turned.setup(-2, -3);
  ASSERT_EQ(6, turned.thrArrE.size());
  for (int32 k = 0; k < 6; ++k) turned.set(k, 0.0f, 1.0f);
  EXPECT_EQ(0.0f, turned.activity(kImage, 3, 15.0f, 0.0f));
  vpf_PixelFeature negativeStage;
  negativeStage.setup(-100, -100);
  vpf_Sequence oneByOne;
  oneByOne.featureArrE.size(1);
  oneByOne.featureArrE.set(0, negativeStage);
  oneByOne.patchWidthE = oneByOne.patchHeightE = 1;
  vpf_Sequence stored;
  vpf_test::readFrom(stored, formOf(oneByOne));
  const std::vector<uint8> onePixel(1, 200);
  EXPECT_EQ(0.0f, stored.activity(onePixel.data(), 1));
  EXPECT_EQ("ert_RangeError void ert_TmplArr<Type>::size( int32 sizeA ): negative size -2",
            errorOf([&] { turned.setup(-1, 2); }));
  EXPECT_EQ(err("void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate 4294967296 units of 4 bytes\n"),
            errorOf([&] { turned.setup(65536, 65536); }));
  EXPECT_EQ(-2, turned.patchWidthE);
}

TEST_F(PatchFeaturesTest, GlpTemplates) {
  vpf_GlpFeature f;
  const uint8 flat[12] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(0.0f, f.activity(flat, 4, 0.0f, 0.0f));
  f.setSize(4, 3, 2, 2, 6);
  ebs_FloatArr act = floats(6);
  for (int32 k = 0; k < 6; ++k) act[k] = 10.0f * static_cast<float>(k);
  // Values 0, 1, 2, 3: bytes 0, 0, 1, 1 and the factor times sqrt(14).
  ebs_FloatArr ramp = floats(4);
  for (int32 k = 0; k < 4; ++k) ramp[k] = static_cast<float>(k);
  f.addPatch(5, ramp, 2.0f / std::sqrt(14.0f), 0.0f, act);
  EXPECT_EQ(std::string("\0\0\1\1", 4), std::string(f.ptcArrE.data, f.ptcArrE.data + 4));
  EXPECT_FLOAT_EQ(2.0f, f.facArrE[0]);
  // The same ramp at scales whose squares leave the float range: the same
  // bytes, and the factor times the length (it was inf, or 0).
  for (float scale : {1e20f, 1e-25f, 1e-40f}) {
    SCOPED_TRACE(scale);
    vpf_GlpFeature scaled;
    ebs_FloatArr values = floats(4);
    for (int32 k = 0; k < 4; ++k) values[k] = static_cast<float>(k) * scale;
    scaled.addPatch(0, values, 1.0f, 0.0f, act);
    EXPECT_EQ(std::string("\0\0\1\1", 4), std::string(scaled.ptcArrE.data, scaled.ptcArrE.data + 4));
    const double length = std::sqrt(14.0) * static_cast<double>(scale);
    EXPECT_NEAR(length, scaled.facArrE[0], length * 1e-5);
  }
  // The window at row 1, column 1 matches up to brightness and contrast:
  // c = 1, index round(2 - 0).
  const uint8 patch[12] = {9, 9, 9, 9, 9, 10, 10, 9, 9, 50, 50, 9};
  EXPECT_EQ(20.0f, f.activity(patch, 4, 0.0f, 0.0f));
  // A flat window: c = 0, index round(-thr) halves to even, clamped.
  struct Case {
    float thr, act;
  } kCases[] = {{-2.5f, 20.0f}, {-3.5f, 40.0f}, {1.0f, 0.0f}, {-9.0f, 50.0f}};
  for (const Case& c : kCases) {
    f.thrArrE[0] = c.thr;
    EXPECT_EQ(c.act, f.activity(flat, 4, 0.0f, 0.0f)) << c.thr;
  }
  // The rounded value is held as 16 bits: 65538 wraps to index 2.
  f.thrArrE[0] = 0.0f;
  f.facArrE[0] = 65538.0f;
  EXPECT_EQ(20.0f, f.activity(patch, 4, 0.0f, 0.0f));
  f.facArrE[0] = 2.0f;
  // A constant template stores zeros (no 1 / 0).
  ebs_FloatArr constant = floats(4);
  constant.fill(3.0f);
  f.addPatch(0, constant, 1.0f, 0.0f, act);
  EXPECT_EQ(std::string(4, '\0'), std::string(f.ptcArrE.data + 4, f.ptcArrE.data + 8));
  EXPECT_EQ(2, f.idxArrE.size());
  EXPECT_EQ(12, f.actArrE.size());

  vpf_GlpFeature back;
  vpf_test::readFrom(back, formOf(f));
  EXPECT_EQ(formOf(f), formOf(back));
  // Nothing is checked on reading: longer arrays score as the templates'
  // entries, templates that leave the patch or tables that fall short score
  // 0.0.
  vpf_GlpFeature longer = f;
  longer.ptcArrE.pushBack(9);
  longer.facArrE.pushBack(1.0f);
  longer.thrArrE.pushBack(1.0f);
  longer.actArrE.pushBack(1.0f);
  vpf_test::readFrom(back, formOf(longer));
  EXPECT_EQ(formOf(longer), formOf(back));
  EXPECT_EQ(f.activity(patch, 4, 0.0f, 0.0f), back.activity(patch, 4, 0.0f, 0.0f));
  vpf_GlpFeature outside = f;
  outside.idxArrE[1] = 3;  // column 3 + width 2 leaves the 4-wide patch
  vpf_GlpFeature shortTable = f;
  shortTable.tblSizeE = 7;
  vpf_GlpFeature huge = f;
  huge.widthE = huge.heightE = 1 << 30;
  for (const vpf_GlpFeature* odd : {&outside, &shortTable, &huge}) {
    vpf_test::readFrom(back, formOf(*odd));
    EXPECT_EQ(formOf(*odd), formOf(back));
    EXPECT_EQ(0.0f, back.activity(patch, 4, 0.0f, 0.0f));
  }
  // A stream error keeps the fields read before it.
  std::string broken = formOf(f);
  broken.replace(broken.find("\nheight ="), 9, "\nheigth =");
  vpf_GlpFeature partial;
  EXPECT_NE("", errorOf([&] { vpf_test::readFrom(partial, broken); }));
  EXPECT_EQ(2, partial.idxArrE.size());
  EXPECT_EQ(2, partial.widthE);
  EXPECT_EQ(0, partial.heightE);
}

TEST_F(PatchFeaturesTest, FourierTablesAndRefusals) {
  vpf_FourierFeature f;
  f.setSize(16, 16, 6);
  EXPECT_EQ(128, f.facArrE.size());  // 16 x 8 coefficients
  EXPECT_EQ(768, f.actArrE.size());
  ebs_FloatArr act = floats(6);
  for (int32 k = 0; k < 6; ++k) act[k] = static_cast<float>(1 << k);
  for (int32 c = 0; c < 128; ++c) f.setCoefficient(c, 0.0f, 0.0f, act);
  // A flat patch normalises to zeros: coefficient c takes index
  // clamp(round(-thr)), halves to even.
  uint8 flat[256];
  for (uint8& p : flat) p = 90;
  struct Case {
    float thr, each;
  } kCases[] = {{-2.5f, 4.0f}, {-3.5f, 16.0f}, {1.0f, 1.0f}, {-40.0f, 32.0f},
                // Held in 16 bits: 65539 wraps to index 3, 40000 to -25536, index 0.
                {-65539.0f, 8.0f}, {-40000.0f, 1.0f}};
  for (const Case& c : kCases) {
    for (int32 k = 0; k < 128; ++k) f.thrArrE[k] = c.thr;
    EXPECT_EQ(128.0f * c.each, f.activity(flat, 16, 0.0f, 0.0f)) << c.thr;
  }
  EXPECT_EQ(8, f.spectrumImage().height());
  const eim_ByteImage image = vpf_test::noiseImage(20, 17, 4);
  for (int32 c = 0; c < 128; ++c) f.facArrE[c] = 50.0f * static_cast<float>(c % 7), f.thrArrE[c] = 0.5f;
  uint8 patch[256];
  for (int32 y = 0; y < 16; ++y) {
    for (int32 x = 0; x < 16; ++x) patch[16 * y + x] = image.at(3 + x, 1 + y);
  }
  const float alone = f.activity(patch, 16, 0.0f, 0.0f);
  EXPECT_NE(128.0f, alone);

  struct Size {
    int32 w, h;
    const char* text;
  } kSizes[] = {{12, 12, "width is not a power of 2"},
                {4, 4, "transformXXX : image width < 8: not implemented"},
                {16, 8, "( inImageA.width() = 16 ) != ( inImageA.height() = 8 )"}};
  for (const Size& c : kSizes) {
    vpf_FourierFeature g;
    g.setSize(c.w, c.h, 1);
    EXPECT_NE(std::string::npos, errorOf([&] { g.activity(patch, c.w, 0.0f, 0.0f); }).find(c.text)) << c.w;
  }
  EXPECT_NE(std::string::npos, errorOf([&] { f.setCoefficient(128, 0.0f, 0.0f, act); }).find("coefficient 128"));
  EXPECT_NE(std::string::npos, errorOf([&] { f.setCoefficient(0, 0.0f, 0.0f, floats(5)); }).find("5 table values"));

  vpf_FourierFeature back;
  vpf_test::readFrom(back, formOf(f));
  EXPECT_EQ(formOf(f), formOf(back));
  // A stream that ends part way keeps the fields read before the failure.
  vpf_FourierFeature other;
  other.setSize(8, 8, 2);
  other.facArrE.fill(3.0f);
  const std::string cut = formOf(other).substr(0, formOf(other).find("act arr ="));
  EXPECT_NE("(no error)", errorOf([&] { vpf_test::readFrom(back, cut); }));
  EXPECT_EQ(3.0f, back.facArrE[0]);
  EXPECT_EQ(32, back.facArrE.size());
  EXPECT_EQ(f.actArrE.size(), back.actArrE.size());
  EXPECT_EQ(16, back.patchWidthE);
  vpf_test::readFrom(back, formOf(f));
  // At least n factors, thresholds and n x T table values are consistent:
  // longer arrays are taken and score as the first ones.
  vpf_FourierFeature longer = f;
  longer.facArrE.pushBack(1.0f);
  longer.thrArrE.pushBack(2.0f);
  longer.actArrE.pushBack(3.0f);
  vpf_test::readFrom(back, formOf(longer));
  EXPECT_EQ(formOf(longer), formOf(back));
  EXPECT_EQ(alone, back.activity(patch, 16, 0.0f, 0.0f));
  // Everything else is taken too; the evaluation then scores 0.0 or fails
  // in the transform's or the image's own checks.
  vpf_FourierFeature wrong = f;
  wrong.patchHeightE = 14;
  vpf_FourierFeature noTable = f;
  noTable.tblSizeE = 0;
  noTable.actArrE = floats(0);
  vpf_FourierFeature shortFactors = f;
  shortFactors.facArrE = floats(127);
  vpf_FourierFeature negative = f;
  negative.patchWidthE = negative.patchHeightE = -16;
  for (const vpf_FourierFeature* odd : {&wrong, &noTable, &shortFactors, &negative}) {
    vpf_test::readFrom(back, formOf(*odd));
    EXPECT_EQ(formOf(*odd), formOf(back));
  }
  EXPECT_NE(std::string::npos, errorOf([&] { back.activity(patch, 16, 0.0f, 0.0f); }).find("-16 x -16 pixels"));
  vpf_test::readFrom(back, formOf(wrong));
  EXPECT_NE(std::string::npos, errorOf([&] { back.activity(patch, 16, 0.0f, 0.0f); })
                                   .find("( inImageA.width() = 16 ) != ( inImageA.height() = 14 )"));
  for (const vpf_FourierFeature* none : {&noTable, &shortFactors}) {
    vpf_test::readFrom(back, formOf(*none));
    EXPECT_EQ(0.0f, back.activity(patch, 16, 0.0f, 0.0f));
  }
  // A stored patch size that no table backs is not evaluated at all: its
  // working images are never sized (nor its patch read).
  vpf_FourierFeature huge;
  huge.patchWidthE = huge.patchHeightE = 1 << 14;
  vpf_FourierFeature fresh;
  vpf_test::readFrom(fresh, formOf(huge));
  EXPECT_EQ(0.0f, fresh.activity(patch, 16, 0.0f, 0.0f));
  EXPECT_EQ(0, fresh.spectrumImage().size());
}

// Sizes whose coefficient count passes int32: with tables of 0 entries the
// count was cut to 32 bits (2^33 coefficients gave empty arrays under the
// sizes given), and with tables of 2^31 - 1 its product with the table
// size overflowed 64 bits. Run in a child: the overflow ends the process
// under the sanitizers.
TEST_F(PatchFeaturesTest, FourierSizesBeyondInt32AreRefused) {
  const struct {
    const char* name;
    int32 w, h, t;
  } kSizes[] = {{"2^33 coefficients", 1 << 17, 1 << 17, 0},
                {"3 x (2^30 - 1) coefficients", 3, INT32_MAX, 0},
                {"tables past 64 bits", INT32_MAX, INT32_MAX, INT32_MAX}};
  std::vector<fa_test::ChildRow> rows;
  for (const auto& c : kSizes) {
    rows.push_back({c.name, [c] {
                      vpf_FourierFeature f;
                      f.setSize(8, 8, 2);
                      const std::string e = errorOf([&] { f.setSize(c.w, c.h, c.t); });
                      return e.find("is not a feature") != std::string::npos && f.patchWidthE == 8 &&
                             f.facArrE.size() == 32 && f.actArrE.size() == 64;
                    }});
  }
  fa_test::expectEachHoldsInChild(rows);
}

// Sums over patches too large for 32 bits: a 512 x 260 patch whose upper
// half is 255 and lower half 0 (mean and deviation 127.5), projected by a
// logistic feature onto the same pattern, and a 20 x 20 GLP template of 255
// and 0 that matches its window. Each sum wrapped at 2^32 (the logistic
// projection to v = -126 instead of 1, the patch statistics to no deviation,
// the template's cross term to a correlation of -0.65 instead of 1). A
// sample of those pixels, as bytes or as floats scaled to 0 .. 255, keeps
// the patch's statistics.
TEST_F(PatchFeaturesTest, LargePatchSumsDoNotWrap) {
  const int32 w = 512, h = 260;
  std::vector<uint8> halves(static_cast<size_t>(w) * h, 0);
  std::fill(halves.begin(), halves.begin() + static_cast<ptrdiff_t>(w) * (h / 2), uint8{255});
  vpf_LogisticFeature projection;
  projection.patchWidthE = w;
  projection.patchHeightE = h;
  projection.dataE.size(w * h);
  for (int32 i = 0; i < w * h; ++i) projection.dataE[i] = halves[static_cast<size_t>(i)];
  projection.ffcE = 1.0f / static_cast<float>(w * h);
  projection.sumE = projection.ffcE * static_cast<float>(w * h / 2 * 255);
  projection.thrE = 126.5f;

  const int32 side = 20;
  std::vector<uint8> window(static_cast<size_t>(side) * side, 0);
  std::fill(window.begin(), window.begin() + side * side / 2, uint8{255});
  vpf_GlpFeature match;
  match.setSize(side, side, side, side, 3);
  ebs_FloatArr act = floats(3);
  for (int32 k = 0; k < 3; ++k) act[k] = 10.0f * static_cast<float>(k);
  match.addPatch(0, floats(side * side), 1.0f, 0.0f, act);
  for (int32 i = 0; i < side * side; ++i) match.ptcArrE[i] = window[static_cast<size_t>(i)];
  match.facArrE[0] = 2.0f;

  vpf_Sample bytes, scaled;
  bytes.assign(halves.data(), w, w, h);
  ebs_FloatArr ones = floats(w * h);
  for (int32 i = 0; i < w * h / 2; ++i) ones[i] = 1.0f;
  scaled.assign(ones, w, h);

  const struct {
    const char* name;
    float act, expected;
  } kCases[] = {
      {"logistic projection", projection.activity(halves.data(), w, 127.5f, 1.0f / 127.5f),
       static_cast<float>(std::tanh(0.5))},
      {"patch statistics", projection.activity(halves.data(), w), static_cast<float>(std::tanh(0.5))},
      {"sample of bytes", projection.activity(bytes), static_cast<float>(std::tanh(0.5))},
      {"sample of floats", projection.activity(scaled), static_cast<float>(std::tanh(0.5))},
      {"glp correlation", match.activity(window.data(), side, 0.0f, 0.0f), 20.0f},
  };
  for (const auto& c : kCases) EXPECT_NEAR(c.expected, c.act, 1e-3) << c.name;
}

// The NDP, pixel, GLP and Fourier features read their patch as one block of
// W x H bytes, rows W apart, and take no row width: the same bytes score the
// same with any imageWidthA, and the block at a window of a wider image is
// not that window (whose rows lie imageWidthA apart).
TEST_F(PatchFeaturesTest, ContiguousPatchWhateverTheRowWidth) {
  vpf_NdpFeature ndp;
  ndp.create(4, 3, 3, 0.0f, 1.0f);
  for (int32 i = 0; i < 12; ++i) {
    ebs_FloatArr bins = floats(3);
    for (int32 b = 0; b < 3; ++b) bins[b] = static_cast<float>((i + 1) * (b + 1) * (b + 1));
    ndp.setPixelWeights(i, bins);
  }
  vpf_PixelFeature pixels;
  pixels.setup(4, 3);
  for (int32 k = 0; k < 12; ++k) pixels.set(k, 0.0f, static_cast<float>(1 << k));
  vpf_GlpFeature glp;
  glp.setSize(4, 3, 2, 2, 16);
  ebs_FloatArr act = floats(16);
  for (int32 k = 0; k < 16; ++k) act[k] = static_cast<float>(k * k);
  ebs_FloatArr ramp = floats(4);
  for (int32 k = 0; k < 4; ++k) ramp[k] = static_cast<float>(k);
  glp.addPatch(5, ramp, 7.0f, -7.0f, act);
  glp.addPatch(2, ramp, -7.0f, -7.0f, act);
  vpf_FourierFeature fourier;
  fourier.setSize(16, 16, 6);
  ebs_FloatArr steps = floats(6);
  for (int32 k = 0; k < 6; ++k) steps[k] = static_cast<float>(1 << k);
  for (int32 c = 0; c < 128; ++c) fourier.setCoefficient(c, 0.5f, 50.0f * static_cast<float>(c % 7), steps);

  const eim_ByteImage image = vpf_test::noiseImage(40, 30, 9);
  const uint8* const corner = image.data + 2 * 40 + 5;
  struct Case {
    const char* name;
    const vpf_Feature* feature;
    float avg, invDev;
  } kCases[] = {{"ndp", &ndp, 128.0f, 0.02f},
                {"pixel", &pixels, 128.0f, 0.02f},
                {"glp", &glp, 0.0f, 0.0f},
                {"fourier", &fourier, 0.0f, 0.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int32 w = c.feature->patchWidth();
    const int32 h = c.feature->patchHeight();
    const float block = c.feature->activity(corner, w, c.avg, c.invDev);
    EXPECT_EQ(block, c.feature->activity(corner, 40, c.avg, c.invDev));
    EXPECT_EQ(block, c.feature->activity(corner, w + 3, c.avg, c.invDev));
    // The window itself, copied out: another patch, another score.
    std::vector<uint8> window(static_cast<size_t>(w) * h);
    for (int32 y = 0; y < h; ++y) {
      for (int32 x = 0; x < w; ++x) window[static_cast<size_t>(y) * w + x] = corner[y * 40 + x];
    }
    EXPECT_NE(block, c.feature->activity(window.data(), w, c.avg, c.invDev));
  }
}

}  // namespace
