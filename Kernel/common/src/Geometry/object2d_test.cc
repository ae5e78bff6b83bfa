// The abstract 2-D and 3-D objects (class check, equality by class, the
// painting refusal, the 3-D version line) and their counted pointers.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Geometry/object2d.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"

namespace {

using ege_test::errorOf;
using ege_test::formOf;
using ege_test::readFrom;

// The smallest concrete objects: they answer as the abstract classes.
class Dot2D : public ege_Object2D {
 public:
  using ege_Object2D::operator=;
  // The overrides down to transform are stubs for the pure virtuals. classId, paint and the stream
  // methods stay inherited, and those are what the tests exercise.
  ets_Float2DVec center() const override { return ets_Float2DVec(); }
  ege_Object2D& translate(const ets_Float2DVec&) override { return *this; }
  ege_Object2D& scale(float, const ets_Float2DVec&) override { return *this; }
  ege_Object2D& rotate(float, const ets_Float2DVec&) override { return *this; }
  ege_Object2D& rescale(const ege_Object2D&, const ets_FloatRect&, float, float) override { return *this; }
  ege_Object2D& invRescale(const ege_Object2D&, const ets_FloatRect&, float, float) override { return *this; }
  ege_Object2D& transform(const ets_VectorMap2D&) override { return *this; }
};

class Dot3D : public ege_Object3D {
 public:
  using ege_Object3D::operator=;
  ets_Float3DVec center() const override { return ets_Float3DVec(); }
  ege_Object3D& translate(const ets_Float3DVec&) override { return *this; }
  ege_Object3D& scale(float, const ets_Float3DVec&) override { return *this; }
  ege_Object3D& transform(const ets_VectorMap3D&) override { return *this; }
};

class GeometryObjects : public ege_test::GeometryTest {};

// Assignment is tested through ebs_Object references, because the cast selects the checked virtual
// overload; a plain a = b would pick the copy assignment, which has no class check.
TEST_F(GeometryObjects, AssignmentChecksTheFamilyAndEqualityTheClass) {
  Dot2D a, b;
  Dot3D c;
  ets_FloatRect rect;
  // Comparing addresses shows that the operator returns its own left-hand object, not a copy or
  // the source.
  EXPECT_EQ(&a, &(a = static_cast<const ebs_Object&>(b)));
  EXPECT_EQ("ert_Error ebs_Object& ege_Object2D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_FloatRect&' into 'ege_Object2D&'",
            errorOf([&] { a = static_cast<const ebs_Object&>(rect); }));
  // The message names ege_Object2D and not Dot2D, since Dot2D inherits classId.
  EXPECT_EQ("ert_Error ebs_Object& ege_Object3D::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ege_Object2D&' into 'ege_Object3D&'",
            errorOf([&] { c = static_cast<const ebs_Object&>(a); }));
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  // Both are geometry objects without data, so the class number alone makes them differ.
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(c));
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(rect));
}

TEST_F(GeometryObjects, PaintingIsRefusedByBothBases) {
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  Dot2D a;
  Dot3D c;
  // The call goes in through the position overload, yet the message names the int32 one: this
  // shows the forwarding as well as the refusal.
  EXPECT_EQ("ert_NotImplementedError ege_Object2D::paint( egr_Graphics&, int32, int32 ): not implemented",
            errorOf([&] { a.paint(graphics, ets_Int2DVec(3, 4)); }));
  EXPECT_EQ("ert_NotImplementedError ege_Object3D::paint( egr_Graphics&, int32, int32 ): not implemented",
            errorOf([&] { c.paint(graphics, ets_Int2DVec(3, 4)); }));
  // The refusal comes before any drawing, so nothing reaches the recorder.
  EXPECT_TRUE(recording.calls.empty());
}

TEST_F(GeometryObjects, StreamForms) {
  Dot2D a;
  Dot3D c;
  // The 2-D class adds nothing to the base's tag. In the 3-D form the name appears twice, first as
  // the tag and then as the start of the version label.
  EXPECT_EQ("ege_Object2D ", formOf(a));
  EXPECT_EQ("ege_Object3D ege_Object3D version = 1.00 \n", formOf(c));
  std::string binary = formOf(c, esm_IO_BINARY);
  ASSERT_EQ(10u, binary.size());
  // The length 10 is passed explicitly because the data holds zero bytes, at which a plain C
  // string would end. The last four bytes are the version, low byte first: 0x64 is 100.
  EXPECT_EQ(std::string("\x00\x00\x05\x30\x00\x00\x64\x00\x00\x00", 10), binary);
  // Equal and older versions must both load. The comment and line break in the text also show that
  // the reader skips them between tag and label.
  for (const char* version : {"1.00", "0.50"}) {
    SCOPED_TRACE(version);
    EXPECT_EQ("(no error)", errorOf([&] {
                readFrom(c, std::string("ege_Object3D # comment\n ege_Object3D version = ") + version + "\n");
              }));
  }
  const std::string newer =
      "ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in class "
      "'ege_Object3D' of version '1.00':\nDetected data block with higher version number '1.01'.\nProbably an update "
      "of the Orn library is required.";
  EXPECT_EQ(newer, errorOf([&] { readFrom(c, "ege_Object3D ege_Object3D version = 1.01\n"); }));
  // Byte 6 is the low byte of the version, so 100 becomes 101, that is 1.01, and the binary reader
  // must raise the same error as the text one.
  binary[6] = 101;
  EXPECT_EQ(newer, errorOf([&] { readFrom(c, binary, esm_IO_BINARY); }));
  // With the name given once, it serves as the tag and the version label that follows lacks its
  // first word. Only the failure is checked, not its wording.
  EXPECT_NE("(no error)", errorOf([&] { readFrom(c, "ege_Object3D version = 1.00\n"); }));
}

TEST_F(GeometryObjects, PointersHoldTheirFamilyOnly) {
  ebs_ObjectPtr ints;
  // An integer array is a valid library object outside both geometry families, so only the family
  // check can refuse it.
  ints.create(ebs_classId("ebs_IntArr"));
  ege_Object3DPtr ptr3;
  EXPECT_EQ("ert_Error ege_Object3DPtr& ege_Object3DPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
            "convert class 'ebs_IntArr*' to 'ege_Object3D*'",
            errorOf([&] { ptr3 = ints; }));
  // A refused assignment leaves the pointer as it was, here null.
  EXPECT_TRUE(ptr3.isNull());
  // A null source has no class to check, so it is accepted and the result is null.
  ptr3 = ebs_ObjectPtr();
  EXPECT_TRUE(ptr3.isNull());

  ege_Object2DPtr ptr2;
  // ege_Cluster3D is a class the library knows, but of the 3-D family, so the 2-D pointer refuses
  // it by itself.
  EXPECT_EQ("ert_Error ege_Object2DPtr::create( const ebs_ClassId& classIdA ): request to create a class "
            "'ege_Cluster3D' that is not derived from ege_Object2D",
            errorOf([&] { ptr2.create(ege_classIdOf(ege_CID_Cluster3D)); }));
  // The family check passes; the library itself refuses the abstract row.
  EXPECT_EQ("ert_Error ebs_Object* ege_create( uint32 classIdA ): creation of class 'ege_Object2D' is disabled or "
            "not implemented",
            errorOf([&] { ptr2.create(ege_classIdOf(ege_CID_Object2D)); }));
  EXPECT_EQ("ert_Error ege_Object2DPtr::load: could not open /nonexistent/dir/cluster.txt",
            errorOf([&] { ptr2.load("/nonexistent/dir/cluster.txt"); }));
  // A null path raises the ordinary open error with nothing after the colon and space.
  EXPECT_EQ("ert_Error ege_Object3DPtr::load: could not open ", errorOf([&] { ptr3.load(nullptr); }));
  // Neither the two refused creations nor the failed load left an object behind.
  EXPECT_TRUE(ptr2.isNull());
}

}  // namespace
