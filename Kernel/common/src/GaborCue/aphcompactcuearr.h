// egc_APhCompactCueArr: amplitude-and-phase jets of one regular kernel family
// in quantised form: per kernel a 16-bit amplitude (round(a * 16384) of the
// unit-energy jet) and the 16-bit phase code, jet after jet. It keeps only
// the family's six numbers, is filled jet by jet or converted from a float
// jet array, and packs into 32-bit words (word 0 the word count, no
// checksum); it also reads the reduced array's packed form. Jets cannot be
// read back one by one. Stored and packed forms are outside input: the
// value count must hold 2 * block size * cues (in 64 bits), counts not
// negative, jets only with kernels (also when built), else ert_Error and the
// array unchanged; the block size is taken as stored. One writer at a time
// (cue( i, jet ) is const but writes).
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHCOMPACTCUEARR_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHCOMPACTCUEARR_H_

#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

class egc_APhReducedCueArr;

class egc_APhCompactCueArr : public evc_CueCollection {
 public:
  egc_APhCompactCueArr() {}
  egc_APhCompactCueArr(const egc_APhCompactCueArr& arrA);
  explicit egc_APhCompactCueArr(const ebs_Object& objectA);
  ~egc_APhCompactCueArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  int32 exportArrSize() const override;
  int32 exportArr(uint32* arrA, int32 arrSizeA) const override;
  int32 importArr(const uint32* arrA, int32 arrSizeA) override;
  evc_CueCollection& operator=(const evc_CueCollection& collectionA) override;
  int32 size() const override { return cuesE; }
  const evc_Cue& cue(int32 indexA) const override;

  virtual egc_APhCompactCueArr& operator=(const egc_APhCompactCueArr& arrA);

  egc_APhCompactCueArr& operator=(const egc_APhHomCueArr& arrA);
  egc_APhCompactCueArr& operator=(const egc_APhReducedCueArr& arrA);
  void gaborParam(int32 sizeA, const egc_GaborParam& gaborParamA);
  egc_GaborParam gaborParam() const;
  void cue(int32 indexA, const evc_Cue& cueA) const;

  mutable ebs_ShortArr valueArrE;
  int32 blockSizeE = 0;
  int32 cuesE = 0;
  int32 levelsE = 0;
  int32 directionsE = 0;
  float maximumE = 0.0f;
  float factorE = 0.0f;
  float sigmaE = 0.0f;
  float precisionE = 0.0f;

 private:
  void takeParameters(const egc_GaborParam& gaborParamA);
  void quantise(int32 indexA, const egc_APhCue& normalizedA) const;

  mutable egc_APhCue scratchE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHCOMPACTCUEARR_H_
