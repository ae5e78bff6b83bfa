// vfr_FusedCue bundles the cues several converters made of one face, packed
// as a five-word header and the members' packed forms; vfr_FusedRelator
// compares two of them member by member, with one relator and weight per
// member, as the weighted mean of the non-negative member similarities or
// through a scalar map, live or packed. The packed comparison checks both
// headers, every member's extent and the relator count before it reads a
// member (a template is outside input). The relator's scratch vector makes
// one relator serve one thread at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FUSEDCUE_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FUSEDCUE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfr_FusedCue : public evc_Cue {
 public:
  vfr_FusedCue() {}
  vfr_FusedCue(const vfr_FusedCue& cueA);
  explicit vfr_FusedCue(const ebs_Object& objectA);
  ~vfr_FusedCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override { cueArrE.collectivate(); }
  void free() override { cueArrE.free(); }
  evc_Cue& operator=(const evc_Cue& cueA) override;
  int32 exportArrSize() const override;
  int32 exportArr(uint32* arrA, int32 arrSizeA) const override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;

  virtual vfr_FusedCue& operator=(const vfr_FusedCue& cueA);

  // Member i as a cue; raises for one that is missing or no cue.
  const evc_Cue& member(int32 indexA, const char* sigA) const;

  ebs_ObjectArr cueArrE;
};

class vfr_FusedRelator : public evc_Relator {
 public:
  vfr_FusedRelator() {}
  vfr_FusedRelator(const vfr_FusedRelator& relatorA);
  explicit vfr_FusedRelator(const ebs_Object& objectA);
  ~vfr_FusedRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override { relatorArrE.collectivate(); }
  void free() override {
    relatorArrE.free();
    weightArrE.size(0);
  }
  evc_Relator& operator=(const evc_Relator& relatorA) override;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const override;
  void vec(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA) const override;

  virtual vfr_FusedRelator& operator=(const vfr_FusedRelator& relatorA);

  ebs_ObjectArr relatorArrE;
  ebs_FloatArr weightArrE;
  ebs_ObjectRef sclMapE;

 private:
  const evc_Relator& relator(int32 indexA, const char* sigA) const;
  float mapped(const ets_FloatVec& vecA, const char* sigA) const;

  mutable ets_FloatVec simVecE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FUSEDCUE_H_
