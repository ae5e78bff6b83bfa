// The separable convolution: the worked cases (1-tap scaling, a row as wide
// as the kernel, shifts, images smaller than a kernel, in-place use), the
// fixed order of each pixel's float sum where it changes the result, a
// double-precision reference on random images, kernel refusals, the stream
// forms and the object contract.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;
using Floats = std::vector<float>;

class Sep2DConvolutionTest : public eim_test::ImageTest {};

ets_FloatVec kernelOf(const Floats& valuesA) {
  ets_FloatVec vec;
  vec.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) vec[static_cast<int32>(i)] = valuesA[i];
  return vec;
}

eim_Sep2DConvolution filterOf(const Floats& xA, const Floats& yA) {
  eim_Sep2DConvolution filter;
  filter.xKernel(kernelOf(xA));
  filter.yKernel(kernelOf(yA));
  return filter;
}

TEST_F(Sep2DConvolutionTest, WorkedCases) {
  const float a = 0.5f, b = 2.0f, c = -3.0f, p = 1.25f, q = 7.0f, r = -0.75f;
  eim_FloatImage out;

  // One tap each way: a scale by kx[0], then by ky[0].
  eim_FloatImage src = filled<eim_FloatImage>(3, 2, {1, 2, 3, 4, 5, 6});
  filterOf({2}, {-0.5f}).convolve(src, out);
  EXPECT_EQ(pixelsOf(out), (Floats{-1, -2, -3, -4, -5, -6}));

  // A row exactly as wide as the kernel: correlation, zero padding.
  eim_FloatImage row = filled<eim_FloatImage>(3, 1, {p, q, r});
  eim_Sep2DConvolution abc = filterOf({a, b, c}, {1});
  abc.convolveX(row, out);
  EXPECT_EQ(pixelsOf(out), (Floats{b * p + c * q, ((0.0f + a * p) + b * q) + c * r, a * q + b * r}));

  // [1, 0, 0] moves the content right (down), [0, 0, 1] left (up).
  eim_FloatImage square = filled<eim_FloatImage>(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  filterOf({1, 0, 0}, {0, 0, 1}).convolve(square, out);
  EXPECT_EQ(pixelsOf(out), (Floats{0, 4, 5, 0, 7, 8, 0, 0, 0}));

  // An image smaller than a kernel gives zeros of its own size, even when
  // the other pass produced values.
  eim_FloatImage wide = filled<eim_FloatImage>(5, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  filterOf({1, 1, 1}, {1, 1, 1}).convolve(wide, out);
  EXPECT_EQ(pixelsOf(out), Floats(10, 0.0f));
  EXPECT_EQ(out.width(), 5);
  filterOf({1, 1, 1, 1, 1, 1, 1}, {1}).convolve(wide, out);
  EXPECT_EQ(pixelsOf(out), Floats(10, 0.0f));

  eim_FloatImage empty;
  filterOf({1, 2, 1}, {1, 2, 1}).convolve(empty, out);
  EXPECT_EQ(out.width(), 0);
  EXPECT_EQ(out.height(), 0);
}

TEST_F(Sep2DConvolutionTest, InPlaceGivesTheSeparateResult) {
  eim_FloatImage src = filled<eim_FloatImage>(4, 3, {1, -2, 3, 5, 8, 13, -21, 34, 55, 89, 144, -233});
  eim_Sep2DConvolution filter = filterOf({0.25f, 0.5f, 0.25f}, {-1, 3, 0.5f});
  eim_FloatImage separate, passX, inPlace(src);
  filter.convolve(src, separate);
  filter.convolve(inPlace, inPlace);
  EXPECT_EQ(pixelsOf(inPlace), pixelsOf(separate));
  filter.convolveX(src, passX);
  eim_FloatImage passInPlace(src);
  filter.convolveX(passInPlace, passInPlace);
  EXPECT_EQ(pixelsOf(passInPlace), pixelsOf(passX));
  // A source that views the destination's block (as parts of images are
  // made): unmended, the first sums overwrote pixels still to be read.
  eim_FloatImage passOverView(src);
  eim_FloatImage view;
  view.data = passOverView.data;
  view.sizeE = view.ert_TmplArr<float>::allocatedSize = passOverView.sizeE;
  view.ert_TmplArr<float>::ownData = false;
  view.widthE = passOverView.widthE;
  view.heightE = passOverView.heightE;
  filter.convolveX(view, passOverView);
  EXPECT_EQ(pixelsOf(passOverView), pixelsOf(passX));
  // From a view borrowing the destination's block (kept): as from its
  // pixels. Unmended, the sums overwrote neighbours still to be read.
  for (bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "rows" : "columns");
    eim_FloatImage expected, owner(4, 3), view;
    rows ? filter.convolveX(src, expected) : filter.convolveY(src, expected);
    std::memcpy(owner.data, src.data, 12 * sizeof(float));
    view.data = owner.data;
    view.widthE = 4;
    view.heightE = 3;
    view.sizeE = view.ert_TmplArr<float>::allocatedSize = 12;
    rows ? filter.convolveX(view, owner) : filter.convolveY(view, owner);
    view.data = nullptr;
    EXPECT_EQ(pixelsOf(owner), pixelsOf(expected));
  }
}

// Values whose sum depends on the order of the additions.
TEST_F(Sep2DConvolutionTest, SummationOrder) {
  const Floats ones7(7, 1.0f), ones9(9, 1.0f);
  eim_FloatImage out;
  // Left border of a 7-tap row: four taps in partial sums, (1e8 + -1e8) + (1 + 1).
  filterOf(ones7, {1}).convolveX(filled<eim_FloatImage>(7, 1, {1e8f, 1, -1e8f, 1, 0, 0, 0}), out);
  EXPECT_EQ(out.data[0], 2.0f);
  // The vertical pass adds the same taps one at a time: ((1e8 + 1) - 1e8) + 1.
  filterOf({1}, ones7).convolveY(filled<eim_FloatImage>(1, 7, {1e8f, 1, -1e8f, 1, 0, 0, 0}), out);
  EXPECT_EQ(out.data[0], 1.0f);
  // Interior of a 9-tap row: the second group of four is formed apart
  // (1 + -1e8 rounds to -1e8) before it meets the running 1e8.
  filterOf(ones9, {1}).convolveX(filled<eim_FloatImage>(9, 1, {1e8f, 0, 0, 0, -1e8f, 1, 0, 0, 0}), out);
  EXPECT_EQ(out.data[4], 0.0f);
  filterOf({1}, ones9).convolveY(filled<eim_FloatImage>(1, 9, {1e8f, 0, 0, 0, -1e8f, 1, 0, 0, 0}), out);
  EXPECT_EQ(out.data[4], 0.0f);
  // Every sum starts from +0, so products that are all -0 give +0, in the
  // interior and at the borders of both passes (3, 7 and 9 taps).
  for (const Floats& kernel : {Floats(3, 1.0f), ones7, ones9}) {
    SCOPED_TRACE(kernel.size());
    eim_FloatImage negativeZeros(9, 9);
    negativeZeros.fill(-0.0f);
    filterOf(kernel, kernel).convolve(negativeZeros, out);
    for (int32 i = 0; i < out.size(); ++i) ASSERT_FALSE(std::signbit(out.data[i])) << i;
    filterOf(kernel, {1}).convolveX(negativeZeros, out);
    for (int32 i = 0; i < out.size(); ++i) ASSERT_FALSE(std::signbit(out.data[i])) << i;
    filterOf({1}, kernel).convolveY(negativeZeros, out);
    for (int32 i = 0; i < out.size(); ++i) ASSERT_FALSE(std::signbit(out.data[i])) << i;
  }
}

// Any indexing fault shows against sums in double precision.
TEST_F(Sep2DConvolutionTest, AgreesWithDirectSums) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-4.0f, 4.0f);
  const int32 sizes[][4] = {{1, 1, 6, 5}, {3, 5, 9, 7}, {7, 3, 8, 11}, {9, 15, 17, 16}, {15, 1, 15, 4}, {5, 9, 4, 12}};
  for (const auto& s : sizes) {
    int32 nx = s[0], ny = s[1], w = s[2], h = s[3];
    SCOPED_TRACE(testing::Message() << nx << "x" << ny << " taps on " << w << " x " << h);
    Floats kx(nx), ky(ny);
    for (float& k : kx) k = value(random);
    for (float& k : ky) k = value(random);
    eim_FloatImage src(w, h);
    for (int32 i = 0; i < src.size(); ++i) src.data[i] = value(random);
    eim_FloatImage out;
    filterOf(kx, ky).convolve(src, out);
    ASSERT_EQ(out.width(), w);
    ASSERT_EQ(out.height(), h);
    for (int32 y = 0; y < h; ++y) {
      for (int32 x = 0; x < w; ++x) {
        double sum = 0, scale = 0;
        if (w >= nx && h >= ny) {
          for (int32 j = 0; j < ny; ++j) {
            int32 sy = y + j - ny / 2;
            if (sy < 0 || sy >= h) continue;
            for (int32 i = 0; i < nx; ++i) {
              int32 sx = x + i - nx / 2;
              if (sx < 0 || sx >= w) continue;
              double term = static_cast<double>(ky[j]) * kx[i] * src.data[sy * w + sx];
              sum += term;
              scale += std::fabs(term);
            }
          }
        }
        EXPECT_NEAR(out.data[y * w + x], sum, 1e-5 * scale + 1e-30) << x << ", " << y;
      }
    }
  }
}

TEST_F(Sep2DConvolutionTest, KernelSizes) {
  eim_Sep2DConvolution filter = filterOf({1, 2, 1}, {4});
  for (int32 n : {0, 2, 4}) {
    EXPECT_EQ(errorOf([&] { filter.xKernel(kernelOf(Floats(n, 1.0f))); }),
              "ert_Error eim_Sep2DConvolution::xKernel( const ets_FloatVec& ): illegal kernel size.\n");
    EXPECT_EQ(errorOf([&] { filter.yKernel(kernelOf(Floats(n, 1.0f))); }),
              "ert_Error eim_Sep2DConvolution::yKernel( const ets_FloatVec& ): illegal kernel size.\n");
  }
  EXPECT_EQ(filter.xKernel().size(), 3);
  EXPECT_EQ(filter.yKernel()[0], 4.0f);
  for (int32 n : {1, 3, 5}) {
    filter.xKernel(kernelOf(Floats(n, 1.0f)));
    EXPECT_EQ(filter.xKernel().size(), n);
  }

  // Without kernels (default, or freed) nothing is filtered and the
  // destination keeps its pixels.
  eim_FloatImage src = filled<eim_FloatImage>(2, 1, {1, 2}), dst = filled<eim_FloatImage>(1, 1, {9});
  eim_Sep2DConvolution none;
  EXPECT_NE(errorOf([&] { none.convolve(src, dst); }).find("illegal kernel size 0"), std::string::npos);
  EXPECT_THROW(none.convolveX(src, dst), ert_Error);
  EXPECT_THROW(none.convolveY(src, dst), ert_Error);
  EXPECT_EQ(pixelsOf(dst), Floats{9});
  filter.free();
  EXPECT_EQ(filter.xKernel().size(), 0);
  EXPECT_THROW(filter.convolve(src, dst), ert_Error);
}

std::string streamOf(const ebs_Object& objectA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  objectA.write(out);
  return fa_test::bytesOf(out);
}

TEST_F(Sep2DConvolutionTest, StreamForms) {
  eim_Sep2DConvolution binomial = filterOf({0.25f, 0.5f, 0.25f}, {0.25f, 0.5f, 0.25f});
  EXPECT_EQ(streamOf(binomial, esm_IO_ASCII),
            "eim_Sep2DConvolution 1.00\n"
            "x kernel = ets_FloatVec size = 3 ( 0.25, 0.5, 0.25 )\n"
            "y kernel = ets_FloatVec size = 3 ( 0.25, 0.5, 0.25 )\n");

  eim_Sep2DConvolution filter = filterOf({0.1f, -2.5e-7f, 3}, {1.0f / 3, 5, 7, 9, 11});
  eim_FloatImage src(4, 4), dst;
  src.fill(1);
  filter.convolve(src, dst);  // the work image is not part of the stream
  for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
    std::string bytes = streamOf(filter, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    eim_Sep2DConvolution back;
    back.read(in);
    EXPECT_EQ(streamOf(back, type), bytes);
    if (type == esm_IO_BINARY) {
      EXPECT_EQ(back.yKernel()[0], 1.0f / 3);
    }
  }

  // Kernel sizes from a stream are checked; the object keeps its kernels.
  for (const char* text : {"eim_Sep2DConvolution 1.00\nx kernel = ets_FloatVec size = 2 ( 1, 1 )\n"
                           "y kernel = ets_FloatVec size = 1 ( 1 )\n",
                           "eim_Sep2DConvolution 1.00\nx kernel = ets_FloatVec size = 1 ( 1 )\n"
                           "y kernel = ets_FloatVec size = 0 ( )\n"}) {
    esm_InMemStream in(text, static_cast<int64>(strlen(text)), esm_IO_ASCII);
    EXPECT_THROW(binomial.read(in), ert_Error) << text;
    EXPECT_EQ(binomial.xKernel().size(), 3);
    EXPECT_EQ(binomial.yKernel().size(), 3);
  }
}

TEST_F(Sep2DConvolutionTest, ObjectContract) {
  ebs_ObjectPtr created;
  created.create(eim_classIdOf(eim_CID_Sep2DConvolution));
  EXPECT_STREQ(created->classId().name, "eim_Sep2DConvolution");

  eim_Sep2DConvolution filter = filterOf({1, 2, 1}, {3});
  *created = static_cast<const ebs_Object&>(filter);
  const eim_Sep2DConvolution& copy = static_cast<const eim_Sep2DConvolution&>(*created);
  EXPECT_EQ(copy.xKernel()[1], 2.0f);
  EXPECT_EQ(copy.yKernel()[0], 3.0f);

  eim_FloatImage image;
  EXPECT_EQ(errorOf([&] { filter = static_cast<const ebs_Object&>(image); }),
            "ert_Error ebs_Object& eim_Sep2DConvolution::operator=( const ebs_Object& objectA ) : cannot convert "
            "class 'eim_FloatImage&' into 'eim_Sep2DConvolution&'");
  EXPECT_EQ(filter.xKernel().size(), 3);
  EXPECT_THROW(static_cast<void>(filter == copy), ert_NotImplementedError);
  EXPECT_EQ(errorOf([&] { static_cast<void>(filter == filter); }),
            "ert_NotImplementedError eim_Sep2DConvolution::operator==( const ebs_Object& objectA ) const\n");
}

}  // namespace
