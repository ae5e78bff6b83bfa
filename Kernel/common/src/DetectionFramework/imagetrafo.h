// Image transforms: an image with the face graph lying on it becomes a new
// image with the graph in the new image's pixel coordinates.
// vde_ImageTrafo is the abstract base (no data; its process forms raise
// "not implemented" naming the object's class). vde_DownscaleImageTrafo cuts
// a region out of an 8-bit grey or RGB image (an empty region means the whole
// image; a region beyond the image is clipped) and shrinks it by an integer
// factor with block means: halves rounded up at factor 2, to even above.
// The graph's selected nodes are moved and scaled alike. Any two transforms
// compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_IMAGETRAFO_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_IMAGETRAFO_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Tensor/rect.h"

class vde_ImageTrafo : public ebs_Object {
 public:
  vde_ImageTrafo() {}
  vde_ImageTrafo(const vde_ImageTrafo& trafoA) : ert_RefCounted(), ebs_Object(trafoA) {}
  ~vde_ImageTrafo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vde_ImageTrafo& operator=(const vde_ImageTrafo& trafoA);
  virtual bool canHandle(const ebs_ClassId& inClassA, const ebs_ClassId& outClassA) const;
  // The same question under the name the face-model transforms' users know.
  bool supports(const ebs_ClassId& inClassA, const ebs_ClassId& outClassA) const {
    return canHandle(inClassA, outClassA);
  }
  virtual void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA) const;
  virtual void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA,
                       egp_SpatialGraph& outGraphA) const;
};

class vde_DownscaleImageTrafo : public vde_ImageTrafo {
 public:
  vde_DownscaleImageTrafo() {}
  explicit vde_DownscaleImageTrafo(int32 factorA) : factorE(factorA) {}
  vde_DownscaleImageTrafo(const ets_IntRect& regionA, int32 factorA) : region(regionA), factorE(factorA) {}
  vde_DownscaleImageTrafo(const vde_DownscaleImageTrafo& trafoA);
  explicit vde_DownscaleImageTrafo(const ebs_Object& objectA);
  ~vde_DownscaleImageTrafo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Text: a brace block whose region and factor entries may come in any
  // order, repeat (the last wins) or be missing (the field stays).
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a transform of another class raises.
  vde_ImageTrafo& operator=(const vde_ImageTrafo& trafoA) override;
  bool canHandle(const ebs_ClassId& inClassA, const ebs_ClassId& outClassA) const override;
  void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA) const override;
  // A factor below 1 and image kinds other than grey to grey or RGB to RGB
  // raise before anything changes.
  void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA,
               egp_SpatialGraph& outGraphA) const override;
  virtual vde_DownscaleImageTrafo& operator=(const vde_DownscaleImageTrafo& trafoA);

  ets_IntRect region;
  int32 factorE = 1;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_IMAGETRAFO_H_
