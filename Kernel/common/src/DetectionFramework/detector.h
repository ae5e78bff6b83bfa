// vde_Detector, the abstract base of every face and object detector: it
// scans an image (or a region of it; the empty region means the whole image)
// into a vde_DetInfoArr, builds the face graph of one detection, and takes
// the parameter changes the detector module passes on. The base holds no
// data; optional setters answer false. The image and byte-image scans call
// each other in the base, as do setRange and setScaleRange: a detector
// overrides one of each pair, and one that overrides neither gets "function
// is not implemented" instead of endless recursion. Any two detectors
// compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTOR_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTOR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Tensor/rect.h"

class vde_Detector : public ebs_Object {
 public:
  vde_Detector() {}
  vde_Detector(const vde_Detector& detectorA) : ert_RefCounted(), ebs_Object(detectorA) {}
  ~vde_Detector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vde_Detector& operator=(const vde_Detector& detectorA);
  virtual int32 patchWidth() const = 0;
  virtual int32 patchHeight() const = 0;
  virtual const egp_SpatialGraph& refGraph() const;
  // The graph of reference index gdx; the base ignores the index.
  virtual const egp_SpatialGraph& refGraph(int32 indexA) const;
  // Fill infoArrA and return its size; a detector that ran and found nothing
  // leaves one entry of negative activity.
  virtual int32 process(const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const;
  virtual int32 process(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const;
  virtual int32 process(const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA) const;
  // Object sizes as reference distances.
  virtual void setRange(float minDistA, float maxDistA);
  virtual bool setScaleRange(float minDistA, float maxDistA);
  // The same under the name the detector modules' range commands use.
  bool trySetRange(float minDistA, float maxDistA) { return setScaleRange(minDistA, maxDistA); }
  // Angle ranges as start and width in degrees.
  virtual bool setRollRange(float rollStartA, float rollRangeA);
  virtual bool setPanRange(float panStartA, float panRangeA);
  virtual bool setTiltRange(float tiltStartA, float tiltRangeA);
  virtual bool setSensitivity(float sensitivityA);
  virtual bool setMaxObjects(float maxObjectsA);
  virtual bool addObject(const ebs_Object& objectA);
  virtual bool clearObjects();
  virtual bool createGraph(const vde_DetInfo& infoA, egp_SpatialGraph& graphA) const;
  // The base: the two-argument form, and on success the activity as the
  // confidence when confPtrA is given.
  virtual bool createGraph(const vde_DetInfo& infoA, const eim_Image& imageA, egp_SpatialGraph& graphA,
                           float* confPtrA) const;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTOR_H_
