#include "Kernel/common/src/LearnedFeature/mclregsclmap.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

namespace {

const int32 kVersion = 100;
const char kMapSig[] = "float vlf_MclRegSclMap::map( const ets_FloatVec& vecA ) const";
const char kFPrdSig[] = "float vlf_MclRegSclMap::fPrd( const ets_FloatVec& inVecA, const ets_FloatVec& refVecA ) const";
const char kPowerVecSig[] =
    "void vlf_MclRegSclMap::powerVec( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";

// The result is clamped to the upper bound last: a bound that is no number,
// or minus infinity, would be every result.
bool clampsEveryResult(float maxOutA) { return std::isnan(maxOutA) || (std::isinf(maxOutA) && maxOutA < 0.0f); }

}  // namespace

vlf_MclRegSclMap::vlf_MclRegSclMap(const vlf_MclRegSclMap& mapA) : ert_RefCounted(), ets_ScalarMap(mapA) {
  operator=(mapA);
}

vlf_MclRegSclMap::vlf_MclRegSclMap(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_MclRegSclMap::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_MclRegSclMap>(objectA, vlf_CID_MclRegSclMap));
}

ets_ScalarMap& vlf_MclRegSclMap::operator=(const ets_ScalarMap& mapA) {
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

vlf_MclRegSclMap& vlf_MclRegSclMap::operator=(const vlf_MclRegSclMap& mapA) {
  if (this == &mapA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerPreMap = preMapE.ptr();
  ets_ScalarMap::operator=(static_cast<const ets_ScalarMap&>(mapA));
  preMapE = mapA.preMapE;
  orderE = mapA.orderE;
  vecE = mapA.vecE;
  useExpE = mapA.useExpE;
  minOutE = mapA.minOutE;
  maxOutE = mapA.maxOutE;
  mapOffsE = mapA.mapOffsE;
  fixOffsE = mapA.fixOffsE;
  return *this;
}

const ebs_ClassId& vlf_MclRegSclMap::classId() const { return vlf_classIdOf(vlf_CID_MclRegSclMap); }

esm_OutStream& vlf_MclRegSclMap::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // such a bound made a stored map that no read gave back.
  if (clampsEveryResult(maxOutE)) {
    throw ert_Error("esm_OutStream& vlf_MclRegSclMap::write( esm_OutStream& outA ) const:\nmax out %g clamps every "
                    "result to it",
                    static_cast<double>(maxOutE));
  }
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vlf_internal::writeField(outA, "pre map =  ", preMapE);
  vlf_internal::writeField(outA, "order =    ", orderE);
  vlf_internal::writeField(outA, "vec =      ", vecE);
  vlf_internal::writeField(outA, "map offs = ", mapOffsE);
  vlf_internal::writeField(outA, "use exp =  ", useExpE);
  vlf_internal::writeField(outA, "fix offs = ", fixOffsE);
  vlf_internal::writeField(outA, "min out =  ", minOutE);
  vlf_internal::writeField(outA, "max out =  ", maxOutE);
  return outA;
}

esm_InStream& vlf_MclRegSclMap::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  vlf_internal::readField(inA, "pre map =", preMapE);
  vlf_internal::readField(inA, "order =", orderE);
  vlf_internal::readField(inA, "vec =", vecE);
  vlf_internal::readField(inA, "map offs =", mapOffsE);
  vlf_internal::readField(inA, "use exp =", useExpE);
  vlf_internal::readField(inA, "fix offs =", fixOffsE);
  vlf_internal::readField(inA, "min out =", minOutE);
  float maxOut = 0.0f;
  vlf_internal::readField(inA, "max out =", maxOut);
  if (clampsEveryResult(maxOut)) {
    throw ert_Error("esm_InStream& vlf_MclRegSclMap::read( esm_InStream& inA ):\nmax out %g clamps every result to it",
                    static_cast<double>(maxOut));
  }
  maxOutE = maxOut;
  return inA;
}

const ets_FloatVec& vlf_MclRegSclMap::preMapped(const ets_FloatVec& inVecA, ets_FloatVec& spareA,
                                                const char* sigA) const {
  if (preMapE.isNull()) return inVecA;
  // A stored pre map of another class would be cast blindly otherwise.
  const ets_VectorMap* pre = vlf_internal::heldAs<ets_VectorMap>(preMapE, ets_classIdOf(ets_CID_VectorMap));
  if (pre == nullptr) throw ert_Error("%s:\npre map is no vector map", sigA);
  pre->map(inVecA, spareA);
  return spareA;
}

float vlf_MclRegSclMap::fPrd(const ets_FloatVec& inVecA, const ets_FloatVec& refVecA) const {
  ets_FloatVec spare;
  const ets_FloatVec& u = preMapped(inVecA, spare, kFPrdSig);
  const int32 n = u.size();
  // In 64 bits: a stored order can make the product overflow int32.
  if (static_cast<int64>(n) * orderE != refVecA.size()) {
    throw ert_Error("%s:\nrefVecA has incorrect size", kFPrdSig);
  }
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    const float ui = u[i];
    float p = ui;
    const float* c = refVecA.data + static_cast<int64>(i) * orderE;
    for (int32 j = 0; j < orderE; ++j) {
      sum += c[j] * p;
      p = p * ui;
    }
  }
  return sum;
}

float vlf_MclRegSclMap::map(const ets_FloatVec& vecA) const {
  // The pre map's class is checked before the sum, under map's own name.
  if (!preMapE.isNull() &&
      vlf_internal::heldAs<ets_VectorMap>(preMapE, ets_classIdOf(ets_CID_VectorMap)) == nullptr) {
    throw ert_Error("%s:\npre map is no vector map", kMapSig);
  }
  float y = fPrd(vecA, vecE) + mapOffsE;
  if (useExpE) y = std::exp(y);
  y = y - fixOffsE;
  y = (y >= minOutE) ? y : minOutE;  // NaN fails the test and takes the lower bound
  return y <= maxOutE ? y : maxOutE;
}

void vlf_MclRegSclMap::powerVec(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // Resizing the output would drop the input, also one that views its block.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    const ets_FloatVec input(inVecA);
    powerVec(input, outVecA);
    return;
  }
  ets_FloatVec spare;
  const ets_FloatVec& u = preMapped(inVecA, spare, kPowerVecSig);
  const int32 n = u.size();
  const int64 count = static_cast<int64>(n) * orderE;
  // A count beyond int32 would wrap into a wrong size; a negative one that
  // fits is the array's own refusal, and an empty input gives no powers.
  if (count > INT32_MAX || count < INT32_MIN) throw ert_Error("%s:\norder %i out of range", kPowerVecSig, orderE);
  outVecA.size(static_cast<int32>(count));
  for (int32 i = 0; i < n; ++i) {
    const float ui = u[i];
    float p = ui;
    for (int32 j = 0; j < orderE; ++j) {
      outVecA[static_cast<int32>(static_cast<int64>(i) * orderE + j)] = p;
      p = p * ui;
    }
  }
}
