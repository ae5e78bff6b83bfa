// vfh_BitImgConverter: a processing module that maps the carrier's face
// (gray image and landmark graph) into the frame of a stored reference graph
// scaled to a set eye distance, the frame spanned by two corner nodes, and
// leaves the binarised image as a vfh_BitImgCue under epi_MAIN_VISUAL_CUE
// (inside an evc_IdCue with the image id). An optional landmark module runs
// first; a confidence or eye-distance gate that fails removes the visual cue
// instead (no error). The reference graph can first take the face's own
// landmark shape. Missing references, carrier entries or corner nodes, and a
// frame of 0 or fewer or more than 16384 pixels a side, raise. Reads
// versions 1.00-1.02. inProcess rewrites the work members: one carrier at a
// time.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGCONVERTER_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGCONVERTER_H_

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

class vfh_BitImgConverter : public epi_Module {
 public:
  vfh_BitImgConverter() {}
  VFH_COMMON_DECLARATIONS(vfh_BitImgConverter, epi_Module);
  ~vfh_BitImgConverter() override {}

  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;

  virtual vfh_BitImgConverter& operator=(const vfh_BitImgConverter& moduleA);

  // The normalised face of the last conversion (a debugging aid).
  const eim_ByteImage& workImage() const { return workImageE; }

  ebs_ObjectRef lmRefE;     // an epi_Module run on the carrier first
  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph; nodes 0 and 1 are the eyes
  float eyeDistanceE = 0.0f;
  bool warpImageE = false;
  bool warpGraphE = true;
  int32 ulcIdE = 0;
  int32 llcIdE = 0;
  int32 filterRadiusE = 0;
  bool storeGraphE = true;
  float minEyeDistanceE = -1.0f;
  float minConfidenceE = -1.0f;

 private:
  mutable eim_ByteImage workImageE;
  mutable ege_RBFMap2D rbfMapE;
  mutable egp_SpatialGraph workGraphE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGCONVERTER_H_
