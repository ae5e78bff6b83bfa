#include "Kernel/common/src/BinaryFaceCue/twincuerelators.h"

#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/BinaryFaceCue/twinhalves_internal.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"

namespace {

const int32 kVersion = 100;

void writeForm(const ebs_Object& relatorA, const ebs_ObjectRef& innerA, esm_OutStream& outA) {
  esm_OutStream::Nesting nesting(outA);
  vfh_internal::writeHead(relatorA, outA, kVersion);
  vfh_internal::writeField(outA, "relator = ", [&] { innerA.write(outA); });
}

void readForm(ebs_Object& relatorA, ebs_ObjectRef& innerA, esm_InStream& inA, const char* signatureA) {
  esm_InStream::Nesting nesting(inA);
  vfh_internal::readHead(relatorA, inA, kVersion);
  ebs_ObjectRef inner;
  vfh_internal::expectKey(inA, "relator =");
  inner.read(inA);
  vfh_internal::relatorOf(inner, "relatorRefE", signatureA);
  innerA = inner.ptr();
}

// The chosen halves of two twin cues compared; missingA is the result when a
// half is absent (the first-half relator raises instead: missingA null).
float halfSim(const ebs_ObjectRef& innerA, const evc_Cue& cue1A, const evc_Cue& cue2A, bool secondA,
              const char* signatureA) {
  const vfh_TwinCue& twin1 = vfh_internal::twinOf(cue1A, "cue1A", signatureA);
  const vfh_TwinCue& twin2 = vfh_internal::twinOf(cue2A, "cue2A", signatureA);
  const evc_Cue* half1 = vfh_TwinCue::half(secondA ? twin1.cue2RefE : twin1.cue1RefE, signatureA);
  const evc_Cue* half2 = vfh_TwinCue::half(secondA ? twin2.cue2RefE : twin2.cue1RefE, signatureA);
  if (half1 == nullptr || half2 == nullptr) {
    if (secondA) return -1.0f;
    throw ert_Error("%s:\ncue1 of either vfh_TwinCue is empty", signatureA);
  }
  return vfh_internal::halvesSim(vfh_internal::relatorOf(innerA, "relatorRefE", signatureA), *half1, *half2);
}

}  // namespace

#define VFH_TWIN_HALF_RELATOR(Class, classIdA, secondA)                                                      \
  Class::Class(const ebs_Object& objectA) : ert_RefCounted(), evc_Relator() { operator=(objectA); }          \
  Class::Class(const Class& relatorA) : ert_RefCounted(), evc_Relator() { operator=(relatorA); }             \
  ebs_Object& Class::operator=(const ebs_Object& objectA) {                                                  \
    return operator=(vfh_internal::checkedSource<Class>(                                                     \
        objectA, classIdA, "ebs_Object& " #Class "::operator=( const ebs_Object& objectA )"));               \
  }                                                                                                          \
  evc_Relator& Class::operator=(const evc_Relator& relatorA) {                                               \
    operator=(static_cast<const ebs_Object&>(relatorA));                                                     \
    return *this;                                                                                            \
  }                                                                                                          \
  Class& Class::operator=(const Class& relatorA) {                                                           \
    if (&relatorA != this) relatorRefE = relatorA.relatorRefE;                                               \
    return *this;                                                                                            \
  }                                                                                                          \
  const ebs_ClassId& Class::classId() const { return vfh_classIdOf(classIdA); }                              \
  esm_OutStream& Class::write(esm_OutStream& outA) const {                                                   \
    writeForm(*this, relatorRefE, outA);                                                                     \
    return outA;                                                                                             \
  }                                                                                                          \
  esm_InStream& Class::read(esm_InStream& inA) {                                                             \
    readForm(*this, relatorRefE, inA, "esm_InStream& " #Class "::read( esm_InStream& inA )");                \
    return inA;                                                                                              \
  }                                                                                                          \
  float Class::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {                                       \
    return halfSim(relatorRefE, cue1A, cue2A, secondA,                                                       \
                   "float " #Class "::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const");             \
  }

VFH_TWIN_HALF_RELATOR(vfh_TwinCue1Relator, vfh_CID_TwinCue1Relator, false)
VFH_TWIN_HALF_RELATOR(vfh_TwinCue2Relator, vfh_CID_TwinCue2Relator, true)

#undef VFH_TWIN_HALF_RELATOR
