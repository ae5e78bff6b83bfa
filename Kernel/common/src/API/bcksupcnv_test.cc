#include "Kernel/common/src/API/bcksupcnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/intpolygon.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

const char kBckSupCnvWrap[] =
    "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_BckSupCnv':\n-> "
    "ert_Error ";

class BckSupCnv : public epi_test::ApiTest {
 protected:
  // A 40 x 30 image of gray 200 and an image info with a box and polygon.
  static epi_CommonDCR carrier(bool suppressedA = false) {
    epi_CommonDCR dcr;
    eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
    image.size(40, 30);
    image.fill(200);
    eim_ImageInfo& info = infoOf(dcr);
    info.boundingBoxE = ets_FloatRect(10.9f, 20.9f, 30.5f, 28.2f);
    info.boundingPolygonE = ets_FloatPolygon(ets_FloatRect(5.5f, 4.5f, 20.7f, 15.2f));
    info.backgroundSuppressionE = suppressedA;
    info.confidenceE = 0.5;
    return dcr;
  }
  static eim_ImageInfo& infoOf(epi_CommonDCR& dcrA, uint32 idA = epi_MAIN_IMAGE_INFO) {
    return static_cast<eim_ImageInfo&>(dcrA.set(idA, eim_classIdOf(eim_CID_ImageInfo)));
  }
  static const eim_ByteImage& imageOf(const epi_CommonDCR& dcrA, uint32 idA = epi_MAIN_BYTE_IMAGE) {
    return static_cast<const eim_ByteImage&>(dcrA.image(idA));
  }
  // The suppression of the original image with the given kept polygon.
  static eim_ByteImage expected(const ets_IntPolygon& keptA) {
    eim_ByteImage source, result;
    source.size(40, 30);
    source.fill(200);
    eim_ToneDownBckSpp().suppress(source, keptA, result);
    return result;
  }
};

TEST_F(BckSupCnv, KeepsTheSectionAndTonesDownTheRest) {
  struct Case {
    epi_ImageSectionType section;
    ets_FloatRect sub;
    ets_IntPolygon kept;
  };
  const ets_FloatRect all(0, 0, 1, 1);
  for (const Case& c :
       {Case{epi_BOUNDING_POLYGON, all, ets_IntPolygon(ets_IntRect(5, 4, 20, 15))},
        Case{epi_BOUNDING_BOX, all, ets_IntPolygon(ets_IntRect(10, 20, 30, 28))},  // (10.9, 20.9) truncated
        Case{epi_WHOLE_IMAGE, all, ets_IntPolygon(ets_IntRect(0, 0, 40, 30))},
        Case{epi_WHOLE_IMAGE, ets_FloatRect(0.25f, 0, 0.75f, 1), ets_IntPolygon(ets_IntRect(10, 0, 30, 30))},
        // The maximum corner's shift in double: 40 · (0.55f − 1) is
        // −17.9999995, truncated to −17 (in float it rounds to −18).
        Case{epi_WHOLE_IMAGE, ets_FloatRect(0, 0, 0.55f, 1), ets_IntPolygon(ets_IntRect(0, 0, 23, 30))},
        // 30.5 + 19.6 · (0.71938771f − 1) is 24.9999981 in double (25 in float).
        Case{epi_BOUNDING_BOX, ets_FloatRect(0, 0, 0.71938771f, 1), ets_IntPolygon(ets_IntRect(10, 20, 24, 28))}}) {
    SCOPED_TRACE(epi_name(c.section));
    epi_CommonDCR dcr = carrier();
    epi_BckSupCnv cnv;
    cnv.imageSectionTypeE = c.section;
    cnv.subBoundingBoxE = c.sub;
    cnv.in(dcr);
    EXPECT_TRUE(epi_test::samePixels(imageOf(dcr), expected(c.kept)));
    EXPECT_TRUE(infoOf(dcr).backgroundSuppressionE);
  }
  // The whole image kept entire changes nothing; a polygon inside tones.
  epi_CommonDCR original = carrier();
  EXPECT_TRUE(epi_test::samePixels(expected(ets_IntPolygon(ets_IntRect(0, 0, 40, 30))), imageOf(original)));
  EXPECT_FALSE(epi_test::samePixels(expected(ets_IntPolygon(ets_IntRect(5, 4, 20, 15))), imageOf(original)));
}

TEST_F(BckSupCnv, SkipsSuppressedImagesUnlessEnforced) {
  struct Case {
    epi_ActionType action;
    bool runs;
  };
  for (const Case& c : {Case{epi_ENFORCE, true}, Case{epi_FALLBACK, false}, Case{epi_WAIVE, false}}) {
    SCOPED_TRACE(epi_name(c.action));
    epi_CommonDCR dcr = carrier(true);
    epi_BckSupCnv cnv;
    cnv.actionTypeE = c.action;
    cnv.outImageIdE = epi_TEMP_IMAGE;
    cnv.outImageInfoIdE = epi_TEMP_IMAGE_INFO;
    cnv.in(dcr);
    EXPECT_EQ(imageOf(dcr, epi_TEMP_IMAGE).width(), c.runs ? 40 : 0);
    EXPECT_DOUBLE_EQ(infoOf(dcr, epi_TEMP_IMAGE_INFO).confidenceE, 0.5);
    EXPECT_TRUE(infoOf(dcr, epi_TEMP_IMAGE_INFO).backgroundSuppressionE);
  }
  // Without an input info an empty one is used; without an output info
  // none is written.
  epi_CommonDCR dcr = carrier(true);
  epi_BckSupCnv cnv;
  cnv.inImageInfoIdE = epi_UNUSED;
  cnv.outImageInfoIdE = epi_TEMP_IMAGE_INFO;
  cnv.imageSectionTypeE = epi_WHOLE_IMAGE;
  cnv.actionTypeE = epi_WAIVE;
  cnv.in(dcr);
  EXPECT_DOUBLE_EQ(infoOf(dcr, epi_TEMP_IMAGE_INFO).confidenceE, 0.0);
  EXPECT_TRUE(infoOf(dcr, epi_TEMP_IMAGE_INFO).backgroundSuppressionE);
  cnv.outImageInfoIdE = epi_UNUSED;
  cnv.outImageIdE = epi_TEMP_IMAGE;
  dcr.objectSet().remove(epi_TEMP_IMAGE_INFO);
  cnv.in(dcr);
  EXPECT_FALSE(dcr.objectSet().contains(epi_TEMP_IMAGE_INFO));
  EXPECT_EQ(errorOf([&] { cnv.imageSectionTypeE = epi_BOUNDING_POLYGON, cnv.in(dcr); }),
            err(std::string(kBckSupCnvWrap) + "void epi_BckSupCnv::inProcess() const: no bounding polygon available"));
}

TEST_F(BckSupCnv, RefusesWhatItCannotSuppress) {
  epi_BckSupCnv cnv;
  for (epi_ImageSectionType section : {epi_GRAPH_BOUNDING_BOX, epi_SMOOTH_GRAPH_BOUNDING_BOX, epi_POI_BOUNDING_BOX}) {
    epi_CommonDCR dcr = carrier();
    cnv.imageSectionTypeE = section;
    EXPECT_EQ(errorOf([&] { cnv.in(dcr); }),
              err(std::string(kBckSupCnvWrap) + "void epi_BckSupCnv::inProcess() const: unhandled image section type " +
                  epi_name(section)));
  }
  cnv.imageSectionTypeE = epi_WHOLE_IMAGE;
  epi_CommonDCR empty;
  EXPECT_EQ(errorOf([&] { cnv.in(empty); }),
            err(std::string(kBckSupCnvWrap) + "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45057' is not "
                                     "contained"));
  epi_CommonDCR noInfo = carrier();
  noInfo.objectSet().remove(epi_MAIN_IMAGE_INFO);
  EXPECT_EQ(errorOf([&] { cnv.in(noInfo); }),
            err(std::string(kBckSupCnvWrap) + "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45059' is not "
                                     "contained"));
  // Output image and output info under one id: the info replaces the new
  // byte image in the carrier, which stays alive while it is written.
  epi_CommonDCR shared = carrier();
  cnv.outImageIdE = epi_TEMP_IMAGE;
  cnv.outImageInfoIdE = epi_TEMP_IMAGE;
  cnv.in(shared);
  EXPECT_TRUE(infoOf(shared, epi_TEMP_IMAGE).backgroundSuppressionE);
  cnv.outImageIdE = epi_MAIN_BYTE_IMAGE;
  cnv.outImageInfoIdE = epi_MAIN_IMAGE_INFO;

  // A stored sub-rectangle far out of range saturates instead of wrapping.
  epi_CommonDCR wide = carrier();
  cnv.subBoundingBoxE = ets_FloatRect(-1e30f, NAN, 1e30f, 1);
  cnv.in(wide);
  EXPECT_TRUE(infoOf(wide).backgroundSuppressionE);
  cnv.subBoundingBoxE = ets_FloatRect(0, 0, 1, 1);

  // Another image class under the shared id lives until the suppression
  // has read it into the new byte image.
  epi_CommonDCR floats = carrier();
  eim_FloatImage& floatImage =
      static_cast<eim_FloatImage&>(floats.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_FloatImage)));
  floatImage.size(4, 3);
  floatImage.fill(100.0f);
  cnv.in(floats);
  EXPECT_EQ(floats.image(epi_MAIN_BYTE_IMAGE).classId().number, static_cast<uint32>(eim_CID_ByteImage));
  EXPECT_EQ(floats.image(epi_MAIN_BYTE_IMAGE).width(), 4);
}

TEST_F(BckSupCnv, StoredFormsAndCopies) {
  epi_BckSupCnv cnv;
  EXPECT_FALSE(cnv.processApprovedOnlyE);
  cnv.actionTypeE = epi_FALLBACK;
  cnv.outImageInfoIdE = epi_UNUSED;
  cnv.subBoundingBoxE = ets_FloatRect(0.25f, 0, 0.75f, 1);
  cnv.moduleIdE = 2;
  std::string text = formOf(cnv);
  size_t body = text.find("epi_BckSupCnv version");
  ASSERT_NE(body, std::string::npos);
  esm_OutMemStream fields(esm_IO_ASCII);
  cnv.subBoundingBoxE.writeFields(fields);
  EXPECT_EQ(text.substr(body), "epi_BckSupCnv version = 2.00 \n"
                               "action type =        epi_FALLBACK\n"
                               "image section type = epi_BOUNDING_POLYGON\n"
                               "background suppression:\n" +
                                   formOf(cnv.backgroundSuppressionE) +
                                   "\nin image id =       epi_MAIN_BYTE_IMAGE\n"
                                   "in image info id =  epi_MAIN_IMAGE_INFO\n"
                                   "out image id =      epi_MAIN_BYTE_IMAGE\n"
                                   "out image info id = epi_UNUSED\n"
                                   "sub bounding box:\n" +
                                   fa_test::bytesOf(fields) + "\n#### END OF epi_BckSupCnv ####\n");
  std::string binary = formOf(cnv, esm_IO_BINARY);
  EXPECT_EQ(binary.substr(15, 12), std::string("\xc8\0\0\0\x03\0\0\0\x05\0\0\0", 12));
  EXPECT_EQ(binary.substr(binary.size() - 32),
            std::string("\x01\xb0\0\0\x03\xb0\0\0\x01\xb0\0\0\0\xb0\0\0\0\0\x80\x3e\0\0\0\0\0\0\x40\x3f\0\0\x80\x3f",
                        32));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_BckSupCnv back;
    epi_test::readFrom(back, formOf(cnv, type), type);
    EXPECT_EQ(back.actionTypeE, epi_FALLBACK);
    EXPECT_EQ(back.outImageInfoIdE, epi_UNUSED);
    EXPECT_EQ(formOf(back, type), formOf(cnv, type));
  }
  EXPECT_NE(errorOf([&] { epi_test::readFrom(cnv, text.substr(0, body) + "epi_BckSupCnv version = 2.01\n"); })
                .find("newer"),
            std::string::npos);
  epi_BckSupCnv copied(cnv);
  EXPECT_EQ(formOf(copied), text);
  EXPECT_EQ(errorOf([&] { copied = ebs_IntObj(1); }),
            err("ebs_Object& epi_BckSupCnv::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_BckSupCnv&'"));
}

}  // namespace
