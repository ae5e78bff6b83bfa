// The face finder's builder: a vde_TrackerModule (1.01, "allow roll change"
// on) holding a vtr_StdTracker with a detector only, so that every frame is
// a fresh detection, whose detector is a vlf_AdvancedDetector with a 28 x 28
// window and a reference graph of the master nodes 0, 1, 9, 45, 240 and 241
// at an eye distance of 12 px (0 and 1 the pair). Its channel arrays hold
// one staged cascade (rectangle, quad and wave feature) per pose class. The
// pre classes: roll -30, 0 and +30 (roll dev 15), and pan +25 (pan dev 15),
// which the channel array mirrors to pan -25. The main classes are narrower,
// so that the roll refinement (five turns 0.4 roll devs apart) is fine: rolls
// -40 .. 40 every 10 degrees and pan +25 at rolls -10, 0 and 10, all of roll
// dev 5; a main class also learns to reject its faces turned 8 degrees or
// more away (from its fourth stage on), and members of other roll classes
// are outliers of a face.
//
// The atoms are placed on the face layout of each pose class (eyes, eye
// band, brows, nose, mouth, cheeks), screened, and chosen, with their bin
// activities 1/2 ln((p + e) / (n + e)), by boosting on synthetic faces
// (fa_facerender) against backgrounds, scrambled faces and faces of the
// wrong size or place; each stage's rejection threshold passes at least
// 99.5 % of the positives over the whole cascade. Everything is drawn from
// fixed seeds; the classes train side by side, each from its own seed.
#ifndef KERNEL_COMMON_MODELS_FINDERBUILDER_H_
#define KERNEL_COMMON_MODELS_FINDERBUILDER_H_

#include <string>
#include <vector>

namespace facemodels {

// The composed texts of the finder's modules; ModuleForms (modeltext.h)
// turns them into the stored forms.
struct FinderTexts {
  std::string embedded;   // the finder carried as data (SFTprec_120.emd)
  std::string tracking;   // the same detector in a tracker with a scan revisor, a Gabor flow and a rigid filter
  std::string benchmark;  // the stored model's sizes (14 cascades, rectangles of 400 or 799 atoms), loose thresholds
};

// What training measured, for the model's notes.
struct FinderTrainingReport {
  struct PoseClass {
    float roll = 0.0f;
    float pan = 0.0f;
    int32_t positives = 0;
    int32_t negatives = 0;
    double positivesPassed = 0.0;  // fraction of the training positives the main cascade accepts
    double negativesPassed = 0.0;  // fraction of the training negatives the main cascade accepts
    int32_t atoms = 0;
  };
  std::vector<PoseClass> classes;
};

// The tracker keys from "revisor =" to "revision interval =" of a
// vtr_StdTracker's composed text: none and intervals 0 (a detector only), or,
// for trackingA, the tracking module's parts on the finder's reference graph
// (a scan revisor: search box 4 times the graph's box, size ratio 1.2, roll
// range 30, pan range 180, sensitivity -2; a Gabor flow; a rigid filter of
// Kalman filters for x, y and scale) with detection intervals 2 .. 20,
// revision intervals 0.2 .. 1 and graph similarity 0.5 .. 0.8. The flow's
// jets have flowLevelsA levels (the stored model's 3); each further level
// halves the lowest wave number and so doubles how far a point may move
// between two frames and still be found.
std::string TrackerTrackingText(bool trackingA, int flowLevelsA = 3);

// One training, three modules. reportA, when given, receives the
// training's measured rates.
FinderTexts BuildFinderTexts(FinderTrainingReport* reportA = nullptr);

// The fine finder's module text: the same tracker and pose classes with a
// 56 x 56 window (eyes 24 px apart, their midpoint 2 px above the centre),
// atoms and offsets of the embedded finder's twice as large, scale step
// 1.05, and main cascades that also reject 400 of their faces shifted by
// 2.5-6 px or 8-20 % off in size. About 30 s of CPU in release, so the build
// does not make it: `make fine-finder` does, into data/SFTfine.emd.
std::string BuildFineFinderText();

}  // namespace facemodels

#endif  // KERNEL_COMMON_MODELS_FINDERBUILDER_H_
