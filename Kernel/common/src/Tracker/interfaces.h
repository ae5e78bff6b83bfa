// The four abstract bases of the tracking components, without data or
// stored form of their own: vtr_Flow moves a graph's nodes from image to
// image, vtr_Filter smooths measured graphs over time, vtr_Revisor searches
// an image near a graph for the object again, and vtr_Track follows one
// object. Each compares equal to any object of its family (classes only)
// and refuses assignment from another family with its conversion error.
// Work operations are const; implementations keep their run state in
// members those operations may change, so one object serves one thread at
// a time. vtr_Track's operations raise "function is not implemented in"
// naming the object's own class unless a derived class replaces them.
#ifndef KERNEL_COMMON_SRC_TRACKER_INTERFACES_H_
#define KERNEL_COMMON_SRC_TRACKER_INTERFACES_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/tracker.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/image.h"

class vtr_Flow : public ebs_Object {
 public:
  vtr_Flow() {}
  vtr_Flow(const vtr_Flow& flowA) : ert_RefCounted(), ebs_Object(flowA) {}
  // Any object of the family; another class raises the conversion error.
  explicit vtr_Flow(const ebs_Object& objectA) { operator=(objectA); }
  ~vtr_Flow() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  void free() override {}

  virtual vtr_Flow& operator=(const vtr_Flow&) { return *this; }
  // Starts following the nodes of inGraphA from imageA.
  virtual void init(const eim_Image& imageA, const egp_SpatialGraph& inGraphA) const = 0;
  // Moves outGraphA's nodes in place onto imageA; the confidence of the
  // moved graph (0 or below: lost).
  virtual float process(const eim_Image& imageA, egp_SpatialGraph& outGraphA) const = 0;
};

class vtr_Filter : public ebs_Object {
 public:
  vtr_Filter() {}
  vtr_Filter(const vtr_Filter& filterA) : ert_RefCounted(), ebs_Object(filterA) {}
  // Any object of the family; another class raises the conversion error.
  explicit vtr_Filter(const ebs_Object& objectA) { operator=(objectA); }
  ~vtr_Filter() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  void free() override {}

  virtual vtr_Filter& operator=(const vtr_Filter&) { return *this; }
  virtual void reset() {}
  virtual float process(float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA,
                        egp_SpatialGraph& outGraphA) const = 0;
  virtual float predict(double timeA, egp_SpatialGraph& outGraphA) const = 0;
  virtual void smoothness(float) {}
};

class vtr_Revisor : public ebs_Object {
 public:
  vtr_Revisor() {}
  vtr_Revisor(const vtr_Revisor& revisorA) : ert_RefCounted(), ebs_Object(revisorA) {}
  // Any object of the family; another class raises the conversion error.
  explicit vtr_Revisor(const ebs_Object& objectA) { operator=(objectA); }
  ~vtr_Revisor() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  void free() override {}

  virtual vtr_Revisor& operator=(const vtr_Revisor&) { return *this; }
  // Whether the revisor searches with a detector (the owner hands its
  // detector over only then).
  virtual bool usesDetector() { return false; }
  // The borrowed detector (never owned or stored).
  virtual vde_Detector* detector() { return nullptr; }
  virtual void detector(vde_Detector*) {}
  // Above 0: found, its graph in outGraphA; 0 or below: outGraphA unused.
  virtual float process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                        egp_SpatialGraph& outGraphA) const = 0;
  virtual bool setSensitivity(float) { return false; }

  // The same slots under the names some callers use.
  bool needsDetector() { return usesDetector(); }
  void setDetector(vde_Detector* detectorPtrA) { detector(detectorPtrA); }
};

class vtr_Track : public ebs_Object {
 public:
  vtr_Track() {}
  vtr_Track(const vtr_Track& trackA) : ert_RefCounted(), ebs_Object(trackA) {}
  // Any object of the family; another class raises the conversion error.
  explicit vtr_Track(const ebs_Object& objectA) { operator=(objectA); }
  ~vtr_Track() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  void free() override {}

  virtual vtr_Track& operator=(const vtr_Track&) { return *this; }
  virtual const egp_SpatialGraph& graph() const;
  virtual float confidence() const;
  virtual int32 trackId() const;
  virtual vde_TrackInfo trackInfo() const;
  virtual void quality(float qualityA);
  virtual void smoothness(float smoothnessA);
  virtual void init(vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                    float confidenceA, double timeA, int32 idA);
  virtual float process(const eim_Image& imageA, double timeA);
  virtual void inject(const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double timeA);

 private:
  [[noreturn]] void notImplemented(const char* signatureA) const;
};

#endif  // KERNEL_COMMON_SRC_TRACKER_INTERFACES_H_
