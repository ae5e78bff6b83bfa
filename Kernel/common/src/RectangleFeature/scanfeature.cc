/*
 * Copies, resets and streams the scan parameters, and gives scan features their base behaviour.
 * Assignment from a general object first passes checkedSource and then reaches the typed overload,
 * which does the copying; the constructor from an ebs_Object takes the same path. The text labels
 * tie write and read together: both go through the fields in one order under one version number.
 */
#include "Kernel/common/src/RectangleFeature/scanfeature.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/RectangleFeature/rf_internal.h"

using erf_internal::checkedSource;
using erf_internal::expectLabel;
using erf_internal::writeField;

namespace {

const int32 kScanParamVersion = 100;
// The longest label, "scale step factor =", has 19 characters, so a width of 20 exceeds each of
// them by at least one.
const int32 kScanParamLabelWidth = 20;

}  // namespace

// ---- erf_ScanParam ----

erf_ScanParam::erf_ScanParam(const erf_ScanParam& paramA) : ert_RefCounted(), ebs_Object(paramA) { operator=(paramA); }

erf_ScanParam::erf_ScanParam(const ebs_Object& objectA) { operator=(objectA); }

// Restores the state of a default-constructed object. It is not ready to scan with: a step factor
// of 0 is not above 1.
void erf_ScanParam::init() {
  refGridBaseE = 0.0f;
  minRefDistanceE = 0.0f;
  maxRefDistanceE = 0.0f;
  scaleStepFactorE = 0.0f;
}

ebs_Object& erf_ScanParam::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<erf_ScanParam>(objectA, erf_CID_ScanParam,
                                                "ebs_Object& erf_ScanParam::operator=( const ebs_Object& objectA )"));
}

erf_ScanParam& erf_ScanParam::operator=(const erf_ScanParam& paramA) {
  if (this == &paramA) return *this;
  refGridBaseE = paramA.refGridBaseE;
  minRefDistanceE = paramA.minRefDistanceE;
  maxRefDistanceE = paramA.maxRefDistanceE;
  scaleStepFactorE = paramA.scaleStepFactorE;
  return *this;
}

bool erf_ScanParam::operator==(const ebs_Object& objectA) const {
  return objectA.isA(erf_classIdOf(erf_CID_ScanParam));
}

const ebs_ClassId& erf_ScanParam::classId() const { return erf_classIdOf(erf_CID_ScanParam); }

esm_OutStream& erf_ScanParam::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kScanParamVersion, false);
  writeField(outA, "ref grid base =", kScanParamLabelWidth, [&] { outA.write(refGridBaseE); });
  writeField(outA, "min ref distance =", kScanParamLabelWidth, [&] { outA.write(minRefDistanceE); });
  writeField(outA, "max ref distance =", kScanParamLabelWidth, [&] { outA.write(maxRefDistanceE); });
  writeField(outA, "scale step factor =", kScanParamLabelWidth, [&] { outA.write(scaleStepFactorE); });
  return outA;
}

// Labels and order must match write exactly. Values go straight into the fields, so if a step
// throws, the fields read before it have already changed.
esm_InStream& erf_ScanParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kScanParamVersion, false);
  expectLabel(inA, "ref grid base =");
  inA.read(refGridBaseE);
  expectLabel(inA, "min ref distance =");
  inA.read(minRefDistanceE);
  expectLabel(inA, "max ref distance =");
  inA.read(maxRefDistanceE);
  expectLabel(inA, "scale step factor =");
  inA.read(scaleStepFactorE);
  return inA;
}

// ---- erf_ScanFeature ----

ebs_Object& erf_ScanFeature::operator=(const ebs_Object& objectA) {
  return operator=(checkedSource<erf_ScanFeature>(
      objectA, erf_CID_ScanFeature, "ebs_Object& erf_ScanFeature::operator=( const ebs_Object& objectA )"));
}

const ebs_ClassId& erf_ScanFeature::classId() const { return erf_classIdOf(erf_CID_ScanFeature); }

erf_ScanFeature& erf_ScanFeature::operator=(const erf_ScanFeature& featureA) {
  if (this == &featureA) return *this;
  // This class adds no data, so the base assignment is the whole copy. The qualified call bypasses
  // virtual dispatch, which could otherwise lead back into a derived class's override.
  erf_Feature::operator=(static_cast<const erf_Feature&>(featureA));
  return *this;
}

void erf_ScanFeature::paint(eim_FloatImage&) const {
  throw ert_Error("void erf_ScanFeature::paint( eim_FloatImage& imageA ) const:\nFunction is not available in %s",
                  classId().name);
}

// A derived class that does not override this compiles but throws when asked; classId() is
// virtual, so the message names the object's own class if that overrides it.
const erf_ScanParam& erf_ScanFeature::preferredScanParam() const {
  throw ert_Error("const erf_ScanParam& erf_ScanFeature::preferredScanParam() const:\nFunction is not available in %s",
                  classId().name);
}
