// Filters over a detection list: parallel arrays with one entry per window
// (upper-left corner and scale in ulsArrA, activity in actArrA, hit count in
// hitArrA and, in the labelled forms, a label in labelArrA). Both rearrange
// and shorten the arrays in place without allocating: fit-memory flags are
// cleared first and stay cleared. The driving array (hitArrA for the hit
// filter, ulsArrA for the overlap suppression) gives the number of
// detections; any other array of the list shorter than it is refused with
// an ert_Error before anything changes. Each returns the count left, the new
// size of every array. NaN activities or thresholds take the comparisons as
// written. No state; one list per thread at a time.
#ifndef KERNEL_COMMON_SRC_SDK_DETFILTERS_H_
#define KERNEL_COMMON_SRC_SDK_DETFILTERS_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

// Keeps, in order, the detections whose hit count is at least minHitsA.
int32 vtk_filterByHits(int32 minHitsA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA, ebs_IntArr& hitArrA);
int32 vtk_filterByHits(int32 minHitsA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA, ebs_IntArr& labelArrA,
                       ebs_IntArr& hitArrA);

// Greedy suppression, strongest first (the earlier of equal activities
// wins): every remaining window whose intersection with the kept one exceeds
// overlapThrA times the smaller box's area goes, and its hit count is added
// to the kept window's (in the labelled form only for equal labels, unless
// ignoreLabelsA). A threshold of 1.0 or more (or NaN) changes nothing.
int32 vtk_removeOverlaps(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                         ebs_IntArr& hitArrA, float overlapThrA);
int32 vtk_removeOverlaps(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                         ebs_IntArr& labelArrA, ebs_IntArr& hitArrA, float overlapThrA, bool ignoreLabelsA);

#endif  // KERNEL_COMMON_SRC_SDK_DETFILTERS_H_
