// eim_Camera: the pinhole camera of the image records (class 0x4006): a 3x3
// projection from camera coordinates (looking along −z, y up) to homogeneous
// image coordinates of a width × height image, plus the base width and the
// vergence angle of a stereo set-up, which are stored but used by nothing
// here. eim_camera gives the preset set-ups. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_CAMERA_H_
#define KERNEL_COMMON_SRC_IMAGE_CAMERA_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Image/imagetypes.h"
#include "Kernel/common/src/Tensor/double3dmat.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class eim_Camera : public ebs_Object {
 public:
  // A 320 × 240 image seen at a horizontal angle of 0.16 π; base width 0.08.
  eim_Camera();
  eim_Camera(const eim_Camera& cameraA);
  explicit eim_Camera(const ebs_Object& objectA);
  ~eim_Camera() override {}

  eim_Camera& operator=(const eim_Camera& cameraA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  using ebs_Object::operator==;
  // Every element, then base width and vergence angle, within 1e-4 of the
  // larger magnitude.
  bool operator==(const eim_Camera& cameraA) const;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // Width, height and horizontal visual angle (radians, not 0); raises
  // ert_RangeError for a zero angle and leaves the matrix as it was.
  void computeProjectionMatrix(double widthA, double heightA, double angleA);
  // The image point of a camera point; a point at depth 0 warns and gives
  // the quotients by zero.
  ets_Double2DVec imageCoord(const ets_Double3DVec& camCoordVecA) const;
  ets_Double3DVec cameraCoord(const ets_Double2DVec& imageCoordA, double depthA) const;
  // -2 P[0][2] and -2 P[1][2]; a side beyond the double range raises
  // ert_RangeError.
  double imageWidth() const;
  double imageHeight() const;
  ets_Double2DVec imageCenter() const;
  double horizontalVisualAngle() const;

  ets_Double3DMat projectionMatrix;
  double baseWidth;
  double vergenceAngle;
};

eim_Camera eim_camera(eim_CameraType cameraTypeA);

#endif  // KERNEL_COMMON_SRC_IMAGE_CAMERA_H_
