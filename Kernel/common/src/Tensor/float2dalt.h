// ets_Float2DAlt, the 2-D affine transform in single precision: a 2x2 matrix
// and a translation mapping v to mat * v + vec. An object of the library and
// a 2-D point map; zero by default (not the identity). Inverting a singular
// transform (determinant 0 or NaN) gives the zero transform, silently.
// Assignment from an object accepts an ets_Float2DAlt or the x-y part of an
// ets_Float3DAlt (or derived classes) and otherwise raises the "cannot convert" error with the target unchanged.
// Equality: class numbers, then the translations within 1e-4 relative, then
// the matrices exactly.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOAT2DALT_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOAT2DALT_H_

#include "Kernel/common/src/Tensor/mat2d.h"

class ets_Float3DAlt;

class ets_Float2DAlt : public ets_VectorMap2D {
 public:
  ets_Float2DAlt() {}
  ets_Float2DAlt(const ets_Float2DVec& vecA, const ets_Float2DMat& matA) : mat(matA), vec(vecA) {}
  ets_Float2DAlt(const ets_Float2DAlt& altA);
  explicit ets_Float2DAlt(const ets_Float3DAlt& altA);
  explicit ets_Float2DAlt(const ebs_Object& objectA);
  ~ets_Float2DAlt() override {}

  ets_Float2DAlt& operator=(const ets_Float2DAlt& altA);
  // The x-y part; every z entry is dropped.
  ets_Float2DAlt& operator=(const ets_Float3DAlt& altA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  ets_VectorMap2D& operator=(const ets_VectorMap2D& mapA) override;
  // Inline: callers that know the class map whole grids without calls.
  ets_Float2DVec operator*(const ets_Float2DVec& vecA) const override {
    return ets_Float2DVec((mat.xx * vecA.x + mat.xy * vecA.y) + vec.x, (mat.yx * vecA.x + mat.yy * vecA.y) + vec.y);
  }
  using ets_VectorMap2D::map;
  // Input and output may be one vector.
  const ets_VectorMap2D& map(const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA) const override;

  ets_Float2DAlt& setIdentity();
  ets_Float2DAlt& set(const ets_Float2DVec& vecA, const ets_Float2DMat& matA);
  // Rotation by angleA (radians, sine and cosine in float) about centerA.
  ets_Float2DAlt& setRotation(float angleA, const ets_Float2DVec& centerA);
  // Rotation combined with a uniform scale, sine and cosine in double.
  ets_Float2DAlt& setScaledRotation(float scaleA, float angleA, const ets_Float2DVec& centerA);
  ets_Float2DAlt& setScaleRotation(float scaleA, float angleA, const ets_Float2DVec& centerA) {
    return setScaledRotation(scaleA, angleA, centerA);
  }
  ets_Float2DAlt& setScale(float scaleA, const ets_Float2DVec& centerA);
  ets_Float2DAlt& invert();

  ets_Float2DMat mat;
  ets_Float2DVec vec;

 private:
  // vec = centre - mat * centre: the centre stays where it is.
  void fixCenter(const ets_Float2DVec& centerA) { vec = centerA - mat * centerA; }
};

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOAT2DALT_H_
