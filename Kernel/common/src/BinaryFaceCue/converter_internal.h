// The steps the binary-face-cue converters share: the held objects checked
// before use (a landmark module, a reference graph, the carrier's gray image
// and landmark graph, each refused with "<signature>:\n<reason>" when absent
// or of another class), the confidence and eye-distance gates, the scaling
// of the reference graph to the set eye distance, and the output of a cue
// under epi_MAIN_VISUAL_CUE inside an evc_IdCue with the carrier's image id.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_CONVERTER_INTERNAL_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_CONVERTER_INTERNAL_H_

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/vectormap.h"
#include "Kernel/common/src/VisualCue/cue.h"

namespace vfh_internal {

// The module a landmark reference holds (null when empty); another class is
// refused.
epi_Module* landmarkerOf(const ebs_ObjectRef& refA, const char* signatureA);
// The reference graph a reference holds; empty or another class is refused.
const egp_SpatialGraph& refGraphOf(const ebs_ObjectRef& refA, const char* signatureA);

// Runs the landmark module (when given) on dcrA, which then takes over its
// output; then the gates (a limit of -1.0 is off; the confidence first, a
// value equal to its limit passing). False, with the visual cue removed from
// dcrA, when a gate fails.
bool prepareCarrier(epi_CommonDCR& dcrA, epi_Module* landmarkerA, float minConfidenceA, float minEyeDistanceA,
                    const char* signatureA);

// The carrier's face, held so that a later output replacing an entry cannot
// free it; a missing image or graph, or an object that is no image or no
// spatial graph, is refused. Which image classes a step takes is its warp's
// to decide (a colour image is aligned through its luminance, the inverse
// warp takes gray images only).
struct Face {
  ebs_ObjectPtr imageHold;
  ebs_ObjectPtr graphHold;
  const eim_Image* image = nullptr;
  const egp_SpatialGraph* graph = nullptr;
};
Face faceOf(const epi_CommonDCR& dcrA, const char* signatureA);

// Scales graphA about its centre of gravity so that its eyes lie
// eyeDistanceA apart; a graph without eye nodes raises "reference graph has
// no eye nodes".
void scaleToEyeDistance(egp_SpatialGraph& graphA, float eyeDistanceA, const char* signatureA);

// The x-y position of the node of that id; a missing node is refused.
ets_Float2DVec nodeXY(const egp_SpatialGraph& graphA, int32 idA, const char* signatureA);

// A work image side from a float extent: truncated toward zero (NaN 0,
// saturating); 0 or less, or above 16384 pixels, is refused.
int32 workSide(float extentA, const char* whatA, const char* signatureA);

// The node selection of a patch bit: every node for -1, else the nodes of
// that flag bit; a bit outside -1 .. 31 is refused.
ebs_BitField patchSelection(int32 patchBitA, const char* signatureA);

// A patch width from 0 to 4096 pixels; anything else is refused.
void checkPatchWidth(int32 patchWidthA, const char* signatureA);

// The frame around the nodes of graphA that selectionA selects, widened by
// marginA on every side; graphA moves so that the frame starts at the
// origin. Its sides go through workSide.
struct Frame {
  int32 width;
  int32 height;
};
Frame boxFrame(egp_SpatialGraph& graphA, ebs_BitField selectionA, int32 marginA, const char* signatureA);

// The face brought into the frame of graphA (already scaled and moved to the
// frame's origin): with warpImageA a linear radial-basis warp of frameA's
// size, the patch centres staying graphA's positions; without it graphA moves
// a further marginA right and down, the image is aligned by a mirrored rigid
// transform into a frame patchWidthA larger each way, and graphA follows the
// face through a thin-plate spline (landmarks where the face has them,
// interpolated elsewhere).
void normalizeFace(const Face& faceA, bool warpImageA, const Frame& frameA, int32 marginA, int32 patchWidthA,
                   egp_SpatialGraph& graphA, ege_RBFMap2D& mapA, eim_ByteImage& imageA);

// A held vector map, or null when empty; another class is refused.
const ets_VectorMap* vectorMapOf(const ebs_ObjectRef& refA, const char* nameA, const char* signatureA);

// A float position rounded to the nearest integer, halves to even (NaN 0),
// kept within +-2^30 so that a patch around it stays within int32.
int32 nearestPixel(float valueA);

// The evc_IdCue under epi_MAIN_VISUAL_CUE (kept when it is one) gets the
// carrier's image id and a copy of cueA.
void putCue(epi_CommonDCR& dcrA, const evc_Cue& cueA);

}  // namespace vfh_internal

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_CONVERTER_INTERNAL_H_
