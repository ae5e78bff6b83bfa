// vlf_PatchImageTrafo resamples a normalised patch around an object whose
// landmark graph is given: the reference graph's layout (centred, scaled so
// that its reference-distance nodes stand the given value apart, optionally
// turned to a fixed pose and, with the depth fit, to the input's estimated
// pose without roll) is centred on the patch plus an offset, and the image
// is warped so that the input landmarks land on it, by one rigid-or-mirrored
// similarity or by a radial-basis warp (directly, or through an image of
// twice the patch size when the object is more than twice as large). With
// enforcePositivePanE an input of negative pan is relabelled through the
// partner table first (a clone; the caller's graph stays), so the warp
// mirrors it. Gray to gray in every mode, chroma to chroma without the full
// warp. The optional output graph is the input in patch coordinates.
// Refused before any output is written: an empty reference graph, a
// reference distance that is not positive and finite, a width or height
// below -1, a partner table that is not an ebs_IntArr of even size (also
// refused on read), unsupported image pairs. The scratch members make
// process const but not shareable: one call at a time per object. Any two
// image transforms compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCHIMAGETRAFO_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCHIMAGETRAFO_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ets_VectorMap2D;

class vlf_PatchImageTrafo : public vde_ImageTrafo {
 public:
  vlf_PatchImageTrafo() {}
  vlf_PatchImageTrafo(const ebs_ObjectRef& refGraphA, bool fullWarpA, int32 widthA, int32 heightA,
                      const vde_RefDistance& refDistanceA, const ets_Float2DVec& offsetA);
  vlf_PatchImageTrafo(const vlf_PatchImageTrafo& trafoA);
  explicit vlf_PatchImageTrafo(const ebs_Object& objectA);
  ~vlf_PatchImageTrafo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  // Writes version 1.04; reads every version up to it (older layouts keep
  // the fields they lack). A stored node registry becomes its pair table.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // Class-checked: a transform of another class raises.
  vde_ImageTrafo& operator=(const vde_ImageTrafo& trafoA) override;
  // Gray to gray only: the chroma pair works without the full warp but is
  // not announced.
  bool canHandle(const ebs_ClassId& inClassA, const ebs_ClassId& outClassA) const override;
  void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA) const override;
  void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA,
               egp_SpatialGraph& outGraphA) const override;
  virtual vlf_PatchImageTrafo& operator=(const vlf_PatchImageTrafo& trafoA);
  // The operation behind both process forms: no graph is written when
  // outGraphPtrA is null.
  void process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA,
               egp_SpatialGraph* outGraphPtrA) const;

  // Swaps each node id found in the partner table for its partner and
  // negates the pan of the principal matrix; positions stay.
  void flipGraph(egp_SpatialGraph& graphA) const;

  ebs_ObjectRef refGraphE;
  ets_Float3DVec poseVecE;
  ebs_ObjectRef nodeIdMapE;
  bool enforcePositivePanE = false;
  bool depthFitE = true;
  bool fullWarpE = false;
  int32 widthE = -1;
  int32 heightE = -1;
  vde_RefDistance refDistanceE;
  ets_Float2DVec offsetE;
  bool histEqualizationE = false;

 private:
  mutable ebs_ByteArr bufferE;
  mutable ebs_ObjectRef workImageE;
  mutable eim_HistEqualization histEqualizerE;
};

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_PATCHIMAGETRAFO_H_
