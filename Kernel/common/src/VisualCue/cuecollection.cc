#include "Kernel/common/src/VisualCue/cuecollection.h"

#include <algorithm>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/packed_internal.h"

namespace {

const char kImportSig[] = "int32 evc_CueArr::importArr( const uint32* arrA, int32 arrSizeA )";

[[noreturn]] void dataCorrupt() { throw ert_Error("%s:\nData Corrupt\n", kImportSig); }

// Depth of the cue-array imports running on this thread: nested arrays
// deeper than the template limit are refused.
thread_local int32 t_importDepth = 0;

class DepthGuard {
 public:
  DepthGuard() {
    if (t_importDepth >= evc_kMaxNesting) dataCorrupt();
    ++t_importDepth;
  }
  ~DepthGuard() { --t_importDepth; }
};

// Depth of the cue-array sizings running on this thread: the writer keeps
// to the readers' nesting bound, so that every template it writes reads
// back (a deeper one would be written and then refused as corrupt).
thread_local int32 t_exportDepth = 0;

class ExportDepthGuard {
 public:
  ExportDepthGuard() {
    if (t_exportDepth >= evc_kMaxNesting) {
      throw ert_Error("int32 evc_CueArr::exportArrSize() const:\ncue arrays nested deeper than %i levels",
                      static_cast<int>(evc_kMaxNesting));
    }
    ++t_exportDepth;
  }
  ~ExportDepthGuard() { --t_exportDepth; }
};

// The partner of member i: the other collection's member i, or the cue itself.
const evc_Cue& partner(const evc_Cue& cueA, int32 indexA) {
  if (cueA.isA(evc_classIdOf(evc_CID_CueCollection))) return static_cast<const evc_CueCollection&>(cueA).cue(indexA);
  return cueA;
}

int32 commonSize(const evc_CueCollection& selfA, const evc_Cue& cueA) {
  if (cueA.isA(evc_classIdOf(evc_CID_CueCollection))) {
    return std::min(selfA.size(), static_cast<const evc_CueCollection&>(cueA).size());
  }
  return selfA.size();
}

}  // namespace

const ebs_ClassId& evc_CueCollection::classId() const { return evc_classIdOf(evc_CID_CueCollection); }

evc_Cue& evc_CueCollection::operator=(const evc_Cue& cueA) {
  operator=(static_cast<const ebs_Object&>(cueA));
  return *this;
}

evc_CueCollection& evc_CueCollection::operator=(const evc_CueCollection&) { return *this; }

float evc_CueCollection::sim(const evc_Cue& cueA) const {
  int32 n = commonSize(*this, cueA);
  if (n == 0) return 0.0f;
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) sum += cue(i).sim(partner(cueA, i));
  return sum / static_cast<float>(n);
}

float evc_CueCollection::disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const {
  int32 n = commonSize(*this, cueA);
  vecA = ets_Float2DVec(0.0f, 0.0f);
  if (n == 0) return 0.0f;
  ets_Float2DVec member(0.0f, 0.0f);
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    sum += cue(i).disp(partner(cueA, i), member);
    vecA += member;
  }
  vecA *= static_cast<float>(1.0 / n);
  return sum / static_cast<float>(n);
}

ebs_ObjectPtr evc_CueCollection::trafo(int32 precisionA) const {
  if (size() > 0) return cue(0).trafo(precisionA);
  return ebs_ObjectPtr();
}

ets_Float2DVecArr& evc_CueCollection::dispArr(const evc_CueCollection& collectionA, ets_Float2DVecArr& dispArrA,
                                              ebs_FloatArr& simArrA) const {
  int32 n = size();
  if (collectionA.size() < n) {
    throw ert_Error("ets_Float2DVecArr& evc_CueCollection::dispArr( const evc_CueCollection& collectionA, "
                    "ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA ) const:\ncollectionA holds %i cues, %i needed",
                    collectionA.size(), n);
  }
  dispArrA.size(n);
  simArrA.size(n);
  for (int32 i = 0; i < n; ++i) simArrA[i] = cue(i).disp(collectionA.cue(i), dispArrA[i]);
  return dispArrA;
}

evc_CueCollectionPtr& evc_CueCollectionPtr::operator=(const ebs_ObjectPtr& objectPtrA) {
  take(objectPtrA.ebs_ObjectPtr::get());
  return *this;
}

void evc_CueCollectionPtr::admit(ebs_Object& objectA) const {
  if (!objectA.isA(evc_classIdOf(evc_CID_CueCollection))) {
    throw ert_Error("evc_CueCollectionPtr& evc_CueCollectionPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
                    "assign pointer to '%s'",
                    objectA.classId().name);
  }
}

evc_CueCollectionPtr& evc_CueCollectionPtr::create(const ebs_ClassId& classIdA) {
  if (!classIdA.isA(evc_classIdOf(evc_CID_CueCollection))) {
    throw ert_Error("evc_CueCollectionPtr& evc_CueCollectionPtr::create( const ebs_ClassId& classIdA ): classIdA '%s' "
                    "is not a cue collection",
                    classIdA.name != nullptr ? classIdA.name : "");
  }
  ebs_ObjectPtr::create(classIdA);
  return *this;
}

evc_CueArr::evc_CueArr(const evc_CueArr& arrA) : ert_RefCounted(), evc_CueCollection() {
  operator=(static_cast<const ebs_Object&>(arrA));
}

ebs_Object& evc_CueArr::operator=(const ebs_Object& objectA) {
  evc_internal::checkAssignable(objectA, evc_CID_CueArr);
  return operator=(static_cast<const evc_CueArr&>(objectA));
}

evc_CueCollection& evc_CueArr::operator=(const evc_CueCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

evc_CueArr& evc_CueArr::operator=(const evc_CueArr& arrA) {
  if (&arrA == this) return *this;
  cueArrE = arrA.cueArrE;
  return *this;
}

const ebs_ClassId& evc_CueArr::classId() const { return evc_classIdOf(evc_CID_CueArr); }

esm_OutStream& evc_CueArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  cueArrE.write(outA);
  return outA;
}

esm_InStream& evc_CueArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  cueArrE.read(inA);
  return inA;
}

const evc_Cue& evc_CueArr::cue(int32 indexA) const {
  // Elements come from streams too: an index outside the array, an empty
  // element or one that holds no cue is refused, not followed.
  if (indexA < 0 || indexA >= cueArrE.size()) {
    throw ert_Error("const evc_Cue& evc_CueArr::cue( int32 indexA ) const:\nindexA %i out of range [0, %i)", indexA,
                    cueArrE.size());
  }
  const ebs_ObjectRef& ref = cueArrE[indexA];
  if (ref.isNull() || !ref.get()->isA(evc_classIdOf(evc_CID_Cue))) {
    throw ert_Error("const evc_Cue& evc_CueArr::cue( int32 indexA ) const:\nelement %i holds no cue", indexA);
  }
  return static_cast<const evc_Cue&>(*ref.get());
}

evc_CueArr& evc_CueArr::create(const ebs_ClassId& classIdA) {
  cueArrE.create(classIdA);
  return *this;
}

int32 evc_CueArr::exportArrSize() const {
  ExportDepthGuard depth;
  int64 words = evc_internal::kArrHeaderWords;
  for (int32 i = 0; i < size(); ++i) words += cue(i).exportArrSize();
  // Word 0 holds the length in bytes: a template of 2^30 words or more
  // would write a length that wrapped (one of 2^30 + 2 words claims 8 bytes).
  if (words > 0x3FFFFFFF) {
    throw ert_Error("int32 evc_CueArr::exportArrSize() const:\ntemplate of %lli words too large",
                    static_cast<long long>(words));
  }
  return static_cast<int32>(words);
}

int32 evc_CueArr::exportArr(uint32* arrA, int32 arrSizeA) const {
  int32 words = exportArrSize();
  if (arrA == nullptr || words > arrSizeA) {
    throw ert_Error("int32 evc_CueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small");
  }
  arrA[0] = static_cast<uint32>(words) * 4;
  arrA[1] = evc_CID_CueArr;
  arrA[2] = static_cast<uint32>(size());
  arrA[3] = 0;
  int32 offset = evc_internal::kArrHeaderWords;
  for (int32 i = 0; i < size(); ++i) offset += cue(i).exportArr(arrA + offset, arrSizeA - offset);
  // From the members' actual words, not from the member count: a member
  // with its own layout (a Gabor array) need not sum to 0xFFFFFFFF on its
  // own, and a word 3 that assumed it would leave the whole template failing
  // the checksum test that relators apply to it. For members that keep the
  // rule both give the same word.
  uint32 sum = 0;
  for (int32 w = 0; w < offset; ++w) sum += arrA[w];
  arrA[3] = ~sum;
  return words;
}

int32 evc_CueArr::importArr(const uint32* arrA, int32 arrSizeA) {
  DepthGuard depth;
  if (arrA == nullptr || arrSizeA < 2) throw ert_Error("%s:\nBuffer too small\n", kImportSig);
  uint32 words = arrA[0] >> 2;
  if (static_cast<uint32>(arrSizeA) < words) throw ert_Error("%s:\nBuffer too small\n", kImportSig);
  if (arrA[1] != classId().number) {
    const char* name = ebs_isRegisteredClassId(arrA[1]) ? ebs_ClassId(arrA[1]).name : "ebs_NoClass";
    throw ert_Error("%s:\nObject id mismatch (detected id is of object %s)\n", kImportSig, name);
  }
  // The members' layout (each inside the words, the count within what the
  // words can hold) is checked before the array is resized by the stored
  // count. A member's class is tested when its turn comes: a member that is
  // no cue leaves the members before it imported and the rest empty.
  evc_internal::forEachMember(arrA, arrSizeA, [](const uint32*, int32) {}, dataCorrupt);
  const ebs_ClassId& cueClass = evc_classIdOf(evc_CID_Cue);
  // The words may lie in a block one of the present members holds (a
  // compact cue's data): freeing the members freed the words still to be
  // read. The members stay alive, out of the array, until the import ends.
  std::vector<ebs_ObjectPtr> former;
  former.reserve(static_cast<size_t>(cueArrE.size()));
  for (int32 i = 0; i < cueArrE.size(); ++i) former.push_back(cueArrE[i].ptr());
  cueArrE.free();
  cueArrE.size(static_cast<int32>(arrA[2]) > 0 ? static_cast<int32>(arrA[2]) : 0);
  int32 index = 0;
  evc_internal::forEachMember(
      arrA, arrSizeA,
      [&](const uint32* memberA, int32 memberWordsA) {
        if (!ebs_isRegisteredClassId(memberA[1]) || !ebs_ClassId(memberA[1]).isA(cueClass)) dataCorrupt();
        cueArrE[index] = ebs_ObjectRef(ebs_ClassId(memberA[1]));
        static_cast<evc_Cue*>(cueArrE[index].get())->importArr(memberA, memberWordsA);
        ++index;
      },
      dataCorrupt);
  return static_cast<int32>(words);
}
