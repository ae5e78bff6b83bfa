#include "Kernel/common/src/QuantizedCue/relator.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/VisualCue/packed.h"

namespace {

const int32 kVersion = 102;
const char kInitSig[] = "void dqc_Relator::init() const";
const char kCueSimSig[] = "float vqc_Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
const char kArrSimSig[] =
    "virtual float vqc_Relator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) "
    "const";
const char kRawSimSig[] = "float vqc_Relator::rawSim( const vqc_Cue& cue1A, const vqc_Cue& cue2A ) const";

// The group fraction in text: "%g" as every float field, unless those six
// digits read back as another fraction, then nine, which read back. The
// largest fraction that keeps every word, 2^-54, was written as
// 5.55112e-17, which reads as a fraction just above it, where grouping
// begins: the relator read back was refused unless its quantum exponent
// was 4, and grouped one word otherwise.
void writeFraction(esm_OutStream& outA, float fractionA) {
  if (outA.ioType() == esm_IO_ASCII && !std::isnan(fractionA)) {
    char six[32];
    const int length = std::snprintf(six, sizeof six, "%g\n", static_cast<double>(fractionA));
    esm_InMemStream in(six, length, esm_IO_ASCII);
    float back = 0.0f;
    in.read(back);
    if (back != fractionA) {
      char nine[32];
      std::snprintf(nine, sizeof nine, "%.9g", static_cast<double>(fractionA));
      outA.write(nine);
      return;
    }
  }
  outA.write(fractionA);
}

float floatOfBits(uint32 bitsA) {
  float value = 0.0f;
  std::memcpy(&value, &bitsA, sizeof value);
  return value;
}

// The report is built in a library string, so that a piece that cannot
// be allocated raises the library's array error like every other buffer
// of the check (a std::string would throw std::bad_alloc past it).
void appendf(ebs_String& textA, const char* formatA, ...) ERT_PRINTF(2, 3);
void appendf(ebs_String& textA, const char* formatA, ...) {
  va_list args;
  va_start(args, formatA);
  try {
    textA += ebs_String(formatA, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

// The linear map of the normed raw similarity, in double precision.
float linearMap(float rawA, float invNorm1A, float invNorm2A, float factorA, float deltaA) {
  const float norms = invNorm2A * invNorm1A;
  const double x = static_cast<double>(rawA) * norms;
  return static_cast<float>(factorA * x + deltaA);
}

// The object under idA of the set when it is of the class numberA (or
// derived) and of the C++ type Type; otherwise the init error.
template <class Type>
const Type& setEntry(const ebs_ObjectSet& setA, int32 idA, int32 numberA, const char* missingA) {
  if (!setA.contains(idA)) throw ert_Error("%s:\n%s", kInitSig, missingA);
  const ebs_Object& object = setA.object(idA);
  const Type* typed = dynamic_cast<const Type*>(&object);
  if (typed == nullptr || !object.isA(ebs_basicClassId(numberA))) {
    throw ert_Error("%s:\nentry %i (%s) must be %s", kInitSig, idA, object.classId().name,
                    ebs_basicClassId(numberA).name);
  }
  return *typed;
}

}  // namespace

VQC_COMMON_MEMBERS(vqc_Relator, evc_Relator, vqc_CID_Relator)

vqc_Relator& vqc_Relator::operator=(const vqc_Relator& relatorA) {
  if (this == &relatorA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerData = dataE.ptr();
  initializedE = false;
  dataE = relatorA.dataE;
  trmThrArrE = relatorA.trmThrArrE;
  unbiasExpE = relatorA.unbiasExpE;
  groupFractionE = relatorA.groupFractionE;
  simFactorE = relatorA.simFactorE;
  simDeltaE = relatorA.simDeltaE;
  logisticMapE = relatorA.logisticMapE;
  imageStampFactorE = relatorA.imageStampFactorE;
  cueFormatIdE = relatorA.cueFormatIdE;
  imageStampThrE = relatorA.imageStampThrE;
  applyInternalDeltaE = relatorA.applyInternalDeltaE;
  // The copy derives its own fields from what it copied, whether or not the
  // source had: a source without a usable data set makes the copy raise.
  init();
  return *this;
}

esm_OutStream& vqc_Relator::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, kVersion);
  vqc_internal::writeField(outA, "data =           ", [&] { dataE.write(outA); });
  vqc_internal::writeField(outA, "trm thr arr =    ", [&] { trmThrArrE.write(outA); });
  vqc_internal::writeField(outA, "unbias exp =     ", [&] { outA.write(unbiasExpE); });
  vqc_internal::writeField(outA, "group fraction = ", [&] { writeFraction(outA, groupFractionE); });
  vqc_internal::writeField(outA, "apply internal delta = ", [&] { outA.write(applyInternalDeltaE); });
  vqc_internal::writeField(outA, "sim factor =     ", [&] { outA.write(simFactorE); });
  vqc_internal::writeField(outA, "sim delta =      ", [&] { outA.write(simDeltaE); });
  vqc_internal::writeField(outA, "logistic map =   ", [&] { outA.write(logisticMapE); });
  vqc_internal::writeField(outA, "image stamp factor = ", [&] { outA.write(imageStampFactorE); });
  vqc_internal::writeField(outA, "image stamp thr = ", [&] { outA.write(imageStampThrE); });
  vqc_internal::writeField(outA, "cue format id =  ", [&] { outA.write(cueFormatIdE); });
  return outA;
}

esm_InStream& vqc_Relator::read(esm_InStream& inA) {
  const int32 version = vqc_internal::readHead(*this, inA, kVersion);
  // Read aside and taken whole: a refused or cut form left the relator
  // holding the fields read before the refusal (weights or a group fraction
  // its set-up refuses, which it then wrote and could not read back). The
  // set-up starts from the delta term this relator derived before, and the
  // fields an older version does not store stay this relator's, as they did
  // when the fields were read in place.
  vqc_Relator stored;
  stored.deltaTermE = deltaTermE;
  stored.applyInternalDeltaE = applyInternalDeltaE;
  stored.imageStampThrE = imageStampThrE;
  vqc_internal::expectKey(inA, "data =");
  stored.dataE.read(inA);
  vqc_internal::expectKey(inA, "trm thr arr =");
  stored.trmThrArrE.read(inA);
  vqc_internal::expectKey(inA, "unbias exp =");
  inA.read(stored.unbiasExpE);
  vqc_internal::expectKey(inA, "group fraction =");
  inA.read(stored.groupFractionE);
  if (version >= 102) {
    vqc_internal::expectKey(inA, "apply internal delta =");
    inA.read(stored.applyInternalDeltaE);
  }
  vqc_internal::expectKey(inA, "sim factor =");
  inA.read(stored.simFactorE);
  vqc_internal::expectKey(inA, "sim delta =");
  inA.read(stored.simDeltaE);
  vqc_internal::expectKey(inA, "logistic map =");
  inA.read(stored.logisticMapE);
  vqc_internal::expectKey(inA, "image stamp factor =");
  inA.read(stored.imageStampFactorE);
  if (version >= 101) {
    vqc_internal::expectKey(inA, "image stamp thr =");
    inA.read(stored.imageStampThrE);
  }
  vqc_internal::expectKey(inA, "cue format id =");
  inA.read(stored.cueFormatIdE);
  stored.init();
  operator=(stored);
  return inA;
}

bool vqc_Relator::isCompatibleCue1(const ebs_ClassId& classIdA) const {
  return classIdA.isA(vqc_classIdOf(vqc_CID_Cue));
}

bool vqc_Relator::isCompatibleCue2(const ebs_ClassId& classIdA) const {
  return classIdA.isA(vqc_classIdOf(vqc_CID_Cue));
}

void vqc_Relator::init() const {
  if (initializedE) return;
  // A failed init leaves the relator uninitialised, so that no comparison
  // runs on half-derived weights.
  initFields();
  initializedE = true;
}

void vqc_Relator::initFields() const {
  if (dataE.isNull() || !dataE.get()->isA(ebs_basicClassId(ebs_CID_ObjectSet))) {
    throw ert_Error("%s:\ndataE must be ebs_ObjectSet", kInitSig);
  }
  const ebs_ObjectSet& set = dynamic_cast<const ebs_ObjectSet&>(*dataE.get());
  if (!set.contains(0)) throw ert_Error("%s:\nweight array missing", kInitSig);
  if (!set.contains(1)) throw ert_Error("%s:\nquantum exponent missing", kInitSig);
  float delta = deltaTermE;
  if (applyInternalDeltaE) delta = setEntry<ebs_FloatObj>(set, 2, ebs_CID_FloatObj, "delta term missing").value;
  // The float array's own assignment takes the weights: an entry of another
  // class is refused with its message.
  ebs_FloatArr weights;
  weights = set.object(0);
  const int32 q = setEntry<ebs_IntObj>(set, 1, ebs_CID_IntObj, "quantum exponent missing").value;
  // Below 1 the values per word divide by zero or turn negative; above 16
  // one value fills a word, whatever its width.
  if (q < 1) throw ert_Error("%s:\nquantum exponent %i is below 1", kInitSig, q);
  // A fraction below 0 keeps more words than there are and one above 1
  // fewer than none: the comparison would read past the words and weights
  // (NaN truncates to no defined count at all).
  if (!(groupFractionE >= 0.0f && groupFractionE <= 1.0f)) {
    throw ert_Error("%s:\ngroup fraction %g is outside 0..1", kInitSig, static_cast<double>(groupFractionE));
  }
  const float m0 = weights.mean();
  for (int32 i = 0; i < weights.size(); ++i) {
    weights[i] = static_cast<float>(std::pow(static_cast<double>(weights[i]), static_cast<double>(unbiasExpE)));
  }
  const float m1 = weights.mean();
  // The rescaling divides by the new mean as it stands: a zero or non-finite
  // one (all weights 0, a negative weight under a fractional power) leaves
  // weights that are not finite, and so are the similarities they weigh.
  const float scale = m0 / m1;
  for (int32 i = 0; i < weights.size(); ++i) weights[i] = weights[i] * scale;
  // One value a word once two no longer fit (2q > 32), tested as q > 16:
  // doubling a stored exponent of 2^30 or more overflowed int32.
  const int32 pack = q > 16 ? 1 : 32 / q;
  const int32 words = weights.size() / pack;
  const int32 kept = static_cast<int32>(static_cast<double>(words) * (1.0 - static_cast<double>(groupFractionE)));
  if (kept < words) {
    // Per-word weights exist only in the whole-word comparison of 4-bit
    // values; the general form needs one weight per value and would read
    // past the shortened array.
    if (q != 4) throw ert_Error("%s:\ngrouping words needs quantum exponent 4 (not %i)", kInitSig, q);
    for (int32 i = 0; i < words - kept; ++i) {
      double sum = 0.0;
      for (int32 k = 0; k < pack; ++k) sum += weights[(kept + i) * pack + k];
      weights[kept * pack + i] = static_cast<float>(sum / pack);
    }
    weights.fitMemory = false;
    weights.size(kept * pack + (words - kept));
  }
  weightArrE = weights;
  quantumExponentE = q;
  deltaTermE = delta;
  valuesPerWordE = pack;
  wordCountE = words;
  keptWordsE = kept;
}

float vqc_Relator::rawSim(const uint32* data1A, const uint32* data2A) const {
  const int32 q = quantumExponentE;
  const int32 pack = valuesPerWordE;
  const int32 words = wordCountE;
  const float* w = weightArrE.data;
  if (q != 4) {
    const float c = static_cast<float>(std::ldexp(1.0, q - 1)) - 0.5f;
    const uint32 mask = q >= 32 ? 0xFFFFFFFFu : (1u << q) - 1;
    double sum = 0.0;
    for (int32 i = 0; i < words; ++i) {
      for (int32 k = 0; k < pack; ++k) {
        const float a = static_cast<float>((data1A[i] >> (k * q)) & mask);
        const float b = static_cast<float>((data2A[i] >> (k * q)) & mask);
        sum += ((a - c) * (b - c)) * w[i * pack + k];
      }
    }
    return static_cast<float>(deltaTermE + sum);
  }
  // Eight 4-bit values a word: (2a - 15)(2b - 15) is an exact odd integer,
  // four times (a - 7.5)(b - 7.5).
  auto product = [](uint32 aA, uint32 bA, int32 kA) {
    const int32 a = static_cast<int32>((aA >> (4 * kA)) & 15u);
    const int32 b = static_cast<int32>((bA >> (4 * kA)) & 15u);
    return (2 * a - 15) * (2 * b - 15);
  };
  const int32 kept = keptWordsE;
  double s4 = 0.0;
  for (int32 i = 0; i < kept; ++i) {
    double wordSum = 0.0;
    for (int32 k = 0; k < 8; ++k) wordSum += static_cast<float>(product(data1A[i], data2A[i], k)) * w[8 * i + k];
    s4 += wordSum;
  }
  const float* groupWeights = w + 8 * kept;
  auto grouped = [&](int32 fromA, int32 toA) {
    for (int32 i = fromA; i < toA; ++i) {
      int32 p = 0;
      for (int32 k = 0; k < 8; ++k) p += product(data1A[i], data2A[i], k);
      s4 += static_cast<float>(p) * groupWeights[i - kept];
    }
  };
  const int32 stages = trmThrArrE.size();
  int32 position = kept;
  for (int32 s = 0; s < stages; ++s) {
    const int32 shift = stages - s;
    const int32 end = shift >= 31 ? 0 : (words >> shift);
    if (end > position) {
      grouped(position, end);
      position = end;
    }
    if (trmThrArrE[s] > s4) return static_cast<float>(deltaTermE + s4 * 0.25);
  }
  grouped(position, words);
  return static_cast<float>(deltaTermE + s4 * 0.25);
}

float vqc_Relator::rawSim(const vqc_Cue& cue1A, const vqc_Cue& cue2A) const {
  if (!initializedE) throw ert_Error("%s:\nrelator was not initialized", kRawSimSig);
  if (cue1A.dataE.size() < wordCountE || cue2A.dataE.size() < wordCountE) {
    throw ert_Error("%s:\ncues hold %i and %i data words, %i expected", kRawSimSig, cue1A.dataE.size(),
                    cue2A.dataE.size(), wordCountE);
  }
  return rawSim(reinterpret_cast<const uint32*>(cue1A.dataE.data),
                reinterpret_cast<const uint32*>(cue2A.dataE.data));
}

float vqc_Relator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  if (!initializedE) throw ert_Error("%s:\nrelator was not initialized", kCueSimSig);
  const ebs_ClassId& cueClass = vqc_classIdOf(vqc_CID_Cue);
  const vqc_Cue* cue1 = dynamic_cast<const vqc_Cue*>(&cue1A);
  if (cue1 == nullptr || !cue1A.isA(cueClass)) {
    throw ert_Error("%s:\ncue1A (%s) is not vqc_Cue", kCueSimSig, cue1A.classId().name);
  }
  const vqc_Cue* cue2 = dynamic_cast<const vqc_Cue*>(&cue2A);
  if (cue2 == nullptr || !cue2A.isA(cueClass)) {
    throw ert_Error("%s:\ncue2A (%s) is not vqc_Cue", kCueSimSig, cue2A.classId().name);
  }
  if (cue1->dataE.size() < wordCountE || cue2->dataE.size() < wordCountE) {
    throw ert_Error("%s:\ncues hold %i and %i data words, %i expected", kCueSimSig, cue1->dataE.size(),
                    cue2->dataE.size(), wordCountE);
  }
  const float r = rawSim(reinterpret_cast<const uint32*>(cue1->dataE.data),
                         reinterpret_cast<const uint32*>(cue2->dataE.data));
  float s = linearMap(r, cue1->invNormE, cue2->invNormE, simFactorE, simDeltaE);
  if (logisticMapE) {
    s = evc_logistic(s);
    if (cue1->imageStampE == cue2->imageStampE && s < imageStampThrE) s = s * imageStampFactorE;
  }
  return s;
}

void vqc_Relator::reportAndRaise(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA,
                                 const char* reasonA) const {
  ebs_String report;
  if (!isConsistent(arr1A, arr1SizeA, &report)) {
    throw ert_Error("%s:\nCue 1 has errors:\n%s\n", kArrSimSig, report.cStr());
  }
  if (!isConsistent(arr2A, arr2SizeA, &report)) {
    throw ert_Error("%s:\nCue 2 has errors:\n%s\n", kArrSimSig, report.cStr());
  }
  throw ert_Error("%s:\n%s", kArrSimSig, reasonA);
}

float vqc_Relator::sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const {
  if (!initializedE) throw ert_Error("%s:\nrelator was not initialized", kArrSimSig);
  // Either array below 2 words has no class word to look at. (The format
  // reason is meant for two such arrays; with one whole array the report
  // step names the short one first, so the reason never shows.)
  if (arr1SizeA < 2 || arr2SizeA < 2) reportAndRaise(arr1A, arr1SizeA, arr2A, arr2SizeA, "Incorrect cue formet");
  const uint32 n1 = arr1A[0] / 4;
  const uint32 n2 = arr2A[0] / 4;
  // The header's 11 words must lie inside both the template and the array.
  if (n1 > static_cast<uint32>(arr1SizeA) || n2 > static_cast<uint32>(arr2SizeA) ||
      n1 < static_cast<uint32>(vqc_kHeaderWords) || n2 < static_cast<uint32>(vqc_kHeaderWords)) {
    reportAndRaise(arr1A, arr1SizeA, arr2A, arr2SizeA, "Corrupt cue data");
  }
  if (arr1A[1] != vqc_CID_Cue || arr2A[1] != arr1A[1]) {
    reportAndRaise(arr1A, arr1SizeA, arr2A, arr2SizeA, "Cue relates to different object");
  }
  if (arr1A[3] != arr2A[3]) reportAndRaise(arr1A, arr1SizeA, arr2A, arr2SizeA, "Cues are not comparable");
  const int32 format = static_cast<int32>(arr1A[3]);
  if (cueFormatIdE != -1 && format != cueFormatIdE) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "cue format id %i is not supported by this relator (%i expected)", format,
                  cueFormatIdE);
    reportAndRaise(arr1A, arr1SizeA, arr2A, arr2SizeA, reason);
  }
  if (arr1A[4] != arr2A[4]) reportAndRaise(arr1A, arr1SizeA, arr2A, arr2SizeA, "Cues differ in size");
  if (static_cast<int32>(arr1A[5]) != quantumExponentE || arr1A[5] != arr2A[5]) {
    reportAndRaise(arr1A, arr1SizeA, arr2A, arr2SizeA, "Cues have improper quantum exponent");
  }
  // The comparison reads N data words of each template.
  const uint32 needed = static_cast<uint32>(vqc_kHeaderWords + wordCountE);
  if (n1 < needed || n2 < needed) reportAndRaise(arr1A, arr1SizeA, arr2A, arr2SizeA, "Corrupt cue data");
  const float r = rawSim(arr1A + vqc_kHeaderWords, arr2A + vqc_kHeaderWords);
  float s = linearMap(r, floatOfBits(arr1A[7]), floatOfBits(arr2A[7]), simFactorE, simDeltaE);
  if (logisticMapE) {
    s = evc_logistic(s);
    if (arr1A[8] == arr2A[8]) s = s * imageStampFactorE;
    if (s > 1.0f) s = 1.0f;
    if (s < 0.0f) s = 0.0f;
  }
  return s;
}

uint32 vqc_Relator::imageStamp(const evc_Cue& cueA) const {
  const vqc_Cue* cue = dynamic_cast<const vqc_Cue*>(&cueA);
  if (cue == nullptr || !cueA.isA(vqc_classIdOf(vqc_CID_Cue))) {
    throw ert_Error("uint32 vqc_Relator::imageStamp( const evc_Cue& cueA ) const:\ninput cue is not vqc_Cue");
  }
  return cue->imageStampE;
}

uint32 vqc_Relator::imageStamp(const uint32* arrA, int32 arrSizeA) const {
  // Word 8 must lie inside the caller's words.
  if (arrSizeA < 9 || arrA[1] != vqc_CID_Cue) {
    throw ert_Error("uint32 imageStamp( const uint32* arr1A, int32 arr1SizeA ) const:\ninput cue is not vqc_Cue");
  }
  return arrA[8];
}

bool vqc_Relator::isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const {
  if (templatePtrA == nullptr) {
    if (reportPtrA != nullptr) *reportPtrA = "Template pointer is NULL\n";
    return false;
  }
  const uint32* arr = static_cast<const uint32*>(templatePtrA);
  // Trusted memory: the declared words, and at least the 48 bytes the
  // alignment test reads after the start.
  uint32 declared = arr[0] / 4;
  int32 words = declared > 65535u ? 65535 : static_cast<int32>(declared);
  if (words < 12) words = 12;
  return checkTemplate(arr, words, true, reportPtrA);
}

bool vqc_Relator::isConsistent(const uint32* arrA, int32 arrSizeA, ebs_String* reportPtrA) const {
  if (arrA == nullptr) return isConsistent(static_cast<const void*>(nullptr), reportPtrA);
  return checkTemplate(arrA, arrSizeA < 0 ? 0 : arrSizeA, false, reportPtrA);
}

bool vqc_Relator::checkTemplate(const uint32* arrA, int32 wordsA, bool allowBeforeA, ebs_String* reportPtrA) const {
  // The header words that lie inside; those beyond count as 0.
  uint32 header[vqc_kHeaderWords] = {};
  if (wordsA > 0) {
    std::memcpy(header, arrA, sizeof(uint32) * static_cast<size_t>(wordsA < vqc_kHeaderWords ? wordsA : vqc_kHeaderWords));
  }
  ebs_String text;
  int32 findings = 0;
  const int32 length = static_cast<int32>(header[0]);
  if (length < 128 || length > 32768 || length % 4 != 0) {
    appendf(text, "Template header contains incorrect size value (%i).\n", length);
    ++findings;
  }
  if (wordsA < 1 || !evc_checksumOk(arrA, wordsA)) {
    text += "Checksum test failed\n";
    ++findings;
  }
  if (header[1] != vqc_CID_Cue) {
    appendf(text, "Class ID (%i) of cue is invalid\n", static_cast<int32>(header[1]));
    ++findings;
  }
  if (cueFormatIdE != -1 && static_cast<int32>(header[3]) != cueFormatIdE) {
    appendf(text, "Cue format id %i is not supported by this relator. Expected was %i\n",
            static_cast<int32>(header[3]), cueFormatIdE);
    ++findings;
  }
  if (static_cast<int32>(header[5]) != quantumExponentE) {
    appendf(text, "Quantum exponent %i is incorrect. Expected was %i\n", static_cast<int32>(header[5]),
            quantumExponentE);
    ++findings;
  }
  // The comparison reads N data words; a template whose word 0 leaves fewer
  // is a finding of its own: the self comparison refuses it through the
  // report step, which runs this check again, so a header without findings
  // would recurse without end (a stack overflow).
  const int64 dataWords = static_cast<int64>(header[0] / 4) - vqc_kHeaderWords;
  if (findings == 0 && dataWords < wordCountE) {
    appendf(text, "Template holds %i data words. Expected were %i\n", static_cast<int32>(dataWords), wordCountE);
    ++findings;
  }
  if (findings == 0) {
    const int32 n = static_cast<int32>(header[0] / 4);
    try {
      const float self = sim(arrA, n, arrA, n);
      if (!(self >= 0.99f)) {
        appendf(text, "Self comparison similarity %f is too low\n", static_cast<double>(self));
        findings = 1;
      }
    } catch (const ert_Error& errorA) {
      appendf(text, "Self comparison failed: %s\n", errorA.message);
      findings = 1;
    }
  }
  if (findings >= 3) {
    const uint8* start = reinterpret_cast<const uint8*>(arrA);
    const int64 bytes = static_cast<int64>(wordsA) * 4;
    for (int32 o = -4; o <= 4; ++o) {
      if (!allowBeforeA && (o < 0 || o + 44 > bytes)) continue;
      uint32 shifted[vqc_kHeaderWords];
      std::memcpy(shifted, start + o, sizeof shifted);
      if (shifted[1] == vqc_CID_Cue && (cueFormatIdE == -1 || static_cast<int32>(shifted[3]) == cueFormatIdE)) {
        if (o == 0) {
          text += "Alignment test passed\n";
        } else {
          appendf(text, "Template appears to be misaligned. Alignment test discovered an offset of %i bytes\n", o);
        }
        break;
      }
    }
  }
  if (reportPtrA != nullptr) *reportPtrA = text;
  return findings == 0;
}
