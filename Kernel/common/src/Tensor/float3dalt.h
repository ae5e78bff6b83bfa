// ets_Float3DAlt, the 3-D affine transform in single precision: a 3x3 matrix
// and a translation mapping p to mat * p + vec. An object of the library and
// a 3-D point map; zero by default (not the identity). Inverting a singular
// transform (determinant 0 or NaN) gives the zero transform, silently. It
// embeds a 2-D transform (zz = 1, the other z entries 0) and hands back its
// x-y part. Assignment from an object accepts an ets_Float3DAlt or an
// ets_Float2DAlt (or derived classes) and otherwise raises the "cannot
// convert" error with the target unchanged. Equality: class numbers, then
// translation and matrix within 1e-4 relative. Text input also takes the
// short "center = ( x, y, z ) scale = k" form of a uniform scaling.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOAT3DALT_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOAT3DALT_H_

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/mat3d.h"

class ets_Float3DAlt : public ets_VectorMap3D {
 public:
  ets_Float3DAlt() {}
  ets_Float3DAlt(const ets_Float3DVec& vecA, const ets_Float3DMat& matA) : mat(matA), vec(vecA) {}
  // The same transform with the matrix first, the order its users write.
  ets_Float3DAlt(const ets_Float3DMat& matA, const ets_Float3DVec& vecA) : mat(matA), vec(vecA) {}
  ets_Float3DAlt(const ets_Float3DAlt& altA);
  explicit ets_Float3DAlt(const ets_Float2DAlt& altA);
  explicit ets_Float3DAlt(const ebs_Object& objectA);
  ~ets_Float3DAlt() override {}

  ets_Float3DAlt& operator=(const ets_Float3DAlt& altA);
  ets_Float3DAlt& operator=(const ets_Float2DAlt& altA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Inline: callers that know the class map points without calls. Every
  // component is ((row . x) + (row . y)) + (row . z) + translation in float;
  // the SSE form computes the three at once in the same order.
  ets_Float3DVec operator*(const ets_Float3DVec& vecA) const override {
#if defined(__SSE2__)
    // The nine matrix entries are consecutive floats (the tests check it):
    // each column comes out of two overlapping row loads with one shuffle.
    const float* m = &mat.xx;
    const __m128 lastFour = _mm_loadu_ps(m + 5);  // yz zx zy zz
    const __m128 colX = _mm_shuffle_ps(_mm_loadu_ps(m), lastFour, _MM_SHUFFLE(1, 1, 3, 0));      // xx yx zx
    const __m128 colY = _mm_shuffle_ps(_mm_loadu_ps(m + 1), lastFour, _MM_SHUFFLE(2, 2, 3, 0));  // xy yy zy
    const __m128 colZ = _mm_shuffle_ps(_mm_loadu_ps(m + 2), lastFour, _MM_SHUFFLE(3, 3, 3, 0));  // xz yz zz
    const __m128 shift = _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&vec.x))),
                                       _mm_load_ss(&vec.z));
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(colX, _mm_set1_ps(vecA.x)),
                                                        _mm_mul_ps(colY, _mm_set1_ps(vecA.y))),
                                             _mm_mul_ps(colZ, _mm_set1_ps(vecA.z))),
                                  shift);
    ets_Float3DVec out;
    _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), sum);
    _mm_store_ss(&out.z, _mm_movehl_ps(sum, sum));
    return out;
#else
    return ets_Float3DVec(((mat.xx * vecA.x + mat.xy * vecA.y) + mat.xz * vecA.z) + vec.x,
                          ((mat.yx * vecA.x + mat.yy * vecA.y) + mat.yz * vecA.z) + vec.y,
                          ((mat.zx * vecA.x + mat.zy * vecA.y) + mat.zz * vecA.z) + vec.z);
#endif
  }
  using ets_VectorMap3D::map;
  // Input and output may be one vector.
  const ets_VectorMap3D& map(const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA) const override;

  ets_Float3DAlt& setIdentity();
  ets_Float3DAlt& set(const ets_Float3DVec& vecA, const ets_Float3DMat& matA);
  ets_Float3DAlt& setScale(float scaleA, const ets_Float3DVec& centerA);
  // Rotation by angleA about (-sin directionA, cos directionA, 0) through centerA.
  ets_Float3DAlt& setAxisRotation(float directionA, float angleA, const ets_Float3DVec& centerA);
  ets_Float3DAlt& setScaledAxisRotation(float scaleA, float directionA, float angleA, const ets_Float3DVec& centerA);
  // The matrix only: the rotation about the vector's direction by its length
  // (identity below 1e-20 or for NaN); the translation stays.
  ets_Float3DAlt& setRotation(const ets_Float3DVec& rotationA);
  ets_Float3DAlt& setRotation(const ets_Float3DVec& rotationA, const ets_Float3DVec& centerA);
  ets_Float3DAlt& invert();
  // Replaces the x-y part only; every z entry keeps its value.
  ets_Float3DAlt& setXY(const ets_Float2DAlt& altA);
  ets_Float2DAlt xy() const;

  ets_Float3DMat mat;
  ets_Float3DVec vec;

 private:
  // vec = centre - mat * centre: the centre stays where it is.
  void fixCenter(const ets_Float3DVec& centerA) { vec = centerA - mat * centerA; }
};

// The transform followed by the matrix: translation matA * vec, matrix
// matA * mat.
ets_Float3DAlt operator*(const ets_Float3DMat& matA, const ets_Float3DAlt& altA);

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOAT3DALT_H_
