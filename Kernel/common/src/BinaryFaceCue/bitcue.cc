#include "Kernel/common/src/BinaryFaceCue/bitcue.h"

#include <algorithm>
#include <bit>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"

namespace {

const int32 kBitCueVersion = 100;

}  // namespace

vfh_BitCue::vfh_BitCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

vfh_BitCue::vfh_BitCue(const vfh_BitCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

ebs_Object& vfh_BitCue::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) return operator=(static_cast<const vfh_BitCue&>(objectA));
  const ebs_FloatArr* floats = dynamic_cast<const ebs_FloatArr*>(&objectA);
  if (floats == nullptr || !objectA.isA(ebs_basicClassId(ebs_CID_FloatArr))) {
    throw ert_Error("ebs_Object& vfh_BitCue::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, classId().name);
  }
  const int32 n = floats->size();
  const int32 words = vfh_internal::wordCount(n);
  bitArrE.size(words);
  sizeE = n;
  for (int32 w = 0; w < words; ++w) {
    const int32 k = std::min(n - 32 * w, 32);
    uint32 word = 0;
    // "Not <= 0" rather than "> 0": a NaN sets its bit.
    for (int32 i = 0; i < k; ++i) {
      if (!((*floats)[32 * w + i] <= 0.0f)) word |= 1u << i;
    }
    bitArrE[w] = static_cast<int32>(word);
  }
  return *this;
}

evc_Cue& vfh_BitCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

vfh_BitCue& vfh_BitCue::operator=(const vfh_BitCue& cueA) {
  if (&cueA == this) return *this;
  sizeE = cueA.sizeE;
  bitArrE = cueA.bitArrE;
  return *this;
}

const ebs_ClassId& vfh_BitCue::classId() const { return vfh_classIdOf(vfh_CID_BitCue); }

esm_OutStream& vfh_BitCue::write(esm_OutStream& outA) const {
  vfh_internal::writeHead(*this, outA, kBitCueVersion);
  vfh_internal::writeField(outA, "size =    ", [&] { outA.write(sizeE); });
  vfh_internal::writeField(outA, "bit arr = ", [&] { bitArrE.write(outA); });
  return outA;
}

esm_InStream& vfh_BitCue::read(esm_InStream& inA) {
  vfh_internal::readHead(*this, inA, kBitCueVersion);
  int32 size = 0;
  ebs_IntArr bits;
  vfh_internal::expectKey(inA, "size =");
  inA.read(size);
  vfh_internal::expectKey(inA, "bit arr =");
  bits.read(inA);
  // Size and words are taken as stored: sim compares only the words both
  // cues hold, so fewer words than the size needs are never read past.
  sizeE = size;
  bitArrE = bits;
  return inA;
}

void vfh_BitCue::free() {
  bitArrE.free();
  sizeE = 0;
}

float vfh_BitCue::sim(const evc_Cue& cueA) const {
  if (!cueA.isA(classId())) {
    throw ert_Error("float vfh_BitCue::sim( const evc_Cue& cueA ) const:\ncannot compare with %s", cueA.classId().name);
  }
  const vfh_BitCue& other = static_cast<const vfh_BitCue&>(cueA);
  const int32 n = std::min(sizeE, other.sizeE);
  // No bit to compare (two default cues, or one of size 0): the share of
  // equal bits was 0 / 0, a NaN handed back as a similarity. Nothing compared
  // is no agreement found: 0.
  if (n == 0) return 0.0f;
  // A stored cue of a negative size, or holding fewer words than its size
  // needs, compared the words it holds and counted the bits it lacks as
  // equal: a damaged cue (size -1, or 1000 bits and no word) matched every
  // cue with 1. Such a cue is refused, not compared.
  const int32 words = vfh_internal::wordCount(n);
  if (n < 0 || bitArrE.size() < words || other.bitArrE.size() < words) {
    throw ert_Error("float vfh_BitCue::sim( const evc_Cue& cueA ) const:\n%i bits cannot be compared over %i and %i "
                    "words",
                    n, bitArrE.size(), other.bitArrE.size());
  }
  // 64-bit: the largest cues (2^26 words) may differ in 2^31 bits.
  int64 d = 0;
  for (int32 w = 0; w < words; ++w) {
    d += std::popcount(static_cast<uint32>(bitArrE[w]) ^ static_cast<uint32>(other.bitArrE[w]));
  }
  return static_cast<float>(n - d) / static_cast<float>(n);
}
