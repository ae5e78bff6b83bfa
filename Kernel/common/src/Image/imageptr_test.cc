// Image pointers: creation by class id and by image type with their
// refusals, class-checked assignment from the general pointers, stream
// loading, and the file-reference pointer's name handling.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageptr.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

using eim_test::errorOf;

class ImagePtrTest : public eim_test::ImageTest {};

TEST_F(ImagePtrTest, CreatesByClassIdAndByType) {
  eim_ImagePtr ptr;
  ptr.create(eim_classIdOf(eim_CID_ShortImage));
  EXPECT_EQ(ptr->imageType(), eim_SHORT_IMAGE);
  // One reference only: create adopts the fresh object instead of adding a share.
  EXPECT_EQ(ptr->refCount, 1);
  ptr.create(eim_ABS_PHASE_IMAGE);
  EXPECT_EQ(ptr->imageType(), eim_ABS_PHASE_IMAGE);
  ptr.create(eim_INT_IMAGE);
  EXPECT_EQ(ptr->imageType(), eim_INT_IMAGE);
  // Taken after the last successful create; the failing calls below must leave exactly this object
  // in place.
  eim_Image* held = ptr.get();

  struct Row {
    std::function<void()> call;
    const char* message;
  };
  // The rows fail at four different steps: a class that is no image, eim_Image itself (passes the
  // class check, fails in creation), a type with a name but no class, and the number 12, which
  // fails while its name is looked up for the message.
  const Row rows[] = {
      {[&] { ptr.create(eim_classIdOf(eim_CID_Camera)); },
       "ert_Error eim_ImagePtr::create( const ebs_ClassId& classIdA ): request to create a class 'eim_Camera' that is "
       "not derived from eim_Image"},
      {[&] { ptr.create(eim_classIdOf(eim_CID_Image)); },
       "ert_Error ebs_Object* eim_create( uint32 classIdA ): creation of class 'eim_Image' is disabled or not "
       "implemented"},
      {[&] { ptr.create(eim_UV_BYTE_IMAGE); },
       "ert_Error eim_ImagePtr& eim_ImagePtr::create( eim_ImageType typeA ): unhandled type 'UVByteImage'"},
      {[&] { ptr.create(static_cast<eim_ImageType>(12)); },
       "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA ): undefined image type"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(errorOf(row.call), row.message);
    EXPECT_EQ(ptr.get(), held);
  }
}

TEST_F(ImagePtrTest, TakesImagesFromGeneralPointersOnly) {
  ebs_ObjectPtr general;
  general.adopt(new eim_ByteImage(2, 2));
  eim_ImagePtr ptr;
  ptr = general;
  // One reference belongs to general, the other to ptr.
  EXPECT_EQ(ptr->refCount, 2);
  ptr = general;
  // Assigning the same object again must not count it twice: 2, not 3.
  EXPECT_EQ(ptr->refCount, 2);
  ebs_ObjectPtr rect;
  rect.adopt(new ets_FloatRect());
  EXPECT_EQ(errorOf([&] { ptr = rect; }),
            "ert_Error eim_ImagePtr& eim_ImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): pointer references "
            "wrong object 'ets_FloatRect'");
  // The refused rectangle must not have displaced the image.
  EXPECT_EQ(ptr.get(), general.get());
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());

  eim_ImageFRPtr named;
  // The pointer with a file name has its own check and its own message, so it is tried separately.
  EXPECT_EQ(errorOf([&] { named = rect; }),
            "ert_Error eim_ImageFRPtr& eim_ImageFRPtr::operator=( const ebs_ObjectPtr& objectPtrA ): pointer references "
            "wrong object 'ets_FloatRect'");
}

TEST_F(ImagePtrTest, LoadsImagesFromStreams) {
  eim_ByteImage image(3, 1);
  image.fill(9);
  esm_OutMemStream out(esm_IO_BINARY);
  image.write(out);
  std::string bytes = fa_test::bytesOf(out);
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
  eim_ImagePtr ptr;
  ptr.load(in);
  // Compares content; the loaded image is a different object from the one written.
  EXPECT_TRUE(*ptr == image);

  ets_FloatRect rect;
  esm_OutMemStream rectOut(esm_IO_ASCII);
  rect.write(rectOut);
  std::string text = fa_test::bytesOf(rectOut);
  esm_InMemStream rectIn(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  EXPECT_EQ(errorOf([&] { ptr.load(rectIn); }),
            "ert_Error esm_InStream& eim_ImagePtr::load( esm_InStream& inA ): unsupported file format");
  // The class was only peeked at, so the refused stream is still at its start.
  EXPECT_EQ(rectIn.tell(), 0);
}

TEST_F(ImagePtrTest, FileReferencesKeepTheirNameOnly) {
  eim_ImageFRPtr ptr;
  EXPECT_EQ(errorOf([&] { ptr.load("dir\\sub\\face.bmp"); }),
            "ert_NotImplementedError void eim_ImageFRPtr::load() const: not implemented");
  // The name is stored before the load fails, with backslashes turned into slashes.
  EXPECT_STREQ(ptr.fileName().cStr(), "dir/sub/face.bmp");
  // Named another file, a pointer holding an image kept it under the new
  // name; the failed load now drops it.
  eim_ImageFRPtr renamed(new eim_ByteImage(1, 1), "a.img");
  // A new object starts with a count of 1 and the pointer adds another. Dropping the first by hand
  // leaves the pointer as sole owner, so the image is freed when the pointer lets go.
  renamed.get()->refCount--;
  // Any error will do here; its exact text is checked above.
  EXPECT_NE(errorOf([&] { renamed.load("b.img"); }), "(no error)");
  EXPECT_STREQ(renamed.fileName().cStr(), "b.img");
  EXPECT_EQ(renamed.get(), nullptr);

  eim_ImageFRPtr held(new eim_ByteImage(1, 1), "a\\b.img");
  held.get()->refCount--;
  esm_OutMemStream out(esm_IO_ASCII);
  held.write(out);
  std::string text = fa_test::bytesOf(out);
  // Only the name and a line end are written, nothing of the image.
  EXPECT_EQ(text, "a/b.img\n");
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  held.read(in);
  EXPECT_STREQ(held.fileName().cStr(), "a/b.img");
  // Reading back brings the name alone, and the image held before is gone.
  EXPECT_EQ(held.get(), nullptr);
}

}  // namespace
