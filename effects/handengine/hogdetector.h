// The hand detection engine: 22 linear window classifiers (eleven heights
// from 110 down to 48 rows, each for a right hand and a mirrored left hand)
// over multi-scale gradient-histogram features. Detect shrinks the frame so
// that the largest window covers 85 % of its height, scores every window and
// groups overlapping ones into detections, strongest first. The rescoring
// operations score given detections again (hogdetector_rescore.cc).
//
// Pixel formats: 0 and 1 four bytes a pixel, 2 three bytes, 3 and above one
// byte (which the extractor refuses: nothing found). Frames under 8 x 8 are
// not analysed. A weight table that does not fit the classifiers stops the
// construction with std::out_of_range; other unusable tables make the
// factories answer null (logged). Not thread-safe; one engine per caller.
#ifndef EFFECTS_HANDENGINE_HOGDETECTOR_H_
#define EFFECTS_HANDENGINE_HOGDETECTOR_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "effects/handengine/hogextractor.h"

namespace effects {

struct HogDetection {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  float score = 0.0f;
  int32_t merged = 0;
  float average_h = 0.0f;
  float average_w = 0.0f;
  float average_x = 0.0f;
  float average_y = 0.0f;
  bool is_left = false;
  bool is_seed = false;
};

// One non-zero weight of a classifier's dense vector (the bias included).
struct HandWeight {
  int32_t classifier;
  int32_t feature;
  float weight;
};

// The trained tables an engine is built from.
struct HogDetectorTables {
  const uint16_t* window_heights;
  const int32_t* window_types;  // 1 right hand, 2 left hand (mirrored window)
  int32_t count;
  const HandWeight* weights;
  size_t weight_count;
};

// The virtual operations keep this order (the two Detect, ScoreDetections,
// the destructor, extractor; then the implementation's DetectAtScale and
// RescoreWithBestClassifier): engines built elsewhere against the same
// layout call through it.
class HogDetector {
 public:
  // Up to limit detections of the frame into out (cleared first), strongest
  // first; true when any window scored above -0.5 (even with limit 0).
  virtual bool Detect(int32_t format, const uint8_t* pixels, int32_t width, int32_t height,
                      int32_t limit, std::vector<HogDetection>* out, bool merge) = 0;
  // The same with merge on.
  virtual bool Detect(int32_t format, const uint8_t* pixels, int32_t width, int32_t height,
                      int32_t limit, std::vector<HogDetection>* out) {
    return Detect(format, pixels, width, height, limit, out, true);
  }
  // Replaces each detection's score; false for a null list or when nothing
  // could be scored, true for an empty list.
  [[nodiscard]] virtual bool ScoreDetections(int32_t format, const uint8_t* pixels,
                                             int32_t width, int32_t height,
                                             std::vector<HogDetection>* detections) = 0;
  virtual ~HogDetector() = default;
  virtual HogExtractor* extractor() = 0;
};

class HogDetectorImpl : public HogDetector {
 public:
  // Use Build: construction alone leaves the engine without classifiers.
  HogDetectorImpl(bool option, bool use_scaled_median, bool median_only);
  // Registers the tables' classifiers. A weight that names a classifier or
  // feature outside the vectors raises std::out_of_range; false (logged)
  // when the extractor or a table is missing or a weight is not finite.
  [[nodiscard]] bool Build(const HogDetectorTables& tables);

  using HogDetector::Detect;
  bool Detect(int32_t format, const uint8_t* pixels, int32_t width, int32_t height, int32_t limit,
              std::vector<HogDetection>* out, bool merge) override;
  bool ScoreDetections(int32_t format, const uint8_t* pixels, int32_t width, int32_t height,
                       std::vector<HogDetection>* detections) override;
  HogExtractor* extractor() override { return extractor_.get(); }

  virtual bool DetectAtScale(int32_t format, const uint8_t* pixels, int32_t width,
                             int32_t height, int32_t limit, std::vector<HogDetection>* out,
                             const HogSizeMap* size_map, bool merge, float scale);
  virtual bool RescoreWithBestClassifier(int32_t format, const uint8_t* pixels, int32_t width,
                                         int32_t height, std::vector<HogDetection>* detections);
  // Defined only for gray frames and engines of one or two classifiers;
  // anything else is logged and answers false.
  bool ScoreDetectionsScaledMedian(int32_t format, const uint8_t* pixels, int32_t width,
                                   int32_t height, std::vector<HogDetection>* detections);

  const HogImage& scaled_frame() const { return scaled_frame_; }
  float largest_window() const { return largest_window_; }

 private:
  // Hands the frame, scaled unless scale is exactly 1, to the extractor.
  bool HandOver(int32_t format, const uint8_t* pixels, int32_t width, int32_t height,
                float scale);
  // Score of classifier k at the window centred on (cx, cy).
  float ScoreAround(size_t k, float cx, float cy);

  bool use_scaled_median_;
  bool median_only_;
  std::unique_ptr<HogExtractor> extractor_;
  HogClassifierList classifiers_;
  std::vector<float> window_heights_;
  HogImage scaled_frame_;
  float largest_window_ = 0.0f;
};

// A pixel value truncated to int32; values past int32 (a caller's box near
// the end of the type) are held at its ends rather than converted out of
// range.
int32_t PixelOf(float v);

// Sorts the candidates (windows of a frame analysed at scale) by score and
// groups them, strongest first, into detections in the caller's pixels: a
// window that overlaps or touches listed detections feeds their averages and,
// with merge on, yields no detection of its own. Up to limit detections go to
// out; true when any candidate was given.
bool GroupCandidates(std::vector<HogCandidate>* candidates, float scale, int32_t limit,
                     bool merge, std::vector<HogDetection>* out);

// The median column and 40th-percentile row of the corners; answers the
// index of the corner nearest to that point (the first on ties), 0 for an
// empty list.
size_t FindMedianDetection(const std::vector<std::pair<int32_t, int32_t>>& points);

std::unique_ptr<HogDetector> MakeHogDetector(bool option, bool use_scaled_median,
                                             bool median_only);
std::unique_ptr<HogDetector> MakeDefaultHogDetector();
std::unique_ptr<HogDetector> MakeMedianScoringHogDetector();
// An engine over other tables (tests, training).
std::unique_ptr<HogDetectorImpl> MakeHogDetectorFromTables(const HogDetectorTables& tables,
                                                           bool option, bool use_scaled_median,
                                                           bool median_only);

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_HOGDETECTOR_H_
