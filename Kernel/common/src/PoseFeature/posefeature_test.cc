// The pose feature: which pyramid feature and which turn each roll of a
// range gets, scans against its prepared features' own scans merged, the
// roll refinement, mirroring of its reference data, its refusals and the
// older stored form.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::cornerFeature;
using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::formOf;
using vpf_test::graphOf;

class PoseFeatureClassTest : public vpf_test::PoseFeatureTest {};

vpf_PyramidSatFeature pyramidOf(const vpf_RectFeature& mainA) {
  vpf_PyramidSatFeature p;
  p.mainFeatureRefE.assign(mainA);
  p.mainPoseListE.pushBack(ets_Float3DVec(5.0f, 6.0f, 0.0f));
  p.mainGraphListE.pushBack(graphOf({0, 1}, 0.5f, 1.0f));
  p.init();
  return p;
}

// n pyramid features of corner features with offsets 1000 i.
vpf_PoseFeature poseOf(int32 nA, int32 sizeA = 2) {
  vpf_PoseFeature f;
  for (int32 i = 0; i < nA; ++i) {
    f.pyramidFeatureList.pushBack(pyramidOf(cornerFeature(sizeA, sizeA, 1000.0f * static_cast<float>(i))));
  }
  return f;
}

std::string mainOf(const vpf_PoseFeature& fA, int32 entryA) {
  const auto& p = static_cast<const vpf_PyramidSatFeature&>(fA.compactFeatureArr().object(entryA));
  return formOf(p.mainFeatureArr().object(0));
}

TEST_F(PoseFeatureClassTest, EmptyListAndForeignElements) {
  vpf_PoseFeature f;
  EXPECT_FALSE(f.hasRollFeatures());
  EXPECT_EQ(err("int32 vpf_PoseFeature::patchWidth() const\n:empty pyramidFeatureList\n"),
            errorOf([&] { f.patchWidth(); }));
  EXPECT_EQ(err("void vpf_PoseFeature::init() const\n:empty pyramidFeatureList\n"), errorOf([&] { f.init(); }));
  // Counted as prepared all the same: the next call keeps what was
  // prepared before (nothing here).
  EXPECT_EQ("(no error)", errorOf([&] { f.init(); }));
  EXPECT_EQ(0, f.compactFeatureArr().size());
  ebs_ObjectList graphs;
  EXPECT_NE(std::string::npos, errorOf([&] { f.setGraphId(graphs); }).find("empty pyramidFeatureList"));
  EXPECT_NE(std::string::npos, errorOf([&] { f.compactFeatures(); }).find("empty pyramidFeatureList"));
  // One stage: what the compact form needs.
  vpf_RectFeature staged = cornerFeature(2, 2, 0);
  staged.rejArrE = vpf_test::floats(1);
  staged.rejArrE[0] = -5.0f;
  f.pyramidFeatureList.pushBack(pyramidOf(staged));
  f.pyramidFeatureList.pushBack(cornerFeature(2, 2, 0));
  const std::string foreign = err("void vpf_PoseFeature::init() const\n:only vpf_PyramidSatFeature is supported\n");
  vpf_PoseFeature copy(f);  // not prepared
  EXPECT_EQ(foreign, errorOf([&] { copy.init(); }));
  EXPECT_EQ("(no error)", errorOf([&] { copy.init(); }));  // remembered as prepared
  EXPECT_EQ(1, f.compactFeatures());                      // skips it
  // mirrorX mirrors the pyramid features and leaves the other element for
  // init to refuse.
  vpf_PoseFeature mixed(f);
  const std::string unmirrored = formOf(mixed.pyramidFeatureList.object(0));
  EXPECT_EQ(foreign, errorOf([&] { mixed.mirrorX(); }));
  EXPECT_NE(unmirrored, formOf(mixed.pyramidFeatureList.object(0)));
  // An element that fails to prepare counts as prepared with no main
  // feature (its own flag is set before its checks): the next preparation
  // takes it, and a scan raises its missing main feature instead of
  // evaluating anything.
  vpf_PoseFeature unprepared;
  unprepared.pyramidFeatureList.pushBack(vpf_PyramidSatFeature());
  EXPECT_NE(std::string::npos, errorOf([&] { unprepared.init(); }).find("no main feature attached"));
  EXPECT_EQ("(no error)", errorOf([&] { unprepared.init(); }));
  vpf_SatScanner scanner;
  scanner.patchWidthE = scanner.patchHeightE = 2;
  scanner.assign(vpf_test::noiseImage(20, 20, 3), ets_IntRect());
  vde_DetInfoArr found;
  vde_DetInfo best;
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 unprepared.scan(scanner, found, best, 0.0f, 0.0f, 1.0f, 0.0f);
                               }).find("main feature missing"));
  const uint8 patch[4] = {0, 0, 0, 0};
  EXPECT_NE(std::string::npos, errorOf([&] { f.activity(patch, 2, 0.0f, 1.0f); }).find("function is not implemented"));
}

TEST_F(PoseFeatureClassTest, RollsTakeTheirElementAndTurns) {
  vpf_PoseFeature f = poseOf(3);
  f.init();
  ASSERT_EQ(1, f.compactFeatureArr().size());
  f.rollStartDegE = -30.0f, f.rollRangeDegE = 60.0f;
  vpf_SatScanner s;
  s.patchWidthE = s.patchHeightE = 2;
  s.assign(vpf_test::noiseImage(20, 20, 3), ets_IntRect());
  vde_DetInfoArr arr;
  vde_DetInfo best;
  f.scan(s, arr, best, -30.0f, 60.0f, 0.5f, 0.0f);  // same range as stored: still the old preparation
  ASSERT_EQ(1, f.compactFeatureArr().size());
  f = poseOf(3);
  f.scan(s, arr, best, -30.0f, 60.0f, 0.5f, 0.0f);
  ASSERT_EQ(3, f.compactFeatureArr().size());
  vpf_RectFeature left = cornerFeature(2, 2, 2000);
  left.rotateLeft90();
  EXPECT_EQ(formOf(left), mainOf(f, 0));
  EXPECT_EQ(formOf(cornerFeature(2, 2, 0)), mainOf(f, 1));
  EXPECT_EQ(formOf(cornerFeature(2, 2, 1000)), mainOf(f, 2));
  const float rolls[3] = {-30.0f, 0.0f, 30.0f};
  for (int32 m = 0; m < 3; ++m) {
    EXPECT_EQ(rolls[m], static_cast<const vpf_PyramidSatFeature&>(f.compactFeatureArr().object(m)).rollDeg());
  }
  // Within the first quarter the list's own element is used.
  EXPECT_EQ(f.compactFeatureArr().objectPtr(1).get(), f.pyramidFeatureList.objectPtr(0).get());

  // n = 1 over the whole circle: left twice, left once, itself, right once.
  vpf_PoseFeature one = poseOf(1);
  one.scan(s, arr, best, -180.0f, 360.0f, 0.5f, 0.0f);
  ASSERT_EQ(4, one.compactFeatureArr().size());
  vpf_RectFeature turned = cornerFeature(2, 2, 0);
  turned.rotateLeft90();
  turned.rotateLeft90();
  EXPECT_EQ(formOf(turned), mainOf(one, 0));
  turned.rotateRight90();
  EXPECT_EQ(formOf(turned), mainOf(one, 1));
  turned.rotateRight90();
  EXPECT_EQ(formOf(turned), mainOf(one, 2));
  turned.rotateRight90();
  EXPECT_EQ(formOf(turned), mainOf(one, 3));
  // Bounds are open: 90 lies exactly on hi = 45 + 45.
  one.scan(s, arr, best, 0.0f, 45.0f, 0.5f, 0.0f);
  EXPECT_EQ(1, one.compactFeatureArr().size());
  // A quarter turn of a non-square feature is refused.
  vpf_PoseFeature wide;
  wide.pyramidFeatureList.pushBack(pyramidOf(cornerFeature(3, 2, 0)));
  EXPECT_NE(std::string::npos,
            errorOf([&] { wide.scan(s, arr, best, 90.0f, 0.0f, 0.5f, 0.0f); }).find("odd quarter turn of a 3 x 2"));
}

// Converting the features of a prepared pose feature reaches every prepared
// roll, the turned clones too: the same as converting before preparing.
TEST_F(PoseFeatureClassTest, CompactingReachesPreparedRolls) {
  vpf_SatScanner s;
  s.patchWidthE = s.patchHeightE = 2;
  s.assign(vpf_test::noiseImage(20, 20, 3), ets_IntRect());
  vde_DetInfoArr arr;
  vde_DetInfo best;
  vpf_PoseFeature before = poseOf(2);
  before.compactFeatures();
  before.scan(s, arr, best, -180.0f, 360.0f, 0.5f, 0.0f);
  vpf_PoseFeature after = poseOf(2);
  after.scan(s, arr, best, -180.0f, 360.0f, 0.5f, 0.0f);
  after.compactFeatures();
  after.scan(s, arr, best, -180.0f, 360.0f, 0.5f, 0.0f);
  ASSERT_EQ(8, after.compactFeatureArr().size());
  for (int32 m = 0; m < 8; ++m) EXPECT_EQ(mainOf(before, m), mainOf(after, m)) << "entry " << m;
}

TEST_F(PoseFeatureClassTest, ScanMergesAndRefines) {
  vpf_SatScanner s;
  s.patchWidthE = s.patchHeightE = 2;
  s.borderWidthE = 1;
  s.assign(vpf_test::noiseImage(24, 18, 9), ets_IntRect());
  vpf_PoseFeature f = poseOf(2);
  ebs_ObjectList graphs;
  f.setGraphId(graphs);
  EXPECT_EQ(2, graphs.size());
  vde_DetInfoArr arr;
  vde_DetInfo best;
  best.act = -FLT_MAX;
  f.scan(s, arr, best, -90.0f, 180.0f, 0.3f, 10.0f);
  // The same: every prepared feature's own scan, appended, then merged.
  vde_DetInfoArr want;
  vde_DetInfo wantBest;
  wantBest.act = -FLT_MAX;
  for (int32 i = 0; i < f.compactFeatureArr().size(); ++i) {
    static_cast<const vpf_PyramidSatFeature&>(f.compactFeatureArr().object(i)).scan(s, want, wantBest, 10.0f);
  }
  ASSERT_GT(want.size(), 0);
  want.mergeOverlaps(0.3f, 2, 2);
  ASSERT_EQ(want.size(), arr.size());
  for (int32 i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(want[i].uls == arr[i].uls);
    EXPECT_EQ(want[i].roll, arr[i].roll);
    EXPECT_EQ(want[i].act, arr[i].act);
    EXPECT_EQ(want[i].gdx, arr[i].gdx);
  }
  EXPECT_EQ(wantBest.act, best.act);
  // With an estimator each roll is its estimate within 90 / n around it.
  vpf_RollEstimator e;
  e.featureArrE.size(3);
  for (int32 j = 0; j < 3; ++j) e.featureArrE.set(j, cornerFeature(2, 2, 0));
  f.rollEstimatorRefE.assign(e);
  vde_DetInfoArr refined;
  f.scan(s, refined, best, -90.0f, 180.0f, 0.3f, 10.0f);
  ASSERT_EQ(arr.size(), refined.size());
  for (int32 i = 0; i < arr.size(); ++i) {
    int32 x = 0, y = 0;
    s.tablePosition(ets_Float2DVec(arr[i].uls.x, arr[i].uls.y), x, y);
    EXPECT_EQ(s.angDeg(e, x, y, arr[i].roll, 45.0f, nullptr), refined[i].roll);
  }
  // Any other class there is refused, not refined with.
  f.rollEstimatorRefE.assign(cornerFeature(2, 2, 0));
  EXPECT_NE(std::string::npos, errorOf([&] { f.scan(s, refined, best, -90.0f, 180.0f, 0.3f, 10.0f); })
                                   .find("the roll estimator is a vpf_RectFeature"));
  // Nothing found: nothing merged or refined.
  f.scan(s, refined, best, -90.0f, 180.0f, 0.3f, 1e30f);
  EXPECT_EQ(0, refined.size());
}

// A mirror refused by a later pyramid feature (an odd turn of its 3 x 2
// feature for a roll of 45) left the ones before it mirrored: the pose
// feature stays as it was.
TEST_F(PoseFeatureClassTest, ARefusedMirrorChangesNothing) {
  vpf_PoseFeature f = poseOf(1);
  vpf_PyramidSatFeature oblong = pyramidOf(cornerFeature(3, 2, 0));
  oblong.mainPoseListE[0].z = 45.0f;
  f.pyramidFeatureList.pushBack(oblong);
  f.refId2E = 45;
  f.refGraphE = graphOf({0, 1}, 0.5f, 1.0f);
  f.mirrorXFlagE = true;
  const std::string before = formOf(f);
  EXPECT_NE(std::string::npos, errorOf([&] { f.mirrorX(); }).find("odd quarter turn of a 3 x 2"));
  EXPECT_EQ(before, formOf(f));
}

TEST_F(PoseFeatureClassTest, MirrorAndStoredForm) {
  vpf_PoseFeature f = poseOf(1);
  f.refId2E = 45;
  f.refGraphE = graphOf({0, 1, 240, 3}, 0.5f, 1.0f);
  f.mirrorXFlagE = true;
  f.mirrorX();
  EXPECT_EQ(1, f.refId1E);
  EXPECT_FALSE(f.mirrorXFlagE);
  const int32 ids[4] = {1, 0, 241, 3};
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_EQ(ids[i], f.refGraphE.node(i).id);
    EXPECT_EQ(2.0f - (0.5f + static_cast<float>(i)), f.refGraphE.node(i).position.x);
  }
  f.mirrorX();
  EXPECT_EQ(0, f.refId1E);
  f.refId2E = 1;
  f.mirrorX();
  EXPECT_EQ(0, f.refId1E);
  EXPECT_EQ(1, f.refId2E);

  f.hitLimitE = 5;
  f.refDistanceScaleFactorE = 1.5f;
  const std::string text = formOf(f);
  EXPECT_EQ(0u, text.find("vpf_PoseFeature 1.02\npyramid feature list = "));
  EXPECT_NE(std::string::npos, text.find("\nhit limit = 5\nmirror X flag = false\nref distance scale factor = 1.5\n"));
  // 1.01 ends after the hit limit.
  std::string old = text.substr(0, text.find("mirror X flag"));
  old.replace(old.find("1.02"), 4, "1.01");
  vpf_PoseFeature back;
  vpf_test::readFrom(back, old);
  EXPECT_EQ(5, back.hitLimitE);
  EXPECT_EQ(1.0f, back.refDistanceScaleFactorE);
  // A stream that ends part way leaves the fields read so far.
  vpf_PoseFeature partial;
  EXPECT_NE("(no error)", errorOf([&] { vpf_test::readFrom(partial, text.substr(0, text.find("ref graph ="))); }));
  EXPECT_EQ(1, partial.pyramidFeatureList.size());
  EXPECT_EQ(3, partial.hitLimitE);
  // Assignment takes the roll range, not the preparation.
  f.rollStartDegE = -90.0f, f.rollRangeDegE = 90.0f;
  back = f;
  EXPECT_EQ(-90.0f, back.rollStartDegE);
  EXPECT_EQ(0, back.compactFeatureArr().size());
  back.init();
  EXPECT_EQ(2, back.compactFeatureArr().size());
}

// A best that is an element of the detections was written after they
// emptied or moved their block (a use after free): refused before the scan,
// the detections as they were. In a child: that write may end the process.
TEST_F(PoseFeatureClassTest, ABestAmongTheDetectionsIsRefused) {
  fa_test::expectEachHoldsInChild({{"vpf_PoseFeature", [] {
                                      vpf_PoseFeature f = poseOf(2);
                                      vpf_SatScanner s;
                                      s.patchWidthE = s.patchHeightE = 2;
                                      s.assign(vpf_test::noiseImage(20, 20, 3), ets_IntRect());
                                      vde_DetInfoArr arr;
                                      arr.pushBack(vde_DetInfo());
                                      arr[0].act = -FLT_MAX;
                                      const std::string error =
                                          errorOf([&] { f.scan(s, arr, arr[0], 0.0f, 0.0f, 0.5f, 0.0f); });
                                      return error.find("bestInfoA is an element of infoArrA") != std::string::npos &&
                                             arr.size() == 1 && arr[0].act == -FLT_MAX;
                                    }}});
}

}  // namespace
