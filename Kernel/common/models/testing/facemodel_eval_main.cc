// fa_facemodel_eval [FRAMES_PER_ROW [FACELESS_FRAMES]]: the accuracy table of our own face
// models on the face detector's road (testing/faceroad.h), on rendered
// frames of 640 x 480 and 1280 x 720, seeded. Each row varies one thing
// (eye distance, roll, pan, place, noise, background) and draws the rest at
// random within the finder's range; the last rows are faceless frames. It
// prints, per row, the share of frames the finder approves, whose eyes lie
// within max(2 px, 4 %) of the truth, whose scale is within 5 %, whose roll
// is within 3 degrees and whose pan has the right sign (|pan| >= 10).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/facerender.h"
#include "Kernel/common/models/testing/faceroad.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

struct Row {
  std::string name;
  int32_t width = 640, height = 480;
  double eyeDistance = -1.0;  // < 0: random in the range
  double roll = 1000.0;       // 1000: random within +-40
  double pan = 1000.0;        // 1000: random within +-20
  int32_t place = 0;          // 0 anywhere, 1 centre, 2 at an edge
  double noise = -1.0;        // < 0: random of 0, 4, 8
  int32_t background = -1;    // < 0: random
  bool face = true;
};

double U(std::mt19937& rA, double aA, double bA) { return aA + (bA - aA) * static_cast<double>(rA() >> 8) / 16777216.0; }

struct Tally {
  int n = 0, approved = 0, eyes = 0, scale = 0, roll = 0, panSign = 0, panRows = 0;
  double worstEye = 0.0;
  // The landmarker's answer on the frames the finder approved.
  int lmApproved = 0, conf = 0, lmEyes = 0, lm13 = 0, lmRoll = 0, lmPanSign = 0;
  std::vector<double> nodeErrors;
};

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 10;
  vtk_init();
  const FaceModelBytes f = FaceFinderModel();
  const FaceModelBytes l = LandmarkerModel();
  facemodels_test::FaceRoad road(std::string(reinterpret_cast<const char*>(f.data), f.size),
                                 std::string(reinterpret_cast<const char*>(l.data), l.size));
  std::vector<Row> rows;
  for (double ed : {32.0, 45.0, 64.0, 90.0}) {
    Row r;
    r.name = "eyes " + std::to_string(static_cast<int>(ed)) + " @640";
    r.eyeDistance = ed;
    rows.push_back(r);
    r.name = "eyes " + std::to_string(static_cast<int>(2 * ed)) + " @1280";
    r.eyeDistance = 2 * ed;
    r.width = 1280, r.height = 720;
    rows.push_back(r);
  }
  for (double roll : {-40.0, -20.0, 0.0, 20.0, 40.0}) {
    Row r;
    r.name = "roll " + std::to_string(static_cast<int>(roll));
    r.roll = roll;
    rows.push_back(r);
  }
  for (double pan : {-20.0, 0.0, 20.0}) {
    Row r;
    r.name = "pan " + std::to_string(static_cast<int>(pan));
    r.pan = pan;
    rows.push_back(r);
  }
  for (int place : {1, 2}) {
    Row r;
    r.name = place == 1 ? "centre" : "edges";
    r.place = place;
    rows.push_back(r);
  }
  for (double noise : {0.0, 4.0, 8.0}) {
    Row r;
    r.name = "noise " + std::to_string(static_cast<int>(noise));
    r.noise = noise;
    rows.push_back(r);
  }
  for (int bg : {0, 1, 2}) {
    Row r;
    r.name = bg == 0 ? "flat" : (bg == 1 ? "gradient" : "clutter");
    r.background = bg;
    rows.push_back(r);
  }
  std::printf("%-16s %4s | finder: %8s %6s %6s %6s %8s %9s | landmarker: %8s %6s %6s %6s %7s %6s %8s\n", "row", "n",
              "approved", "eyes", "scale", "roll", "pan sign", "worst eye", "approved", "conf", "eyes", "13 ids",
              "median", "roll", "pan sign");
  uint32_t seed = 1;
  for (const Row& row : rows) {
    Tally t;
    for (int i = 0; i < frames; ++i) {
      std::mt19937 rng(seed++ * 7919u);
      FaceRenderParams p;
      p.width = row.width;
      p.height = row.height;
      const double k = row.width / 640.0;
      p.eyeDistance = row.eyeDistance > 0 ? row.eyeDistance : k * U(rng, 34.0, 95.0);
      p.roll = row.roll < 999.0 ? row.roll : U(rng, -40.0, 40.0);
      p.pan = row.pan < 999.0 ? row.pan : U(rng, -20.0, 20.0);
      p.tilt = U(rng, -10.0, 10.0);
      const double m = 1.6 * p.eyeDistance;
      if (row.place == 1) {
        p.eyeMidX = row.width / 2.0 + U(rng, -10, 10);
        p.eyeMidY = row.height / 2.0 + U(rng, -10, 10);
      } else if (row.place == 2) {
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
      road.frameSize(row.width, row.height);
      const facemodels_test::RoadAnswer a = road.run(face.gray, row.width, row.height);
      ++t.n;
      if (std::getenv("EVAL_DEBUG") != nullptr && a.finderApproved && a.finderNodes.size() >= 2) {
        std::printf("  truth ed %.1f roll %.1f pan %.1f tilt %.1f eyes (%.1f %.1f) (%.1f %.1f) | found (%.1f %.1f) (%.1f %.1f) roll %.1f pan %.1f\n",
                    p.eyeDistance, p.roll, p.pan, p.tilt, face.truth.node(0)->x, face.truth.node(0)->y,
                    face.truth.node(1)->x, face.truth.node(1)->y, a.finderNodes[0].x, a.finderNodes[0].y,
                    a.finderNodes[1].x, a.finderNodes[1].y, a.roll, a.pan);
      }
      if (!a.finderApproved) continue;
      ++t.approved;
      const double e = facemodels_test::FinderEyeError(a, face.truth);
      if (e > t.worstEye) t.worstEye = e;
      const FaceNodeTruth* t0 = face.truth.node(0);
      const FaceNodeTruth* t1 = face.truth.node(1);
      const double trueEd = std::hypot(t1->x - t0->x, t1->y - t0->y);
      if (e <= std::max(2.0, 0.04 * trueEd)) ++t.eyes;
      double ed = 0.0;
      if (a.finderNodes.size() >= 2) ed = std::hypot(a.finderNodes[1].x - a.finderNodes[0].x, a.finderNodes[1].y - a.finderNodes[0].y);
      if (std::fabs(ed / trueEd - 1.0) <= 0.05) ++t.scale;
      double dr = a.roll - p.roll;
      while (dr > 180) dr -= 360;
      while (dr < -180) dr += 360;
      if (std::fabs(dr) <= 3.0) ++t.roll;
      if (std::fabs(p.pan) >= 10.0) {
        ++t.panRows;
        if ((a.pan > 0) == (p.pan > 0)) ++t.panSign;
        if ((a.lmPan > 0) == (p.pan > 0)) ++t.lmPanSign;
      }
      if (a.landmarkerRan) {
        if (a.approved) ++t.lmApproved;
        if (a.confidence > 0.2f) ++t.conf;
        double eyeWorst = 0.0, worst13 = 0.0;
        for (const facemodels_test::NodeAnswer& n : a.nodes) {
          const FaceNodeTruth* tn = face.truth.node(n.id);
          const double e = n.found && tn != nullptr ? std::hypot(n.x - tn->x, n.y - tn->y) : 1e9;
          if (n.id == 0 || n.id == 1) eyeWorst = std::max(eyeWorst, e);
          worst13 = std::max(worst13, e);
          t.nodeErrors.push_back(e);
        }
        if (eyeWorst <= 1.5) ++t.lmEyes;
        if (worst13 <= 2.0) ++t.lm13;
        double lr = a.lmRoll - p.roll;
        while (lr > 180) lr -= 360;
        while (lr < -180) lr += 360;
        if (std::fabs(lr) <= 3.0) ++t.lmRoll;
      }
    }
    auto pct = [&](int kA, int nA) { return nA > 0 ? 100.0 * kA / nA : 0.0; };
    std::sort(t.nodeErrors.begin(), t.nodeErrors.end());
    const double median = t.nodeErrors.empty() ? 0.0 : t.nodeErrors[t.nodeErrors.size() / 2];
    std::printf("%-16s %4d | finder: %7.1f%% %5.1f%% %5.1f%% %5.1f%% %7.1f%% %9.2f | landmarker: %7.1f%% %5.1f%% %5.1f%% "
                "%5.1f%% %7.2f %5.1f%% %7.1f%%\n",
                row.name.c_str(), t.n, pct(t.approved, t.n), pct(t.eyes, t.approved), pct(t.scale, t.approved),
                pct(t.roll, t.approved), pct(t.panSign, t.panRows), t.worstEye, pct(t.lmApproved, t.n),
                pct(t.conf, t.n), pct(t.lmEyes, t.approved), pct(t.lm13, t.approved), median,
                pct(t.lmRoll, t.approved), pct(t.lmPanSign, t.panRows));
    std::fflush(stdout);
  }
  // Faceless frames: backgrounds of every kind and scrambled faces.
  int negApproved = 0, negFinder = 0;
  const int negatives = argc > 2 ? std::atoi(argv[2]) : frames * 10;
  for (int i = 0; i < negatives; ++i) {
    std::mt19937 rng(900000u + static_cast<uint32_t>(i));
    FaceRenderParams p;
    p.content = i % 3 == 0 ? FaceContent::kScrambled : FaceContent::kBackgroundOnly;
    p.background = i % 3 == 1 ? FaceBackground::kClutter : (i % 2 == 0 ? FaceBackground::kGradient : FaceBackground::kClutter);
    p.eyeDistance = U(rng, 35.0, 90.0);
    p.eyeMidX = U(rng, 100.0, 540.0);
    p.eyeMidY = U(rng, 100.0, 330.0);
    p.backgroundLevel = U(rng, 40.0, 210.0);
    p.noiseSigma = (rng() % 3) * 4.0;
    p.seed = rng();
    const RenderedFace face = RenderFace(p);
    road.frameSize(640, 480);
    const facemodels_test::RoadAnswer a = road.run(face.gray, 640, 480);
    if (a.finderApproved) ++negFinder;
    if (a.landmarkerRan && a.confidence > 0.2f) ++negApproved;
  }
  std::printf("faceless frames: finder approved %d of %d (%.1f%%); landmarker confidence above 0.2 on %d (%.1f%%)\n",
              negFinder, negatives, 100.0 * negFinder / negatives, negApproved, 100.0 * negApproved / negatives);
  return 0;
}
