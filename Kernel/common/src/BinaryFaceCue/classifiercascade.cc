#include "Kernel/common/src/BinaryFaceCue/classifiercascade.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 100;
const char kMapSig[] = "float vfh_ClassifierCascade::map( const ets_FloatVec& vecA ) const";
const char kAddSig[] = "void vfh_ClassifierCascade::add( const ebs_Object& stageA, float lowerA, float upperA )";

bool isLinear(const ebs_Object& stageA) {
  return dynamic_cast<const ets_FloatVec*>(&stageA) != nullptr && stageA.isA(ets_classIdOf(ets_CID_FloatVec));
}

// A stage must be a linear stage or a scalar map.
void checkStage(const ebs_Object* stageA, int32 indexA, const char* signatureA) {
  if (stageA == nullptr) throw ert_Error("%s:\nstage %i is empty", signatureA, indexA);
  if (!isLinear(*stageA) && dynamic_cast<const ets_ScalarMap*>(stageA) == nullptr) {
    throw ert_Error("%s:\nstage %i: class '%s' is neither ets_FloatVec nor ets_ScalarMap", signatureA, indexA,
                    stageA->classId().name);
  }
}

}  // namespace

VFH_COMMON_MEMBERS(vfh_ClassifierCascade, ets_ScalarMap, vfh_CID_ClassifierCascade)

vfh_ClassifierCascade& vfh_ClassifierCascade::operator=(const vfh_ClassifierCascade& cascadeA) {
  if (&cascadeA == this) return *this;
  clArrE = cascadeA.clArrE;
  utArrE = cascadeA.utArrE;
  ltArrE = cascadeA.ltArrE;
  return *this;
}

void vfh_ClassifierCascade::add(const ebs_Object& stageA, float lowerA, float upperA) {
  checkStage(&stageA, clArrE.size(), kAddSig);
  clArrE.pushBack(stageA);
  utArrE.append(upperA);
  ltArrE.append(lowerA);
}

esm_OutStream& vfh_ClassifierCascade::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfh_internal::writeHead(*this, outA, kVersion);
  vfh_internal::writeField(outA, "cl arr = ", [&] { clArrE.write(outA); });
  vfh_internal::writeField(outA, "ut arr = ", [&] { utArrE.write(outA); });
  vfh_internal::writeField(outA, "lt arr = ", [&] { ltArrE.write(outA); });
  return outA;
}

esm_InStream& vfh_ClassifierCascade::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfh_internal::readHead(*this, inA, kVersion);
  ebs_ObjectArr stages;
  ebs_FloatArr upper;
  ebs_FloatArr lower;
  vfh_internal::expectKey(inA, "cl arr =");
  stages.read(inA);
  vfh_internal::expectKey(inA, "ut arr =");
  upper.read(inA);
  vfh_internal::expectKey(inA, "lt arr =");
  lower.read(inA);
  // Taken as stored: map refuses empty or foreign stages and short
  // threshold arrays before it scores anything.
  clArrE = stages;
  utArrE = upper;
  ltArrE = lower;
  return inA;
}

float vfh_ClassifierCascade::map(const ets_FloatVec& vecA) const {
  const int32 n = clArrE.size();
  if (n == 0) return 0.0f;
  // A cascade filled by hand may lack thresholds: refused before any stage.
  if (utArrE.size() < n || ltArrE.size() < n) {
    throw ert_Error("%s:\n%i upper and %i lower thresholds for %i stages", kMapSig, utArrE.size(), ltArrE.size(), n);
  }
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    const ebs_Object* stage = clArrE.objectPtr(i).get();
    checkStage(stage, i, kMapSig);
    float s;
    if (isLinear(*stage)) {
      const ets_FloatVec& weights = static_cast<const ets_FloatVec&>(*stage);
      if (weights.size() > vecA.size()) {
        throw ert_Error("%s:\nstage %i has %i weights for %i values", kMapSig, i, weights.size(), vecA.size());
      }
      s = ebs_dot(weights.data, vecA.data, weights.size());
    } else {
      s = static_cast<const ets_ScalarMap&>(*stage).map(vecA);
    }
    const float lt = ltArrE[i];
    const float ut = utArrE[i];
    // Finite scores and thresholds whose float difference leaves the range
    // (3e38 against -3e38) gave an infinite exit, or inf / inf = NaN in the
    // middle: such a difference is taken in double.
    if (!(s >= lt)) {
      const float exit = (s - lt) * 0.25f - 0.5f;
      return std::isinf(exit) ? static_cast<float>((static_cast<double>(s) - lt) * 0.25 - 0.5) : exit;
    }
    if (s > ut) {
      const float exit = (s - ut) * 0.25f + 0.5f;
      return std::isinf(exit) ? static_cast<float>((static_cast<double>(s) - ut) * 0.25 + 0.5) : exit;
    }
    // lt <= s <= ut with lt = ut leaves s equal to both: half way. The
    // quotient would be 0/0, a NaN that makes every later sum and the
    // cascade's result NaN for a score that met its stage exactly (a plainly
    // wrong result).
    if (ut == lt) {
      sum += 0.5f;
    } else if (std::isinf(ut - lt)) {
      sum += static_cast<float>((static_cast<double>(s) - lt) / (static_cast<double>(ut) - lt));
    } else {
      sum += (s - lt) / (ut - lt);
    }
  }
  return sum / static_cast<float>(n) - 0.5f;
}
