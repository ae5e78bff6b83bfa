// The two Fourier band maps: element counts of the default bands, zero
// images, the transform's refusals and the map's own, the stored forms, the
// 32-point fixed-point transform's examples, the prepared band after a new
// read, and the fixed-point map against the float one on a few images.
// Random images against numpy.fft.fft2 are in fourier_crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Operator/fd2absvecmap.h"
#include "Kernel/common/src/Operator/fourier32imgvecmap.h"
#include "Kernel/common/src/Operator/testing/op_test_util.h"

namespace {

using vop_test::err;
using vop_test::errorOf;
using vop_test::formOf;
using vop_test::grayValues;
using vop_test::lengthOf;
using vop_test::vecOf;

class Fourier : public vop_test::OperatorTest {};

TEST_F(Fourier, BandMapCountsAndRefusals) {
  vop_Fd2AbsVecMap map;
  const int32 counts[][2] = {{1024, 381}, {256, 89}, {64, 19}};
  for (const auto& c : counts) {
    ets_FloatVec out = map.map(grayValues(c[0], 7));
    EXPECT_EQ(c[1], out.size());
    EXPECT_NEAR(1.0f, lengthOf(out), 1e-5);
  }
  ets_FloatVec zeros;
  zeros.size(1024);
  zeros.fill(0);
  ets_FloatVec out = map.map(zeros);
  ASSERT_EQ(381, out.size());
  EXPECT_EQ(0.0f, lengthOf(out));
  // A constant added or a positive factor leave the vector (nearly) alone.
  ets_FloatVec a = map.map(grayValues(1024, 3));
  ets_FloatVec shifted = grayValues(1024, 3);
  for (int32 i = 0; i < shifted.size(); ++i) shifted[i] = shifted[i] * 3 + 100;
  ets_FloatVec b = map.map(shifted);
  for (int32 i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4) << i;

  ets_FloatVec keep = vecOf({7});
  EXPECT_NE(std::string::npos, errorOf([&] { map.map(grayValues(100, 1), keep); }).find("width is not a power of 2 : 10"));
  EXPECT_NE(std::string::npos, errorOf([&] { map.map(grayValues(36, 1), keep); }).find("image width < 8"));
  EXPECT_NE(std::string::npos, errorOf([&] { map.map(grayValues(1000, 1), keep); }).find("1000 input values are no 32 x 32 image"));
  vop_Fd2AbsVecMap wide;
  wide.readFromString("vop_Fd2AbsVecMap 1.00\nwidth = 32\nf min = 0\nf max = 3.14159274\n");
  EXPECT_NE(std::string::npos, errorOf([&] { wide.map(grayValues(2048, 1), keep); }).find("( inImageA.width() = 32 ) != ( inImageA.height() = 64 )"));
  // A row 92682 or more wide (the stored map of feature_map_fuzz's
  // regression input, applied to as many values): the window's radii stay
  // in range, and the transform refuses the image.
  wide.readFromString("vop_Fd2AbsVecMap 1.00\nwidth = 92682\nf min = 0\nf max = 3\n");
  EXPECT_NE(std::string::npos,
            errorOf([&] { wide.map(grayValues(92682, 1), keep); }).find("width is not a power of 2 : 92682"));
  wide.readFromString("vop_Fd2AbsVecMap 1.00\nwidth = 0\nf min = 0\nf max = 3\n");
  EXPECT_NE(std::string::npos, errorOf([&] { wide.map(grayValues(64, 1), keep); }).find("width 0 is neither -1 nor above 0"));
  EXPECT_EQ(1, keep.size());
  wide.readFromString("vop_Fd2AbsVecMap 1.00\nf min = 2\nf max = 2\n");
  EXPECT_EQ(0, wide.width());  // no width line: the width stays
  map.readFromString("vop_Fd2AbsVecMap 1.00\nf min = 2\nf max = 2\n");
  EXPECT_EQ(0, map.map(grayValues(1024, 1)).size());
  EXPECT_EQ("vop_Fd2AbsVecMap 1.00\nf min = 0\nf max = 3.14159\n", formOf(vop_Fd2AbsVecMap()));
}

TEST_F(Fourier, ThirtyTwoPointTransformExamples) {
  int16 v[64] = {};
  v[0] = 256;
  vop_Fourier32ImgVecMap::trafo32(v);
  for (int32 k = 0; k < 32; ++k) {
    EXPECT_EQ(8, v[2 * k]) << k;
    EXPECT_EQ(0, v[2 * k + 1]) << k;
  }
  int16 w[64] = {};
  w[2] = 256;
  vop_Fourier32ImgVecMap::trafo32(w);
  EXPECT_EQ(-8, w[0]);
  EXPECT_EQ(0, w[1]);
  EXPECT_EQ(-8, w[2]);
  EXPECT_EQ(2, w[3]);
  for (int32 k = 0; k < 32; ++k) {
    double angle = -2 * M_PI * (k - 16) / 32.0;
    EXPECT_NEAR(8 * std::cos(angle), w[2 * k], 1.0) << k;
    EXPECT_NEAR(8 * std::sin(angle), w[2 * k + 1], 1.0) << k;
  }
}

TEST_F(Fourier, FixedPointMapBandsAndRefusals) {
  vop_Fourier32ImgVecMap map;
  eim_ByteImage bytes(32, 32);
  bytes.fill(128);
  EXPECT_EQ(0, map.map(bytes).size());
  EXPECT_GT(map.firstRow(), map.lastRow());
  map.readFromString("vop_Fourier32ImgVecMap 1.00\nf min = 0\nf max = 3.1415927\n");
  ets_FloatVec flat = map.map(bytes);
  ASSERT_EQ(381, flat.size());
  EXPECT_EQ(0.0f, lengthOf(flat));
  // Above pi the corner frequencies enter, the top row (dy = 16) included.
  map.readFromString("vop_Fourier32ImgVecMap 1.00\nf min = 0\nf max = 5\nnormalize = false\n");
  EXPECT_GT(map.map(bytes).size(), 381);
  EXPECT_EQ(0, map.firstRow());

  EXPECT_EQ(err("void vop_Fourier32ImgVecMap::map( const eim_Image& imageA, ets_FloatVec& vecA ) const:\nimageA "
                "(eim_FloatImage) must be eim_ByteImage"),
            errorOf([&] { map.map(eim_FloatImage(32, 32)); }));
  EXPECT_EQ(err("void vop_Fourier32ImgVecMap::map( const eim_Image& imageA, ets_FloatVec& vecA ) const:\nsize of "
                "imageA must be 32x32"),
            errorOf([&] { map.map(eim_ByteImage(32, 16)); }));
  EXPECT_EQ("vop_Fourier32ImgVecMap 1.00\nf min = 0\nf max = 5\nnormalize = false\n", formOf(map));
}

TEST_F(Fourier, FixedPointAgreesWithTheFloatMap) {
  vop_Fourier32ImgVecMap fixed;
  fixed.readFromString("vop_Fourier32ImgVecMap 1.00\nf min = 0.3\nf max = 3.1415927\n");
  vop_Fd2AbsVecMap exact;
  exact.readFromString("vop_Fd2AbsVecMap 1.00\nf min = 0.3\nf max = 3.1415927\n");
  for (uint32 seed : {1u, 2u, 3u}) {
    ets_FloatVec values = grayValues(1024, seed);
    eim_ByteImage bytes(32, 32);
    for (int32 i = 0; i < 1024; ++i) bytes.data[i] = static_cast<uint8>(values[i]);
    ets_FloatVec a = fixed.map(bytes);
    ets_FloatVec b = exact.map(values);
    ASSERT_EQ(b.size(), a.size());
    for (int32 i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i], a[i], 0.01) << seed << " " << i;
  }
}

}  // namespace
