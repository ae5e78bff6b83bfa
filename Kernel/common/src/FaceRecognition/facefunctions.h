// The vfr_ library's free functions: landmark-graph helpers (mirror ids, the
// eye nodes 0 and 1), a 32-bit image stamp, rotation of an image into the
// canvas that holds it whole, ring-band Fourier amplitudes and one Gabor
// wavelet coefficient. The float-image normalisation and background fade
// live with the pose features, which use them too (PoseFeature/
// facenormalize.h, included here). Nothing is kept between calls; the graph
// functions move the graph's node cursor, so one graph serves one thread.
// Bad arguments raise ert_Error: a sample count below 1, a non-finite angle
// or a rotated size beyond int32, and an image too narrow to fade.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FACEFUNCTIONS_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FACEFUNCTIONS_H_

#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/PoseFeature/facenormalize.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/floatvec.h"

// The left-right partner of a node id, the id itself on the centre line, -1
// for none (ids outside 0 .. 241 included).
int32 vfr_mirrorId(int32 idA);
// Every id replaced by its partner in node order; an id without one stops
// the walk with an error, the ids before it staying replaced.
void vfr_mirrorIds(egp_SpatialGraph& graphA);

// Of the first nodes with ids 0 and 1: their midpoint (an error without
// both), their x-y distance and their 3-D distance (-1 without both).
ets_Float3DVec vfr_eyeCenter(const egp_SpatialGraph& graphA);
float vfr_eyeDistance(const egp_SpatialGraph& graphA);
float vfr_eyeDistance3D(const egp_SpatialGraph& graphA);

// About samplesA pixels summed on two staggered grids; never 0.
uint32 vfr_imageStamp(const eim_ByteImage& imageA, int32 samplesA);

// The source turned by angleA (radians) about its centre into outA, sized
// to hold all of it; returns the map from source to output coordinates.
ets_Float2DAlt vfr_rotateImage(const eim_ByteImage& sourceA, float angleA, eim_ByteImage& outA);
ets_Float2DAlt vfr_rotateImage(const eim_RGBByteImage& sourceA, float angleA, eim_RGBByteImage& outA);

// Radius-weighted Fourier amplitudes of the faded, normalised image (or of
// the section of widthA x heightA centred on xA, yA) whose radius lies in
// [kMinA, kMaxA) scaled by half the width over pi: the upper half in scan
// order, cut to what was found and scaled to length 1; or the whole
// amplitude image with the pixels outside the band set to 0. The working
// image must be square, a power of two and at least 8 wide (the
// transform's errors otherwise).
void vfr_spectrumRingVec(const eim_Image& imageA, ets_FloatVec& outA, float kMinA, float kMaxA);
void vfr_spectrumRingVec(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                         ets_FloatVec& outA, float kMinA, float kMaxA);
// The square section's ring vector, and every radius-weighted amplitude of
// the upper half added to bin min( round( P r / ( w / 2 ) ), P - 1 ) of
// profileSumA (P its size, round to nearest with halves to even;
// profileCountA counts them). Nothing is added
// when P is 0 or the two arrays differ in size.
void vfr_spectrumRingVec(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, ets_FloatVec& outA, float kMinA,
                         float kMaxA, ebs_FloatArr& profileSumA, ebs_IntArr& profileCountA);
void vfr_spectrumRingImage(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                           eim_FloatImage& outA, float kMinA, float kMaxA);

// The mean-free response of a Gabor wavelet with wave vector kA and width
// sigmaA at posA, summed over the disc where the envelope is above 1/cutA;
// (0, 0) for a zero wave vector or sigma, a cut of 1 or less, or arguments
// that give no finite disc.
ebs_Complex vfr_gaborCoefficient(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kA,
                                 float sigmaA, float cutA);

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FACEFUNCTIONS_H_
