// epi_CommonDCR: the data carrier that travels through the processing
// pipeline: a status word (bit 31 approved, bit 24 current id layout) and a
// reference-counted set of objects keyed by data-carrier id. Assignment and
// copy construction share the object set (the status word is always the
// carrier's own); copy duplicates the objects and drops temporary ids.
// Entries come back from callers' memory blocks, so every getter checks the
// class of the object it reads: a foreign class or an entry without an
// object counts as absent. Stored as the class tag, the status and the set
// without its temporary entries; the memory block adds a checked 12-byte
// header. One thread at a time, for every carrier sharing one set.
#ifndef KERNEL_COMMON_SRC_API_COMMONDCR_H_
#define KERNEL_COMMON_SRC_API_COMMONDCR_H_

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/datacarrier.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class eim_Image;
class eim_ImageInfo;
class egp_Graph;
class egp_SpatialGraph;
class evc_PreCue;
class egr_Graphics;

typedef int32 epi_ObjectClassId;

class epi_CommonDCR : public ebs_DataCarrier {
 public:
  static const uint32 kApproved = 0x80000000u;
  static const uint32 kCurrentLayout = 0x01000000u;

  epi_CommonDCR();
  epi_CommonDCR(const epi_CommonDCR& dcrA);
  explicit epi_CommonDCR(const ebs_Object& objectA);
  ~epi_CommonDCR() override;

  // Class check, then the deep copy.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  ebs_Object& copy(const ebs_Object& objectA) override;
  // A new empty set of its own, approved flag cleared.
  void free() override;
  // Class check, then the sharing assignment.
  ebs_DataCarrier& operator=(const ebs_DataCarrier& dataCarrierA) override;

  epi_CommonDCR& operator=(const epi_CommonDCR& dcrA);

  void setApproved(bool flagA);

  ebs_ObjectSet& objectSet() const { return *setE.get(); }
  // The object under the id, without a class check; null when the entry
  // holds no object. An absent id raises the set's "not contained" error.
  ebs_Object* objectPtr(uint32 dcrIdA) const;
  // The same lookup for callers that treat an absent entry as missing (skip
  // it, or refuse it with a message of their own): null when there is no
  // entry or it holds no object, never the set's error.
  ebs_Object* heldObject(uint32 dcrIdA) const;
  ebs_ObjectRef& set(uint32 dcrIdA);
  ebs_Object& set(uint32 dcrIDA, ebs_ClassId pidA);
  ebs_ObjectPtr& add(uint32 dcrIdA, const ebs_ObjectPtr& objectPtrA);

  eim_ImageInfo& imageInfo(uint32 dcrIDA);
  const eim_ImageInfo& imageInfo(uint32 dcrIDA) const;
  egp_SpatialGraph& spatialGraph(uint32 dcrIDA);
  const egp_SpatialGraph& spatialGraph(uint32 dcrIDA) const;
  egp_Graph& graph(uint32 dcrIDA);
  const egp_Graph& graph(uint32 dcrIDA) const;
  eim_Image& image(uint32 dcrIDA);
  const eim_Image& image(uint32 dcrIDA) const;
  const evc_PreCue& preCue(uint32 dcrIdA) const;

  int32 imageNr() const;
  int32 imageID() const;
  void setImageID(int32 imageIdA);
  int32 trackID() const;
  const ebs_String& imageTag() const;
  void setImageTag(const ebs_String& tagA);
  double acquisitionTime() const;
  void setAcquisitionTime(double timeA);
  float confidence() const;
  void setConfidence(float confA);
  const ets_FloatRect& boundingBox() const;

  // A negative size raises; 0 stores an empty block. Sets the approved flag.
  void setUserData(const void* dataA, int32 sizeA);
  uint32 userData(void* dataA, uint32 maxSizeA) const;
  float classConfidence(epi_ObjectClassId classTypeA);

  int32 numberOfNodes() const;
  ets_Float2DVec nodePosition(int32 indexA) const;
  void expandPreCue(const evc_PreCue& preCueA);

  void listContent(esm_OutStream& outA) const;
  void paint(const egr_Graphics& gA, int32 xA, int32 yA) const;
  void paint(const egr_Graphics& gA, int32 xA, int32 yA, int32 widthA, int32 heightA) const;

  // The memory block: total size, 0xcdc0cdc1, byte sum, then the binary form
  // (io type 4). A block that fails a check leaves this carrier as it was; a
  // carrier that cannot be read whole keeps the status and the entries read
  // before the failure. A null buffer is refused by the memory stream's open
  // (in writeToMem after the size check).
  int32 writeToMem(void* memPtrA, int32 memSizeInBytesA) const;
  int32 readFromMem(const void* memPtrA, int32 memSizeInBytesA);
  int32 memSize() const;

 private:
  // The rest of read for a carrier stored with old ids (status without bit
  // 24): reads the set, converts the keys and brings the image description
  // into the current form.
  void readOldFormat(esm_InStream& inA);
  // The object under the id when it is of the class (or derived), else null.
  ebs_Object* objectOf(uint32 dcrIdA, const ebs_ClassId& cidA) const;

  ebs_ObjectSetPtr setE;  // never empty
};

// Removes the per-object entries (graph, pose, class results, cues, ...);
// images, image information and the image description stay.
void epi_clearObjectData(ebs_ObjectSet& setA);
// Removes every entry whose id is temporary.
void epi_removeTemporaries(ebs_ObjectSet& setA);
// Re-keys every entry from its old id to the current one; the objects are
// shared, not copied.
void epi_convertOldIds(ebs_ObjectSet& setA);

#endif  // KERNEL_COMMON_SRC_API_COMMONDCR_H_
