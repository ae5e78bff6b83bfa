#include "Kernel/common/src/Geometry/hull.h"

#include <cmath>

void ege_convexHullIndices(const ets_Float2DVec* pointsA, int32 countA, ebs_IntArr& indexArrA) {
  indexArrA.size(0);
  if (countA <= 0) return;
  ebs_IntArr walk;
  walk.size(countA);
  int32 used = 0;

  int32 start = 0;
  for (int32 i = countA - 1; i >= 1; --i) {
    if (pointsA[i].y < pointsA[start].y) start = i;
  }

  ets_Float2DVec direction(1, 0);
  int32 current = start;
  int32 closedAt = -1;
  while (closedAt < 0) {
    walk[used++] = current;
    const ets_Float2DVec& here = pointsA[current];
    ets_Float2DVec previous = direction;
    float best = -1;
    int32 next = current;
    for (int32 j = countA - 1; j >= 0; --j) {
      if (j == current) continue;
      // A duplicate of the current point has no direction; taken at a corner
      // that turns by more than a right angle, it would leave the walk without
      // one, and the walk would put an inner point on the hull.
      if (pointsA[j].x == here.x && pointsA[j].y == here.y) continue;
      ets_Float2DVec offset = pointsA[j] - here;
      ets_Float2DVec unit = offset.normalized();
      // Finite points further apart than the float range: the float offset
      // was infinite and its direction NaN, so the walk never took them (it
      // lost the far corners, or put an inner point on the hull). Their
      // direction comes from the offset in double.
      if (!(std::isfinite(offset.x) && std::isfinite(offset.y)) && std::isfinite(here.x) && std::isfinite(here.y) &&
          std::isfinite(pointsA[j].x) && std::isfinite(pointsA[j].y)) {
        const ets_Double2DVec wide = ets_Double2DVec(static_cast<double>(pointsA[j].x) - here.x,
                                                     static_cast<double>(pointsA[j].y) - here.y)
                                         .normalized();
        unit = ets_Float2DVec(static_cast<float>(wide.x), static_cast<float>(wide.y));
      }
      float turn = previous * unit;
      if (turn > best) {
        best = turn;
        next = j;
        direction = unit;
      }
    }
    // A point straight behind (turn -1) is never taken: when nothing else is
    // left the walk closes on the point just reached, so a set on one line
    // gives the far end of the walk alone.
    for (int32 f = used - 1; f >= 0; --f) {
      if (walk[f] == next) {
        closedAt = f;
        break;
      }
    }
    current = next;
  }

  indexArrA.size(used - closedAt);
  for (int32 i = closedAt; i < used; ++i) indexArrA[i - closedAt] = walk[i];
}

ets_FloatPolygon ege_convexHull(const ets_Float2DVec* pointsA, int32 countA) {
  ebs_IntArr corners;
  ege_convexHullIndices(pointsA, countA, corners);
  ets_FloatPolygon polygon;
  polygon.size(corners.size());
  for (int32 i = 0; i < corners.size(); ++i) polygon[i] = pointsA[corners[i]];
  return polygon;
}
