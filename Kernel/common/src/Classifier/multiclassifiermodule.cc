#include "Kernel/common/src/Classifier/multiclassifiermodule.h"

#include <cstring>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/objectset.h"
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
const char* const kInProcessSig = "void vcl_MultiClassifierModule::inProcess() const";
const char* const kExecuteSig =
    "const void* vcl_MultiClassifierModule::execute( const ebs_String& commandA, const void* argPtrA )";
const char* const kClassTypeSig = "int32 vcl_MultiClassifierModule::classType( int32 classIdxA ) const";
const char* const kCommands[3] = {"get number of classes", "get class tag", "get class type"};
const float kLowest = -3.4028235e38f;

int32 commandOf(const ebs_String& commandA) {
  for (int32 i = 0; i < 3; ++i) {
    if (strcmp(commandA.cStr(), kCommands[i]) == 0) return i;
  }
  return -1;
}

int32 indexArgument(const void* argPtrA, const char* commandA) {
  if (argPtrA == nullptr) throw ert_Error("%s:\ncommand '%s' needs a class index", kExecuteSig, commandA);
  return *static_cast<const int32*>(argPtrA);
}

}  // namespace

vcl_MultiClassifierModule::vcl_MultiClassifierModule(const vcl_MultiClassifierModule& moduleA)
    : ert_RefCounted(), epi_Module() {
  operator=(moduleA);
}

vcl_MultiClassifierModule::vcl_MultiClassifierModule(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcl_MultiClassifierModule::operator=(const ebs_Object& objectA) {
  return operator=(vcl_internal::checkedSource<vcl_MultiClassifierModule>(
      objectA, vcl_CID_MultiClassifierModule,
      "ebs_Object& vcl_MultiClassifierModule::operator=( const ebs_Object& objectA )"));
}

epi_Module& vcl_MultiClassifierModule::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vcl_MultiClassifierModule& vcl_MultiClassifierModule::operator=(const vcl_MultiClassifierModule& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerClassifier = classifierE.ptr();
  const ebs_ObjectPtr formerClassTypeAssoc = classTypeAssocE.ptr();
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  classifierE = moduleA.classifierE;  // clones: copies never share
  classTypeAssocE = moduleA.classTypeAssocE;
  passColorImageE = moduleA.passColorImageE;
  classValueDcrIdE = moduleA.classValueDcrIdE;
  return *this;
}

const ebs_ClassId& vcl_MultiClassifierModule::classId() const { return vcl_classIdOf(vcl_CID_MultiClassifierModule); }

void vcl_MultiClassifierModule::collectivate() {
  if (!classifierE.isNull()) classifierE.get()->collectivate();
}

void vcl_MultiClassifierModule::uninit() {
  if (!classifierE.isNull()) classifierE.get()->uninit();
}

esm_OutStream& vcl_MultiClassifierModule::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "classifier =", kKeyWidth, [&] { classifierE.write(outA); });
  writeField(outA, "class type assoc =", kKeyWidth, [&] { classTypeAssocE.write(outA); });
  writeField(outA, "pass color image =", kKeyWidth, [&] { outA.write(passColorImageE); });
  writeField(outA, "class value dcr id =", kKeyWidth + 2, [&] { outA.write(classValueDcrIdE); });
  return outA;
}

esm_InStream& vcl_MultiClassifierModule::read(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (isText(inA)) {
    inA.expect("classifier =");
    classifierE.read(inA);
    inA.expect("class type assoc =");
    classTypeAssocE.read(inA);
    inA.expect("pass color image =");
    inA.read(passColorImageE);
    // Optional; the id is a quoted carrier id name or a number.
    if (inA.match("class value dcr id =")) {
      if (inA.skipWhiteSpace().isNext("\"")) {
        ebs_String name;
        inA >> name;
        classValueDcrIdE = static_cast<int32>(epi_dcrId(name.cStr()));
      } else {
        inA.read(classValueDcrIdE);
      }
    }
  } else {
    classifierE.read(inA);
    classTypeAssocE.read(inA);
    inA.read(passColorImageE);
    inA.read(classValueDcrIdE);
  }
  return inA;
}

const vcl_MultiClassifier& vcl_MultiClassifierModule::classifier(const char* signatureA) const {
  // classType asked of a module without a classifier (with an assoc, or for
  // an index near the int32 top) bound a null classifier.
  if (classifierE.isNull()) throw ert_Error("%s:\ndetector is missing", signatureA);
  const ebs_Object& attached = *classifierE.get();
  if (!attached.isA(vcl_classIdOf(vcl_CID_MultiClassifier))) {
    throw ert_Error("%s:\nincorrect classifier attached (%s); must be vcl_MultiClassifier", signatureA,
                    attached.classId().name);
  }
  return static_cast<const vcl_MultiClassifier&>(attached);
}

int32 vcl_MultiClassifierModule::classType(int32 classIdxA) const {
  const auto outOfRange = [&](int32 classesA) {
    return ert_Error("%s:\nindex (%i) out of range [0,%i]", kClassTypeSig, classIdxA, classesA - 1);
  };
  // The type of an index no assoc names. An index within 32768 of the
  // int32 top has none: the sum overflowed ("get class type" with
  // INT32_MAX).
  const auto untyped = [&] {
    if (classIdxA > INT32_MAX - 32768) throw outOfRange(classifier(kClassTypeSig).numberOfClasses());
    return classIdxA + 32768;
  };
  if (classTypeAssocE.isNull()) return untyped();
  const ebs_Object& stored = *classTypeAssocE.get();
  if (!stored.isA(ebs_basicClassId(ebs_CID_IntAssoc))) {
    throw ert_Error("%s:\nclass type assoc of class '%s' is no ebs_IntAssoc", kClassTypeSig, stored.classId().name);
  }
  const vcl_MultiClassifier& multi = classifier(kClassTypeSig);
  const int32 n = multi.numberOfClasses();
  if (classIdxA < 0 || classIdxA >= n) throw outOfRange(n);
  const char* tag = multi.classTag(classIdxA);
  int32 key = 0;
  if (static_cast<const ebs_IntAssoc&>(stored).findKey(ert_String(tag != nullptr ? tag : ""), key)) return key;
  return untyped();
}

void vcl_MultiClassifierModule::inProcess() const {
  if (classifierE.isNull()) throw ert_Error("%s:\ndetector is missing", kInProcessSig);
  const vcl_MultiClassifier& multi = classifier(kInProcessSig);
  ebs_ObjectPtr image;
  ebs_ObjectPtr graph;
  vcl_internal::moduleImageGraph(dcrE, image, graph, passColorImageE, kInProcessSig);
  ebs_FloatArr scores;
  int32 bestClass = -1;
  float bestScore = kLowest;
  const float confidence = multi.process(static_cast<const eim_Image&>(*image),
                                         static_cast<const egp_SpatialGraph&>(*graph), scores, &bestClass, &bestScore);
  // Class types are worked out where they are stored: an index the assoc
  // cannot be asked for (a score array longer than the classes) raises
  // after the class value and type are written, with the info set written
  // up to that index and the confidence not yet.
  ebs_ObjectSet& set = dcrE.objectSet();
  if (set.contains(epi_CLASS_VALUE)) set.remove(epi_CLASS_VALUE);
  if (set.contains(epi_CLASS_TYPE)) set.remove(epi_CLASS_TYPE);
  // A NaN best score counts as not given.
  if (bestScore > kLowest || bestScore < kLowest) {
    dcrE.set(epi_CLASS_VALUE, ebs_basicClassId(ebs_CID_FloatObj)) = ebs_FloatObj(bestScore);
    if (classValueDcrIdE >= 0) {
      dcrE.set(static_cast<uint32>(classValueDcrIdE), ebs_basicClassId(ebs_CID_FloatObj)) = ebs_FloatObj(bestScore);
    }
  }
  if (bestClass != -1) dcrE.set(epi_CLASS_TYPE, ebs_basicClassId(ebs_CID_IntObj)) = ebs_IntObj(classType(bestClass));
  ebs_ObjectSet& info = static_cast<ebs_ObjectSet&>(dcrE.set(epi_CLASS_INFO, ebs_basicClassId(ebs_CID_ObjectSet)));
  for (int32 i = 0; i < scores.size(); ++i) info.add(classType(i), ebs_FloatObj(scores[i]));
  dcrE.setConfidence(confidence);
}

bool vcl_MultiClassifierModule::canExecute(const ebs_String& commandA) const { return commandOf(commandA) >= 0; }

void* vcl_MultiClassifierModule::execute(const ebs_String& commandA, void* argPtrA) {
  const int32 command = commandOf(commandA);
  if (command < 0) return epi_Module::execute(commandA, argPtrA);
  if (classifierE.isNull()) return command == 1 ? const_cast<char*>("") : nullptr;
  const vcl_MultiClassifier& multi = classifier(kExecuteSig);
  if (command == 0) {
    commandResultE = multi.numberOfClasses();
    return &commandResultE;
  }
  const int32 index = indexArgument(argPtrA, kCommands[command]);
  if (command == 1) {
    const int32 n = multi.numberOfClasses();
    // classTag may assume its index lies among the classes: an index from
    // outside would have it read past its tag list.
    if (index < 0 || index >= n) throw ert_Error("%s:\nindex (%i) out of range [0,%i]", kExecuteSig, index, n - 1);
    const char* tag = multi.classTag(index);
    return const_cast<char*>(tag != nullptr ? tag : "");
  }
  commandResultE = classType(index);
  return &commandResultE;
}
