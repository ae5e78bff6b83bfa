// The pre-image, pre-image creator and image vector-map bases: the family
// check of their object contract, the refusals and conversions of the
// pre-image, the byte and colour images taking a pre-image as a general
// object, the
// creators' by-value forms and the vector maps' by-value forms. Concrete
// classes come from a small test library registered beside the Image one.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/imagevecmap.h"
#include "Kernel/common/src/Image/preimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

namespace {

using fa_test::errorOf;

enum : uint32 { kNoClass = 0x1f000, kGrayPreImage, kGrayCreator, kSumMap, kStrayCreator };

// Library slot 31 is not used by anything this test binary links.
ebs_ClassId g_testClasses[] = {
    {kNoClass, "erf_NoClass", "erf_NoClass"},
    {kGrayPreImage, "erf_GrayPreImage", "eim_PreImage"},
    {kGrayCreator, "erf_GrayCreator", "eim_PreImageCreator"},
    {kSumMap, "erf_SumMap", "eim_ImageVecMap"},
    {kStrayCreator, "erf_StrayCreator", "eim_PreImageCreator"},
};

// A pre-image holding a gray image as it is; it may also deny having one.
class GrayPreImage : public eim_PreImage {
 public:
  const ebs_ClassId& classId() const override { return g_testClasses[1]; }
  int32 width() const override { return grayE.width(); }
  int32 height() const override { return grayE.height(); }
  bool hasByteImage() const override { return hasGrayE; }
  void getByteImage(eim_ByteImage& imageA) const override { imageA = grayE; }

  eim_ByteImage grayE;
  bool hasGrayE = true;
};

class GrayCreator : public eim_PreImageCreator {
 public:
  using eim_PreImageCreator::createPreImage;
  const ebs_ClassId& classId() const override { return g_testClasses[2]; }
  const ebs_ClassId& preImageClassId() const override { return g_testClasses[1]; }
  void createPreImage(const eim_Image& imageA, eim_PreImage& preImageA) const override {
    static_cast<GrayPreImage&>(preImageA).grayE = imageA;
  }
  void createPreImage(const char* fileA, eim_PreImage& preImageA) const override {
    eim_ByteImage image;
    image.load(fileA);
    createPreImage(image, preImageA);
  }
};

// A creator whose class names no pre-image: must never fill a foreign object.
class StrayCreator : public GrayCreator {
 public:
  const ebs_ClassId& classId() const override { return g_testClasses[4]; }
  const ebs_ClassId& preImageClassId() const override { return eim_classIdOf(eim_CID_ByteImage); }
};

// ( width, sum of the pixels ) of a byte image.
class SumMap : public eim_ImageVecMap {
 public:
  using eim_ImageVecMap::map;
  const ebs_ClassId& classId() const override { return g_testClasses[3]; }
  void map(const eim_Image& imageA, ets_FloatVec& vecA) const override {
    const eim_ByteImage& image = static_cast<const eim_ByteImage&>(imageA);
    float sum = 0;
    for (int32 i = 0; i < image.size(); ++i) sum += image.data[i];
    vecA.size(2);
    vecA[0] = static_cast<float>(image.width());
    vecA[1] = sum;
  }
};

ebs_Object* createTestObject(uint32 classIdA) {
  switch (classIdA) {
    case kGrayPreImage: return new GrayPreImage();
    case kGrayCreator: return new GrayCreator();
    case kSumMap: return new SumMap();
    case kStrayCreator: return new StrayCreator();
    default: throw ert_Error("no test class %x", classIdA);
  }
}

class PreImageTest : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() {
    eim_init();
    static bool registered = false;
    if (!registered) {
      registered = true;
      ebs_registerLib(31, g_testClasses, 5, createTestObject);
    }
  }

  static GrayPreImage grayPreImage(bool hasGrayA) {
    GrayPreImage preImage;
    preImage.grayE = eim_test::filled<eim_ByteImage>(3, 2, {1, 2, 3, 40, 50, 255});
    preImage.hasGrayE = hasGrayA;
    return preImage;
  }
};

TEST_F(PreImageTest, BasesAcceptTheirFamilyOnly) {
  GrayPreImage preImage = grayPreImage(true);
  GrayCreator creator;
  SumMap vecMap;
  eim_ByteImage byteImage;
  struct Row {
    const char* name;
    ebs_Object* object;
    ebs_Object* sibling;  // another object of the family
  };
  GrayPreImage otherPreImage;
  StrayCreator otherCreator;
  SumMap otherMap;
  const Row rows[] = {{"eim_PreImage", &preImage, &otherPreImage},
                      {"eim_PreImageCreator", &creator, &otherCreator},
                      {"eim_ImageVecMap", &vecMap, &otherMap}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(*row.object == *row.sibling);
    EXPECT_FALSE(*row.object == byteImage);
    EXPECT_EQ(row.object, &(*row.object = *row.sibling));
    EXPECT_EQ(std::string("ert_Error ebs_Object& ") + row.name +
                  "::operator=( const ebs_Object& objectA ) : cannot convert class 'eim_ByteImage&' into '" + row.name +
                  "&'",
              errorOf([&] { *row.object = byteImage; }));
    // Nothing but the tag is stored; abstract, so never created by id.
    EXPECT_EQ(std::string(row.object->classId().name) + " ", fa_test::formOf(*row.object));
    EXPECT_EQ(std::string("ert_Error ebs_Object* eim_create( uint32 classIdA ): creation of class '") + row.name +
                  "' is disabled or not implemented",
              errorOf([&] { delete eim_create(ebs_classId(row.name).number); }));
  }
  // The typed assignment copies nothing of a derived class's own.
  EXPECT_EQ(3, preImage.width());
}

TEST_F(PreImageTest, ExpansionsAndTheirRefusals) {
  GrayPreImage preImage = grayPreImage(true);
  eim_ByteImage gray;
  preImage.getImage(gray);
  EXPECT_TRUE(gray == preImage.grayE);

  eim_FloatImage floats(2, 2);
  EXPECT_EQ("ert_Error void eim_PreImage::getImage( eim_Image& imageA ) const:\ncannot convert to image eim_FloatImage",
            errorOf([&] { preImage.getImage(floats); }));
  EXPECT_EQ(2, floats.width());

  // The chrominance expansion is the derived class's to give; the refusal
  // never touches the target.
  eim_UVByteImage uv(1, 1);
  EXPECT_EQ("ert_Error void eim_PreImage::getUVByteImage( eim_UVByteImage& imageA ) const:\nFunction is not "
            "available in erf_GrayPreImage",
            errorOf([&] { preImage.getImage(uv); }));
  EXPECT_EQ(1, uv.size());
  EXPECT_EQ("ert_Error void eim_PreImage::getByteImage( eim_ByteImage& imageA ) const:\nFunction is not available in "
            "erf_GrayCreator",
            errorOf([&] {
              struct Bare : public eim_PreImage {
                const ebs_ClassId& classId() const override { return g_testClasses[2]; }
                int32 width() const override { return 0; }
                int32 height() const override { return 0; }
              } bare;
              bare.getByteImage(gray);
            }));

  // Without a gray image neither derived conversion starts, whatever the
  // chrominance answer; the target stays.
  GrayPreImage noGray = grayPreImage(false);
  eim_SegmLCByteImage segm;
  segm.size(4, 2);
  EXPECT_EQ("ert_Error void eim_PreImage::getSegmLCByteImage( eim_SegmLCByteImage& imageA ) const:\npre image has no "
            "byte image",
            errorOf([&] { noGray.getImage(segm); }));
  EXPECT_EQ(4, segm.width());
  eim_RGBByteImage colour(3, 1);
  EXPECT_EQ("ert_Error virtual void eim_PreImage::getRGBByteImage( eim_RGBByteImage& imageA ) const:\npre image has "
            "no byte image",
            errorOf([&] { noGray.getImage(colour); }));
  EXPECT_EQ(3, colour.width());
}

TEST_F(PreImageTest, ColourImageTakesAGrayPreImage) {
  GrayPreImage preImage = grayPreImage(true);
  eim_RGBByteImage image(1, 1);
  static_cast<ebs_Object&>(image) = preImage;
  EXPECT_TRUE(image == eim_RGBByteImage(preImage.grayE));
  EXPECT_EQ(40, image.data[3].g);
  eim_RGBByteImage target;
  preImage.getImage(target);
  EXPECT_TRUE(target == image);
}

// A stored image with gray and chrominance pixels of one size.
class ColourPreImage : public GrayPreImage {
 public:
  bool hasUVByteImage() const override { return true; }
  void getUVByteImage(eim_UVByteImage& imageA) const override { imageA = uvE; }

  eim_UVByteImage uvE;
};

TEST_F(PreImageTest, LuminanceChrominanceImageTakesBothPlanes) {
  ColourPreImage preImage;
  preImage.grayE = eim_test::filled<eim_ByteImage>(2, 2, {9, 80, 160, 250});
  preImage.uvE.size(2, 2);
  for (int32 i = 0; i < 4; ++i) preImage.uvE.data[i] = ebs_UV(static_cast<uint8>(60 * i), static_cast<uint8>(200 - i));
  eim_SegmLCByteImage image(8, 8, 2, false);
  image.uvOffsetXE = 3;
  static_cast<ebs_Object&>(image) = preImage;
  EXPECT_EQ(image.log2SizeRatio() + image.uvOffsetX() + image.uvOffsetY(), 0);
  EXPECT_TRUE(image.yImage() == preImage.grayE);
  EXPECT_TRUE(image.uvImage() == preImage.uvE);
  eim_RGBByteImage colour;
  preImage.getImage(colour);
  EXPECT_TRUE(colour == eim_RGBByteImage(image));

  // Gray only: neutral chroma of the same size.
  GrayPreImage gray = grayPreImage(true);
  eim_SegmLCByteImage fromGray;
  gray.getImage(fromGray);
  EXPECT_TRUE(fromGray.yImage() == gray.grayE);
  EXPECT_EQ(fromGray.uvImage().size(), gray.grayE.size());
  EXPECT_EQ(fromGray.uvImage().data[0], ebs_UV(128, 128));
}

TEST_F(PreImageTest, ByteImageTakesAPreImageAsObject) {
  GrayPreImage preImage = grayPreImage(true);
  eim_ByteImage image(5, 5);
  static_cast<ebs_Object&>(image) = preImage;
  EXPECT_TRUE(image == preImage.grayE);
  eim_ByteImage constructed(static_cast<const ebs_Object&>(preImage));
  EXPECT_TRUE(constructed == preImage.grayE);

  // A pre-image that cannot deliver gray pixels refuses through its own
  // message.
  struct Bare : public eim_PreImage {
    int32 width() const override { return 0; }
    int32 height() const override { return 0; }
  } bare;
  EXPECT_EQ("ert_Error void eim_PreImage::getByteImage( eim_ByteImage& imageA ) const:\nFunction is not available in "
            "eim_PreImage",
            errorOf([&] { static_cast<ebs_Object&>(image) = bare; }));
}

TEST_F(PreImageTest, CreatorsMakeNewPreImagesOfTheirClass) {
  GrayCreator creator;
  eim_ByteImage source = eim_test::filled<eim_ByteImage>(2, 2, {9, 8, 7, 6});
  ebs_ObjectRef fromImage = creator.createPreImage(source);
  ASSERT_FALSE(fromImage.isNull());
  EXPECT_EQ(kGrayPreImage, fromImage.get()->classId().number);
  EXPECT_EQ(1, fromImage.get()->refCount);
  EXPECT_TRUE(static_cast<GrayPreImage*>(fromImage.get())->grayE == source);

  std::string file = dir + "gray.txt";
  source.save(file.c_str(), esm_IO_ASCII);
  ebs_ObjectRef fromFile = creator.createPreImage(file.c_str());
  EXPECT_EQ(kGrayPreImage, fromFile.get()->classId().number);
  EXPECT_TRUE(static_cast<GrayPreImage*>(fromFile.get())->grayE == source);
  EXPECT_NE(fromImage.get(), fromFile.get());

  StrayCreator stray;
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ): cannot cast 'eim_ByteImage&' to "
            "'eim_PreImage&'",
            errorOf([&] { stray.createPreImage(source); }));
}

TEST_F(PreImageTest, VecMapByValueFormsMatchMapIntoAFreshVector) {
  SumMap vecMap;
  eim_ByteImage image = eim_test::filled<eim_ByteImage>(3, 1, {200, 100, 1});
  ets_FloatVec direct;
  vecMap.map(image, direct);
  ASSERT_EQ(2, direct.size());
  EXPECT_EQ(301.0f, direct[1]);
  EXPECT_TRUE(vecMap(image) == direct);
  EXPECT_TRUE(vecMap.map(image) == direct);
}

}  // namespace
