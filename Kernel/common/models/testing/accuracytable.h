// The accuracy table of our own face models on the face detector's road
// (faceroad.h), on seeded rendered frames: each row varies one thing (eye
// distance, roll, pan, place, noise, background) and draws the rest at
// random within the finder's range; a row's frames depend on the row and the
// frame's index only, so a run of fewer frames is a prefix of a longer one.
// Shared by the accuracy tool (which prints the table) and the test that
// holds the measured rates.
#ifndef KERNEL_COMMON_MODELS_TESTING_ACCURACYTABLE_H_
#define KERNEL_COMMON_MODELS_TESTING_ACCURACYTABLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "Kernel/common/models/testing/faceroad.h"

namespace facemodels_test {

struct AccuracyRow {
  std::string name;
  int32_t width = 640, height = 480;
  double eyeDistance = -1.0;  // < 0: random within 34-95 px, scaled with the width
  double roll = 1000.0;       // 1000: random within +-40
  double pan = 1000.0;        // 1000: random within +-20
  int32_t place = 0;          // 0 anywhere, 1 centre, 2 at an edge
  double noise = -1.0;        // < 0: random of 0, 4, 8
  int32_t background = -1;    // < 0: random
};

// The 24 rows: eye distances 32, 45, 64, 90 at 640 x 480 and doubled at
// 1280 x 720, rolls -40..40, pans -20/0/20, centre and edges, noises 0/4/8,
// flat, gradient and clutter backgrounds. Row names are unique.
std::vector<AccuracyRow> AccuracyRows();

// Counts of one row. The finder's and the landmarker's per-face measures
// count among the frames the finder approved; the pan sign among those
// with |pan| >= 10.
struct AccuracyTally {
  int n = 0;
  int approved = 0;        // the finder approves the frame
  int eyes = 0;            // its eyes within max(2 px, 4 %) of the truth
  int box = 0;             // its box within max(2 px, 4 %) of the true graph's box
  int scale = 0;           // its eye distance within 5 %
  int roll = 0;            // its roll within 3 degrees
  int panRows = 0, panSign = 0;
  double worstEye = 0.0;   // px
  int lmApproved = 0;      // the landmarker's carrier approved
  int conf = 0;            // the landmarker's confidence above 0.2
  int lmEyes = 0;          // its eye centres within 1.5 px
  int lm13 = 0;            // all 13 nodes the effects read within 2 px
  int lmRoll = 0;          // its roll within 3 degrees
  int lmPanSign = 0;
  double median = 0.0;     // median of the 13 nodes' errors over the row, px
};

// Runs frames [0, framesA) of row rowIndexA of AccuracyRows().
AccuracyTally RunAccuracyRow(FaceRoad& roadA, int32_t rowIndexA, int32_t framesA);

// Faceless frames (backgrounds of every kind and scrambled faces) at the
// given size: how many the finder approves and how many the landmarker then
// gives a confidence above 0.2 (the face detector's approval).
struct FacelessTally {
  int n = 0;
  int finder = 0;
  int approved = 0;
};
FacelessTally RunFaceless(FaceRoad& roadA, int32_t framesA, int32_t widthA, int32_t heightA);

// 100 k / n, 0 for n = 0.
double Percent(int kA, int nA);

}  // namespace facemodels_test

#endif  // KERNEL_COMMON_MODELS_TESTING_ACCURACYTABLE_H_
