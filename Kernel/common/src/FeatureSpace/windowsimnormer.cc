#include "Kernel/common/src/FeatureSpace/windowsimnormer.h"

#include <cmath>

#include "Kernel/common/src/Basic/intarr.h"

VFS_COMMON_MEMBERS(vfs_WindowSimNormer, vfs_SimNormer, vfs_CID_WindowSimNormer)

vfs_WindowSimNormer& vfs_WindowSimNormer::operator=(const vfs_WindowSimNormer& normerA) {
  if (this == &normerA) return *this;
  vfs_SimNormer::operator=(static_cast<const vfs_SimNormer&>(normerA));
  minSimE = normerA.minSimE;
  maxSimE = normerA.maxSimE;
  simNormerE = normerA.simNormerE;
  return *this;
}

esm_OutStream& vfs_WindowSimNormer::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  vfs_internal::writeField(outA, "min sim = ", [&] { outA.write(minSimE); });
  vfs_internal::writeField(outA, "max sim = ", [&] { outA.write(maxSimE); });
  vfs_internal::writeField(outA, "sim normer = ", [&] { simNormerE.write(outA); });
  return outA;
}

esm_InStream& vfs_WindowSimNormer::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  float minSim = 0.0f;
  float maxSim = 1.0f;
  ebs_ObjectRef normer;
  vfs_internal::expectKey(inA, "min sim =");
  inA.read(minSim);
  vfs_internal::expectKey(inA, "max sim =");
  inA.read(maxSim);
  vfs_internal::expectKey(inA, "sim normer =");
  normer.read(inA);
  vfs_internal::checkHeld<vfs_SimNormer>(normer, "vfs_SimNormer",
                                         "esm_InStream& vfs_WindowSimNormer::read( esm_InStream& inA )");
  minSimE = minSim;
  maxSimE = maxSim;
  simNormerE = normer;
  return inA;
}

void vfs_WindowSimNormer::normalize(ebs_FloatArr& simArrA) const {
  if (simNormerE.isNull()) return;
  vfs_internal::checkHeld<vfs_SimNormer>(simNormerE, "vfs_SimNormer",
                                         "void vfs_WindowSimNormer::normalize( ebs_FloatArr& simArrA ) const");
  const vfs_SimNormer& inner = static_cast<const vfs_SimNormer&>(*simNormerE.get());
  const float range = maxSimE - minSimE;
  const float inv = 1.0f / range;
  // Bounds whose float difference overflows (-3e38 to 3e38) gave inv 0 and
  // every value inside NaN on the way back (inf x 0); bounds one subnormal
  // apart gave inv inf and NaN on the way in. The mapping is then formed in
  // double.
  const bool inDouble = std::isinf(range) || std::isinf(inv);
  const double minD = minSimE;
  const double rangeD = static_cast<double>(maxSimE) - minD;
  const int32 n = simArrA.size();
  ebs_FloatArr window;
  ebs_IntArr positions;
  window.size(n);
  positions.size(n);
  int32 count = 0;
  for (int32 i = 0; i < n; ++i) {
    const float s = simArrA[i];
    if (s >= minSimE && s < maxSimE) {
      window[count] = inDouble ? static_cast<float>((s - minD) / rangeD) : (s - minSimE) * inv;
      positions[count] = i;
      ++count;
    }
  }
  if (count == 0) return;
  window.size(count);
  inner.normalize(window);
  // The inner normaliser keeps the count; a foreign one that does not is
  // not trusted with positions it never had.
  if (window.size() != count) {
    throw ert_Error("void vfs_WindowSimNormer::normalize( ebs_FloatArr& simArrA ) const:\ninner normaliser changed "
                    "%i values into %i",
                    count, window.size());
  }
  for (int32 j = 0; j < count; ++j) {
    simArrA[positions[j]] = inDouble ? static_cast<float>(rangeD * window[j] + minD) : range * window[j] + minSimE;
  }
}
