#include "Kernel/common/src/FeatureSpace/scalarmaprelator.h"

#include <cmath>
#include <limits>

using vfs_internal::isText;

VFS_COMMON_MEMBERS(vfs_ScalarMapRelator, evc_Relator, vfs_CID_ScalarMapRelator)

bool vfs_ScalarMapRelator::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vfs_classIdOf(vfs_CID_ScalarMapRelator));
}

vfs_ScalarMapRelator& vfs_ScalarMapRelator::operator=(const vfs_ScalarMapRelator& relatorA) {
  if (this == &relatorA) return *this;
  evc_Relator::operator=(static_cast<const evc_Relator&>(relatorA));
  // The working vector is scratch: it is not copied.
  scalarMapE = relatorA.scalarMapE;
  return *this;
}

esm_OutStream& vfs_ScalarMapRelator::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, 100);
  vfs_internal::writeField(outA, "scalar map = ", [&] { scalarMapE.write(outA); });
  return outA;
}

esm_InStream& vfs_ScalarMapRelator::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  vfs_internal::readHead(*this, inA, 100);
  vfs_internal::expectKey(inA, "scalar map =");
  ebs_ObjectRef scalarMap;
  scalarMap.read(inA);
  vfs_internal::checkHeld<ets_ScalarMap>(scalarMap, "ets_ScalarMap",
                                         "esm_InStream& vfs_ScalarMapRelator::read( esm_InStream& inA )");
  scalarMapE = scalarMap;
  return inA;
}

float vfs_ScalarMapRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  cue1A.vec(cue2A, workVecE);
  const ebs_Object* held = scalarMapE.get();
  if (held == nullptr) {
    double sum = 0.0;
    for (int32 i = 0; i < workVecE.size(); ++i) sum += workVecE[i];
    // Finite products whose sum lies beyond the float range were returned
    // as an infinite similarity: no float holds it, so it is refused.
    if (std::isfinite(sum) && std::fabs(sum) > std::numeric_limits<float>::max()) {
      throw ert_Error("%s:\nthe relation vector sums to %g, beyond the float range",
                      "float vfs_ScalarMapRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const", sum);
    }
    return static_cast<float>(sum);
  }
  // Assignment takes any object into the reference; only a scalar map maps.
  const ets_ScalarMap* map = dynamic_cast<const ets_ScalarMap*>(held);
  if (map == nullptr) {
    throw ert_Error("%s:\nclass '%s' is no ets_ScalarMap",
                    "float vfs_ScalarMapRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const",
                    held->classId().name);
  }
  const float m = map->map(workVecE);
  return static_cast<float>((static_cast<double>(m) + 1.0) * 0.5);
}
