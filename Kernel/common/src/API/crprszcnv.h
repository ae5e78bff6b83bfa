// epi_CrpRszCnv: a module that cuts a region around an object out of the
// carrier's image and resamples it into a byte image of a fixed size. The
// region comes from the selected nodes of a graph, a point cluster, the image
// info's bounding box or the whole image (falling back along that chain under
// epi_FALLBACK), is narrowed by a relative sub-rectangle, then enlarged so the
// object fills the configured fraction of the output (or replaced by an
// output-sized window in crop-only mode) and widened to the output's aspect
// ratio. Output pixels without input are toned down; the crop goes under
// epi_MAIN_ROI and the image info, graph and point cluster are carried into
// the output's coordinates. Inputs are held and class-checked before any
// output entry is obtained. Processes every carrier by default.
#ifndef KERNEL_COMMON_SRC_API_CRPRSZCNV_H_
#define KERNEL_COMMON_SRC_API_CRPRSZCNV_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Tensor/rect.h"

class epi_CrpRszCnv : public epi_Module {
 public:
  epi_CrpRszCnv();
  epi_CrpRszCnv(const epi_CrpRszCnv& cnvA);
  ~epi_CrpRszCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The module part and every setting.
  epi_CrpRszCnv& operator=(const epi_CrpRszCnv& cnvA);

  epi_ActionType actionTypeE;
  epi_ImageSectionType imageSectionTypeE;
  ebs_BitField groupIdMaskE;
  ets_FloatRect subBoundingBoxE;
  int32 widthE;
  int32 heightE;
  float objectSizeRatioE;
  epi_DCRID inImageIdE;
  epi_DCRID inImageInfoIdE;
  epi_DCRID inGraphIdE;
  epi_DCRID inPoiClusterIdE;
  epi_DCRID outImageIdE;
  epi_DCRID outImageInfoIdE;
  epi_DCRID outGraphIdE;
  epi_DCRID outPoiClusterIdE;
  bool lockAspectRatioE;
  float srcWidthE;
  float srcHeightE;
  bool cropOnlyE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_API_CRPRSZCNV_H_
