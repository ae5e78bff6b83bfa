// What the patch creators share: one square gray patch warped out of an
// image (centre, frame of its axes, optional turn), mirrored for a negative
// spin, and turned into a vector: the pixels in row order, mean removed,
// scaled to length 1 (all zeros for a uniform patch), or an image vector
// map's output; a cue info's own vector map last. Patch sides are
// round(2 radius), halves to even; a radius below 1 or not a number is
// "radius < 1", a side above vfv_kMaxPatchSide is refused.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_PATCHSAMPLER_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_PATCHSAMPLER_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/FeatureVector/cueinfo.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/mat2d.h"

class eim_ImageVecMap;
class ets_VectorMap;

// The largest patch side a cue's radius may ask for.
const int32 vfv_kMaxPatchSide = 1024;
// The largest feature vector a creator builds (floats).
const int32 vfv_kMaxVectorSize = 1 << 24;

// The side of radiusA's patch; "<sigA>:\nradius < 1" for a radius below 1
// or not a number, "<sigA>:\npatch side of radius %g is above %i" beyond
// the cap.
int32 vfv_patchSide(float radiusA, const char* sigA);

// patchA (sideA x sideA) shows imageA at centreA + frameA * Rot( angDegA ) *
// ( (u, v) - (h, h) ), h = (side - 1) / 2, Rot by angDegA degrees (the turn
// only when turnA): the map from the image into the patch is the frame's
// inverse (zero when singular: an all-zero patch) turned back, through a
// bilinear warp with the step limit 3.
void vfv_warpPatch(const eim_ByteImage& imageA, const ets_Float2DVec& centreA, const ets_Float2DMat& frameA,
                   bool turnA, float angDegA, int32 sideA, eim_ByteImage& patchA, ebs_ByteArr& bufferA);

// The pixels in row order as floats, mean (summed in double) removed, then
// scaled by 1 / sqrt( sum of squares ) when that is above 0.
void vfv_patchVector(const eim_ByteImage& patchA, ets_FloatVec& vecA);

// The cue's vector map held by mapA, null when it holds none; an object that
// is no vector map raises "<sigA>:\ninvalid vector map <class>". Resolved
// before the output vector is written, so a refused map leaves it unchanged.
const ets_VectorMap* vfv_cueMap(const ebs_ObjectRef& mapA, const char* sigA);

// vecA = the patch's vector (imageMapA's for it when set, else
// vfv_patchVector), then cueMapA's result for that when set. With a map the
// vector is built aside and vecA written last, so a map that raises leaves
// vecA as it was.
void vfv_cueVector(const eim_ByteImage& patchA, const eim_ImageVecMap* imageMapA, const ets_VectorMap* cueMapA,
                   ets_FloatVec& vecA);

// One cue's patch at its own position in imageA: the surface normal's
// foreshortening turned by the cue's angle, mirrored for a negative spin,
// then the vector from the creator's image vector map (localImgVecMapA) or
// the cue's own (both set raises "localImgVecMapE and ivmap in cue info
// cannot both be specified at the same time"; an object that is no image
// vector map raises), else the patch vector; the cue's map last.
void vfv_cuePatch(const vfv_CueInfo& infoA, const eim_ByteImage& imageA, const ebs_ObjectRef& localImgVecMapA,
                  eim_ByteImage& patchA, ebs_ByteArr& bufferA, ets_FloatVec& vecA, const char* sigA);

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_PATCHSAMPLER_H_
