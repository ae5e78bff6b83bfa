// Local detectors refine a landmark graph on an image: given an image and an
// input graph they write an output graph and return a confidence. The
// vde_LocalDetector base holds no data; its image form sends byte images to
// the byte-image form and refuses other images, the byte-image form calls
// the image form back, so a detector overrides one of the two (one that
// overrides neither gets "function is not implemented" instead of endless
// recursion). offset is the pose (tilt, pan) a detector was made for.
// The composites own their members: a sequence runs them one after another
// on one working graph; a parallel array runs them side by side on the same
// input and fuses their graphs ("max conf", "append nodes" or "fuse
// graphs"). Members are taken on read whatever their class and checked
// before they run; an empty member place counts as a member of the wrong
// class. Input and output
// graph may be the same object; an output is written only when process
// completes. Any two local detectors compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LOCALDETECTOR_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LOCALDETECTOR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class vde_LocalDetector : public ebs_Object {
 public:
  vde_LocalDetector() {}
  vde_LocalDetector(const vde_LocalDetector& detectorA) : ert_RefCounted(), ebs_Object(detectorA) {}
  // Any local detector; another class raises the conversion error.
  explicit vde_LocalDetector(const ebs_Object& objectA) { operator=(objectA); }
  ~vde_LocalDetector() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vde_LocalDetector& operator=(const vde_LocalDetector& detectorA);
  // (tilt, pan) in degrees, convention 0.
  virtual ets_Float2DVec offset() const;
  // The offset under the name the landmark detectors' users know it by.
  ets_Float2DVec refPose() const { return offset(); }
  virtual float process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const;
  virtual float process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                        egp_SpatialGraph& outGraphA) const;
};

class vde_LocalDetectorSequence : public vde_LocalDetector {
 public:
  vde_LocalDetectorSequence() {}
  vde_LocalDetectorSequence(const vde_LocalDetectorSequence& detectorA);
  explicit vde_LocalDetectorSequence(const ebs_Object& objectA);
  ~vde_LocalDetectorSequence() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Members are read whatever their class; process and offset refuse a
  // member that is no local detector.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  vde_LocalDetector& operator=(const vde_LocalDetector& detectorA) override;
  // The mean of the members' offsets; (0, 0) without members.
  ets_Float2DVec offset() const override;
  using vde_LocalDetector::process;
  // The mean of the members' confidences (0 without members).
  float process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const override;
  virtual vde_LocalDetectorSequence& operator=(const vde_LocalDetectorSequence& detectorA);

  ebs_ObjectList sequence;
};

class vde_LocalDetectorPrlArr : public vde_LocalDetector {
 public:
  vde_LocalDetectorPrlArr() {}
  vde_LocalDetectorPrlArr(const vde_LocalDetectorPrlArr& detectorA);
  explicit vde_LocalDetectorPrlArr(const ebs_Object& objectA);
  ~vde_LocalDetectorPrlArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // Version 1.00 has no fusion method (it keeps its value). The array is
  // read whatever its class; process and offset refuse one that is no
  // collection of local detectors.
  esm_InStream& read(esm_InStream& inA) override;
  // Releases the array; the fusion method stays.
  void free() override { arr.release(); }
  vde_LocalDetector& operator=(const vde_LocalDetector& detectorA) override;
  ets_Float2DVec offset() const override;
  using vde_LocalDetector::process;
  float process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const override;
  virtual vde_LocalDetectorPrlArr& operator=(const vde_LocalDetectorPrlArr& detectorA);

  // Members (0 for an empty reference).
  int32 size() const;

  ebs_ObjectRef arr;        // an ebs_ObjectCollection of local detectors
  ebs_String fusionMethod;  // "", "max conf", "append nodes" or "fuse graphs"
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_LOCALDETECTOR_H_
