/*
 * Connects one held classifier to the carrier: inProcess fetches image and graph, runs the
 * classifier and stores the score, while execute answers a text command from the same classifier.
 * Since classifierE may hold any object, both test its class before casting, and neither
 * assignment nor reading does so here. The assignment forms all end in the typed one, which the
 * copy constructors use too.
 */
#include "Kernel/common/src/Classifier/binclassifiermodule.h"

#include <cstring>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/Classifier/dcrfunctions.h"
#include "Kernel/common/src/Classifier/vcl_internal.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/image.h"

using vcl_internal::isText;
using vcl_internal::writeField;

namespace {

const int32 kVersion = 100;
const int32 kKeyWidth = 19;
const char* const kInProcessSig = "void vcl_BinClassifierModule::inProcess() const";
const char* const kExecuteSig =
    "const void* vcl_BinClassifierModule::execute( const ebs_String& commandA, const void* argPtrA )";
const char* const kGetClassTag = "get class tag";

}  // namespace

// The base is default-constructed; its state arrives through the typed assignment, which also
// copies the epi_Module part.
vcl_BinClassifierModule::vcl_BinClassifierModule(const vcl_BinClassifierModule& moduleA)
    : ert_RefCounted(), epi_Module() {
  operator=(moduleA);
}

vcl_BinClassifierModule::vcl_BinClassifierModule(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcl_BinClassifierModule::operator=(const ebs_Object& objectA) {
  return operator=(vcl_internal::checkedSource<vcl_BinClassifierModule>(
      objectA, vcl_CID_BinClassifierModule, "ebs_Object& vcl_BinClassifierModule::operator=( const ebs_Object& objectA )"));
}

// The cast selects the overload that checks the source's class. Without it the call would resolve
// to this same function and recurse without end.
epi_Module& vcl_BinClassifierModule::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vcl_BinClassifierModule& vcl_BinClassifierModule::operator=(const vcl_BinClassifierModule& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerClassifier = classifierE.ptr();
  // The qualified name keeps this call from dispatching to the override above, which would lead
  // back here.
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  classifierE = moduleA.classifierE;  // a clone: copies never share a classifier
  passColorImageE = moduleA.passColorImageE;
  return *this;
}

const ebs_ClassId& vcl_BinClassifierModule::classId() const { return vcl_classIdOf(vcl_CID_BinClassifierModule); }

void vcl_BinClassifierModule::collectivate() {
  if (!classifierE.isNull()) classifierE.get()->collectivate();
}

void vcl_BinClassifierModule::uninit() {
  if (!classifierE.isNull()) classifierE.get()->uninit();
}

// The base part comes first, then the version, then the two fields; read depends on that order.
esm_OutStream& vcl_BinClassifierModule::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "classifier =", kKeyWidth, [&] { classifierE.write(outA); });
  writeField(outA, "pass color image =", kKeyWidth, [&] { outA.write(passColorImageE); });
  return outA;
}

esm_InStream& vcl_BinClassifierModule::read(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (isText(inA)) {
    inA.expect("classifier =");
    classifierE.read(inA);
    // Optional: older models lack it, and the flag then keeps its value.
    if (inA.match("pass color image =")) inA.read(passColorImageE);
  } else {
    // The binary form carries no keys that could show a value to be absent, so both values are
    // read unconditionally.
    classifierE.read(inA);
    inA.read(passColorImageE);
  }
  return inA;
}

// The method is const because its results go to the carrier dcrE and not into the module. A
// missing or wrong classifier raises before the carrier is touched.
void vcl_BinClassifierModule::inProcess() const {
  if (classifierE.isNull()) throw ert_Error("%s:\nclassifier is missing", kInProcessSig);
  const ebs_Object& attached = *classifierE.get();
  if (!attached.isA(vcl_classIdOf(vcl_CID_BinClassifier))) {
    throw ert_Error("%s:\nincorrect classifier attached (%s); must be vcl_BinClassifier", kInProcessSig,
                    attached.classId().name);
  }
  // This cast is valid only because of the isA test above.
  const vcl_BinClassifier& classifier = static_cast<const vcl_BinClassifier&>(attached);
  ebs_ObjectPtr image;
  ebs_ObjectPtr graph;
  vcl_internal::moduleImageGraph(dcrE, image, graph, passColorImageE, kInProcessSig);
  const float score = classifier.process(static_cast<eim_Image&>(*image), static_cast<const egp_SpatialGraph&>(*graph));
  // Set before the tag is looked at, so a classifier without a tag still yields a confidence. With
  // a score of 0.8 and a tag, both the confidence and the attribute of that name receive 0.8.
  dcrE.setConfidence(score);
  const char* tag = classifier.classTag();
  if (tag == nullptr || tag[0] == 0) return;
  // The cast to ebs_ObjectSSet relies on the class id passed to set, so the two must be changed
  // together.
  ebs_ObjectSSet& attributes =
      static_cast<ebs_ObjectSSet&>(dcrE.set(epi_ATTRIBUTES, ebs_basicClassId(ebs_CID_ObjectSSet)));
  vcl_setFloatAttribute(attributes, ebs_String(tag), score);
}

// The comparison is exact, including case and spaces. execute uses this result to choose between
// its own answer and the base's.
bool vcl_BinClassifierModule::canExecute(const ebs_String& commandA) const {
  return strcmp(commandA.cStr(), kGetClassTag) == 0;
}

// The argument is an optional int32 class index. There is one class, so null or 0 is accepted and
// 1 raises. The index is checked before the classifier, so a bad one raises even when none is
// attached.
void* vcl_BinClassifierModule::execute(const ebs_String& commandA, void* argPtrA) {
  if (!canExecute(commandA)) return epi_Module::execute(commandA, argPtrA);
  if (argPtrA != nullptr && *static_cast<const int32*>(argPtrA) != 0) {
    throw ert_Error("%s:\nindex out of range", kExecuteSig);
  }
  // Without a classifier there is no tag: an empty text, as the
  // multi-class module answers.
  if (classifierE.isNull() || !classifierE.get()->isA(vcl_classIdOf(vcl_CID_BinClassifier))) {
    return const_cast<char*>("");
  }
  // The const_cast only fits the slot's return type: callers must not write through the pointer or
  // free it. The text comes from the classifier and may be null, a case inProcess also allows for.
  return const_cast<char*>(static_cast<const vcl_BinClassifier&>(*classifierE.get()).classTag());
}
