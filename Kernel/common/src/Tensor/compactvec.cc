#include "Kernel/common/src/Tensor/compactvec.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

#if defined(__x86_64__) || defined(__i386__)
#define ETS_COMPACT_SIMD 1
#include "Kernel/common/src/Tensor/compactdot_simd.h"
#else
#define ETS_COMPACT_SIMD 0
#endif

namespace {

const int32 kVersion = 100;
const char kCreateSig[] = "void ets_CompactVec::create( const ets_FloatVec& vecA, int32 bitsA )";
const char kReadSig[] = "esm_InStream& ets_CompactVec::read( esm_InStream& inA )";

// Sixteen values always fill exactly `bits` words: the loops below work in
// such blocks and take the values after the last whole block one by one.
const int32 kBlock = 16;

// A stored value placed in the top bits of a 16-bit integer, sign kept:
// q * 2^(16 - bits).
inline int32 topAligned(uint32 patternA, int32 bitsA) {
  return static_cast<int16>(static_cast<uint16>(patternA << (16 - bitsA)));
}

inline uint32 lowMask(int32 bitsA) { return (1u << bitsA) - 1u; }

// A scaled value rounded to the nearest integer, ties to even. NaN, which
// an infinite or NaN source value gives, and values beyond int32 (a NaN
// maximum leaves the values unscaled) give the processor's result of an
// invalid conversion, INT32_MIN, whose stored low bits are all 0.
inline int32 quantised(float scaledA) {
  if (!(std::fabs(scaledA) < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32>(std::lrint(scaledA));
}

// Value i through a 32-bit window over the word holding its first bit and,
// when it runs on, the next one.
inline int32 valueAt(const int16* wordsA, int32 bitsA, int32 indexA) {
  int64 bit = static_cast<int64>(indexA) * bitsA;
  int64 word = bit >> 4;
  int32 offset = static_cast<int32>(bit & 15);
  uint32 window = static_cast<uint16>(wordsA[word]);
  if (offset + bitsA > 16) window |= static_cast<uint32>(static_cast<uint16>(wordsA[word + 1])) << 16;
  return topAligned((window >> offset) & lowMask(bitsA), bitsA);
}

// The sixteen values of one block (bitsA words). Inlined into loops with a
// constant bitsA, the shifts and masks become constants.
__attribute__((always_inline)) inline void unpackBlock(const int16* wordsA, int32 bitsA, int32* valuesA) {
  uint32 pending = 0;
  int32 count = 0;
  for (int32 k = 0; k < kBlock; ++k) {
    if (count < bitsA) {
      pending |= static_cast<uint32>(static_cast<uint16>(*wordsA++)) << count;
      count += 16;
    }
    valuesA[k] = topAligned(pending & lowMask(bitsA), bitsA);
    pending >>= bitsA;
    count -= bitsA;
  }
}

// The blocks at 8 and 16 bits need no shifting: on a little-endian machine
// value k is byte k (at 8 bits) or word k (at 16 bits) of the block.
__attribute__((always_inline)) inline void unpackBlock8(const int16* wordsA, int32* valuesA) {
  const uint8* bytes = reinterpret_cast<const uint8*>(wordsA);
  for (int32 k = 0; k < kBlock; ++k) valuesA[k] = static_cast<int32>(static_cast<int8>(bytes[k])) * 256;
}

__attribute__((always_inline)) inline void unpackBlock16(const int16* wordsA, int32* valuesA) {
  for (int32 k = 0; k < kBlock; ++k) valuesA[k] = wordsA[k];
}

template <int32 Bits>
__attribute__((always_inline)) inline void unpackAny(const int16* wordsA, int32 bitsA, int32* valuesA) {
  if constexpr (Bits == 8 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
    unpackBlock8(wordsA, valuesA);
  } else if constexpr (Bits == 16) {
    unpackBlock16(wordsA, valuesA);
  } else {
    unpackBlock(wordsA, bitsA, valuesA);
  }
}

// Float products p_i = (value_i * 2^(16 - bits)) * data_i in float, summed in
// double. The order of the additions is free; this one lets the SIMD
// kernels keep sixteen independent sums, one per position k in a block,
// and every instance (and every kernel) adds in it, so all give the same
// result: sum k over the blocks, then per parity l the tree
// ((k0 + k2) + (k4 + k6)) + ((k8 + k10) + (k12 + k14)) over k = l, l + 2,
// ..., then the two parities. Bits = 0 takes the bits at run time.
template <int32 Bits>
double blockSums(const int16* wordsA, int32 bitsA, int32 blocksA, const float* dataA) {
  const int32 bits = Bits != 0 ? Bits : bitsA;
  double s[kBlock] = {};
  for (int32 b = 0; b < blocksA; ++b) {
    int32 v[kBlock];
    unpackAny<Bits>(wordsA + static_cast<int64>(b) * bits, bits, v);
    const float* x = dataA + static_cast<int64>(b) * kBlock;
    for (int32 k = 0; k < kBlock; ++k) s[k] += static_cast<double>(static_cast<float>(v[k]) * x[k]);
  }
  double parity[2];
  for (int32 l = 0; l < 2; ++l) {
    parity[l] = ((s[l] + s[l + 2]) + (s[l + 4] + s[l + 6])) + ((s[l + 8] + s[l + 10]) + (s[l + 12] + s[l + 14]));
  }
  return 0.0 + (parity[0] + parity[1]);  // from +0, as the kernels start
}

// The dot product again, one value after the other, with every float
// product that overflows taken in double instead.
float wideDot(const int16* wordsA, int32 bitsA, int32 sizeA, const float* dataA, float bwdFactorA) {
  double sum = 0;
  for (int32 i = 0; i < sizeA; ++i) {
    float value = static_cast<float>(valueAt(wordsA, bitsA, i));
    float product = value * dataA[i];
    sum += std::isinf(product) && std::isfinite(dataA[i]) ? static_cast<double>(value) * dataA[i]
                                                          : static_cast<double>(product);
  }
  return static_cast<float>(sum * static_cast<double>(bwdFactorA));
}

// The values after the last whole block, one by one, then the factor.
float finishDot(const int16* wordsA, int32 bitsA, int32 sizeA, const float* dataA, float bwdFactorA, double sumA) {
  for (int32 i = sizeA / kBlock * kBlock; i < sizeA; ++i) {
    sumA += static_cast<double>(static_cast<float>(valueAt(wordsA, bitsA, i)) * dataA[i]);
  }
  float result = static_cast<float>(sumA * static_cast<double>(bwdFactorA));
  // A stored value times an input above about 1e34 overflows float before
  // the factor brings it back: finite data whose dot is well inside the
  // float range gave infinity (or NaN, with products of both signs). Only
  // such dot products are redone.
  if (!std::isfinite(result) && std::isfinite(bwdFactorA)) return wideDot(wordsA, bitsA, sizeA, dataA, bwdFactorA);
  return result;
}

// The unrolled loops for common bits, the general one otherwise.
double portableBlockSums(const int16* wordsA, int32 bitsA, int32 blocksA, const float* dataA) {
  switch (bitsA) {
    case 4: return blockSums<4>(wordsA, 4, blocksA, dataA);
    case 5: return blockSums<5>(wordsA, 5, blocksA, dataA);
    case 6: return blockSums<6>(wordsA, 6, blocksA, dataA);
    case 8: return blockSums<8>(wordsA, 8, blocksA, dataA);
    case 16: return blockSums<16>(wordsA, 16, blocksA, dataA);
    default: return blockSums<0>(wordsA, bitsA, blocksA, dataA);
  }
}

#if ETS_COMPACT_SIMD
// 0 before detection, else 1 + the best tier the processor has.
std::atomic<int32> g_simdTier{0};

int32 detectedTier() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") ? 2 : 1;
}
#endif

// Exact integer products of the top-aligned values: int64 holds any sum of
// them, which is what a double sum gives while it stays below 2^53.
template <int32 Bits>
int64 productLoop(const int16* aA, int32 bitsAA, const int16* bA, int32 bitsBA, int32 sizeA) {
  const int32 bitsA = Bits != 0 ? Bits : bitsAA;
  const int32 bitsB = Bits != 0 ? Bits : bitsBA;
  const int32 blocks = sizeA / kBlock;
  int64 sum = 0;
  for (int32 b = 0; b < blocks; ++b) {
    int32 va[kBlock], vb[kBlock];
    unpackAny<Bits>(aA + static_cast<int64>(b) * bitsA, bitsA, va);
    unpackAny<Bits>(bA + static_cast<int64>(b) * bitsB, bitsB, vb);
    // Each product of two 16-bit quantities fits into int32.
    for (int32 k = 0; k < kBlock; ++k) sum += static_cast<int64>(va[k] * vb[k]);
  }
  for (int32 i = blocks * kBlock; i < sizeA; ++i) {
    sum += static_cast<int64>(valueAt(aA, bitsA, i) * valueAt(bA, bitsB, i));
  }
  return sum;
}

}  // namespace

int32 ets_CompactVec::wordCount(int32 sizeA, int32 bitsA) {
  if (sizeA < 0 || bitsA < 2 || bitsA > 16) return -1;
  uint64 bits = static_cast<uint64>(sizeA) * static_cast<uint64>(bitsA);
  if (bits > 0xffffffffu) return -1;
  return static_cast<int32>(bits / 16 + 1);
}

ets_CompactVec::ets_CompactVec(const ets_FloatVec& vecA, int32 bitsA) : ets_CompactVec() { create(vecA, bitsA); }

ets_CompactVec::ets_CompactVec(const ets_CompactVec& vecA)
    : ert_RefCounted(), ebs_Object(), sizeE(0), bitsE(8), bwdFactorE(0) {
  operator=(vecA);
}

ets_CompactVec::ets_CompactVec(const ebs_Object& objectA) : ets_CompactVec() { operator=(objectA); }

ets_CompactVec& ets_CompactVec::operator=(const ets_CompactVec& vecA) {
  if (this == &vecA) return *this;
  dataArrE = vecA.dataArrE;
  sizeE = vecA.sizeE;
  bitsE = vecA.bitsE;
  bwdFactorE = vecA.bwdFactorE;
  return *this;
}

ebs_Object& ets_CompactVec::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_CompactVec))) {
    if (const ets_CompactVec* vec = dynamic_cast<const ets_CompactVec*>(&objectA)) return operator=(*vec);
  } else if (objectA.isA(ets_classIdOf(ets_CID_FloatVec))) {
    if (const ets_FloatVec* vec = dynamic_cast<const ets_FloatVec*>(&objectA)) {
      create(*vec, bitsE);
      return *this;
    }
  }
  throw ert_Error("ebs_Object& ets_CompactVec::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, "ets_CompactVec");
}

bool ets_CompactVec::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ets_classIdOf(ets_CID_CompactVec))) return false;
  const ets_CompactVec* other = dynamic_cast<const ets_CompactVec*>(&objectA);
  return other != nullptr && sizeE == other->sizeE && bitsE == other->bitsE && bwdFactorE == other->bwdFactorE &&
         dataArrE == other->dataArrE;
}

const ebs_ClassId& ets_CompactVec::classId() const { return ets_classIdOf(ets_CID_CompactVec); }

esm_OutStream& ets_CompactVec::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(sizeE);
    outA.write(bitsE);
    outA.write(bwdFactorE);
    dataArrE.write(outA);
    return outA;
  }
  outA.write("size =       ");
  outA.write(sizeE);
  outA.newLine();
  outA.write("bits =       ");
  outA.write(bitsE);
  outA.newLine();
  outA.write("bwd factor = ");
  outA.write(bwdFactorE);
  outA.newLine();
  outA.write("data arr =   ");
  dataArrE.write(outA);
  outA.newLine();
  return outA;
}

esm_InStream& ets_CompactVec::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Everything is read aside and taken only when it forms a packed vector:
  // decode and the dot products index size * bits bits of the words
  // unchecked, and would read past a shorter word array.
  int32 size = 0, bits = 0;
  float bwdFactor = 0;
  ebs_ShortArr words;
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("size =");
  inA.read(size);
  if (text) inA.expect("bits =");
  inA.read(bits);
  if (text) inA.expect("bwd factor =");
  inA.read(bwdFactor);
  if (text) inA.expect("data arr =");
  words.read(inA);
  // An emptied vector (size 0, no words) is written and read as it is.
  bool emptied = size == 0 && words.size() == 0 && bits >= 2 && bits <= 16;
  if (!emptied && (wordCount(size, bits) < 0 || words.size() != wordCount(size, bits))) {
    inA.parseError("%s:\nsize %i at %i bits does not match %i words", kReadSig, size, bits, words.size());
  }
  dataArrE = words;
  sizeE = size;
  bitsE = bits;
  bwdFactorE = bwdFactor;
  return inA;
}

void ets_CompactVec::free() {
  dataArrE.free();
  sizeE = 0;
}

void ets_CompactVec::create(const ets_FloatVec& vecA, int32 bitsA) {
  if (bitsA < 2 || bitsA > 16) throw ert_Error("%s\nbitsA > 16 or bitsA < 2 not supported", kCreateSig);
  const int32 size = vecA.size();
  const float* x = vecA.data;
  const int32 words = wordCount(size, bitsA);
  if (words < 0) throw ert_Error("%s\nConversion error", kCreateSig);

  float mn = vecA.min(), mx = vecA.max();
  float m = -mn > mx ? -mn : mx;
  const int32 top = (1 << (bitsA - 1)) - 1;
  float forward = m > 0 ? static_cast<float>(top) / m : 1.0f;
  const float topScaled = static_cast<float>(top * (1 << (16 - bitsA)));
  float bwdFactor = m / topScaled;
  // Below about 4e-34 the factor is a subnormal float, too coarse for the
  // values it scales back (8 % off at 1e-40), and 0 below about 2e-41, where
  // the vector decoded to zeros; below about 1e-34 the forward factor also
  // overflows. For such vectors the factor is the least multiple of the
  // smallest subnormal that keeps every value within +-top, and the values
  // are scaled by it in double.
  const bool subnormal = m > 0 && std::isfinite(m) && bwdFactor < FLT_MIN;
  if (subnormal) bwdFactor = static_cast<float>(std::ceil(static_cast<double>(m) / topScaled * 0x1p149) * 0x1p-149);
  const double backScale = static_cast<double>(bwdFactor) * (1 << (16 - bitsA));
  // Near the float maximum the factor may round up so far that +-top decodes
  // past it: a largest value of 3.4e38 at 8 bits decoded to infinity. Such a
  // factor is taken one step lower, and the largest value decodes finite.
  if (std::isfinite(m) && std::isinf(topScaled * bwdFactor)) bwdFactor = std::nextafter(bwdFactor, 0.0f);

  try {
    dataArrE.size(words);
  } catch (...) {
    sizeE = 0;  // the old words are gone: keep the object consistent
    throw;
  }
  int16* out = dataArrE.data;
  const uint32 mask = lowMask(bitsA);
  uint32 pending = 0;
  int32 count = 0, stored = 0;
  for (int32 i = 0; i < size; ++i) {
    float scaled = subnormal ? static_cast<float>(x[i] / backScale) : x[i] * forward;
    int32 q = quantised(scaled);
    pending |= (static_cast<uint32>(q) & mask) << count;
    count += bitsA;
    if (count >= 16) {
      out[stored++] = static_cast<int16>(static_cast<uint16>(pending));
      pending >>= 16;
      count -= 16;
    }
  }
  out[stored++] = static_cast<int16>(static_cast<uint16>(pending));
  if (stored != words) throw ert_Error("%s\nConversion error", kCreateSig);
  sizeE = size;
  bitsE = bitsA;
  bwdFactorE = bwdFactor;
}

void ets_CompactVec::decode(ebs_FloatArr& arrA) const {
  arrA.size(sizeE);
  if (sizeE == 0) return;
  const int16* words = dataArrE.data;
  const int32 blocks = sizeE / kBlock;
  for (int32 b = 0; b < blocks; ++b) {
    int32 v[kBlock];
    unpackBlock(words + static_cast<int64>(b) * bitsE, bitsE, v);
    float* y = arrA.data + static_cast<int64>(b) * kBlock;
    for (int32 k = 0; k < kBlock; ++k) y[k] = static_cast<float>(v[k]) * bwdFactorE;
  }
  for (int32 i = blocks * kBlock; i < sizeE; ++i) arrA.data[i] = static_cast<float>(valueAt(words, bitsE, i)) * bwdFactorE;
}

float ets_CompactVec::operator*(const ets_FloatVec& vecA) const {
  if (vecA.size() != sizeE) {
    throw ert_Error("%s:\nVectors have different size\n", "float ets_CompactVec::operator*( const ets_FloatVec& vecA )");
  }
  return dot(vecA.data);
}

float ets_CompactVec::dot(const float* dataA) const {
  if (sizeE == 0) return 0;
  const int16* w = dataArrE.data;
  const int32 blocks = sizeE / kBlock;
  double sum;
#if ETS_COMPACT_SIMD
  const int32 tier = ets_compactSimdTier();
  if (tier >= 1 && bitsE == 4) {
    sum = ets_compactBlocks4Sse2(w, blocks, dataA, 0.0);
  } else if (tier >= 1 && bitsE == 8) {
    sum = ets_compactBlocks8Sse2(w, blocks, dataA, 0.0);
  } else if (tier >= 1 && bitsE == 16) {
    sum = ets_compactBlocks16Sse2(w, blocks, dataA, 0.0);
  } else if (tier >= 2 && bitsE <= 8) {
    sum = ets_compactBlocksSsse3(w, bitsE, blocks, dataA, 0.0);
  } else {
    sum = portableBlockSums(w, bitsE, blocks, dataA);
  }
#else
  sum = portableBlockSums(w, bitsE, blocks, dataA);
#endif
  return finishDot(w, bitsE, sizeE, dataA, bwdFactorE, sum);
}

float ets_CompactVec::dotAnyBits(const float* dataA) const {
  if (sizeE == 0) return 0;
  const int16* w = dataArrE.data;
  return finishDot(w, bitsE, sizeE, dataA, bwdFactorE, blockSums<0>(w, bitsE, sizeE / kBlock, dataA));
}

int32 ets_compactSimdTier() {
#if ETS_COMPACT_SIMD
  int32 tier = g_simdTier.load(std::memory_order_relaxed);
  if (tier == 0) {
    tier = 1 + detectedTier();
    g_simdTier.store(tier, std::memory_order_relaxed);
  }
  return tier - 1;
#else
  return 0;
#endif
}

void ets_restrictCompactSimdTier(int32 maxTierA) {
#if ETS_COMPACT_SIMD
  const int32 best = detectedTier();
  g_simdTier.store(1 + (maxTierA < best ? maxTierA : best), std::memory_order_relaxed);
#else
  (void)maxTierA;
#endif
}

float ets_CompactVec::operator*(const ets_CompactVec& vecA) const {
  if (vecA.sizeE != sizeE) {
    throw ert_Error("%s:\nVectors have different size\n", "float ets_CompactVec::operator*( const ets_CompactVec& vecA )");
  }
  return product(vecA, true);
}

float ets_CompactVec::productAnyBits(const ets_CompactVec& vecA) const {
  if (vecA.sizeE != sizeE) return 0;
  return product(vecA, false);
}

float ets_CompactVec::product(const ets_CompactVec& vecA, bool fastA) const {
  if (sizeE == 0) return 0;
  const int16* a = dataArrE.data;
  const int16* b = vecA.dataArrE.data;
  int64 sum;
  switch (fastA && bitsE == vecA.bitsE ? bitsE : 0) {
    case 4: sum = productLoop<4>(a, 4, b, 4, sizeE); break;
    case 6: sum = productLoop<6>(a, 6, b, 6, sizeE); break;
    case 8: sum = productLoop<8>(a, 8, b, 8, sizeE); break;
    case 16: sum = productLoop<16>(a, 16, b, 16, sizeE); break;
    default: sum = productLoop<0>(a, bitsE, b, vecA.bitsE, sizeE); break;
  }
  double factor = static_cast<double>(bwdFactorE) * static_cast<double>(vecA.bwdFactorE);
  return static_cast<float>(factor * static_cast<double>(sum));
}
