#include "Kernel/common/src/FeatureSpace/splitmap.h"

using vfs_internal::expectKey;
using vfs_internal::writeField;

namespace {

const char kMapSignature[] =
    "const ets_VectorMap& vfs_SplitMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";

void checkWindows(int32 offs1A, int32 size1A, int32 offs2A, int32 size2A, const char* signatureA) {
  if (offs1A < 0 || size1A < 0 || offs2A < 0 || size2A < 0) {
    throw ert_Error("%s:\nnegative window (offs 1 %i, size 1 %i, offs 2 %i, size 2 %i)", signatureA, offs1A, size1A,
                    offs2A, size2A);
  }
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_SplitMap, ets_VectorMap, vfs_CID_SplitMap)

vfs_SplitMap& vfs_SplitMap::operator=(const vfs_SplitMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  map1E = mapA.map1E;
  map2E = mapA.map2E;
  offs1E = mapA.offs1E;
  size1E = mapA.size1E;
  offs2E = mapA.offs2E;
  size2E = mapA.size2E;
  return *this;
}

void vfs_SplitMap::windows(int32 offs1A, int32 size1A, int32 offs2A, int32 size2A) {
  checkWindows(offs1A, size1A, offs2A, size2A,
               "void vfs_SplitMap::windows( int32 offs1A, int32 size1A, int32 offs2A, int32 size2A )");
  offs1E = offs1A;
  size1E = size1A;
  offs2E = offs2A;
  size2E = size2A;
}

void vfs_SplitMap::init() {
  offs1E = 0;
  size1E = 0;
  offs2E = 0;
  size2E = 0;
  outSizeE = 0;
}

esm_OutStream& vfs_SplitMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  writeField(outA, "offs 1 = ", [&] { outA.write(offs1E); });
  writeField(outA, "size 1 = ", [&] { outA.write(size1E); });
  writeField(outA, "offs 2 = ", [&] { outA.write(offs2E); });
  writeField(outA, "size 2 = ", [&] { outA.write(size2E); });
  writeField(outA, "map 1 = ", [&] { map1E.write(outA); });
  writeField(outA, "map 2 = ", [&] { map2E.write(outA); });
  return outA;
}

esm_InStream& vfs_SplitMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  int32 numbers[4] = {0, 0, 0, 0};
  const char* const labels[4] = {"offs 1 =", "size 1 =", "offs 2 =", "size 2 ="};
  for (int32 i = 0; i < 4; ++i) {
    expectKey(inA, labels[i]);
    inA.read(numbers[i]);
  }
  ebs_ObjectRef map1;
  ebs_ObjectRef map2;
  expectKey(inA, "map 1 =");
  map1.read(inA);
  expectKey(inA, "map 2 =");
  map2.read(inA);
  // Taken as stored, negative windows and references of any class: map
  // refuses both before it would read before the input or downcast.
  offs1E = numbers[0];
  size1E = numbers[1];
  offs2E = numbers[2];
  size2E = numbers[3];
  map1E = map1;
  map2E = map2;
  return inA;
}

const ets_VectorMap& vfs_SplitMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  // References take any object by reading and assignment, which would be
  // downcast here: only vector maps map.
  vfs_internal::checkHeld<ets_VectorMap>(map1E, "ets_VectorMap", kMapSignature);
  vfs_internal::checkHeld<ets_VectorMap>(map2E, "ets_VectorMap", kMapSignature);
  // In 64 bits: offset plus size of any two int32 numbers; a negative
  // window would be read before the input's first element.
  const int64 end1 = static_cast<int64>(offs1E) + size1E;
  const int64 end2 = static_cast<int64>(offs2E) + size2E;
  if (offs1E < 0 || size1E < 0 || offs2E < 0 || size2E < 0 || inVecA.size() < (end1 > end2 ? end1 : end2)) {
    throw ert_Error("%s:\ninput vector size too small", kMapSignature);
  }
  // Also an input that views the output's block: writing or resizing the
  // output changed or freed it while it was still to be read.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    return map(copy, outVecA);
  }
  outVecA.size(outSizeE);
  int32 written = 0;
  const int32 offsets[2] = {offs1E, offs2E};
  const int32 sizes[2] = {size1E, size2E};
  const ebs_ObjectRef* maps[2] = {&map1E, &map2E};
  for (int32 w = 0; w < 2; ++w) {
    const ets_VectorMap* inner = static_cast<const ets_VectorMap*>(maps[w]->get());
    if (inner == nullptr) continue;
    const vfs_internal::PieceView piece(inVecA, offsets[w], sizes[w]);
    inner->map(piece.vec, workVecE);
    vfs_internal::appendPart(workVecE, outVecA, written, kMapSignature);
  }
  vfs_internal::keepFirst(outVecA, written);
  outSizeE = written;
  return *this;
}
