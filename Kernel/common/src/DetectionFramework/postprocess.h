// Post-processing for detectors that keep their raw finds in parallel arrays
// (upper-left positions (x, y, s) and activities, sometimes one float or one
// int array more) instead of a vde_DetInfoArr: suppression of weaker
// overlapping finds, clustering, and the score-weighted merge of candidate
// graphs. The box of (x, y, s) for a w x h patch runs from (x, y) to
// (x + w s, y + h s); the overlap rule is vde_boxesOverlap's, so a threshold
// of 1 or more switches suppression off. The arrays of one call describe the
// same detections, counted by the positions: an array shorter than the
// positions is refused before anything changes (where the walk would read
// it), a longer one is taken. Nothing is kept between calls.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSTPROCESS_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSTPROCESS_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

// Survivors end strongest first (the lower place wins a tie), the further
// arrays' values beside their detections; the arrays shrink in place
// (fitMemory cleared, never reallocated). Returns the count kept.
int32 vde_removeOverlaps(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                         float overlapThrA);
int32 vde_removeOverlapsExt(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                            ebs_FloatArr& extraArrA, float overlapThrA);
int32 vde_removeOverlapsExt(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                            ebs_FloatArr& extraArrA, ebs_IntArr& intArrA, float overlapThrA);

// indexArrA: the clusters one after the other, each its head (strongest
// first among the heads) followed by the finds overlapping the head's box;
// countArrA: the cluster sizes. At a threshold of 1 or more every find is a
// cluster of one in array order. Returns the cluster count.
int32 vde_clusterOverlaps(int32 patchWidthA, int32 patchHeightA, const ets_Float3DVecArr& ulsArrA,
                          const ebs_FloatArr& actArrA, ebs_IntArr& indexArrA, ebs_IntArr& countArrA, float overlapThrA);

// The graphs whose score lies within toleranceA of the best merge into
// graphA: one node per non-negative id they list (first occurrence orders),
// placed at the score-weighted mean of the graphs holding it. Every element
// of graphsA must be a spatial graph and scoreArrA must hold one score per
// element. graphA may be one of the inputs. Returns the mean selected score.
float vde_mergeGraphs(ebs_ObjectCollection& graphsA, const ebs_FloatArr& scoreArrA, egp_SpatialGraph& graphA,
                      float toleranceA);

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_POSTPROCESS_H_
