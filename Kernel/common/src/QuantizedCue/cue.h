// vqc_Cue: a sequence of small unsigned levels of `bits` bits each, packed
// `pack size` to a 32-bit word, least significant first, with the format
// id of the pipeline that made it, the reciprocal of its norm and the stamp
// of the image it came from. It leaves the library as a packed template:
// 11 header words (length in bytes, class number, export format 0, format
// id, size, bits, pack size, inv norm's float bits, image stamp, data word
// count, checksum) and the data words, all words summing to 0xFFFFFFFF.
// importArr is outside input: the header must describe exactly the words
// given (at least 11, word 9 = n - 11), else "Corrupt data"; size, bits and
// pack size are taken as written, as by the stored forms, so every export
// reads back. Every refusal comes before a field changes.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_CUE_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_CUE_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/QuantizedCue/vqc_internal.h"
#include "Kernel/common/src/VisualCue/cue.h"

// Words of a packed template before the data words.
inline constexpr int32 vqc_kHeaderWords = 11;

class vqc_Cue : public evc_Cue {
 public:
  vqc_Cue() {}
  VQC_COMMON_DECLARATIONS(vqc_Cue, evc_Cue);
  ~vqc_Cue() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_Cue::operator=;
  int32 formatId() const override { return formatIdE; }
  int32 exportArrSize() const override { return vqc_kHeaderWords + dataE.size(); }
  int32 exportArr(uint32* arrA, int32 arrSizeA) const override;
  int32 importArr(const uint32* arrA, int32 arrSizeA) override;
  virtual vqc_Cue& operator=(const vqc_Cue& cueA);

  // sizeA values: ceil(sizeA / pack size) zero words (the buffer is kept
  // when large enough). Pack size must be set first.
  void size(int32 sizeA);

  int32 sizeE = 0;
  int32 bitsE = 0;
  int32 packSizeE = 0;
  ebs_IntArr dataE;
  int32 formatIdE = 0;
  float invNormE = 1.0f;
  uint32 imageStampE = 0;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_CUE_H_
