#include "Kernel/common/src/FeatureSpace/cascademap.h"

#include <cmath>

#include "Kernel/common/src/Basic/arrgrow_internal.h"

using vfs_internal::expectKey;
using vfs_internal::writeField;

namespace {

// What map relies on: every stage a scalar map (an empty stage would be
// dereferenced, another class downcast) with its threshold (a shorter
// threshold array would be read past).
void checkStages(const ebs_ObjectArr& mapArrA, const ebs_FloatArr& thrArrA, const char* signatureA) {
  for (int32 i = 0; i < mapArrA.size(); ++i) {
    ebs_ObjectPtr stage = mapArrA.objectPtr(i);
    if (stage.isNull()) throw ert_Error("%s:\nstage %i is empty", signatureA, i);
    if (dynamic_cast<const ets_ScalarMap*>(stage.get()) == nullptr) {
      throw ert_Error("%s:\nstage %i: class '%s' is no ets_ScalarMap", signatureA, i, stage->classId().name);
    }
  }
  if (thrArrA.size() < mapArrA.size()) {
    throw ert_Error("%s:\n%i thresholds for %i stages", signatureA, thrArrA.size(), mapArrA.size());
  }
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_CascadeMap, ets_ScalarMap, vfs_CID_CascadeMap)

vfs_CascadeMap& vfs_CascadeMap::operator=(const vfs_CascadeMap& mapA) {
  if (this == &mapA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectArr formerMapArr(mapArrE, 1);
  ets_ScalarMap::operator=(static_cast<const ets_ScalarMap&>(mapA));
  mapArrE = mapA.mapArrE;
  thrArrE = mapA.thrArrE;
  return *this;
}

void vfs_CascadeMap::pushBack(const ets_ScalarMap& mapA, float thresholdA) {
  // The thresholds grow with the stages, to twice the stages when the map
  // array is full, keeping their entries; a failed growth or clone leaves
  // both arrays as they were.
  const int32 n = mapArrE.size();
  const int32 capacity = n == mapArrE.allocatedSize ? ebs_doubledCapacity(n) : mapArrE.allocatedSize;
  if (thrArrE.allocatedSize < capacity) ebs_reallocKeeping(thrArrE, capacity);
  mapArrE.pushBack(mapA);
  // The new stage's threshold goes at its own index: thresholds read beyond
  // the last stage are unused, and appending after them would give the new
  // stage a stale one.
  thrArrE.data[n] = thresholdA;
  thrArrE.sizeE = n + 1;
}

esm_OutStream& vfs_CascadeMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  writeField(outA, "map arr = ", [&] { mapArrE.write(outA); });
  writeField(outA, "thr arr = ", [&] { thrArrE.write(outA); });
  return outA;
}

esm_InStream& vfs_CascadeMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  ebs_ObjectArr mapArr;
  ebs_FloatArr thrArr;
  expectKey(inA, "map arr =");
  mapArr.read(inA);
  expectKey(inA, "thr arr =");
  thrArr.read(inA);
  // Taken as stored, any classes and lengths: map checks the stages first.
  mapArrE = mapArr;
  thrArrE = thrArr;
  return inA;
}

float vfs_CascadeMap::map(const ets_FloatVec& vecA) const {
  checkStages(mapArrE, thrArrE, "float vfs_CascadeMap::map( const ets_FloatVec& vecA ) const");
  const int32 n = mapArrE.size();
  if (n == 0) return 1.0f;
  const float count = static_cast<float>(n);
  float sum = 0.0f;
  // A score and threshold far apart (3e38 against -3e38) gave an infinite
  // margin, and margins near the float limit an infinite sum: the cascade
  // scored inf for finite scores. The margins and their sum are also kept in
  // double, which stands in where the float step overflowed.
  double wideSum = 0.0;
  auto result = [&](float floatA, double wideA) {
    return std::isinf(floatA) && std::isfinite(wideA) ? vfs_internal::narrowed(wideA) : floatA;
  };
  for (int32 i = 0; i < n; ++i) {
    const float v = static_cast<const ets_ScalarMap&>(mapArrE.object(i)).map(vecA);
    const double wide = (static_cast<double>(v) - thrArrE[i]) * 0.5;
    const float d = result((v - thrArrE[i]) * 0.5f, wide);
    // Also for NaN: a stage without a score rejects.
    if (!(d >= 0.0f)) return result((sum - count) / count, (wideSum - count) / count);
    sum += d;
    wideSum += wide;
  }
  return result(sum / count, wideSum / count);
}
