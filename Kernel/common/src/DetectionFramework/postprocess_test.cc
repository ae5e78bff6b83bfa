// The free post-processing of parallel position and activity arrays: the
// worked examples, suppression and clustering against a brute-force greedy
// reference of the overlap rule on random boxes, and the score-weighted
// merge of candidate graphs.
#include "Kernel/common/src/DetectionFramework/postprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/DetectionFramework/greedysuppress_internal.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/testing/overlapref.h"

namespace {

using fa_test::errorOf;
using fa_test::ints;

class PostProcess : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

struct Finds {
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  ebs_FloatArr extra;
  ebs_IntArr tag;

  void add(float xA, float yA, float sA, float actA, float extraA, int32 tagA) {
    uls.pushBack(ets_Float3DVec(xA, yA, sA));
    act.pushBack(actA);
    extra.pushBack(extraA);
    tag.pushBack(tagA);
  }
};

std::vector<float> floats(const ebs_FloatArr& arrA) { return std::vector<float>(arrA.data, arrA.data + arrA.size()); }
TEST_F(PostProcess, SuppressionExamples) {
  struct Case {
    const char* what;
    std::vector<float> xs, acts;
    float thr;
    std::vector<float> keptActs, keptExtras;
  };
  const Case cases[] = {
      // 80 of 100 square pixels shared: only the stronger survives, at place 0.
      {"80 > 0.5 * 100", {0, 2}, {0.5f, 0.8f}, 0.5f, {0.8f}, {1}},
      {"80 is not > 0.8 * 100", {0, 2}, {0.5f, 0.8f}, 0.8f, {0.8f, 0.5f}, {1, 0}},
      {"equal activities: the lower place survives", {0, 1}, {0.7f, 0.7f}, 0.5f, {0.7f}, {0}},
      {"threshold 1 keeps even the order", {0, 2}, {0.5f, 0.8f}, 1.0f, {0.5f, 0.8f}, {0, 1}},
      {"threshold above 1", {0, 0}, {0.5f, 0.8f}, 1.5f, {0.5f, 0.8f}, {0, 1}},
      {"one find", {3}, {-2}, 0.1f, {-2}, {0}},
      {"none", {}, {}, 0.1f, {}, {}},
      {"all below -FLT_MAX's successor keep place 0", {0, 0}, {-INFINITY, -INFINITY}, 0.5f, {-INFINITY}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int form = 0; form < 3; ++form) {
      Finds f;
      for (size_t i = 0; i < c.xs.size(); ++i)
        f.add(c.xs[i], 0, 1, c.acts[i], static_cast<float>(i), 100 + static_cast<int32>(i));
      int32 kept = form == 0   ? vde_removeOverlaps(10, 10, f.uls, f.act, c.thr)
                   : form == 1 ? vde_removeOverlapsExt(10, 10, f.uls, f.act, f.extra, c.thr)
                               : vde_removeOverlapsExt(10, 10, f.uls, f.act, f.extra, f.tag, c.thr);
      ASSERT_EQ(static_cast<int32>(c.keptActs.size()), kept);
      EXPECT_EQ(c.keptActs, floats(f.act));
      EXPECT_EQ(kept, f.uls.size());
      for (int32 k = 0; k < kept; ++k) EXPECT_EQ(c.xs[static_cast<size_t>(c.keptExtras[k])], f.uls[k].x);
      if (form >= 1) {
        EXPECT_EQ(c.keptExtras, floats(f.extra));
      }
      if (form == 2) {
        for (int32 k = 0; k < kept; ++k) EXPECT_EQ(100 + static_cast<int32>(c.keptExtras[k]), f.tag[k]);
      }
    }
  }

  // Three mutually overlapping finds: the strongest remains with its values.
  Finds f;
  f.add(0, 0, 1, 0.1f, 10, 1);
  f.add(1, 1, 1, 0.9f, 20, 2);
  f.add(2, 2, 1, 0.5f, 30, 3);
  int32 allocated = f.act.allocatedSize;
  f.act.fitMemory = true;
  EXPECT_EQ(1, vde_removeOverlapsExt(10, 10, f.uls, f.act, f.extra, f.tag, 0.3f));
  EXPECT_EQ((std::vector<float>{0.9f}), floats(f.act));
  EXPECT_EQ((std::vector<float>{20}), floats(f.extra));
  EXPECT_EQ((std::vector<int32>{2}), ints(f.tag));
  // The shrink cleared fitMemory and kept the block.
  EXPECT_FALSE(f.act.fitMemory);
  EXPECT_EQ(allocated, f.act.allocatedSize);
}

// The positions count the detections: an array shorter than them is refused
// unchanged where a walk would read it; longer arrays are taken, and a
// threshold of 1 or more reads nothing.
TEST_F(PostProcess, ArraysShorterThanThePositionsAreRefusedUnchanged) {
  Finds f;
  f.add(0, 0, 1, 0.5f, 1, 1);
  f.add(2, 0, 1, 0.8f, 2, 2);
  f.extra.size(1);
  f.tag.pushBack(3);
  std::string error = errorOf([&] { vde_removeOverlapsExt(10, 10, f.uls, f.act, f.extra, 0.5f); });
  EXPECT_NE(std::string::npos, error.find("vde_removeOverlapsExt(")) << error;
  EXPECT_NE(std::string::npos, error.find("2 positions but an array of 1 values")) << error;
  EXPECT_NE("(no error)", errorOf([&] { vde_removeOverlapsExt(10, 10, f.uls, f.act, f.extra, f.tag, 0.5f); }));
  EXPECT_EQ((std::vector<float>{0.5f, 0.8f}), floats(f.act));
  EXPECT_EQ(1, f.extra.size());
  // Threshold 1: nothing is read, nothing refused.
  EXPECT_EQ(2, vde_removeOverlapsExt(10, 10, f.uls, f.act, f.extra, 1.0f));
  ebs_FloatArr shortAct;
  shortAct.pushBack(0.5f);
  ebs_IntArr index, count;
  EXPECT_NE(std::string::npos, errorOf([&] { vde_clusterOverlaps(10, 10, f.uls, shortAct, index, count, 0.5f); })
                                   .find("2 positions but an array of 1 values"));
  EXPECT_EQ(1, vde_clusterOverlaps(10, 10, f.uls, shortAct, index, count, 1.0f));
  // Longer arrays: the walks read the positions' count and the arrays end at
  // the kept count. The two boxes overlap: the stronger stays.
  f.extra.size(2);
  f.extra[1] = 20.0f;
  f.act.pushBack(9.0f);
  f.tag.pushBack(4);
  EXPECT_EQ(1, vde_removeOverlapsExt(10, 10, f.uls, f.act, f.extra, f.tag, 0.5f));
  EXPECT_EQ((std::vector<float>{0.8f}), floats(f.act));
  EXPECT_EQ(20.0f, f.extra[0]);
  EXPECT_EQ(1, f.tag.size());
  Finds g;
  g.add(0, 0, 1, 0.5f, 1, 1);
  g.add(2, 0, 1, 0.8f, 2, 2);
  g.act.pushBack(9.0f);
  EXPECT_EQ(1, vde_clusterOverlaps(10, 10, g.uls, g.act, index, count, 0.5f));
  EXPECT_EQ(2, count[0]);
  EXPECT_EQ(1, index[0]);
}

TEST_F(PostProcess, ClusteringExamples) {
  // A chain A-B-C (strongest last): clusters [C, B] and [A].
  Finds f;
  f.add(0, 0, 1, 1, 0, 0);
  f.add(6, 0, 1, 2, 0, 0);
  f.add(12, 0, 1, 3, 0, 0);
  ebs_IntArr index, count;
  EXPECT_EQ(2, vde_clusterOverlaps(10, 10, f.uls, f.act, index, count, 0.3f));
  EXPECT_EQ((std::vector<int32>{2, 1, 0}), ints(index));
  EXPECT_EQ((std::vector<int32>{2, 1}), ints(count));
  EXPECT_EQ((std::vector<float>{1, 2, 3}), floats(f.act));  // inputs untouched

  // Threshold 1: every find its own cluster, in array order.
  EXPECT_EQ(3, vde_clusterOverlaps(10, 10, f.uls, f.act, index, count, 1.0f));
  EXPECT_EQ((std::vector<int32>{0, 1, 2}), ints(index));
  EXPECT_EQ((std::vector<int32>{1, 1, 1}), ints(count));

  Finds none;
  EXPECT_EQ(0, vde_clusterOverlaps(10, 10, none.uls, none.act, index, count, 0.3f));
  EXPECT_EQ(0, index.size());
  EXPECT_EQ(0, count.size());
}

TEST_F(PostProcess, SuppressionAndClusteringMatchGreedyReference) {
  std::mt19937 random(106);
  std::uniform_real_distribution<float> pos(0, 100), scale(0.5f, 2.5f), act(-1, 1);
  const int32 w = 24, h = 20;
  for (int trial = 0; trial < 60; ++trial) {
    float t = std::vector<float>{-0.2f, 0.0f, 0.2f, 0.5f, 0.8f}[trial % 5];
    Finds f;
    int32 n = 1 + trial % 30;
    for (int32 i = 0; i < n; ++i) {
      f.add(pos(random), pos(random), scale(random), act(random), static_cast<float>(i), 1000 + i);
    }
    std::vector<int32> order(n);
    for (int32 i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int32 a, int32 b) { return f.act[a] > f.act[b]; });

    // Suppression: strongest first, a find survives unless a stronger
    // survivor overlaps it.
    std::vector<int32> survivors;
    for (int32 d : order) {
      bool taken = false;
      for (int32 s : survivors) taken = taken || vde_test::overlapRule(f.uls[s], f.uls[d], t, w, h);
      if (!taken) survivors.push_back(d);
    }
    Finds result = f;
    int32 kept = vde_removeOverlapsExt(w, h, result.uls, result.act, result.extra, result.tag, t);
    ASSERT_EQ(static_cast<int32>(survivors.size()), kept) << trial;
    for (int32 k = 0; k < kept; ++k) {
      int32 d = survivors[static_cast<size_t>(k)];
      EXPECT_EQ(f.act[d], result.act[k]) << trial;
      EXPECT_EQ(f.uls[d].x, result.uls[k].x) << trial;
      EXPECT_EQ(static_cast<float>(d), result.extra[k]) << trial;
      EXPECT_EQ(1000 + d, result.tag[k]) << trial;
    }

    ebs_IntArr index, count;
    int32 c = vde_clusterOverlaps(w, h, f.uls, f.act, index, count, t);
    vde_test::expectGreedyClusters(
        order, [&](int32 d, int32 e) { return vde_test::overlapRule(f.uls[d], f.uls[e], t, w, h); }, index, count, c,
        trial);
  }
}

// The suppression as a plain double loop, the form whose every result (order
// and ties included) the library's suppression keeps.
int32 plainSuppression(int32 wA, int32 hA, Finds& fA, float tA) {
  int32 n = fA.uls.size();
  for (int32 i = 0; n - i > 1; ++i) {
    float best = -FLT_MAX;
    int32 q = i;
    for (int32 k = i; k < n; ++k) {
      if (fA.act[k] > best) {
        best = fA.act[k];
        q = k;
      }
    }
    std::swap(fA.uls[q], fA.uls[i]);
    std::swap(fA.act[q], fA.act[i]);
    std::swap(fA.extra[q], fA.extra[i]);
    ets_FloatRect head = vde_ulsBox(fA.uls[i], wA, hA);
    for (int32 k = n - 1; k > i; --k) {
      if (!vde_boxesOverlap(vde_ulsBox(fA.uls[k], wA, hA), head, tA)) continue;
      --n;
      fA.uls[k] = fA.uls[n];
      fA.act[k] = fA.act[n];
      fA.extra[k] = fA.extra[n];
    }
  }
  return n;
}

TEST_F(PostProcess, SuppressionKeepsThePlainLoopsOrderAndTies) {
  // Many finds on a coarse grid: equal activities, equal places, several
  // scales, and the odd find that takes the plain path (NaN activity,
  // negative scale).
  // Thresholds below 0 with windows of no area (a patch 0 pixels wide) too,
  // and NaN, where none meet.
  std::mt19937 random(31);
  for (int trial = 0; trial < 70; ++trial) {
    const float t = std::vector<float>{0.0f, 0.25f, 0.6f, 0.95f, -0.5f, -1.6e29f, NAN}[trial % 7];
    const int32 w = trial % 12 < 6 ? 12 : 0, h = w == 12 ? 10 : 8;
    Finds f;
    const int32 n = 50 + 9 * trial;
    for (int32 i = 0; i < n; ++i) {
      float s = std::vector<float>{1.0f, 1.25f, 2.0f}[random() % 3];
      float a = static_cast<float>(random() % 7) * 0.25f - 0.5f;
      if (trial % 16 == 7 && i == n / 2) a = NAN;
      if (trial % 16 == 15 && i == n / 2) s = -1.0f;
      f.add(static_cast<float>(random() % 40) * 2.0f, static_cast<float>(random() % 30) * 3.0f, s, a,
            static_cast<float>(i), 0);
    }
    Finds plain = f;
    const int32 want = plainSuppression(w, h, plain, t);
    const int32 kept = vde_removeOverlapsExt(w, h, f.uls, f.act, f.extra, t);
    ASSERT_EQ(want, kept) << trial;
    for (int32 k = 0; k < kept; ++k) ASSERT_EQ(plain.extra[k], f.extra[k]) << trial << " " << k;
  }
}

// Below 0 the suppression takes the cells too, not the plain loop that is
// square in the windows: the places of a positive area share one cell, which
// every such head visits, and those of none another, which no head visits;
// a threshold whose product with the smallest positive area rounds to 0 (where
// disjoint boxes would not meet) and a box that is not upright keep the plain
// loop.
TEST_F(PostProcess, ThresholdsBelowZeroMeetByArea) {
  const std::vector<ets_FloatRect> boxes = {ets_FloatRect(0, 0, 12, 10), ets_FloatRect(50, 60, 50, 68),
                                            ets_FloatRect(-3, 4, 9, 4.5f)};
  auto boxOf = [&](int32 pA) { return boxes[static_cast<size_t>(pA)]; };
  for (float t : {-0.5f, -1.6e29f, -INFINITY}) {
    SCOPED_TRACE(t);
    vde_internal::BoxCells cells;
    ASSERT_TRUE(cells.fit(3, t, boxOf));
    int64 x = 0, y = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    cells.cell(boxes[0], x, y);
    cells.cellRange(boxes[0], x0, x1, y0, y1);
    EXPECT_TRUE(x0 <= x && x <= x1 && y0 <= y && y <= y1);
    cells.cell(boxes[2], x, y);
    EXPECT_TRUE(x0 <= x && x <= x1 && y0 <= y && y <= y1);
    cells.cell(boxes[1], x, y);
    EXPECT_FALSE(x0 <= x && x <= x1 && y0 <= y && y <= y1);
    cells.cellRange(boxes[1], x0, x1, y0, y1);
    EXPECT_TRUE(x1 < x0 || y1 < y0);
  }
  vde_internal::BoxCells cells;
  const std::vector<ets_FloatRect> tiny = {ets_FloatRect(0, 0, 1e-10f, 1e-10f)};
  EXPECT_FALSE(cells.fit(1, -1e-30f, [&](int32) { return tiny[0]; }));
  const std::vector<ets_FloatRect> inverted = {ets_FloatRect(5, 0, 1, 2)};
  EXPECT_FALSE(cells.fit(1, -0.5f, [&](int32) { return inverted[0]; }));
}

// Where no two places can meet (a NaN threshold; 1 or more with upright
// boxes, whose common area is at most the smaller area) no head visits a
// cell: a scan whose windows share a few cells made the clustering compare
// each with all the others. Inverted boxes meet at such thresholds (their
// area is below 0, the common area 0) and keep the plain loop.
TEST_F(PostProcess, ThresholdsWhereNothingMeetsVisitNoCell) {
  const std::vector<ets_FloatRect> upright = {ets_FloatRect(0, 0, 12, 10), ets_FloatRect(1, 1, 12, 10),
                                              ets_FloatRect(50, 60, 50, 68), ets_FloatRect(0, 0, 3e30f, 3e30f)};
  const std::vector<ets_FloatRect> odd = {ets_FloatRect(5, 0, 1, 2), ets_FloatRect(NAN, 0, 4, INFINITY)};
  struct Row {
    float threshold;
    const std::vector<ets_FloatRect>* boxes;
    bool fits;
  };
  for (const Row& row : {Row{1.0f, &upright, true}, Row{1.5f, &upright, true}, Row{3.6e16f, &upright, true},
                         Row{INFINITY, &upright, true}, Row{NAN, &upright, true}, Row{NAN, &odd, true},
                         Row{1.0f, &odd, false}}) {
    SCOPED_TRACE(row.threshold);
    const std::vector<ets_FloatRect>& boxes = *row.boxes;
    vde_internal::BoxCells cells;
    const int32 n = static_cast<int32>(boxes.size());
    ASSERT_EQ(row.fits, cells.fit(n, row.threshold, [&](int32 pA) { return boxes[static_cast<size_t>(pA)]; }));
    if (!row.fits) continue;
    for (const ets_FloatRect& b : boxes) {
      int64 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      cells.cellRange(b, x0, x1, y0, y1);
      EXPECT_TRUE(x1 < x0 || y1 < y0);
      for (const ets_FloatRect& other : boxes) EXPECT_FALSE(vde_boxesOverlap(other, b, row.threshold));
    }
  }
}

// From 0 up to 1 a box without area meets nothing, so it sits in a cell no
// head's range holds and, as a head, visits none: windows of a patch 0 pixels
// high were all kept, scale after scale, and each head tested every window a
// few cells around it.
TEST_F(PostProcess, BoxesWithoutAreaVisitNoCellAndAreInNone) {
  const std::vector<ets_FloatRect> boxes = {ets_FloatRect(0, 0, 12, 10), ets_FloatRect(3, 2, 11, 2),
                                            ets_FloatRect(4, 5, 4, 9),   ets_FloatRect(6, 6, 6, 6),
                                            ets_FloatRect(-2, 1, 30, 9), ets_FloatRect(0, 0, 1e-30f, 1e-30f)};
  const int32 n = static_cast<int32>(boxes.size());
  for (float t : {0.0f, 0.25f, 0.99f}) {
    SCOPED_TRACE(t);
    vde_internal::BoxCells cells;
    ASSERT_TRUE(cells.fit(n, t, [&](int32 pA) { return boxes[static_cast<size_t>(pA)]; }));
    for (int32 i = 1; i < n; ++i) {
      if (i == 4) continue;  // the only other box with an area
      const ets_FloatRect& b = boxes[static_cast<size_t>(i)];
      int64 x = 0, y = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      cells.cellRange(b, x0, x1, y0, y1);
      EXPECT_TRUE(x1 < x0 || y1 < y0) << i;
      cells.cell(b, x, y);
      for (const ets_FloatRect& head : boxes) {
        EXPECT_FALSE(vde_boxesOverlap(b, head, t)) << i;
        cells.cellRange(head, x0, x1, y0, y1);
        EXPECT_FALSE(x0 <= x && x <= x1 && y0 <= y && y <= y1) << i;
      }
    }
  }
}

egp_SpatialGraph graphOf(const std::vector<std::pair<int32, float>>& nodesA, uint32 firstGroupsA = 0x80000000u) {
  egp_SpatialGraph g;
  for (size_t i = 0; i < nodesA.size(); ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = nodesA[i].first;
    node.position = ets_Float3DVec(nodesA[i].second, 2 * nodesA[i].second, 1);
    if (i == 0) node.groupBF.word = firstGroupsA;
  }
  return g;
}

TEST_F(PostProcess, MergeGraphs) {
  ebs_ObjectArr graphs;
  graphs.pushBack(graphOf({{0, 0.0f}, {-1, 7.0f}, {5, 4.0f}}));
  graphs.pushBack(graphOf({{7, 3.0f}, {0, 1.9f}}));
  graphs.pushBack(graphOf({{0, 100.0f}, {9, 1.0f}}));
  ebs_FloatArr scores;
  for (float s : {1.0f, 0.9f, 0.2f}) scores.pushBack(s);
  egp_SpatialGraph out = graphOf({{42, 1.0f}});
  EXPECT_FLOAT_EQ(0.95f, vde_mergeGraphs(graphs, scores, out, 0.15f));
  // Ids in first-listed order, negative ids skipped, the third graph left out.
  ASSERT_EQ(3, out.numberOfNodes());
  EXPECT_EQ((std::vector<int32>{0, 5, 7}), ints(out.nodeIdArr(ebs_BitField(0xffffffffu))));
  EXPECT_NEAR(0.9f, out.node(0).position.x, 1e-6f);  // (1 * 0 + 0.9 * 1.9) / 1.9
  EXPECT_NEAR(1.8f, out.node(0).position.y, 1e-6f);
  EXPECT_NEAR(1.0f, out.node(0).position.z, 1e-6f);
  EXPECT_NEAR(4.0f, out.node(1).position.x, 1e-6f);  // held by one graph only
  EXPECT_NEAR(3.0f, out.node(2).position.x, 1e-6f);

  // A node without group bits in front: the graph's node under the listed id
  // is taken, not the one at the list's place.
  ebs_ObjectArr hidden;
  hidden.pushBack(graphOf({{3, 50.0f}, {4, 2.0f}}, 0));
  ebs_FloatArr one;
  one.pushBack(0.5f);
  EXPECT_FLOAT_EQ(0.5f, vde_mergeGraphs(hidden, one, out, 0));
  ASSERT_EQ(1, out.numberOfNodes());
  EXPECT_EQ(4, out.node(0).id);
  EXPECT_NEAR(2.0f, out.node(0).position.x, 1e-6f);

  // Scores summing to 0 or less kept the unnormalised sum (every node of a
  // graph scored 0 at the origin): the graphs then count alike.
  one[0] = 0;
  vde_mergeGraphs(hidden, one, out, 0);
  EXPECT_EQ(2.0f, out.node(0).position.x);
  EXPECT_EQ(4.0f, out.node(0).position.y);
  ebs_FloatArr against;
  for (float s : {-1.0f, -1.0f}) against.pushBack(s);
  ebs_ObjectArr pair;
  pair.pushBack(graphOf({{0, 1.0f}}));
  pair.pushBack(graphOf({{0, 3.0f}}));
  vde_mergeGraphs(pair, against, out, 0);
  ASSERT_EQ(1, out.numberOfNodes());
  EXPECT_EQ(2.0f, out.node(0).position.x);

  // Finite scores near the float ends (a sum past the range, a reciprocal
  // past it) give the weighted mean, not inf or NaN; a pair scored alike
  // (or both at 0 or less) with positions near the end gives their middle.
  const struct {
    float score1, score2, x1, x2, x;
  } kEnds[] = {
      {3e38f, 3e38f, 1.0f, 3.0f, 2.0f},
      {1e-40f, 1e-40f, 0.0f, 0.0f, 0.0f},
      {1e-40f, 3e-40f, 2.0f, 6.0f, 5.0f},
      {0.0f, 0.0f, 3e38f, 3e38f, 3e38f},
  };
  for (const auto& row : kEnds) {
    SCOPED_TRACE(row.score2);
    ebs_ObjectArr ends;
    ends.pushBack(graphOf({{0, row.x1}}));
    ends.pushBack(graphOf({{0, row.x2}}));
    ebs_FloatArr endScores;
    endScores.pushBack(row.score1);
    endScores.pushBack(row.score2);
    vde_mergeGraphs(ends, endScores, out, 1);
    ASSERT_EQ(1, out.numberOfNodes());
    EXPECT_NEAR(row.x, out.node(0).position.x, std::fabs(row.x) * 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, out.node(0).position.z);
  }

  // The output may be one of the inputs.
  egp_SpatialGraph& first = static_cast<egp_SpatialGraph&>(graphs.object(0));
  EXPECT_FLOAT_EQ(0.95f, vde_mergeGraphs(graphs, scores, first, 0.15f));
  ASSERT_EQ(3, first.numberOfNodes());
  EXPECT_NEAR(0.9f, first.node(0).position.x, 1e-6f);

  // No scores: the output is emptied, 0 with the empty-array warnings.
  ebs_ObjectArr noGraphs;
  ebs_FloatArr noScores;
  fa_test::WarningLog log;
  EXPECT_EQ(0.0f, vde_mergeGraphs(noGraphs, noScores, out, 1));
  EXPECT_EQ(0, out.numberOfNodes());
  ASSERT_EQ(2u, log.texts.size());
  EXPECT_NE(std::string::npos, log.texts[0].find("float ebs_FloatArr::max() const: array is empty")) << log.texts[0];
  EXPECT_NE(std::string::npos, log.texts[1].find("float ebs_FloatArr::mean() const: array is empty")) << log.texts[1];
}

TEST_F(PostProcess, MergeGraphsRefusesForeignElementsAndMissingScores) {
  ebs_ObjectArr graphs;
  graphs.pushBack(graphOf({{0, 1.0f}}));
  graphs.pushBack(ebs_FloatArr());
  ebs_FloatArr scores;
  scores.pushBack(1);
  scores.pushBack(0.5f);
  egp_SpatialGraph out = graphOf({{8, 1.0f}});
  std::string error = errorOf([&] { vde_mergeGraphs(graphs, scores, out, 1); });
  EXPECT_NE(std::string::npos, error.find("element 1 is of class 'ebs_FloatArr', not a spatial graph")) << error;
  scores.size(1);
  error = errorOf([&] { vde_mergeGraphs(graphs, scores, out, 1); });
  EXPECT_NE(std::string::npos, error.find("1 scores for 2 graphs")) << error;
  EXPECT_EQ(8, out.node(0).id);
}

}  // namespace
