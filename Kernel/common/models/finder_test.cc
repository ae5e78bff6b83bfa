// Our finder on the face detector's road (testing/faceroad.h), on rendered
// frames: faces found with their eyes near the truth, faceless frames not
// approved, the quarter-turn and mirrored channels, the roll range, the
// size range, and the carrier's approval and confidence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/facerender.h"
#include "Kernel/common/models/testing/faceroad.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/Tracker/stdtracker.h"

namespace {

using facemodels_test::FaceRoad;
using facemodels_test::RoadAnswer;

std::string FinderBytes() {
  const FaceModelBytes f = FaceFinderModel();
  return std::string(reinterpret_cast<const char*>(f.data), f.size);
}

RenderedFace Face(double eyesA, double rollA, double panA, uint32_t seedA, int32_t widthA = 320, int32_t heightA = 240) {
  FaceRenderParams p;
  p.width = widthA;
  p.height = heightA;
  p.eyeMidX = widthA / 2.0 + 3.3;
  p.eyeMidY = heightA / 2.0 - 10.6;
  p.eyeDistance = eyesA;
  p.roll = rollA;
  p.pan = panA;
  p.noiseSigma = 2.0;
  p.background = FaceBackground::kGradient;
  p.shapeJitter = 0.01;
  p.seed = seedA;
  return RenderFace(p);
}

double AngleError(double aA, double bA) {
  double d = std::fmod(aA - bA, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return std::fabs(d);
}

class FinderTest : public ::testing::Test {
 protected:
  void SetUp() override { vtk_init(); }
};

TEST_F(FinderTest, FacesFoundNearTheirEyesWithTheCarriersApproval) {
  FaceRoad road(FinderBytes(), "");
  road.frameSize(320, 240);
  const struct {
    double eyes, roll, pan;
  } cases[] = {{45, 0, 0}, {60, -25, 0}, {38, 30, 0}, {50, 8, 18}, {70, 0, -15}};
  uint32_t seed = 11;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "eyes " << c.eyes << " roll " << c.roll << " pan " << c.pan);
    const RenderedFace face = Face(c.eyes, c.roll, c.pan, seed++);
    const RoadAnswer a = road.run(face.gray, face.width, face.height);
    ASSERT_TRUE(a.finderApproved);
    // Approved exactly when the track's confidence c is above 0; the carrier
    // shows (c + 1) / 2.
    EXPECT_GT(a.finderConfidence, 0.5f);
    EXPECT_LE(a.finderConfidence, 1.0f);
    // Measured: the finder's eyes lie within a tenth of the eye distance
    // (5-8 %), its roll within 3 degrees of faces looking ahead and 8 of the
    // one turned 15 degrees.
    EXPECT_LT(facemodels_test::FinderEyeError(a, face.truth), 0.12 * c.eyes);
    EXPECT_LE(AngleError(a.roll, c.roll), 10.0);
  }
  // A frame without a face: no track, so the carrier is not approved and
  // shows confidence 0.
  FaceRenderParams p;
  p.width = 320;
  p.height = 240;
  p.content = FaceContent::kBackgroundOnly;
  p.background = FaceBackground::kClutter;
  p.seed = 5;
  const RenderedFace empty = RenderFace(p);
  const RoadAnswer a = road.run(empty.gray, 320, 240);
  EXPECT_FALSE(a.finderApproved);
  EXPECT_EQ(0.0f, a.finderConfidence);
}

// The road answers in the library's frame (a pixel's value at its integer
// position), the renderer's truth is given at pixel centres: the eye error
// takes the truth half a pixel up and left, so an answer on the true eye
// centres in the library's frame is exact and one on the renderer's own
// numbers is (0.5, 0.5) off, as is one a pixel up and left of them.
TEST_F(FinderTest, EyeErrorMeasuresInTheLibrarysFrame) {
  const RenderedFace face = Face(45, 20, 0, 7);
  const struct {
    double shift, error;
  } cases[] = {{-0.5, 0.0}, {0.0, std::sqrt(0.5)}, {-1.0, std::sqrt(0.5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "answer shifted by " << c.shift);
    RoadAnswer a;
    for (int32_t id : {0, 1}) {
      const FaceNodeTruth* t = face.truth.node(id);
      a.finderNodes.push_back({id, true, static_cast<float>(t->x + c.shift), static_cast<float>(t->y + c.shift)});
    }
    EXPECT_NEAR(c.error, facemodels_test::FinderEyeError(a, face.truth), 1e-4);
  }
  // Every node and the head's box move by the same half pixel.
  const FaceTruth lib = facemodels_test::InLibraryFrame(face.truth);
  ASSERT_EQ(face.truth.nodes.size(), lib.nodes.size());
  for (size_t i = 0; i < lib.nodes.size(); ++i) {
    EXPECT_EQ(face.truth.nodes[i].x - 0.5, lib.nodes[i].x);
    EXPECT_EQ(face.truth.nodes[i].y - 0.5, lib.nodes[i].y);
    EXPECT_EQ(face.truth.nodes[i].z, lib.nodes[i].z);
  }
  EXPECT_EQ(face.truth.boxLeft - 0.5, lib.boxLeft);
  EXPECT_EQ(face.truth.boxBottom - 0.5, lib.boxBottom);
}

// The detector inside our finder module, as the module stores it.
vlf_AdvancedDetector FinderDetector(const std::string& bytes = FinderBytes()) {
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
  ebs_ObjectRef module;
  module.read(in);
  const auto& tracker = dynamic_cast<const vtr_StdTracker&>(*dynamic_cast<const vde_TrackerModule&>(*module.get()).trackerRef.get());
  return vlf_AdvancedDetector(*tracker.detectorE.get());
}

// The largest cluster the detector's last scan formed from its candidates.
int32 LargestCluster(const vlf_AdvancedDetector& dA) {
  ebs_IntArr index, counts;
  const int32 clusters = dA.candidates().clusterOverlaps(dA.patchWidth(), dA.patchHeight(), index, counts, dA.overlapThrE);
  int32 largest = 0;
  for (int32 i = 0; i < clusters; ++i) largest = std::max(largest, counts[i]);
  return largest;
}

TEST_F(FinderTest, AClusterOfOneWindowLessThanTheMinimumHitsMakesNoFace) {
  vlf_AdvancedDetector d = FinderDetector();
  EXPECT_EQ(4, (d.init(), d.minHits()));
  d.setRange(30.0f, 100.0f);
  const RenderedFace face = Face(48, 12, 0, 51);
  eim_ByteImage image(face.width, face.height);
  std::copy(face.gray.begin(), face.gray.end(), image.data);
  vde_DetInfoArr found;
  d.process(image, ets_IntRect(), found);
  ASSERT_GT(found[0].act, 0.0f);
  const int32 windows = LargestCluster(d);
  ASSERT_GE(windows, d.minHits());
  // The same windows with the minimum raised to their count still make the
  // face; one more and the cluster holds min hits - 1 windows: no face, only
  // the strongest window with activity -1.
  for (const int32 minHits : {windows, windows + 1}) {
    SCOPED_TRACE(::testing::Message() << windows << " windows, min hits " << minHits);
    d.setSensitivity(static_cast<float>(1 - minHits));
    d.process(image, ets_IntRect(), found);
    ASSERT_EQ(minHits, d.minHits());
    ASSERT_EQ(windows, LargestCluster(d));
    if (minHits == windows) {
      EXPECT_GT(found[0].act, 0.0f);
    } else {
      ASSERT_EQ(1, found.size());
      EXPECT_EQ(-1.0f, found[0].act);
    }
  }
}

TEST_F(FinderTest, ChannelsRollRangeAndSizeRange) {
  FaceRoad road(FinderBytes(), "");
  road.frameSize(320, 240);
  // Quarter turns: with rolls -180 .. 180 the turned channels find faces
  // rolled 90, 180 and 270 degrees, within 5 degrees.
  road.roll(180.0f);
  for (double roll : {90.0, 180.0, 270.0}) {
    SCOPED_TRACE(::testing::Message() << "roll " << roll);
    const RenderedFace face = Face(50, roll, 0, 21);
    const RoadAnswer a = road.run(face.gray, face.width, face.height);
    ASSERT_TRUE(a.finderApproved);
    EXPECT_LE(AngleError(a.roll, roll), 5.0);
  }
  // "set roll" 45 misses a face rolled 75 degrees; "set roll" 90 finds it.
  const RenderedFace rolled = Face(50, 75, 0, 22);
  road.roll(45.0f);
  EXPECT_FALSE(road.run(rolled.gray, rolled.width, rolled.height).finderApproved);
  road.roll(90.0f);
  EXPECT_TRUE(road.run(rolled.gray, rolled.width, rolled.height).finderApproved);
  road.roll(45.0f);
  // A face turned to its left (negative pan, the mirrored channel) reports
  // a negative pan.
  const RenderedFace turned = Face(55, 0, -22, 23);
  const RoadAnswer t = road.run(turned.gray, turned.width, turned.height);
  ASSERT_TRUE(t.finderApproved);
  EXPECT_LT(t.pan, 0.0f);
  // An eye distance of 22 px lies below 30 .. 100 and is not found (one of
  // 120 px is: the largest scale's window still takes it, measured); a range
  // around either finds it.
  for (double eyes : {22.0, 120.0}) {
    SCOPED_TRACE(::testing::Message() << "eyes " << eyes);
    const RenderedFace face = Face(eyes, 0, 0, 24, 640, 480);
    road.range(30.0f, 100.0f);
    if (eyes < 30.0) {
      EXPECT_FALSE(road.run(face.gray, face.width, face.height).finderApproved);
    }
    road.range(static_cast<float>(0.85 * eyes), static_cast<float>(1.15 * eyes));
    EXPECT_TRUE(road.run(face.gray, face.width, face.height).finderApproved);
  }
}

}  // namespace

namespace {

std::string ModelFileBytes(const std::string& pathA) {
  std::ifstream in(pathA, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A model the build made.
std::string StoredFile(const std::string& nameA) { return ModelFileBytes(std::string(FACEMODELS_DIR "/") + nameA); }

// A model kept with the sources.
std::string SourceFile(const std::string& nameA) { return ModelFileBytes(std::string(FACEMODELS_SOURCE_DIR "/") + nameA); }

// The tracker's own detector with every scan's window noted: the tracker
// scans its region (the whole frame), the scan revisor a window around the
// track's graph.
class NotingDetector : public vlf_AdvancedDetector {
 public:
  explicit NotingDetector(const ebs_Object& detectorA) : vlf_AdvancedDetector(detectorA) {}
  using vlf_AdvancedDetector::process;
  int32 process(const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA) const override {
    windows.push_back(regionA);
    return vlf_AdvancedDetector::process(imageA, regionA, infoArrA);
  }
  mutable std::vector<ets_IntRect> windows;
};

TEST_F(FinderTest, TrackingVariantFollowsAMovingFaceKeepingItsIntervals) {
  FaceRoad road(StoredFile("SFTtrack.emd"), "");
  road.frameSize(320, 240);
  auto& tracker = dynamic_cast<vtr_StdTracker&>(*dynamic_cast<vde_TrackerModule&>(road.finder()).trackerRef.get());
  // At quality 1 the stored ranges give a detection every 2 s and a
  // revision every 0.2 s; frames without a time stamp come 1/30 s apart.
  ASSERT_EQ(1.0f, tracker.qualityE);
  ASSERT_EQ(2.0f, tracker.detectionIntervalE.pick(tracker.qualityE));
  ASSERT_FLOAT_EQ(0.2f, tracker.revisionIntervalE.pick(tracker.qualityE));
  ASSERT_EQ(30.0f, tracker.frameRateE);
  auto* noting = new NotingDetector(*tracker.detectorE.get());
  tracker.detectorE.ptr().adopt(noting);
  dynamic_cast<vtr_Revisor&>(*tracker.revisorE.get()).detector(noting);
  double worst = 0.0;
  std::vector<int32_t> scans, revisions;
  for (int32_t i = 0; i < 60; ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    FaceRenderParams p;
    p.width = 320;
    p.height = 240;
    p.eyeMidX = 90.0 + 2.0 * i;
    p.eyeMidY = 100.0;
    p.eyeDistance = 50.0;
    p.noiseSigma = 2.0;
    p.background = FaceBackground::kGradient;
    p.seed = 31;
    const RenderedFace face = RenderFace(p);
    noting->windows.clear();
    const RoadAnswer a = road.run(face.gray, face.width, face.height);
    ASSERT_TRUE(a.finderApproved);
    worst = std::max(worst, facemodels_test::FinderEyeError(a, face.truth));
    ASSERT_LE(noting->windows.size(), 1u);
    if (!noting->windows.empty()) {
      (noting->windows[0] == ets_IntRect(0, 0, 0, 0) ? scans : revisions).push_back(i);
    }
  }
  // Followed from the first detection: the whole frame is scanned once (the
  // next scan is due after 2 s, frame 60), the flow carries the face, and
  // the revisor looks around it every 0.2 s and never in between (the flow
  // does not lose the face). The picked interval, 1 + (0.2f - 1) in single
  // precision, lies just under 0.2 s: every sixth frame.
  EXPECT_EQ(std::vector<int32_t>{0}, scans);
  EXPECT_EQ((std::vector<int32_t>{6, 12, 18, 24, 30, 36, 42, 48, 54}), revisions);
  // Measured: the eyes stay within 2.16 px of the truth.
  EXPECT_LE(worst, 3.0);
  RecordProperty("worst_eye_error", std::to_string(worst));
  std::printf("tracking variant: worst eye error %.2f px over 60 frames\n", worst);
}

TEST_F(FinderTest, BenchmarkVariantLoadsAndScans) {
  FaceRoad road(StoredFile("SFTbench.emd"), "");
  road.frameSize(160, 120);
  const RenderedFace face = Face(40, 0, 0, 41, 160, 120);
  const RoadAnswer a = road.run(face.gray, face.width, face.height);
  EXPECT_TRUE(a.finderApproved);
}

// One face of the end-to-end table and what the scan made of it.
struct Posed {
  double eyes, roll, pan;
  int32_t region;  // 1: scanned through a region around the face
};

// Rolls 0, 5, -10, +-30, +-90 and 180, pans +-15 and +-20 (the negative ones
// found by the mirrored channels), eye distances 36-64, three through a region.
const Posed kPoses[] = {{45, 0, 0, 0},   {60, -30, 0, 0}, {38, 30, 0, 0},  {50, 90, 0, 0},  {55, 180, 0, 0},
                        {50, 0, -20, 0}, {52, 0, 20, 0},  {64, 0, 0, 0},   {42, 5, 0, 0},   {58, -10, 0, 0},
                        {47, 0, 0, 1},   {40, -90, 0, 0}, {36, 0, 0, 0},   {44, 30, 0, 1},  {48, -30, 0, 0},
                        {54, 180, 0, 1}, {46, 0, -15, 0}, {39, 0, 15, 0}};

struct Measured {
  int32 faces = 0;             // entries with positive activity
  double position = 1e9;       // eye midpoint to the truth, px
  double dx = 0.0, dy = 0.0;   // the same signed: found minus true
  double positionWin = 1e9;    // the same in window pixels
  double scale = 1e9;          // |found scale x the window's eye distance / eye distance - 1|
  double roll = 1e9;           // degrees
};

// A rendered face of the table in a frame of wA x hA, and what the detector
// found in it (through a region around the face when the row asks).
vde_DetInfoArr Found(const vde_Detector& dA, const Posed& pA, uint32_t seedA, int32_t wA, int32_t hA,
                     RenderedFace& faceA) {
  faceA = Face(pA.eyes, pA.roll, pA.pan, seedA, wA, hA);
  eim_ByteImage image(faceA.width, faceA.height);
  std::copy(faceA.gray.begin(), faceA.gray.end(), image.data);
  const ets_IntRect region = pA.region ? ets_IntRect(17, 9, wA - 13, hA - 7) : ets_IntRect();
  vde_DetInfoArr found;
  dA.process(image, region, found);
  return found;
}

// A cluttered frame without a face, or with a scrambled one.
eim_ByteImage Faceless(FaceContent contentA) {
  FaceRenderParams p;
  p.width = 240;
  p.height = 200;
  p.content = contentA;
  p.background = FaceBackground::kClutter;
  p.noiseSigma = 2.0;
  p.seed = 5;
  const RenderedFace empty = RenderFace(p);
  eim_ByteImage image(empty.width, empty.height);
  std::copy(empty.gray.begin(), empty.gray.end(), image.data);
  return image;
}

// The truth is taken into the library's frame (half a pixel up and left of
// the renderer's numbers), where the detector answers. windowEyesA: the eye
// distance of the detector's reference graph.
Measured Scan(const vde_Detector& dA, double windowEyesA, const Posed& pA, uint32_t seedA, int32_t wA, int32_t hA) {
  RenderedFace face;
  const vde_DetInfoArr found = Found(dA, pA, seedA, wA, hA, face);
  Measured m;
  int32 best = -1;
  for (int32 i = 0; i < found.size(); ++i) {
    if (found[i].act <= 0.0f) continue;
    ++m.faces;
    if (best < 0 || found[i].act > found[best].act) best = i;
  }
  if (best < 0) return m;
  egp_SpatialGraph g;
  dA.createGraph(found[best], g);
  double mx = 0.0, my = 0.0;
  for (int32 i = 0; i < g.numberOfNodes(); ++i) {
    const egp_SpatialNode& n = static_cast<const egp_SpatialNode&>(g.node(i));
    if (n.id == 0 || n.id == 1) mx += 0.5 * n.position.x, my += 0.5 * n.position.y;
  }
  const FaceTruth truth = facemodels_test::InLibraryFrame(face.truth);
  const FaceNodeTruth* e0 = truth.node(0);
  const FaceNodeTruth* e1 = truth.node(1);
  const double tx = 0.5 * (e0->x + e1->x), ty = 0.5 * (e0->y + e1->y);
  const double s = found[best].uls.z;
  m.position = std::hypot(mx - tx, my - ty);
  m.dx = mx - tx, m.dy = my - ty;
  m.positionWin = m.position / s;
  m.scale = std::fabs(s * windowEyesA / pA.eyes - 1.0);
  m.roll = AngleError(found[best].roll, pA.roll);
  return m;
}

// The table's faces: the 18 poses of kPoses at framesA (up to five) frame
// sizes and seeds, through dA (whose window has the eyes windowEyesA apart),
// each named for a trace.
struct TableFace {
  std::string name;
  Measured m;
};

std::vector<TableFace> ScanTable(const vde_Detector& dA, double windowEyesA, int32_t framesA = 5) {
  std::vector<TableFace> out;
  for (int32_t frame = 0; frame < framesA; ++frame) {
    uint32_t seed = 100 + 50 * frame;
    for (const Posed& c : kPoses) {
      std::ostringstream name;
      name << "frame " << frame << " eyes " << c.eyes << " roll " << c.roll << " pan " << c.pan << " region "
           << c.region;
      out.push_back({name.str(), Scan(dA, windowEyesA, c, seed++, 220 + 7 * frame, 190 + 5 * frame)});
    }
  }
  return out;
}

// What every face of a finder's table must meet: eye midpoint within
// position px of the truth and positionWin window pixels, scale within
// scale (a fraction), roll within roll degrees; found once.
struct FaceBounds {
  double position, positionWin, scale, roll;
};

// framesA frames of the table through dA, each face held to bA; what the
// faces found measured.
std::vector<Measured> HoldTable(const vde_Detector& dA, double windowEyesA, int32_t framesA, const FaceBounds& bA) {
  std::vector<Measured> out;
  for (const TableFace& f : ScanTable(dA, windowEyesA, framesA)) {
    SCOPED_TRACE(f.name);
    const Measured& m = f.m;
    EXPECT_EQ(1, m.faces);
    if (m.faces == 0) continue;
    EXPECT_LE(m.position, bA.position);
    EXPECT_LE(m.positionWin, bA.positionWin);
    EXPECT_LE(m.scale, bA.scale);
    EXPECT_LE(m.roll, bA.roll);
    out.push_back(m);
  }
  return out;
}

double Median(std::vector<double> vA) {
  std::nth_element(vA.begin(), vA.begin() + vA.size() / 2, vA.end());
  return vA[vA.size() / 2];
}

// A cluttered background and a scrambled face: no face, only the best
// window with activity -1.
void ExpectNoFaceInFacelessFrames(const vde_Detector& dA) {
  for (const FaceContent content : {FaceContent::kBackgroundOnly, FaceContent::kScrambled}) {
    vde_DetInfoArr found;
    ASSERT_EQ(1, dA.process(Faceless(content), ets_IntRect(), found));
    EXPECT_EQ(-1.0f, found[0].act);
  }
}

// The finder end to end through its detector, as stored but for the roll
// range (-180 .. 180): 90 rendered faces, the 18 poses of kPoses at five
// frame sizes and seeds (the faces seen through a region carry its corner).
// Each is found once, with its roll; faceless frames give only the -1 entry.
//
// Measured: the eye midpoint lies 1.68 px from the truth in the median (0.43
// window pixels), 3.11 px (0.88) at worst, within 2 px on 59 faces of 90,
// (+0.90, +0.92) px off on average (below); the
// scale is 1.6 % off in the median, 6.0 % at worst, within 3 % on 77. The
// merged face is already finer than the scan's grid (the detector averages
// its windows' centres and log scales by their confidence): scale steps of
// 1.05 and 1.03 give no better (5.0 and 24.7 px at worst, the last a turned
// channel's false face stronger than the true one, and 68 and 69 % within
// 2 px). What keeps the rest out is where the cascades answer: their merged
// windows lie up to 0.9 window pixels and 6 % off the face, the mirrored
// channels farthest. And no model of this window can put every channel on the
// face: the quarter-turned and mirrored channels are the stored ones turned
// about the window's pixel grid ((pw - 1) / 2 in the library's coordinates),
// the reference graph about pw / 2, so upright and turned channels disagree
// by one window pixel. The builder's faces sit half a window pixel up and
// left of the graph, which puts every channel, upright, turned or mirrored,
// the same half window pixel off: the graph lands 0.5 x scale image pixels
// down and right of the face (1.5-2.7 px here). The work images take some of
// that back: a halving keeps a 2 x 2 block's mean at the block's top-left
// pixel, so at pyramid level L (scales 2^L .. 2^(L+1)) whatever is found
// comes out (2^L - 1) / 2 px up and left.
// Together 0.5 x (scale - 2^L + 1): 1.0-1.5 px at level 1 (scales 3-4, measured
// +1.03, +1.12 on average), 0.5-1.2 px at level 2 (scales 4-5.3, measured
// +0.75, +0.68), a sawtooth that looks like a constant across the range.
// Neither part is the test's: the truth is taken into the library's frame.
TEST_F(FinderTest, FacesFoundNearTheirPlaceAndSizeAtEveryRoll) {
  vlf_AdvancedDetector d = FinderDetector();
  d.setRange(30.0f, 100.0f);
  d.setRollRange(-180.0f, 360.0f);
  std::vector<double> positions, scales;
  double sumDx = 0.0, sumDy = 0.0;
  for (const Measured& m : HoldTable(d, 12.0, 5, {3.2, 0.9, 0.062, 8.0})) {
    positions.push_back(m.position);
    scales.push_back(m.scale);
    sumDx += m.dx, sumDy += m.dy;
  }
  ASSERT_EQ(90u, positions.size());
  auto within = [](const std::vector<double>& vA, double limitA) {
    return std::count_if(vA.begin(), vA.end(), [&](double v) { return v <= limitA; });
  };
  EXPECT_GE(within(positions, 2.0), 59);
  EXPECT_GE(within(scales, 0.03), 77);
  EXPECT_LT(Median(positions), 1.75);
  EXPECT_LT(Median(scales), 0.017);
  // The mean offset (the graph half a window pixel off the faces less the
  // halvings' share): measured (+0.90, +0.92) px. A half pixel more or less
  // anywhere in the chain (the truth's frame, the builder's drawing, the
  // halving) moves it out of these bounds.
  const double meanDx = sumDx / static_cast<double>(positions.size());
  const double meanDy = sumDy / static_cast<double>(positions.size());
  EXPECT_GT(meanDx, 0.6);
  EXPECT_LT(meanDx, 1.2);
  EXPECT_GT(meanDy, 0.6);
  EXPECT_LT(meanDy, 1.2);
  std::printf("finder end to end: eye midpoint median %.2f px, worst %.2f, within 2 px %td of %zu, mean offset "
              "(%+.2f, %+.2f); scale median %.1f %%, worst %.1f %%, within 3 %% %td\n",
              Median(positions), *std::max_element(positions.begin(), positions.end()), within(positions, 2.0),
              positions.size(), meanDx, meanDy, 100.0 * Median(scales),
              100.0 * *std::max_element(scales.begin(), scales.end()), within(scales, 0.03));
  ExpectNoFaceInFacelessFrames(d);
}

// The finder's cascades as a channel detector: every main cascade with the
// pre cascade of its pan and the nearest roll as its prescan, turned by
// quarter turns, the turned-head ones also mirrored; the finder's scan and
// merging parameters.
vlf_ChannelDetector ChannelFinder(const vlf_AdvancedDetector& dA) {
  vlf_ChannelDetector c;
  c.patchSizeE = dA.patchSizeE;
  c.defaultHitLimitE = (dA.init(), dA.minHits());
  c.minVarianceE = dA.minVarianceE;
  c.scaleStepE = dA.scaleStepE;
  c.borderWidthE = dA.borderWidthE, c.borderHeightE = dA.borderHeightE;
  c.borderSofteningE = dA.borderSofteningE;
  c.overlapThrE = dA.overlapThrE;
  c.outlierRollDevE = dA.outlierRollDevE;
  c.outlierLogScaleDevE = dA.outlierLogScaleDevE;
  c.outlierCenterDevE = dA.outlierCenterDevE;
  c.rollRefinementE = dA.rollRefinementE;
  c.refGraphE = dA.refGraphE;
  c.refId1E = dA.refId1E, c.refId2E = dA.refId2E;
  const ebs_ObjectList& pre = dA.preChannelsE.featureListE;
  const ebs_ObjectList& mains = dA.mainChannelsE.featureListE;
  for (int32 k = 0; k < mains.size(); ++k) {
    const vlf_Feature& m = dynamic_cast<const vlf_Feature&>(mains.object(k));
    int32 nearest = -1;
    for (int32 j = 0; j < pre.size(); ++j) {
      const vlf_Specs& p = dynamic_cast<const vlf_Feature&>(pre.object(j)).specs();
      if (p.panE != m.specs().panE) continue;
      const vlf_Specs& q = dynamic_cast<const vlf_Feature&>(pre.object(nearest < 0 ? j : nearest)).specs();
      if (nearest < 0 || std::fabs(p.rollE - m.specs().rollE) < std::fabs(q.rollE - m.specs().rollE)) {
        nearest = j;
      }
    }
    const std::string name = "class " + std::to_string(k);
    ebs_ObjectList group;
    group.pushBack(ebs_StringObj(name.c_str()));
    group.pushBack(pre.object(nearest));
    group.pushBack(m);
    c.featureListE.pushBack(group);
    ebs_StringListObj channel;
    channel.list.append() = name.c_str();
    for (const char* turn : {"reference;", "roll 90;", "roll 180;", "roll -90;"}) channel.list.append() = turn;
    if (m.specs().panE != 0.0f) {
      for (const char* turn : {"mirrorhor;", "mirrorhor; roll 90;", "mirrorhor; roll 180;", "mirrorhor; roll -90;"}) {
        channel.list.append() = turn;
      }
    }
    c.channelInstructionsE.pushBack(channel);
  }
  c.setRange(30.0f, 100.0f);
  c.setRollRange(-180.0f, 360.0f);
  return c;
}

// The fine finder (data/SFTfine.emd, made by `fa_facemodelbuilder --fine`):
// the embedded finder's pose classes in a 56 x 56 window with the eyes 24 px
// apart, its main cascades also taught to reject their faces a little off
// place or size, scanned at scale steps of 1.05.
vlf_AdvancedDetector FineFinder() {
  const std::string bytes = SourceFile("data/SFTfine.emd");
  if (bytes.empty()) ADD_FAILURE() << "no " FACEMODELS_SOURCE_DIR "/data/SFTfine.emd";
  vlf_AdvancedDetector d = FinderDetector(bytes);
  d.setRange(30.0f, 100.0f);
  d.setRollRange(-180.0f, 360.0f);
  return d;
}

// Every face of framesA frames of the table within 2 px and 3 % of the
// truth, with its roll; the faceless frames give only the -1 entry.
void ExpectFinePlaces(const vde_Detector& dA, int32_t framesA, const char* nameA) {
  std::vector<double> positions, scales;
  // (2 px are 1.33 window pixels at the table's smallest scale, 1.5.)
  for (const Measured& m : HoldTable(dA, 24.0, framesA, {2.0, 2.0 / 1.5, 0.03, 8.0})) {
    positions.push_back(m.position);
    scales.push_back(m.scale);
  }
  ASSERT_EQ(18u * static_cast<size_t>(framesA), positions.size());
  std::printf("fine finder end to end (%s, %zu faces): eye midpoint median %.2f px, worst %.2f; scale median %.1f "
              "%%, worst %.1f %%\n",
              nameA, positions.size(), Median(positions), *std::max_element(positions.begin(), positions.end()),
              100.0 * Median(scales), 100.0 * *std::max_element(scales.begin(), scales.end()));
  ExpectNoFaceInFacelessFrames(dA);
}

// The 90 faces through the fine finder's detector.
//
// Measured: the eye midpoint 1.22 px off in the median, 1.78 px at worst; the
// scale 0.5 % in the median, 1.7 % at worst. Most of it is the offset
// explained above, 0.5 x (scale - 2^L + 1) px down and right, here 0.75-1.0
// px either way at scales 1.5-2 (level 0) and 0.5-0.85 at 2-2.7 (level 1),
// up to 1.4 px of the 2: the cascades' own error is within about 0.6 px.
TEST_F(FinderTest, FineFinderPlacesEveryFaceWithin2PxAnd3Percent) {
  ExpectFinePlaces(FineFinder(), 5, "advanced detector");
}

// The same cascades as a channel detector (60 channels, each main cascade
// with its own prescan, several times the advanced detector's work): the
// table's first frame, its 18 poses.
TEST_F(FinderTest, FineFinderPlacesEveryFaceThroughTheChannelDetector) {
  ExpectFinePlaces(ChannelFinder(FineFinder()), 1, "channel detector");
}

// The channel detector pairs each main cascade with one prescan, where the
// finder's pre channels select the main ones by pose; for these classes the
// two come to the same windows, so the two detectors report the same faces,
// bit for bit, faceless frames included.
TEST_F(FinderTest, ChannelDetectorOfTheFindersCascadesFindsTheSameFaces) {
  vlf_AdvancedDetector d = FinderDetector();
  d.setRange(30.0f, 100.0f);
  d.setRollRange(-180.0f, 360.0f);
  const vlf_ChannelDetector c = ChannelFinder(d);
  // The text form shows a difference; the binary one holds every bit.
  auto same = [](const vde_DetInfoArr& aA, const vde_DetInfoArr& bA) {
    EXPECT_EQ(fa_test::formOf(aA), fa_test::formOf(bA));
    EXPECT_TRUE(fa_test::formOf(aA, esm_IO_BINARY) == fa_test::formOf(bA, esm_IO_BINARY));
  };
  uint32_t seed = 100;
  for (const Posed& p : kPoses) {
    SCOPED_TRACE(::testing::Message() << "eyes " << p.eyes << " roll " << p.roll << " pan " << p.pan << " region "
                                      << p.region);
    RenderedFace face;
    const vde_DetInfoArr a = Found(d, p, seed, 220, 190, face);
    ASSERT_GT(a[0].act, 0.0f);
    same(a, Found(c, p, seed++, 220, 190, face));
  }
  for (const FaceContent content : {FaceContent::kBackgroundOnly, FaceContent::kScrambled}) {
    vde_DetInfoArr a, b;
    d.process(Faceless(content), ets_IntRect(), a);
    c.process(Faceless(content), ets_IntRect(), b);
    ASSERT_EQ(-1.0f, a[0].act);
    same(a, b);
  }
  EXPECT_EQ(60, c.channels());  // 12 classes by four quarter turns, the 3 turned-head ones mirrored too
}

}  // namespace
