#include "Kernel/common/src/FeatureSpace/hist2dscalarmap.h"

#include <cmath>

#include "Kernel/common/src/Basic/dot.h"

using vfs_internal::expectKey;
using vfs_internal::writeField;

namespace {

const int32 kMaxSide = 32768;

// Pixel indices are 16-bit values: past 32,768 columns or rows the rounded
// position leaves the range it is computed in and the pixel offset row x W +
// column can overflow its int32.
void checkImage(const eim_ByteImage& imageA, const char* signatureA) {
  if (imageA.width() > kMaxSide || imageA.height() > kMaxSide) {
    throw ert_Error("%s:\nconfidence image of %i x %i pixels exceeds %i columns or rows", signatureA, imageA.width(),
                    imageA.height(), kMaxSide);
  }
}

// ((1 - t) + d) / 2 clamped to [0, 1]; NaN gives 0.
float axisPosition(float offsetA, float projectionA) {
  const float p = ((1.0f - offsetA) + projectionA) * 0.5f;
  if (p > 1.0f) return 1.0f;
  if (!(p >= 0.0f)) return 0.0f;
  return p;
}

// Nearest integer, ties to even, of a value in [0, 32767].
int32 roundHalfEven(float xA) {
  const float low = std::floor(xA);
  const float rest = xA - low;
  int32 r = static_cast<int32>(low);
  if (rest > 0.5f || (rest == 0.5f && (r & 1) != 0)) ++r;
  return r;
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_Hist2DScalarMap, ets_ScalarMap, vfs_CID_Hist2DScalarMap)

vfs_Hist2DScalarMap& vfs_Hist2DScalarMap::operator=(const vfs_Hist2DScalarMap& mapA) {
  if (this == &mapA) return *this;
  ets_ScalarMap::operator=(static_cast<const ets_ScalarMap&>(mapA));
  vxE = mapA.vxE;
  vyE = mapA.vyE;
  txE = mapA.txE;
  tyE = mapA.tyE;
  confImageE = mapA.confImageE;
  return *this;
}

void vfs_Hist2DScalarMap::set(const ets_FloatVec& vxA, const ets_FloatVec& vyA, float txA, float tyA,
                              const eim_ByteImage& confImageA) {
  vxE = vxA;
  vyE = vyA;
  txE = txA;
  tyE = tyA;
  confImageE = confImageA;
}

esm_OutStream& vfs_Hist2DScalarMap::write(esm_OutStream& outA) const {
  vfs_internal::writeHead(*this, outA, 100);
  writeField(outA, "vx =         ", [&] { vxE.write(outA); });
  writeField(outA, "vy =         ", [&] { vyE.write(outA); });
  writeField(outA, "tx =         ", [&] { outA.write(txE); });
  writeField(outA, "ty =         ", [&] { outA.write(tyE); });
  writeField(outA, "conf image = ", [&] { confImageE.write(outA); });
  return outA;
}

esm_InStream& vfs_Hist2DScalarMap::read(esm_InStream& inA) {
  vfs_internal::readHead(*this, inA, 100);
  // Each field is read in place: a stream that breaks keeps the fields read
  // before it. The table is taken whatever its size: map refuses one it
  // cannot index.
  expectKey(inA, "vx =");
  vxE.read(inA);
  expectKey(inA, "vy =");
  vyE.read(inA);
  expectKey(inA, "tx =");
  inA.read(txE);
  expectKey(inA, "ty =");
  inA.read(tyE);
  expectKey(inA, "conf image =");
  confImageE.read(inA);
  return inA;
}

float vfs_Hist2DScalarMap::map(const ets_FloatVec& vecA) const {
  static const char* const kSignature = "float vfs_Hist2DScalarMap::map( const ets_FloatVec& vecA ) const";
  if (vecA.size() < vxE.size() || vecA.size() < vyE.size()) {
    throw ert_Error("%s:\ninput vector (%i) shorter than vx (%i) or vy (%i)", kSignature, vecA.size(), vxE.size(),
                    vyE.size());
  }
  const int32 w = confImageE.width();
  const int32 h = confImageE.height();
  // An empty table has no pixel to return.
  if (w <= 0 || h <= 0) throw ert_Error("%s:\nconfidence image is empty", kSignature);
  checkImage(confImageE, kSignature);
  const float u = axisPosition(txE, ebs_dot(vxE.data, vecA.data, vxE.size()));
  const float v = axisPosition(tyE, ebs_dot(vyE.data, vecA.data, vyE.size()));
  const int32 column = roundHalfEven(static_cast<float>(w - 1) * u);
  const int32 row = roundHalfEven(static_cast<float>(h - 1) * v);
  return static_cast<float>(confImageE.data[row * w + column]) * 0.00390625f;
}
