// vfs_ImageProjector: a face image and its landmark graph to a feature
// vector: the face is warped into a width x height patch whose landmark
// positions the reference graph gives (a linear radial-basis warp carrying
// every shared landmark onto its reference, or with "normalize landmarks"
// off one rigid-or-mirrored transform), the patch becomes a zero-mean
// unit-length pixel vector (vfs_imageVec) and the held vector map maps it.
// project leaves the output as it was on any failure; an empty or foreign
// vector map raises. Stored form 1.02 ("width =  ", "height = ", "graph =  ",
// "vector map = ", "normalize landmarks = "); 1.01 lacks the flag (kept),
// 1.00 stored an affine map ("alt =") before the sizes. The reader takes
// sizes and references as stored; project refuses sizes below 1, patches
// over 2^24 pixels and references that hold no vector map before using
// them. Equal to any image projector. Const in use.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_IMAGEPROJECTOR_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_IMAGEPROJECTOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatmat.h"

class vfs_ImageProjector : public ebs_Object {
 public:
  vfs_ImageProjector() {}
  explicit vfs_ImageProjector(const ebs_Object& objectA);
  vfs_ImageProjector(const vfs_ImageProjector& otherA);
  ~vfs_ImageProjector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vfs_ImageProjector& operator=(const vfs_ImageProjector& projectorA);

  void project(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const;
  // The vector map becomes x -> matA x (an affine map with a zero offset).
  void matrix(const ets_FloatMat& matA);
  // Patch size (refused below 1 or over 2^24 pixels), reference graph and
  // warp kind.
  void set(int32 widthA, int32 heightA, const egp_SpatialGraph& graphA, bool normalizeLandmarksA);
  void init() {
    widthE = 64;
    heightE = 64;
    normalizeLandmarksE = true;
  }

 private:
  ebs_ObjectRef vectorMapE;
  int32 widthE = 64;
  int32 heightE = 64;
  egp_SpatialGraph graphE;
  bool normalizeLandmarksE = true;
};

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_IMAGEPROJECTOR_H_
