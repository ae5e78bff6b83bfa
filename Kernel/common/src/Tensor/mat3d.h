// ets_Float3DMat, the 3x3 float matrix: an object of the library and a 3-D
// point map, stored row by row (xx, xy, xz, yx, ...), zero by default.
// invert works in place, inverse/inverted return the inverse; a singular
// matrix (determinant exactly 0) inverts to the zero matrix. Its equality
// allows a relative 1e-4 per element; the virtual object equality compares
// class numbers only. The rotation builders and measures (rotation.cc)
// compute in float unless they say otherwise; decompose refuses a matrix
// whose trace exceeds 3.00002 with ert_Error.
#ifndef KERNEL_COMMON_SRC_TENSOR_MAT3D_H_
#define KERNEL_COMMON_SRC_TENSOR_MAT3D_H_

#include "Kernel/common/src/Tensor/pointmap.h"

class ets_Float3DMat : public ets_VectorMap3D {
 public:
  ets_Float3DMat() : xx(0), xy(0), xz(0), yx(0), yy(0), yz(0), zx(0), zy(0), zz(0) {}
  ets_Float3DMat(float xxA, float xyA, float xzA, float yxA, float yyA, float yzA, float zxA, float zyA, float zzA)
      : xx(xxA), xy(xyA), xz(xzA), yx(yxA), yy(yyA), yz(yzA), zx(zxA), zy(zyA), zz(zzA) {}
  ets_Float3DMat(const ets_Float3DMat& matA);
  explicit ets_Float3DMat(const ebs_Object& objectA);
  ~ets_Float3DMat() override {}

  ets_Float3DMat& operator=(const ets_Float3DMat& matA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // The class tag is optional: a bare body is read as well.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  ets_Float3DVec operator*(const ets_Float3DVec& vecA) const override;
  using ets_VectorMap3D::map;
  const ets_VectorMap3D& map(const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA) const override;

  using ets_VectorMap3D::operator==;
  bool operator==(const ets_Float3DMat& matA) const;

  ets_Float3DMat operator+(const ets_Float3DMat& matA) const;
  ets_Float3DMat operator-(const ets_Float3DMat& matA) const;
  ets_Float3DMat operator*(const ets_Float3DMat& matA) const;
  ets_Float3DMat& operator+=(const ets_Float3DMat& matA) { return *this = *this + matA; }
  ets_Float3DMat& operator-=(const ets_Float3DMat& matA) { return *this = *this - matA; }
  ets_Float3DMat& operator*=(float factorA);

  float det() const;
  ets_Float3DMat& invert();
  [[nodiscard]] ets_Float3DMat inverse() const;
  [[nodiscard]] ets_Float3DMat inverted() const { return inverse(); }
  ets_Float3DMat& normalize();
  [[nodiscard]] ets_Float3DMat normalized() const;
  ets_Float3DMat& normalizeColumns();

  // Rotations: Rx, Ry, Rz right-handed; Euler angles (x, y, z) mean
  // Rz(z) * Ry(y) * Rx(x); the axis rotation with direction d and angle a
  // turns by a about (-sin d, cos d, 0).
  ets_Float3DMat& setRotationX(float angleA);
  ets_Float3DMat& setRotationY(float angleA);
  ets_Float3DMat& setRotationZ(float angleA);
  ets_Float3DMat& setAxisRotation(float directionA, float angleA);
  ets_Float3DMat& setEulerAngles(const ets_Float3DVec& anglesA);
  // About the vector's direction by its length (a rotation vector).
  ets_Float3DMat& setRotation(const ets_Float3DVec& rotationA);
  // Axis and angle of a rotation matrix, the axis from the antisymmetric
  // part: an exact half turn, which has none, gives the axis (0, 0, 0).
  void decompose(ets_Float3DVec& axisA, float& angleA) const;
  void eulerAngles(ets_Float3DVec& anglesA) const;
  [[nodiscard]] ets_Float3DVec extractEulerAngles() const;

  float axisRotationAngle() const;
  float axisRotationDirection() const;
  float xScale() const;
  float yScale() const;
  float rotationZ() const;
  float relativeAxisRotationAngle(const ets_Float3DMat& refA) const;
  float relativeAxisRotationDirection(const ets_Float3DMat& refA) const;
  float relativeXScale(const ets_Float3DMat& refA) const;
  float relativeYScale(const ets_Float3DMat& refA) const;
  float relativeRotationZ(const ets_Float3DMat& refA) const;

  // Names the graph and pose code uses for the same measures.
  float tiltAngle() const { return axisRotationAngle(); }
  float tiltDirection() const { return axisRotationDirection(); }
  float rotationAngle() const { return rotationZ(); }
  float relativeTiltAngle(const ets_Float3DMat& refA) const { return relativeAxisRotationAngle(refA); }
  float relativeTiltDirection(const ets_Float3DMat& refA) const { return relativeAxisRotationDirection(refA); }
  float relativeRotationAngle(const ets_Float3DMat& refA) const { return relativeRotationZ(refA); }

  float xx, xy, xz;
  float yx, yy, yz;
  float zx, zy, zz;
};

// Whether every element is finite (no infinity, no NaN).
bool ets_isFinite(const ets_Float3DMat& matA);

#endif  // KERNEL_COMMON_SRC_TENSOR_MAT3D_H_
