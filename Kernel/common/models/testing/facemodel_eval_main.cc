// fa_facemodel_eval [FRAMES_PER_ROW [FACELESS_FRAMES [FACELESS_WIDTH FACELESS_HEIGHT]]]:
// prints the accuracy table of our own face models (testing/accuracytable.h)
// on the face detector's road: per row, the share of frames the finder
// approves and, among those, whose eyes and box lie within max(2 px, 4 %) of
// the truth, whose scale is within 5 %, whose roll is within 3 degrees and
// whose pan has the right sign (|pan| >= 10); then the landmarker's
// approval, confidence above 0.2, eye centres within 1.5 px, all 13 nodes
// within 2 px, the nodes' median error, roll and pan sign. Last, the
// faceless frames (640 x 480 unless a size is given).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/testing/accuracytable.h"
#include "Kernel/common/models/testing/faceroad.h"
#include "Kernel/common/src/SDK/sdkinit.h"

int main(int argc, char** argv) {
  using facemodels_test::Percent;
  const int frames = argc > 1 ? std::atoi(argv[1]) : 10;
  const int negatives = argc > 2 ? std::atoi(argv[2]) : frames * 10;
  const int negWidth = argc > 4 ? std::atoi(argv[3]) : 640;
  const int negHeight = argc > 4 ? std::atoi(argv[4]) : 480;
  if (frames < 0 || negatives < 0 || negWidth < 64 || negHeight < 48) {
    std::fprintf(stderr, "usage: fa_facemodel_eval [FRAMES_PER_ROW [FACELESS_FRAMES [WIDTH HEIGHT]]]\n");
    return 2;
  }
  vtk_init();
  const FaceModelBytes f = FaceFinderModel();
  const FaceModelBytes l = LandmarkerModel();
  facemodels_test::FaceRoad road(std::string(reinterpret_cast<const char*>(f.data), f.size),
                                 std::string(reinterpret_cast<const char*>(l.data), l.size));
  std::printf("%-14s %3s | finder: %5s %5s %5s %5s %5s %5s %6s | landmarker: %5s %5s %5s %5s %6s %5s %5s\n", "row",
              "n", "appr", "eyes", "box", "scale", "roll", "pan", "worst", "appr", "conf", "eyes", "13ids", "median",
              "roll", "pan");
  const auto rows = facemodels_test::AccuracyRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const facemodels_test::AccuracyTally t = facemodels_test::RunAccuracyRow(road, static_cast<int32_t>(i), frames);
    // Rows whose faces all look ahead have no pan sign to judge.
    char pan[16] = "    -", lmPan[16] = "    -";
    if (t.panRows > 0) {
      std::snprintf(pan, sizeof pan, "%5.1f", Percent(t.panSign, t.panRows));
      std::snprintf(lmPan, sizeof lmPan, "%5.1f", Percent(t.lmPanSign, t.panRows));
    }
    std::printf("%-14s %3d | finder: %5.1f %5.1f %5.1f %5.1f %5.1f %s %6.2f | landmarker: %5.1f %5.1f %5.1f %5.1f "
                "%6.2f %5.1f %s\n",
                rows[i].name.c_str(), t.n, Percent(t.approved, t.n), Percent(t.eyes, t.approved),
                Percent(t.box, t.approved), Percent(t.scale, t.approved), Percent(t.roll, t.approved), pan,
                t.worstEye, Percent(t.lmApproved, t.n), Percent(t.conf, t.n), Percent(t.lmEyes, t.approved),
                Percent(t.lm13, t.approved), t.median, Percent(t.lmRoll, t.approved), lmPan);
    std::fflush(stdout);
  }
  const facemodels_test::FacelessTally n = facemodels_test::RunFaceless(road, negatives, negWidth, negHeight);
  std::printf("faceless frames (%d x %d): finder approved %d of %d (%.1f%%); landmarker confidence above 0.2 on %d "
              "(%.1f%%)\n",
              negWidth, negHeight, n.finder, n.n, Percent(n.finder, n.n), n.approved, Percent(n.approved, n.n));
  return 0;
}
