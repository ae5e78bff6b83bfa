// The pyramidal image: levels and their sizes, the 2 x 2 reduction against a
// level-by-level model (bands must not change a value), depth and sizing
// rules with their refusals, levels that return after a class change take
// the new class, assignment and sharing, arithmetic through
// level 0, the refused stream forms and equality, copies that recompute, and
// a create() that stays inside levels a caller resized.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/pyramidalimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"

namespace {

using eim_test::errorOf;

class PyramidalImageTest : public eim_test::ImageTest {};

eim_ByteImage seeded(int32 widthA, int32 heightA, int32 seedA) {
  eim_ByteImage image(widthA, heightA);
  uint32 state = static_cast<uint32>(seedA);
  for (int32 i = 0; i < image.size(); ++i) {
    state = state * 1103515245u + 12345u;
    image.data[i] = static_cast<uint8>(state >> 23);
  }
  return image;
}

// Level i from level i - 1 alone, one whole level at a time.
std::vector<eim_ByteImage> modelLevels(const eim_ByteImage& level0A, int32 depthA) {
  std::vector<eim_ByteImage> levels(1, level0A);
  for (int32 i = 1; i < depthA; ++i) {
    const eim_ByteImage& src = levels.back();
    eim_ByteImage dst(src.width() / 2, src.height() / 2);
    for (int32 y = 0; y < dst.height(); ++y) {
      for (int32 x = 0; x < dst.width(); ++x) {
        int32 sum = src.at(2 * x, 2 * y) + src.at(2 * x + 1, 2 * y) + src.at(2 * x, 2 * y + 1) +
                    src.at(2 * x + 1, 2 * y + 1);
        dst.row(y)[x] = static_cast<uint8>((sum + 2) >> 2);
      }
    }
    levels.push_back(dst);
  }
  return levels;
}

void expectModel(const eim_PyramidalImage& pyramidA) {
  std::vector<eim_ByteImage> model =
      modelLevels(static_cast<const eim_ByteImage&>(pyramidA.image(0)), pyramidA.depth());
  for (int32 i = 0; i < pyramidA.depth(); ++i) {
    SCOPED_TRACE(i);
    const eim_ByteImage& level = static_cast<const eim_ByteImage&>(pyramidA.image(i));
    EXPECT_EQ(model[i].width(), level.width());
    EXPECT_EQ(model[i].height(), level.height());
    EXPECT_EQ(eim_test::pixelsOf(model[i]), eim_test::pixelsOf(level));
  }
}

TEST_F(PyramidalImageTest, DefaultPyramidAndCreation) {
  eim_PyramidalImage pyramid;
  EXPECT_EQ(1, pyramid.depth());
  EXPECT_EQ(0, pyramid.width());
  EXPECT_EQ(0, pyramid.height());
  EXPECT_EQ(eim_PYRAMIDAL_BYTE_IMAGE, pyramid.imageType());
  EXPECT_EQ(eim_PYRAMIDAL_IMAGE, pyramid.containerType());
  EXPECT_TRUE(pyramid.fitMemory());
  EXPECT_EQ(eim_CID_ByteImage, pyramid.image(0).classId().number);
  EXPECT_EQ(eim_CID_ByteImage, pyramid.baseClassId().number);

  ebs_ObjectPtr byId;
  byId.adopt(eim_create(eim_CID_PyramidalImage));
  EXPECT_EQ(1, byId->refCount);
  EXPECT_EQ(eim_CID_PyramidalImage, byId->classId().number);
  for (eim_ImageType type : {eim_PYRAMIDAL_IMAGE, eim_PYRAMIDAL_BYTE_IMAGE}) {
    eim_ImagePtr ptr;
    ptr.create(type);
    EXPECT_EQ(eim_CID_PyramidalImage, ptr->classId().number);
  }
}

TEST_F(PyramidalImageTest, ReductionMatchesTheLevelByLevelModel) {
  eim_PyramidalImage pyramid;
  pyramid.depth(4);
  eim_ByteImage input = seeded(64, 48, 7);
  // The worked blocks at level 0's top-left: 10 11 / 11 11, 1 1 / 0 0,
  // 0 0 / 0 1 and four 255s.
  const uint8 blocks[4][4] = {{10, 11, 11, 11}, {1, 1, 0, 0}, {0, 0, 0, 1}, {255, 255, 255, 255}};
  for (int32 b = 0; b < 4; ++b) {
    input.row(0)[2 * b] = blocks[b][0], input.row(0)[2 * b + 1] = blocks[b][1];
    input.row(1)[2 * b] = blocks[b][2], input.row(1)[2 * b + 1] = blocks[b][3];
  }
  pyramid = static_cast<const eim_Image&>(input);
  const int32 sizes[4][2] = {{64, 48}, {32, 24}, {16, 12}, {8, 6}};
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_EQ(sizes[i][0], pyramid.image(i).width());
    EXPECT_EQ(sizes[i][1], pyramid.image(i).height());
    EXPECT_EQ(eim_CID_ByteImage, pyramid.image(i).classId().number);
  }
  const eim_ByteImage& level1 = static_cast<const eim_ByteImage&>(pyramid.image(1));
  EXPECT_EQ(11, level1.at(0, 0));
  EXPECT_EQ(1, level1.at(1, 0));
  EXPECT_EQ(0, level1.at(2, 0));
  EXPECT_EQ(255, level1.at(3, 0));
  expectModel(pyramid);

  // Depths and sizes where bands and levels line up differently.
  const int32 cases[][3] = {{2, 2, 2}, {3, 12, 8}, {5, 48, 32}, {6, 32, 96}, {1, 7, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    eim_PyramidalImage other;
    other.depth(c[0]);
    other.baseImage(seeded(c[1], c[2], c[0]));
    expectModel(other);
  }
}

TEST_F(PyramidalImageTest, ColourLevelsReduceEachChannel) {
  eim_ByteImage red = seeded(16, 8, 21), green = seeded(16, 8, 22), blue = seeded(16, 8, 23);
  eim_RGBByteImage input(16, 8);
  for (int32 i = 0; i < input.size(); ++i) input.data[i] = ebs_RGB(red.data[i], green.data[i], blue.data[i]);
  eim_PyramidalImage pyramid;
  pyramid.depth(3);
  pyramid = static_cast<const eim_Image&>(input);
  EXPECT_EQ(eim_CID_RGBByteImage, pyramid.baseClassId().number);
  EXPECT_EQ(eim_PYRAMIDAL_BYTE_IMAGE, pyramid.imageType());
  std::vector<eim_ByteImage> models[3] = {modelLevels(red, 3), modelLevels(green, 3), modelLevels(blue, 3)};
  for (int32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(eim_CID_RGBByteImage, pyramid.image(i).classId().number);
    const eim_RGBByteImage& level = static_cast<const eim_RGBByteImage&>(pyramid.image(i));
    ASSERT_EQ(models[0][i].size(), level.size());
    for (int32 p = 0; p < level.size(); ++p) {
      EXPECT_EQ(models[0][i].data[p], level.data[p].r);
      EXPECT_EQ(models[1][i].data[p], level.data[p].g);
      EXPECT_EQ(models[2][i].data[p], level.data[p].b);
    }
  }
  // Back to gray: every level becomes a new gray image.
  pyramid = static_cast<const eim_Image&>(red);
  EXPECT_EQ(eim_CID_ByteImage, pyramid.image(2).classId().number);
  expectModel(pyramid);
}

TEST_F(PyramidalImageTest, LuminanceChrominanceLevelsHalveBothPlanes) {
  eim_SegmLCByteImage input(seeded(16, 8, 31));
  for (int32 i = 0; i < input.uvImage().size(); ++i) {
    input.uvImage().data[i] = ebs_UV(static_cast<uint8>(i * 7), static_cast<uint8>(255 - i * 3));
  }
  input.log2SizeRatio(1, eim_UV_SAMPLE_SMOOTH);
  eim_PyramidalImage pyramid;
  pyramid.depth(3);
  pyramid = static_cast<const eim_Image&>(input);
  eim_SegmLCByteImage expected(input);
  for (int32 i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    eim_SegmLCByteImage smaller;
    smaller.downsampleBy2(expected, eim_UV_SAMPLE_FAST);
    expected = smaller;
    ASSERT_EQ(eim_CID_SegmLCByteImage, pyramid.image(i).classId().number);
    EXPECT_TRUE(static_cast<const eim_SegmLCByteImage&>(pyramid.image(i)) == expected);
  }
  EXPECT_EQ(4, pyramid.image(2).width());
  EXPECT_EQ(2, static_cast<const eim_SegmLCByteImage&>(pyramid.image(2)).uvImage().width());
}

TEST_F(PyramidalImageTest, DepthAndSizeRules) {
  eim_PyramidalImage pyramid;
  pyramid.depth(4);
  EXPECT_EQ("ert_RangeError void eim_PyramidalImage::size( int32 widthA, int32 heightA ): cannot allocate pyramid of "
            "depth 4 from width = 60 and height = 48",
            errorOf([&] { pyramid.size(60, 48); }));
  EXPECT_EQ(0, pyramid.width());
  eim_ByteImage odd(60, 48);
  EXPECT_EQ("ert_RangeError void eim_PyramidalImage::size( int32 widthA, int32 heightA ): cannot allocate pyramid of "
            "depth 4 from width = 60 and height = 48",
            errorOf([&] { pyramid = static_cast<const eim_Image&>(odd); }));

  for (int32 bad : {0, -1}) {
    EXPECT_EQ("ert_RangeError void eim_PyramidalImage::depth( int32 depthA ): depthA = " + std::to_string(bad) +
                  " must be higher than 0",
              errorOf([&] { pyramid.depth(bad); }));
  }
  // A depth at the end of the type allocated an entry per level.
  for (int32 bad : {eim_PyramidalImage::kMaxDepth + 1, INT32_MAX}) {
    EXPECT_EQ("ert_RangeError void eim_PyramidalImage::depth( int32 depthA ): depthA = " + std::to_string(bad) +
                  " must be at most 64",
              errorOf([&] { pyramid.depth(bad); }));
  }
  EXPECT_EQ(4, pyramid.depth());
  pyramid.fitMemory(true);
  pyramid.depth(4);
  EXPECT_TRUE(pyramid.fitMemory());
  pyramid.depth(2);
  EXPECT_FALSE(pyramid.fitMemory());

  // Lowered and raised again within the room: the old levels return.
  pyramid.depth(4);
  pyramid.baseImage(seeded(16, 8, 3));
  const eim_Image* level3 = &pyramid.image(3);
  pyramid.depth(2);
  pyramid.depth(4);
  EXPECT_EQ(level3, &pyramid.image(3));
  EXPECT_EQ(2, pyramid.image(3).width());
  expectModel(pyramid);
  // Beyond the room every level goes: an empty image until assigned.
  pyramid.depth(8);
  EXPECT_EQ(0, pyramid.width());
  EXPECT_EQ(0, pyramid.image(7).width());

  // Depth 1 takes any size and class and computes nothing; so does a
  // height below one band, whatever the class.
  eim_PyramidalImage one;
  one.baseImage(eim_FloatImage(7, 3));
  EXPECT_EQ(eim_CID_FloatImage, one.image(0).classId().number);
  eim_PyramidalImage flat;
  flat.depth(3);
  flat.baseImage(eim_FloatImage(8, 0));
  EXPECT_EQ(8, flat.width());
  EXPECT_EQ(2, flat.image(2).width());

  // Levels of any depth: shifts never overflow.
  eim_PyramidalImage deep;
  deep.depth(40);
  deep.size(0, 0);
  EXPECT_EQ("ert_RangeError void eim_PyramidalImage::size( int32 widthA, int32 heightA ): cannot allocate pyramid of "
            "depth 40 from width = 1073741824 and height = 0",
            errorOf([&] { deep.size(1 << 30, 0); }));
}

// Levels kept beyond a lowered depth while the base class changed: raised
// again, they must not come back as images of the old class (the reduction
// would read them as the new one).
TEST_F(PyramidalImageTest, LevelsReturningAfterAClassChangeTakeTheNewClass) {
  eim_RGBByteImage colour(16, 8);
  for (int32 i = 0; i < colour.size(); ++i) {
    colour.data[i] = ebs_RGB(static_cast<uint8>(i * 5), static_cast<uint8>(i), static_cast<uint8>(255 - i));
  }
  const eim_ByteImage gray = seeded(16, 8, 41);
  const eim_SegmLCByteImage lumaChroma(seeded(16, 8, 42));
  struct Case {
    const char* name;
    const eim_Image* before;
    const eim_Image* after;
  } cases[] = {
      {"gray levels under a luminance-chrominance base", &gray, &lumaChroma},
      {"colour levels under a gray base", &colour, &gray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eim_PyramidalImage pyramid;
    pyramid.depth(3);
    pyramid = *c.before;
    pyramid.depth(1);
    pyramid = *c.after;
    pyramid.depth(3);
    pyramid = *c.after;
    eim_PyramidalImage fresh;
    fresh.depth(3);
    fresh = *c.after;
    for (int32 i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(c.after->classId().number, pyramid.image(i).classId().number);
      EXPECT_TRUE(static_cast<const ebs_Object&>(pyramid.image(i)) == fresh.image(i));
    }
  }
}

TEST_F(PyramidalImageTest, RefusalsLeaveThePyramid) {
  eim_PyramidalImage pyramid;
  pyramid.depth(3);
  EXPECT_EQ("ert_RangeError eim_Image& eim_PyramidalImage::image( int32 indexA ): indexA = 3 is out of range [ 0, 2 ]",
            errorOf([&] { pyramid.image(3); }));
  EXPECT_EQ("ert_RangeError const eim_Image& eim_PyramidalImage::image( int32 indexA ) const: indexA = -1 is out of "
            "range [ 0, 2 ]",
            errorOf([&] { static_cast<const eim_PyramidalImage&>(pyramid).image(-1); }));
  EXPECT_EQ(eim_CID_ByteImage, pyramid.image(2).classId().number);

  // Level 0 has taken the copy when the class turns out not to reduce.
  eim_PyramidalImage floats;
  floats.depth(2);
  eim_FloatImage input(64, 48);
  input.fill(0.5f);
  EXPECT_EQ("ert_Error void eim_PyramidalImage::create() : instance of baseImageL 'eim_FloatImage' is not handled",
            errorOf([&] { floats.baseImage(input); }));
  EXPECT_TRUE(floats.image(0) == input);
  EXPECT_EQ(32, floats.image(1).width());

  EXPECT_EQ("ert_Error eim_ImagePtr::create( const ebs_ClassId& classIdA ): request to create a class 'eim_Camera' "
            "that is not derived from eim_Image",
            errorOf([&] { pyramid.baseClassId(eim_classIdOf(eim_CID_Camera)); }));
  EXPECT_EQ(eim_CID_ByteImage, pyramid.image(1).classId().number);
  EXPECT_EQ("ert_Error ebs_Object& eim_Image::operator=( const ebs_Object& objectA ): cannot convert class "
            "'eim_Camera&' into 'eim_Image&'",
            errorOf([&] { static_cast<ebs_Object&>(pyramid) = eim_Camera(); }));

  eim_PyramidalImage a(static_cast<const eim_Image&>(seeded(8, 8, 1)));
  eim_PyramidalImage b(static_cast<const eim_Image&>(seeded(8, 8, 2)));
  const char* notImplemented = "ert_NotImplementedError bool eim_PyramidalImage::operator==( const "
                               "eim_PyramidalImage& /* pyramidalImageA */ ) const: not impleneted";
  EXPECT_EQ(notImplemented, errorOf([&] { (void)(a == b); }));
  EXPECT_EQ(notImplemented, errorOf([&] { (void)(static_cast<const ebs_Object&>(a) == b); }));
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == seeded(8, 8, 1));
  EXPECT_EQ("ert_NotImplementedError rescale( const eim_Image&, int32, int32 ) not implementd for "
            "'eim_PyramidalImage'",
            errorOf([&] { a.rescale(b, 2, 2); }));
}

TEST_F(PyramidalImageTest, ArithmeticRunsOnLevelZeroAndRecomputes) {
  eim_PyramidalImage pyramid;
  pyramid.depth(3);
  pyramid.baseImage(seeded(16, 8, 5));
  eim_PyramidalImage other;
  other.depth(2);
  other.baseImage(seeded(8, 8, 6));
  std::vector<uint8> before = eim_test::pixelsOf(static_cast<const eim_ByteImage&>(pyramid.image(1)));
  EXPECT_EQ("ert_RangeError eim_Image& eim_PyramidalImage::operator+=( const eim_Image& imageA ): images differ in "
            "size",
            errorOf([&] { pyramid += other; }));
  EXPECT_EQ("ert_RangeError eim_Image& eim_PyramidalImage::operator*=( const eim_Image& imageA ): images differ in "
            "size",
            errorOf([&] { pyramid *= other; }));
  EXPECT_EQ(before, eim_test::pixelsOf(static_cast<const eim_ByteImage&>(pyramid.image(1))));

  eim_ByteImage addend = seeded(16, 8, 9);
  eim_ByteImage expected(static_cast<const eim_Image&>(pyramid.image(0)));
  expected += addend;  // the byte image's own (wrapping) rule
  pyramid += addend;
  EXPECT_TRUE(pyramid.image(0) == expected);
  expectModel(pyramid);

  eim_PyramidalImage same;
  same.depth(2);
  same.baseImage(seeded(16, 8, 10));
  expected -= same.image(0);
  pyramid -= same;
  EXPECT_TRUE(pyramid.image(0) == expected);
  expectModel(pyramid);
}

TEST_F(PyramidalImageTest, CopiesTakeLevelZeroAndRecompute) {
  eim_PyramidalImage source;
  source.depth(3);
  source.baseImage(seeded(8, 4, 11));
  static_cast<eim_ByteImage&>(source.image(1)).fill(7);  // not propagated, not copied
  eim_PyramidalImage copied(source);
  eim_PyramidalImage assigned;
  assigned = source;
  ebs_ObjectPtr cloned = source.clone();
  for (eim_PyramidalImage* copy :
       {&copied, &assigned, static_cast<eim_PyramidalImage*>(cloned.get())}) {
    EXPECT_EQ(3, copy->depth());
    EXPECT_TRUE(copy->image(0) == source.image(0));
    EXPECT_NE(&copy->image(0), &source.image(0));
    expectModel(*copy);
  }

  // Re-assigning one class and size reuses every level image.
  const eim_Image* levels[3] = {&assigned.image(0), &assigned.image(1), &assigned.image(2)};
  assigned.baseImage(seeded(8, 4, 12));
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(levels[i], &assigned.image(i));
  expectModel(assigned);

  // free: one empty level 0 of the same class.
  assigned.free();
  EXPECT_EQ(1, assigned.depth());
  EXPECT_EQ(0, assigned.width());
}

TEST_F(PyramidalImageTest, SharedLevelZeroAndSourcesInsideThePyramid) {
  eim_ImagePtr shared;
  shared.adopt(new eim_ByteImage(seeded(8, 8, 13)));
  eim_PyramidalImage pyramid;
  pyramid.depth(2);
  pyramid.baseImage(shared);
  EXPECT_EQ(shared.get(), &pyramid.image(0));
  EXPECT_EQ(2, shared->refCount);
  pyramid += seeded(8, 8, 14);
  EXPECT_EQ(shared.get(), &pyramid.image(0));
  expectModel(pyramid);
  EXPECT_EQ("ert_Error void eim_PyramidalImage::baseImage( const eim_ImagePtr& imagePtrA ): the pointer holds no "
            "image",
            errorOf([&] { pyramid.baseImage(eim_ImagePtr()); }));

  // An upper level as the new level 0: read before the levels are resized.
  eim_PyramidalImage own;
  own.depth(2);
  own.baseImage(seeded(8, 4, 15));
  eim_ByteImage level1(static_cast<const eim_Image&>(own.image(1)));
  own.baseImage(own.image(1));
  EXPECT_TRUE(own.image(0) == level1);
  expectModel(own);
}

// A pyramid given itself as level 0, copied or shared, directly or through
// a pyramid sharing it: the copy replaced the levels by pyramids before it
// read its source and copied without end; the share made a pyramid that
// reached itself in every query. Both ran until the stack was gone; in a
// child, as unmended.
TEST_F(PyramidalImageTest, APyramidAsItsOwnLevelZero) {
  struct Row {
    const char* name;
    int32 depth;
    // What the pyramid (held by selfA) is given; the outcome as text.
    std::string (*give)(eim_ImagePtr& selfA);
    const char* outcome;
  } rows[] = {
      {"a copy of itself", 1,
       [](eim_ImagePtr& selfA) {
         static_cast<eim_PyramidalImage&>(*selfA).baseImage(*selfA);
         const eim_Image& level0 = static_cast<eim_PyramidalImage&>(*selfA).image(0);
         const eim_Image& inner = static_cast<const eim_PyramidalImage&>(level0).image(0);
         return std::string(level0.classId().name) + " " + std::to_string(level0.width()) + " " +
                std::to_string(inner == seeded(4, 4, 20));
       },
       "eim_PyramidalImage 4 1"},
      {"a copy of itself, two levels", 2,
       [](eim_ImagePtr& selfA) {
         return errorOf([&] { static_cast<eim_PyramidalImage&>(*selfA).baseImage(*selfA); });
       },
       "ert_Error void eim_PyramidalImage::create() : instance of baseImageL 'eim_PyramidalImage' is not handled"},
      {"a copy of a pyramid sharing it", 1,
       [](eim_ImagePtr& selfA) {
         eim_PyramidalImage holder;
         holder.baseImage(selfA);
         static_cast<eim_PyramidalImage&>(*selfA).baseImage(holder);
         return std::to_string(selfA->width()) + " " + std::to_string(holder.width());
       },
       "4 4"},
      {"itself shared", 1,
       [](eim_ImagePtr& selfA) {
         return errorOf([&] { static_cast<eim_PyramidalImage&>(*selfA).baseImage(selfA); }) + " " +
                std::to_string(selfA->width());
       },
       "ert_Error void eim_PyramidalImage::baseImage( const eim_ImagePtr& imagePtrA ): the image holds this pyramid 4"},
      {"a pyramid sharing it, shared", 1,
       [](eim_ImagePtr& selfA) {
         eim_ImagePtr holder;
         holder.adopt(new eim_PyramidalImage());
         static_cast<eim_PyramidalImage&>(*holder).baseImage(selfA);
         return errorOf([&] { static_cast<eim_PyramidalImage&>(*selfA).baseImage(holder); }) + " " +
                std::to_string(selfA->width());
       },
       "ert_Error void eim_PyramidalImage::baseImage( const eim_ImagePtr& imagePtrA ): the image holds this pyramid 4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto outcome = [&]() {
      eim_ImagePtr self;
      self.adopt(new eim_PyramidalImage());
      static_cast<eim_PyramidalImage&>(*self).depth(row.depth);
      static_cast<eim_PyramidalImage&>(*self).baseImage(seeded(4, 4, 20));
      std::string got = row.give(self);
      if (got != row.outcome) fprintf(stderr, "got: %s\n", got.c_str());
      return got == row.outcome;
    };
    EXPECT_EXIT(exit(outcome() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

// A level kept beyond a lowered depth and shared as level 0 came back at
// its level when the depth was raised again: the reduction resized level 0
// to that level's size and read its old rows past the end (a sanitizer
// report once the level's block fits exactly). It comes back empty and is
// made anew; in a child, as unmended.
TEST_F(PyramidalImageTest, ALevelSharedAsLevelZeroDoesNotComeBack) {
  for (bool fit : {false, true}) {
    SCOPED_TRACE(fit);
    auto separate = [&]() {
      eim_PyramidalImage pyramid;
      pyramid.depth(3);
      pyramid.baseImage(seeded(16, 16, 21));
      eim_ImagePtr kept(&pyramid.image(2));
      kept->fitMemory(fit);
      const eim_ByteImage shared(static_cast<const eim_Image&>(*kept));
      pyramid.depth(1);
      pyramid.baseImage(kept);
      pyramid.depth(3);
      pyramid.create();
      return &pyramid.image(2) != kept.get() && *kept == shared && pyramid.image(2).width() == 1;
    };
    EXPECT_EXIT(exit(separate() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(PyramidalImageTest, CreateStaysInsideResizedLevels) {
  eim_PyramidalImage pyramid;
  pyramid.depth(3);
  pyramid.baseImage(seeded(16, 8, 16));
  // A caller resizes level 0 to a size the depth cannot halve evenly.
  static_cast<eim_ByteImage&>(pyramid.image(0)) = seeded(13, 11, 17);
  pyramid.create();
  expectModel(pyramid);
  EXPECT_EQ(3, pyramid.image(2).width());
  EXPECT_EQ(2, pyramid.image(2).height());
}

TEST_F(PyramidalImageTest, StreamsRefuseAfterTagAndVersion) {
  eim_PyramidalImage pyramid;
  esm_OutMemStream text(esm_IO_ASCII);
  EXPECT_EQ("ert_NotImplementedError write(esm_OutStream& outA) not yet implemented",
            errorOf([&] { pyramid.write(text); }));
  EXPECT_EQ("eim_PyramidalImage 1.00 ", fa_test::bytesOf(text));
  esm_OutMemStream binary(esm_IO_BINARY);
  EXPECT_EQ("ert_NotImplementedError write( esm_OutStream& outA ) not yet implemented",
            errorOf([&] { pyramid.write(binary); }));
  std::string bytes = fa_test::bytesOf(binary);
  EXPECT_EQ(10u, bytes.size());  // binary tag and the int32 100

  esm_InMemStream textIn("eim_PyramidalImage 1.00 ", 24, esm_IO_ASCII);
  EXPECT_EQ("ert_NotImplementedError read(esm_InStream& inA) not yet implemented",
            errorOf([&] { pyramid.read(textIn); }));
  esm_InMemStream binaryIn(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
  eim_ImagePtr loaded;
  EXPECT_EQ("ert_NotImplementedError read( esm_InStream& inA ) not yet implemented",
            errorOf([&] { eim_PyramidalImage::load(loaded, binaryIn); }));
  EXPECT_EQ(eim_CID_PyramidalImage, loaded->classId().number);
  // Loaded into a pointer whose image keeps the form in its pixels: the read
  // reaches the refusal on pixels that are still there (in a child, where
  // freed ones end it).
  fa_test::expectEachHoldsInChild({{"form in the held image's pixels", [] {
    eim_ByteImage* held = new eim_ByteImage();
    held->size(24, 1);
    memcpy(held->data, "eim_PyramidalImage 1.00 ", 24);
    eim_ImagePtr ptr;
    ptr.adopt(held);
    esm_InMemStream in(held->data, 24, esm_IO_ASCII);
    return errorOf([&] { eim_PyramidalImage::load(ptr, in); }) ==
           "ert_NotImplementedError read(esm_InStream& inA) not yet implemented";
  }}});
  esm_InMemStream newer("eim_PyramidalImage 1.01 ", 24, esm_IO_ASCII);
  std::string refusal = errorOf([&] { pyramid.read(newer); });
  EXPECT_EQ(0u, refusal.find("ert_Error ")) << refusal;
}

TEST_F(PyramidalImageTest, PaintsLevelZero) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  eim_PyramidalImage pyramid;
  pyramid.depth(2);
  pyramid.baseImage(seeded(4, 2, 18));
  pyramid.paint(graphics, ets_Int2DVec(5, 6));
  pyramid.paint(graphics, ets_IntRect(1, 1, 3, 2));
  ASSERT_EQ(2u, recording.calls.size());
  EXPECT_EQ("drawBitmap 5 6 4 2 4x2 0 0 4 2", recording.calls[0]);
  EXPECT_EQ("drawBitmap 1 1 2 1 2x1 0 0 2 1", recording.calls[1]);
}

}  // namespace
