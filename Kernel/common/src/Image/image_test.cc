// The image base class: its class check, equality through isSameType, the
// refusals that name the image's own class, the paint forwarders and its
// stream part (the class tag alone).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using fa_test::errorOf;

// The refusals never touch the drawing surface or the bitmap: any storage
// stands in for them.
alignas(16) char g_standIn[256];
// The reference is only bound and handed on, never read through, so the storage need not hold a
// real object.
const egr_Graphics& anyGraphics() { return *reinterpret_cast<const egr_Graphics*>(g_standIn); }
egr_Bitmap& anyBitmap() { return *reinterpret_cast<egr_Bitmap*>(g_standIn); }

// The smallest image: a class entry and a type, nothing overridden beyond
// what the base leaves pure. It records the four-number paint it is asked for.
class BareImage : public eim_Image {
 public:
  // The class entry and the type are set independently, so a test can let two images differ in
  // just one of them.
  BareImage(uint32 classIdA, eim_ImageType typeA) : classIdE(classIdA), typeE(typeA) {}
  using eim_Image::operator=;
  // Reports whichever entry the test chose, which lets this one C++ class pose as a byte image, an
  // int image or even a class that is no image.
  const ebs_ClassId& classId() const override { return eim_classIdOf(classIdE); }
  // The object holds no buffers, so there is nothing to release.
  void free() override {}
  int32 width() const override { return 0; }
  int32 height() const override { return 0; }
  bool ownData() const override { return false; }
  bool fitMemory() const override { return false; }
  int32 allocatedSize() const override { return 0; }
  int32 size() const override { return 0; }
  eim_ImageType imageType() const override { return typeE; }
  void size(int32, int32) override {}
  void fitMemory(bool) override {}

  uint32 classIdE;
  eim_ImageType typeE;
};

// Overrides only the two-number paint and leaves the four-number one to the base, so one object
// shows both a forward that arrives and one that is refused. The using declaration is needed
// because the override would otherwise hide the point and rectangle forms.
class PaintRecorder : public BareImage {
 public:
  PaintRecorder() : BareImage(eim_CID_ByteImage, eim_BYTE_IMAGE) {}
  using eim_Image::paint;
  // Appends instead of overwriting, so a second or unexpected call would show up in the string.
  void paint(const egr_Graphics&, int32 xA, int32 yA) override { calls += "at " + std::to_string(xA) + "," + std::to_string(yA) + ";"; }
  std::string calls;
};

class ImageBaseTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite, ahead of any look-up of a class entry.
  static void SetUpTestSuite() { eim_init(); }
};

TEST_F(ImageBaseTest, AssignmentAcceptsImagesOnly) {
  BareImage image(eim_CID_IntImage, eim_INT_IMAGE);
  BareImage other(eim_CID_ByteImage, eim_BYTE_IMAGE);
  // Both sides are cast to ebs_Object so that the general assignment with its class check is the
  // one chosen. Comparing addresses shows that it returns the target itself.
  EXPECT_EQ(&static_cast<ebs_Object&>(image).operator=(static_cast<const ebs_Object&>(other)), &image);
  // An object that is not an image: the base's own name in second place.
  BareImage notAnImage(eim_CID_ImageInfo, eim_INT_IMAGE);
  // In C++ terms the source is an eim_Image, yet it is refused: the check goes by the class entry
  // that classId() reports, not by the C++ type.
  EXPECT_EQ(errorOf([&] { static_cast<ebs_Object&>(image) = static_cast<const ebs_Object&>(notAnImage); }),
            "ert_Error ebs_Object& eim_Image::operator=( const ebs_Object& objectA ): cannot convert class "
            "'eim_ImageInfo&' into 'eim_Image&'");
}

TEST_F(ImageBaseTest, EqualityNeedsTheSameClassThenTheSameType) {
  BareImage byteImage(eim_CID_ByteImage, eim_BYTE_IMAGE);
  // Carries the byte type on purpose, so that only the class entry sets it apart from byteImage.
  BareImage intImage(eim_CID_IntImage, eim_BYTE_IMAGE);
  BareImage otherByte(eim_CID_ByteImage, eim_BYTE_IMAGE);
  BareImage byteOfOtherType(eim_CID_ByteImage, eim_FLOAT_IMAGE);
  // Settled by the object part, since the types are equal and isSameType alone would have said
  // true.
  EXPECT_FALSE(byteImage == intImage);
  EXPECT_TRUE(byteImage == otherByte);
  // The classes agree here, so the result comes from isSameType comparing the two image types.
  EXPECT_FALSE(byteImage == byteOfOtherType);
  // The base's default, which BareImage leaves as it is.
  EXPECT_EQ(byteImage.containerType(), 0);
}

TEST_F(ImageBaseTest, RefusalsNameTheImagesOwnClass) {
  BareImage image(eim_CID_IntImage, eim_INT_IMAGE);
  const egr_Graphics& g = anyGraphics();
  ets_IntRect rect(1, 2, 5, 7);
  ets_Int2DVec pos(3, 4);
  ets_Float2DAlt alt;
  struct Row {
    std::function<void()> call;
    const char* message;
  };
  // Each row pairs one call with the full text it must raise. The rows for pos and rect expect the
  // messages of the two-number and four-number paint, because those forms forward before anything
  // is refused.
  const Row rows[] = {
      {[&] { image += image; }, "operator+=( const eim_Image& ) not implemented for 'eim_IntImage'"},
      {[&] { image -= image; }, "operator-=( const eim_Image& ) not implemented for 'eim_IntImage'"},
      {[&] { image *= image; }, "operator*=( const eim_Image& ) not implemented for 'eim_IntImage'"},
      {[&] { image.paint(g, 1, 2); },
       "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32 ) not implemented for 'eim_IntImage'"},
      {[&] { image.paint(g, pos); },
       "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32 ) not implemented for 'eim_IntImage'"},
      {[&] { image.paint(g, rect); },
       "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32,int32, int32 ) not implemented for "
       "'eim_IntImage'"},
      {[&] { image.convertTo(anyBitmap()); },
       "egr_Bitmap& eim_Image::convertTo( egr_Bitmap& bitmapA ) const: not implemented for 'eim_IntImage'"},
      {[&] { image.rescale(image, 1, 1); }, "rescale( const eim_Image&, int32, int32 ) not implementd for 'eim_IntImage'"},
      {[&] { image.rescale(image, rect, 1, 1); },
       "rescale( const eim_Image&, const ets_IntRect&, int32, int32 ) not implementd for 'eim_IntImage'"},
      {[&] { image.copy(image, rect); }, "copy( const eim_Image&, const ets_IntRect& ) not implemented for 'eim_IntImage'"},
      {[&] { image.copy(1, 2, image); }, "copy( int32, int32, const eim_Image& ) not implemented for 'eim_IntImage'"},
      {[&] { image.copy(pos, image); }, "copy( const ets_Int2DVec&, const eim_Image& ) not implemented for 'eim_IntImage'"},
      {[&] { image.copy(1, 2, image, rect); },
       "copy( int32, int32, const eim_Image&, const ets_IntRect& ) not implemented for 'eim_IntImage'"},
      {[&] { image.copy(pos, image, rect); },
       "copy( const ets_Int2DVec&, const eim_Image&, const ets_IntRect& ) not implemented for 'eim_IntImage'"},
      {[&] { image.rotate(image, 1.0f, 1, 2); },
       "rotate( const eim_Image&, float, int32, int32 ) not implemented for 'eim_IntImage'"},
      {[&] { image.rotate(image, 1.0f, pos); },
       "rotate( const eim_Image&, float, const ets_Int2DVec& ) not implemented for 'eim_IntImage'"},
      {[&] { image.warp(image, alt, 1, 1); },
       "eim_Image::warp( const eim_Image&, const ets_Float2Alt&, int32, int32 ) not implemented for eim_IntImage"},
      {[&] { image.mirrorX(); }, "mirrorX() not implemented for 'eim_IntImage'"},
      {[&] { image.mirrorY(); }, "mirrorY() not implemented for 'eim_IntImage'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    // The expected text starts with the exception's type name, so another exception with the same
    // message would fail the row.
    EXPECT_EQ(errorOf(row.call), std::string("ert_NotImplementedError ") + row.message);
  }
}

TEST_F(ImageBaseTest, PaintFormsForwardThroughTheVirtualOperation) {
  PaintRecorder image;
  const egr_Graphics& g = anyGraphics();
  // The point form is inherited from the base, and its inner call reaches the override here by
  // virtual dispatch, with x and y in order and the sign kept.
  image.paint(g, ets_Int2DVec(-3, 9));
  EXPECT_EQ(image.calls, "at -3,9;");
  // The rectangle form goes to the four-number paint, which this class lacks.
  EXPECT_EQ(errorOf([&] { image.paint(g, ets_IntRect(0, 0, 2, 2)); }),
            "ert_NotImplementedError eim_Image::paint( const egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
            "implemented for 'eim_ByteImage'");
  // Corners further apart than an int32 holds overflowed the size handed on;
  // in a child, as an overflow stops the sanitized build.
  struct Row {
    ets_IntRect rect;
    const char* size;
  };
  // In each row one side is too large and the other is 1, so the width and the height test are
  // each exercised alone. The first width is 2147483647 + 2147483648 = 4294967295; the second
  // height is -2 - 2147483647 = -2147483649, one below the smallest int32.
  const Row rows[] = {
      {ets_IntRect(INT32_MIN, 0, INT32_MAX, 1), "4294967295 x 1"},
      {ets_IntRect(0, INT32_MAX, 1, -2), "1 x -2147483649"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    // The child exits with 0 only if the error text begins with the expected words; find must
    // return 0, not just any position, and the rest of the message is left open. The empty pattern
    // accepts whatever the child prints.
    EXPECT_EXIT(exit(errorOf([&] { image.paint(g, row.rect); })
                             .find(std::string("ert_RangeError void eim_Image::paint( const egr_Graphics& graphicsA, "
                                               "const ets_IntRect& rectA ): a rectangle of ") +
                                   row.size) == 0
                         ? 0
                         : 1),
                ::testing::ExitedWithCode(0), "");
  }
  // Still the single entry from the point form: the refused rectangle never reached the two-number
  // paint. Calls made in the child processes could not show here, as they work on their own copy
  // of image.
  EXPECT_EQ(image.calls, "at -3,9;");
}

// Neither BareImage nor eim_Image declares a write, so this pins down what the inherited one puts
// out for an image without data of its own.
TEST_F(ImageBaseTest, TheImagePartStreamsItsClassTagOnly) {
  BareImage image(eim_CID_IntImage, eim_INT_IMAGE);
  esm_OutMemStream text(esm_IO_ASCII);
  image.write(text);
  // The tag is followed by one blank, and no size or type comes after it.
  EXPECT_EQ(fa_test::bytesOf(text), "eim_IntImage ");
  esm_OutMemStream binary(esm_IO_BINARY);
  image.write(binary);
  // The length 6 is given explicitly because the bytes include zeros; built from the literal
  // alone, the string would end at the first one and be empty.
  EXPECT_EQ(fa_test::bytesOf(binary), std::string("\0\0\x10\x40\0\0", 6));
}

}  // namespace
