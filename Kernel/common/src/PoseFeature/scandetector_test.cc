// The bit-feature scan detector: whole scans against a brute-force scan
// that unpacks the bit image of a second scanner and assembles every
// window's column words itself (stages, running means, the pose-feature
// stage on the gray work image, the best rejected window); the pre-scan's
// neighbourhoods; the position check; ranges, list building and the
// refusals of init; the stored form.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/BitFeature/testing/bf_count_feature.h"
#include "Kernel/common/src/PoseFeature/scandetector.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vbf_test::CountFeature;
using vpf_test::err;
using vpf_test::errorOf;

class ScanDetectorTest : public vpf_test::PoseFeatureTest {};

eim_ByteImage blockImage(std::mt19937& rngA, int32 wA, int32 hA) {
  eim_ByteImage image(wA, hA);
  // Blocks of 3 x 3 make runs of bits, so windows differ more.
  for (int32 y = 0; y < hA; ++y) {
    for (int32 x = 0; x < wA; ++x) image.row(y)[x] = static_cast<uint8>((x / 3 * 37 + y / 3 * 101 + rngA() % 90) & 255);
  }
  return image;
}

// The bit image of the scanner's current scale, one entry per pixel.
std::vector<bool> unpack(const vpf_Scanner& sA) {
  std::vector<bool> bits(static_cast<size_t>(sA.workWidth()) * sA.workHeight());
  for (int32 y = 0; y < sA.workHeight(); ++y) {
    for (int32 x = 0; x < sA.workWidth(); ++x) {
      bits[static_cast<size_t>(y) * sA.workWidth() + x] = (sA.bitWord(y >> 5, x) >> (y & 31)) & 1;
    }
  }
  return bits;
}

// Window (x, y)'s column words built from unpacked bits.
std::vector<uint32> words(const std::vector<bool>& bitsA, int32 wA, int32 hA, int32 xA, int32 yA, int32 pwA) {
  std::vector<uint32> out(static_cast<size_t>(pwA), 0);
  for (int32 c = 0; c < pwA; ++c) {
    for (int32 k = 0; k < 32 && yA + k < hA; ++k) {
      if (bitsA[static_cast<size_t>(yA + k) * wA + xA + c]) out[static_cast<size_t>(c)] |= 1u << k;
    }
  }
  return out;
}

struct Found {
  float x, y, s, act;
};

// The scan written out window by window, without thinning and pre-scan.
std::vector<Found> bruteScan(const vpf_ScanDetector& dA, const eim_ByteImage& imageA,
                             const std::vector<const vbf_Feature*>& featuresA,
                             const std::vector<vbf_BitParam>& paramsA, const vpf_Feature* patchFeatureA) {
  vpf_Scanner s;
  s.patchWidthE = dA.patchWidth();
  s.patchHeightE = dA.patchHeight();
  s.minScaleE = dA.minDefScaleE;
  s.maxScaleE = dA.maxDefScaleE;
  s.scaleStepE = dA.scaleStepE;
  s.borderWidthE = dA.borderWidthE;
  s.borderHeightE = dA.borderHeightE;
  const int32 pw = s.patchWidthE, ph = s.patchHeightE;
  std::vector<Found> found;
  Found rejected{0, 0, 0, -1.0f};
  s.assign(imageA, paramsA[0]);
  do {
    const int32 w = s.workWidth(), h = s.workHeight();
    if (w - pw <= 0 || h - ph <= 0) break;
    struct Cand {
      int32 x, y;
      float act;
    };
    std::vector<Cand> cands;
    float best = -FLT_MAX;
    int32 bx = 0, by = 0;
    for (size_t k = 0; k < featuresA.size() + (patchFeatureA != nullptr) && (k == 0 || !cands.empty()); ++k) {
      std::vector<bool> bits;
      eim_ByteImage gray;
      if (k < featuresA.size()) {
        s.setBitParam(paramsA[k]);
        bits = unpack(s);
      } else {
        s.workImage(gray);
      }
      auto rate = [&](int32 xA, int32 yA) {
        if (k < featuresA.size()) return featuresA[k]->activity(words(bits, w, h, xA, yA, pw).data());
        const float a = patchFeatureA->activity(gray.row(yA) + xA, w);
        return static_cast<float>(std::tanh(static_cast<double>(a) / 2.0));
      };
      std::vector<Cand> kept;
      best = -FLT_MAX;
      auto visit = [&](int32 xA, int32 yA, float previousA) {
        const float a = rate(xA, yA);
        if (a > best) best = a, bx = xA, by = yA;
        if (a > 0) kept.push_back({xA, yA, k == 0 ? a : (previousA + a) * 0.5f});
      };
      if (k == 0) {
        for (int32 y = 0; y < h - ph; ++y)
          for (int32 x = 0; x < w - pw; ++x) visit(x, y, 0.0f);
      } else {
        for (const Cand& c : cands) visit(c.x, c.y, c.act);
      }
      cands = kept;
    }
    const float sc = s.scale();
    auto at = [&](int32 xA, int32 yA) {
      return std::pair(static_cast<float>(xA - dA.borderWidthE) * sc, static_cast<float>(yA - dA.borderHeightE) * sc);
    };
    if (cands.empty() && best > rejected.act) rejected = {at(bx, by).first, at(bx, by).second, sc, best};
    for (const Cand& c : cands) found.push_back({at(c.x, c.y).first, at(c.x, c.y).second, sc, c.act});
  } while (s.nextScale());
  if (found.empty()) found.push_back(rejected);
  return found;
}

vpf_ScanDetector detectorOf(const std::vector<const vbf_Feature*>& featuresA, const std::vector<vbf_BitParam>& paramsA) {
  vpf_ScanDetector d;
  for (size_t i = 0; i < featuresA.size(); ++i) d.add(paramsA[i], *featuresA[i]);
  d.overlapThrE = 1.0f;
  d.scaleStepE = 1.25f;
  d.borderWidthE = 2;
  d.borderHeightE = 3;
  return d;
}

void expectSame(const std::vector<Found>& expectedA, const ets_Float3DVecArr& ulsA, const ebs_FloatArr& actA) {
  ASSERT_EQ(static_cast<int32>(expectedA.size()), ulsA.size());
  ASSERT_EQ(ulsA.size(), actA.size());
  for (int32 i = 0; i < ulsA.size(); ++i) {
    const Found& f = expectedA[static_cast<size_t>(i)];
    ASSERT_EQ(f.x, ulsA[i].x) << i;
    ASSERT_EQ(f.y, ulsA[i].y) << i;
    ASSERT_EQ(f.s, ulsA[i].z) << i;
    ASSERT_EQ(f.act, actA[i]) << i;
  }
}

egp_SpatialGraph scanRefGraph(float distanceA) {
  egp_SpatialGraph g = vpf_test::graphOf({0, 1}, 0.0f, 0.0f);
  g.node(1).position.x = distanceA;
  return g;
}

TEST_F(ScanDetectorTest, WholeImageAgainstBruteForce) {
  std::mt19937 rng(205);
  vbf_BitParam p10, p21;
  p21.outerRadiusE = 2;
  p21.innerRadiusE = 1;
  // The pose-feature stage: a constant whose half tanh keeps (+) or rejects
  // (-) every candidate.
  const vpf_RectFeature keep = vpf_test::constantFeature(4, 4, 0.75f), drop = vpf_test::constantFeature(4, 4, -0.5f);
  for (int32 trial = 0; trial < 7; ++trial) {
    SCOPED_TRACE(trial);
    const int32 pw = 6 + trial % 3, ph = 5 + trial;
    const int32 n = 1 + trial % 3;
    std::vector<std::unique_ptr<CountFeature>> owned;
    std::vector<const vbf_Feature*> features;
    std::vector<vbf_BitParam> params;
    for (int32 k = 0; k < n; ++k) {
      // Trial 4 rejects everything: only the best rejected window remains.
      const float offset = trial == 4 ? 100.0f : static_cast<float>(pw * ph) / 18.0f;
      owned.push_back(std::make_unique<CountFeature>(pw, ph, static_cast<uint32>(rng()), offset));
      features.push_back(owned.back().get());
      params.push_back(k % 2 ? p21 : p10);
    }
    vpf_ScanDetector d = detectorOf(features, params);
    const vpf_Feature* patch = trial == 5 ? &keep : trial == 6 ? &drop : nullptr;
    if (patch != nullptr) d.patchFeatureE.assign(*patch);
    const eim_ByteImage image = blockImage(rng, 40 + trial * 5, 36);
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    d.process(image, uls, act);
    expectSame(bruteScan(d, image, features, params, patch), uls, act);
    if (trial == 4 || trial == 6) {
      EXPECT_EQ(1, act.size());
    }
    // Thinning keeps a subset, strongest first.
    d.overlapThrE = 0.25f;
    ets_Float3DVecArr thin;
    ebs_FloatArr thinAct;
    d.process(image, thin, thinAct);
    ASSERT_LE(thin.size(), uls.size());
    for (int32 i = 1; i < thinAct.size(); ++i) EXPECT_GE(thinAct[i - 1], thinAct[i]);
  }
  // No window fits: one entry (0, 0, 0) with -1.
  CountFeature big(30, 30, 1, 0.0f);
  vpf_ScanDetector d = detectorOf({&big}, {p10});
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  EXPECT_EQ(1, d.process(blockImage(rng, 20, 20), uls, act));
  EXPECT_EQ(0.0f, uls[0].z);
  EXPECT_EQ(-1.0f, act[0]);
}

// The bits are made from the work image: the inner box brighter on average
// than the outer one, zeros outside, compared as O e^2 < I d^2.
TEST_F(ScanDetectorTest, WorkImageIsThePixelsOfTheBits) {
  std::mt19937 rng(31);
  const eim_ByteImage image = blockImage(rng, 57, 43);
  for (float scale : {1.0f, 1.5f, 2.75f}) {
    SCOPED_TRACE(scale);
    vpf_Scanner s;
    s.patchWidthE = 5, s.patchHeightE = 5, s.minScaleE = scale, s.borderWidthE = 3, s.borderHeightE = 2;
    vbf_BitParam p;
    p.outerRadiusE = 2, p.innerRadiusE = 1;
    s.assign(image, p);
    eim_ByteImage gray;
    s.workImage(gray);
    ASSERT_EQ(s.workWidth(), gray.width());
    ASSERT_EQ(s.workHeight(), gray.height());
    auto box = [&](int32 xA, int32 yA, int32 rA) {
      uint32 sum = 0;
      for (int32 v = yA - rA; v <= yA + rA; ++v)
        for (int32 u = xA - rA; u <= xA + rA; ++u)
          if (u >= 0 && v >= 0 && u < gray.width() && v < gray.height()) sum += gray.row(v)[u];
      return sum;
    };
    const std::vector<bool> bits = unpack(s);
    for (int32 y = 0; y < gray.height(); ++y) {
      for (int32 x = 0; x < gray.width(); ++x) {
        const bool inside = x >= 3 && y >= 2 && x < gray.width() - 3 && y < gray.height() - 2;
        const bool bit = inside && box(x, y, 2) * 9u < box(x, y, 1) * 25u;
        ASSERT_EQ(bit, bits[static_cast<size_t>(y) * gray.width() + x]) << x << "," << y;
      }
    }
  }
}

TEST_F(ScanDetectorTest, PreScanRatesTheGridThenEachNeighbourhood) {
  std::mt19937 rng(7);
  const int32 pw = 6, ph = 6;
  vbf_Sequence sequence;
  sequence.add(CountFeature(pw, ph, 99, 1.0f), 0.0f);
  sequence.add(CountFeature(pw, ph, 98, 0.5f), 0.25f);
  const eim_ByteImage image = blockImage(rng, 40, 34);
  for (int32 stride : {2, 4}) {
    SCOPED_TRACE(stride);
    vpf_ScanDetector d = detectorOf({&sequence}, {vbf_BitParam()});
    d.maxDefScaleE = 1.0f;  // one scale
    d.preScanStrideE = stride;
    d.preScanLevelE = 0;  // no stage: every grid window is a candidate
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    d.process(image, uls, act);
    vpf_Scanner s;
    s.patchWidthE = pw, s.patchHeightE = ph, s.borderWidthE = 2, s.borderHeightE = 3;
    s.assign(image, vbf_BitParam());
    const int32 w = s.workWidth(), h = s.workHeight();
    const std::vector<bool> bits = unpack(s);
    std::vector<Found> expected;
    for (int32 y = 0; y == 0 || y < h - ph; y += stride) {
      for (int32 x = 0; x == 0 || x < w - pw; x += stride) {
        // From half the side before the hit to the side after it.
        const int32 side = stride | 1;
        const int32 x1 = std::max(0, x - side / 2), y1 = std::max(0, y - side / 2);
        const int32 x2 = std::min(w, x + side - 1 + pw), y2 = std::min(h, y + side - 1 + ph);
        float best = -FLT_MAX;
        int32 bx = x, by = y;
        for (int32 v = y1; v == y1 || v < y2 - ph; ++v) {
          for (int32 u = x1; u == x1 || u < x2 - pw; ++u) {
            const float a = sequence.activity(words(bits, w, h, u, v, pw).data());
            if (a > best) best = a, bx = u, by = v;
          }
        }
        // One feature: every refined window is reported, whatever its score.
        expected.push_back({static_cast<float>(bx - 2), static_cast<float>(by - 3), 1.0f, best});
      }
    }
    expectSame(expected, uls, act);
    EXPECT_EQ(2, static_cast<const vbf_Sequence&>(
                     static_cast<const ebs_ObjectList&>(*d.featureE.get()).object(0)).stageCount());
  }
}

TEST_F(ScanDetectorTest, PositionCheck) {
  std::mt19937 rng(3);
  vbf_BitParam p10, p21;
  p21.outerRadiusE = 2, p21.innerRadiusE = 1;
  CountFeature f0(7, 7, 11, 2.0f), f1(7, 7, 12, 1.5f);
  vpf_ScanDetector d = detectorOf({&f0, &f1}, {p10, p21});
  const eim_ByteImage image = blockImage(rng, 48, 40);
  ets_Float3DVecArr uls, out;
  ebs_FloatArr act, outAct;
  d.process(image, uls, act);
  ASSERT_LT(0.0f, act[0]);
  // The windows a scan accepted pass the check with the same activities.
  ASSERT_EQ(uls.size(), d.process(image, uls, out, outAct));
  expectSame([&] {
    std::vector<Found> v;
    for (int32 i = 0; i < uls.size(); ++i) v.push_back({uls[i].x, uls[i].y, uls[i].z, act[i]});
    return v;
  }(), out, outAct);
  // The scanner starts the next scan at the detector's first scale again.
  EXPECT_EQ(d.rangeMinScale(), d.scanner().minScaleE);
  // A window rejected by the last of N features with best activity a scores
  // a / N; one rejected by the first (a - N + 1) / N.
  ets_Float3DVecArr one;
  one.pushBack(ets_Float3DVec(2.0f, 1.0f, 1.25f));
  d.process(image, one, out, outAct);
  vpf_Scanner s;
  s.patchWidthE = 7, s.patchHeightE = 7, s.minScaleE = 1.25f, s.borderWidthE = 2, s.borderHeightE = 3;
  s.assign(image, p10);
  ASSERT_TRUE(s.goTo(4, 4));
  const float a0 = f0.activity(s.columns());
  s.setBitParam(p21);
  ASSERT_TRUE(s.goTo(4, 4));
  const float a1 = f1.activity(s.columns());
  const float expected = a0 <= 0.0f ? (a0 + 1.0f + 0.0f - 2.0f) / 2.0f
                         : a1 <= 0.0f ? (a1 + 1.0f + 1.0f - 2.0f) / 2.0f
                                      : (a0 + a1) * 0.5f;
  EXPECT_EQ(expected, outAct[0]);
  EXPECT_EQ(ets_Float3DVec(2.5f, 1.25f, 1.25f), out[0]);
  // Windows beside the 42-column work image of scale 1.25 are not there to
  // check. Their column + row x width named a window of the row above or
  // below (x = -15 is column -10 of row 5, read as column 32 of row 4), which
  // a feature passing everywhere found and reported at (37.5, 1.25).
  CountFeature everywhere(7, 7, 13, -100.0f);
  vpf_ScanDetector all = detectorOf({&everywhere}, {p10});
  const struct {
    ets_Float3DVec in;
    ets_Float3DVec out;
    float act;
  } kBeside[] = {{{2.0f, 1.0f, 1.25f}, {2.5f, 1.25f, 1.25f}, 100.0f},
                 {{-15.0f, 2.5f, 1.25f}, {0.0f, 0.0f, 0.0f}, -1.0f},
                 {{62.5f, 2.5f, 1.25f}, {0.0f, 0.0f, 0.0f}, -1.0f}};
  for (const auto& b : kBeside) {
    ets_Float3DVecArr in;
    in.pushBack(b.in);
    ASSERT_EQ(1, all.process(image, in, out, outAct)) << b.in.x;
    EXPECT_EQ(b.out, out[0]) << b.in.x;
    EXPECT_LE(b.act, outAct[0]) << b.in.x;
  }
  // Empty input: nothing; scales above the limit are skipped; falling
  // scales are refused, and the first scale is given back all the same.
  ets_Float3DVecArr none, high, falling;
  EXPECT_EQ(0, d.process(image, none, out, outAct));
  EXPECT_EQ(0, out.size());
  high.pushBack(ets_Float3DVec(0, 0, 1.0f));
  high.pushBack(ets_Float3DVec(0, 0, 50.0f));
  d.process(image, high, out, outAct);
  EXPECT_EQ(1, out.size());
  for (float z : {1.0f, 2.0f, 1.5f}) falling.pushBack(ets_Float3DVec(0, 0, z));
  EXPECT_EQ(err("int32 vpf_ScanDetector::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, "
                "ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& actArrA ) const:\nScales in inUlsArrA are not sorted in "
                "ascending order"),
            errorOf([&] { d.process(image, falling, out, outAct); }));
  EXPECT_EQ(d.rangeMinScale(), d.scanner().minScaleE);
}

TEST_F(ScanDetectorTest, RangesListsAndRefusals) {
  const std::string init = "void vpf_ScanDetector::init() const:\n";
  CountFeature f(6, 6, 1, 0.5f), wide(9, 6, 1, 0.5f);
  vbf_BitParam p;
  vpf_ScanDetector d = detectorOf({&f}, {p});
  // Ranges from a reference distance of 10.
  d.refGraphE.assign(scanRefGraph(10.0f));
  struct Range {
    float minDist, maxDist, minScale, maxScale;
  };
  for (const Range& r : {Range{20, 60, 2, 6}, Range{5, 60, 1, 6}, Range{80, 60, 6, 6}, Range{30, -10, 1, -1}}) {
    d.setRange(r.minDist, r.maxDist);
    EXPECT_EQ(r.minScale, d.rangeMinScale());
    EXPECT_EQ(r.maxScale, d.rangeMaxScale());
  }
  const std::string range = "void vpf_ScanDetector::setRange( float minDistA, float maxDistA ):\nCould not determine "
                            "reference distance in reference graph";
  d.refId2E = 7;  // missing node
  EXPECT_EQ(err(range), errorOf([&] { d.setRange(20, 60); }));
  EXPECT_EQ(-1.0f, d.rangeMaxScale());
  d.refId2E = 1;
  d.refGraphE.assign(scanRefGraph(0.0f));  // no distance: the range would be infinite
  EXPECT_EQ(err(range), errorOf([&] { d.setRange(20, 60); }));
  d.refGraphE.release();
  EXPECT_EQ(err(range), errorOf([&] { d.setRange(20, 60); }));
  d.refGraphE.assign(scanRefGraph(NAN));
  EXPECT_EQ(err(range), errorOf([&] { d.setRange(20, 60); }));
  d.refGraphE.assign(scanRefGraph(INFINITY));  // taken: scales 1 .. 0
  d.setRange(20, 60);
  EXPECT_EQ(1.0f, d.rangeMinScale());
  EXPECT_EQ(0.0f, d.rangeMaxScale());

  // Refusals of init, raised again at every call.
  const eim_ByteImage image(30, 30);
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  struct Refusal {
    std::function<void(vpf_ScanDetector&)> change;
    const char* reason;
  };
  vbf_Cascade cascade;
  cascade.add(f, 0.0f);
  const Refusal kRefusals[] = {
      {[&](vpf_ScanDetector& dA) { dA.featureE.release(); }, "patch width not specified"},
      {[&](vpf_ScanDetector& dA) { dA.featureE.assign(ebs_ObjectList()), dA.patchWidthE = dA.patchHeightE = 6; },
       "bit feature missing"},
      {[&](vpf_ScanDetector& dA) { dA.add(p, f), dA.bitParamE.assign(p); }, "1 bit parameter sets for 2 bit features"},
      {[&](vpf_ScanDetector& dA) { dA.add(p, wide); }, "bit feature 1 is 9 columns wide, the window 6"},
      {[&](vpf_ScanDetector& dA) { dA.add(p, f), dA.bitParamE.assign(ebs_ObjectList().pushBack(p).pushBack(f)); },
       "bit parameter set 1 is a vbf_Feature"},
      {[&](vpf_ScanDetector& dA) { dA.preScanStrideE = 2; },
       "the pre-scan needs a vbf_Sequence as first bit feature, not a vbf_Feature"},
      {[&](vpf_ScanDetector& dA) { dA.patchFeatureE.assign(vpf_test::constantFeature(7, 2, 1.0f)); },
       "the patch feature (7 x 2) is larger than the window 6 x 6"},
      {[&](vpf_ScanDetector& dA) { dA.patchFeatureE.assign(p); }, "the patch feature is not a pose feature (vbf_BitParam)"},
  };
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.reason);
    vpf_ScanDetector bad = detectorOf({&f}, {p});
    r.change(bad);
    for (int32 call = 0; call < 2; ++call) {
      EXPECT_EQ(err(init + r.reason), errorOf([&] { bad.process(image, uls, act); }));
      EXPECT_FALSE(bad.initialized());
    }
  }
  // The public patch feature put there after a first scan was used
  // unchecked: cast to a pose feature whatever its class, and read past the
  // work image when larger than the window. Each use refuses it as the
  // preparation does. In a child: before, the read or the call ended it.
  const struct {
    const char* reason;
    std::function<void(vpf_ScanDetector&)> change;
  } kLater[] = {
      {"the patch feature (40 x 40) is larger than the window 6 x 6",
       [](vpf_ScanDetector& dA) { dA.patchFeatureE.assign(vpf_test::constantFeature(40, 40, 1.0f)); }},
      {"the patch feature is not a pose feature (vbf_BitParam)",
       [&](vpf_ScanDetector& dA) { dA.patchFeatureE.assign(p); }},
  };
  std::vector<fa_test::ChildRow> later;
  for (const auto& c : kLater) {
    later.push_back({c.reason, [&, c] {
                       vpf_ScanDetector ready = detectorOf({&f}, {p});
                       ready.patchFeatureE.assign(vpf_test::constantFeature(6, 6, 1.0f));
                       const eim_ByteImage noise = vpf_test::noiseImage(30, 30, 5);
                       ready.process(noise, uls, act);
                       c.change(ready);
                       return errorOf([&] { ready.process(noise, uls, act); }) == err(init + c.reason);
                     }});
  }
  fa_test::expectEachHoldsInChild(later);
  // A derived detector whose sizes disagree with the stored ones.
  struct OtherSizes : vpf_ScanDetector {
    int32 width = 6, height = 6;
    int32 patchWidth() const override { return width; }
    int32 patchHeight() const override { return height; }
  };
  for (bool wide : {true, false}) {
    OtherSizes other;
    static_cast<vpf_ScanDetector&>(other) = detectorOf({&f}, {p});
    other.patchWidthE = other.patchHeightE = 6;
    (wide ? other.width : other.height) = 7;
    EXPECT_EQ(err(init + (wide ? "patch width inconsistent" : "patch height inconsistent")),
              errorOf([&] { other.process(image, uls, act); }));
  }
  // The scanner refuses a step that never ends the scan before scanning.
  vpf_ScanDetector step = detectorOf({&f}, {p});
  step.scaleStepE = 1.0f;
  EXPECT_NE(std::string::npos, errorOf([&] { step.process(image, uls, act); }).find("scaleStepE 1 is not above 1"));

  // A pair added after a scan takes part in the next one.
  std::mt19937 rng(1);
  const eim_ByteImage blocks = blockImage(rng, 40, 40);
  vpf_ScanDetector grow = detectorOf({&f}, {p});
  grow.process(blocks, uls, act);
  const int32 before = act.size();
  grow.add(p, CountFeature(6, 6, 5, 100.0f));  // rejects every window
  EXPECT_FALSE(grow.initialized());
  grow.process(blocks, uls, act);
  EXPECT_LT(0, before);
  EXPECT_EQ(1, act.size());
  EXPECT_GT(0.0f, act[0]);
  // A stored single pair becomes a list of three with two adds.
  vpf_ScanDetector single;
  single.bitParamE.assign(p);
  single.featureE.assign(f);
  single.add(p, f);
  single.add(p, f);
  EXPECT_EQ(3, static_cast<const ebs_ObjectList&>(*single.featureE.get()).size());
  EXPECT_EQ(3, static_cast<const ebs_ObjectList&>(*single.bitParamE.get()).size());

  // The region scans are not provided: the framework's answer, no recursion.
  vde_DetInfoArr infos;
  EXPECT_NE(std::string::npos,
            errorOf([&] { grow.process(blocks, infos); }).find("function is not implemented in vpf_ScanDetector"));
  // The twin converts; its patch feature stays empty, a missing graph too.
  vbf_ScanDetector twin;
  twin.add(p, f);
  twin.preScanLevelE = 3, twin.borderWidthE = 4;
  vpf_ScanDetector converted;
  converted.patchFeatureE.assign(vpf_test::constantFeature(2, 2, 1.0f));
  converted = static_cast<const ebs_Object&>(twin);
  EXPECT_EQ(6, converted.patchWidthE);
  EXPECT_EQ(3, converted.preScanLevelE);
  EXPECT_EQ(4, converted.borderWidthE);
  EXPECT_TRUE(converted.patchFeatureE.isNull());
  EXPECT_TRUE(converted.refGraphE.isNull());
  EXPECT_EQ(err("ebs_Object& vpf_ScanDetector::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vbf_BitParam&' into 'vpf_ScanDetector&'"),
            errorOf([&] { converted = static_cast<const ebs_Object&>(p); }));
}

TEST_F(ScanDetectorTest, WindowsThatAllPassAreSuppressedWithoutSquareWork) {
  // A stored detector whose bit feature passes every window of a wide border
  // (cut to 256 columns here): some 30000 windows a scale reach the
  // suppressions, whose plain double loops took seconds a scale for one
  // 64 x 48 image. The result keeps the suppressions' order: strongest first.
  static const char kStored[] =
      "\x00\x00\x06\xc0\x41\x00\x64\xfc\xff\xff\x07\x00\x00\x00\x08\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\xbf\xc2\x2f\x89\x3f\x00\x00"
      "\x80\x3e\x06\x00\x10\x00\x08\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x15\x00\x00\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00"
      "\x00\x01\x00\x00\x04\x60\x41\x00\x65\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x15\x00\x00"
      "\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x08\x60\x41\x00\x65\x00\x00\x00\x00\x00\x16\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x17\x00"
      "\x00\x00\x01\x00\x00\x0e\x70\x00\x00\x65\x00\x00\x00\x00\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x65\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x04\x00\x00\x00\x00\x23\x0f"
      "\x70\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x01\x00"
      "\x00\x00\x00\x00\x00\x80\x00\x00\x40\x40\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x02\x00\x00\x00\x00\x00\x00"
      "\x80\x00\x00\xc0\x40\x00\x00\x80\x40\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x03\x00\x00\x00\x00\x00\x00\x80\x00\x00\x10\x41"
      "\x00\x00\x10\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x17\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xc8\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0d\x00\x00\x00";
  esm_InMemStream in(kStored, static_cast<int64>(sizeof(kStored) - 1), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  ASSERT_TRUE(!object.isNull() && object->isA(vpf_classIdOf(vpf_CID_ScanDetector)));
  vpf_ScanDetector& d = static_cast<vpf_ScanDetector&>(*object);
  EXPECT_GT(d.borderWidthE, 256);
  d.borderWidthE = 256;
  d.maxDefScaleE = 1.2f;  // three scales
  eim_ByteImage image(64, 48);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>((i * 37 + (i / 64) * 11) & 0xff);
  ets_Float3DVecArr uls;
  ebs_FloatArr act;
  const int32 found = d.process(image, uls, act);
  EXPECT_GT(found, 500) << found;
  for (int32 i = 1; i < found; ++i) ASSERT_GE(act[i - 1], act[i]) << i;
}

TEST_F(ScanDetectorTest, StoredForm) {
  const std::string text =
      "vpf_ScanDetector 1.00\n"
      "patch width =   -1\npatch height =  -1\nmin def scale = 1\nmax def scale = -1\nscale step =    1.07177\n"
      "overlap thr =   0.25\nborder width =  6\nborder height = 8\nbit param =     ebs_ObjectRef to NULL \n"
      "bit feature =   ebs_ObjectRef to NULL \nref graph = ebs_ObjectRef to NULL \nref id 1 =  0\nref id 2 =  1\n"
      "pre scan stride = 1\npre scan level =  0\npre filter = false\npatch feature = ebs_ObjectRef to NULL \n";
  EXPECT_EQ(text, vpf_test::formOf(vpf_ScanDetector(), esm_IO_ASCII));
  vpf_ScanDetector d;
  vpf_test::readFrom(d, "vpf_ScanDetector 1.00 patch width = 12 patch height = 10 min def scale = 1.5 max def scale = 4 "
                        "scale step = 1.2 overlap thr = 0.5 border width = 1 border height = 2 bit param = vbf_BitParam "
                        "1.01 outer radius = 2 inner radius = 1 bit feature = NULL ref graph = NULL ref id 1 = 3 "
                        "ref id 2 = 4 pre scan stride = 3 pre scan level = 2 pre filter = true patch feature = NULL");
  EXPECT_EQ(12, d.patchWidthE);
  EXPECT_EQ(1.2f, d.scaleStepE);
  EXPECT_EQ(2, static_cast<const vbf_BitParam&>(*d.bitParamE.get()).outerRadiusE);
  EXPECT_EQ(4, d.refId2E);
  EXPECT_EQ(3, d.preScanStrideE);
  EXPECT_TRUE(d.preFilterE);
  EXPECT_EQ(-1.0f, d.rangeMinScale());
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 vpf_test::readFrom(d, "vpf_ScanDetector 1.01 patch width = 1");
                               }).find("newer"));

  // Stored window sides are read as stored; a scan refuses a window the
  // first bit feature does not fit (init) or the bit scanner cannot take
  // (0 .. 32767).
  CountFeature six(6, 6, 1, 0.5f);
  vbf_BitParam radii;
  struct Side {
    int32 width, height;
    const char* scan;
  } sides[] = {{-1, -1, "(no error)"},         {6, 6, "(no error)"},
               {0, 10, "columns wide"},        {-2, 10, "columns wide"},
               {12, 32768, "0 .. 32767"},      {INT32_MAX, 10, "0 .. 32767"},
               {12, INT32_MIN, "0 .. 32767"}};
  for (const Side& c : sides) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::string form = text;
    form.replace(form.find("-1\npatch height =  -1"), 21,
                 std::to_string(c.width) + "\npatch height =  " + std::to_string(c.height));
    vpf_ScanDetector back;
    back.patchWidthE = 7;
    EXPECT_EQ("(no error)", errorOf([&] { vpf_test::readFrom(back, form); }));
    EXPECT_EQ(c.width, back.patchWidthE);
    EXPECT_EQ(c.height, back.patchHeightE);
    vpf_ScanDetector scanned = detectorOf({&six}, {radii});
    scanned.patchWidthE = back.patchWidthE, scanned.patchHeightE = back.patchHeightE;
    ets_Float3DVecArr uls;
    ebs_FloatArr act;
    EXPECT_NE(std::string::npos,
              errorOf([&] { scanned.process(vbf_test::imageOf(40, 40, 100), uls, act); }).find(c.scan));
  }
  // A reference graph of another class reads back; refGraph() refuses it.
  vpf_ScanDetector foreign;
  foreign.refGraphE.assign(ebs_ShortArr(2));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vpf_ScanDetector back;
    EXPECT_EQ("(no error)", errorOf([&] { vpf_test::readFrom(back, vpf_test::formOf(foreign, type), type); }));
    EXPECT_NE(std::string::npos, errorOf([&] { back.refGraph(); }).find("reference graph missing"));
  }
}

}  // namespace
