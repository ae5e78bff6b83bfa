#include "Kernel/common/src/Basic/stringarr.h"

#include <cstring>

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/ptrsort.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

const int32 kStringArrVersion = 100;

bool sameText(const ebs_String& aA, const ebs_String& bA) { return strcmp(aA.cStr(), bA.cStr()) == 0; }

bool inside(const ebs_String& stringA, const ert_TmplArr<ebs_String>& arrA) {
  return arrA.data != nullptr && &stringA >= arrA.data && &stringA < arrA.data + arrA.allocatedSize;
}

}  // namespace

ebs_StringArr::ebs_StringArr(const ebs_StringArr& arrA, const ebs_IntArr& indexArrA) {
  // A position outside arrA would be read past its strings.
  for (int32 i = 0; i < indexArrA.size(); ++i) {
    if (indexArrA[i] < 0 || indexArrA[i] >= arrA.size()) {
      throw ert_RangeError(
          "ebs_StringArr::ebs_StringArr( const ebs_StringArr& arrA, const ebs_IntArr& indexArrA ): position %i at %i "
          "is outside the array of %i strings",
          indexArrA[i], i, arrA.size());
    }
  }
  Arr::size(indexArrA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = arrA[indexArrA[i]];
}

ebs_Object& ebs_StringArr::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_StringArr, "ebs_Object& ebs_StringArr::operator=( const ebs_Object& objectA ) ");
  return operator=(static_cast<const ebs_StringArr&>(objectA));
}

ebs_StringArr& ebs_StringArr::operator=(const ebs_StringList& listA) {
  Arr::size(listA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = listA.element(i);
  return *this;
}

bool ebs_StringArr::operator==(const ebs_Object& objectA) const {
  if (!objectA.classId().isA(ebs_basicClassId(ebs_CID_StringArr))) return false;
  const ebs_StringArr& other = static_cast<const ebs_StringArr&>(objectA);
  if (other.sizeE != sizeE) return false;
  for (int32 i = 0; i < sizeE; ++i) {
    if (!sameText(data[i], other.data[i])) return false;
  }
  return true;
}

int32 ebs_StringArr::count(const ebs_String& stringA) const {
  int32 n = 0;
  for (int32 i = 0; i < sizeE; ++i) n += sameText(data[i], stringA) ? 1 : 0;
  return n;
}

int32 ebs_StringArr::index(const ebs_String& stringA) const {
  for (int32 i = 0; i < sizeE; ++i) {
    if (sameText(data[i], stringA)) return i;
  }
  return sizeE;
}

ebs_IntArr ebs_StringArr::indicesOf(const ebs_String& stringA) const {
  ebs_IntArr result;
  for (int32 i = 0; i < sizeE; ++i) {
    if (sameText(data[i], stringA)) result.append(i);
  }
  return result;
}

ebs_IntArr ebs_StringArr::indicesNotOf(const ebs_String& stringA) const {
  ebs_IntArr result;
  for (int32 i = 0; i < sizeE; ++i) {
    if (!sameText(data[i], stringA)) result.append(i);
  }
  return result;
}

ebs_StringArr& ebs_StringArr::fill(const ebs_String& stringA) {
  ebs_String value(stringA);
  for (int32 i = 0; i < sizeE; ++i) data[i] = value;
  return *this;
}

ebs_StringArr& ebs_StringArr::subArr(const ebs_StringArr& arrA, int32 positionA, int32 lengthA) {
  // A negative position would read before the strings, a negative length
  // size the array below 0.
  if (positionA < 0 || lengthA < 0) {
    throw ert_RangeError(
        "ebs_StringArr& ebs_StringArr::subArr( const ebs_StringArr& arrA, int32 positionA, int32 lengthA ): negative "
        "position %i or length %i",
        positionA, lengthA);
  }
  if (&arrA == this) {
    ebs_StringArr copy(arrA);
    return subArr(copy, positionA, lengthA);
  }
  int32 start = positionA < arrA.sizeE ? positionA : arrA.sizeE;
  int32 n = lengthA < arrA.sizeE - start ? lengthA : arrA.sizeE - start;
  Arr::size(n);
  for (int32 i = 0; i < n; ++i) data[i] = arrA.data[start + i];
  return *this;
}

ebs_StringArr& ebs_StringArr::append(const ebs_String& stringA) {
  if (inside(stringA, *this)) {
    ebs_String snapshot(stringA);  // growth rebuilds the block it lies in
    return append(snapshot);
  }
  // A full array of 2^31 - 1 strings: the doubled block has no more room
  // and the string went one past it.
  ebs_checkRoomForOne(*this);
  int32 n = sizeE;
  if (n == allocatedSize) {
    // A new block of twice the strings; the texts move over, and the block
    // is taken before the old one goes, so a failed allocation changes nothing.
    fitMemory = false;
    ert_TmplArr<ebs_String> grown;
    grown.size(ebs_doubledCapacity(n));
    for (int32 i = 0; i < n; ++i) grown.data[i] = data[i];
    ebs_takeBlock<ebs_String>(*this, grown);
  }
  sizeE = n + 1;
  data[n] = stringA;
  return *this;
}

ebs_StringArr& ebs_StringArr::append(const ebs_StringArr& arrA) {
  if (&arrA == this) {
    ebs_StringArr copy(arrA);
    return append(copy);
  }
  for (int32 i = 0; i < arrA.sizeE; ++i) append(arrA.data[i]);
  return *this;
}

ebs_StringArr& ebs_StringArr::sort(int32 orderA) {
  if (sizeE < 2) return *this;
  if (orderA == 1) {
    ebs_heapSortDescend(static_cast<Arr&>(*this), 0, sizeE - 1);
  } else {
    ebs_heapSortAscend(static_cast<Arr&>(*this), 0, sizeE - 1);
  }
  return *this;
}

ebs_StringArr& ebs_StringArr::sort(const ebs_StringArr& arrA, int32 orderA) {
  operator=(arrA);
  return sort(orderA);
}

ebs_IntArr ebs_StringArr::sortWithIndex(int32 orderA) {
  ebs_IntArr result;
  result.size(sizeE);
  result.fillIndices();
  if (sizeE < 2) return result;
  if (orderA == 1) {
    ebs_heapSortDescend(static_cast<Arr&>(*this), static_cast<ert_TmplArr<int32>&>(result), 0, sizeE - 1);
  } else {
    ebs_heapSortAscend(static_cast<Arr&>(*this), static_cast<ert_TmplArr<int32>&>(result), 0, sizeE - 1);
  }
  return result;
}

ebs_IntArr ebs_StringArr::sortWithIndex(const ebs_StringArr& arrA, int32 orderA) {
  operator=(arrA);
  return sortWithIndex(orderA);
}

ebs_IntArr ebs_StringArr::sortedIndexArr(int32 orderA) const {
  ert_TmplArr<const ebs_String*> pointers;
  pointers.size(sizeE);
  for (int32 i = 0; i < sizeE; ++i) pointers[i] = &data[i];
  return ebs_sortedStringIndices(pointers, orderA);
}

const ebs_ClassId& ebs_StringArr::classId() const { return ebs_basicClassId(ebs_CID_StringArr); }

esm_OutStream& ebs_StringArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, ebs_basicClassId(ebs_CID_StringArr), kStringArrVersion, true);
  if (outA.ioType() != esm_IO_ASCII) {
    // A zero byte inside a string would end it early on reading and shift
    // every string after it.
    outA.write(sizeE);
    for (int32 i = 0; i < sizeE; ++i) {
      ebs_writeStoredString(outA, data[i], "esm_OutStream& ebs_StringArr::write( esm_OutStream& outA ) const");
    }
    return outA;
  }
  outA.write("size = ");
  outA.write(sizeE);
  outA.newLine();
  // The characters up to the first zero between double quotes, nothing
  // escaped. A double quote inside would end that string early on reading
  // and the rest of the array would not read back: such a string is refused.
  for (int32 i = 0; i < sizeE; ++i) {
    ebs_writeQuotedString(outA, data[i], "esm_OutStream& ebs_StringArr::write( esm_OutStream& outA ) const");
    outA.newLine();
  }
  return outA;
}

esm_InStream& ebs_StringArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, ebs_basicClassId(ebs_CID_StringArr), kStringArrVersion, true);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("size =");
  int32 n = 0;
  inA.read(n);
  inA.checkCount(n, 1, "esm_InStream& ebs_StringArr::read( esm_InStream& inA )");
  // Into a fresh array, which this one takes once every string is read: a
  // refused string left the array at the stored count with the strings not
  // reached as they were (empty, or those held before). The fresh array also
  // keeps a stream over one of the strings (or the array's block) intact.
  ebs_readArrFresh(static_cast<Arr&>(*this), [&](Arr& freshA) {
    freshA.size(n);
    for (int32 i = 0; i < n; ++i) inA >> freshA.data[i];
  });
  return inA;
}
