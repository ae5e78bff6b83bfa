// A face finder translated from a trained, openly licensed cascade of
// upright Haar stumps (the XML form of the OpenCV cascade trainer, as
// Debian's opencv-data ships it) into the library's own staged rectangle
// feature, and composed into a finder of the synthetic finder's structure:
// a vde_TrackerModule holding a vtr_StdTracker with a detector only, whose
// detector is a vlf_AdvancedDetector with the cascade's window and the
// translated feature as its main channel.
//
// The mapping (the cascade's own arithmetic on the left):
// - A stump's feature is a sum of two or three weighted rectangles. Its
//   weight map over the window must equal c times one of the rectangle
//   atom's fixed patterns of equal cells; the atom takes that pattern, and
//   a negative c the inverted record.
// - The stump sends a window left when its feature value is below
//   threshold x (area of the window less a one-pixel border) x the
//   window's standard deviation. The atom bins (pattern sum x arg weight x
//   16384 / sigma + arg offset) by its top bits: arg weight 1 and the
//   offset that puts the stump's threshold on the boundary of bins 7 and
//   8, so bins 0-7 are "left" and 8-15 "right"; the two leaf values become
//   those bins' activities.
// - A stage of the library tests the running sum of all stages so far, the
//   cascade each stage's own sum. Two forms:
//   exact (the default): stage k also holds the atoms of stage k - 1 with
//   negated activities, which cancel that stage's sum to the bit (the same
//   codes, negated), so the running sum after stage k is stage k's own sum
//   and each stage keeps its own threshold Tk; it costs the previous
//   stage's atoms once more per stage reached;
//   cumulative: the thresholds become T'k = T1 + ... + Tk, which accepts
//   every window the cascade accepts and many more, since a stage passed
//   with room to spare carries that room into every later stage.
// - What neither form carries: the library's sigma is the whole window's
//   (the cascade's leaves out a one-pixel border), the normaliser is the
//   rounded integer 16384 / sigma, and activities are quantised to the
//   record's byte codes (about 1/128 of a stump's larger leaf).
//
// What is refused, with a message naming it: a file that is not a cascade
// of this form (the old "opencv-haar-classifier" form included), other
// feature types (LBP, HOG), tilted features, trees (weak classifiers of
// more than one split), features that match no pattern, and counts or
// indices beyond what the file holds.
#ifndef KERNEL_COMMON_MODELS_CASCADETRANSLATE_H_
#define KERNEL_COMMON_MODELS_CASCADETRANSLATE_H_

#include <string>
#include <vector>

#include "Kernel/common/src/LearnedFeature/compactrectdata.h"

namespace facemodels {

// The cascade as read, in its own terms (for reports and tests).
struct CascadeStage {
  double threshold = 0.0;
  int32 weakCount = 0;
};

struct TranslatedCascade {
  int32 width = 0;
  int32 height = 0;
  std::string licence;  // the comment at the head of the file
  std::vector<CascadeStage> stages;
  std::vector<vlf_CompactRectData> atoms;  // one per stump, stage by stage
  std::vector<vlf_CompactRectData> negatedAtoms;  // the same with negated activities
  std::vector<int16> stageSizes;
  std::vector<float> thresholds;            // Tk, as the feature stores them
  std::vector<float> cumulativeThresholds;  // T'k, as the feature stores them
  int32 invertedAtoms = 0;                  // atoms whose feature is -c x pattern
};

// Reads and translates the cascade of the XML text; sourceA names it in
// messages. Raises ert_Error with the reason for what it cannot carry.
TranslatedCascade TranslateCascadeText(const std::string& xmlA, const std::string& sourceA);
TranslatedCascade TranslateCascadeFile(const std::string& pathA);

enum class StageForm { kExact, kCumulative };

// "vlf_CompactRectFeature 1.00" of stages [firstA, firstA + countA) in the
// stage form, with trans dev transDevA (a detector's scan step is twice
// that, rounded down: 0.5 scans every position, 2.5 every fifth). In the
// exact form the first stage of the range cancels nothing.
std::string TranslatedFeatureText(const TranslatedCascade& cA, int32 firstA, int32 countA,
                                  StageForm formA = StageForm::kExact, float transDevA = 0.5f);

// Where the finder's reference graph puts the eye centres in the cascade's
// window (x right, y down, in window pixels): the centres the eye cascade
// finds in the faces the frontal cascade finds, the median over many real
// faces (see the folder's README).
struct WindowEyes {
  double leftX, leftY;    // node 0, on the image's left
  double rightX, rightY;  // node 1
};
WindowEyes CalibratedWindowEyes();

// The cascade moved into the middle of a larger window (the detector has
// one window size, so a cascade of a smaller window runs inside the
// finder's): every atom shifted by half the difference, widthA x heightA
// the new window. The stumps keep their thresholds, which hold the
// cascade's own normalisation area (its window less a one-pixel border);
// only the sigma they are measured against becomes the larger window's.
TranslatedCascade PlacedCascade(const TranslatedCascade& cA, int32 widthA, int32 heightA);

// The pan of the turned channel: the profile cascade's faces look to the
// image's left, as the face renderer's do at negative pans (the cascade
// finds rendered faces at pan -45..-75 and none at +45..+75); its mirror,
// which the channel array makes of every feature of a pan other than 0,
// reports the other sign.
constexpr int32 kTurnedPan = -60;

// "vlf_CompactRectFeature 1.00" of the turned-face cascade's first stagesA
// stages (all: 0) placed in the widthA x heightA window, in the stage form,
// its specs pan kTurnedPan (set by the library's own configuration command)
// and trans dev transDevA (the scan's step is twice that, rounded down).
std::string TurnedFeatureText(const TranslatedCascade& turnedA, int32 widthA, int32 heightA, int32 stagesA = 0,
                              float transDevA = 0.5f, StageForm formA = StageForm::kExact);

// The composed module text of the translated finder (ModuleForms turns it
// into the stored forms): a detector only, or, with trackingA, the tracker
// with the tracking parts and intervals of the synthetic finder's tracking
// module (finderbuilder.h), so full scans run every 2 .. 20 frames. With
// turnedA (the profile cascade), its turned channels beside the frontal
// one.
std::string TranslatedFinderText(const TranslatedCascade& cA, StageForm formA = StageForm::kExact,
                                 bool trackingA = false, const TranslatedCascade* turnedA = nullptr);

// The landmarker of real faces: a vde_LandmarkerModule whose local
// detector is one vlf_LocalTopologyLayerDetector with two layers over the
// synthetic landmarker's topology (34 nodes), in which the eye centres
// (nodes 0 and 1) carry the translated eye cascade (a cascade that finds
// either eye, its window centred on the eye), four nodes down the face's
// middle carry a feature that never answers (so they keep the start graph's
// place with the layer's prior), and every other node follows from the
// topology fit. The layer's window puts the eyes kEyeLandmarkerDistance
// apart, where the cascade's window covers an eye as its own scan finds
// it on real faces (eye boxes of 0.56-0.76 eye distances). The second
// layer searches again from the first's fitted graph, with the first's
// detections dropped and wider priors, so the found eyes set the roll and
// the scale rather than the start graph.
//
// The confidence map takes the score (the layers' summed weights, per
// layer 6, the six nodes' priors, where no eye window answers; hundreds to
// thousands on a face) through a table, linear between its points and
// holding its ends: per layer 0 -> 0, 6 -> 0.1, kEyeLandmarkerFaceScore ->
// 0.2 (the detector's approval), 300 -> 0.9.
constexpr float kEyeLandmarkerDistance = 30.0f;
constexpr float kEyeLandmarkerFaceScore = 20.0f;
std::string TranslatedLandmarkerText(const TranslatedCascade& eyeA);

}  // namespace facemodels

#endif  // KERNEL_COMMON_MODELS_CASCADETRANSLATE_H_
