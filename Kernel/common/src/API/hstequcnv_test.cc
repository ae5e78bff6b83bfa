/*
 * Tests the equalising module through its public calls: the pixel mapping per image section, the
 * skip rule, the refusals with their error texts, and the stored forms and copies. The fixture
 * builds small carriers from lists of gray values and reads the results back from the same
 * carrier, which works because in shares the carrier's objects instead of duplicating them. Cases
 * that must compare input with output send the results to the temporary ids.
 */
#include "Kernel/common/src/API/hstequcnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

// What epi_Module::in puts before an error of inProcess. The closing "ert_Error " belongs to the
// inner error's message, which follows the arrow.
const char kHstEquCnvWrap[] =
    "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_HstEquCnv':\n-> "
    "ert_Error ";

class HstEquCnv : public epi_test::ApiTest {
 protected:
  // Fills the image row by row; the height follows from the list, so 12 values at width 4 give 3
  // rows. The list length should be a multiple of widthA, as the division drops a remainder, and
  // widthA must not be zero. The info entry is created here too, with no bounding box or polygon
  // filled in.
  static epi_CommonDCR carrier(int32 widthA, const std::vector<int>& pixelsA, bool equalisedA = false) {
    epi_CommonDCR dcr;
    eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
    int32 height = static_cast<int32>(pixelsA.size()) / widthA;
    image.size(widthA, height);
    for (int32 i = 0; i < widthA * height; ++i) image.row(i / widthA)[i % widthA] = static_cast<uint8>(pixelsA[i]);
    info(dcr).histogramEqualizationE = equalisedA;
    return dcr;
  }
  // Serves for reading as well as writing: set hands back the existing entry when its class fits
  // and makes a new one otherwise. A missing info would therefore show up as a default one, not as
  // an error.
  static eim_ImageInfo& info(epi_CommonDCR& dcrA, uint32 idA = epi_MAIN_IMAGE_INFO) {
    return static_cast<eim_ImageInfo&>(dcrA.set(idA, eim_classIdOf(eim_CID_ImageInfo)));
  }
  // Returns the pixels in the same row order that carrier takes them, and an empty list for an
  // image without size.
  static std::vector<int> pixels(const epi_CommonDCR& dcrA, uint32 idA = epi_MAIN_BYTE_IMAGE) {
    const eim_ByteImage& image = static_cast<const eim_ByteImage&>(dcrA.image(idA));
    std::vector<int> result;
    for (int32 y = 0; y < image.height(); ++y) {
      for (int32 x = 0; x < image.width(); ++x) result.push_back(image.at(x, y));
    }
    return result;
  }
};

TEST_F(HstEquCnv, MapsEveryPixelByTheSectionsHistogram) {
  epi_HstEquCnv whole;
  whole.imageSectionTypeE = epi_WHOLE_IMAGE;
  epi_CommonDCR small = carrier(2, {10, 10, 20, 30});
  whole.in(small);
  // Each gray value maps to 255 times the share of counted pixels at or below it, truncated: 10
  // covers 2 of 4 and gives 127, 20 covers 3 of 4 and gives 191, 30 covers all 4 and gives 255.
  EXPECT_EQ(pixels(small), (std::vector<int>{127, 127, 191, 255}));
  EXPECT_TRUE(info(small).histogramEqualizationE);

  const std::vector<int> ramp = {0, 15, 25, 255, 5, 10, 20, 40, 9, 10, 19, 20};
  // The box counts just the pixels 10 and 20. Values below 10 become 0, those from 10 to 19 become
  // 127 (one of two), and those from 20 up become 255, including pixels outside the box.
  const std::vector<int> fromBox = {0, 127, 255, 255, 0, 127, 255, 255, 0, 127, 127, 255};
  epi_CommonDCR boxed = carrier(4, ramp);
  info(boxed).boundingBoxE = ets_FloatRect(1.9f, 1.5f, 3.99f, 2.2f);  // truncated to (1, 1)-(3, 2)
  info(boxed).confidenceE = 0.5;
  epi_HstEquCnv byBox;  // the default section
  // Separate output ids leave the input entries as they were, which the checks on the ramp and on
  // the unset flag below confirm.
  byBox.outImageIdE = epi_TEMP_IMAGE;
  byBox.outImageInfoIdE = epi_TEMP_IMAGE_INFO;
  byBox.in(boxed);
  EXPECT_EQ(pixels(boxed, epi_TEMP_IMAGE), fromBox);
  EXPECT_EQ(pixels(boxed), ramp);
  EXPECT_FALSE(info(boxed).histogramEqualizationE);
  EXPECT_TRUE(info(boxed, epi_TEMP_IMAGE_INFO).histogramEqualizationE);
  EXPECT_DOUBLE_EQ(info(boxed, epi_TEMP_IMAGE_INFO).confidenceE, 0.5);

  // The polygon of the same box counts the same two pixels.
  epi_CommonDCR polygon = carrier(4, ramp);
  info(polygon).boundingPolygonE = ets_FloatPolygon(ets_FloatRect(1, 1, 3, 2));
  epi_HstEquCnv byPolygon;
  byPolygon.imageSectionTypeE = epi_BOUNDING_POLYGON;
  byPolygon.in(polygon);
  EXPECT_EQ(pixels(polygon), fromBox);

  // An empty box copies the image and still marks it.
  epi_CommonDCR empty = carrier(4, ramp);
  // The module is used again with a new carrier; in replaces the one it held, so the earlier
  // results are not touched.
  byBox.in(empty);
  EXPECT_EQ(pixels(empty, epi_TEMP_IMAGE), ramp);
  EXPECT_TRUE(info(empty, epi_TEMP_IMAGE_INFO).histogramEqualizationE);
}

TEST_F(HstEquCnv, SkipsEqualisedImagesUnlessEnforced) {
  struct Case {
    epi_ActionType action;
    bool equalised;
    bool runs;
  };
  // With the flag already set, only epi_ENFORCE runs; with the flag unset, epi_WAIVE runs as well.
  for (const Case& c : {Case{epi_ENFORCE, true, true}, Case{epi_WAIVE, true, false}, Case{epi_FALLBACK, true, false},
                        Case{epi_WAIVE, false, true}}) {
    SCOPED_TRACE(epi_name(c.action));
    epi_CommonDCR dcr = carrier(2, {10, 10, 20, 30}, c.equalised);
    info(dcr).confidenceE = 0.75;
    epi_HstEquCnv cnv;
    cnv.actionTypeE = c.action;
    cnv.imageSectionTypeE = epi_WHOLE_IMAGE;
    cnv.outImageIdE = epi_TEMP_IMAGE;
    cnv.outImageInfoIdE = epi_TEMP_IMAGE_INFO;
    cnv.in(dcr);
    // A skipped run has already created the output image but never sized it, hence no pixels
    // instead of four.
    EXPECT_EQ(pixels(dcr, epi_TEMP_IMAGE).size(), c.runs ? 4u : 0u);
    EXPECT_DOUBLE_EQ(info(dcr, epi_TEMP_IMAGE_INFO).confidenceE, 0.75);
    // True in all four cases: either the copied info carried the flag or the run set it.
    EXPECT_EQ(info(dcr, epi_TEMP_IMAGE_INFO).histogramEqualizationE, c.equalised || c.runs);
  }
}

TEST_F(HstEquCnv, RefusesWhatItCannotEqualise) {
  // One module serves all the refusals below, so its section and ids carry over from step to step.
  epi_HstEquCnv cnv;
  struct Case {
    uint32 removed;
    const char* text;
  };
  for (const Case& c : {Case{epi_MAIN_BYTE_IMAGE, "input image 'epi_MAIN_BYTE_IMAGE' not found in data carrier"},
                        Case{epi_MAIN_IMAGE_INFO, "input image info 'epi_MAIN_IMAGE_INFO' not found in data carrier"}}) {
    epi_CommonDCR dcr = carrier(2, {1, 2, 3, 4});
    // Taking out one entry at a time shows that each input has its own message.
    dcr.objectSet().remove(static_cast<int32>(c.removed));
    EXPECT_EQ(errorOf([&] { cnv.in(dcr); }), err(std::string(kHstEquCnvWrap) + c.text));
  }
  epi_CommonDCR dcr = carrier(2, {1, 2, 3, 4});
  cnv.imageSectionTypeE = epi_BOUNDING_POLYGON;
  EXPECT_EQ(errorOf([&] { cnv.in(dcr); }),
            err(std::string(kHstEquCnvWrap) + "void epi_HstEquCnv::inProcess() const: no bounding polygon available"));
  // A section value that exists in the enumeration but has no case in inProcess reaches the
  // default branch.
  cnv.imageSectionTypeE = epi_GRAPH_BOUNDING_BOX;
  EXPECT_EQ(errorOf([&] { cnv.in(dcr); }),
            err(std::string(kHstEquCnvWrap) +
                "void epi_HstEquCnv::inProcess() const: unhandled image section type epi_GRAPH_BOUNDING_BOX"));

  // Output image and output info under one id: the byte image lives until
  // it is written, then the info holds the entry.
  epi_CommonDCR shared = carrier(2, {1, 2, 3, 4});
  cnv.imageSectionTypeE = epi_WHOLE_IMAGE;
  cnv.outImageIdE = epi_TEMP_IMAGE;
  cnv.outImageInfoIdE = epi_TEMP_IMAGE;
  cnv.in(shared);
  EXPECT_TRUE(info(shared, epi_TEMP_IMAGE).histogramEqualizationE);
  // Back to the default ids, so that the next loop again has output and input under one id.
  cnv.outImageIdE = epi_MAIN_BYTE_IMAGE;
  cnv.outImageInfoIdE = epi_MAIN_IMAGE_INFO;

  // Another image class under the shared id is kept alive until the
  // equaliser has refused it; the whole image and the box are refused with
  // the rectangle form's text.
  for (epi_ImageSectionType section : {epi_WHOLE_IMAGE, epi_BOUNDING_BOX}) {
    SCOPED_TRACE(epi_name(section));
    epi_CommonDCR floats = carrier(2, {1, 2, 3, 4});
    // A different class under the id makes set replace the byte image from carrier with a float
    // image.
    static_cast<eim_FloatImage&>(floats.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_FloatImage))).size(2, 2);
    cnv.imageSectionTypeE = section;
    EXPECT_NE(errorOf([&] { cnv.in(floats); })
                  .find("eim_HistEqualization::equalize( const eim_Image&, const ets_IntRect&, eim_Image& ): image "
                        "type \"FloatImage\" not supported"),
              std::string::npos);
  }
}

TEST_F(HstEquCnv, StoredFormsAndCopies) {
  epi_HstEquCnv cnv;
  EXPECT_FALSE(cnv.processApprovedOnlyE);
  cnv.actionTypeE = epi_WAIVE;
  cnv.imageSectionTypeE = epi_BOUNDING_POLYGON;
  cnv.outImageIdE = epi_TEMP_IMAGE;
  cnv.moduleIdE = 5;
  std::string text = formOf(cnv);
  // The text before this point is the epi_Module section, which the comparison below leaves out.
  size_t body = text.find("epi_HstEquCnv version");
  ASSERT_NE(body, std::string::npos);
  std::string equaliser = formOf(cnv.histEqualizationE);
  EXPECT_EQ(text.substr(body), "epi_HstEquCnv version = 2.00 \n"
                               "action type =           epi_WAIVE\n"
                               "image section type =    epi_BOUNDING_POLYGON\n"
                               "in image id =           epi_MAIN_BYTE_IMAGE\n"
                               "in image info id =      epi_MAIN_IMAGE_INFO\n"
                               "out image id =          epi_TEMP_IMAGE\n"
                               "out image info id =     epi_MAIN_IMAGE_INFO\n"
                               "histogram equalization:\n" +
                                   equaliser + "\n#### END OF epi_HstEquCnv ####\n");
  std::string binary = formOf(cnv, esm_IO_BINARY);
  // The 28 bytes are seven int32 values standing right before the equaliser's binary form.
  std::string tail = binary.substr(binary.size() - formOf(cnv.histEqualizationE, esm_IO_BINARY).size() - 28, 28);
  // The explicit length is needed because the literal contains zero bytes. It starts with 0xc8,
  // the version 200, low byte first.
  EXPECT_EQ(tail, std::string("\xc8\0\0\0\x01\0\0\0\x05\0\0\0\x01\xb0\0\0\x03\xb0\0\0\x01\xb2\0\0\x03\xb0\0\0", 28));

  epi_HstEquCnv back;
  epi_test::readFrom(back, text);
  EXPECT_EQ(back.actionTypeE, epi_WAIVE);
  EXPECT_EQ(back.imageSectionTypeE, epi_BOUNDING_POLYGON);
  EXPECT_EQ(back.outImageIdE, epi_TEMP_IMAGE);
  // Comparing the binary forms also covers the fields not checked one by one, such as the module
  // id and the equaliser.
  EXPECT_EQ(formOf(back, esm_IO_BINARY), binary);
  // Keeps the module section intact and raises only the class version, from 2.00 to 2.01.
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, text.substr(0, body) + "epi_HstEquCnv version = 2.01\n"); })
                .find("newer"),
            std::string::npos);

  epi_HstEquCnv copied(cnv);
  EXPECT_EQ(copied.moduleIdE, 5);
  EXPECT_EQ(copied.actionTypeE, epi_WAIVE);
  EXPECT_EQ(formOf(copied), text);
  // A boxed integer is no module, so the ebs_Object overload refuses it.
  EXPECT_EQ(errorOf([&] { copied = ebs_IntObj(1); }),
            err("ebs_Object& epi_HstEquCnv::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_HstEquCnv&'"));
}

}  // namespace
