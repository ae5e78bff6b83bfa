// The face detector's road end to end: a finder and a landmarker list built
// on the 3-D master graph, stored as blobs (text and binary), read through
// vtk_GeneralModule and driven with the detector's own calls over frames
// that hold dark dots at the master graph's projected nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/modulelist.h"
#include "Kernel/common/src/API/poseest.h"
#include "Kernel/common/src/API/rflandmarker.h"
#include "Kernel/common/src/API/rfobjectfinder.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/dbfset.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/testing/fn_feature.h"
#include "Kernel/common/src/SDK/sdkdcr.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/SDK/testing/sdkdoubles.h"

namespace {

constexpr float kUnit = 40.0f;                  // pixels per master-graph unit (eyes 80 apart)
constexpr int32 kEyes = static_cast<int32>(2 * kUnit);
constexpr int32 kWidth = 240, kHeight = 240;
constexpr uint8 kBackground = 200;
// The ids the detector reports, then a few more nodes that steady the fit.
const int32 kReported[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 45};
const int32 kMarked[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 45, 43, 44};
// The eye squares, searched first and widely: they set the roll, scale and
// place of every later pass.
const int32 kEyeIds[] = {0, 1};
// Far apart from every other marked node: the coarse pass.
const int32 kCoarse[] = {0, 1, 9, 12, 13};
// The eyes are 7x7 squares: no other mark looks like them, so the finder
// can vote for them with boxes tall enough to hold a rolled face's eyes and
// a first pass can look for them widely. The nose tip and the lower lip
// stand out of the face plane, so a turned face moves them furthest from
// where the frontal view predicts them: they are drawn as 5x5 squares,
// which their own feature tells apart from the single-pixel dots, and
// searched in a wider window.
constexpr int32 kEyeHalf = 3;
bool isWide(int32 idA) { return idA == 9 || idA == 45; }
int32 dotHalfSize(int32 idA) { return idA <= 1 ? kEyeHalf : isWide(idA) ? 2 : 0; }
// The eye squares are searched at 1.1 times the face's scale. A turned
// face's eye distance shrinks to 0.9 of the frontal one, and a feature
// shrunk below its own size can lose a one-pixel line of its boxes to
// rounding (at 0.96 the eyes came out 2 px off); a grown one cannot.
float searchScale(int32 idA) { return idA <= 1 ? 1.1f : 1.0f; }

ets_Float3DVec masterPosition(int32 idA) {
  static const egp_SpatialGraph master = vlf_masterGraph();
  return master.node(master.nodeIndex(idA)).position;
}

// Adds a two-box feature: +1 where box B is brighter than box A (pixel
// ranges (x0, x1] x (y0, y1]).
void addDarkBox(erf_DbfSet& setA, const int32 (&aA)[4], const int32 (&bA)[4]) {
  ebs_IntArr boxes;
  for (int32 v : bA) boxes.pushBack(v);
  for (int32 v : aA) boxes.pushBack(v);
  setA.add(boxes);
}

// The finder: one cascade stage voting for the eye squares, the eyes the
// reference points (ids 0 and 1) at the native eye distance. Per eye, a
// strip as wide as the square and kTall pixels up and down is darker than
// the strips beside it (a rolled face's eyes sit up to kTall - kEyeHalf
// pixels off the eye line), and the column through the eye is darker than the columns
// just outside the square (only a centred square gets these).
epi_RFObjectFinder finder() {
  const int32 kTall = 20, side = 2 * kEyeHalf + 1, margin = side + kEyeHalf + 2, eyeY = kTall + 1;
  erf_DbfSet votes;
  votes.patchSize(kEyes + 2 * margin + 1, eyeY + kTall + 1);
  for (int32 eyeX : {margin, margin + kEyes}) {
    const int32 strip[4] = {eyeX - kEyeHalf - 1, eyeY - kTall - 1, eyeX + kEyeHalf, eyeY + kTall};
    const int32 column[4] = {eyeX - 1, eyeY - kTall - 1, eyeX, eyeY + kTall};
    for (int32 d : {-side, side}) addDarkBox(votes, strip, {strip[0] + d, strip[1], strip[2] + d, strip[3]});
    for (int32 d : {-kEyeHalf - 1, kEyeHalf + 1}) addDarkBox(votes, column, {column[0] + d, column[1], column[2] + d, column[3]});
  }
  erf_CascadeFeature cascade;
  cascade.patchWidthE = votes.patchWidth();
  cascade.patchHeightE = votes.patchHeight();
  cascade.refClusterE.add(ets_Float2DVec(static_cast<float>(margin), static_cast<float>(eyeY)));
  cascade.refClusterE.add(ets_Float2DVec(static_cast<float>(margin + kEyes), static_cast<float>(eyeY)));
  cascade.refIdArrE.pushBack(0);
  cascade.refIdArrE.pushBack(1);
  cascade.preferredScanParamE = erf_test::scanParam(1.0f / kEyes, 0.9f * kEyes, 1.0f * kEyes, 1.03f);
  // A window needs a clear majority of the votes: the strips hold a face
  // over many windows, and every window above the threshold is a detection
  // to merge (at 0.4 the merging took 40 % of this test's time).
  cascade.add(votes, 0.6f, 1.0f);
  epi_RFObjectFinder f;
  f.featureRefE.assign(cascade);
  f.scanParamE = cascade.preferredScanParamE;
  return f;
}

// A dark square of half-size hA at the patch centre: its area is darker
// than the same square beside it on each side, and each of its border lines
// darker than the line just outside (so only a square of this size, centred,
// gets every vote). Half-size 0: a dark pixel, brighter than its four
// neighbours and than the pixel two to its right (the edge of a square gets
// few of these votes).
erf_DbfSet squareDot(int32 hA) {
  erf_DbfSet dot;
  if (hA == 0) {
    dot.patchSize(5, 4);
    addDarkBox(dot, {1, 1, 2, 2}, {3, 1, 4, 2});
    for (int32 d : {-1, 1}) {
      addDarkBox(dot, {1, 1, 2, 2}, {1 + d, 1, 2 + d, 2});
      addDarkBox(dot, {1, 1, 2, 2}, {1, 1 + d, 2, 2 + d});
    }
    return dot;
  }
  const int32 side = 2 * hA + 1, c = 3 * hA + 2, lo = c - hA - 1, hi = c + hA;
  dot.patchSize(6 * hA + 4, 6 * hA + 4);
  for (int32 d : {-side, side}) {
    addDarkBox(dot, {lo, lo, hi, hi}, {lo + d, lo, hi + d, hi});
    addDarkBox(dot, {lo, lo, hi, hi}, {lo, lo + d, hi, hi + d});
  }
  addDarkBox(dot, {lo, lo, lo + 1, hi}, {lo - 1, lo, lo, hi});
  addDarkBox(dot, {hi - 1, lo, hi, hi}, {hi, lo, hi + 1, hi});
  addDarkBox(dot, {lo, lo, hi, lo + 1}, {lo, lo - 1, hi, lo});
  addDarkBox(dot, {lo, hi - 1, hi, hi}, {lo, hi, hi, hi + 1});
  // From half-size 2 on, each corner cell darker than the cell a side's
  // length outside it on either axis: a lone dot darkens one cell at most.
  if (hA < 2) return dot;
  for (int32 cx : {lo, hi - hA}) {
    for (int32 cy : {lo, hi - hA}) {
      const int32 cell[4] = {cx, cy, cx + hA, cy + hA};
      const int32 dx = cx == lo ? -side : side, dy = cy == lo ? -side : side;
      addDarkBox(dot, cell, {cx + dx, cy, cx + hA + dx, cy + hA});
      addDarkBox(dot, cell, {cx, cy + dy, cx + hA, cy + hA + dy});
    }
  }
  return dot;
}

// One landmarker: a dark-dot feature at each node of idsA, searched within
// rangeA pixels (the nose tip and lower lip within wideRangeA), placed on the master graph's
// frontal view at kUnit.
template <size_t N>
epi_RFLandmarker landmarker(const int32 (&idsA)[N], float rangeA, float wideRangeA) {
  erf_LocalFeatureSet set;
  egp_SpatialGraph reference;
  for (int32 id : idsA) {
    ets_Float3DVec p = masterPosition(id);
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(reference.appendNode());
    node.id = id;
    node.position = ets_Float3DVec(p.x * kUnit, p.y * kUnit, 0.0f);
    float range = isWide(id) ? wideRangeA : rangeA;
    set.append(erf_localEntry(squareDot(dotHalfSize(id)), ets_Float3DVec(p.x * kUnit, p.y * kUnit, searchScale(id)),
                              ets_Float3DVec(range, range, 0), ets_Float3DVec(1, 1, 0), "dot"));
  }
  set.refGraphRef().assign(reference);
  epi_RFLandmarker marker;
  marker.featureRefE.assign(set);
  return marker;
}

// The eye squares (found by the finder only within its tall boxes), a coarse
// pass (the nose square searched widely; the mouth corners within 14 px: a
// face turned on two axes shears, and the eyes alone then place them up to
// 11 px off), a pass over every node
// that follows the depth of the turned face, a fine pass writing the master
// graph as the toolkit graph, then the pose from the 3-D master graph.
epi_ModuleList landmarkerList() {
  const float kEyeRange = 26.0f, kCoarseRange = 14.0f, kWideRange = 24.0f, kMiddleRange = 10.0f;
  epi_RFLandmarker fine = landmarker(kMarked, 3.0f, 3.0f);
  fine.sdkGraphRefE.assign(vlf_masterGraph());
  epi_PoseEst pose;
  pose.referenceGraph(ebs_ObjectFRef(vlf_masterGraph()));
  // Corners as indices into the master graph: 0-6 are ids 0-6, then 9, 10,
  // 11, 12, 13, 43, 44, 45 at 7..14.
  const int32 corners[][3] = {{0, 1, 7}, {0, 1, 9}, {2, 5, 7}, {10, 11, 0}, {10, 11, 1}, {3, 4, 9}, {0, 11, 6}};
  ets_Int3DVecArr triangles;
  triangles.size(static_cast<int32>(std::size(corners)));
  for (int32 i = 0; i < triangles.size(); ++i) triangles[i] = ets_Int3DVec(corners[i][0], corners[i][1], corners[i][2]);
  pose.triangleArr(triangles);

  epi_ModuleList list;
  const epi_RFLandmarker passes[] = {landmarker(kEyeIds, kEyeRange, kEyeRange),
                                     landmarker(kCoarse, kCoarseRange, kWideRange),
                                     landmarker(kMarked, kMiddleRange, kMiddleRange), fine};
  int32 at = 0;
  for (const epi_RFLandmarker& pass : passes) {
    static_cast<ebs_Object&>(list.insert(at++, epi_classIdOf(epi_CID_RFLandmarker))) = pass;
  }
  static_cast<ebs_Object&>(list.insert(at, epi_classIdOf(epi_CID_PoseEst))) = pose;
  return list;
}

struct Face {
  float x, y;               // centre of the master graph's origin in the frame
  float tilt, pan, roll;    // degrees
};

// Projected node positions (scaled, turned, moved) of the face.
ets_Float2DVec projected(const Face& faceA, int32 idA) {
  ets_Float3DMat turn = vde_poseMat(ets_Float3DVec(faceA.tilt, faceA.pan, faceA.roll), vde_EULER_CONVENTION_1);
  ets_Float3DVec p = turn * masterPosition(idA);
  return ets_Float2DVec(faceA.x + kUnit * p.x, faceA.y + kUnit * p.y);
}

std::vector<uint8> frame(const Face* faceA) {
  std::vector<uint8> pixels(static_cast<size_t>(kWidth) * kHeight, kBackground);
  if (faceA == nullptr) return pixels;
  for (int32 id : kMarked) {
    ets_Float2DVec p = projected(*faceA, id);
    int32 x = static_cast<int32>(std::lround(p.x)), y = static_cast<int32>(std::lround(p.y));
    const int32 h = dotHalfSize(id);
    for (int32 dy = -h; dy <= h; ++dy) {
      for (int32 dx = -h; dx <= h; ++dx) pixels[static_cast<size_t>(y + dy) * kWidth + x + dx] = 0;
    }
  }
  return pixels;
}

class SdkRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { vst_init(); }
};

TEST_F(SdkRoadTest, DetectorCallsFindTheFaceAndItsPose) {
  // Turns the hand-built features follow: roll alone to 25 degrees (the
  // finder's tall eye boxes, then the eye squares found within 26 px), tilt
  // or pan alone to 25, turns on two axes 15 to 20, on all three 10 to 20.
  const Face faces[] = {
      {120, 110, 0, 0, 0},   {118, 112, 10, -8, 4}, {121, 108, -8, 6, -3},
      {120, 110, 5, 5, 3},   {120, 110, 0, -12, 0}, {120, 110, 12, 0, 0},
      {120, 110, 0, 12, 0},  {120, 110, -12, 0, 0},
      {120, 110, 0, 20, 0},  {120, 110, 0, -20, 0}, {120, 110, 20, 0, 0}, {120, 110, -20, 0, 0},
      {120, 110, 0, -25, 0}, {120, 110, 25, 0, 0},  {120, 110, -20, 20, 3},
      {120, 110, 0, 25, 0},  {120, 110, -25, 0, 0},
      {120, 110, 15, 15, 0}, {120, 110, 15, -15, 0}, {120, 110, -15, 15, 0}, {120, 110, -15, -15, 0},
      {120, 110, 20, 10, 0}, {120, 110, -20, 20, 5}, {120, 110, 20, -20, 0}, {120, 110, 10, 20, 0},
      {120, 110, 0, 0, 5},   {120, 110, 0, 0, -5},  {120, 110, 0, 0, 10},  {120, 110, 0, 0, -10},
      {120, 110, 0, 0, 15},  {120, 110, 0, 0, -15}, {120, 110, 0, 0, -20}, {120, 110, 0, 0, 25},
      {120, 110, 10, 10, 10}, {120, 110, -15, -15, -15}, {120, 110, 20, -20, 10}, {120, 110, -20, 20, -15},
      {120, 110, -20, -20, 0}, {120, 110, 20, 20, 0},
  };
  for (bool text : {true, false}) {
    vtk_init();
    vtk_GeneralModule faceFinder, landmarks;
    std::string finderBlob = vst_blob(finder(), text), listBlob = vst_blob(landmarkerList(), text);
    faceFinder.read(finderBlob.data(), static_cast<uint32>(finderBlob.size()));
    landmarks.read(listBlob.data(), static_cast<uint32>(listBlob.size()));
    ASSERT_TRUE(faceFinder.canExecute("set range"));
    float range[2] = {0.9f * kEyes, 1.0f * kEyes};
    faceFinder.execute("set range", range);

    for (const Face& face : faces) {
      SCOPED_TRACE(::testing::Message() << (text ? "text" : "binary") << " tilt " << face.tilt << " pan "
                                        << face.pan << " roll " << face.roll);
      std::vector<uint8> pixels = frame(&face);
      vtk_DCR dcr;
      dcr.putImage(pixels.data(), kWidth, kHeight, vtk_GRAY_BYTE);
      dcr.imageID(1);
      dcr >> faceFinder;
      vtk_DCR found = faceFinder.out();
      ASSERT_TRUE(found.approved());
      found >> landmarks;
      vtk_DCR marked = landmarks.out();
      ASSERT_TRUE(marked.approved());
      for (int32 id : kReported) {
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(marked.getNodePosition(id, &x, &y, &z)) << id;
        ets_Float2DVec truth = projected(face, id);
        float error = std::hypot(x - truth.x, y - truth.y);
        EXPECT_LT(error, 2.0f) << "node " << id << " at " << x << " " << y << " truth " << truth.x << " " << truth.y;
      }
      float tilt = 0, pan = 0, roll = 0;
      ASSERT_TRUE(marked.getPoseAngles(&tilt, &pan, &roll));
      EXPECT_NEAR(roll, face.roll, 3.0f);
      EXPECT_NEAR(tilt, face.tilt, 5.0f);
      EXPECT_NEAR(pan, face.pan, 5.0f);
    }

    // No face: the finder hands out nothing approved.
    std::vector<uint8> empty = frame(nullptr);
    vtk_DCR dcr;
    dcr.putImage(empty.data(), kWidth, kHeight, vtk_GRAY_BYTE);
    dcr.imageID(1);
    dcr >> faceFinder;
    EXPECT_FALSE(faceFinder.out().approved());
  }
}

}  // namespace
