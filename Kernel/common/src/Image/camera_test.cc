// The camera model: default and preset cameras, the projection and its
// worked examples, the tolerant equality, refusals and both stream forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

using eim_test::errorOf;

class CameraTest : public eim_test::ImageTest {};

// A preset's focal length is half the image width over the tangent of half the visual angle. For
// the default camera that is 160 / tan(0.08 pi) = 623.16, and the 386.27 of eim_SINGLE_ROBOTICS is
// 160 / tan(pi / 8), an angle of pi / 4.
TEST_F(CameraTest, DefaultAndPresets) {
  eim_Camera camera;
  EXPECT_DOUBLE_EQ(camera.imageWidth(), 320);
  EXPECT_DOUBLE_EQ(camera.imageHeight(), 240);
  EXPECT_DOUBLE_EQ(camera.imageCenter().x, 160);
  EXPECT_NEAR(camera.horizontalVisualAngle(), 0.16 * M_PI, 1e-12);
  EXPECT_NEAR(camera.projectionMatrix.xx, 623.1588567887775, 1e-9);
  EXPECT_EQ(camera.baseWidth, 0.08);
  EXPECT_NEAR(eim_camera(eim_SINGLE_ROBOTICS).projectionMatrix.xx, 386.2741699796952, 1e-9);
  EXPECT_EQ(eim_camera(eim_SINGLE_SONY_SETUP1).baseWidth, 0);
  EXPECT_TRUE(eim_camera(eim_STEREO_SONY_SETUP1) == camera);
  // The two refusals come from different places. eim_CAMERA_DETECT has a printable name, so
  // eim_camera reports it itself; 7 has none, so the error raised is that of the operator<< which
  // should print it.
  EXPECT_EQ(errorOf([] { eim_camera(eim_CAMERA_DETECT); }),
            "ert_Error eim_Camera eim_camera( eim_CameraType cameraTypeA ): unhandeled camera type 'CameraDetect'");
  EXPECT_EQ(errorOf([] { eim_camera(static_cast<eim_CameraType>(7)); }),
            "ert_Error ebs_String& operator<<( ebs_String& stringA, eim_CameraType cameraTypeA ): undefined camera type");
}

TEST_F(CameraTest, ProjectsCameraPoints) {
  eim_Camera camera;
  // Width 640 and a right angle give a focal length of 320 / tan(pi / 4) = 320 and the centre
  // (320, 240), so the rows below can be worked out by hand.
  camera.computeProjectionMatrix(640, 480, M_PI / 2);
  EXPECT_NEAR(camera.projectionMatrix.xx, 320, 1e-9);
  struct Row {
    ets_Double3DVec point;
    double x, y;
  };
  // The camera looks along negative z, and the divisor W is -z. Point (1, 0, -1) gives x = (320 *
  // 1 + 320) / 1 = 640, the right edge; (0, 1, -1) gives y = (-320 + 240) / 1 = -80, above the
  // image, because image y grows downwards. A point on the axis lands on the centre at any depth,
  // here 5.
  for (const Row& row : {Row{ets_Double3DVec(0, 0, -5), 320, 240}, Row{ets_Double3DVec(1, 0, -1), 640, 240},
                         Row{ets_Double3DVec(0, 1, -1), 320, -80}}) {
    ets_Double2DVec image = camera.imageCoord(row.point);
    EXPECT_NEAR(image.x, row.x, 1e-9);
    EXPECT_NEAR(image.y, row.y, 1e-9);
  }
  EXPECT_EQ(errorOf([&] { camera.computeProjectionMatrix(1, 1, 0); }),
            "ert_RangeError void eim_Camera::computeProjectionMatrix( double, double, double ): horizontal visual angle "
            "is zero");
  // The refused call passed width 1 and height 1, so an unchanged 320 shows that the angle is
  // tested before the matrix is written.
  EXPECT_NEAR(camera.projectionMatrix.xx, 320, 1e-9);
  EXPECT_EQ(errorOf([&] { camera.cameraCoord(ets_Double2DVec(1, 1), 2); }),
            "ert_NotImplementedError ets_Double3DVec eim_Camera::cameraCoord( const ets_Double2DVec& , double ) const: "
            "not implemented yet");
}

// Finite cameras and points whose projection or angle is infinite or NaN:
// refused (unmended, a point at depth 0 came back as NaN or infinity after
// a warning, the others without one), the matrix kept.
TEST_F(CameraTest, RefusesProjectionsBeyondTheDoubleRange) {
  const std::string coord = "ert_Error ets_Double2DVec eim_Camera::imageCoord( const ets_Double3DVec& camCoordVecA ) "
                            "const: ";
  const std::string matrix =
      "ert_RangeError void eim_Camera::computeProjectionMatrix( double, double, double ): focal length inf for ";
  const eim_Camera camera;
  // Each row runs on its own camera and names the full message. In the quotient row 623.159 *
  // 1e300 is still finite, and only the division by W = 1e-300 leaves the double range. In the two
  // matrix rows the focal length itself overflows: 160 / tan(5e-321), and 5e307 / tan(0.05), which
  // is about 1e309.
  const struct {
    const char* name;
    std::function<void(eim_Camera&)> run;
    std::string error;
  } rows[] = {
      {"depth 0", [](eim_Camera& c) { c.imageCoord(ets_Double3DVec(1, 1, 0)); },
       coord + "W is 0 after matrix multiplication; cannot scale to image coordinates"},
      {"depth 0 at the centre", [](eim_Camera& c) { c.imageCoord(ets_Double3DVec(0, 0, 0)); },
       coord + "W is 0 after matrix multiplication; cannot scale to image coordinates"},
      {"quotient overflow", [](eim_Camera& c) { c.imageCoord(ets_Double3DVec(1e300, 1, -1e-300)); },
       coord + "image point ( 6.23159e+302, -623.159 ) / 1e-300 is beyond the double range"},
      {"subnormal angle", [](eim_Camera& c) { c.computeProjectionMatrix(320, 240, 1e-320); },
       matrix + "width 320 and angle 9.99989e-321 is beyond the double range"},
      {"width near the limit", [](eim_Camera& c) { c.computeProjectionMatrix(1e308, 240, 0.1); },
       matrix + "width 1e+308 and angle 0.1 is beyond the double range"},
      {"angle of a stored width 0 and focal length 0",
       [](eim_Camera& c) {
         // The matrix is spoilt on a copy, because the loop compares c with an untouched camera
         // afterwards.
         eim_Camera flat(c);
         flat.projectionMatrix.xx = flat.projectionMatrix.xz = 0;
         flat.horizontalVisualAngle();
       },
       "ert_Error double eim_Camera::horizontalVisualAngle() const: image width 0 and focal length 0 give no angle"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    eim_Camera c;
    EXPECT_EQ(errorOf([&] { row.run(c); }), row.error);
    EXPECT_TRUE(c == camera);
  }
}

// A stored matrix whose image side lies past half the double range: the
// doubled products overflowed, the angle came back NaN (2 P[0][2] over
// 2 P[0][0], infinity over infinity) and the width and height infinite.
// The angle is the same quotient without the factors of 2; a width or
// height beyond the double range is refused.
TEST_F(CameraTest, AnglesAndSidesOfFarStoredMatrices) {
  const std::string range = "ert_RangeError double eim_Camera::";
  // The first row has focal length and half width 1e308, hence 2 atan(1) = pi / 2, while the width
  // 2e308 exceeds the largest double, about 1.8e308. In the second row the width 1.6e308 still
  // fits and the height 3e308 does not, so each side is refused once while the other passes.
  const struct {
    const char* name;
    double xx, xz, yz;
    double angle;
    std::string widthError, heightError;
  } rows[] = {
      {"far focal length and width", 1e308, -1e308, -120, M_PI / 2,
       range + "imageWidth() const: image width 2 x 1e+308 is beyond the double range", "(no error)"},
      {"far focal length", 1.5e308, -8e307, -1.5e308, 2 * std::atan(8.0 / 15), "(no error)",
       range + "imageHeight() const: image height 2 x 1.5e+308 is beyond the double range"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    eim_Camera camera;
    camera.projectionMatrix.xx = row.xx;
    camera.projectionMatrix.xz = row.xz;
    camera.projectionMatrix.yz = row.yz;
    EXPECT_NEAR(camera.horizontalVisualAngle(), row.angle, 1e-12);
    EXPECT_EQ(errorOf([&] { camera.imageWidth(); }), row.widthError);
    EXPECT_EQ(errorOf([&] { camera.imageHeight(); }), row.heightError);
  }
}

// A stream cut anywhere after its tag raises the reader's error and leaves
// the camera as it was (the matrix read before a cut base width or angle
// was kept, mixed with the old values).
TEST_F(CameraTest, CutFormsLeaveTheCameraAsItWas) {
  // This preset differs from the default camera in focal length (386 against 623) and in base
  // width (0 against 0.08), so a field taken over from a cut stream shows up in the comparison.
  const eim_Camera written = eim_camera(eim_SINGLE_ROBOTICS);
  const eim_Camera before;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    esm_OutMemStream out(type);
    written.write(out);
    const std::string bytes = fa_test::bytesOf(out);
    // Byte 12 lies just behind the class name in the text form and two bytes into the matrix in
    // the binary form. The loop ends two bytes short of the full length because the text ends in a
    // newline: without that byte alone the stream still holds every value and reads well.
    for (size_t n = 12; n + 1 < bytes.size(); ++n) {
      SCOPED_TRACE(n);
      esm_InMemStream in(bytes.data(), static_cast<int64>(n), type);
      eim_Camera back;
      EXPECT_NE(errorOf([&] { back.read(in); }), "(no error)");
      EXPECT_TRUE(back == before);
      // The equality above is tolerant, so the base width is also compared exactly.
      EXPECT_EQ(back.baseWidth, before.baseWidth);
    }
  }
}

// The limit lies between the two differences tried: 0.00005 at a base width of 1 counts as equal,
// 0.0002 does not.
TEST_F(CameraTest, EqualityToleranceAndAssignment) {
  eim_Camera a, b;
  a.baseWidth = 1.0;
  b.baseWidth = 1.00005;
  EXPECT_TRUE(a == b);
  b.baseWidth = 1.0002;
  EXPECT_FALSE(a == b);
  ets_FloatRect rect;
  // The cast selects the overload for any ebs_Object, which has to find out at run time whether
  // the argument is a camera. The same overload accepts a real camera below and copies its base
  // width exactly.
  EXPECT_EQ(errorOf([&] { a.operator=(static_cast<const ebs_Object&>(rect)); }),
            "ert_Error ebs_Object& eim_Camera::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatRect&' into 'eim_Camera&'");
  a.operator=(static_cast<const ebs_Object&>(b));
  EXPECT_EQ(a.baseWidth, 1.0002);
}

TEST_F(CameraTest, StreamsRoundTrip) {
  eim_Camera camera = eim_camera(eim_SINGLE_ROBOTICS);
  camera.vergenceAngle = 0.25;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    esm_OutMemStream out(type);
    camera.write(out);
    std::string bytes = fa_test::bytesOf(out);
    if (type == esm_IO_BINARY) {
      // The parts are 6 bytes of tag (a zero byte, the form and a 4-byte class number), 4 of
      // version, nine matrix doubles (72) and two more doubles for base width and vergence angle
      // (16), 98 in all.
      EXPECT_EQ(bytes.size(), 6u + 4 + 72 + 16);
    } else {
      // Searching backwards from position 0 can only match at the start, so this is a prefix test.
      EXPECT_EQ(bytes.rfind("eim_Camera 1.00 projection matrix:\n( ( 386.274, 0, -160 ), ( 0, -386.274, -120 ), ( 0, "
                            "0, -1 ) )\nbase width = 0\nvergence angle = 0.25\n",
                            0),
                0u)
          << bytes;
    }
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    eim_Camera back;
    back.read(in);
    // The text form keeps six digits (386.274 for 386.27417), so the camera read back from it
    // matches only because equality is tolerant.
    EXPECT_TRUE(back == camera);
  }
}

}  // namespace
