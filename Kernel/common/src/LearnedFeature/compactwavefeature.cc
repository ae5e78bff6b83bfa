/*
 * Computes, copies, checks and stores a staged feature built from wave atoms. Both activity() and
 * evaluate() walk atomArrE in storage order with one running index, stageSizeArrE saying how many
 * atoms belong to each stage, and both take each atom's share from atomActivity(). activity() adds
 * up the evaluated stages without looking at a threshold, while evaluate() lets waveCascade stop
 * at a rejection or an early acceptance. These loops test no bounds, so the array lengths have to
 * agree first, which checkTables() examines.
 */
#include "Kernel/common/src/LearnedFeature/compactwavefeature.h"

#include <cfloat>

#include "Kernel/common/src/LearnedFeature/compactdata_internal.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"

namespace {

const char kIntegritySig[] = "void vlf_CompactWaveFeature::checkIntegrity() const";

}  // namespace

vlf_CompactWaveFeature::vlf_CompactWaveFeature(const vlf_CompactWaveFeature& featureA)
    : ert_RefCounted(), vlf_CompactFeatureOf() {
  // The bases start out default constructed, so the whole copy rests on operator=; a member added
  // to the class must be assigned there or copies lose it.
  operator=(featureA);
}

vlf_CompactWaveFeature::vlf_CompactWaveFeature(const ebs_Object& objectA) { operator=(objectA); }

vlf_CompactWaveFeature& vlf_CompactWaveFeature::operator=(const vlf_CompactWaveFeature& featureA) {
  if (this == &featureA) return *this;
  assignShared(featureA);
  colsE = featureA.colsE;
  accThrArrE = featureA.accThrArrE;
  atomArrE = featureA.atomArrE;
  return *this;
}

void vlf_CompactWaveFeature::checkIntegrity() const { checkTables(true); }

void vlf_CompactWaveFeature::checkTables(bool activeA) const {
  // cols^2 beyond int32 overflows the cell count of the grid. A cols below 1
  // and a gauss window reaching past the table are taken as stored: the
  // energy answers 0 for them without reading.
  if (atomArrE.size() > 0 && static_cast<int64>(colsE) * colsE > 0x7fffffff) {
    // The bound is on the square: cols 46340 gives 2147395600 and passes, 46341 gives 2147488281
    // and throws.
    throw ert_Error("%s:\ncols %i out of range", kIntegritySig, colsE);
  }
  for (int32 i = 0; i < atomArrE.size(); ++i) atomArrE[i].checkIntegrity(patchWidthE, patchHeightE, colsE);
  checkStages(atomArrE.size(), kIntegritySig, activeA);
  // Surplus thresholds pass. Only a shortage matters, because waveCascade indexes this array by
  // stage number.
  if (accThrArrE.size() < stages()) {
    throw ert_Error("%s:\n%i acceptance thresholds for %i stages", kIntegritySig, accThrArrE.size(), stages());
  }
}

void vlf_CompactWaveFeature::init() {
  patchWidthE = 0;
  patchHeightE = 0;
  minVarianceE = 0.0f;
  colsE = 0;
  activeStagesE = 0;
}

float vlf_CompactWaveFeature::meanFactor() const {
  // Widened before multiplying so the square cannot overflow int32. With cols 4 the factor is
  // 0.0625.
  return static_cast<float>(1.0 / static_cast<double>(static_cast<int64>(colsE) * colsE));
}

float vlf_CompactWaveFeature::atomActivity(const vlf_CompactWaveData& atomA, const vlf_Patch& patchA,
                                           float meanFactorA) const {
  const float r = atomA.response(minVarianceE, meanFactorA, reinterpret_cast<const uint32*>(patchA.sumPtrE),
                                 reinterpret_cast<const uint32*>(patchA.sqrSumPtrE), patchA.intWidthE, colsE);
  // The offset is added before the weight is applied: with offset 1 and weight 10, a response of 3
  // becomes 40, and that integer is looked up in thrArrE. The bin found then selects the activity
  // code.
  const int32 bin =
      vlf_internal::binOf(vlf_internal::roundToInt32OrMin((r + atomA.argOffsetE) * atomA.argWeightE), atomA.thrArrE);
  return vlf_internal::codeActivity(atomA.actArrE[bin], atomA.actShiftE);
}

float vlf_CompactWaveFeature::activity(const vlf_Patch& patchA) const {
  const int32 n = evaluatedStages();
  const float c = meanFactor();
  float a = 0.0f;
  // Runs on across the stages and is not reset: with stage sizes 2 and 3, stage 0 takes atoms 0
  // and 1, stage 1 atoms 2 to 4.
  int32 atom = 0;
  for (int32 s = 0; s < n; ++s) {
    const int32 end = atom + stageSizeArrE[s];
    for (; atom < end; ++atom) a = a + atomActivity(atomArrE[atom], patchA, c);
  }
  return a;
}

int32 vlf_CompactWaveFeature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA) const {
  const float c = meanFactor();
  // Captured by reference below, so the lambda depends on waveCascade calling it once per stage in
  // ascending order.
  int32 atom = 0;
  return vlf_internal::waveCascade(evaluatedStages(), rejThrArrE.data, accThrArrE.data, opinionA,
                                   [&](int32 sA, float aA) {
                                     const int32 end = atom + stageSizeArrE[sA];
                                     for (; atom < end; ++atom) aA = aA + atomActivity(atomArrE[atom], patchA, c);
                                     return aA;
                                   });
}

void vlf_CompactWaveFeature::writeLeading(esm_OutStream& outA) const {
  // readLeading() must ask for the same fields in the same order.
  vlf_internal::writeField(outA, "patch width =    ", patchWidthE);
  vlf_internal::writeField(outA, "patch height =   ", patchHeightE);
  vlf_internal::writeField(outA, "min variance =   ", minVarianceE);
  vlf_internal::writeField(outA, "cols =           ", colsE);
}

void vlf_CompactWaveFeature::readLeading(esm_InStream& inA) {
  vlf_internal::readField(inA, "patch width =", patchWidthE);
  vlf_internal::readField(inA, "patch height =", patchHeightE);
  vlf_internal::readField(inA, "min variance =", minVarianceE);
  vlf_internal::readField(inA, "cols =", colsE);
}

void vlf_CompactWaveFeature::checkStored() const {
  if (accThrArrE.size() > 0) {
    checkIntegrity();
    return;
  }
  // Without acceptance thresholds the check would refuse a feature that has stages, so a completed
  // copy is tested and this const object stays as it was read.
  vlf_CompactWaveFeature completed(*this);
  completed.completeRead();
  completed.checkIntegrity();
}

void vlf_CompactWaveFeature::completeRead() {
  if (accThrArrE.size() > 0) return;
  accThrArrE.size(rejThrArrE.size());
  // A finite running activity cannot exceed FLT_MAX, so the strict test in waveCascade does not
  // accept it early.
  for (int32 s = 0; s < accThrArrE.size(); ++s) accThrArrE[s] = FLT_MAX;
}
