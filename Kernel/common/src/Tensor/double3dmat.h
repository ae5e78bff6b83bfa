// ets_Double3DMat, the 3x3 matrix of doubles (rotations and projections in
// double precision). A plain value with a class record but no object base:
// written in place without tag ("( ( xx, xy, xz ), ( .. ), ( .. ) )" in text,
// nine raw doubles in binary). Zero by default; a singular matrix (det
// exactly 0) is left as it is by invert, inverse and normalize. Rotations
// from angles are Rz * Ry * Rx; setAxisRotation( a, b ) tilts the z axis by b
// towards direction a.
#ifndef KERNEL_COMMON_SRC_TENSOR_DOUBLE3DMAT_H_
#define KERNEL_COMMON_SRC_TENSOR_DOUBLE3DMAT_H_

#include "Kernel/common/src/Basic/refcounted.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ets_Double3DMat : public ert_RefCounted {
 public:
  ets_Double3DMat() : xx(0), xy(0), xz(0), yx(0), yy(0), yz(0), zx(0), zy(0), zz(0) {}
  ets_Double3DMat(double xxA, double xyA, double xzA, double yxA, double yyA, double yzA, double zxA, double zyA,
                  double zzA)
      : xx(xxA), xy(xyA), xz(xzA), yx(yxA), yy(yyA), yz(yzA), zx(zxA), zy(zyA), zz(zzA) {}
  ets_Double3DMat(const ets_Double3DMat& matA) = default;
  ~ets_Double3DMat() override {}
  ets_Double3DMat& operator=(const ets_Double3DMat& matA) = default;

  ets_Double3DMat operator+(const ets_Double3DMat& matA) const;
  ets_Double3DMat operator-(const ets_Double3DMat& matA) const;
  ets_Double3DMat& operator+=(const ets_Double3DMat& matA) { return *this = *this + matA; }
  ets_Double3DMat& operator-=(const ets_Double3DMat& matA) { return *this = *this - matA; }
  ets_Double3DMat& operator*=(double factorA);
  ets_Double3DMat operator*(const ets_Double3DMat& matA) const;
  ets_Double3DVec operator*(const ets_Double3DVec& vecA) const;
  // Relative tolerance 1e-4 per element; zero equals only zero.
  bool operator==(const ets_Double3DMat& matA) const;

  double det() const;
  ets_Double3DMat& invert();
  [[nodiscard]] ets_Double3DMat inverse() const;
  // Scales to |det| = 1.
  ets_Double3DMat& normalize();
  [[nodiscard]] ets_Double3DMat normalized() const;
  ets_Double3DMat& normalizeColumns();

  ets_Double3DMat& setRotationX(double angleA);
  ets_Double3DMat& setRotationY(double angleA);
  ets_Double3DMat& setRotationZ(double angleA);
  ets_Double3DMat& setAxisRotation(double directionA, double angleA);
  ets_Double3DMat& setEulerAngles(const ets_Double3DVec& vecA);

  void eulerAngles(ets_Double3DVec& vecA) const;
  // Axis and angle of a rotation; a matrix whose trace says cos > 1.00001
  // raises ert_Error with the outputs unchanged.
  void decompose(ets_Double3DVec& axisA, double& angleA) const;
  double axisDirection() const;
  double axisRotationAngle() const;
  double zRotationAngle() const;
  // The same angles of this * transposed matA.
  double relativeAxisDirection(const ets_Double3DMat& matA) const;
  double relativeAxisRotationAngle(const ets_Double3DMat& matA) const;
  double relativeZRotationAngle(const ets_Double3DMat& matA) const;

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);
  void save(const char* fileNameA, esm_IOType ioTypeA) const;
  void load(const char* fileNameA);

  double xx, xy, xz;
  double yx, yy, yz;
  double zx, zy, zz;

 private:
  ets_Double3DMat timesTransposed(const ets_Double3DMat& matA) const;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_DOUBLE3DMAT_H_
