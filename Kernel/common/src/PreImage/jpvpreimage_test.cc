// The block-coded pre-image record: its binary frame (114 bytes empty, the
// byte sum tested before anything changes), the text form without the
// pre-cue's id, expansion into every image kind and the pre-image contract.
#include "Kernel/common/src/PreImage/jpvpreimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/PreImage/preimagelib.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

// Fills a record the way a creator would: sizes, parameters and coded planes that belong together.
// The parameters are set before coding because the same ones must later decode the data.
void fill(vpi_JpvPreImage& recordA, bool withChromaA) {
  eim_ByteImage gray(30, 18);
  // The ramp peaks at 40 + 29 * 5 + 17 * 2 = 219, so no pixel wraps in its byte.
  for (int32 i = 0; i < 540; ++i) gray.data[i] = static_cast<uint8>(40 + (i % 30) * 5 + (i / 30) * 2);
  recordA.widthE = 30;
  recordA.heightE = 18;
  recordA.yParam.base = 20.0f;
  vpi_Jpv(recordA.yParam).encode(gray, recordA.yData);
  if (withChromaA) {
    // Half of 30 x 18 is 15 x 9, or 135 pixels, which is why the scale stored below is 0.5.
    eim_UVByteImage uv(15, 9);
    for (int32 i = 0; i < 135; ++i) uv.data[i] = ebs_UV(static_cast<uint8>(120 + i % 9), static_cast<uint8>(130));
    recordA.uvScale = 0.5f;
    vpi_Jpv(recordA.uvParam).encode(uv, recordA.uvData);
  }
  recordA.updateBinarySize();
}

void readFrom(const std::string& bytesA, vpi_JpvPreImage& recordA) {
  // The stream detects the form itself, so one helper serves both binary and text input.
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), esm_IO_DETECT);
  recordA.read(in);
}

TEST(JpvPreImage, FormsAndFrame) {
  vpi_init();
  vpi_JpvPreImage empty;
  empty.updateBinarySize();
  EXPECT_EQ(114, empty.binarySize());
  EXPECT_EQ(114u, formOf(empty, esm_IO_BINARY).size());
  EXPECT_TRUE(empty.isCoded());

  vpi_JpvPreImage record;
  fill(record, true);
  // The frame and fixed fields take the 114 bytes of an empty record; the two coded planes add
  // just their own lengths.
  EXPECT_EQ(114 + record.yData.size() + record.uvData.size(), record.binarySize());
  for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
    std::string form = formOf(record, type);
    vpi_JpvPreImage back;
    readFrom(form, back);
    EXPECT_EQ(form, formOf(back, type));
    EXPECT_TRUE(back.yData == record.yData && back.uvData == record.uvData);
  }
  std::string text = formOf(record);
  EXPECT_EQ(0u, text.find("vpi_JpvPreImage 1.00\nwidth =       30\nheight =      18\nbinary size = "));
  vpi_JpvPreImage target;
  std::string asCue = text;
  // The text is a valid record apart from an id line placed before the width, so the extra line
  // alone must cause the refusal.
  asCue.insert(asCue.find("width ="), "id =          0\n");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(asCue, target); }));

  std::string bytes = formOf(record, esm_IO_BINARY);
  // Each pass changes one byte of a fresh copy, from near the start to the last one. Flipping bit
  // 0x40 moves that byte by 64 up or down, so the sum over the bytes cannot stay the same.
  for (size_t i : {size_t{14}, size_t{40}, bytes.size() / 2, bytes.size() - 5, bytes.size() - 1}) {
    std::string changed = bytes;
    changed[i] = static_cast<char>(changed[i] ^ 0x40);
    EXPECT_EQ("ert_Error esm_InStream& vpi_JpvPreImage::read( esm_InStream& inA ):\nchecksum test failed",
              errorOf([&] { readFrom(changed, target); }))
        << i;
  }
  // The same target went through every refused read and still has its initial width, so none of
  // them stored a size.
  EXPECT_EQ(0, target.width());
}

TEST(JpvPreImage, ExpandsIntoEveryImageKind) {
  vpi_init();
  vpi_JpvPreImage record;
  fill(record, true);
  eim_UVByteImage uv;
  // The stored plane is 15 x 9; the request must return it at the luminance size.
  record.getUVByteImage(uv);
  EXPECT_EQ(30, uv.width());
  EXPECT_EQ(18, uv.height());
  eim_ByteImage gray;
  record.getImage(gray);
  EXPECT_EQ(30, gray.width());
  eim_RGBByteImage rgb;
  record.getRGBByteImage(rgb);
  EXPECT_EQ(18, rgb.height());
  eim_FloatImage floats;
  EXPECT_NE(std::string::npos, errorOf([&] { record.getImage(floats); }).find("cannot convert to image"));

  vpi_JpvPreImage grayOnly;
  fill(grayOnly, false);
  EXPECT_FALSE(grayOnly.hasUVByteImage());
  eim_SegmLCByteImage colour;
  grayOnly.getSegmLCByteImage(colour);
  // Both records were filled with the same luminance, so the gray plane expanded from the first
  // one serves as the reference for the one without chrominance.
  EXPECT_EQ(0, memcmp(colour.luminance().data, gray.data, 540));
  // A stored size the luminance data cannot hold is not expanded into.
  vpi_JpvPreImage huge(record);
  // Only the sizes change here; the copied planes still hold the data coded for 30 x 18.
  huge.widthE = 30000;
  huge.heightE = 30000;
  EXPECT_EQ("ert_Error void vpi_CodedPlanes::decodeChroma( eim_UVByteImage& imageA ) const:\ninvalid stream",
            errorOf([&] { huge.getUVByteImage(uv); }));
  // An empty record holds nothing the codec can decode.
  vpi_JpvPreImage empty;
  EXPECT_NE("(no error)", errorOf([&] { empty.getByteImage(gray); }));
}

TEST(JpvPreImage, PreImageContract) {
  vpi_init();
  vpi_JpvPreImage record, other;
  fill(record, true);
  // One record is filled and the other empty, yet they compare equal, since equality looks at the
  // kind of object and not at its contents.
  EXPECT_TRUE(record == static_cast<const ebs_Object&>(other));
  EXPECT_FALSE(record == static_cast<const ebs_Object&>(eim_ByteImage()));
  vpi_Jpv codec;
  EXPECT_EQ("ert_Error ebs_Object& vpi_JpvPreImage::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vpi_Jpv&' into 'vpi_JpvPreImage&'",
            errorOf([&] { other = static_cast<const ebs_Object&>(codec); }));
  // Assigning through the base reference passes the class check and stops at the identity test.
  // The next line takes the same route with a different target and must carry over everything the
  // binary form holds.
  record = static_cast<const eim_PreImage&>(record);
  other = static_cast<const eim_PreImage&>(record);
  EXPECT_EQ(formOf(record, esm_IO_BINARY), formOf(other, esm_IO_BINARY));
}

}  // namespace
