// The int, float and short images where they differ from the byte image:
// their conversions and arithmetic (wrapping widths, float truncation), their
// pastes' checks, halving means, rotations, scaled imports, the float warps
// and paint, and their plain stream forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/pyramidalimage.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;
using Ints = std::vector<int32>;
using Floats = std::vector<float>;
using Shorts = std::vector<int16>;

class NumericImageTest : public eim_test::ImageTest {};

// What a rotation shows at destination pixel (iA, jA), up to the rounding
// of its single-precision steps: the source continued periodically in both
// directions, sampled bilinearly at the pixel turned by angleA about
// (cxA, cyA) with the matrix (c, -s; s, c).
template <class Image>
double periodicSample(const Image& sourceA, double angleA, double cxA, double cyA, int32 iA, int32 jA) {
  const int32 w = sourceA.width(), h = sourceA.height();
  const double c = std::cos(angleA), s = std::sin(angleA);
  const double x = cxA + c * (iA - cxA) - s * (jA - cyA);
  const double y = cyA + s * (iA - cxA) + c * (jA - cyA);
  const double x0 = std::floor(x), y0 = std::floor(y);
  const double fx = x - x0, fy = y - y0;
  auto at = [&](double xA, double yA) {
    int32 xi = static_cast<int32>(std::fmod(xA, w)), yi = static_cast<int32>(std::fmod(yA, h));
    if (xi < 0) xi += w;
    if (yi < 0) yi += h;
    return static_cast<double>(sourceA.data[yi * w + xi]);
  };
  return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
         fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

// Every pixel of rotatedA against the periodic sample of sourceA.
template <class Image>
void expectRotated(const Image& sourceA, const Image& rotatedA, double angleA, double cxA, double cyA,
                   double toleranceA) {
  ASSERT_EQ(sourceA.width(), rotatedA.width());
  ASSERT_EQ(sourceA.height(), rotatedA.height());
  for (int32 j = 0; j < rotatedA.height(); ++j) {
    for (int32 i = 0; i < rotatedA.width(); ++i) {
      EXPECT_NEAR(periodicSample(sourceA, angleA, cxA, cyA, i, j), rotatedA.data[j * rotatedA.width() + i],
                  toleranceA)
          << "pixel " << i << ", " << j;
    }
  }
}

template <class Image>
std::string textOf(const Image& imageA) {
  esm_OutMemStream out(esm_IO_ASCII);
  imageA.write(out);
  return fa_test::bytesOf(out);
}

template <class Image>
Image readBack(const std::string& bytesA, esm_IOType typeA) {
  Image image;
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  image.read(in);
  return image;
}

template <class Image>
std::string binaryOf(const Image& imageA) {
  esm_OutMemStream out(esm_IO_BINARY);
  imageA.write(out);
  return fa_test::bytesOf(out);
}

TEST_F(NumericImageTest, IntConversionsAndArithmetic) {
  eim_IntImage image(filled<eim_FloatImage>(3, 1, {-2.7f, std::nanf(""), 1e10f}));
  EXPECT_EQ(pixelsOf(image), (Ints{-2, INT32_MIN, INT32_MIN}));
  image = filled<eim_ByteImage>(1, 1, {255});
  EXPECT_EQ(pixelsOf(image), (Ints{255}));
  for (const eim_Image* refused : std::initializer_list<const eim_Image*>{new eim_ShortImage(1, 1),
                                                                          new eim_test::ComplexImage(1, 1, {{1, 1}})}) {
    EXPECT_EQ(errorOf([&] { image = *refused; }),
              "ert_Error eim_Image& eim_IntImage::operator=( const eim_Image& imageA ): attempt to copy an unknown "
              "type");
    delete refused;
  }
  EXPECT_EQ(pixelsOf(image), (Ints{255}));

  eim_IntImage p = filled<eim_IntImage>(2, 1, {3, -3});
  p *= filled<eim_FloatImage>(2, 1, {0.5f, 0.5f});
  EXPECT_EQ(pixelsOf(p), (Ints{1, -1}));
  eim_IntImage five = filled<eim_IntImage>(1, 1, {5});
  eim_FloatImage half = filled<eim_FloatImage>(1, 1, {0.5f});
  EXPECT_EQ(pixelsOf(five - half), (Ints{4}));
  five -= half;
  EXPECT_EQ(pixelsOf(five), (Ints{5}));
  eim_IntImage top = filled<eim_IntImage>(1, 1, {2147483647});
  top += 1;
  EXPECT_EQ(pixelsOf(top), (Ints{INT32_MIN}));
  EXPECT_EQ(errorOf([&] { top += eim_ShortImage(2, 1); }),
            "ert_RangeError eim_Image& eim_IntImage::operator+=( const eim_Image& imageA ): sizes do not fit");
  EXPECT_EQ(errorOf([&] { (void)(top - eim_ShortImage(1, 1)); }),
            "ert_Error eim_IntImage eim_IntImage::operator-( const eim_Image& imageA ) const: attempt to subtract an "
            "unknown type");

  eim_IntImage parts;
  parts.copy(ebs_CMPL_ABS, eim_test::ComplexImage(1, 1, {{3, 4}}));
  EXPECT_EQ(pixelsOf(parts), (Ints{5}));
  EXPECT_EQ(errorOf([&] { parts.copy(static_cast<ebs_CmplConvType>(4), eim_test::ComplexImage(2, 1, {{3, 4}, {1, 1}})); }),
            "ert_Error void eim_IntImage::copy( ebs_CmplConvType typeA, const eim_Image& imageA ): conversion type not "
            "supported");
  EXPECT_EQ(parts.width(), 2);
}

TEST_F(NumericImageTest, IntPasteChecksItsPlacement) {
  eim_IntImage dst(4, 4);
  dst.fill(0);
  dst.copy(-1, -1, filled<eim_IntImage>(2, 2, {1, 2, 3, 4}));
  EXPECT_EQ(pixelsOf(dst)[0], 4);
  EXPECT_EQ(pixelsOf(dst)[1], 0);
  eim_IntImage line(4, 1);
  line.copy(0, 0, filled<eim_IntImage>(2, 1, {700, 900}), ets_IntRect(-2, 0, 2, 1));
  EXPECT_EQ(pixelsOf(line), (Ints{700, 700, 700, 900}));
  line.copy(4, 0, filled<eim_IntImage>(1, 1, {5}));
  EXPECT_EQ(errorOf([&] { line.copy(5, 0, filled<eim_IntImage>(1, 1, {5})); }),
            "ert_Error eim_IntImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
            "source rectangle");
  EXPECT_EQ(errorOf([&] { line.copy(0, 0, line); }),
            "ert_Error eim_IntImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and "
            "source is the same image");
  EXPECT_EQ(errorOf([&] { line.copy(0, 0, eim_ShortImage(1, 1)); }),
            "ert_Error eim_IntImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
  line.copy(0, 0, eim_IntImage());
  EXPECT_EQ(pixelsOf(line), (Ints{700, 700, 700, 900}));
}

TEST_F(NumericImageTest, HalvingMeansPerClass) {
  eim_IntImage ints(8, 8);
  eim_ShortImage shorts(8, 8);
  for (int32 i = 0; i < 64; ++i) {
    ints.data[i] = (i % 2) + 2 * ((i / 8) % 2) + 1;  // blocks 1 2 / 3 4
    shorts.data[i] = static_cast<int16>(-ints.data[i]);
  }
  eim_IntImage intOut;
  intOut.rescale(ints, 4, 4);
  EXPECT_EQ(pixelsOf(intOut), Ints(16, 2));
  eim_ShortImage shortOut;
  shortOut.rescale(shorts, 4, 4);
  // (( -1 + -2 + 1 ) >> 1 = -1, ( -3 + -4 + 1 ) >> 1 = -3, ( -1 + -3 + 1 ) >> 1 = -2.
  EXPECT_EQ(pixelsOf(shortOut), Shorts(16, -2));
  eim_FloatImage floats(7, 1);
  for (int32 i = 0; i < 7; ++i) floats.data[i] = static_cast<float>(i);
  eim_FloatImage floatOut;
  ets_IntRect covered = floatOut.rescale(floats, 2, 1);
  EXPECT_EQ(covered.vecMax.x, 6);
  EXPECT_EQ(pixelsOf(floatOut), (Floats{0.5f, 3.5f}));
  EXPECT_EQ(errorOf([&] { shortOut.rescale(ints, 2, 2); }),
            "ert_Error void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
            "sectionA ): source image type unknown");
}

// Turning an image that views the target's own block gives what turning a
// copy of it gives: unmended, the turned pixels overwrote the source while
// it was still read.
template <class Image>
bool turnsAViewAsACopy() {
  Image image;
  image.size(5, 4);
  for (int32 i = 0; i < 20; ++i) image.data[i] = static_cast<typename Image::Pixel>(i * 7 % 23);
  Image copy;
  copy = static_cast<const eim_Image&>(image);
  Image want;
  want.rotate(copy, 0.7f, 2, 1);
  Image view;
  view.data = image.data;
  view.sizeE = view.ert_TmplArr<typename Image::Pixel>::allocatedSize = 20;
  view.ert_TmplArr<typename Image::Pixel>::ownData = false;
  view.widthE = 5;
  view.heightE = 4;
  image.rotate(view, 0.7f, 2, 1);
  return image.size() == want.size() &&
         std::memcmp(image.data, want.data, sizeof(image.data[0]) * static_cast<size_t>(want.size())) == 0;
}

// Pasting a window of an image that views the target's own block, moved
// right and down, gives what pasting it from a copy gives: unmended, the
// first rows pasted overwrote source rows still to be read.
template <class Image>
bool pastesAViewAsACopy() {
  Image image;
  image.size(4, 3);
  for (int32 i = 0; i < 12; ++i) image.data[i] = static_cast<typename Image::Pixel>(i * 5 % 17);
  Image copy;
  copy = static_cast<const eim_Image&>(image);
  Image want;
  want = static_cast<const eim_Image&>(image);
  want.copy(1, 1, copy, ets_IntRect(0, 0, 4, 3));
  Image view;
  view.data = image.data;
  view.sizeE = view.ert_TmplArr<typename Image::Pixel>::allocatedSize = 12;
  view.ert_TmplArr<typename Image::Pixel>::ownData = false;
  view.widthE = 4;
  view.heightE = 3;
  image.copy(1, 1, view, ets_IntRect(0, 0, 4, 3));
  return std::memcmp(image.data, want.data, sizeof(image.data[0]) * 12) == 0;
}

// Warping an image that views the target's own block by a shift of one
// pixel gives what warping a copy of it gives: unmended, the warped pixels
// overwrote the source pixels still to be read.
template <class Image>
bool warpsAViewAsACopy(bool inverseA) {
  Image image;
  image.size(5, 4);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(static_cast<void*>(image.data));
  for (size_t i = 0; i < 20 * sizeof(image.data[0]); ++i) bytes[i] = static_cast<unsigned char>(i * 37 % 251);
  if constexpr (std::is_same_v<typename Image::Pixel, float>) {
    for (int32 i = 0; i < 20; ++i) image.data[i] = static_cast<float>(i * 7 % 23);
  }
  ets_Float2DAlt shift;
  shift.setIdentity();
  // Forward, a source point lands one pixel down and right; inverse, each
  // pixel takes the source pixel one up and left: both read behind writes.
  shift.vec.x = shift.vec.y = inverseA ? -1.0f : 1.0f;
  Image copy;
  copy = static_cast<const eim_Image&>(image);
  Image want;
  Image view;
  view.data = image.data;
  view.sizeE = view.ert_TmplArr<typename Image::Pixel>::allocatedSize = 20;
  view.ert_TmplArr<typename Image::Pixel>::ownData = false;
  view.widthE = 5;
  view.heightE = 4;
  if (inverseA) {
    want.warpInverse(copy, shift, 5, 4);
    image.warpInverse(view, shift, 5, 4);
  } else {
    want.warp(copy, shift, 5, 4);
    image.warp(view, shift, 5, 4);
  }
  return image.size() == want.size() &&
         std::memcmp(image.data, want.data, sizeof(image.data[0]) * static_cast<size_t>(want.size())) == 0;
}

TEST_F(NumericImageTest, RotationsAndTheirCentres) {
  eim_IntImage ints(10, 4);
  for (int32 i = 0; i < 40; ++i) ints.data[i] = i * 1000 - 7;
  eim_IntImage out;
  out.rotate(ints, 0.0f, 10, 4);
  EXPECT_TRUE(out == ints);
  EXPECT_EQ(errorOf([&] { out.rotate(ints, 0.0f, 11, 0); }),
            "ert_NotImplementedError rotate: rotation center not within image : not implemented ");
  EXPECT_EQ(errorOf([&] { out.rotate(eim_ByteImage(2, 2), 0.0f, 0, 0); }),
            "ert_Error rotate: only eim_IntImage allowed as first argument");
  ints.rotate(ints, 0.0f, 0, 0);
  EXPECT_TRUE(out == ints);
  // Far outside one period (a wide image turned about a corner); the
  // truncation toward zero costs less than 1.
  out.rotate(ints, 2.356f, 0, 0);
  expectRotated(ints, out, 2.356f, 0, 0, 1.05);
  out.rotate(ints, -0.5f, 10, 4);
  expectRotated(ints, out, -0.5f, 10, 4, 1.05);
  const struct {
    const char* name;
    bool (*turns)();
  } views[] = {{"byte", turnsAViewAsACopy<eim_ByteImage>},
               {"short", turnsAViewAsACopy<eim_ShortImage>},
               {"int", turnsAViewAsACopy<eim_IntImage>},
               {"float", turnsAViewAsACopy<eim_FloatImage>}};
  for (const auto& v : views) EXPECT_TRUE(v.turns()) << v.name;
  const struct {
    const char* name;
    bool (*pastes)();
  } pastes[] = {{"byte", pastesAViewAsACopy<eim_ByteImage>},
                {"short", pastesAViewAsACopy<eim_ShortImage>},
                {"int", pastesAViewAsACopy<eim_IntImage>},
                {"float", pastesAViewAsACopy<eim_FloatImage>}};
  for (const auto& p : pastes) EXPECT_TRUE(p.pastes()) << p.name;
  for (bool inverse : {false, true}) {
    EXPECT_TRUE(warpsAViewAsACopy<eim_ByteImage>(inverse)) << "byte " << inverse;
    EXPECT_TRUE(warpsAViewAsACopy<eim_FloatImage>(inverse)) << "float " << inverse;
    EXPECT_TRUE(warpsAViewAsACopy<eim_RGBByteImage>(inverse)) << "colour " << inverse;
  }

  eim_FloatImage floats(10, 10);
  for (int32 i = 0; i < 100; ++i) floats.data[i] = static_cast<float>(i) * 0.25f;
  eim_FloatImage fout;
  fout.rotate(floats, 0.0f, -5, 1000);
  EXPECT_TRUE(fout == floats);
  fout.rotate(floats, 2.356f, 0, 0);
  expectRotated(floats, fout, 2.356f, 0, 0, 1e-3);
  // The centre is clamped into the image: (-5, 1000) turns about (0, 9).
  fout.rotate(floats, 1.0f, -5, 1000);
  expectRotated(floats, fout, 1.0f, 0, 9, 1e-3);
  eim_ShortImage shorts = filled<eim_ShortImage>(2, 2, {1, -2, 3, -4});
  eim_ShortImage sout;
  sout.rotate(shorts, 0.0f, 2, 2);
  EXPECT_EQ(pixelsOf(sout), (Shorts{1, -2, 3, -4}));
}

TEST_F(NumericImageTest, FloatConversionsComponentsAndDifference) {
  eim_FloatImage image(filled<eim_IntImage>(1, 1, {16777217}));
  EXPECT_EQ(pixelsOf(image), (Floats{16777216.0f}));
  image = eim_test::ComplexImage(1, 1, {{3, 4}});
  EXPECT_EQ(pixelsOf(image), (Floats{5.0f}));
  EXPECT_EQ(errorOf([&] { image = eim_ShortImage(1, 1); }),
            "ert_Error eim_FloatImage::operator=( const eim_Image& ): attempt to copy an unknown type");
  eim_FloatImage two = filled<eim_FloatImage>(1, 1, {2.0f});
  EXPECT_EQ(pixelsOf(two - filled<eim_IntImage>(1, 1, {5})), (Floats{-3.0f}));
  eim_FloatImage parts;
  parts.import(eim_test::ComplexImage(2, 1, {{1, 2}, {3, 4}}), ebs_CMPL_IMAG);
  EXPECT_EQ(pixelsOf(parts), (Floats{2.0f, 4.0f}));
  EXPECT_EQ(errorOf([&] { parts.import(eim_test::ComplexImage(3, 1, {}), static_cast<ebs_CmplConvType>(4)); }),
            "ert_Error eim_FloatImage::import( ebs_CmplConvType, const eim_Image ): wrong conversion type");
  EXPECT_EQ(parts.width(), 3);
  EXPECT_EQ(errorOf([&] { parts.copy(ebs_CMPL_REAL, eim_ByteImage()); }),
            "ert_Error eim_FloatImage::copy( ebs_CmplConvType, const eim_Image& ): source image is empty");
  EXPECT_EQ(errorOf([&] { parts.difference(eim_FloatImage(1, 1), eim_FloatImage(2, 1)); }),
            "ert_Error oor_DoGPyr::difference(): src images must be same size");
  eim_FloatImage a = filled<eim_FloatImage>(2, 1, {5, 1});
  a.difference(a, filled<eim_FloatImage>(2, 1, {1, 3}));
  EXPECT_EQ(pixelsOf(a), (Floats{4, -2}));
}

TEST_F(NumericImageTest, FloatPasteAndSections) {
  eim_FloatImage section;
  section.copy(filled<eim_FloatImage>(1, 1, {7}), ets_IntRect(-2, -2, 3, 3));
  EXPECT_EQ(pixelsOf(section), Floats(25, 7.0f));
  EXPECT_EQ(errorOf([&] { section.copy(eim_IntImage(1, 1), ets_IntRect(0, 0, 1, 1)); }),
            "ert_Error eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown");
  eim_FloatImage dst(4, 4);
  EXPECT_EQ(errorOf([&] { dst.copy(-2, 0, eim_FloatImage(2, 2)); }),
            "ert_Error eim_FloatImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
            "source rectangle");
  dst.copy(4, 0, eim_FloatImage(2, 2));
  EXPECT_EQ(errorOf([&] { dst.copy(0, 0, dst); }),
            "ert_Error eim_FloatImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and "
            "source is the same image");
  // An empty image pastes nothing, even into itself.
  eim_FloatImage empty;
  empty.copy(0, 0, empty);
}

TEST_F(NumericImageTest, FloatWarpsAndPaint) {
  eim_FloatImage source(5, 3);
  for (int32 i = 0; i < 15; ++i) source.data[i] = static_cast<float>(i) * 1.5f;
  ets_Float2DAlt identity;
  identity.setIdentity();
  eim_FloatImage out;
  out.warp(source, identity, 5, 3);
  EXPECT_TRUE(out == source);
  ets_Float2DAlt singular(ets_Float2DVec(0, 0), ets_Float2DMat(0, 0, 0, 0));
  out.warp(source, singular, 2, 2);
  EXPECT_EQ(pixelsOf(out), Floats(4, source.data[0]));
  out.warp(eim_FloatImage(), identity, 2, 1);
  EXPECT_EQ(pixelsOf(out), Floats(2, 0.0f));
  EXPECT_EQ(errorOf([&] { out.warp(eim_ByteImage(1, 1), identity, 1, 1); }),
            "ert_Error warp: only eim_FloatImage allowed as first argument");

  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  filled<eim_FloatImage>(2, 1, {0, 1}).paint(graphics, 0, 0);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_EQ(errorOf([&] { source.paint(graphics, 0, 0, 2, 2); }),
            "ert_NotImplementedError eim_FloatImage::paint( egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
            "implemented");
  EXPECT_EQ(errorOf([&] { eim_IntImage(1, 1).paint(graphics, 0, 0); }),
            "ert_NotImplementedError eim_Image::paint( const egr_Graphics& graphicsA, int32, int32 ) not implemented "
            "for 'eim_IntImage'");
}

TEST_F(NumericImageTest, ShortImportsAndStoringRule) {
  eim_ShortImage image;
  image.import(filled<eim_ByteImage>(3, 1, {0, 255, 128}), 0.0f, 255.0f);
  EXPECT_EQ(pixelsOf(image), (Shorts{-32767, 32767, 128}));
  image.import(filled<eim_FloatImage>(1, 1, {3}), 1.0f, 1.0f);
  EXPECT_EQ(pixelsOf(image), (Shorts{0}));
  image = filled<eim_IntImage>(2, 1, {40000, -1});
  EXPECT_EQ(pixelsOf(image), (Shorts{-25536, -1}));
  image = eim_test::RgbImage(1, 1, {{255, 0, 0}});
  EXPECT_EQ(pixelsOf(image), (Shorts{76}));
  image = eim_test::ComplexImage(1, 1, {{3, 4.5f}});
  EXPECT_EQ(pixelsOf(image), (Shorts{5}));
  EXPECT_EQ(errorOf([&] { image = eim_test::AbsPhaseImage(1, 1, {}); }),
            "ert_Error eim_Image& eim_ShortImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");
  eim_ShortImage top = filled<eim_ShortImage>(1, 1, {32767});
  top += int16(1);
  EXPECT_EQ(pixelsOf(top), (Shorts{-32768}));

  // Pastes that miss warn and go on.
  static int warnings = 0;
  ert_HookFPtr old = ert_setWarningHook([](const char*) { ++warnings; });
  eim_ShortImage dst(2, 2);
  dst.copy(3, 0, filled<eim_ShortImage>(1, 1, {1}));
  ert_setWarningHook(old);
  EXPECT_EQ(warnings, 1);

  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  filled<eim_ShortImage>(2, 1, {300, -1}).paint(graphics, 1, 2);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_EQ(recording.calls[0], "drawBitmap 1 2 2 1 2x1 0 0 2 1");
}

// Bit for bit; the amplitude-phase pixel field by field (it has padding).
template <class P>
bool samePixel(const P& aA, const P& bA) {
  if constexpr (std::is_same_v<P, ebs_AbsPhase>) {
    return std::memcmp(&aA.abs, &bA.abs, sizeof aA.abs) == 0 && aA.phase == bA.phase;
  } else {
    return std::memcmp(&aA, &bA, sizeof aA) == 0;
  }
}

// What an operation that sizes a 2 x 2 image holding oldA to w x h and then
// refuses or writes nothing leaves in it: "old" when every pixel still holds
// oldA, "zeros" when every pixel is zero.
template <class Image, class Op>
std::string leftAfter(typename Image::Pixel oldA, bool fitMemoryA, int32 wA, int32 hA, const Op& opA) {
  Image image(2, 2);
  image.fill(oldA);
  image.fitMemory(fitMemoryA);
  std::string error = errorOf([&] { opA(image, wA, hA); });
  if (image.width() != wA || image.height() != hA) return "not sized: " + error;
  auto all = [&](const typename Image::Pixel& vA) {
    for (int32 i = 0; i < image.size(); ++i) {
      if (!samePixel(image.data[i], vA)) return false;
    }
    return true;
  };
  return all(oldA) ? "old" : all(typename Image::Pixel()) ? "zeros" : "mixed";
}

template <class Image, class Op>
std::function<std::string(bool, int32, int32)> sizedThen(typename Image::Pixel oldA, Op opA) {
  return [=](bool fitA, int32 wA, int32 hA) { return leftAfter<Image>(oldA, fitA, wA, hA, opA); };
}

// Sized, then refused or given nothing: a kept block keeps its pixels; a new
// block (growing, or any other count with fitMemory set) reads zeros, never
// uninitialised memory.
TEST_F(NumericImageTest, SizedThenRefusedKeepsAKeptBlockAndZerosANewOne) {
  typedef ets_IntRect R;
  eim_ByteImage noBytes;
  eim_RGBByteImage rgb(1, 1);
  rgb.fill(ebs_RGB(1, 2, 3));
  eim_ByteImage gray = filled<eim_ByteImage>(1, 1, {5});
  eim_IntImage ints = filled<eim_IntImage>(1, 1, {5});
  const ebs_CmplConvType badType = static_cast<ebs_CmplConvType>(7);
  const ebs_Complex c7(7, -7);
  const ebs_AbsPhase p7(7, ebs_Phase(7));
  struct Row {
    const char* name;
    std::function<std::string(bool, int32, int32)> left;
  } rows[] = {
      {"byte section copy, empty source",
       sizedThen<eim_ByteImage>(7, [&](eim_ByteImage& iA, int32 wA, int32 hA) { iA.copy(noBytes, R(0, 0, wA, hA)); })},
      {"byte section copy, refused type",
       sizedThen<eim_ByteImage>(7, [&](eim_ByteImage& iA, int32 wA, int32 hA) { iA.copy(ints, R(0, 0, wA, hA)); })},
      {"byte copy with a conversion type, real source",
       sizedThen<eim_ByteImage>(
           7, [&](eim_ByteImage& iA, int32 wA, int32 hA) { iA.copy(ebs_CMPL_REAL, eim_FloatImage(wA, hA)); })},
      {"byte copy with a conversion type, bad type",
       sizedThen<eim_ByteImage>(
           7, [&](eim_ByteImage& iA, int32 wA, int32 hA) { iA.copy(badType, eim_ComplexImage(wA, hA)); })},
      {"byte import, bad type",
       sizedThen<eim_ByteImage>(
           7, [&](eim_ByteImage& iA, int32 wA, int32 hA) { iA.import(eim_ComplexImage(wA, hA), badType, 0, 1); })},
      {"float section copy, empty source",
       sizedThen<eim_FloatImage>(7, [&](eim_FloatImage& iA, int32 wA, int32 hA) { iA.copy(noBytes, R(0, 0, wA, hA)); })},
      {"float section copy, refused type",
       sizedThen<eim_FloatImage>(7, [&](eim_FloatImage& iA, int32 wA, int32 hA) { iA.copy(ints, R(0, 0, wA, hA)); })},
      {"float import, bad type",
       sizedThen<eim_FloatImage>(
           7, [&](eim_FloatImage& iA, int32 wA, int32 hA) { iA.import(eim_ComplexImage(wA, hA), badType); })},
      {"float copy with a conversion type, real source",
       sizedThen<eim_FloatImage>(
           7, [&](eim_FloatImage& iA, int32 wA, int32 hA) { iA.copy(ebs_CMPL_REAL, eim_ByteImage(wA, hA)); })},
      {"float copy with a conversion type, bad type",
       sizedThen<eim_FloatImage>(
           7, [&](eim_FloatImage& iA, int32 wA, int32 hA) { iA.copy(badType, eim_ComplexImage(wA, hA)); })},
      {"int section copy, empty source",
       sizedThen<eim_IntImage>(7, [&](eim_IntImage& iA, int32 wA, int32 hA) { iA.copy(noBytes, R(0, 0, wA, hA)); })},
      {"int section copy, refused type",
       sizedThen<eim_IntImage>(7, [&](eim_IntImage& iA, int32 wA, int32 hA) { iA.copy(rgb, R(0, 0, wA, hA)); })},
      {"int copy with a conversion type, bad type",
       sizedThen<eim_IntImage>(
           7, [&](eim_IntImage& iA, int32 wA, int32 hA) { iA.copy(badType, eim_ComplexImage(wA, hA)); })},
      {"short section copy, empty source",
       sizedThen<eim_ShortImage>(7, [&](eim_ShortImage& iA, int32 wA, int32 hA) { iA.copy(noBytes, R(0, 0, wA, hA)); })},
      {"short section copy, refused type",
       sizedThen<eim_ShortImage>(7, [&](eim_ShortImage& iA, int32 wA, int32 hA) { iA.copy(rgb, R(0, 0, wA, hA)); })},
      {"short import, bad type",
       sizedThen<eim_ShortImage>(
           7, [&](eim_ShortImage& iA, int32 wA, int32 hA) { iA.import(eim_ComplexImage(wA, hA), badType, 0, 1); })},
      {"short copy with a conversion type, bad type",
       sizedThen<eim_ShortImage>(
           7, [&](eim_ShortImage& iA, int32 wA, int32 hA) { iA.copy(badType, eim_ComplexImage(wA, hA)); })},
      {"uv section copy, empty source",
       sizedThen<eim_UVByteImage>(ebs_UV(7, 8), [&](eim_UVByteImage& iA, int32 wA, int32 hA) {
         iA.copy(eim_UVByteImage(), R(0, 0, wA, hA));
       })},
      {"uv section copy, refused type",
       sizedThen<eim_UVByteImage>(
           ebs_UV(7, 8), [&](eim_UVByteImage& iA, int32 wA, int32 hA) { iA.copy(gray, R(0, 0, wA, hA)); })},
      {"complex section copy, empty source",
       sizedThen<eim_ComplexImage>(c7, [&](eim_ComplexImage& iA, int32 wA, int32 hA) {
         iA.copy(eim_ComplexImage(), R(0, 0, wA, hA));
       })},
      {"complex section copy, refused type",
       sizedThen<eim_ComplexImage>(c7, [&](eim_ComplexImage& iA, int32 wA, int32 hA) { iA.copy(rgb, R(0, 0, wA, hA)); })},
      {"amplitude-phase section copy, empty source",
       sizedThen<eim_AbsPhaseImage>(p7, [&](eim_AbsPhaseImage& iA, int32 wA, int32 hA) {
         iA.copy(eim_AbsPhaseImage(), R(0, 0, wA, hA));
       })},
      {"amplitude-phase section copy, refused type",
       sizedThen<eim_AbsPhaseImage>(p7,
                                    [&](eim_AbsPhaseImage& iA, int32 wA, int32 hA) { iA.copy(rgb, R(0, 0, wA, hA)); })},
      {"colour section copy, empty source",
       sizedThen<eim_RGBByteImage>(ebs_RGB(7, 8, 9), [&](eim_RGBByteImage& iA, int32 wA, int32 hA) {
         iA.copy(eim_RGBByteImage(), R(0, 0, wA, hA));
       })},
      {"colour section copy, refused type",
       sizedThen<eim_RGBByteImage>(
           ebs_RGB(7, 8, 9), [&](eim_RGBByteImage& iA, int32 wA, int32 hA) { iA.copy(gray, R(0, 0, wA, hA)); })},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.left(false, 2, 1), "old");    // fewer pixels: the block is kept
    EXPECT_EQ(row.left(false, 1, 4), "old");    // as many pixels: kept
    EXPECT_EQ(row.left(false, 3, 2), "zeros");  // more pixels: a new block
    EXPECT_EQ(row.left(true, 2, 1), "zeros");   // fitMemory: a new block
  }

  // A rescale of an empty image with a non-empty section works through the
  // work image's section copy, which writes nothing: a kept work block gives
  // the earlier halved section's pixels, a new one zeros.
  eim_ByteImage bytes;
  eim_ByteImage nines(4, 4);
  nines.fill(9);
  bytes.rescale(nines, 3, 3);  // no halving: the work image is 4 x 4
  bytes.rescale(noBytes, R(0, 0, 2, 2), 1, 1);
  EXPECT_EQ(pixelsOf(bytes), std::vector<uint8>{9});
  bytes.rescale(noBytes, R(0, 0, 5, 5), 1, 1);  // 25 pixels: a new work block
  EXPECT_EQ(pixelsOf(bytes), std::vector<uint8>{0});
}

// The short image's section copy sizes itself and then writes only what its
// paste writes: nothing for an empty source or a refused one.
TEST_F(NumericImageTest, ShortSectionCopyWritesOnlyWhatItsPasteWrites) {
  eim_ShortImage empty;
  eim_IntImage ints(2, 1);
  struct Row {
    const char* name;
    const eim_Image* source;
    bool refused;
  } rows[] = {{"empty source", &empty, false}, {"int source", &ints, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    eim_ShortImage shorts = filled<eim_ShortImage>(2, 2, {7, 8, 9, 10});
    std::string error = errorOf([&] { shorts.copy(*row.source, ets_IntRect(0, 0, 2, 1)); });
    EXPECT_EQ(error != "(no error)", row.refused) << error;
    EXPECT_EQ(pixelsOf(shorts), (Shorts{7, 8}));
  }
}

TEST_F(NumericImageTest, FirstCutsOfThePhaseAndColourImagesConvert) {
  // The luminance plane of a luminance-chrominance image and the amplitudes
  // of an amplitude-phase image reach the pixel images through their layout.
  eim_SegmLCByteImage colour;
  colour.yImage() = filled<eim_ByteImage>(2, 1, {0, 255});
  EXPECT_EQ(colour.width(), 2);
  eim_ByteImage gray(colour);
  EXPECT_EQ(pixelsOf(gray), (std::vector<uint8>{0, 255}));
  eim_ShortImage shorts(colour);
  EXPECT_EQ(pixelsOf(shorts), (Shorts{0, 255}));
  EXPECT_EQ(errorOf([&] { (void)colour.allocatedSize(); }),
            "ert_NotImplementedError int32 eim_SegmLCByteImage::allocatedSize() const: not implemented, doesn't make "
            "much sense here");

  eim_AbsPhaseImage polar(2, 1);
  polar.data[0] = ebs_AbsPhase(2.5f, ebs_Phase(0));
  polar.data[1] = ebs_AbsPhase(4.0f, ebs_Phase(16384));
  eim_FloatImage amplitudes(polar);
  EXPECT_EQ(pixelsOf(amplitudes), (Floats{2.5f, 4.0f}));
  eim_FloatImage imaginary;
  imaginary.import(polar, ebs_CMPL_IMAG);
  // Amplitude times the library's table sine of the phase code.
  EXPECT_EQ(imaginary.data[0], 2.5f * ebs_sinOfPhaseCode(ebs_Phase(0)));
  EXPECT_EQ(imaginary.data[1], 4.0f * ebs_sinOfPhaseCode(ebs_Phase(16384)));
}

TEST_F(NumericImageTest, PlainStreamForms) {
  eim_IntImage ints = filled<eim_IntImage>(3, 2, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(textOf(ints), "eim_IntImage 1.00 width = 3\nheight = 2\n1 2 3 \n4 5 6 \n");
  EXPECT_TRUE(readBack<eim_IntImage>(textOf(ints), esm_IO_ASCII) == ints);
  EXPECT_TRUE(readBack<eim_IntImage>(binaryOf(ints), esm_IO_BINARY) == ints);
  eim_FloatImage floats = filled<eim_FloatImage>(2, 2, {1, 2, 3, 4.5f});
  EXPECT_EQ(textOf(floats), "eim_FloatImage 1.00 width = 2\nheight = 2\n1, 2\n3, 4.5\n");
  EXPECT_TRUE(readBack<eim_FloatImage>(textOf(floats), esm_IO_ASCII) == floats);
  eim_ShortImage shorts = filled<eim_ShortImage>(2, 1, {-1, 7});
  EXPECT_EQ(textOf(shorts), "eim_ShortImage 1.00 width = 2\nheight = 1\n-1 7 \n");
  EXPECT_EQ(binaryOf(shorts), std::string("\0\0\x16\x40\0\0\x64\0\0\0\2\0\0\0\1\0\0\0\xff\xff\7\0", 22));
  EXPECT_TRUE(readBack<eim_ShortImage>(binaryOf(shorts), esm_IO_BINARY) == shorts);

  EXPECT_NE(errorOf([] { readBack<eim_IntImage>("eim_IntImage 1.01 width = 1\nheight = 1\n1 \n", esm_IO_ASCII); })
                .find("higher version number '1.01'"),
            std::string::npos);
  // Sizes beyond the data are refused before anything is allocated.
  std::string huge = binaryOf(ints).substr(0, 10) + std::string("\0\x40\0\0\0\x40\0\0", 8);
  EXPECT_NE(errorOf([&] { readBack<eim_IntImage>(huge, esm_IO_BINARY); }).find("exceeds"), std::string::npos);
  EXPECT_NE(errorOf([] { readBack<eim_FloatImage>("eim_FloatImage 1.00 width = 10000\nheight = 10000\n1", esm_IO_ASCII); })
                .find("exceeds"),
            std::string::npos);
  std::string overflow = binaryOf(ints).substr(0, 10) + std::string("\0\0\0\x40\0\0\0\x40", 8);
  EXPECT_NE(errorOf([&] { readBack<eim_IntImage>(overflow, esm_IO_BINARY); }).find("exceed an image"),
            std::string::npos);
  // No columns: a large height costs nothing to read or write.
  eim_IntImage tall = readBack<eim_IntImage>("eim_IntImage 1.00 width = 0\nheight = 2000000000\n", esm_IO_ASCII);
  EXPECT_EQ(tall.height(), 2000000000);
  EXPECT_EQ(textOf(tall), "eim_IntImage 1.00 width = 0\nheight = 2000000000\n");
  std::string shortData = binaryOf(ints);
  shortData.resize(shortData.size() - 1);
  EXPECT_NE(errorOf([&] { readBack<eim_IntImage>(shortData, esm_IO_BINARY); }).find("exceeds"), std::string::npos);
}

// A section copy sizes the image to the section: one whose side passes
// int32 (a caller's rectangle from INT32_MIN to INT32_MAX) is refused by the
// gray, int, short and float images as the colour and complex images refuse
// it, its sides formed in 64 bits (in int32 they overflowed).
TEST_F(NumericImageTest, SectionsWiderThanInt32AreRefusedByEveryImage) {
  const eim_ByteImage source = filled<eim_ByteImage>(2, 2, {1, 2, 3, 4});
  struct Row {
    const char* sig;
    std::function<void(const ets_IntRect&)> copy;
  };
  eim_ByteImage bytes;
  eim_IntImage ints;
  eim_ShortImage shorts;
  eim_FloatImage floats;
  const Row rows[] = {
      {"void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )",
       [&](const ets_IntRect& rA) { bytes.copy(source, rA); }},
      {"eim_IntImage::copy( const eim_Image&, const ets_IntRect& )", [&](const ets_IntRect& rA) { ints.copy(source, rA); }},
      {"eim_ShortImage::copy( const eim_Image&, const ets_IntRect& )",
       [&](const ets_IntRect& rA) { shorts.copy(source, rA); }},
      {"eim_FloatImage::copy( const eim_Image&, const ets_IntRect& )",
       [&](const ets_IntRect& rA) { floats.copy(source, rA); }},
  };
  const struct {
    ets_IntRect section;
    const char* size;
  } sections[] = {
      {ets_IntRect(INT32_MIN, 0, INT32_MAX, 1), "4294967295 x 1"},
      {ets_IntRect(0, INT32_MIN, 1, INT32_MAX), "1 x 4294967295"},
      {ets_IntRect(-1, 0, INT32_MAX, 2), "2147483648 x 2"},
  };
  for (const Row& row : rows) {
    for (const auto& s : sections) {
      SCOPED_TRACE(std::string(row.sig) + " " + s.size);
      EXPECT_EQ(errorOf([&] { row.copy(s.section); }),
                std::string("ert_RangeError ") + row.sig + ": section of " + s.size + " pixels does not fit an image");
    }
  }
}

// An image of 2 x 3 pixels (fitted, so a new size takes a new block)
// assigned an image that views its first row (as parts of images are made)
// must hold that row; the resize freed the pixels before they were copied.
template <class Image>
bool takesViewOfOwnRow() {
  Image image;
  image.size(2, 3);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(static_cast<void*>(image.data));
  const size_t pixelBytes = sizeof(image.data[0]);
  for (size_t i = 0; i < 6 * pixelBytes; ++i) bytes[i] = static_cast<unsigned char>(i % 7 + 1);
  Image row;
  row.size(2, 1);
  memcpy(static_cast<void*>(row.data), image.data, 2 * pixelBytes);
  image.fitMemory(true);
  Image view;
  view.data = image.data;
  view.sizeE = 2;
  view.ert_TmplArr<typename Image::Pixel>::allocatedSize = 2;
  view.ert_TmplArr<typename Image::Pixel>::ownData = false;
  view.widthE = 2;
  view.heightE = 1;
  image = static_cast<const eim_Image&>(view);
  return image.isSameType(row);
}

TEST(NumericImages, AssignedAViewOfTheirOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"byte", [] { return takesViewOfOwnRow<eim_ByteImage>(); }},
      {"short", [] { return takesViewOfOwnRow<eim_ShortImage>(); }},
      {"int", [] { return takesViewOfOwnRow<eim_IntImage>(); }},
      {"float", [] { return takesViewOfOwnRow<eim_FloatImage>(); }},
      {"complex", [] { return takesViewOfOwnRow<eim_ComplexImage>(); }},
      {"magnitude and phase", [] { return takesViewOfOwnRow<eim_AbsPhaseImage>(); }},
      {"colour", [] { return takesViewOfOwnRow<eim_RGBByteImage>(); }},
      {"chroma", [] { return takesViewOfOwnRow<eim_UVByteImage>(); }},
      // A section of a view of its own block into an image fitting its
      // memory, which the sizing to the section frees: read from a copy
      // (unmended, the section was read from the freed block).
      {"colour section of a view of its own block",
       [] {
         eim_RGBByteImage image(2, 3);
         for (int32 i = 0; i < 6; ++i) {
           image.data[i] = ebs_RGB(static_cast<uint8>(i + 1), static_cast<uint8>(2 * i), static_cast<uint8>(3 * i));
         }
         image.fitMemory(true);
         eim_RGBByteImage view;
         view.data = image.data;
         view.sizeE = view.ert_TmplArr<ebs_RGB>::allocatedSize = 6;
         view.ert_TmplArr<ebs_RGB>::ownData = false;
         view.widthE = 2;
         view.heightE = 3;
         image.copy(view, ets_IntRect(0, 0, 2, 1));
         view.data = nullptr;
         view.sizeE = 0;
         const ebs_RGB& a = image.data[0];
         const ebs_RGB& b = image.data[1];
         return image.width() == 2 && image.height() == 1 && a.r == 1 && a.g == 0 && a.b == 0 && b.r == 2 &&
                b.g == 2 && b.b == 3;
       }},
      // A byte section copy from a view of its own row into a fitted block
      // of another size: the sizing freed the row before the paste read it.
      {"byte section copy",
       [] {
         eim_ByteImage image = filled<eim_ByteImage>(3, 2, {1, 2, 3, 4, 5, 6});
         image.fitMemory(true);
         eim_ByteImage view;
         view.data = image.data;
         view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 3;
         view.ert_TmplArr<uint8>::ownData = false;
         view.widthE = 3;
         view.heightE = 1;
         image.copy(view, ets_IntRect(-1, 0, 2, 1));
         return pixelsOf(image) == std::vector<uint8>{1, 1, 2};
       }},
      // A luminance-chrominance image (fitted planes) assigned, importing or
      // copying a section of a colour or gray image viewing its luminance
      // block: the sizing freed those pixels before they were read.
      {"luminance-chrominance from a view of its luminance",
       [] {
         const std::function<void(eim_SegmLCByteImage&, const eim_Image&)> ops[] = {
             [](eim_SegmLCByteImage& tA, const eim_Image& sA) { tA = sA; },
             [](eim_SegmLCByteImage& tA, const eim_Image& sA) {
               tA.import(static_cast<const eim_RGBByteImage&>(sA), eim_UV_SAMPLE_FAST);
             },
             [](eim_SegmLCByteImage& tA, const eim_Image& sA) { tA.copy(sA, ets_IntRect(0, 0, 2, 1)); },
         };
         bool holds = true;
         for (int32 k = 0; k < 3; ++k) {
           eim_SegmLCByteImage target(4, 4, 0, true), expected;
           for (int32 i = 0; i < 16; ++i) target.yImage().data[i] = static_cast<uint8>(9 * i + 2);
           eim_RGBByteImage colour;
           eim_ByteImage gray;
           eim_PixelStore<ebs_RGB>& c = colour;
           eim_PixelStore<uint8>& g = gray;
           const bool useGray = k == 2;
           if (useGray) {
             g.data = target.yImage().data;
             g.sizeE = g.allocatedSize = 2;
           } else {
             c.data = reinterpret_cast<ebs_RGB*>(target.yImage().data);
             c.sizeE = c.allocatedSize = 2;
           }
           (useGray ? g.widthE : c.widthE) = 2;
           (useGray ? g.heightE : c.heightE) = 1;
           const eim_Image& view = useGray ? static_cast<const eim_Image&>(gray) : colour;
           const eim_RGBByteImage ownColour(colour);
           const eim_ByteImage ownGray(gray);
           ops[k](expected, useGray ? static_cast<const eim_Image&>(ownGray) : ownColour);
           ops[k](target, view);
           c.data = nullptr;
           g.data = nullptr;
           c.sizeE = g.sizeE = 0;
           holds = holds && target == expected;
         }
         return holds;
       }},
      // A fitted float image taking the difference of a view of its own
      // first row and another row: the sizing freed the view's pixels.
      {"float difference",
       [] {
         eim_FloatImage image = filled<eim_FloatImage>(2, 3, {5, 7, 1, 1, 1, 1});
         image.fitMemory(true);
         eim_FloatImage view;
         view.data = image.data;
         view.sizeE = view.ert_TmplArr<float>::allocatedSize = 2;
         view.widthE = 2;
         view.heightE = 1;
         image.difference(view, filled<eim_FloatImage>(2, 1, {1, 3}));
         view.data = nullptr;
         return pixelsOf(image) == std::vector<float>{4, 4};
       }},
      // A pyramid given as its base a view of its fitted level 0's block:
      // the sizing freed those pixels before level 0 read them.
      {"pyramid based on a view of its level 0",
       [] {
         eim_ImagePtr base;
         base.adopt(new eim_ByteImage(filled<eim_ByteImage>(4, 2, {1, 2, 3, 4, 5, 6, 7, 8})));
         base->fitMemory(true);
         eim_PyramidalImage pyramid;
         pyramid.depth(2);
         pyramid.baseImage(base);
         eim_ByteImage view;
         view.data = static_cast<eim_ByteImage&>(*base).data;
         view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 4;
         view.widthE = 2;
         view.heightE = 2;
         pyramid.baseImage(view);
         view.data = nullptr;
         return pixelsOf(static_cast<const eim_ByteImage&>(pyramid.baseImage())) == std::vector<uint8>{1, 2, 3, 4};
       }},
      // A gray warp halving a source that lies in its (fitted) working
      // buffer, a view borrowing it: sizing the buffer freed the source.
      {"filter warp from its working buffer",
       [] {
         eim_ByteImage source(16, 8), expected, warped;
         for (int32 i = 0; i < 128; ++i) source.data[i] = static_cast<uint8>(i * 5 + i / 16);
         const ets_Float2DAlt shrink(ets_Float2DVec(0, 0), ets_Float2DMat(0.25f, 0, 0, 0.25f));
         eim_filterWarp(expected, source, shrink, 4, 2, 2.0f, true);
         ebs_ByteArr buffer;
         buffer.size(128);
         buffer.fitMemory = true;
         std::memcpy(buffer.data, source.data, 128);
         eim_ByteImage view;
         view.data = buffer.data;
         view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 128;
         view.ert_TmplArr<uint8>::ownData = false;
         view.widthE = 16;
         view.heightE = 8;
         eim_filterWarp(warped, view, shrink, 4, 2, 2.0f, buffer, true);
         view.data = nullptr;
         return warped == expected;
       }},
  });
}

// An operation given a view of its target's own first row (the target's
// block kept, so the fault shows without a sanitizer) gives what it gives
// from a copy of that row. Unmended, the pastes, the section copies (their
// first column repeated), the rotations and the warps wrote over the row
// while still reading it (and, where the target took a new block, read it
// after it was freed).
// A view of another image class (of pixels no wider) reads the row's first
// bytes as its pixels.
template <class Image, class View = Image, class Op>
bool readsAViewOfItsOwnRowAsACopy(Op opA) {
  Image image;
  image.size(3, 2);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(static_cast<void*>(image.data));
  for (size_t i = 0; i < 6 * sizeof(image.data[0]); ++i) bytes[i] = static_cast<unsigned char>(i % 13 + 1);
  View view;
  view.data = reinterpret_cast<typename View::Pixel*>(static_cast<void*>(image.data));
  view.sizeE = 3;
  view.ert_TmplArr<typename View::Pixel>::allocatedSize = 3;
  view.ert_TmplArr<typename View::Pixel>::ownData = false;
  view.widthE = 3;
  view.heightE = 1;
  View aside;
  Image expected;
  static_cast<eim_Image&>(aside) = static_cast<const eim_Image&>(view);
  static_cast<eim_Image&>(expected) = static_cast<const eim_Image&>(image);
  opA(expected, aside);
  opA(image, view);
  view.data = nullptr;
  return image.isSameType(expected);
}

TEST_F(NumericImageTest, ReadAViewOfTheirOwnBlockAsACopy) {
  auto paste = [](eim_Image& targetA, const eim_Image& sourceA) { targetA.copy(1, 0, sourceA); };
  // Wider pixels written from the first on overtake a narrower source.
  auto pasteAtZero = [](eim_Image& targetA, const eim_Image& sourceA) { targetA.copy(0, 0, sourceA); };
  auto section = [](eim_Image& targetA, const eim_Image& sourceA) { targetA.copy(sourceA, ets_IntRect(-1, 0, 2, 1)); };
  // Each reads, for its last pixels, pixels it has written before.
  auto rotate = [](eim_Image& targetA, const eim_Image& sourceA) { targetA.rotate(sourceA, 3.0f, 1, 0); };
  const ets_Float2DAlt turn(ets_Float2DVec(0.5f, 0.25f), ets_Float2DMat(0.8f, -0.6f, 0.6f, 0.8f));
  const ets_Float2DAlt back(ets_Float2DVec(-1.5f, 0.0f), ets_Float2DMat(1, 0, 0, 1));
  auto warp = [&](eim_Image& targetA, const eim_Image& sourceA) { targetA.warp(sourceA, turn, 3, 1); };
  auto warpInverse = [&](auto& targetA, const eim_Image& sourceA) { targetA.warpInverse(sourceA, back, 3, 1); };
  const struct {
    const char* name;
    std::function<bool()> holds;
  } rows[] = {
      {"short paste", [&] { return readsAViewOfItsOwnRowAsACopy<eim_ShortImage>(paste); }},
      {"int paste", [&] { return readsAViewOfItsOwnRowAsACopy<eim_IntImage>(paste); }},
      {"float paste", [&] { return readsAViewOfItsOwnRowAsACopy<eim_FloatImage>(paste); }},
      {"complex paste", [&] { return readsAViewOfItsOwnRowAsACopy<eim_ComplexImage>(paste); }},
      {"magnitude and phase paste", [&] { return readsAViewOfItsOwnRowAsACopy<eim_AbsPhaseImage>(paste); }},
      {"colour paste", [&] { return readsAViewOfItsOwnRowAsACopy<eim_RGBByteImage>(paste); }},
      {"chroma paste", [&] { return readsAViewOfItsOwnRowAsACopy<eim_UVByteImage>(paste); }},
      {"short section", [&] { return readsAViewOfItsOwnRowAsACopy<eim_ShortImage>(section); }},
      {"int section", [&] { return readsAViewOfItsOwnRowAsACopy<eim_IntImage>(section); }},
      {"float section", [&] { return readsAViewOfItsOwnRowAsACopy<eim_FloatImage>(section); }},
      {"complex section", [&] { return readsAViewOfItsOwnRowAsACopy<eim_ComplexImage>(section); }},
      {"magnitude and phase section", [&] { return readsAViewOfItsOwnRowAsACopy<eim_AbsPhaseImage>(section); }},
      {"colour section", [&] { return readsAViewOfItsOwnRowAsACopy<eim_RGBByteImage>(section); }},
      {"chroma section", [&] { return readsAViewOfItsOwnRowAsACopy<eim_UVByteImage>(section); }},
      {"float paste of gray", [&] { return readsAViewOfItsOwnRowAsACopy<eim_FloatImage, eim_ByteImage>(pasteAtZero); }},
      {"short paste of gray", [&] { return readsAViewOfItsOwnRowAsACopy<eim_ShortImage, eim_ByteImage>(pasteAtZero); }},
      {"int paste of gray", [&] { return readsAViewOfItsOwnRowAsACopy<eim_IntImage, eim_ByteImage>(pasteAtZero); }},
      {"complex paste of float", [&] { return readsAViewOfItsOwnRowAsACopy<eim_ComplexImage, eim_FloatImage>(pasteAtZero); }},
      {"magnitude and phase paste of gray",
       [&] { return readsAViewOfItsOwnRowAsACopy<eim_AbsPhaseImage, eim_ByteImage>(pasteAtZero); }},
      {"float section of gray", [&] { return readsAViewOfItsOwnRowAsACopy<eim_FloatImage, eim_ByteImage>(section); }},
      {"complex section of float",
       [&] { return readsAViewOfItsOwnRowAsACopy<eim_ComplexImage, eim_FloatImage>(section); }},
      {"short rotation", [&] { return readsAViewOfItsOwnRowAsACopy<eim_ShortImage>(rotate); }},
      {"int rotation", [&] { return readsAViewOfItsOwnRowAsACopy<eim_IntImage>(rotate); }},
      {"float rotation", [&] { return readsAViewOfItsOwnRowAsACopy<eim_FloatImage>(rotate); }},
      {"float warp", [&] { return readsAViewOfItsOwnRowAsACopy<eim_FloatImage>(warp); }},
      {"float inverse warp", [&] { return readsAViewOfItsOwnRowAsACopy<eim_FloatImage>(warpInverse); }},
      {"colour warp", [&] { return readsAViewOfItsOwnRowAsACopy<eim_RGBByteImage>(warp); }},
      {"colour inverse warp", [&] { return readsAViewOfItsOwnRowAsACopy<eim_RGBByteImage>(warpInverse); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.holds());
  }
}

}  // namespace
