/*
 * Runs a collection of maps as one map, for float vectors and for 2-D points. The shared templates
 * do the work; each class passes its reference and the constant that names its element class and
 * messages. Assignment, reading and collectivate all go through checkChain, and mapping checks
 * each element again as it reaches it. A null reference is a valid state throughout and stands for
 * the identity.
 */
#include "Kernel/common/src/Tensor/vectormaparr.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 100;

// The two composites differ only in the kind of map they chain and in
// their names.
struct MapChain {
  const char* name;     // "ets_VectorMapArr"
  // Kept as a number and resolved through ets_classIdOf at each use, so initialising these
  // constants looks up no class.
  uint32 elementClass;  // ets_CID_VectorMap
  const char* assignSig;
  const char* readSig;
  const char* collectivateSig;
  const char* mapSig;
};

const MapChain kVectorChain = {
    "ets_VectorMapArr",
    ets_CID_VectorMap,
    "ebs_Object& ets_VectorMapArr::operator=( const ebs_Object& objectA )",
    "esm_InStream& ets_VectorMapArr::read( esm_InStream& inA )",
    "void ets_VectorMapArr::collectivate()",
    "const ets_VectorMap& ets_VectorMapArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const",
};

const MapChain kPointChain = {
    "ets_VectorMap2DArr",
    ets_CID_VectorMap2D,
    "ebs_Object& ets_VectorMap2DArr::operator=( const ebs_Object& objectA )",
    "esm_InStream& ets_VectorMap2DArr::read( esm_InStream& inA )",
    "void ets_VectorMap2DArr::collectivate()",
    "const ets_VectorMap2D& ets_VectorMap2DArr::map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const",
};

// Two tests must agree: the class id has to say collection and the dynamic_cast has to succeed. If
// either fails, the pointer stays null and the same error is raised, with sigA naming the public
// method that was called.
const ebs_ObjectCollection& collectionOf(const ebs_Object& objectA, const MapChain& chainA, const char* sigA) {
  const ebs_ObjectCollection* collection = nullptr;
  if (objectA.isA(ebs_basicClassId(ebs_CID_ObjectCollection))) {
    collection = dynamic_cast<const ebs_ObjectCollection*>(&objectA);
  }
  if (collection == nullptr) {
    throw ert_Error("%s:\n%s holds a '%s', not an object collection", sigA, chainA.name, objectA.classId().name);
  }
  return *collection;
}

// Element indexA as a map of the chain's kind; an empty element raises the
// collection's own error.
template <class Map>
const Map& elementOf(const ebs_ObjectCollection& collectionA, int32 indexA, const MapChain& chainA, const char* sigA) {
  // Fetched before the class test, so an element without an object is reported by the collection
  // and never reaches isA.
  const ebs_Object& element = collectionA.object(indexA);
  const Map* map = nullptr;
  if (element.isA(ets_classIdOf(chainA.elementClass))) map = dynamic_cast<const Map*>(&element);
  if (map == nullptr) {
    throw ert_Error("%s:\nelement %i of class '%s' is no '%s'", sigA, indexA, element.classId().name,
                    ets_classIdOf(chainA.elementClass).name);
  }
  return *map;
}

// The whole collection checked before a composite takes it (null: none).
template <class Map>
void checkChain(const ebs_Object* objectA, const MapChain& chainA, const char* sigA) {
  if (objectA == nullptr) return;
  const ebs_ObjectCollection& collection = collectionOf(*objectA, chainA, sigA);
  const int32 n = collection.size();
  // Called only for its throw; the returned maps are dropped. The first bad element ends the walk,
  // and an empty collection passes. A composite nested as an element passes too, being a map of
  // its own kind.
  for (int32 i = 0; i < n; ++i) elementOf<Map>(collection, i, chainA, sigA);
}

// Each element maps the previous result through its by-value map, so no
// element sees one vector as its input and its output.
template <class Map, class Vec>
void runChain(const ebs_ObjectRef& refA, const Vec& inVecA, Vec& outVecA, const MapChain& chainA) {
  // From here on only outVecA is read, which lets a caller pass one vector as both input and
  // output. The copy comes before the null test because it is the whole result of an empty
  // composite.
  outVecA = inVecA;
  if (refA.isNull()) return;
  const ebs_ObjectCollection& collection = collectionOf(*refA.get(), chainA, chainA.mapSig);
  const int32 n = collection.size();
  // The temporary is assigned only after the element has returned, so a throwing element leaves
  // the previous step's value. With a shift by (1, 1) and then a doubling, (3, -1) becomes (4, 0)
  // and then (8, 0). The check is repeated on each run because mapArrRef() gives access to the
  // held object, which can be changed there without passing checkChain.
  for (int32 i = 0; i < n; ++i) outVecA = elementOf<Map>(collection, i, chainA, chainA.mapSig).map(outVecA);
}

// objectA's class must derive from the composite (typed assignment, done by
// the caller) or be a collection of maps of its kind.
template <class Map>
void takeCollection(ebs_ObjectRef& refA, const ebs_Object& objectA, const MapChain& chainA) {
  if (!objectA.isA(ebs_basicClassId(ebs_CID_ObjectCollection))) {
    throw ert_Error("%s : cannot convert class '%s&' into '%s&'", chainA.assignSig, objectA.classId().name,
                    chainA.name);
  }
  // Must come before the assign: a bad element then throws while refA still holds its old
  // collection.
  checkChain<Map>(&objectA, chainA, chainA.assignSig);
  refA.assign(objectA);
}

void writeChain(const ebs_Object& mapA, const ebs_ObjectRef& refA, esm_OutStream& outA) {
  esm_OutStream::Nesting nesting(outA);
  mapA.ebs_Object::write(outA);
  // The version follows the base part, the order in which readChain takes them back. The label
  // exists in text streams only; binary goes straight from the version to the reference.
  ebs_writeVersion(outA, mapA.classId(), kVersion, true);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("map arr ref = ");
  refA.write(outA);
  if (text) outA.newLine();
}

// Read aside and taken only once checked, so that a composite never holds
// what its map would refuse (no collection, or an element of another kind).
template <class Map>
void readChain(ebs_Object& mapA, ebs_ObjectRef& refA, esm_InStream& inA, const MapChain& chainA) {
  mapA.ebs_Object::read(inA);
  ebs_version(inA, mapA.classId(), kVersion, true);
  esm_InStream::Nesting nesting(inA);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("map arr ref =");
  ebs_ObjectRef ref;
  ref.read(inA);
  // A stored null reference gives a null pointer here, which checkChain accepts, so an empty
  // composite can be read back.
  checkChain<Map>(ref.get(), chainA, chainA.readSig);
  refA = ref.ptr();
}

template <class Map>
void collectivateChain(const ebs_ObjectRef& refA, const MapChain& chainA) {
  if (refA.isNull()) return;
  // Works on the held object itself, so the check can only follow it. If the check throws, the
  // collection stays as collectivate left it; there is no copy to go back to, unlike in readChain.
  refA.get()->collectivate();
  checkChain<Map>(refA.get(), chainA, chainA.collectivateSig);
}

}  // namespace

// ---- ets_VectorMapArr ----

ets_VectorMapArr::ets_VectorMapArr(const ets_VectorMapArr& arrA) : ert_RefCounted(), ets_VectorMap() {
  // ert_RefCounted is a virtual base, so this constructor has to build it; it is built by default
  // and takes nothing from arrA. The reference also starts out null and is filled by the
  // assignment.
  operator=(arrA);
}

ets_VectorMapArr::ets_VectorMapArr(const ebs_Object& objectA) { operator=(objectA); }

ets_VectorMapArr& ets_VectorMapArr::operator=(const ets_VectorMapArr& arrA) {
  if (this == &arrA) return *this;
  // The qualified name switches off virtual dispatch. Without it the call would reach this class's
  // own override for ets_VectorMap, which forwards to the object assignment, which comes back
  // here.
  ets_VectorMap::operator=(static_cast<const ets_VectorMap&>(arrA));
  mapArrRefE = arrA.mapArrRefE;
  return *this;
}

ebs_Object& ets_VectorMapArr::operator=(const ebs_Object& objectA) {
  // Composites are tried first because a composite is not itself a collection: takeCollection
  // would refuse it. Whatever is no composite falls through to that check.
  if (objectA.isA(ets_classIdOf(ets_CID_VectorMapArr))) {
    if (const ets_VectorMapArr* arr = dynamic_cast<const ets_VectorMapArr*>(&objectA)) return operator=(*arr);
  }
  takeCollection<ets_VectorMap>(mapArrRefE, objectA, kVectorChain);
  return *this;
}

ets_VectorMap& ets_VectorMapArr::operator=(const ets_VectorMap& mapA) {
  // The cast selects the object overload; without it the function would call itself. A single map
  // that is no composite is therefore refused and has to be put in a collection first.
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

const ebs_ClassId& ets_VectorMapArr::classId() const { return ets_classIdOf(ets_CID_VectorMapArr); }

esm_OutStream& ets_VectorMapArr::write(esm_OutStream& outA) const {
  writeChain(*this, mapArrRefE, outA);
  return outA;
}

esm_InStream& ets_VectorMapArr::read(esm_InStream& inA) {
  readChain<ets_VectorMap>(*this, mapArrRefE, inA, kVectorChain);
  return inA;
}

void ets_VectorMapArr::collectivate() { collectivateChain<ets_VectorMap>(mapArrRefE, kVectorChain); }

const ets_VectorMap& ets_VectorMapArr::map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const {
  runChain<ets_VectorMap>(mapArrRefE, inVecA, outVecA, kVectorChain);
  return *this;
}

// ---- ets_VectorMap2DArr ----

ets_VectorMap2DArr::ets_VectorMap2DArr(const ets_VectorMap2DArr& arrA) : ert_RefCounted(), ets_VectorMap2D() {
  operator=(arrA);
}

ets_VectorMap2DArr::ets_VectorMap2DArr(const ebs_Object& objectA) { operator=(objectA); }

ets_VectorMap2DArr& ets_VectorMap2DArr::operator=(const ets_VectorMap2DArr& arrA) {
  if (this == &arrA) return *this;
  // Qualified for the same reason as in ets_VectorMapArr: the override for ets_VectorMap2D would
  // lead back to this function.
  ets_VectorMap2D::operator=(static_cast<const ets_VectorMap2D&>(arrA));
  mapArrRefE = arrA.mapArrRefE;
  return *this;
}

ebs_Object& ets_VectorMap2DArr::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_VectorMap2DArr))) {
    if (const ets_VectorMap2DArr* arr = dynamic_cast<const ets_VectorMap2DArr*>(&objectA)) return operator=(*arr);
  }
  takeCollection<ets_VectorMap2D>(mapArrRefE, objectA, kPointChain);
  return *this;
}

ets_VectorMap2D& ets_VectorMap2DArr::operator=(const ets_VectorMap2D& mapA) {
  // The cast keeps this from calling itself, and sends a lone 2-D map to the refusal in
  // takeCollection.
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

const ebs_ClassId& ets_VectorMap2DArr::classId() const { return ets_classIdOf(ets_CID_VectorMap2DArr); }

esm_OutStream& ets_VectorMap2DArr::write(esm_OutStream& outA) const {
  writeChain(*this, mapArrRefE, outA);
  return outA;
}

esm_InStream& ets_VectorMap2DArr::read(esm_InStream& inA) {
  readChain<ets_VectorMap2D>(*this, mapArrRefE, inA, kPointChain);
  return inA;
}

void ets_VectorMap2DArr::collectivate() { collectivateChain<ets_VectorMap2D>(mapArrRefE, kPointChain); }

const ets_VectorMap2D& ets_VectorMap2DArr::map(const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA) const {
  runChain<ets_VectorMap2D>(mapArrRefE, inVecA, outVecA, kPointChain);
  return *this;
}
