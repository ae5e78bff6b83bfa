// The magnitude-and-phase image: conversions, the tolerant equality, polar
// products, section copies with edge repetition, extremes of a real value,
// and the stream form with its refusals of impossible stored sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;
using fa_test::WarningLog;

class AbsPhaseImageTest : public eim_test::ImageTest {};

// The cast reduces the code modulo 65536, so callers may write phases as signed or unsigned: -100
// is stored as 65436, and 32768 and -32768 are the same half turn.
ebs_AbsPhase ap(float absA, int32 codeA) { return ebs_AbsPhase(absA, ebs_Phase(static_cast<uint16>(codeA))); }

// Values fill the image row by row. The copy has no bounds check, so the list must not hold more
// than widthA * heightA pixels.
eim_AbsPhaseImage polarImage(int32 widthA, int32 heightA, std::initializer_list<ebs_AbsPhase> valuesA) {
  eim_AbsPhaseImage image(widthA, heightA);
  std::copy(valuesA.begin(), valuesA.end(), image.data);
  return image;
}

// Both parts are compared exactly, without the image equality's tolerance, so the magnitudes
// passed in must be ones that float arithmetic yields exactly. The expected code wraps as in ap.
void expectPixel(const ebs_AbsPhase& aA, float absA, int32 codeA) {
  EXPECT_EQ(aA.abs, absA);
  EXPECT_EQ(aA.phase.code, static_cast<uint16>(codeA));
}

TEST_F(AbsPhaseImageTest, ConvertsEachSourceTypeToPolarPixels) {
  eim_AbsPhaseImage fromFloat(eim_test::filled<eim_FloatImage>(2, 1, {-2.5f, 3}));
  expectPixel(fromFloat.data[0], 2.5f, 0);
  expectPixel(fromFloat.data[1], 3, 0);
  eim_AbsPhaseImage fromBytes(eim_test::filled<eim_ByteImage>(1, 1, {200}));
  expectPixel(fromBytes.data[0], 200, 0);
  eim_ComplexImage complex(2, 1);
  // 2i lies a quarter turn round, 65536 / 4 = 16384. For 3 + 4i the magnitude is exactly 5, while
  // the expected phase is taken from ebs_phaseCode because the angle is no whole number of codes.
  complex.data[0] = ebs_Complex(0, 2);
  complex.data[1] = ebs_Complex(3, 4);
  eim_AbsPhaseImage fromComplex(complex);
  expectPixel(fromComplex.data[0], 2, 16384);
  expectPixel(fromComplex.data[1], 5, ebs_phaseCode(3, 4).code);
  eim_AbsPhaseImage copy(fromComplex);
  EXPECT_TRUE(copy == fromComplex);

  eim_RGBByteImage rgb(1, 1);
  EXPECT_EQ(errorOf([&] { copy = rgb; }),
            "ert_Error eim_Image& eim_AbsPhaseImage::operator=( const eim_Image& imageA ): attempt to copy an unknown "
            "type");
  // The refused assignment must leave the target as it was: still two pixels wide, not resized to
  // the 1 x 1 source.
  EXPECT_EQ(copy.width(), 2);
  eim_Camera camera;
  EXPECT_EQ(errorOf([&] { copy = static_cast<const ebs_Object&>(camera); }).find("ert_Error "), 0u);

  eim_AbsPhaseImage sized(3, 2, true);
  EXPECT_TRUE(sized.fitMemory());
  EXPECT_EQ(sized.allocatedSize(), 6);
  eim_AbsPhaseImage sizedCopy(sized);
  EXPECT_FALSE(sizedCopy.fitMemory());
}

TEST_F(AbsPhaseImageTest, EqualityToleratesSmallDifferences) {
  struct Case {
    ebs_AbsPhase a, b;
    bool equal;
  };
  // The rows sit on either side of each limit. 9 codes apart is equal and 10 is not; 32767 and
  // -32768 are one code apart across the wrap. At magnitude 1000 the relative limit is about 0.1,
  // so 0.09 passes and 0.2 fails. Against zero a relative limit leaves no room, so even 1e-30
  // differs.
  for (const Case& c : {Case{ap(1, 100), ap(1, 109), true}, Case{ap(1, 100), ap(1, 110), false},
                        Case{ap(1, 32767), ap(1, -32768), true}, Case{ap(1000, 0), ap(1000.09f, 0), true},
                        Case{ap(1000, 0), ap(1000.2f, 0), false}, Case{ap(0, 0), ap(0, 0), true},
                        Case{ap(0, 0), ap(1e-30f, 0), false}}) {
    SCOPED_TRACE(c.b.abs);
    EXPECT_EQ(polarImage(1, 1, {c.a}) == polarImage(1, 1, {c.b}), c.equal);
    EXPECT_EQ(polarImage(1, 1, {c.a}) == static_cast<const ebs_Object&>(polarImage(1, 1, {c.b})), c.equal);
  }
  // Both images hold the same two pixels in the same order, so only the comparison of width and
  // height can tell them apart.
  EXPECT_FALSE(polarImage(2, 1, {ap(1, 0), ap(1, 0)}) == polarImage(1, 2, {ap(1, 0), ap(1, 0)}));
  EXPECT_TRUE(eim_AbsPhaseImage() == eim_AbsPhaseImage());
}

TEST_F(AbsPhaseImageTest, ProductsMultiplyMagnitudesAndAddPhases) {
  eim_AbsPhaseImage image = polarImage(2, 1, {ap(2, 16384), ap(0.5f, -100)});
  eim_AbsPhaseImage scaled = image * ap(3, 16384);
  // 16384 + 16384 = 32768, which as a signed code is -32768.
  expectPixel(scaled.data[0], 6, -32768);  // the phase sum wraps
  expectPixel(scaled.data[1], 1.5f, 16284);
  expectPixel(image.data[0], 2, 16384);  // unchanged

  eim_AbsPhaseImage byFloat = image;
  // The factor -4 scales by 4 and its sign is dropped: 2 becomes 8 and the phase stays at 16384,
  // with no half turn added.
  byFloat *= eim_test::filled<eim_FloatImage>(2, 1, {-4, 2});
  expectPixel(byFloat.data[0], 8, 16384);
  expectPixel(byFloat.data[1], 1, -100);

  eim_AbsPhaseImage squared = image;
  // Source and destination are the same image here, so each pixel has to be read in full before it
  // is written: 0.5 at -100 gives 0.25 at -200.
  squared *= squared;
  expectPixel(squared.data[0], 4, -32768);
  expectPixel(squared.data[1], 0.25f, -200);

  // A factor that is one of the image's own pixels is taken before the
  // first pixel changes.
  eim_AbsPhaseImage own = image;
  // Were the factor read again after the first product, it would already be 4 at 32768, and the
  // second pixel would come out as 2 at 32668 instead of 1 at 16284.
  own *= own.data[0];
  expectPixel(own.data[0], 4, -32768);
  expectPixel(own.data[1], 1, 16284);

  eim_ComplexImage complex(2, 1);
  // The factor i adds a quarter turn and -1 adds half a turn; both have magnitude 1, so only the
  // phases move.
  complex.data[0] = ebs_Complex(0, 1);
  complex.data[1] = ebs_Complex(-1, 0);
  eim_AbsPhaseImage product = image * complex;
  expectPixel(product.data[0], 2, -32768);
  expectPixel(product.data[1], 0.5f, -100 - 32768);

  eim_AbsPhaseImage kept = image;
  EXPECT_EQ(errorOf([&] { kept *= eim_FloatImage(3, 1); }),
            "ert_RangeError eim_Image& eim_AbsPhaseImage::operator*=( const eim_Image& imageA ): sizes do not fit");
  EXPECT_EQ(errorOf([&] { kept *= eim_RGBByteImage(2, 1); }),
            "ert_Error eim_Image& eim_AbsPhaseImage::operator*=( const eim_Image& imageA ): attempt to multiply with an "
            "unknown type");
  // The binary operator reports a size mismatch under its own signature, so the error text differs
  // from that of the compound form above.
  EXPECT_EQ(errorOf([&] { (void)(kept * eim_FloatImage(2, 2)); }),
            "ert_RangeError eim_AbsPhaseImage eim_AbsPhaseImage::operator*( const eim_Image& imageA ) const: sizes do "
            "not fit");
  EXPECT_TRUE(kept == image);
}

TEST_F(AbsPhaseImageTest, SectionCopiesRepeatEdgesAndWarnWhenNothingIsShared) {
  const eim_AbsPhaseImage src = polarImage(2, 2, {ap(1, 1), ap(2, 2), ap(3, 3), ap(4, 4)});
  eim_AbsPhaseImage dst(3, 3);
  dst.fill(ap(9, 9));
  // The section covers columns and rows -1 to 1, the upper bounds being exclusive. Index -1 is
  // clamped to 0, so the source is read at 0, 0, 1 in both directions and its first row and column
  // appear twice.
  dst.copy(0, 0, src, ets_IntRect(-1, -1, 2, 2));
  std::vector<float> abs;
  for (int32 i = 0; i < 9; ++i) abs.push_back(dst.data[i].abs);
  EXPECT_EQ(abs, (std::vector<float>{1, 1, 2, 1, 1, 2, 3, 3, 4}));

  WarningLog log;
  eim_AbsPhaseImage wide(4, 1);
  wide.fill(ap(0, 0));
  eim_AbsPhaseImage three = polarImage(3, 1, {ap(5, 0), ap(6, 0), ap(7, 0)});
  // Three pixels placed at -5 cover columns -5 to -3, and at 4 they cover 4 to 6; both miss
  // columns 0 to 3 entirely.
  for (int32 x : {-5, 4}) {
    wide.copy(x, 0, three);
    EXPECT_EQ(log.texts.back(),
              "eim_AbsPhaseImage::copy( int32, int32, const eim_Image& ): no section shared by destination and source "
              "rectangle");
  }
  EXPECT_EQ(log.texts.size(), 2u);
  EXPECT_EQ(wide.data[0].abs + wide.data[3].abs, 0);
  // Partial overlaps copy just the shared part: at -2 the last source pixel (7) lands in column 0,
  // and at 3 the first one (5) lands in column 3.
  wide.copy(-2, 0, three);
  EXPECT_EQ(wide.data[0].abs, 7);
  wide.copy(3, 0, three);
  EXPECT_EQ(wide.data[3].abs, 5);

  eim_AbsPhaseImage section;
  // Columns 1 and 2 are asked of a source two wide, so column 2 repeats column 1. The -1 in column
  // 0 lies outside the section.
  section.copy(eim_test::filled<eim_FloatImage>(2, 1, {-1, 2}), ets_IntRect(1, 0, 3, 1));
  expectPixel(section.data[0], 2, 0);
  expectPixel(section.data[1], 2, 0);
  // An empty source has no edge pixel to repeat, so the destination just takes the section's size,
  // 2 x 3.
  section.copy(eim_AbsPhaseImage(), ets_IntRect(0, 0, 2, 3));  // resize only
  EXPECT_EQ(section.height(), 3);
  EXPECT_EQ(errorOf([&] { section.copy(section, ets_IntRect(0, 0, 1, 1)); }),
            "ert_Error copy( const eim_Image&, const ets_IntRect& ): destination and source is the same image");
  EXPECT_EQ(errorOf([&] { dst.copy(0, 0, eim_RGBByteImage(1, 1)); }),
            "ert_Error eim_AbsPhaseImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
}

TEST_F(AbsPhaseImageTest, ExtremesOfARealValue) {
  WarningLog log;
  const eim_AbsPhaseImage image = polarImage(3, 1, {ap(2, 0), ap(5, 32767 + 1), ap(1, 16384)});
  // The start value -9 is no extreme of this image, so an argument left unwritten would show.
  float low = -9, high = -9;
  image.range(ebs_CMPL_ABS, low, high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 5);
  // Cosine and sine come from the phase tables (cos 0 reads 1.00002).
  image.range(ebs_CMPL_REAL, low, high);
  // The expected values go through the same phase tables and are compared exactly; the
  // mathematical values -5 and 2 would not match.
  EXPECT_EQ(low, 5 * ebs_cosOfPhaseCode(ebs_Phase(32768)));
  EXPECT_EQ(high, 2 * ebs_cosOfPhaseCode(ebs_Phase(0)));
  EXPECT_NEAR(low, -5, 1e-3);
  EXPECT_EQ(image.max(ebs_CMPL_IMAG), ebs_sinOfPhaseCode(ebs_Phase(16384)));
  EXPECT_EQ(image.min(ebs_CMPL_ABS), 1);
  EXPECT_TRUE(log.texts.empty());

  EXPECT_EQ(image.min(static_cast<ebs_CmplConvType>(7)), 0);
  EXPECT_EQ(log.texts.back(), "min: float conversion type unknown");
  image.range(static_cast<ebs_CmplConvType>(7), low, high);
  EXPECT_EQ(log.texts.back(), "range: float conversion type unknown");
  // The unknown selector must leave low at the value from the earlier call.
  EXPECT_EQ(low, 5 * ebs_cosOfPhaseCode(ebs_Phase(32768)));
  eim_AbsPhaseImage empty;
  // With both faults present the empty-image warning is the one given, and the arguments are set
  // to 0 instead of being left alone.
  empty.range(static_cast<ebs_CmplConvType>(7), low, high);
  EXPECT_EQ(log.texts.back(), "range: image is empty");
  EXPECT_EQ(low + high, 0);
  EXPECT_EQ(empty.max(ebs_CMPL_ABS), 0);
  EXPECT_EQ(log.texts.back(), "max: image is empty");

  eim_AbsPhaseImage row = polarImage(3, 1, {ap(1, 0), ap(2, 0), ap(3, 0)});
  // Mirroring works in place; with an odd width the middle pixel keeps its position.
  row.mirrorX();
  EXPECT_EQ(row.data[0].abs, 3);
  EXPECT_EQ(row.data[1].abs, 2);
}

TEST_F(AbsPhaseImageTest, StreamFormsAndTheirRefusals) {
  const eim_AbsPhaseImage image = polarImage(2, 1, {ap(1, 0), ap(2, 16384)});
  // The text form gives the phase as a multiple of PI: 16384 / 32768 = 0.5.
  EXPECT_EQ(fa_test::formOf(image), "eim_AbsPhaseImage 1.00 width = 2\nheight = 1\n1 exp( 0PI i ) , 2 exp( 0.5PI i ) \n");
  std::string binary = fa_test::formOf(image, esm_IO_BINARY);
  EXPECT_EQ(binary.size(), 6u + 12 + 6 * 2);
  float abs;
  // Pixels start at byte 18 and take 6 bytes each, so the second magnitude is at byte 24. A stored
  // padding would shift it.
  memcpy(&abs, binary.data() + 18 + 6, 4);
  EXPECT_EQ(abs, 2);

  eim_AbsPhaseImage varied(3, 2);
  // The codes run from -20000 to 25000 in steps of 9000, so both signs go through each stream
  // form.
  for (int32 i = 0; i < 6; ++i) varied.data[i] = ap(0.1f * i + 1e-3f, i * 9000 - 20000);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string bytes = fa_test::formOf(varied, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    eim_AbsPhaseImage back;
    back.read(in);
    EXPECT_TRUE(back == varied);
    // Phase codes must survive the text form exactly, although magnitudes there are held only to
    // the tolerant equality; binary has to return those bit for bit too.
    for (int32 i = 0; i < 6; ++i) EXPECT_EQ(back.data[i].phase.code, varied.data[i].phase.code);
    if (type == esm_IO_BINARY) {
      for (int32 i = 0; i < 6; ++i) EXPECT_EQ(back.data[i].abs, varied.data[i].abs);
    }
  }
  // "1PI" is half a turn: code -32768.
  std::string half = "eim_AbsPhaseImage 1.00 width = 1\nheight = 1\n3 exp( 1PI i )\n";
  esm_InMemStream halfIn(half.data(), static_cast<int64>(half.size()), esm_IO_ASCII);
  eim_AbsPhaseImage back;
  back.read(halfIn);
  expectPixel(back.data[0], 3, -32768);

  // Stored sizes: negative, overflowing, or beyond the bytes left.
  auto binaryWithSize = [&](int32 widthA, int32 heightA) {
    std::string bytes = binary.substr(0, 10);
    bytes.append(reinterpret_cast<const char*>(&widthA), 4);
    bytes.append(reinterpret_cast<const char*>(&heightA), 4);
    bytes.append(binary.substr(18));
    return bytes;
  };
  // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits. 3 x 1 needs 18 bytes where 12 are
  // left. 1 x 2^30 has a pixel count that fits an int32, but its byte count does not.
  for (auto size : {std::pair<int32, int32>{-1, 1}, {65536, 65536}, {3, 1}, {1, 1 << 30}}) {
    SCOPED_TRACE(size.first);
    std::string bytes = binaryWithSize(size.first, size.second);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
    eim_AbsPhaseImage target;
    EXPECT_NE(errorOf([&] { target.read(in); }), "");
    // Nothing may have been allocated by the time the sizes are refused.
    EXPECT_EQ(target.allocatedSize(), 0);
  }
  // The sizes are a valid 0 x 0, which leaves the version, 1.01 against the supported 1.00, as the
  // reason for the refusal.
  std::string newer = "eim_AbsPhaseImage 1.01 width = 0\nheight = 0\n";
  esm_InMemStream newerIn(newer.data(), static_cast<int64>(newer.size()), esm_IO_ASCII);
  EXPECT_NE(errorOf([&] { back.read(newerIn); }).find("higher version number"), std::string::npos);
}

}  // namespace
