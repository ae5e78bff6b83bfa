// The luminance-chrominance image: layout and sizing, the ratio search and
// the attach of shared planes, conversions (the YUV values, gray, refusals),
// plane imports, the aligned paste, both stream forms with hostile layouts,
// the chroma filters with their rounding, ratio changes (offset drops,
// mixed filter chains, refusals that change nothing), whole-image halving
// and doubling, the 2:1 averaging steps and the largest chroma difference.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

using eim_test::corners;
using eim_test::errorOf;
using eim_test::pixelsOf;

class SegmLCByteImageTest : public eim_test::ImageTest {};

typedef std::vector<ebs_UV> Pairs;
typedef std::vector<uint8> Bytes;

// Pixel i of each plane tells where it came from: Y = 3i + 1, (U, V) =
// (2i + 5, 200 - i).
void number(eim_SegmLCByteImage& imageA) {
  for (int32 i = 0; i < imageA.size(); ++i) imageA.yImage().data[i] = static_cast<uint8>(3 * i + 1);
  for (int32 i = 0; i < imageA.uvImage().size(); ++i) {
    imageA.uvImage().data[i] = ebs_UV(static_cast<uint8>(2 * i + 5), static_cast<uint8>(200 - i));
  }
}

eim_UVByteImage uvPlane(int32 wA, int32 hA, std::initializer_list<int> usA) {
  eim_UVByteImage plane(wA, hA);
  int32 i = 0;
  for (int u : usA) {
    plane.data[i] = ebs_UV(static_cast<uint8>(u), static_cast<uint8>(255 - u));
    ++i;
  }
  return plane;
}

Bytes us(const eim_UVByteImage& planeA) {
  Bytes out;
  for (int32 i = 0; i < planeA.size(); ++i) out.push_back(planeA.data[i].u);
  return out;
}

std::vector<int32> xy(const ets_Int2DVec& vA) { return {vA.x, vA.y}; }

eim_SegmLCByteImage readSegmForm(const std::string& bytesA, esm_IOType typeA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  eim_SegmLCByteImage image;
  image.read(in);
  return image;
}

TEST_F(SegmLCByteImageTest, SizesTheChromaPlaneByRatioAndOffsets) {
  eim_SegmLCByteImage image;
  EXPECT_EQ(image.imageType(), eim_SEGM_LC_BYTE_IMAGE);
  EXPECT_EQ(image.width() + image.height() + image.log2SizeRatio() + image.uvOffsetX() + image.uvOffsetY(), 0);
  struct Case {
    int32 w, h, r, offset, uvW, uvH;
  } cases[] = {{640, 480, 1, 0, 320, 240}, {640, 480, 1, 1, 321, 241}, {5, 3, 2, 0, 2, 1}, {7, 5, 0, 0, 7, 5}};
  for (const Case& c : cases) {
    image.resetLayout();
    image.log2SizeRatioE = c.r;
    image.uvOffsetXE = image.uvOffsetYE = c.offset;
    image.size(c.w, c.h);
    EXPECT_EQ(image.uvImage().width(), c.uvW);
    EXPECT_EQ(image.uvImage().height(), c.uvH);
  }
  eim_SegmLCByteImage sized(7, 5, 1, true);
  EXPECT_EQ(sized.uvImage().width(), 4);
  EXPECT_EQ(sized.uvImage().height(), 3);
  EXPECT_TRUE(sized.yImage().fitMemory() && sized.uvImage().fitMemory());
  // The flag is set on both planes, Y first.
  sized.fitMemory(false);
  EXPECT_FALSE(sized.fitMemory() || sized.uvImage().fitMemory());
  sized.fitMemory(true);
  EXPECT_TRUE(sized.yImage().fitMemory() && sized.uvImage().fitMemory());
  EXPECT_TRUE(sized.yOwnData() && sized.uvOwnData());
  EXPECT_EQ(errorOf([&] { sized.ownData(); }).rfind("ert_NotImplementedError bool eim_SegmLCByteImage::ownData", 0), 0u);
  EXPECT_EQ(errorOf([&] { sized.allocatedSize(); }).rfind("ert_NotImplementedError int32", 0), 0u);

  // free() keeps the ratio for the next sizing.
  sized.free();
  sized.size(8, 8);
  EXPECT_EQ(sized.uvImage().width(), 4);
}

TEST_F(SegmLCByteImageTest, DerivesTheRatioWithinBounds) {
  struct Case {
    int32 yW, yH, uvW, uvH, offset, ratio;  // ratio -1: refused
  } cases[] = {{640, 480, 320, 240, 0, 1}, {641, 481, 321, 241, 0, 1}, {640, 480, 160, 240, 0, 2},
               {0, 0, 0, 0, 0, 0},         {10, 10, 0, 0, 0, -1},       {0, 0, 0, 0, 1, -1},
               {640, 480, 300, 240, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.yW << "x" << c.yH << " / " << c.uvW << "x" << c.uvH);
    eim_SegmLCByteImage image;
    image.yImage().size(c.yW, c.yH);
    image.uvImage().size(c.uvW, c.uvH);
    image.uvOffsetXE = c.offset;
    image.log2SizeRatioE = 7;
    if (c.ratio < 0) {
      EXPECT_EQ(errorOf([&] { image.determineLog2SizeRatio(); }),
                "ert_Error void eim_SegmLCByteImage::determineLog2SizeRatio(): Y image size " + std::to_string(c.yW) +
                    "x" + std::to_string(c.yH) + " / UV image size " + std::to_string(c.uvW) + "x" +
                    std::to_string(c.uvH) + " is inconsistent");
      EXPECT_EQ(image.log2SizeRatio(), 7);
    } else {
      image.determineLog2SizeRatio();
      EXPECT_EQ(image.log2SizeRatio(), c.ratio);
    }
  }
}

TEST_F(SegmLCByteImageTest, AttachesSharedPlanesOrChangesNothing) {
  ebs_ObjectPtr y(new eim_ByteImage(640, 480));
  ebs_ObjectPtr uv(new eim_UVByteImage(320, 240));
  y.get()->refCount--;  // the pointers hold the only references
  uv.get()->refCount--;
  eim_SegmLCByteImage image;
  image.imagePtr(y, uv);
  EXPECT_EQ(image.log2SizeRatio(), 1);
  image.yImage().data[5] = 77;
  EXPECT_EQ(static_cast<eim_ByteImage&>(*y).data[5], 77);
  EXPECT_EQ(&image.uvImage(), uv.get());

  // After free() the shared planes stay with their other holder.
  image.free();
  EXPECT_EQ(static_cast<eim_ByteImage&>(*y).data[5], 77);
  EXPECT_EQ(y.get()->refCount, 1);
  EXPECT_EQ(image.width(), 0);

  ebs_ObjectPtr full(new eim_UVByteImage(640, 480)), odd(new eim_ByteImage(641, 480)), oddUv(new eim_UVByteImage(321, 240));
  ebs_ObjectPtr floats(new eim_FloatImage(2, 2)), none;
  for (ebs_ObjectPtr* p : {&full, &odd, &oddUv, &floats}) p->get()->refCount--;
  image.imagePtr(y, full);
  EXPECT_EQ(image.log2SizeRatio(), 0);
  const std::string head = "ert_Error eim_SegmLCByteImage::imagePtr( const ebs_ObjectPtr&, const ebs_ObjectPtr& ): ";
  EXPECT_EQ(errorOf([&] { image.imagePtr(odd, oddUv); }), head + "failed to determine a consistent log2SizeRatio");
  EXPECT_EQ(errorOf([&] { image.imagePtr(floats, uv); }), head + "yImagePtrA is 0 or invalid");
  EXPECT_EQ(errorOf([&] { image.imagePtr(none, uv); }), head + "yImagePtrA is 0 or invalid");
  EXPECT_EQ(errorOf([&] { image.imagePtr(y, odd); }), head + "uvImagePtrA is 0 or invalid");
  // No ratio up to 30 covers a Y plane with a chroma plane of no columns.
  ebs_ObjectPtr flat(new eim_UVByteImage(0, 0));
  flat.get()->refCount--;
  EXPECT_EQ(errorOf([&] { image.imagePtr(y, flat); }), head + "failed to determine a consistent log2SizeRatio");
  EXPECT_EQ(&image.uvImage(), full.get());
}

TEST_F(SegmLCByteImageTest, ConvertsColourByTheOneRule) {
  struct Case {
    uint8 r, g, b, y, u, v;
  } cases[] = {{0, 0, 0, 0, 128, 128},    {255, 255, 255, 255, 128, 128}, {128, 128, 128, 128, 128, 128},
               {255, 0, 0, 76, 91, 255},  {0, 255, 0, 150, 55, 0},        {0, 0, 255, 29, 239, 102},
               {100, 150, 200, 141, 157, 92}};
  eim_RGBByteImage colour(7, 1);
  for (int32 i = 0; i < 7; ++i) colour.data[i] = ebs_RGB(cases[i].r, cases[i].g, cases[i].b);
  eim_SegmLCByteImage image(3, 3, 2, false);
  image.uvOffsetXE = 1;
  image = colour;
  EXPECT_EQ(image.log2SizeRatio() + image.uvOffsetX() + image.uvOffsetY(), 0);
  ASSERT_EQ(image.uvImage().width(), 7);
  for (int32 i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(image.yImage().data[i], cases[i].y);
    EXPECT_EQ(image.uvImage().data[i], ebs_UV(cases[i].u, cases[i].v));
  }

  // With a sample type the planes come back to the ratio the image had.
  eim_SegmLCByteImage halved(2, 2, 1, false);
  eim_RGBByteImage four(2, 2);
  four.fill(ebs_RGB(255, 0, 0));
  four.data[3] = ebs_RGB(0, 0, 255);
  halved.import(four, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(halved.log2SizeRatio(), 1);
  EXPECT_EQ(pixelsOf(halved.uvImage()), Pairs{ebs_UV((91 * 3 + 239) >> 2, (255 * 3 + 102) >> 2)});
  eim_SegmLCByteImage refused(2, 2, 1, false);
  EXPECT_EQ(errorOf([&] { refused.import(four, static_cast<eim_YuvSampleType>(3)); }),
            "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32, const eim_YuvSampleType& ): undefined UV sample type");
  EXPECT_EQ(refused.log2SizeRatio(), 0);  // keeps the full-size planes just computed
  EXPECT_EQ(refused.uvImage().size(), 4);
}

TEST_F(SegmLCByteImageTest, AssignsGrayCopiesAndRefusesOthers) {
  eim_ByteImage gray(4, 2);
  for (int32 i = 0; i < 8; ++i) gray.data[i] = static_cast<uint8>(10 * i);
  eim_SegmLCByteImage image(gray);
  EXPECT_EQ(pixelsOf(image.yImage()), pixelsOf(gray));
  EXPECT_EQ(pixelsOf(image.uvImage()), Pairs(8, ebs_UV(128, 128)));
  image = static_cast<const eim_Image&>(image);
  EXPECT_EQ(pixelsOf(image.yImage()), pixelsOf(gray));

  // Copies never share: later changes of the source stay there.
  eim_SegmLCByteImage source(4, 4, 1, false);
  source.uvOffsetXE = 1;
  source.size(4, 4);
  number(source);
  eim_SegmLCByteImage copy;
  copy = static_cast<const eim_Image&>(source);
  EXPECT_TRUE(copy == source);
  source.uvImage().data[0].u ^= 1;
  EXPECT_FALSE(copy == source);
  source.uvImage().data[0].u ^= 1;
  copy.uvOffsetXE = 0;
  EXPECT_FALSE(copy == source);  // equal planes, other phase

  eim_FloatImage floats(1, 1);
  EXPECT_EQ(errorOf([&] { image = floats; }),
            "ert_Error eim_Image& eim_SegmLCByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
            "type 'eim_FloatImage'");
  ets_IntRect rect(0, 0, 1, 1);
  EXPECT_EQ(errorOf([&] { static_cast<ebs_Object&>(image) = rect; }),
            "ert_Error ebs_Object& eim_SegmLCByteImage::operator=( const ebs_Object& objectA ):\ncannot convert "
            "ets_IntRect into eim_SegmLCByteImage");
  EXPECT_EQ(pixelsOf(image.yImage()), pixelsOf(gray));

  EXPECT_EQ(errorOf([&] { image.import(eim_ByteImage(2, 4)); }),
            "ert_RangeError eim_SegmLCByteImage& eim_SegmLCByteImage::import( const eim_ByteImage& yImageA ): image has "
            "different size: ( 2, 4 ), *this: ( 4, 2 )");
  eim_ByteImage dark(4, 2);
  dark.fill(3);
  image.import(dark);
  EXPECT_EQ(pixelsOf(image.yImage()), Bytes(8, 3));
  EXPECT_EQ(pixelsOf(image.uvImage()), Pairs(8, ebs_UV(128, 128)));
  image.import(eim_ByteImage(8, 8), eim_UVByteImage(2, 2));
  EXPECT_EQ(image.log2SizeRatio(), 2);
}

TEST_F(SegmLCByteImageTest, PastesWholeChromaCells) {
  eim_SegmLCByteImage dst(8, 8, 1, false), src(8, 8, 1, false);
  dst.fill(0, ebs_UV(0, 0));
  number(src);
  ets_IntRect out;
  const std::string head = "ert_Error eim_SegmLCByteImage::copyAligned( int32, int32, const eim_SegmLCByteImage&, const "
                           "ets_IntRect&, ets_IntRect& ):  ";
  EXPECT_EQ(errorOf([&] { dst.copyAligned(3, 4, src, ets_IntRect(3, 2, 5, 4), out); })
                .rfind(head + "(3,4) is not an aligned position", 0),
            0u);
  dst.copyAligned(4, 4, src, ets_IntRect(3, 2, 5, 4), out);
  // Source cells 1..2 x 1..1 land on destination cells 2..3 x 2..2.
  EXPECT_EQ(corners(out), (std::vector<int32>{5, 4, 7, 6}));
  EXPECT_EQ(dst.uvImage().at(2, 2), src.uvImage().at(1, 1));
  EXPECT_EQ(dst.uvImage().at(3, 2), src.uvImage().at(2, 1));
  EXPECT_EQ(dst.uvImage().at(2, 3), ebs_UV(0, 0));
  EXPECT_EQ(dst.yImage().at(5, 4), src.yImage().at(3, 2));
  EXPECT_EQ(dst.yImage().at(6, 5), src.yImage().at(4, 3));
  EXPECT_EQ(dst.yImage().at(4, 4), 0);

  eim_SegmLCByteImage before(dst);
  EXPECT_EQ(errorOf([&] { dst.copyAligned(6, 0, src, ets_IntRect(0, 0, 4, 2), out); }),
            head + "uv-rectangle is [3,0,5,1] but uv-image has size 4x4");
  EXPECT_TRUE(dst == before);
  EXPECT_EQ(errorOf([&] { dst.copyAligned(0, 0, src, ets_IntRect(9, 9, 12, 12), out); }),
            head + "intersection of rectangle with image is empty: sectionA [9,9,12,12], yuvImageA 8x8 ");
  EXPECT_EQ(errorOf([&] { dst.copyAligned(0, 0, dst, ets_IntRect(0, 0, 2, 2), out); }),
            head + "destination and source is the same image");
  src.log2SizeRatioE = 0;
  EXPECT_EQ(errorOf([&] { dst.copyAligned(0, 0, src, ets_IntRect(0, 0, 2, 2), out); }),
            head + "log2SizeRatios of src and dst image are different, 0 versus 1");
  src.log2SizeRatioE = 1;
  src.uvImage().size(3, 4);
  EXPECT_EQ(errorOf([&] { dst.copyAligned(0, 0, src, ets_IntRect(0, 0, 2, 2), out); }),
            head + "size of uvImage is not consistent with size of yImage: 3x4 versus 8x8");
}

TEST_F(SegmLCByteImageTest, StreamsBothFormsAndRefusesHostileLayouts) {
  eim_SegmLCByteImage image(5, 3, 1, false);
  image.uvOffsetXE = 1;
  image.size(5, 3);
  number(image);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string form = fa_test::formOf(image, type);
    EXPECT_TRUE(readSegmForm(form, type) == image);
  }
  std::string text = fa_test::formOf(image, esm_IO_ASCII);
  EXPECT_EQ(text.rfind("eim_SegmLCByteImage 1.01 luminance image (y):\n", 0), 0u) << text;
  EXPECT_NE(text.find("log2SizeRatio = 1\nuvOffsetX = 1\nuvOffsetY = 0\nchrominance image (uv):\n"), std::string::npos);

  // Version 1.00 has no layout: the ratio comes from the plane sizes.
  std::string old = text;
  old.replace(old.find("1.01"), 4, "1.00");
  old.erase(old.find("log2SizeRatio"), old.find("chrominance") - old.find("log2SizeRatio"));
  eim_SegmLCByteImage read = readSegmForm(old, esm_IO_ASCII);
  EXPECT_EQ(read.log2SizeRatio(), 1);
  EXPECT_EQ(read.uvOffsetX(), 0);
  std::string newer = text;
  newer.replace(newer.find("1.01"), 4, "1.02");
  EXPECT_NE(errorOf([&] { readSegmForm(newer, esm_IO_ASCII); }), "");

  const std::string head = "ert_Error esm_InStream& eim_SegmLCByteImage::read( esm_InStream& inA ): ";
  struct Case {
    const char* from;
    const char* to;
    std::string error;
  } cases[] = {{"log2SizeRatio = 1", "log2SizeRatio = 31", head + "log2SizeRatio 31 is outside 0 ... 30"},
               {"log2SizeRatio = 1", "log2SizeRatio = -1", head + "log2SizeRatio -1 is outside 0 ... 30"},
               {"uvOffsetX = 1", "uvOffsetX = 2", head + "uv offsets (2,0) are outside 0 ... 1"},
               {"uvOffsetY = 0", "uvOffsetY = -1", head + "uv offsets (1,-1) are outside 0 ... 1"},
               {"log2SizeRatio = 1", "log2SizeRatio = 2", head + "uv image size 3x2 is different from the expected 2x1"}};
  // A refused form read into an image in use leaves it as it was: read in
  // place, it kept the luminance plane read before the refusal beside its
  // old chroma plane and layout, and then could not write.
  const auto readInUse = [](const std::string& formA) {
    eim_SegmLCByteImage inUse(4, 4, 0, false);
    number(inUse);
    const eim_SegmLCByteImage was(inUse);
    const std::string before = fa_test::formOf(inUse, esm_IO_BINARY);
    esm_InMemStream in(formA.data(), static_cast<int64>(formA.size()), esm_IO_ASCII);
    const std::string error = errorOf([&] { inUse.read(in); });
    std::string after;
    EXPECT_EQ(errorOf([&] { after = fa_test::formOf(inUse, esm_IO_BINARY); }), "(no error)");
    EXPECT_EQ(before, after);
    EXPECT_TRUE(inUse == was);
    return error;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string bad = text;
    bad.replace(bad.find(c.from), strlen(c.from), c.to);
    EXPECT_EQ(errorOf([&] { readSegmForm(bad, esm_IO_ASCII); }), c.error);
    EXPECT_EQ(readInUse(bad), c.error);
  }
  EXPECT_NE(readInUse(text.substr(0, text.find("chrominance image (uv):") + 30)), "(no error)");
  // An empty image's form with a luminance plane 2147483647 wide (and no
  // rows): the plane reads, the layout check refuses the chroma plane.
  std::string wideEmpty = fa_test::formOf(eim_SegmLCByteImage(), esm_IO_ASCII);
  ASSERT_NE(wideEmpty.find("width = 0"), std::string::npos);
  wideEmpty.replace(wideEmpty.find("width = 0"), 9, "width = 2147483647");
  EXPECT_NE(readInUse(wideEmpty).find("uv image size"), std::string::npos);

  // The writer refuses the layouts its reader refuses, before writing: a
  // version-1.00 form whose chroma plane is larger than the layout needs
  // reads (its ratio is the smallest that covers), and so does a plane
  // resized in place; either wrote a form that did not read back.
  const std::string plane = "chrominance image (uv):\n";
  const std::string wide =
      old.substr(0, old.find(plane)) + plane + fa_test::formOf(uvPlane(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}), esm_IO_ASCII);
  const std::string writeHead = "ert_Error esm_OutStream& eim_SegmLCByteImage::write( esm_OutStream& outA ) const: ";
  eim_SegmLCByteImage fromOld;
  EXPECT_EQ(errorOf([&] { fromOld = readSegmForm(wide, esm_IO_ASCII); }), "(no error)");
  eim_SegmLCByteImage resized = image;
  resized.uvImage().size(3, 3);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    EXPECT_EQ(errorOf([&] { fa_test::formOf(fromOld, type); }),
              writeHead + "uv image size 4x2 is different from the expected 3x2");
    EXPECT_EQ(errorOf([&] { fa_test::formOf(resized, type); }),
              writeHead + "uv image size 3x3 is different from the expected 3x2");
  }
}

TEST_F(SegmLCByteImageTest, HalvesAndDoublesPlanesWithTheirOwnRounding) {
  typedef eim_SegmLCByteImage LC;
  eim_UVByteImage out;
  // Fast 3 x 3 -> 2 x 2: box, pair down, pair across, corner.
  LC::downsampleBy2(uvPlane(3, 3, {1, 2, 3, 4, 6, 7, 9, 9, 11}), out, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(us(out), (Bytes{(1 + 2 + 4 + 6) >> 2, (3 + 7) >> 1, (9 + 9) >> 1, 11}));
  EXPECT_EQ(out.at(0, 0).v, ((254 + 253 + 251 + 249) >> 2));
  // Smooth: [1 2 1] / 4 on odd positions, the last odd sample copied, the
  // last even pair extrapolated.
  LC::downsampleBy2(uvPlane(5, 1, {10, 20, 31, 40, 55}), out, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(us(out), (Bytes{(10 + 40 + 31) >> 2, (31 + 80 + 55) >> 2, 55}));
  LC::downsampleBy2(uvPlane(2, 1, {9, 13}), out, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(us(out), (Bytes{(9 + 4 + 26 + 6) >> 2}));
  LC::downsampleBy2(uvPlane(1, 3, {7, 8, 9}), out, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(us(out), (Bytes{(7 + 16 + 9) >> 2, 9}));
  // Doubling: replication; linear interpolation with samples on odd
  // positions (the first repeated).
  LC::upsampleBy2(uvPlane(1, 1, {42}), out, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(us(out), Bytes(4, 42));
  LC::upsampleBy2(uvPlane(2, 1, {10, 21}), out, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(us(out), (Bytes{10, 10, 15, 21, 10, 10, 15, 21}));
  eim_ByteImage gray(1, 2), grayOut;
  gray.data[0] = 4;
  gray.data[1] = 9;
  LC::upsampleBy2(gray, grayOut, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(pixelsOf(grayOut), (Bytes{4, 4, 4, 4, 6, 6, 9, 9}));

  // In place only for the smooth filters; the fast ones refuse the source
  // as destination. Planes without rows or columns read nothing.
  eim_UVByteImage plane = uvPlane(2, 2, {1, 2, 3, 4});
  const std::string uvDown =
      "ert_Error eim_SegmLCByteImage::downsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const "
      "eim_YuvSampleType& ): ";
  EXPECT_EQ(errorOf([&] { LC::downsampleBy2(plane, plane, eim_UV_SAMPLE_FAST); }),
            uvDown + "dst and src image are identical");
  EXPECT_EQ(errorOf([&] { LC::downsampleBy2(plane, out, static_cast<eim_YuvSampleType>(0)); }),
            uvDown + "undefined UV sample type");
  EXPECT_EQ(errorOf([&] { LC::upsampleBy2(gray, gray, eim_UV_SAMPLE_FAST); }),
            "ert_Error eim_SegmLCByteImage::upsampleBy2( const eim_ByteImage&, eim_ByteImage&, const "
            "eim_YuvSampleType& ): dst and src image are identical");
  LC::upsampleBy2(plane, plane, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(plane.width(), 4);
  LC::downsampleBy2(plane, plane, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(plane.width(), 2);
  for (eim_YuvSampleType type : {eim_UV_SAMPLE_FAST, eim_UV_SAMPLE_SMOOTH}) {
    for (auto size : {std::pair<int32, int32>{5, 0}, {0, 3}}) {
      eim_UVByteImage empty(size.first, size.second);
      LC::downsampleBy2(empty, out, type);
      EXPECT_EQ(out.width(), (size.first + 1) / 2);
      EXPECT_EQ(out.height(), (size.second + 1) / 2);
      LC::upsampleBy2(empty, out, type);
      EXPECT_EQ(out.width(), 2 * size.first);
      EXPECT_EQ(out.height(), 2 * size.second);
    }
  }
}

TEST_F(SegmLCByteImageTest, ChangesTheRatio) {
  // Ratio 1 with offset x 1 to full chroma: doubled, the first doubled
  // column dropped, so pixel x keeps cell ( x + 1 ) >> 1.
  eim_SegmLCByteImage image(4, 2, 1, false);
  image.uvOffsetXE = 1;
  image.size(4, 2);
  number(image);
  eim_SegmLCByteImage before(image);
  image.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(image.log2SizeRatio() + image.uvOffsetX(), 0);
  ASSERT_EQ(image.uvImage().width(), 4);
  ets_Int2DVec pos;
  EXPECT_EQ(eim_maxUVDiff(image, before, pos), 0);

  // The same ratio, an empty plane: nothing resampled. A negative ratio and
  // an undefined type are refused before anything changes.
  eim_SegmLCByteImage same(before);
  same.log2SizeRatio(1, static_cast<eim_YuvSampleType>(9));
  EXPECT_TRUE(same == before);
  EXPECT_EQ(errorOf([&] { same.log2SizeRatio(2, static_cast<eim_YuvSampleType>(9)); }),
            "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32, const eim_YuvSampleType& ): undefined UV sample type");
  EXPECT_EQ(errorOf([&] { same.log2SizeRatio(3, static_cast<eim_YuvSampleType>(9)); }).rfind(
                "ert_Error eim_SegmLCByteImage::downsampleBy2( const eim_UVByteImage&", 0),
            0u);
  EXPECT_EQ(errorOf([&] { same.log2SizeRatio(-1, eim_UV_SAMPLE_FAST); }),
            "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32 ): log2( size ratio ) must be >= 0");
  EXPECT_TRUE(same == before);
  // A negative offset would fill the new plane from before the doubled
  // one: refused, the image as it was.
  eim_SegmLCByteImage behind(6, 4, 1, false);
  behind.uvOffsetXE = -1;
  number(behind);
  eim_SegmLCByteImage behindBefore(behind);
  EXPECT_EQ(errorOf([&] { behind.log2SizeRatio(0, eim_UV_SAMPLE_FAST); }),
            "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32 ): uv offsets (-1,0) below 0");
  EXPECT_TRUE(behind == behindBefore);
  EXPECT_EQ(behind.log2SizeRatio() * 10 + behind.uvOffsetX(), 9);
  EXPECT_EQ(behind.uvImage().width(), 3);
  eim_SegmLCByteImage empty;
  empty.log2SizeRatio(4, static_cast<eim_YuvSampleType>(9));
  EXPECT_EQ(empty.log2SizeRatio(), 4);
  EXPECT_NE(errorOf([&] { empty.log2SizeRatio(-2, eim_UV_SAMPLE_FAST); }), "");
  EXPECT_EQ(empty.log2SizeRatio(), 4);

  // Three halvings with the smooth filter: smooth, fast, smooth.
  eim_SegmLCByteImage big(19, 13, 0, false);
  number(big);
  eim_UVByteImage a, b, c;
  eim_SegmLCByteImage::downsampleBy2(big.uvImage(), a, eim_UV_SAMPLE_SMOOTH);
  eim_SegmLCByteImage::downsampleBy2(a, b, eim_UV_SAMPLE_FAST);
  eim_SegmLCByteImage::downsampleBy2(b, c, eim_UV_SAMPLE_SMOOTH);
  big.log2SizeRatio(3, eim_UV_SAMPLE_SMOOTH);
  EXPECT_TRUE(big.uvImage() == c);
  EXPECT_EQ(big.uvImage().width(), 3);
  // And back: exact fit or not, the plane matches the luminance again.
  big.log2SizeRatio(0, eim_UV_SAMPLE_SMOOTH);
  EXPECT_EQ(big.uvImage().width(), 19);
  EXPECT_EQ(big.uvImage().height(), 13);
  eim_SegmLCByteImage exact(8, 4, 2, false);
  number(exact);
  eim_SegmLCByteImage::upsampleBy2(exact.uvImage(), a, eim_UV_SAMPLE_SMOOTH);
  eim_SegmLCByteImage::upsampleBy2(a, b, eim_UV_SAMPLE_SMOOTH);
  exact.log2SizeRatio(0, eim_UV_SAMPLE_SMOOTH);
  EXPECT_TRUE(exact.uvImage() == b);
}

// Ratios outside the layout's bound 0 ... 30, from the sizing constructor or
// asked of the ratio change: refused with the operation's own error. Each
// row runs in a child: unmended, a negative ratio recursed until the stack
// was gone, the others shifted or added past their type.
TEST_F(SegmLCByteImageTest, RefusesRatiosOutsideTheLayoutBound) {
  const std::string ratio = "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32 ): log2( size ratio ) ";
  const std::string inconsistent =
      "ert_Error eim_SegmLCByteImage::copy( const eim_Image&, const ets_IntRect& ): size of uvImage is not consistent "
      "with size of yImage: ";
  const struct {
    const char* name;
    int32 ratio;
    void (*run)(eim_SegmLCByteImage&);
    std::string error;
  } rows[] = {
      {"ratio change to 64", 0, [](eim_SegmLCByteImage& a) { a.log2SizeRatio(64, eim_UV_SAMPLE_FAST); },
       ratio + "64 is above 30"},
      {"colour import at 64", 64, [](eim_SegmLCByteImage& a) { a.import(eim_RGBByteImage(4, 4), eim_UV_SAMPLE_FAST); },
       ratio + "64 is above 30"},
      {"doubling at the largest int32", INT32_MAX,
       [](eim_SegmLCByteImage& a) { eim_SegmLCByteImage(4, 4, 0, false).upsampleBy2(a, eim_UV_SAMPLE_FAST); },
       ratio + "2147483647 is above 30"},
      {"section copy at 64", 64,
       [](eim_SegmLCByteImage& a) { eim_SegmLCByteImage().copy(a, ets_IntRect(0, 0, 4, 4)); },
       inconsistent + "1x1 versus 4x4"},
      {"section copy at -1", -1,
       [](eim_SegmLCByteImage& a) { eim_SegmLCByteImage().copy(a, ets_IntRect(0, 0, 4, 4)); },
       inconsistent + "4x4 versus 4x4"},
      {"paste at -1", -1,
       [](eim_SegmLCByteImage& a) {
         eim_SegmLCByteImage(4, 4, 0, false).copy(0, 0, a, ets_IntRect(0, 0, 4, 4), eim_UV_SAMPLE_FAST);
       },
       inconsistent + "4x4 versus 4x4"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          eim_SegmLCByteImage image(4, 4, row.ratio, false);
          exit(errorOf([&] { row.run(image); }) == row.error ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  // Refused before anything changes.
  eim_SegmLCByteImage image(4, 4, 1, false);
  number(image);
  const eim_SegmLCByteImage before(image);
  EXPECT_NE(errorOf([&] { image.log2SizeRatio(31, eim_UV_SAMPLE_SMOOTH); }), "(no error)");
  EXPECT_TRUE(image == before);
}

TEST_F(SegmLCByteImageTest, HalvesAndDoublesWholeImages) {
  eim_SegmLCByteImage src(6, 4, 1, false);
  number(src);
  eim_SegmLCByteImage half;
  half.downsampleBy2(src, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(half.width(), 3);
  EXPECT_EQ(half.log2SizeRatio(), 1);
  EXPECT_EQ(half.uvImage().width(), 2);
  EXPECT_EQ(half.yImage().at(1, 0), (7 + 10 + 25 + 28) >> 2);

  // A chroma phase goes through full chroma and comes back without one.
  eim_SegmLCByteImage phased(6, 4, 1, false);
  phased.uvOffsetXE = 1;
  phased.size(6, 4);
  number(phased);
  eim_SegmLCByteImage copy(phased);
  half.downsampleBy2(phased, eim_UV_SAMPLE_SMOOTH);
  EXPECT_TRUE(phased == copy);
  EXPECT_EQ(half.uvOffsetX(), 0);
  EXPECT_EQ(half.log2SizeRatio(), 1);
  EXPECT_TRUE(half.isConsistent());

  eim_SegmLCByteImage twice;
  twice.upsampleBy2(src, eim_UV_SAMPLE_FAST);
  EXPECT_EQ(twice.width(), 12);
  EXPECT_EQ(twice.log2SizeRatio(), 1);
  eim_UVByteImage doubledChroma;
  eim_SegmLCByteImage::upsampleBy2(src.uvImage(), doubledChroma, eim_UV_SAMPLE_FAST);
  EXPECT_TRUE(twice.uvImage() == doubledChroma);
}

TEST_F(SegmLCByteImageTest, AveragesPairsOfRowsAndColumns) {
  eim_SegmLCByteImage src(3, 4, 0, false), rows(3, 2, 0, false), columns(1, 4, 0, false), tool;
  number(src);
  tool.sampleHeightDownBy2(src, rows);
  EXPECT_EQ(rows.yImage().at(2, 1), (3 * 8 + 1 + 3 * 11 + 1 + 1) >> 1);
  EXPECT_EQ(rows.uvImage().at(0, 0).u, (5 + 11 + 1) >> 1);
  tool.sampleWidthDownBy2(src, columns);
  EXPECT_EQ(columns.yImage().at(0, 3), (3 * 9 + 1 + 3 * 10 + 1 + 1) >> 1);
  EXPECT_EQ(columns.uvImage().at(0, 1).v, (197 + 196 + 1) >> 1);

  const std::string height =
      "eim_SegmLCByteImage::sampleHeightDownBy2( const eim_SegmLCByteImage&, eim_SegmLCByteImage& )";
  eim_SegmLCByteImage subsampled(4, 4, 1, false), tall(3, 3, 0, false);
  EXPECT_EQ(errorOf([&] { subsampled.sampleHeightDownBy2(src, rows); }),
            "ert_Error " + height + ": uvOffsets and logSizeRatio must be zero\n");
  EXPECT_EQ(errorOf([&] { tool.sampleHeightDownBy2(subsampled, rows); }).rfind("ert_RangeError " + height, 0), 0u);
  EXPECT_EQ(errorOf([&] { tool.sampleHeightDownBy2(src, tall); }).rfind("ert_RangeError " + height, 0), 0u);
  EXPECT_EQ(errorOf([&] { tool.sampleWidthDownBy2(src, tall); }).rfind("ert_RangeError", 0), 0u);
}

TEST_F(SegmLCByteImageTest, FindsTheLargestChromaDifference) {
  eim_SegmLCByteImage a(1, 1, 0, false), b(1, 1, 0, false);
  a.fill(0, ebs_UV(10, 20));
  b.fill(0, ebs_UV(15, 10));
  ets_Int2DVec pos(7, 7);
  EXPECT_EQ(eim_maxUVDiff(a, b, pos), 15);
  EXPECT_EQ(xy(pos), (std::vector<int32>{0, 0}));
  EXPECT_EQ(eim_maxUVDiff(a, a, pos), 0);

  // Each image through its own layout; the first maximum in row order.
  eim_SegmLCByteImage full(4, 2, 0, false), half(4, 2, 1, false);
  full.fill(0, ebs_UV(128, 128));
  half.fill(0, ebs_UV(128, 128));
  half.uvImage().data[1] = ebs_UV(130, 125);
  full.uvImage().data[7] = ebs_UV(128, 120);
  EXPECT_EQ(eim_maxUVDiff(full, half, pos), 7);
  EXPECT_EQ(xy(pos), (std::vector<int32>{3, 1}));
  full.uvImage().data[7] = ebs_UV(128, 128);
  half.uvImage().data[1] = ebs_UV(138, 128);
  EXPECT_EQ(eim_maxUVDiff(full, half, pos), 10);
  EXPECT_EQ(xy(pos), (std::vector<int32>{2, 0}));

  EXPECT_EQ(errorOf([&] { eim_maxUVDiff(a, full, pos); }),
            "ert_Error int32 eim_maxUVDiff( const eim_SegmLCByteImage&, const eim_SegmLCByteImage&, ets_Int2DVec& ): "
            "image sizes must be equal, but they are 1x1 versus 4x2");
  // A chroma plane larger than the layout asks is read where the layout
  // points; one that misses a pixel's cell is refused.
  half.uvImage().size(3, 2);
  half.fill(0, ebs_UV(128, 128));
  half.uvImage().row(0)[1] = ebs_UV(140, 128);
  half.uvImage().row(0)[2] = ebs_UV(0, 0);  // outside the layout: never read
  half.uvImage().row(1)[0] = ebs_UV(0, 0);
  EXPECT_EQ(eim_maxUVDiff(full, half, pos), 12);
  EXPECT_EQ(xy(pos), (std::vector<int32>{2, 0}));
  half.uvImage().size(1, 1);
  EXPECT_EQ(errorOf([&] { eim_maxUVDiff(full, half, pos); }),
            "ert_Error int32 eim_maxUVDiff( const eim_SegmLCByteImage&, const eim_SegmLCByteImage&, ets_Int2DVec& ): "
            "uv image size 1x1 does not cover image size 4x2");
}

TEST_F(SegmLCByteImageTest, SectionCopiesKeepSubsampledCells) {
  eim_SegmLCByteImage src(12, 10, 1, false), copy;
  number(src);
  copy.copy(src, ets_IntRect(3, 2, 9, 8));
  EXPECT_EQ(copy.width(), 6);
  EXPECT_EQ(copy.log2SizeRatio(), 1);
  EXPECT_EQ(copy.uvOffsetX(), 1);
  EXPECT_EQ(copy.uvOffsetY(), 0);
  ASSERT_EQ(copy.uvImage().width(), 4);
  ASSERT_EQ(copy.uvImage().height(), 3);
  EXPECT_EQ(copy.uvImage().at(0, 0), src.uvImage().at(1, 1));
  EXPECT_EQ(copy.uvImage().at(3, 2), src.uvImage().at(4, 3));
  EXPECT_EQ(copy.yImage().at(0, 0), src.yImage().at(3, 2));
  EXPECT_EQ(copy.yImage().at(5, 5), src.yImage().at(8, 7));
  // Every pixel keeps its chroma through the new phase.
  ets_Int2DVec pos;
  eim_SegmLCByteImage same;
  same.copy(copy, ets_IntRect(0, 0, 6, 6));
  EXPECT_EQ(eim_maxUVDiff(copy, same, pos), 0);

  // Other sources are pasted at full chroma; the section is clipped first.
  eim_RGBByteImage colour(100, 100);
  for (int32 i = 0; i < colour.size(); ++i) colour.data[i] = ebs_RGB(static_cast<uint8>(i), 7, static_cast<uint8>(i / 100));
  copy.copy(colour, ets_IntRect(-5, 0, 15, 10));
  EXPECT_EQ(copy.width(), 15);
  EXPECT_EQ(copy.height(), 10);
  EXPECT_EQ(copy.log2SizeRatio(), 0);
  EXPECT_TRUE(copy == eim_SegmLCByteImage([&] {
                eim_RGBByteImage part;
                part.copy(colour, ets_IntRect(0, 0, 15, 10));
                return part;
              }()));

  const std::string head = "ert_Error eim_SegmLCByteImage::copy( const eim_Image&, const ets_IntRect& ): ";
  EXPECT_EQ(errorOf([&] { copy.copy(copy, ets_IntRect(0, 0, 1, 1)); }), head + "destination and source is the same image");
  // An inconsistent subsampled source is refused once the luminance is
  // copied: the section's size, ratio and luminance stay.
  src.uvImage().size(5, 5);
  EXPECT_EQ(errorOf([&] { copy.copy(src, ets_IntRect(1, 2, 5, 6)); }),
            head + "size of uvImage is not consistent with size of yImage: 5x5 versus 12x10");
  EXPECT_EQ(copy.width(), 4);
  EXPECT_EQ(copy.height(), 4);
  EXPECT_EQ(copy.log2SizeRatio(), src.log2SizeRatio());
  for (int32 y = 0; y < 4; ++y)
    for (int32 x = 0; x < 4; ++x) EXPECT_EQ(copy.yImage().at(x, y), src.yImage().at(x + 1, y + 2)) << x << "," << y;
}

// A section that misses the source: the paste's refusal for gray, colour
// and full-chroma sources (the image left 0 x 0), an empty image for a
// subsampled one, whose first chroma cell would lie outside it; rescale
// does the same.
TEST_F(SegmLCByteImageTest, SectionsMissingTheSource) {
  eim_ByteImage gray(20, 10);
  gray.fill(9);
  eim_RGBByteImage colour(20, 10);
  colour.fill(ebs_RGB(1, 2, 3));
  eim_SegmLCByteImage full(20, 10, 0, false), sub(20, 10, 1, false);
  number(full);
  number(sub);
  const std::string refusal =
      "ert_Error eim_SegmLCByteImage::copy( int32, int32, const eim_Image&, const ets_IntRect&, const "
      "eim_YuvSampleType& ):  no section shared by destination and source rectangle";
  const ets_IntRect misses[] = {ets_IntRect(200, 0, 300, 10), ets_IntRect(0, -30, 20, -10), ets_IntRect(20, 0, 25, 5)};
  const struct {
    const char* name;
    const eim_Image& image;
    bool refused;
  } sources[] = {
      {"gray", gray, true}, {"colour", colour, true}, {"full chroma", full, true}, {"subsampled", sub, false}};
  for (const auto& source : sources) {
    for (const ets_IntRect& section : misses) {
      SCOPED_TRACE(testing::Message() << source.name << " " << corners(section)[0] << "," << corners(section)[1]);
      eim_SegmLCByteImage out(4, 4, 1, false);
      EXPECT_EQ(errorOf([&] { out.copy(source.image, section); }), source.refused ? refusal : "(no error)");
      EXPECT_EQ(out.width() + out.height() + out.uvImage().size() + out.log2SizeRatio(), 0);
    }
  }
  eim_SegmLCByteImage out;
  EXPECT_EQ(errorOf([&] { out.rescale(full, ets_IntRect(30, 0, 40, 10), 5, 5); }), refusal);
  EXPECT_EQ(corners(out.rescale(sub, ets_IntRect(30, 0, 40, 10), 5, 5)), (std::vector<int32>{30, 0, 40, 10}));
  EXPECT_EQ(out.width() + out.height(), 0);
  // A section that meets the source is copied as before.
  out.copy(full, ets_IntRect(18, 8, 30, 30));
  EXPECT_EQ(out.width() * 10 + out.height(), 22);
}

// A section copy sized and then refused by the paste (a float source): a
// kept plane keeps its pixels, a plane that took a new block reads black.
TEST_F(SegmLCByteImageTest, RefusedSectionCopyKeepsKeptPlanes) {
  const struct {
    const char* name;
    int32 w, h;
    bool fitMemory;
    uint8 y;
    ebs_UV uv;
  } rows[] = {
      {"fewer pixels: kept", 2, 1, false, 7, ebs_UV(7, 8)},
      {"as many pixels: kept", 1, 4, false, 7, ebs_UV(7, 8)},
      {"more pixels: new blocks", 3, 2, false, 0, ebs_UV(128, 128)},
      {"fitMemory: new blocks", 2, 1, true, 0, ebs_UV(128, 128)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    eim_SegmLCByteImage image(2, 2, 0, false);
    image.fill(7, ebs_UV(7, 8));
    image.yImage().fitMemory(row.fitMemory);
    image.uvImage().fitMemory(row.fitMemory);
    EXPECT_EQ(errorOf([&] { image.copy(eim_FloatImage(row.w, row.h), ets_IntRect(0, 0, row.w, row.h)); }),
              "ert_Error eim_SegmLCByteImage::copy( int32, int32, const eim_Image&, const ets_IntRect&, const "
              "eim_YuvSampleType& ):  instance of imageA 'eim_FloatImage' is not handled");
    const int32 n = row.w * row.h;
    EXPECT_EQ(pixelsOf(image.yImage()), Bytes(static_cast<size_t>(n), row.y));
    EXPECT_EQ(pixelsOf(image.uvImage()), Pairs(static_cast<size_t>(n), row.uv));
  }
}

TEST_F(SegmLCByteImageTest, PastesClippedSectionsAtFullChroma) {
  eim_SegmLCByteImage dst(4, 4, 0, false);
  dst.fill(1, ebs_UV(2, 3));
  eim_RGBByteImage colour(4, 4);
  for (int32 i = 0; i < 16; ++i) colour.data[i] = ebs_RGB(static_cast<uint8>(16 * i), 100, static_cast<uint8>(255 - 16 * i));
  dst.copy(-2, -2, colour, ets_IntRect(0, 0, 4, 4), eim_UV_SAMPLE_FAST);
  uint8 y;
  ebs_UV uv;
  eim_rgbToYuv(colour.at(2, 2), y, uv);
  EXPECT_EQ(dst.yImage().at(0, 0), y);
  EXPECT_EQ(dst.uvImage().at(0, 0), uv);
  eim_rgbToYuv(colour.at(3, 3), y, uv);
  EXPECT_EQ(dst.yImage().at(1, 1), y);
  EXPECT_EQ(dst.yImage().at(2, 0), 1);
  EXPECT_EQ(dst.uvImage().at(0, 2), ebs_UV(2, 3));

  eim_ByteImage gray(2, 2);
  gray.fill(50);
  dst.copy(3, 3, gray, ets_IntRect(0, 0, 2, 2), eim_UV_SAMPLE_FAST);
  EXPECT_EQ(dst.yImage().at(3, 3), 50);
  EXPECT_EQ(dst.uvImage().at(3, 3), ebs_UV(128, 128));
  EXPECT_EQ(dst.uvImage().at(2, 3), ebs_UV(2, 3));

  // A subsampled source comes to full chroma by the given filter first.
  eim_SegmLCByteImage sub(4, 4, 1, false), expected;
  number(sub);
  expected = sub;
  expected.log2SizeRatio(0, eim_UV_SAMPLE_SMOOTH);
  dst.copy(0, 0, sub, ets_IntRect(0, 0, 4, 4), eim_UV_SAMPLE_SMOOTH);
  EXPECT_TRUE(dst == expected);

  const std::string head = "ert_Error eim_SegmLCByteImage::copy( int32, int32, const eim_Image&, const ets_IntRect&, "
                           "const eim_YuvSampleType& ):  ";
  EXPECT_EQ(errorOf([&] { sub.copy(0, 0, dst, ets_IntRect(0, 0, 1, 1), eim_UV_SAMPLE_FAST); }),
            head + "log2SizeRatioE != 0, do 'log2SizeRatio( 0 )' first!");
  sub.copy(0, 0, eim_ByteImage(), ets_IntRect(0, 0, 1, 1), eim_UV_SAMPLE_FAST);  // nothing to paste
  EXPECT_EQ(errorOf([&] { dst.copy(5, 0, gray, ets_IntRect(0, 0, 2, 2), eim_UV_SAMPLE_FAST); }),
            head + "no section shared by destination and source rectangle");
  EXPECT_EQ(errorOf([&] { dst.copy(0, 0, eim_FloatImage(1, 1), ets_IntRect(0, 0, 1, 1), eim_UV_SAMPLE_FAST); }),
            head + "instance of imageA 'eim_FloatImage' is not handled");
  EXPECT_TRUE(dst == expected);
}

// An image attached to the planes of the image it is copied into (or one
// of those planes): the section copy resized the planes before it read
// them, the pastes read chroma rows they had already pasted over. Each gives
// what the same call on an own copy of the source gives.
TEST_F(SegmLCByteImageTest, CopiesFromImagesOnItsOwnPlanes) {
  struct Row {
    const char* name;
    int32 chromaSide;  // 6: full chroma, 3: ratio 1
    int32 source;      // 0: an image on the same planes, 1: the Y plane
    int32 op;          // 0: paste, 1: section copy, 2: aligned paste
    ets_IntRect section;
  };
  const Row rows[] = {
      {"paste two rows down", 6, 0, 0, ets_IntRect(0, 0, 6, 6)},
      {"section copy", 6, 0, 1, ets_IntRect(1, 1, 5, 5)},
      {"section copy, ratio 1", 3, 0, 1, ets_IntRect(2, 1, 6, 5)},
      {"section copy of the Y plane", 6, 1, 1, ets_IntRect(1, 1, 5, 5)},
      {"aligned paste two rows down", 6, 0, 2, ets_IntRect(0, 0, 6, 4)},
      {"aligned paste two rows down, ratio 1", 3, 0, 2, ets_IntRect(0, 0, 6, 4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ebs_ObjectPtr y(new eim_ByteImage(6, 6));
    ebs_ObjectPtr uv(new eim_UVByteImage(row.chromaSide, row.chromaSide));
    y.get()->refCount--;
    uv.get()->refCount--;
    eim_SegmLCByteImage image;
    eim_SegmLCByteImage alias;
    image.imagePtr(y, uv);
    alias.imagePtr(y, uv);
    number(image);
    eim_SegmLCByteImage expected(image);
    eim_SegmLCByteImage ownAlias(alias);
    eim_ByteImage ownPlane(image.yImage());
    const eim_Image& source = row.source == 0 ? static_cast<const eim_Image&>(alias) : image.yImage();
    const eim_Image& ownSource = row.source == 0 ? static_cast<const eim_Image&>(ownAlias) : ownPlane;
    if (row.op == 0) {
      EXPECT_EQ(errorOf([&] { image.copy(0, 2, source, row.section, eim_UV_SAMPLE_FAST); }), "(no error)");
      expected.copy(0, 2, ownSource, row.section, eim_UV_SAMPLE_FAST);
    } else if (row.op == 2) {
      ets_IntRect landed;
      ets_IntRect ownLanded;
      EXPECT_EQ(errorOf([&] { image.copyAligned(0, 2, alias, row.section, landed); }), "(no error)");
      expected.copyAligned(0, 2, ownAlias, row.section, ownLanded);
      EXPECT_TRUE(landed == ownLanded);
    } else {
      EXPECT_EQ(errorOf([&] { image.copy(source, row.section); }), "(no error)");
      expected.copy(ownSource, row.section);
    }
    EXPECT_EQ(pixelsOf(image.yImage()), pixelsOf(expected.yImage()));
    EXPECT_EQ(us(image.uvImage()), us(expected.uvImage()));
    EXPECT_TRUE(image == expected);
  }
}

// Sources whose pixels lie in a block of the target's planes (views
// borrowing the other plane's block, the blocks kept) are read as they were
// before the target changed. Unmended, the first plane's assignment, paste
// or doubling wrote over pixels still to be read.
TEST_F(SegmLCByteImageTest, ReadsImagesViewingItsPlanesFromACopy) {
  // storeA borrows the start of blockA, first given storeA's pixels;
  // returns callA's result with storeA left empty.
  auto borrowing = [](auto& storeA, void* blockA, const std::function<bool()>& callA) {
    const int32 bytes = storeA.size() * static_cast<int32>(sizeof(*storeA.data));
    std::memcpy(blockA, storeA.data, static_cast<size_t>(bytes));
    const int32 n = storeA.size();
    storeA.free();
    storeA.data = static_cast<decltype(storeA.data)>(blockA);
    storeA.sizeE = storeA.allocatedSize = n;
    const bool holds = callA();
    storeA.data = nullptr;
    storeA.sizeE = storeA.allocatedSize = 0;
    return holds;
  };
  auto numbered = [](int32 wA, int32 hA, int32 ratioA, int32 firstA) {
    eim_SegmLCByteImage image(wA, hA, ratioA, false);
    for (int32 i = 0; i < image.size(); ++i) image.yImage().data[i] = static_cast<uint8>(firstA + 3 * i);
    for (int32 i = 0; i < image.uvImage().size(); ++i) {
      image.uvImage().data[i] = ebs_UV(static_cast<uint8>(firstA + 2 * i + 5), static_cast<uint8>(200 - i));
    }
    return image;
  };
  // A 2 x 2 source whose chroma lies in the target's luminance block, into
  // the target by opA; as from an own copy of that source.
  auto chromaInLuminance = [&](const std::function<void(eim_SegmLCByteImage&, const eim_SegmLCByteImage&)>& opA) {
    eim_SegmLCByteImage target = numbered(8, 4, 0, 1), source = numbered(2, 2, 0, 90);
    const eim_SegmLCByteImage own(source);
    return borrowing(static_cast<ert_TmplArr<ebs_UV>&>(source.uvImage()), target.yImage().data, [&] {
      eim_SegmLCByteImage expected(target);
      opA(expected, own);
      opA(target, source);
      return target == expected;
    });
  };
  const struct {
    const char* name;
    std::function<bool()> holds;
  } rows[] = {
      {"assigned",
       [&] {
         return chromaInLuminance([](eim_SegmLCByteImage& tA, const eim_SegmLCByteImage& sA) { tA = sA; });
       }},
      {"pasted",
       [&] {
         return chromaInLuminance([](eim_SegmLCByteImage& tA, const eim_SegmLCByteImage& sA) {
           tA.copy(0, 0, sA, ets_IntRect(0, 0, 2, 2), eim_UV_SAMPLE_FAST);
         });
       }},
      {"doubled whole",
       [&] {
         return chromaInLuminance(
             [](eim_SegmLCByteImage& tA, const eim_SegmLCByteImage& sA) { tA.upsampleBy2(sA, eim_UV_SAMPLE_FAST); });
       }},
      {"halved whole",
       [&] {
         return chromaInLuminance(
             [](eim_SegmLCByteImage& tA, const eim_SegmLCByteImage& sA) { tA.downsampleBy2(sA, eim_UV_SAMPLE_FAST); });
       }},
      {"imported planes",
       [&] {
         eim_SegmLCByteImage target = numbered(4, 4, 0, 1), expected;
         const eim_ByteImage y = numbered(4, 4, 0, 50).yImage();
         eim_UVByteImage uv = uvPlane(2, 2, {9, 8, 7, 6});
         expected.import(y, uv);
         return borrowing(static_cast<ert_TmplArr<ebs_UV>&>(uv), target.yImage().data, [&] {
           target.import(y, uv);
           return target == expected;
         });
       }},
      {"pasted colour",
       [&] {
         eim_SegmLCByteImage target = numbered(8, 2, 0, 1);
         eim_RGBByteImage colour(2, 1);
         colour.data[0] = ebs_RGB(200, 10, 90);
         colour.data[1] = ebs_RGB(30, 220, 140);
         const eim_RGBByteImage own(colour);
         return borrowing(static_cast<ert_TmplArr<ebs_RGB>&>(colour), target.yImage().data, [&] {
           eim_SegmLCByteImage expected(target);
           expected.copy(3, 0, own, ets_IntRect(0, 0, 2, 1), eim_UV_SAMPLE_FAST);
           target.copy(3, 0, colour, ets_IntRect(0, 0, 2, 1), eim_UV_SAMPLE_FAST);
           return target == expected;
         });
       }},
      {"doubled plane",
       [&] {
         eim_ByteImage target(8, 8), expected;
         eim_ByteImage plane = eim_test::filled<eim_ByteImage>(2, 2, {10, 20, 30, 40});
         eim_SegmLCByteImage::upsampleBy2(plane, expected, eim_UV_SAMPLE_FAST);
         // One byte in: at the block's start it is refused as the same image.
         return borrowing(static_cast<ert_TmplArr<uint8>&>(plane), target.data + 1, [&] {
           eim_SegmLCByteImage::upsampleBy2(plane, target, eim_UV_SAMPLE_FAST);
           return target == expected;
         });
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.holds());
  }
}

TEST_F(SegmLCByteImageTest, HalvesTheWorkImageDownToATarget) {
  eim_SegmLCByteImage image;
  EXPECT_EQ(errorOf([&] { image.sampleHeightDown(20); }),
            "ert_Error eim_SegmLCByteImage::sampleHeightDown( int32 ): there is no luminance-chrominance work image "
            "(rescale makes it)");
  image.workImagePtrE.create(eim_SEGM_LC_BYTE_IMAGE);
  eim_SegmLCByteImage& work = static_cast<eim_SegmLCByteImage&>(*image.workImagePtrE);
  struct Case {
    int32 height, target, dropped, result;
  } cases[] = {{100, 20, 0, 25}, {103, 20, 3, 25}, {39, 20, 0, 39}, {5, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    work.size(2, c.height, 0);
    number(work);
    EXPECT_EQ(image.sampleHeightDown(c.target), c.dropped);
    EXPECT_EQ(work.height(), c.result);
  }
  // Two steps end in the work image: the rounded-up mean of four rows.
  work.size(1, 4, 0);
  number(work);
  EXPECT_EQ(image.sampleHeightDown(1), 0);
  EXPECT_EQ(work.yImage().data[0], (((1 + 4 + 1) >> 1) + ((7 + 10 + 1) >> 1) + 1) >> 1);
  work.size(7, 1, 0);
  EXPECT_EQ(image.sampleWidthDown(3), 1);
  EXPECT_EQ(work.width(), 3);
  image.log2SizeRatioE = 1;
  EXPECT_EQ(errorOf([&] { image.sampleWidthDown(3); }),
            "ert_Error eim_SegmLCByteImage::sampleWidthDown( int32 ): uvOffsets and logSizeRatio must be zero\n");
}

TEST_F(SegmLCByteImageTest, RescalesThroughHalvingsAndABilinearPass) {
  // 2 x 1 to 3 x 1: first and last output on the first and last input, the
  // middle the truncated mean; the single row is read alone.
  eim_SegmLCByteImage src(2, 1, 0, false), out;
  src.yImage().data[0] = 10;
  src.yImage().data[1] = 21;
  src.uvImage().data[0] = ebs_UV(0, 255);
  src.uvImage().data[1] = ebs_UV(255, 0);
  ets_IntRect used = out.rescale(src, 3, 1);
  EXPECT_EQ(corners(used), (std::vector<int32>{0, 0, 2, 1}));
  EXPECT_EQ(pixelsOf(out.yImage()), (Bytes{10, 15, 21}));
  EXPECT_EQ(pixelsOf(out.uvImage()), (Pairs{ebs_UV(0, 255), ebs_UV(127, 127), ebs_UV(255, 0)}));

  // 9 x 5 at ratio 1 to 2 x 2: the work image comes to full chroma, halves
  // to 2 columns (one left out: 9 = 2 x 4 + 1) and 2 rows (5 = 2 x 2 + 1).
  eim_SegmLCByteImage big(9, 5, 1, false), full;
  number(big);
  used = out.rescale(big, ets_IntRect(0, 0, 9, 5), 2, 2);
  EXPECT_EQ(corners(used), (std::vector<int32>{0, 0, 8, 4}));
  EXPECT_EQ(out.log2SizeRatio(), 0);
  ASSERT_EQ(out.uvImage().width(), 2);
  full = big;
  full.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  auto mean = [](int a, int b) { return (a + b + 1) >> 1; };
  auto y = [&](int x, int yy) { return static_cast<int>(full.yImage().at(x, yy)); };
  auto cols = [&](int x0, int yy) { return mean(mean(y(x0, yy), y(x0 + 1, yy)), mean(y(x0 + 2, yy), y(x0 + 3, yy))); };
  EXPECT_EQ(out.yImage().at(1, 1), mean(cols(4, 2), cols(4, 3)));

  // An empty section gives 0 x 0; only luminance-chrominance sources.
  out.rescale(big, ets_IntRect(2, 2, 2, 4), 3, 3);
  EXPECT_EQ(out.width() + out.height(), 0);
  EXPECT_EQ(errorOf([&] { out.rescale(eim_ByteImage(2, 2), 1, 1); }),
            "ert_Error eim_SegmLCByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 ): only color "
            "image types are supported");
  EXPECT_EQ(errorOf([&] { out.rescale(big, -1, 1); }).rfind("ert_RangeError", 0), 0u);
}

// A subsampled image rescaled onto itself, smaller, the same size and
// larger, gives what a rescale into another image gives (unmended, it was
// read with its layout already reset, refused, and left inconsistent).
TEST_F(SegmLCByteImageTest, RescalesASubsampledImageOntoItself) {
  for (int32 size : {4, 8, 12}) {
    SCOPED_TRACE(size);
    eim_SegmLCByteImage self(8, 8, 1, false), other;
    number(self);
    other.rescale(self, size, size);
    EXPECT_EQ(errorOf([&] { self.rescale(self, size, size); }), "(no error)");
    EXPECT_TRUE(self == other);
  }
}

}  // namespace
