#include "Kernel/common/src/API/commondcr.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graph.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/precue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const ebs_ClassId& basic(int32 positionA) { return ebs_basicClassId(positionA); }

[[noreturn]] void notContained(uint32 dcrIdA) {
  throw ert_Error("ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '%i' is not contained",
                  static_cast<int32>(dcrIdA));
}

// The typed accessors' rule: no entry, or an entry without an object, is the
// set's "not contained"; a foreign class is the accessor's own error.
template <class Type>
Type& typedEntry(const ebs_ObjectSet& setA, uint32 dcrIdA, const ebs_ClassId& cidA, const char* mismatchA) {
  if (!setA.contains(static_cast<int32>(dcrIdA))) notContained(dcrIdA);
  ebs_Object* object = setA.objectRef(static_cast<int32>(dcrIdA)).get();
  if (object == nullptr) notContained(dcrIdA);
  Type* typed = object->classId().isA(cidA) ? dynamic_cast<Type*>(object) : nullptr;
  if (typed == nullptr) throw ert_Error(mismatchA, object->classId().name);
  return *typed;
}

const char* const kClassConfidenceSig = "float epi_CommonDCR::classConfidence( epi_ObjectClassId classTypeA )";

}  // namespace

epi_CommonDCR::epi_CommonDCR() {
  statusE.word = kCurrentLayout;
  setE.adopt(new ebs_ObjectSet());
}

epi_CommonDCR::epi_CommonDCR(const epi_CommonDCR& dcrA) : ert_RefCounted(), ebs_DataCarrier() {
  statusE.word = kCurrentLayout;
  setE.adopt(new ebs_ObjectSet());
  operator=(dcrA);
}

epi_CommonDCR::epi_CommonDCR(const ebs_Object& objectA) : epi_CommonDCR() { operator=(objectA); }

epi_CommonDCR::~epi_CommonDCR() {}

const ebs_ClassId& epi_CommonDCR::classId() const { return epi_classIdOf(epi_CID_CommonDCR); }

ebs_Object& epi_CommonDCR::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(epi_classIdOf(epi_CID_CommonDCR))) {
    throw ert_Error("ebs_Object& epi_CommonDCR::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "epi_CommonDCR");
  }
  return copy(objectA);
}

ebs_DataCarrier& epi_CommonDCR::operator=(const ebs_DataCarrier& dataCarrierA) {
  if (!dataCarrierA.isA(epi_classIdOf(epi_CID_CommonDCR))) {
    throw ert_Error("ebs_DataCarrier& epi_CommonDCR::operator=( const ebs_DataCarrier& dataCarrierA ): cannot convert "
                    "class '%s&' into '%s&'",
                    dataCarrierA.classId().name, "epi_CommonDCR");
  }
  return operator=(static_cast<const epi_CommonDCR&>(dataCarrierA));
}

epi_CommonDCR& epi_CommonDCR::operator=(const epi_CommonDCR& dcrA) {
  // The pointer takes the other set before letting go of its own, so a set
  // shared already (or this carrier itself) stays alive. dcrA may be a
  // carrier held in this one's own set, which letting it go deleted before
  // its status was read: that set is kept until the end.
  const ebs_ObjectSetPtr formerSet = setE;
  setE = dcrA.setE;
  statusE = dcrA.statusE;
  return *this;
}

ebs_Object& epi_CommonDCR::copy(const ebs_Object& objectA) {
  if (!objectA.isA(epi_classIdOf(epi_CID_CommonDCR))) {
    throw ert_Error("ebs_Object& epi_CommonDCR::copy( const ebs_Object& objectA ): cannot copy object '%s'",
                    objectA.classId().name);
  }
  const epi_CommonDCR& source = static_cast<const epi_CommonDCR&>(objectA);
  // A carrier that holds itself (directly, or through a carrier or set it
  // holds) copied itself again for every level until the stack was gone.
  // The carriers being copied on this thread are kept aside; meeting one of
  // them again is refused. They are known by their object set: a data
  // channel queueing a carrier that holds the channel hands each copy a new
  // carrier over the same set, which copied on without end.
  thread_local std::vector<const ebs_ObjectSet*> t_copying;
  if (std::find(t_copying.begin(), t_copying.end(), source.setE.get()) != t_copying.end()) {
    throw ert_Error("ebs_Object& epi_CommonDCR::copy( const ebs_Object& objectA ): cannot copy object '%s' that holds "
                    "itself",
                    objectA.classId().name);
  }
  t_copying.push_back(source.setE.get());
  struct Leave {
    ~Leave() { t_copying.pop_back(); }
  } leave;
  // Held here so that a source sharing this carrier's set keeps it while the
  // copy is made into a new set of this carrier's own.
  ebs_ObjectSetPtr sourceSet = source.setE;
  statusE = source.statusE;
  if (setE.get() == sourceSet.get()) {
    ebs_ObjectSetPtr fresh;
    fresh.adopt(new ebs_ObjectSet());
    setE = fresh;
  }
  const ebs_ObjectSet& from = *sourceSet;
  ebs_ObjectSet& to = *setE;
  for (int32 i = 0; i < from.size(); ++i) {
    int32 id = from.idAt(i);
    if (epi_isTemporary(static_cast<uint32>(id))) continue;
    const ebs_Object* object = from.objectRef(id).get();
    ebs_ObjectRef& entry = to.set(id);
    if (object == nullptr) {
      entry.release();
      continue;
    }
    // An entry holding the source's object itself (put there by add) was
    // copied onto itself and stayed shared: a change made through the source
    // still showed in the copy.
    if (entry.isNull() || entry.get() == object || !entry.get()->classId().isA(object->classId())) {
      entry.ptr().create(object->classId());
    }
    entry.get()->copy(*object);
  }
  return *this;
}

void epi_CommonDCR::free() {
  ebs_ObjectSetPtr fresh;
  fresh.adopt(new ebs_ObjectSet());
  setE = fresh;
  statusE.mask(kApproved, false);
}

void epi_CommonDCR::setApproved(bool flagA) { statusE.mask(kApproved, flagA); }

ebs_Object* epi_CommonDCR::objectPtr(uint32 dcrIdA) const {
  if (!setE->contains(static_cast<int32>(dcrIdA))) notContained(dcrIdA);
  return setE->objectRef(static_cast<int32>(dcrIdA)).get();
}

ebs_Object* epi_CommonDCR::heldObject(uint32 dcrIdA) const {
  int32 id = static_cast<int32>(dcrIdA);
  return setE->contains(id) ? setE->objectRef(id).get() : nullptr;
}

ebs_Object* epi_CommonDCR::objectOf(uint32 dcrIdA, const ebs_ClassId& cidA) const {
  ebs_Object* object = heldObject(dcrIdA);
  return object != nullptr && object->classId().isA(cidA) ? object : nullptr;
}

ebs_ObjectRef& epi_CommonDCR::set(uint32 dcrIdA) {
  if (dcrIdA == epi_UNUSED) {
    throw ert_Error("ebs_ObjectRef& epi_CommonDCR::set( uint32 dcrIdA ): attempt to set drc id epi_UNUSED");
  }
  return setE->set(static_cast<int32>(dcrIdA));
}

ebs_Object& epi_CommonDCR::set(uint32 dcrIDA, ebs_ClassId pidA) {
  if (dcrIDA == epi_UNUSED) {
    throw ert_Error("ebs_Object& epi_CommonDCR::set( uint32 dcrIDA, ebs_ClassId pidA ): attempt to set drc id "
                    "epi_UNUSED");
  }
  // Made first, then put in: a class the registry refuses leaves the entry.
  ebs_ObjectRef& entry = setE->set(static_cast<int32>(dcrIDA));
  if (!entry.isNull() && entry.get()->classId().number == pidA.number) return *entry.get();
  ebs_ObjectPtr made;
  made.create(pidA);
  entry = made;
  return *entry.get();
}

ebs_ObjectPtr& epi_CommonDCR::add(uint32 dcrIdA, const ebs_ObjectPtr& objectPtrA) {
  ebs_ObjectRef& entry = setE->add(static_cast<int32>(dcrIdA));
  entry = objectPtrA;
  return entry.ptr();
}

eim_ImageInfo& epi_CommonDCR::imageInfo(uint32 dcrIDA) {
  return typedEntry<eim_ImageInfo>(
      *setE, dcrIDA, eim_classIdOf(eim_CID_ImageInfo),
      "eim_ImageInfo& epi_CommonDCR::imageInfo( uint32 dcrIDA ): inproper object pid '%s' does not match");
}

const eim_ImageInfo& epi_CommonDCR::imageInfo(uint32 dcrIDA) const {
  return typedEntry<eim_ImageInfo>(
      *setE, dcrIDA, eim_classIdOf(eim_CID_ImageInfo),
      "const eim_ImageInfo& epi_CommonDCR::imageInfo( uint32 dcrIDA ) const: inproper object pid '%s' does not match");
}

egp_SpatialGraph& epi_CommonDCR::spatialGraph(uint32 dcrIDA) {
  return typedEntry<egp_SpatialGraph>(
      *setE, dcrIDA, egp_classIdOf(egp_CID_SpatialGraph),
      "egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ): inproper object pid '%s' does not match");
}

const egp_SpatialGraph& epi_CommonDCR::spatialGraph(uint32 dcrIDA) const {
  return typedEntry<egp_SpatialGraph>(*setE, dcrIDA, egp_classIdOf(egp_CID_SpatialGraph),
                                      "const egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ) const: "
                                      "inproper object pid '%s' does not match");
}

egp_Graph& epi_CommonDCR::graph(uint32 dcrIDA) {
  return typedEntry<egp_Graph>(*setE, dcrIDA, egp_classIdOf(egp_CID_Graph),
                               "egp_Graph& epi_CommonDCR::graph( uint32 dcrIDA ): inproper object pid '%s' does not match");
}

const egp_Graph& epi_CommonDCR::graph(uint32 dcrIDA) const {
  return typedEntry<egp_Graph>(
      *setE, dcrIDA, egp_classIdOf(egp_CID_Graph),
      "const egp_Graph& epi_CommonDCR::graph( uint32 dcrIDA ) const: inproper object pid '%s' does not match");
}

eim_Image& epi_CommonDCR::image(uint32 dcrIDA) {
  return typedEntry<eim_Image>(*setE, dcrIDA, eim_classIdOf(eim_CID_Image),
                               "eim_Image& epi_CommonDCR::image( uint32 dcrIDA ): inproper object pid '%s' does not match");
}

const eim_Image& epi_CommonDCR::image(uint32 dcrIDA) const {
  return typedEntry<eim_Image>(
      *setE, dcrIDA, eim_classIdOf(eim_CID_Image),
      "const eim_Image& epi_CommonDCR::image( uint32 dcrIDA ) const: inproper object pid '%s' does not match");
}

const evc_PreCue& epi_CommonDCR::preCue(uint32 dcrIdA) const {
  return typedEntry<evc_PreCue>(
      *setE, dcrIdA, evc_classIdOf(evc_CID_PreCue),
      "const evc_PreCue& epi_CommonDCR::preCue( uint32 dcrIdA ) constobject pid '%s' does not match evc_PreCue");
}

int32 epi_CommonDCR::imageNr() const {
  if (heldObject(epi_MAIN_IMAGE_INFO) == nullptr) {
    throw ert_Error("int32 epi_CommonDCR::imageNr() const: no image info available");
  }
  return imageInfo(epi_MAIN_IMAGE_INFO).imageNumberE;
}

int32 epi_CommonDCR::imageID() const {
  if (const ebs_Object* id = objectOf(epi_IMAGE_ID, basic(ebs_CID_IntObj))) {
    return static_cast<const ebs_IntObj*>(id)->value;
  }
  if (heldObject(epi_MAIN_IMAGE_INFO) != nullptr) return imageInfo(epi_MAIN_IMAGE_INFO).idE;
  throw ert_Error("int32 epi_CommonDCR::imageID() const: no image id information found");
}

void epi_CommonDCR::setImageID(int32 imageIdA) {
  static_cast<eim_ImageInfo&>(set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).idE = imageIdA;
  static_cast<ebs_IntObj&>(set(epi_IMAGE_ID, basic(ebs_CID_IntObj))).value = imageIdA;
  if (ebs_Object* cue = objectOf(epi_MAIN_VISUAL_CUE, evc_classIdOf(evc_CID_IdCue))) {
    if (evc_IdCue* idCue = dynamic_cast<evc_IdCue*>(cue)) idCue->idE = imageIdA;
  }
}

int32 epi_CommonDCR::trackID() const {
  if (const ebs_Object* id = objectOf(epi_TRACK_ID, basic(ebs_CID_IntObj))) {
    return static_cast<const ebs_IntObj*>(id)->value;
  }
  throw ert_Error("int32 epi_CommonDCR::trackID() const: no track id information found");
}

const ebs_String& epi_CommonDCR::imageTag() const {
  if (const ebs_Object* tag = objectOf(epi_IMAGE_TAG, basic(ebs_CID_StringObj))) {
    return static_cast<const ebs_StringObj*>(tag)->value;
  }
  if (heldObject(epi_MAIN_IMAGE_INFO) != nullptr) return imageInfo(epi_MAIN_IMAGE_INFO).imageTagE;
  throw ert_Error("const ebs_String& epi_CommonDCR::imageTag() const: no image tag information availabe");
}

void epi_CommonDCR::setImageTag(const ebs_String& tagA) {
  // A copy first: tagA may be the text of one of the entries written here.
  ebs_String tag = tagA;
  static_cast<eim_ImageInfo&>(set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).imageTagE = tag;
  static_cast<ebs_StringObj&>(set(epi_IMAGE_TAG, basic(ebs_CID_StringObj))).value = tag;
}

double epi_CommonDCR::acquisitionTime() const {
  if (const ebs_Object* time = objectOf(epi_ACQUISITION_TIME, basic(ebs_CID_DoubleObj))) {
    return static_cast<const ebs_DoubleObj*>(time)->value;
  }
  if (heldObject(epi_MAIN_IMAGE_INFO) != nullptr) return imageInfo(epi_MAIN_IMAGE_INFO).acquisitionTimeE.seconds;
  throw ert_Error("double epi_CommonDCR::acquisitionTime() const: no image info or acquisition time object available");
}

void epi_CommonDCR::setAcquisitionTime(double timeA) {
  static_cast<ebs_DoubleObj&>(set(epi_ACQUISITION_TIME, basic(ebs_CID_DoubleObj))).value = timeA;
  static_cast<eim_ImageInfo&>(set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).acquisitionTimeE.seconds =
      timeA;
}

float epi_CommonDCR::confidence() const {
  if (const ebs_Object* conf = objectOf(epi_CONFIDENCE, basic(ebs_CID_FloatObj))) {
    return static_cast<const ebs_FloatObj*>(conf)->value;
  }
  if (heldObject(epi_MAIN_IMAGE_INFO) != nullptr) {
    // A stored confidence past the float range came back infinite: it is
    // the nearest finite float instead.
    double conf = imageInfo(epi_MAIN_IMAGE_INFO).confidenceE;
    if (conf > FLT_MAX) return FLT_MAX;
    if (conf < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(conf);
  }
  throw ert_Error("float epi_CommonDCR::confidence() const: no image info or confidence object available");
}

void epi_CommonDCR::setConfidence(float confA) {
  static_cast<eim_ImageInfo&>(set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).confidenceE = confA;
  static_cast<ebs_FloatObj&>(set(epi_CONFIDENCE, basic(ebs_CID_FloatObj))).value = confA;
}

const ets_FloatRect& epi_CommonDCR::boundingBox() const {
  if (const ebs_Object* box = objectOf(epi_TOOLKIT_BOUNDING_BOX, ets_classIdOf(ets_CID_FloatRect))) {
    return *static_cast<const ets_FloatRect*>(box);
  }
  throw ert_Error("const ets_FloatRect& epi_CommonDCR::boundingBox() const: no bounding box available");
}

void epi_CommonDCR::setUserData(const void* dataA, int32 sizeA) {
  if (sizeA < 0) {
    throw ert_Error("void epi_CommonDCR::setUserData( const void* dataA, int32 sizeA ): sizeA = %i < 0", sizeA);
  }
  ebs_ByteArr& bytes = dynamic_cast<ebs_ByteArr&>(set(epi_USER_DATA, basic(ebs_CID_ByteArr)));
  // Bytes from the block stored here (a part of it kept) overlapped the
  // copy, or were freed by the resize before it: they are taken aside first.
  std::vector<uint8> aside;
  const uint8* from = static_cast<const uint8*>(dataA);
  const uintptr_t at = reinterpret_cast<uintptr_t>(from);
  const uintptr_t block = reinterpret_cast<uintptr_t>(bytes.data);
  if (sizeA > 0 && bytes.data != nullptr && at + static_cast<uintptr_t>(sizeA) > block &&
      at < block + static_cast<uintptr_t>(bytes.size())) {
    aside.assign(from, from + sizeA);
    from = aside.data();
  }
  bytes.ebs_ByteArr::Arr::size(sizeA);
  if (sizeA > 0) memcpy(bytes.data, from, static_cast<size_t>(sizeA));
  statusE.mask(kApproved, true);
}

uint32 epi_CommonDCR::userData(void* dataA, uint32 maxSizeA) const {
  const ebs_Object* object = objectOf(epi_USER_DATA, basic(ebs_CID_ByteArr));
  const ebs_ByteArr* bytes = dynamic_cast<const ebs_ByteArr*>(object);
  if (bytes == nullptr) return 0;
  uint32 size = bytes->size() > 0 ? static_cast<uint32>(bytes->size()) : 0;
  uint32 n = size < maxSizeA ? size : maxSizeA;
  // The caller's buffer may be the stored block itself.
  if (n > 0) memmove(dataA, bytes->data, n);
  return n;
}

float epi_CommonDCR::classConfidence(epi_ObjectClassId classTypeA) {
  const ebs_Object* info = heldObject(epi_CLASS_INFO);
  if (info == nullptr) return -1.0f;
  const ebs_ObjectSet* classes =
      info->isA(basic(ebs_CID_ObjectSet)) ? dynamic_cast<const ebs_ObjectSet*>(info) : nullptr;
  if (classes == nullptr) {
    throw ert_Error("%s:\nThe associated object to epi_CLASS_INFO is '%s' but must be ebs_ObjectSet",
                    kClassConfidenceSig, info->classId().name);
  }
  if (!classes->contains(classTypeA)) return -1.0f;
  const ebs_Object* value = classes->objectRef(classTypeA).get();
  if (value == nullptr) return -1.0f;
  if (!value->isA(basic(ebs_CID_FloatObj))) {
    throw ert_Error("%s:\nInvalid object '%s' attached to requested class type", kClassConfidenceSig,
                    value->classId().name);
  }
  return static_cast<const ebs_FloatObj*>(value)->value;
}

int32 epi_CommonDCR::numberOfNodes() const {
  if (heldObject(epi_MAIN_SPATIAL_GRAPH) == nullptr) return 0;
  return graph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes();
}

ets_Float2DVec epi_CommonDCR::nodePosition(int32 indexA) const {
  int32 n = heldObject(epi_MAIN_SPATIAL_GRAPH) == nullptr ? 0 : spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes();
  if (n <= 0) throw ert_Error("ets_Float2DVec epi_CommonDCR::nodePosition( int32 indexA ) const: no nodes available");
  if (indexA < 0 || indexA >= n) {
    throw ert_RangeError("ets_Float2DVec epi_CommonDCR::nodePosition( int32 indexA ) const: indexA = %i is out of "
                         "range [0,%i]",
                         indexA, n - 1);
  }
  const ets_Float3DVec& position = spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(indexA).position;
  return ets_Float2DVec(position.x, position.y);
}

void epi_CommonDCR::expandPreCue(const evc_PreCue& preCueA) {
  // A pre-cue held in one of the entries replaced or removed here was
  // deleted with it and then read: it is held until the end.
  const ebs_ObjectPtr held(const_cast<evc_PreCue*>(&preCueA));
  if (preCueA.hasByteImage()) {
    preCueA.getByteImage(dynamic_cast<eim_ByteImage&>(set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage))));
  } else {
    setE->remove(epi_MAIN_BYTE_IMAGE);
  }
  if (preCueA.hasUVByteImage()) {
    preCueA.getUVByteImage(
        dynamic_cast<eim_UVByteImage&>(set(epi_MAIN_UV_IMAGE, eim_classIdOf(eim_CID_UVByteImage))));
  } else {
    setE->remove(epi_MAIN_UV_IMAGE);
  }
  if (preCueA.hasGraph()) {
    preCueA.getGraph(
        dynamic_cast<egp_SpatialGraph&>(set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))));
  } else {
    setE->remove(epi_MAIN_SPATIAL_GRAPH);
  }
}

void epi_CommonDCR::listContent(esm_OutStream& outA) const {
  for (int32 i = 0; i < setE->size(); ++i) {
    int32 id = setE->idAt(i);
    const ebs_Object* object = setE->objectRef(id).get();
    outA.write(id);
    outA.write(" ");
    outA.write(object != nullptr ? object->classId().name : "NULL");
    outA.put('\n');
  }
  outA.sync();
}

void epi_clearObjectData(ebs_ObjectSet& setA) {
  static const uint32 kPerObject[] = {epi_MAIN_SPATIAL_GRAPH, epi_POSE_INFO,   epi_CLASS_INFO, epi_PRE_CUE,
                                      epi_MAIN_VISUAL_CUE,    epi_CLASS_TYPE,  epi_CLASS_VALUE, epi_AGE,
                                      epi_LIGHT_INFO,         epi_LM_ID,       epi_ATTRIBUTES};
  for (uint32 id : kPerObject) setA.remove(static_cast<int32>(id));
}
