#include "Kernel/common/src/GaborCue/aphpyrtrf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <regex>
#include <string>

#include "Kernel/common/src/GaborCue/abshomcueimg.h"
#include "Kernel/common/src/GaborCue/abshomtrf.h"
#include "Kernel/common/src/GaborCue/abspyrcueimg.h"
#include "Kernel/common/src/GaborCue/abspyrtrf.h"
#include "Kernel/common/src/GaborCue/aphhomcueimg.h"
#include "Kernel/common/src/GaborCue/aphhomtrf.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;
using egc_test::formOf;
using egc_test::readFrom;
using egc_test::units;

class APhPyrTrfTest : public egc_test::GaborCueTest {};

// Two kernels: one full-size (8 x 8), one of level 1 (4 x 4).
egc_APhPyrCueImg twoLevels() {
  egc_GaborParam p;
  p.init(2, 1, 1.0, 0.5, 6.0, 2.0);
  ets_Float2DVecArr offsets;
  offsets.size(2);
  offsets[0] = ets_Float2DVec(0.0f, 0.0f);
  offsets[1] = ets_Float2DVec(0.25f, 0.0f);
  egc_APhPyrCueImg image;
  image.init(8, 8, p, offsets);
  image.kernelImageArrE[0].size(8, 8);
  image.kernelImageArrE[1].size(4, 4);
  for (int32 i = 0; i < 64; ++i) image.kernelImageArrE[0].data[i] = ebs_AbsPhase(1.0f, ebs_Phase(static_cast<uint16>(i)));
  for (int32 i = 0; i < 16; ++i) {
    image.kernelImageArrE[1].data[i] = ebs_AbsPhase(static_cast<float>(i + 1), ebs_Phase(static_cast<uint16>(i * 100)));
  }
  image.initLevels();
  return image;
}

TEST_F(APhPyrTrfTest, CueImageReads) {
  egc_APhPyrCueImg image = twoLevels();
  ASSERT_EQ(2, image.levelSizeArrE.size());
  EXPECT_EQ(1, image.levelSizeArrE[0]);
  EXPECT_EQ(1, image.levelSizeArrE[1]);
  EXPECT_EQ(static_cast<int16>(units(0.25f)), image.kOffsetXArrE[1]);
  auto raw = [&](float xA, float yA) {
    const egc_APhCue& jet = static_cast<const egc_APhCue&>(image.cue(xA, yA));
    // Undo the normalisation by the full-size kernel's known amplitude 1.
    return std::make_pair(jet[1].abs / jet[0].abs, jet[1].phase.code);
  };
  // Even pixel: the sampled value; odd x: the mean of its two neighbours,
  // the right one wrapping to column 0.
  EXPECT_FLOAT_EQ(6.0f, raw(2, 2).first);  // sample (1, 1)
  EXPECT_FLOAT_EQ(0.5f * (6.0f + 7.0f), raw(3, 2).first);
  EXPECT_FLOAT_EQ(0.5f * (8.0f + 5.0f), raw(7, 2).first);
  EXPECT_EQ(raw(2.4f, 3.6f), raw(2.0f, 4.0f));
  EXPECT_EQ(raw(-1.0f, 0.0f), raw(7.0f, 0.0f));
  EXPECT_EQ(raw(0.0f, 8.0f), raw(0.0f, 0.0f));
  const egc_APhCue& jet = static_cast<const egc_APhCue&>(image.cue(5, 1));
  EXPECT_NEAR(1.0f, jet.absEnergy(), 1e-6);
  // Amplitudes whose float energy overflows still normalise (they were zeroed).
  egc_APhPyrCueImg huge = twoLevels();
  for (int32 i = 0; i < 64; ++i) huge.kernelImageArrE[0].data[i].abs = 1e30f;
  for (int32 i = 0; i < 16; ++i) huge.kernelImageArrE[1].data[i].abs = 3e30f;
  EXPECT_NEAR(1.0f, static_cast<const egc_APhCue&>(huge.cue(5, 1)).absEnergy(), 1e-6);

  egc_APhPyrCueImg empty;
  EXPECT_NE("(no error)", errorOf([&] { empty.cue(0, 0); }));
  EXPECT_NE("(no error)", errorOf([&] { image.cue(INFINITY, 0); }));
  egc_APhPyrCueImg copy(empty);  // an image without parameters copies
  egc_APhPyrCueImg back;
  readFrom(back, formOf(image));
  EXPECT_EQ(formOf(image), formOf(back));
  EXPECT_EQ(raw(3, 5), std::make_pair(static_cast<const egc_APhCue&>(back.cue(3, 5))[1].abs /
                                          static_cast<const egc_APhCue&>(back.cue(3, 5))[0].abs,
                                      static_cast<const egc_APhCue&>(back.cue(3, 5))[1].phase.code));
  // More k offsets than kernels are kept, read and written as they stand.
  ets_Float2DVecArr more;
  more.size(3);
  more[0] = image.kOffsetArrE[0];
  more[1] = image.kOffsetArrE[1];
  more[2] = ets_Float2DVec(0.5f, 0.5f);
  egc_APhPyrCueImg longer;
  longer.init(8, 8, image.gaborParam(), more);
  for (int32 i = 0; i < 2; ++i) longer.kernelImageArrE[i] = image.kernelImageArrE[i];
  longer.initLevels();
  EXPECT_EQ(static_cast<const egc_APhCue&>(image.cue(3, 5))[1].phase.code,
            static_cast<const egc_APhCue&>(longer.cue(3, 5))[1].phase.code);
  readFrom(back, formOf(longer));
  EXPECT_EQ(3, back.kOffsetArrE.size());
  EXPECT_EQ(formOf(longer), formOf(back));
  // Kernel images that grow along the kernel order are refused.
  egc_APhPyrCueImg grown = twoLevels();
  grown.kernelImageArrE[0].size(4, 4);
  grown.kernelImageArrE[1].size(8, 8);
  EXPECT_NE("(no error)", errorOf([&] { grown.initLevels(); }));
  egc_GaborParam rising;
  rising.init(2, 1, 1.0, 2.0, 6.0, 2.0);
  EXPECT_EQ(err("void egc_APhPyrCueImg::init( int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA ): "
                "gabor parameters must be sorted for this cue image"),
            errorOf([&] { image.init(8, 8, rising, image.kOffsetArrE); }));
  EXPECT_EQ(8, image.width());
}

// Two amplitude kernels: one full-size (8 x 8), one of level 1 (4 x 4).
egc_AbsPyrCueImg twoAbsLevels() {
  egc_GaborParam p;
  p.init(2, 1, 1.0, 0.5, 6.0, 2.0);
  egc_AbsPyrCueImg image;
  image.init(8, 8, p);
  image.imageArrE[0].size(8, 8);
  image.imageArrE[1].size(4, 4);
  image.imageArrE[0].fill(1.0f);
  image.imageArrE[1].fill(2.0f);
  image.initLevels();
  return image;
}

// The sides of every jet image are public. Set past its jets after they
// were laid out, a read formed the jet count in int32 (65536 x 65536) or
// indexed the kernel images by a width (or mask) they were not built for,
// past their ends. So were a pyramid's kernel images, level counts and k
// offsets, resized after its levels were built. Such a read holds no jets;
// with the sides set back it reads again. Each row runs in a child process: before the mend the
// sanitizers ended it.
TEST_F(APhPyrTrfTest, SidesSetPastTheJetsReadNone) {
  const std::string none = ": the image holds no jets";
  const std::string hom = "const evc_Cue& egc_%sHomCueImg::cue( float xA, float yA ) const";
  const std::string pyr = "const evc_Cue& egc_%sPyrCueImg::cue( float xA, float yA ) const";
  auto named = [](std::string sigA, const char* kindA) { return sigA.replace(sigA.find("%s"), 2, kindA); };
  const struct {
    const char* name;
    std::function<std::string(bool)> read;  // true: with the sides set past the jets
    std::string error;
  } rows[] = {
      {"phase jets 65536 x 65536",
       [](bool spoilA) {
         egc_APhHomCueImg image;
         image.init(4, 3, family5x8());
         if (spoilA) image.widthE = image.heightE = 65536;
         return errorOf([&] { image.cue(1.0f, 1.0f); });
       },
       named(hom, "APh")},
      {"amplitude jets 65536 x 65536",
       [](bool spoilA) {
         egc_AbsHomCueImg image;
         image.init(4, 3, family5x8());
         if (spoilA) image.widthE = image.heightE = 65536;
         return errorOf([&] { image.cue(1.0f, 1.0f); });
       },
       named(hom, "Abs")},
      {"phase pyramid wider than its levels",
       [](bool spoilA) {
         egc_APhPyrCueImg image = twoLevels();
         if (spoilA) image.widthE = 16;
         return errorOf([&] { image.cue(7.0f, 7.0f); });
       },
       named(pyr, "APh")},
      {"phase pyramid mask past its width",
       [](bool spoilA) {
         egc_APhPyrCueImg image = twoLevels();
         if (spoilA) image.widthMaskE = 255;
         return errorOf([&] { image.cue(200.0f, 200.0f); });
       },
       named(pyr, "APh")},
      {"amplitude pyramid wider than its levels",
       [](bool spoilA) {
         egc_AbsPyrCueImg image = twoAbsLevels();
         if (spoilA) image.widthE = 16, image.maskE = 15;
         return errorOf([&] { image.cue(15.0f, 15.0f); });
       },
       named(pyr, "Abs")},
      {"amplitude pyramid at sub pixels, 2^24 wide",
       [](bool spoilA) {
         egc_AbsPyrCueImg image = twoAbsLevels();
         image.subPixelE = true;
         if (spoilA) image.widthE = 1 << 24;
         return errorOf([&] { image.cue(15.0f, 15.0f); });
       },
       named(pyr, "Abs")},
      {"phase pyramid kernel image shrunk after its levels",
       [](bool spoilA) {
         egc_APhPyrCueImg image = twoLevels();
         if (spoilA) image.kernelImageArrE[0].size(1, 1);
         return errorOf([&] { image.cue(7.0f, 7.0f); });
       },
       named(pyr, "APh")},
      {"phase pyramid kernel images dropped after its levels",
       [](bool spoilA) {
         egc_APhPyrCueImg image = twoLevels();
         if (spoilA) image.kernelImageArrE.size(1);
         return errorOf([&] { image.cue(7.0f, 7.0f); });
       },
       named(pyr, "APh")},
      {"phase pyramid k offsets dropped after its levels",
       [](bool spoilA) {
         egc_APhPyrCueImg image = twoLevels();
         if (spoilA) image.kOffsetXArrE.size(0);
         return errorOf([&] { image.cue(7.0f, 7.0f); });
       },
       named(pyr, "APh")},
      {"amplitude pyramid kernel image shrunk after its levels",
       [](bool spoilA) {
         egc_AbsPyrCueImg image = twoAbsLevels();
         if (spoilA) image.imageArrE[1].size(1, 1);
         return errorOf([&] { image.cue(7.0f, 7.0f); });
       },
       named(pyr, "Abs")},
      {"amplitude pyramid level counts raised after its levels",
       [](bool spoilA) {
         egc_AbsPyrCueImg image = twoAbsLevels();
         if (spoilA) image.levelSizeArrE[1] = 5;
         return errorOf([&] { image.cue(static_cast<int16>(7), static_cast<int16>(7)); });
       },
       "const evc_Cue& egc_AbsPyrCueImg::cue( int16 xA, int16 yA ) const"},
      {"amplitude pyramid mask past its width, whole pixels",
       [](bool spoilA) {
         egc_AbsPyrCueImg image = twoAbsLevels();
         if (spoilA) image.maskE = 255;
         return errorOf([&] { image.cue(static_cast<int16>(200), static_cast<int16>(200)); });
       },
       "const evc_Cue& egc_AbsPyrCueImg::cue( int16 xA, int16 yA ) const"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ("(no error)", row.read(false));
    EXPECT_EXIT(
        {
          std::string error = row.read(true);
          fprintf(stderr, "%s", error.c_str());
          exit(error == err(row.error + none) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// Both pyramids count their levels by ebs_safeLog2 of the width quotients,
// so its range errors come out for a kernel image wider than the image and a
// quotient that is no power of two; shapes the reads would index past are
// refused on top.
TEST_F(APhPyrTrfTest, LevelsOfKernelImages) {
  const char kZero[] = "ert_RangeError int32 ebs_safeLog2( int32 widthA ): widthA = 0 <= 0";
  struct Case {
    const char* name;
    int32 width;
    int32 first, second;  // the two kernel images' sides
    std::string message;  // "" for any refusal
  } cases[] = {
      {"as transformed", 8, 8, 4, "(no error)"},
      {"a kernel image wider than the image", 8, 16, 8, kZero},
      {"the last kernel image wider than the image", 8, 8, 16, kZero},
      {"an image without width", 0, 8, 4, kZero},
      {"a quotient that is no power of two", 12, 12, 4,
       "ert_RangeError int32 ebs_safeLog2( int32 widthA ): widthA = 3 is not power of 2"},
      {"kernel images that grow", 8, 4, 8, ""},
      {"a kernel image without width", 8, 8, 0, ""},
      {"a side that is no power of two", 12, 12, 6, ""},
  };
  egc_GaborParam p;
  p.init(2, 1, 1.0, 0.5, 6.0, 2.0);
  ets_Float2DVecArr offsets;
  offsets.size(2);
  offsets[0] = offsets[1] = ets_Float2DVec(0.0f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    egc_APhPyrCueImg aph;
    aph.init(c.width, c.width, p, offsets);
    aph.kernelImageArrE[0].size(c.first, c.first);
    aph.kernelImageArrE[1].size(c.second, c.second);
    egc_AbsPyrCueImg abs;
    abs.init(c.width, c.width, p);
    abs.imageArrE[0].size(c.first, c.first);
    abs.imageArrE[1].size(c.second, c.second);
    for (const std::string& error : {errorOf([&] { aph.initLevels(); }), errorOf([&] { abs.initLevels(); })}) {
      if (c.message.empty()) {
        EXPECT_EQ(0u, error.find("ert_Error void egc_")) << error;
      } else {
        EXPECT_EQ(c.message, error);
      }
    }
    // Reading runs the same count over the stored kernel images.
    if (c.width == 8) {
      egc_APhPyrCueImg aphBack;
      egc_AbsPyrCueImg absBack;
      EXPECT_EQ(errorOf([&] { aph.initLevels(); }), errorOf([&] { readFrom(aphBack, formOf(aph)); }));
      EXPECT_EQ(errorOf([&] { abs.initLevels(); }), errorOf([&] { readFrom(absBack, formOf(abs)); }));
    }
  }
}

TEST_F(APhPyrTrfTest, PhaseCorrection) {
  eim_AbsPhaseImage image;
  image.size(4, 4);
  image.fill(ebs_AbsPhase(1.0f, ebs_Phase(0)));
  egc_APhPyrTrf::phaseCorrection(image, ets_Float2DVec(0.5f, 0.0f), 16);
  EXPECT_EQ(static_cast<uint16>(3 * units(0.5f * 4)), image.data[1 * 4 + 3].phase.code);
  EXPECT_EQ(image.data[3].phase.code, image.data[2 * 4 + 3].phase.code);
  image.fill(ebs_AbsPhase(1.0f, ebs_Phase(0)));
  egc_APhPyrTrf::phaseCorrection(image, ets_Float2DVec(0.0f, 0.3f), 16);
  EXPECT_EQ(units((0.3f * 4.0f) * 3.0f), image.data[1 * 4 + 2].phase.code);
  image.fill(ebs_AbsPhase(1.0f, ebs_Phase(7)));
  egc_APhPyrTrf::phaseCorrection(image, ets_Float2DVec(0.0f, 0.0f), 16);
  EXPECT_EQ(7, image.data[5].phase.code);
  eim_AbsPhaseImage none;
  EXPECT_EQ("ert_RangeError egc_APhPyrTrf::phaseCorrection( eim_AbsPhaseImage&, const ets_Float2DVec&, int32 ): width "
            "of subsampled image is zero",
            errorOf([&] { egc_APhPyrTrf::phaseCorrection(none, ets_Float2DVec(1, 0), 16); }));
}

TEST_F(APhPyrTrfTest, Transform) {
  ebs_ObjectPtr made = egc_createTrafo(egc_classIdOf(egc_CID_APhCue), family5x8(), 0);
  ASSERT_STREQ("egc_APhPyrTrf", made->classId().name);
  const egc_APhPyrTrf& trafo = static_cast<const egc_APhPyrTrf&>(*made);
  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 13 + (i >> 6) * 5) & 0xff);
  egc_APhHomCueImg wrong;
  EXPECT_EQ(err("evc_CueImage& egc_APhPyrTrf::transform( const eim_Image& imageA, evc_CueImage& outCueImageA ) const: "
                "outCueImageA 'egc_APhHomCueImg' must be 'egc_APhPyrCueImg'"),
            errorOf([&] { trafo.transform(image, wrong); }));
  egc_APhPyrCueImg cues;
  trafo.transform(image, cues);
  EXPECT_TRUE(trafo.initializedE);
  EXPECT_NEAR(1.0f, static_cast<const egc_APhCue&>(cues.cue(17, 30)).absEnergy(), 1e-5);
  egc_GaborParam rising;
  rising.init(2, 2, 0.5, 1.5, 6.0, 2.0);
  egc_APhPyrTrf unsorted;
  unsorted.gaborParamE = rising;
  EXPECT_NE("(no error)", errorOf([&] { unsorted.transform(image, cues); }));
  EXPECT_TRUE(unsorted.initializedE);  // the frequency kernels were set up first
}

// A transform that has run, given other parameters directly (its flag left
// set), reads as a fresh transform of them: the old family's kernels wrote
// past the pyramids' kernel images for a family of fewer kernels, and the
// homogeneous transforms refused one of more.
template <class Trafo, class CueImage>
void expectParametersTakeEffect(const eim_Image& imageA, const egc_GaborParam& firstA, const egc_GaborParam& thenA) {
  Trafo trafo;
  trafo.gaborParamE = firstA;
  CueImage cues;
  trafo.transform(imageA, cues);
  trafo.gaborParamE = thenA;
  trafo.transform(imageA, cues);
  Trafo fresh;
  fresh.gaborParamE = thenA;
  CueImage expected;
  fresh.transform(imageA, expected);
  std::string want = formOf(expected.cue(17.0f, 30.0f), esm_IO_BINARY);
  EXPECT_EQ(want, formOf(cues.cue(17.0f, 30.0f), esm_IO_BINARY)) << trafo.classId().name;
}

TEST_F(APhPyrTrfTest, ParametersSetAfterATransformTakeEffect) {
  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 13 + (i >> 6) * 5) & 0xff);
  egc_GaborParam fewer;
  fewer.init(2, 4, 1.0, 0.5, 6.0, 2.0);
  EXPECT_EQ("(no error)", errorOf([&] { expectParametersTakeEffect<egc_APhPyrTrf, egc_APhPyrCueImg>(image, family5x8(), fewer); }));
  EXPECT_EQ("(no error)", errorOf([&] { expectParametersTakeEffect<egc_APhHomTrf, egc_APhHomCueImg>(image, fewer, family5x8()); }));
  EXPECT_EQ("(no error)", errorOf([&] { expectParametersTakeEffect<egc_AbsPyrTrf, egc_AbsPyrCueImg>(image, family5x8(), fewer); }));
  EXPECT_EQ("(no error)", errorOf([&] { expectParametersTakeEffect<egc_AbsHomTrf, egc_AbsHomCueImg>(image, fewer, family5x8()); }));
  // As many kernels, other values: each changed field alone.
  egc_GaborParam otherK, otherSigma, otherPrecision;
  otherK.init(2, 4, 0.8, 0.5, 6.0, 2.0);
  otherSigma.init(2, 4, 1.0, 0.5, 4.0, 2.0);
  otherPrecision.init(2, 4, 1.0, 0.5, 6.0, 8.0);
  for (const egc_GaborParam* then : {&otherK, &otherSigma, &otherPrecision}) {
    SCOPED_TRACE(then == &otherK ? "k" : then == &otherSigma ? "sigma" : "precision");
    EXPECT_EQ("(no error)", errorOf([&] { expectParametersTakeEffect<egc_APhPyrTrf, egc_APhPyrCueImg>(image, fewer, *then); }));
    EXPECT_EQ("(no error)", errorOf([&] { expectParametersTakeEffect<egc_APhHomTrf, egc_APhHomCueImg>(image, fewer, *then); }));
    EXPECT_EQ("(no error)", errorOf([&] { expectParametersTakeEffect<egc_AbsPyrTrf, egc_AbsPyrCueImg>(image, fewer, *then); }));
    EXPECT_EQ("(no error)", errorOf([&] { expectParametersTakeEffect<egc_AbsHomTrf, egc_AbsHomCueImg>(image, fewer, *then); }));
  }
}

// The amplitude pyramid's jets equal the amplitudes of the amplitude-and-
// phase pyramid's within rounding (whole pixels), and sub-pixel reads fall
// on 1/256 pixel.
TEST_F(APhPyrTrfTest, AmplitudePyramid) {
  egc_GaborParam wide;
  wide.init(5, 8, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 6.0);  // blocks of 32, 16, 8
  ebs_ObjectPtr made = egc_createTrafo(egc_classIdOf(egc_CID_AbsCue), wide, 0);
  ASSERT_STREQ("egc_AbsPyrTrf", made->classId().name);
  const egc_AbsPyrTrf& amplitudes = static_cast<const egc_AbsPyrTrf&>(*made);
  EXPECT_FALSE(amplitudes.subPixelE);
  egc_APhPyrTrf phased;
  phased.gaborParamE = wide;
  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 13 + (i >> 6) * 5) & 0xff);
  egc_AbsPyrCueImg absCues;
  egc_APhPyrCueImg aphCues;
  amplitudes.transform(image, absCues);
  phased.transform(image, aphCues);
  EXPECT_GE(absCues.levelSizeArrE.size(), 3);
  const float points[][2] = {{0, 0}, {5, 9}, {63, 17}, {30, 63}, {-1, -1}, {12.4f, 40.6f}};
  for (const auto& pt : points) {
    egc_AbsCue a(static_cast<const egc_AbsCue&>(absCues.cue(pt[0], pt[1])));
    const egc_APhCue& b = static_cast<const egc_APhCue&>(aphCues.cue(pt[0], pt[1]));
    for (int32 k = 0; k < 40; ++k) EXPECT_NEAR(b[k].abs, a[k], 1e-5) << pt[0] << "," << pt[1] << " " << k;
  }
  ebs_ObjectPtr fine = egc_createTrafo(egc_classIdOf(egc_CID_AbsCue), wide, 2);
  EXPECT_TRUE(static_cast<const egc_AbsPyrTrf&>(*fine).subPixelE);
  static_cast<const egc_AbsPyrTrf&>(*fine).transform(image, absCues);
  egc_AbsCue x1(static_cast<const egc_AbsCue&>(absCues.cue(10.5f, 3.0f)));
  egc_AbsCue x2(static_cast<const egc_AbsCue&>(absCues.cue(10.501f, 3.0f)));
  egc_AbsCue x3(static_cast<const egc_AbsCue&>(absCues.cue(10.51f, 3.0f)));
  EXPECT_EQ(x1[39], x2[39]);
  EXPECT_NE(x1[39], x3[39]);
  EXPECT_NEAR(1.0f, x3.sim(x3), 1e-5);
  EXPECT_NE("(no error)", errorOf([&] { egc_AbsPyrCueImg().cue(0.0f, 0.0f); }));
  egc_AbsPyrCueImg copy(egc_AbsPyrCueImg{});  // no parameters: copies
  egc_AbsPyrCueImg back;
  readFrom(back, formOf(absCues, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(formOf(absCues, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  EXPECT_NE("(no error)", errorOf([&] { amplitudes.transform(image, aphCues); }));
}

// The text form of a cue image with its own width and height replaced (the
// first two such lines; the kernel images' follow them).
std::string withSides(const std::string& textA, int32 widthA, int32 heightA) {
  std::string s = std::regex_replace(textA, std::regex("width = +-?[0-9]+"), "width =  " + std::to_string(widthA),
                                     std::regex_constants::format_first_only);
  return std::regex_replace(s, std::regex("height = +-?[0-9]+"), "height = " + std::to_string(heightA),
                            std::regex_constants::format_first_only);
}

// Both pyramids read their sides before anything uses them: the position
// mask is side - 1, the sub-pixel period 256 x side, and the levels follow
// from the width. Without kernels any side from 0 to 32768 is kept; with
// kernels the image is square and its side a power of two up to 32768. The
// phase pyramid masks both coordinates with its width and reads its kernel
// images by their own sides: its height is taken as stored.
TEST_F(APhPyrTrfTest, StoredSidesAreBoundedAsTheyAreRead) {
  egc_AbsPyrCueImg absTwo;
  {
    egc_GaborParam p;
    p.init(2, 1, 1.0, 0.5, 6.0, 2.0);
    absTwo.init(8, 8, p);
    absTwo.imageArrE[0].size(8, 8);
    absTwo.imageArrE[1].size(4, 4);
    for (int32 i = 0; i < 64; ++i) absTwo.imageArrE[0].data[i] = 1.0f;
    for (int32 i = 0; i < 16; ++i) absTwo.imageArrE[1].data[i] = static_cast<float>(i);
    absTwo.subPixelE = true;
    absTwo.initLevels();
  }
  const std::string forms[2][2] = {{formOf(egc_AbsPyrCueImg{}), formOf(absTwo)},
                                   {formOf(egc_APhPyrCueImg{}), formOf(twoLevels())}};
  struct Case {
    const char* name;
    bool kernels;
    int32 width, height;
    bool reads;
    bool aphReads;
  } cases[] = {
      {"no kernels, none stored", false, 0, 0, true, true},
      {"no kernels, any sides in range", false, 5, 3, true, true},
      {"no kernels, the largest side", false, 32768, 32768, true, true},
      {"no kernels, the smallest width", false, INT_MIN, 0, false, false},
      {"no kernels, a negative height", false, 0, -1, false, true},
      {"no kernels, a side past 32768", false, 32769, 1, false, false},
      {"no kernels, the largest width", false, INT_MAX, 0, false, false},
      {"kernels, as written", true, 8, 8, true, true},
      {"kernels, not square", true, 8, 16, false, true},
      {"kernels, a height past 32768", true, 8, INT_MAX, false, true},
      {"kernels, no power of two", true, 12, 12, false, false},
      {"kernels, a side past 32768", true, 65536, 65536, false, false},
      // 256 x side would leave int32 at the first sub-pixel read.
      {"kernels, far past 32768", true, 1 << 23, 1 << 23, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string absText = withSides(forms[0][c.kernels], c.width, c.height);
    const std::string aphText = withSides(forms[1][c.kernels], c.width, c.height);
    egc_AbsPyrCueImg absBack;
    egc_APhPyrCueImg aphBack;
    const std::string absError = errorOf([&] { readFrom(absBack, absText); });
    const std::string aphError = errorOf([&] { readFrom(aphBack, aphText); });
    const int32 k = c.kernels ? 2 : 0;
    if (c.reads) {
      EXPECT_EQ("(no error)", absError);
      EXPECT_EQ(c.width, absBack.width());
      if (c.kernels) {
        const egc_AbsCue jet(static_cast<const egc_AbsCue&>(absBack.cue(5.25f, 3.5f)));
        EXPECT_NEAR(1.0f, jet.sim(jet), 1e-5);
      }
    } else {
      EXPECT_EQ(err("esm_InStream& egc_AbsPyrCueImg::read( esm_InStream& inA ):\n" + std::to_string(k) +
                    " kernels for a " + std::to_string(c.width) + " x " + std::to_string(c.height) + " image"),
                absError);
      EXPECT_EQ(0, absBack.width());
    }
    if (c.aphReads) {
      EXPECT_EQ("(no error)", aphError);
      EXPECT_EQ(c.height, aphBack.height());
      EXPECT_EQ(aphText, formOf(aphBack));
      if (c.kernels) {
        const egc_APhCue jet(static_cast<const egc_APhCue&>(aphBack.cue(5.25f, 7.5f)));
        const egc_APhCue square(static_cast<const egc_APhCue&>(twoLevels().cue(5.25f, 7.5f)));
        EXPECT_EQ(formOf(square), formOf(jet));
      }
    } else {
      EXPECT_EQ(err("esm_InStream& egc_APhPyrCueImg::read( esm_InStream& inA ):\n" + std::to_string(k) +
                    " k offsets for " + std::to_string(k) + " kernels of a " + std::to_string(c.width) + " x " +
                    std::to_string(c.height) + " image"),
                aphError);
      EXPECT_EQ(0, aphBack.width());
    }
  }
}

// A stored amplitude pyramid (found by fuzzing), behind a reference, without
// kernels and INT32_MIN columns wide: making its position mask overflowed.
// Refused as it is read.
TEST_F(APhPyrTrfTest, StoredPyramidOfTheSmallestWidthIsRefused) {
  static const char kStored[] =
      "\x00\x00\x17\x00\x00\x00\x01\x00\x40\x0c\x60\x01\x00\x64\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00"
      "\x01\x60\x01\x00\x64\x00\x00\x00\x3a\x00\x00\x55\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x06\x00\x00\x00\x00"
      "\x00\x00\x00\x00";
  esm_InMemStream in(kStored, static_cast<int64>(sizeof(kStored) - 1), esm_IO_DETECT);
  ebs_ObjectRef ref;
  EXPECT_EQ(err("esm_InStream& egc_AbsPyrCueImg::read( esm_InStream& inA ):\n0 kernels for a -2147483648 x 0 image"),
            errorOf([&] { ref.read(in); }));
  EXPECT_TRUE(ref.isNull());
}

// A pyramid transform handed one of its output's own images as its input:
// laying the output out for more kernels freed that image, which was then
// read. It must answer what the same image, copied, gives in a fresh output.
template <class Trafo, class CueImage, class Images>
bool transformsOwnImage(const eim_Image& imageA, Images CueImage::*imagesA) {
  egc_GaborParam two;
  two.init(1, 2, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 6.0);
  egc_GaborParam eight;
  eight.init(2, 4, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 6.0);
  Trafo trafo;
  trafo.gaborParamE = two;
  CueImage cues;
  trafo.transform(imageA, cues);
  trafo.gaborParamE = eight;
  const auto copy = (cues.*imagesA)[0];
  CueImage expected;
  trafo.transform(copy, expected);
  trafo.transform((cues.*imagesA)[0], cues);
  return formOf(cues, esm_IO_BINARY) == formOf(expected, esm_IO_BINARY);
}

TEST_F(APhPyrTrfTest, InputHeldByTheOutput) {
  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 13 + (i >> 6) * 5) & 0xff);
  EXPECT_EXIT(exit(transformsOwnImage<egc_AbsPyrTrf>(image, &egc_AbsPyrCueImg::imageArrE) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exit(transformsOwnImage<egc_APhPyrTrf>(image, &egc_APhPyrCueImg::kernelImageArrE) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
