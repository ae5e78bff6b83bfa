// The scanning detector against a naive reference that assembles every
// window's patch bit by bit from the bit image of a second scanner (checked
// against numpy) and runs the stage chain itself; the fallback entries, the
// pre-scan neighbourhoods, setRange, the candidate form and the refusals of
// init.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/BitFeature/testing/bf_count_feature.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"
#include "Kernel/common/src/Graph/spatialnode.h"

namespace {

using vbf_test::err;
using vbf_test::CountFeature;
using vbf_test::errorOf;

class ScanDetectorTest : public vbf_test::BitFeatureTest {};

eim_ByteImage randomImage(std::mt19937& rngA, int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  // Blocks of 3 x 3 make runs of bits, so windows differ more.
  for (int32 y = 0; y < heightA; ++y)
    for (int32 x = 0; x < widthA; ++x) image.row(y)[x] = static_cast<uint8>((x / 3 * 37 + y / 3 * 101 + rngA() % 90) & 255);
  return image;
}

// The patch of window (x, y) read bit by bit from the bit image.
std::vector<uint32> patchAt(const vbf_Scanner& sA, int32 xA, int32 yA, int32 pwA, int32 phA) {
  std::vector<uint32> words(static_cast<size_t>(pwA), 0);
  for (int32 c = 0; c < pwA; ++c)
    for (int32 k = 0; k < phA && yA + k < sA.bitHeightE; ++k)
      if ((sA.bandWord((yA + k) >> 5, xA + c) >> ((yA + k) & 31)) & 1) words[static_cast<size_t>(c)] |= 1u << k;
  return words;
}

struct Found {
  float x, y, s, score;
};

// The whole-image scan without thinning and without pre-scan, written
// window by window; also the fallback.
std::vector<Found> naiveScan(const vbf_ScanDetector& dA, const eim_ByteImage& imageA,
                             const std::vector<const vbf_Feature*>& featuresA,
                             const std::vector<vbf_BitParam>& paramsA) {
  vbf_Scanner s;
  s.patchWidthE = dA.patchWidth();
  s.patchHeightE = dA.patchHeight();
  s.minScaleE = dA.minDefScaleE;
  s.maxScaleE = dA.maxDefScaleE;
  s.scaleStepE = dA.scaleStepE;
  s.borderWidthE = dA.borderWidthE;
  s.borderHeightE = dA.borderHeightE;
  const int32 pw = s.patchWidthE, ph = s.patchHeightE, n = static_cast<int32>(featuresA.size());
  std::vector<Found> found;
  Found fallback{0, 0, 0, -1.0f};
  s.assign(imageA, paramsA[0]);
  do {
    if (s.bitWidthE - pw <= 0 || s.bitHeightE - ph <= 0) break;
    struct Cand {
      int32 x, y;
      float score;
    };
    std::vector<Cand> cands;
    float best = -FLT_MAX;
    int32 bx = 0, by = 0, stage = 0;
    s.bitParam(paramsA[0]);
    for (int32 y = 0; y < s.bitHeightE - ph; ++y) {
      for (int32 x = 0; x < s.bitWidthE - pw; ++x) {
        const float a = featuresA[0]->activity(patchAt(s, x, y, pw, ph).data());
        if (a > 0) cands.push_back({x, y, a});
        if (a > best) best = a, bx = x, by = y;
      }
    }
    for (int32 k = 1; k < n && !cands.empty(); ++k) {
      s.bitParam(paramsA[static_cast<size_t>(k)]);
      std::vector<Cand> kept;
      best = -FLT_MAX;
      for (const Cand& c : cands) {
        const float a = featuresA[static_cast<size_t>(k)]->activity(patchAt(s, c.x, c.y, pw, ph).data());
        if (a > best) best = a, bx = c.x, by = c.y;
        if (a > 0) kept.push_back({c.x, c.y, (c.score + a) / 2.0f});
      }
      cands = kept;
      stage = k;
    }
    const float sc = s.scaleE;
    if (cands.empty()) {
      float f = ((static_cast<float>(stage) + best) + 1.0f - static_cast<float>(n)) / static_cast<float>(n);
      if (f > fallback.score) fallback = {static_cast<float>(bx - dA.borderWidthE) * sc, static_cast<float>(by - dA.borderHeightE) * sc, sc, f};
    }
    for (const Cand& c : cands) {
      found.push_back({static_cast<float>(c.x - dA.borderWidthE) * sc, static_cast<float>(c.y - dA.borderHeightE) * sc, sc, c.score});
    }
  } while (s.nextScale());
  if (found.empty()) found.push_back(fallback);
  return found;
}

vbf_ScanDetector detectorOf(const std::vector<const vbf_Feature*>& featuresA, const std::vector<vbf_BitParam>& paramsA) {
  vbf_ScanDetector d;
  for (size_t i = 0; i < featuresA.size(); ++i) d.add(paramsA[i], *featuresA[i]);
  d.overlapThrE = 1.0f;
  d.scaleStepE = 1.25f;
  d.borderWidthE = 2;
  d.borderHeightE = 3;
  return d;
}

void expectSame(const std::vector<Found>& naiveA, const ets_Float3DVecArr& ulsA, const ebs_FloatArr& actA) {
  ASSERT_EQ(static_cast<int32>(naiveA.size()), ulsA.size());
  ASSERT_EQ(ulsA.size(), actA.size());
  for (int32 i = 0; i < ulsA.size(); ++i) {
    const Found& f = naiveA[static_cast<size_t>(i)];
    ASSERT_EQ(f.x, ulsA[i].x) << i;
    ASSERT_EQ(f.y, ulsA[i].y) << i;
    ASSERT_EQ(f.s, ulsA[i].z) << i;
    ASSERT_EQ(f.score, actA[i]) << i;
  }
}

TEST_F(ScanDetectorTest, WholeImageAgainstNaiveScan) {
  std::mt19937 rng(104);
  vbf_BitParam p10, p21;
  p21.outerRadiusE = 2;
  p21.innerRadiusE = 1;
  for (int32 trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    const int32 pw = 6 + trial % 3, ph = 5 + trial;
    std::vector<std::unique_ptr<CountFeature>> owned;
    std::vector<const vbf_Feature*> features;
    const int32 n = 1 + trial % 3;
    for (int32 k = 0; k < n; ++k) {
      // The last trial rejects everything: only the fallback is reported.
      const float offset = trial == 5 ? 100.0f : static_cast<float>(pw * ph) / 18.0f;
      owned.push_back(std::make_unique<CountFeature>(pw, ph, static_cast<uint32>(rng()), offset));
      features.push_back(owned.back().get());
    }
    std::vector<vbf_BitParam> params;
    for (int32 k = 0; k < n; ++k) params.push_back(k % 2 ? p21 : p10);
    vbf_ScanDetector d = detectorOf(features, params);
    const eim_ByteImage image = randomImage(rng, 40 + trial * 5, 36);
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    d.process(image, uls, act);
    expectSame(naiveScan(d, image, features, params), uls, act);
    if (trial == 5) {
      EXPECT_EQ(1, act.size());
      EXPECT_GT(0.0f, act[0]);
    }
    // Thinning keeps a subset, strongest first.
    d.overlapThrE = 0.25f;
    ets_Float3DVecArr thin;
    ebs_FloatArr thinAct;
    d.process(image, thin, thinAct);
    ASSERT_LE(thin.size(), uls.size());
    for (int32 i = 1; i < thinAct.size(); ++i) EXPECT_GE(thinAct[i - 1], thinAct[i]);
  }
  // A scale step that does not grow the scale is taken: the scan ends after
  // its first scale, as the naive one does; a smaller step asks the scanner
  // for a decreasing scale, which it refuses.
  {
    CountFeature one(6, 5, 3, 1.0f);
    vbf_ScanDetector d = detectorOf({&one}, {p10});
    d.scaleStepE = 1.0f;
    const eim_ByteImage image = randomImage(rng, 30, 30);
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    d.process(image, uls, act);
    expectSame(naiveScan(d, image, {&one}, {p10}), uls, act);
    ASSERT_LT(1, uls.size());
    for (int32 i = 0; i < uls.size(); ++i) EXPECT_EQ(1.0f, uls[i].z);
    d = detectorOf({&one}, {p10});
    d.scaleStepE = 0.5f;
    EXPECT_EQ(err("void goToScale( float scaleA ) const:\nscaleA < scaleE: This function can only handle increasing "
                  "scales"),
              errorOf([&] { d.process(image, uls, act); }));
  }
  // A stage added after a scan: the whole-image form keeps the lists of its
  // init (the same detections again), the candidate form takes the stage.
  // add replaced the listed objects by copies, and the next scan read the
  // freed ones.
  {
    CountFeature one(6, 5, 3, 1.0f);
    vbf_ScanDetector d = detectorOf({&one}, {p10});
    const eim_ByteImage image = randomImage(rng, 30, 30);
    ets_Float3DVecArr uls, again;
    ebs_FloatArr act, actAgain;
    d.process(image, uls, act);
    d.add(p21, CountFeature(6, 5, 4, 100.0f));
    d.process(image, again, actAgain);
    expectSame(naiveScan(d, image, {&one}, {p10}), again, actAgain);
    ASSERT_LT(0, uls.size());
    ets_Float3DVecArr confirmed;
    d.process(image, uls, confirmed, actAgain);
    EXPECT_EQ(1, actAgain.size());
    EXPECT_GT(0.0f, actAgain[0]);
    // A wider feature put in the public reference since: the candidate form
    // lists it with its own window, where a window at column 22 of the
    // 33-column bit image is refused (it read 24 words from there, past the
    // words of init's 6-column window).
    d.featureE.assign(CountFeature(24, 5, 5, -1.0f));
    ets_Float3DVecArr right;
    right.pushBack(ets_Float3DVec(20.0f, 4.0f, 1.0f));
    EXPECT_EQ(1, d.process(image, right, confirmed, actAgain));
    EXPECT_EQ(-1.0f, actAgain[0]);
  }
  // No window fits: exactly one result (0, 0, 0) with -1.
  CountFeature big(30, 30, 1, 0.0f);
  vbf_ScanDetector d = detectorOf({&big}, {p10});
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  EXPECT_EQ(1, d.process(randomImage(rng, 20, 20), uls, act));
  EXPECT_EQ(0.0f, uls[0].z);
  EXPECT_EQ(-1.0f, act[0]);
}

// A dense feature stored with a height below 32 compares only the rows of
// its cells inside that height, and its window is that high: the scan reads
// the same windows as the naive one and no word past them.
TEST_F(ScanDetectorTest, DenseFeatureOfAStoredHeightBelow32) {
  std::mt19937 rng(16);
  ebs_ShortArr patterns, tolerances;
  ebs_FloatArr weights;
  patterns.size(3 * 30);
  tolerances.size(3 * 30);
  weights.size(3 * 30);
  for (int32 i = 0; i < patterns.size(); ++i) {
    patterns[i] = static_cast<int16>(rng() & 0x1ff);
    tolerances[i] = static_cast<int16>(rng() % 10);
    weights[i] = static_cast<float>(rng() % 8);
  }
  vbf_L06Dns3x3Ftr created;
  created.create(5, 32, patterns, tolerances, weights, nullptr);
  std::string text = vbf_test::formOf(created);
  const std::string key = "patch height = 32\n";
  ASSERT_NE(std::string::npos, text.find(key));
  text.replace(text.find(key), key.size(), "patch height = 16\n");
  vbf_L06Dns3x3Ftr feature;
  vbf_test::readFrom(feature, text);
  ASSERT_EQ(16, feature.patchHeight());
  vbf_ScanDetector d = detectorOf({&feature}, {vbf_BitParam()});
  const eim_ByteImage image = randomImage(rng, 44, 30);
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  d.process(image, uls, act);
  EXPECT_LT(1, act.size());
  expectSame(naiveScan(d, image, {&feature}, {vbf_BitParam()}), uls, act);
}

TEST_F(ScanDetectorTest, PreScanRefinesEachGridWindowInItsNeighbourhood) {
  std::mt19937 rng(7);
  const int32 pw = 6, ph = 6;
  CountFeature stage(pw, ph, 99, 1.0f);
  vbf_Cascade cascade;
  cascade.add(stage, 0.0f);
  cascade.add(CountFeature(pw, ph, 98, 0.5f), 0.25f);
  const eim_ByteImage image = randomImage(rng, 40, 34);
  for (int32 stride : {2, 4}) {
    SCOPED_TRACE(stride);
    vbf_ScanDetector d = detectorOf({&cascade}, {vbf_BitParam()});
    d.maxDefScaleE = 1.0f;  // one scale
    d.preScanStrideE = stride;
    d.preScanLevelE = -3;   // counts as 0: every grid window passes
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    d.process(image, uls, act);
    vbf_Scanner s;
    s.patchWidthE = pw;
    s.patchHeightE = ph;
    s.borderWidthE = 2;
    s.borderHeightE = 3;
    s.assign(image, vbf_BitParam());
    std::vector<Found> expected;
    for (int32 y = 0; y == 0 || y < s.bitHeightE - ph; y += stride) {
      for (int32 x = 0; x == 0 || x < s.bitWidthE - pw; x += stride) {
        // The neighbourhood of scanRegion(index, S | 1, S | 1).
        const int32 size = stride | 1;
        const int32 x1 = std::max(0, x - size / 2), y1 = std::max(0, y - size / 2);
        const int32 x2 = std::min(s.bitWidthE, x + size - 1 + pw), y2 = std::min(s.bitHeightE, y + size - 1 + ph);
        float best = -FLT_MAX;
        int32 bx = x, by = y;
        for (int32 v = y1; v == y1 || v < y2 - ph; ++v)
          for (int32 u = x1; u == x1 || u < x2 - pw; ++u) {
            const float a = cascade.activity(patchAt(s, u, v, pw, ph).data());
            if (a > best) best = a, bx = u, by = v;
          }
        // One feature: every refined window is reported, whatever its score.
        expected.push_back({static_cast<float>(bx - 2), static_cast<float>(by - 3), 1.0f, best});
      }
    }
    expectSame(expected, uls, act);
  }
}

TEST_F(ScanDetectorTest, RangesCandidatesAndRefusals) {
  egp_SpatialGraph graph;
  for (int32 i = 0; i < 2; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(10.0f * static_cast<float>(i), 0.0f, 0.0f);
  }
  vbf_ScanDetector d;
  const std::string noDistance =
      err("void vbf_ScanDetector::setRange( float minDistA, float maxDistA ):\nCould not determine reference distance "
          "in reference graph");
  EXPECT_EQ(noDistance, errorOf([&] { d.setRange(5.0f, 40.0f); }));
  d.refGraphE.assign(graph);
  d.setRange(30.0f, 10.0f);
  EXPECT_EQ(1.0f, d.rangeMinScale());
  EXPECT_EQ(1.0f, d.rangeMaxScale());
  d.setRange(5.0f, 40.0f);
  EXPECT_EQ(1.0f, d.rangeMinScale());
  EXPECT_EQ(4.0f, d.rangeMaxScale());
  d.refId2E = 0;  // equal ids: no distance
  EXPECT_EQ(noDistance, errorOf([&] { d.setRange(5.0f, 40.0f); }));

  // Patch size from the first feature; init refusals leave it uninitialised.
  CountFeature feature(24, 20, 3, 2.0f);
  vbf_ScanDetector e;
  EXPECT_EQ(err("void vbf_ScanDetector::init() const:\nno feature"), errorOf([&] { e.init(); }));
  e.add(vbf_BitParam(), feature);
  EXPECT_EQ(24, e.patchWidth());
  EXPECT_EQ(20, e.patchHeight());
  struct Case {
    std::function<void(vbf_ScanDetector&)> change;
    const char* reason;
  };
  const Case kCases[] = {
      {[](vbf_ScanDetector& x) { x.patchWidthE = 20; }, "feature 0 (24 x 20) does not fit the patch 20 x 20"},
      {[](vbf_ScanDetector& x) { x.patchWidthE = 0; }, "patch 0 x 20 has no pixel"},
      {[](vbf_ScanDetector& x) { x.bitParamE.assign(ebs_ObjectList()); }, "0 bit parameters for 1 features"},
      {[](vbf_ScanDetector& x) { x.featureE.assign(ebs_ObjectList()); }, "no feature"},
      {[](vbf_ScanDetector& x) { x.bitParamE.assign(vbf_Sequence()); }, "bit parameter 0 is no vbf_BitParam"},
  };
  for (const Case& c : kCases) {
    vbf_ScanDetector x = e;
    c.change(x);
    EXPECT_EQ(err(std::string("void vbf_ScanDetector::init() const:\n") + c.reason), errorOf([&] { x.init(); }));
    EXPECT_FALSE(x.initialised());
  }
  // Taken: a feature higher than the patch, and a patch higher than a
  // column word (features read its top 32 rows; rows past the image are 0).
  for (int32 height : {16, 40}) {
    SCOPED_TRACE(height);
    vbf_ScanDetector x = e;
    x.patchHeightE = height;
    x.init();
    EXPECT_TRUE(x.initialised());
    std::mt19937 local(7);
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    EXPECT_LE(1, x.process(randomImage(local, 60, 70), uls, act));
  }
  // The candidate form forms its lists anew from references changed since
  // init; refused midway, it left init's lists half replaced, and the
  // whole-image form, which keeps them, ran on fewer stages (or on none:
  // the first of an empty list). It runs as before (in a child: that read
  // may end the process).
  {
    vbf_ScanDetector two = e;
    two.add(vbf_BitParam(), CountFeature(24, 20, 5, 1.0f));
    // The window given: the whole-image form reads its size at every call.
    two.patchWidthE = 24;
    two.patchHeightE = 20;
    two.maxDefScaleE = 1.0f;  // one scale is enough
    const std::string candidates =
        "int32 vbf_ScanDetector::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, "
        "ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& actArrA ) const:\n";
    struct Later {
      const char* name;
      std::function<void(vbf_ScanDetector&)> change;
      std::string reason;
    };
    const Later kLater[] = {
        {"no feature", [](vbf_ScanDetector& x) { x.featureE.assign(ebs_ObjectList()); }, "no feature"},
        {"a wider second stage",
         [](vbf_ScanDetector& x) {
           ebs_ObjectList features;
           features.pushBack(CountFeature(24, 20, 3, 2.0f));
           features.pushBack(CountFeature(30, 20, 6, 1.0f));
           x.featureE.assign(features);
         },
         "feature 1 (30 x 20) does not fit the patch 24 x 20"},
        {"no bit parameter first",
         [](vbf_ScanDetector& x) {
           ebs_ObjectList params;
           params.pushBack(vbf_Sequence());
           params.pushBack(vbf_BitParam());
           x.bitParamE.assign(params);
         },
         "bit parameter 0 is no vbf_BitParam"},
    };
    std::vector<fa_test::ChildRow> rows;
    for (const Later& later : kLater) {
      rows.push_back({later.name, [&two, &later, candidates] {
                        std::mt19937 local(7);
                        const eim_ByteImage picture = randomImage(local, 60, 70);
                        vbf_ScanDetector x = two;
                        ets_Float3DVecArr uls, again, in, out;
                        ebs_FloatArr act, actAgain, outAct;
                        x.process(picture, uls, act);
                        later.change(x);
                        in.pushBack(ets_Float3DVec(4.0f, 6.0f, 1.0f));
                        const std::string error = errorOf([&] { x.process(picture, in, out, outAct); });
                        const bool refused = error == err(candidates + later.reason);
                        if (!refused) fprintf(stderr, "%s\n", error.c_str());
                        x.process(picture, again, actAgain);
                        return refused && vbf_test::formOf(act) == vbf_test::formOf(actAgain) && vbf_test::formOf(uls) == vbf_test::formOf(again);
                      }});
    }
    fa_test::expectEachHoldsInChild(rows);
  }
  EXPECT_EQ(err("void vbf_ScanDetector::add( const vbf_BitParam& bitParamA, const vbf_Feature& featureA )\n:invalid "
                "bit parameters"),
            errorOf([&] {
              vbf_ScanDetector x;
              x.bitParamE.assign(vbf_Sequence());
              x.add(vbf_BitParam(), feature);
            }));

  // The candidate form: empty input, descending scales, a window outside
  // the image, and unreachable scales.
  std::mt19937 rng(5);
  const eim_ByteImage image = randomImage(rng, 60, 50);
  CountFeature all(6, 6, 4, -1.0f);  // every window scores above 0
  vbf_ScanDetector c = detectorOf({&all, &all}, {vbf_BitParam(), vbf_BitParam()});
  ets_Float3DVecArr in, out;
  ebs_FloatArr act;
  EXPECT_EQ(0, c.process(image, in, out, act));
  EXPECT_EQ(0, out.size());
  in.pushBack(ets_Float3DVec(4.0f, 6.0f, 2.0f));
  in.pushBack(ets_Float3DVec(4.0f, 8.0f, 2.0f));
  in.pushBack(ets_Float3DVec(4.0f, 500.0f, 2.0f));   // below the image: dropped
  in.pushBack(ets_Float3DVec(2.0f, 2.0f, NAN));      // unreachable: skipped
  in.pushBack(ets_Float3DVec(3.0f, 3.0f, 1.5f));
  const std::string unsorted = err(std::string(
      "int32 vbf_ScanDetector::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, "
      "ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& actArrA ) const:\nScales in inUlsArrA are not sorted "
      "in ascending order"));
  EXPECT_EQ(unsorted, errorOf([&] { c.process(image, in, out, act); }));
  EXPECT_EQ(2, out.size());  // the first scale's detections stay
  EXPECT_EQ(4.0f, out[0].x);
  EXPECT_EQ(6.0f, out[0].y);
  in.size(4);
  EXPECT_EQ(2, c.process(image, in, out, act));
  // Left or right of the image at a row inside it: dropped too. The index
  // of such a window wrapped into the row above or below, and the candidate
  // 20 pixels left of the image was confirmed at (46, 18).
  for (float x : {-20.0f, 80.0f}) {
    SCOPED_TRACE(x);
    ets_Float3DVecArr beside;
    beside.pushBack(ets_Float3DVec(x, 20.0f, 2.0f));
    EXPECT_EQ(1, c.process(image, beside, out, act));
    EXPECT_EQ(-1.0f, act[0]);
    EXPECT_EQ(0.0f, out[0].z);
  }
  // Leading scales the scanner cannot start from are skipped.
  ets_Float3DVecArr lost;
  lost.pushBack(ets_Float3DVec(1.0f, 1.0f, -2.0f));
  lost.pushBack(ets_Float3DVec(1.0f, 1.0f, 0.0f));
  lost.pushBack(ets_Float3DVec(8.0f, 500.0f, 1.0f));
  EXPECT_EQ(1, c.process(image, lost, out, act));
  EXPECT_EQ(0.0f, out[0].z);
  EXPECT_EQ(-1.0f, act[0]);
  // After a reachable one, a scale of 0 or below is out of order like any
  // smaller one; NaN and plus infinity are skipped.
  const struct {
    float scale;
    bool raises;
  } after[] = {{0.0f, true}, {-2.0f, true}, {-INFINITY, true}, {NAN, false}, {INFINITY, false}};
  for (const auto& a : after) {
    SCOPED_TRACE(a.scale);
    ets_Float3DVecArr late;
    late.pushBack(ets_Float3DVec(4.0f, 6.0f, 2.0f));
    late.pushBack(ets_Float3DVec(1.0f, 1.0f, a.scale));
    if (a.raises) {
      EXPECT_EQ(unsorted, errorOf([&] { c.process(image, late, out, act); }));
    } else {
      EXPECT_EQ(1, c.process(image, late, out, act));
    }
    EXPECT_EQ(1, out.size());
    EXPECT_EQ(6.0f, out[0].y);
  }
}

TEST_F(ScanDetectorTest, OldStoredForms) {
  vbf_ScanDetector d;
  d.add(vbf_BitParam(), vbf_Cascade());
  d.borderWidthE = 1;
  const std::string text = vbf_test::formOf(d);
  EXPECT_EQ(0u, text.find("vbf_ScanDetector 1.04\npatch width =   -1\npatch height =  -1\nmin def scale = 1\n"));
  // 1.01 has no ref ids, pre-scan or pre filter: they keep their values.
  std::string old = text.substr(0, text.find("ref id 1"));
  old.replace(old.find("1.04"), 4, "1.01");
  vbf_ScanDetector target;
  target.refId2E = 9;
  target.preScanStrideE = 4;
  target.preFilterE = true;
  target.borderWidthE = 5;
  vbf_test::readFrom(target, old);
  EXPECT_EQ(1, target.borderWidthE);
  EXPECT_EQ(9, target.refId2E);
  EXPECT_EQ(4, target.preScanStrideE);
  EXPECT_TRUE(target.preFilterE);
  EXPECT_EQ(-1.0f, target.rangeMinScale());
  // 1.00 has no borders either.
  std::string oldest = old;
  oldest.replace(oldest.find("1.01"), 4, "1.00");
  const size_t from = oldest.find("border width"), to = oldest.find("bit param");
  oldest.erase(from, to - from);
  vbf_test::readFrom(target, oldest);
  EXPECT_EQ(1, target.borderWidthE);
  target.borderWidthE = 3;
  vbf_test::readFrom(target, oldest);
  EXPECT_EQ(3, target.borderWidthE);
}

}  // namespace
