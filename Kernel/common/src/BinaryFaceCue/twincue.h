// vfh_TwinCue: a cue made of two cues, a first half and an optional second
// half, each any evc_Cue or absent. It compares with another twin cue by the
// mean of the halves' own similarities (the first halves' alone when this cue
// has no second half), and exports as a packed array: size in bytes, class
// number 0x415014, the first half's export (or one 0 word), the second half's
// (or one 0 word), and a checksum that makes the words sum to 0xFFFFFFFF
// when the halves' exports do. A half that sim or the export needs but is
// absent, or that holds no cue, raises; so does an export of more than
// 0x3FFFFFFF words. Reading refuses a half that is no cue, and sets each
// half as it is read. Equality compares the class only. One thread at a
// time.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_TWINCUE_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_TWINCUE_H_

#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_TwinCue : public evc_Cue {
 public:
  vfh_TwinCue() {}
  VFH_COMMON_DECLARATIONS(vfh_TwinCue, evc_Cue);
  ~vfh_TwinCue() override;

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // The halves stay in place.
  void free() override {}

  int32 exportArrSize() const override;
  int32 exportArr(uint32* arrA, int32 arrSizeA) const override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;

  virtual vfh_TwinCue& operator=(const vfh_TwinCue& cueA);

  // The half a reference holds as a cue: null when empty; an object that is
  // no cue raises (signatureA names the caller).
  static const evc_Cue* half(const ebs_ObjectRef& refA, const char* signatureA);

  ebs_ObjectRef cue1RefE;
  ebs_ObjectRef cue2RefE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_TWINCUE_H_
