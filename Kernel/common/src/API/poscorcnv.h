// epi_PosCorCnv: a module that removes the in-plane rotation of a landmark
// graph and of the byte image it lies on. It measures the graph's roll from
// its principal matrix and turns image and graph together about the graph's
// centre of gravity (rounded to whole pixels) so that they stay in register
// and the roll becomes zero; the image info gets the corrected graph's box,
// hull and principal matrix. Input and output entries are settings and are
// the carrier's main entries by default (correction in place): the inputs
// are held and class-checked before any output entry is obtained, so a new
// output object never frees an input still to be read. Processes every
// carrier, approved or not, by default.
#ifndef KERNEL_COMMON_SRC_API_POSCORCNV_H_
#define KERNEL_COMMON_SRC_API_POSCORCNV_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/API/moduleptr.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class epi_PosCorCnv : public epi_Module {
 public:
  epi_PosCorCnv();
  epi_PosCorCnv(const epi_PosCorCnv& cnvA);
  ~epi_PosCorCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The module part and the six ids (never the rotation centre).
  epi_PosCorCnv& operator=(const epi_PosCorCnv& cnvA);

  // "Process approved only" false and the main entries as in- and output.
  void init();
  // Negates the elements (1,3), (2,3), (3,1) and (3,2): the rotation seen
  // in the mirror of the image plane.
  static void mirror(ets_Float3DMat& matA);

  epi_DCRID inImageIdE;
  epi_DCRID inImageInfoIdE;
  epi_DCRID inSpatialGraphIdE;
  epi_DCRID outImageIdE;
  epi_DCRID outImageInfoIdE;
  epi_DCRID outSpatialGraphIdE;

  // The centre of the last correction (x and y rounded); work data only.
  const ets_Float3DVec& rotationCenter() const { return rotationCenterE; }

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  mutable ets_Float3DVec rotationCenterE;
};

// A new position correction converter held by ptrA alone, read from the stream
// (which is returned) or from exactly the named file (format detected on
// opening).
inline esm_InStream& epi_readPosCorCnv(epi_ModulePtr& ptrA, esm_InStream& inA) {
  return epi_readNewModule<epi_PosCorCnv>(ptrA, inA);
}
inline void epi_loadPosCorCnv(epi_ModulePtr& ptrA, const char* fileNameA) {
  epi_loadNewModule<epi_PosCorCnv>(ptrA, fileNameA);
}

#endif  // KERNEL_COMMON_SRC_API_POSCORCNV_H_
