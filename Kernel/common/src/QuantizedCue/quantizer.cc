#include "Kernel/common/src/QuantizedCue/quantizer.h"

#include "Kernel/common/src/Tensor/vectormap.h"

namespace {

const int32 kVersion = 100;
const char kMapSig[] = "void vqc_Quantizer::map( const ets_FloatVec& fVecA, vqc_Cue& cueA ) const";

// The held vector map, or null when none is set; anything else is refused
// before it would be downcast.
const ets_VectorMap* vectorMapOf(const ebs_ObjectRef& refA, const char* signatureA) {
  if (refA.isNull()) return nullptr;
  const ets_VectorMap* map = dynamic_cast<const ets_VectorMap*>(refA.get());
  if (map == nullptr) throw ert_Error("%s:\nvec map (%s) is not ets_VectorMap", signatureA, refA.get()->classId().name);
  return map;
}

}  // namespace

VQC_COMMON_MEMBERS_NOBASE(vqc_Quantizer, vqc_CID_Quantizer)

vqc_Quantizer& vqc_Quantizer::operator=(const vqc_Quantizer& quantizerA) {
  if (this == &quantizerA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerVecMap = vecMapE.ptr();
  vecMapE = quantizerA.vecMapE;
  qtmExpE = quantizerA.qtmExpE;
  idxArrE = quantizerA.idxArrE;
  thrArrE = quantizerA.thrArrE;
  return *this;
}

esm_OutStream& vqc_Quantizer::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, kVersion);
  vqc_internal::writeField(outA, "vec map = ", [&] { vecMapE.write(outA); });
  vqc_internal::writeField(outA, "qtm exp = ", [&] { outA.write(qtmExpE); });
  vqc_internal::writeField(outA, "idx arr = ", [&] { idxArrE.write(outA); });
  vqc_internal::writeField(outA, "thr arr = ", [&] { thrArrE.write(outA); });
  return outA;
}

esm_InStream& vqc_Quantizer::read(esm_InStream& inA) {
  vqc_internal::readHead(*this, inA, kVersion);
  vqc_internal::expectKey(inA, "vec map =");
  // Taken whatever it holds: map refuses anything but a vector map.
  vecMapE.read(inA);
  vqc_internal::expectKey(inA, "qtm exp =");
  inA.read(qtmExpE);
  vqc_internal::expectKey(inA, "idx arr =");
  idxArrE.read(inA);
  vqc_internal::expectKey(inA, "thr arr =");
  thrArrE.read(inA);
  return inA;
}

void vqc_Quantizer::map(const ets_FloatVec& fVecA, vqc_Cue& cueA) const {
  const int32 q = qtmExpE;
  // 32 / q values a word need 1 <= q <= 31 (32 would overflow the level).
  if (q < 1 || q > 31) throw ert_Error("%s:\nqtm exp %i is outside 1..31", kMapSig, q);
  const ets_VectorMap* vecMap = vectorMapOf(vecMapE, kMapSig);
  if (vecMap != nullptr) {
    vecMap->map(fVecA, mappedE);
  } else {
    mappedE = fVecA;
  }
  const int32 s = idxArrE.size();
  const int32 pack = 32 / q;
  cueA.bitsE = q;
  cueA.packSizeE = pack;
  cueA.size(s);
  const int32 n = mappedE.size();
  if (n == 0) return;
  const uint32 levels = (1u << q) - 1;  // L: thresholds a value
  if (static_cast<int64>(levels) * s > thrArrE.size()) throw ert_Error("%s:\nthrArrE has incorrect size", kMapSig);
  for (int32 i = 0; i < s; ++i) {
    if (idxArrE[i] < 0 || idxArrE[i] >= n) {
      throw ert_RangeError("%s:\nidx arr entry %i (%i) is outside the mapped vector of %i elements", kMapSig, i,
                           idxArrE[i], n);
    }
  }
  int32 consumed = 0;
  for (int32 word = 0; consumed < s; ++word) {
    uint32 packed = 0;
    for (int32 k = 0; k < pack && consumed < s; ++k, ++consumed) {
      const float x = mappedE[idxArrE[consumed]];
      const float* t = thrArrE.data + static_cast<int64>(consumed) * levels;
      uint32 v = levels;
      for (uint32 d = 1u << (q - 1); d >= 1; d >>= 1) {
        const uint32 c = v - d;
        // NaN on either side counts as "less than".
        if (!(x >= t[c])) v = c;
      }
      packed |= v << (k * q);
    }
    cueA.dataE[word] = static_cast<int32>(packed);
  }
  if (consumed != s) throw ert_Error("%s:\nsize mismatch", kMapSig);
}
