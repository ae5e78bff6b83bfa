// The stereo image: construction by stereo or component type (also through
// the image-pointer factory), components created on demand and the refusal
// of the bare stereo type, assignment that converts each view, the refused
// comparisons, arithmetic view by view or with one operand, painting side by
// side, the component type switch, and the stream form with its checks.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/pyramidalimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/stereoimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

using eim_test::errorOf;
using eim_test::filled;
using eim_test::pixelsOf;

class StereoImageTest : public eim_test::ImageTest {};

typedef std::vector<uint8> Bytes;

eim_ByteImage& view(eim_ImagePtr& ptrA) { return static_cast<eim_ByteImage&>(*ptrA); }

// A stereo image of byte views of widthA x 1 holding the given values.
eim_StereoImage byteStereo(const Bytes& leftA, const Bytes& rightA) {
  eim_StereoImage stereo;
  stereo.size(static_cast<int32>(leftA.size()), 1);
  std::copy(leftA.begin(), leftA.end(), view(stereo.left()).data);
  std::copy(rightA.begin(), rightA.end(), view(stereo.right()).data);
  return stereo;
}

eim_StereoImage readStereo(const std::string& bytesA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), esm_IO_DETECT);
  eim_StereoImage stereo;
  stereo.read(in);
  return stereo;
}

TEST_F(StereoImageTest, TakesStereoOrComponentTypes) {
  struct Case {
    int32 type;
    int32 component;
    int32 imageType;
  } cases[] = {
      {0x208, 8, 0x208}, {8, 8, 0x208},       {0x3ff, 0x1ff, 0x3ff}, {0x400, 0x400, 0x200},
      {0x200, 0x200, 0x200}, {0x201, 1, 0x201}, {0x301, 0x101, 0x301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    eim_StereoImage stereo(static_cast<eim_ImageType>(c.type));
    EXPECT_EQ(stereo.componentType(), c.component);
    EXPECT_EQ(stereo.imageType(), c.imageType);
    EXPECT_EQ(stereo.containerType(), 0x200);
  }
  EXPECT_EQ(eim_StereoImage().imageType(), eim_STEREO_BYTE_IMAGE);

  for (eim_ImageType type : {eim_STEREO_IMAGE, eim_STEREO_BYTE_IMAGE, eim_STEREO_RGB_BYTE_IMAGE,
                             eim_STEREO_UV_BYTE_IMAGE, eim_STEREO_SEGM_LC_BYTE_IMAGE,
                             eim_STEREO_PYRAMIDAL_BYTE_IMAGE}) {
    SCOPED_TRACE(type);
    eim_ImagePtr ptr;
    ptr.create(type);
    EXPECT_EQ(ptr->classId().number, static_cast<uint32>(eim_CID_StereoImage));
    EXPECT_EQ(ptr->imageType(), type);
    EXPECT_EQ(ptr->refCount, 1);
  }
  ebs_ObjectPtr byId;
  byId.create(eim_classIdOf(eim_CID_StereoImage));
  EXPECT_EQ(static_cast<eim_StereoImage&>(*byId).componentType(), eim_BYTE_IMAGE);
}

TEST_F(StereoImageTest, CreatesComponentsOnDemand) {
  eim_StereoImage stereo;
  EXPECT_EQ(stereo.width(), 0);
  EXPECT_EQ(stereo.left()->imageType(), eim_BYTE_IMAGE);
  EXPECT_EQ(&stereo.image(eim_LEFT_IMAGE), &stereo.left());
  EXPECT_EQ(&stereo.image(static_cast<eim_StereoComponent>(7)), &stereo.right());

  stereo.size(3, 2);
  stereo.fitMemory(true);
  EXPECT_EQ(stereo.size(), 6);
  EXPECT_EQ(stereo.right()->width(), 3);
  EXPECT_TRUE(stereo.right()->fitMemory());
  eim_Image* leftView = stereo.left().get();
  stereo.componentType(eim_BYTE_IMAGE);
  EXPECT_EQ(stereo.left().get(), leftView);
  stereo.componentType(eim_FLOAT_IMAGE);
  EXPECT_EQ(stereo.width(), 0);
  EXPECT_EQ(stereo.left()->imageType(), eim_FLOAT_IMAGE);
  EXPECT_EQ(stereo.imageType(), 0x202);
  stereo.size(1, 1);
  stereo.free();
  EXPECT_EQ(stereo.componentType(), eim_FLOAT_IMAGE);
  EXPECT_EQ(stereo.size(), 0);

  // Types the factory does not make are refused when a view is needed; the
  // bare stereo type would nest without end and is refused as well.
  eim_StereoImage uv(eim_STEREO_UV_BYTE_IMAGE);
  EXPECT_EQ(errorOf([&] { (void)uv.width(); }),
            "ert_Error eim_ImagePtr& eim_ImagePtr::create( eim_ImageType typeA ): unhandled type 'UVByteImage'");
  eim_StereoImage bare(eim_STEREO_IMAGE);
  EXPECT_EQ(errorOf([&] { bare.size(2, 2); }),
            "ert_Error eim_Image& eim_StereoImage::component(): a stereo image of type 'StereoImage' has no "
            "component type to create");
  EXPECT_EQ(errorOf([&] { fa_test::formOf(bare); }).rfind("ert_Error", 0), 0u);
  eim_StereoImage pyramids(eim_STEREO_PYRAMIDAL_BYTE_IMAGE);
  EXPECT_EQ(pyramids.left()->classId().number, static_cast<uint32>(eim_CID_PyramidalImage));
  eim_StereoImage nested(static_cast<eim_ImageType>(0x201));
  nested.componentType(eim_STEREO_BYTE_IMAGE);
  nested.size(2, 1);
  EXPECT_EQ(static_cast<eim_StereoImage&>(*nested.right()).right()->size(), 2);
}

TEST_F(StereoImageTest, AssignmentConvertsEachView) {
  eim_StereoImage floats(eim_FLOAT_IMAGE);
  floats.size(2, 1);
  static_cast<eim_FloatImage&>(*floats.left()).data[0] = 300.7f;
  static_cast<eim_FloatImage&>(*floats.left()).data[1] = 2.5f;
  static_cast<eim_FloatImage&>(*floats.right()).fill(-1);
  eim_StereoImage bytes;
  bytes = floats;
  EXPECT_EQ(bytes.componentType(), eim_BYTE_IMAGE);
  EXPECT_EQ(pixelsOf(view(bytes.left())), (Bytes{44, 2}));
  EXPECT_EQ(pixelsOf(view(bytes.right())), (Bytes{255, 255}));
  // The copy starts from the default state: the component type is not copied.
  eim_StereoImage copy(floats);
  EXPECT_EQ(copy.imageType(), eim_STEREO_BYTE_IMAGE);
  EXPECT_EQ(pixelsOf(view(copy.left())), (Bytes{44, 2}));
  // Colour views become gray by the byte image's own conversion.
  eim_StereoImage colour(eim_STEREO_RGB_BYTE_IMAGE);
  colour.size(1, 1);
  static_cast<eim_RGBByteImage&>(*colour.left()).data[0] = ebs_RGB(255, 0, 0);
  static_cast<eim_RGBByteImage&>(*colour.right()).data[0] = ebs_RGB(0, 0, 255);
  bytes = colour;
  EXPECT_EQ(bytes.imageType(), eim_STEREO_BYTE_IMAGE);
  EXPECT_EQ(pixelsOf(view(bytes.left())), (Bytes{76}));
  EXPECT_EQ(pixelsOf(view(bytes.right())), (Bytes{29}));
  // Views are copied, never shared; a source without views gets empty ones.
  eim_StereoImage fresh;
  bytes = fresh;
  EXPECT_EQ(bytes.width(), 0);
  EXPECT_EQ(floats.width(), 2);

  eim_StereoImage kept = byteStereo({1, 2}, {3, 4});
  EXPECT_EQ(errorOf([&] { kept = filled<eim_ByteImage>(1, 1, {1}); }),
            "ert_Error operator=( const eim_Image& ) cannot copy image of type 'ByteImage'into StereoImage");
  ets_IntRect rect(0, 0, 1, 1);
  EXPECT_EQ(errorOf([&] { eim_StereoImage fromRect(static_cast<const ebs_Object&>(rect)); }),
            "ert_Error ebs_Object& eim_Image::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_IntRect&' into 'eim_Image&'");
  eim_StereoImage fromObject(static_cast<const ebs_Object&>(kept));
  EXPECT_EQ(pixelsOf(view(fromObject.right())), (Bytes{3, 4}));
  EXPECT_EQ(pixelsOf(view(kept.left())), (Bytes{1, 2}));

  // A view the component class cannot convert into fails the assignment.
  eim_StereoImage complex(eim_COMPLEX_IMAGE);
  complex.size(1, 1);
  eim_StereoImage uv(eim_UV_BYTE_IMAGE);
  EXPECT_EQ(errorOf([&] { uv = complex; }).rfind("ert_Error eim_ImagePtr& eim_ImagePtr::create", 0), 0u);
}

TEST_F(StereoImageTest, StereoImagesCannotBeCompared) {
  const char* refusal =
      "ert_NotImplementedError bool eim_StereoImage::operator==( const eim_StereoImage& /* stereoImageA */ ) const: "
      "not impleneted";
  eim_StereoImage a = byteStereo({1}, {2});
  eim_StereoImage b = byteStereo({1}, {2});
  EXPECT_EQ(errorOf([&] { (void)(a == b); }), refusal);
  EXPECT_EQ(errorOf([&] { (void)(static_cast<const ebs_Object&>(a) == b); }), refusal);
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == eim_StereoImage(eim_FLOAT_IMAGE));
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == filled<eim_ByteImage>(1, 1, {1}));
}

TEST_F(StereoImageTest, ArithmeticViewByViewOrWithOneOperand) {
  eim_StereoImage stereo = byteStereo({10, 20}, {30, 40});
  stereo += byteStereo({1, 2}, {3, 4});
  EXPECT_EQ(pixelsOf(view(stereo.left())), (Bytes{11, 22}));
  EXPECT_EQ(pixelsOf(view(stereo.right())), (Bytes{33, 44}));
  stereo -= filled<eim_ByteImage>(2, 1, {1, 2});
  EXPECT_EQ(pixelsOf(view(stereo.left())), (Bytes{10, 20}));
  EXPECT_EQ(pixelsOf(view(stereo.right())), (Bytes{32, 42}));
  stereo *= filled<eim_FloatImage>(2, 1, {2, 0.5f});
  EXPECT_EQ(pixelsOf(view(stereo.left())), (Bytes{20, 10}));
  EXPECT_EQ(pixelsOf(view(stereo.right())), (Bytes{64, 21}));

  // The view's own refusal; an operand without views gets empty ones.
  EXPECT_EQ(errorOf([&] { stereo += eim_ComplexImage(2, 1); }),
            "ert_Error eim_Image& eim_ByteImage::operator+=( const eim_Image& imageA ): attempt to add an unknown type");
  eim_StereoImage fresh;
  EXPECT_EQ(errorOf([&] { stereo += fresh; }).rfind("ert_RangeError", 0), 0u);
  EXPECT_EQ(fresh.width(), 0);
}

// left() hands out the component pointer: a stereo image made a component
// of itself, directly or through a second stereo image, reached itself
// again without end until the stack was gone. In a child, as unmended.
TEST_F(StereoImageTest, AStereoImageInsideItselfIsRefused) {
  struct Row {
    const char* name;
    void (*use)(eim_StereoImage& stereoA);
  } rows[] = {
      {"width", [](eim_StereoImage& sA) { sA.width(); }},
      {"size", [](eim_StereoImage& sA) { sA.size(2, 2); }},
      {"fitMemory", [](eim_StereoImage& sA) { sA.fitMemory(true); }},
      {"add", [](eim_StereoImage& sA) { sA += filled<eim_ByteImage>(1, 1, {1}); }},
  };
  for (bool direct : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (direct ? " direct" : " through another"));
      auto refused = [&]() {
        eim_ImagePtr outer;
        eim_ImagePtr inner;
        outer.adopt(new eim_StereoImage());
        inner.adopt(new eim_StereoImage());
        eim_StereoImage& s = static_cast<eim_StereoImage&>(*outer);
        eim_StereoImage& t = static_cast<eim_StereoImage&>(*inner);
        if (direct) {
          s.left() = outer;
        } else {
          s.left() = inner;
          t.left() = outer;
        }
        std::string error = errorOf([&] { row.use(s); });
        s.free();  // the cycle's references, released before exit
        t.free();
        return error == "ert_Error eim_Image& eim_StereoImage::component(): the stereo image is a component of itself";
      };
      EXPECT_EXIT(exit(refused() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
  }
}

TEST_F(StereoImageTest, PaintsTheViewsSideBySide) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  eim_StereoImage stereo;
  stereo.size(4, 2);
  view(stereo.left()).fill(10);
  view(stereo.right()).fill(20);
  stereo.paint(graphics, 5, 6);
  stereo.paint(graphics, 1, 2, 10, 2);
  stereo.paint(graphics, ets_IntRect(0, 0, 12, 1));
  ASSERT_EQ(recording.calls.size(), 6u);
  EXPECT_EQ(recording.calls[0], "drawBitmap 5 6 4 2 4x2 0 0 4 2");
  EXPECT_EQ(recording.calls[1], "drawBitmap 13 6 4 2 4x2 0 0 4 2");
  EXPECT_EQ(recording.calls[2], "drawBitmap 1 2 3 2 3x2 0 0 3 2");
  EXPECT_EQ(recording.calls[3], "drawBitmap 8 2 3 2 3x2 0 0 3 2");
  EXPECT_EQ(recording.calls[4], "drawBitmap 0 0 4 1 4x1 0 0 4 1");
  EXPECT_EQ(recording.calls[5], "drawBitmap 8 0 4 1 4x1 0 0 4 1");
  // Views are created for painting: empty ones draw nothing.
  eim_StereoImage fresh;
  fresh.paint(graphics, 0, 0);
  EXPECT_EQ(recording.calls.size(), 6u);
}

TEST_F(StereoImageTest, StreamFormHoldsBothViews) {
  eim_StereoImage stereo = byteStereo({1, 2, 3}, {4, 5, 6});
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    // Each view carries its own complete class tag.
    std::string version = type == esm_IO_ASCII ? "eim_StereoImage 1.00 " : std::string("\0\0\x17\x40\0\0\x64\0\0\0", 10);
    EXPECT_EQ(fa_test::formOf(stereo, type),
              version + fa_test::formOf(view(stereo.left()), type) + fa_test::formOf(view(stereo.right()), type));
    eim_StereoImage back = readStereo(fa_test::formOf(stereo, type));
    EXPECT_EQ(back.componentType(), eim_BYTE_IMAGE);
    EXPECT_EQ(pixelsOf(view(back.left())), (Bytes{1, 2, 3}));
    EXPECT_EQ(pixelsOf(view(back.right())), (Bytes{4, 5, 6}));
  }

  // A stereo image of a type the factory does not make works once read.
  std::string uvText = fa_test::formOf(filled<eim_UVByteImage>(1, 1, {ebs_UV(7, 8)}));
  eim_StereoImage uv = readStereo("eim_StereoImage 1.00 " + uvText + uvText);
  EXPECT_EQ(uv.imageType(), eim_STEREO_UV_BYTE_IMAGE);
  EXPECT_EQ(uv.width(), 1);
  // An empty stereo image writes two empty byte views, which read back as
  // a stereo byte image whatever the reader's type was.
  std::string empty = fa_test::formOf(eim_StereoImage());
  EXPECT_EQ(empty, "eim_StereoImage 1.00 " + fa_test::formOf(eim_ByteImage()) + fa_test::formOf(eim_ByteImage()));
  esm_InMemStream in(empty.data(), static_cast<int64>(empty.size()), esm_IO_ASCII);
  eim_StereoImage back(eim_FLOAT_IMAGE);
  back.read(in);
  EXPECT_EQ(back.componentType(), eim_BYTE_IMAGE);
  EXPECT_EQ(back.width(), 0);
}

TEST_F(StereoImageTest, ReaderRefusesMismatchedViewsAndBadStreams) {
  // Filled views: the texts of unset pixels would depend on what new
  // memory holds (a float view could even write "nan", which no reader
  // takes).
  auto form = [](auto imageA, auto valueA) {
    imageA.fill(valueA);
    return fa_test::formOf(imageA);
  };
  std::string gray43 = form(eim_ByteImage(4, 3), uint8(3));
  std::string gray42 = form(eim_ByteImage(4, 2), uint8(4));
  std::string float43 = form(eim_FloatImage(4, 3), 0.5f);
  std::string colour43 = form(eim_RGBByteImage(4, 3), ebs_RGB(1, 2, 3));
  const char* settings =
      "ert_Error esm_InStream& eim_StereoImage::read( esm_InStream& inA ): left and right image have different "
      "settings ";
  for (const std::string& right : {colour43, float43, gray42}) {
    std::string text = "eim_StereoImage 1.00 " + gray43 + right;
    esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
    // The refused pair leaves the stereo image as it was: it kept both new
    // views beside its old component type.
    eim_StereoImage stereo = readStereo("eim_StereoImage 1.00 " + float43 + float43);
    const std::string before = fa_test::formOf(stereo);
    EXPECT_EQ(errorOf([&] { stereo.read(in); }), settings);
    EXPECT_EQ(stereo.componentType(), eim_FLOAT_IMAGE);
    EXPECT_EQ(before, fa_test::formOf(stereo));
  }

  struct Case {
    const char* name;
    std::string text;
    const char* start;
  } cases[] = {
      {"newer version", "eim_StereoImage 1.01 " + gray43 + gray43, "ert_"},
      {"view that is no image", "eim_StereoImage 1.00 " + fa_test::formOf(ets_IntRect(0, 0, 1, 1)) + gray43,
       "ert_Error esm_InStream& eim_ImagePtr::load( esm_InStream& inA ): unsupported file format"},
      {"one view", "eim_StereoImage 1.00 " + gray43, "ert_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { readStereo(c.text); }).rfind(c.start, 0), 0u);
    // Into a stereo image in use: as it was (a cut form kept the new left
    // view beside the old right one).
    eim_StereoImage inUse = readStereo("eim_StereoImage 1.00 " + float43 + float43);
    const std::string before = fa_test::formOf(inUse);
    esm_InMemStream in(c.text.data(), static_cast<int64>(c.text.size()), esm_IO_ASCII);
    EXPECT_EQ(errorOf([&] { inUse.read(in); }).rfind(c.start, 0), 0u);
    EXPECT_EQ(before, fa_test::formOf(inUse));
  }

  // Stereo views of stereo views: the stream's depth bound ends a hostile
  // chain with an error, not a stack overflow.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "eim_StereoImage 1.00 ";
  EXPECT_EQ(errorOf([&] { readStereo(deep); }).rfind("ert_", 0), 0u);
  std::string nested = "eim_StereoImage 1.00 " + fa_test::formOf(byteStereo({1}, {2}));
  nested += fa_test::formOf(byteStereo({3}, {4}));
  EXPECT_EQ(readStereo("eim_StereoImage 1.00 " + colour43 + colour43).imageType(), eim_STEREO_RGB_BYTE_IMAGE);
  eim_StereoImage twice = readStereo(nested);
  EXPECT_EQ(twice.componentType(), eim_STEREO_BYTE_IMAGE);
  EXPECT_EQ(twice.imageType(), eim_STEREO_IMAGE);
}

}  // namespace
