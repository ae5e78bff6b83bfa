/*
 * Scores the face finder and the landmarker on rendered frames whose true geometry is known.
 * AccuracyRows lists the conditions; RunAccuracyRow fills in what a row leaves open from a
 * generator seeded per frame, renders the face, runs the road and compares the answer with the
 * render's truth, the finder's part first and the landmarker's after it. RunFaceless takes the
 * same path with frames that hold no face and counts approvals alone. Both give the road its frame
 * size before the first run.
 */
#include "Kernel/common/models/testing/accuracytable.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <random>

namespace facemodels_test {

namespace {

// Takes the top 24 bits of one draw, so the result lies in [aA, bA) and a call costs exactly one
// draw. The output of std::uniform_real_distribution may differ between standard libraries, which
// would change the seeded frames.
double U(std::mt19937& rA, double aA, double bA) { return aA + (bA - aA) * static_cast<double>(rA() >> 8) / 16777216.0; }

// Shortest way round the circle, in [0, 180]: 179 against -179 gives 358, folded to -2, so an
// error of 2.
double AngleError(double aA, double bA) {
  double d = std::fmod(aA - bA, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return std::fabs(d);
}

bool SameSign(double aA, double bA) { return (aA > 0 && bA > 0) || (aA < 0 && bA < 0); }

double Distance(double axA, double ayA, double bxA, double byA) { return std::hypot(axA - bxA, ayA - byA); }

}  // namespace

// A row's position is part of its frames' seeds, so a row inserted before others changes the
// frames, and with them the rates, of those behind it.
std::vector<AccuracyRow> AccuracyRows() {
  std::vector<AccuracyRow> rows;
  for (double ed : {32.0, 45.0, 64.0, 90.0}) {
    AccuracyRow r;
    r.name = "eyes " + std::to_string(static_cast<int>(ed)) + " @640";
    r.eyeDistance = ed;
    rows.push_back(r);
  }
  for (double ed : {32.0, 45.0, 64.0, 90.0}) {
    AccuracyRow r;
    r.name = "eyes " + std::to_string(static_cast<int>(2 * ed)) + " @1280";
    r.eyeDistance = 2 * ed;
    r.width = 1280, r.height = 720;
    rows.push_back(r);
  }
  for (double roll : {-40.0, -20.0, 0.0, 20.0, 40.0}) {
    AccuracyRow r;
    r.name = "roll " + std::to_string(static_cast<int>(roll));
    r.roll = roll;
    rows.push_back(r);
  }
  for (double pan : {-20.0, 0.0, 20.0}) {
    AccuracyRow r;
    r.name = "pan " + std::to_string(static_cast<int>(pan));
    r.pan = pan;
    rows.push_back(r);
  }
  for (int32_t place : {1, 2}) {
    AccuracyRow r;
    r.name = place == 1 ? "centre" : "edges";
    r.place = place;
    rows.push_back(r);
  }
  for (double noise : {0.0, 4.0, 8.0}) {
    AccuracyRow r;
    r.name = "noise " + std::to_string(static_cast<int>(noise));
    r.noise = noise;
    rows.push_back(r);
  }
  for (int32_t bg : {0, 1, 2}) {
    AccuracyRow r;
    r.name = bg == 0 ? "flat" : (bg == 1 ? "gradient" : "clutter");
    r.background = bg;
    rows.push_back(r);
  }
  return rows;
}

AccuracyTally RunAccuracyRow(FaceRoad& roadA, int32_t rowIndexA, int32_t framesA) {
  // at() throws std::out_of_range for an index outside the table; a negative one becomes a huge
  // size_t and throws too.
  const AccuracyRow row = AccuracyRows().at(static_cast<size_t>(rowIndexA));
  AccuracyTally t;
  std::vector<double> nodeErrors;
  roadA.frameSize(row.width, row.height);
  for (int32_t i = 0; i < framesA; ++i) {
    // Seeds differ between rows for up to 1000 frames each; frame 1000 of row 0 would share its
    // seed with frame 0 of row 1.
    std::mt19937 rng(static_cast<uint32_t>(rowIndexA * 1000 + i + 1) * 7919u);
    FaceRenderParams p;
    p.width = row.width;
    p.height = row.height;
    const double k = row.width / 640.0;
    // A fixed value costs no draw, so the draws after it shift. The order of the statements from
    // here to the seed decides what each frame looks like; reordering them gives other frames.
    p.eyeDistance = row.eyeDistance > 0 ? row.eyeDistance : k * U(rng, 34.0, 95.0);
    p.roll = row.roll < 999.0 ? row.roll : U(rng, -40.0, 40.0);
    p.pan = row.pan < 999.0 ? row.pan : U(rng, -20.0, 20.0);
    p.tilt = U(rng, -10.0, 10.0);
    // Margin that keeps the face inside the frame, wider below the eyes than above: an eye
    // distance of 90 gives 144 px, so at 640 x 480 the eye middle stays within 144 to 496 across
    // and 144 to 278.4 down.
    const double m = 1.6 * p.eyeDistance;
    if (row.place == 1) {
      p.eyeMidX = row.width / 2.0 + U(rng, -10, 10);
      p.eyeMidY = row.height / 2.0 + U(rng, -10, 10);
    } else if (row.place == 2) {
      // 0 left, 1 right, 2 top, 3 bottom; the other coordinate is drawn over its usual range.
      const int edge = static_cast<int>(rng() % 4);
      p.eyeMidX = edge == 0 ? m : (edge == 1 ? row.width - m : U(rng, m, row.width - m));
      p.eyeMidY = edge == 2 ? 0.8 * m : (edge == 3 ? row.height - 1.4 * m : U(rng, m, row.height - 1.4 * m));
    } else {
      p.eyeMidX = U(rng, m, row.width - m);
      p.eyeMidY = U(rng, m, row.height - 1.4 * m);
    }
    p.skinLevel = U(rng, 120.0, 200.0);
    p.backgroundLevel = U(rng, 40.0, 210.0);
    const double noises[] = {0.0, 4.0, 8.0};
    p.noiseSigma = row.noise >= 0 ? row.noise : noises[rng() % 3];
    const int bg = row.background >= 0 ? row.background : static_cast<int>(rng() % 3);
    p.background = bg == 0 ? FaceBackground::kFlat : (bg == 1 ? FaceBackground::kGradient : FaceBackground::kClutter);
    p.shapeJitter = 0.02;
    p.seed = rng();
    const RenderedFace face = RenderFace(p);
    const RoadAnswer a = roadA.run(face.gray, row.width, row.height);
    ++t.n;
    if (!a.finderApproved) continue;
    ++t.approved;
    const FaceNodeTruth* t0 = face.truth.node(0);
    const FaceNodeTruth* t1 = face.truth.node(1);
    const double trueEd = Distance(t0->x, t0->y, t1->x, t1->y);
    const double e = FinderEyeError(a, face.truth);
    t.worstEye = std::max(t.worstEye, e);
    // The 2 px floor holds up to an eye distance of 50; at 90 the limit is 3.6 px.
    if (e <= std::max(2.0, 0.04 * trueEd)) ++t.eyes;
    // The box the module makes of the finder's graph against the one it
    // makes of the true graph: every side within max(2 px, 4 % of the side).
    float tb[4];
    roadA.trueBox(face.truth, tb);
    const double side = std::max(tb[2] - tb[0], tb[3] - tb[1]);
    double boxError = 0.0;
    for (int j = 0; j < 4; ++j) boxError = std::max(boxError, static_cast<double>(std::fabs(a.box[j] - tb[j])));
    if (boxError <= std::max(2.0, 0.04 * side)) ++t.box;
    // With fewer than two nodes the distance stays 0, a relative error of 1, and the frame misses
    // the scale count.
    double ed = 0.0;
    if (a.finderNodes.size() >= 2) {
      ed = Distance(a.finderNodes[0].x, a.finderNodes[0].y, a.finderNodes[1].x, a.finderNodes[1].y);
    }
    if (std::fabs(ed / trueEd - 1.0) <= 0.05) ++t.scale;
    if (AngleError(a.roll, p.roll) <= 3.0) ++t.roll;
    if (std::fabs(p.pan) >= 10.0) {
      // A pan of 0 (a frontal class's answer) has neither sign.
      ++t.panRows;
      if (SameSign(a.pan, p.pan)) ++t.panSign;
      // Counted before the landmarker check below, hence its own test; a frame where the
      // landmarker did not run still adds to panRows.
      if (a.landmarkerRan && SameSign(a.lmPan, p.pan)) ++t.lmPanSign;
    }
    if (!a.landmarkerRan) continue;
    // The landmarker's nodes are compared in the library's frame, the finder's above in the
    // render's own; the two truths must not be mixed.
    const FaceTruth truth = InLibraryFrame(face.truth);
    if (a.approved) ++t.lmApproved;
    if (a.confidence > 0.2f) ++t.conf;
    double eyeWorst = 0.0, worst13 = 0.0;
    for (const NodeAnswer& n : a.nodes) {
      const FaceNodeTruth* tn = truth.node(n.id);
      // A node not found, or without a truth, fails both limits and still enters the median, which
      // becomes 1e9 once more than half the errors are such.
      const double ne = n.found && tn != nullptr ? Distance(n.x, n.y, tn->x, tn->y) : 1e9;
      if (n.id == 0 || n.id == 1) eyeWorst = std::max(eyeWorst, ne);
      worst13 = std::max(worst13, ne);
      nodeErrors.push_back(ne);
    }
    if (eyeWorst <= 1.5) ++t.lmEyes;
    if (worst13 <= 2.0) ++t.lm13;
    if (AngleError(a.lmRoll, p.roll) <= 3.0) ++t.lmRoll;
  }
  if (!nodeErrors.empty()) {
    // Puts just the middle element in place, without a full sort; an even count takes the upper
    // middle, so 26 errors give the 14th smallest.
    std::nth_element(nodeErrors.begin(), nodeErrors.begin() + static_cast<std::ptrdiff_t>(nodeErrors.size() / 2),
                     nodeErrors.end());
    t.median = nodeErrors[nodeErrors.size() / 2];
  }
  return t;
}

FacelessTally RunFaceless(FaceRoad& roadA, int32_t framesA, int32_t widthA, int32_t heightA) {
  FacelessTally t;
  roadA.frameSize(widthA, heightA);
  const double k = widthA / 640.0;
  for (int32_t i = 0; i < framesA; ++i) {
    std::mt19937 rng(900000u + static_cast<uint32_t>(i));
    FaceRenderParams p;
    p.width = widthA;
    p.height = heightA;
    // Frames repeat in a cycle of six: scrambled on gradient, clutter, gradient, scrambled on
    // clutter, clutter, clutter.
    p.content = i % 3 == 0 ? FaceContent::kScrambled : FaceContent::kBackgroundOnly;
    p.background = i % 3 == 1 ? FaceBackground::kClutter
                              : (i % 2 == 0 ? FaceBackground::kGradient : FaceBackground::kClutter);
    p.eyeDistance = U(rng, 35.0, 90.0);
    // Positions scale with the width, for y as well: at 1280 wide the eye middle falls within 200
    // to 1080 across and 200 to 660 down.
    p.eyeMidX = k * U(rng, 100.0, 540.0);
    p.eyeMidY = k * U(rng, 100.0, 330.0);
    p.backgroundLevel = U(rng, 40.0, 210.0);
    p.noiseSigma = (rng() % 3) * 4.0;
    p.seed = rng();
    const RenderedFace face = RenderFace(p);
    const RoadAnswer a = roadA.run(face.gray, widthA, heightA);
    ++t.n;
    if (a.finderApproved) ++t.finder;
    if (a.landmarkerRan && a.confidence > 0.2f) ++t.approved;
  }
  return t;
}

double Percent(int kA, int nA) { return nA > 0 ? 100.0 * kA / nA : 0.0; }

}  // namespace facemodels_test
