// ets_FloatAlt, the affine map of float vectors of any dimension: in ->
// mat * in + vec, with an empty translation acting as zero. A vector map and
// an object stored with the version 1.00 and the labels "mat =" / "vec =".
// Dimension errors come from the matrix and vector operations it uses,
// before the map or the output changes. Inverting a singular map leaves it
// unchanged and issues a warning.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOATALT_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOATALT_H_

#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/vectormap.h"

class ets_FloatAlt : public ets_VectorMap {
 public:
  ets_FloatAlt() {}
  ets_FloatAlt(const ets_FloatVec& vecA, const ets_FloatMat& matA) : mat(matA), vec(vecA) {}
  ets_FloatAlt(const ets_FloatAlt& altA);
  explicit ets_FloatAlt(const ebs_Object& objectA);
  ~ets_FloatAlt() override {}

  // Through the map interface too: the class-checked object assignment
  // (the base's copies nothing, which would drop an assignment silently).
  ets_VectorMap& operator=(const ets_VectorMap& mapA) override {
    operator=(static_cast<const ebs_Object&>(mapA));
    return *this;
  }
  virtual ets_FloatAlt& operator=(const ets_FloatAlt& altA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  ets_FloatAlt& set(const ets_FloatVec& vecA, const ets_FloatMat& matA);
  // Same class family, equal matrices and translations (float tolerance).
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  ets_FloatVec map(const ets_FloatVec& inVecA) const override;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;

  ets_FloatAlt& setIdentity(int32 dimA);
  // This map applied after matA.
  ets_FloatAlt operator*(const ets_FloatMat& matA) const;
  // The block of rowCountA outputs from rowStartA reading colCountA inputs
  // from colStartA, clipped to the map.
  ets_FloatAlt subAlt(int32 rowCountA, int32 colCountA, int32 rowStartA, int32 colStartA) const;
  // The inverse map; a singular matrix leaves the map as it was.
  ets_FloatAlt& invert();

  ets_FloatMat mat;
  ets_FloatVec vec;
};

// matA applied after altA.
ets_FloatAlt operator*(const ets_FloatMat& matA, const ets_FloatAlt& altA);

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOATALT_H_
