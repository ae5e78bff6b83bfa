#include "Kernel/common/src/FeatureSpace/kernelmap.h"

#include <cmath>

#include "Kernel/common/src/Tensor/scalarmap.h"

using vfs_internal::checkHeld;
using vfs_internal::expectKey;
using vfs_internal::writeField;

namespace {

template <class Type>
void checkEntries(const ebs_ObjectArr& arrA, const char* labelA, const char* familyA, const char* signatureA) {
  for (int32 i = 0; i < arrA.size(); ++i) {
    ebs_ObjectPtr entry = arrA.objectPtr(i);
    if (entry.isNull()) throw ert_Error("%s:\nentry %i of %s is empty", signatureA, i, labelA);
    if (dynamic_cast<const Type*>(entry.get()) == nullptr) {
      throw ert_Error("%s:\nentry %i of %s: class '%s' is no %s", signatureA, i, labelA, entry->classId().name, familyA);
    }
  }
}

// What map relies on: a reference vector and a kernel for every local map
// (fewer would be read past), and every entry of its family (an empty one
// would be dereferenced, another class downcast).
void checkParts(const ets_FloatVecArr& vecArrA, const ebs_ObjectArr& kernelArrA, const ebs_ObjectArr& mapArrA,
                const char* signatureA) {
  checkEntries<ets_ScalarRelation>(kernelArrA, "kernel arr", "ets_ScalarRelation", signatureA);
  checkEntries<ets_VectorMap>(mapArrA, "map arr", "ets_VectorMap", signatureA);
  if (vecArrA.size() < mapArrA.size()) {
    throw ert_Error("%s:\n%i reference vectors for %i local maps", signatureA, vecArrA.size(), mapArrA.size());
  }
  if (mapArrA.size() > 0 && kernelArrA.size() == 0) throw ert_Error("%s:\nno kernel for %i local maps", signatureA, mapArrA.size());
}

const ets_VectorMap* heldMap(const ebs_ObjectRef& refA) { return static_cast<const ets_VectorMap*>(refA.get()); }

}  // namespace

VFS_COMMON_MEMBERS(vfs_KernelMap, ets_VectorMap, vfs_CID_KernelMap)

vfs_KernelMap& vfs_KernelMap::operator=(const vfs_KernelMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  vecArrE = mapA.vecArrE;
  kernelArrE = mapA.kernelArrE;
  mapArrE = mapA.mapArrE;
  sphericE = mapA.sphericE;
  additiveE = mapA.additiveE;
  mainPreMapE = mapA.mainPreMapE;
  weightPreMapE = mapA.weightPreMapE;
  fixedMapE = mapA.fixedMapE;
  fixedWeightE = mapA.fixedWeightE;
  bypassWeightE = mapA.bypassWeightE;
  return *this;
}

void vfs_KernelMap::free() {
  vecArrE.size(0);
  kernelArrE.size(0);
  mapArrE.size(0);
}

void vfs_KernelMap::set(const ets_FloatVecArr& vecArrA, const ebs_ObjectArr& kernelArrA, const ebs_ObjectArr& mapArrA) {
  checkParts(vecArrA, kernelArrA, mapArrA,
             "void vfs_KernelMap::set( const ets_FloatVecArr& vecArrA, const ebs_ObjectArr& kernelArrA, const "
             "ebs_ObjectArr& mapArrA )");
  vecArrE = vecArrA;
  kernelArrE = kernelArrA;
  mapArrE = mapArrA;
}

esm_OutStream& vfs_KernelMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  writeField(outA, "vec arr =    ", [&] { vecArrE.write(outA); });
  writeField(outA, "kernel arr = ", [&] { kernelArrE.write(outA); });
  writeField(outA, "map arr = ", [&] { mapArrE.write(outA); });
  writeField(outA, "spheric = ", [&] { outA.write(sphericE); });
  writeField(outA, "additive = ", [&] { outA.write(additiveE); });
  writeField(outA, "main pre map =   ", [&] { mainPreMapE.write(outA); });
  writeField(outA, "weight pre map = ", [&] { weightPreMapE.write(outA); });
  writeField(outA, "fixed map =      ", [&] { fixedMapE.write(outA); });
  writeField(outA, "fixed weight =   ", [&] { outA.write(fixedWeightE); });
  writeField(outA, "bypass weight = ", [&] { outA.write(bypassWeightE); });
  return outA;
}

esm_InStream& vfs_KernelMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  ets_FloatVecArr vecArr;
  ebs_ObjectArr kernelArr;
  ebs_ObjectArr mapArr;
  bool spheric = false;
  bool additive = true;
  ebs_ObjectRef mainPreMap;
  ebs_ObjectRef weightPreMap;
  ebs_ObjectRef fixedMap;
  float fixedWeight = 1.0f;
  float bypassWeight = 0.0f;
  expectKey(inA, "vec arr =");
  vecArr.read(inA);
  expectKey(inA, "kernel arr =");
  kernelArr.read(inA);
  expectKey(inA, "map arr =");
  mapArr.read(inA);
  expectKey(inA, "spheric =");
  inA.read(spheric);
  expectKey(inA, "additive =");
  inA.read(additive);
  expectKey(inA, "main pre map =");
  mainPreMap.read(inA);
  expectKey(inA, "weight pre map =");
  weightPreMap.read(inA);
  expectKey(inA, "fixed map =");
  fixedMap.read(inA);
  expectKey(inA, "fixed weight =");
  inA.read(fixedWeight);
  expectKey(inA, "bypass weight =");
  inA.read(bypassWeight);
  // Taken as stored, whatever the arrays' lengths and the entries' classes:
  // map checks every part before it uses one.
  vecArrE = vecArr;
  kernelArrE = kernelArr;
  mapArrE = mapArr;
  sphericE = spheric;
  additiveE = additive;
  mainPreMapE = mainPreMap;
  weightPreMapE = weightPreMap;
  fixedMapE = fixedMap;
  fixedWeightE = fixedWeight;
  bypassWeightE = bypassWeight;
  return inA;
}

const ets_VectorMap& vfs_KernelMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  static const char* const kSignature =
      "const ets_VectorMap& vfs_KernelMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";
  // The references take any object by reading and assignment, which would
  // be downcast here: only vector maps map.
  checkParts(vecArrE, kernelArrE, mapArrE, kSignature);
  checkHeld<ets_VectorMap>(mainPreMapE, "ets_VectorMap", kSignature);
  checkHeld<ets_VectorMap>(weightPreMapE, "ets_VectorMap", kSignature);
  checkHeld<ets_VectorMap>(fixedMapE, "ets_VectorMap", kSignature);
  const int32 n = mapArrE.size();
  weightArrE.size(n);
  const ets_VectorMap* weightPreMap = heldMap(weightPreMapE);
  const ets_FloatVec kernelInput = weightPreMap != nullptr ? weightPreMap->map(inVecA) : inVecA;
  const int32 kernels = kernelArrE.size();
  for (int32 i = 0; i < n; ++i) {
    const int32 k = i < kernels - 1 ? i : kernels - 1;
    const ets_ScalarRelation& kernel = static_cast<const ets_ScalarRelation&>(kernelArrE.object(k));
    weightArrE[i] = kernel.relation(kernelInput, vecArrE[i]);
  }
  const ets_VectorMap* fixedMap = heldMap(fixedMapE);
  float s = weightArrE.sum();
  if (fixedMap != nullptr) s = s + fixedWeightE;
  s = s + bypassWeightE;
  const float c = s > 0.0f ? static_cast<float>(1.0 / static_cast<double>(s)) : 0.0f;
  // A weight sum below 1 / FLT_MAX (kernels far from every reference give
  // values of 1e-40) made c infinite and every part inf or NaN, and finite
  // weights whose float sum overflowed made c 0 and the result zeros: for
  // those the shares are w / s, formed in double from the sum in double.
  double exactSum = 0.0;
  for (int32 i = 0; i < n; ++i) exactSum += weightArrE[i];
  if (fixedMap != nullptr) exactSum += fixedWeightE;
  exactSum += bypassWeightE;
  const bool exactShares = (std::isinf(c) || std::isinf(s)) && exactSum > 0.0 && std::isfinite(exactSum);
  auto share = [&](float weightA) {
    return exactShares ? vfs_internal::narrowed(weightA / exactSum) : c * weightA;
  };
  const ets_VectorMap* mainPreMap = heldMap(mainPreMapE);
  if (mainPreMap != nullptr) {
    mainPreMap->map(inVecA, mainVecE);
  } else {
    mainVecE = inVecA;
  }
  // From here on only mainVecE is read, so the output may be the input.
  const int32 ySize = mainVecE.size();
  int32 written = 0;
  outVecA.size(0);
  if (!additiveE) {
    const int64 parts = static_cast<int64>(n) + (fixedMap != nullptr ? 1 : 0) + (bypassWeightE > 0.0f ? 1 : 0);
    const int64 reserve = parts * ySize;
    // A join past vop_kMaxJoinedSize is refused before it is reserved: a
    // stored chain of concatenating kernel maps multiplied its input by the
    // number of parts at each step.
    if (reserve > vop_kMaxJoinedSize) throw ert_Error("%s:\noutput of %lld values is too large", kSignature, static_cast<long long>(reserve));
    outVecA.size(static_cast<int32>(reserve));
  }
  auto combine = [&]() {
    if (additiveE) {
      if (outVecA.size() == 0) {
        outVecA = workVecE;
      } else {
        outVecA += workVecE;
      }
      return;
    }
    // A part longer than y grows the output; written values stay in place.
    vfs_internal::appendPart(workVecE, outVecA, written, kSignature);
  };
  for (int32 i = 0; i < n; ++i) {
    static_cast<const ets_VectorMap&>(mapArrE.object(i)).map(mainVecE, workVecE);
    if (sphericE) workVecE.normalize();
    workVecE *= share(weightArrE[i]);
    combine();
  }
  if (fixedMap != nullptr) {
    fixedMap->map(mainVecE, workVecE);
    if (sphericE) workVecE.normalize();
    workVecE *= share(fixedWeightE);
    combine();
  }
  if (bypassWeightE > 0.0f) {
    workVecE = mainVecE;
    workVecE *= share(bypassWeightE);
    combine();
  }
  if (!additiveE) vfs_internal::keepFirst(outVecA, written);
  if (sphericE) outVecA.normalize();
  return *this;
}
