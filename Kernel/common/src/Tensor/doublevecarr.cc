/*
 * Keeps an array of double vectors and offers conversion, comparison, streaming, sums over the
 * vectors and the picking of a run or of indexed vectors. Reading mirrors writing: object part,
 * version, then body. The two picking methods write into this array and first copy a source that
 * shares its block, because resizing would otherwise destroy what is still to be read. A pointer
 * type for such arrays checks the class of its object and can load a new array from a stream or a
 * file.
 */
#include "Kernel/common/src/Tensor/doublevecarr.h"

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Written in front of the body by write, and compared by read with the version found in the
// stream.
const int32 kVersion = 100;

}  // namespace

ets_DoubleVecArr::ets_DoubleVecArr(const ets_DoubleVecArr& arrA) : ert_RefCounted(), ebs_Object(), Arr() {
  operator=(arrA);
}

ets_DoubleVecArr::ets_DoubleVecArr(const ebs_Object& objectA) { operator=(objectA); }

ets_DoubleVecArr::~ets_DoubleVecArr() { Arr::free(); }

ets_DoubleVecArr& ets_DoubleVecArr::operator=(const ets_DoubleVecArr& arrA) {
  Arr::operator=(arrA);
  return *this;
}

ebs_Object& ets_DoubleVecArr::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = ets_classIdOf(ets_CID_DoubleVecArr);
  if (!objectA.isA(own)) {
    throw ert_Error(
        "ebs_Object& ets_DoubleVecArr::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
        objectA.classId().name, own.name);
  }
  // An object that passes the isA test without being this C++ type makes the reference cast throw
  // std::bad_cast.
  operator=(dynamic_cast<const ets_DoubleVecArr&>(objectA));
  return *this;
}

bool ets_DoubleVecArr::operator==(const ets_DoubleVecArr& arrA) const { return ebs_arr::nestedEqual(*this, arrA); }

bool ets_DoubleVecArr::operator==(const ebs_Object& objectA) const {
  // Unlike the assignment, a foreign class is no error here; it simply compares unequal.
  if (!objectA.isA(ets_classIdOf(ets_CID_DoubleVecArr))) return false;
  return operator==(dynamic_cast<const ets_DoubleVecArr&>(objectA));
}

const ebs_ClassId& ets_DoubleVecArr::classId() const { return ets_classIdOf(ets_CID_DoubleVecArr); }

esm_OutStream& ets_DoubleVecArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  // The label exists in the text form only, and read expects the identical string, so both must
  // change together.
  if (outA.ioType() == esm_IO_ASCII) outA.write("ets_DoubleVecArr version = ");
  ebs_Version(kVersion).write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
  writeBody(outA);
  return outA;
}

esm_InStream& ets_DoubleVecArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("ets_DoubleVecArr version = ");
  ebs_Version stored;
  stored.read(inA);
  // The version is checked before the body is read, as the body's layout depends on it.
  ebs_Version(kVersion).checkNewer(stored, ets_classIdOf(ets_CID_DoubleVecArr));
  readBody(inA, "esm_InStream& ets_DoubleVecArr::read( esm_InStream& inA )");
  return inA;
}

void ets_DoubleVecArr::writeBody(esm_OutStream& outA) const { ebs_arr::writeNested(outA, *this, true); }

void ets_DoubleVecArr::readBody(esm_InStream& inA, const char* sigA) {
  // Only a positive count reads a first vector, so the empty form reads back.
  ebs_arr::readNested(inA, *this, sigA);
}

void ets_DoubleVecArr::free() { Arr::free(); }

ets_DoubleVec ets_DoubleVecArr::sum() const {
  ets_DoubleVec result;
  if (sizeE == 0) return result;
  // Starting from the first vector supplies the size, which the array itself doesn't know. {1, 2}
  // and {3, 4} give {4, 6}; an array without vectors gives an empty vector.
  result = data[0];
  for (int32 i = 1; i < sizeE; ++i) result += data[i];
  return result;
}

ets_DoubleVec ets_DoubleVecArr::diffSum(const ets_DoubleVec& vecA) const {
  ets_DoubleVec result;
  if (sizeE == 0) return result;
  // With the vectors {1, 2} and {3, 4} and vecA {1, 1} the differences {0, 1} and {2, 3} add up to
  // {2, 4}. An empty array gives an empty vector, not one of vecA's size.
  result = data[0] - vecA;
  for (int32 i = 1; i < sizeE; ++i) result += data[i] - vecA;
  return result;
}

double ets_DoubleVecArr::sqrDistSum(const ets_DoubleVec& vecA) const {
  double total = 0.0;
  for (int32 i = 0; i < sizeE; ++i) {
    ets_DoubleVec diff = data[i] - vecA;
    // The length comes from the difference, because an empty operand takes on the other's size.
    // For {1, 2} and {3, 4} against {1, 1} the total is 1 + 13 = 14.
    total += ebs_dot(diff.data, diff.data, diff.size());
  }
  return total;
}

ets_DoubleVecArr& ets_DoubleVecArr::subArr(const ets_DoubleVecArr& arrA, int32 positionA, int32 lengthA) {
  if (lengthA < 0 || positionA < 0) {
    throw ert_Error(
        "ets_DoubleVecArr& ets_DoubleVecArr::subArr( const ets_DoubleVecArr& arrA, int32 positionA, int32 lengthA ): "
        "positionA = %i or lengthA = %i is smaller 0",
        positionA, lengthA);
  }
  // A view that borrows a part of this array's block was read after the
  // resize had freed that block: the run is taken from a copy of it.
  if (&arrA != this && holdsPartOf(arrA)) {
    ets_DoubleVecArr aside(arrA);
    return subArr(aside, positionA, lengthA);
  }
  // A start at or behind the end is no error but empties this array, also when it is its own
  // source.
  if (positionA >= arrA.sizeE) {
    size(0);
    return *this;
  }
  // Clips the run to the source: from 5 vectors, position 3 and length 4 leave n = 2. Comparing
  // with the difference avoids positionA + lengthA, which could overflow.
  int32 n = arrA.sizeE - positionA < lengthA ? arrA.sizeE - positionA : lengthA;
  if (&arrA == this) {
    // With fitMemory set the run goes through a copy and the resize below, instead of keeping the
    // larger block.
    if (fitMemory) {
      ets_DoubleVecArr copy(*this);
      return subArr(copy, positionA, lengthA);
    }
    // The block stays; moving towards the front never overwrites a vector
    // before it is copied.
    for (int32 i = 0; i < n && positionA > 0; ++i) data[i] = data[positionA + i];
    // Only the count drops; the vectors behind n stay in the block.
    sizeE = n;
    return *this;
  }
  size(n);
  for (int32 i = 0; i < n; ++i) data[i] = arrA.data[positionA + i];
  return *this;
}

// Checks the whole index list before touching this array, so a bad index leaves it unchanged.
// Indices may repeat and come in any order: {2, 0, 2} picks the third, first and third vector. An
// empty list empties the array.
ets_DoubleVecArr& ets_DoubleVecArr::select(const ets_DoubleVecArr& arrA, const ebs_IntArr& indexArrA) {
  for (int32 i = 0; i < indexArrA.size(); ++i) {
    int32 index = indexArrA[i];
    if (index < 0 || index >= arrA.sizeE) {
      throw ert_RangeError(
          "ets_DoubleVecArr& ets_DoubleVecArr::select( const ets_DoubleVecArr& arrA, const ebs_IntArr& indexArrA ): "
          "index %i outside the %i vectors",
          index, arrA.sizeE);
    }
  }
  // From this array itself or from a view of a part of its block (read
  // after the resize had freed it): from a copy.
  if (holdsPartOf(arrA)) {
    ets_DoubleVecArr copy(arrA);
    // The copy has a block of its own, so the second call passes the test above and ends the
    // recursion.
    return select(copy, indexArrA);
  }
  size(indexArrA.size());
  for (int32 i = 0; i < sizeE; ++i) data[i] = arrA.data[indexArrA[i]];
  return *this;
}

ets_DoubleVecArrPtr& ets_DoubleVecArrPtr::operator=(const ebs_ObjectPtr& objectPtrA) {
  take(objectPtrA.get());
  return *this;
}

// Accepts objects that isA files under the vector array's class and throws for others, naming both
// classes.
void ets_DoubleVecArrPtr::admit(ebs_Object& objectA) const {
  const ebs_ClassId& family = ets_classIdOf(ets_CID_DoubleVecArr);
  if (!objectA.isA(family)) {
    throw ert_Error(
        "ets_DoubleVecArrPtr& ets_DoubleVecArrPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
        "class '%s*' to '%s*'",
        objectA.classId().name, family.name);
  }
}

// The array held before goes only once the read is done: the stream may read
// a block that it alone keeps (freed under the stream when it went first).
ets_DoubleVecArrPtr& ets_DoubleVecArrPtr::load(esm_InStream& inA) {
  // Being a local, held releases the former array on leaving the function, also when the read
  // throws; this pointer then already refers to the new array.
  const ebs_ObjectPtr held(*this);
  adopt(new ets_DoubleVecArr());
  get()->read(inA);
  return *this;
}

ets_DoubleVecArrPtr& ets_DoubleVecArrPtr::load(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  // Picks the stream overload, so a file load replaces the array in the same way.
  load(in);
  in.close();
  return *this;
}
