// The 3-D vector value classes: ets_Float3DVec (3-D points, directions, pose
// angle triples, rows and columns of 3x3 matrices) and its double twin
// ets_Double3DVec. Plain values without object base or count, written
// without class tag ("( x, y, z )" in text, raw components in binary).
// Every operation works on the components in the precision it names.
#ifndef KERNEL_COMMON_SRC_TENSOR_VEC3D_H_
#define KERNEL_COMMON_SRC_TENSOR_VEC3D_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

class ets_Double3DVec;
class ets_Float2DVec;
class ets_Int3DVec;

class ets_Float3DVec {
 public:
  ets_Float3DVec() : x(0), y(0), z(0) {}
  ets_Float3DVec(float xA, float yA, float zA) : x(xA), y(yA), z(zA) {}
  ets_Float3DVec(const ets_Float3DVec& vecA) = default;
  ets_Float3DVec(const ets_Float2DVec& vecA);  // z = 0
  ets_Float3DVec(const ets_Double3DVec& vecA);
  ets_Float3DVec(const ets_Int3DVec& vecA);  // each component to the nearest float
  virtual ~ets_Float3DVec() {}

  ets_Float3DVec& operator=(const ets_Float3DVec& vecA) = default;
  ets_Float3DVec& operator=(const ets_Float2DVec& vecA);
  ets_Float3DVec& operator=(const ets_Double3DVec& vecA);
  ets_Float3DVec& operator=(const ets_Int3DVec& vecA);

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  ets_Float3DVec operator+(const ets_Float3DVec& vecA) const {
    return ets_Float3DVec(x + vecA.x, y + vecA.y, z + vecA.z);
  }
  ets_Float3DVec operator-(const ets_Float3DVec& vecA) const {
    return ets_Float3DVec(x - vecA.x, y - vecA.y, z - vecA.z);
  }
  float operator*(const ets_Float3DVec& vecA) const { return (x * vecA.x + y * vecA.y) + z * vecA.z; }
  ets_Float3DVec cross(const ets_Float3DVec& vecA) const {
    return ets_Float3DVec(y * vecA.z - z * vecA.y, z * vecA.x - x * vecA.z, x * vecA.y - y * vecA.x);
  }
  ets_Float3DVec& operator+=(const ets_Float3DVec& vecA) {
    x += vecA.x;
    y += vecA.y;
    z += vecA.z;
    return *this;
  }
  ets_Float3DVec& operator-=(const ets_Float3DVec& vecA) {
    x -= vecA.x;
    y -= vecA.y;
    z -= vecA.z;
    return *this;
  }
  ets_Float3DVec& operator*=(float factorA) {
    x *= factorA;
    y *= factorA;
    z *= factorA;
    return *this;
  }
  // Relative tolerance 1e-4 per component; zero equals only zero.
  bool operator==(const ets_Float3DVec& vecA) const;

  void rotateZ(float angleA);
  void rotateY(float angleA);
  void rotateX(float angleA);
  // Rotation by angle b about the axis (-sin a, cos a, 0) of the x-y plane.
  void rotate(float azimuthA, float angleA);

  // The float sum of squares, widened; taken in double where it under- or
  // overflows a float.
  double norm2() const;
  double norm() const;
  ets_Float3DVec& normalize();
  [[nodiscard]] ets_Float3DVec normalized() const;

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  float x;
  float y;
  float z;
};

class ets_Double3DVec {
 public:
  ets_Double3DVec() : x(0), y(0), z(0) {}
  ets_Double3DVec(double xA, double yA, double zA) : x(xA), y(yA), z(zA) {}
  ets_Double3DVec(const ets_Double3DVec& vecA) = default;
  ets_Double3DVec(const ets_Float3DVec& vecA) : x(vecA.x), y(vecA.y), z(vecA.z) {}
  ets_Double3DVec(const ets_Int3DVec& vecA);
  virtual ~ets_Double3DVec() {}

  ets_Double3DVec& operator=(const ets_Double3DVec& vecA) = default;
  ets_Double3DVec& operator=(const ets_Float3DVec& vecA) {
    x = vecA.x;
    y = vecA.y;
    z = vecA.z;
    return *this;
  }
  ets_Double3DVec& operator=(const ets_Int3DVec& vecA);

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  ets_Double3DVec operator+(const ets_Double3DVec& vecA) const {
    return ets_Double3DVec(x + vecA.x, y + vecA.y, z + vecA.z);
  }
  ets_Double3DVec operator-(const ets_Double3DVec& vecA) const {
    return ets_Double3DVec(x - vecA.x, y - vecA.y, z - vecA.z);
  }
  double operator*(const ets_Double3DVec& vecA) const { return (x * vecA.x + y * vecA.y) + z * vecA.z; }
  ets_Double3DVec cross(const ets_Double3DVec& vecA) const {
    return ets_Double3DVec(y * vecA.z - z * vecA.y, z * vecA.x - x * vecA.z, x * vecA.y - y * vecA.x);
  }
  ets_Double3DVec& operator+=(const ets_Double3DVec& vecA) {
    x += vecA.x;
    y += vecA.y;
    z += vecA.z;
    return *this;
  }
  ets_Double3DVec& operator-=(const ets_Double3DVec& vecA) {
    x -= vecA.x;
    y -= vecA.y;
    z -= vecA.z;
    return *this;
  }
  ets_Double3DVec& operator*=(double factorA) {
    x *= factorA;
    y *= factorA;
    z *= factorA;
    return *this;
  }

  double norm2() const { return (x * x + y * y) + z * z; }
  double norm() const;
  ets_Double3DVec& normalize();
  [[nodiscard]] ets_Double3DVec normalized() const;

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  double x;
  double y;
  double z;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_VEC3D_H_
