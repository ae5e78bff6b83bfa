// The summed-area-table detectors: whole scans against a brute-force
// detector written from the detector's rules (scales, windows, contrast
// gate, greedy overlap suppression with hit counts, hit limit, the best
// rejected window, the activity mapping), the scale ranges from reference
// distances, channel look-ups, the training-data sampler, the pyramid
// detector's channels and per-pose suppression, and the stored forms of
// every version.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/satfeature.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"
#include "testing/vtable_slot.h"

namespace {

using vpf_test::constantFeature;
using vpf_test::cornerFeature;
using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::formOf;

class SatDetectorTest : public vpf_test::PoseFeatureTest {};

// A flat gray image with textured squares planted at (x, y) of side n.
eim_ByteImage planted(int32 wA, int32 hA, std::initializer_list<std::array<int32, 3>> squaresA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = 100;
  uint32 seed = 7;
  for (const auto& sq : squaresA) {
    for (int32 y = sq[1]; y < sq[1] + sq[2] && y < hA; ++y) {
      for (int32 x = sq[0]; x < sq[0] + sq[2] && x < wA; ++x) {
        seed = seed * 1664525u + 1013904223u;
        image.data[y * wA + x] = static_cast<uint8>(40 + (seed >> 24) % 180);
      }
    }
  }
  return image;
}

egp_SpatialGraph refGraph(float distanceA) {
  egp_SpatialGraph g;
  g.numberOfNodes(2);
  g.node(0).id = 0;
  g.node(1).id = 1;
  g.node(0).position = ets_Float3DVec(2.0f, 3.0f, 0.0f);
  g.node(1).position = ets_Float3DVec(2.0f + distanceA, 3.0f, 0.0f);
  return g;
}

ebs_ObjectArr channels(std::initializer_list<vpf_RectFeature> featuresA) {
  ebs_ObjectArr arr;
  arr.size(static_cast<int32>(featuresA.size()));
  int32 i = 0;
  for (const vpf_RectFeature& f : featuresA) arr.set(i++, f);
  return arr;
}

vpf_SatDetector detectorOf(const ebs_Object& featureA) {
  vpf_SatDetector d;
  d.featureE.assign(featureA);
  d.scaleStepE = 1.25f;
  d.refGraphE.assign(refGraph(20.0f));
  return d;
}

// The detector's rules written out plainly: every window of every scale of
// a scanner with the detector's parameters, the gate from the window's own
// sums, greedy suppression and the rest.
vde_DetInfoArr bruteForce(const vpf_SatDetectorData& dA, const ebs_ObjectArr& channelsA, const eim_ByteImage& imageA,
                          ets_IntRect regionA) {
  ets_IntRect r(0, 0, 0, 0);
  if (regionA.vecMax.x != regionA.vecMin.x && regionA.vecMax.y != regionA.vecMin.y) {
    auto c = [](int32 v, int32 hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    r = ets_IntRect(c(regionA.vecMin.x, imageA.width()), c(regionA.vecMin.y, imageA.height()),
                    c(regionA.vecMax.x, imageA.width()), c(regionA.vecMax.y, imageA.height()));
  }
  const int32 pw = dA.patchWidth();
  const int32 ph = dA.patchHeight();
  vpf_SatScanner sc;
  sc.patchWidthE = pw, sc.patchHeightE = ph;
  sc.minScaleE = dA.minScaleE == -1.0f ? dA.minDefScaleE : dA.minScaleE;
  sc.maxScaleE = dA.maxScaleE == -1.0f ? dA.maxDefScaleE : dA.maxScaleE;
  sc.scaleStepE = dA.scaleStepE;
  sc.borderWidthE = dA.borderWidthE, sc.borderHeightE = dA.borderHeightE;
  sc.assign(imageA, r);
  const float root = static_cast<float>(pw * ph) * dA.minContrastE;
  const float minVar = root * root;
  std::vector<vde_DetInfo> found;
  vde_DetInfo best;
  best.act = -FLT_MAX;
  do {
    const int32 ww = sc.workWidth();
    const int32 wh = sc.workHeight();
    if (wh - ph <= 0 || ww - pw <= 0) break;
    // Plain 64-bit tables of the work image for the gate.
    std::vector<uint64> t((ww + 1) * (wh + 1), 0), t2((ww + 1) * (wh + 1), 0);
    for (int32 y = 0; y < wh; ++y) {
      for (int32 x = 0; x < ww; ++x) {
        const uint64 p = sc.workImage().data[y * ww + x];
        const size_t i = static_cast<size_t>((y + 1) * (ww + 1) + x + 1);
        t[i] = p + t[i - 1] + t[i - static_cast<size_t>(ww + 1)] - t[i - static_cast<size_t>(ww + 2)];
        t2[i] = p * p + t2[i - 1] + t2[i - static_cast<size_t>(ww + 1)] - t2[i - static_cast<size_t>(ww + 2)];
      }
    }
    auto box = [&](const std::vector<uint64>& tA, int32 x, int32 y) {
      auto at = [&](int32 xx, int32 yy) { return tA[static_cast<size_t>(yy * (ww + 1) + xx)]; };
      return at(x + pw, y + ph) - at(x, y + ph) - at(x + pw, y) + at(x, y);
    };
    for (int32 ch = 0; ch < channelsA.size(); ++ch) {
      const vpf_Feature& f = static_cast<const vpf_Feature&>(channelsA.object(ch));
      for (int32 y = 0; y < wh - ph; ++y) {
        for (int32 x = 0; x < ww - pw; ++x) {
          const float sf = static_cast<float>(box(t, x, y));
          const float v = static_cast<float>(box(t2, x, y)) * static_cast<float>(pw * ph) - sf * sf;
          float a = -1.0f;
          if (v > minVar) {
            if (!sc.goTo(x, y)) ADD_FAILURE() << x << " " << y;
            a = sc.activity(f, -1.0f);
          }
          const vde_DetInfo info(ets_Float3DVec(static_cast<float>(x - dA.borderWidthE) * sc.scale(),
                                                static_cast<float>(y - dA.borderHeightE) * sc.scale(), sc.scale()),
                                 a, 0.0f, 0.0f, 0.0f, ch, 1);
          if (a >= 0.0f) found.push_back(info);
          if (a > best.act) best = info, best.gdx = 0;
        }
      }
    }
  } while (sc.nextScale());
  // Greedy suppression: the first strongest of entries k.. swapped into k,
  // each later overlapping entry (from the end) replaced by the last one.
  std::vector<vde_DetInfo> kept = found;
  auto area = [](float w, float h) { return std::max(w, 0.0f) * std::max(h, 0.0f); };
  if (dA.overlapThrE < 1.0f) {
    size_t n = kept.size();
    for (size_t k = 0; k < n; ++k) {
      size_t m = k;
      for (size_t i = k + 1; i < n; ++i) {
        if (kept[i].act > kept[m].act) m = i;
      }
      std::swap(kept[k], kept[m]);
      vde_DetInfo& top = kept[k];
      for (size_t j = n - 1; j > k; --j) {
        const vde_DetInfo& o = kept[j];
        const float ix = std::min(top.uls.x + top.uls.z * pw, o.uls.x + o.uls.z * pw) - std::max(top.uls.x, o.uls.x);
        const float iy = std::min(top.uls.y + top.uls.z * ph, o.uls.y + o.uls.z * ph) - std::max(top.uls.y, o.uls.y);
        const float smaller = std::min(area(top.uls.z * pw, top.uls.z * ph), area(o.uls.z * pw, o.uls.z * ph));
        if (area(ix, iy) > dA.overlapThrE * smaller) {
          if (o.gdx == top.gdx && o.roll == top.roll) top.hit += o.hit;
          kept[j] = kept[n - 1];
          --n;
        }
      }
    }
    kept.resize(n);
  }
  vde_DetInfoArr out;
  for (const vde_DetInfo& d : kept) {
    if (d.hit >= dA.hitLimitE) out.pushBack(d);
  }
  if (out.size() == 0) {
    if (best.act >= 0.0f) best.act = -1.0f;
    out.pushBack(best);
  }
  for (int32 i = 0; i < out.size(); ++i) {
    out[i].act = static_cast<float>(std::tanh(static_cast<double>(out[i].act) / 200.0));
    out[i].uls.x += static_cast<float>(r.vecMin.x);
    out[i].uls.y += static_cast<float>(r.vecMin.y);
  }
  return out;
}

void expectSame(const vde_DetInfoArr& wantA, const vde_DetInfoArr& gotA) {
  ASSERT_EQ(wantA.size(), gotA.size());
  for (int32 i = 0; i < wantA.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(wantA[i].uls.x, gotA[i].uls.x);
    EXPECT_EQ(wantA[i].uls.y, gotA[i].uls.y);
    EXPECT_EQ(wantA[i].uls.z, gotA[i].uls.z);
    EXPECT_FLOAT_EQ(wantA[i].act, gotA[i].act);
    EXPECT_EQ(wantA[i].gdx, gotA[i].gdx);
    EXPECT_EQ(wantA[i].hit, gotA[i].hit);
    EXPECT_EQ(0.0f, gotA[i].roll);
  }
}

TEST_F(SatDetectorTest, MappedActivities) {
  const struct {
    float raw, mapped;
  } cases[] = {{0.0f, 0.0f},           {50.0f, 0.24491866f},  {100.0f, 0.46211717f},
               {200.0f, 0.76159418f},  {-1.0f, -0.0049999584f}, {-FLT_MAX, -1.0f},
               {1999.0f, 1.0f},        {2000.0f, 1.0f},       {1e30f, 1.0f},
               {-2000.0f, -1.0f},      {-4000.5f, -1.0f}};
  for (const auto& c : cases) EXPECT_EQ(c.mapped, vpf_mapActivity(c.raw)) << c.raw;
}

TEST_F(SatDetectorTest, ScansMatchABruteForceDetector) {
  const eim_ByteImage image = planted(90, 70, {{10, 8, 14}, {40, 30, 22}, {60, 5, 12}, {20, 40, 9}});
  const ebs_ObjectArr two = channels({cornerFeature(12, 10, 0.0f), constantFeature(12, 10, 3.0f)});
  const struct {
    const char* name;
    ets_IntRect region;
    float overlap, minContrast;
    int32 hitLimit;
  } cases[] = {
      {"whole image", ets_IntRect(), 0.25f, 0.0f, 1},
      {"clamped region", ets_IntRect(30, 20, 200, 100), 0.25f, 0.0f, 1},
      {"no suppression", ets_IntRect(), 1.0f, 0.0f, 1},
      {"no suppression in a region", ets_IntRect(30, 20, 200, 100), 1.0f, 0.0f, 0},
      {"hit limit", ets_IntRect(), 0.3f, 0.0f, 3},
      {"contrast gate", ets_IntRect(5, 0, 80, 60), 0.5f, 4.0f, 1},
      // Clamped to the whole image (its area, taken as a product, was
      // beyond int64).
      {"region across the int32 range", ets_IntRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 0.25f, 0.0f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32 pyramid = 0; pyramid < 2; ++pyramid) {
      vpf_SatDetector d = detectorOf(two);
      d.overlapThrE = c.overlap, d.minContrastE = c.minContrast, d.hitLimitE = c.hitLimit;
      d.maxDefScaleE = 3.0f;
      vde_DetInfoArr got;
      if (pyramid == 1) {
        vpf_PyramidSatDetector p;
        p = d;
        p.process(image, c.region, got);
      } else {
        d.process(image, c.region, got);
      }
      const vde_DetInfoArr want = bruteForce(d, two, image, c.region);
      expectSame(want, got);
      if (c.hitLimit == 1) {
        EXPECT_GT(want.size(), 3);
      }
    }
  }
}

// A compact cascade channel is scored through its form prepared per scale:
// the same lists as window by window, with and without contrast gate (a
// flat window scales its sums far beyond 16 bits).
TEST_F(SatDetectorTest, CompactChannelsMatchABruteForceDetector) {
  const eim_ByteImage image = planted(90, 70, {{10, 8, 14}, {40, 30, 22}, {60, 5, 12}, {20, 40, 9}});
  std::mt19937 rng(3);
  vpf_RectFeature cascade;
  cascade.setup(12, 10, 8);
  for (int32 t = 0; t < 4; ++t) {
    ebs_ShortArr idx;
    ebs_FloatArr wgt, act;
    for (int32 r = 0; r < 2; ++r) {
      const int32 x = static_cast<int32>(rng() % 6), y = static_cast<int32>(rng() % 5);
      const int32 x2 = x + 1 + static_cast<int32>(rng() % 6), y2 = y + 1 + static_cast<int32>(rng() % 5);
      for (int32 v : {y * 13 + x, y * 13 + x2, y2 * 13 + x, y2 * 13 + x2}) idx.append(static_cast<int16>(v));
      wgt.append(r == 0 ? 1.0f : -0.5f);
    }
    for (int32 i = 0; i < 8; ++i) act.append(static_cast<float>(i) * 0.25f - 0.8f);
    cascade.add(2, idx, wgt, act, static_cast<float>(t) * 0.3f);
  }
  cascade.rejArrE = vpf_test::floats(4);
  cascade.rejArrE[0] = cascade.rejArrE[2] = -1e30f;
  cascade.rejArrE[1] = cascade.rejArrE[3] = -0.5f;
  ebs_ObjectArr two;
  two.size(2);
  two.set(0, vpf_CompactRectFeature(cascade));
  two.set(1, cornerFeature(12, 10, -100.0f));
  for (float minContrast : {0.0f, 1.0f}) {
    for (float overlap : {1.0f, 0.25f}) {
      SCOPED_TRACE(testing::Message() << minContrast << " " << overlap);
      vpf_SatDetector d = detectorOf(two);
      d.overlapThrE = overlap, d.minContrastE = minContrast;
      d.maxDefScaleE = 3.0f;
      vde_DetInfoArr got;
      d.process(image, ets_IntRect(), got);
      const vde_DetInfoArr want = bruteForce(d, two, image, ets_IntRect());
      expectSame(want, got);
      EXPECT_GT(want.size(), 3);
      // The same detector on a region next: nothing of the first scan stays.
      const ets_IntRect region(20, 10, 70, 60);
      d.process(image, region, got);
      expectSame(bruteForce(d, two, image, region), got);
    }
  }
}

TEST_F(SatDetectorTest, NothingFoundGivesTheBestWindow) {
  vpf_SatDetector d = detectorOf(channels({constantFeature(12, 12, 5.0f)}));
  vde_DetInfoArr got;
  // Too small for a window: the untouched best record, at the region corner.
  d.borderWidthE = d.borderHeightE = 0;
  ASSERT_EQ(1, d.process(planted(60, 60, {{0, 0, 60}}), ets_IntRect(50, 52, 70, 60), got));
  EXPECT_EQ(ets_Float3DVec(50.0f, 52.0f, 0.0f), got[0].uls);
  EXPECT_EQ(-1.0f, got[0].act);
  EXPECT_EQ(1, got[0].hit);
  d.borderWidthE = 6, d.borderHeightE = 8;
  // A flat image: every window fails the gate, the first one is kept. The
  // scanner keeps the borders 0 it was prepared with (the new ones reach it
  // at the next preparation), so the first window lies at the image corner.
  ASSERT_EQ(1, d.process(planted(60, 60, {}), got));
  EXPECT_EQ(ets_Float3DVec(0.0f, 0.0f, 1.0f), got[0].uls);
  EXPECT_EQ(-0.0049999584f, got[0].act);
  // Isolated finds under a hit limit of 3: the best, forced to -1.
  d.hitLimitE = 3;
  d.overlapThrE = 1.0f;
  ASSERT_EQ(1, d.process(planted(60, 60, {{20, 20, 3}}), got));
  EXPECT_EQ(-0.0049999584f, got[0].act);
  d.featureE.release();
  EXPECT_EQ(err("int32 vpf_SatDetector::process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) "
                "const:\nfeature missing"),
            errorOf([&] { d.process(planted(60, 60, {}), got); }));
  // Without a feature (and so without channels) every scan says so once it
  // has emptied the result, before any channel index is looked at.
  vpf_SatDetector bare;
  bare.patchWidthE = bare.patchHeightE = 12;
  vpf_PyramidSatDetector pyramid;
  pyramid.patchWidthE = pyramid.patchHeightE = 12;
  const eim_ByteImage image = planted(60, 60, {});
  const struct {
    const char* name;
    std::function<void()> scan;
    const char* sig;
  } scans[] = {
      {"process", [&] { bare.process(image, got); },
       "int32 vpf_SatDetector::process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) const"},
      {"pyramidProcess", [&] { bare.pyramidProcess(0, image, ets_IntRect(), got); },
       "int32 vpf_SatDetector::pyramidProcess( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) const"},
      {"pyramid's pyramidProcess", [&] { pyramid.pyramidProcess(0, image, ets_IntRect(), got); },
       "int32 vpf_PyramidSatDetector::pyramidProcess( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) "
       "const"},
  };
  for (const auto& c : scans) {
    SCOPED_TRACE(c.name);
    got.size(2);
    EXPECT_EQ(err(std::string(c.sig) + ":\nfeature missing"), errorOf(c.scan));
    EXPECT_EQ(0, got.size());
  }
}

// Borders changed after the preparation reach the scanner only at the next
// one: the corners are those of the windows the scanner placed, and a border
// at the end of int32 is no overflow.
TEST_F(SatDetectorTest, BordersChangedAfterPreparationKeepTheScannedCorners) {
  const eim_ByteImage image = planted(40, 36, {{10, 10, 12}});
  // The corners of both scans after the borders were changed equal those
  // before; run in a child, as a sum past int32 trips the sanitizer.
  auto sameCorners = [&](auto dA, int32 borderWidthA, int32 borderHeightA) {
    dA.featureE.assign(constantFeature(12, 12, 1.0f));
    dA.scaleStepE = 1.25f;
    dA.overlapThrE = 1.0f;
    vde_DetInfoArr want, got;
    ets_Float3DVecArr wantUls, gotUls;
    ebs_FloatArr act;
    dA.process(image, ets_IntRect(), want);
    dA.process(image, wantUls, act, 3);
    dA.borderWidthE = borderWidthA;
    dA.borderHeightE = borderHeightA;
    dA.process(image, ets_IntRect(), got);
    dA.process(image, gotUls, act, 3);
    bool same = want.size() == got.size() && wantUls.size() == gotUls.size() && want.size() > 1;
    for (int32 i = 0; same && i < want.size(); ++i) same = want[i].uls == got[i].uls;
    for (int32 i = 0; same && i < wantUls.size(); ++i) same = wantUls[i] == gotUls[i];
    return same;
  };
  const int32 borders[][2] = {{1000, -3}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}};
  for (const auto& b : borders) {
    SCOPED_TRACE(testing::Message() << b[0] << " " << b[1]);
    EXPECT_EXIT(exit(sameCorners(vpf_SatDetector(), b[0], b[1]) ? 0 : 1), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(sameCorners(vpf_PyramidSatDetector(), b[0], b[1]) ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST_F(SatDetectorTest, ScaleRangeFromReferenceDistances) {
  const struct {
    float minDist, maxDist, minScale, maxScale;
  } cases[] = {{40, 80, 2, 4}, {10, 15, 1, 0.75f}, {80, 40, 2, 2}};
  vpf_SatDetector d = detectorOf(constantFeature(12, 12, 1.0f));
  for (const auto& c : cases) {
    d.setRange(c.minDist, c.maxDist);
    EXPECT_EQ(c.minScale, d.minScaleE);
    EXPECT_EQ(c.maxScale, d.maxScaleE);
  }
  // Only the first scale is scanned when the maximum is under the minimum.
  d.setRange(10.0f, 15.0f);
  vde_DetInfoArr got;
  d.overlapThrE = 1.0f;
  d.process(planted(40, 40, {{0, 0, 40}}), got);
  for (int32 i = 0; i < got.size(); ++i) EXPECT_EQ(1.0f, got[i].uls.z);
  const std::string refused = err("void vpf_SatDetector::setRange( float minDistA, float maxDistA ):\nCould not "
                                  "determine reference distance in reference graph");
  const struct {
    const char* name;
    float distance;
    int32 id2;
    bool graph;
  } bad[] = {{"missing node", 20, 7, true}, {"zero distance", 0, 1, true}, {"no graph", 20, 1, false},
             {"NaN distance", NAN, 1, true}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    vpf_SatDetector e = detectorOf(constantFeature(12, 12, 1.0f));
    e.setRange(40.0f, 80.0f);
    e.refId2E = b.id2;
    e.refGraphE.assign(refGraph(b.distance));
    if (!b.graph) e.refGraphE.release();
    EXPECT_EQ(refused, errorOf([&] { e.setRange(10.0f, 20.0f); }));
    EXPECT_EQ(2.0f, e.minScaleE);
  }
  // An infinite distance is taken: scales 1 (the least) to 0.
  vpf_SatDetector far = detectorOf(constantFeature(12, 12, 1.0f));
  far.refGraphE.assign(refGraph(INFINITY));
  far.setRange(10.0f, 20.0f);
  EXPECT_EQ(1.0f, far.minScaleE);
  EXPECT_EQ(0.0f, far.maxScaleE);
}

vpf_PoseFeature poseFeature(float refDistanceA, float factorA, int32 hitLimitA) {
  vpf_RectFeature staged = cornerFeature(12, 12, 0.0f);
  staged.rejArrE = vpf_test::floats(1);
  staged.rejArrE[0] = -5.0f;
  vpf_PyramidSatFeature p;
  p.mainFeatureRefE.assign(staged);
  p.mainPoseListE.pushBack(ets_Float3DVec(5.0f, 6.0f, 0.0f));
  p.mainGraphListE.pushBack(vpf_test::graphOf({0, 1}, 0.5f, 1.0f));
  p.init();
  vpf_PoseFeature f;
  f.pyramidFeatureList.pushBack(p);
  f.refGraphE = refGraph(refDistanceA);
  f.refDistanceScaleFactorE = factorA;
  f.hitLimitE = hitLimitA;
  return f;
}

TEST_F(SatDetectorTest, ChannelRangesAndLookups) {
  // The factor applies to the minimum distance only.
  const struct {
    float factor, minScale, maxScale;
  } cases[] = {{0.5f, 1.0f, 4.0f}, {2.0f, 4.0f, 4.0f}};
  for (const auto& c : cases) {
    vpf_PyramidSatDetector p;
    p.featureE.assign(poseFeature(20.0f, c.factor, 2));
    p.setChannelParameter(0, 40.0f, 80.0f);
    EXPECT_EQ(c.minScale, p.minScaleE);
    EXPECT_EQ(c.maxScale, p.maxScaleE);
    EXPECT_EQ(2, p.hitLimitE);
    EXPECT_NE(std::string::npos, errorOf([&] { p.setChannelParameter(1, 40.0f, 80.0f); }).find("indexA is out of range"));
  }
  // Without a maximum the default maximum.
  vpf_SatDetector d = detectorOf(poseFeature(20.0f, 0.5f, 4));
  d.maxDefScaleE = 9.0f;
  d.setRange(0, 40.0f, 0.0f);
  EXPECT_EQ(2.0f, d.minScaleE);
  EXPECT_EQ(9.0f, d.maxScaleE);
  EXPECT_EQ(4, d.hitLimitE);
  vpf_SatDetector bad = detectorOf(poseFeature(0.0f, 1.0f, 1));
  EXPECT_NE(std::string::npos, errorOf([&] { bad.setRange(0, 40.0f, 80.0f); }).find("Could not determine reference"));

  // refGraph by channel: before preparation there are no channels.
  vpf_SatDetector two = detectorOf(channels({constantFeature(12, 12, 1.0f), constantFeature(12, 12, 2.0f)}));
  const std::string sig = "egp_SpatialGraph& vpf_SatDetector::refGraph( int32 indexA ) const:\n";
  EXPECT_EQ(err(sig + "indexA is out of range"), errorOf([&] { two.refGraph(0); }));
  two.init();
  EXPECT_EQ(&two.refGraph(), &two.refGraph(0));
  EXPECT_EQ(err(sig + "indexed feature has no graph"), errorOf([&] { two.refGraph(1); }));
  EXPECT_EQ(err(sig + "indexA is out of range"), errorOf([&] { two.refGraph(2); }));
  vpf_SatDetector none;
  EXPECT_NE(std::string::npos, errorOf([&] { none.refGraph(); }).find("reference graph missing"));

  // Roll ranges only reach features with roll features.
  EXPECT_FALSE(two.setRollRange(10.0f, 20.0f));
  EXPECT_EQ(0.0f, two.rollStartDegE);
  vpf_SatFeature rolled;
  rolled.mainFeatureRefE.assign(channels({constantFeature(12, 12, 1.0f), constantFeature(12, 12, 2.0f)}));
  vpf_SatDetector withRoll = detectorOf(rolled);
  EXPECT_TRUE(withRoll.setRollRange(10.0f, 20.0f));
  EXPECT_EQ(20.0f, withRoll.rollRangeDegE);
  vpf_PyramidSatDetector emptyPose;
  emptyPose.featureE.assign(vpf_PoseFeature());
  EXPECT_FALSE(emptyPose.setRollRange(0.0f, 90.0f));
}

TEST_F(SatDetectorTest, PreparationRefusals) {
  // No size anywhere: -1, reported by init. The preparation is marked done
  // before its checks: it is not tried again until something clears it.
  vpf_SatDetector d;
  EXPECT_EQ(-1, d.patchWidth());
  d.featureE.assign(ebs_ObjectArr());
  EXPECT_EQ(-1, d.patchHeight());
  const std::string noWidth = err("void vpf_SatDetector::init() const:\npatch width not specified");
  EXPECT_EQ(noWidth, errorOf([&] { d.init(); }));
  EXPECT_EQ("(no error)", errorOf([&] { d.init(); }));
  d.uninit();
  EXPECT_EQ(noWidth, errorOf([&] { d.init(); }));
  vpf_PyramidSatDetector noSize;
  noSize.featureE.assign(ebs_ObjectArr());
  EXPECT_EQ(err("void vpf_PyramidSatDetector::init() const:\npatch width not specified"),
            errorOf([&] { noSize.init(); }));
  EXPECT_EQ("(no error)", errorOf([&] { noSize.init(); }));
  // Compact features need a contrast limit of 1: refused once, then the
  // channels are scanned as they stand, uncompacted.
  vpf_RectFeature staged = constantFeature(12, 12, 1.0f);
  staged.rejArrE = vpf_test::floats(1);
  staged.rejArrE[0] = -5.0f;
  vpf_SatFeature sat;
  sat.mainFeatureRefE.assign(staged);
  vpf_SatDetector c = detectorOf(sat);
  c.compactFeaturesE = true, c.minContrastE = 0.5f;
  const std::string compact = "Use of compact features but minContrastE < 1.0When using compact features keep the "
                              "contrast limit at or above 1.0 to avoid overflow";
  EXPECT_EQ(err("void vpf_SatDetector::init() const:\n" + compact), errorOf([&] { c.init(); }));
  vde_DetInfoArr got;
  EXPECT_EQ("(no error)", errorOf([&] { c.process(planted(40, 40, {}), got); }));
  EXPECT_EQ(std::string("vpf_RectFeature"),
            static_cast<const vpf_SatFeature&>(*c.featureE.get()).mainFeatureRefE.get()->classId().name);
  // The pyramid detector refuses once, after building its channels: later
  // preparations neither check again nor compact.
  vpf_PyramidSatDetector p;
  p = c;
  EXPECT_EQ(err("void vpf_PyramidSatDetector::setupFeature() const:\n" + compact), errorOf([&] { p.init(); }));
  ASSERT_EQ(1, p.featureArrE.size());
  EXPECT_EQ("(no error)", errorOf([&] { p.init(); }));
  EXPECT_EQ(std::string("vpf_RectFeature"),
            static_cast<const vpf_SatFeature&>(p.featureArrE.object(0)).mainFeatureRefE.get()->classId().name);
  // Compacted with a contrast limit of 1: summed-area-table features only.
  c.minContrastE = 1.0f;
  c.uninit();
  c.init();
  EXPECT_EQ(std::string("vpf_CompactRectFeature"),
            static_cast<const vpf_SatFeature&>(*c.featureE.get()).mainFeatureRefE.get()->classId().name);
  // Scanner parameters are checked before the scan (each detector prepares
  // once); a step that does not grow the scale scans the first one only.
  const struct {
    float step, minScale;
    int32 border;
    const char* error;
  } params[] = {{1.0f, 1.0f, 6, "(no error)"}, {1.25f, NAN, 6, "must be finite"}, {1.25f, 1.0f, -1, "not allowed"}};
  for (const auto& p : params) {
    SCOPED_TRACE(p.error);
    vpf_SatDetector s = detectorOf(constantFeature(12, 12, 1.0f));
    s.scaleStepE = p.step, s.minDefScaleE = p.minScale, s.borderWidthE = p.border;
    EXPECT_NE(std::string::npos, errorOf([&] { s.process(planted(40, 40, {}), got); }).find(p.error));
    if (p.step == 1.0f) {
      ASSERT_LT(0, got.size());
      for (int32 i = 0; i < got.size(); ++i) EXPECT_EQ(1.0f, got[i].uls.z);
    }
  }
  // A channel that is no feature is listed, and refused where the scan
  // uses it; the detector reads back what it wrote.
  vpf_SatDetector foreign = detectorOf(constantFeature(12, 12, 1.0f));
  ebs_ObjectArr mixed;
  mixed.size(2);
  mixed.set(0, constantFeature(12, 12, 1.0f));
  mixed.set(1, ebs_ShortArr(2));
  foreign.featureE.assign(mixed);
  EXPECT_EQ("(no error)", errorOf([&] { foreign.init(); }));
  EXPECT_EQ(2, foreign.featureArrE.size());
  EXPECT_NE(std::string::npos,
            errorOf([&] { foreign.process(planted(40, 40, {}), got); })
                .find("a channel is not a pose feature (ebs_ShortArr)"));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vpf_SatDetector back;
    EXPECT_EQ("(no error)", errorOf([&] { vpf_test::readFrom(back, formOf(foreign, type), type); })) << type;
    EXPECT_EQ(2, back.featureArrE.size());
  }
  // An empty member of the channel list is left alone by the compaction,
  // and refused where the scan uses it, with or without compact features.
  for (bool compactFeatures : {false, true}) {
    SCOPED_TRACE(compactFeatures);
    vpf_SatDetector gap = detectorOf(constantFeature(12, 12, 1.0f));
    ebs_ObjectArr holed;
    holed.size(2);
    holed.set(0, constantFeature(12, 12, 1.0f));
    gap.featureE.assign(holed);
    gap.compactFeaturesE = compactFeatures, gap.minContrastE = 1.0f;
    EXPECT_EQ("(no error)", errorOf([&] { gap.init(); }));
    EXPECT_EQ(2, gap.featureArrE.size());
    EXPECT_NE("(no error)", errorOf([&] { gap.process(planted(40, 40, {}), got); }));
    // The pyramid detector too, which looks for mirror flags first; both
    // read back what they wrote, in either form.
    vpf_PyramidSatDetector pyramid;
    pyramid = gap;
    EXPECT_EQ("(no error)", errorOf([&] { pyramid.init(); }));
    EXPECT_EQ(2, pyramid.featureArrE.size());
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      vpf_SatDetector back;
      EXPECT_EQ("(no error)", errorOf([&] { vpf_test::readFrom(back, formOf(gap, type), type); })) << type;
      EXPECT_EQ(formOf(gap, type), formOf(back, type));
      vpf_PyramidSatDetector pyramidBack;
      EXPECT_EQ("(no error)", errorOf([&] { vpf_test::readFrom(pyramidBack, formOf(pyramid, type), type); })) << type;
      EXPECT_EQ(2, pyramidBack.featureArrE.size());
    }
  }
}

// The reference graph and the channel list are public: what a caller puts
// there after a valid preparation is refused where it is used, with the
// read's and the listing's texts, not cast and run.
TEST_F(SatDetectorTest, ObjectsPutInThePublicMembersAreCheckedAtUse) {
  const eim_ByteImage image = planted(40, 36, {{10, 10, 12}});
  vde_DetInfoArr got;
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  const struct {
    const char* name;
    ebs_ObjectRef channel;  // put as channel 0
    const char* error;
  } cases[] = {
      {"another class", ebs_ObjectRef(ebs_ShortArr(2)), ":\na channel is not a pose feature (ebs_ShortArr)"},
      {"an empty channel", ebs_ObjectRef(), ":\nelement 0 holds no object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vpf_SatDetector d = detectorOf(constantFeature(12, 12, 1.0f));
    d.init();
    d.featureArrE.data[0] = c.channel;
    const std::string uses[] = {errorOf([&] { d.process(image, got); }),
                                errorOf([&] { d.process(image, uls, act, 1); }), errorOf([&] { d.refGraph(0); })};
    for (const std::string& e : uses) EXPECT_NE(std::string::npos, e.find(c.error)) << e;
  }
  // A reference graph of another class: every use refuses it.
  vpf_SatDetector d = detectorOf(constantFeature(12, 12, 1.0f));
  d.init();
  d.refGraphE.assign(ebs_ShortArr(2));
  const std::string graph = "the reference graph is a ebs_ShortArr";
  EXPECT_EQ(err("const egp_SpatialGraph& vpf_SatDetector::refGraph() const:\n" + graph),
            errorOf([&] { d.refGraph(); }));
  EXPECT_EQ(err("const egp_SpatialGraph& vpf_SatDetector::refGraph() const:\n" + graph),
            errorOf([&] { d.refGraph(0); }));
  EXPECT_EQ(err("void vpf_SatDetector::setRange( float minDistA, float maxDistA ):\n" + graph),
            errorOf([&] { d.setRange(20.0f, 40.0f); }));
  // The binary form takes it as stored (each use refuses it); the text form's
  // graph reader refuses it by name.
  vpf_SatDetector back;
  EXPECT_EQ("(no error)", errorOf([&] { vpf_test::readFrom(back, formOf(d, esm_IO_BINARY), esm_IO_BINARY); }));
  EXPECT_EQ(err("const egp_SpatialGraph& vpf_SatDetector::refGraph() const:\n" + graph),
            errorOf([&] { back.refGraph(); }));
  EXPECT_EQ(err("esm_OutStream& vpf_SatDetector::write( esm_OutStream& outA ) const:\nthe text form cannot carry "
                "graph object (ebs_ShortArr)"),
            errorOf([&] { formOf(d); }));
  d.refGraphE.release();
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 vpf_test::readFrom(back, vpf_test::textWithRef(d, "ref graph =", ebs_ShortArr(2)));
                               }).find("reading feature object (ebs_ShortArr)"));
}

TEST_F(SatDetectorTest, TrainingSamples) {
  const eim_ByteImage noise = vpf_test::noiseImage(40, 36, 11);
  vpf_SatDetector d = detectorOf(constantFeature(12, 12, 2.0f));
  d.maxDefScaleE = 2.0f;
  ets_Float3DVecArr uls, uls4;
  ebs_FloatArr act, act4;
  EXPECT_EQ(err("int32 vpf_SatDetector::process( const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, "
                "ebs_FloatArr& actArrA, int32 negStepA ) const:\nnegStepA < 1"),
            errorOf([&] { d.process(noise, uls, act, 0); }));
  // Every window of every scale (noise: every window passes).
  const int32 all = d.process(noise, uls, act, 1);
  vpf_SatScanner sc;
  sc.patchWidthE = sc.patchHeightE = 12, sc.scaleStepE = 1.25f, sc.maxScaleE = 2.0f;
  sc.borderWidthE = 6, sc.borderHeightE = 8;
  sc.assign(noise, ets_IntRect());
  int32 n = 0, k = 0;
  do {
    const int32 w = sc.workWidth() - 12, h = sc.workHeight() - 12;
    for (int32 y = 0; y < h; ++y) {
      for (int32 x = 0; x < w; ++x, ++k) {
        ASSERT_LT(k, all);
        EXPECT_EQ(ets_Float3DVec((x - 6) * sc.scale(), (y - 8) * sc.scale(), sc.scale()), uls[k]);
      }
    }
    ++n;
  } while (sc.nextScale());
  EXPECT_EQ(k, all);
  EXPECT_GT(n, 2);
  EXPECT_EQ(2.0f, act[0]);
  // Every fourth, from the third, counted across the scales.
  const int32 some = d.process(noise, uls4, act4, 4);
  EXPECT_EQ((all - 2 + 3) / 4, some);
  for (int32 i = 0; i < some; ++i) EXPECT_EQ(uls[2 + 4 * i], uls4[i]) << i;
  vpf_SatDetector two = detectorOf(channels({constantFeature(12, 12, 1.0f), constantFeature(12, 12, 2.0f)}));
  EXPECT_NE(std::string::npos, errorOf([&] { two.process(noise, uls, act, 1); }).find("multiple features attached"));
}

TEST_F(SatDetectorTest, PyramidChannelsAndPoseSuppression) {
  vpf_PoseFeature plain = poseFeature(20.0f, 1.0f, 1);
  vpf_PoseFeature flagged = plain;
  flagged.mirrorXFlagE = true;
  ebs_ObjectArr list;
  list.size(2);
  list.set(0, flagged);
  list.set(1, plain);
  vpf_PyramidSatDetector p;
  p.featureE.assign(list);
  p.compactFeaturesE = true, p.minContrastE = 1.0f;
  p.setupFeature();
  ASSERT_EQ(3, p.featureArrE.size());
  // The channels before the mirrored copy are featureE's own, also after
  // the copy was appended.
  const ebs_ObjectCollection& held = static_cast<const ebs_ObjectCollection&>(*p.featureE.get());
  EXPECT_EQ(&held.object(0), &p.featureArrE.object(0));
  EXPECT_EQ(&held.object(1), &p.featureArrE.object(1));
  const auto& mirror = static_cast<const vpf_PoseFeature&>(p.featureArrE.object(2));
  EXPECT_NE(&p.featureArrE.object(0), &mirror);
  EXPECT_EQ(std::string("vpf_CompactRectFeature"),
            static_cast<const vpf_PyramidSatFeature&>(mirror.pyramidFeatureList.object(0))
                .mainFeatureRefE.get()
                ->classId()
                .name);
  // Built once: a replaced feature changes nothing until read.
  p.featureE.assign(plain);
  p.setupFeature();
  p.init();
  EXPECT_EQ(3, p.featureArrE.size());
  ebs_ObjectList graphs;
  p.setGraphId(2, graphs);
  EXPECT_EQ(1, graphs.size());

  // pyramidProcess: the pose feature's scans of each scale, suppressed
  // among equal poses, limited, mapped.
  const eim_ByteImage image = planted(70, 60, {{10, 10, 16}, {40, 30, 14}});
  vpf_PyramidSatDetector q;
  q.featureE.assign(plain);
  q.scaleStepE = 1.3f, q.maxDefScaleE = 2.5f, q.overlapThrE = 0.3f;
  q.refGraphE.assign(refGraph(20.0f));
  vde_DetInfoArr got;
  q.pyramidProcess(0, image, ets_IntRect(), got);
  vde_DetInfoArr want, level;
  vde_DetInfo best;
  best.act = -FLT_MAX;
  vpf_SatScanner sc;
  sc.patchWidthE = sc.patchHeightE = 12, sc.scaleStepE = 1.3f, sc.maxScaleE = 2.5f;
  sc.borderWidthE = 6, sc.borderHeightE = 8;
  sc.assign(image, ets_IntRect());
  const vpf_PoseFeature& f = static_cast<const vpf_PoseFeature&>(*q.featureE.get());
  do {
    f.scan(sc, level, best, 0.0f, 0.0f, 0.3f, 0.0f);
    want.append(level);
  } while (sc.nextScale());
  ASSERT_GT(want.size(), 2);
  want.mergeOverlaps(0.3f, 12, 12);
  for (int32 i = 0; i < want.size(); ++i) want[i].act = vpf_mapActivity(want[i].act);
  ASSERT_EQ(want.size(), got.size());
  for (int32 i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].uls, got[i].uls);
    EXPECT_EQ(want[i].act, got[i].act);
    EXPECT_EQ(want[i].pan, got[i].pan);
    EXPECT_EQ(want[i].hit, got[i].hit);
  }
  // A channel of another class is refused at the first scale.
  vpf_SatDetector plainChannel = detectorOf(constantFeature(12, 12, 1.0f));
  EXPECT_EQ(err("int32 vpf_SatDetector::pyramidProcess( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) "
                "const only support vpf_PoseFeature\n"),
            errorOf([&] { plainChannel.pyramidProcess(0, image, ets_IntRect(), got); }));
  EXPECT_NE(std::string::npos,
            errorOf([&] { plainChannel.pyramidProcess(1, image, ets_IntRect(), got); }).find("out of range"));
}

// Two poses of one pyramid feature find the same windows: overlapping finds
// of different pan stay, those of equal pan are merged.
TEST_F(SatDetectorTest, PyramidMergesOnlyEqualPoses) {
  for (float secondPan : {9.0f, 6.0f}) {
    SCOPED_TRACE(secondPan);
    vpf_RectFeature staged = cornerFeature(12, 12, 0.0f);
    staged.rejArrE = vpf_test::floats(1);
    staged.rejArrE[0] = -5.0f;
    vpf_PyramidSatFeature p;
    p.mainFeatureRefE.assign(channels({staged, staged}));
    p.mainPoseListE.pushBack(ets_Float3DVec(5.0f, 6.0f, 0.0f));
    p.mainPoseListE.pushBack(ets_Float3DVec(5.0f, secondPan, 0.0f));
    p.mainGraphListE.pushBack(vpf_test::graphOf({0, 1}, 0.5f, 1.0f));
    p.mainGraphListE.pushBack(vpf_test::graphOf({0, 1}, 0.5f, 1.0f));
    p.mainWeightArrE = vpf_test::floats(2);
    p.init();
    vpf_PoseFeature f;
    f.pyramidFeatureList.pushBack(p);
    f.refGraphE = refGraph(20.0f);
    f.hitLimitE = 1;
    vpf_PyramidSatDetector d;
    d.featureE.assign(f);
    d.maxDefScaleE = 1.5f, d.scaleStepE = 1.3f, d.overlapThrE = 0.3f;
    vde_DetInfoArr got;
    ASSERT_GT(d.pyramidProcess(0, planted(50, 40, {{10, 10, 20}}), ets_IntRect(), got), 1);
    int32 overlappingPairs = 0;
    for (int32 i = 0; i < got.size(); ++i) {
      for (int32 j = i + 1; j < got.size(); ++j) {
        overlappingPairs += vde_boxesOverlap(vde_detectionBox(got[i], 12, 12), vde_detectionBox(got[j], 12, 12), 0.3f);
      }
    }
    if (secondPan == 6.0f) {
      EXPECT_EQ(0, overlappingPairs);
    } else {
      EXPECT_GT(overlappingPairs, 0);
    }
  }
}

TEST_F(SatDetectorTest, PyramidAssignmentsAndEquality) {
  vpf_SatDetector d;
  d.featureE.assign(constantFeature(14, 10, 1.0f));
  d.hitLimitE = 5;
  vpf_PyramidSatDetector p;
  p = d;
  EXPECT_EQ(14, p.patchWidthE);
  EXPECT_EQ(10, p.patchHeightE);
  EXPECT_EQ(5, p.hitLimitE);
  EXPECT_TRUE(p.refGraphE.isNull());
  EXPECT_NE(d.featureE.get(), p.featureE.get());
  vpf_PyramidSatDetector other;
  EXPECT_TRUE(p == other);
  EXPECT_FALSE(p == d);
  EXPECT_TRUE(d == vpf_SatDetector());
  EXPECT_NE(std::string::npos, errorOf([&] { p = ebs_ShortArr(1); }).find("cannot convert class 'ebs_ShortArr&'"));
  // Assignment between detectors copies the range and clones the objects.
  vpf_SatDetector e = detectorOf(constantFeature(12, 12, 1.0f));
  e.setRange(40.0f, 80.0f);
  vpf_SatDetector copy(e);
  EXPECT_EQ(2.0f, copy.minScaleE);
  EXPECT_NE(e.refGraphE.get(), copy.refGraphE.get());
  EXPECT_EQ(20.0f, egp_distanceXY(copy.refGraph(), 0, 1));
}

// The multi-pose face finder, built elsewhere, calls the pyramid detector
// through its slots: the object root's twelve, the two typed assignments,
// then the seven detection operations.
TEST(PyramidSatDetectorSlots, DetectionOperationsFollowTheAssignments) {
  using P = vpf_PyramidSatDetector;
  using Region = int32 (P::*)(const eim_ByteImage&, const ets_IntRect&, vde_DetInfoArr&) const;
  EXPECT_EQ(5, VtableSlotOf(&P::write));
  EXPECT_EQ(10, VtableSlotOf(&P::uninit));
  EXPECT_EQ(12, VtableSlotOf(static_cast<P& (P::*)(const P&)>(&P::operator=)));
  EXPECT_EQ(13, VtableSlotOf(static_cast<P& (P::*)(const vpf_SatDetector&)>(&P::operator=)));
  EXPECT_EQ(14, VtableSlotOf(&P::patchWidth));
  EXPECT_EQ(15, VtableSlotOf(&P::patchHeight));
  EXPECT_EQ(16, VtableSlotOf(static_cast<const egp_SpatialGraph& (P::*)() const>(&P::refGraph)));
  EXPECT_EQ(17, VtableSlotOf(static_cast<const egp_SpatialGraph& (P::*)(int32) const>(&P::refGraph)));
  EXPECT_EQ(18, VtableSlotOf(&P::setRollRange));
  EXPECT_EQ(19, VtableSlotOf(static_cast<Region>(&P::process)));
  EXPECT_EQ(20, VtableSlotOf(&P::setRange));
}

// Field 12 onwards as each version stores it.
std::string storedText(const char* versionA, const char* tailA) {
  return std::string("vpf_SatDetector ") + versionA +
         "\npatch width =   -1\npatch height =  -1\nmin def scale = 1\nmax def scale = -1\nscale step =    "
         "1.07177\noverlap thr =   0.25\nborder width =  6\nborder height = 8\nref graph = ebs_ObjectRef to NULL \n"
         "ref id 1 =  0\nref id 2 =  1\n" +
         tailA;
}

TEST_F(SatDetectorTest, StoredForms) {
  vpf_SatDetector d;
  d.featureE.assign(constantFeature(12, 12, 1.0f));
  const std::string text = formOf(d);
  const std::string feature = text.substr(text.find("feature = "), text.find("\ncompact features") + 1 -
                                                                        text.find("feature = "));
  EXPECT_EQ(storedText("1.06", "hit limit = 1\n") + feature + "compact features = false\nmin contrast = 0\n", text);
  const struct {
    const char* version;
    std::string tail;
    int32 hitLimit;
    const char* error;
  } cases[] = {
      {"1.05", "pre filter = false\nhit limit = 2\n" + feature + "compact features = false\nmin contrast = 3\n", 2,
       nullptr},
      {"1.04", "pre filter = false\nhit limit = 2\n" + feature, 2, nullptr},
      {"1.03", "pre filter = false\nhit limit = 2\n" + feature + "feature r45 = " + feature.substr(10), 2, nullptr},
      {"1.02", "pre filter = false\nhit limit = 2\n" + feature, 2, nullptr},
      {"1.01", "pre filter = false\npre scan stride = 3\npre scan activity = 0.5\nhit limit = 2\npre feature = "
               "ebs_ObjectRef to NULL \n" + feature, 2, nullptr},
      {"1.00", "pre filter = false\npre scan stride = 3\npre scan activity = 0.5\npre feature = ebs_ObjectRef to NULL \n" +
                   feature, 1, nullptr},
      {"1.01", "pre filter = true\npre scan stride = 3\n", 1, "pre filter: deprecated functionality"},
      {"1.00", "pre filter = false\npre scan stride = 3\npre scan activity = 0.5\npre feature = " + feature.substr(10),
       1, "pre-feature definition was moved to class vpf_SatFeature"},
      {"1.07", "", 1, "newer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version + std::string(" ") + c.tail.substr(0, 30));
    vpf_SatDetector back;
    const std::string stored = storedText(c.version, c.tail.c_str());
    if (c.error != nullptr) {
      EXPECT_NE(std::string::npos, errorOf([&] { vpf_test::readFrom(back, stored); }).find(c.error));
      continue;
    }
    vpf_test::readFrom(back, stored);
    EXPECT_EQ(c.hitLimit, back.hitLimitE);
    EXPECT_EQ(1, back.featureArrE.size());
    EXPECT_EQ(c.version == std::string("1.05") ? 3.0f : 0.0f, back.minContrastE);
  }
  // The pyramid detector: the same form under its tag, channels rebuilt.
  vpf_PyramidSatDetector p;
  p = d;
  std::string ptext = formOf(p);
  EXPECT_EQ(0u, ptext.find("vpf_PyramidSatDetector 1.06\npatch width =   12\n"));
  vpf_PyramidSatDetector pback;
  vpf_test::readFrom(pback, ptext);
  EXPECT_EQ(1, pback.featureArrE.size());
  // A stored detector read where a feature is expected stands for its
  // feature.
  vpf_SatFeature sat;
  sat.mainFeatureRefE.assign(d);
  vpf_SatFeature satBack;
  vpf_test::readFrom(satBack, formOf(sat));
  EXPECT_EQ(std::string("vpf_RectFeature"), satBack.mainFeatureRefE.get()->classId().name);
  // Compact features below the contrast limit are refused while reading.
  vpf_SatDetector compact = d;
  compact.compactFeaturesE = true, compact.minContrastE = 0.5f;
  vpf_SatDetector refused;
  EXPECT_NE(std::string::npos,
            errorOf([&] { vpf_test::readFrom(refused, formOf(compact)); }).find("Use of compact features"));
}


// Stored window sides are read as stored; the scanner scans -1 (the
// feature's) and 0 .. 32767, and refuses the others before its scale limit
// divides by a side plus one.
TEST_F(SatDetectorTest, StoredPatchSizesAreBounded) {
  const struct {
    int32 width, height;
    bool scanned;
  } cases[] = {{-1, -1, true},  {12, 32767, true},  {1, -1, true},          {0, 12, true},
               {-2, 12, false}, {32768, 12, false}, {12, INT32_MAX, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    vpf_SatDetector stored = detectorOf(constantFeature(12, 12, 1.0f));
    stored.patchWidthE = c.width, stored.patchHeightE = c.height;
    vpf_SatDetector back;
    back.patchWidthE = back.patchHeightE = 7;
    EXPECT_EQ("(no error)", errorOf([&] { vpf_test::readFrom(back, formOf(stored)); }));
    EXPECT_EQ(c.width, back.patchWidthE);
    EXPECT_EQ(c.height, back.patchHeightE);
    vde_DetInfoArr got;
    const std::string error = errorOf([&] { back.process(planted(40, 40, {}), got); });
    if (c.scanned) {
      EXPECT_EQ("(no error)", error);
    } else {
      EXPECT_NE(std::string::npos, error.find("void vpf_SatScanner::assign( const eim_ByteImage& imageA, const "
                                              "ets_IntRect& regionA ) const:\npatch "))
          << error;
    }
  }
}

// A stored detector (found by fuzzing) whose window is 2147483647 columns
// wide: the scanner's scale limit overflowed adding one to it. Read as
// stored, refused by the scanner before the limit is formed.
TEST_F(SatDetectorTest, StoredWindowWiderThanTheScannerTakesIsRefused) {
  static const char kStored[] =
      "\x00\x00\x0d\xc0\x41\x00\x6a\x00\x00\x00\xff\xff\xff\x7f\xff\xff\xff\xff\x00\x00\x80\x3f\x00\x00\x80\xbf\xc2\x2f"
      "\x89\x3f\x00\x00\x80\x3e\x06\x00\x00\x00\x08\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x0e\x70\x00\x00\x65"
      "\x00\x00\x00\x00\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x04\x00\x00\x00\x00\x00\x0f\x70\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00"
      "\x01\x00\x00\x00\x00\x00\x00\x80\x00\x00\x40\x40\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x02"
      "\x00\x00\x00\x00\x00\x00\x80\x00\x00\xc0\x40\x00\x00\x80\x40\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x03\x00"
      "\x00\x00\x00\x00\x00\x80\x00\x00\x10\x41\x00\x00\x10\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01"
      "\x00\x00\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x16\x00\x00\x00\x02\x00\x00\x00\x00\x00\x17\x00"
      "\x00\x00\x01\x00\x00\x09\xc0\x41\x00\x65\x00\x00\x00\x08\x00\x00\x00\x08\x00\x00\x00\x01\x00\x00\x00\x00\x00\x0d"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0d\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00"
      "\x40\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00"
      "\x00\x17\x00\x00\x00\x01\x00\x00\x09\xc0\x41\x00\x65\x00\x00\x00\x08\x00\x00\x00\x08\x00\x00\x00\x01\x00\x00\x00"
      "\x00\x00\x0d\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0d\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00"
      "\x00\x00\x00\x40\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00";
  vpf_SatDetector d;
  vpf_test::readFrom(d, std::string(kStored, sizeof(kStored) - 1), esm_IO_BINARY);
  EXPECT_EQ(INT32_MAX, d.patchWidthE);
  vde_DetInfoArr got;
  EXPECT_NE(std::string::npos, errorOf([&] { d.process(planted(40, 40, {}), got); }).find("patch 2147483647 x "));
}

}  // namespace
