#include "Kernel/common/src/Basic/bytearr.h"

#include <cstring>

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/arrbody_internal.h"
#include "Kernel/common/src/Basic/arrgrow_internal.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/classcheck_internal.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

namespace {

// Truncation toward zero with NaN as 0 and saturation to int32, then the
// low 8 bits: the rule for every floating-point source.
uint8 lowByte(float valueA) { return static_cast<uint8>(ebs_truncToInt32(valueA)); }
uint8 lowByte(double valueA) { return static_cast<uint8>(ebs_truncToInt32(valueA)); }
uint8 lowByte(int32 valueA) { return static_cast<uint8>(valueA); }
uint8 lowByte(int16 valueA) { return static_cast<uint8>(valueA); }
uint8 lowByte(const ebs_AbsPhase& valueA) { return lowByte(valueA.abs); }
uint8 lowByte(const ebs_Complex& valueA) { return lowByte(ebs_magnitude(valueA)); }

template <class Type>
void convert(ebs_ByteArr& targetA, const ert_TmplArr<Type>& sourceA) {
  if (static_cast<const void*>(&targetA) == static_cast<const void*>(&sourceA)) return;
  targetA.size(sourceA.size());
  for (int32 i = 0; i < sourceA.size(); ++i) targetA[i] = lowByte(sourceA[i]);
}

}  // namespace

ebs_ByteArr::~ebs_ByteArr() { Arr::free(); }

ebs_Object& ebs_ByteArr::operator=(const ebs_Object& objectA) {
  ebs_checkAssignable(objectA, ebs_CID_ByteArr, "ebs_Object& ebs_ByteArr::operator=( const ebs_Object& objectA ) ");
  Arr::operator=(static_cast<const ebs_ByteArr&>(objectA));
  return *this;
}

bool ebs_ByteArr::operator==(const ebs_ByteArr& arrA) const {
  return sizeE == arrA.sizeE && (sizeE == 0 || memcmp(data, arrA.data, static_cast<size_t>(sizeE)) == 0);
}

ebs_ByteArr& ebs_ByteArr::import(const ebs_IntArr& arrA) {
  convert<int32>(*this, arrA);
  return *this;
}

ebs_ByteArr& ebs_ByteArr::import(const ebs_ShortArr& arrA) {
  convert<int16>(*this, arrA);
  return *this;
}

ebs_ByteArr& ebs_ByteArr::import(const ebs_FloatArr& arrA) {
  convert<float>(*this, arrA);
  return *this;
}

ebs_ByteArr& ebs_ByteArr::import(const ebs_DoubleArr& arrA) {
  convert<double>(*this, arrA);
  return *this;
}

ebs_ByteArr& ebs_ByteArr::import(const ebs_ComplexArr& arrA) {
  convert<ebs_Complex>(*this, arrA);
  return *this;
}

ebs_ByteArr& ebs_ByteArr::import(const ebs_AbsPhaseArr& arrA) {
  convert<ebs_AbsPhase>(*this, arrA);
  return *this;
}

ebs_ByteArr& ebs_ByteArr::append(uint8 valueA) {
  ebs_appendValue<uint8>(*this, valueA);
  return *this;
}

ebs_ByteArr& ebs_ByteArr::append(const ebs_ByteArr& arrA) {
  if (&arrA == this) {
    ebs_ByteArr copy(arrA);
    return append(copy);
  }
  for (int32 i = 0; i < arrA.sizeE; ++i) append(arrA.data[i]);
  return *this;
}

void ebs_ByteArr::pushBack(uint8 valueA) { ebs_pushBackValue<uint8>(*this, valueA); }

void ebs_ByteArr::fill(uint8 valueA) {
  if (sizeE > 0) memset(data, valueA, static_cast<size_t>(sizeE));
}

int32 ebs_ByteArr::sum() const {
  if (sizeE == 0) {
    ert_warning("int32 ebs_ByteArr::sum() const: array is empty");
    return 0;
  }
  uint32 total = 0;
  for (int32 i = 0; i < sizeE; ++i) total += data[i];
  return static_cast<int32>(total);
}

int32 ebs_ByteArr::sqrSum() const {
  if (sizeE == 0) {
    ert_warning("int32 ebs_ByteArr::sqrSum() const: array is empty");
    return 0;
  }
  uint32 total = 0;
  for (int32 i = 0; i < sizeE; ++i) total += static_cast<uint32>(data[i]) * data[i];
  return static_cast<int32>(total);
}

uint8 ebs_ByteArr::min() const {
  if (sizeE == 0) {
    ert_warning("uint8 ebs_ByteArr::min() const: array is empty");
    return 0;
  }
  uint8 result = data[0];
  for (int32 i = 1; i < sizeE; ++i) {
    if (data[i] < result) result = data[i];
  }
  return result;
}

uint8 ebs_ByteArr::max() const {
  if (sizeE == 0) {
    ert_warning("uint8 ebs_ByteArr::max() const: array is empty");
    return 0;
  }
  uint8 result = data[0];
  for (int32 i = 1; i < sizeE; ++i) {
    if (data[i] > result) result = data[i];
  }
  return result;
}

float ebs_ByteArr::mean() const {
  if (sizeE == 0) {
    ert_warning("float ebs_ByteArr::mean() const: array is empty");
    return 0.0f;
  }
  // The sum in 64 bits: the wrapping int32 sum gave arrays summing beyond
  // 2^31 - 1 the wrapped mean (and a variance around it).
  int64 s = 0;
  for (int32 i = 0; i < sizeE; ++i) s += data[i];
  return static_cast<float>(s) / static_cast<float>(sizeE);
}

float ebs_ByteArr::variance() const {
  if (sizeE < 2) {
    throw ert_Error("float ebs_ByteArr::variance() const: cannot compute variance from %d value(s) in array", sizeE);
  }
  float m = mean();
  float total = 0.0f;
  for (int32 i = 0; i < sizeE; ++i) {
    float d = static_cast<float>(data[i]) - m;
    total += d * d;
  }
  return total / static_cast<float>(sizeE - 1);
}

uint8 ebs_ByteArr::percentile(float percentA) const {
  return ebs_arr::percentile(*this, percentA, "uint8 ebs_ByteArr::percentile( float percentA ) const", "percentA");
}

const ebs_ClassId& ebs_ByteArr::classId() const { return ebs_basicClassId(ebs_CID_ByteArr); }

esm_OutStream& ebs_ByteArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  return outA << static_cast<const Arr&>(*this);
}

esm_InStream& ebs_ByteArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  return inA >> static_cast<Arr&>(*this);
}

esm_OutStream& operator<<(esm_OutStream& outA, const ert_TmplArr<uint8>& arrA) {
  return ebs_writeArrBody(outA, arrA, [](esm_OutStream& out, uint8 value) { out.write(static_cast<int16>(value)); });
}

esm_InStream& operator>>(esm_InStream& inA, ert_TmplArr<uint8>& arrA) {
  return ebs_readArrBody(inA, arrA, 1, "esm_InStream& operator>>( esm_InStream& inA, ert_TmplArr<uint8>& arrA )",
                         [](esm_InStream& in, uint8& value) {
                           int16 stored = 0;
                           in.read(stored);
                           value = static_cast<uint8>(stored);
                         });
}
