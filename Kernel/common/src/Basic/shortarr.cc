/*
 * Gives the int16 array its lifetime, assignment, streaming, statistics and sorting, mostly by
 * handing the work to the shared ebs_arr templates and the heap sorts. Both the copy and the
 * converting constructor start from an empty object and go through an assignment operator, so the
 * class check and the element copy each live in one place. The statistics read data and sizeE
 * directly and change nothing. On an empty array, sum, sqrSum and mean warn and return 0 rather
 * than throw. The signature strings handed to the helpers name the calling method.
 */
#include "Kernel/common/src/Basic/shortarr.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

namespace {

// The sign-extended elements added in index order into an int32 that wraps.
int32 wrappingSum(const ert_TmplArr<int16>& arrA) {
  // Unsigned because signed overflow is undefined, while uint32 wraps modulo 2^32. 70000 elements
  // of 32767 add up to 2293690000, which comes back as -2001277296.
  uint32 s = 0;
  for (int32 i = 0; i < arrA.sizeE; ++i) s += static_cast<uint32>(static_cast<int32>(arrA.data[i]));
  return static_cast<int32>(s);
}

}  // namespace

ebs_ShortArr::ebs_ShortArr(int32 sizeA) { size(sizeA); }

// ert_RefCounted is a virtual base, so this class has to construct it itself. All bases are
// default-constructed here, and the elements arrive only through the assignment.
ebs_ShortArr::ebs_ShortArr(const ebs_ShortArr& arrA) : ert_RefCounted(), ert_TmplArr<int16>(), ebs_Object() {
  operator=(arrA);
}

ebs_ShortArr::ebs_ShortArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_ShortArr::~ebs_ShortArr() { ert_TmplArr<int16>::free(); }

ebs_ShortArr& ebs_ShortArr::operator=(const ert_TmplArr<int16>& arrA) {
  ert_TmplArr<int16>::operator=(arrA);
  return *this;
}

ebs_Object& ebs_ShortArr::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ebs_basicClassId(ebs_CID_ShortArr);
  // The class test must come before the downcast below, which does no checking of its own.
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& ebs_ShortArr::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, own.name);
  }
  // The cast selects the ebs_ShortArr overload; without it this operator would call itself
  // endlessly.
  if (&objectA != this) operator=(static_cast<const ebs_ShortArr&>(objectA));
  return *this;
}

bool ebs_ShortArr::operator==(const ebs_ShortArr& arrA) const {
  // Sizes are compared first so that memcmp stays within both blocks, and two empty arrays are
  // equal without their data pointers being touched.
  return sizeE == arrA.sizeE && (sizeE == 0 || memcmp(data, arrA.data, sizeof(int16) * sizeE) == 0);
}

const ebs_ClassId& ebs_ShortArr::classId() const { return ebs_basicClassId(ebs_CID_ShortArr); }

esm_OutStream& ebs_ShortArr::write(esm_OutStream& outA) const {
  // The ebs_Object part goes out before the elements; read takes them in the same order, so the
  // two must change together.
  ebs_Object::write(outA);
  ebs_arr::writeBody(outA, *this, "esm_OutStream& ebs_ShortArr::write( esm_OutStream& outA ) const");
  return outA;
}

esm_InStream& ebs_ShortArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_arr::readBody(inA, *this, ebs_arr::kCountedOnly, "esm_InStream& ebs_ShortArr::read( esm_InStream& inA )");
  return inA;
}

void ebs_ShortArr::free() { ert_TmplArr<int16>::free(); }

void ebs_ShortArr::fill(int16 valueA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = valueA;
}

ebs_ShortArr& ebs_ShortArr::append(int16 valueA) {
  ebs_arr::append<int16>(*this, valueA);
  return *this;
}

ebs_ShortArr& ebs_ShortArr::append(const ebs_ShortArr& arrA) {
  ebs_arr::appendAll<int16>(*this, arrA, ebs_arr::append<int16>);
  return *this;
}

void ebs_ShortArr::pushBack(int16 valueA) { ebs_arr::pushBack<int16>(*this, valueA); }

int32 ebs_ShortArr::sum() const {
  if (sizeE <= 0) {
    ert_warning("int32 ebs_ShortArr::sum() const: array is empty");
    return 0;
  }
  return wrappingSum(*this);
}

int32 ebs_ShortArr::sqrSum() const {
  if (sizeE <= 0) {
    ert_warning("int32 ebs_ShortArr::sqrSum() const: array is empty");
    return 0;
  }
  return ebs_dot(data, data, sizeE);
}

int16 ebs_ShortArr::max() const { return ebs_arr::maxValue(*this, "int16 ebs_ShortArr::max() const"); }
int16 ebs_ShortArr::min() const { return ebs_arr::minValue(*this, "int16 ebs_ShortArr::min() const"); }

// The mean and the variance take their sums in 64 bits: the int32 sums as
// they wrap (the sum, and sqrSum's dot product) gave long or loud arrays the
// wrapped statistics (70000 values of 32767 a negative mean, three of -32768
// a negative variance). Where the sums fit int32 they are the same.
float ebs_ShortArr::mean() const {
  if (sizeE <= 0) {
    ert_warning("float ebs_ShortArr::mean() const: array is empty");
    return 0;
  }
  // Cannot overflow: fewer than 2^31 elements of magnitude at most 2^15 stay below 2^46.
  int64 s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += data[i];
  return static_cast<float>(s) / static_cast<float>(sizeE);
}

float ebs_ShortArr::variance() const {
  // Stands ahead of the division by sizeE - 1, which would be 0 for a single element.
  ebs_arr::checkVariance(*this, "float ebs_ShortArr::variance() const");
  float m = mean();
  float n = static_cast<float>(sizeE);
  int64 squares = 0;
  // Each product is at most 2^30 and fits int32; only the running total needs 64 bits.
  for (int32 i = 0; i < sizeE; ++i) squares += static_cast<int32>(data[i]) * data[i];
  // The sample variance, from the sum of squares less n times the squared mean. For 1, 2, 3: (14 -
  // 3 * 4) / 2 = 1.
  return (static_cast<float>(squares) - n * m * m) / static_cast<float>(sizeE - 1);
}

int16 ebs_ShortArr::percentile(float percentA) const {
  return ebs_arr::percentile(*this, percentA, "int16 ebs_ShortArr::percentile( float percentA ) const", "percentA");
}

void ebs_ShortArr::sortAscend(int32 index1A, int32 index2A) { ebs_heapSortAscend(*this, index1A, index2A); }
// The upper index is inclusive, so an empty array passes the range 0 to -1.
void ebs_ShortArr::sortAscend() { ebs_heapSortAscend(*this, 0, sizeE - 1); }
void ebs_ShortArr::sortDescend(int32 index1A, int32 index2A) { ebs_heapSortDescend(*this, index1A, index2A); }
void ebs_ShortArr::sortDescend() { ebs_heapSortDescend(*this, 0, sizeE - 1); }

void ebs_ShortArr::sortAscend(ebs_IntArr& indexArrA, int32 index1A, int32 index2A) {
  // The cast passes the int32 base of indexArrA by reference, not a copy, so anything the sort
  // writes there reaches the caller.
  ebs_heapSortAscend(*this, static_cast<ert_TmplArr<int32>&>(indexArrA), index1A, index2A);
}

int32 ebs_ShortArr::sortedIndex(int16 valueA, const ebs_IntArr& indexArrA) const {
  return ebs_arr::sortedIndexThrough(*this, valueA, indexArrA,
                                     "int32 ebs_ShortArr::sortedIndex( int16 valueA, const ebs_IntArr& indexArrA ) const");
}
