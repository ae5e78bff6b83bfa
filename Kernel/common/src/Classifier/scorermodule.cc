#include "Kernel/common/src/Classifier/scorermodule.h"

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Classifier/dcrfunctions.h"
#include "Kernel/common/src/Classifier/vcl_internal.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

using vcl_internal::isText;

namespace {

const int32 kVersion = 100;
const char* const kInProcessSig = "void vcl_ScorerModule::inProcess() const";

}  // namespace

vcl_ScorerModule::vcl_ScorerModule(const vcl_ScorerModule& moduleA) : ert_RefCounted(), epi_Module() {
  operator=(moduleA);
}

vcl_ScorerModule::vcl_ScorerModule(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcl_ScorerModule::operator=(const ebs_Object& objectA) {
  return operator=(vcl_internal::checkedSource<vcl_ScorerModule>(
      objectA, vcl_CID_ScorerModule, "ebs_Object& vcl_ScorerModule::operator=( const ebs_Object& objectA )"));
}

vcl_ScorerModule& vcl_ScorerModule::operator=(const vcl_ScorerModule& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerAttrSelection = attrSelectionE.ptr();
  const ebs_ObjectPtr formerScalarMap = scalarMapE.ptr();
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  attrSelectionE = moduleA.attrSelectionE;  // clones
  scalarMapE = moduleA.scalarMapE;
  scoreTagE = moduleA.scoreTagE;
  return *this;
}

const ebs_ClassId& vcl_ScorerModule::classId() const { return vcl_classIdOf(vcl_CID_ScorerModule); }

esm_OutStream& vcl_ScorerModule::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = isText(outA);
  if (text) {
    outA.write("{");
    outA.newLine();
    outA.indent();
    outA.write("attr selection = ");
  }
  attrSelectionE.write(outA);
  if (text) outA.newLine().write("scalar map =     ");
  scalarMapE.write(outA);
  if (text) outA.newLine().write("score tag = ");
  // The reader ends the tag at its first double quote in text and at its
  // first zero byte in binary: a tag holding one wrote a form that did not
  // read back (found by the object-stream round trip), so it is refused.
  ebs_writeQuotedString(outA, scoreTagE, "esm_OutStream& vcl_ScorerModule::write( esm_OutStream& outA ) const");
  if (text) {
    outA.newLine();
    outA.unindent();
    outA.write("}");
    outA.newLine();
  }
  return outA;
}

esm_InStream& vcl_ScorerModule::read(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (!isText(inA)) {
    attrSelectionE.read(inA);
    scalarMapE.read(inA);
    inA >> scoreTagE;
    return inA;
  }
  inA.expect("{");
  // Entries optional, in any order, the last one winning; a round that
  // reads nothing is an unknown label.
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    if (inA.match("attr selection")) {
      inA.expect("=");
      attrSelectionE.read(inA);
    }
    if (inA.match("scalar map")) {
      inA.expect("=");
      scalarMapE.read(inA);
    }
    if (inA.match("score tag")) {
      inA.expect("=");
      inA >> scoreTagE;
    }
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}

void vcl_ScorerModule::inProcess() const {
  if (attrSelectionE.isNull() || !attrSelectionE.get()->isA(ebs_basicClassId(ebs_CID_ObjectCollection))) {
    throw ert_Error("%s:\nmissing or invalid attrSelectionE", kInProcessSig);
  }
  if (scalarMapE.isNull() || !scalarMapE.get()->isA(ets_classIdOf(ets_CID_ScalarMap))) {
    throw ert_Error("%s:\nmissing or invalid scalarMapE", kInProcessSig);
  }
  ebs_ObjectSSet attributes;
  vcl_getAllAttributes(dcrE, attributes);
  const ets_FloatVec vec =
      vcl_attrVec(attributes, static_cast<const ebs_ObjectCollection&>(*attrSelectionE.get()));
  const float score = static_cast<const ets_ScalarMap&>(*scalarMapE.get()).map(vec);
  dcrE.setConfidence(score);
  if (scoreTagE.length == 0) return;
  ebs_ObjectSSet& set = static_cast<ebs_ObjectSSet&>(dcrE.set(epi_ATTRIBUTES, ebs_basicClassId(ebs_CID_ObjectSSet)));
  vcl_setFloatAttribute(set, scoreTagE, score);
}
