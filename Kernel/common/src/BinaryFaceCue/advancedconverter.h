// vfh_AdvancedConverter: a processing module that maps the carrier's face into
// the frame of a stored reference graph scaled to a set eye distance (the box
// around the selected nodes, widened by half a patch), cuts a square patch
// around each selected node, makes each a zero-mean unit pixel vector
// (optionally through a local vector map), joins them (optionally through a
// global map) to one unit vector and leaves it as an evc_FloatCue (fermi
// factor 4) under epi_MAIN_VISUAL_CUE inside an evc_IdCue with the image id.
// Missing or foreign references and carrier entries, a patch bit outside
// -1 .. 31, a patch width outside 0 .. 4096 and a frame of 0 or fewer or more
// than 16384 pixels a side raise; reading refuses the same settings.
// inProcess rewrites the work members: one carrier at a time.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_ADVANCEDCONVERTER_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_ADVANCEDCONVERTER_H_

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class vfh_AdvancedConverter : public epi_Module {
 public:
  vfh_AdvancedConverter() {}
  VFH_COMMON_DECLARATIONS(vfh_AdvancedConverter, epi_Module);
  ~vfh_AdvancedConverter() override {}

  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;

  virtual vfh_AdvancedConverter& operator=(const vfh_AdvancedConverter& moduleA);

  // The normalised face of the last conversion (a debugging aid).
  const eim_ByteImage& workImage() const { return workImageE; }

  ebs_ObjectRef lmRefE;         // an epi_Module run on the carrier first
  ebs_ObjectRef refGraphE;      // an egp_SpatialGraph; nodes 0 and 1 are the eyes
  float eyeDistanceE = 0.0f;
  int32 patchWidthE = 0;
  int32 patchBitE = -1;
  bool warpImageE = false;
  ebs_ObjectRef localVecMapE;   // an ets_VectorMap or nothing
  ebs_ObjectRef globalVecMapE;  // an ets_VectorMap or nothing

 private:
  mutable eim_ByteImage workImageE;
  mutable eim_ByteImage patchImageE;
  mutable ege_RBFMap2D rbfMapE;
  mutable egp_SpatialGraph workGraphE;
  mutable ets_FloatVec featureE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_ADVANCEDCONVERTER_H_
