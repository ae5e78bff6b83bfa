#include "Kernel/common/src/Operator/mapchains.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Operator/op_internal.h"

using vop_internal::isText;
using vop_internal::readHead;
using vop_internal::writeHead;

namespace {

const int32 kVersion = 100;

}  // namespace

const ets_VectorMap& vop_vectorMapAt(const ebs_ObjectArr& arrA, int32 iA, const char* signatureA) {
  const ebs_Object* object = arrA[iA].get();
  if (object == nullptr) throw ert_Error("%s:\nelement %i of the map array is empty", signatureA, iA);
  const ets_VectorMap* map = dynamic_cast<const ets_VectorMap*>(object);
  if (map == nullptr) {
    throw ert_Error("%s:\nelement %i of the map array holds class '%s', which is no ets_VectorMap", signatureA, iA,
                    object->classId().name);
  }
  return *map;
}

namespace {

const ets_VectorMap& vectorMapAt(const ebs_ObjectArr& arrA, int32 iA, const char* signatureA) {
  return vop_vectorMapAt(arrA, iA, signatureA);
}

void checkElements(const ebs_ObjectArr& arrA, const char* signatureA) {
  for (int32 i = 0; i < arrA.size(); ++i) vectorMapAt(arrA, i, signatureA);
}

}  // namespace

void vop_writeVecMapArr(const ebs_Object& objectA, const ebs_ObjectArr& arrA, esm_OutStream& outA) {
  esm_OutStream::Nesting nesting(outA);
  writeHead(objectA, outA, kVersion);
  if (!isText(outA)) {
    arrA.write(outA);
    return;
  }
  outA.write("vec map arr = ");
  arrA.write(outA);
  outA.newLine();
}

void vop_readVecMapArr(ebs_Object& objectA, ebs_ObjectArr& arrA, esm_InStream& inA, const char* signatureA) {
  esm_InStream::Nesting nesting(inA);
  readHead(objectA, inA, kVersion);
  ebs_ObjectArr arr;
  if (!isText(inA) || inA.isNext("vec map arr =")) {
    if (isText(inA)) inA.expect("vec map arr =");
    arr.read(inA);
  } else {
    while (!inA.match("end_of_list")) arr.grow().read(inA);
  }
  checkElements(arr, signatureA);
  arrA.copyFrom(arr, 1);
}

void vop_checkJoinedSize(int64 sizeA, const char* signatureA) {
  if (sizeA > vop_kMaxJoinedSize) throw ert_Error("%s:\noutput is too large", signatureA);
}

// ---- vop_VecMapArrChnVecMap ----

vop_VecMapArrChnVecMap::vop_VecMapArrChnVecMap(const ebs_Object& objectA) { operator=(objectA); }

vop_VecMapArrChnVecMap::vop_VecMapArrChnVecMap(const vop_VecMapArrChnVecMap& otherA)
    : ert_RefCounted(), ets_VectorMap(otherA) {
  operator=(otherA);
}

ebs_Object& vop_VecMapArrChnVecMap::operator=(const ebs_Object& objectA) {
  static const char* const kSignature = "ebs_Object& vop_VecMapArrChnVecMap::operator=( const ebs_Object& objectA )";
  if (objectA.isA(vop_classIdOf(vop_CID_VecMapArrChnVecMap))) {
    return operator=(vop_internal::checkedSource<vop_VecMapArrChnVecMap>(objectA, vop_CID_VecMapArrChnVecMap,
                                                                         kSignature));
  }
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectCollection))) {
    vop_internal::checkedSource<vop_VecMapArrChnVecMap>(objectA, vop_CID_VecMapArrChnVecMap, kSignature);
  }
  // An object array or list gives the maps (clones, in order).
  ebs_ObjectArr arr;
  arr = objectA;
  checkElements(arr, kSignature);
  arrE.copyFrom(arr, 1);
  return *this;
}

ets_VectorMap& vop_VecMapArrChnVecMap::operator=(const ets_VectorMap& otherA) {
  operator=(static_cast<const ebs_Object&>(otherA));
  return *this;
}

const ebs_ClassId& vop_VecMapArrChnVecMap::classId() const { return vop_classIdOf(vop_CID_VecMapArrChnVecMap); }

vop_VecMapArrChnVecMap& vop_VecMapArrChnVecMap::operator=(const vop_VecMapArrChnVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  arrE = mapA.arrE;
  return *this;
}

esm_OutStream& vop_VecMapArrChnVecMap::write(esm_OutStream& outA) const {
  vop_writeVecMapArr(*this, arrE, outA);
  return outA;
}

esm_InStream& vop_VecMapArrChnVecMap::read(esm_InStream& inA) {
  vop_readVecMapArr(*this, arrE, inA, "esm_InStream& vop_VecMapArrChnVecMap::read( esm_InStream& inA )");
  return inA;
}

void vop_VecMapArrChnVecMap::append(const vop_VecMapArrChnVecMap& chainA) {
  ebs_ObjectArr added(chainA.arrE);  // a copy first: the chain may be this one
  for (int32 i = 0; i < added.size(); ++i) arrE.grow() = added[i].ptr();
}

const ets_VectorMap& vop_VecMapArrChnVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  static const char* const kSignature =
      "const ets_VectorMap& vop_VecMapArrChnVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";
  const int32 n = arrE.size();
  if (n == 0) {
    outVecA = inVecA;
    return *this;
  }
  if (n == 1) {
    vectorMapAt(arrE, 0, kSignature).map(inVecA, outVecA);
    return *this;
  }
  ets_FloatVec work;
  vectorMapAt(arrE, 0, kSignature).map(inVecA, work);
  for (int32 i = 1; i < n - 1; ++i) work = vectorMapAt(arrE, i, kSignature).map(work);
  vectorMapAt(arrE, n - 1, kSignature).map(work, outVecA);
  return *this;
}

// ---- vop_VecMapPrlArrVecMap ----

VOP_COMMON_MEMBERS(vop_VecMapPrlArrVecMap, ets_VectorMap, vop_CID_VecMapPrlArrVecMap)

vop_VecMapPrlArrVecMap& vop_VecMapPrlArrVecMap::operator=(const vop_VecMapPrlArrVecMap& mapA) {
  if (this == &mapA) return *this;
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(mapA));
  arrE = mapA.arrE;
  return *this;
}

esm_OutStream& vop_VecMapPrlArrVecMap::write(esm_OutStream& outA) const {
  vop_writeVecMapArr(*this, arrE, outA);
  return outA;
}

esm_InStream& vop_VecMapPrlArrVecMap::read(esm_InStream& inA) {
  vop_readVecMapArr(*this, arrE, inA, "esm_InStream& vop_VecMapPrlArrVecMap::read( esm_InStream& inA )");
  return inA;
}

const ets_VectorMap& vop_VecMapPrlArrVecMap::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  static const char* const kSignature =
      "const ets_VectorMap& vop_VecMapPrlArrVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";
  // The output is emptied before the maps read the input: one vector as
  // both, or an input that views the output's block (which the joined
  // results overwrote or freed), works from a copy.
  if (&inVecA == &outVecA || outVecA.holdsPartOf(inVecA)) {
    ets_FloatVec copy(inVecA);
    return map(copy, outVecA);
  }
  outVecA.size(0);
  for (int32 i = 0; i < arrE.size(); ++i) {
    const ets_FloatVec part = vectorMapAt(arrE, i, kSignature).map(inVecA);
    vop_checkJoinedSize(static_cast<int64>(outVecA.size()) + part.size(), kSignature);
    outVecA.append(part);
  }
  return *this;
}

// ---- vop_SclMapSclOpChnSclMap ----

namespace {

const char kChainReadSig[] = "esm_InStream& vop_SclMapSclOpChnSclMap::read( esm_InStream& inA )";

// A held object of the family Type, or none; anything else is refused.
template <class Type>
void checkHeld(const ebs_ObjectRef& refA, const char* familyA, const char* signatureA) {
  const ebs_Object* object = refA.get();
  if (object != nullptr && dynamic_cast<const Type*>(object) == nullptr) {
    throw ert_Error("%s:\nclass '%s' is no %s", signatureA, object->classId().name, familyA);
  }
}

void readRef(esm_InStream& inA, ebs_ObjectRef& refA) {
  if (isText(inA)) inA.expect("=");
  refA.read(inA);
}

}  // namespace

VOP_COMMON_MEMBERS(vop_SclMapSclOpChnSclMap, ets_ScalarMap, vop_CID_SclMapSclOpChnSclMap)

vop_SclMapSclOpChnSclMap::vop_SclMapSclOpChnSclMap(const ets_ScalarMap& mapA, const ets_ScalarOperator& opA) {
  sclMapE.assign(mapA);
  sclOpE.assign(opA);
}

vop_SclMapSclOpChnSclMap& vop_SclMapSclOpChnSclMap::operator=(const vop_SclMapSclOpChnSclMap& mapA) {
  if (this == &mapA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerSclMap = sclMapE.ptr();
  const ebs_ObjectPtr formerSclOp = sclOpE.ptr();
  ets_ScalarMap::operator=(static_cast<const ets_ScalarMap&>(mapA));
  sclMapE = mapA.sclMapE;
  sclOpE = mapA.sclOpE;
  return *this;
}

esm_OutStream& vop_SclMapSclOpChnSclMap::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  writeHead(*this, outA, kVersion);
  if (!isText(outA)) {
    sclMapE.write(outA);
    sclOpE.write(outA);
    return outA;
  }
  outA.write("{");
  outA.newLine();
  outA.indent();
  outA.write("scl map = ");
  sclMapE.write(outA);
  outA.newLine();
  outA.write("scl op =  ");
  sclOpE.write(outA);
  outA.newLine();
  outA.unindent();
  outA.write("}");
  outA.newLine();
  return outA;
}

esm_InStream& vop_SclMapSclOpChnSclMap::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  readHead(*this, inA, kVersion);
  ebs_ObjectRef sclMap(sclMapE);
  ebs_ObjectRef sclOp(sclOpE);
  if (!isText(inA)) {
    sclMap.read(inA);
    sclOp.read(inA);
  } else {
    inA.expect("{");
    while (!inA.match("}")) {
      int64 position = inA.tell();
      if (inA.match("scl map")) {
        readRef(inA, sclMap);
        if (inA.match("scl op")) readRef(inA, sclOp);
      } else if (inA.match("scl op")) {
        readRef(inA, sclOp);
      }
      if (inA.tell() == position) inA.parseError("'}' expected");
    }
  }
  checkHeld<ets_ScalarMap>(sclMap, "ets_ScalarMap", kChainReadSig);
  checkHeld<ets_ScalarOperator>(sclOp, "ets_ScalarOperator", kChainReadSig);
  sclMapE = sclMap;
  sclOpE = sclOp;
  return inA;
}

float vop_SclMapSclOpChnSclMap::map(const ets_FloatVec& vecA) const {
  static const char* const kSignature = "float vop_SclMapSclOpChnSclMap::map( const ets_FloatVec& vecA ) const";
  const ets_ScalarMap* sclMap = dynamic_cast<const ets_ScalarMap*>(sclMapE.get());
  if (sclMap == nullptr) throw ert_Error("%s:\nno scalar map is held", kSignature);
  float value = sclMap->map(vecA);
  if (sclOpE.isNull()) return value;
  const ets_ScalarOperator* sclOp = dynamic_cast<const ets_ScalarOperator*>(sclOpE.get());
  if (sclOp == nullptr) throw ert_Error("%s:\nthe held operator is no ets_ScalarOperator", kSignature);
  return sclOp->map(value);
}
