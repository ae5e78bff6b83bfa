#include "Kernel/common/src/GaborCue/fft2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

using egc_test::errorOf;

class FFT2DTest : public egc_test::GaborCueTest {};

const char kImageSig[] =
    "void egc_FFT2D::imageTrafo( const eim_Image& inImageA, eim_Image& outImageA, bool reverseA ) const";

TEST_F(FFT2DTest, RefusedSizes) {
  egc_FFT2D fft;
  eim_ComplexImage out;
  struct Row {
    int32 width;
    int32 height;
    const char* message;
    int32 widthAfter;
  } rows[] = {
      {4, 4, "ert_NotImplementedError transformXXX : image width < 8: not implemented", 4},
      {12, 12, "ert_RangeError width : width is not a power of 2 : 12", 4},
      {16, 8,
       "ert_RangeError void egc_FFT2D::imageTrafo( const eim_Image& inImageA, eim_Image& outImageA, bool reverseA ) "
       "const: ( inImageA.width() = 16 ) != ( inImageA.height() = 8 )",
       16},
      {0, 0, "ert_RangeError width : widthA < 1", 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    eim_ComplexImage in;
    in.size(row.width, row.height);
    EXPECT_EQ(row.message, errorOf([&] { fft.imageTrafo(in, out); }));
    EXPECT_EQ(row.widthAfter, fft.width());
  }
  fft.width(6);  // recorded, nothing built
  EXPECT_EQ(6, fft.width());
  ebs_Complex a[8];
  ebs_Complex b[8];
  EXPECT_NE("(no error)", errorOf([&] { fft.trafo1d(a, b, 1, 1.0f); }));
  EXPECT_NE("(no error)", errorOf([&] { fft.revTrafo2d(a, b); }));
  fft.width(8);
  EXPECT_EQ("ert_Error trafo1d : this version does not support in-place transforms",
            errorOf([&] { fft.trafo1d(a, a, 1, 1.0f); }));
  EXPECT_EQ("ert_Error revTrafo1d: this version does not support in-place transforms",
            errorOf([&] { fft.revTrafo1d(a, a, 1); }));
  EXPECT_NE("(no error)", errorOf([&] { fft.width(1 << 20); }));
  EXPECT_EQ(8, fft.width());
  EXPECT_EQ("ert_NotImplementedError egc_FFT2D& egc_FFT2D::operator=( const egc_FFT2D& ) : not implemented",
            errorOf([&] { egc_FFT2D copy(fft); }));
  eim_RGBByteImage colour;
  colour.size(8, 8);
  EXPECT_EQ(std::string("ert_Error ") + kImageSig + ": unhandled image type",
            errorOf([&] { fft.imageTrafo(colour, out); }));
  eim_FloatImage square;
  square.size(8, 8);
  EXPECT_EQ(std::string("ert_Error ") + kImageSig + ": unhandled image type",
            errorOf([&] { fft.imageTrafo(square, colour); }));
  EXPECT_EQ(8, colour.width());
}

// A constant image transforms into its value at the centre; the reverse
// transform gives it back, and a single 1 there gives an image of ones.
TEST_F(FFT2DTest, ConstantImageAndItsSpectrum) {
  egc_FFT2D fft;
  eim_FloatImage flat;
  flat.size(16, 16);
  for (int32 i = 0; i < 256; ++i) flat.data[i] = 2.5f;
  eim_ComplexImage spectrum;
  fft.imageTrafo(flat, spectrum);
  for (int32 r = 0; r < 16; ++r) {
    for (int32 c = 0; c < 16; ++c) {
      const ebs_Complex& v = spectrum.data[r * 16 + c];
      bool centre = r == 8 && c == 8;
      EXPECT_NEAR(centre ? 2.5f : 0.0f, v.re, 1e-6) << r << "," << c;
      EXPECT_NEAR(0.0f, v.im, 1e-6);
    }
  }
  eim_FloatImage back;
  fft.revImageTrafo(spectrum, back);
  for (int32 i = 0; i < 256; ++i) EXPECT_NEAR(2.5f, back.data[i], 1e-5);
  eim_ComplexImage one;
  one.size(8, 8);
  for (int32 i = 0; i < 64; ++i) one.data[i] = ebs_Complex(0, 0);
  one.data[4 * 8 + 4] = ebs_Complex(1, 0);
  fft.revImageTrafo(one, one);  // a complex image is its own output
  for (int32 i = 0; i < 64; ++i) {
    EXPECT_NEAR(1.0f, one.data[i].re, 1e-6);
    EXPECT_NEAR(0.0f, one.data[i].im, 1e-6);
  }
}

// The 2-D transforms (four columns at a time) give the bits of the 1-D
// transform applied column by column, in both passes.
TEST_F(FFT2DTest, TwoDimensionalEqualsColumnByColumn) {
  for (bool reverse : {false, true}) {
    for (int32 n : {8, 32}) {
      SCOPED_TRACE(n);
      egc_FFT2D fft;
      fft.width(n);
      std::vector<ebs_Complex> in(static_cast<size_t>(n * n));
      for (int32 i = 0; i < n * n; ++i) in[i] = ebs_Complex(std::sin(0.37f * i) * 50.0f, std::cos(1.3f * i));
      std::vector<ebs_Complex> pass(in.size());
      std::vector<ebs_Complex> want(in.size());
      float scale = 1.0f / static_cast<float>(n * n);
      for (int32 c = 0; c < n; ++c) {
        if (reverse) {
          fft.revTrafo1d(in.data() + c, pass.data() + c * n, n);
        } else {
          fft.trafo1d(in.data() + c, pass.data() + c * n, n, scale);
        }
      }
      for (int32 c = 0; c < n; ++c) {
        if (reverse) {
          fft.revTrafo1d(pass.data() + c, want.data() + c * n, n);
        } else {
          fft.trafo1d(pass.data() + c, want.data() + c * n, n, 1.0f);
        }
      }
      std::vector<ebs_Complex> got(in.size());
      if (reverse) {
        fft.revTrafo2d(in.data(), got.data());
      } else {
        fft.trafo2d(in.data(), got.data());
      }
      EXPECT_EQ(0, std::memcmp(want.data(), got.data(), sizeof(ebs_Complex) * want.size()));
    }
  }
}

TEST_F(FFT2DTest, RoundTripAndOutputKinds) {
  egc_FFT2D fft;
  eim_ByteImage bytes;
  bytes.size(32, 32);
  for (int32 i = 0; i < 1024; ++i) bytes.data[i] = static_cast<uint8>((i * 37 + i / 32 * 11) & 0xff);
  eim_ImagePtr in;
  in.adopt(new eim_ByteImage(bytes));
  eim_ImagePtr spectrum;
  fft.imageTrafo(in, spectrum);  // an empty output pointer gets a complex image
  ASSERT_EQ(eim_COMPLEX_IMAGE, spectrum->imageType());
  eim_ByteImage back;
  fft.revImageTrafo(*spectrum, back);
  for (int32 i = 0; i < 1024; ++i) EXPECT_EQ(bytes.data[i], back.data[i]) << i;
  eim_AbsPhaseImage polar;
  fft.revImageTrafo(*spectrum, polar);
  EXPECT_NEAR(bytes.data[5], polar.data[5].abs, 1e-3);
  EXPECT_LE(std::abs(static_cast<int16>(polar.data[5].phase.code)), 2);  // a positive real value
  // The byte output keeps the low 8 bits of the rounded modulus.
  eim_ComplexImage big;
  big.size(8, 8);
  for (int32 i = 0; i < 64; ++i) big.data[i] = ebs_Complex(0, 0);
  big.data[4 * 8 + 4] = ebs_Complex(300.2f, 0);
  fft.revImageTrafo(big, back);
  EXPECT_EQ(44, back.data[0]);
  big.data[4 * 8 + 4] = ebs_Complex(3e30f, 0);
  fft.revImageTrafo(big, back);
  EXPECT_EQ(0, back.data[9]);
  eim_ImagePtr none;
  EXPECT_NE("(no error)", errorOf([&] { fft.imageTrafo(none, spectrum); }));
}

}  // namespace
