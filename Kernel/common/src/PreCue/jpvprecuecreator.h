// vpt_JpvPreCueCreator: cuts a face out of a gray or luminance-chrominance
// image into a vpt_JpvPreCue. The reference graph, scaled to the reference
// distance and centred on the crop centre, is fitted onto the face graph;
// the crop is warped out of the image (upright: turned with the face;
// otherwise axis-parallel and widened for the roll), its luminance steps
// scaled by its contrast against a reference contrast, and luminance,
// chrominance and the face graph in crop coordinates are coded into the
// pre-cue with the parameter sets that decode them.
//
// A missing or foreign reference graph is refused ("<signature>:\nincorrect
// refGraph (<class>)"), stored sizes that are not finite or leave int32
// with "invalid crop geometry". The two working planes are rewritten by
// every call: one thread at a time per creator.
#ifndef KERNEL_COMMON_SRC_PRECUE_JPVPRECUECREATOR_H_
#define KERNEL_COMMON_SRC_PRECUE_JPVPRECUECREATOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/PreCue/cuejpv.h"
#include "Kernel/common/src/PreImage/codingplanes.h"
#include "Kernel/common/src/Tensor/vec3d.h"
#include "Kernel/common/src/VisualCue/precue.h"

class vpt_JpvPreCueCreator : public evc_PreCueCreator, public vpi_CodingSettings<vpt_JpvTraits> {
 public:
  vpt_JpvPreCueCreator() {}
  vpt_JpvPreCueCreator(const vpt_JpvPreCueCreator& creatorA);
  explicit vpt_JpvPreCueCreator(const ebs_Object& objectA);
  ~vpt_JpvPreCueCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Any pre-cue creator is equal: no field is compared.
  bool operator==(const ebs_Object& objectA) const override { return evc_PreCueCreator::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Version 1.00 kept the reference distance as one float (nodes 0 and 1).
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_PreCueCreator& operator=(const evc_PreCueCreator& creatorA) override;
  // The settings; the working planes are not copied.
  virtual vpt_JpvPreCueCreator& operator=(const vpt_JpvPreCueCreator& creatorA);

  using evc_PreCueCreator::createPreCue;
  const ebs_ClassId& preCueClassId() const override;
  void createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA,
                    evc_PreCue& preCueA) const override;

  ebs_ObjectRef refGraph;
  bool upright = false;
  vde_RefDistance refDistance{0, 1, 60.0f};
  ets_Float3DVec refCenter{0.0f, -24.0f, 12.0f};
  float refWidth = 200.0f;
  float refHeight = 240.0f;

  // The last crops.
  mutable eim_ByteImage yWorkImage;
  mutable eim_UVByteImage uvWorkImage;
};

#endif  // KERNEL_COMMON_SRC_PRECUE_JPVPRECUECREATOR_H_
