// evc_CompactCue: a float cue quantised to signed integers of 2 to 16 bits
// with one common scale, kept as a bit stream in 16-bit units. It compares
// by integer correlation, maps the result through the Fermi table, expands
// back into a float cue and packs into (and from) the compact template form.
// Stored data is outside input: size and bits are checked on every read and
// import (a stored width of 1 to 16 bits is taken; create makes 2 to 16),
// and no operation reads past the data array, even after free (the
// missing values count as 0). Equality compares the class only. One thread
// at a time.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_COMPACTCUE_H_
#define KERNEL_COMMON_SRC_VISUALCUE_COMPACTCUE_H_

#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/simmap.h"

class evc_FloatCue;

class evc_CompactCue : public evc_Cue {
 public:
  evc_CompactCue() {}
  evc_CompactCue(const evc_CompactCue& cueA);
  ~evc_CompactCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  evc_Cue& operator=(const evc_Cue& cueA) override;
  int32 formatId() const override;
  int32 exportArrSize() const override;
  // Refuses a buffer shorter than exportArrSize words.
  int32 exportArr(uint32* arrA, int32 arrSizeA) const override;
  int32 importArr(const uint32* arrA, int32 arrSizeA) override;
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override;

  virtual evc_CompactCue& operator=(const evc_CompactCue& cueA);

  // Quantises cueA (finite values only, at most 4096 of them) to bitsA bits.
  void create(const evc_FloatCue& cueA, int32 bitsA);
  void floatCue(evc_FloatCue& cueA) const;
  // The dot product of the two dequantised value vectors.
  float rawSim(const evc_Cue& cueA) const;

  // Sum of the rounded products of the values of two streams of equal size;
  // the callers guarantee that each stream holds size values of its bits.
  static int32 rawCorrl(const uint16* data1A, uint32 size1A, uint32 bits1A, const uint16* data2A, uint32 size2A,
                        uint32 bits2A);
  // Two packed compact cues, compared without building cue objects.
  static float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA, evc_SimMapType mapA);

  int32 formatIdE = 0;
  float fermiCenterE = 0.0f;
  float fermiFactorE = 20.0f;
  int32 sizeE = 0;
  int32 bitsE = 16;
  float invNormE = 1.0f;
  ebs_ShortArr dataArrE;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_COMPACTCUE_H_
