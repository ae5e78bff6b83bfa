// The byte image and the pixel-image contract it states for the family:
// sizing, sections and pastes with edge repetition, rescale, mirroring,
// statistics, conversions, wrapping arithmetic, rotation, warps, labelling,
// bitmap exchange, painting and the stream forms with the 4x4-patch code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;
using Bytes = std::vector<uint8>;

class ByteImageTest : public eim_test::ImageTest {};

std::string binaryOf(const eim_Image& imageA) {
  esm_OutMemStream out(esm_IO_BINARY);
  imageA.write(out);
  return fa_test::bytesOf(out);
}

std::string textOf(const eim_Image& imageA) {
  esm_OutMemStream out(esm_IO_ASCII);
  imageA.write(out);
  return fa_test::bytesOf(out);
}

template <class Image>
void readInto(Image& imageA, const std::string& bytesA, esm_IOType typeA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  imageA.read(in);
}

TEST_F(ByteImageTest, SizingKeepsOrReplacesTheBufferByPolicy) {
  eim_ByteImage image(10, 10);
  uint8* buffer = image.data;
  image.size(4, 4);
  EXPECT_EQ(image.data, buffer);
  EXPECT_EQ(image.allocatedSize(), 100);
  EXPECT_EQ(image.size(), 16);
  image.fitMemory(true);
  image.size(4, 4);
  EXPECT_EQ(image.allocatedSize(), 16);
  image.size(0, 5);
  EXPECT_EQ(image.size(), 0);
  EXPECT_EQ(image.data, nullptr);
  EXPECT_TRUE(image.ownData());

  // Refused sizes leave the image as it was.
  eim_ByteImage kept = filled<eim_ByteImage>(2, 1, {7, 9});
  for (auto size : {std::pair<int32, int32>{-1, -1}, {-3, 4}, {70000, 70000}}) {
    SCOPED_TRACE(size.first);
    EXPECT_EQ(errorOf([&] { kept.size(size.first, size.second); }).rfind("ert_RangeError void eim_ByteImage::size", 0),
              0u);
    EXPECT_EQ(pixelsOf(kept), (Bytes{7, 9}));
    EXPECT_EQ(kept.width(), 2);
  }
  EXPECT_EQ(errorOf([] { eim_ByteImage(-2, -2); }).rfind("ert_RangeError", 0), 0u);
}

// Every pixel image holds at most INT32_MAX bytes; a larger block passes the
// pixel count but fails as its allocation would, leaving no block and no
// extents.
TEST_F(ByteImageTest, BlocksBeyondTheByteBoundFailAsAllocations) {
  eim_UVByteImage uv;
  eim_RGBByteImage rgb;
  eim_IntImage ints;
  eim_ComplexImage complex;
  struct Row {
    const char* name;
    eim_Image& image;
    int32 width, height;
    const char* units;  // "<count> units of <bytes> bytes"
  };
  const Row rows[] = {
      {"UV row of 2^31 bytes", uv, 1 << 30, 1, "1073741824 units of 2 bytes"},
      {"RGB", rgb, 1 << 15, 1 << 15, "1073741824 units of 3 bytes"},
      {"int", ints, 1 << 15, 1 << 14, "536870912 units of 4 bytes"},
      {"complex", complex, 1 << 14, 1 << 14, "268435456 units of 8 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.image.size(2, 1);
    EXPECT_EQ(errorOf([&] { row.image.size(row.width, row.height); }),
              std::string("ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate ") + row.units +
                  "\n");
    EXPECT_EQ(row.image.width(), 0);
    EXPECT_EQ(row.image.height(), 0);
    EXPECT_EQ(row.image.size(), 0);
    EXPECT_EQ(row.image.allocatedSize(), 0);
  }
}

TEST_F(ByteImageTest, SectionsRepeatTheSourceEdges) {
  eim_ByteImage source = filled<eim_ByteImage>(3, 2, {1, 2, 3, 4, 5, 6});
  eim_ByteImage section;
  section.copy(source, ets_IntRect(1, 0, 5, 3));
  EXPECT_EQ(section.width(), 4);
  EXPECT_EQ(pixelsOf(section), (Bytes{2, 3, 3, 3, 5, 6, 6, 6, 5, 6, 6, 6}));
  EXPECT_EQ(errorOf([&] { source.copy(source, ets_IntRect(0, 0, 1, 1)); }),
            "ert_Error void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA ): destination "
            "and source is the same image");

  eim_ByteImage big(10, 10);
  for (int32 i = 0; i < 100; ++i) big.data[i] = static_cast<uint8>(i);
  eim_ByteImage small(5, 5);
  small.fill(0);
  small.copy(-3, -3, big);
  EXPECT_EQ(small.at(0, 0), 33);
  EXPECT_EQ(small.at(4, 4), 77);
  // Wholly outside, from an empty image, and into itself.
  small.copy(5, 0, big);
  small.copy(0, 0, eim_ByteImage());
  EXPECT_EQ(small.at(0, 0), 33);
  small.copy(1, 1, small, ets_IntRect(0, 0, 2, 2));
  EXPECT_EQ(small.at(1, 1), 33);
  EXPECT_EQ(small.at(2, 2), 44);
  // From a view of its own first ten pixels as a 5 x 2 image, pasted one
  // pixel to the right: as from a copy of them (the first row pasted over
  // pixels of the second still to be read).
  {
    eim_ByteImage own = big, view, expected = big;
    view.data = own.data;
    view.widthE = 5;
    view.heightE = 2;
    view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 10;
    view.ert_TmplArr<uint8>::ownData = false;
    eim_ByteImage aside(view);
    expected.copy(1, 0, aside);
    own.copy(1, 0, view);
    EXPECT_TRUE(own == expected);
    view.data = nullptr;
  }
  EXPECT_EQ(errorOf([&] { small.copy(0, 0, eim_IntImage(1, 1)); }),
            "ert_NotImplementedError void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const "
            "ets_IntRect& sectionA ): cannot copy from 'eim_IntImage'");
  // Floats paste by truncation to their low byte.
  small.copy(0, 0, filled<eim_FloatImage>(1, 1, {300.7f}));
  EXPECT_EQ(small.at(0, 0), 44);
}

TEST_F(ByteImageTest, RescaleHalvesThenInterpolates) {
  eim_ByteImage source(100, 100);
  for (int32 i = 0; i < 10000; ++i) source.data[i] = static_cast<uint8>(i % 100);
  eim_ByteImage out;
  ets_IntRect covered = out.rescale(source, 30, 30);
  EXPECT_EQ(covered.vecMax.x, 100);
  EXPECT_EQ(out.width(), 30);
  // Column 1 samples the halved row at 1.6667: between (2,3)->3 and (4,5)->5.
  EXPECT_EQ(out.at(1, 0), static_cast<uint8>(3 + 2 * (1 / 0.6f - 1)));

  eim_ByteImage wide(11, 1);
  wide.fill(5);
  covered = out.rescale(wide, ets_IntRect(0, 0, 11, 1), 2, 1);
  EXPECT_EQ(covered.vecMax.x, 8);

  eim_ByteImage square = filled<eim_ByteImage>(2, 2, {0, 10, 20, 30});
  out.rescale(square, 3, 3);
  EXPECT_EQ(pixelsOf(out), (Bytes{0, 5, 10, 10, 15, 20, 20, 25, 30}));

  // A single row or column is used alone at the edge; no neighbour read.
  eim_ByteImage row = filled<eim_ByteImage>(3, 1, {10, 20, 30});
  out.rescale(row, 5, 3);
  EXPECT_EQ(pixelsOf(out), (Bytes{10, 15, 20, 25, 30, 10, 15, 20, 25, 30, 10, 15, 20, 25, 30}));

  // An empty section gives zeros; a zero target an empty image.
  out.rescale(row, ets_IntRect(0, 0, 0, 1), 2, 2);
  EXPECT_EQ(pixelsOf(out), (Bytes{0, 0, 0, 0}));
  out.rescale(row, 0, 4);
  EXPECT_EQ(out.size(), 0);
  EXPECT_EQ(errorOf([&] { out.rescale(row, -1, 4); }).rfind("ert_RangeError", 0), 0u);
  EXPECT_EQ(errorOf([&] { out.rescale(row, ets_IntRect(2, 0, 1, 1), 4, 4); }).rfind("ert_RangeError", 0), 0u);

  // Rescaling an image into itself works through the work image.
  square.rescale(square, 1, 1);
  EXPECT_EQ(pixelsOf(square), (Bytes{15}));
}

// Rescale's same-class copies carry the compression type: the halved
// section ends in the work image, assigned from this image when the last
// pass wrote this image, and an exact-size result is assigned back. A
// section inside the source and one reaching beyond it (its edges repeat)
// give the same types.
TEST_F(ByteImageTest, RescaleCarriesTheCompressionTypeThroughItsCopies) {
  eim_ByteImage source(8, 8);
  source.fill(5);
  struct Row {
    const char* name;
    ets_IntRect section;
    int32 width, height;
    eim_CompressionType after, afterExactCopy;  // this image's type; then after a 1 x 1 copy through the work image
  } rows[] = {
      {"one pass, inside", ets_IntRect(0, 0, 8, 8), 4, 8, eim_UNCOMPRESSED, eim_UNCOMPRESSED},
      {"one pass, beyond", ets_IntRect(0, 0, 8, 9), 4, 9, eim_UNCOMPRESSED, eim_UNCOMPRESSED},
      {"one pass then bilinear", ets_IntRect(0, 0, 8, 8), 3, 8, eim_UNCOMPRESSED, eim_UNCOMPRESSED},
      {"two passes", ets_IntRect(0, 0, 8, 8), 4, 4, eim_4x4_PATCH, eim_4x4_PATCH},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    eim_ByteImage out;
    out.compressionType(eim_UNCOMPRESSED);
    out.rescale(source, row.section, row.width, row.height);
    EXPECT_EQ(out.compressionType(), row.after);
    EXPECT_EQ(pixelsOf(out), Bytes(static_cast<size_t>(row.width * row.height), 5));
    out.rescale(source, ets_IntRect(0, 0, 1, 1), 1, 1);
    EXPECT_EQ(out.compressionType(), row.afterExactCopy);
  }
}

TEST_F(ByteImageTest, MirrorsAndStatistics) {
  eim_ByteImage image = filled<eim_ByteImage>(3, 2, {1, 2, 3, 4, 5, 6});
  image.mirrorX();
  EXPECT_EQ(pixelsOf(image), (Bytes{3, 2, 1, 6, 5, 4}));
  image.mirrorY();
  EXPECT_EQ(pixelsOf(image), (Bytes{6, 5, 4, 3, 2, 1}));
  uint8 low = 0, high = 0;
  image.range(low, high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 6);

  static std::vector<std::string> warnings;
  warnings.clear();
  ert_HookFPtr old = ert_setWarningHook([](const char* textA) { warnings.push_back(textA); });
  eim_ByteImage empty;
  EXPECT_EQ(empty.min(), 0);
  EXPECT_EQ(empty.max(), 0);
  low = 9;
  empty.range(low, high);
  EXPECT_EQ(low, 9);
  ert_setWarningHook(old);
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("min: image is empty"), std::string::npos);
  EXPECT_NE(warnings[2].find("range: image is empty"), std::string::npos);
}

TEST_F(ByteImageTest, ConversionsWrapAndTakeLuminance) {
  eim_test::RgbImage rgb(4, 1, {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
  eim_ByteImage image(rgb);
  EXPECT_EQ(pixelsOf(image), (Bytes{255, 76, 150, 29}));
  image = filled<eim_FloatImage>(4, 1, {300.7f, -1.5f, std::nanf(""), 3e9f});
  EXPECT_EQ(pixelsOf(image), (Bytes{44, 255, 0, 0}));
  image = filled<eim_IntImage>(2, 1, {258, -1});
  EXPECT_EQ(pixelsOf(image), (Bytes{2, 255}));
  image = filled<eim_ShortImage>(1, 1, {-2});
  EXPECT_EQ(pixelsOf(image), (Bytes{254}));
  eim_test::ComplexImage complex(1, 1, {{3, 4}});
  image = complex;
  EXPECT_EQ(pixelsOf(image), (Bytes{5}));

  eim_test::UvImage uv(1, 1, {1});
  EXPECT_EQ(errorOf([&] { image = uv; }),
            "ert_Error eim_Image& eim_ByteImage::operator=( const eim_Image& imageA ): attempt to copy an unknown type");
  EXPECT_EQ(pixelsOf(image), (Bytes{5}));
  ets_FloatRect rect;
  EXPECT_EQ(errorOf([&] { image.operator=(static_cast<const ebs_Object&>(rect)); }),
            "ert_Error ebs_Object& eim_ByteImage::operator=( const ebs_Object& objectA ):\ncannot convert ets_FloatRect "
            "into eim_ByteImage");
}

TEST_F(ByteImageTest, ArithmeticWrapsModulo256) {
  eim_ByteImage a = filled<eim_ByteImage>(2, 1, {200, 10});
  a += filled<eim_ByteImage>(2, 1, {100, 20});
  EXPECT_EQ(pixelsOf(a), (Bytes{44, 30}));
  a -= filled<eim_ByteImage>(2, 1, {54, 40});
  EXPECT_EQ(pixelsOf(a), (Bytes{246, 246}));

  eim_ByteImage ten = filled<eim_ByteImage>(1, 1, {10});
  eim_FloatImage half = filled<eim_FloatImage>(1, 1, {2.5f});
  EXPECT_EQ(pixelsOf(ten - half), (Bytes{7}));
  ten -= half;
  EXPECT_EQ(pixelsOf(ten), (Bytes{8}));
  EXPECT_EQ(pixelsOf(ten * filled<eim_IntImage>(1, 1, {33})), (Bytes{8}));
  EXPECT_EQ(pixelsOf(ten * 1.9f), (Bytes{15}));
  EXPECT_EQ(pixelsOf(ten + uint8(250)), (Bytes{2}));

  EXPECT_EQ(errorOf([&] { ten += eim_ByteImage(2, 1); }),
            "ert_RangeError eim_Image& eim_ByteImage::operator+=( const eim_Image& imageA ): sizes do not fit");
  EXPECT_EQ(errorOf([&] { ten -= eim_ShortImage(1, 1); }),
            "ert_Error eim_Image& eim_ByteImage::operator-=( const eim_Image& imageA ): attempt to subtract an unknown "
            "type");
  EXPECT_EQ(errorOf([&] { (void)(ten * eim_ShortImage(1, 1)); }),
            "ert_Error eim_ByteImage eim_ByteImage::operator*( const eim_Image& imageA ) const: attempt to multiply "
            "with an unknown type");
  EXPECT_EQ(errorOf([&] { (void)(ten + eim_ShortImage(3, 1)); }),
            "ert_RangeError eim_ByteImage eim_ByteImage::operator+( const eim_Image& imageA ) const: sizes do not fit");
}

TEST_F(ByteImageTest, ScaledImportsAndComponents) {
  eim_ByteImage image;
  image.import(filled<eim_ShortImage>(3, 1, {-100, 0, 355}), -100.0f, 155.0f);
  EXPECT_EQ(pixelsOf(image), (Bytes{0, 100, 199}));
  image.import(filled<eim_FloatImage>(1, 1, {4.0f}), 2.0f, 2.0f);
  EXPECT_EQ(pixelsOf(image), (Bytes{0}));

  eim_test::ComplexImage complex(2, 1, {{3, 4}, {-1, 2}});
  image.copy(ebs_CMPL_IMAG, complex);
  EXPECT_EQ(pixelsOf(image), (Bytes{4, 2}));
  EXPECT_EQ(errorOf([&] { image.import(eim_ByteImage(1, 1), ebs_CMPL_ABS, 0, 1); }),
            "ert_Error eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float "
            "minA, float maxA ): only complex valued images allowed");
  EXPECT_EQ(errorOf([&] { image.import(complex, static_cast<ebs_CmplConvType>(4), 0, 1); }),
            "ert_Error eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float "
            "minA, float maxA ): wrong conversion type");
  eim_test::AbsPhaseImage polar(1, 1, {{10.9f, ebs_Phase(0)}});
  image.copy(ebs_CMPL_ABS, polar);
  EXPECT_EQ(pixelsOf(image), (Bytes{10}));
}

TEST_F(ByteImageTest, RotationWrapsAroundTheBorders) {
  eim_ByteImage source(7, 5);
  for (int32 i = 0; i < 35; ++i) source.data[i] = static_cast<uint8>(i * 7);
  eim_ByteImage rotated;
  rotated.rotate(source, 0.0f, 3, 100);
  EXPECT_TRUE(rotated == source);
  // Far positions and self-rotation stay inside the source.
  rotated.rotate(source, 2.3f, -1000, 1000);
  // A view borrowing the target's block (already of the size, so kept)
  // rotates as the pixels it showed: unmended, they were overwritten while
  // still to be read.
  {
    eim_ByteImage expected, own = source, view;
    expected.rotate(source, 2.3f, 3, 2);
    view.data = own.data;
    view.widthE = 7;
    view.heightE = 5;
    view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 35;
    view.ert_TmplArr<uint8>::ownData = false;
    own.rotate(view, 2.3f, 3, 2);
    EXPECT_TRUE(own == expected);
    view.data = nullptr;
  }
  source.rotate(source, 1e30f, 0, 0);
  EXPECT_EQ(errorOf([&] { rotated.rotate(eim_FloatImage(2, 2), 1.0f, 0, 0); }),
            "ert_Error rotate: only eim_ByteImage allowed as first argument");
}

TEST_F(ByteImageTest, WarpsClampToTheEdges) {
  eim_ByteImage source(6, 4);
  for (int32 i = 0; i < 24; ++i) source.data[i] = static_cast<uint8>(i * 10);
  ets_Float2DAlt identity;
  identity.setIdentity();
  eim_ByteImage warped;
  warped.warp(source, identity, 6, 4);
  EXPECT_TRUE(warped == source);

  // Shifting by (5.2, 7.9) makes pixel (0, 0) look at (−5.2, −7.9).
  ets_Float2DAlt shift(ets_Float2DVec(5.2f, 7.9f), ets_Float2DMat(1, 0, 0, 1));
  warped.warp(source, shift, 3, 3);
  EXPECT_EQ(warped.at(0, 0), source.at(0, 0));
  // Far and non-finite positions read the border.
  ets_Float2DAlt far(ets_Float2DVec(-1e9f, std::nanf("")), ets_Float2DMat(1, 0, 0, 1));
  warped.warp(source, far, 2, 2);
  warped.warp(eim_ByteImage(), identity, 2, 1);
  EXPECT_EQ(pixelsOf(warped), (Bytes{0, 0}));
  EXPECT_EQ(errorOf([&] { warped.warp(eim_FloatImage(2, 2), identity, 1, 1); }),
            "ert_Error warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument");
  // An RGB source is used through its luminance.
  warped.warp(eim_test::RgbImage(1, 1, {{0, 255, 0}}), identity, 1, 1);
  EXPECT_EQ(pixelsOf(warped), (Bytes{150}));
  // From a view borrowing the target's block (already of the size, so
  // kept), by both warps: its pixels were overwritten while still to be
  // read.
  ets_Float2DAlt back(ets_Float2DVec(1.0f, 1.0f), ets_Float2DMat(1, 0, 0, 1));
  eim_ByteImage expected;
  expected.warp(source, back, 6, 4);
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "warpInverse" : "warp");
    eim_ByteImage owner = source, view;
    view.data = owner.data;
    view.widthE = 6;
    view.heightE = 4;
    view.sizeE = view.ert_TmplArr<uint8>::allocatedSize = 24;
    view.ert_TmplArr<uint8>::ownData = false;
    // The inverse map takes a pixel to the position it shows.
    ets_Float2DAlt forward(ets_Float2DVec(-1.0f, -1.0f), ets_Float2DMat(1, 0, 0, 1));
    inverse ? owner.warpInverse(view, forward, 6, 4) : owner.warp(view, back, 6, 4);
    EXPECT_TRUE(owner == expected);
  }
}

TEST_F(ByteImageTest, LabelsComponentsByTheirLastPixel) {
  // Two blobs; the lower one ends later, so it is label 1.
  eim_ByteImage mask = filled<eim_ByteImage>(5, 4, {1, 1, 0, 0, 0,  //
                                                    0, 0, 0, 0, 0,  //
                                                    0, 0, 0, 1, 0,  //
                                                    0, 0, 1, 0, 0});
  eim_IntImage labels;
  ebs_IntArr counts;
  mask.labelComponents(labels, counts);
  EXPECT_EQ(pixelsOf(labels), (std::vector<int32>{2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));
  ASSERT_EQ(counts.ert_TmplArr<int32>::size(), 3);
  EXPECT_EQ(counts.data[0], 16);
  EXPECT_EQ(counts.data[1], 2);
  EXPECT_EQ(counts.data[2], 2);
  // Narrow images: one row, one column, one pixel.
  for (auto shape : {std::pair<int32, int32>{4, 1}, {1, 4}, {1, 1}}) {
    eim_ByteImage line(shape.first, shape.second);
    line.fill(1);
    line.labelComponents(labels, counts);
    EXPECT_EQ(counts.ert_TmplArr<int32>::size(), 2);
    EXPECT_EQ(labels.max(), 1);
  }
}

TEST_F(ByteImageTest, BitmapsExchangeGray) {
  egr_Bitmap bitmap;
  bitmap.create(egr_SHORT_555_RGB, 1, 1, 2);
  bitmap.data[0] = 0xFF;
  bitmap.data[1] = 0x7F;
  eim_ByteImage image;
  image = bitmap;
  EXPECT_EQ(pixelsOf(image), (Bytes{248}));

  image = filled<eim_ByteImage>(3, 1, {0, 7, 200});
  egr_Bitmap argb;
  argb.create(egr_LONG_ARGB, 1, 1, 2);
  image.convertTo(argb);
  EXPECT_EQ(argb.width, 3);
  EXPECT_EQ(argb.pixel(2, 0), 0xFF000000u | 200u * 0x010101u);
  // Into a bitmap laid over the image's own block (larger than its
  // pixels): as into any bitmap. Unmended, the four bytes written a pixel
  // overtook pixels still to be read.
  {
    eim_ByteImage block = filled<eim_ByteImage>(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    block.size(4, 1);
    egr_Bitmap expected, over;
    expected.create(egr_LONG_ARGB, 4, 1, 2);
    block.convertTo(expected);
    over.create(block.data, egr_LONG_ARGB, 4, 1, 2);
    block.convertTo(over);
    EXPECT_EQ(std::vector<uint8>(over.data, over.data + 16), std::vector<uint8>(expected.data, expected.data + 16));
  }
  egr_Bitmap mask;
  mask.create(egr_BIT_MASK, 3, 1, 0);
  image.convertTo(mask);
  EXPECT_EQ(mask.data[0], 0x60);
  eim_ByteImage back;
  back = mask;
  EXPECT_EQ(pixelsOf(back), (Bytes{0, 255, 255}));

  egr_BitmapObj object;
  object.create(egr_BYTE_GRAY, 2, 1, 2);
  object.data[0] = 9;
  object.data[1] = 8;
  back.operator=(static_cast<const ebs_Object&>(object));
  EXPECT_EQ(pixelsOf(back), (Bytes{9, 8}));
}

// A bitmap laid over the image's own pixels (its rows 1 and 2): sizing the
// image to the bitmap freed the block (fitMemory) that the bitmap's rows
// were then read from. Runs in a child.
TEST_F(ByteImageTest, AssignedFromABitmapOverItsOwnPixels) {
  fa_test::expectEachHoldsInChild({
      {"block fitted",
       [] {
         eim_ByteImage image(4, 4);
         for (int32 i = 0; i < 16; ++i) image.data[i] = static_cast<uint8>(i);
         image.fitMemory(true);
         egr_Bitmap view;
         view.create(image.data + 4, egr_BYTE_GRAY, 4, 2, 0);
         image = view;
         return pixelsOf(image) == Bytes{4, 5, 6, 7, 8, 9, 10, 11};
       }},
  });
}

// A bitmap laid over the image's own pixels and assigned to it: a smaller
// view with fitMemory freed the block it was read from, a bit mask had its
// byte replaced by its first pixel before the others were read. Each row's
// result is that of a copy of the view taken first; in a child, as
// unmended the first reads freed memory.
TEST_F(ByteImageTest, ABitmapOverItsOwnPixels) {
  const struct {
    const char* name;
    int32 width, height;
    bool fitMemory;
    egr_PixelType type;
    int32 viewWidth, viewHeight;
  } rows[] = {
      {"a smaller view with fitMemory", 4, 4, true, egr_BYTE_GRAY, 4, 2},
      {"a bit mask view", 16, 1, false, egr_BIT_MASK, 16, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto same = [&]() {
      eim_ByteImage image(row.width, row.height);
      image.fitMemory(row.fitMemory);
      for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(37 * i + 11);
      egr_Bitmap view;
      view.create(image.data, row.type, row.viewWidth, row.viewHeight, 0);
      eim_ByteImage expected;
      expected = egr_Bitmap(view);
      image = view;
      return image.width() == expected.width() && image.height() == expected.height() &&
             pixelsOf(image) == pixelsOf(expected);
    };
    EXPECT_EXIT(exit(same() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(ByteImageTest, PaintsThroughAnAttachedBitmap) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  eim_ByteImage image = filled<eim_ByteImage>(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  image.paint(graphics, 5, 6);
  image.paint(graphics, ets_IntRect(1, 1, 3, 2));
  eim_ByteImage().paint(graphics, 0, 0);
  ASSERT_EQ(recording.calls.size(), 2u);
  EXPECT_EQ(recording.calls[0], "drawBitmap 5 6 4 2 4x2 0 0 4 2");
  EXPECT_EQ(recording.calls[1], "drawBitmap 1 1 2 1 2x1 0 0 2 1");
}

TEST_F(ByteImageTest, TextAndRawFormsRoundTrip) {
  eim_ByteImage image = filled<eim_ByteImage>(3, 2, {1, 2, 3, 4, 5, 6});
  const std::string text =
      "eim_ByteImage eim_ByteImage version = 1.01\ncompression type = eim_4x4_PATCH\nwidth = 3\nheight = 2\n1 2 3 \n4 "
      "5 6 \n";
  EXPECT_EQ(textOf(image), text);
  eim_ByteImage back;
  readInto(back, text, esm_IO_ASCII);
  EXPECT_TRUE(back == image);
  // Version 1.00 text has no compression line.
  readInto(back, "eim_ByteImage eim_ByteImage version = 1.00\nwidth = 1\nheight = 1\n300\n", esm_IO_ASCII);
  EXPECT_EQ(pixelsOf(back), (Bytes{44}));

  image.compressionType(eim_UNCOMPRESSED);
  std::string raw = binaryOf(image);
  EXPECT_EQ(raw, std::string("\0\0\5\x40\0\0\x65\0\0\0\1\3\0\0\0\2\0\0\0\1\2\3\4\5\6", 25));
  readInto(back, raw, esm_IO_BINARY);
  EXPECT_TRUE(back == image);
  EXPECT_EQ(back.compressionType(), eim_UNCOMPRESSED);
}

// The old binary form of io type 4 (a data carrier's memory block) stores
// the version in 16 bits; the image must come back from what it wrote.
TEST_F(ByteImageTest, OldBinaryFormOfTypeFourReadsBackWhatItWrote) {
  for (eim_CompressionType type : {eim_UNCOMPRESSED, eim_4x4_PATCH}) {
    eim_ByteImage image = filled<eim_ByteImage>(5, 3, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99, 108, 117, 126});
    image.compressionType(type);
    esm_OutMemStream out(esm_IO_OLD_BINARY2);
    image.write(out);
    std::string bytes = fa_test::bytesOf(out);
    eim_ByteImage back;
    readInto(back, bytes, esm_IO_OLD_BINARY2);
    EXPECT_TRUE(back == image) << type;
    EXPECT_EQ(back.compressionType(), type);
  }
}

// The block data of a one-block image as the writer emits it.
std::string blocksOf(const eim_ByteImage& imageA) {
  std::string bytes = binaryOf(imageA);
  return bytes.substr(19);
}

TEST_F(ByteImageTest, PatchBlocksAsSpecifiedBitForBit) {
  eim_ByteImage flat(4, 4);
  flat.fill(77);
  EXPECT_EQ(binaryOf(flat), std::string("\0\0\5\x40\0\0\x65\0\0\0\2\4\0\4\0\2\0\0\0\0\x4d", 21));

  eim_ByteImage twoValues(4, 4);
  for (int32 i = 0; i < 16; ++i) twoValues.data[i] = static_cast<uint8>(10 + (i % 3 == 0));
  EXPECT_EQ(blocksOf(twoValues), std::string("\1\x0a\x92\x49", 4));

  eim_ByteImage extremes(4, 4);
  extremes.fill(0);
  extremes.data[5] = 255;
  EXPECT_EQ(blocksOf(extremes).size(), 18u);

  EXPECT_EQ(blocksOf(filled<eim_ByteImage>(3, 1, {0, 7, 1})), std::string("\3\0\x1c\x80", 4));
  EXPECT_EQ(binaryOf(eim_ByteImage(0, 3)).substr(11), std::string("\0\0\3\0\0\0\0\0", 8));

  eim_ByteImage five(5, 5);
  five.fill(3);
  five.data[24] = 4;
  // Full block, 1x4 right, 4x1 bottom, 1x1 corner (b = 0 everywhere).
  EXPECT_EQ(blocksOf(five), std::string("\0\3\0\3\0\3\0\4", 8));
}

TEST_F(ByteImageTest, PatchCodeRoundTripsAnyImage) {
  uint32 seed = 12345;
  for (auto shape : {std::pair<int32, int32>{1, 1}, {5, 3}, {17, 9}, {64, 33}}) {
    eim_ByteImage image(shape.first, shape.second);
    for (int32 i = 0; i < image.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      // Mixed ranges: flat, narrow and full-range blocks.
      uint32 span = (i / 16) % 3 == 0 ? 1 : ((i / 16) % 3 == 1 ? 8 : 256);
      image.data[i] = static_cast<uint8>(100 + (seed >> 16) % span);
    }
    eim_ByteImage back;
    readInto(back, binaryOf(image), esm_IO_BINARY);
    EXPECT_TRUE(back == image) << shape.first << "x" << shape.second;
  }
}

TEST_F(ByteImageTest, HostilePatchDataIsRefused) {
  const std::string header("\0\0\5\x40\0\0\x65\0\0\0\2", 11);
  struct Row {
    const char* name;
    std::string body;
    const char* reason;
  };
  const Row rows[] = {
      {"negative width", std::string("\xff\xff\4\0\2\0\0\0\0\0", 10), "negative size"},
      {"bits above 8", std::string("\4\0\4\0\2\0\0\0\x09\0", 10), "bits a value"},
      {"short block data", std::string("\4\0\4\0\3\0\0\0\1\0\0", 11), "ends inside block"},
      {"missing block", std::string("\x08\0\4\0\2\0\0\0\0\0\0\0", 12), "ends before block"},
      {"grid too large for the data", std::string("\x08\0\4\0\2\0\0\0\0\0", 10), "exceeds"},
      {"count beyond the stream", std::string("\4\0\4\0\x10\0\0\0\1", 9), "exceeds"},
      {"grid beyond the stream", std::string("\x0a\x68\x65\x69\2\0\0\0\0\0", 10), "exceeds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    eim_ByteImage image;
    std::string error = errorOf([&] { readInto(image, header + row.body, esm_IO_BINARY); });
    EXPECT_NE(error.find(row.reason), std::string::npos) << error;
  }
  // The writer refuses sizes its 16-bit fields would truncate.
  eim_ByteImage wide(32768, 1);
  esm_OutMemStream out(esm_IO_BINARY);
  EXPECT_EQ(errorOf([&] { wide.write(out); }).rfind("ert_RangeError", 0), 0u);
}

// A stored block array may be longer than its blocks use: the extra bytes
// are read past and the stream stands after the whole array.
TEST_F(ByteImageTest, PatchArraysLongerThanTheBlocksAreReadPast) {
  const std::string header("\0\0\5\x40\0\0\x65\0\0\0\2\4\0\4\0", 15);
  struct Row {
    const char* name;
    int32 extra;  // bytes after the one flat block of 9s
  } rows[] = {{"one byte beyond the grid's most", 17}, {"far beyond it", 9000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int32 count = 2 + row.extra;
    std::string bytes = header + std::string(reinterpret_cast<const char*>(&count), 4) + std::string("\0\x09", 2) +
                        std::string(static_cast<size_t>(row.extra), '\x55') + "Z";
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
    eim_ByteImage image;
    image.read(in);
    EXPECT_EQ(pixelsOf(image), std::vector<uint8>(16, 9));
    EXPECT_EQ(in.tell(), static_cast<int64>(bytes.size()) - 1);
  }
}

TEST_F(ByteImageTest, PointersTakeByteImagesOnly) {
  eim_ByteImagePtr ptr;
  eim_ByteImage* image = new eim_ByteImage(1, 1);
  ptr = image;
  EXPECT_EQ(image->refCount, 2);
  eim_FloatImage* other = new eim_FloatImage();
  EXPECT_EQ(errorOf([&] { ptr = other; }),
            "ert_Error eim_ByteImagePtr& eim_ByteImagePtr::operator=( ebs_Object* byteImageCPtrA ): referenced object "
            "'eim_FloatImage' is not eim_ByteImage");
  EXPECT_EQ(ptr.get(), image);
  delete other;
  --image->refCount;
  ptr = static_cast<ebs_Object*>(nullptr);
}

// A load from a stream cut inside its pixels fails and keeps the image the
// pointer held, for each of the typed image pointers.
template <class Ptr, class Image>
void expectFailedLoadKeepsTheImage(Image* heldA) {
  SCOPED_TRACE(heldA->classId().name);
  Ptr ptr;
  ptr.take(heldA);
  Image source(heldA->width(), heldA->height());
  std::fill_n(reinterpret_cast<uint8*>(source.data), source.size() * sizeof(typename Image::Pixel), uint8{9});
  for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
    SCOPED_TRACE(type);
    esm_OutMemStream out(type);
    source.write(out);
    std::string bytes = fa_test::bytesOf(out);
    bytes.resize(bytes.size() - 3);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    EXPECT_NE(errorOf([&] { ptr.load(in); }), "(no error)");
    EXPECT_EQ(ptr.get(), heldA);
  }
}

TEST_F(ByteImageTest, FailedPointerLoadsKeepTheHeldImage) {
  eim_ByteImage* gray = new eim_ByteImage(4, 3);
  eim_UVByteImage* chroma = new eim_UVByteImage(4, 3);
  eim_RGBByteImage* colour = new eim_RGBByteImage(4, 3);
  expectFailedLoadKeepsTheImage<eim_ByteImagePtr>(gray);
  expectFailedLoadKeepsTheImage<eim_UVByteImagePtr>(chroma);
  expectFailedLoadKeepsTheImage<eim_RGBByteImagePtr>(colour);
  for (eim_Image* image : std::initializer_list<eim_Image*>{gray, chroma, colour}) {
    EXPECT_EQ(image->refCount, 1);
    eim_ImagePtr owner;
    owner.adopt(image);
  }
}

// A stream over the pixels of the image that the pointer alone holds: that
// image must outlive the read (released first, it was freed under the
// stream).
template <class Ptr, class Image>
bool loadsFromItsOwnPixels() {
  const size_t pixelBytes = sizeof(typename Image::Pixel);
  Image stored(3, 2);
  std::fill_n(reinterpret_cast<uint8*>(stored.data), stored.size() * pixelBytes, uint8{5});
  esm_OutMemStream out(esm_IO_BINARY);
  stored.write(out);
  const std::string bytes = fa_test::bytesOf(out);
  Image* held = new Image(static_cast<int32>((bytes.size() + pixelBytes - 1) / pixelBytes), 1);
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8*>(held->data));
  Ptr ptr;
  ptr.adopt(held);
  esm_InMemStream in(held->data, static_cast<int64>(bytes.size()), esm_IO_BINARY);
  ptr.load(in);
  const uint8* loaded = reinterpret_cast<const uint8*>(ptr->data);
  return ptr.get() != held && ptr->width() == 3 && ptr->height() == 2 &&
         std::all_of(loaded, loaded + 6 * pixelBytes, [](uint8 b) { return b == 5; });
}

TEST_F(ByteImageTest, PointerLoadsFromTheHeldImagesOwnPixels) {
  EXPECT_EXIT(exit(loadsFromItsOwnPixels<eim_ByteImagePtr, eim_ByteImage>() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(exit(loadsFromItsOwnPixels<eim_UVByteImagePtr, eim_UVByteImage>() ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
  EXPECT_EXIT(exit(loadsFromItsOwnPixels<eim_RGBByteImagePtr, eim_RGBByteImage>() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
