// vde_DetectorModule runs an attached vde_Detector over the image of each
// carrier handed in and hands out one carrier per detection, strongest
// first: the frame's entries without the previous per-object ones, plus the
// detection's graph, box, pose angles (tilt, pan, roll), confidence
// (c + 1) / 2 and approval exactly when its activity is above 0; then
// carriers that are not approved. When no detection reaches 0 only the
// strongest is handed out. Text commands change the detector's search, all
// but the scale range and the region only when allowed. Every result
// carrier gets an object set of its own, so results taken out earlier and
// the frame's carrier stay as they were.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTORMODULE_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTORMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Tensor/rect.h"

class vde_DetectorModule : public epi_Module {
 public:
  vde_DetectorModule() : scanRegion(0, 0, 0, 0) {}
  vde_DetectorModule(const vde_DetectorModule& moduleA);
  explicit vde_DetectorModule(const ebs_Object& objectA);
  ~vde_DetectorModule() override {}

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
  // Region (0, 0, 0, 0), every flag false, next output 0.
  void reset() override;
  using epi_Module::execute;
  // Handled commands return null. A command with values and a null
  // argument raises; so does one that reaches the detector while none (or
  // an object that is no detector) is attached.
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vde_DetectorModule& operator=(const vde_DetectorModule& moduleA);

  ebs_ObjectRef detectorRef;
  ets_IntRect scanRegion;  // (0, 0, 0, 0): the whole image
  bool passColorImage = false;
  bool allowRollChange = false;
  bool allowPanChange = false;
  bool allowTiltChange = false;
  bool allowSensitivityChange = false;
  bool allowMaxObjectsChange = false;

 private:
  vde_Detector& detector(const char* sigA) const;

  // The last input's work.
  mutable vde_DetInfoArr detectionsE;
  mutable ebs_IntArr orderE;
  mutable int32 nextE = 0;
  mutable ebs_ObjectSet savedE;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETECTORMODULE_H_
