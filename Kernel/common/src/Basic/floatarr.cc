/*
 * Implements a float array whose methods work on data and sizeE, inherited from
 * ert_TmplArr<float>. Plain arithmetic is written out here, while searching, sorting, resizing and
 * streaming go to templates in ebs_arr and to the heap sort functions, many of which also take the
 * calling method's signature as text. Sorting by copy, select, reorder and subArr read a source
 * array and leave their result in this one. variance builds on mean, and mean on sum, so the
 * rounding in sum carries through to both.
 */
#include "Kernel/common/src/Basic/floatarr.h"

#include <cmath>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

ebs_FloatArr::ebs_FloatArr(const ebs_FloatArr& arrA) : ert_RefCounted(), ert_TmplArr<float>(), ebs_Object() {
  // The ert_RefCounted base is default-constructed rather than copied from arrA; the contents
  // arrive through the assignment.
  operator=(arrA);
}

// Throws ert_Error from the assignment when objectA is not an ebs_FloatArr.
ebs_FloatArr::ebs_FloatArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_FloatArr::~ebs_FloatArr() { ert_TmplArr<float>::free(); }

ebs_FloatArr& ebs_FloatArr::operator=(const ert_TmplArr<float>& arrA) {
  ert_TmplArr<float>::operator=(arrA);
  return *this;
}

ebs_Object& ebs_FloatArr::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ebs_basicClassId(ebs_CID_FloatArr);
  // This test is what makes the static_cast below valid.
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& ebs_FloatArr::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, own.name);
  }
  // The cast selects the ebs_FloatArr overload; without it the call would come back to this method
  // and never end.
  if (&objectA != this) operator=(static_cast<const ebs_FloatArr&>(objectA));
  return *this;
}

bool ebs_FloatArr::operator==(const ebs_FloatArr& arrA) const {
  if (sizeE != arrA.sizeE) return false;
  // Widened from the float constant, so the factor is the float nearest to 0.0001, not the double.
  // Because the comparison is tolerant, a == b and b == c do not imply a == c.
  const double factor = static_cast<double>(0.0001f);
  for (int32 i = 0; i < sizeE; ++i) {
    if (!ebs_arr::tolerantEqual(data[i], arrA.data[i], factor)) return false;
  }
  return true;
}

const ebs_ClassId& ebs_FloatArr::classId() const { return ebs_basicClassId(ebs_CID_FloatArr); }

esm_OutStream& ebs_FloatArr::write(esm_OutStream& outA) const {
  // The ebs_Object part goes out before the elements, and read() takes them in the same order;
  // change both together.
  ebs_Object::write(outA);
  ebs_arr::writeBody(outA, *this, "esm_OutStream& ebs_FloatArr::write( esm_OutStream& outA ) const");
  return outA;
}

esm_InStream& ebs_FloatArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_arr::readBody(inA, *this, ebs_arr::kCountedOrOpen, "esm_InStream& ebs_FloatArr::read( esm_InStream& inA )");
  return inA;
}

void ebs_FloatArr::free() { ert_TmplArr<float>::free(); }

void ebs_FloatArr::size(int32 sizeA, bool keepA) { ebs_arr::resize<float>(*this, sizeA, keepA); }

float ebs_FloatArr::sum() const {
  // In a float total, 1e8 + 1 - 1e8 would lose the 1 and give 0; in double it gives 1. Only the
  // final result is narrowed, and an empty array gives 0.
  double s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += data[i];
  return static_cast<float>(s);
}

float ebs_FloatArr::sqrSum() const {
  double s = 0;
  for (int32 i = 0; i < sizeE; ++i) {
    // The square is rounded to float before it joins the double total, so the result can differ
    // from squaring in double.
    float square = data[i] * data[i];
    s += square;
  }
  return static_cast<float>(s);
}

float ebs_FloatArr::mean() const {
  // Also keeps the divisions below from dividing by zero.
  if (sizeE <= 0) {
    ert_warning("float ebs_FloatArr::mean() const: array is empty");
    return 0;
  }
  const float s = sum();
  // Values near the float maximum summed beyond its range: the mean, which
  // is finite, is then divided in double rather than returned as inf.
  if (std::isinf(s)) {
    // Two elements of 3e38 sum to 6e38, which is inf as a float; in double, 6e38 / 2 gives 3e38,
    // which fits again. An array that holds an infinity still returns a non-finite mean.
    double d = 0;
    for (int32 i = 0; i < sizeE; ++i) d += data[i];
    return static_cast<float>(d / sizeE);
  }
  return s / static_cast<float>(sizeE);
}

float ebs_FloatArr::variance() const {
  ebs_arr::checkVariance(*this, "float ebs_FloatArr::variance() const");
  // The mean is already rounded to float when floatVariance receives it.
  return ebs_arr::floatVariance(*this, mean());
}

float ebs_FloatArr::max() const { return ebs_arr::maxValue(*this, "float ebs_FloatArr::max() const"); }
float ebs_FloatArr::min() const { return ebs_arr::minValue(*this, "float ebs_FloatArr::min() const"); }
int32 ebs_FloatArr::maxIndex() const { return ebs_arr::maxIndex(*this, "int32 ebs_FloatArr::maxIndex() const"); }
int32 ebs_FloatArr::minIndex() const { return ebs_arr::minIndex(*this, "int32 ebs_FloatArr::minIndex() const"); }

float ebs_FloatArr::percentile(float fractionA) const {
  return ebs_arr::percentile(*this, fractionA, "float ebs_FloatArr::percentile( float fractionA ) const", "fractionA");
}

// For {1, -3} the magnitudes sum to 4, so f is 0.25, the array becomes {0.25, -0.75} and 0.25 is
// returned.
float ebs_FloatArr::normalizeL1() {
  if (sizeE <= 0) return 0;
  float s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += data[i] < 0 ? -data[i] : data[i];
  // An all-zero array takes the 0 branch, which avoids 1 / 0 and leaves the elements zero.
  float f = s > 0 ? static_cast<float>(1.0 / static_cast<double>(s)) : 0.0f;
  if (std::isinf(s) || std::isinf(f)) {
    // Finite magnitudes whose float sum overflowed (the factor 1 / inf made
    // every element 0), or whose sum is so small that its inverse overflowed
    // (every element became infinite): such arrays are divided by their sum
    // taken in double.
    double wide = 0.0;
    // Each value is widened before adding, so two elements of 3e38 give 6e38 and each becomes 0.5.
    for (int32 i = 0; i < sizeE; ++i) wide += std::fabs(static_cast<double>(data[i]));
    // With an infinite element the double sum is infinite too, and control falls through to the
    // plain scaling below with f equal to 0.
    if (std::isfinite(wide)) {
      for (int32 i = 0; i < sizeE; ++i) data[i] = static_cast<float>(data[i] / wide);
      // The elements are scaled correctly by now, but the factor is still narrowed to float: for a
      // sum of 1e-39 it is 1e39, which returns as inf.
      return static_cast<float>(1.0 / wide);
    }
  }
  for (int32 i = 0; i < sizeE; ++i) data[i] *= f;
  return f;
}

int32 ebs_FloatArr::countEqual(float valueA) const {
  // The count and index methods differ in the comparison code and bounds they pass; the comparing
  // itself is done in ebs_arr.
  return ebs_arr::count<float>(*this, ebs_arr::kEqual, valueA);
}

int32 ebs_FloatArr::countGreater(float valueA) const {
  return ebs_arr::count<float>(*this, ebs_arr::kGreater, valueA);
}

int32 ebs_FloatArr::countSmaller(float valueA) const {
  return ebs_arr::count<float>(*this, ebs_arr::kSmaller, valueA);
}

int32 ebs_FloatArr::countInRange(float lowerA, float upperA) const {
  return ebs_arr::count<float>(*this, ebs_arr::kInRange, lowerA, upperA);
}

ebs_IntArr ebs_FloatArr::equalIndexArr(float valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, float>(*this, ebs_arr::kEqual, valueA);
}

ebs_IntArr ebs_FloatArr::unequalIndexArr(float valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, float>(*this, ebs_arr::kUnequal, valueA);
}

ebs_IntArr ebs_FloatArr::greaterIndexArr(float valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, float>(*this, ebs_arr::kGreater, valueA);
}

ebs_IntArr ebs_FloatArr::notGreaterIndexArr(float valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, float>(*this, ebs_arr::kNotGreater, valueA);
}

ebs_IntArr ebs_FloatArr::smallerIndexArr(float valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, float>(*this, ebs_arr::kSmaller, valueA);
}

ebs_IntArr ebs_FloatArr::notSmallerIndexArr(float valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, float>(*this, ebs_arr::kNotSmaller, valueA);
}

ebs_IntArr ebs_FloatArr::inRangeIndexArr(float lowerA, float upperA) const {
  return ebs_arr::indexArr<ebs_IntArr, float>(*this, ebs_arr::kInRange, lowerA, upperA);
}

ebs_IntArr ebs_FloatArr::outOfRangeIndexArr(float lowerA, float upperA) const {
  return ebs_arr::indexArr<ebs_IntArr, float>(*this, ebs_arr::kOutOfRange, lowerA, upperA);
}

int32 ebs_FloatArr::sortedIndex(float valueA, const ebs_IntArr& indexArrA) const {
  return ebs_arr::sortedIndexThrough(*this, valueA, indexArrA,
                                     "int32 ebs_FloatArr::sortedIndex( float valueA, const ebs_IntArr& indexArrA ) const");
}

void ebs_FloatArr::fill(float valueA) {
  // Sets the existing elements only; the size stays as it is, and an empty array is left empty.
  for (int32 i = 0; i < sizeE; ++i) data[i] = valueA;
}

ebs_FloatArr& ebs_FloatArr::sort(const ebs_FloatArr& arrA, int32 orderA) {
  ebs_arr::sortCopy(*this, arrA, orderA);
  return *this;
}

ebs_IntArr ebs_FloatArr::sortWithIndex(const ebs_FloatArr& arrA, int32 orderA) {
  return ebs_arr::sortCopyWithIndex<ebs_IntArr>(*this, arrA, orderA);
}

void ebs_FloatArr::sortAscend(int32 index1A, int32 index2A) { ebs_heapSortAscend(*this, index1A, index2A); }
// The bounds are inclusive: three elements pass 0 and 2, an empty array 0 and -1.
void ebs_FloatArr::sortAscend() { ebs_heapSortAscend(*this, 0, sizeE - 1); }
void ebs_FloatArr::sortDescend(int32 index1A, int32 index2A) { ebs_heapSortDescend(*this, index1A, index2A); }
void ebs_FloatArr::sortDescend() { ebs_heapSortDescend(*this, 0, sizeE - 1); }

void ebs_FloatArr::sortAscend(ebs_IntArr& indexArrA, int32 index1A, int32 index2A) {
  // The cast hands over the ert_TmplArr<int32> base of the index array, by mutable reference, so
  // the sort works on the caller's own array.
  ebs_heapSortAscend(*this, static_cast<ert_TmplArr<int32>&>(indexArrA), index1A, index2A);
}

ebs_FloatArr& ebs_FloatArr::select(const ebs_FloatArr& arrA, const ebs_IntArr& indexArrA) {
  ebs_arr::select<float, int32>(*this, arrA, indexArrA,
                                "ebs_FloatArr& ebs_FloatArr::select( const ebs_FloatArr& arrA, const ebs_IntArr& indexArrA )");
  return *this;
}

ebs_FloatArr& ebs_FloatArr::reorder(const ebs_FloatArr& arrA, const ebs_IntArr& indexArrA) {
  ebs_arr::reorder<float, int32>(*this, arrA, indexArrA,
                                 "ebs_FloatArr& ebs_FloatArr::reorder( const ebs_FloatArr& arrA, const ebs_IntArr& indexArrA )");
  return *this;
}

ebs_FloatArr& ebs_FloatArr::subArr(const ebs_FloatArr& floatArrA, int32 positionA, int32 lengthA) {
  // Only the signs are tested here, and zero is accepted for both; how the range relates to the
  // source's size is left to ebs_arr::subArr.
  if (positionA < 0 || lengthA < 0) {
    throw ert_Error(
        "ebs_FloatArr& ebs_FloatArr::subArr( const ebs_FloatArr& floatArrA, int32 positionA, int32 lengthA ): positionA = %i or lengthA = %i is smaller 0",
        positionA, lengthA);
  }
  ebs_arr::subArr<float>(*this, floatArrA, positionA, lengthA);
  return *this;
}

ebs_FloatArr& ebs_FloatArr::append(float valueA) {
  ebs_arr::append<float>(*this, valueA);
  return *this;
}

ebs_FloatArr& ebs_FloatArr::append(const ebs_FloatArr& arrA) {
  // appendAll is given the single-value append as its step, so both append forms share one growth
  // rule.
  ebs_arr::appendAll<float>(*this, arrA, ebs_arr::append<float>);
  return *this;
}

void ebs_FloatArr::pushBack(float valueA) { ebs_arr::pushBack<float>(*this, valueA); }

// The step passed here is pushBack, which is what separates this from append of an array.
void ebs_FloatArr::pushBack(const ebs_FloatArr& arrA) { ebs_arr::appendAll<float>(*this, arrA, ebs_arr::pushBack<float>); }
