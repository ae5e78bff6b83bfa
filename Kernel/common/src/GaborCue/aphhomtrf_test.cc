#include "Kernel/common/src/GaborCue/aphhomtrf.h"

#include "Kernel/common/src/GaborCue/abshomtrf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;
using egc_test::formOf;
using egc_test::readFrom;
using egc_test::units;

class APhHomTrfTest : public egc_test::GaborCueTest {};

egc_GaborParam smallFamily() {
  egc_GaborParam p;
  p.init(1, 2, 1.5, 0.5, 6.0, 2.0);
  return p;
}

// A 4 x 3 image of two-kernel jets, pixel (x, y) holding phases 1000 * x
// + 100 * y and amplitudes x + 1 and y + 1.
egc_APhHomCueImg smallImage() {
  egc_APhHomCueImg image;
  image.init(4, 3, smallFamily());
  for (int32 y = 0; y < 3; ++y) {
    for (int32 x = 0; x < 4; ++x) {
      ebs_AbsPhase* jet = image.cueArrE.jet(y * 4 + x);
      jet[0] = ebs_AbsPhase(static_cast<float>(x + 1), ebs_Phase(static_cast<uint16>(1000 * x + 100 * y)));
      jet[1] = ebs_AbsPhase(static_cast<float>(y + 1), ebs_Phase(static_cast<uint16>(60000 + x)));
    }
  }
  return image;
}

// A cue image of another class than the transform fills.
class OtherImage : public evc_CueImage {
 public:
  ebs_Object& operator=(const ebs_Object&) override { return *this; }
  int32 width() const override { return 0; }
  int32 height() const override { return 0; }
  const evc_Cue& cue(float, float) const override { throw ert_Error("no cues"); }
};

TEST_F(APhHomTrfTest, CueImageReads) {
  egc_APhHomCueImg image = smallImage();
  const egc_APhCue& at = static_cast<const egc_APhCue&>(image.cue(3.0f, 2.0f));
  EXPECT_EQ(image.cueArrE.jet(11), at.entriesE);  // the stored jet itself
  struct Wrap {
    float x;
    float y;
    int32 index;
  } wraps[] = {{-1.0f, 0.0f, 3}, {6.0f, 0.0f, 2}, {1.0f, -1.0f, 9}, {1.0f, 7.0f, 5}};
  for (const Wrap& w : wraps) {
    EXPECT_EQ(image.cueArrE.jet(w.index), static_cast<const egc_APhCue&>(image.cue(w.x, w.y)).entriesE);
  }
  const ets_Float2DVec& k0 = image.kVecArrE[0];
  const ets_Float2DVec& k1 = image.kVecArrE[1];
  // 2.5 rounds to 2 and shifts by +kx/2; 3.5 rounds to 4 and shifts back.
  const egc_APhCue& half = static_cast<const egc_APhCue&>(image.cue(2.5f, 1.0f));
  EXPECT_EQ(static_cast<uint16>(2100 + units(k0.x * 0.5f - k0.y * 0.0f)), half[0].phase.code);
  EXPECT_EQ(3.0f, half[0].abs);
  // 3.5 rounds to 4, which wraps to column 0 of the 4 wide image.
  const egc_APhCue& back = static_cast<const egc_APhCue&>(image.cue(3.5f, 1.0f));
  EXPECT_EQ(static_cast<uint16>(100 + units(k0.x * -0.5f - k0.y * 0.0f)), back[0].phase.code);
  // Down by 0.25 lowers the phase by ky / 4.
  const egc_APhCue& down = static_cast<const egc_APhCue&>(image.cue(2.0f, 1.25f));
  EXPECT_EQ(static_cast<uint16>(60002 + units(k1.x * 0.0f - k1.y * 0.25f)), down[1].phase.code);
  EXPECT_NE(60002, down[1].phase.code);
  EXPECT_EQ(2.0f, down[1].abs);

  egc_APhHomCueImg empty;
  EXPECT_NE("(no error)", errorOf([&] { empty.cue(0, 0); }));
  EXPECT_NE("(no error)", errorOf([&] { image.cue(NAN, 0); }));
  EXPECT_EQ("ert_NotImplementedError evc_CueCollection& egc_APhHomCueImg::extractCues( const ege_Cluster2D& "
            "clusterA, evc_CueCollection& outCueCollectionA ) const: function is not implemented",
            errorOf([&] {
              egc_APhHomCueArr arr;
              image.extractCues(ege_Cluster2D(), arr);
            }));
  EXPECT_TRUE(image == empty);

  egc_APhHomCueImg read;
  readFrom(read, formOf(image));
  EXPECT_EQ(4, read.width());
  EXPECT_EQ(formOf(image), formOf(read));
  EXPECT_TRUE(read.kVecArrE == image.kVecArrE);
  std::string bad = formOf(image);
  bad.replace(bad.find("height =  3"), 11, "height =  2");
  EXPECT_EQ(err("esm_InStream& egc_APhHomCueImg::read( esm_InStream& inA ):\n12 jets stored for 4 x 2 pixels"),
            errorOf([&] { readFrom(read, bad); }));
}

TEST_F(APhHomTrfTest, UpsampleAndNormalize) {
  egc_APhHomTrf trafo;
  egc_APhHomCueImg image;
  image.init(8, 8, smallFamily());
  eim_AbsPhaseImage raw;
  raw.size(4, 4);
  for (int32 i = 0; i < 16; ++i) raw.data[i] = ebs_AbsPhase(static_cast<float>(i), ebs_Phase(static_cast<uint16>(i * 3000)));
  ets_Float2DVec offset(0.25f, -0.5f);
  trafo.upsampleAlign(1, raw, offset, image);
  // Entry (2c + 1, 2r) of kernel 1: the mean amplitude of (c, r) and
  // (c + 1, r), the phase P[c] + colPhase + dP.
  int32 c = 1;
  int32 r = 2;
  const ebs_AbsPhase& e = image.cueArrE.storeE[((2 * r) * 2 + 1) * 8 + 2 * c + 1];
  EXPECT_FLOAT_EQ(0.5f * (raw.data[r * 4 + c].abs + raw.data[r * 4 + c + 1].abs), e.abs);
  uint16 px = units(0.25f);
  uint16 pf = units(0.25f * 2.0f);
  uint16 rowPhase = units(static_cast<float>(8 - 2 * r) * -0.5f);
  int32 d = static_cast<int16>(static_cast<uint16>(raw.data[r * 4 + c + 1].phase.code - raw.data[r * 4 + c].phase.code)) >> 1;
  EXPECT_EQ(static_cast<uint16>(raw.data[r * 4 + c].phase.code + rowPhase + c * pf + d + px), e.phase.code);
  EXPECT_EQ(err("void egc_APhHomTrf::upsampleAlign( int32 kernelA, const eim_FloatImage& rawImageA, "
                "egc_APhHomCueImag& cueImgA ) : kernelA >= cueImageA.cueSize()")
                .replace(0, 9, "ert_RangeError"),
            errorOf([&] { trafo.upsampleAlign(2, raw, offset, image); }));
  eim_AbsPhaseImage odd;
  odd.size(3, 3);
  EXPECT_NE("(no error)", errorOf([&] { trafo.upsampleAlign(0, odd, offset, image); }));
  eim_AbsPhaseImage none;
  EXPECT_NE("(no error)", errorOf([&] { trafo.upsampleAlign(0, none, offset, image); }));
  eim_AbsPhaseImage big;
  big.size(16, 16);
  EXPECT_NE("(no error)", errorOf([&] { trafo.upsampleAlign(0, big, offset, image); }));

  // Kernel-major rows become normalised jets; an all-zero jet stays zero.
  trafo.upsampleAlign(0, raw, offset, image);
  for (int32 x = 0; x < 8; ++x) image.cueArrE.storeE[x].abs = 0.0f;         // row 0, kernel 0
  for (int32 x = 0; x < 8; ++x) image.cueArrE.storeE[8 + x].abs = 0.0f;     // row 0, kernel 1
  trafo.normalizeCues(image);
  const egc_APhCue& zero = static_cast<const egc_APhCue&>(image.cue(3, 0));
  EXPECT_EQ(0.0f, zero[0].abs + zero[1].abs);
  const egc_APhCue& jet = static_cast<const egc_APhCue&>(image.cue(5, 6));
  EXPECT_NEAR(1.0f, jet.absEnergy(), 1e-6);

  // Amplitudes whose float energy overflows still normalise (they were zeroed).
  for (int32 i = 0; i < image.cueArrE.storeE.size(); ++i) image.cueArrE.storeE[i].abs = 1e30f;
  trafo.normalizeCues(image);
  EXPECT_NEAR(1.0f, static_cast<const egc_APhCue&>(image.cue(5, 6)).absEnergy(), 1e-6);
}

// A cue image of no rows and a width near 2^31, as init and the readers
// take it: normalising it does nothing (the row's int32 size overflowed).
TEST_F(APhHomTrfTest, NormalizingAnImageOfNoRowsDoesNothing) {
  const egc_GaborParam p = smallFamily();
  auto check = [&p](auto madeA, auto readA, const auto& trafoA, int32 widthA) {
    madeA.init(widthA, 0, p);
    readFrom(readA, formOf(madeA));
    ASSERT_EQ(widthA, readA.width());
    trafoA.normalizeCues(readA);
    EXPECT_EQ(formOf(madeA), formOf(readA));
  };
  for (int32 width : {INT32_MAX, INT32_MAX - 1, 1 << 30}) {
    SCOPED_TRACE(width);
    check(egc_APhHomCueImg(), egc_APhHomCueImg(), egc_APhHomTrf(), width);
    check(egc_AbsHomCueImg(), egc_AbsHomCueImg(), egc_AbsHomTrf(), width);
  }
}

// An init whose jets do not fit (46340 x 46340 of several kernels) fails
// and leaves the image as it was, so normalising it stays within its jets.
TEST_F(APhHomTrfTest, FailedInitKeepsTheImage) {
  const egc_GaborParam p = smallFamily();
  auto check = [&p](auto imageA, const auto& trafoA) {
    imageA.init(8, 8, p);
    const std::string before = formOf(imageA);
    EXPECT_NE("(no error)", errorOf([&] { imageA.init(46340, 46340, p); }));
    ASSERT_EQ(8, imageA.width());
    ASSERT_EQ(8, imageA.height());
    EXPECT_EQ(before, formOf(imageA));
    trafoA.normalizeCues(imageA);
  };
  check(egc_APhHomCueImg(), egc_APhHomTrf());
  check(egc_AbsHomCueImg(), egc_AbsHomTrf());
}

TEST_F(APhHomTrfTest, TransformSetUpAndClasses) {
  egc_GaborParam p = family5x8();
  ebs_ObjectPtr made = egc_createTrafo(egc_classIdOf(egc_CID_APhCue), p, 1);
  ASSERT_STREQ("egc_APhHomTrf", made->classId().name);
  const egc_APhHomTrf& trafo = static_cast<const egc_APhHomTrf&>(*made);
  EXPECT_TRUE(trafo.gaborParamE == p);
  EXPECT_FALSE(trafo.initializedE);
  egc_APhHomTrf other(trafo);
  EXPECT_TRUE(trafo == other);

  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 7 + (i >> 6) * 13) & 0xff);
  egc_APhHomCueImg cues;
  trafo.transform(image, cues);
  EXPECT_TRUE(trafo.initializedE);
  EXPECT_EQ(64, cues.width());
  EXPECT_NEAR(1.0f, static_cast<const egc_APhCue&>(cues.cue(10, 20)).absEnergy(), 1e-5);
  EXPECT_TRUE(trafo == other);  // other is not set up
  eim_ByteImage wider;
  wider.size(128, 128);
  wider.fill(7);
  other.transform(wider, cues);
  EXPECT_FALSE(trafo == other);  // set up for other widths
  OtherImage otherImage;
  EXPECT_EQ(err("evc_CueImage& egc_APhHomTrf::transform( const eim_Image& imageA, evc_CueImage& outCueImageA ) const: "
                "outCueImageA 'evc_CueImage' must be 'egc_APhHomCueImg'"),
            errorOf([&] { trafo.transform(image, otherImage); }));
  EXPECT_NE("(no error)", errorOf([&] {
              eim_ByteImage odd;
              odd.size(48, 48);
              trafo.transform(odd, cues);
            }));

  // A family whose top kernel's block covers the whole spectrum with a grid
  // index off 0: once refused ("no shrinking"), now the carrier is re-added
  // as for shrink factor 1.
  egc_GaborParam wide;
  wide.init(1, 1, 3.5 * 6.283185307179586 / 16, 1.0, 0.5, 4.0);
  egc_APhHomTrf full;
  full.gaborParamE = wide;
  eim_ByteImage small;
  small.size(16, 16);
  for (int32 i = 0; i < 256; ++i) small.data[i] = static_cast<uint8>((i % 16) * 16);
  full.transform(small, cues);
  EXPECT_NEAR(1.0f, static_cast<const egc_APhCue&>(cues.cue(3, 3)).absEnergy(), 1e-5);
  readFrom(other, formOf(trafo));
  EXPECT_FALSE(other.initializedE);
  EXPECT_TRUE(other.gaborParamE == p);
}

// The amplitude transform gives the amplitudes of the amplitude-and-phase
// transform, bit for bit.
TEST_F(APhHomTrfTest, AmplitudeTransform) {
  egc_GaborParam p = family5x8();
  ebs_ObjectPtr made = egc_createTrafo(egc_classIdOf(egc_CID_AbsCue), p, 1);
  ASSERT_STREQ("egc_AbsHomTrf", made->classId().name);
  const egc_AbsHomTrf& amplitudes = static_cast<const egc_AbsHomTrf&>(*made);
  egc_APhHomTrf phased;
  phased.gaborParamE = p;
  eim_ByteImage image;
  image.size(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) image.data[i] = static_cast<uint8>((i * 7 + (i >> 6) * 13) & 0xff);
  egc_AbsHomCueImg absCues;
  egc_APhHomCueImg aphCues;
  amplitudes.transform(image, absCues);
  phased.transform(image, aphCues);
  for (int32 i = 0; i < 64 * 64 * 40; ++i) ASSERT_EQ(aphCues.cueArrE.storeE[i].abs, absCues.cueArrE.dataE[i]) << i;
  // Nearest pixel, ties to even, periodic.
  struct Read {
    float x;
    int32 column;
  } reads[] = {{2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-0.6f, 63}, {64.0f, 0}, {-65.0f, 63}};
  for (const Read& r : reads) {
    EXPECT_EQ(absCues.cueArrE.dataE.data + r.column * 40, static_cast<const egc_AbsCue&>(absCues.cue(r.x, 0)).entriesE)
        << r.x;
  }
  ege_Cluster2D cluster;
  cluster.size(1);
  cluster[0] = ets_Float2DVec(5, 6);
  egc_AbsHomCueArr out;
  absCues.extractCues(cluster, out);
  EXPECT_EQ(absCues.cueArrE.dataE[(6 * 64 + 5) * 40 + 3], static_cast<const egc_AbsCue&>(out.cue(0))[3]);
  egc_APhHomCueArr wrongCollection;
  EXPECT_NE("(no error)", errorOf([&] { absCues.extractCues(cluster, wrongCollection); }));
  EXPECT_EQ(err("evc_CueImage& egc_AbsHomTrf::transform( const eim_Image& imageA, evc_CueImage& outCueImageA ) const: "
                "outCueImageA 'egc_APhHomCueImg' must be 'egc_AbsHomCueImg'"),
            errorOf([&] { amplitudes.transform(image, aphCues); }));
  // Amplitudes whose float energy overflows still normalise (they were zeroed).
  for (int32 i = 0; i < absCues.cueArrE.dataE.size(); ++i) absCues.cueArrE.dataE[i] = 1e30f;
  amplitudes.normalizeCues(absCues);
  EXPECT_NEAR(1.0f / std::sqrt(40.0f), absCues.cueArrE.dataE[123], 1e-6);
  egc_AbsHomCueImg empty;
  EXPECT_NE("(no error)", errorOf([&] { empty.cue(0, 0); }));
  egc_AbsHomCueImg back;
  egc_AbsHomCueImg small;
  small.init(2, 2, p);
  for (int32 i = 0; i < small.cueArrE.dataE.size(); ++i) small.cueArrE.dataE[i] = 0.01f * i;
  readFrom(back, formOf(small));
  EXPECT_EQ(formOf(small), formOf(back));
  EXPECT_EQ(0u, formOf(small).find("egc_AbsHomCueImg egc_AbsHomCueImg version = 1.00\nwidth =       2\nheight =      2\n"));
}

// An image extracting into its own jets extracts what it held: they were
// resized and overwritten while being read (the same count read back
// corrupted jets; another count failed with the jets lost).
TEST_F(APhHomTrfTest, ExtractingIntoItsOwnJets) {
  egc_AbsHomCueImg image;
  image.init(2, 2, family5x8());
  for (int32 i = 0; i < image.cueArrE.dataE.size(); ++i) image.cueArrE.dataE[i] = static_cast<float>(i);
  const std::vector<ets_Float2DVec> kClusters[] = {
      {{1, 1}, {0, 1}, {1, 0}, {0, 0}},  // as many points as jets
      {{1, 0}},
      {{1, 1}, {0, 0}, {1, 1}, {0, 1}, {1, 0}},
  };
  for (const auto& points : kClusters) {
    SCOPED_TRACE(points.size());
    ege_Cluster2D cluster;
    cluster.size(static_cast<int32>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) cluster[static_cast<int32>(i)] = points[i];
    egc_AbsHomCueArr expected;
    image.extractCues(cluster, expected);
    egc_AbsHomCueImg own(image);
    EXPECT_EQ("(no error)", errorOf([&] { own.extractCues(cluster, own.cueArrE); }));
    EXPECT_EQ(formOf(expected), formOf(own.cueArrE));
  }
}

}  // namespace
