// The coded pre-image creator: planes and their sizes (the chrominance only
// ever reduced, its scale capped at 1), colour images through their
// luminance-chrominance form, contrast adaptation, the file form, its
// refusals and its stored form.
#include "Kernel/common/src/PreImage/jpvpreimagecreator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/PreImage/codingplanes.h"
#include "Kernel/common/src/PreImage/jpvpreimage.h"
#include "Kernel/common/src/PreImage/preimagelib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

const char* const kSignature =
    "ert_Error void vpi_JpvPreImageCreator::createPreImage( const eim_Image& imageA, eim_PreImage& preImageA ) "
    "const:\n";

eim_RGBByteImage colourImage(int32 widthA, int32 heightA) {
  eim_RGBByteImage image(widthA, heightA);
  for (int32 y = 0; y < heightA; ++y) {
    for (int32 x = 0; x < widthA; ++x) {
      image.data[y * widthA + x] = ebs_RGB(static_cast<uint8>(80 + x), static_cast<uint8>(120 + y / 2),
                                           static_cast<uint8>(200 - x / 2));
    }
  }
  return image;
}

eim_UVByteImage codedChroma(const vpi_JpvPreImage& recordA) {
  eim_UVByteImage uv;
  vpi_Jpv(recordA.uvParam).decode(recordA.uvData, uv);
  return uv;
}

TEST(JpvPreImageCreator, PlanesAndSizes) {
  vpi_init();
  vpi_JpvPreImageCreator made;
  eim_SegmLCByteImage colour(colourImage(101, 60));
  ASSERT_EQ(101, colour.uvImage().width());
  vpi_JpvPreImage record;
  made.createPreImage(colour.luminance(), record);
  EXPECT_EQ(101, record.width());
  EXPECT_EQ(60, record.height());
  EXPECT_FALSE(record.hasUVByteImage());
  EXPECT_EQ(1.0f, record.uvScale);
  EXPECT_EQ(static_cast<int32>(formOf(record, esm_IO_BINARY).size()), record.binarySize());

  // Half scale: 101 x 60 gives 50 x 30 (ties to even); expanded back to full.
  made.uvScale = 0.5f;
  made.createPreImage(colour, record);
  EXPECT_EQ(0.5f, record.uvScale);
  eim_UVByteImage uv = codedChroma(record);
  EXPECT_EQ(50, uv.width());
  EXPECT_EQ(30, uv.height());
  record.getUVByteImage(uv);
  EXPECT_EQ(101, uv.width());
  // Above 1 the plane is coded at full size and the scale stored as 1.
  made.uvScale = 2.0f;
  made.createPreImage(colour, record);
  EXPECT_EQ(1.0f, record.uvScale);
  EXPECT_EQ(101, codedChroma(record).width());

  // A colour image is coded as its luminance-chrominance form.
  vpi_JpvPreImage fromRgb;
  made.createPreImage(colourImage(101, 60), fromRgb);
  EXPECT_EQ(formOf(record, esm_IO_BINARY), formOf(fromRgb, esm_IO_BINARY));
  // Colour not allowed: no chrominance; a subsampled plane then passes.
  made.allowColor = false;
  eim_SegmLCByteImage half(101, 60, 1, false);
  half.yImage() = colour.luminance();
  made.createPreImage(half, record);
  EXPECT_FALSE(record.hasUVByteImage());
  made.allowColor = true;
  EXPECT_EQ(std::string(kSignature) + "Luminance and crominance images differ in size.",
            errorOf([&] { made.createPreImage(half, record); }));
}

TEST(JpvPreImageCreator, ContrastAdaptsTheLuminanceSteps) {
  vpi_init();
  vpi_JpvPreImageCreator made;
  eim_SegmLCByteImage colour(colourImage(64, 48));
  vpi_JpvPreImage record;
  made.createPreImage(colour, record);
  EXPECT_EQ(7.0f, record.yParam.factor);
  EXPECT_EQ(40.0f, record.yParam.base);
  made.yRefContrast = 9.0f;
  made.createPreImage(colour, record);
  float k = vpi_contrastFactor(colour.luminance(), 100, 9.0f);
  EXPECT_GT(k, 0.5f);
  EXPECT_EQ(7.0f * k, record.yParam.factor);
  EXPECT_EQ(40.0f * k, record.yParam.base);
  EXPECT_EQ(10.0f, record.yParam.floor);
  // The chrominance keeps its own parameters.
  EXPECT_EQ(7.0f, record.uvParam.factor);
  // A plane of height 0 measures nothing.
  made.createPreImage(eim_ByteImage(5, 0), record);
  EXPECT_EQ(0.0f, record.yParam.factor);
  // The ellipse is 32-bit: radius 8192 on width 64 wraps r * W * r to 0, an
  // ellipse without pixels like radius 0.
  const struct {
    int32 radius;
    bool measures;
  } radii[] = {{100, true}, {0, false}, {8192, false}, {10000, true}};
  for (const auto& c : radii) {
    made.yParam.radius = c.radius;
    made.createPreImage(colour, record);
    EXPECT_EQ(c.measures, record.yParam.factor > 0.0f) << c.radius;
  }
  // Gray planes of pixels (7x + 13y + xy) mod 256: factor 7 and base 40
  // times the deviation inside the 32-bit ellipse over the reference, to
  // the bit, as a separate model of the integer ellipse, the float mean and
  // variance and the double root gives them (2397, 875, all 3072, 656 and
  // 132 pixels measured).
  const struct {
    int32 width, height, radius;
    float ref, factor, base;
  } planes[] = {
      {64, 48, 100, 9.0f, 0x1.cffe1cp+5f, 0x1.4b6c5ep+8f},  {64, 48, 60, 20.0f, 0x1.99eb30p+4f, 0x1.24cc90p+7f},
      {64, 48, 10000, 9.0f, 0x1.ca22b8p+5f, 0x1.473d5ep+8f}, {37, 23, 100, 9.0f, 0x1.c8e7d4p+5f, 0x1.465c72p+8f},
      {37, 23, 45, 7.5f, 0x1.f3e034p+5f, 0x1.650ddcp+8f},
  };
  for (const auto& c : planes) {
    eim_ByteImage gray(c.width, c.height);
    for (int32 y = 0; y < c.height; ++y) {
      for (int32 x = 0; x < c.width; ++x) gray.data[y * c.width + x] = static_cast<uint8>((x * 7 + y * 13 + x * y) & 255);
    }
    made.yParam.radius = c.radius;
    made.yRefContrast = c.ref;
    made.createPreImage(gray, record);
    EXPECT_EQ(c.factor, record.yParam.factor) << c.width << " x " << c.height << ", " << c.radius;
    EXPECT_EQ(c.base, record.yParam.base) << c.width << " x " << c.height << ", " << c.radius;
  }
}

// A call that fails on the chrominance leaves the record as it was: the
// luminance was coded into it first, and it was left with its old 16 x 16
// sizes over a 64 x 40 luminance.
TEST(JpvPreImageCreator, AFailedCallLeavesTheRecordAsItWas) {
  vpi_init();
  const struct {
    const char* name;
    int32 outDownExp;
    float uvScale;
  } rows[] = {{"uv param out of range", 17, 1.0f}, {"uv scale below 0", 0, -1.0f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    vpi_JpvPreImageCreator made;
    vpi_JpvPreImage record;
    made.createPreImage(eim_SegmLCByteImage(colourImage(16, 16)), record);
    const std::string before = formOf(record, esm_IO_BINARY);
    made.uvParam.outDownExp = row.outDownExp;
    made.uvScale = row.uvScale;
    EXPECT_NE("(no error)", errorOf([&] { made.createPreImage(eim_SegmLCByteImage(colourImage(64, 40)), record); }));
    EXPECT_EQ(before, formOf(record, esm_IO_BINARY));
    eim_ByteImage luminance;
    record.getByteImage(luminance);
    EXPECT_EQ(16, luminance.width());
    EXPECT_EQ(16, luminance.height());
  }
}

class OtherPreImage : public eim_PreImage {
 public:
  int32 width() const override { return 0; }
  int32 height() const override { return 0; }
};

TEST(JpvPreImageCreator, RefusalsFileFormAndStoredForm) {
  vpi_init();
  vpi_JpvPreImageCreator made;
  vpi_JpvPreImage record;
  OtherPreImage other;
  EXPECT_EQ(std::string(kSignature) + "incorrect preImageA (eim_PreImage)",
            errorOf([&] { made.createPreImage(eim_ByteImage(4, 4), other); }));
  EXPECT_EQ(std::string(kSignature) + "unsupported imageA (eim_FloatImage)",
            errorOf([&] { made.createPreImage(eim_FloatImage(4, 4), record); }));
  EXPECT_EQ("ert_Error ebs_Object& vpi_JpvPreImageCreator::operator=( const ebs_Object& objectA ) : cannot convert "
            "class 'vpi_JpvParam&' into 'vpi_JpvPreImageCreator&'",
            errorOf([&] { made = static_cast<const ebs_Object&>(vpi_JpvParam()); }));

  // A file holding a luminance-chrominance image codes like the image.
  eim_SegmLCByteImage colour(colourImage(33, 21));
  std::string path = testing::TempDir() + "jpvpreimagecreator_test.bin";
  colour.save(path.c_str(), esm_IO_BINARY);
  vpi_JpvPreImage fromFile;
  made.createPreImage(path.c_str(), fromFile);
  made.createPreImage(colour, record);
  EXPECT_EQ(formOf(record, esm_IO_BINARY), formOf(fromFile, esm_IO_BINARY));
  remove(path.c_str());

  std::string text = formOf(made);
  EXPECT_EQ(0u, text.find("vpi_JpvPreImageCreator 1.00\nallow color =  true\nuv scale = 1\ny param =  vpi_JpvParam "));
  EXPECT_NE(std::string::npos, text.find("y ref contrast = -1\n"));
  made.allowColor = false;
  made.uvScale = 0.25f;
  made.yParam.radius = 77;
  made.yRefContrast = 3.5f;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string bytes = formOf(made, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    vpi_JpvPreImageCreator back;
    back.read(in);
    EXPECT_EQ(bytes, formOf(back, type));
    EXPECT_EQ(77, back.yParam.radius);
  }
}

}  // namespace
