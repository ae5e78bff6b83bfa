// What the two learned-feature face detectors (the advanced and the channel
// detector) do alike around the image engine: the region a scan covers, the
// largest scale a window fits, the bound on the number of scales, the
// faces reported from the candidates, the reference graph placed at a face,
// and the checks of the reference distance and of the scan's sizes.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_DETECTORSCAN_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_DETECTORSCAN_H_

#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/Tensor/rect.h"

class egp_SpatialGraph;

namespace vlf_internal {

// regionA clamped to the image; inverted corners raise (sigA); an area of 0
// (taken in 64 bits) gives the empty rectangle, which scans the whole image.
ets_IntRect scanRegion(const ets_IntRect& regionA, const eim_ByteImage& imageA, const char* sigA);

// The largest scale at which a pw x ph window fits sectionA (with
// useBorderA: the part of the window inside bw x bh borders), lowered to
// limitA when that is not negative.
float largestScale(const ets_IntRect& sectionA, int32 pwA, int32 phA, int32 bwA, int32 bhA, bool useBorderA,
                   float limitA);

// Raises (sigA) when stepA from minA would need more than 1000 scales to
// reach maxA: a step just above 1 would scan millions.
void checkScaleCount(float minA, float maxA, float stepA, const char* sigA);

// The faces of candidatesA appended to infoArrA: clusters of overlapping
// candidates with at least hitsA members merged, moved by cornerA, refined
// by refineA (when set), their activity squashed into (-1, 1) and their pan
// and tilt passed through the optional vlf_AngleMap of panMapA, tiltMapA.
// With passA (each candidate's pass of a turned scan), a cluster whose
// members come from two or more passes needs one member fewer: a face
// rolled between two passes answers in both, each short of the windows it
// gives at a pass's own roll.
void reportFaces(const vde_DetInfoArr& candidatesA, float overlapThrA, int32 hitsA, const MergeSettings& mergeA,
                 const ets_Int2DVec& cornerA, const std::function<vde_DetInfo(const vde_DetInfo&)>& refineA,
                 const ebs_ObjectRef& panMapA, const ebs_ObjectRef& tiltMapA, vde_DetInfoArr& infoArrA,
                 const std::vector<int32>* passA = nullptr);

// refA turned by infoA's pose about the window centre (pw / 2, ph / 2),
// scaled by its scale and moved to its corner; nodes outside every group
// stay. The principal matrix is the pose.
void placeGraph(const egp_SpatialGraph& refA, const vde_DetInfo& infoA, int32 pwA, int32 phA,
                egp_SpatialGraph& graphA);

// The spatial graph refA holds; null for none or another class.
const egp_SpatialGraph* heldRefGraph(const ebs_ObjectRef& refA);

// Refuses, "<sigA>:\nnode %i of the reference graph is at a non-finite
// position", a graph refA holds with such a node: createGraph places every
// node on a find, so each graph the detector gives would hold one.
void checkRefGraphNodes(const ebs_ObjectRef& refA, const char* sigA);

// The distance of the nodes id1A and id2A in the graph refA holds; "<sigA>:
// \nCould not determine reference distance in reference graph" without
// such a graph or for a distance that is not positive (0 would make every
// scale infinite).
float refDistance(const ebs_ObjectRef& refA, int32 id1A, int32 id2A, const char* sigA);

// The same distance, 0 taken: for a range setter whose scales may then be
// infinite (a scan at such a scale covers an empty image and finds nothing)
// or no number (refused where the scan is set up). Without the graph or a
// node the same error.
float refDistanceOrZero(const ebs_ObjectRef& refA, int32 id1A, int32 id2A, const char* sigA);

// The widest border a detector takes. Every column of it widens the work
// image of every scale, which is sized from it unchecked; stored models use
// a few pixels (at most a window's width), so 1024 is never reached.
constexpr int32 kMaxBorderWidth = 1024;

// A border width from 0 to kMaxBorderWidth, else "<sigA>:\nborder width %i
// outside 0 .. 1024": checked where a scan is set up, so that a stored value
// still reads back.
void checkBorderWidth(int32 borderWidthA, const char* sigA);

// Any overlap threshold but NaN, else "<sigA>:\noverlap thr is not a
// number". Every number clusters (below 0 every box of some area joins the
// first head, from 1 on none joins); with NaN none joins either, but the
// clustering cannot look up the near boxes by their cells and compares every
// head with every window left, the square of their count: a stored detector
// that accepts most windows would hang the scan.
void checkOverlapThr(float thrA, const char* sigA);

// A main feature's pose (tilt, pan, roll) of finite angles, else "<sigA>:\n"
// whatA " has a pose that is no number" and the angles. A stored angle is
// read as it stands; the pose is every find's, and a graph placed by one
// that is not finite lies at non-finite positions.
void checkFinitePose(const vlf_Specs& specsA, const char* sigA, const std::string& whatA);

// A positive patch, a scale step above 1, a border width that
// checkBorderWidth takes and no negative border or section height, else
// "<sigA>:\n" and what is wrong; a border height above 31, else the work
// image's "<workImageSigA>:\n borderHeightE >= 32".
void checkScanSizes(int32 patchWidthA, int32 patchHeightA, float scaleStepA, int32 borderWidthA, int32 borderHeightA,
                    int32 sectionHeightA, const char* sigA, const char* workImageSigA);

}  // namespace vlf_internal

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_DETECTORSCAN_H_
