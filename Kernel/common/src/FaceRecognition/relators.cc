#include "Kernel/common/src/FaceRecognition/relators.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kScalarMapVersion = 101;
const int32 kSdkVersion = 100;

// The object a reference holds as a Type, none when empty; another class
// raises "<sigA>:\n<whatA> of class '%s' is not a <class>".
template <class Type>
Type* heldAs(const ebs_ObjectRef& refA, const ebs_ClassId& classIdA, const char* sigA, const char* whatA) {
  if (refA.isNull()) return nullptr;
  Type* held = refA.get()->isA(classIdA) ? dynamic_cast<Type*>(refA.get()) : nullptr;
  if (held == nullptr) {
    throw ert_Error("%s:\n%s of class '%s' is not a %s", sigA, whatA, refA.get()->classId().name, classIdA.name);
  }
  return held;
}

const ebs_ClassId& relatorClass() { return evc_classIdOf(evc_CID_Relator); }

}  // namespace

// ---- vfr_ScalarMapRelator

vfr_ScalarMapRelator::vfr_ScalarMapRelator(const vfr_ScalarMapRelator& relatorA) : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

vfr_ScalarMapRelator::vfr_ScalarMapRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_ScalarMapRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_ScalarMapRelator>(objectA, vfr_CID_ScalarMapRelator));
}

evc_Relator& vfr_ScalarMapRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

// The source may be the relator this one holds (outer = *outer.relatorE),
// or one held in its map, which the first field assigned released while the
// rest were still to be read (heap use after free): every field is taken
// aside first, as the object array's assignment builds its elements aside.
vfr_ScalarMapRelator& vfr_ScalarMapRelator::operator=(const vfr_ScalarMapRelator& relatorA) {
  if (this == &relatorA) return *this;
  const ebs_ObjectRef sclMap = relatorA.sclMapE;
  const ebs_ObjectRef relator = relatorA.relatorE;
  const float simOffset = relatorA.simOffsetE;
  const float simFactor = relatorA.simFactorE;
  sclMapE.ptr() = sclMap.ptr();
  relatorE.ptr() = relator.ptr();
  simOffsetE = simOffset;
  simFactorE = simFactor;
  return *this;
}

const ebs_ClassId& vfr_ScalarMapRelator::classId() const { return vfr_classIdOf(vfr_CID_ScalarMapRelator); }

esm_OutStream& vfr_ScalarMapRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kScalarMapVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  vfr_internal::writeRef(outA, "relator = ", relatorE);
  vfr_internal::writeRef(outA, "scl map = ", sclMapE);
  if (text) outA.write("sim offset = ");
  outA.write(simOffsetE);
  if (text) outA.newLine();
  if (text) outA.write("sim factor = ");
  outA.write(simFactorE);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vfr_ScalarMapRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kScalarMapVersion, true);
  const bool text = inA.ioType() == esm_IO_ASCII;
  // Each field is set as soon as it is read: a stream that breaks off
  // leaves the fields before the break in place. Objects of any class are
  // taken, as the stored form allows: sim refuses one of another class than
  // named before it would use it, and a relator holding one reads back what
  // it wrote.
  ebs_ObjectRef relator, map;
  vfr_internal::readRef(inA, "relator =", relator);
  relatorE = relator.ptr();
  vfr_internal::readRef(inA, "scl map =", map);
  sclMapE = map.ptr();
  if (version > 100) {
    if (text) inA.expect("sim offset =");
    inA.read(simOffsetE);
    if (text) inA.expect("sim factor =");
    inA.read(simFactorE);
  }
  return inA;
}

float vfr_ScalarMapRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  const char* sig = "float vfr_ScalarMapRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  const evc_Relator* inner = heldAs<const evc_Relator>(relatorE, relatorClass(), sig, "relator");
  const ets_ScalarMap* map = heldAs<const ets_ScalarMap>(sclMapE, ets_classIdOf(ets_CID_ScalarMap), sig, "scl map");
  float s;
  if (map == nullptr) {
    s = inner != nullptr ? inner->sim(cue1A, cue2A) : cue1A.sim(cue2A);
  } else {
    if (inner != nullptr) {
      inner->vec(cue1A, cue2A, vecE);
    } else {
      cue1A.vec(cue2A, vecE);
    }
    s = map->map(vecE);
  }
  const float result = (s + simOffsetE) * simFactorE;
  // A large stored offset overflowed the float sum although the factor
  // brings the result back into range (a factor of 0 made inf * 0, not a
  // number): that step is redone in double.
  if (!std::isfinite(result)) return static_cast<float>((static_cast<double>(s) + simOffsetE) * simFactorE);
  return result;
}

// ---- vfr_SdkRelator

vfr_SdkRelator::vfr_SdkRelator(const vfr_SdkRelator& relatorA) : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

vfr_SdkRelator::vfr_SdkRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_SdkRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_SdkRelator>(objectA, vfr_CID_SdkRelator));
}

evc_Relator& vfr_SdkRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

// Taken aside first, as above: the source may be the relator this one
// holds, or one held as its clusterer or cluster relator.
vfr_SdkRelator& vfr_SdkRelator::operator=(const vfr_SdkRelator& relatorA) {
  if (this == &relatorA) return *this;
  const ebs_ObjectRef relator = relatorA.relatorE;
  const ebs_ObjectRef clusterer = relatorA.clustererE;
  const ebs_ObjectRef clusterRelator = relatorA.clusterRelatorE;
  relatorE.ptr() = relator.ptr();
  clustererE.ptr() = clusterer.ptr();
  clusterRelatorE.ptr() = clusterRelator.ptr();
  return *this;
}

const ebs_ClassId& vfr_SdkRelator::classId() const { return vfr_classIdOf(vfr_CID_SdkRelator); }

esm_OutStream& vfr_SdkRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSdkVersion, true);
  vfr_internal::writeRef(outA, "relator ref =         ", relatorE);
  vfr_internal::writeRef(outA, "clusterer ref =       ", clustererE);
  vfr_internal::writeRef(outA, "cluster relator ref = ", clusterRelatorE);
  return outA;
}

esm_InStream& vfr_SdkRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kSdkVersion, true);
  // Each reference is set as soon as it is read whole: the references
  // before a break in the stream stay set. Their classes are taken as read;
  // every use checks the class before it casts.
  ebs_ObjectRef relator, clusterer, clusterRelator;
  vfr_internal::readRef(inA, "relator ref =", relator);
  relatorE = relator.ptr();
  vfr_internal::readRef(inA, "clusterer ref =", clusterer);
  clustererE = clusterer.ptr();
  vfr_internal::readRef(inA, "cluster relator ref =", clusterRelator);
  clusterRelatorE = clusterRelator.ptr();
  return inA;
}

const evc_Relator& vfr_SdkRelator::relator(const char* sigA) const {
  const evc_Relator* held = heldAs<const evc_Relator>(relatorE, relatorClass(), sigA, "relator ref");
  if (held == nullptr) throw ert_Error("%s:\nno relator in relatorE", sigA);
  return *held;
}

bool vfr_SdkRelator::isCompatibleCue1(const ebs_ClassId& classIdA) const {
  return relator("bool vfr_SdkRelator::isCompatibleCue1( const ebs_ClassId& classIdA ) const")
      .isCompatibleCue1(classIdA);
}

bool vfr_SdkRelator::isCompatibleCue2(const ebs_ClassId& classIdA) const {
  return relator("bool vfr_SdkRelator::isCompatibleCue2( const ebs_ClassId& classIdA ) const")
      .isCompatibleCue2(classIdA);
}

evc_Clusterer* vfr_SdkRelator::clusterer() const {
  return heldAs<evc_Clusterer>(clustererE, evc_classIdOf(evc_CID_Clusterer),
                               "evc_Clusterer* vfr_SdkRelator::clusterer() const", "clusterer ref");
}

evc_ClusterRelator* vfr_SdkRelator::clusterRelator() const {
  return heldAs<evc_ClusterRelator>(clusterRelatorE, evc_classIdOf(evc_CID_ClusterRelator),
                                    "evc_ClusterRelator* vfr_SdkRelator::clusterRelator() const",
                                    "cluster relator ref");
}

bool vfr_SdkRelator::query3() const {
  const evc_Relator* held =
      heldAs<const evc_Relator>(relatorE, relatorClass(), "bool vfr_SdkRelator::hasImageStamp() const", "relator ref");
  return held != nullptr && held->hasImageStamp();
}

float vfr_SdkRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  return relator("float vfr_SdkRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const").sim(cue1A, cue2A);
}

float vfr_SdkRelator::disp(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA) const {
  return relator("float vfr_SdkRelator::disp( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_Float2DVec& vecA ) "
                 "const")
      .disp(cue1A, cue2A, vecA);
}

float vfr_SdkRelator::sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA) const {
  return relator("float vfr_SdkRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 "
                 "arr2SizeA ) const")
      .sim(arr1A, arr1SizeA, arr2A, arr2SizeA);
}

void vfr_SdkRelator::vec(const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA) const {
  relator("void vfr_SdkRelator::vec( const evc_Cue& cue1A, const evc_Cue& cue2A, ets_FloatVec& vecA ) const")
      .vec(cue1A, cue2A, vecA);
}

uint32 vfr_SdkRelator::imageStamp(const evc_Cue& cueA) const {
  return relator("uint32 vfr_SdkRelator::imageStamp( const evc_Cue& cueA ) const").imageStamp(cueA);
}

uint32 vfr_SdkRelator::imageStamp(const uint32* arrA, int32 arrSizeA) const {
  return relator("uint32 vfr_SdkRelator::imageStamp( const uint32* arr1A, int32 arr1SizeA ) const")
      .imageStamp(arrA, arrSizeA);
}

bool vfr_SdkRelator::isConsistent(const void* templatePtrA, ebs_String* reportPtrA) const {
  return relator("bool vfr_SdkRelator::isConsistent( const void* templatePtrA, ebs_String* reportPtrA ) const")
      .isConsistent(templatePtrA, reportPtrA);
}
