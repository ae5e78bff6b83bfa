// epi_BckSupCnv: a module that tones down the background of the carrier's
// image: a region is kept (the whole image or the image info's bounding box,
// each narrowed by a relative sub-rectangle, or the info's bounding polygon)
// and everything outside it is toned toward the background gray; the result
// is a byte image under the output id, and the output image info is marked
// as suppressed. Unless the action is epi_ENFORCE, an image whose info is
// marked already is left alone. Either image info id may be epi_UNUSED (an
// empty info is used or none is written). The input image is held while the
// output entry may replace it. Processes every carrier by default.
#ifndef KERNEL_COMMON_SRC_API_BCKSUPCNV_H_
#define KERNEL_COMMON_SRC_API_BCKSUPCNV_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Tensor/rect.h"

class epi_BckSupCnv : public epi_Module {
 public:
  epi_BckSupCnv();
  epi_BckSupCnv(const epi_BckSupCnv& cnvA);
  ~epi_BckSupCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The module part and every field.
  epi_BckSupCnv& operator=(const epi_BckSupCnv& cnvA);

  epi_ActionType actionTypeE;
  epi_ImageSectionType imageSectionTypeE;
  // Suppression keeps working state of its own between calls.
  mutable eim_ToneDownBckSpp backgroundSuppressionE;
  epi_DCRID inImageIdE;
  epi_DCRID inImageInfoIdE;
  epi_DCRID outImageIdE;
  epi_DCRID outImageInfoIdE;
  ets_FloatRect subBoundingBoxE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_API_BCKSUPCNV_H_
