// The summed-area-table feature: its roll grid (which element, which turn,
// open bounds), its scans against a brute-force walk of the same scanner
// (with and without pre scan), the roll estimate of its detections, the
// refusals of init and read, compaction and mirroring.
#include <gtest/gtest.h>

#include <cfloat>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/satfeature.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::floats;
using vpf_test::constantFeature;
using vpf_test::cornerFeature;
using vpf_test::formOf;

class SatFeatureTest : public vpf_test::PoseFeatureTest {};

// Two rectangles: scores that differ from window to window.
vpf_RectFeature scoring(int32 sizeA) {
  vpf_RectFeature f;
  f.setup(sizeA, sizeA, 8);
  const int16 w = static_cast<int16>(sizeA + 1);
  ebs_ShortArr idx(8);
  const int16 c[8] = {0, 2, static_cast<int16>(2 * w), static_cast<int16>(2 * w + 2),
                      static_cast<int16>(w + 1), static_cast<int16>(w + 3), static_cast<int16>(3 * w + 1),
                      static_cast<int16>(3 * w + 3)};
  for (int32 i = 0; i < 8; ++i) idx[i] = c[i];
  ebs_FloatArr wgt = floats(2), act = floats(8);
  wgt[0] = 1.0f, wgt[1] = -1.0f;
  for (int32 i = 0; i < 8; ++i) act[i] = 0.25f * static_cast<float>(i) - 0.6f;
  f.add(2, idx, wgt, act, -3.0f);
  return f;
}

ebs_ObjectArr collection(std::initializer_list<vpf_RectFeature> featuresA) {
  ebs_ObjectArr arr;
  arr.size(static_cast<int32>(featuresA.size()));
  int32 i = 0;
  for (const vpf_RectFeature& f : featuresA) arr.set(i++, f);
  return arr;
}

vpf_SatScanner scannerFor(int32 patchA) {
  vpf_SatScanner s;
  s.patchWidthE = s.patchHeightE = patchA;
  s.borderWidthE = 2, s.borderHeightE = 1;
  s.assign(vpf_test::noiseImage(40, 30, 77), ets_IntRect());
  return s;
}

std::string listOf(const vde_DetInfoArr& arrA) {
  std::string out;
  for (int32 i = 0; i < arrA.size(); ++i) {
    const vde_DetInfo& d = arrA[i];
    out += std::to_string(d.uls.x) + "," + std::to_string(d.uls.y) + " " + std::to_string(d.act) + " r" +
           std::to_string(d.roll) + "\n";
  }
  return out;
}

TEST_F(SatFeatureTest, DefaultsRefuse) {
  vpf_SatFeature f;
  vpf_SatScanner s = scannerFor(4);
  vde_DetInfoArr arr;
  vde_DetInfo best;
  EXPECT_EQ(err("int32 vpf_SatFeature::rollFeatures() const:\nno main feature attached"),
            errorOf([&] { f.scan(s, arr, best, 0.0f, 0.0f, 0.5f, 0.0f); }));
  EXPECT_EQ(err("int32 vpf_SatFeature::patchWidth() const:\nmain feature missing"), errorOf([&] { f.patchWidth(); }));
  EXPECT_EQ(err("const egp_SpatialGraph& vpf_SatFeature::graph() const:\nno graph available"),
            errorOf([&] { f.graph(); }));
  EXPECT_FALSE(f.hasGraph());
  EXPECT_FALSE(f.hasRollFeatures());
  EXPECT_FALSE(f.hasRollHandling());
  EXPECT_EQ(err("vpf_SatFeature::mirrorX(): no main feature"), errorOf([&] { f.mirrorX(); }));
  // With a pre feature its rolled copies are built first: the roll count's
  // error.
  vpf_SatFeature preOnly;
  preOnly.preFeatureRefE.assign(cornerFeature(2, 2, 0));
  EXPECT_EQ(err("int32 vpf_SatFeature::rollFeatures() const:\nno main feature attached"),
            errorOf([&] { preOnly.mirrorX(); }));
  const uint8 patch[1] = {0};
  EXPECT_NE(std::string::npos, errorOf([&] { f.activity(patch, 1, 0.0f, 1.0f); }).find("function is not implemented"));
}

TEST_F(SatFeatureTest, RollGridElementsAndTurns) {
  // On a 2 x 2 window with corners TL 10, TR 20, BL 40, BR 30, element j of
  // corner features answers 1000 j + the corner its turn reads.
  const uint8 pixels[4] = {10, 20, 40, 30};
  uint32 table[9];
  vpf_integralPatch(pixels, 2, 2, 2, table);
  vpf_SatFeature f;
  f.mainFeatureRefE.assign(collection({cornerFeature(2, 2, 0), cornerFeature(2, 2, 1000), cornerFeature(2, 2, 2000),
                                       cornerFeature(2, 2, 3000)}));
  EXPECT_TRUE(f.hasRollFeatures());
  EXPECT_TRUE(f.hasRollHandling());
  EXPECT_EQ(4, f.rollFeatures());
  f.init();
  ASSERT_EQ(1, f.rollAngleArr().size());
  EXPECT_EQ(0.0f, f.rollAngleArr()[0]);
  // Element 0 itself is shared, not copied.
  EXPECT_EQ(f.rollMainFeatureArr().objectPtr(0).get(),
            static_cast<const ebs_ObjectArr&>(*f.mainFeatureRefE.get()).objectPtr(0).get());
  vpf_SatScanner s = scannerFor(2);
  vde_DetInfoArr arr;
  vde_DetInfo best;
  f.scan(s, arr, best, -180.0f, 360.0f, 1.0f, 0.0f);  // a new range rebuilds the caches
  ASSERT_EQ(16, f.rollAngleArr().size());
  for (int32 m = 0; m < 16; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(-180.0f + 22.5f * static_cast<float>(m), f.rollAngleArr()[m]);
    // Left twice (BR), left once (BL), shared (TL), right once (TR).
    const float corner[4] = {30, 40, 10, 20};
    const auto& e = static_cast<const vpf_Feature&>(f.rollMainFeatureArr().object(m));
    EXPECT_EQ(1000.0f * static_cast<float>(m % 4) + corner[m / 4], e.activity(table, 3, 1.0f));
  }
  // The widened range is open at both ends.
  struct Case {
    float start;
    std::vector<float> angles;
  } kCases[] = {{-45.0f, {-30.0f, 0.0f, 30.0f}}, {-46.0f, {-60.0f, -30.0f, 0.0f, 30.0f}},
                {-44.0f, {-30.0f, 0.0f, 30.0f, 60.0f}}};
  vpf_SatFeature three;
  const vpf_RectFeature half = constantFeature(2, 2, 0.5f);
  three.mainFeatureRefE.assign(collection({half, half, half}));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.start);
    three.scan(s, arr, best, c.start, 90.0f, 1.0f, 0.0f);
    std::vector<float> got(three.rollAngleArr().data, three.rollAngleArr().data + three.rollAngleArr().size());
    EXPECT_EQ(c.angles, got);
  }
}

TEST_F(SatFeatureTest, ScanMatchesABruteForceWalk) {
  vpf_SatScanner s = scannerFor(4);
  const vpf_RectFeature main = scoring(4);
  const float minContrast = 200.0f;
  struct Case {
    const char* name;
    int32 stride;
    float overlap;
  } kCases[] = {{"every window", 1, 1.0f}, {"suppressed", 1, 0.3f}, {"stride 2", 2, 1.0f}, {"stride 3", 3, 1.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    vpf_SatFeature f;
    f.mainFeatureRefE.assign(main);
    // A pre feature that opens every block it can reach.
    if (c.stride > 1) f.preFeatureRefE.assign(constantFeature(4, 4, 1.0f));
    f.preScanStrideE = c.stride;
    vde_DetInfoArr arr;
    vde_DetInfo best;
    best.act = -FLT_MAX;
    f.scan(s, arr, best, 0.0f, 0.0f, c.overlap, minContrast);

    // The reference: every window the stride's blocks reach, row by row
    // within each block, blocks row by row; windows goTo refuses skipped.
    vde_DetInfoArr want;
    vde_DetInfo wantBest;
    wantBest.act = -FLT_MAX;
    std::set<std::pair<int32, int32>> seen;
    auto visit = [&](int32 xA, int32 yA) {
      if (!s.goTo(xA, yA)) return;
      EXPECT_TRUE(seen.insert({xA, yA}).second) << "window visited twice " << xA << "," << yA;
      const float a = s.activity(main, minContrast);
      const vde_DetInfo d(ets_Float3DVec(static_cast<float>(xA - 2) * s.scale(), static_cast<float>(yA - 1) * s.scale(),
                                         s.scale()),
                          a, 0, 0, 0, 0, 1);
      if (a >= 0.0f) want.pushBack(d);
      if (a > wantBest.act) wantBest = d;
    };
    if (c.stride == 1) {
      for (int32 y = 0; y < s.workHeight() - 4; ++y) {
        for (int32 x = 0; x < s.workWidth() - 4; ++x) visit(x, y);
      }
    } else {
      const int32 h = c.stride / 2;
      for (int32 y = h; y <= s.workHeight() - 4 - h; y += c.stride) {
        for (int32 x = h; x <= s.workWidth() - 4 - h; x += c.stride) {
          if (!s.goTo(x, y) || !(s.activity(constantFeature(4, 4, 1.0f), minContrast) > 0.0f)) continue;
          for (int32 yy = y - h; yy < y - h + c.stride; ++yy) {
            for (int32 xx = x - h; xx < x - h + c.stride; ++xx) visit(xx, yy);
          }
        }
      }
    }
    ASSERT_GT(want.size(), 10);
    want.removeOverlaps(c.overlap, 4, 4);
    EXPECT_EQ(listOf(want), listOf(arr));
    EXPECT_EQ(wantBest.act, best.act);
    EXPECT_TRUE(wantBest.uls == best.uls);
  }
  // A pre activity equal to the threshold opens nothing; 0 from the main
  // feature is recorded.
  vpf_SatFeature f;
  f.mainFeatureRefE.assign(constantFeature(4, 4, 0.0f));
  f.preFeatureRefE.assign(constantFeature(4, 4, 0.5f));
  f.preScanStrideE = 2;
  f.preScanActivityE = 0.5f;
  vde_DetInfoArr arr;
  vde_DetInfo best;
  f.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(0, arr.size());
  f.preScanActivityE = 0.4f;
  f.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_LT(0, arr.size());
  EXPECT_EQ(0.0f, arr[0].act);
  // A stored main feature of negative sides (one without terms keeps any)
  // pre-scans only the scanner's windows: the walk ran on through 2^31
  // refused columns in each of 2^31 rows.
  vpf_RectFeature hollow;
  hollow.setup(-2000000000, -2000000000, 1);
  vpf_test::readFrom(hollow, formOf(hollow));
  f.mainFeatureRefE.assign(hollow);
  f.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_LT(0, arr.size());
}

TEST_F(SatFeatureTest, RollEstimatorRefinesEachDetection) {
  vpf_SatScanner s = scannerFor(2);
  vpf_SatFeature f;
  f.mainFeatureRefE.assign(collection({cornerFeature(2, 2, 0)}));
  vde_DetInfoArr plain, refined;
  vde_DetInfo best;
  f.scan(s, plain, best, -180.0f, 360.0f, 0.2f, 0.0f);
  ASSERT_LT(0, plain.size());
  vpf_RollEstimator e;
  e.featureArrE.size(3);
  for (int32 j = 0; j < 3; ++j) e.featureArrE.set(j, cornerFeature(2, 2, 0));
  f.rollEstimatorRefE.assign(e);
  f.scan(s, refined, best, -180.0f, 360.0f, 0.2f, 0.0f);
  ASSERT_EQ(plain.size(), refined.size());
  int32 changed = 0;
  for (int32 i = 0; i < plain.size(); ++i) {
    int32 x = 0, y = 0;
    s.tablePosition(ets_Float2DVec(plain[i].uls.x, plain[i].uls.y), x, y);
    EXPECT_EQ(s.angDeg(e, x, y, plain[i].roll, 90.0f, nullptr), refined[i].roll) << i;
    changed += refined[i].roll != plain[i].roll;
  }
  EXPECT_LT(0, changed);
  // Any other class there is refused, not refined with.
  f.rollEstimatorRefE.assign(cornerFeature(2, 2, 0));
  EXPECT_NE(std::string::npos, errorOf([&] { f.scan(s, refined, best, -180.0f, 360.0f, 0.2f, 0.0f); })
                                   .find("the roll estimator is a vpf_RectFeature"));
}

TEST_F(SatFeatureTest, InitRefusesWhatItCannotScan) {
  vpf_SatScanner s = scannerFor(2);
  vde_DetInfoArr arr;
  vde_DetInfo best;
  vpf_SatFeature single;
  single.mainFeatureRefE.assign(constantFeature(2, 2, 1.0f));
  const std::string noRoll = err("void vpf_SatFeature::init() const:\nSatFeature is not configured for roll handling");
  EXPECT_EQ(noRoll, errorOf([&] { single.scan(s, arr, best, 0.0f, 30.0f, 1.0f, 0.0f); }));
  // Refused before the caches changed: they count as current (empty here),
  // the next init does nothing and a scan of the same range finds nothing.
  EXPECT_EQ("(no error)", errorOf([&] { single.init(); }));
  single.scan(s, arr, best, 0.0f, 30.0f, 1.0f, 0.0f);
  EXPECT_EQ(0, arr.size());
  single.preScanStrideE = 2;
  EXPECT_NE(std::string::npos, errorOf([&] { single.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f); })
                                   .find("preScanStrideE > 1 but no pre feature attached"));
  // A stride raised after the caches were built for the same range: their
  // pre entry (none, or none yet) was dereferenced. Without a pre feature
  // the scan refuses; with one attached since, it builds and runs it.
  for (bool attach : {false, true}) {
    SCOPED_TRACE(attach);
    vpf_SatFeature built;
    built.mainFeatureRefE.assign(constantFeature(2, 2, 1.0f));
    built.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f);
    if (attach) built.preFeatureRefE.assign(constantFeature(2, 2, 1.0f));
    built.preScanStrideE = 2;
    const std::string error = errorOf([&] { built.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f); });
    EXPECT_EQ(attach, error.find("preScanStrideE > 1 but no pre feature attached") == std::string::npos) << error;
    if (attach) {
      EXPECT_LT(0, arr.size());
    }
  }

  vpf_SatFeature rolled;
  rolled.mainFeatureRefE.assign(collection({constantFeature(2, 2, 1.0f), constantFeature(2, 2, 1.0f)}));
  rolled.preFeatureRefE.assign(constantFeature(2, 2, 1.0f));
  const std::string shortPre = "the pre feature must be a collection of at least 2 features";
  EXPECT_NE(std::string::npos, errorOf([&] { rolled.init(); }).find(shortPre));
  rolled.preFeatureRefE.assign(collection({constantFeature(2, 2, 1.0f)}));
  // A copy starts stale (the failed init above counts this one as current).
  EXPECT_NE(std::string::npos, errorOf([&] { vpf_SatFeature(rolled).init(); }).find(shortPre));
  rolled.preFeatureRefE.release();
  rolled.init();
  // Without a pre feature a rebuild leaves the pre cache as it was.
  rolled.preFeatureRefE.assign(collection({constantFeature(2, 2, 1.0f), constantFeature(2, 2, 2.0f)}));
  rolled.scan(s, arr, best, -90.0f, 90.0f, 1.0f, 0.0f);
  ASSERT_EQ(3, rolled.rollPreFeatureArr().size());
  rolled.preFeatureRefE.release();
  rolled.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(1, rolled.rollMainFeatureArr().size());
  EXPECT_EQ(3, rolled.rollPreFeatureArr().size());
  // Every roll element the range takes is scanned (and turned) as a feature.
  vpf_SatFeature foreignRoll;
  ebs_ObjectArr rolls = collection({constantFeature(2, 2, 1.0f), constantFeature(2, 2, 1.0f)});
  rolls.set(1, ebs_FloatArr());
  foreignRoll.mainFeatureRefE.assign(rolls);
  EXPECT_NE(std::string::npos, errorOf([&] { foreignRoll.scan(s, arr, best, -180.0f, 360.0f, 1.0f, 0.0f); })
                                   .find("a roll element is not a pose feature (ebs_FloatArr)"));
  // Refused midway through the caches: stale again, so the next call raises
  // again instead of scanning empty entries.
  EXPECT_NE(std::string::npos, errorOf([&] { foreignRoll.scan(s, arr, best, -180.0f, 360.0f, 1.0f, 0.0f); })
                                   .find("a roll element is not a pose feature (ebs_FloatArr)"));
  // A quarter turn of a non-square feature would read past the window.
  vpf_SatFeature wide;
  wide.mainFeatureRefE.assign(collection({constantFeature(3, 3, 1.0f)}));
  static_cast<vpf_RectFeature&>(static_cast<ebs_ObjectArr&>(*wide.mainFeatureRefE.get()).object(0)).setup(3, 2, 1);
  wide.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_NE(std::string::npos,
            errorOf([&] { wide.scan(s, arr, best, 90.0f, 0.0f, 1.0f, 0.0f); }).find("odd quarter turn of a 3 x 2"));
}

TEST_F(SatFeatureTest, ReadConvertsAndChecks) {
  vpf_SatFeature f;
  f.mainFeatureRefE.assign(collection({constantFeature(2, 2, 1.0f), constantFeature(2, 2, 2.0f)}));
  f.preScanActivityE = 0.25f;
  vpf_RollEstimator e;
  f.rollEstimatorRefE.assign(e);
  const std::string text = formOf(f);
  EXPECT_EQ(0u, text.find("vpf_SatFeature 1.01\npre scan stride =   1\npre scan activity = 0.25\ngraph ref =         "));
  EXPECT_NE(std::string::npos, text.find("\nroll estimator ref = "));
  // 1.00 has no estimator line: the held one stays.
  std::string old = text.substr(0, text.find("roll estimator ref"));
  old.replace(old.find("1.01"), 4, "1.00");
  vpf_SatFeature back;
  back.rollEstimatorRefE.assign(e);
  vpf_test::readFrom(back, old);
  EXPECT_FALSE(back.rollEstimatorRefE.isNull());
  EXPECT_EQ(2, back.rollFeatures());
  // A list of features becomes an array of copies; a stride without a pre
  // feature and objects that are no features are refused.
  ebs_ObjectList list;
  list.pushBack(constantFeature(2, 2, 1.0f));
  vpf_SatFeature fromList;
  fromList.mainFeatureRefE.assign(list);
  vpf_test::readFrom(back, formOf(fromList));
  EXPECT_EQ(std::string("ebs_ObjectArr"), back.mainFeatureRefE.get()->classId().name);
  vpf_SatFeature strided = f;
  strided.preScanStrideE = 2;
  // Not written (in either form: that form did not read back), so stored by hand.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    EXPECT_EQ(err("esm_OutStream& vpf_SatFeature::write( esm_OutStream& outA ) const:\npreScanStrideE > 1 but no pre "
                  "feature attached"),
              errorOf([&] { formOf(strided, type); }));
  }
  std::string stridedForm = formOf(f);
  stridedForm.replace(stridedForm.find("pre scan stride =   1"), 21, "pre scan stride =   2");
  // The refused form leaves a feature in use (scanned once) as it was: it
  // writes what it wrote and scans as before. Read in place, it kept the
  // refused stride, which it wrote and could not read back.
  vpf_SatScanner s = scannerFor(2);
  vde_DetInfoArr arr;
  vde_DetInfo best;
  back.scan(s, arr, best, 0.0f, 0.0f, 1.0f, 0.0f);
  const std::string before = formOf(back);
  const int32 found = arr.size();
  EXPECT_LT(0, found);
  EXPECT_EQ(err("esm_InStream& vpf_SatFeature::read( esm_InStream& inA ):\npreScanStrideE > 1 but no pre feature "
                "attached"),
            errorOf([&] { vpf_test::readFrom(back, stridedForm); }));
  EXPECT_EQ(before, formOf(back));
  vde_DetInfoArr again;
  vde_DetInfo bestAgain;
  EXPECT_EQ("(no error)", errorOf([&] { back.scan(s, again, bestAgain, 0.0f, 0.0f, 1.0f, 0.0f); }));
  EXPECT_EQ(found, again.size());
  // The text writer refuses what the text readers would refuse (the binary
  // form keeps it as stored); the readers' refusals on such a form.
  vpf_SatFeature foreign;
  foreign.mainFeatureRefE.assign(ebs_ShortArr(2));
  EXPECT_EQ(err("esm_OutStream& vpf_SatFeature::write( esm_OutStream& outA ) const:\nthe text form cannot carry "
                "feature object (ebs_ShortArr)"),
            errorOf([&] { formOf(foreign); }));
  EXPECT_EQ("(no error)", errorOf([&] { formOf(foreign, esm_IO_BINARY); }));
  foreign.mainFeatureRefE.release();
  EXPECT_EQ(err("void vpf_SatFeature_readFeature( esm_InStream& inA, ebs_ObjectRef& refA ):\nreading feature object "
                "(ebs_ShortArr)"),
            errorOf([&] { vpf_test::readFrom(back, vpf_test::textWithRef(foreign, "main feature ref =", ebs_ShortArr(2))); }));
  // A summed-area-table detector stands for its feature, alone or in a
  // collection; a pyramid detector is refused alone and kept as stored in
  // a collection.
  vpf_SatDetector featureHolder;
  featureHolder.patchWidthE = featureHolder.patchHeightE = 2;
  featureHolder.featureE.assign(constantFeature(2, 2, 3.0f));
  vpf_PyramidSatDetector pyramidHolder;
  pyramidHolder.featureE.assign(constantFeature(2, 2, 3.0f));
  vpf_SatFeature viaDetectors;
  viaDetectors.mainFeatureRefE.assign(featureHolder);
  vpf_test::readFrom(back, formOf(viaDetectors));
  EXPECT_EQ(std::string("vpf_RectFeature"), back.mainFeatureRefE.get()->classId().name);
  viaDetectors.mainFeatureRefE.assign(pyramidHolder);
  EXPECT_EQ(err("esm_OutStream& vpf_SatFeature::write( esm_OutStream& outA ) const:\nthe text form cannot carry "
                "feature object (vpf_PyramidSatDetector)"),
            errorOf([&] { formOf(viaDetectors); }));
  viaDetectors.mainFeatureRefE.release();
  EXPECT_EQ(err("void vpf_SatFeature_readFeature( esm_InStream& inA, ebs_ObjectRef& refA ):\nreading feature object "
                "(vpf_PyramidSatDetector)"),
            errorOf([&] {
              vpf_test::readFrom(back, vpf_test::textWithRef(viaDetectors, "main feature ref =", pyramidHolder));
            }));
  ebs_ObjectArr holders;
  holders.size(2);
  holders.set(0, featureHolder);
  holders.set(1, pyramidHolder);
  viaDetectors.mainFeatureRefE.assign(holders);
  vpf_test::readFrom(back, formOf(viaDetectors));
  const ebs_ObjectArr& held = static_cast<const ebs_ObjectArr&>(*back.mainFeatureRefE.get());
  ASSERT_EQ(2, held.size());
  EXPECT_EQ(std::string("vpf_RectFeature"), held.object(0).classId().name);
  EXPECT_EQ(std::string("vpf_PyramidSatDetector"), held.object(1).classId().name);
  // A stored detector as the graph stands for its reference graph.
  egp_SpatialGraph graph = vpf_test::graphOf({0, 1, 7}, 3.0f, 4.0f);
  vpf_SatDetector holder;
  holder.patchWidthE = holder.patchHeightE = 2;
  holder.refGraphE.assign(graph);
  vpf_SatFeature viaDetector = f;
  viaDetector.graphRefE.assign(holder);
  vpf_test::readFrom(back, formOf(viaDetector));
  ASSERT_TRUE(back.hasGraph());
  EXPECT_EQ(formOf(graph), formOf(back.graph()));
  foreign.graphRefE.assign(ebs_ShortArr(2));
  EXPECT_EQ(err("esm_OutStream& vpf_SatFeature::write( esm_OutStream& outA ) const:\nthe text form cannot carry "
                "graph object (ebs_ShortArr)"),
            errorOf([&] { formOf(foreign); }));
  foreign.graphRefE.release();
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 vpf_test::readFrom(back, vpf_test::textWithRef(foreign, "graph ref =", ebs_ShortArr(2)));
                               }).find("vpf_SatFeature_readGraph"));
}

TEST_F(SatFeatureTest, CompactFeatures) {
  // One stage: what the compact form needs.
  vpf_RectFeature staged = scoring(4);
  staged.rejArrE = floats(1);
  staged.rejArrE[0] = -5.0f;
  vpf_SatFeature f;
  f.preFeatureRefE.assign(staged);
  f.mainFeatureRefE.assign(collection({staged, staged}));
  static_cast<ebs_ObjectArr&>(*f.mainFeatureRefE.get()).set(1, vpf_CompactRectFeature(staged));
  f.compactFeatures();
  EXPECT_TRUE(f.preFeatureRefE.get()->isA(vpf_classIdOf(vpf_CID_CompactRectFeature)));
  const ebs_ObjectArr& main = static_cast<const ebs_ObjectArr&>(*f.mainFeatureRefE.get());
  for (int32 i = 0; i < 2; ++i) EXPECT_TRUE(main.classId(i).isA(vpf_classIdOf(vpf_CID_CompactRectFeature)));
  const std::string once = formOf(f);
  f.compactFeatures();
  EXPECT_EQ(once, formOf(f));
  // A feature prepared before the conversion scans the converted rolls.
  vpf_SatFeature prepared;
  prepared.mainFeatureRefE.assign(collection({staged, staged}));
  vpf_SatScanner s = scannerFor(4);
  vde_DetInfoArr arr;
  vde_DetInfo best;
  prepared.scan(s, arr, best, -180.0f, 360.0f, 1.0f, 0.0f);
  prepared.compactFeatures();
  prepared.scan(s, arr, best, -180.0f, 360.0f, 1.0f, 0.0f);
  ASSERT_EQ(8, prepared.rollMainFeatureArr().size());
  for (int32 m = 0; m < 8; ++m) {
    EXPECT_TRUE(prepared.rollMainFeatureArr().classId(m).isA(vpf_classIdOf(vpf_CID_CompactRectFeature))) << m;
  }
}

TEST_F(SatFeatureTest, MirrorX) {
  egp_SpatialGraph g;
  g.numberOfNodes(5);
  const int32 ids[5] = {0, 1, 240, 241, 7};
  for (int32 i = 0; i < 5; ++i) g.node(i).id = ids[i], g.node(i).position = ets_Float3DVec(1.0f + i, 2.0f, 3.0f);
  vpf_SatFeature f;
  f.mainFeatureRefE.assign(collection({scoring(4), scoring(4)}));
  f.graphRefE.assign(g);
  vpf_RectFeature mirrored = scoring(4);
  mirrored.mirrorX();
  f.mirrorX();
  const int32 want[5] = {1, 0, 241, 240, 7};
  for (int32 i = 0; i < 5; ++i) {
    EXPECT_EQ(want[i], f.graph().node(i).id);
    EXPECT_EQ(4.0f - (1.0f + i), f.graph().node(i).position.x);
    EXPECT_EQ(2.0f, f.graph().node(i).position.y);
  }
  // Entry 0 (0 degrees) shares element 0: the collection's element itself.
  EXPECT_EQ(formOf(mirrored), formOf(static_cast<const ebs_ObjectArr&>(*f.mainFeatureRefE.get()).object(0)));
  EXPECT_EQ(formOf(scoring(4)), formOf(static_cast<const ebs_ObjectArr&>(*f.mainFeatureRefE.get()).object(1)));
  // A single main feature (and pre feature) is mirrored itself.
  vpf_SatFeature single;
  single.mainFeatureRefE.assign(scoring(4));
  single.preFeatureRefE.assign(scoring(4));
  single.graphRefE.assign(g);
  single.mirrorX();
  EXPECT_EQ(formOf(mirrored), formOf(*single.mainFeatureRefE.get()));
  EXPECT_EQ(formOf(mirrored), formOf(*single.preFeatureRefE.get()));
  EXPECT_EQ(1, single.graph().node(0).id);
  // A main feature that refuses its mirror (a rectangle at the near edge of
  // a patch too wide for 16-bit places) left the pre feature mirrored: both
  // stay as they were.
  vpf_CompactRectFeature wide;
  vpf_test::readFrom(wide, "vpf_CompactRectFeature 1.01\npatch width = 40000\npatch height = 4\ntbl size = 2\n"
                           "data = ebs_ShortArr size = 12 ( 16384, 1, 1, 1, 0, 0, 1, 1, 1, 0, -1, 1 )\n"
                           "act adjust = 1\n");
  vpf_SatFeature refused;
  refused.preFeatureRefE.assign(scoring(4));
  refused.mainFeatureRefE.assign(wide);
  EXPECT_NE(std::string::npos, errorOf([&] { refused.mirrorX(); }).find("turned out of the 16-bit range"));
  EXPECT_EQ(formOf(scoring(4)), formOf(*refused.preFeatureRefE.get()));
  EXPECT_EQ(formOf(wide), formOf(*refused.mainFeatureRefE.get()));
  // The same on a roll grid (0, 45 and 90 degrees): the stored element 0,
  // the 0-degree entry, was left mirrored when element 1 refused.
  ebs_ObjectArr rolls;
  rolls.size(2);
  rolls.set(0, scoring(4));
  rolls.set(1, wide);
  vpf_SatFeature grid;
  grid.mainFeatureRefE.assign(rolls);
  grid.rollRangeE = 90.0f;
  EXPECT_NE(std::string::npos, errorOf([&] { grid.mirrorX(); }).find("turned out of the 16-bit range"));
  EXPECT_EQ(formOf(rolls), formOf(*grid.mainFeatureRefE.get()));
}

// A best that is an element of the detections was written after they
// emptied or moved their block (a use after free): refused before the scan,
// the detections as they were. In a child: that write may end the process.
TEST_F(SatFeatureTest, ABestAmongTheDetectionsIsRefused) {
  fa_test::expectEachHoldsInChild({{"vpf_SatFeature", [] {
                                      vpf_SatFeature f;
                                      f.mainFeatureRefE.assign(constantFeature(2, 2, 1.0f));
                                      vpf_SatScanner s = scannerFor(2);
                                      vde_DetInfoArr arr;
                                      arr.pushBack(vde_DetInfo());
                                      arr[0].act = -FLT_MAX;
                                      const std::string error =
                                          errorOf([&] { f.scan(s, arr, arr[0], 0.0f, 0.0f, 1.0f, 0.0f); });
                                      return error.find("bestInfoA is an element of infoArrA") != std::string::npos &&
                                             arr.size() == 1 && arr[0].act == -FLT_MAX;
                                    }}});
}

}  // namespace
