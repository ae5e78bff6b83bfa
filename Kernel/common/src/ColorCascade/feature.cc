#include "Kernel/common/src/ColorCascade/feature.h"

#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/specs.h"

namespace {

[[noreturn]] void notAvailable(const char* formatA, const char* signatureA, const ebs_Object& objectA) {
  throw ert_Error(formatA, signatureA, objectA.classId().name);
}

const char* const kGetter = "%s:\nfunction is not available in %s";
const char* const kSetter = "%s:\nFunction is not available in %s";

}  // namespace

vcf_Feature::vcf_Feature(const vcf_Feature& featureA) : ert_RefCounted(), ebs_Object(featureA) {}

vcf_Feature::vcf_Feature(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vcf_Feature::operator=(const ebs_Object& objectA) {
  return operator=(vcf_internal::checkedSource<vcf_Feature>(
      objectA, vcf_CID_Feature, "ebs_Object& vcf_Feature::operator=( const ebs_Object& objectA )"));
}

bool vcf_Feature::operator==(const ebs_Object& objectA) const { return objectA.isA(vcf_classIdOf(vcf_CID_Feature)); }

const ebs_ClassId& vcf_Feature::classId() const { return vcf_classIdOf(vcf_CID_Feature); }

vcf_Feature& vcf_Feature::operator=(const vcf_Feature&) { return *this; }

int32 vcf_Feature::step() const {
  double doubled = 2.0 * static_cast<double>(specs().transDevE);
  // Truncation then one down for negative fractions: the floor, without the
  // undefined conversion of a value beyond int32 (NaN gives 0).
  if (!(doubled == doubled)) return 0;
  if (doubled >= 2147483647.0) return 0x7fffffff;
  if (doubled <= -2147483648.0) return -0x7fffffff - 1;
  int32 t = static_cast<int32>(doubled);
  return t > doubled ? t - 1 : t;
}

int32 vcf_Feature::atoms() const { notAvailable(kGetter, "int32 vcf_Feature::atoms() const", *this); }

int32 vcf_Feature::stages() const { notAvailable(kGetter, "int32 vcf_Feature::stages() const", *this); }

int32 vcf_Feature::activeStages() const { notAvailable(kGetter, "int32 vcf_Feature::activeStages() const", *this); }

float vcf_Feature::fpr(int32) const { notAvailable(kGetter, "float vcf_Feature::fpr( int32 stagesA ) const", *this); }

const vcf_Specs& vcf_Feature::specs() const {
  notAvailable(kGetter, "const vcf_Specs& vcf_Feature::specs() const", *this);
}

void vcf_Feature::specs(const vcf_Specs&) {
  notAvailable("%s:\ncannot set specs in %s", "void vcf_Feature::specs( const vcf_Specs& specsA ) const", *this);
}

void vcf_Feature::activeStages(int32) {
  notAvailable(kSetter, "void vcf_Feature::activeStages( int32 stagesA )", *this);
}

void vcf_Feature::resetActiveStages() { notAvailable(kSetter, "void vcf_Feature::resetActiveStages()", *this); }

void vcf_Feature::checkIntegrity() const { notAvailable(kSetter, "void vcf_Feature::checkIntegrity() const", *this); }

int32 vcf_Feature::evaluate(const vcf_Patch& patchA) const {
  vcf_Opinion opinion;
  return evaluate(patchA, opinion);
}

int32 vcf_Feature::evaluate(const vcf_Patch& patchA, float) const { return evaluate(patchA); }

int32 vcf_Feature::evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA, float) const {
  return evaluate(patchA, opinionA);
}
