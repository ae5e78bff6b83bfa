// vtr_GaborFlow, the flow of the tracking library: init warps the frame so
// that the face's reference graph (turned to the start graph's tilt and pan
// and scaled to the reference distance) sits in a small square work image
// and takes Gabor jets at a fixed set of feature points there; process warps
// each new frame the same way, re-finds the points by jet displacement
// estimation, refits the image-to-work-image transform, and returns the
// start graph moved by the accumulated motion with the mean jet similarity
// plus an offset as confidence. Parameters are stored (1.01 written; 1.00
// read with its single-float reference distance and, in binary, its second
// version word) and assigned (reference graph cloned); the working state
// (images, transforms, jets, points) is neither stored nor copied, so a copy
// needs its own init. init refuses parameters it cannot work with (empty
// reference, a reference node missing, work width outside 1 .. 4096,
// empty init cluster) and takes any reference distance value or node pair;
// process before init raises, and so do a work width outside that range and
// more than 1000 disp iterations set after init (a read or an assignment),
// and its refit for a stored track type
// the fit does not handle; a refit is taken as it comes (a singular one
// warps the later frames to blank work images). Frames are byte images or the
// luminance plane of segmented luminance-chrominance images.
#ifndef KERNEL_COMMON_SRC_TRACKER_GABORFLOW_H_
#define KERNEL_COMMON_SRC_TRACKER_GABORFLOW_H_

#include <vector>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/aphspccueimg.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tracker/interfaces.h"

class vtr_GaborFlow : public vtr_Flow {
 public:
  static const int32 kMaxWorkWidth = 4096;
  static const int32 kMaxDispIterations = 1000;

  vtr_GaborFlow() {}
  vtr_GaborFlow(const vtr_GaborFlow& flowA);
  explicit vtr_GaborFlow(const ebs_Object& objectA);
  ~vtr_GaborFlow() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vtr_Flow& operator=(const vtr_Flow& flowA) override;
  void init(const eim_Image& imageA, const egp_SpatialGraph& inGraphA) const override;
  float process(const eim_Image& imageA, egp_SpatialGraph& outGraphA) const override;
  virtual vtr_GaborFlow& operator=(const vtr_GaborFlow& flowA);

  bool initialized() const { return initializedE; }
  // Image coordinates of the next frame to work-image coordinates.
  const ets_Float2DAlt& currentTransform() const { return currentAltE; }
  const ege_Cluster2D& points() const { return pointsE; }

  egc_GaborParam gaborParamE;
  ebs_ObjectRef refGraphE;
  vde_RefDistance refDistanceE;
  int32 workWidthE = 0;
  int32 yOffsE = 0;
  ege_Cluster2D initClusterE;
  int32 dispIterationsE = 0;
  float simThrE = 0.0f;
  float confOffsetE = 0.0f;
  ets_AltType trackTypeE = ets_RIGID;

 private:
  void warp(const eim_ByteImage& imageA) const;

  mutable bool initializedE = false;
  mutable eim_ByteImage workImageE;
  mutable ebs_ByteArr warpBufferE;
  mutable egc_APhSpcCueImg cueImageE;
  mutable ets_Float2DAlt startAltE;
  mutable ets_Float2DAlt currentAltE;
  mutable egp_SpatialGraph startGraphE;
  mutable egc_APhHomCueArr refJetsE;
  mutable egc_APhHomCueArr prevJetsE;
  mutable ege_Cluster2D pointsE;
  mutable ege_Cluster2D foundBeforeE;
  mutable ege_Cluster2D foundAfterE;
  mutable std::vector<uint8> foundE;
};

#endif  // KERNEL_COMMON_SRC_TRACKER_GABORFLOW_H_
