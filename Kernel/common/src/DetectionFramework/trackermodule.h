// vde_TrackerModule puts a tracker into the processing pipeline: each carrier
// handed in is one frame, which the attached vde_Tracker turns into tracks;
// each result taken out is one track (the frame's entries without the
// previous per-object ones, plus the track's graph, box, pose angles in
// convention 1, track id, confidence (c + 1) / 2 and approval exactly when
// c > 0), then carriers that are not approved. Text commands reach the
// tracker's setters; all but the two scale-range commands only when their
// allow flag is set. Every result carrier gets an object set of its own, so
// results taken out earlier and the frame's carrier stay as they were.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TRACKERMODULE_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TRACKERMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/DetectionFramework/tracker.h"

class vde_TrackerModule : public epi_Module {
 public:
  vde_TrackerModule() {}
  vde_TrackerModule(const vde_TrackerModule& moduleA);
  explicit vde_TrackerModule(const ebs_Object& objectA);
  ~vde_TrackerModule() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void uninit() override;

  void inProcess() const override;
  void outProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  using epi_Module::execute;
  // Handled commands return null. A command with values and a null
  // argument raises; so does one that reaches the tracker while none (or
  // an object that is no tracker) is attached.
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  // The module's own pointer form, for read-only values: the same dispatch.
  const void* execute(const ebs_String& commandA, const void* argPtrA);
  bool canExecute(const ebs_String& commandA) const override;

  virtual vde_TrackerModule& operator=(const vde_TrackerModule& moduleA);

  ebs_ObjectRef trackerRef;
  bool passColorImage = false;
  bool allowRegionChange = false;
  bool allowRollChange = false;
  bool allowPanChange = false;
  bool allowTiltChange = false;
  bool allowSensitivityChange = false;
  bool allowSmoothnessChange = false;
  bool allowQualityChange = false;
  vde_BoxParam boxParam;

 private:
  // The stored form into this module as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  vde_Tracker& tracker(const char* sigA) const;

  // The last frame's work.
  mutable vde_TrackInfoArr tracksE;
  mutable int32 cursorE = 0;
  mutable ebs_ObjectSet savedE;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_TRACKERMODULE_H_
