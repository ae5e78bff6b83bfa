#include "Kernel/common/src/FeatureSpace/localmaparr.h"

using vfs_internal::expectKey;
using vfs_internal::writeField;

namespace {

const char kMapSignature[] =
    "const ets_VectorMap& vfs_LocalMapArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";

// What map relies on: sizes of 0 or more (a negative piece would start a
// view before its first element), an entry per piece (fewer would be read
// past), and every non-empty entry a vector map (another class would be
// downcast).
void checkPieces(const ebs_IntArr& sizeArrA, const ebs_ObjectArr& mapArrA, const char* signatureA) {
  for (int32 i = 0; i < sizeArrA.size(); ++i) {
    if (sizeArrA[i] < 0) throw ert_Error("%s:\nsize %i of piece %i is negative", signatureA, sizeArrA[i], i);
  }
  if (mapArrA.size() < sizeArrA.size()) {
    throw ert_Error("%s:\n%i maps for %i pieces", signatureA, mapArrA.size(), sizeArrA.size());
  }
  for (int32 i = 0; i < mapArrA.size(); ++i) {
    ebs_ObjectPtr entry = mapArrA.objectPtr(i);
    if (!entry.isNull() && dynamic_cast<const ets_VectorMap*>(entry.get()) == nullptr) {
      throw ert_Error("%s:\nentry %i of map arr: class '%s' is no ets_VectorMap", signatureA, i, entry->classId().name);
    }
  }
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_LocalMapArr, ets_VectorMap, vfs_CID_LocalMapArr)

vfs_LocalMapArr& vfs_LocalMapArr::operator=(const vfs_LocalMapArr& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  sizeArrE = mapA.sizeArrE;
  mapArrE = mapA.mapArrE;
  return *this;
}

void vfs_LocalMapArr::free() {
  sizeArrE.free();
  mapArrE.free();
}

void vfs_LocalMapArr::set(const ebs_IntArr& sizeArrA, const ebs_ObjectArr& mapArrA) {
  checkPieces(sizeArrA, mapArrA, "void vfs_LocalMapArr::set( const ebs_IntArr& sizeArrA, const ebs_ObjectArr& mapArrA )");
  sizeArrE = sizeArrA;
  mapArrE = mapArrA;
}

esm_OutStream& vfs_LocalMapArr::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  writeField(outA, "size arr = ", [&] { sizeArrE.write(outA); });
  writeField(outA, "map arr =  ", [&] { mapArrE.write(outA); });
  return outA;
}

esm_InStream& vfs_LocalMapArr::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  ebs_IntArr sizeArr;
  ebs_ObjectArr mapArr;
  expectKey(inA, "size arr =");
  sizeArr.read(inA);
  expectKey(inA, "map arr =");
  mapArr.read(inA);
  // Taken as stored, any sizes, lengths and classes: map checks them first.
  sizeArrE = sizeArr;
  mapArrE = mapArr;
  return inA;
}

const ets_VectorMap& vfs_LocalMapArr::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  checkPieces(sizeArrE, mapArrE, kMapSignature);
  int64 sum = 0;
  for (int32 i = 0; i < sizeArrE.size(); ++i) sum += sizeArrE[i];
  if (sum != inVecA.size()) {
    throw ert_Error("%s:\n input vector size (%i) differs from local size sum (%lld)", kMapSignature, inVecA.size(),
                    static_cast<long long>(sum));
  }
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    return map(copy, outVecA);
  }
  outVecA.size(outSizeE);
  int32 first = 0;
  int32 written = 0;
  for (int32 i = 0; i < sizeArrE.size(); ++i) {
    ebs_ObjectPtr entry = mapArrE.objectPtr(i);
    if (!entry.isNull()) {
      const vfs_internal::PieceView piece(inVecA, first, sizeArrE[i]);
      static_cast<const ets_VectorMap*>(entry.get())->map(piece.vec, workVecE);
      vfs_internal::appendPart(workVecE, outVecA, written, kMapSignature);
    }
    first += sizeArrE[i];
  }
  vfs_internal::keepFirst(outVecA, written);
  outSizeE = written;
  return *this;
}
