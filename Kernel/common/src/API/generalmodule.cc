#include "Kernel/common/src/API/generalmodule.h"

#include "Kernel/common/src/API/apilib.h"

epi_GeneralModule::epi_GeneralModule() { processApprovedOnlyE = false; }

epi_GeneralModule::epi_GeneralModule(const epi_GeneralModule& moduleA) : ert_RefCounted(), epi_Module() {
  processApprovedOnlyE = false;
  operator=(moduleA);
}

epi_GeneralModule::~epi_GeneralModule() {}

const ebs_ClassId& epi_GeneralModule::classId() const { return epi_classIdOf(epi_CID_GeneralModule); }

epi_GeneralModule& epi_GeneralModule::operator=(const epi_GeneralModule& moduleA) {
  if (this == &moduleA) return *this;
  if (moduleA.modulePtrE.isNull()) {
    modulePtrE.release();
    return *this;
  }
  // Built aside: a copy that fails leaves the wrapper as it was.
  epi_ModulePtr made;
  made.create(moduleA.modulePtrE->classId());
  made->operator=(static_cast<const epi_Module&>(*moduleA.modulePtrE));
  modulePtrE = made;
  return *this;
}

ebs_Object& epi_GeneralModule::operator=(const ebs_Object& objectA) {
  if (objectA.isA(epi_classIdOf(epi_CID_GeneralModule))) {
    return operator=(dynamic_cast<const epi_GeneralModule&>(objectA));
  }
  if (objectA.isA(epi_classIdOf(epi_CID_Module))) {
    epi_ModulePtr made;
    made.create(objectA.classId());
    made->operator=(objectA);
    modulePtrE = made;
    return *this;
  }
  throw ert_Error("ebs_Object& epi_GeneralModule::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                  "into '%s&'",
                  objectA.classId().name, "epi_GeneralModule");
}

epi_Module& epi_GeneralModule::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

esm_OutStream& epi_GeneralModule::write(esm_OutStream& outA) const {
  if (!modulePtrE.isNull()) modulePtrE->write(outA);
  return outA;
}

esm_InStream& epi_GeneralModule::read(esm_InStream& inA) {
  // Only the registry's reader brings the wrapper's own tag here; it is
  // skipped once, and whatever follows must be the wrapped module.
  if (ebs_ClassId::peek(inA).number == epi_CID_GeneralModule) {
    ebs_ClassId tag;
    tag.read(inA);
  }
  epi_ModulePtr loaded;
  loaded.load(inA);
  // A reference that holds nothing (an empty or empty-file reference) gave an
  // empty wrapper, which writes nothing, so its stored form never read back:
  // such a stream is refused, the wrapper left as it was.
  if (loaded.isNull()) {
    inA.parseError("esm_InStream& epi_GeneralModule::read( esm_InStream& inA ): the stream holds no module to wrap");
  }
  modulePtrE = loaded;
  return inA;
}

void epi_GeneralModule::collectivate() {
  if (!modulePtrE.isNull()) modulePtrE->collectivate();
}

void epi_GeneralModule::free() {
  modulePtrE.release();
  epi_Module::free();
}

void epi_GeneralModule::uninit() {
  if (!modulePtrE.isNull()) modulePtrE->uninit();
}

void epi_GeneralModule::inProcess() const {
  if (modulePtrE.isNull()) return;
  modulePtrE->graphicsPtr(graphicsPtrE);
  modulePtrE->in(dcrE);
}

void epi_GeneralModule::outProcess() const {
  if (modulePtrE.isNull()) return;
  modulePtrE->graphicsPtr(graphicsPtrE);
  epi_CommonDCR result = modulePtrE->out();
  const_cast<epi_GeneralModule*>(this)->dcr() = result;
}

ebs_ObjectPtr epi_GeneralModule::execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) {
  if (!modulePtrE.isNull()) return modulePtrE->execute(commandA, objectListA);
  return epi_Module::execute(commandA, objectListA);
}

void* epi_GeneralModule::execute(const ebs_String& commandA, void* argPtrA) {
  if (!modulePtrE.isNull()) return modulePtrE->execute(commandA, argPtrA);
  return epi_Module::execute(commandA, argPtrA);
}

bool epi_GeneralModule::canExecute(const ebs_String& commandA) const {
  return !modulePtrE.isNull() && modulePtrE->canExecute(commandA);
}
