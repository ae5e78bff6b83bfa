// Every class the Image library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form and compared; then hostile mutations of those streams through
// the same reader. A class joins by getting a filler here (the pyramid,
// whose streams refuse, is checked for that refusal). Also the byte
// image through picture files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/boundaryextractor.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Image/stereoimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

namespace {

using eim_test::errorOf;

class ImageRoundTripTest : public eim_test::ImageTest {};

template <class Image>
void fillPixels(ebs_Object& objectA, int32 widthA, int32 heightA) {
  Image& image = static_cast<Image&>(objectA);
  image.size(widthA, heightA);
  for (int32 i = 0; i < image.size(); ++i) {
    image.data[i] = static_cast<typename Image::Pixel>((i * 37 + 11) % 251 - (sizeof(typename Image::Pixel) > 1 ? 90 : 0));
  }
}

// Fillers by class id; a creatable class without one fails the test.
const std::map<uint32, std::function<void(ebs_Object&)>>& fillers() {
  static const std::map<uint32, std::function<void(ebs_Object&)>> table = {
      {eim_CID_ByteImage, [](ebs_Object& o) { fillPixels<eim_ByteImage>(o, 9, 6); }},
      {eim_CID_FloatImage, [](ebs_Object& o) {
         fillPixels<eim_FloatImage>(o, 5, 3);
         static_cast<eim_FloatImage&>(o).data[2] = 0.125f;
       }},
      {eim_CID_IntImage, [](ebs_Object& o) {
         fillPixels<eim_IntImage>(o, 4, 4);
         static_cast<eim_IntImage&>(o).data[0] = INT32_MIN;
       }},
      {eim_CID_ShortImage, [](ebs_Object& o) { fillPixels<eim_ShortImage>(o, 3, 7); }},
      {eim_CID_ComplexImage, [](ebs_Object& o) {
         eim_ComplexImage& image = static_cast<eim_ComplexImage&>(o);
         image.size(4, 3);
         for (int32 i = 0; i < image.size(); ++i) image.data[i] = ebs_Complex(0.75f * i - 3, 1.5f - 0.125f * i);
       }},
      {eim_CID_AbsPhaseImage, [](ebs_Object& o) {
         eim_AbsPhaseImage& image = static_cast<eim_AbsPhaseImage&>(o);
         image.size(3, 2);
         for (int32 i = 0; i < image.size(); ++i) {
           image.data[i] = ebs_AbsPhase(1.25f * i, ebs_Phase(static_cast<uint16>(i * 12000)));
         }
       }},
      {eim_CID_UVByteImage, [](ebs_Object& o) {
         eim_UVByteImage& image = static_cast<eim_UVByteImage&>(o);
         image.size(5, 2);
         for (int32 i = 0; i < image.size(); ++i) image.data[i] = ebs_UV(static_cast<uint8>(i * 53), static_cast<uint8>(255 - i));
       }},
      {eim_CID_StereoImage, [](ebs_Object& o) {
         eim_StereoImage& stereo = static_cast<eim_StereoImage&>(o);
         stereo.size(3, 2);
         fillPixels<eim_ByteImage>(*stereo.left(), 3, 2);
         fillPixels<eim_ByteImage>(*stereo.right(), 3, 2);
         static_cast<eim_ByteImage&>(*stereo.right()).data[0] = 7;
       }},
      {eim_CID_RGBByteImage, [](ebs_Object& o) {
         eim_RGBByteImage& image = static_cast<eim_RGBByteImage&>(o);
         image.size(3, 2);
         for (int32 i = 0; i < image.size(); ++i) {
           image.data[i] = ebs_RGB(static_cast<uint8>(40 * i), static_cast<uint8>(255 - i), static_cast<uint8>(i * i));
         }
       }},
      {eim_CID_SegmLCByteImage, [](ebs_Object& o) {
         eim_SegmLCByteImage& image = static_cast<eim_SegmLCByteImage&>(o);
         image.log2SizeRatioE = 1;
         image.uvOffsetXE = 1;
         image.size(5, 3);
         for (int32 i = 0; i < image.size(); ++i) image.yImage().data[i] = static_cast<uint8>(i * 29);
         for (int32 i = 0; i < image.uvImage().size(); ++i) {
           image.uvImage().data[i] = ebs_UV(static_cast<uint8>(i * 41), static_cast<uint8>(7 + i));
         }
       }},
      {eim_CID_HistEqualization, [](ebs_Object&) {}},  // no fields
      {eim_CID_Camera, [](ebs_Object& o) {
         eim_Camera& camera = static_cast<eim_Camera&>(o);
         camera = eim_camera(eim_SINGLE_ROBOTICS);
         camera.vergenceAngle = 0.5;
       }},
      {eim_CID_ImageInfo, [](ebs_Object& o) {
         eim_ImageInfo& info = static_cast<eim_ImageInfo&>(o);
         info.idE = 7;
         info.imageNumberE = -3;
         info.imageTagE = ebs_String("cam 2");
         info.acquisitionTimeE.seconds = 1.0e9;  // whole seconds: the text form keeps no fraction
         info.boundingBoxE.set(1.5f, 2, 30, 40.25f);
         info.boundingPolygonE = info.boundingBoxE;
         info.confidenceE = 0.625;
         info.histogramEqualizationE = true;
       }},
      {eim_CID_Sep2DConvolution, [](ebs_Object& o) {
         eim_Sep2DConvolution& filter = static_cast<eim_Sep2DConvolution&>(o);
         ets_FloatVec x, y;
         x.size(3);
         x[0] = 0.25f, x[1] = 0.5f, x[2] = 0.25f;
         y.size(1);
         y[0] = -1.5f;
         filter.xKernel(x);
         filter.yKernel(y);
       }},
      {eim_CID_BoundaryExtractor, [](ebs_Object& o) { static_cast<eim_BoundaryExtractor&>(o).maxArcError = 0.75f; }},
      {eim_CID_ToneDownBckSpp, [](ebs_Object& o) {
         eim_ToneDownBckSpp& tone = static_cast<eim_ToneDownBckSpp&>(o);
         tone.toneDecFactor(0.375);
         tone.pixelAvgType(eim_PIXEL_AVG_NODES);
       }},
  };
  return table;
}

bool sameObject(const ebs_Object& aA, const ebs_Object& bA) {
  if (aA.classId().number == eim_CID_Camera) {
    return static_cast<const eim_Camera&>(aA) == static_cast<const eim_Camera&>(bA);
  }
  if (aA.classId().number == eim_CID_Sep2DConvolution) {  // its operator== raises: compared by kernels
    const eim_Sep2DConvolution& a = static_cast<const eim_Sep2DConvolution&>(aA);
    const eim_Sep2DConvolution& b = static_cast<const eim_Sep2DConvolution&>(bA);
    return a.xKernel() == b.xKernel() && a.yKernel() == b.yKernel();
  }
  if (aA.classId().number == eim_CID_BoundaryExtractor) {  // its operator== compares classes only
    return static_cast<const eim_BoundaryExtractor&>(aA).maxArcError ==
           static_cast<const eim_BoundaryExtractor&>(bA).maxArcError;
  }
  if (aA.classId().number == eim_CID_ToneDownBckSpp) {  // its operator== compares classes only
    const eim_ToneDownBckSpp& a = static_cast<const eim_ToneDownBckSpp&>(aA);
    const eim_ToneDownBckSpp& b = static_cast<const eim_ToneDownBckSpp&>(bA);
    // The text reader's decimal steps may miss the last bit.
    return std::fabs(a.toneDecFactor() - b.toneDecFactor()) < 1e-12 && a.pixelAvgType() == b.pixelAvgType();
  }
  if (aA.classId().number == eim_CID_StereoImage) {  // its operator== raises: compared view by view
    const eim_StereoImage& a = static_cast<const eim_StereoImage&>(aA);
    const eim_StereoImage& b = static_cast<const eim_StereoImage&>(bA);
    return a.componentType() == b.componentType() && *a.left() == *b.left() && *a.right() == *b.right();
  }
  return aA == bA;
}

TEST_F(ImageRoundTripTest, EveryCreatableClassInBothForms) {
  std::vector<std::vector<uint8>> seeds;
  int created = 0;
  for (uint32 id = eim_CID_NoClass; id <= eim_CID_PreImageCreator; ++id) {
    ebs_ObjectPtr object;
    try {
      object.create(eim_classIdOf(id));
    } catch (const ert_Error&) {
      continue;
    }
    SCOPED_TRACE(object->classId().name);
    if (id == eim_CID_PyramidalImage) {  // both stream forms refuse after tag and version
      for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
        ert_TmplArr<uint8> bytes;
        EXPECT_EQ(0u, errorOf([&] { object->writeToByteArr(bytes, type); }).find("ert_NotImplementedError "));
      }
      continue;
    }
    ++created;
    auto filler = fillers().find(id);
    ASSERT_NE(filler, fillers().end()) << "no filler for a creatable class";
    filler->second(*object);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      ert_TmplArr<uint8> bytes;
      object->writeToByteArr(bytes, type);
      esm_InMemStream in(bytes.data, bytes.size(), esm_IO_DETECT);
      ebs_ObjectPtr back;
      ebs_readObject(in, back);
      ASSERT_FALSE(back.isNull());
      EXPECT_TRUE(sameObject(*object, *back)) << (type == esm_IO_ASCII ? "text" : "binary");
      seeds.emplace_back(bytes.data, bytes.data + bytes.size());
    }
  }
  EXPECT_EQ(created, static_cast<int>(fillers().size()));
  fa_test::readMutatedStreams(seeds, 4711, 3000);
}

TEST_F(ImageRoundTripTest, LuminanceChrominanceImagesThroughPictureFiles) {
  eim_SegmLCByteImage image(4, 2, 1, false);
  image.fill(90, ebs_UV(100, 150));
  eim_RGBByteImage colour(image);
  esm_OutMemStream out(esm_IO_PPM);
  image.write(out);
  std::string bytes = fa_test::bytesOf(out);
  EXPECT_EQ(bytes, fa_test::formOf(colour, esm_IO_PPM));
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_PPM);
  eim_SegmLCByteImage back;
  back.read(in);
  EXPECT_EQ(back.log2SizeRatio(), 0);
  EXPECT_EQ(back.uvImage().width(), 4);
  EXPECT_TRUE(back == eim_SegmLCByteImage(static_cast<const eim_Image&>(colour)));
}

TEST_F(ImageRoundTripTest, ByteImagesThroughPictureFiles) {
  eim_ByteImage image(5, 3);
  for (int32 i = 0; i < 15; ++i) image.data[i] = static_cast<uint8>(i * 17);
  for (esm_IOType type : {esm_IO_PGM, esm_IO_BMP, esm_IO_TIFF, esm_IO_PPM}) {
    SCOPED_TRACE(type);
    esm_OutMemStream out(type);
    image.write(out);
    std::string bytes = fa_test::bytesOf(out);
    if (type == esm_IO_PPM || type == esm_IO_PGM) {
      EXPECT_EQ(bytes.substr(0, 2), type == esm_IO_PPM ? "P6" : "P5");
    }
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    eim_ByteImage back;
    back.read(in);
    EXPECT_TRUE(back == image);
  }
}

}  // namespace
