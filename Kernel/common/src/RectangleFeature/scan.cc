#include "Kernel/common/src/RectangleFeature/scan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/scalecount.h"

namespace {

const float kLowest = -FLT_MAX;

// Toward zero, saturated to int32, NaN as 0: window bounds from float
// positions that the caller may have made up.
int32 truncInt32(float valueA) {
  if (std::isnan(valueA)) return 0;
  if (valueA >= 2147483647.0f) return INT32_MAX;
  if (valueA <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32>(valueA);
}

int32 atLeastOne(int16 stepA) { return stepA > 0 ? stepA : 1; }

void clearKeepingStorage(ert_TmplArr<ets_Float3DVec>& posArrA, ert_TmplArr<float>& actArrA) {
  posArrA.fitMemory = false;
  posArrA.size(0);
  actArrA.fitMemory = false;
  actArrA.size(0);
}

// A ladder that cannot advance would loop for ever: a step factor of 1 or
// less (or NaN) never grows the scale, a start of 0 or below (or NaN) never
// reaches a positive bound. Refused up front. An infinite factor or start
// is taken: the ladder ends at the first infinite scale.
void checkLadder(float startA, float factorA, const char* sigA) {
  if (!(factorA > 1.0f)) {
    throw ert_Error("%s:\nscale step factor %g must be above 1", sigA, static_cast<double>(factorA));
  }
  if (!(startA > 0.0f)) {
    throw ert_Error("%s:\nstart scale %g must be above 0", sigA, static_cast<double>(startA));
  }
  // A subnormal start can be one the factor rounds back to itself (2^-149 x
  // 1.4 is 2^-149 again): the ladder would repeat it for ever. A start that
  // grows once grows at every later step; an infinite one ends the ladder.
  if (!(startA * factorA > startA) && std::isfinite(startA)) {
    throw ert_Error("%s:\nscale step factor %g does not raise the start scale %g", sigA, static_cast<double>(factorA),
                    static_cast<double>(startA));
  }
}

// The largest scale at which a patch of widthA x heightA still fits an image
// of imageWidthA x imageHeightA once rounded (with a pixel to spare), or
// topA when that is lower; an empty patch side sets no bound.
float fitLimit(float topA, int32 widthA, int32 heightA, int32 imageWidthA, int32 imageHeightA) {
  if (widthA > 0) topA = std::fmin(topA, (static_cast<float>(imageWidthA) + 1.0f) / static_cast<float>(widthA));
  if (heightA > 0) topA = std::fmin(topA, (static_cast<float>(imageHeightA) + 1.0f) / static_cast<float>(heightA));
  return topA;
}

const int32 kMaxMirrorScans = 256;

// The scale ladder and position grid of the exhaustive scans: calls visitA(
// x, y, s ) for every grid position of every scale that fits the image;
// mirrorCountA repeats the whole ladder (the mirror scan). Returns false, with
// nothing visited, when the feature has fewer than two reference points.
template <class Visit>
bool runLadder(const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA,
               int32 mirrorCountA, const char* sigA, Visit visitA) {
  const ege_Cluster2D& cluster = featureA.refCluster();
  if (cluster.size() < 2) return false;
  double dx = static_cast<double>(cluster[0].x) - static_cast<double>(cluster[1].x);
  double dy = static_cast<double>(cluster[0].y) - static_cast<double>(cluster[1].y);
  const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  float sMin = 1.0f, sMax = 1.0f, start = 1.0f;
  const erf_ScanParam& preferred = featureA.preferredScanParam();
  const float f = preferred.scaleStepFactorE;
  if (d > 0.0f) {
    sMin = paramA.minRefDistanceE / d;
    sMax = paramA.maxRefDistanceE / d;
    start = preferred.minRefDistanceE / d;
    checkLadder(start, f, sigA);
  }
  const int32 pw = featureA.patchWidth();
  const int32 ph = featureA.patchHeight();
  const int32 width = imageA.width();
  const int32 height = imageA.height();
  // A stored factor just above 1 would make millions of steps up to the
  // range and millions of scales in it: refused before the first. A NaN top
  // scans no scale, but the walk up to the bottom of the range still runs:
  // a caller's maximum of NaN with a step of 1.0000001 walked every float
  // from the start to the bottom (about 10^8 steps up to 1e5), so that walk
  // is bounded alone.
  if (d > 0.0f) {
    ebs_checkScaleCount(start, std::isnan(sMax) ? sMin : std::fmax(sMin, fitLimit(sMax, pw, ph, width, height)), f,
                        sigA);
  }
  // Each mirror code reruns the whole ladder, and a stored list of a million
  // codes scanned every frame a million times: hours. A feature knows eight
  // mirrorings (the code's low three bits; the rest only travels with the
  // detections), so 256 codes repeat each one 32 times, beyond any use.
  if (mirrorCountA > kMaxMirrorScans) {
    throw ert_Error("%s:\n%i mirror codes: more than %i scans of one image", sigA, mirrorCountA, kMaxMirrorScans);
  }
  for (int32 m = 0; m < mirrorCountA; ++m) {
    float s = start;
    while (s < sMin) s = s * f;
    for (; s < sMax; s = s * f) {
      const int32 w = ebs_nearestInt16(static_cast<float>(pw) * s);
      const int32 h = ebs_nearestInt16(static_cast<float>(ph) * s);
      if (w > width || h > height) break;
      const int32 stride = atLeastOne(ebs_nearestInt16(d * paramA.refGridBaseE * s));
      // In int64: on an image of 2^31 - 1 rows (and no columns) the last
      // row plus a large stride passed int32, and so did the bound less a
      // negative patch size.
      const int64 yEnd = static_cast<int64>(height) - h, xEnd = static_cast<int64>(width) - w;
      for (int64 y = 0; y < yEnd; y += stride) {
        for (int64 x = 0; x < xEnd; x += stride) visitA(m, static_cast<int32>(x), static_cast<int32>(y), s);
      }
    }
  }
  return true;
}

// The fallback entry's refinement: every position within the grid stride of
// the candidate, in steps of 1.
template <class Activity>
void refine(const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA,
            ets_Float3DVec& candA, float& bestA, Activity activityA) {
  const ege_Cluster2D& cluster = featureA.refCluster();
  double dx = static_cast<double>(cluster[0].x) - static_cast<double>(cluster[1].x);
  double dy = static_cast<double>(cluster[0].y) - static_cast<double>(cluster[1].y);
  const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  const float z = candA.z;
  const int32 r = ebs_nearestInt16(z * paramA.refGridBaseE * d);
  if (r <= 0) return;
  const int32 bx = truncInt32(candA.x);
  const int32 by = truncInt32(candA.y);
  const int32 w = ebs_nearestInt16(static_cast<float>(featureA.patchWidth()) * z);
  const int32 h = ebs_nearestInt16(static_cast<float>(featureA.patchHeight()) * z);
  const int64 yEnd = std::min<int64>(static_cast<int64>(imageA.height()) - h, static_cast<int64>(by) + r);
  const int64 xEnd = std::min<int64>(static_cast<int64>(imageA.width()) - w, static_cast<int64>(bx) + r);
  for (int64 y = std::max<int64>(static_cast<int64>(by) - r, 0); y < yEnd; ++y) {
    for (int64 x = std::max<int64>(static_cast<int64>(bx) - r, 0); x < xEnd; ++x) {
      float a = activityA(static_cast<int32>(x), static_cast<int32>(y), z);
      if (a > bestA) {
        bestA = a;
        candA = ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), z);
      }
    }
  }
}

// The rectangle of a position and its area.
struct Box {
  float x0, y0, x1, y1;
  float area() const { return (x1 - x0) * (y1 - y0); }
};

Box boxOf(const ets_Float3DVec& ulsA, int32 widthA, int32 heightA) {
  return {ulsA.x, ulsA.y, ulsA.x + static_cast<float>(widthA) * ulsA.z, ulsA.y + static_cast<float>(heightA) * ulsA.z};
}

float intersection(const Box& aA, const Box& bA) {
  Box i{std::max(aA.x0, bA.x0), std::max(aA.y0, bA.y0), std::min(aA.x1, bA.x1), std::min(aA.y1, bA.y1)};
  if (i.x1 < i.x0) i.x1 = i.x0;
  if (i.y1 < i.y0) i.y1 = i.y0;
  return i.area();
}

bool overlapping(const Box& aA, const Box& bA, float overlapA) {
  return intersection(aA, bA) > overlapA * std::min(aA.area(), bA.area());
}

// The plain merge replayed on cells, with the same result: the merge's
// passes cost the whole remaining list each, and a model that passes every
// window of a frame (a tree whose root holds no feature answers 1 at each)
// left 121,374 detections of a 160 x 120 image that took four and a half
// minutes to merge, a 640 x 480 frame days. A pass of place i examines every
// later place once, and which of them it removes (those that overlap i with
// a lower activity, or NaN) and whether i goes (one overlapping place with
// an activity not below it) does not depend on the order; the removals are
// then replayed in falling place order, each moving the last place into the
// removed one, exactly as the plain loop meets them. The places that may
// overlap i come from cells: one grid per class of box size (sides below a
// power of two), whose cells are at least as wide as the class's boxes, so
// that each box lies in at most four of them and two boxes that overlap share
// one. A cell whose activities are none below i's holds nothing to remove,
// and once i is known to go only cells with something to remove are read.
// Only for boxes that overlap solely where they share area: finite, of
// positive size, with a threshold of 0 or more.
class CellMerge {
 public:
  CellMerge(const std::vector<Box>& boxA, const std::vector<float>& actA, float overlapA)
      : boxE(boxA), actE(actA), overlapE(overlapA), posOfE(boxA.size()), atE(boxA.size()),
        seenE(boxA.size(), 0), aliveE(boxA.size(), true), homeE(boxA.size()) {
    const int32 n = static_cast<int32>(boxA.size());
    for (int32 k = 0; k < n; ++k) posOfE[k] = atE[k] = k;
    // Classes by the exponent of the longer side.
    std::vector<int32> classOf(static_cast<size_t>(n));
    int32 lo = INT32_MAX, hi = INT32_MIN;
    for (int32 k = 0; k < n; ++k) {
      const Box& b = boxA[k];
      classOf[k] = std::ilogb(std::max(static_cast<double>(b.x1) - b.x0, static_cast<double>(b.y1) - b.y0));
      lo = std::min(lo, classOf[k]);
      hi = std::max(hi, classOf[k]);
    }
    gridE.resize(static_cast<size_t>(hi - lo + 1));
    for (int32 k = 0; k < n; ++k) gridE[classOf[k] - lo].members.push_back(k);
    for (size_t g = 0; g < gridE.size() && usableE; ++g) build(gridE[g], std::ldexp(1.0, static_cast<int>(g) + lo + 1));
    // Everything run needs is allocated here: a failure leaves the plain merge.
    doomedE.reserve(boxA.size());
  }

  // False where rounding laid a box over more than four cells: the plain
  // merge is then used.
  bool usable() const { return usableE; }

  // Runs the merge on n places; removeA( place ) removes a place as the plain
  // merge does (the last moved into it, n one less).
  template <class Remove>
  void run(int32& nA, Remove removeA) {
    std::vector<int32>& doomed = doomedE;
    int32 i = 0;
    while (i < nA) {
      const int32 e = atE[i];
      ++passE;
      bool keep = true;
      doomed.clear();
      // The place that last showed a place must go usually shows the next
      // one too (its neighbour in the list): then no cell is read for that.
      if (witnessE >= 0 && aliveE[witnessE] && posOfE[witnessE] > i && actE[witnessE] >= actE[e] &&
          overlapping(boxE[e], boxE[witnessE], overlapE)) {
        keep = false;
        seenE[witnessE] = passE;
      }
      for (Grid& grid : gridE) examine(grid, e, i, keep, doomed);
      std::sort(doomed.begin(), doomed.end(), [&](int32 aA, int32 bA) { return posOfE[aA] > posOfE[bA]; });
      for (int32 c : doomed) remove(posOfE[c], nA, removeA);
      if (keep) {
        ++i;
      } else {
        remove(i, nA, removeA);
      }
    }
  }

 private:
  struct Cell {
    std::vector<int32> ids;
    float minAct = FLT_MAX;  // of the ids, never above the true least
    bool nan = false;
  };
  struct Grid {
    std::vector<int32> members;
    float minAct = FLT_MAX;  // of the boxes, never above the true least
    bool nan = false;
    double x0 = 0.0, y0 = 0.0, side = 1.0;
    int64 cols = 1, rows = 1;
    std::vector<Cell> cells;
  };
  // Where a box lies: its grid and up to four cells with its slot in each.
  struct Home {
    int32 grid = 0;
    int32 count = 0;
    int64 cell[4] = {0, 0, 0, 0};
    int32 slot[4] = {0, 0, 0, 0};
  };

  int64 column(const Grid& gA, double xA) const {
    const double c = std::floor((xA - gA.x0) / gA.side);
    return c < 0.0 ? 0 : (c >= static_cast<double>(gA.cols) ? gA.cols - 1 : static_cast<int64>(c));
  }
  int64 row(const Grid& gA, double yA) const {
    const double r = std::floor((yA - gA.y0) / gA.side);
    return r < 0.0 ? 0 : (r >= static_cast<double>(gA.rows) ? gA.rows - 1 : static_cast<int64>(r));
  }

  void build(Grid& gA, double sideA) {
    if (gA.members.empty()) return;
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (int32 k : gA.members) {
      x0 = std::min(x0, static_cast<double>(boxE[k].x0));
      y0 = std::min(y0, static_cast<double>(boxE[k].y0));
      x1 = std::max(x1, static_cast<double>(boxE[k].x1));
      y1 = std::max(y1, static_cast<double>(boxE[k].y1));
    }
    // No more cells than boxes (and a few): a class spread far wide gets
    // wider cells (never narrower than its boxes).
    const double limit = static_cast<double>(gA.members.size()) + 64.0;
    while ((std::floor((x1 - x0) / sideA) + 1.0) * (std::floor((y1 - y0) / sideA) + 1.0) > limit) sideA *= 2.0;
    gA.x0 = x0;
    gA.y0 = y0;
    gA.side = sideA;
    gA.cols = static_cast<int64>(std::floor((x1 - x0) / sideA)) + 1;
    gA.rows = static_cast<int64>(std::floor((y1 - y0) / sideA)) + 1;
    gA.cells.resize(static_cast<size_t>(gA.cols * gA.rows));
    const int32 g = static_cast<int32>(&gA - gridE.data());
    for (int32 k : gA.members) {
      Home& home = homeE[k];
      home.grid = g;
      if (row(gA, boxE[k].y1) - row(gA, boxE[k].y0) > 1 || column(gA, boxE[k].x1) - column(gA, boxE[k].x0) > 1) {
        usableE = false;
        return;
      }
      for (int64 r = row(gA, boxE[k].y0); r <= row(gA, boxE[k].y1); ++r) {
        for (int64 c = column(gA, boxE[k].x0); c <= column(gA, boxE[k].x1); ++c) {
          Cell& cell = gA.cells[static_cast<size_t>(r * gA.cols + c)];
          home.cell[home.count] = r * gA.cols + c;
          home.slot[home.count] = static_cast<int32>(cell.ids.size());
          ++home.count;
          cell.ids.push_back(k);
          if (std::isnan(actE[k])) cell.nan = gA.nan = true;
          cell.minAct = std::min(cell.minAct, actE[k]);
          gA.minAct = std::min(gA.minAct, actE[k]);
        }
      }
    }
  }

  // The later places of the grid that overlap e: those with a lower
  // activity (or NaN) into doomedA; one not below e's clears keepA.
  void examine(Grid& gA, int32 eA, int32 iA, bool& keepA, std::vector<int32>& doomedA) {
    if (gA.members.empty()) return;
    const Box& b = boxE[eA];
    const float act = actE[eA];
    // A grid without anything to remove is read only while i may stay.
    const bool gridRemoves = std::isnan(act) || gA.nan || !(gA.minAct >= act);
    if (!gridRemoves && !keepA) return;
    const int64 r0 = row(gA, b.y0), r1 = row(gA, b.y1), c0 = column(gA, b.x0), c1 = column(gA, b.x1);
    for (int64 r = r0; r <= r1; ++r) {
      for (int64 c = c0; c <= c1; ++c) {
        Cell& cell = gA.cells[static_cast<size_t>(r * gA.cols + c)];
        const bool removes = std::isnan(act) || cell.nan || !(cell.minAct >= act);
        if (!removes && !keepA) continue;
        float least = FLT_MAX;
        bool nan = false;
        for (int32 k : cell.ids) {
          least = std::min(least, actE[k]);
          nan = nan || std::isnan(actE[k]);
          if (seenE[k] == passE) continue;
          if (posOfE[k] <= iA || !overlapping(b, boxE[k], overlapE)) continue;
          seenE[k] = passE;
          if (actE[k] >= act) {
            keepA = false;
            witnessE = k;
            if (!removes) break;
          } else {
            doomedA.push_back(k);
          }
        }
        if (removes) {
          cell.minAct = least;
          cell.nan = nan;
        }
        if (!gridRemoves && !keepA) return;
      }
    }
  }

  // Removes the place as the plain merge does, and the box from its cells.
  template <class Remove>
  void remove(int32 placeA, int32& nA, Remove removeA) {
    const int32 gone = atE[placeA];
    const int32 last = atE[nA - 1];
    aliveE[gone] = false;
    atE[placeA] = last;
    posOfE[last] = placeA;
    removeA(placeA);
    Home& home = homeE[gone];
    Grid& grid = gridE[home.grid];
    for (int32 h = 0; h < home.count; ++h) {
      std::vector<int32>& ids = grid.cells[static_cast<size_t>(home.cell[h])].ids;
      const int32 moved = ids.back();
      ids[home.slot[h]] = moved;
      ids.pop_back();
      if (moved == gone) continue;
      Home& other = homeE[moved];
      for (int32 m = 0; m < other.count; ++m) {
        if (other.cell[m] == home.cell[h]) other.slot[m] = home.slot[h];
      }
    }
  }

  const std::vector<Box>& boxE;
  const std::vector<float>& actE;
  const float overlapE;
  std::vector<int32> posOfE;  // place of each box
  std::vector<int32> atE;     // box at each place
  std::vector<int64> seenE;   // the pass that decided each box
  int64 passE = 0;
  std::vector<bool> aliveE;
  int32 witnessE = -1;
  std::vector<Home> homeE;
  std::vector<Grid> gridE;
  std::vector<int32> doomedE;  // the places one pass removes
  bool usableE = true;
};

// Below this many detections the plain merge is as quick.
const int32 kCellMergeMin = 256;

// The merge every variant shares; moveA( from, to ) moves the third array's
// entry along (nothing for the plain merge).
template <class Move>
int32 merge(int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, float overlapA,
            Move moveA) {
  int32 n = posArrA.size();
  auto removeAt = [&](int32 kA) {
    --n;
    posArrA[kA] = posArrA[n];
    actArrA[kA] = actArrA[n];
    moveA(n, kA);
  };
  // The cells need boxes that overlap only where they share area.
  bool cells = n >= kCellMergeMin && widthA > 0 && heightA > 0 && overlapA >= 0.0f;
  std::vector<Box> boxes;
  std::vector<float> acts;
  if (cells) {
    try {
      boxes.reserve(static_cast<size_t>(n));
      acts.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
      cells = false;
    }
    for (int32 k = 0; k < n && cells; ++k) {
      const Box b = boxOf(posArrA[k], widthA, heightA);
      cells = std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1) &&
              b.x1 > b.x0 && b.y1 > b.y0;
      boxes.push_back(b);
      acts.push_back(actArrA[k]);
    }
  }
  std::unique_ptr<CellMerge> cellMerge;
  if (cells) {
    // Without the memory for the cells the plain merge runs, as it always did.
    try {
      cellMerge = std::make_unique<CellMerge>(boxes, acts, overlapA);
      cells = cellMerge->usable();
    } catch (const std::bad_alloc&) {
      cells = false;
    }
  }
  if (cells) {
    cellMerge->run(n, removeAt);
  } else {
    int32 i = 0;
    while (i < n) {
      bool keep = true;
      const Box bi = boxOf(posArrA[i], widthA, heightA);
      for (int32 j = n - 1; j > i; --j) {
        if (overlapping(bi, boxOf(posArrA[j], widthA, heightA), overlapA)) {
          if (actArrA[j] >= actArrA[i]) {
            keep = false;
          } else {
            removeAt(j);
          }
        }
      }
      if (keep) {
        ++i;
      } else {
        removeAt(i);
      }
    }
  }
  posArrA.size(n);
  actArrA.size(n);
  return n;
}

void checkLengths(int32 posA, int32 actA, int32 thirdA, const char* sigA) {
  if (actA != posA || (thirdA >= 0 && thirdA != posA)) {
    throw ert_Error("%s:\narrays of unequal length (%i positions, %i activities, %i)", sigA, posA, actA, thirdA);
  }
}

// The merge with a third array that moves along.
template <class Arr>
int32 mergeWithThird(int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, Arr& thirdA,
                     float overlapA, const char* sigA) {
  checkLengths(posArrA.size(), actArrA.size(), thirdA.size(), sigA);
  int32 n = merge(widthA, heightA, posArrA, actArrA, overlapA,
                  [&](int32 fromA, int32 toA) { thirdA[toA] = thirdA[fromA]; });
  thirdA.size(n);
  return n;
}

const char kScanImageSig[] =
    "int32 erf_scanImage( const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA, "
    "ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, bool refineA, float overlapA )";
const char kScanMirrorSig[] =
    "int32 erf_scanImageMirror( const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& "
    "paramA, const ebs_IntArr& mirrorArrA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, ebs_IntArr& "
    "mirrorOutArrA, bool refineA, float overlapA )";
const char kScanPositivesSig[] =
    "int32 erf_scanImagePositives( const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& "
    "paramA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, float overlapA )";
const char kScanBestSig[] =
    "ets_Float3DVec erf_scanBest( const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& "
    "paramA, float* actPtrA )";
const char kScanRegionSig[] =
    "int32 erf_scanRegion( const eim_IntImage& imageA, const erf_Feature& featureA, const ets_Float3DVec& centerA, "
    "const ets_Float3DVec& rangeA, const ets_Float3DVec& stepA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA )";
const char kLocalSearchSig[] =
    "ets_Float3DVec erf_localSearch( const eim_IntImage& imageA, const erf_Feature& featureA, const ets_Float3DVec& "
    "centerA, const ets_Float2DVec& rangeA, const ets_Float2DVec& stepA, float* actPtrA )";
const char kMergeSig[] =
    "int32 erf_mergeDetections( int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, float "
    "overlapA )";

}  // namespace

int32 erf_scanImage(const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA,
                    ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, bool refineA, float overlapA) {
  clearKeepingStorage(posArrA, actArrA);
  ets_Float3DVec cand(0.0f, 0.0f, 1.0f);
  float best = kLowest;
  bool scanned = runLadder(imageA, featureA, paramA, 1, kScanImageSig, [&](int32, int32 x, int32 y, float s) {
    float a = featureA.activity(imageA, x, y, s);
    if (a > 0.0f) {
      posArrA.pushBack(ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), s));
      actArrA.pushBack(a);
      best = FLT_MAX;  // a detection: no fallback candidate any more
    } else if (a > best) {
      best = a;
      cand = ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), s);
    }
  });
  if (!scanned) return 0;
  if (posArrA.size() > 0) {
    if (overlapA < 1.0f) {
      return erf_mergeDetections(featureA.patchWidth(), featureA.patchHeight(), posArrA, actArrA, overlapA);
    }
    return posArrA.size();
  }
  if (refineA) {
    refine(imageA, featureA, paramA, cand, best,
           [&](int32 x, int32 y, float z) { return featureA.activity(imageA, x, y, z); });
  }
  posArrA.pushBack(cand);
  actArrA.pushBack(best);
  return 1;
}

int32 erf_scanImageMirror(const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA,
                          const ebs_IntArr& mirrorArrA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                          ebs_IntArr& mirrorOutArrA, bool refineA, float overlapA) {
  clearKeepingStorage(posArrA, actArrA);
  mirrorOutArrA.fitMemory = false;
  mirrorOutArrA.size(0);
  ets_Float3DVec cand(0.0f, 0.0f, 1.0f);
  float best = kLowest;
  int32 candMirror = 0;
  bool scanned = runLadder(imageA, featureA, paramA, mirrorArrA.size(), kScanMirrorSig,
                           [&](int32 m, int32 x, int32 y, float s) {
                             const int32 mirror = mirrorArrA[m];
                             float a = featureA.activity(imageA, x, y, s, static_cast<uint32>(mirror));
                             if (a > 0.0f) {
                               posArrA.pushBack(ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), s));
                               actArrA.pushBack(a);
                               mirrorOutArrA.pushBack(mirror);
                               best = FLT_MAX;
                             } else if (a > best) {
                               best = a;
                               cand = ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), s);
                               candMirror = mirror;
                             }
                           });
  if (!scanned) return 0;
  if (posArrA.size() > 0) {
    if (overlapA < 1.0f) {
      return erf_mergeMirrorDetections(featureA.patchWidth(), featureA.patchHeight(), posArrA, actArrA, mirrorOutArrA,
                                       overlapA);
    }
    return posArrA.size();
  }
  if (refineA) {
    refine(imageA, featureA, paramA, cand, best, [&](int32 x, int32 y, float z) {
      return featureA.activity(imageA, x, y, z, static_cast<uint32>(candMirror));
    });
  }
  posArrA.pushBack(cand);
  actArrA.pushBack(best);
  mirrorOutArrA.pushBack(candMirror);
  return 1;
}

int32 erf_scanImagePositives(const eim_IntImage& imageA, const erf_ScanFeature& featureA,
                             const erf_ScanParam& paramA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                             float overlapA) {
  clearKeepingStorage(posArrA, actArrA);
  runLadder(imageA, featureA, paramA, 1, kScanPositivesSig, [&](int32, int32 x, int32 y, float s) {
    float a = featureA.activity(imageA, x, y, s);
    if (a > 0.0f) {
      posArrA.pushBack(ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), s));
      actArrA.pushBack(a);
    }
  });
  if (posArrA.size() > 0 && overlapA < 1.0f) {
    return erf_mergeDetections(featureA.patchWidth(), featureA.patchHeight(), posArrA, actArrA, overlapA);
  }
  return posArrA.size();
}

ets_Float3DVec erf_scanBest(const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& paramA,
                            float* actPtrA) {
  ets_Float3DVec best(0.0f, 0.0f, 1.0f);
  float bestAct = kLowest;
  bool scanned = runLadder(imageA, featureA, paramA, 1, kScanBestSig, [&](int32, int32 x, int32 y, float s) {
    float a = featureA.activity(imageA, x, y, s);
    if (a > bestAct) {
      bestAct = a;
      best = ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), s);
    }
  });
  if (scanned && actPtrA != nullptr) *actPtrA = bestAct;
  return best;
}

int32 erf_scanRegion(const eim_IntImage& imageA, const erf_Feature& featureA, const ets_Float3DVec& centerA,
                     const ets_Float3DVec& rangeA, const ets_Float3DVec& stepA, ets_Float3DVecArr& posArrA,
                     ebs_FloatArr& actArrA) {
  clearKeepingStorage(posArrA, actArrA);
  const float s0 = centerA.z;
  checkLadder(s0, stepA.z, kScanRegionSig);
  const float lo = s0 / rangeA.z;
  // A lower bound of 0 or below (a ratio below 0 or -0, or one so large
  // that s0 / ratio is 0) is never reached by the shrinking lower scale, or
  // only at scale 0, which the ladder can never leave: refused. A ratio of
  // +0 or NaN gives no lower bound to chase and is taken (one scale).
  if (lo <= 0.0f) {
    throw ert_Error("%s:\nscale range %g leaves no lower scale above 0", kScanRegionSig,
                    static_cast<double>(rangeA.z));
  }
  // Down to lo and up to hi, a step just above 1 makes millions of steps:
  // refused before the first (the upper end in double, where range x start
  // passes the floats).
  ebs_checkScaleCount(lo, std::fmin(static_cast<double>(rangeA.z) * s0, FLT_MAX), stepA.z, kScanRegionSig);
  float sLow = s0;
  if (s0 > lo) {
    const float down = 1.0f / stepA.z;
    // Among the subnormals the shrinking scale can stop short of a lower
    // bound (2 x 2^-149 / 1.2 rounds back): the ladder starts at the lowest
    // scale it reaches, and is refused when the factor cannot raise that
    // one either.
    while (!(sLow <= lo)) {
      const float next = sLow * down;
      if (!(next < sLow)) break;
      sLow = next;
    }
    checkLadder(sLow, stepA.z, kScanRegionSig);
  }
  const float hi = rangeA.z * s0;
  float sHigh = s0;
  if (s0 < hi) {
    while (!(sHigh >= hi)) sHigh = sHigh * stepA.z;
  }
  const int32 pw = featureA.patchWidth();
  const int32 ph = featureA.patchHeight();
  if (sHigh < sLow) return 0;
  const int32 width = imageA.width();
  const int32 height = imageA.height();
  // An unbounded range ends at the first infinite scale: on an image wider
  // than the int16 sizes it would otherwise never stop.
  for (float s = sLow; s <= sHigh && std::isfinite(s); s = s * stepA.z) {
    const int32 w = ebs_nearestInt16(s * static_cast<float>(pw));
    const int32 h = ebs_nearestInt16(s * static_cast<float>(ph));
    if (w > width || h > height) break;
    const int32 rx = ebs_nearestInt16(s * rangeA.x);
    const int32 ry = ebs_nearestInt16(s * rangeA.y);
    const int32 hw = w >> 1, hh = h >> 1;
    const int32 x0 = std::max(0, truncInt32(centerA.x - static_cast<float>(rx) - static_cast<float>(hw)));
    const int32 x1 = std::min(truncInt32(centerA.x - static_cast<float>(hw) + static_cast<float>(rx)), width - w);
    const int32 y0 = std::max(0, truncInt32(centerA.y - static_cast<float>(ry) - static_cast<float>(hh)));
    const int32 y1 = std::min(truncInt32(centerA.y - static_cast<float>(hh) + static_cast<float>(ry)), height - h);
    const int32 sx = atLeastOne(ebs_nearestInt16(s * stepA.x));
    const int32 sy = atLeastOne(ebs_nearestInt16(s * stepA.y));
    for (int64 y = y0; y < y1; y += sy) {
      for (int64 x = x0; x < x1; x += sx) {
        float a = featureA.activity(imageA, static_cast<int32>(x), static_cast<int32>(y), s);
        if (a > 0.0f) {
          posArrA.pushBack(ets_Float3DVec(static_cast<float>(x), static_cast<float>(y), s));
          actArrA.pushBack(a);
        }
      }
    }
  }
  return posArrA.size();
}

ets_Float3DVec erf_localSearch(const eim_IntImage& imageA, const erf_Feature& featureA, const ets_Float3DVec& centerA,
                               const ets_Float2DVec& rangeA, const ets_Float2DVec& stepA, float* actPtrA) {
  const float s = centerA.z;
  const int32 pw = featureA.patchWidth();
  const int32 ph = featureA.patchHeight();
  const int32 w = ebs_nearestInt16(static_cast<float>(pw) * s);
  const int32 h = ebs_nearestInt16(static_cast<float>(ph) * s);
  const int32 hw = w >> 1, hh = h >> 1;
  const int32 rx = ebs_nearestInt16(rangeA.x * s);
  const int32 ry = ebs_nearestInt16(rangeA.y * s);
  const int32 x0 = std::max(0, truncInt32(centerA.x - static_cast<float>(rx) - static_cast<float>(hw)));
  const int32 y0 = std::max(0, truncInt32(centerA.y - static_cast<float>(ry) - static_cast<float>(hh)));
  const int32 x1 = std::min(truncInt32(static_cast<float>(rx) + centerA.x - static_cast<float>(hw)), imageA.width() - w);
  const int32 y1 =
      std::min(truncInt32(static_cast<float>(ry) + centerA.y - static_cast<float>(hh)), imageA.height() - h);
  const int32 sx = atLeastOne(ebs_nearestInt16(stepA.x * s));
  const int32 sy = atLeastOne(ebs_nearestInt16(stepA.y * s));
  float best = -1.0f;
  int32 bx = 0, by = 0;
  for (int64 y = y0; y < y1; y += sy) {
    for (int64 x = x0; x < x1; x += sx) {
      float a = featureA.activity(imageA, static_cast<int32>(x), static_cast<int32>(y), s);
      if (a > best) {
        best = a;
        bx = static_cast<int32>(x);
        by = static_cast<int32>(y);
      }
    }
  }
  if (sx > 1 || sy > 1) {
    for (int32 move = 0; move < 25; ++move) {
      const int32 yBegin = std::max(by - 1, y0), yEnd = std::min(by + 2, y1);
      if (yBegin >= yEnd) break;
      bool improved = false;
      int32 nx = bx, ny = by;
      for (int32 y = yBegin; y < yEnd; ++y) {
        for (int32 x = std::max(bx - 1, x0); x < std::min(bx + 2, x1); ++x) {
          if (x == bx && y == by) continue;
          float a = featureA.activity(imageA, x, y, s);
          if (a > best) {
            best = a;
            nx = x;
            ny = y;
            improved = true;
          }
        }
      }
      if (!improved) break;
      bx = nx;
      by = ny;
    }
  }
  const ets_Float3DVec found(static_cast<float>(bx) + 0.5f * s * static_cast<float>(pw),
                             static_cast<float>(by) + 0.5f * s * static_cast<float>(ph), s);
  // A finite scale so large that the half patch passes the floats (a stored
  // landmark scale of 3e38) gave an infinite centre as the landmark's place:
  // refused, as no image holds such a patch.
  if (std::isfinite(s) && !(std::isfinite(found.x) && std::isfinite(found.y))) {
    throw ert_Error("%s:\nscale %g puts the patch centre past the float range", kLocalSearchSig,
                    static_cast<double>(s));
  }
  if (actPtrA != nullptr) *actPtrA = best;
  return found;
}

int32 erf_mergeDetections(int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                          float overlapA) {
  checkLengths(posArrA.size(), actArrA.size(), -1, kMergeSig);
  return merge(widthA, heightA, posArrA, actArrA, overlapA, [](int32, int32) {});
}

int32 erf_mergeMirrorDetections(int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                                ebs_IntArr& mirrorArrA, float overlapA) {
  return mergeWithThird(widthA, heightA, posArrA, actArrA, mirrorArrA, overlapA,
                        "int32 erf_mergeMirrorDetections( int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, "
                        "ebs_FloatArr& actArrA, ebs_IntArr& mirrorArrA, float overlapA )");
}

int32 erf_mergeDetectionsExt(int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA,
                             ebs_FloatArr& extArrA, float overlapA) {
  return mergeWithThird(widthA, heightA, posArrA, actArrA, extArrA, overlapA,
                        "int32 erf_mergeDetectionsExt( int32 widthA, int32 heightA, ets_Float3DVecArr& posArrA, "
                        "ebs_FloatArr& actArrA, ebs_FloatArr& extArrA, float overlapA )");
}

float erf_overlap(const ets_Float3DVec& aA, const ets_Float3DVec& bA, int32 widthA, int32 heightA) {
  const Box a = boxOf(aA, widthA, heightA);
  const Box b = boxOf(bA, widthA, heightA);
  const float i = intersection(a, b);
  return i > 0.0f ? i / std::min(a.area(), b.area()) : 0.0f;
}

float erf_centerOverlap(const ets_Float3DVec& aA, const ets_Float3DVec& bA, int32 widthA, int32 heightA) {
  return erf_overlap(erf_ulsFromCenter(aA, widthA, heightA), erf_ulsFromCenter(bA, widthA, heightA), widthA, heightA);
}

ets_Float3DVec erf_ulsFromCenter(const ets_Float3DVec& centerA, int32 widthA, int32 heightA) {
  return ets_Float3DVec(centerA.x - static_cast<float>(widthA >> 1) * centerA.z,
                        centerA.y - static_cast<float>(heightA >> 1) * centerA.z, centerA.z);
}

ets_Float3DVec erf_centerFromUls(const ets_Float3DVec& ulsA, int32 widthA, int32 heightA) {
  return ets_Float3DVec(ulsA.x + static_cast<float>(widthA >> 1) * ulsA.z,
                        ulsA.y + static_cast<float>(heightA >> 1) * ulsA.z, ulsA.z);
}

void erf_patch(const eim_ByteImage& imageA, const ets_Float3DVec& ulsA, int32 widthA, int32 heightA,
               eim_ByteImage& patchA) {
  ets_Float2DAlt map(ets_Float2DVec(ulsA.x, ulsA.y), ets_Float2DMat(ulsA.z, 0.0f, 0.0f, ulsA.z));
  patchA.warpInverse(imageA, map, widthA, heightA);
}

eim_ByteImage erf_patch(const eim_ByteImage& imageA, const ets_Float3DVec& ulsA, int32 widthA, int32 heightA) {
  eim_ByteImage patch;
  erf_patch(imageA, ulsA, widthA, heightA, patch);
  return patch;
}

ets_Float3DVec erf_mapUls(const ets_Float3DVec& ulsA, const ets_Float2DAlt& mapA) {
  const float det = mapA.mat.xx * mapA.mat.yy - mapA.mat.xy * mapA.mat.yx;
  const float g = std::sqrt(std::max(det, 0.0f));
  const float s = g > 0.0f ? ulsA.z / g : ulsA.z;
  return ets_Float3DVec(ulsA.x - s * mapA.vec.x, ulsA.y - s * mapA.vec.y, s);
}
