// Scans of one feature over an integral image and what turns its activities
// into detections: the exhaustive scans over positions and scales (plain,
// over a list of mirror codes, positives only, best only), the scan of a
// region around an expected centre, the local maximum search, and the
// overlap merging of detections. Positions are ets_Float3DVec (x, y, scale)
// with x and y the upper-left corner of the scaled patch ("uls"); detection
// lists are parallel arrays whose count is the positions array's. Scaled
// sizes and strides are nearest-even int16 values (ebs_nearestInt16); window
// bounds from float positions truncate toward zero and saturate. A scale
// ladder that could not advance (a step factor not above 1, a start scale
// not above 0) is refused with ert_Error before anything is evaluated; merges refuse arrays of unequal
// length before they change anything. No shared state: scans may run in
// parallel on different outputs as far as the feature allows.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_SCAN_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_SCAN_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

// Every detection (activity above 0) over the ladder of the feature's
// preferred scales inside the caller's range, merged at the overlap
// threshold when it is below 1; without a detection the best position alone
// (refined around it in steps of 1 when refineA is set). Returns the count.
int32 erf_scanImage(const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA,
                    ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, bool refineA, float overlapA);

// The same once per mirror code of mirrorArrA, each detection with its code.
int32 erf_scanImageMirror(const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA,
                          const ebs_IntArr& mirrorArrA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                          ebs_IntArr& mirrorOutArrA, bool refineA, float overlapA);

// The detections only (possibly none), merged as erf_scanImage merges.
int32 erf_scanImagePositives(const eim_IntImage& imageA, const erf_ScanFeature& featureA,
                             const erf_ScanParam& paramA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                             float overlapA);

// The first position of the highest activity; (0, 0, 1) when nothing was
// evaluated. actPtrA, when given, receives the activity (untouched with
// fewer than two reference points).
ets_Float3DVec erf_scanBest(const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA,
                            float* actPtrA);

// Detections around centreA (patch centre and start scale): half-widths and
// a scale ratio in rangeA, steps and a scale factor in stepA. Refused with
// the ladder's errors, and a range ratio whose lower scale bound s0 / ratio
// is not above 0.
int32 erf_scanRegion(const eim_IntImage& imageA, const erf_Feature& featureA, const ets_Float3DVec& centerA,
                     const ets_Float3DVec& rangeA, const ets_Float3DVec& stepA, ets_Float3DVecArr& posArrA,
                     ebs_FloatArr& actArrA);

// The centre of the patch with the highest activity near centreA at its
// scale: a coarse grid, then up to 25 hill-climbing moves in steps of 1.
ets_Float3DVec erf_localSearch(const eim_IntImage& imageA, const erf_Feature& featureA, const ets_Float3DVec& centerA,
                               const ets_Float2DVec& rangeA, const ets_Float2DVec& stepA, float* actPtrA);

// Removes detections that overlap a stronger one (on equal activities the
// later one stays) by more than overlapA times the smaller area; the last
// entry moves into each freed place. Returns the remaining count.
int32 erf_mergeDetections(int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                          float overlapA);
int32 erf_mergeMirrorDetections(int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                                ebs_IntArr& mirrorArrA, float overlapA);
int32 erf_mergeDetectionsExt(int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                             ebs_FloatArr& extArrA, float overlapA);

// Intersection over the smaller area of two patches (0 when disjoint).
float erf_overlap(const ets_Float3DVec& aA, const ets_Float3DVec& bA, int32 widthA, int32 heightA);
float erf_centerOverlap(const ets_Float3DVec& aA, const ets_Float3DVec& bA, int32 widthA, int32 heightA);

// Between the upper-left and the centre form, with the integer half sizes.
ets_Float3DVec erf_ulsFromCenter(const ets_Float3DVec& centerA, int32 widthA, int32 heightA);
ets_Float3DVec erf_centerFromUls(const ets_Float3DVec& ulsA, int32 widthA, int32 heightA);

// The patch of a position sampled from a byte image: patch pixel (i, j)
// reads the image at (x + z i, y + z j).
void erf_patch(const eim_ByteImage& imageA, const ets_Float3DVec& ulsA, int32 widthA, int32 heightA,
               eim_ByteImage& patchA);
eim_ByteImage erf_patch(const eim_ByteImage& imageA, const ets_Float3DVec& ulsA, int32 widthA, int32 heightA);

// A position carried through an affine map's inverse scale and translation.
ets_Float3DVec erf_mapUls(const ets_Float3DVec& ulsA, const ets_Float2DAlt& mapA);

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_SCAN_H_
