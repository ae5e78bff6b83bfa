/*
 * Implements the int64 array as a thin layer over two bases: ert_TmplArr<int64> holds the storage
 * in data and sizeE, while ebs_Object supplies the class id, polymorphic assignment and
 * comparison, and streaming. Short loops such as the sum, the linear search and the fills are
 * written out here. Searching by predicate, sorting, selecting and serialising go to the ebs_arr
 * templates and the heap sorts, usually with a signature string for their messages. Methods that
 * rebuild the array write into this object and return it, whereas index queries and set operations
 * return new arrays.
 */
#include "Kernel/common/src/Basic/int64arr.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

// The bases start out default-constructed and the assignment then copies the elements, so the
// reference count is not taken over from arrA.
ebs_Int64Arr::ebs_Int64Arr(const ebs_Int64Arr& arrA) : ert_RefCounted(), ebs_Object(), ert_TmplArr<int64>() {
  operator=(arrA);
}

// Accepts what the ebs_Object assignment accepts; an object of another class makes the constructor
// throw.
ebs_Int64Arr::ebs_Int64Arr(const ebs_Object& objectA) { operator=(objectA); }

// The qualified call releases the element storage without going through the virtual free().
ebs_Int64Arr::~ebs_Int64Arr() { ert_TmplArr<int64>::free(); }

ebs_Int64Arr& ebs_Int64Arr::operator=(const ebs_Int64Arr& arrA) {
  ert_TmplArr<int64>::operator=(arrA);
  return *this;
}

ebs_Object& ebs_Int64Arr::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ebs_basicClassId(ebs_CID_Int64Arr))) {
    // Assigning an array to itself through an ebs_Object reference stops here and leaves the
    // contents alone.
    if (&objectA != this) operator=(static_cast<const ebs_Int64Arr&>(objectA));
    return *this;
  }
  if (objectA.isA(ebs_basicClassId(ebs_CID_IntArr))) {
    const ebs_IntArr& source = static_cast<const ebs_IntArr&>(objectA);
    // Sizing comes first because the loop runs to this array's own sizeE. Every int32 fits an
    // int64, so no value changes.
    size(source.size());
    for (int32 i = 0; i < sizeE; ++i) data[i] = source[i];
    return *this;
  }
  throw ert_Error("ebs_Object& ebs_Int64Arr::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                  objectA.classId().name, ebs_basicClassId(ebs_CID_Int64Arr).name);
}

bool ebs_Int64Arr::operator==(const ebs_Int64Arr& arrA) const {
  // The test for zero size keeps memcmp away from the data pointers of empty arrays. Comparing
  // bytes is exact here, since an int64 has no padding.
  return sizeE == arrA.sizeE && (sizeE == 0 || memcmp(data, arrA.data, sizeof(int64) * sizeE) == 0);
}

bool ebs_Int64Arr::operator==(const ebs_Object& objectA) const {
  // Stricter than assignment: an ebs_IntArr with the same values can be assigned but compares
  // unequal.
  if (!objectA.isA(ebs_basicClassId(ebs_CID_Int64Arr))) return false;
  return operator==(static_cast<const ebs_Int64Arr&>(objectA));
}

const ebs_ClassId& ebs_Int64Arr::classId() const { return ebs_basicClassId(ebs_CID_Int64Arr); }

esm_OutStream& ebs_Int64Arr::write(esm_OutStream& outA) const {
  // The ebs_Object part goes out before the elements; read() takes them in the same order, so the
  // two must change together.
  ebs_Object::write(outA);
  ebs_arr::writeBody(outA, *this, "esm_OutStream& ebs_Int64Arr::write( esm_OutStream& outA ) const");
  return outA;
}

esm_InStream& ebs_Int64Arr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_arr::readBody(inA, *this, ebs_arr::kCountedOnly, "esm_InStream& ebs_Int64Arr::read( esm_InStream& inA )");
  return inA;
}

void ebs_Int64Arr::free() { ert_TmplArr<int64>::free(); }

int64 ebs_Int64Arr::sum() const {
  // Adding as uint64 makes overflow wrap instead of being undefined: 2^63 - 1 plus 1 comes back as
  // -2^63.
  uint64 s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += static_cast<uint64>(data[i]);
  return static_cast<int64>(s);
}

// The mean divides the sum taken in 128 bits: the wrapping int64 sum gave
// arrays whose sum overflows the wrapped mean (2^62 and 2^62 had the mean
// -2^62) and a variance around it. Where the sum fits int64 it is the same.
float ebs_Int64Arr::mean() const {
  // An empty array gives a warning and 0, which avoids a division by zero.
  if (sizeE <= 0) {
    ert_warning("float ebs_Int64Arr::mean() const: array is empty");
    return 0;
  }
  __extension__ typedef __int128 Wide;
  Wide s = 0;
  // Fewer than 2^31 elements of magnitude at most 2^63 stay below 2^94, so this sum cannot
  // overflow.
  for (int32 i = 0; i < sizeE; ++i) s += data[i];
  // Sum and size are each rounded to float before dividing, so large means are approximate: the
  // single element 16777217 gives 16777216.
  return static_cast<float>(s) / static_cast<float>(sizeE);
}

float ebs_Int64Arr::variance() const {
  ebs_arr::checkVariance(*this, "float ebs_Int64Arr::variance() const");
  return ebs_arr::floatVariance(*this, mean());
}

int64 ebs_Int64Arr::max() const { return ebs_arr::maxValue(*this, "int32 ebs_Int64Arr::max() const"); }
int64 ebs_Int64Arr::min() const { return ebs_arr::minValue(*this, "int32 ebs_Int64Arr::min() const"); }
int64 ebs_Int64Arr::maxIndex() const { return ebs_arr::maxIndex(*this, "int32 ebs_Int64Arr::maxIndex() const"); }
int64 ebs_Int64Arr::minIndex() const { return ebs_arr::minIndex(*this, "int32 ebs_Int64Arr::minIndex() const"); }

int64 ebs_Int64Arr::countEqual(int64 valueA) const { return ebs_arr::count<int64>(*this, ebs_arr::kEqual, valueA); }

int64 ebs_Int64Arr::countGreater(int64 valueA) const {
  return ebs_arr::count<int64>(*this, ebs_arr::kGreater, valueA);
}

int64 ebs_Int64Arr::countSmaller(int64 valueA) const {
  return ebs_arr::count<int64>(*this, ebs_arr::kSmaller, valueA);
}

int64 ebs_Int64Arr::countInRange(int64 lowerA, int64 upperA) const {
  return ebs_arr::count<int64>(*this, ebs_arr::kInRange, lowerA, upperA);
}

// Linear scan for the first match, needing no sorted order. In {5, 7, 7}, 7 gives 1 and the absent
// 9 gives 3, the size.
int64 ebs_Int64Arr::index(int64 valueA) const {
  int32 i = 0;
  while (i < sizeE && data[i] != valueA) ++i;
  return i;
}

// Relies on index() returning sizeE for an absent value; an empty array yields 0 < 0, hence false.
bool ebs_Int64Arr::contains(int64 valueA) const { return index(valueA) < sizeE; }

ebs_Int64Arr ebs_Int64Arr::equalIndexArr(int64 valueA) const {
  return ebs_arr::indexArr<ebs_Int64Arr, int64>(*this, ebs_arr::kEqual, valueA);
}

ebs_Int64Arr ebs_Int64Arr::unequalIndexArr(int64 valueA) const {
  return ebs_arr::indexArr<ebs_Int64Arr, int64>(*this, ebs_arr::kUnequal, valueA);
}

ebs_Int64Arr ebs_Int64Arr::greaterIndexArr(int64 valueA) const {
  return ebs_arr::indexArr<ebs_Int64Arr, int64>(*this, ebs_arr::kGreater, valueA);
}

ebs_Int64Arr ebs_Int64Arr::notGreaterIndexArr(int64 valueA) const {
  return ebs_arr::indexArr<ebs_Int64Arr, int64>(*this, ebs_arr::kNotGreater, valueA);
}

ebs_Int64Arr ebs_Int64Arr::smallerIndexArr(int64 valueA) const {
  return ebs_arr::indexArr<ebs_Int64Arr, int64>(*this, ebs_arr::kSmaller, valueA);
}

ebs_Int64Arr ebs_Int64Arr::notSmallerIndexArr(int64 valueA) const {
  return ebs_arr::indexArr<ebs_Int64Arr, int64>(*this, ebs_arr::kNotSmaller, valueA);
}

ebs_Int64Arr ebs_Int64Arr::inRangeIndexArr(int64 lowerA, int64 upperA) const {
  return ebs_arr::indexArr<ebs_Int64Arr, int64>(*this, ebs_arr::kInRange, lowerA, upperA);
}

ebs_Int64Arr ebs_Int64Arr::outOfRangeIndexArr(int64 lowerA, int64 upperA) const {
  return ebs_arr::indexArr<ebs_Int64Arr, int64>(*this, ebs_arr::kOutOfRange, lowerA, upperA);
}

// The order comes as an ebs_IntArr, although sortWithIndex() returns its indices as an
// ebs_Int64Arr.
int32 ebs_Int64Arr::sortedIndex(int64 valueA, const ebs_Int64Arr& arrA, const ebs_IntArr& indexArrA) {
  return ebs_arr::sortedIndexThrough(
      arrA, valueA, indexArrA,
      "int32 ebs_Int64Arr::sortedIndex( int64 valueA, const ebs_Int64Arr& arrA, const ebs_IntArr& indexArrA )");
}

int32 ebs_Int64Arr::sortedIndex(int64 valueA) const {
  return ebs_arr::sortedIndex(sizeE, valueA, [this](int32 kA) { return data[kA]; });
}

void ebs_Int64Arr::fill(int64 valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = valueA;
}

void ebs_Int64Arr::fillIndices(int32 orderA) {
  // With four elements, orderA 1 writes 3, 2, 1, 0 and any other value writes 0, 1, 2, 3. The size
  // stays as it is.
  for (int32 i = 0; i < sizeE; ++i) data[i] = orderA == 1 ? sizeE - 1 - i : i;
}

void ebs_Int64Arr::substitute(int64 oldA, int64 newA) {
  // Each element is tested once, so a value just written is not replaced again.
  for (int32 i = 0; i < sizeE; ++i) {
    if (data[i] == oldA) data[i] = newA;
  }
}

ebs_Int64Arr& ebs_Int64Arr::sort(const ebs_Int64Arr& arrA, int32 orderA) {
  ebs_arr::sortCopy(*this, arrA, orderA);
  return *this;
}

ebs_Int64Arr ebs_Int64Arr::sortWithIndex(const ebs_Int64Arr& arrA, int32 orderA) {
  return ebs_arr::sortCopyWithIndex<ebs_Int64Arr>(*this, arrA, orderA);
}

void ebs_Int64Arr::sortAscend(int32 index1A, int32 index2A) { ebs_heapSortAscend(*this, index1A, index2A); }
// Both bounds are inclusive, hence sizeE - 1; an empty array passes the range 0 to -1.
void ebs_Int64Arr::sortAscend() { ebs_heapSortAscend(*this, 0, sizeE - 1); }
void ebs_Int64Arr::sortDescend(int32 index1A, int32 index2A) { ebs_heapSortDescend(*this, index1A, index2A); }
void ebs_Int64Arr::sortDescend() { ebs_heapSortDescend(*this, 0, sizeE - 1); }

ebs_Int64Arr& ebs_Int64Arr::select(const ebs_Int64Arr& arrA, const ebs_Int64Arr& indexArrA) {
  ebs_arr::select<int64, int64>(*this, arrA, indexArrA,
                                "ebs_Int64Arr& ebs_Int64Arr::select( const ebs_Int64Arr& arrA, const ebs_Int64Arr& indexArrA )");
  return *this;
}

ebs_Int64Arr& ebs_Int64Arr::reorder(const ebs_Int64Arr& arrA, const ebs_Int64Arr& indexArrA) {
  ebs_arr::reorder<int64, int64>(*this, arrA, indexArrA,
                                 "ebs_Int64Arr& ebs_Int64Arr::reorder( const ebs_Int64Arr& arrA, const ebs_Int64Arr& indexArrA )");
  return *this;
}

ebs_Int64Arr& ebs_Int64Arr::subArr(const ebs_Int64Arr& int64ArrA, int64 positionA, int64 lengthA) {
  // Only negative arguments are refused here; a length of 0 passes, and the range goes on to the
  // helper without being compared with the source's size.
  if (positionA < 0 || lengthA < 0) {
    throw ert_Error(
        "ebs_Int64Arr& ebs_Int64Arr::subArr( const ebs_Int64Arr& int64ArrA, int64 positionA, int64 lengthA ): positionA = %lli or lengthA = %lli is smaller 0",
        positionA, lengthA);
  }
  ebs_arr::subArr<int64>(*this, int64ArrA, positionA, lengthA);
  return *this;
}

ebs_Int64Arr& ebs_Int64Arr::append(int64 valueA) {
  ebs_arr::append<int64>(*this, valueA);
  return *this;
}

ebs_Int64Arr& ebs_Int64Arr::append(const ebs_Int64Arr& arrA) {
  // The single-value append is handed over as the function for adding elements.
  ebs_arr::appendAll<int64>(*this, arrA, ebs_arr::append<int64>);
  return *this;
}

ebs_Int64Arr ebs_Int64Arr::intersection(const ebs_Int64Arr& arr1A, const ebs_Int64Arr& arr2A) {
  return ebs_arr::filterByMembership(arr1A, arr2A, true);
}

// The flag false selects the elements of arr1A that arr2A lacks, so argument order matters: {1, 2,
// 3} less {2, 3, 4} leaves {1}, and the reverse leaves {4}.
ebs_Int64Arr ebs_Int64Arr::difference(const ebs_Int64Arr& arr1A, const ebs_Int64Arr& arr2A) {
  return ebs_arr::filterByMembership(arr1A, arr2A, false);
}
