// Tracking: vde_TrackInfo, one tracked object in one frame (its face graph,
// track id and confidence; read in place only, the factory never makes it),
// vde_TrackInfoArr, the records a tracker fills per frame, and vde_Tracker,
// the abstract tracker with its frame operation, reset and the setters the
// tracker module forwards commands to (false where not supported). Objects
// of each class compare equal by class only.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TRACKER_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TRACKER_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Tensor/rect.h"

class vde_TrackInfo : public ebs_Object {
 public:
  vde_TrackInfo() {}
  vde_TrackInfo(const vde_TrackInfo& infoA);
  explicit vde_TrackInfo(const ebs_Object& objectA);
  ~vde_TrackInfo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vde_TrackInfo& operator=(const vde_TrackInfo& infoA);

  egp_SpatialGraph graph;
  int32 id = 0;
  float conf = 0.0f;
};

class vde_TrackInfoArr : public ebs_Object, public ert_TmplArr<vde_TrackInfo> {
 public:
  typedef ert_TmplArr<vde_TrackInfo> Arr;

  vde_TrackInfoArr() {}
  vde_TrackInfoArr(const vde_TrackInfoArr& arrA);
  explicit vde_TrackInfoArr(const ebs_Object& objectA);
  ~vde_TrackInfoArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A negative stored count, or one the data left cannot hold, is refused
  // before the array changes. An element that fails to read leaves the new
  // size and the elements read so far.
  esm_InStream& read(esm_InStream& inA) override;
  // Releases the block (elements only when owned); fitMemory stays.
  void free() override { Arr::free(); }
  virtual vde_TrackInfoArr& operator=(const vde_TrackInfoArr& arrA);

  using Arr::size;
};

class vde_Tracker : public ebs_Object {
 public:
  vde_Tracker() {}
  vde_Tracker(const vde_Tracker& trackerA) : ert_RefCounted(), ebs_Object(trackerA) {}
  // Empty, then the assignment from an ebs_Object: another class raises.
  explicit vde_Tracker(const ebs_Object& objectA) { operator=(objectA); }
  ~vde_Tracker() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  void free() override {}

  virtual vde_Tracker& operator=(const vde_Tracker& trackerA);
  virtual void reset() = 0;
  // One frame (time stamp negative when it has none): the records of the
  // objects tracked in it replace infoArrA's contents; returns their number.
  virtual int32 process(const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA) const = 0;
  virtual bool setRegion(const ets_IntRect& regionA);
  virtual bool setScaleRange(float minDistA, float maxDistA);
  virtual bool setRollRange(float rollStartA, float rollRangeA);
  virtual bool setPanRange(float panStartA, float panRangeA);
  virtual bool setTiltRange(float tiltStartA, float tiltRangeA);
  virtual bool setSensitivity(float sensitivityA);
  virtual bool setSmoothness(float smoothnessA);
  virtual bool setQuality(float qualityA);
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TRACKER_H_
