// The Image library's class table and factory: every position's name, base
// and refusal, the exact-id rule, the "not registred" number and the base
// chains the registry resolves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using fa_test::errorOf;

struct Row {
  const char* name;
  const char* base;  // nullptr: no registered base
};

const Row kRows[33] = {
    {"eim_NoClass", nullptr},
    {"eim_AbsPhaseImage", "eim_Image"},
    {"eim_AbsPhsImgArr", "eim_ImgPtrArr"},
    {"eim_BackgrSuppr", "ebs_Object"},
    {"eim_NoClass", nullptr},
    {"eim_ByteImage", "eim_Image"},
    {"eim_Camera", "ebs_Object"},
    {"eim_CmplImgArr", "eim_ImgPtrArr"},
    {"eim_ComplexImage", "eim_Image"},
    {"eim_FloatImage", "eim_Image"},
    {"eim_FltImgArr", "eim_ImgPtrArr"},
    {"eim_HistEqualization", "ebs_Object"},
    {"eim_Image", "ebs_Object"},
    {"eim_ImageInfo", "ebs_Object"},
    {"removed", nullptr},
    {"eim_ImgPtrArr", nullptr},
    {"eim_IntImage", "eim_Image"},
    {"eim_NoClass", nullptr},
    {"eim_PyramidalImage", "eim_Image"},
    {"eim_RGBByteImage", "eim_Image"},
    {"removed", nullptr},
    {"eim_SegmLCByteImage", "eim_Image"},
    {"eim_ShortImage", "eim_Image"},
    {"eim_StereoImage", "eim_Image"},
    {"eim_NoClass", nullptr},
    {"eim_ToneDownBckSpp", "eim_BackgrSuppr"},
    {"eim_UVByteImage", "eim_Image"},
    {"eim_NoClass", nullptr},
    {"eim_BoundaryExtractor", "ebs_Object"},
    {"eim_Sep2DConvolution", "ebs_Object"},
    {"eim_ImageVecMap", "ebs_Object"},
    {"eim_PreImage", "ebs_Object"},
    {"eim_PreImageCreator", "ebs_Object"},
};

// Positions the factory refuses for good, whatever arrives later.
bool refusedForGood(int32 positionA) {
  switch (positionA) {
    case 0: case 2: case 3: case 4: case 7: case 10: case 12: case 14: case 15:
    case 17: case 20: case 24: case 27: case 30: case 31: case 32:
      return true;
    default:
      return false;
  }
}

class ImageLibTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { eim_init(); }
};

TEST_F(ImageLibTest, TableNamesBasesAndRefusals) {
  ASSERT_EQ(eim_classCount(), 33);
  for (int32 i = 0; i < 33; ++i) {
    SCOPED_TRACE(i);
    const ebs_ClassId& entry = ebs_classIdByNumber(0x4000 + i);
    EXPECT_EQ(&entry, &eim_classIdOf(0x4000 + i));
    EXPECT_STREQ(entry.name, kRows[i].name);
    if (kRows[i].base == nullptr) {
      EXPECT_EQ(entry.base, nullptr);
    } else {
      ASSERT_NE(entry.base, nullptr);
      EXPECT_STREQ(entry.base->name, kRows[i].base);
    }
    if (refusedForGood(i)) {
      EXPECT_EQ(errorOf([&] { delete eim_create(0x4000 + i); }),
                std::string("ert_Error ebs_Object* eim_create( uint32 classIdA ): creation of class '") +
                    kRows[i].name + "' is disabled or not implemented");
    }
  }
  // Numbers past the table read beside it (ASan): each in a child.
  for (uint32 outside : {0x4021u, 0x40FFu, 0x4FFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(outside);
    EXPECT_EXIT(exit(strcmp(eim_classIdOf(outside).name, "eim_NoClass") == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST_F(ImageLibTest, PixelImagesAreCreatedEmptyWithOneReference) {
  for (uint32 id : {eim_CID_ByteImage, eim_CID_FloatImage, eim_CID_IntImage, eim_CID_ShortImage}) {
    SCOPED_TRACE(id);
    ebs_ObjectPtr object;
    object.adopt(eim_create(id));
    EXPECT_EQ(object->refCount, 1);
    EXPECT_EQ(object->classId().number, id);
    EXPECT_EQ(static_cast<eim_Image*>(object.get())->size(), 0);
  }
}

TEST_F(ImageLibTest, InitRegistersTheGraphicsLibraryFirstAndOnce) {
  eim_init();
  EXPECT_EQ(&ebs_classIdByNumber(egr_CID_BitmapObj), &egr_classIdOf(egr_CID_BitmapObj));
  EXPECT_EQ(&ebs_classIdByNumber(eim_CID_Image), &eim_classIdOf(eim_CID_Image));
}

TEST_F(ImageLibTest, OnlyExactIdsCreateAndUnknownNumbersAreNotRegistered) {
  EXPECT_EQ(errorOf([] { delete eim_create(0x4021); }),
            "ert_Error ebs_Object* eim_create( uint32 classIdA ): cannot create class of type number '16417' class is "
            "not registred");
  // Other library bits never match a creatable position; the position's
  // name is reported.
  EXPECT_EQ(errorOf([] { delete eim_create(0x404005); }),
            "ert_Error ebs_Object* eim_create( uint32 classIdA ): creation of class 'eim_ByteImage' is disabled or not "
            "implemented");
}

TEST_F(ImageLibTest, BaseChainsReachTheBasicLibrary) {
  const ebs_ClassId& tone = ebs_classIdByNumber(eim_CID_ToneDownBckSpp);
  ASSERT_NE(tone.base, nullptr);
  EXPECT_STREQ(tone.base->name, "eim_BackgrSuppr");
  ASSERT_NE(tone.base->base, nullptr);
  EXPECT_STREQ(tone.base->base->name, "ebs_Object");
  EXPECT_TRUE(tone.isA(ebs_classId("ebs_Object")));
  // Registering again changes nothing.
  eim_registerClasses();
  EXPECT_EQ(&ebs_classIdByNumber(eim_CID_ByteImage), &eim_classIdOf(eim_CID_ByteImage));
}

}  // namespace
