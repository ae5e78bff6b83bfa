#include "effects/handengine/multiscalehogextractor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <utility>

#include "base/logging.h"
#include "effects/handengine/pixelhelpers.h"

namespace effects {
namespace {

// Positions and sizes at a scale for scoring and training: double products.
int32_t AtScale(int32_t v, float scale) {
  return static_cast<int32_t>(static_cast<double>(v) * static_cast<double>(scale));
}

}  // namespace

const MultiScaleHogClassifier* MultiScaleHogExtractor::Fitting(
    const HogClassifier* classifier) const {
  return classifier != nullptr && classifier->owner == this
             ? static_cast<const MultiScaleHogClassifier*>(classifier)
             : nullptr;
}

MultiScaleHogExtractor::MultiScaleHogExtractor(
    std::array<std::unique_ptr<HogExtractor>, kHogScaleCount> subs)
    : subs_(std::move(subs)) {
  float s = 1.0f;
  for (int i = 0; i < kHogScaleCount; ++i) {
    scales_[i] = s;
    s *= 0.70710677f;
  }
}

bool MultiScaleHogExtractor::ViewsOwnLevel(const HogImage& image) const {
  const uintptr_t at = reinterpret_cast<uintptr_t>(image.data);
  for (int i = 1; i < kHogScaleCount; ++i) {
    const HogImage& level = pyramid_[i];
    if (!level.owns || level.data == nullptr) continue;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(level.data);
    const size_t bytes = static_cast<size_t>(level.rows) * static_cast<size_t>(level.cols) *
                         static_cast<size_t>(level.channels);
    if (at >= begin && at < begin + bytes) return true;
  }
  return false;
}

void MultiScaleHogExtractor::ClearLevels() {
  const HogImage empty(0, 0, 4, nullptr);
  for (int i = 0; i < kHogScaleCount; ++i) (void)subs_[i]->SetImage(&empty);
}

bool MultiScaleHogExtractor::SetImage(const HogImage* image) {
  // As the single-scale extractor: refused, not the end of the process.
  if (image == nullptr || image->channels != 4) {
    LOG(LS_ERROR) << "Gradient features need four bytes a pixel; image of "
                  << (image == nullptr ? 0 : image->channels) << " refused.";
    W_ = H_ = 0;
    ClearLevels();
    return false;
  }
  // An image without pixels has nothing to scan: its stated size would set
  // the scans' grids (one of INT32_MAX x INT32_MAX asked the plain scan for
  // a 2^58-byte score table and the gated ones for 2^56 steps).
  // An image that views a level this extractor owns (a level handed back,
  // or a window of one) was resampled from that level after its buffer had
  // been freed for the level's new size: such pixels are first copied into
  // a buffer of the extractor's own, which level 0 then views.
  const HogImage* source = image;
  if (image->data != nullptr && image->rows > 0 && image->cols > 0 && ViewsOwnLevel(*image)) {
    if (!source_.Allocate(image->rows, image->cols, image->channels)) {
      LOG(LS_ERROR) << "No memory for a copy of a " << image->cols << "x" << image->rows
                    << " image.";
      W_ = H_ = 0;
      ClearLevels();
      return false;
    }
    std::memcpy(source_.data, image->data,
                static_cast<size_t>(image->rows) * static_cast<size_t>(image->cols) * 4);
    source = &source_;
  }
  W_ = image->data != nullptr ? image->cols : 0;
  H_ = image->data != nullptr ? image->rows : 0;
  if (source != &pyramid_[0]) pyramid_[0] = *source;
  pyramid_[0].transposed = false;
  bool ok = subs_[0]->SetImage(&pyramid_[0]);
  for (int i = 1; i < kHogScaleCount; ++i) {
    HogImage& level = pyramid_[i];
    const int32_t rows = static_cast<int32_t>(static_cast<float>(H_) * scales_[i]) & ~7;
    const int32_t cols = static_cast<int32_t>(static_cast<float>(W_) * scales_[i]) & ~7;
    const bool reuse = level.owns && level.data != nullptr && level.rows == rows &&
                       level.cols == cols && level.channels == source->channels;
    const HogImage empty(0, 0, 4, nullptr);
    if (rows <= 0 || cols <= 0 || source->data == nullptr) {
      ok = subs_[i]->SetImage(&empty) && ok;
      continue;
    }
    if (!reuse && !level.Allocate(rows, cols, source->channels)) {
      LOG(LS_ERROR) << "No memory for a " << cols << "x" << rows << " pyramid level.";
      (void)subs_[i]->SetImage(&empty);
      ok = false;
      continue;
    }
    level.transposed = false;
    if (ScaleArgbBilinear(source->data, source->cols, source->rows, level.data, cols, rows) != 0) {
      (void)subs_[i]->SetImage(&empty);
      ok = false;
      continue;
    }
    ok = subs_[i]->SetImage(&level) && ok;
  }
  return ok;
}

std::unique_ptr<HogClassifier> MultiScaleHogExtractor::AddClassifier(
    const std::vector<float>& weights, int32_t w, int32_t h, bool mirrored) {
  auto classifier = std::make_unique<MultiScaleHogClassifier>();
  classifier->mirrored = mirrored;
  classifier->owner = this;
  classifier->w = w;
  classifier->h = h;
  // A longer list is taken (its last value is the bias); a shorter one
  // would be read past its end by the blocks below.
  // The windows at scale are formed in float: a side that rounds to 2^31
  // there (2147483584 and above) has no int32 value at scale 1.
  const bool sides_fit = w >= 0 && h >= 0 && static_cast<float>(w) < 2147483648.0f &&
                         static_cast<float>(h) < 2147483648.0f;
  const int32_t total = sides_fit ? FeatureLength(w, h) : -1;
  if (total < 0 || weights.size() < static_cast<size_t>(total) + 1) {
    LOG(LS_ERROR) << "Classifier of " << w << "x" << h << " refused: " << weights.size()
                  << " weights for " << total << " features and a bias.";
    return nullptr;
  }
  size_t start = 0;
  for (int i = 0; i < kHogScaleCount; ++i) {
    const int32_t wi = static_cast<int32_t>(static_cast<float>(w) * scales_[i]);
    const int32_t hi = static_cast<int32_t>(static_cast<float>(h) * scales_[i]);
    const int32_t n = subs_[i]->FeatureLength(wi, hi);
    if (n < 0 || start + static_cast<size_t>(n) >= weights.size()) return nullptr;
    std::vector<float> block(weights.begin() + static_cast<ptrdiff_t>(start),
                             weights.begin() + static_cast<ptrdiff_t>(start + n));
    block.push_back(i == 0 ? weights.back() : 0.0f);
    classifier->per_scale[i] = subs_[i]->AddClassifier(block, wi, hi, mirrored);
    if (classifier->per_scale[i] == nullptr) return nullptr;
    start += static_cast<size_t>(n);
  }
  return classifier;
}

bool MultiScaleHogExtractor::EvaluateAt(const HogClassifier* classifier, int32_t x, int32_t y,
                                        float threshold, HogCandidate* out) {
  const MultiScaleHogClassifier* multi = Fitting(classifier);
  if (multi == nullptr || out == nullptr) return false;
  float total = 0.0f;
  for (int i = 0; i < kHogScaleCount; ++i) {
    HogCandidate part;
    (void)subs_[i]->EvaluateAt(multi->per_scale[i].get(), AtScale(x, scales_[i]),
                               AtScale(y, scales_[i]), 0.0f, &part);
    total += part.score;
  }
  *out = {x, y, multi->w, multi->h, total, multi->mirrored};
  return total > threshold;
}

void MultiScaleHogExtractor::Evaluate(const HogClassifier* classifier,
                                      std::vector<HogCandidate>* out, float threshold) {
  const MultiScaleHogClassifier* multi = Fitting(classifier);
  if (multi == nullptr || out == nullptr) return;
  // Each scale scores all windows in one call (its columns side by side);
  // the totals add the scales in order, as EvaluateAt does, and the windows
  // are listed column after column.
  // The grid in 64 bits: an image with pixels that states a side near
  // INT32_MAX stepped past it, and one of a negative side took the window
  // from INT32_MIN.
  std::vector<int32_t>& ys = scan_.ys;
  ys.clear();
  for (int64_t y = 0; y < int64_t{H_} - multi->h; y += 8) ys.push_back(static_cast<int32_t>(y));
  std::vector<int32_t>& xs = scan_.xs;
  xs.clear();
  for (int64_t x = 0; x < int64_t{W_} - multi->w; x += 8) xs.push_back(static_cast<int32_t>(x));
  const int n = static_cast<int>(ys.size());
  const int columns = static_cast<int>(xs.size());
  if (n == 0 || columns == 0) return;
  auto& scaled_xs = scan_.scaled_xs;
  auto& scaled_ys = scan_.scaled_ys;
  auto& parts = scan_.parts;
  for (int i = 0; i < kHogScaleCount; ++i) {
    scaled_xs[i].resize(xs.size());
    for (int c = 0; c < columns; ++c) scaled_xs[i][c] = AtScale(xs[c], scales_[i]);
    scaled_ys[i].resize(ys.size());
    for (int k = 0; k < n; ++k) scaled_ys[i][k] = AtScale(ys[k], scales_[i]);
    parts[i].resize(xs.size() * ys.size());
    subs_[i]->ScoreWindowColumns(multi->per_scale[i].get(), scaled_xs[i].data(), columns,
                                 scaled_ys[i].data(), n, parts[i].data());
  }
  for (int c = 0; c < columns; ++c) {
    for (int k = 0; k < n; ++k) {
      const size_t at = static_cast<size_t>(c) * n + k;
      float total = 0.0f;
      for (int i = 0; i < kHogScaleCount; ++i) total += parts[i][at];
      if (total > threshold) {
        out->push_back({xs[c], ys[k], multi->w, multi->h, total, multi->mirrored});
      }
    }
  }
}

void MultiScaleHogExtractor::EvaluateAll(const HogClassifierList& classifiers,
                                         std::vector<HogCandidate>* out,
                                         const HogSizeMap* size_map, float threshold) {
  EvaluateAllWithFrameSizeMap(classifiers, out, size_map, threshold);
}

void MultiScaleHogExtractor::EvaluateAllWithFrameSizeMap(const HogClassifierList& classifiers,
                                                         std::vector<HogCandidate>* out,
                                                         const HogSizeMap* size_map,
                                                         float threshold) {
  if (size_map == nullptr || out == nullptr) return;
  const std::vector<int32_t>& map = size_map->values;
  // The grid in 64 bits, as in the plain scan (a side near INT32_MAX stepped
  // past it); every position visited is below W and H, so an int32.
  for (int64_t x64 = 0; x64 < W_; x64 += 8) {
    for (int64_t y64 = 0; y64 < H_; y64 += 8) {
      const int32_t x = static_cast<int32_t>(x64), y = static_cast<int32_t>(y64);
      for (const auto& c : classifiers) {
        const MultiScaleHogClassifier* multi = Fitting(c.get());
        if (multi == nullptr || !(W_ - multi->w > x) || !(H_ - multi->h > y)) continue;
        const int64_t cx = static_cast<int64_t>(static_cast<double>(x * 1.3333334f) +
                                                multi->w * 0.6666666666666666);
        const int64_t cy = static_cast<int64_t>(static_cast<double>(y * 1.3333334f) +
                                                multi->h * 0.6666666666666666);
        const int64_t index = (cy / 2) * 320 + cx / 2;
        if (cx < 0 || cy < 0 || index >= static_cast<int64_t>(map.size())) continue;
        const int64_t v = map[static_cast<size_t>(index)];
        const int64_t expected = static_cast<int32_t>(static_cast<float>(multi->h) * 1.3333334f);
        if (v == 0 || std::llabs(v - expected) > 10) continue;
        HogCandidate candidate;
        if (EvaluateAt(multi, x, y, threshold, &candidate)) out->push_back(candidate);
      }
    }
  }
}

void MultiScaleHogExtractor::EvaluateAllWithImageSizeMap(const HogClassifierList& classifiers,
                                                         std::vector<HogCandidate>* out,
                                                         const HogSizeMap* size_map,
                                                         float threshold) {
  if (size_map == nullptr || out == nullptr) return;
  const std::vector<int32_t>& map = size_map->values;
  int evaluated = 0;
  for (int64_t x64 = 0; x64 < W_; x64 += 8) {
    for (int64_t y64 = 0; y64 < H_; y64 += 8) {
      const int32_t x = static_cast<int32_t>(x64), y = static_cast<int32_t>(y64);
      for (const auto& c : classifiers) {
        const MultiScaleHogClassifier* multi = Fitting(c.get());
        if (multi == nullptr || !(W_ - multi->w > x) || !(H_ - multi->h > y)) continue;
        const int64_t index =
            ((static_cast<int64_t>(x + multi->w / 2) / 2) * H_) / 2 + (y + multi->h / 2) / 2;
        if (index < 0 || index >= static_cast<int64_t>(map.size())) continue;
        const int64_t v = map[static_cast<size_t>(index)];
        const int64_t expected = static_cast<int32_t>(multi->w * 0.75);
        if (v == 0 || std::llabs(v - expected) > 20) continue;
        ++evaluated;
        HogCandidate candidate;
        if (EvaluateAt(multi, x, y, threshold, &candidate)) out->push_back(candidate);
      }
    }
  }
  // To the log, not to standard output: the engine runs inside a browser
  // plug-in, whose standard output belongs to the host process.
  LOG(LS_VERBOSE) << "num evaluated: " << evaluated;
}

int32_t MultiScaleHogExtractor::ExtractFeatures(int32_t x, int32_t y, int32_t w, int32_t h,
                                                std::vector<float>* out) {
  int32_t total = 0;
  for (int i = 0; i < kHogScaleCount; ++i) {
    total += subs_[i]->ExtractFeatures(AtScale(x, scales_[i]), AtScale(y, scales_[i]),
                                       AtScale(w, scales_[i]), AtScale(h, scales_[i]), out);
  }
  return total;
}

int32_t MultiScaleHogExtractor::FeatureLength(int32_t w, int32_t h) const {
  int64_t total = 0;
  for (int i = 0; i < kHogScaleCount; ++i) {
    const int32_t n = subs_[i]->FeatureLength(AtScale(w, scales_[i]), AtScale(h, scales_[i]));
    if (n < 0) return -1;
    total += n;
  }
  return total > INT32_MAX ? -1 : static_cast<int32_t>(total);
}

std::unique_ptr<HogExtractor> MakeMultiScaleHogExtractor(const HogExtractorParams& params) {
  HogExtractorParams copy = params;
  copy.multi_scale = false;
  std::array<std::unique_ptr<HogExtractor>, kHogScaleCount> subs;
  for (auto& sub : subs) {
    sub = MakeHogExtractor(copy);
    if (sub == nullptr) return nullptr;
  }
  return std::make_unique<MultiScaleHogExtractor>(std::move(subs));
}

}  // namespace effects
