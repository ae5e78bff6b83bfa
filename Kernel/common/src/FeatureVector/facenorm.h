// What the cue-model creators that warp the face share: the face
// normalisation (the face warped into a canonical frame built from a 3-D
// reference graph with the head's roll removed, a rigid pose and a
// radial-basis residual map carrying the cue model's points into it), the
// local surface frame of a cue point and the weighting of a cue's sample
// against its mirror partner's. Node selections here take every node (the
// flag word 0xFFFFFFFF).
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_FACENORM_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_FACENORM_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FeatureVector/cuemodel.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Tensor/float3dalt.h"

// The largest side of the canonical face image.
const int32 vfv_kMaxCanvasSide = 4096;

// A creator's stored settings that the normalisation reads.
struct vfv_FaceNormSettings {
  const ebs_ObjectRef& refGraph;
  float eyeDistance;
  float border;
  const ebs_ObjectRef& cueModel;
  bool histEqualization;
};

// A creator's working members of the normalisation; process overwrites
// them on every call (one thread per creator).
class vfv_FaceNormalizer {
 public:
  // imageA checked ("%s:\nimageA must be eim_ByteImage"), then the cue
  // model ("cue model missing", "invalid cue model"), then the reference
  // graph (empty or foreign, no eye nodes, coinciding eyes) and the eye
  // distance (any finite number), all before any member changes.
  // Leaves the canonical image, the pose (normalised reference frame to
  // canonical image) and the residual map; returns the held cue model.
  // A canvas side that is not finite or above vfv_kMaxCanvasSide raises
  // (the work graph has changed by then).
  const vfv_CueModel& normalize(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                const vfv_FaceNormSettings& settingsA, const char* sigA);

  egp_SpatialGraph workGraphE;
  ege_RBFMap2D rbfMapE;
  eim_ByteImage warpedImageE;
  eim_HistEqualization histEqualizerE;
  ebs_ByteArr warpBufferE;
  ets_Float3DAlt poseE;
};

// surfaceA normalised (a zero vector stays zero) and the rotation that
// carries (0, 0, -1) onto it; the identity for a normal without an x-y
// part.
ets_Float3DMat vfv_surfaceRotation(const ets_Float3DVec& surfaceA);
// matA times that rotation, tilted back toward the viewing axis until its
// third column makes at most maxDepthAngleA degrees with +z (no limit from
// 180 up).
ets_Float3DMat vfv_surfaceFrame(const ets_Float3DVec& surfaceA, const ets_Float3DMat& matA, float maxDepthAngleA);
// The shares of a cue (normal surfaceAA) and its mirror partner (surfaceBA)
// under the pose matrix: expf( -d.z * weightExpA ) each, d the posed unit
// normal, divided by their sum; 0.5 each when the sum is 0 or not finite.
// The two shares sum to 1.
void vfv_pairWeights(const ets_Float3DMat& poseMatA, const ets_Float3DVec& surfaceAA, const ets_Float3DVec& surfaceBA,
                     float weightExpA, float& shareAA, float& shareBA);

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_FACENORM_H_
