// vpt_JpvPreCue: a face crop stored block-coded: luminance and optional
// chrominance through vpt_Jpv, the landmark graph through vpt_graphEncode,
// the caller's id and the parameter sets that decode the planes. It expands
// on every request (nothing cached). The binary form closes its payload with
// a byte sum tested before any field changes; binary size is measured by
// updateBinarySize once the record is filled and read as stored.
#ifndef KERNEL_COMMON_SRC_PRECUE_JPVPRECUE_H_
#define KERNEL_COMMON_SRC_PRECUE_JPVPRECUE_H_

#include "Kernel/common/src/PreCue/cuejpv.h"
#include "Kernel/common/src/PreImage/codedplanes.h"
#include "Kernel/common/src/VisualCue/precue.h"

class vpt_JpvPreCue : public vpi_CodedRecord<evc_PreCue, vpt_JpvTraits> {
 public:
  vpt_JpvPreCue() {}
  vpt_JpvPreCue(const vpt_JpvPreCue& srcA);
  explicit vpt_JpvPreCue(const ebs_Object& objectA);
  ~vpt_JpvPreCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Any pre-cue is equal: no field is compared.
  bool operator==(const ebs_Object& objectA) const override { return evc_PreCue::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using evc_PreCue::operator=;
  evc_PreCue& operator=(const evc_PreCue& preCueA) override;
  virtual vpt_JpvPreCue& operator=(const vpt_JpvPreCue& srcA);

  int32 binarySize() const override { return binarySizeE; }
  int32 id() const override { return idE; }
  bool hasGraph() const override { return true; }
  void getGraph(egp_SpatialGraph& graphA) const override;

  int32 idE = 0;
  ebs_ByteArr graphData;

 private:
  void writeFields(esm_OutStream& outA) const;
  void readFields(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_PRECUE_JPVPRECUE_H_
