// Shared bodies of the typed arrays (float, double, int, short, int64,
// complex): resizing with kept contents, the two growth rules, selection by
// index arrays, sub-arrays, statistics, the stream body and the search in a
// sorted array. Each class wraps these with its own texts, so a rule lives in
// one place. Index arrays and counts from callers or streams are checked here:
// a bad index raises ert_RangeError before the array changes; a count that
// the stream cannot hold raises the stream's parse error before allocation.
#ifndef KERNEL_COMMON_SRC_BASIC_TYPEDARR_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_TYPEDARR_INTERNAL_H_

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/tmplarr.h"

namespace ebs_arr {

template <class T>
inline void copyElements(T* toA, const T* fromA, int32 countA) {
  if (countA > 0) memmove(static_cast<void*>(toA), fromA, sizeof(T) * static_cast<size_t>(countA));
}

// The size rule; with keepA the new block is allocated before the old one
// goes, so a failure leaves the array as it was.
template <class T>
void resize(ert_TmplArr<T>& arrA, int32 sizeA, bool keepA) {
  if (!keepA || sizeA < 0) {
    arrA.size(sizeA);
    return;
  }
  if (sizeA > arrA.allocatedSize || (sizeA < arrA.allocatedSize && arrA.fitMemory)) ebs_reallocKeeping(arrA, sizeA);
  arrA.sizeE = sizeA;
}

// The capacity of an association table that must take one more entry.
inline int32 grownCapacity(int32 sizeA) {
  if (sizeA > (INT32_MAX - 2) / 2) {
    throw ert_Error("%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )", sizeA, 4);
  }
  return 2 * sizeA + 2;
}

// The arrays' append: doubling while fitMemory is clear, exactly one more
// element while it is set. The value is taken by copy: it may live in the
// block that a reallocation frees.
template <class T>
void append(ert_TmplArr<T>& arrA, T valueA) {
  ebs_appendValue(arrA, valueA);
}

// pushBack: always doubling, whatever fitMemory says; the elements survive.
template <class T>
void pushBack(ert_TmplArr<T>& arrA, T valueA) {
  ebs_pushBackValue(arrA, valueA);
}

// Appends every element of sourceA by addA; the array itself, or a view of a
// part of its block (which a growth freed under the reading), is appended
// through a snapshot, so its contents double once.
template <class T, class Add>
void appendAll(ert_TmplArr<T>& arrA, const ert_TmplArr<T>& sourceA, Add addA) {
  if (arrA.holdsPartOf(sourceA)) {
    ert_TmplArr<T> snapshot(sourceA);
    appendAll(arrA, snapshot, addA);
    return;
  }
  int32 n = sourceA.sizeE;
  for (int32 i = 0; i < n; ++i) addA(arrA, sourceA.data[i]);
}

// Every index of indexA below countA must address sourceSizeA elements: an
// index outside the source would read past its block.
template <class I>
void checkIndices(const ert_TmplArr<I>& indexA, int32 countA, int32 sourceSizeA, const char* sigA) {
  for (int32 i = 0; i < countA; ++i) {
    I v = indexA.data[i];
    if (v < 0 || v >= static_cast<I>(sourceSizeA)) {
      throw ert_RangeError("%s: index %lli at position %i is outside [0, %i)", sigA, static_cast<long long>(v), i,
                           sourceSizeA);
    }
  }
}

template <class T, class I>
void select(ert_TmplArr<T>& arrA, const ert_TmplArr<T>& sourceA, const ert_TmplArr<I>& indexA, const char* sigA) {
  checkIndices(indexA, indexA.sizeE, sourceA.sizeE, sigA);
  // The array itself or a view of its block: the resize may free what is read.
  if (arrA.holdsPartOf(sourceA)) {
    ert_TmplArr<T> snapshot(sourceA);
    select(arrA, snapshot, indexA, sigA);
    return;
  }
  // The index array may be this very array (same size, so no reallocation):
  // entry i is read before element i is written.
  arrA.size(indexA.sizeE);
  for (int32 i = 0; i < arrA.sizeE; ++i) arrA.data[i] = sourceA.data[indexA.data[i]];
}

template <class T, class I>
void reorder(ert_TmplArr<T>& arrA, const ert_TmplArr<T>& sourceA, const ert_TmplArr<I>& indexA, const char* sigA) {
  int32 n = sourceA.sizeE;
  int32 m = indexA.sizeE < n ? indexA.sizeE : n;
  checkIndices(indexA, m, n, sigA);
  if (arrA.holdsPartOf(sourceA)) {
    ert_TmplArr<T> snapshot(sourceA);
    reorder(arrA, snapshot, indexA, sigA);
    return;
  }
  if (static_cast<const void*>(&indexA) == static_cast<const void*>(&arrA)) {
    // Indices are taken before the resize may replace their block.
    ert_TmplArr<I> indices(indexA);
    reorder(arrA, sourceA, indices, sigA);
    return;
  }
  arrA.size(n);
  for (int32 i = 0; i < m; ++i) arrA.data[i] = sourceA.data[indexA.data[i]];
  for (int32 i = m; i < n; ++i) arrA.data[i] = sourceA.data[i];
}

// Negative position or length are the caller's error (each class has its
// own text); here only the clipping and the self-source cases.
template <class T>
void subArr(ert_TmplArr<T>& arrA, const ert_TmplArr<T>& sourceA, int64 positionA, int64 lengthA) {
  int64 n = sourceA.sizeE;
  if (positionA >= n) {
    arrA.size(0);
    return;
  }
  int32 length = static_cast<int32>(lengthA < n - positionA ? lengthA : n - positionA);
  int32 position = static_cast<int32>(positionA);
  // A view of a part of this array's block: the resize may free what is read.
  if (&arrA != &sourceA && arrA.holdsPartOf(sourceA)) {
    ert_TmplArr<T> snapshot(sourceA);
    subArr(arrA, snapshot, positionA, lengthA);
    return;
  }
  if (&arrA != &sourceA) {
    arrA.size(length);
    copyElements(arrA.data, sourceA.data + position, length);
  } else if (!arrA.fitMemory) {
    for (int32 i = 0; i < length && position > 0; ++i) arrA.data[i] = arrA.data[position + i];
    arrA.size(length);
  } else {
    ert_TmplArr<T> snapshot(sourceA);
    subArr(arrA, snapshot, positionA, lengthA);
  }
}

// Statistics. Empty arrays warn with the caller's signature and give 0.
template <class T>
int32 maxIndex(const ert_TmplArr<T>& arrA, const char* sigA) {
  if (arrA.sizeE <= 0) {
    ert_warning("%s: array is empty", sigA);
    return 0;
  }
  int32 best = 0;
  for (int32 i = 1; i < arrA.sizeE; ++i) {
    if (arrA.data[i] > arrA.data[best]) best = i;
  }
  return best;
}

template <class T>
int32 minIndex(const ert_TmplArr<T>& arrA, const char* sigA) {
  if (arrA.sizeE <= 0) {
    ert_warning("%s: array is empty", sigA);
    return 0;
  }
  int32 best = 0;
  for (int32 i = 1; i < arrA.sizeE; ++i) {
    if (arrA.data[i] < arrA.data[best]) best = i;
  }
  return best;
}

template <class T>
T maxValue(const ert_TmplArr<T>& arrA, const char* sigA) {
  if (arrA.sizeE <= 0) {
    ert_warning("%s: array is empty", sigA);
    return T(0);
  }
  return arrA.data[maxIndex(arrA, sigA)];
}

template <class T>
T minValue(const ert_TmplArr<T>& arrA, const char* sigA) {
  if (arrA.sizeE <= 0) {
    ert_warning("%s: array is empty", sigA);
    return T(0);
  }
  return arrA.data[minIndex(arrA, sigA)];
}

template <class T>
void checkVariance(const ert_TmplArr<T>& arrA, const char* sigA) {
  if (arrA.sizeE <= 1) {
    throw ert_Error("%s: cannot compute variance from %d value(s) in array", sigA, arrA.sizeE);
  }
}

// Sample variance around meanA, every step in float.
template <class T>
float floatVariance(const ert_TmplArr<T>& arrA, float meanA) {
  float q = 0;
  for (int32 i = 0; i < arrA.sizeE; ++i) {
    float d = static_cast<float>(arrA.data[i]) - meanA;
    q += d * d;
  }
  if (std::isinf(q) && std::isfinite(meanA)) {
    // Finite elements whose squared distances add up past the float range
    // although their variance lies in it (1.5e19, -1.5e19 and 0; the int64
    // extremes twice each) gave an infinite variance: such a sum is taken
    // again in double.
    double wide = 0;
    for (int32 i = 0; i < arrA.sizeE; ++i) {
      double d = static_cast<double>(arrA.data[i]) - meanA;
      wide += d * d;
    }
    return static_cast<float>(wide / (arrA.sizeE - 1));
  }
  return q / static_cast<float>(arrA.sizeE - 1);
}

// The rounded-up position ceil( lastA * fractionA ) of a percentile, for
// fractionA in [0, 1]. In single precision while lastA is a float (up to
// 2^24), as the arrays specify it. Past that lastA itself rounded in float
// (2^24 + 1 to 2^24, so the percentile 1 of 2^24 + 2 elements was the second
// largest; near 2^31 past the int32 range): the position is then formed
// exactly, lastA times the fraction's 24-bit mantissa in 64 bits, so it is
// the float product's wherever that was exact.
inline int32 percentilePosition(int32 lastA, float fractionA) {
  if (lastA <= (1 << 24)) {
    const float p = static_cast<float>(lastA) * fractionA;
    const int32 k = static_cast<int32>(p);
    return p > static_cast<float>(k) ? k + 1 : k;
  }
  int exponent = 0;
  const float mantissa = std::frexp(fractionA, &exponent);  // fractionA = mantissa * 2^exponent
  const int64 product = static_cast<int64>(lastA) * static_cast<int64>(std::ldexp(mantissa, 24));
  const int shift = 24 - exponent;  // the position is product / 2^shift, shift >= 23
  if (shift >= 62) return product > 0 ? 1 : 0;
  const int64 k = (product + (int64{1} << shift) - 1) >> shift;
  return static_cast<int32>(k < lastA ? k : lastA);
}

// The element at the rounded-up position (size - 1) * fraction of a sorted
// copy.
template <class T>
T percentile(const ert_TmplArr<T>& arrA, float fractionA, const char* sigA, const char* argNameA) {
  int32 n = arrA.sizeE;
  if (n <= 0) throw ert_Error("%s: size %d is too small", sigA, n);
  if (!(fractionA >= 0.0f && fractionA <= 1.0f)) {
    throw ert_RangeError("%s: %s ( %f ) is out of range [0, 1]", sigA, argNameA, static_cast<double>(fractionA));
  }
  ert_TmplArr<T> sorted(arrA);
  ebs_heapSortAscend(sorted, 0, n - 1);
  const int32 k = percentilePosition(n - 1, fractionA);
  return sorted.data[k < n - 1 ? k : n - 1];
}

// The comparisons of the counting and index-array members. The negated
// tests are the plain ones inverted, so a NaN lands in exactly one of a pair.
enum Test { kEqual, kUnequal, kGreater, kNotGreater, kSmaller, kNotSmaller, kInRange, kOutOfRange };

template <class T>
inline bool passes(T xA, Test testA, T aA, T bA) {
  switch (testA) {
    case kEqual:
      return xA == aA;
    case kUnequal:
      return !(xA == aA);
    case kGreater:
      return xA > aA;
    case kNotGreater:
      return !(xA > aA);
    case kSmaller:
      return xA < aA;
    case kNotSmaller:
      return !(xA < aA);
    case kInRange:
      return aA <= xA && xA <= bA;
    default:
      return !(aA <= xA && xA <= bA);
  }
}

template <class T>
int32 count(const ert_TmplArr<T>& arrA, Test testA, T aA, T bA = T()) {
  int32 n = 0;
  for (int32 i = 0; i < arrA.sizeE; ++i) {
    if (passes(arrA.data[i], testA, aA, bA)) ++n;
  }
  return n;
}

// Positions of the passing elements, ascending, in an array of exactly
// that size (one counting pass, one storing pass with the same test).
template <class Result, class T>
Result indexArr(const ert_TmplArr<T>& arrA, Test testA, T aA, T bA = T()) {
  Result result;
  result.size(count(arrA, testA, aA, bA));
  int32 k = 0;
  for (int32 i = 0; i < arrA.sizeE; ++i) {
    if (passes(arrA.data[i], testA, aA, bA)) result.data[k++] = i;
  }
  return result;
}

// sort and sortWithIndex of the arrays: copy the source, then sort all of
// it (descending for order 1), the permutation carried in an index array.
template <class Arr>
void sortCopy(Arr& arrA, const Arr& sourceA, int32 orderA) {
  arrA = sourceA;
  if (orderA == 1) {
    ebs_heapSortDescend(arrA, 0, arrA.size() - 1);
  } else {
    ebs_heapSortAscend(arrA, 0, arrA.size() - 1);
  }
}

template <class IndexArr, class Arr>
IndexArr sortCopyWithIndex(Arr& arrA, const Arr& sourceA, int32 orderA) {
  arrA = sourceA;
  IndexArr permutation;
  permutation.size(arrA.size());
  permutation.fillIndices(0);
  if (orderA == 1) {
    ebs_heapSortDescend(arrA, permutation, 0, arrA.size() - 1);
  } else {
    ebs_heapSortAscend(arrA, permutation, 0, arrA.size() - 1);
  }
  return permutation;
}

// The position of valueA in an array sorted either way, read through keyA:
// the last equal key, else the insertion position. Built bit by bit from the
// highest power of two not above size - 1; position 0 is never a candidate.
template <class V, class Key>
int32 sortedIndex(int32 sizeA, const V& valueA, Key keyA) {
  if (sizeA <= 0) return 0;
  int32 m = sizeA - 1;
  bool descending = keyA(m) < keyA(0);
  int32 bit = 1;
  while (bit <= m / 2) bit <<= 1;
  if (m == 0) bit = 0;
  int32 p = 0;
  for (; bit > 0; bit >>= 1) {
    int32 t = p + bit;
    if (t <= m && (descending ? keyA(t) >= valueA : keyA(t) <= valueA)) p = t;
  }
  if (descending) return valueA < keyA(p) ? p + 1 : p;
  return valueA > keyA(p) ? p + 1 : p;
}

// The search through an index array: entry k names the element that stands
// at sorted position k. Every entry read is checked.
template <class T, class V>
int32 sortedIndexThrough(const ert_TmplArr<T>& arrA, const V& valueA, const ert_TmplArr<int32>& indexArrA,
                         const char* sigA) {
  int32 n = arrA.sizeE;
  if (indexArrA.sizeE < n) {
    throw ert_RangeError("%s: index array holds %i entries for %i elements", sigA, indexArrA.sizeE, n);
  }
  return sortedIndex(n, valueA, [&](int32 kA) -> T {
    int32 i = indexArrA.data[kA];
    if (i < 0 || i >= n) throw ert_RangeError("%s: index %i at position %i is outside [0, %i)", sigA, i, kA, n);
    return arrA.data[i];
  });
}

// The elements of arr1A, in order and with repeats, that do (keepA true) or
// do not occur in arr2A: one sorted copy of arr2A, one search per element.
template <class Arr>
Arr filterByMembership(const Arr& arr1A, const Arr& arr2A, bool keepA) {
  Arr result;
  result.size(arr1A.size());
  Arr sorted(arr2A);
  ebs_heapSortAscend(sorted, 0, sorted.size() - 1);
  int32 k = 0;
  for (int32 i = 0; i < arr1A.size(); ++i) {
    auto v = arr1A.data[i];
    int32 p = sortedIndex(sorted.size(), v, [&sorted](int32 kA) { return sorted.data[kA]; });
    bool found = p < sorted.size() && sorted.data[p] == v;
    if (found == keepA) result.data[k++] = v;
  }
  result.size(k);
  return result;
}

// Relative tolerance: |a - b| above factorA times the larger magnitude
// differs. Only an ordered "above" differs: an infinity (inf > inf * f is
// false) and a NaN (unordered) match whatever they are paired with, so that a
// comparison never tells arrays apart on values that carry no magnitude.
template <class T>
bool tolerantEqual(T aA, T bA, double factorA) {
  T d = std::fabs(aA - bA);
  T m = std::fabs(aA) > std::fabs(bA) ? std::fabs(aA) : std::fabs(bA);
  return !(static_cast<double>(d) > static_cast<double>(m) * factorA);
}

// Stream body. Text: "size = n ( e0, e1 )"; binary: int32 count, raw block.
// Numbers through the stream's own writers and readers, value types (the
// complex number) through their stream operators.
template <class T>
inline void writeElement(esm_OutStream& outA, const T& valueA) {
  if constexpr (std::is_arithmetic_v<T>) {
    outA.write(valueA);
  } else {
    outA << valueA;
  }
}

template <class T>
inline void readElement(esm_InStream& inA, T& valueA) {
  if constexpr (std::is_arithmetic_v<T>) {
    inA.read(valueA);
  } else {
    inA >> valueA;
  }
}

// A block the stream takes only in part is an error: unreported, the stored
// array would read back with its count but elements missing or shifted.
template <class T>
void writeBlock(esm_OutStream& outA, const T* dataA, int32 countA, const char* sigA) {
  if (countA <= 0) return;
  int64 bytes = static_cast<int64>(sizeof(T)) * countA;
  if (outA._write(dataA, sizeof(T), countA) != bytes) throw ert_Error("%s: could not write binary block", sigA);
}

template <class T>
void writeBody(esm_OutStream& outA, const ert_TmplArr<T>& arrA, const char* sigA) {
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(arrA.sizeE);
    writeBlock(outA, arrA.data, arrA.sizeE, sigA);
    return;
  }
  outA.write("size = ");
  outA.write(arrA.sizeE);
  outA.write(" ( ");
  for (int32 i = 0; i < arrA.sizeE; ++i) {
    if (i > 0) outA.write(", ");
    writeElement(outA, arrA.data[i]);
  }
  outA.write(" )");
}

// What a raw element block that the stream ends inside gives: the typed
// arrays take it as far as it came (the array keeps the stored count, the
// elements that did not arrive are 0); the complex array, whose values are
// read one part at a time, raises the float reader's error for the missing
// part, the elements before it kept.
enum ShortBlock { kShortBlockTaken, kShortBlockRefused };

// A raw block of countA elements in one request. checkCount has bounded the
// count by the bytes left where the stream knows them, so only a stream that
// cannot tell its length ends inside the block.
template <class T>
void readBlock(esm_InStream& inA, T* dataA, int32 countA, ShortBlock shortA) {
  if (countA <= 0) return;
  int64 bytes = static_cast<int64>(sizeof(T)) * countA;
  int64 got = inA.read(dataA, sizeof(T), countA);
  if (got >= bytes) return;
  if (shortA == kShortBlockRefused) inA.parseError("void esm_InStream::read( float& floatA ): could not read binary value");
  if (got < 0) got = 0;
  memset(reinterpret_cast<char*>(dataA) + got, 0, static_cast<size_t>(bytes - got));
}

// The counted text form, after "size =" has matched.
template <class T>
void readCounted(esm_InStream& inA, ert_TmplArr<T>& arrA, const char* sigA) {
  int32 n = 0;
  inA.read(n);
  inA.checkCount(n, sizeof(T), sigA);
  arrA.size(n);
  inA.expect("(");
  for (int32 i = 0; i < n; ++i) {
    if (i > 0) inA.expect(",");
    readElement(inA, arrA.data[i]);
  }
  inA.expect(")");
}

// The open text form "( 1 2, 3 )": commas optional. Every element is what
// the stream's number reader makes of the text.
template <class T>
void readOpen(esm_InStream& inA, ert_TmplArr<T>& arrA, const char* sigA) {
  arrA.size(0);
  inA.expect("(");
  while (!inA.match(")")) {
    inA.skipWhiteSpace();
    // Text that the element reader leaves unread (a letter, a lone "." in an
    // integer array, the end of the data) would be read as 0 again and
    // again: the loop would never end. Where no number begins the element
    // reader refuses too, but this form names what it takes besides one.
    const int64 before = inA.tell();
    if (!inA.numberAhead(std::is_floating_point_v<T>)) inA.parseError("%s: number or ')' expected", sigA);
    T value;
    readElement(inA, value);
    if (inA.tell() == before) inA.parseError("%s: number or ')' expected", sigA);
    append(arrA, value);
    inA.match(",");
  }
}

enum TextForms { kCountedOnly, kCountedOrOpen };

template <class T>
void readBody(esm_InStream& inA, ert_TmplArr<T>& arrA, TextForms formsA, const char* sigA,
              ShortBlock shortA = kShortBlockTaken) {
  // A stream over the array's own block: read aside (esm_readsFromArr).
  if (esm_readsFromArr(inA, arrA)) {
    esm_readArrAside(arrA, [&](ert_TmplArr<T>& asideA) { readBody(inA, asideA, formsA, sigA, shortA); });
    return;
  }
  if (inA.ioType() != esm_IO_ASCII) {
    int32 n = 0;
    inA.read(n);
    inA.checkCount(n, sizeof(T), sigA);
    arrA.size(n);
    readBlock(inA, arrA.data, n, shortA);
    return;
  }
  if (formsA == kCountedOrOpen) {
    if (inA.match("size =")) {
      readCounted(inA, arrA, sigA);
    } else {
      readOpen(inA, arrA, sigA);
    }
    return;
  }
  inA.expect("size =");
  readCounted(inA, arrA, sigA);
}

// Arrays of arrays: every inner array is a whole object with its own tag.
// Text "size = n ( a, b )", or with a line break after "(" and each "," when
// lineBreaksA; binary the int32 count and the inner objects.
template <class T>
void writeNested(esm_OutStream& outA, const ert_TmplArr<T>& arrA, bool lineBreaksA) {
  esm_OutStream::Nesting nesting(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(arrA.sizeE);
    for (int32 i = 0; i < arrA.sizeE; ++i) arrA.data[i].write(outA);
    return;
  }
  outA.write("size = ");
  outA.write(arrA.sizeE);
  outA.write(lineBreaksA ? " (" : " ( ");
  if (lineBreaksA) outA.newLine();
  for (int32 i = 0; i < arrA.sizeE; ++i) {
    if (i > 0) {
      outA.write(", ");
      if (lineBreaksA) outA.newLine();
    }
    arrA.data[i].write(outA);
  }
  outA.write(" )");
}

// Both text layouts read alike; the leading "size =" is required. An inner
// object takes at least a tag and a count in binary, a character in text.
template <class T>
void readNested(esm_InStream& inA, ert_TmplArr<T>& arrA, const char* sigA) {
  // A stream over the array's block or an inner array's: resizing freed
  // the inner arrays under it. Read aside (esm_readsFromArr).
  if (esm_readsFromArrOrElement(inA, arrA)) {
    esm_readArrAside(arrA, [&](ert_TmplArr<T>& asideA) { readNested(inA, asideA, sigA); });
    return;
  }
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("size =");
  int32 n = 0;
  inA.read(n);
  inA.checkCount(n, 10, sigA);
  arrA.size(n);
  esm_InStream::Nesting nesting(inA);
  if (text) inA.expect("(");
  for (int32 i = 0; i < n; ++i) {
    if (text && i > 0) inA.expect(",");
    arrA.data[i].read(inA);
  }
  if (text) inA.expect(")");
}

template <class T>
bool nestedEqual(const ert_TmplArr<T>& aA, const ert_TmplArr<T>& bA) {
  if (aA.sizeE != bA.sizeE) return false;
  for (int32 i = 0; i < aA.sizeE; ++i) {
    if (!(aA.data[i] == bA.data[i])) return false;
  }
  return true;
}

}  // namespace ebs_arr

// The members of the nested float arrays, which differ only in their element
// class, class number and text layout.
#define EBS_NESTED_ARR_MEMBERS(Class, Element, Number, LineBreaks)                                                 \
  Class::Class(const Class& arrA) : ert_RefCounted(), ert_TmplArr<Element>(), ebs_Object() { operator=(arrA); }   \
  Class::Class(const ebs_Object& objectA) { operator=(objectA); }                                                 \
  Class::~Class() { ert_TmplArr<Element>::free(); }                                                               \
  Class& Class::operator=(const ert_TmplArr<Element>& arrA) {                                                     \
    ert_TmplArr<Element>::operator=(arrA);                                                                        \
    return *this;                                                                                                 \
  }                                                                                                               \
  ebs_Object& Class::operator=(const ebs_Object& objectA) {                                                       \
    const ebs_ClassId& own = ebs_basicClassId(Number);                                                            \
    if (!objectA.isA(own)) {                                                                                      \
      throw ert_Error("ebs_Object& " #Class "::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'", \
                      objectA.classId().name, own.name);                                                          \
    }                                                                                                             \
    if (&objectA != this) operator=(static_cast<const Class&>(objectA));                                          \
    return *this;                                                                                                 \
  }                                                                                                               \
  bool Class::operator==(const Class& arrA) const { return ebs_arr::nestedEqual(*this, arrA); }                   \
  const ebs_ClassId& Class::classId() const { return ebs_basicClassId(Number); }                                  \
  esm_OutStream& Class::write(esm_OutStream& outA) const {                                                        \
    ebs_Object::write(outA);                                                                                      \
    ebs_arr::writeNested(outA, *this, LineBreaks);                                                                \
    return outA;                                                                                                  \
  }                                                                                                               \
  esm_InStream& Class::read(esm_InStream& inA) {                                                                  \
    ebs_Object::read(inA);                                                                                        \
    ebs_arr::readNested(inA, *this, "esm_InStream& " #Class "::read( esm_InStream& inA )");                       \
    return inA;                                                                                                   \
  }                                                                                                               \
  void Class::free() { ert_TmplArr<Element>::free(); }

#endif  // KERNEL_COMMON_SRC_BASIC_TYPEDARR_INTERNAL_H_
