#include "Kernel/common/src/Tensor/floatvecarr.h"

#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

const int32 kVersion = 100;
// The shortest binary vector: its tag (zero byte, format byte, class id)
// and its count.
const int32 kMinVectorBytes = 10;

}  // namespace

ets_FloatVecArr::ets_FloatVecArr(const ets_FloatVecArr& arrA) : ert_RefCounted(), ets_VectorMap(), Arr() {
  operator=(arrA);
}

ets_FloatVecArr::ets_FloatVecArr(const ebs_Object& objectA) : ets_FloatVecArr() { operator=(objectA); }

ets_FloatVecArr& ets_FloatVecArr::operator=(const ets_FloatVecArr& arrA) {
  Arr::operator=(arrA);
  return *this;
}

ebs_Object& ets_FloatVecArr::operator=(const ebs_Object& objectA) {
  const ets_FloatVecArr* arr = nullptr;
  if (objectA.isA(ets_classIdOf(ets_CID_FloatVecArr))) arr = dynamic_cast<const ets_FloatVecArr*>(&objectA);
  if (arr == nullptr) {
    throw ert_Error("ebs_Object& ets_FloatVecArr::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    objectA.classId().name, "ets_FloatVecArr");
  }
  return operator=(*arr);
}

bool ets_FloatVecArr::operator==(const ets_FloatVecArr& arrA) const {
  if (size() != arrA.size()) return false;
  for (int32 i = 0; i < size(); ++i) {
    if (!(data[i] == static_cast<const ebs_FloatArr&>(arrA.data[i]))) return false;
  }
  return true;
}

bool ets_FloatVecArr::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ets_classIdOf(ets_CID_FloatVecArr))) return false;
  const ets_FloatVecArr* arr = dynamic_cast<const ets_FloatVecArr*>(&objectA);
  return arr != nullptr && operator==(*arr);
}

const ebs_ClassId& ets_FloatVecArr::classId() const { return ets_classIdOf(ets_CID_FloatVecArr); }

esm_OutStream& ets_FloatVecArr::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("ets_FloatVecArr version = ");
  ebs_Version(kVersion).write(outA);
  if (text) {
    outA.write("\n");
    outA.write("size = ");
    outA.write(size());
    outA.write(" (\n");
    for (int32 i = 0; i < size(); ++i) {
      if (i > 0) outA.write(", \n");
      data[i].write(outA);
    }
    outA.write(" )");
  } else {
    outA.write(size());
    for (int32 i = 0; i < size(); ++i) data[i].write(outA);
  }
  return outA;
}

esm_InStream& ets_FloatVecArr::read(esm_InStream& inA) {
  // A stream over one of the vectors (a memory stream opened over its
  // elements): resizing the array freed the vector under the stream. Read
  // aside and taken (esm_readsFromArr).
  if (esm_readsFromArrOrElement(inA, static_cast<const ert_TmplArr<ets_FloatVec>&>(*this))) {
    esm_readArrAside(*this, [&](ets_FloatVecArr& asideA) { asideA.read(inA); });
    return inA;
  }
  ebs_Object::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("ets_FloatVecArr version = ");
  ebs_Version(inA, ebs_Version(kVersion), ets_classIdOf(ets_CID_FloatVecArr));
  if (text) inA.expect("size =");
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, kMinVectorBytes, "esm_InStream& ets_FloatVecArr::read( esm_InStream& inA )");
  esm_InStream::Nesting nesting(inA);
  // Into a fresh array, taken once every vector is read: read in place, a
  // refused vector left the array at the stored count with the vectors not
  // reached as they were.
  ebs_readArrFresh(static_cast<Arr&>(*this), [&](Arr& freshA) {
    freshA.size(count);
    if (text) inA.expect("(");
    // An empty array has no first vector: "( )" reads back as written.
    for (int32 i = 0; i < count; ++i) {
      if (text && i > 0) inA.expect(",");
      freshA.data[i].read(inA);
    }
    if (text) inA.expect(")");
  });
  return inA;
}

ets_FloatVec ets_FloatVecArr::sum() const {
  ets_FloatVec result;
  if (size() == 0) return result;
  int32 n = data[0].size();
  for (int32 i = 1; i < size(); ++i) {
    if (data[i].size() != n) throw ert_Error("%s\n:vectors differ in size", "ets_FloatVec ets_FloatVecArr::sum() const");
  }
  ert_TmplArr<double> acc;
  acc.size(n);
  for (int32 j = 0; j < n; ++j) acc[j] = 0;
  for (int32 i = 0; i < size(); ++i) {
    const float* v = data[i].data;
    for (int32 j = 0; j < n; ++j) acc[j] += v[j];
  }
  result.size(n);
  for (int32 j = 0; j < n; ++j) result[j] = static_cast<float>(acc[j]);
  return result;
}

ets_FloatVec ets_FloatVecArr::diffSum(const ets_FloatVec& vecA) const {
  if (size() == 0) return ets_FloatVec();
  return sum() - vecA * static_cast<float>(size());
}

float ets_FloatVecArr::sqrDistSum(const ets_FloatVec& vecA) const {
  double total = 0;
  for (int32 i = 0; i < size(); ++i) {
    ets_FloatVec d = data[i] - vecA;
    total += ebs_dot(d.data, d.data, d.size());
  }
  return static_cast<float>(total);
}

void ets_FloatVecArr::transform(const ets_VectorMap& mapA) {
  // A map that is this array itself (a matrix transforming its own rows),
  // or a matrix that borrows rows of its block, read the rows already
  // replaced and gave wrong vectors from the second on: every image is
  // taken from the rows as they were, then stored.
  const ets_FloatVecArr* rows = dynamic_cast<const ets_FloatVecArr*>(&mapA);
  if (rows != nullptr && holdsPartOf(*rows)) {
    Arr images;
    images.size(size());
    for (int32 i = 0; i < size(); ++i) images[i] = mapA.map(data[i]);
    for (int32 i = 0; i < size(); ++i) data[i] = images[i];
    return;
  }
  for (int32 i = 0; i < size(); ++i) data[i] = mapA.map(data[i]);
}

ets_FloatVecArr& ets_FloatVecArr::subArr(const ets_FloatVecArr& arrA, int32 positionA, int32 lengthA) {
  if (lengthA < 0 || positionA < 0) {
    throw ert_Error(
        "ets_FloatVecArr& ets_FloatVecArr::subArr( const ets_FloatVecArr& arrA, int32 positionA, int32 lengthA ): "
        "positionA = %i or lengthA = %i is smaller 0",
        positionA, lengthA);
  }
  // A view that borrows a part of this array's block was read after the
  // resize had freed that block: the run is taken from a copy of it.
  if (&arrA != this && holdsPartOf(arrA)) {
    ets_FloatVecArr aside(arrA);
    return subArr(aside, positionA, lengthA);
  }
  if (positionA >= arrA.size()) {
    size(0);
    return *this;
  }
  int32 left = arrA.size() - positionA;
  int32 n = lengthA < left ? lengthA : left;
  if (&arrA == this) {
    if (fitMemory) {
      ets_FloatVecArr source(*this);
      return subArr(source, positionA, lengthA);
    }
    if (positionA == 0) {
      size(n);
      return *this;
    }
    // The block stays: moving towards the front in increasing index order
    // never overwrites a vector before it is copied.
  }
  size(n);
  for (int32 i = 0; i < n; ++i) data[i] = arrA.data[positionA + i];
  return *this;
}

ets_FloatVecArr& ets_FloatVecArr::select(const ets_FloatVecArr& arrA, const ebs_IntArr& indexArrA) {
  for (int32 i = 0; i < indexArrA.size(); ++i) {
    int32 index = indexArrA[i];
    if (index < 0 || index >= arrA.size()) {
      throw ert_RangeError(
          "ets_FloatVecArr& ets_FloatVecArr::select( const ets_FloatVecArr& arrA, const ebs_IntArr& indexArrA ): "
          "index %i outside the %i vectors",
          index, arrA.size());
    }
  }
  // From this array itself or from a view of a part of its block (read
  // after the resize had freed it): from a copy.
  if (holdsPartOf(arrA)) {
    ets_FloatVecArr source(arrA);
    return select(source, indexArrA);
  }
  size(indexArrA.size());
  for (int32 i = 0; i < indexArrA.size(); ++i) data[i] = arrA.data[indexArrA[i]];
  return *this;
}

const ets_VectorMap& ets_FloatVecArr::map(const ets_FloatVec&, ets_FloatVec&) const {
  throw ert_Error(
      "const ets_VectorMap& ets_FloatVecArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n"
      "Function is not available in %s",
      classId().name);
}
