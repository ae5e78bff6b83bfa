#include "Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.h"

#include "Kernel/common/src/Basic/collection.h"

namespace {

const char kSimSignature[] =
    "void vfs_RelatorSimNormerArrRelator::sim( const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, "
    "ebs_FloatArr& simArrA ) const";
const char kReadSignature[] = "esm_InStream& vfs_RelatorSimNormerArrRelator::read( esm_InStream& inA )";

// Assignment takes any object into a reference; using one needs its family.
template <class Type>
const Type* heldAs(const ebs_ObjectRef& refA, const char* familyA) {
  const ebs_Object* held = refA.get();
  if (held == nullptr) return nullptr;
  const Type* typed = dynamic_cast<const Type*>(held);
  if (typed == nullptr) throw ert_Error("%s:\nclass '%s' is no %s", kSimSignature, held->classId().name, familyA);
  return typed;
}

}  // namespace

VFS_COMMON_MEMBERS(vfs_RelatorSimNormerArrRelator, evc_ArrRelator, vfs_CID_RelatorSimNormerArrRelator)

vfs_RelatorSimNormerArrRelator& vfs_RelatorSimNormerArrRelator::operator=(
    const vfs_RelatorSimNormerArrRelator& relatorA) {
  if (this == &relatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRelator = relatorE.ptr();
  const ebs_ObjectPtr formerSimNormer = simNormerE.ptr();
  evc_ArrRelator::operator=(static_cast<const evc_ArrRelator&>(relatorA));
  relatorE = relatorA.relatorE;
  simNormerE = relatorA.simNormerE;
  return *this;
}

esm_OutStream& vfs_RelatorSimNormerArrRelator::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  evc_ArrRelator::write(outA);
  ebs_writeVersion(outA, classId(), 100, true);
  vfs_internal::writeField(outA, "relator =    ", [&] { relatorE.write(outA); });
  vfs_internal::writeField(outA, "sim normer = ", [&] { simNormerE.write(outA); });
  return outA;
}

esm_InStream& vfs_RelatorSimNormerArrRelator::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  evc_ArrRelator::read(inA);
  ebs_version(inA, classId(), 100, true);
  ebs_ObjectRef relator;
  ebs_ObjectRef simNormer;
  vfs_internal::expectKey(inA, "relator =");
  relator.read(inA);
  vfs_internal::expectKey(inA, "sim normer =");
  simNormer.read(inA);
  vfs_internal::checkHeld<evc_Relator>(relator, "evc_Relator", kReadSignature);
  vfs_internal::checkHeld<vfs_SimNormer>(simNormer, "vfs_SimNormer", kReadSignature);
  relatorE = relator;
  simNormerE = simNormer;
  return inA;
}

void vfs_RelatorSimNormerArrRelator::sim(const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA,
                                         ebs_FloatArr& simArrA) const {
  const evc_Relator* relator = heldAs<evc_Relator>(relatorE, "evc_Relator");
  const vfs_SimNormer* normer = heldAs<vfs_SimNormer>(simNormerE, "vfs_SimNormer");
  if (relator == nullptr) {
    evc_ArrRelator::sim(cueA, cueArrA, simArrA);
  } else {
    const int32 n = cueArrA.size();
    simArrA.size(n);
    for (int32 i = 0; i < n; ++i) {
      // Collections come from streams: an element without a cue is refused.
      ebs_ObjectPtr element = cueArrA.objectPtr(i);
      const evc_Cue* cue = dynamic_cast<const evc_Cue*>(element.get());
      if (cue == nullptr) throw ert_Error("%s:\nelement %i holds no cue", kSimSignature, i);
      simArrA[i] = relator->sim(cueA, *cue);
    }
  }
  if (normer != nullptr) normer->normalize(simArrA);
}
