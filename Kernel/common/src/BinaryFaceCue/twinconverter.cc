#include "Kernel/common/src/BinaryFaceCue/twinconverter.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

const int32 kVersion = 100;
const char kInProcessSig[] = "void vfh_TwinConverter::inProcess() const";
const char kReadSig[] = "esm_InStream& vfh_TwinConverter::read( esm_InStream& inA )";

// The module a reference holds; empty (when emptyOkA is false) or another
// class is refused.
epi_Module* converterOf(const ebs_ObjectRef& refA, const char* nameA, bool emptyOkA, const char* signatureA) {
  ebs_Object* held = refA.get();
  if (held == nullptr) {
    if (emptyOkA) return nullptr;
    throw ert_Error("%s:\n%s holds no converter", signatureA, nameA);
  }
  epi_Module* module = dynamic_cast<epi_Module*>(held);
  if (module == nullptr || !held->isA(epi_classIdOf(epi_CID_Module))) {
    throw ert_Error("%s:\n%s holds '%s', no epi_Module", signatureA, nameA, held->classId().name);
  }
  return module;
}

// Runs the converter on dcrA, which takes over its output; then the cue it
// left into refA (what an evc_IdCue references, or the object itself).
// False when it left none.
bool convert(epi_Module& converterA, epi_CommonDCR& dcrA, ebs_ObjectRef& refA) {
  converterA.in(dcrA);
  dcrA = converterA.out();
  const ebs_Object* visual = dcrA.heldObject(epi_MAIN_VISUAL_CUE);
  if (visual == nullptr) return false;
  if (const evc_IdCue* id = dynamic_cast<const evc_IdCue*>(visual)) {
    if (id->cueE.isNull()) throw ert_Error("%s:\nthe converter's evc_IdCue references no cue", kInProcessSig);
    refA.assign(*id->cueE.get());
  } else {
    refA.assign(*visual);
  }
  // A converter that skips the carrier leaves what the carrier held there,
  // which may be no cue: a twin cue with such a half was handed on as built
  // and its stored form did not read back.
  vfh_TwinCue::half(refA, kInProcessSig);
  return true;
}

}  // namespace

VFH_COMMON_MEMBERS(vfh_TwinConverter, epi_Module, vfh_CID_TwinConverter)

vfh_TwinConverter& vfh_TwinConverter::operator=(const vfh_TwinConverter& moduleA) {
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerCnv1Ref = cnv1RefE.ptr();
  if (&moduleA == this) return *this;
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  cnv1RefE = moduleA.cnv1RefE;
  cnv2RefE = moduleA.cnv2RefE;
  return *this;
}

esm_OutStream& vfh_TwinConverter::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vfh_internal::writeField(outA, "cnv 1 ref = ", [&] { cnv1RefE.write(outA); });
  vfh_internal::writeField(outA, "cnv 2 ref = ", [&] { cnv2RefE.write(outA); });
  return outA;
}

esm_InStream& vfh_TwinConverter::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  ebs_ObjectRef cnv1;
  ebs_ObjectRef cnv2;
  vfh_internal::expectKey(inA, "cnv 1 ref =");
  cnv1.read(inA);
  vfh_internal::expectKey(inA, "cnv 2 ref =");
  cnv2.read(inA);
  converterOf(cnv1, "cnv1RefE", true, kReadSig);
  converterOf(cnv2, "cnv2RefE", true, kReadSig);
  cnv1RefE = cnv1.ptr();
  cnv2RefE = cnv2.ptr();
  return inA;
}

void vfh_TwinConverter::inProcess() const {
  epi_Module* first = converterOf(cnv1RefE, "cnv1RefE", false, kInProcessSig);
  epi_Module* second = converterOf(cnv2RefE, "cnv2RefE", false, kInProcessSig);
  evc_IdCue result;
  result.idE = dcrE.imageID();
  vfh_TwinCue twin;
  if (!convert(*first, dcrE, twin.cue1RefE)) return;
  convert(*second, dcrE, twin.cue2RefE);
  result.cueE.assign(twin);
  evc_IdCue& out = dynamic_cast<evc_IdCue&>(dcrE.set(epi_MAIN_VISUAL_CUE, evc_classIdOf(evc_CID_IdCue)));
  out = result;
}
