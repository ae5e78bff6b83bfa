#include "Kernel/common/src/Image/camera.h"

#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const double kDefaultAngle = 0.16 * M_PI;

bool agrees(double aA, double bA) { return std::fabs(aA - bA) <= 1e-4 * std::max(std::fabs(aA), std::fabs(bA)); }

}  // namespace

eim_Camera::eim_Camera() : baseWidth(0.08), vergenceAngle(0) { computeProjectionMatrix(320, 240, kDefaultAngle); }

eim_Camera::eim_Camera(const eim_Camera& cameraA)
    : ert_RefCounted(),
      ebs_Object(cameraA),
      projectionMatrix(cameraA.projectionMatrix),
      baseWidth(cameraA.baseWidth),
      vergenceAngle(cameraA.vergenceAngle) {}

eim_Camera::eim_Camera(const ebs_Object& objectA) : eim_Camera() { operator=(objectA); }

eim_Camera& eim_Camera::operator=(const eim_Camera& cameraA) {
  projectionMatrix = cameraA.projectionMatrix;
  baseWidth = cameraA.baseWidth;
  vergenceAngle = cameraA.vergenceAngle;
  return *this;
}

ebs_Object& eim_Camera::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<eim_Camera>(objectA, eim_classIdOf(eim_CID_Camera)));
}

bool eim_Camera::operator==(const eim_Camera& cameraA) const {
  const ets_Double3DMat& a = projectionMatrix;
  const ets_Double3DMat& b = cameraA.projectionMatrix;
  return agrees(a.xx, b.xx) && agrees(a.xy, b.xy) && agrees(a.xz, b.xz) && agrees(a.yx, b.yx) && agrees(a.yy, b.yy) &&
         agrees(a.yz, b.yz) && agrees(a.zx, b.zx) && agrees(a.zy, b.zy) && agrees(a.zz, b.zz) &&
         agrees(baseWidth, cameraA.baseWidth) && agrees(vergenceAngle, cameraA.vergenceAngle);
}

const ebs_ClassId& eim_Camera::classId() const { return eim_classIdOf(eim_CID_Camera); }

esm_OutStream& eim_Camera::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_Version(100).write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    projectionMatrix.write(outA);
    outA.write(baseWidth);
    outA.write(vergenceAngle);
    return outA;
  }
  outA.write("projection matrix:\n");
  projectionMatrix.write(outA);
  outA.put('\n');
  outA.write("base width = ");
  outA.write(baseWidth);
  outA.put('\n');
  outA.write("vergence angle = ");
  outA.write(vergenceAngle);
  outA.put('\n');
  return outA;
}

esm_InStream& eim_Camera::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(100).checkNewer(stored, classId());
  // Read whole before any field is set: a form cut after the matrix (or
  // inside it) left the elements read so far mixed with the old values.
  bool text = inA.ioType() == esm_IO_ASCII;
  ets_Double3DMat matrix;
  double base;
  double vergence;
  if (text) inA.expect("projection matrix:");
  matrix.read(inA);
  if (text) inA.expect("base width =");
  inA.read(base);
  if (text) inA.expect("vergence angle =");
  inA.read(vergence);
  projectionMatrix = matrix;
  baseWidth = base;
  vergenceAngle = vergence;
  return inA;
}

void eim_Camera::computeProjectionMatrix(double widthA, double heightA, double angleA) {
  if (angleA == 0 || std::isnan(angleA)) {
    throw ert_RangeError("void eim_Camera::computeProjectionMatrix( double, double, double ): horizontal visual angle "
                         "is zero");
  }
  double f = widthA / (2 * std::tan(0.5 * angleA));
  // An angle near 0 (a subnormal one) or a width near the double limit gave
  // an infinite focal length from finite values, and every projection
  // through it NaN or infinite. Refused, the matrix kept.
  if (!std::isfinite(f) && std::isfinite(widthA) && std::isfinite(angleA)) {
    throw ert_RangeError("void eim_Camera::computeProjectionMatrix( double, double, double ): focal length %g for "
                         "width %g and angle %g is beyond the double range",
                         f, widthA, angleA);
  }
  projectionMatrix = ets_Double3DMat(f, 0, -0.5 * widthA, 0, -f, -0.5 * heightA, 0, 0, -1);
}

ets_Double2DVec eim_Camera::imageCoord(const ets_Double3DVec& camCoordVecA) const {
  ets_Double3DVec p = projectionMatrix * camCoordVecA;
  const char* sig = "ets_Double2DVec eim_Camera::imageCoord( const ets_Double3DVec& camCoordVecA ) const";
  const ets_Double3DMat& m = projectionMatrix;
  bool finite = std::isfinite(camCoordVecA.x) && std::isfinite(camCoordVecA.y) && std::isfinite(camCoordVecA.z);
  for (double v : {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz}) finite = finite && std::isfinite(v);
  // From a finite camera and point: a point at depth 0 (W = 0) divided by
  // zero and handed back an infinite or NaN image point with a warning
  // only; a product or quotient beyond the double range did the same
  // without one. Both refused.
  if (p.z == 0 || std::isnan(p.z)) {
    const char* reason = "W is 0 after matrix multiplication; cannot scale to image coordinates";
    if (finite) throw ert_Error("%s: %s", sig, reason);
    ert_warning("%s: %s", sig, reason);
  }
  ets_Double2DVec image(p.x / p.z, p.y / p.z);
  if (finite && !(std::isfinite(image.x) && std::isfinite(image.y))) {
    throw ert_Error("%s: image point ( %g, %g ) / %g is beyond the double range", sig, p.x, p.y, p.z);
  }
  return image;
}

ets_Double3DVec eim_Camera::cameraCoord(const ets_Double2DVec&, double) const {
  throw ert_NotImplementedError("ets_Double3DVec eim_Camera::cameraCoord( const ets_Double2DVec& , double ) const: not "
                                "implemented yet");
}

namespace {

// -2 elementA; a stored element past half the double range gave an
// infinite side from a finite matrix: refused.
double side(double elementA, const char* sigA, const char* nameA) {
  double value = -2 * elementA;
  if (std::isinf(value) && std::isfinite(elementA)) {
    throw ert_RangeError("%s: %s 2 x %g is beyond the double range", sigA, nameA, -elementA);
  }
  return value;
}

}  // namespace

double eim_Camera::imageWidth() const {
  return side(projectionMatrix.xz, "double eim_Camera::imageWidth() const", "image width");
}

double eim_Camera::imageHeight() const {
  return side(projectionMatrix.yz, "double eim_Camera::imageHeight() const", "image height");
}

ets_Double2DVec eim_Camera::imageCenter() const { return ets_Double2DVec(-projectionMatrix.xz, -projectionMatrix.yz); }

double eim_Camera::horizontalVisualAngle() const {
  // A stored matrix of image width 0 and focal length 0 gave atan( 0 / 0 ),
  // a NaN angle from finite values: refused.
  if (projectionMatrix.xz == 0 && projectionMatrix.xx == 0) {
    throw ert_Error("double eim_Camera::horizontalVisualAngle() const: image width 0 and focal length 0 give no angle");
  }
  // The doubled elements of a stored matrix past half the double range
  // overflowed: infinity over infinity gave a NaN angle. Their factors of 2
  // cancel (doubling is exact), so the plain quotient is the same value
  // wherever the doubled one was finite.
  double width = -2 * projectionMatrix.xz;
  double focal = 2 * projectionMatrix.xx;
  if (std::isinf(width) || std::isinf(focal)) return 2 * std::atan(-projectionMatrix.xz / projectionMatrix.xx);
  return 2 * std::atan(width / focal);
}

eim_Camera eim_camera(eim_CameraType cameraTypeA) {
  eim_Camera camera;
  switch (cameraTypeA) {
    case eim_SINGLE_ROBOTICS:
      camera.computeProjectionMatrix(320, 240, M_PI / 4);
      camera.baseWidth = 0;
      camera.vergenceAngle = 0;
      return camera;
    case eim_SINGLE_SONY_SETUP1:
      camera.computeProjectionMatrix(320, 240, kDefaultAngle);
      camera.baseWidth = 0;
      camera.vergenceAngle = 0;
      return camera;
    case eim_STEREO_SONY_SETUP1:
      camera.computeProjectionMatrix(320, 240, kDefaultAngle);
      camera.baseWidth = 0.08;
      camera.vergenceAngle = 0;
      return camera;
    default:
      throw ert_Error("eim_Camera eim_camera( eim_CameraType cameraTypeA ): unhandeled camera type '%s'",
                      eim_string(cameraTypeA).cStr());
  }
}
