// The 2-D vector value classes: ets_Float2DVec (points and offsets of the
// whole face library), its double twin ets_Double2DVec and its integer twin
// ets_Int2DVec. Plain values without object base or count: copied freely,
// written without class tag ("( x, y )" in text, raw components in binary),
// never created by class id. Every operation works on the components in the
// precision it names; integer conversions truncate toward zero with NaN
// giving 0 and out-of-range values saturating, and int32 sums wrap.
#ifndef KERNEL_COMMON_SRC_TENSOR_VEC2D_H_
#define KERNEL_COMMON_SRC_TENSOR_VEC2D_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

class ets_Double2DVec;
class ets_Float3DVec;
class ets_Int2DVec;

class ets_Float2DVec {
 public:
  ets_Float2DVec() : x(0), y(0) {}
  ets_Float2DVec(float xA, float yA) : x(xA), y(yA) {}
  ets_Float2DVec(const ets_Float2DVec& vecA) = default;
  ets_Float2DVec(const ets_Int2DVec& vecA);
  ets_Float2DVec(const ets_Double2DVec& vecA);
  ets_Float2DVec(const ets_Float3DVec& vecA);
  virtual ~ets_Float2DVec() {}

  ets_Float2DVec& operator=(const ets_Float2DVec& vecA) = default;
  ets_Float2DVec& operator=(const ets_Int2DVec& vecA);
  ets_Float2DVec& operator=(const ets_Double2DVec& vecA);
  ets_Float2DVec& operator=(const ets_Float3DVec& vecA);

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  ets_Float2DVec operator+(const ets_Float2DVec& vecA) const { return ets_Float2DVec(x + vecA.x, y + vecA.y); }
  ets_Float2DVec operator-(const ets_Float2DVec& vecA) const { return ets_Float2DVec(x - vecA.x, y - vecA.y); }
  float operator*(const ets_Float2DVec& vecA) const { return x * vecA.x + y * vecA.y; }
  ets_Float2DVec& operator+=(const ets_Float2DVec& vecA) {
    x += vecA.x;
    y += vecA.y;
    return *this;
  }
  ets_Float2DVec& operator-=(const ets_Float2DVec& vecA) {
    x -= vecA.x;
    y -= vecA.y;
    return *this;
  }
  ets_Float2DVec& operator*=(float factorA) {
    x *= factorA;
    y *= factorA;
    return *this;
  }
  // Relative tolerance 1e-4 per component; zero equals only zero.
  bool operator==(const ets_Float2DVec& vecA) const;

  void rotate90() { *this = ets_Float2DVec(-y, x); }
  void rotate270() { *this = ets_Float2DVec(y, -x); }
  void rotate(float angleA);
  // Reflection about the line through the origin along axisA; a zero axis
  // raises ert_RangeError and leaves the vector unchanged.
  void mirror(const ets_Float2DVec& axisA);

  // The float sum of squares, widened; taken in double where it under- or
  // overflows a float.
  double norm2() const;
  double norm() const;
  void normalize();
  [[nodiscard]] ets_Float2DVec normalized() const;
  // Direction in [-pi, pi]; 0 for the zero vector.
  float angle() const;
  // Signed angle turning this vector onto vecA; 0 when either is zero.
  float angle(const ets_Float2DVec& vecA) const;

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  float x;
  float y;
};

class ets_Double2DVec {
 public:
  ets_Double2DVec() : x(0), y(0) {}
  ets_Double2DVec(double xA, double yA) : x(xA), y(yA) {}
  ets_Double2DVec(const ets_Double2DVec& vecA) = default;
  ets_Double2DVec(const ets_Float2DVec& vecA) : x(vecA.x), y(vecA.y) {}
  ets_Double2DVec(const ets_Int2DVec& vecA);
  virtual ~ets_Double2DVec() {}

  ets_Double2DVec& operator=(const ets_Double2DVec& vecA) = default;
  ets_Double2DVec& operator=(const ets_Float2DVec& vecA) {
    x = vecA.x;
    y = vecA.y;
    return *this;
  }
  ets_Double2DVec& operator=(const ets_Int2DVec& vecA);

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  ets_Double2DVec operator+(const ets_Double2DVec& vecA) const { return ets_Double2DVec(x + vecA.x, y + vecA.y); }
  ets_Double2DVec operator-(const ets_Double2DVec& vecA) const { return ets_Double2DVec(x - vecA.x, y - vecA.y); }
  double operator*(const ets_Double2DVec& vecA) const { return x * vecA.x + y * vecA.y; }
  ets_Double2DVec& operator+=(const ets_Double2DVec& vecA) {
    x += vecA.x;
    y += vecA.y;
    return *this;
  }
  ets_Double2DVec& operator-=(const ets_Double2DVec& vecA) {
    x -= vecA.x;
    y -= vecA.y;
    return *this;
  }
  ets_Double2DVec& operator*=(double factorA) {
    x *= factorA;
    y *= factorA;
    return *this;
  }
  bool operator==(const ets_Double2DVec& vecA) const;

  void rotate90() { *this = ets_Double2DVec(-y, x); }
  void rotate270() { *this = ets_Double2DVec(y, -x); }
  void rotate(double angleA);
  void mirror(const ets_Double2DVec& axisA);

  double norm2() const { return x * x + y * y; }
  double norm() const;
  void normalize();
  [[nodiscard]] ets_Double2DVec normalized() const;
  double angle() const;
  double angle(const ets_Double2DVec& vecA) const;

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  double x;
  double y;
};

class ets_Int2DVec {
 public:
  ets_Int2DVec() : x(0), y(0) {}
  ets_Int2DVec(int32 xA, int32 yA) : x(xA), y(yA) {}
  ets_Int2DVec(const ets_Int2DVec& vecA) = default;
  // Truncation toward zero (NaN gives 0, out-of-range values saturate).
  ets_Int2DVec(const ets_Float2DVec& vecA);
  ets_Int2DVec(const ets_Double2DVec& vecA);
  virtual ~ets_Int2DVec() {}

  ets_Int2DVec& operator=(const ets_Int2DVec& vecA) = default;
  ets_Int2DVec& operator=(const ets_Float2DVec& vecA);
  ets_Int2DVec& operator=(const ets_Double2DVec& vecA);

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  // Dot product in int32, wrapping on overflow.
  int32 operator*(const ets_Int2DVec& vecA) const;
  ets_Int2DVec& operator+=(const ets_Int2DVec& vecA);
  ets_Int2DVec& operator-=(const ets_Int2DVec& vecA);
  // Each component becomes trunc(component * factor).
  ets_Int2DVec& operator*=(double factorA);

  void rotate90();
  void rotate270();
  void rotate(double angleA);
  void mirror(const ets_Int2DVec& axisA);

  // Rounded conversion (ebs_ROUND, ebs_FLOOR, ebs_CEIL; results saturate);
  // any other type raises ert_Error before anything changes.
  ets_Int2DVec& import(const ets_Float2DVec& float2DVecA, ebs_FloatConvType convTypeA);
  ets_Int2DVec& import(const ets_Double2DVec& double2DVecA, ebs_FloatConvType convTypeA);

  // Squares and sums in 64 bits: no overflow before the conversion to double.
  double norm2() const;
  double norm() const;
  void normalize();
  [[nodiscard]] ets_Int2DVec normalized() const;
  double angle() const;
  double angle(const ets_Int2DVec& vecA) const;

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  int32 x;
  int32 y;
};

template <>
struct ert_ArrConverts<ets_Int2DVec, ets_Float2DVec> : std::true_type {};

#endif  // KERNEL_COMMON_SRC_TENSOR_VEC2D_H_
