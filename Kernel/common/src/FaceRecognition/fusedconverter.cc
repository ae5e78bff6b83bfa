#include "Kernel/common/src/FaceRecognition/fusedconverter.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FaceRecognition/fusedcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kFusedConverterVersion = 100;
const char* const kInSig = "void vfr_FusedConverter::inProcess() const";

}  // namespace

vfr_FusedConverter::vfr_FusedConverter(const vfr_FusedConverter& converterA) : ert_RefCounted(), epi_Module() {
  operator=(converterA);
}

vfr_FusedConverter::vfr_FusedConverter(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_FusedConverter::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_FusedConverter>(objectA, vfr_CID_FusedConverter));
}

epi_Module& vfr_FusedConverter::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_FusedConverter& vfr_FusedConverter::operator=(const vfr_FusedConverter& converterA) {
  if (this == &converterA) return *this;
  epi_Module::operator=(converterA);
  converterListE = converterA.converterListE;
  return *this;
}

const ebs_ClassId& vfr_FusedConverter::classId() const { return vfr_classIdOf(vfr_CID_FusedConverter); }

void vfr_FusedConverter::free() {
  converterListE.free();
  epi_Module::free();
}

esm_OutStream& vfr_FusedConverter::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kFusedConverterVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("converter list = ");
  outA.writeNested(converterListE);
  if (text) outA.newLine();
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_FusedConverter::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_FusedConverter::readInPlace);
}

esm_InStream& vfr_FusedConverter::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kFusedConverterVersion, true);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("converter list =");
  ebs_ObjectList list;
  {
    esm_InStream::Nesting nesting(inA);
    list.read(inA);
  }
  converterListE = list;
  return inA;
}

void vfr_FusedConverter::inProcess() const {
  const int32 n = converterListE.size();
  // Every listed object is checked before any of them runs.
  std::vector<epi_Module*> converters;
  for (int32 i = 0; i < n; ++i) {
    ebs_ObjectPtr element = converterListE.objectPtr(i);
    epi_Module* module = element.isNull() || !element->isA(epi_classIdOf(epi_CID_Module))
                             ? nullptr
                             : dynamic_cast<epi_Module*>(element.get());
    if (module == nullptr) {
      throw ert_Error("%s:\nconverter %i of class '%s' is not a module", kInSig, i,
                      element.isNull() ? "NULL" : element->classId().name);
    }
    converters.push_back(module);
  }
  evc_IdCue idCue;
  idCue.idE = dcrE.imageID();
  ebs_ObjectPtr fusedPtr;
  fusedPtr.adopt(vfr_classIdOf(vfr_CID_FusedCue).create());
  vfr_FusedCue& fused = static_cast<vfr_FusedCue&>(*fusedPtr);
  fused.cueArrE.size(n);
  for (int32 i = 0; i < n; ++i) {
    converters[static_cast<size_t>(i)]->in(dcrE);
    dcrE = converters[static_cast<size_t>(i)]->out();
    const ebs_Object* found = dcrE.heldObject(epi_MAIN_VISUAL_CUE);
    const evc_IdCue* held = found != nullptr && found->isA(evc_classIdOf(evc_CID_IdCue))
                                ? dynamic_cast<const evc_IdCue*>(found)
                                : nullptr;
    const ebs_Object* cue = held != nullptr ? held->cueE.get() : found;
    // Nothing there, or an id cue holding nothing: there is no object to
    // copy. An object of any other class is taken as it is; packing and
    // comparing the fused cue refuse a member that is no cue.
    if (cue == nullptr) throw ert_Error("%s:\nno cue under epi_MAIN_VISUAL_CUE after converter %i", kInSig, i);
    fused.cueArrE.set(i, *cue);
  }
  idCue.cueE = fusedPtr;
  // Stored as a new object rather than assigned into the id cue found there:
  // that one may also be held by carriers handed out before, whose cue would
  // change under them.
  ebs_ObjectPtr stored = idCue.clone();
  dcrE.set(epi_MAIN_VISUAL_CUE) = stored;
}
