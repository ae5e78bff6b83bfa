// The pyramid summed-area-table feature: preparation and its refusals, scans
// against a brute-force walk of the scanner (poses, weights, graph indices,
// pre-scan blocks), mirroring with its turns, compaction and turned copies.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::constantFeature;
using vpf_test::cornerFeature;
using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::floats;
using vpf_test::formOf;
using vpf_test::graphOf;

class PyramidSatFeatureTest : public vpf_test::PoseFeatureTest {};

// n main features (a collection when collectionA) with poses (i, 10 i, 0)
// and one graph each.
vpf_PyramidSatFeature pyramidOf(std::initializer_list<vpf_RectFeature> mainA, bool collectionA = true) {
  vpf_PyramidSatFeature p;
  ebs_ObjectArr arr;
  arr.size(static_cast<int32>(mainA.size()));
  int32 i = 0;
  for (const vpf_RectFeature& f : mainA) {
    arr.set(i, f);
    p.mainPoseListE.pushBack(ets_Float3DVec(static_cast<float>(i), 10.0f * static_cast<float>(i), 0.0f));
    p.mainGraphListE.pushBack(graphOf({0, 1, 7}, 1.0f, 2.0f));
    ++i;
  }
  if (collectionA) {
    p.mainFeatureRefE.assign(arr);
  } else {
    p.mainFeatureRefE.assign(arr.object(0));
  }
  return p;
}

// A 4 x 4 feature whose score is (top half - bottom half) x invDev, in 8
// levels from -0.6 (negative: rejected) on.
vpf_RectFeature halves(float offsetA) {
  vpf_RectFeature f;
  f.setup(4, 4, 8);
  ebs_ShortArr idx(8);
  const int16 c[8] = {0, 4, 10, 14, 10, 14, 20, 24};
  for (int32 i = 0; i < 8; ++i) idx[i] = c[i];
  ebs_FloatArr wgt = floats(2), act = floats(8);
  wgt[0] = 1.0f, wgt[1] = -1.0f;
  for (int32 i = 0; i < 8; ++i) act[i] = 0.25f * static_cast<float>(i) - 0.6f + offsetA;
  f.add(2, idx, wgt, act, -3.0f);
  return f;
}

TEST_F(PyramidSatFeatureTest, PreparationAndItsRefusals) {
  vpf_PyramidSatFeature p = pyramidOf({halves(0), halves(0.1f), halves(0.2f)});
  EXPECT_EQ(4, p.patchWidth());
  EXPECT_TRUE(p.hasRollFeatures());
  EXPECT_TRUE(static_cast<const vpf_Feature&>(p).hasRollHandling());
  EXPECT_FALSE(vpf_PyramidSatFeature().hasRollHandling());
  p.init();
  EXPECT_EQ(3, p.mainFeatureArr().size());
  EXPECT_EQ(3, p.mainWeightArrE.size());
  EXPECT_EQ(1.0f, p.mainWeightArrE[2]);
  // The prepared array shares the collection's features.
  EXPECT_EQ(p.mainFeatureArr().objectPtr(1).get(),
            static_cast<const ebs_ObjectArr&>(*p.mainFeatureRefE.get()).objectPtr(1).get());

  const std::string mismatch =
      err("void vpf_PyramidSatFeature::init() const:\n mismatch in main feature size with pose and/or graph \n");
  vpf_PyramidSatFeature twoGraphs = pyramidOf({halves(0), halves(0), halves(0)});
  ebs_ObjectList two;
  two.pushBack(graphOf({0}, 1.0f, 2.0f)).pushBack(graphOf({0}, 1.0f, 2.0f));
  twoGraphs.mainGraphListE = two;
  EXPECT_EQ(mismatch, errorOf([&] { twoGraphs.init(); }));
  // Counted as prepared before the checks: the next init returns, and a
  // scan finds no main feature to evaluate.
  EXPECT_EQ("(no error)", errorOf([&] { twoGraphs.init(); }));
  EXPECT_EQ(0, twoGraphs.mainFeatureArr().size());
  vpf_PyramidSatFeature collectedPre = pyramidOf({halves(0)});
  collectedPre.preFeatureRefE.assign(*collectedPre.mainFeatureRefE.get());
  EXPECT_EQ(err("void vpf_PyramidSatFeature::init() const:\n there can only be one pre feature in \n"),
            errorOf([&] { collectedPre.init(); }));
  EXPECT_EQ(err("void vpf_PyramidSatFeature::init() const:\n no main feature attached\n"),
            errorOf([] { vpf_PyramidSatFeature().init(); }));
  vpf_PyramidSatFeature empty;
  empty.mainFeatureRefE.assign(ebs_ObjectArr());
  EXPECT_EQ(err("int32 vpf_PyramidSatFeature::patchWidth() const:\nmain feature missing"),
            errorOf([&] { empty.patchWidth(); }));
  // A scan without a main feature raises the same, not an empty result.
  vpf_SatScanner scanner;
  scanner.assign(vpf_test::noiseImage(30, 30, 1), ets_IntRect());
  vde_DetInfoArr found;
  vde_DetInfo best;
  EXPECT_EQ(err("int32 vpf_PyramidSatFeature::patchWidth() const:\nmain feature missing"),
            errorOf([&] { vpf_PyramidSatFeature().scan(scanner, found, best, 0.0f); }));

  // Stored form: wrong-length weights and a 1.01 form without weights give 1.0.
  p.mainWeightArrE = floats(2);
  std::string text = formOf(p);
  EXPECT_EQ(0u, text.find("vpf_PyramidSatFeature 1.02\npre scan stride =   1\npre scan activity = 0\n"
                          "pre feature ref =   "));
  vpf_PyramidSatFeature back;
  vpf_test::readFrom(back, text);
  EXPECT_EQ(3, back.mainWeightArrE.size());
  EXPECT_EQ(1.0f, back.mainWeightArrE[0]);
  std::string old = text.substr(0, text.find("main weight arr"));
  old.replace(old.find("1.02"), 4, "1.01");
  vpf_test::readFrom(back, old);
  EXPECT_EQ(3, back.mainFeatureArr().size());
  vpf_PyramidSatFeature strided = p;
  strided.preScanStrideE = 2;
  // Not written (in either form: that form did not read back), so stored by hand.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    EXPECT_EQ(err("esm_OutStream& vpf_PyramidSatFeature::write( esm_OutStream& outA ) const:\npreScanStrideE > 1 but "
                  "no pre feature attached"),
              errorOf([&] { formOf(strided, type); }));
  }
  std::string stridedForm = text;
  stridedForm.replace(stridedForm.find("pre scan stride =   1"), 21, "pre scan stride =   2");
  EXPECT_EQ(err("esm_InStream& vpf_PyramidSatFeature::read( esm_InStream& inA ):\npreScanStrideE > 1 but no pre "
                "feature attached"),
            errorOf([&] { vpf_test::readFrom(back, stridedForm); }));
  // An object that is no feature: the text writer refuses what the text
  // reader would refuse (the binary form keeps it as stored).
  vpf_PyramidSatFeature foreign = p;
  ebs_ShortArr notAFeature(1);
  notAFeature.fill(0);
  foreign.mainFeatureRefE.assign(notAFeature);
  EXPECT_EQ(err("esm_OutStream& vpf_PyramidSatFeature::write( esm_OutStream& outA ) const:\nthe text form cannot "
                "carry feature object (ebs_ShortArr)"),
            errorOf([&] { formOf(foreign); }));
  EXPECT_EQ("(no error)", errorOf([&] { formOf(foreign, esm_IO_BINARY); }));
  foreign.mainFeatureRefE.release();
  EXPECT_EQ(err("void vpf_PyramidSatFeature_readFeature( esm_InStream& inA, ebs_ObjectRef& refA ):\nreading feature "
                "object (ebs_ShortArr)"),
            errorOf([&] { vpf_test::readFrom(back, vpf_test::textWithRef(foreign, "main feature ref =", notAFeature)); }));
}

TEST_F(PyramidSatFeatureTest, ScanMatchesABruteForceWalk) {
  vpf_SatScanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.borderWidthE = 1, s.borderHeightE = 2;
  // A work height of 33: with stride 3 the last grid row is the last allowed
  // one (33 - 4 - 1).
  s.assign(vpf_test::noiseImage(35, 30, 5), ets_IntRect());
  const float minVar = 300.0f;
  struct Case {
    const char* name;
    int32 stride;
    bool graphIds;
  } kCases[] = {{"full, no graph ids", 1, false}, {"full", 1, true}, {"stride 4", 4, true}, {"stride 3", 3, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    vpf_PyramidSatFeature p = pyramidOf({halves(0), halves(0.3f)});
    p.mainWeightArrE = floats(2);
    p.mainWeightArrE[0] = 2.0f, p.mainWeightArrE[1] = 0.5f;
    p.preScanStrideE = c.stride;
    // A pre feature that passes where the window's top half is brighter.
    vpf_RectFeature pre = halves(-0.1f);
    if (c.stride > 1) p.preFeatureRefE.assign(pre);
    p.init();
    ebs_ObjectList graphs;
    graphs.pushBack(graphOf({5}, 1.0f, 2.0f));
    if (c.graphIds) p.setGraphId(graphs);
    p.rotate(0, 12.5f);
    vde_DetInfoArr arr;
    vde_DetInfo best;
    best.act = -FLT_MAX;
    p.scan(s, arr, best, minVar);

    vde_DetInfoArr want;
    vde_DetInfo wantBest;
    wantBest.act = -FLT_MAX;
    // The window the scan is at: it starts at the region's corner, and a
    // move goes through only to a position holding a window (x up to the
    // last fitting column, y to one row before the last); any other leaves
    // it where it was.
    int32 windowX = 0;
    int32 windowY = 0;
    int32 refused = 0;
    auto move = [&](int32 xA, int32 yA) {
      if (xA >= 0 && yA >= 0 && xA <= s.workWidth() - 4 && yA < s.workHeight() - 4) {
        windowX = xA, windowY = yA;
      } else {
        ++refused;
      }
      ASSERT_TRUE(s.goTo(windowX, windowY));
    };
    auto visitWindow = [&]() {
      const int32 xA = windowX;
      const int32 yA = windowY;
      for (int32 i = 0; i < 2; ++i) {
        const float a = s.activity(static_cast<const vpf_Feature&>(p.mainFeatureArr().object(i)), minVar);
        const vde_DetInfo d(ets_Float3DVec(static_cast<float>(xA - 1) * s.scale(),
                                           static_cast<float>(yA - 2) * s.scale(), s.scale()),
                            p.mainWeightArrE[i] * a, static_cast<float>(i), 10.0f * static_cast<float>(i), 12.5f,
                            c.graphIds ? 1 + i : -1, 1);
        if (a >= 0.0f) want.pushBack(d);
        if (a > wantBest.act) wantBest = d;
      }
    };
    if (c.stride == 1) {
      for (int32 y = 0; y < s.workHeight() - 4; ++y) {
        for (int32 x = 0; x < s.workWidth() - 4; ++x) {
          move(x, y);
          visitWindow();
        }
      }
    } else {
      const int32 half = c.stride >> 1;
      for (int32 yc = half; yc <= s.workHeight() - 4 - half; yc += c.stride) {
        for (int32 xc = half; xc <= s.workWidth() - 4 - half; xc += c.stride) {
          move(xc, yc);
          if (!(s.activity(pre, minVar) > 0.0f)) continue;
          for (int32 dy = 0; dy < c.stride; ++dy) {
            for (int32 dx = 0; dx < c.stride; ++dx) {
              move(xc - half + dx, yc - half + dy);
              visitWindow();
            }
          }
        }
      }
    }
    // The odd stride reaches one row past the last window from the last
    // allowed grid row; those cell positions record the last window again.
    if (c.stride == 3) {
      EXPECT_GT(refused, 0);
    }
    ASSERT_GT(want.size(), 5);
    ASSERT_EQ(want.size(), arr.size());
    for (int32 i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(want[i].uls == arr[i].uls);
      EXPECT_EQ(want[i].act, arr[i].act);
      EXPECT_EQ(want[i].tilt, arr[i].tilt);
      EXPECT_EQ(want[i].pan, arr[i].pan);
      EXPECT_EQ(want[i].roll, arr[i].roll);
      EXPECT_EQ(want[i].gdx, arr[i].gdx);
    }
    EXPECT_EQ(wantBest.act, best.act);
    EXPECT_EQ(c.graphIds ? 3 : 1, graphs.size());
  }
}

// A window rated 0 is a detection of activity 0 whatever its pose's stored
// weight: an infinite weight made it 0 x inf, NaN. Other products keep
// their bits (-0 for a finite negative weight).
TEST_F(PyramidSatFeatureTest, ARatingOf0WeighsNothing) {
  vpf_SatScanner s;
  s.patchWidthE = s.patchHeightE = 4;
  s.assign(vpf_test::noiseImage(12, 10, 5), ets_IntRect());
  const struct {
    float weight, act;
  } kCases[] = {{INFINITY, 0.0f}, {-INFINITY, 0.0f}, {2.0f, 0.0f}, {-2.0f, -0.0f}};
  for (const auto& c : kCases) {
    vpf_PyramidSatFeature p = pyramidOf({constantFeature(4, 4, 0.0f)});
    p.mainWeightArrE = floats(1);
    p.mainWeightArrE[0] = c.weight;
    p.init();
    vde_DetInfoArr arr;
    vde_DetInfo best;
    best.act = -FLT_MAX;
    p.scan(s, arr, best, -1.0f);
    ASSERT_LT(0, arr.size()) << c.weight;
    for (int32 i = 0; i < arr.size(); ++i) {
      EXPECT_EQ(c.act, arr[i].act) << c.weight;
      EXPECT_EQ(std::signbit(c.act), std::signbit(arr[i].act)) << c.weight;
    }
    EXPECT_EQ(c.act, best.act) << c.weight;
  }
}

TEST_F(PyramidSatFeatureTest, MirrorTurnsByTwiceTheRoll) {
  // Pose (0, 30, 90): mirrored, turned right twice, pan -30, graph mirrored.
  vpf_PyramidSatFeature p = pyramidOf({cornerFeature(2, 2, 0)}, false);
  p.mainPoseListE[0] = ets_Float3DVec(0.0f, 30.0f, 90.0f);
  p.mainGraphListE.set(0, graphOf({0, 1, 240, 241, 7}, 1.0f, 2.0f));
  p.init();
  p.mirrorX();
  vpf_RectFeature want = cornerFeature(2, 2, 0);
  want.mirrorX();
  want.rotateRight90();
  want.rotateRight90();
  EXPECT_EQ(formOf(want), formOf(*p.mainFeatureRefE.get()));
  EXPECT_EQ(-30.0f, p.mainPoseListE[0].y);
  EXPECT_EQ(90.0f, p.mainPoseListE[0].z);
  const auto& g = static_cast<const egp_SpatialGraph&>(p.mainGraphListE.object(0));
  const int32 ids[5] = {1, 0, 241, 240, 7};
  for (int32 i = 0; i < 5; ++i) {
    EXPECT_EQ(ids[i], g.node(i).id);
    EXPECT_EQ(2.0f - (1.0f + static_cast<float>(i)), g.node(i).position.x);
  }
  EXPECT_EQ(1, p.mainFeatureArr().size());  // prepared again

  // Roll -45: the main feature turns left once, the pre feature right once.
  vpf_PyramidSatFeature q = pyramidOf({cornerFeature(2, 2, 0)});
  q.preFeatureRefE.assign(cornerFeature(2, 2, 5));
  q.mainPoseListE[0].z = -45.0f;
  q.mirrorX();
  want = cornerFeature(2, 2, 0);
  want.mirrorX();
  want.rotateLeft90();
  EXPECT_EQ(formOf(want), formOf(static_cast<const ebs_ObjectArr&>(*q.mainFeatureRefE.get()).object(0)));
  want = cornerFeature(2, 2, 5);
  want.mirrorX();
  want.rotateRight90();
  EXPECT_EQ(formOf(want), formOf(*q.preFeatureRefE.get()));

  vpf_PyramidSatFeature bad = pyramidOf({cornerFeature(2, 2, 0)}, false);
  bad.mainFeatureRefE.assign(ebs_ShortArr(1));
  EXPECT_EQ(err(" float vpf_PyramidSatFeature::mirrorX() , non rectangle feature detected "),
            errorOf([&] { bad.mirrorX(); }));
}

// A mirror refused part way (here the second pose's roll of 45 asks an odd
// turn of a 3 x 2 feature) left the first feature mirrored, its pan
// negated and its graph mirrored: the feature stays as it was.
TEST_F(PyramidSatFeatureTest, ARefusedMirrorChangesNothing) {
  vpf_PyramidSatFeature p = pyramidOf({cornerFeature(3, 2, 0), cornerFeature(3, 2, 1)});
  p.preFeatureRefE.assign(cornerFeature(3, 2, 5));
  p.mainPoseListE[1].z = 45.0f;
  p.init();
  const std::string before = formOf(p);
  EXPECT_NE(std::string::npos, errorOf([&] { p.mirrorX(); }).find("odd quarter turn of a 3 x 2"));
  EXPECT_EQ(before, formOf(p));
  EXPECT_EQ(2, p.mainFeatureArr().size());
  EXPECT_EQ(formOf(cornerFeature(3, 2, 0)), formOf(p.mainFeatureArr().object(0)));
}

TEST_F(PyramidSatFeatureTest, CompactAndRotate) {
  vpf_RectFeature staged = halves(0);
  staged.rejArrE = floats(1);
  staged.rejArrE[0] = -5.0f;
  vpf_PyramidSatFeature p = pyramidOf({staged}, false);
  ebs_ObjectList list;
  list.pushBack(staged);
  list.pushBack(staged);
  p.mainFeatureRefE.assign(list);
  p.mainPoseListE.pushBack(ets_Float3DVec());
  p.mainGraphListE.pushBack(graphOf({1}, 1.0f, 2.0f));
  p.compactFeatures();
  ASSERT_EQ(std::string("ebs_ObjectArr"), p.mainFeatureRefE.get()->classId().name);
  const ebs_ObjectArr& arr = static_cast<const ebs_ObjectArr&>(*p.mainFeatureRefE.get());
  for (int32 i = 0; i < 2; ++i) EXPECT_TRUE(arr.classId(i).isA(vpf_classIdOf(vpf_CID_CompactRectFeature)));
  EXPECT_EQ(2, p.mainFeatureArr().size());

  // rotate turns the prepared (shared) features and sets the roll.
  vpf_PyramidSatFeature r = pyramidOf({cornerFeature(2, 2, 0)});
  r.init();
  r.rotate(-1, -90.0f);
  vpf_RectFeature want = cornerFeature(2, 2, 0);
  want.rotateLeft90();
  EXPECT_EQ(formOf(want), formOf(r.mainFeatureArr().object(0)));
  EXPECT_EQ(-90.0f, r.rollDeg());
  vpf_PyramidSatFeature wide = pyramidOf({constantFeature(3, 2, 1.0f)});
  wide.init();
  EXPECT_NE(std::string::npos, errorOf([&] { wide.rotate(1, 90.0f); }).find("odd quarter turn of a 3 x 2"));
}

// Quarter turns at the ends of int32 turn by their remainder of a full
// circle; each in a child, as negating INT32_MIN trips the sanitizer.
TEST_F(PyramidSatFeatureTest, RotateAtTheEndsOfInt32) {
  const struct {
    int32 quarters;
    int32 rightTurns;  // the same turn, to the right
  } kCases[] = {{INT32_MIN, 0}, {INT32_MAX, 3}, {INT32_MIN + 1, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.quarters);
    auto turnsAlike = [&] {
      vpf_PyramidSatFeature r = pyramidOf({cornerFeature(2, 2, 0)});
      r.init();
      r.rotate(c.quarters, 1.0f);
      vpf_RectFeature want = cornerFeature(2, 2, 0);
      for (int32 i = 0; i < c.rightTurns; ++i) want.rotateRight90();
      return formOf(want) == formOf(r.mainFeatureArr().object(0));
    };
    EXPECT_EXIT(exit(turnsAlike() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

// A best that is an element of the detections was written after they
// moved their block (a use after free): refused before the scan, the
// detections as they were. In a child: that write may end the process.
TEST_F(PyramidSatFeatureTest, ABestAmongTheDetectionsIsRefused) {
  fa_test::expectEachHoldsInChild({{"vpf_PyramidSatFeature", [] {
                                      vpf_PyramidSatFeature p = pyramidOf({halves(0), halves(0.1f)});
                                      vpf_SatScanner s;
                                      s.patchWidthE = s.patchHeightE = 4;
                                      s.assign(vpf_test::noiseImage(30, 30, 1), ets_IntRect());
                                      p.init();
                                      vde_DetInfoArr arr;
                                      arr.pushBack(vde_DetInfo());
                                      arr[0].act = -FLT_MAX;
                                      const std::string error = errorOf([&] { p.scan(s, arr, arr[0], 0.0f); });
                                      return error.find("bestInfoA is an element of infoArrA") != std::string::npos &&
                                             arr.size() == 1 && arr[0].act == -FLT_MAX;
                                    }}});
}

}  // namespace
