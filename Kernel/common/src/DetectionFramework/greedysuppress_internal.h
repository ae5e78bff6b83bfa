// The greedy overlap suppression of the detection arrays and scanners, with
// the same result as its plain form (pick the strongest remaining place,
// move it to place i, remove every later place that overlaps it by moving
// the last remaining place into it, from the end down) but without its
// square cost: found windows are counted by the image, not by the model,
// and a model that passes most windows of a large image made the plain form
// run for minutes. The strongest place comes from a tree of maxima, and the
// places that may overlap the head from a grid of cells at least one window
// wide. Removals are replayed in falling place order, exactly as the plain
// loop meets them. Shared by the Detection framework and the bit scanner.
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_GREEDYSUPPRESS_INTERNAL_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_GREEDYSUPPRESS_INTERNAL_H_

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/types.h"

namespace vde_internal {

// The first place of the largest value among the places still held; a NaN
// (and, with floorA, a value not above -FLT_MAX) is never held.
class StrongestPlaces {
 public:
  // Places 0 .. countA - 1 with the values valueOfA( place ).
  template <class ValueOf>
  StrongestPlaces(int32 countA, bool floorA, ValueOf valueOfA) : floorE(floorA) {
    while (leavesE < countA) leavesE *= 2;
    nodeE.assign(static_cast<size_t>(2 * leavesE), Node{0.0f, kNone});
    for (int32 p = 0; p < countA; ++p) nodeE[static_cast<size_t>(leavesE + p)] = leaf(p, valueOfA(p));
    for (int32 k = leavesE - 1; k >= 1; --k) nodeE[static_cast<size_t>(k)] = better(k);
  }
  void set(int32 placeA, float actA) {
    int32 k = leavesE + placeA;
    nodeE[static_cast<size_t>(k)] = leaf(placeA, actA);
    // A node that keeps its winner keeps every node above it as it was.
    for (k /= 2; k >= 1; k /= 2) {
      const Node next = better(k);
      Node& node = nodeE[static_cast<size_t>(k)];
      if (same(next, node)) break;
      node = next;
    }
  }
  void drop(int32 placeA) { set(placeA, NAN); }
  // kNone when no place is held.
  int32 best() const { return nodeE[1].place; }

  static constexpr int32 kNone = -1;

 private:
  struct Node {
    float act;
    int32 place;
  };
  Node leaf(int32 placeA, float actA) const {
    const bool held = actA == actA && (!floorE || actA > -FLT_MAX);
    return Node{actA, held ? placeA : kNone};
  }
  // The same winner: a node that holds no place is compared by that alone
  // (its value is never read), and a held value is never NaN.
  static bool same(const Node& aA, const Node& bA) {
    return aA.place == bA.place && (aA.place == kNone || aA.act == bA.act);
  }
  // The left child unless the right one is strictly larger: the first maximum.
  Node better(int32 kA) const {
    const Node& l = nodeE[static_cast<size_t>(2 * kA)];
    const Node& r = nodeE[static_cast<size_t>(2 * kA + 1)];
    if (l.place == kNone) return r;
    if (r.place == kNone) return l;
    return r.act > l.act ? r : l;
  }

  bool floorE;
  int32 leavesE = 1;
  std::vector<Node> nodeE;
};

// Cells of the window corners, for the places whose window may meet a head.
// A place that can meet no later head (a head itself, or one removed) may be
// taken out of its cell: a scan whose model passes most windows of the
// picture holds tens of thousands of places in the few cells its largest
// windows span, and each head walked all of them again, heads and removed
// places included, to find the few still left near it. The order in which
// a cell's ids are visited is not kept; the callers sort what they find.
class CornerCells {
 public:
  void add(int64 cellXA, int64 cellYA, int32 idA) { entryE.push_back({cellXA, cellYA, idA}); }
  void seal() {
    std::sort(entryE.begin(), entryE.end(),
              [](const Entry& aA, const Entry& bA) { return aA.x != bA.x ? aA.x < bA.x : aA.y < bA.y; });
    idE.resize(entryE.size());
    int32 largest = -1;
    for (const Entry& e : entryE) largest = std::max(largest, e.id);
    atE.assign(static_cast<size_t>(largest + 1), kGone);
    cellOfE.assign(static_cast<size_t>(largest + 1), 0);
    for (size_t k = 0; k < entryE.size(); ++k) {
      const Entry& e = entryE[k];
      if (cellE.empty() || cellE.back().x != e.x || cellE.back().y != e.y) {
        cellE.push_back({e.x, e.y, static_cast<int32>(k), 0});
      }
      Cell& c = cellE.back();
      idE[k] = e.id;
      atE[static_cast<size_t>(e.id)] = static_cast<int32>(k);
      cellOfE[static_cast<size_t>(e.id)] = static_cast<int32>(cellE.size() - 1);
      ++c.live;
    }
    entryE.clear();
    entryE.shrink_to_fit();
  }
  // Takes idA out of its cell (once; later calls do nothing).
  void remove(int32 idA) {
    if (idA < 0 || static_cast<size_t>(idA) >= atE.size()) return;
    const int32 at = atE[static_cast<size_t>(idA)];
    if (at == kGone) return;
    Cell& c = cellE[static_cast<size_t>(cellOfE[static_cast<size_t>(idA)])];
    const int32 last = c.start + c.live - 1;
    const int32 moved = idE[static_cast<size_t>(last)];
    idE[static_cast<size_t>(at)] = moved;
    atE[static_cast<size_t>(moved)] = at;
    atE[static_cast<size_t>(idA)] = kGone;
    --c.live;
  }
  // Every id of the cells x0A .. x1A by y0A .. y1A.
  template <class Visit>
  void visitRange(int64 x0A, int64 x1A, int64 y0A, int64 y1A, Visit visitA) const {
    if (x1A < x0A || y1A < y0A) return;
    // A range of more cells than are held walks the held cells instead,
    // each once: a large head over the cells of a far smaller size class
    // spans up to some 1e15 cells each way, a walk that did not end.
    const double cells = (static_cast<double>(x1A) - static_cast<double>(x0A) + 1.0) *
                         (static_cast<double>(y1A) - static_cast<double>(y0A) + 1.0);
    if (cells > static_cast<double>(cellE.size())) {
      for (const Cell& c : cellE) {
        if (c.x >= x0A && c.x <= x1A && c.y >= y0A && c.y <= y1A) visitCell(c, visitA);
      }
      return;
    }
    for (int64 cy = y0A; cy <= y1A; ++cy) {
      for (int64 cx = x0A; cx <= x1A; ++cx) visit(cx, cy, visitA);
    }
  }
  template <class Visit>
  void visit(int64 cellXA, int64 cellYA, Visit visitA) const {
    const auto it = std::lower_bound(cellE.begin(), cellE.end(), std::make_pair(cellXA, cellYA),
                                     [](const Cell& cA, const std::pair<int64, int64>& kA) {
                                       return cA.x != kA.first ? cA.x < kA.first : cA.y < kA.second;
                                     });
    if (it != cellE.end() && it->x == cellXA && it->y == cellYA) visitCell(*it, visitA);
  }

 private:
  struct Entry {
    int64 x, y;
    int32 id;
  };
  // A cell's ids held: idE[start .. start + live).
  struct Cell {
    int64 x, y;
    int32 start, live;
  };
  template <class Visit>
  void visitCell(const Cell& cA, Visit visitA) const {
    for (int32 k = cA.start; k < cA.start + cA.live; ++k) visitA(idE[static_cast<size_t>(k)]);
  }

  static constexpr int32 kGone = -1;
  std::vector<Entry> entryE;  // until sealed
  std::vector<Cell> cellE;    // by x, then y
  std::vector<int32> idE;     // the ids, cell by cell
  std::vector<int32> atE;     // an id's place in idE, or kGone
  std::vector<int32> cellOfE;  // an id's cell
};

// The suppression over countA places. Places must offer:
//   float act(int32 placeA) const;
//   void swapPlaces(int32 aA, int32 bA); void movePlace(int32 toA, int32 fromA);
//   bool overlaps(int32 headA, int32 otherA) const;  // the plain test
//   void merged(int32 headA, int32 removedA);        // before the removal
//   void cell(int32 placeA, int64& xA, int64& yA) const;
//   void cellRange(int32 headA, int64& x0A, int64& x1A, int64& y0A, int64& y1A) const;
// The cell range of a head must hold the cells of every place that may
// overlap it. stickyFirstA: the search starts with place i as the best (a
// NaN there stays); otherwise from -FLT_MAX (place i when nothing is above).
// Returns the count kept; the places beyond it are left as they stand.
template <class Places>
int32 suppressGreedy(int32 countA, Places& placesA, bool stickyFirstA) {
  int32 n = countA;
  if (n < 2) return n;
  std::vector<int32> idAt(static_cast<size_t>(n));
  std::vector<int32> placeOf(static_cast<size_t>(n));
  StrongestPlaces strongest(n, !stickyFirstA, [&](int32 pA) { return placesA.act(pA); });
  CornerCells cells;
  for (int32 p = 0; p < n; ++p) {
    idAt[static_cast<size_t>(p)] = p;
    placeOf[static_cast<size_t>(p)] = p;
    int64 x = 0, y = 0;
    placesA.cell(p, x, y);
    cells.add(x, y, p);
  }
  cells.seal();
  std::vector<int32> removed;
  for (int32 i = 0; n - i > 1; ++i) {
    int32 q = strongest.best();
    const float first = placesA.act(i);
    if (q == StrongestPlaces::kNone || (stickyFirstA && first != first)) q = i;
    if (q != i) {
      placesA.swapPlaces(q, i);
      std::swap(idAt[static_cast<size_t>(q)], idAt[static_cast<size_t>(i)]);
      placeOf[static_cast<size_t>(idAt[static_cast<size_t>(q)])] = q;
      placeOf[static_cast<size_t>(idAt[static_cast<size_t>(i)])] = i;
      strongest.set(q, placesA.act(q));
    }
    strongest.drop(i);
    // A head meets no later head as a candidate again.
    cells.remove(idAt[static_cast<size_t>(i)]);
    removed.clear();
    int64 x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    placesA.cellRange(i, x0, x1, y0, y1);
    cells.visitRange(x0, x1, y0, y1, [&](int32 idA) {
      const int32 k = placeOf[static_cast<size_t>(idA)];
      if (k > i && k < n && placesA.overlaps(i, k)) removed.push_back(k);
    });
    std::sort(removed.begin(), removed.end(), [](int32 aA, int32 bA) { return aA > bA; });
    for (int32 k : removed) {
      placesA.merged(i, k);
      --n;
      placeOf[static_cast<size_t>(idAt[static_cast<size_t>(k)])] = -1;
      cells.remove(idAt[static_cast<size_t>(k)]);
      if (k != n) {
        placesA.movePlace(k, n);
        idAt[static_cast<size_t>(k)] = idAt[static_cast<size_t>(n)];
        placeOf[static_cast<size_t>(idAt[static_cast<size_t>(k)])] = k;
        strongest.set(k, placesA.act(k));
      }
      strongest.drop(n);
    }
  }
  return n;
}

// A window's box as plain floats, laid out as a rectangle's corners. The
// suppression tests every head against the places around it, and building
// a rectangle object per test (twice) took most of a scan's time where few
// windows overlap (a threshold near 1 keeps nearly every window a head).
// Its overlap test forms exactly the rectangle test's values.
struct PlainBox {
  struct Corner {
    float x, y;
  };
  Corner vecMin, vecMax;
};

// The box of a window at (xA, yA) and scale scaleA of a patch of widthA x heightA.
inline PlainBox plainBox(float xA, float yA, float scaleA, int32 widthA, int32 heightA) {
  return PlainBox{{xA, yA}, {xA + static_cast<float>(widthA) * scaleA, yA + static_cast<float>(heightA) * scaleA}};
}

// The overlap test of the detections: the common area (0 for disjoint
// boxes) above the threshold times the smaller area.
inline bool plainOverlap(const PlainBox& aA, const PlainBox& bA, float thresholdA) {
  const float x0 = aA.vecMin.x > bA.vecMin.x ? aA.vecMin.x : bA.vecMin.x;
  const float y0 = aA.vecMin.y > bA.vecMin.y ? aA.vecMin.y : bA.vecMin.y;
  float x1 = aA.vecMax.x < bA.vecMax.x ? aA.vecMax.x : bA.vecMax.x;
  float y1 = aA.vecMax.y < bA.vecMax.y ? aA.vecMax.y : bA.vecMax.y;
  if (x1 < x0) x1 = x0;
  if (y1 < y0) y1 = y0;
  const float a = (aA.vecMax.x - aA.vecMin.x) * (aA.vecMax.y - aA.vecMin.y);
  const float b = (bA.vecMax.x - bA.vecMin.x) * (bA.vecMax.y - bA.vecMin.y);
  return (x1 - x0) * (y1 - y0) > thresholdA * (a < b ? a : b);
}

// Cells at least as wide and as high as the largest box, for boxes that
// overlap only where they meet: a threshold of 0 or more and finite, upright
// boxes whose cells are exact integers (fit says whether that holds).
//
// A threshold below 0 gets two cells instead. The overlap test compares the
// common area with the threshold times the smaller area: for finite upright
// boxes two places then meet exactly when both have a positive area (the
// product is below 0, the common area never is) and never when one has none
// (the common area is 0 too, the product -0). That holds while the threshold
// times the smallest positive area stays below 0, which fit checks. The
// places of a positive area share one cell, those without one another that
// no head visits. Without it a stored threshold below 0 sent every scan
// through the plain loop, square in its windows (minutes for the 64 x 48
// picture of a detector whose patch is 0 pixels wide).
//
// From 0 up to 1 a box whose area is 0 meets nothing: the common area, at
// most its own, is 0 too and never above the threshold times 0. Such places
// get a cell no head's range reaches, and such heads visit none. Without it
// a stored detector whose patch is 0 pixels high kept every window of every
// scale and had each head test every window within a few cells of it, at
// each scale again (over 300 s for the 64 x 48 picture).
//
// A NaN threshold, and one of 1 or more with upright boxes, lets no two
// places meet (the common area is at most the smaller area, which times the
// threshold is no less; a comparison with NaN fails): no head visits a cell
// then. Without that a stored threshold of 3.6e16 had the clustering compare
// every window of a scan with every other through cells that hold them all
// (over 90 s for the 64 x 48 picture of a learned-feature detector).
class BoxCells {
 public:
  template <class BoxOf>
  bool fit(int32 countA, float thresholdA, BoxOf boxOfA) {
    byAreaE = false;
    meetNoneE = std::isnan(thresholdA);
    if (meetNoneE) return true;
    if (thresholdA < 0.0f) return fitByArea(countA, thresholdA, boxOfA);
    double cellW = 0.0, cellH = 0.0;
    for (int32 p = 0; p < countA; ++p) {
      const auto b = boxOfA(p);
      const float w = b.vecMax.x - b.vecMin.x;
      const float h = b.vecMax.y - b.vecMin.y;
      if (!upright(b)) return false;
      cellW = std::max(cellW, static_cast<double>(w));
      cellH = std::max(cellH, static_cast<double>(h));
    }
    meetNoneE = thresholdA >= 1.0f;
    if (meetNoneE) return true;
    cellWE = cellW > 0.0 ? cellW : 1.0;
    cellHE = cellH > 0.0 ? cellH : 1.0;
    for (int32 p = 0; p < countA; ++p) {
      const auto b = boxOfA(p);
      if (!(std::fabs(b.vecMin.x / cellWE) < kLimit && std::fabs(b.vecMax.x / cellWE) < kLimit &&
            std::fabs(b.vecMin.y / cellHE) < kLimit && std::fabs(b.vecMax.y / cellHE) < kLimit)) {
        return false;
      }
    }
    return true;
  }
  // The cell of a box's minimum corner.
  template <class Box>
  void cell(const Box& bA, int64& xA, int64& yA) const {
    if (meetNoneE) {
      xA = yA = 0;
      return;
    }
    if (byAreaE) {
      xA = area(bA) > 0.0f ? 0 : 2;
      yA = 0;
      return;
    }
    if (area(bA) == 0.0f) {
      xA = yA = kNoHeadsCell;
      return;
    }
    xA = static_cast<int64>(std::floor(bA.vecMin.x / cellWE));
    yA = static_cast<int64>(std::floor(bA.vecMin.y / cellHE));
  }
  // A box that meets bA starts less than one cell before it (one cell more
  // each way for rounding).
  template <class Box>
  void cellRange(const Box& bA, int64& x0A, int64& x1A, int64& y0A, int64& y1A) const {
    if (meetNoneE) {
      x0A = y0A = 0;
      x1A = y1A = -1;
      return;
    }
    if (byAreaE) {
      // The cell of the positive areas, or none.
      x0A = y0A = 0;
      x1A = y1A = area(bA) > 0.0f ? 0 : -1;
      return;
    }
    if (area(bA) == 0.0f) {
      x0A = y0A = 0;
      x1A = y1A = -1;
      return;
    }
    x0A = cellIndex((bA.vecMin.x - cellWE) / cellWE) - 1;
    x1A = cellIndex(bA.vecMax.x / cellWE) + 1;
    y0A = cellIndex((bA.vecMin.y - cellHE) / cellHE) - 1;
    y1A = cellIndex(bA.vecMax.y / cellHE) + 1;
  }

 private:
  // Finite, with sides of 0 or more.
  template <class Box>
  static bool upright(const Box& bA) {
    const float w = bA.vecMax.x - bA.vecMin.x;
    const float h = bA.vecMax.y - bA.vecMin.y;
    if (!(w >= 0.0f) || !(h >= 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return false;
    return std::isfinite(bA.vecMin.x) && std::isfinite(bA.vecMin.y);
  }
  // The area as the overlap test forms it.
  template <class Box>
  static float area(const Box& bA) {
    return (bA.vecMax.x - bA.vecMin.x) * (bA.vecMax.y - bA.vecMin.y);
  }
  template <class BoxOf>
  bool fitByArea(int32 countA, float thresholdA, BoxOf boxOfA) {
    float smallest = INFINITY;  // the smallest positive area
    for (int32 p = 0; p < countA; ++p) {
      const auto b = boxOfA(p);
      if (!upright(b)) return false;
      const float a = area(b);
      if (a > 0.0f && a < smallest) smallest = a;
    }
    if (smallest < INFINITY && !(thresholdA * smallest < 0.0f)) return false;
    byAreaE = true;
    return true;
  }

  // The boxes that fit lie within this many cells of 0.
  static constexpr double kLimit = 4.0e15;
  // Beyond every range: corners are fitted within kLimit cells of 0.
  static constexpr int64 kNoHeadsCell = INT64_MIN;

  // The cell of a head's corner. The clustering looks up a head in the
  // cells of every size class, and a head far from the small boxes of
  // another class (a window at -1e30 over cells 1e-30 wide) lay some 1e60
  // cells out, past int64: the cast was undefined. Clamped just beyond the
  // fitted boxes, the range still holds every box it held.
  static int64 cellIndex(double vA) {
    const double bound = kLimit + 4.0;
    return static_cast<int64>(std::floor(std::max(-bound, std::min(bound, vA))));
  }

  double cellWE = 1.0, cellHE = 1.0;
  bool byAreaE = false;
  bool meetNoneE = false;
};

// floor(vA / sizeA) for a positive size.
inline int64 floorDiv(int64 vA, int64 sizeA) {
  const int64 q = vA / sizeA;
  return (vA % sizeA != 0 && vA < 0) ? q - 1 : q;
}

}  // namespace vde_internal

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_GREEDYSUPPRESS_INTERNAL_H_
