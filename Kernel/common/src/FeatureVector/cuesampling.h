// What the image-transform creators share: the work image (and graph) an
// optional image transform makes, and the walk over a cue model's entries:
// each entry's vector (a cue and, with a symmetric model, its mirror
// partner's appended) through the local vector map, concatenated; the
// confidence map's value of the whole (1 without one), then the global
// vector map. The symmetric model is made through the class registry over
// the held model, shared, not copied, for the one call.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_CUESAMPLING_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_CUESAMPLING_H_

#include <functional>

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/FeatureVector/cuemodel.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

// Without a transform: imageA as gray bytes (and graphA copied into
// graphOutA when given). Else the transform's process with three arguments
// (graphOutA null) or four. A transform of another class raises
// "<sigA>:\nInvalid image trafo (<class>). vde_ImageTrafo expected".
void vfv_transformInput(const ebs_ObjectRef& trafoA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                        eim_ByteImage& workA, egp_SpatialGraph* graphOutA, const char* sigA);

// A creator's local and global vector maps and its confidence map.
struct vfv_CueMaps {
  const ebs_ObjectRef& local;
  const ebs_ObjectRef& conf;
  const ebs_ObjectRef& global;
};

// Each map empty or of its kind, else "<sigA>:\n<key> of class '%s' is not
// a <kind>" (keys "local vector map", "conf map", "global vector map").
void vfv_checkCueMaps(const vfv_CueMaps& mapsA, const char* sigA);

// The walk: modelRefA holds the model ("cue model missing", "invalid cue
// model"), then the maps are checked as above; symmetricA
// walks a symmetric model over it with the x centre xCenterA in pairs.
// sampleA fills the vector of one entry. workA is emptied first (storage
// kept) and holds the result; vecA gets a copy; returns the confidence.
// A vector beyond vfv_kMaxVectorSize raises before it is appended.
float vfv_sampleModel(const ebs_ObjectRef& modelRefA, bool symmetricA, float xCenterA, const vfv_CueMaps& mapsA,
                      const std::function<void(const vfv_CueInfo&, ets_FloatVec&)>& sampleA, ets_FloatVec& workA,
                      ets_FloatVec& vecA, const char* sigA);

// The mapped creators' placement of cue positions: the reference graph
// held by refGraphA scaled about its centre of gravity so that the
// distance's nodes lie its value apart, moved so that the node originIdA
// (when not negative) lies at the origin, and a radial-basis map (linear
// affine part, linear basis) fitted from it to workGraphA over the shared
// node ids into placeA. Refused first: an empty or foreign reference graph,
// a graph without the distance's nodes (distance -1) or with them
// coinciding (0), a value of 0 or not finite (a negative value is taken
// and turns the frame through its centre); then
// "<sigA>:\noriginIdE (%i) on in ref graph" for an origin id no node has.
void vfv_placementMap(const ebs_ObjectRef& refGraphA, const vde_RefDistance& distanceA, int32 originIdA,
                      const egp_SpatialGraph& workGraphA, ege_RBFMap2D& placeA, const char* sigA);

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_CUESAMPLING_H_
