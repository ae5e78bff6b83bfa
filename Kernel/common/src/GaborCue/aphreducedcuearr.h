// egc_APhReducedCueArr: the smallest form of an amplitude-and-phase jet
// array: the compact array's quantised entries cut to the top absBitsE
// (1..14) amplitude bits and phsBitsE (1..16) phase bits, packed back to
// back into 32-bit words (least significant bit first). Made from a
// compact or float jet array as a whole, expanded back into 16-bit pairs
// for comparison. An amplitude that rounds to 2^absBitsE saturates at the
// largest field value. Stored and packed forms are outside input: widths
// outside their ranges, negative counts, jets without kernels and streams
// shorter than their entries need (n * E > 32 * W) raise ert_Error before
// anything is allocated. Jets cannot be read one by one. One writer at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHREDUCEDCUEARR_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHREDUCEDCUEARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"

// Expands nA entries of a bit stream of srcSizeA words into 2 * nA values
// (amplitude, phase, ...); words beyond the stream read as 0.
void egc_APhReducedCueArr_extractCues(const uint32* srcArrA, int32 srcSizeA, int32 nA, int16 absBitsA, int16 phsBitsA,
                                      int16* dstArrA, int32 dstArrSizeA);

class egc_APhReducedCueArr : public evc_CueCollection {
 public:
  egc_APhReducedCueArr() {}
  egc_APhReducedCueArr(const egc_APhReducedCueArr& arrA);
  explicit egc_APhReducedCueArr(const ebs_Object& objectA);
  ~egc_APhReducedCueArr() override {}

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

  virtual egc_APhReducedCueArr& operator=(const egc_APhReducedCueArr& arrA);
  egc_APhReducedCueArr& operator=(const egc_APhCompactCueArr& aphCompactCueArrA);
  egc_APhReducedCueArr& operator=(const egc_APhHomCueArr& arrA);

  void extractCues(int16* arrA, int32 arrSizrA) const;
  void extractCues(ebs_ShortArr& arrA) const;
  egc_GaborParam gaborParam() const;
  void gaborParam(const egc_GaborParam& gaborParamA);
  // The number of entries, levels * directions * cues.
  int64 entries() const { return static_cast<int64>(levelsE) * directionsE * cuesE; }

  int16 absBitsE = 14;
  int16 phsBitsE = 16;
  int16 levelsE = 0;
  int16 directionsE = 0;
  float maximumE = 0.0f;
  float factorE = 0.0f;
  float sigmaE = 0.0f;
  float precisionE = 0.0f;
  int32 cuesE = 0;
  ebs_IntArr wordArrE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHREDUCEDCUEARR_H_
