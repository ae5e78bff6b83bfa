// HogExtractor: turns an image into gradient-histogram features and scores
// linear window classifiers on them (set an image, build a classifier from a
// dense weight vector, score one window or scan all positions, read out the
// dense vector of a window for training). SoftHogExtractor keeps one feature
// map (hogfeatures.h) and scores sparse classifiers over it; the multi-scale
// extractor (multiscalehogextractor.h) holds four of them.
//
// Only four-byte pixels are analysed: SetImage refuses anything else with an
// error log line and leaves an empty map (scans then find nothing). A
// classifier belongs to the extractor that built it and is refused by any
// other. Not thread-safe; SetImage replaces what the scoring reads.
#ifndef EFFECTS_HANDENGINE_HOGEXTRACTOR_H_
#define EFFECTS_HANDENGINE_HOGEXTRACTOR_H_

#include <cstdint>
#include <memory>
#include <vector>

namespace effects {

// A packed image handed to an extractor. Copies are views: they never free
// the pixels. `transposed`: data already holds cols rows of rows pixels.
struct HogImage {
  HogImage() = default;
  HogImage(int32_t rows, int32_t cols, int32_t channels, uint8_t* data)
      : rows(rows), cols(cols), channels(channels), data(data) {}
  HogImage(const HogImage& other);
  HogImage& operator=(const HogImage& other);
  ~HogImage();

  // Frees owned pixels and takes a fresh C-allocated buffer of the size;
  // false (and no pixels) when it cannot be had.
  [[nodiscard]] bool Allocate(int32_t new_rows, int32_t new_cols, int32_t new_channels);
  void Release();

  int32_t rows = 0;
  int32_t cols = 0;
  int32_t channels = 0;
  uint8_t* data = nullptr;
  bool owns = false;
  bool transposed = false;
};

// One scored window, in pixels of the image last given to SetImage.
struct HogCandidate {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  float score = 0.0f;
  bool mirrored = false;
};

class HogClassifier {
 public:
  virtual ~HogClassifier() = default;
  bool mirrored = false;
  const void* owner = nullptr;  // the extractor that built it
};

struct HogWeight {
  int32_t dy = 0;
  int32_t dx = 0;
  int32_t k = 0;
  float weight = 0.0f;
};

class SoftHogClassifier : public HogClassifier {
 public:
  std::vector<HogWeight> weights;
  float bias = 0.0f;
  int32_t nx = 0;
  int32_t ny = 0;
  // The weights' values, and each weight's offset from the template origin
  // in the extractor's padded map of offsets_rows x offsets_cols cells
  // (rebuilt when the map's size changes).
  std::vector<float> values;
  mutable std::vector<size_t> offsets;
  mutable int32_t offsets_rows = -1;
  mutable int32_t offsets_cols = -1;
};

// Expected window sizes by place (0 where nothing is expected); each gated
// scan reads it in its own layout. Indices outside it are skipped.
struct HogSizeMap {
  std::vector<int32_t> values;
};

struct HogExtractorParams {
  float window_size = 0.0f;  // not read by the extractors
  int32_t cell_size = 8;
  int32_t orientation_bins = 8;
  int32_t unused_a = 0;
  int32_t unused_b = 0;
  bool option = false;  // carried, not read
  bool soft = true;
  bool multi_scale = false;
  std::vector<double> extra;
};

using HogClassifierList = std::vector<std::unique_ptr<HogClassifier>>;

// The virtual operations keep their order: SetImage, AddClassifier,
// Evaluate, EvaluateAll, EvaluateAt, ExtractFeatures, FeatureLength, the
// destructor, then this library's window scorers.
class HogExtractor {
 public:
  // Computes and keeps the image's feature map. A null image or one whose
  // channel count is not 4 is refused: logged, empty map, false.
  [[nodiscard]] virtual bool SetImage(const HogImage* image) = 0;
  // Weights: FeatureLength(w, h) values then the bias. Null (logged) for a
  // shorter list or a window under one pixel.
  virtual std::unique_ptr<HogClassifier> AddClassifier(const std::vector<float>& weights,
                                                       int32_t w, int32_t h, bool mirrored) = 0;
  // Appends every window position scoring above threshold.
  virtual void Evaluate(const HogClassifier* classifier, std::vector<HogCandidate>* out,
                        float threshold) = 0;
  // Evaluate for each classifier in order; the size map is not used here.
  virtual void EvaluateAll(const HogClassifierList& classifiers, std::vector<HogCandidate>* out,
                           const HogSizeMap* size_map, float threshold);
  // Whether the window at (x, y) scores above threshold (strictly). A foreign
  // classifier (or null) answers false and writes nothing.
  virtual bool EvaluateAt(const HogClassifier* classifier, int32_t x, int32_t y, float threshold,
                          HogCandidate* out) = 0;
  // Appends the dense vector of a w x h window at (x, y), zeros outside the
  // map; answers the number of values appended.
  virtual int32_t ExtractFeatures(int32_t x, int32_t y, int32_t w, int32_t h,
                                  std::vector<float>* out) = 0;
  virtual int32_t FeatureLength(int32_t w, int32_t h) const = 0;
  virtual ~HogExtractor() = default;
  // The scores EvaluateAt reports for the windows at (x, ys[i]), i < n (0
  // for a foreign classifier).
  virtual void ScoreWindows(const HogClassifier* classifier, int32_t x, const int32_t* ys, int n,
                            float* scores);
  // ScoreWindows for the columns xs[k], k < columns: scores[k * n + i] is
  // the window at (xs[k], ys[i]).
  virtual void ScoreWindowColumns(const HogClassifier* classifier, const int32_t* xs, int columns,
                                  const int32_t* ys, int n, float* scores);
};

class SoftHogExtractor : public HogExtractor {
 public:
  explicit SoftHogExtractor(const HogExtractorParams& params);

  bool SetImage(const HogImage* image) override;
  std::unique_ptr<HogClassifier> AddClassifier(const std::vector<float>& weights, int32_t w,
                                               int32_t h, bool mirrored) override;
  void Evaluate(const HogClassifier* classifier, std::vector<HogCandidate>* out,
                float threshold) override;
  bool EvaluateAt(const HogClassifier* classifier, int32_t x, int32_t y, float threshold,
                  HogCandidate* out) override;
  int32_t ExtractFeatures(int32_t x, int32_t y, int32_t w, int32_t h,
                          std::vector<float>* out) override;
  int32_t FeatureLength(int32_t w, int32_t h) const override;

  // The windows of a column are scored together, four or eight at a time,
  // and neighbouring columns side by side.
  void ScoreWindows(const HogClassifier* classifier, int32_t x, const int32_t* ys, int n,
                    float* scores) override;
  void ScoreWindowColumns(const HogClassifier* classifier, const int32_t* xs, int columns,
                          const int32_t* ys, int n, float* scores) override;

  int32_t map_rows() const { return H_; }
  int32_t map_cols() const { return W_; }
  int32_t map_channels() const { return C_; }
  const std::vector<float>& features() const { return features_; }

 private:
  // A pixel position's cell (truncating, as the division does).
  int32_t CellOf(int32_t v) const { return cell_size_ == 8 ? v / 8 : v / cell_size_; }
  float Score(const SoftHogClassifier& classifier, int32_t cx0, int32_t cy0) const;
  // Whether templates at cx0 and at cy0 .. cy0_last lie on the padded map
  // (and the sum may take it: see Score).
  bool OnPadded(const SoftHogClassifier& classifier, int32_t cx0, int32_t cy0,
                int32_t cy0_last) const;
  const float* PaddedOrigin(int32_t cx0, int32_t cy0) const;
  void RefreshOffsets(const SoftHogClassifier& classifier) const;
  const SoftHogClassifier* Own(const HogClassifier* classifier) const;
  void ClearMap();
  void Pad();

  int32_t cell_size_;
  int32_t orientation_bins_;
  int32_t H_ = 0;
  int32_t W_ = 0;
  int32_t C_;
  std::vector<float> features_;
  // The map inside a ring of zero cells (kPadBefore before, kPadAfter after
  // it in both directions), so that templates reaching past the map's edge
  // are scored without a test per weight: a zero cell adds nothing.
  std::vector<float> padded_;
  int32_t padded_rows_ = 0;
  int32_t padded_cols_ = 0;
  // Scratch of ScoreWindowColumns: the scored cells, each window's cell row.
  std::vector<float> column_;
  std::vector<int32_t> rows_;
};

// Null without the soft switch; the multi-scale extractor with multi_scale.
std::unique_ptr<HogExtractor> MakeHogExtractor(const HogExtractorParams& params);
std::unique_ptr<HogExtractor> MakeSoftHogExtractor(const HogExtractorParams& params);

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_HOGEXTRACTOR_H_
