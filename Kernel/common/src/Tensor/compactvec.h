// ets_CompactVec, the bit-quantised float vector stored models keep their
// feature data in: every value is a signed integer of 2 to 16 bits (two's
// complement), all share one backward factor, and the integers are packed
// least significant bit first into 16-bit words, floor(size * bits / 16) + 1
// of them, without gaps. The value of stored integer q is
// q * 2^(16 - bits) * bwdFactor. Dot products work on the packed words.
//
// Every object keeps the packed invariant: 2 <= bits <= 16 and exactly that
// word count (an emptied object has size 0 and no words). The reader refuses
// stored data that breaks it, so decode and the dot products can trust it.
#ifndef KERNEL_COMMON_SRC_TENSOR_COMPACTVEC_H_
#define KERNEL_COMMON_SRC_TENSOR_COMPACTVEC_H_

#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class ets_CompactVec : public ebs_Object {
 public:
  ets_CompactVec() : sizeE(0), bitsE(8), bwdFactorE(0) {}
  ets_CompactVec(const ets_FloatVec& vecA, int32 bitsA);
  ets_CompactVec(const ets_CompactVec& vecA);
  explicit ets_CompactVec(const ebs_Object& objectA);
  ~ets_CompactVec() override {}

  virtual ets_CompactVec& operator=(const ets_CompactVec& vecA);
  // A float vector is quantised with the current bits.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Drops the words and the size; bits and factor stay.
  void free() override;

  // Quantises vecA: bitsA outside 2..16 raise ert_Error before anything
  // changes. Rounding is to nearest, ties to even; NaN and infinite values
  // are taken (a value whose scaling gives NaN is stored as 0).
  void create(const ets_FloatVec& vecA, int32 bitsA);
  void decode(ebs_FloatArr& arrA) const;
  // Scales every value; the stored integers stay.
  void scaleBwdFactor(float factorA) { bwdFactorE *= factorA; }
  // Sizes must agree (ert_Error otherwise). The bits of the two compact
  // vectors may differ.
  float operator*(const ets_FloatVec& vecA) const;
  float operator*(const ets_CompactVec& vecA) const;
  // Dot product with the size() floats from dataA on (the caller's promise).
  float dot(const float* dataA) const;
  // The same products through the portable loop for any bits (size
  // mismatch: 0); the fast loops and kernels must agree with it exactly.
  float dotAnyBits(const float* dataA) const;
  float productAnyBits(const ets_CompactVec& vecA) const;

  int32 size() const { return sizeE; }
  int32 bits() const { return bitsE; }
  float bwdFactor() const { return bwdFactorE; }
  const ebs_ShortArr& words() const { return dataArrE; }

  // floor(sizeA * bitsA / 16) + 1 with the product in uint32, as stored
  // data counts it; -1 when that product wraps.
  static int32 wordCount(int32 sizeA, int32 bitsA);

 private:
  float product(const ets_CompactVec& vecA, bool fastA) const;

  int32 sizeE;
  int32 bitsE;
  float bwdFactorE;
  ebs_ShortArr dataArrE;
};

// The dot product's kernels: 0 the portable loops, 1 SSE2, 2 SSSE3 (the best
// the processor has, detected on first use). Every tier gives the same bits;
// tests and benchmarks may restrict it to compare them (not while another
// thread computes dot products).
int32 ets_compactSimdTier();
void ets_restrictCompactSimdTier(int32 maxTierA);

#endif  // KERNEL_COMMON_SRC_TENSOR_COMPACTVEC_H_
