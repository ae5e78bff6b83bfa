// vqc_CueCreator: the cue creator of quantised cues. A feature-vector
// creator makes the float vector of a face image and its landmark graph,
// the quantiser turns it into a fresh vqc_Cue that replaces the caller's
// cue, which then gets the creator's format id, the stamp of a byte image
// (32000 samples; 0 for other images) and, with a relator, the inv norm
// 1/sqrt of its raw self-similarity (1.0 at or below 1e-20 and without a
// relator). process changes nothing in the creator.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_CUECREATOR_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_CUECREATOR_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/QuantizedCue/cue.h"

class vqc_Relator;

// The inv norm of cueA under relatorA (null: none): 1/sqrt of the raw
// self-similarity in double precision, 1.0 when that is not above 1e-20.
float vqc_invNorm(const vqc_Relator* relatorA, const vqc_Cue& cueA);

class vqc_CueCreator : public vcv_CueCreator {
 public:
  vqc_CueCreator() {}
  VQC_COMMON_DECLARATIONS(vqc_CueCreator, vcv_CueCreator);
  ~vqc_CueCreator() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using vcv_CueCreator::operator=;
  const ebs_ClassId& cueClassId() const override { return vqc_classIdOf(vqc_CID_Cue); }
  const ebs_ClassId& imageClassId() const override;
  int32 cueFormatId() const override { return cueFormatIdE; }
  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, float lmConfA,
                evc_Cue& cueA) const override;
  virtual vqc_CueCreator& operator=(const vqc_CueCreator& creatorA);

  ebs_ObjectRef fvcE;
  ebs_ObjectRef qtzE;
  ebs_ObjectRef relE;
  int32 cueFormatIdE = 0;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_CUECREATOR_H_
