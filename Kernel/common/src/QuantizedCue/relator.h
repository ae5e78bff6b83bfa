// vqc_Relator: the similarity of two quantised cues, or of two packed
// templates read straight from memory. Its data set holds the weights (id
// 0, an ebs_FloatArr), the quantum exponent q (id 1, an ebs_IntObj) and,
// with apply internal delta, a delta term (id 2, an ebs_FloatObj). init
// raises every weight to unbias exp and rescales to the former mean, and
// with a group fraction weights the last words one weight per word (the
// mean of its values' weights; only for q = 4).
//
// Raw similarity over N words: q = 4 sums exact odd products (2a-15)(2b-15)
// times single-precision weights into a double (four times the general
// sum), grouped words one product per word, and after each termination
// stage stops when the stage's threshold exceeds the sum; other q sum
// (a-c)(b-c)w with c = 2^(q-1) - 0.5. The result then passes both inv norms,
// the linear map and optionally the logistic map with its same-image factor.
//
// Outside input handled soundly: init refuses q outside 1..31, a group
// fraction outside 0..1, grouping with q other than 4, entries of the wrong
// class and a rescaling by a zero or non-finite mean (the relator stays
// uninitialised); cues and templates that hold fewer than N data words are
// refused instead of read past. isConsistent has a sized form that reads
// only inside the caller's words; the comparison's report step uses it.
// An initialised relator is only read by its comparisons: any number of
// threads may compare at once.
#ifndef KERNEL_COMMON_SRC_QUANTIZEDCUE_RELATOR_H_
#define KERNEL_COMMON_SRC_QUANTIZEDCUE_RELATOR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/QuantizedCue/cue.h"

class vqc_Relator : public evc_Relator {
 public:
  vqc_Relator() {}
  VQC_COMMON_DECLARATIONS(vqc_Relator, evc_Relator);
  ~vqc_Relator() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_Relator::operator=;
  bool isCompatibleCue1(const ebs_ClassId& classIdA) const override;
  bool isCompatibleCue2(const ebs_ClassId& classIdA) const override;
  bool query3() const override { return true; }
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  float sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const override;
  uint32 imageStamp(const evc_Cue& cueA) const override;
  uint32 imageStamp(const uint32* arrA, int32 arrSizeA) const override;
  // Trusts the template's own length word (and reads 4 bytes before and up
  // to 48 after it in the alignment test): for memory known to hold it.
  bool isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const override;
  // Reads only the arrSizeA words at arrA: the alignment test tries only
  // offsets whose 44 header bytes lie inside them.
  bool isConsistent(const uint32* arrA, int32 arrSizeA, ebs_String* reportPtrA) const;
  virtual vqc_Relator& operator=(const vqc_Relator& relatorA);

  void init() const;
  bool isInitialized() const { return initializedE; }
  float rawSim(const vqc_Cue& cue1A, const vqc_Cue& cue2A) const;
  // The raw similarity of N data words each (no checks).
  float rawSim(const uint32* data1A, const uint32* data2A) const;

  ebs_ObjectRef dataE;
  ebs_FloatArr trmThrArrE;
  float unbiasExpE = 0.0f;
  float groupFractionE = 0.0f;
  bool applyInternalDeltaE = false;
  float simFactorE = 0.0f;
  float simDeltaE = 0.0f;
  bool logisticMapE = false;
  float imageStampFactorE = 1.0f;
  float imageStampThrE = 0.98f;
  int32 cueFormatIdE = -1;

  // Derived by init.
  int32 quantumExponent() const { return quantumExponentE; }
  const ebs_FloatArr& weights() const { return weightArrE; }
  int32 valuesPerWord() const { return valuesPerWordE; }
  int32 wordCount() const { return wordCountE; }
  int32 keptWords() const { return keptWordsE; }
  float deltaTerm() const { return deltaTermE; }

 private:
  void initFields() const;
  bool checkTemplate(const uint32* arrA, int32 wordsA, bool allowBeforeA, ebs_String* reportPtrA) const;
  [[noreturn]] void reportAndRaise(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA,
                                   const char* reasonA) const;

  mutable int32 quantumExponentE = 0;
  mutable ebs_FloatArr weightArrE;
  mutable bool initializedE = false;
  mutable int32 valuesPerWordE = 0;
  mutable int32 wordCountE = 0;
  mutable int32 keptWordsE = 0;
  mutable float deltaTermE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_QUANTIZEDCUE_RELATOR_H_
