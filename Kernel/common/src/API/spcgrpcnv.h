// epi_SpcGrpCnv: a module that carries a graph of one layout onto the object
// found in the carrier. It holds two graphs by file reference: an input
// reference graph whose nodes correspond by index to the carrier's input
// graph, and an output graph (the layout wanted downstream). Each carrier's
// input graph gives the warp that takes the reference graph onto it; the
// output graph, warped the same way and given the input's principal matrix,
// goes to the output entry, and an image info present under its id gets the
// result's box and hull. Graphs not loaded yet are looked up along ORN_PATH
// and must pass the platform's access test. The input graph is held while
// the output entry may replace it. Processes every carrier by default.
#ifndef KERNEL_COMMON_SRC_API_SPCGRPCNV_H_
#define KERNEL_COMMON_SRC_API_SPCGRPCNV_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectfref.h"

class egp_SpatialGraph;

class epi_SpcGrpCnv : public epi_Module {
 public:
  epi_SpcGrpCnv();
  epi_SpcGrpCnv(const epi_SpcGrpCnv& cnvA);
  ~epi_SpcGrpCnv() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Loads the output graph, then the input reference graph, when named but
  // not held.
  void collectivate() override;
  void free() override { epi_Module::free(); }
  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  epi_DataFlowType dataFlowType() const override { return epi_DATA_PROCESS; }

  // The module part, both file references and the three ids.
  epi_SpcGrpCnv& operator=(const epi_SpcGrpCnv& cnvA);

  ebs_ObjectFRef outputGraphE;
  ebs_ObjectFRef inputReferenceGraphE;
  epi_DCRID inSpatialGraphIdE;
  epi_DCRID outSpatialGraphIdE;
  epi_DCRID outImageInfoIdE;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  // The graph the reference holds, loaded first when it holds none.
  const egp_SpatialGraph& graphOf(const ebs_ObjectFRef& refA, const char* whatA) const;
};

#endif  // KERNEL_COMMON_SRC_API_SPCGRPCNV_H_
