#include "Kernel/common/src/Classifier/switches.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/Classifier/vcl_internal.h"
#include "Kernel/common/src/Image/image.h"

using vcl_internal::expectKey;
using vcl_internal::writeField;

namespace {

const int32 kVersion = 100;
const int32 kKeyWidth = 12;

// Whether the inner case equals the decision rounded half to even. Compared
// in double: a NaN or huge decision answers 0 without a float-to-int
// conversion.
int32 sameCase(int32 caseA, float decisionA) {
  return static_cast<double>(caseA) == std::nearbyint(static_cast<double>(decisionA)) ? 1 : 0;
}

}  // namespace

// vcl_Switch

VCL_INTERFACE_MEMBERS(vcl_Switch, vcl_CID_Switch)

int32 vcl_Switch::process(const egp_SpatialGraph&) const {
  throw ert_Error("%s:\nfunction is not available in %s", "int32 vcl_Switch::process( const egp_SpatialGraph& graphA ) const",
                  classId().name);
}

int32 vcl_Switch::process(const eim_Image&, const egp_SpatialGraph& graphA) const { return process(graphA); }

// vcl_BinSwitch

vcl_BinSwitch::vcl_BinSwitch(const vcl_BinSwitch& switchA) : ert_RefCounted(), vcl_Switch() { operator=(switchA); }

vcl_BinSwitch::vcl_BinSwitch(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcl_BinSwitch::operator=(const ebs_Object& objectA) {
  return operator=(vcl_internal::checkedSource<vcl_BinSwitch>(
      objectA, vcl_CID_BinSwitch, "ebs_Object& vcl_BinSwitch::operator=( const ebs_Object& objectA )"));
}

const ebs_ClassId& vcl_BinSwitch::classId() const { return vcl_classIdOf(vcl_CID_BinSwitch); }

vcl_Switch& vcl_BinSwitch::operator=(const vcl_Switch& switchA) {
  operator=(static_cast<const ebs_Object&>(switchA));
  return *this;
}

vcl_BinSwitch& vcl_BinSwitch::operator=(const vcl_BinSwitch& switchA) {
  if (this == &switchA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerProcessor = processorE.ptr();
  vcl_Switch::operator=(static_cast<const vcl_Switch&>(switchA));
  processorE = switchA.processorE;
  decisionE = switchA.decisionE;
  return *this;
}

esm_OutStream& vcl_BinSwitch::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "processor =", kKeyWidth, [&] { processorE.write(outA); });
  writeField(outA, "decision =", kKeyWidth, [&] { outA.write(decisionE); });
  return outA;
}

esm_InStream& vcl_BinSwitch::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  expectKey(inA, "processor =");
  processorE.read(inA);
  expectKey(inA, "decision =");
  inA.read(decisionE);
  return inA;
}

int32 vcl_BinSwitch::process(const eim_Image& imageA, const egp_SpatialGraph& graphA) const {
  static const char* const kSig =
      "int32 vcl_BinSwitch::process( const eim_Image& imageA, const egp_SpatialGraph& graphA ) const";
  if (processorE.isNull()) throw ert_Error("%s:\nprocessor is missing", kSig);
  const ebs_Object& processor = *processorE.get();
  if (processor.isA(vcl_classIdOf(vcl_CID_Switch))) {
    return sameCase(static_cast<const vcl_Switch&>(processor).process(imageA, graphA), decisionE);
  }
  if (processor.isA(vcl_classIdOf(vcl_CID_BinClassifier))) {
    // The classifier interface takes a modifiable image; it reads it only.
    const float score =
        static_cast<const vcl_BinClassifier&>(processor).process(const_cast<eim_Image&>(imageA), graphA);
    return score >= decisionE ? 1 : 0;
  }
  throw ert_Error("%s:\nunhandled processor '%s'", kSig, processor.classId().name);
}

int32 vcl_BinSwitch::process(const egp_SpatialGraph& graphA) const {
  static const char* const kSig = "int32 vcl_BinSwitch::process( const egp_SpatialGraph& graphA ) const";
  if (processorE.isNull()) throw ert_Error("%s:\nprocessor is missing", kSig);
  const ebs_Object& processor = *processorE.get();
  if (processor.isA(vcl_classIdOf(vcl_CID_Switch))) {
    return sameCase(static_cast<const vcl_Switch&>(processor).process(graphA), decisionE);
  }
  throw ert_Error("%s:\nunhandled processor '%s'", kSig, processor.classId().name);
}
