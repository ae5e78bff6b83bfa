#include "Kernel/common/src/Geometry/clusterarr.h"

#include "Kernel/common/src/Basic/version.h"

#include <string>

namespace {

const int32 kArrVersion = 100;

template <class Traits>
const ebs_ClassId& arrClass() {
  return ege_classIdOf(Traits::kClassId);
}

}  // namespace

template <class Traits>
ege_ClusterArrOf<Traits>& ege_ClusterArrOf<Traits>::operator=(const ege_ClusterArrOf& arrA) {
  if (this == &arrA) return *this;
  // A view of a part of this array's block: where the size rule replaced
  // the block, its clusters were copied from the destroyed one. It is
  // copied aside first.
  if (this->holdsPartOf(arrA)) {
    const ege_ClusterArrOf aside(arrA);
    return operator=(aside);
  }
  Arr::size(arrA.size());
  for (int32 i = 0; i < this->sizeE; ++i) this->data[i] = arrA.data[i];
  return *this;
}

template <class Traits>
ebs_Object& ege_ClusterArrOf<Traits>::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(arrClass<Traits>())) {
    throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                    Traits::kName, objectA.classId().name, Traits::kName);
  }
  operator=(static_cast<const ege_ClusterArrOf&>(objectA));
  return *this;
}

template <class Traits>
bool ege_ClusterArrOf<Traits>::operator==(const ebs_Object& objectA) const {
  if (!objectA.classId().isA(arrClass<Traits>())) return false;
  const ege_ClusterArrOf& other = static_cast<const ege_ClusterArrOf&>(objectA);
  if (other.size() != this->sizeE) return false;
  for (int32 i = 0; i < this->sizeE; ++i) {
    if (!(this->data[i] == static_cast<const ebs_Object&>(other.data[i]))) return false;
  }
  return true;
}

template <class Traits>
esm_OutStream& ege_ClusterArrOf<Traits>::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) {
    outA.write(Traits::kName);
    outA.write(" version = ");
  }
  ebs_Version(kArrVersion).write(outA);
  if (text) {
    outA.newLine();
    outA.write("size = ");
  }
  outA.write(this->sizeE);
  if (text) outA.write(" ( ");
  for (int32 i = 0; i < this->sizeE; ++i) {
    if (text && i > 0) outA.write(", ");
    this->data[i].write(outA);
  }
  if (text) outA.write(" )");
  return outA;
}

template <class Traits>
void ege_ClusterArrOf<Traits>::append(const Element& clusterA) {
  int32 count = this->sizeE;
  if (count == this->allocatedSize) {
    int32 capacity = count == 0 ? 1 : (count > INT32_MAX / 2 ? INT32_MAX : 2 * count);
    Element* block = Arr::allocate(capacity);
    for (int32 i = 0; i < count; ++i) block[i] = this->data[i];
    Arr::free();
    this->data = block;
    this->allocatedSize = capacity;
    this->ownData = true;
  }
  this->sizeE = count + 1;
  this->data[count] = clusterA;
}

template <class Traits>
esm_InStream& ege_ClusterArrOf<Traits>::read(esm_InStream& inA) {
  // Appended, not joined by operator+ of a temporary, which g++ 12 takes for
  // a write past the string's own buffer (-Warray-bounds).
  static const std::string sig =
      std::string("esm_InStream& ").append(Traits::kName).append("::read( esm_InStream& inA )");
  free();
  ebs_Object::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) {
    inA.expect(Traits::kName);
    inA.expect("version =");
  }
  ebs_Version(inA, ebs_Version(kArrVersion), arrClass<Traits>());
  if (text) inA.expect("size =");
  int32 count = 0;
  inA.read(count);
  inA.checkCount(count, Traits::kMinElementBytes, sig.c_str());
  esm_InStream::Nesting nesting(inA);
  // Where the stream knows its length, checkCount has bounded the count by
  // the bytes left and the array is sized to the stored count. A stream of
  // unknown length bounds nothing: there a count above the block grows it
  // with the clusters actually read, so a bare int cannot allocate billions.
  if (inA.remaining() >= 0 || count <= this->allocatedSize) {
    Arr::size(count);
    if (text) inA.expect("(");
    for (int32 i = 0; i < count; ++i) {
      if (text && i > 0) inA.expect(",");
      this->data[i].read(inA);
    }
    if (text) inA.expect(")");
    return inA;
  }
  Arr::size(0);
  if (text) inA.expect("(");
  for (int32 i = 0; i < count; ++i) {
    if (text && i > 0) inA.expect(",");
    Element cluster;
    cluster.read(inA);
    append(cluster);
  }
  if (text) inA.expect(")");
  return inA;
}

template class ege_ClusterArrOf<ege_Cluster2DArrTraits>;
template class ege_ClusterArrOf<ege_Cluster3DArrTraits>;
