// vpt_SclPreCueCreator: cuts a face out of a gray (or luminance-plus-
// chrominance) image into a vpt_SclPreCue. A reference graph is fitted onto
// the face's graph; the fit gives the crop centre, its roll (which widens the
// axis-parallel crop) and its scale k, image pixels per stored pixel. Below
// "scl thr" the crop is cut unscaled; at or above it the crop is warped to
// the stored size (threshold below 2) or reduced by averaging whole n x n
// blocks (threshold 2 or more). The face graph follows into crop
// coordinates.
//
// The settings are not validated (degenerate settings give degenerate
// crops), but nothing from them reaches an undefined conversion: a missing
// or foreign reference graph, and crop rectangles, stored sizes, scales and
// block factors that are not finite or leave int32, are refused with
// "<signature>:\ninvalid crop geometry". One thread at a time (the reference
// graph's node cursor moves).
#ifndef KERNEL_COMMON_SRC_PRECUE_SCLPRECUECREATOR_H_
#define KERNEL_COMMON_SRC_PRECUE_SCLPRECUECREATOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/vec3d.h"
#include "Kernel/common/src/VisualCue/precue.h"

class vpt_SclPreCueCreator : public evc_PreCueCreator {
 public:
  vpt_SclPreCueCreator() {}
  vpt_SclPreCueCreator(const vpt_SclPreCueCreator& creatorA);
  explicit vpt_SclPreCueCreator(const ebs_Object& objectA);
  ~vpt_SclPreCueCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Any pre-cue creator is equal: no field is compared.
  bool operator==(const ebs_Object& objectA) const override { return evc_PreCueCreator::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_PreCueCreator& operator=(const evc_PreCueCreator& creatorA) override;
  virtual vpt_SclPreCueCreator& operator=(const vpt_SclPreCueCreator& creatorA);

  using evc_PreCueCreator::createPreCue;
  const ebs_ClassId& preCueClassId() const override;
  void createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA,
                    evc_PreCue& preCueA) const override;

  // refDistance, refWidth, refHeight and sclThr to 0.
  void init();

  ebs_ObjectRef refGraph;
  float refDistance = 0.0f;
  ets_Float3DVec refCenter;
  float refWidth = 0.0f;
  float refHeight = 0.0f;
  float sclThr = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_PRECUE_SCLPRECUECREATOR_H_
