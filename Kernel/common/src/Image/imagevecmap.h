// eim_ImageVecMap: the base of maps from an image to a float feature vector.
// Derived classes compute the vector in map( image, vector ); the by-value
// forms return that vector computed into a fresh one. Not created by class
// id; holds no data and stores only the class tag. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_IMAGEVECMAP_H_
#define KERNEL_COMMON_SRC_IMAGE_IMAGEVECMAP_H_

#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class eim_ImageVecMap : public ebs_Object {
 public:
  eim_ImageVecMap() {}
  eim_ImageVecMap(const eim_ImageVecMap& mapA) : ert_RefCounted(), ebs_Object(mapA) {}
  ~eim_ImageVecMap() override {}

  // Accepts any vector map of this family (nothing to copy); others raise.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual eim_ImageVecMap& operator=(const eim_ImageVecMap& mapA);

  virtual ets_FloatVec operator()(const eim_Image& imageA) const;
  virtual void map(const eim_Image& imageA, ets_FloatVec& vecA) const = 0;
  // Derived classes that declare their own map into a vector redeclare this
  // one with the same body.
  virtual ets_FloatVec map(const eim_Image& imageA) const;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_IMAGEVECMAP_H_
