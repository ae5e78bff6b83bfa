// vde_BoxParam, the parameters that turn a face graph into an image box: the
// box side in units of the graph's RMS node radius, its aspect ratio, and the
// shifts of its centre in box units (in the image, and in the graph's own
// 3-D frame turned by its principal matrix). Any two box parameters compare
// equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_BOXPARAM_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_BOXPARAM_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class vde_BoxParam : public ebs_Object {
 public:
  vde_BoxParam() {}
  vde_BoxParam(const vde_BoxParam& paramA);
  explicit vde_BoxParam(const ebs_Object& objectA);
  ~vde_BoxParam() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  // Text reading takes an optional brace block; "pose offset =" may be left
  // out (the field keeps its value). Binary data of version 1.00 has no
  // pose offset.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vde_BoxParam& operator=(const vde_BoxParam& paramA);
  // Back to the construction defaults.
  void clear();

  // The all-zero rectangle for a graph without nodes.
  ets_FloatRect box(const egp_SpatialGraph& graphA) const;

  float aspectRatio = 1.0f;
  float scale = 1.0f;
  ets_Float2DVec offset;
  ets_Float3DVec poseOffset;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_BOXPARAM_H_
