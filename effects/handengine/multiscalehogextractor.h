// MultiScaleHogExtractor: looks at every image at four scales (1, then each
// previous times 0.70710677), one SoftHogExtractor per scale, and scores a
// window as the sum of its four scaled templates' scores. A classifier's
// dense weight vector is the four per-scale blocks in scale order followed by
// one bias (which goes to scale 0). Windows are scanned on an 8-pixel grid.
// Two scans gated by a map of expected window sizes exist beside the plain
// one; a map index outside the map is skipped and a null map finds nothing.
// Not thread-safe.
#ifndef EFFECTS_HANDENGINE_MULTISCALEHOGEXTRACTOR_H_
#define EFFECTS_HANDENGINE_MULTISCALEHOGEXTRACTOR_H_

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/handengine/hogextractor.h"

namespace effects {

constexpr int kHogScaleCount = 4;

class MultiScaleHogClassifier : public HogClassifier {
 public:
  int32_t w = 0;
  int32_t h = 0;
  std::array<std::unique_ptr<HogClassifier>, kHogScaleCount> per_scale;
};

class MultiScaleHogExtractor : public HogExtractor {
 public:
  // Takes the four sub-extractors (none null).
  explicit MultiScaleHogExtractor(std::array<std::unique_ptr<HogExtractor>, kHogScaleCount> subs);

  bool SetImage(const HogImage* image) override;
  std::unique_ptr<HogClassifier> AddClassifier(const std::vector<float>& weights, int32_t w,
                                               int32_t h, bool mirrored) override;
  void Evaluate(const HogClassifier* classifier, std::vector<HogCandidate>* out,
                float threshold) override;
  void EvaluateAll(const HogClassifierList& classifiers, std::vector<HogCandidate>* out,
                   const HogSizeMap* size_map, float threshold) override;
  // Needs an out candidate: without one, false.
  bool EvaluateAt(const HogClassifier* classifier, int32_t x, int32_t y, float threshold,
                  HogCandidate* out) override;
  int32_t ExtractFeatures(int32_t x, int32_t y, int32_t w, int32_t h,
                          std::vector<float>* out) override;
  int32_t FeatureLength(int32_t w, int32_t h) const override;

  // The two operations this extractor adds to the table, in this order.
  // Window centres scaled by 4/3 and halved into a map of 320 values a row.
  virtual void EvaluateAllWithFrameSizeMap(const HogClassifierList& classifiers,
                                           std::vector<HogCandidate>* out,
                                           const HogSizeMap* size_map, float threshold);
  // The map at half the image's resolution, column after column; the count
  // of evaluated windows goes to the verbose log.
  virtual void EvaluateAllWithImageSizeMap(const HogClassifierList& classifiers,
                                           std::vector<HogCandidate>* out,
                                           const HogSizeMap* size_map, float threshold);

  const std::array<float, kHogScaleCount>& scales() const { return scales_; }
  const HogImage& level(int i) const { return pyramid_[i]; }
  HogExtractor* sub(int i) const { return subs_[i].get(); }

 private:
  void ClearLevels();
  // True when the image's pixels lie in a level buffer this extractor owns.
  bool ViewsOwnLevel(const HogImage& image) const;
  // The classifier when this extractor built it, else null.
  const MultiScaleHogClassifier* Fitting(const HogClassifier* classifier) const;

  std::array<std::unique_ptr<HogExtractor>, kHogScaleCount> subs_;
  int32_t W_ = 0;
  int32_t H_ = 0;
  std::array<float, kHogScaleCount> scales_;
  std::array<HogImage, kHogScaleCount> pyramid_;
  // A copy of an image given in one of the levels' own buffers.
  HogImage source_;
  // Scratch of Evaluate, kept from call to call.
  struct Scan {
    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    std::array<std::vector<int32_t>, kHogScaleCount> scaled_xs;
    std::array<std::vector<int32_t>, kHogScaleCount> scaled_ys;
    std::array<std::vector<float>, kHogScaleCount> parts;
  } scan_;
};

// Null when a sub-extractor cannot be made (the soft switch off).
std::unique_ptr<HogExtractor> MakeMultiScaleHogExtractor(const HogExtractorParams& params);

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_MULTISCALEHOGEXTRACTOR_H_
