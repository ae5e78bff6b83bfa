// Every class the ColorCascade library's factory creates: created by class
// id, filled, written and read back through the generic reader in text and
// binary form; the read object must write the same bytes (the classes
// compare by class only, so the bytes are the real check). Then hostile
// mutations of those streams through the same reader. A class joins by
// getting a filler here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <type_traits>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/ColorCascade/anglemap.h"
#include "Kernel/common/src/ColorCascade/channelarr.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/ColorCascade/patchsize.h"
#include "Kernel/common/src/ColorCascade/precisiondetector.h"
#include "Kernel/common/src/ColorCascade/quadfeature.h"
#include "Kernel/common/src/ColorCascade/rectfeature.h"
#include "Kernel/common/src/ColorCascade/sequence.h"
#include "Kernel/common/src/ColorCascade/specs.h"
#include "Kernel/common/src/ColorCascade/testing/cc_test_util.h"
#include "Kernel/common/src/ColorCascade/wavefeature.h"

namespace {

// Three small staged features, built by hand through their public fields, feed everything here:
// the filler table puts them into created objects and into containers, and the later tests change
// or cut copies of them. Checks compare written forms, so a field counts as kept only if it shows
// in the bytes or text. The feature builders return by value and the table stays constant, so
// tests share no changeable feature; what they do share is the library set-up that has to run
// before the first of them.
class ColorCascadeRoundTrip : public testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, not before each test.
  static void SetUpTestSuite() { vcf_init(); }
};

// Two stages of one and two quads on a 20 x 12 patch.
vcf_QuadFeature quadFeature() {
  // The layout must agree with itself, since filling by hand bypasses the checks that reading
  // makes: the stage sizes 1 + 2 account for the three atoms, there are two rejection thresholds
  // for two stages, and the active stages stay within 2.
  vcf_QuadFeature f;
  f.patchWidthE = 20;
  f.patchHeightE = 12;
  f.minVarianceE = 2.5f;
  f.stageSizeArrE.pushBack(1);
  f.stageSizeArrE.pushBack(2);
  for (float t : {-0.5f, 0.25f}) f.rejThrArrE.pushBack(t);
  f.fprArrE.pushBack(0.125f);
  f.specsE.rollE = -30.0f;
  f.specsE.colorFormatE = vcf_YUV0;
  // One of two stages is active, so the stored count differs from the stage count and a reader
  // that simply reset it would be noticed. The failed-read test searches for this value in the
  // text form.
  f.activeStagesE = 1;
  f.quadDataArrE.size(3);
  ebs_FloatArr thr, act;
  // Fifteen thresholds rise from -1.0 to 0.75 and the sixteen activities below run from -0.4375 to
  // 0.5. The steps are powers of two, so these floats are exact.
  for (int32 i = 0; i < 15; ++i) thr.pushBack(-1.0f + 0.125f * static_cast<float>(i));
  for (int32 i = 0; i < 16; ++i) act.pushBack(0.0625f * static_cast<float>(i - 7));
  for (int32 i = 0; i < 3; ++i) {
    vcf_QuadData& q = f.quadDataArrE[i];
    // The product is computed as int and still fits uint16 for the last atom: 0x1234 * 3 = 0x369C.
    // Channels run 0, 1, 2.
    q.create(20, 12, static_cast<uint8>(i), 1, 4, 2, static_cast<uint16>(0x1234 * (i + 1)), static_cast<uint8>(i));
    q.thrArr(thr);
    q.actArr(act);
  }
  return f;
}

// Two stages of one and two atoms on a 20 x 12 patch, the last with
// acceptance thresholds.
vcf_RectFeature rectFeature() {
  vcf_RectFeature f;
  f.patchWidthE = 20;
  f.patchHeightE = 12;
  // The inverse of the patch area, 20 * 12 = 240; it has to follow if the patch size above
  // changes.
  f.invAreaE = 1.0f / 240.0f;
  f.minVarianceE = 4.0f;
  f.stageSizeArrE.pushBack(1);
  f.stageSizeArrE.pushBack(2);
  for (float t : {-0.5f, 0.25f}) f.rejThrArrE.pushBack(t);
  f.fprArrE.pushBack(0.5f);
  f.specsE.panE = 15.0f;
  f.activeStagesE = 2;
  f.rectDataArrE.size(3);
  ebs_FloatArr act;
  for (int32 i = 0; i < 16; ++i) act.pushBack(0.125f * static_cast<float>(i - 8));
  for (int32 i = 0; i < 3; ++i) {
    vcf_RectData& r = f.rectDataArrE[i];
    // The atoms start at x = 0, 2 and 4, and the last argument comes to 4, 29 and 54, so no two
    // atoms are alike and a swapped order would change the bytes.
    r.create(20, 12, static_cast<uint8>(2 * i), 1, 2, 3, 4 * (6 * i + 1) + i);
    // For i = 0 the product is negative zero, which equals 0.0f in a comparison but has another
    // bit pattern.
    r.setWgtOffs(1.5f, -0.25f * static_cast<float>(i));
    r.actArr(act);
  }
  return f;
}

// A single stage of two atoms, and the one builder here that fills an acceptance threshold beside
// the rejection threshold.
vcf_WaveFeature waveFeature() {
  vcf_WaveFeature f;
  f.patchWidthE = 20;
  f.patchHeightE = 12;
  f.minVarianceE = 1.0f;
  f.colsE = 3;
  f.stageSizeArrE.pushBack(2);
  f.rejThrArrE.pushBack(-1.0f);
  f.accThrArrE.pushBack(2.5f);
  f.specsE.rollE = 90.0f;
  f.activeStagesE = 1;
  f.waveDataArrE.size(2);
  ebs_FloatArr thr, act;
  // Multiples of 0.1f are mostly not exact in binary, so the text form is also tried on values
  // that need rounding to decimals.
  for (int32 i = 0; i < 15; ++i) thr.pushBack(0.1f * static_cast<float>(i));
  for (int32 i = 0; i < 16; ++i) act.pushBack(0.25f * static_cast<float>(i) - 2.0f);
  for (int32 i = 0; i < 2; ++i) {
    vcf_WaveData& w = f.waveDataArrE[i];
    w.create(20, 12, static_cast<uint8>(i), 0, 2, 3, 3, static_cast<uint32>(i + 1), 1.0f, 0.5f * static_cast<float>(i),
             2.0f);
    w.thrArr(thr);
    w.actArr(act);
  }
  return f;
}

// The table is built on the first call and then shared. Each filler casts without a check, so its
// class id must name the very class it casts to.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vcf_CID_AngleMap,
       [](ebs_Object& o) {
         vcf_AngleMap& m = static_cast<vcf_AngleMap&>(o);
         for (float a : {10.0f, 50.5f}) m.srcArrE.pushBack(a);
         for (float a : {12.0f, 45.25f, 3.0f}) m.dstArrE.pushBack(a);
       }},
      {vcf_CID_Image3C,
       [](ebs_Object& o) {
         vcf_Image3C& m = static_cast<vcf_Image3C&>(o);
         m.widthE = 2;
         m.heightE = 1;
         // Two pixels in one row at three bytes each give the six bytes.
         for (uint8 b : {0, 128, 255, 7, 9, 11}) m.dataE.pushBack(b);
         m.colorFormatE = vcf_YUV;
       }},
      {vcf_CID_Patch,
       [](ebs_Object& o) {
         vcf_Patch& p = static_cast<vcf_Patch&>(o);
         p.widthE = 24;
         p.heightE = 20;
         p.imgWidthE = 64;
         p.imgHeightE = 48;
         p.intWidthE = 260;
         p.xE = 3;
         p.yE = -1;
       }},
      {vcf_CID_PatchSize, [](ebs_Object& o) { o = vcf_PatchSize(24, -3); }},
      {vcf_CID_PatchBuf,
       [](ebs_Object& o) {
         vcf_PatchBuf& b = static_cast<vcf_PatchBuf&>(o);
         for (int32 v : {0, 7, -1, 2147483647}) b.linE.pushBack(v);
         b.sqrE.pushBack(49);
       }},
      {vcf_CID_Opinion,
       [](ebs_Object& o) {
         vcf_Opinion& p = static_cast<vcf_Opinion&>(o);
         p.activityE = -1.25f;
         p.stageE = 3;
         // Above the largest int32 (2147483647), so a reader going through a signed 32-bit value
         // would not return it.
         p.stagesE = 4000000000u;
         p.statusE = -1;
         p.confidenceE = 0.1f;
       }},
      {vcf_CID_QuadFeature, [](ebs_Object& o) { o = quadFeature(); }},
      {vcf_CID_Sequence,
       [](ebs_Object& o) {
         vcf_Sequence& s = static_cast<vcf_Sequence&>(o);
         s.add(quadFeature());
         vcf_Sequence inner;
         inner.add(quadFeature());
         s.add(inner);
         // This must come after the adds, since each add sets the active size to the member count,
         // here 2. The nested sequence is accepted because its patch, taken from its own first
         // member, is no larger than 20 x 12.
         s.activeSizeE = 1;
       }},
      {vcf_CID_RectFeature, [](ebs_Object& o) { o = rectFeature(); }},
      {vcf_CID_WaveFeature, [](ebs_Object& o) { o = waveFeature(); }},
      {vcf_CID_ChannelArr,
       [](ebs_Object& o) {
         vcf_ChannelArr& a = static_cast<vcf_ChannelArr&>(o);
         a.featureListE.pushBack(quadFeature());
         a.featureListE.pushBack(rectFeature());
       }},
      {vcf_CID_PrecisionDetector,
       [](ebs_Object& o) {
         vcf_PrecisionDetector& d = static_cast<vcf_PrecisionDetector&>(o);
         d.patchSizeE = vcf_PatchSize(20, 12);
         d.scaleStepE = 1.25f;
         d.refDistanceE = 12.5f;
         d.borderWidthE = 2;
         d.internalSensitivityE = -1;
         d.mainChannelsE.featureListE.pushBack(waveFeature());
         d.preChannelsE.featureListE.pushBack(quadFeature());
         vcf_AngleMap map;
         map.srcArrE.pushBack(30.0f);
         map.dstArrE.pushBack(25.0f);
         d.tiltMapE.assign(map);
         d.maxObjectsE = 4.0f;
       }},
      {vcf_CID_Specs,
       [](ebs_Object& o) {
         vcf_Specs& s = static_cast<vcf_Specs&>(o);
         s.tiltE = 1.5f;
         s.panE = -20.0f;
         s.rollE = 180.0f;
         s.tiltDevE = 5.0f;
         s.panDevE = 7.25f;
         s.rollDevE = 15.0f;
         s.transDevE = 1.75f;
         s.scaleDevE = 0.125f;
         s.colorFormatE = vcf_YUV0;
       }},
  };
  return table;
}

TEST_F(ColorCascadeRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(vcf_CID_NoClass, vcf_CID_Image3C, vcf_classIdOf, fillers());
}

// An atom that create makes reads back from what the feature writes; one
// whose channel the response cannot read is not made.
TEST_F(ColorCascadeRoundTrip, AtomsCreateMakesReadBack) {
  struct Row {
    const char* name;
    bool wave;
    uint32 channel;
    const char* error;  // null: made
  } rows[] = {
      {"quad, channel 3", false, 3, nullptr},
      {"quad, channel 4", false, 4,
       "bool vcf_QuadData::create( int32 patchWidthA, int32 patchHeightA, uint8 xA, uint8 yA, uint8 wA, uint8 hA, "
       "uint16 sigA, uint8 colorA ):\nchannel 4 out of range 0..3"},
      {"wave, channel 3", true, 3, nullptr},
      {"wave, channel 4", true, 4, "bool vcf_WaveData::create( .... ):\nchannel 4 out of range 0..3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vcf_QuadFeature quads = quadFeature();
    vcf_WaveFeature waves = waveFeature();
    // Taken before create runs, so that a refused create can be shown to have changed nothing.
    const std::string before = row.wave ? fa_test::formOf(waves) : fa_test::formOf(quads);
    const std::string error = fa_test::errorOf([&] {
      if (row.wave) {
        // These are the arguments the builder gave atom 1, apart from the channel, so a refusal
        // can only come from the channel. The quad call below does the same.
        waves.waveDataArrE[1].create(20, 12, 1, 0, 2, 3, 3, row.channel, 1.0f, 0.5f, 2.0f);
      } else {
        quads.quadDataArrE[1].create(20, 12, 1, 1, 4, 2, 0x2468, static_cast<uint8>(row.channel));
      }
    });
    if (row.error != nullptr) {
      EXPECT_EQ(std::string("ert_Error ") + row.error, error);
      EXPECT_EQ(before, row.wave ? fa_test::formOf(waves) : fa_test::formOf(quads));
      // A refused atom leaves nothing new to write and read back.
      continue;
    }
    EXPECT_EQ("(no error)", error);
    // Written, read into a fresh feature, written again.
    auto again = [](const auto& featureA, esm_IOType typeA) {
      ert_TmplArr<uint8> bytes;
      featureA.writeToByteArr(bytes, typeA);
      // featureA is a const reference, so its type is stripped to the plain class to get an object
      // that can be read into.
      std::remove_cvref_t<decltype(featureA)> back;
      back.readFromByteArr(bytes, typeA);
      return fa_test::formOf(back, typeA);
    };
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      std::string back;
      // If the read raises, back stays empty and the comparison below fails as well. Both calls of
      // again return a string, which lets one conditional serve two feature classes.
      EXPECT_EQ("(no error)", fa_test::errorOf([&] { back = row.wave ? again(waves, type) : again(quads, type); }))
          << type;
      EXPECT_EQ(row.wave ? fa_test::formOf(waves, type) : fa_test::formOf(quads, type), back) << type;
    }
  }
}

// A read that fails part-way leaves a staged feature as it was; it left a
// layout of stage sizes, thresholds, active stages and atoms whose stage
// loop ran past its arrays. Every cut of another feature's binary form, and
// a text form whose active stages exceed its stages.
TEST_F(ColorCascadeRoundTrip, AFailedReadLeavesTheFeatureAsItWas) {
  auto check = [](const auto& featureA, const std::string& activeA) {
    std::remove_cvref_t<decltype(featureA)> other(featureA);
    // The source must differ from the target: with equal contents, fields overwritten by a partial
    // read would hold the same values and go unnoticed.
    other.roll(90.0f);
    const std::string before = fa_test::formOf(featureA, esm_IO_BINARY);
    ert_TmplArr<uint8> bytes;
    other.writeToByteArr(bytes, esm_IO_BINARY);
    // Cuts run from one byte to one short of the whole; the full length is left out because it
    // would read successfully.
    for (int32 cut = 1; cut < bytes.size(); ++cut) {
      ert_TmplArr<uint8> part;
      part.size(cut);
      for (int32 i = 0; i < cut; ++i) part[i] = bytes[i];
      // A fresh copy for each cut keeps damage from one failed read out of the next.
      std::remove_cvref_t<decltype(featureA)> target(featureA);
      EXPECT_NE("(no error)", fa_test::errorOf([&] { target.readFromByteArr(part, esm_IO_BINARY); })) << cut;
      EXPECT_EQ(before, fa_test::formOf(target, esm_IO_BINARY)) << cut;
    }
    // Nine exceeds the stage count of all three builders (2, 2 and 1). Here the stream is
    // complete, so the refusal comes from the value and not from running out of input.
    std::string text = vcf_test::replaced(fa_test::formOf(other), activeA, "active stages =      9");
    std::remove_cvref_t<decltype(featureA)> target(featureA);
    EXPECT_NE("(no error)", fa_test::errorOf([&] { target.readFromString(text.c_str()); }));
    EXPECT_EQ(before, fa_test::formOf(target, esm_IO_BINARY));
  };
  // The searched text must match the written form to the space, and the number is the builder's
  // activeStagesE: change one and the other has to follow. The wave form has two spaces before its
  // number.
  check(quadFeature(), "active stages = 1");
  check(rectFeature(), "active stages = 2");
  check(waveFeature(), "active stages =  1");
}

}  // namespace
