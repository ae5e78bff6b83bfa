// Two relators of the recognition setup.
//
// vfr_ScalarMapRelator calibrates a similarity: from an inner relator (or
// the first cue itself), or, with a scalar map, the map's value of the
// vector relation of the two cues; then (s + offset) x factor. With a map
// the scratch vector is written in const calls: one thread at a time.
//
// vfr_SdkRelator carries the relator, clusterer and cluster relator of one
// relator model: every relator operation goes to the held relator, the
// accessors hand out the held clusterer and cluster relator.
//
// Held objects of other classes than named are taken as read; either
// relator raises where such an object is used, as does an SDK relator
// without relator (its image-stamp query then answers false).
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_RELATORS_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_RELATORS_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/VisualCue/clustering.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfr_ScalarMapRelator : public evc_Relator {
 public:
  vfr_ScalarMapRelator() {}
  vfr_ScalarMapRelator(const vfr_ScalarMapRelator& relatorA);
  explicit vfr_ScalarMapRelator(const ebs_Object& objectA);
  ~vfr_ScalarMapRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Versions 100 (references only) and 101.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_Relator& operator=(const evc_Relator& relatorA) override;
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;

  virtual vfr_ScalarMapRelator& operator=(const vfr_ScalarMapRelator& relatorA);

  ebs_ObjectRef relatorE;
  ebs_ObjectRef sclMapE;
  float simOffsetE = 0.0f;
  float simFactorE = 1.0f;

 private:
  mutable ets_FloatVec vecE;
};

class vfr_SdkRelator : public evc_Relator {
 public:
  vfr_SdkRelator() {}
  vfr_SdkRelator(const vfr_SdkRelator& relatorA);
  explicit vfr_SdkRelator(const ebs_Object& objectA);
  ~vfr_SdkRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  evc_Relator& operator=(const evc_Relator& relatorA) override;
  bool isCompatibleCue1(const ebs_ClassId& classIdA) const override;
  bool isCompatibleCue2(const ebs_ClassId& classIdA) const override;
  // The held objects (still owned here), none when empty.
  evc_Clusterer* clusterer() const override;
  evc_ClusterRelator* clusterRelator() const override;
  bool query3() const override;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const override;
  float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const override;
  void vec(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA) const override;
  uint32 imageStamp(const evc_Cue& cueA) const override;
  uint32 imageStamp(const uint32* arrA, int32 arrSizeA) const override;
  bool isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const override;

  virtual vfr_SdkRelator& operator=(const vfr_SdkRelator& relatorA);

  ebs_ObjectRef relatorE;
  ebs_ObjectRef clustererE;
  ebs_ObjectRef clusterRelatorE;

 private:
  const evc_Relator& relator(const char* sigA) const;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_RELATORS_H_
