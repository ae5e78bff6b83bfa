// The 2x2 matrices. ets_Float2DMat is an object of the library and a 2-D
// point map (created by class id, written with its class tag); its double
// twin ets_Double2DMat is a plain value written without tag. Elements are
// stored row by row (xx, xy, yx, yy); a default matrix is zero. Inverting a
// singular float matrix (determinant exactly 0) gives the zero matrix; the
// double matrix stays as it is. Equality between matrices is exact; the
// virtual object equality compares class numbers only.
#ifndef KERNEL_COMMON_SRC_TENSOR_MAT2D_H_
#define KERNEL_COMMON_SRC_TENSOR_MAT2D_H_

#include "Kernel/common/src/Tensor/pointmap.h"

class ets_Float2DMat : public ets_VectorMap2D {
 public:
  ets_Float2DMat() : xx(0), xy(0), yx(0), yy(0) {}
  ets_Float2DMat(float xxA, float xyA, float yxA, float yyA) : xx(xxA), xy(xyA), yx(yxA), yy(yyA) {}
  ets_Float2DMat(const ets_Float2DMat& matA);
  explicit ets_Float2DMat(const ebs_Object& objectA);
  ~ets_Float2DMat() override {}

  ets_Float2DMat& operator=(const ets_Float2DMat& matA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  ets_VectorMap2D& operator=(const ets_VectorMap2D& mapA) override;
  ets_Float2DVec operator*(const ets_Float2DVec& vecA) const override {
    return ets_Float2DVec(xx * vecA.x + xy * vecA.y, yx * vecA.x + yy * vecA.y);
  }
  using ets_VectorMap2D::map;
  const ets_VectorMap2D& map(const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA) const override;

  using ets_VectorMap2D::operator==;
  bool operator==(const ets_Float2DMat& matA) const {
    return xx == matA.xx && xy == matA.xy && yx == matA.yx && yy == matA.yy;
  }

  ets_Float2DMat operator+(const ets_Float2DMat& matA) const {
    return ets_Float2DMat(xx + matA.xx, xy + matA.xy, yx + matA.yx, yy + matA.yy);
  }
  ets_Float2DMat operator-(const ets_Float2DMat& matA) const {
    return ets_Float2DMat(xx - matA.xx, xy - matA.xy, yx - matA.yx, yy - matA.yy);
  }
  ets_Float2DMat operator*(const ets_Float2DMat& matA) const;
  ets_Float2DMat& operator+=(const ets_Float2DMat& matA);
  ets_Float2DMat& operator-=(const ets_Float2DMat& matA);
  ets_Float2DMat& operator*=(float factorA);

  float det() const { return xx * yy - xy * yx; }
  ets_Float2DMat& invert();
  [[nodiscard]] ets_Float2DMat inverse() const;
  // Scales to a determinant of magnitude 1; a singular matrix stays.
  void normalize();
  [[nodiscard]] ets_Float2DMat normalized() const;

  ets_Float2DMat& setRotation(float angleA);
  // Direction of column x in radians; 0 for a zero column.
  float angle() const;
  // (larger singular value, smaller one with the sign of the determinant).
  ets_Float2DVec singularValues() const;

  float xx;
  float xy;
  float yx;
  float yy;
};

class ets_Double2DMat {
 public:
  ets_Double2DMat() : xx(0), xy(0), yx(0), yy(0) {}
  ets_Double2DMat(double xxA, double xyA, double yxA, double yyA) : xx(xxA), xy(xyA), yx(yxA), yy(yyA) {}
  ets_Double2DMat(const ets_Double2DMat& matA) = default;
  virtual ~ets_Double2DMat() {}

  ets_Double2DMat& operator=(const ets_Double2DMat& matA) = default;

  virtual const ebs_ClassId& classId() const;
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  bool operator==(const ets_Double2DMat& matA) const {
    return xx == matA.xx && xy == matA.xy && yx == matA.yx && yy == matA.yy;
  }
  ets_Double2DMat operator+(const ets_Double2DMat& matA) const {
    return ets_Double2DMat(xx + matA.xx, xy + matA.xy, yx + matA.yx, yy + matA.yy);
  }
  ets_Double2DMat operator-(const ets_Double2DMat& matA) const {
    return ets_Double2DMat(xx - matA.xx, xy - matA.xy, yx - matA.yx, yy - matA.yy);
  }
  ets_Double2DMat operator*(const ets_Double2DMat& matA) const;
  ets_Double2DVec operator*(const ets_Double2DVec& vecA) const {
    return ets_Double2DVec(xx * vecA.x + xy * vecA.y, yx * vecA.x + yy * vecA.y);
  }
  ets_Double2DMat& operator+=(const ets_Double2DMat& matA);
  ets_Double2DMat& operator-=(const ets_Double2DMat& matA);
  ets_Double2DMat& operator*=(double factorA);

  double det() const { return xx * yy - xy * yx; }
  // A singular matrix (determinant exactly 0) is left unchanged.
  void invert();
  [[nodiscard]] ets_Double2DMat inverse() const;
  void normalize();
  [[nodiscard]] ets_Double2DMat normalized() const;

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  double xx;
  double xy;
  double yx;
  double yy;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_MAT2D_H_
