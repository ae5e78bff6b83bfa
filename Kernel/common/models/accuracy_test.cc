// The accuracy table of our own face models (testing/accuracytable.h) held
// as a regression guard: on the first kFrames seeded frames of each row, no
// rate may fall below the row's floor, and the faceless frames may not be
// approved more often than the goal allows. Where a row meets the goal the
// models were made for, the floor is the goal; elsewhere it is what the
// models reach, one frame's worth lower (the median's ceiling 0.05-0.15 px
// above it). The goals: the finder approves >= 98 % of the faces, and on
// every face it approves its eyes and box lie within max(2 px, 4 %), its
// scale within 5 %, its roll within 3 degrees and its pan has the right sign
// (|pan| >= 10); the landmarker's carrier is approved and its confidence
// above 0.2 on >= 98 %, and on every face its eye centres lie within 1.5 px,
// all 13 nodes within 2 px (median at most 1 px), its roll within 3 degrees
// and its pan has the right sign.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/testing/accuracytable.h"
#include "Kernel/common/models/testing/faceroad.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

using facemodels_test::AccuracyTally;
using facemodels_test::FaceRoad;
using facemodels_test::Percent;

constexpr int32_t kFrames = 10;

FaceRoad Road() {
  vtk_init();
  const FaceModelBytes f = FaceFinderModel();
  const FaceModelBytes l = LandmarkerModel();
  return FaceRoad(std::string(reinterpret_cast<const char*>(f.data), f.size),
                  std::string(reinterpret_cast<const char*>(l.data), l.size));
}

// Floors in percent of the row's frames (approved, confidence) or of the
// frames the finder approved (the rest); the pan signs of the frames with
// |pan| >= 10; the ceiling of the 13 nodes' median error in px.
struct Floors {
  const char* row;
  double approved, eyes, box, scale, roll, pan;
  double lmApproved, conf, lmEyes, lm13, lmRoll, lmPan;
  double median;
};

// clang-format off
const Floors kFloors[] = {
  // row               appr eyes  box scale roll  pan | appr conf eyes   13 roll  pan median
  {"eyes 32 @640",     98,  10,  40,  80,  40,  50,  98,  98, 100, 100, 100, 100, 1.0},
  {"eyes 45 @640",     80,   0,   0,  66,  44,  33,  80,  80,  77,  33, 100, 100, 1.0},
  {"eyes 64 @640",     98,  20,  10,  70,  60,  33,  98,  98,  80,   0, 100, 100, 1.1},
  {"eyes 90 @640",     98,   0,   0,  80,  40,  25,  98,  98,  70,   0, 100, 100, 1.6},
  {"eyes 64 @1280",    98,   0,  10,  80,  40,  50,  98,  98,  80,  10, 100, 100, 1.3},
  {"eyes 90 @1280",    98,   0,  10, 100,  60,  40,  98,  98,  70,   0, 100, 100, 1.8},
  {"eyes 128 @1280",   80,  22,  11,  77,  33,   0,  80,  80,  22,   0, 100, 100, 2.5},
  {"eyes 180 @1280",   98,  30,  20,  70,  40, 100,  98,  98,  20,   0, 100, 100, 3.4},
  {"roll -40",         98,  10,   0,  70,  70,   0,  98,  98,  70,  20, 100, 100, 1.2},
  {"roll -20",         98,  20,  10,  70,  50,   0,  98,  80,  80,   0,  80, 100, 1.3},
  {"roll 0",           98,  30,   0,  80,  50, 100,  98,  98,  80,   0, 100, 100, 1.2},
  {"roll 20",          80,   0,   0,  66,  44,   0,  80,  80, 100,  22, 100, 100, 1.4},
  {"roll 40",          80,   0,   0, 100,  66,   0,  80,  80, 100,  33, 100, 100, 1.0},
  {"pan -20",          80,   0,  11,  11,  22,  44,  80,  80,  66,  11, 100, 100, 1.2},
  {"pan 0",            98,  10,  20, 100,  50,   0,  98,  98, 100,  10, 100,   0, 1.2},
  {"pan 20",           98,   0,   0,  50,  40,  20,  98,  98,  60,  10, 100, 100, 1.6},
  {"centre",           80,   0,   0,  66,  33,   0,  80,  80, 100,  33, 100, 100, 1.0},
  {"edges",            98,  10,  30,  70,  40,  16,  98,  98, 100,  20, 100, 100, 1.0},
  {"noise 0",          98,  20,  20,  70,  30,  33,  98,  98, 100,  10, 100, 100, 1.2},
  {"noise 4",          98,   0,   0,  70,  40,  25,  98,  98, 100,   0, 100, 100, 1.2},
  {"noise 8",          98,  10,  10,  70,  50,   0,  98,  98, 100,   0, 100, 100, 1.4},
  {"flat",             80,   0,   0,  44,  22,  14,  80,  60,  77,  11,  77, 100, 1.2},
  {"gradient",         98,  10,   0,  60,  60,   0,  98,  98, 100,   0, 100, 100, 1.0},
  {"clutter",          98,   0,   0,  50,  30,  50,  98,  98,  70,  20, 100, 100, 1.0},
};
// clang-format on

class AccuracyTable : public ::testing::TestWithParam<int32_t> {};

TEST_P(AccuracyTable, RowHoldsItsMeasuredRates) {
  const int32_t index = GetParam();
  const std::string name = facemodels_test::AccuracyRows()[static_cast<size_t>(index)].name;
  const Floors* f = nullptr;
  for (const Floors& c : kFloors) {
    if (name == c.row) f = &c;
  }
  // A row without floors still prints its counts.
  const Floors none = {"", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (f == nullptr) {
    ADD_FAILURE() << "no floors for " << name;
    f = &none;
  }
  FaceRoad road = Road();
  const AccuracyTally t = facemodels_test::RunAccuracyRow(road, index, kFrames);
  ASSERT_EQ(kFrames, t.n);
  const struct {
    const char* what;
    int k, n;
    double floor;
  } rates[] = {
      {"finder approved", t.approved, t.n, f->approved},
      {"finder eyes", t.eyes, t.approved, f->eyes},
      {"finder box", t.box, t.approved, f->box},
      {"finder scale", t.scale, t.approved, f->scale},
      {"finder roll", t.roll, t.approved, f->roll},
      {"finder pan sign", t.panSign, t.panRows, f->pan},
      {"landmarker approved", t.lmApproved, t.n, f->lmApproved},
      {"confidence above 0.2", t.conf, t.n, f->conf},
      {"landmarker eyes", t.lmEyes, t.approved, f->lmEyes},
      {"landmarker 13 nodes", t.lm13, t.approved, f->lm13},
      {"landmarker roll", t.lmRoll, t.approved, f->lmRoll},
      {"landmarker pan sign", t.lmPanSign, t.panRows, f->lmPan},
  };
  // The measured counts, for the floors above and the folder's README.
  std::printf("%s:", name.c_str());
  for (const auto& r : rates) std::printf(" %d/%d", r.k, r.n);
  std::printf(" median %.2f\n", t.median);
  for (const auto& r : rates) {
    if (r.n > 0) {
      EXPECT_GE(Percent(r.k, r.n), r.floor) << name << ": " << r.what << " " << r.k << " of " << r.n;
    }
  }
  EXPECT_LE(t.median, f->median) << name << ": median node error";
}

// Test names from the row names: "eyes 32 @640" -> eyes_32_640, "roll -40" -> roll_m40.
std::string RowTestName(const ::testing::TestParamInfo<int32_t>& infoA) {
  const std::string row = facemodels_test::AccuracyRows()[static_cast<size_t>(infoA.param)].name;
  std::string n;
  for (char c : row) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) n += c;
    if (c == ' ') n += '_';
    if (c == '-') n += 'm';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Rows, AccuracyTable,
                         ::testing::Range(0, static_cast<int32_t>(facemodels_test::AccuracyRows().size())),
                         RowTestName);

// 300 faceless frames of 640 x 480 (backgrounds and scrambled faces): at
// most 1 % approved by the finder alone (measured 3) and by the face
// detector, whose landmarker's confidence rejects those (measured 0).
TEST(Faceless, AtMostOnePercentApproved) {
  FaceRoad road = Road();
  const facemodels_test::FacelessTally t = facemodels_test::RunFaceless(road, 300, 640, 480);
  std::printf("faceless: finder %d of %d, face detector %d\n", t.finder, t.n, t.approved);
  EXPECT_LE(t.finder, 3);
  EXPECT_LE(t.approved, 3);
}

}  // namespace
