// vpf_Feature, the abstract pose feature: it scores one patchWidth() x
// patchHeight() window and answers a float activity, negative when a cascade
// rejected the window. Scanners evaluate it on a summed-area table (uint32
// cells, modulo-2^32 corner differences); the byte-patch overloads read rows
// imageWidthA bytes apart. The base carries no data: its defaults are no
// graph, no roll features and the "not implemented" refusals naming the
// object's own class. Any two features compare equal (no contents are
// compared). Evaluations may fill caches, so one object serves one thread.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_FEATURE_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_FEATURE_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"

class egp_SpatialGraph;
class vpf_Sample;

class vpf_Feature : public ebs_Object {
 public:
  vpf_Feature() {}
  vpf_Feature(const vpf_Feature&) : ert_RefCounted(), ebs_Object() {}
  ~vpf_Feature() override {}

  // The class check against vpf_Feature, then the typed assignment of the
  // actual class.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  void free() override {}

  virtual vpf_Feature& operator=(const vpf_Feature& featureA);
  virtual int32 patchWidth() const = 0;
  virtual int32 patchHeight() const = 0;
  virtual bool hasGraph() const { return false; }
  virtual const egp_SpatialGraph& graph() const;
  virtual bool hasRollFeatures() const { return false; }
  // The same answer under the name the detectors' roll-range checks and the
  // summed-area-table features' and the sequences' callers use.
  bool hasRollHandling() const { return hasRollFeatures(); }
  // iPatchA is the table cell at the window's top-left corner, iWidthA the
  // cells per table row, invDevA 1 / the window's standard deviation.
  virtual float activity(const uint32* iPatchA, int32 iWidthA, float invDevA) const;
  // invDevA is 0 for a window without deviation.
  virtual float activity(const uint8* patchA, int32 imageWidthA, float avgA, float invDevA) const = 0;
  // The window's mean and inverse deviation are computed here first; a
  // window without pixels (width or height at most 0) gets 0 and 0.
  virtual float activity(const uint8* patchA, int32 imageWidthA) const;
  // The sample's bytes as one patch (rows patchWidth() apart) with its
  // stored mean and inverse deviation; a sample with fewer bytes than the
  // patch is refused.
  virtual float activity(const vpf_Sample& sampleA) const;
  virtual void rotateRight90();
  virtual void rotateLeft90();
  virtual void mirrorX();
  virtual void mirrorY();
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_FEATURE_H_
