// vtp_RenderImageTrafo: re-renders the face of an input image at a chosen
// pose, size and position. The reference mesh is fitted onto the face graph,
// turned with the image into a textured model (optionally with the geometry
// of a target mesh), posed, scaled so that the target distance's nodes stand
// value apart, centred on the output image plus an offset, and drawn by the
// renderer, with the mirrored texture when the light or the pan says so. The
// output graph is the placed model's graph of non-negative ids. The texture
// reduction is 1 when it is not finite and is clamped to int32; a negative
// output size is the renderer's to refuse. Any two image transforms compare
// equal.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_RENDERIMAGETRAFO_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_RENDERIMAGETRAFO_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class vtp_RenderImageTrafo : public vde_ImageTrafo {
 public:
  vtp_RenderImageTrafo() {}
  vtp_RenderImageTrafo(const vtp_RenderImageTrafo& trafoA) : ert_RefCounted(), vde_ImageTrafo() { operator=(trafoA); }
  explicit vtp_RenderImageTrafo(const ebs_Object& objectA) { operator=(objectA); }
  ~vtp_RenderImageTrafo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  vde_ImageTrafo& operator=(const vde_ImageTrafo& trafoA) override;
  bool canHandle(const ebs_ClassId&, const ebs_ClassId&) const override { return true; }
  void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA) const override;
  void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA,
               egp_SpatialGraph& outGraphA) const override;
  virtual vtp_RenderImageTrafo& operator=(const vtp_RenderImageTrafo& trafoA);

  ebs_ObjectRef refMeshE;
  ebs_ObjectRef targetMeshE;
  bool warpTargetMeshE = true;
  vde_RefDistance targetDistanceE;
  ets_Float3DVec targetPoseE{0.0f, 0.0f, 0.0f};
  ets_Float2DVec targetOffsetE{0.0f, 0.0f};
  int32 widthE = 0;
  int32 heightE = 0;
  ebs_ObjectRef rendererE;
  float mirrorLightLimitE = -1.0f;
  float mirrorPanLimitE = -1.0f;
};

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_RENDERIMAGETRAFO_H_
