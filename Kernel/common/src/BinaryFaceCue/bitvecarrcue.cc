#include "Kernel/common/src/BinaryFaceCue/bitvecarrcue.h"


#include <cmath>

#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/imagehelpers.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"

namespace {

const int32 kVersion = 100;
const char kAssignSig[] = "ebs_Object& vfh_BitVecArrCue::operator=( const ebs_Object& objectA )";
const char kExportSig[] = "int32 vfh_BitVecArrCue::exportArr( uint32* arrA, int32 arrSizeA ) const";
const char kSizeSig[] = "int32 vfh_BitVecArrCue::exportArrSize() const";
const char kSimSig[] = "float vfh_BitVecArrCue::sim( const evc_Cue& cueA ) const";
const char kReadSig[] = "esm_InStream& vfh_BitVecArrCue::read( esm_InStream& inA )";

// Word 0 holds the size in bytes: more words than fit it are refused.
const int64 kMaxWords = 0x3fffffff;

// A weight is read for each of countA vectors: fewer are refused.
void checkWeights(int32 weightsA, int32 countA, const char* sigA) {
  if (weightsA < countA) throw ert_Error("%s:\n%i weights for %i vectors", sigA, weightsA, countA);
}

// Truncated toward zero and saturated to the word's range; NaN gives 0.
uint32 signedFixed(float valueA) {
  if (std::isnan(valueA)) return 0;
  if (valueA >= 2147483648.0f) return 0x7fffffffu;
  if (valueA <= -2147483648.0f) return 0x80000000u;
  return static_cast<uint32>(static_cast<int32>(valueA));
}

uint32 unsignedFixed(float valueA) {
  if (std::isnan(valueA) || valueA <= 0.0f) return 0;
  if (valueA >= 4294967296.0f) return 0xffffffffu;
  return static_cast<uint32>(valueA);
}

}  // namespace

float vfh_bitVecSim(const uint32* vec1A, const uint32* vec2A, int32 bitsA) {
  if (bitsA <= 0) {
    throw ert_Error("float vfh_bitVecSim( const uint32* vec1A, const uint32* vec2A, int32 bitsA ):\nbitsA %i is not "
                    "positive",
                    bitsA);
  }
  const int32 h = vfh_bitDistance(vec1A, vec2A, vfh_internal::wordCount(bitsA));
  return static_cast<float>(bitsA - h) / static_cast<float>(bitsA);
}

vfh_BitVecArrCue::vfh_BitVecArrCue(const ebs_Object& objectA) : ert_RefCounted(), evc_Cue() { operator=(objectA); }

vfh_BitVecArrCue::vfh_BitVecArrCue(const vfh_BitVecArrCue& cueA) : ert_RefCounted(), evc_Cue() { operator=(cueA); }

ebs_Object& vfh_BitVecArrCue::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) {
    if (const vfh_BitVecArrCue* cue = dynamic_cast<const vfh_BitVecArrCue*>(&objectA)) return operator=(*cue);
  }
  if (objectA.isA(vfr_classIdOf(vfr_CID_SivCue))) {
    if (const vfr_SivCue* siv = dynamic_cast<const vfr_SivCue*>(&objectA)) {
      fromBitCues(siv->vecArrE, siv->wgtArrE, siv->fermiCenterE, siv->fermiFactorE);
      return *this;
    }
  }
  throw ert_Error("%s:\ncannot convert class '%s&' into '%s&'", kAssignSig, objectA.classId().name, classId().name);
}

void vfh_BitVecArrCue::fromBitCues(const ebs_ObjectCollection& cuesA, const ebs_FloatArr& weightsA,
                                   float fermiCenterA, float fermiFactorA) {
  const int32 n = cuesA.size();
  if (n == 0) throw ert_Error("%s:\nobjectA (vfr_SivCue) contains no cues", kAssignSig);
  if (n != weightsA.size()) throw ert_Error("%s:\nobjectA (vfr_SivCue) inconsistent weight array", kAssignSig);
  ert_TmplArr<const vfh_BitCue*> cues;
  cues.size(n);
  for (int32 i = 0; i < n; ++i) {
    cues[i] = dynamic_cast<const vfh_BitCue*>(cuesA.objectPtr(i).get());
    if (cues[i] == nullptr) {
      throw ert_Error("%s:\nobjectA (vfr_SivCue) contains unhandled cues (vfh_BitCue expected)", kAssignSig);
    }
  }
  for (int32 i = 1; i < n; ++i) {
    if (cues[i]->sizeE != cues[0]->sizeE) throw ert_Error("%s:\nobjectA (vfr_SivCue) sub-cues have no uniform size", kAssignSig);
    if (cues[i]->bitArrE.size() != cues[0]->bitArrE.size()) {
      throw ert_Error("%s:\nobjectA (vfr_SivCue) sub-cues have no uniform block size", kAssignSig);
    }
  }
  const int32 block = cues[0]->bitArrE.size();
  // Cues that share their objects may announce more words than an array
  // holds: the count was cut to its low 32 bits and the copy wrote past it.
  const int64 words = static_cast<int64>(block) * n;
  if (words > INT32_MAX) {
    throw ert_Error("%s:\nobjectA (vfr_SivCue) holds %lld data words, more than an array holds", kAssignSig,
                    static_cast<long long>(words));
  }
  ebs_IntArr data;
  data.size(static_cast<int32>(words));
  for (int32 i = 0; i < n; ++i) {
    for (int32 k = 0; k < block; ++k) data[i * block + k] = cues[i]->bitArrE[k];
  }
  subSizeE = cues[0]->sizeE;
  blockSizeE = block;
  sizeE = n;
  fermiCenterE = fermiCenterA;
  fermiFactorE = fermiFactorA;
  wgtArrE = weightsA;
  dataE = data;
}

evc_Cue& vfh_BitVecArrCue::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

vfh_BitVecArrCue& vfh_BitVecArrCue::operator=(const vfh_BitVecArrCue& cueA) {
  if (&cueA == this) return *this;
  subSizeE = cueA.subSizeE;
  blockSizeE = cueA.blockSizeE;
  fermiCenterE = cueA.fermiCenterE;
  fermiFactorE = cueA.fermiFactorE;
  wgtArrE = cueA.wgtArrE;
  dataE = cueA.dataE;
  sizeE = cueA.sizeE;
  return *this;
}

const ebs_ClassId& vfh_BitVecArrCue::classId() const { return vfh_classIdOf(vfh_CID_BitVecArrCue); }

esm_OutStream& vfh_BitVecArrCue::write(esm_OutStream& outA) const {
  using vfh_internal::writeField;
  vfh_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "size =         ", [&] { outA.write(sizeE); });
  writeField(outA, "sub size =     ", [&] { outA.write(subSizeE); });
  writeField(outA, "block size =   ", [&] { outA.write(blockSizeE); });
  writeField(outA, "fermi center = ", [&] { outA.write(fermiCenterE); });
  writeField(outA, "fermi factor = ", [&] { outA.write(fermiFactorE); });
  writeField(outA, "wgt arr =      ", [&] { wgtArrE.write(outA); });
  writeField(outA, "data =         ", [&] { dataE.write(outA); });
  return outA;
}

esm_InStream& vfh_BitVecArrCue::read(esm_InStream& inA) {
  using vfh_internal::expectKey;
  vfh_internal::readHead(*this, inA, kVersion);
  vfh_BitVecArrCue read;
  expectKey(inA, "size =");
  inA.read(read.sizeE);
  expectKey(inA, "sub size =");
  inA.read(read.subSizeE);
  expectKey(inA, "block size =");
  inA.read(read.blockSizeE);
  expectKey(inA, "fermi center =");
  inA.read(read.fermiCenterE);
  expectKey(inA, "fermi factor =");
  inA.read(read.fermiFactorE);
  expectKey(inA, "wgt arr =");
  read.wgtArrE.read(inA);
  expectKey(inA, "data =");
  read.dataE.read(inA);
  // The counts are taken as stored: sim and the export test them against
  // the arrays before they read.
  operator=(read);
  return inA;
}

int32 vfh_BitVecArrCue::exportArrSize() const {
  const int64 n = static_cast<int64>(sizeE) + dataE.size() + 9;
  if (sizeE < 0 || n > kMaxWords) {
    throw ert_Error("%s:\nexport of %lld words is out of range", kSizeSig, static_cast<long long>(n));
  }
  return static_cast<int32>(n);
}

int32 vfh_BitVecArrCue::exportArr(uint32* arrA, int32 arrSizeA) const {
  const int32 words = exportArrSize();
  if (words > arrSizeA) throw ert_Error("%s:\narrSizeA < exportArrSize()", kExportSig);
  // The export writes the data words the array holds, whatever the counts
  // say; only the weights are read by count.
  checkWeights(wgtArrE.size(), sizeE, kExportSig);
  arrA[0] = static_cast<uint32>(words) * 4u;
  arrA[1] = vfh_CID_BitVecArrCue;
  arrA[2] = 0;
  arrA[3] = static_cast<uint32>(sizeE);
  arrA[4] = static_cast<uint32>(subSizeE);
  arrA[5] = static_cast<uint32>(blockSizeE);
  arrA[6] = unsignedFixed(fermiCenterE * 65536.0f);
  arrA[7] = unsignedFixed(fermiFactorE * 65536.0f);
  int32 next = 8;
  for (int32 i = 0; i < sizeE; ++i) arrA[next++] = signedFixed(wgtArrE[i] * 1073741824.0f);
  for (int32 i = 0; i < dataE.size(); ++i) arrA[next++] = static_cast<uint32>(dataE[i]);
  uint32 sum = 0;
  for (int32 i = 0; i < next; ++i) sum += arrA[i];
  arrA[next] = ~sum;
  return words;
}

float vfh_BitVecArrCue::sim(const evc_Cue& cueA) const {
  const vfh_BitVecArrCue* other = dynamic_cast<const vfh_BitVecArrCue*>(&cueA);
  if (other == nullptr || !cueA.isA(classId())) {
    throw ert_Error("%s:\n cueA (%s) must be vfh_BitVecArrCue", kSimSig, cueA.classId().name);
  }
  if (subSizeE != other->subSizeE) throw ert_Error("%s:\n sub size of both cues differ", kSimSig);
  // The bits are compared block by block in both cues: their blocks must agree.
  if (blockSizeE != other->blockSizeE) throw ert_Error("%s:\n block size of both cues differ", kSimSig);
  if (subSizeE <= 0) throw ert_Error("%s:\n sub size %i is not positive", kSimSig, subSizeE);
  const int64 need = static_cast<int64>(blockSizeE) * sizeE;
  if (need > dataE.size()) throw ert_Error("%s:\n dataE is inconsistent", kSimSig);
  if (need > other->dataE.size()) throw ert_Error("%s:\n cueL.dataE is inconsistent", kSimSig);
  const int32 w = vfh_internal::wordCount(subSizeE);
  if (blockSizeE < w) throw ert_Error("%s:\nsize32 > blockSize", kSimSig);
  // n vectors of block size >= w words lie inside the need words of both
  // cues (a negative count compares none).
  const int32 n = sizeE < other->sizeE ? sizeE : other->sizeE;
  checkWeights(wgtArrE.size(), n, kSimSig);
  const uint32* data1 = reinterpret_cast<const uint32*>(dataE.data);
  const uint32* data2 = reinterpret_cast<const uint32*>(other->dataE.data);
  const float share = 1.0f / static_cast<float>(subSizeE);
  float sum = 0.0f;
  double sumD = 0.0;
  for (int32 i = 0; i < n; ++i) {
    const int64 at = static_cast<int64>(i) * blockSizeE;
    const int32 h = vfh_bitDistance(data1 + at, data2 + at, w);
    const float term = wgtArrE[i] * share * static_cast<float>(subSizeE - h);
    sum += term;
    sumD += term;
  }
  // Weights or a center near the float maximum made the sum or its distance
  // to the center inf, and a factor of 0 then gave NaN, whose similarity is
  // the lowest (1e-5) where the center itself gives 0.5: the argument is
  // then taken in double. Beyond +-20 the table is flat, so the clamp keeps
  // the result and the conversion in range.
  if (std::isinf(sum) || std::isinf(sum - fermiCenterE)) {
    const double x = (sumD - fermiCenterE) * fermiFactorE;
    if (!std::isnan(x)) return evc_fermi(static_cast<float>(x < -20.0 ? -20.0 : x > 20.0 ? 20.0 : x));
  }
  return evc_fermi((sum - fermiCenterE) * fermiFactorE);
}
