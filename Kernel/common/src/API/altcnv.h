// epi_AltCnv: a module that brings carrier objects into a reference frame.
// It fits a 2-D transform of the configured type taking a source reference
// object of the carrier (image info, image, point cluster or spatial graph)
// onto a destination reference the module holds by file reference
// (rectangle, spatial graph or point cluster), composes it with optional
// fixed transforms before and after, stores the result in the carrier and
// writes transformed copies of the listed carrier objects: images warped to a
// fixed size (a stored size of more than 2^24 pixels is refused), graphs and
// clusters mapped point by point, image infos with their box and polygon
// mapped (or taken from a graph converted in the same pass). Entries without
// an object count as absent; a pair whose destination is its source
// converts from a copy. Processes every carrier by default.
#ifndef KERNEL_COMMON_SRC_API_ALTCNV_H_
#define KERNEL_COMMON_SRC_API_ALTCNV_H_

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/alttype.h"

class ets_Float3DAlt;

class epi_AltCnv : public epi_Module {
 public:
  epi_AltCnv();
  epi_AltCnv(const epi_AltCnv& cnvA);
  explicit epi_AltCnv(const ebs_Object& objectA);
  ~epi_AltCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Loads the destination reference's file, then the fixed transforms'.
  void collectivate() override;
  // The module part; then the references and the pair lists are emptied.
  void free() override;
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The module part and every field; the fixed transforms are cloned.
  epi_AltCnv& operator=(const epi_AltCnv& cnvA);

  // Converts the object under srcIdA into a new one under dstIdA.
  void addObject(epi_DCRID srcIdA, epi_DCRID dstIdA);

  epi_DCRID srcRefObjIdE;
  ebs_ObjectFRef dstRefObjRefE;
  ebs_BitField groupBfE;
  ets_AltType altTypeE;
  ebs_ObjectRef preAltRefE;
  ebs_ObjectRef postAltRefE;
  epi_DCRID effAltIdE;
  ebs_IntArr srcIdArrE;
  ebs_IntArr dstIdArrE;
  int32 widthE;
  int32 heightE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  // The fitted transform of the carrier's source reference onto the
  // destination reference, the identity when either is missing.
  ets_Float3DAlt fit() const;
};

inline const ebs_ClassId& epi_classAt(int32 classIdA) { return epi_classIdOf(static_cast<uint32>(classIdA)); }

typedef ebs_TypedObjectPtr<epi_AltCnv, epi_CID_AltCnv, epi_classAt> epi_AltCnvPtr;

#endif  // KERNEL_COMMON_SRC_API_ALTCNV_H_
