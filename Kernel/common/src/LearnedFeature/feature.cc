/*
 * Supplies the defaults of the abstract feature: queries and setters with no data behind them
 * throw an error, while the convenience forms of evaluate lead back to the one pure virtual form.
 * The calls between members are virtual, so a derived class that provides specs() gets a working
 * translationSpan(), and one that provides the opinion form gets the other evaluate forms.
 */
#include "Kernel/common/src/LearnedFeature/feature.h"

#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace {

// formatA takes two %s, the signature first and then the class name. classId() is virtual, so a
// derived class with its own id is the one named. As this never returns, callers with a result
// type need no return statement.
[[noreturn]] void unavailable(const char* formatA, const char* sigA, const vlf_Feature& featureA) {
  throw ert_Error(formatA, sigA, featureA.classId().name);
}

const char kLower[] = "%s:\nfunction is not available in %s";
const char kUpper[] = "%s:\nFunction is not available in %s";

}  // namespace

vlf_Feature::vlf_Feature(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_Feature::operator=(const ebs_Object& objectA) {
  // The checked argument has the static type vlf_Feature, which selects the virtual overload
  // below, so a derived override of that one also serves assignments made through ebs_Object.
  return operator=(vlf_internal::assignable<vlf_Feature>(objectA, vlf_CID_Feature));
}

vlf_Feature& vlf_Feature::operator=(const vlf_Feature&) { return *this; }

bool vlf_Feature::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vlf_classIdOf(vlf_CID_Feature));
}

const ebs_ClassId& vlf_Feature::classId() const { return vlf_classIdOf(vlf_CID_Feature); }

int32 vlf_Feature::translationSpan() const {
  return vlf_internal::floorToInt32(2.0 * static_cast<double>(specs().transDevE));
}

int32 vlf_Feature::atoms() const { unavailable(kLower, "int32 vlf_Feature::atoms() const", *this); }

int32 vlf_Feature::stages() const { unavailable(kLower, "int32 vlf_Feature::stages() const", *this); }

int32 vlf_Feature::activeStages() const { unavailable(kLower, "int32 vlf_Feature::activeStages() const", *this); }

float vlf_Feature::fpr(int32) const { unavailable(kLower, "float vlf_Feature::fpr( int32 stagesA ) const", *this); }

const vlf_Specs& vlf_Feature::specs() const {
  unavailable(kLower, "const vlf_Specs& vlf_Feature::specs() const", *this);
}

int32 vlf_Feature::patchWidth() const { unavailable(kUpper, "virtual int32 vlf_Feature::patchWidth() const", *this); }

int32 vlf_Feature::patchHeight() const {
  unavailable(kUpper, "virtual int32 vlf_Feature::patchHeight() const", *this);
}

void vlf_Feature::specs(const vlf_Specs&) const {
  unavailable("%s:\ncannot set specs in %s", "void vlf_Feature::specs( const vlf_Specs& specsA ) const", *this);
}

void vlf_Feature::activeStages(int32) {
  unavailable(kUpper, "void vlf_Feature::activeStages( int32 stagesA )", *this);
}

void vlf_Feature::resetActiveStages() { unavailable(kUpper, "void vlf_Feature::resetActiveStages()", *this); }

void vlf_Feature::checkIntegrity() const { unavailable(kUpper, "void vlf_Feature::checkIntegrity() const", *this); }

int32 vlf_Feature::evaluate(const vlf_Patch& patchA) const {
  vlf_Opinion opinion;
  return evaluate(patchA, opinion);
}

// Drops the deviation. An override of the plain form that calls this one without overriding it too
// would recurse without end.
int32 vlf_Feature::evaluate(const vlf_Patch& patchA, float) const { return evaluate(patchA); }

int32 vlf_Feature::evaluate(const vlf_Patch& patchA, vlf_Opinion& opinionA, float) const {
  return evaluate(patchA, opinionA);
}
