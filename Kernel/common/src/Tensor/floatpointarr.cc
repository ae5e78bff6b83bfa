#include "Kernel/common/src/Tensor/floatpointarr.h"

#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"

template <class Traits>
esm_OutStream& ets_FloatPointArrOf<Traits>::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ets_internal::writeVecArrBody(*this, outA, Traits::kEnd);
  return outA;
}

template <class Traits>
esm_InStream& ets_FloatPointArrOf<Traits>::read(esm_InStream& inA) {
  // Appended, not joined by operator+ of a temporary, which g++ 12 takes for
  // a write past the string's own buffer (-Warray-bounds).
  static const std::string sig =
      std::string("esm_InStream& ").append(Traits::kName).append("::read( esm_InStream& inA )");
  ebs_Object::read(inA);
  if (inA.ioType() == esm_IO_ASCII) inA.expect(Traits::kSizeLabel);
  ets_internal::readVecArrBody(*this, inA, Traits::kBinarySize, sig.c_str());
  return inA;
}

template <class Traits>
ets_FloatPointArrOf<Traits>& ets_FloatPointArrOf<Traits>::subArr(const ets_FloatPointArrOf& srcA,
                                                                 const ebs_IntArr& indexArrA) {
  for (int32 i = 0; i < indexArrA.size(); ++i) {
    int32 index = indexArrA[i];
    if (index < 0 || index >= srcA.size()) {
      throw ert_RangeError("%s& %s::subArr( const %s& srcA, const ebs_IntArr& indexArrA ): index %i outside the %i vectors",
                           Traits::kName, Traits::kName, Traits::kName, index, srcA.size());
    }
  }
  // From this array itself or from a view of a part of its block (read
  // after the resize had freed it): from a copy.
  if (this->holdsPartOf(srcA)) {
    ets_FloatPointArrOf source(srcA);
    return subArr(source, indexArrA);
  }
  Arr::size(indexArrA.size());
  for (int32 i = 0; i < indexArrA.size(); ++i) this->data[i] = srcA.data[indexArrA[i]];
  return *this;
}

template <class Traits>
void ets_FloatPointArrOf<Traits>::pushBack(const Elem& vecA) {
  ets_internal::pushBackCopy<Elem>(*this, vecA);
}

template <class Traits>
void ets_FloatPointArrOf<Traits>::cannotConvert(const ebs_Object& objectA) {
  throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                  Traits::kName, objectA.classId().name, Traits::kName);
}

template class ets_FloatPointArrOf<ets_Float2DVecArrTraits>;
template class ets_FloatPointArrOf<ets_Float3DVecArrTraits>;

ets_Float2DVecArr::ets_Float2DVecArr(const ets_Float3DVecArr& arrA) {
  operator=(static_cast<const ert_TmplArr<ets_Float3DVec>&>(arrA));
}

ebs_Object& ets_Float2DVecArr::operator=(const ebs_Object& objectA) {
  // The class table's isA admits subclasses such as the polygons; the cast
  // confirms the array base the copy reads.
  if (objectA.isA(ets_classIdOf(ets_CID_Float2DVecArr))) {
    if (const ets_Float2DVecArr* arr = dynamic_cast<const ets_Float2DVecArr*>(&objectA)) {
      Arr::operator=(*arr);
      return *this;
    }
  } else if (objectA.isA(ets_classIdOf(ets_CID_Int2DVecArr))) {
    if (const ets_Int2DVecArr* arr = dynamic_cast<const ets_Int2DVecArr*>(&objectA)) {
      operator=(static_cast<const ert_TmplArr<ets_Int2DVec>&>(*arr));
      return *this;
    }
  } else if (objectA.isA(ets_classIdOf(ets_CID_Float3DVecArr))) {
    if (const ets_Float3DVecArr* arr = dynamic_cast<const ets_Float3DVecArr*>(&objectA)) {
      operator=(static_cast<const ert_TmplArr<ets_Float3DVec>&>(*arr));
      return *this;
    }
  }
  cannotConvert(objectA);
}

ets_Float2DVecArr::Arr& ets_Float2DVecArr::operator=(const ert_TmplArr<ets_Int2DVec>& arrA) {
  Arr::size(arrA.size());
  for (int32 i = 0; i < arrA.size(); ++i) data[i] = arrA.data[i];
  return *this;
}

ets_Float2DVecArr::Arr& ets_Float2DVecArr::operator=(const ert_TmplArr<ets_Float3DVec>& arrA) {
  Arr::size(arrA.size());
  for (int32 i = 0; i < arrA.size(); ++i) data[i] = arrA.data[i];
  return *this;
}

ebs_Object& ets_Float3DVecArr::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_Float3DVecArr))) {
    if (const ets_Float3DVecArr* arr = dynamic_cast<const ets_Float3DVecArr*>(&objectA)) {
      Arr::operator=(*arr);
      return *this;
    }
  }
  cannotConvert(objectA);
}

void ets_Float3DVecArr::save(const char* fileA, esm_IOType ioTypeA) const { ets_internal::saveValue(*this, fileA, ioTypeA); }

void ets_Float3DVecArr::load(const char* fileA) { ets_internal::loadValue(*this, fileA); }
