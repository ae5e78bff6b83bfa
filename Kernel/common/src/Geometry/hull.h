// ege_convexHull: the one gift-wrapping walk of the library (the 2-D
// cluster's hull and the spatial graph's hull of its x-y positions). From the
// lowest point (smallest y; point 0 wins ties, then the highest index) it
// turns as little as possible from its direction, first towards +x, so in
// image coordinates the corners come out clockwise. Among candidates in the
// same direction the highest index wins, so a collinear point on an edge is
// kept or skipped by its index. Candidates equal to the current point are
// skipped: a duplicate has no direction, and at a corner turning by more
// than a right angle it beats the next corner, after which the walk without
// a direction takes whatever point it scans first (an inner point, say). A point straight behind is never taken, so a set on one line
// gives only the far end of the walk (two points: the second one reached).
// Empty input gives an empty polygon. At most countA steps.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_HULL_H_
#define KERNEL_COMMON_SRC_GEOMETRY_HULL_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Tensor/floatpolygon.h"
#include "Kernel/common/src/Tensor/vec2d.h"

// The indices of the hull's corners in walking order.
void ege_convexHullIndices(const ets_Float2DVec* pointsA, int32 countA, ebs_IntArr& indexArrA);
ets_FloatPolygon ege_convexHull(const ets_Float2DVec* pointsA, int32 countA);

#endif  // KERNEL_COMMON_SRC_GEOMETRY_HULL_H_
