// The Graphics library's class table and factory, the bitmap object in every
// object form, the drawing surface's counted pointer, and hostile variations
// of bitmap-object streams through the generic reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

using fa_test::errorOf;

// The suite setup registers the class table once, before the first test of the fixture; tests here
// look classes up by name, which needs that registration. A test outside the fixture has to call
// egr_init itself.
class GraphicsLib : public testing::Test {
 protected:
  static void SetUpTestSuite() { egr_init(); }
};

// The leading "ert_Error " is the exception's type name, which errorOf puts before the message;
// the rest must match the format string in egr_create letter for letter.
std::string disabled(const char* nameA) {
  return std::string("ert_Error ebs_Object* egr_create( uint32 classIdA ): creation of class '") + nameA +
         "' is disabled or not implemented";
}

TEST_F(GraphicsLib, TableRecordsAndFactory) {
  struct Row {
    const char* name;
    const char* base;  // nullptr: no registered base (the plain classes name egr_NoClass)
  } rows[11] = {
      {"egr_NoClass", nullptr},   {"egr_Bitmap", nullptr},  {"egr_Bmp", nullptr},
      {"egr_Tiff", nullptr}, {"egr_ImageGear", nullptr}, {"egr_Graphics", "ebs_Object"},
      {"egr_LTRasterPro", nullptr}, {"egr_Pgm", nullptr}, {"egr_GDIPlus", nullptr},
      {"egr_Ppm", nullptr}, {"egr_BitmapObj", "ebs_Object"},
  };
  ASSERT_EQ(11, egr_classCount());
  for (uint32 position = 0; position < 11; ++position) {
    const Row& row = rows[position];
    SCOPED_TRACE(row.name);
    uint32 id = 0x2000 + position;
    const ebs_ClassId& record = egr_classIdOf(id);
    EXPECT_EQ(id, record.number);
    EXPECT_STREQ(row.name, record.name);
    // Compares addresses, not contents: lookup by name must lead to the very record that
    // egr_classIdOf returns, so both routes share one table entry.
    EXPECT_EQ(&record, &ebs_classId(row.name));
    if (row.base == nullptr) {
      EXPECT_EQ(nullptr, record.base);
    } else {
      ASSERT_NE(nullptr, record.base);
      EXPECT_STREQ(row.base, record.base->name);
    }
    if (id == egr_CID_BitmapObj) {
      ebs_Object* created = egr_create(id);
      EXPECT_EQ(id, created->classId().number);
      // A new object starts with a count of one and no holder, so the test deletes it directly
      // instead of handing it to a counted pointer.
      EXPECT_EQ(1, created->refCount);
      egr_BitmapObj* object = dynamic_cast<egr_BitmapObj*>(created);
      ASSERT_NE(nullptr, object);
      EXPECT_EQ(0, object->width);
      EXPECT_EQ(egr_LONG_RGB, object->pixelType);
      EXPECT_EQ(2, object->alignmentExponent);
      delete created;
    } else {
      EXPECT_EQ(disabled(row.name), errorOf([id] { egr_create(id); }));
    }
  }
  // 0x200b is 8203, position 11, one past the last row, so it gets the "not registred" message
  // instead of the "disabled" one.
  EXPECT_EQ("ert_Error ebs_Object* egr_create( uint32 classIdA ): cannot create class of type number '8203' class is "
            "not registred",
            errorOf([] { egr_create(0x200b); }));
  // 0x40200a - 0x2000 is 0x400000, far outside the table, so nothing is created; the low 12 bits
  // still give position 10, which supplies the name in the message.
  EXPECT_EQ(disabled("egr_BitmapObj"), errorOf([] { egr_create(0x40200a); }));  // only the exact id creates
  // Below 0x2000 the unsigned subtraction wraps to a huge value and fails the same bound, while
  // the low bits 0x001 select the row of egr_Bitmap.
  EXPECT_EQ(disabled("egr_Bitmap"), errorOf([] { egr_create(0x1001); }));
}

TEST_F(GraphicsLib, InitIsIdempotentAndBasesChain) {
  egr_init();
  egr_registerClasses();
  EXPECT_TRUE(egr_classIdOf(egr_CID_BitmapObj).isA(ebs_classId("ebs_Object")));
  EXPECT_TRUE(egr_classIdOf(egr_CID_Graphics).isA(ebs_classId("ebs_Object")));
  EXPECT_FALSE(egr_classIdOf(egr_CID_Bitmap).isA(ebs_classId("ebs_Object")));
  egr_Bitmap plain;
  EXPECT_EQ(egr_CID_Bitmap, plain.classId().number);
  ebs_ObjectPtr created;
  created.create(ebs_classId("egr_BitmapObj"));
  EXPECT_EQ(1, created->refCount);
}

egr_BitmapObj sample() {
  egr_BitmapObj object;
  object.create(egr_SHORT_565_RGB, 6, 2, 2);  // rows without padding: the text form carries none
  // The factor is odd, so all 24 bytes differ and a shifted or swapped byte shows up. The cast
  // wraps: i = 9 gives 264, stored as 8.
  for (int32 i = 0; i < object.size(); ++i) object.data[i] = static_cast<uint8>(i * 29 + 3);
  return object;
}

// Copies by explicit length, so zero bytes inside the binary forms do not cut the string short.
std::string streamOf(const ebs_Object& objectA, esm_IOType typeA) {
  ert_TmplArr<uint8> arr;
  objectA.writeToByteArr(arr, typeA);
  return std::string(reinterpret_cast<const char*>(arr.data), static_cast<size_t>(arr.size()));
}

TEST_F(GraphicsLib, BitmapObjectRoundTripsInEveryObjectForm) {
  egr_BitmapObj original = sample();
  // Position 0 is required, not just presence: the object's own tag opens the stream, followed by
  // that of the bitmap it contains.
  EXPECT_EQ(0u, streamOf(original, esm_IO_ASCII).find("egr_BitmapObj egr_Bitmap version = 1.00 \n"));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_OLD_BINARY1, esm_IO_OLD_BINARY2}) {
    SCOPED_TRACE(static_cast<int>(type));
    std::string bytes = streamOf(original, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
    EXPECT_EQ(type, in.ioType());
    ebs_ObjectPtr back;
    ebs_readObject(in, back);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(1, back->refCount);
    EXPECT_TRUE(*back == original);
    if (type != esm_IO_ASCII) {
      EXPECT_EQ(bytes, streamOf(*back, type));
    }
    EXPECT_TRUE(*original.clone() == original);
  }
  // The binary forms 0 and 5 go to the bitmap alone, which has no form for
  // them: refused both ways, the bytes of another form never taken.
  for (esm_IOType type : {esm_IO_BINARY, esm_IO_OLD_BINARY3}) {
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_EQ("esm_Error egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type",
              errorOf([&] { streamOf(original, type); }));
    // The bytes are valid in another form, but the stream is opened with a fixed type instead of
    // esm_IO_DETECT, so the refusal has to come from the type alone.
    std::string bytes = streamOf(original, esm_IO_OLD_BINARY1);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    egr_BitmapObj back;
    EXPECT_EQ("ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given "
              "io type",
              errorOf([&] { back.read(in); }));
  }
  // Held as a plain bitmap, it still writes and reads with its tag.
  const egr_Bitmap& asBitmap = original;
  EXPECT_EQ(streamOf(original, esm_IO_ASCII), fa_test::formOf(asBitmap));
  EXPECT_EQ(egr_CID_BitmapObj, asBitmap.classId().number);
}

TEST_F(GraphicsLib, BitmapObjectAssignmentAndComparison) {
  egr_BitmapObj a = sample();
  ets_IntRect other(1, 2, 3, 4);
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(other));
  EXPECT_EQ("ert_Error ebs_Object& egr_BitmapObj::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_IntRect&' into 'egr_BitmapObj&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = other; }));
  // The refused assignment must leave the target as it was.
  EXPECT_EQ(6, a.width);
  egr_BitmapObj before = a;
  // Self-assignment through the base reference: releasing the target's pixels before copying would
  // destroy the source too, which the separate copy in before would reveal.
  static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(a);
  EXPECT_TRUE(a == before);
  egr_BitmapObj b;
  static_cast<ebs_Object&>(b) = static_cast<const ebs_Object&>(a);
  EXPECT_TRUE(b == a);
  egr_Bitmap plain;
  plain.create(egr_BYTE_GRAY, 1, 1, 0);
  b = plain;
  EXPECT_EQ(egr_BYTE_GRAY, b.pixelType);
  b.free();
  EXPECT_EQ(nullptr, b.data);
  EXPECT_EQ(0, b.size());
  EXPECT_EQ(0, b.width);
}

TEST_F(GraphicsLib, GraphicsPointerCountsAndRefusesOtherClasses) {
  // Declared before the surface pointer, so it is destroyed after it; the surface writes to this
  // record even while being destroyed.
  egr_test::Recording record;
  egr_GraphicsPtr surface;
  {
    ebs_ObjectPtr held;
    // adopt takes over the initial count of one without adding to it, hence 2 and not 3 once
    // surface shares the object.
    held.adopt(new egr_test::RecordingGraphics(&record));
    surface = held;
    EXPECT_EQ(2, held->refCount);
    surface = held;  // the same surface: nothing changes
    EXPECT_EQ(2, held->refCount);
  }
  EXPECT_EQ(1, surface->refCount);
  ebs_ObjectPtr rect;
  rect.adopt(new ets_IntRect(0, 0, 1, 1));
  EXPECT_EQ("ert_Error egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
            "class 'ets_IntRect*' to 'egr_Graphics*'",
            errorOf([&] { surface = rect; }));
  ASSERT_FALSE(surface.isNull());
  // Rectangles go in as corners and are recorded as origin and extent: (1, 2, 4, 6) becomes 1 2 3
  // 4, since 4 - 1 = 3 and 6 - 2 = 4. The 0x0 is the size of the empty bitmap.
  surface->drawBitmap(ets_IntRect(1, 2, 4, 6), egr_Bitmap(), ets_IntRect(0, 1, 3, 5));
  ASSERT_EQ(1u, record.calls.size());
  EXPECT_EQ("drawBitmap 1 2 3 4 0x0 0 1 3 4", record.calls[0]);
  // Extents beyond int32 (they overflowed the subtraction) are refused.
  for (const ets_IntRect& wide : {ets_IntRect(INT32_MIN, 0, INT32_MAX, 1), ets_IntRect(0, INT32_MAX, 1, -2)}) {
    EXPECT_NE(std::string::npos, errorOf([&] { surface->drawBitmap(wide, egr_Bitmap(), ets_IntRect()); })
                                     .find("does not fit int32"));
    EXPECT_NE(std::string::npos, errorOf([&] { surface->drawBitmap(ets_IntRect(), egr_Bitmap(), wide); })
                                     .find("does not fit int32"));
  }
  // Still one call: the refusals happen before anything reaches the recorder.
  EXPECT_EQ(1u, record.calls.size());
  EXPECT_EQ(0, record.destroyed);
  surface = ebs_ObjectPtr();  // the last reference: the surface goes
  EXPECT_TRUE(surface.isNull());
  EXPECT_EQ(1, record.destroyed);
}

TEST(GraphicsStreamMutation, HostileStreamsFailCleanly) {
  egr_init();
  std::vector<std::vector<uint8>> seeds;
  // Four pixel types in two stream forms give eight seeds, so mutations start from both text and
  // binary layouts.
  for (egr_PixelType type : {egr_BIT_MASK, egr_BYTE_GRAY, egr_SHORT_565_RGB, egr_LONG_ARGB}) {
    egr_BitmapObj object;
    object.create(type, 3, 2, type == egr_BIT_MASK ? 0 : 2);
    for (int32 i = 0; i < object.size(); ++i) object.data[i] = static_cast<uint8>(i * 53);
    for (esm_IOType io : {esm_IO_ASCII, esm_IO_OLD_BINARY1}) {
      std::string bytes = streamOf(object, io);
      seeds.emplace_back(bytes.begin(), bytes.end());
    }
  }
  EXPECT_GT(fa_test::readMutatedStreams(seeds, 2718, 3000), 0);
}

}  // namespace
