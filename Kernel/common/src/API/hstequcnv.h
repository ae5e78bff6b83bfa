// epi_HstEquCnv: a module that equalises the gray-value histogram of the
// carrier's byte image. The mapping comes from one section of the image (the
// whole image, the image info's bounding box or its bounding polygon) and is
// applied to every pixel; the output image info, a copy of the input one, is
// marked as equalised. Unless the action is epi_ENFORCE, an image whose info
// says it was equalised already is left alone. The inputs are held and
// class-checked before any output entry is obtained, so an output sharing an
// input's id never frees that input before it is read. Processes every
// carrier, approved or not, by default.
#ifndef KERNEL_COMMON_SRC_API_HSTEQUCNV_H_
#define KERNEL_COMMON_SRC_API_HSTEQUCNV_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Image/histequalization.h"

class epi_HstEquCnv : public epi_Module {
 public:
  epi_HstEquCnv();
  epi_HstEquCnv(const epi_HstEquCnv& cnvA);
  ~epi_HstEquCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The module part, the six settings and the equaliser.
  epi_HstEquCnv& operator=(const epi_HstEquCnv& cnvA);

  epi_ActionType actionTypeE;
  epi_ImageSectionType imageSectionTypeE;
  epi_DCRID inImageIdE;
  epi_DCRID inImageInfoIdE;
  epi_DCRID outImageIdE;
  epi_DCRID outImageInfoIdE;
  eim_HistEqualization histEqualizationE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_API_HSTEQUCNV_H_
