/*
 * Checks the windowed displacement search against a point image that counts how often it is asked
 * for a similarity. Each test sets width, step and cache use on a relator, assigns an image and a
 * graph, and calls disp. The call count shows how much of the window was scanned, and the
 * displacement shows which grid point won. The cached relator is also run beside an uncached one,
 * whose results it must match exactly. Settings are made before the assigns, because the cache is
 * decided there.
 */
#include "Kernel/common/src/VisualCue/scandisprelator.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/VisualCue/testing/stand_ins.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::cluster2D;
using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;
using evc_test::PointCue;
using evc_test::PointImage;
using evc_test::pointGraph;
using evc_test::readFrom;

class ScanRelators : public evc_test::VisualCueTest {};

// An image of sub-pixel precision or not, held by a pointer and counted.
struct HeldImage {
  // The raw pointer is kept beside the owning one so that a test can read the counter; it is valid
  // as long as ptr holds the image.
  explicit HeldImage(bool subPixelA = false) {
    image = new PointImage(subPixelA);
    ebs_ObjectPtr made;
    made.adopt(image);
    ptr = made;
  }
  PointImage* image;
  evc_CueImagePtr ptr;
};

// The relator comes back without image or graph, so the cache stays inactive until the caller has
// assigned both.
evc_ScanDispGraphImageRelator scanner(float widthA, float stepA, bool cacheA = false) {
  evc_ScanDispGraphImageRelator relator;
  relator.scanWidthE = widthA;
  relator.scanStepE = stepA;
  relator.useCacheE = cacheA;
  return relator;
}

// The window starts at half the width below the position and excludes its far edge: width 4 around
// x = 10 gives 8, 9, 10 and 11. That makes 16 grid points plus the given position, hence 17 calls.
// In the tie cases (10, 20) and (11, 20) are both 0.5 from 10.5, and (8, 18) and (9, 18) are both
// 0.5 from 8.5.
TEST_F(ScanRelators, ScansTheWindowGridAfterTheGivenPosition) {
  HeldImage held;
  struct Case {
    float width;
    PointCue member;
    float dx, dy;
    int calls;
  } cases[] = {
      {0, PointCue(9, 19), 0, 0, 1},        // no search: the given position
      {4, PointCue(9, 19), -1, -1, 17},     // x 8..11, y 18..21 after (10, 20)
      {4, PointCue(10.5f, 20), 0, 0, 17},   // (11, 20) only ties the given position
      {4, PointCue(8.5f, 18), -2, -2, 17},  // (8, 18) and (9, 18) tie: row order
  };
  for (const Case& c : cases) {
    evc_ScanDispGraphImageRelator relator = scanner(c.width, 1);
    relator.assign(held.ptr);
    relator.assign(pointGraph({{10, 20}}, {c.member}));
    // Read after the assigns, so that the difference counts the calls of this one search.
    int before = held.image->calls;
    ets_Float2DVec d;
    float best = relator.disp(0, ets_Float2DVec(10, 20), d);
    EXPECT_EQ(d.x, c.dx);
    EXPECT_EQ(d.y, c.dy);
    EXPECT_FLOAT_EQ(best, c.member.sim(PointCue(10 + c.dx, 20 + c.dy)));
    EXPECT_EQ(held.image->calls - before, c.calls);
    // The graph form scans every node the same way and answers the mean.
    ets_Float2DVecArr disps;
    ebs_FloatArr sims;
    // With a single node the mean is that node's best similarity, so both forms must agree.
    EXPECT_FLOAT_EQ(relator.disp(disps, sims), best);
    EXPECT_EQ(disps[0].x, c.dx);
  }
}

// The refusal comes from disp; the assigns before it accept the same settings. The last two cases
// would end, but their grids are so large that they are refused with the same message: 1e6 / 1
// points a side give 10^12, and 4 / 0.001 = 4000 a side give 16 million.
TEST_F(ScanRelators, RefusesScansThatNeverEnd) {
  HeldImage held;
  const char sig[] =
      "virtual float evc_ScanDispGraphImageRelator::disp( int32 nodeIndexA, const ets_Float2DVec& posA, "
      "ets_Float2DVec& dispA ) const:\n";
  struct Case {
    float width, step;
    const char* message;
  } cases[] = {
      {4, 0, "scan width 4 with scan step 0 never ends"},
      {4, -1, "scan width 4 with scan step -1 never ends"},
      {INFINITY, 1, "scan width inf with scan step 1 never ends"},
      {4, NAN, "scan width 4 with scan step nan never ends"},
      // 10^12 and 16 million grid points.
      {1e6f, 1, "scan width 1e+06 with scan step 1 never ends"},
      {4, 0.001f, "scan width 4 with scan step 0.001 never ends"},
  };
  ets_Float2DVec d;
  for (const Case& c : cases) {
    evc_ScanDispGraphImageRelator relator = scanner(c.width, c.step);
    relator.assign(held.ptr);
    relator.assign(pointGraph({{0, 0}}, {PointCue()}));
    EXPECT_EQ(errorOf([&] { relator.disp(0, ets_Float2DVec(0, 0), d); }), err(std::string(sig) + c.message));
  }
  // Far from the origin a step of 1 no longer advances a float: the row ends.
  evc_ScanDispGraphImageRelator far = scanner(4, 1);
  far.assign(held.ptr);
  far.assign(pointGraph({{0, 0}}, {PointCue(4e7f, 0)}));
  // Near 4e7 neighbouring floats are 4 apart, so x + 1 rounds back to x and a loop that waits for
  // x to pass the window's end would never leave the row.
  int before = held.image->calls;
  far.disp(0, ets_Float2DVec(4e7f, 0), d);
  // An upper bound rather than an exact count: 17 is what the same width and step cost near the
  // origin.
  EXPECT_LE(held.image->calls - before, 17);
}

// Settings whose scan ends are taken: no window without a width above 0,
// whatever the step; an infinite step leaves the window's first grid point.
TEST_F(ScanRelators, TakesSettingsWhoseScanEnds) {
  HeldImage held;
  struct Case {
    float width, step;
    float dx, dy;
    int calls;
  } cases[] = {
      {0, NAN, 0, 0, 1},
      {NAN, 1, 0, 0, 1},
      {-INFINITY, NAN, 0, 0, 1},
      {0, INFINITY, 0, 0, 1},
      {4, INFINITY, -2, -2, 2},  // (8, 18) only
  };
  // The cue lies at (8, 18), away from the given position, so a displacement of 0 shows that no
  // window was scanned. With an infinite step the first grid point (8, 18) is still compared, and
  // the next x is already past the end: 1 + 1 calls.
  for (const Case& c : cases) {
    evc_ScanDispGraphImageRelator relator = scanner(c.width, c.step);
    relator.assign(held.ptr);
    relator.assign(pointGraph({{10, 20}}, {PointCue(8, 18)}));
    int before = held.image->calls;
    // Starts at a value no case expects, so a displacement of 0 must have been written by disp.
    ets_Float2DVec d(9, 9);
    EXPECT_EQ(errorOf([&] { relator.disp(0, ets_Float2DVec(10, 20), d); }), "(no error)") << c.width << " " << c.step;
    EXPECT_EQ(d.x, c.dx);
    EXPECT_EQ(d.y, c.dy);
    EXPECT_EQ(held.image->calls - before, c.calls);
  }
}

TEST_F(ScanRelators, StoredFormsAndCopies) {
  evc_ScanDispGraphImageRelator relator = scanner(6, 0.5f, true);
  const std::string text =
      "evc_ScanDispGraphImageRelator evc_GraphImageRelator version = 1.00\n"
      "evc_ScanDispGraphImageRelator version = 1.01\n"
      "scan width = 6\n"
      "scan step =  0.5\n"
      "use cache = true\n";
  EXPECT_EQ(formOf(relator), text);
  // Version 1.00 of the stored form has no cache entry; reading it leaves useCacheE false.
  evc_ScanDispGraphImageRelator old;
  readFrom(old,
           "evc_ScanDispGraphImageRelator evc_GraphImageRelator version = 1.00\n"
           "evc_ScanDispGraphImageRelator version = 1.00\nscan width = 3\nscan step = 1\n");
  EXPECT_EQ(old.scanWidthE, 3.0f);
  EXPECT_FALSE(old.useCacheE);
  // The two differ in width, step and cache use and still compare equal: equality does not look at
  // the settings.
  EXPECT_TRUE(old == relator);

  HeldImage held;
  // The cache needs a step of 1, and the change must precede the assigns, which decide whether it
  // becomes active.
  relator.scanStepE = 1;
  relator.assign(held.ptr);
  relator.assign(pointGraph({{0, 0}}, {PointCue()}));
  EXPECT_TRUE(relator.cacheActiveE);
  evc_ScanDispGraphImageRelator copy(relator);
  EXPECT_EQ(copy.scanWidthE, 6.0f);
  EXPECT_TRUE(copy.useCacheE);
  // The copy takes the settings but not the assigned graph, so it has nothing to build a cache for
  // until it gets its own assigns.
  EXPECT_FALSE(copy.cacheActiveE);
  EXPECT_TRUE(copy.graphE.isNull());
}

TEST_F(ScanRelators, CacheOnlyForWholePixelSteps) {
  HeldImage whole, subPixel(true);
  struct Case {
    float step;
    bool useCache;
    HeldImage* image;
    bool active;
    float width = 4;
  } cases[] = {
      {1, true, &whole, true},
      {0.5f, true, &whole, false},
      {1, false, &whole, false},
      {1, true, &subPixel, false},
      // No scan takes a window this wide: a stored width of 32000 would
      // otherwise allocate 8 GB at assign.
      {1, true, &whole, false, 2000},
  };
  for (const Case& c : cases) {
    evc_ScanDispGraphImageRelator relator = scanner(c.width, c.step, c.useCache);
    // One assigned object is not enough: with the graph but no image the cache must stay off, and
    // the second assign decides.
    relator.assign(pointGraph({{0, 0}}, {PointCue()}));
    EXPECT_FALSE(relator.cacheActiveE);
    relator.assign(c.image->ptr);
    EXPECT_EQ(relator.cacheActiveE, c.active);
  }
  // Sizes beyond the array limit are refused, not wrapped.
  evc_ScanDispGraphImageRelator huge = scanner(1e5f, 1, true);
  // Without a graph there is no node count, so this assign builds nothing and the error comes from
  // the graph's assign below. Three nodes ask for 4 windows of 10^10 similarities each, more than
  // a 32-bit count can hold.
  huge.assign(whole.ptr);
  EXPECT_EQ(errorOf([&] { huge.assign(pointGraph({{0, 0}, {0, 0}, {0, 0}}, {PointCue(), PointCue(), PointCue()})); }),
            err("void evc_ScanDispGraphImageRelator::rebuildCache( int32 nodesA ) const:\na cache of 4 windows of "
                "100000 x 100000 similarities exceeds the array limit"));
}

TEST_F(ScanRelators, CachedScanAsksOnlyForNewCells) {
  HeldImage held;
  evc_ScanDispGraphImageRelator cached = scanner(4, 1, true);
  evc_ScanDispGraphImageRelator plain = scanner(4, 1, false);
  for (evc_ScanDispGraphImageRelator* r : {&cached, &plain}) {
    // The second node's cue at x = 30.5 is equally far from 30 and 31, so the cached scan must
    // also keep the rule that the given position wins ties.
    r->assign(held.ptr);
    r->assign(pointGraph({{0, 0}, {0, 0}}, {PointCue(11, 21), PointCue(30.5f, 40)}));
  }
  ets_Float2DVecArr disps, plainDisps;
  ebs_FloatArr sims, plainSims;
  ege_Cluster2D at = cluster2D({{10, 20}, {30, 40}});
  int before = held.image->calls;
  cached.disp(at, disps, sims);
  // The first search fills the cache and costs as much as an uncached one: 16 cells and the given
  // position for each of the two nodes.
  EXPECT_EQ(held.image->calls - before, 2 * 17);
  before = held.image->calls;
  ets_Float2DVecArr again;
  ebs_FloatArr againSims;
  cached.disp(at, again, againSims);
  // Unmoved nodes cost no call at all; even the given position's similarity comes from the cache.
  EXPECT_EQ(held.image->calls, before);
  EXPECT_TRUE(again == disps);
  EXPECT_TRUE(againSims == sims);

  // One pixel to the right: the new column and the given position per node.
  at = cluster2D({{11, 20}, {31, 40}});
  before = held.image->calls;
  cached.disp(at, disps, sims);
  // The first node's columns move from 8..11 to 9..12, so column 12 with its 4 rows is new; the
  // given position is asked again, which makes 5.
  EXPECT_EQ(held.image->calls - before, 2 * 5);
  plain.disp(at, plainDisps, plainSims);
  EXPECT_TRUE(disps == plainDisps);
  EXPECT_TRUE(sims == plainSims);
  // The cue at (11, 21) is now straight below or above the node, so the x part of the displacement
  // drops from 1 to 0.
  EXPECT_EQ(disps[0].x, 0.0f);

  // A cluster of another node count rebuilds the cache instead of
  // indexing past it.
  at = cluster2D({{11, 20}});
  // Fewer positions than graph cues are accepted, and the cache is rebuilt for one node. More
  // positions than cues, as in the last check, are refused.
  cached.disp(at, disps, sims);
  plain.disp(at, plainDisps, plainSims);
  EXPECT_TRUE(sims == plainSims);
  EXPECT_EQ(cached.cacheNodesE, 1);
  EXPECT_EQ(errorOf([&] { cached.disp(cluster2D({{0, 0}, {0, 0}, {0, 0}}), disps, sims); }),
            err("virtual float evc_ScanDispGraphImageRelator::disp( const ege_Cluster2D& clusterA, ets_Float2DVecArr& "
                "dispArrA, ebs_FloatArr& simArrA ) const:\nthe graph holds 2 cues, 3 needed"));
}

}  // namespace
