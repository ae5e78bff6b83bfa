#include "Kernel/common/src/API/dcrinput.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

namespace {

using epi_test::err;
using epi_test::errorOf;

class CarrierInput : public epi_test::ApiTest {};

TEST_F(CarrierInput, PointersShareTheirPlanes) {
  epi_CommonDCR dcr;
  eim_ImagePtr segmented;
  segmented.adopt(new eim_SegmLCByteImage(4, 4, 1, false));
  segmented >> dcr;
  const eim_SegmLCByteImage& planes = static_cast<const eim_SegmLCByteImage&>(*segmented);
  EXPECT_EQ(dcr.objectPtr(epi_MAIN_BYTE_IMAGE), &planes.yImage());
  EXPECT_EQ(dcr.objectPtr(epi_MAIN_UV_IMAGE), &planes.uvImage());
  EXPECT_TRUE(dcr.approved());
  EXPECT_EQ(dcr.imageID(), 0);
  EXPECT_STREQ(dcr.imageTag().cStr() != nullptr ? dcr.imageTag().cStr() : "", "");

  dcr.setApproved(false);
  dcr.setImageID(42);
  eim_ImagePtr gray;
  gray.adopt(new eim_ByteImage(2, 2));
  gray >> dcr;
  EXPECT_EQ(dcr.objectPtr(epi_MAIN_BYTE_IMAGE), gray.get());
  EXPECT_EQ(gray->refCount, 2);
  EXPECT_FALSE(dcr.objectSet().contains(epi_MAIN_UV_IMAGE));
  EXPECT_EQ(dcr.imageID(), 42);
  EXPECT_TRUE(dcr.approved());

  eim_ImagePtr colour;
  colour.adopt(new eim_RGBByteImage(2, 2));
  colour >> dcr;
  EXPECT_TRUE(dcr.objectSet().contains(epi_MAIN_UV_IMAGE));
  EXPECT_NE(dcr.objectPtr(epi_MAIN_BYTE_IMAGE), gray.get());
}

TEST_F(CarrierInput, RefusalsLeaveTheCarrier) {
  epi_CommonDCR dcr;
  eim_ImagePtr uv;
  uv.adopt(new eim_UVByteImage());
  EXPECT_EQ(errorOf([&] { uv >> dcr; }),
            err("epi_CommonDCR& operator>>( const eim_ImagePtr& imagePtrA, epi_CommonDCR& commonDCRA ): cannot assign "
                "'eim_UVByteImage' to data carrier"));
  EXPECT_EQ(errorOf([&] { eim_FloatImage() >> dcr; }),
            err("epi_CommonDCR& operator>>( const eim_Image& imageA, epi_CommonDCR& commonDCRA ): unhandled image "
                "type 'eim_FloatImage'"));
  EXPECT_NE(errorOf([&] { eim_ImagePtr() >> dcr; }), "(no error)");
  EXPECT_EQ(dcr.objectSet().size(), 0);
  EXPECT_FALSE(dcr.approved());
}

TEST_F(CarrierInput, ByReferenceCopiesAndGrayOnlyDropsColour) {
  epi_CommonDCR dcr;
  eim_ByteImage image(3, 2);
  image >> dcr;
  EXPECT_NE(dcr.objectPtr(epi_MAIN_BYTE_IMAGE), &image);
  EXPECT_EQ(dcr.image(epi_MAIN_BYTE_IMAGE).width(), 3);
  eim_SegmLCByteImage segmented(4, 4, 1, false);
  segmented >> dcr;
  EXPECT_TRUE(dcr.objectSet().contains(epi_MAIN_UV_IMAGE));
  epi_putByteImage(dcr, segmented);
  EXPECT_FALSE(dcr.objectSet().contains(epi_MAIN_UV_IMAGE));
  EXPECT_EQ(dcr.image(epi_MAIN_BYTE_IMAGE).classId().number, static_cast<uint32>(eim_CID_ByteImage));
  EXPECT_NE(dcr.objectPtr(epi_MAIN_BYTE_IMAGE), &segmented.yImage());
}

}  // namespace

namespace {

class CarrierFileInput : public epi_test::ApiFileTest {};

TEST_F(CarrierFileInput, ImagesLoadOtherObjectsAreRefused) {
  eim_ByteImage image(3, 2);
  image.fill(40);
  image.save((dir + "gray.txt").c_str(), esm_IO_ASCII);
  epi_CommonDCR stored;
  stored.save((dir + "carrier.txt").c_str(), esm_IO_ASCII);
  epi_CommonDCR dcr;
  (dir + "gray.txt").c_str() >> dcr;
  EXPECT_EQ(dcr.image(epi_MAIN_BYTE_IMAGE).width(), 3);
  EXPECT_TRUE(dcr.approved());
  epi_CommonDCR other;
  EXPECT_EQ(errorOf([&] { (dir + "carrier.txt").c_str() >> other; }),
            err("operator>>( const char* fileA, epi_CommonDCR& commonDCRA )file represents an unhandled object "
                "'epi_CommonDCR'"));
  EXPECT_EQ(other.objectSet().size(), 0);
}

}  // namespace
