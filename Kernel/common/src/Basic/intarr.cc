/*
 * Implements a growable int32 array that serves both as a value container and as a list of
 * positions into other arrays. Storage (data, sizeE) comes from the ert_TmplArr<int32> base, while
 * the ebs_Object base supplies class identity, streaming and comparison by content. Growth,
 * selection, counting, sorting and searching go to the ebs_arr templates or the heap sort
 * functions, and the arithmetic and fill loops are written out here. Queries return fresh arrays
 * by value, whereas select, reorder, subArr and sort overwrite the array they are called on. The
 * signature texts passed to the helpers name the calling method.
 */
#include "Kernel/common/src/Basic/intarr.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

// Both bases start out empty and the assignment then copies the contents, so operator= has to work
// on an array that holds nothing yet.
ebs_IntArr::ebs_IntArr(const ebs_IntArr& arrA) : ert_RefCounted(), ebs_Object(), ert_TmplArr<int32>() {
  operator=(arrA);
}

// The argument's static type picks the ebs_Object assignment, even if the object is really an
// ebs_IntArr.
ebs_IntArr::ebs_IntArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_IntArr::~ebs_IntArr() { ert_TmplArr<int32>::free(); }

ebs_IntArr& ebs_IntArr::operator=(const ebs_IntArr& arrA) {
  ert_TmplArr<int32>::operator=(arrA);
  return *this;
}

const ebs_ClassId& ebs_IntArr::classId() const { return ebs_basicClassId(ebs_CID_IntArr); }

// The test for size 0 keeps memcmp away from the data pointers of empty arrays, which may be null.
// Comparing bytes equals comparing values because int32 has no padding.
bool ebs_IntArr::operator==(const ebs_IntArr& arrA) const {
  return sizeE == arrA.sizeE && (sizeE == 0 || memcmp(data, arrA.data, sizeof(int32) * sizeE) == 0);
}

// An object of another class compares unequal instead of raising; the cast is valid only after the
// isA test.
bool ebs_IntArr::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ebs_basicClassId(ebs_CID_IntArr))) return false;
  return operator==(static_cast<const ebs_IntArr&>(objectA));
}

// The base name is required: a plain free() would call this override again without end.
void ebs_IntArr::free() { ert_TmplArr<int32>::free(); }

esm_OutStream& ebs_IntArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_arr::writeBody(outA, *this, "esm_OutStream& ebs_IntArr::write( esm_OutStream& outA ) const");
  return outA;
}

// Must take the parts in the order write puts them out: the ebs_Object part, then the body.
esm_InStream& ebs_IntArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_arr::readBody(inA, *this, ebs_arr::kCountedOrOpen, "esm_InStream& ebs_IntArr::read( esm_InStream& inA )");
  return inA;
}

void ebs_IntArr::size(int32 sizeA, bool keepA) { ebs_arr::resize<int32>(*this, sizeA, keepA); }

ebs_IntArr& ebs_IntArr::append(int32 valueA) {
  ebs_arr::append<int32>(*this, valueA);
  return *this;
}

// The last argument picks the growth step: the single-value append here, pushBack in the method of
// that name.
ebs_IntArr& ebs_IntArr::append(const ebs_IntArr& arrA) {
  ebs_arr::appendAll<int32>(*this, arrA, ebs_arr::append<int32>);
  return *this;
}

void ebs_IntArr::pushBack(int32 valueA) { ebs_arr::pushBack<int32>(*this, valueA); }

void ebs_IntArr::pushBack(const ebs_IntArr& arrA) { ebs_arr::appendAll<int32>(*this, arrA, ebs_arr::pushBack<int32>); }

// A zero or negative countA adds nothing.
void ebs_IntArr::pushBack(int32 valueA, int32 countA) {
  for (int32 i = 0; i < countA; ++i) ebs_arr::pushBack<int32>(*this, valueA);
}

void ebs_IntArr::fill(int32 valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = valueA;
}

// With four elements, orderA 1 gives 3, 2, 1, 0; every other orderA gives 0, 1, 2, 3.
void ebs_IntArr::fillIndices(int32 orderA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = orderA == 1 ? sizeE - 1 - i : i;
}

ebs_IntArr& ebs_IntArr::fillRange(int32 fromA, int32 toA) {
  // Taken in 64 bits because the difference of two int32 values can overflow. Both ends belong to
  // the range: 5 to 2 has span -3 and n = 4.
  int64 span = static_cast<int64>(toA) - fromA;
  int64 n = (span < 0 ? -span : span) + 1;
  // A range of more than 2^31 - 1 values has no int32 size: it would wrap.
  if (n > INT32_MAX) {
    throw ert_RangeError("ebs_IntArr& ebs_IntArr::fillRange( int32 fromA, int32 toA ): range %i ... %i holds more than %i values",
                         fromA, toA, INT32_MAX);
  }
  // Comes after the range check, so a refused range leaves the array as it was.
  size(static_cast<int32>(n));
  int32 step = toA < fromA ? -1 : 1;
  // For 5 to 2 this stores 5, 4, 3, 2. Every value lies between fromA and toA, so the cast back to
  // int32 loses nothing.
  for (int32 i = 0; i < sizeE; ++i) data[i] = static_cast<int32>(fromA + static_cast<int64>(step) * i);
  return *this;
}

// Each value is computed from the one before. The first element is the successor of seedA, not
// seedA itself, and all values lie in 0 to 65535.
ebs_IntArr& ebs_IntArr::fillRandom(uint16 seedA) {
  uint16 value = seedA;
  for (int32 i = 0; i < sizeE; ++i) {
    value = ebs_nextRandom(value);
    data[i] = value;
  }
  return *this;
}

void ebs_IntArr::substitute(int32 oldA, int32 newA) {
  for (int32 i = 0; i < sizeE; ++i) {
    if (data[i] == oldA) data[i] = newA;
  }
}

ebs_IntArr& ebs_IntArr::subArr(const ebs_IntArr& intArrA, int32 positionA, int32 lengthA) {
  if (positionA < 0 || lengthA < 0) {
    throw ert_Error(
        "ebs_IntArr& ebs_IntArr::subArr( const ebs_IntArr& intArrA, int32 positionA, int32 lengthA ): positionA = %i or lengthA = %i is smaller 0",
        positionA, lengthA);
  }
  ebs_arr::subArr<int32>(*this, intArrA, positionA, lengthA);
  return *this;
}

ebs_IntArr& ebs_IntArr::select(const ebs_IntArr& arrA, const ebs_IntArr& indexArrA) {
  ebs_arr::select<int32, int32>(*this, arrA, indexArrA,
                                "ebs_IntArr& ebs_IntArr::select( const ebs_IntArr& arrA, const ebs_IntArr& indexArrA )");
  return *this;
}

ebs_IntArr& ebs_IntArr::reorder(const ebs_IntArr& arrA, const ebs_IntArr& indexArrA) {
  ebs_arr::reorder<int32, int32>(*this, arrA, indexArrA,
                                 "ebs_IntArr& ebs_IntArr::reorder( const ebs_IntArr& arrA, const ebs_IntArr& indexArrA )");
  return *this;
}

int32 ebs_IntArr::countEqual(int32 valueA) const {
  return ebs_arr::count<int32>(*this, ebs_arr::kEqual, valueA);
}

int32 ebs_IntArr::countGreater(int32 valueA) const {
  return ebs_arr::count<int32>(*this, ebs_arr::kGreater, valueA);
}

int32 ebs_IntArr::countSmaller(int32 valueA) const {
  return ebs_arr::count<int32>(*this, ebs_arr::kSmaller, valueA);
}

int32 ebs_IntArr::countInRange(int32 lowerA, int32 upperA) const {
  return ebs_arr::count<int32>(*this, ebs_arr::kInRange, lowerA, upperA);
}

int32 ebs_IntArr::index(int32 valueA) const {
  int32 i = 0;
  while (i < sizeE && data[i] != valueA) ++i;
  return i;
}

// index returns sizeE for an absent value, so an empty array gives 0 < 0 and thus false.
bool ebs_IntArr::contains(int32 valueA) const { return index(valueA) < sizeE; }

int32 ebs_IntArr::sum() const {
  // Unsigned, because signed overflow is undefined; {INT32_MAX, 1} wraps to INT32_MIN.
  uint32 s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += static_cast<uint32>(data[i]);
  return static_cast<int32>(s);
}

int32 ebs_IntArr::sqrSum() const {
  uint32 s = 0;
  // The conversion to unsigned keeps the square correct modulo 2^32: -3 still adds 9, but 65536
  // adds 0.
  for (int32 i = 0; i < sizeE; ++i) s += static_cast<uint32>(data[i]) * static_cast<uint32>(data[i]);
  return static_cast<int32>(s);
}

// The mean divides the sum taken in 64 bits: the wrapping int32 sum gave
// arrays whose sum overflows the wrapped mean ({INT32_MAX, INT32_MAX} had the
// mean -1) and a variance around it. Where the sum fits int32 it is the same.
float ebs_IntArr::mean() const {
  // An empty array warns and yields 0, which also avoids the division by zero.
  if (sizeE <= 0) {
    ert_warning("float ebs_IntArr::mean() const: array is empty");
    return 0;
  }
  int64 s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += data[i];
  // Dividing as float keeps the fraction: {1, 2} gives 1.5.
  return static_cast<float>(s) / static_cast<float>(sizeE);
}

float ebs_IntArr::variance() const {
  ebs_arr::checkVariance(*this, "float ebs_IntArr::variance() const");
  return ebs_arr::floatVariance(*this, mean());
}

int32 ebs_IntArr::max() const { return ebs_arr::maxValue(*this, "int32 ebs_IntArr::max() const"); }
int32 ebs_IntArr::min() const { return ebs_arr::minValue(*this, "int32 ebs_IntArr::min() const"); }
int32 ebs_IntArr::maxIndex() const { return ebs_arr::maxIndex(*this, "int32 ebs_IntArr::maxIndex() const"); }
int32 ebs_IntArr::minIndex() const { return ebs_arr::minIndex(*this, "int32 ebs_IntArr::minIndex() const"); }

int32 ebs_IntArr::percentile(float percentA) const {
  return ebs_arr::percentile(*this, percentA, "int32 ebs_IntArr::percentile( float percentA ) const", "percentA");
}

void ebs_IntArr::sortAscend(int32 index1A, int32 index2A) { ebs_heapSortAscend(*this, index1A, index2A); }
void ebs_IntArr::sortDescend(int32 index1A, int32 index2A) { ebs_heapSortDescend(*this, index1A, index2A); }
// Both indices are inclusive; an empty array passes 0 and -1.
void ebs_IntArr::sortAscend() { ebs_heapSortAscend(*this, 0, sizeE - 1); }
void ebs_IntArr::sortDescend() { ebs_heapSortDescend(*this, 0, sizeE - 1); }

ebs_IntArr& ebs_IntArr::sort(const ebs_IntArr& arrA, int32 orderA) {
  ebs_arr::sortCopy(*this, arrA, orderA);
  return *this;
}

ebs_IntArr ebs_IntArr::sortWithIndex(const ebs_IntArr& arrA, int32 orderA) {
  return ebs_arr::sortCopyWithIndex<ebs_IntArr>(*this, arrA, orderA);
}

// The index queries and the count methods share the predicate constants: countSmaller also passes
// kSmaller, so a changed meaning there affects both.
ebs_IntArr ebs_IntArr::smallerIndexArr(int32 valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, int32>(*this, ebs_arr::kSmaller, valueA);
}

ebs_IntArr ebs_IntArr::notSmallerIndexArr(int32 valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, int32>(*this, ebs_arr::kNotSmaller, valueA);
}

ebs_IntArr ebs_IntArr::greaterIndexArr(int32 valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, int32>(*this, ebs_arr::kGreater, valueA);
}

ebs_IntArr ebs_IntArr::notGreaterIndexArr(int32 valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, int32>(*this, ebs_arr::kNotGreater, valueA);
}

ebs_IntArr ebs_IntArr::equalIndexArr(int32 valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, int32>(*this, ebs_arr::kEqual, valueA);
}

ebs_IntArr ebs_IntArr::unequalIndexArr(int32 valueA) const {
  return ebs_arr::indexArr<ebs_IntArr, int32>(*this, ebs_arr::kUnequal, valueA);
}

ebs_IntArr ebs_IntArr::inRangeIndexArr(int32 lowerA, int32 upperA) const {
  return ebs_arr::indexArr<ebs_IntArr, int32>(*this, ebs_arr::kInRange, lowerA, upperA);
}

ebs_IntArr ebs_IntArr::outOfRangeIndexArr(int32 lowerA, int32 upperA) const {
  return ebs_arr::indexArr<ebs_IntArr, int32>(*this, ebs_arr::kOutOfRange, lowerA, upperA);
}

// The search reads elements only through the lambda, which holds arrA by reference and so must not
// outlive this call.
int32 ebs_IntArr::sortedIndex(int32 valueA, const ebs_IntArr& arrA) {
  return ebs_arr::sortedIndex(arrA.sizeE, valueA, [&arrA](int32 kA) { return arrA.data[kA]; });
}

int32 ebs_IntArr::indexedSortedIndex(int32 valueA, const ebs_IntArr& indexArrA) const {
  return ebs_arr::sortedIndexThrough(*this, valueA, indexArrA,
                                     "int32 ebs_IntArr::indexedSortedIndex( int32 valueA, const ebs_IntArr& indexArrA ) const");
}

// Returns, in ascending order, the numbers 0 to sizeA - 1 that do not occur in this array. One
// buffer serves first as flags and then as output: {3, 1, 7} with sizeA 5 gives the flags 0, 1, 0,
// 1, 0 and the result {0, 2, 4}.
ebs_IntArr ebs_IntArr::complementIndexArr(int32 sizeA) const {
  ebs_IntArr result;
  if (sizeA <= 0) return result;
  result.size(sizeA);
  result.fill(0);
  for (int32 i = 0; i < sizeE; ++i) {
    // Values outside the range are skipped, since they would write outside the buffer; duplicates
    // merely set the same flag again.
    if (data[i] >= 0 && data[i] < sizeA) result.data[data[i]] = 1;
  }
  int32 k = 0;
  for (int32 i = 0; i < sizeA; ++i) {
    // k never exceeds i, so a stored number overwrites only flags that have already been read.
    if (result.data[i] == 0) result.data[k++] = i;
  }
  // Relies on size keeping the first k elements when it shrinks the array.
  result.size(k);
  return result;
}

// Requires a permutation of 0 to sizeE - 1 and returns the array that undoes it: {2, 0, 1} gives
// {1, 2, 0}.
ebs_IntArr ebs_IntArr::invertedIndexArr() const {
  int32 low = min();
  int32 high = max();
  // The values become write positions in the last loop, so each must be a valid index.
  if (low < 0 || high >= sizeE) {
    throw ert_Error("ebs_IntArr ebs_IntArr::invertedIndexArr() const: min(%i) or max(%i) out of range[ 0, %i ]: cannot invert",
                    low, high, sizeE - 1);
  }
  // Sorting a copy leaves this array unchanged and brings duplicates side by side: {2, 0, 2}
  // becomes {0, 2, 2} and raises for 2. With sizeE values in range and none repeated, every
  // position of the result is written exactly once.
  ebs_IntArr sorted(*this);
  sorted.sortAscend();
  for (int32 i = 1; i < sizeE; ++i) {
    if (sorted.data[i] == sorted.data[i - 1]) {
      throw ert_Error(
          "ebs_IntArr ebs_IntArr::invertedIndexArr() const: index array is not bijective (index %i occurs twice): cannot invert",
          sorted.data[i]);
    }
  }
  ebs_IntArr result;
  result.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) result.data[data[i]] = i;
  return result;
}

// Shares its filter with difference; only the final flag tells the two apart.
ebs_IntArr ebs_IntArr::intersection(const ebs_IntArr& arr1A, const ebs_IntArr& arr2A) {
  return ebs_arr::filterByMembership(arr1A, arr2A, true);
}

ebs_IntArr ebs_IntArr::difference(const ebs_IntArr& arr1A, const ebs_IntArr& arr2A) {
  return ebs_arr::filterByMembership(arr1A, arr2A, false);
}
