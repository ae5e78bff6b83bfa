#include "effects/handengine/hogdetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/logging.h"
#include "effects/handengine/handweights.h"
#include "effects/handengine/pixelhelpers.h"

namespace effects {
namespace {

// Windows scoring at or below this never reach the grouping.
constexpr float kCandidateThreshold = -0.5f;
// Frames are shrunk for analysis; an enlargement past this many pixels (a
// frame a few pixels tall and very wide) is not analysed.
constexpr int64_t kMaxScaledPixels = int64_t{1} << 26;

// In 64 bits: boxes near the end of int32 overflowed the sums.
bool Touch(const HogDetection& listed, const HogDetection& d) {
  auto end = [](int32_t a, int32_t b) { return static_cast<int64_t>(a) + b; };
  return listed.x <= end(d.x, d.w) && listed.y <= end(d.y, d.h) &&
         end(listed.x, listed.w) >= d.x && end(listed.y, listed.h) >= d.y;
}

}  // namespace

int32_t PixelOf(float v) {
  if (!(v > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
  if (!(v < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

bool GroupCandidates(std::vector<HogCandidate>* candidates, float scale, int32_t limit,
                     bool merge, std::vector<HogDetection>* out) {
  out->clear();
  // A scale of 0, NaN or one whose inverse overflows maps every window to
  // no pixel (0 times infinity): nothing can be grouped.
  if (!(scale > 0.0f) || !std::isfinite(1.0f / scale)) return false;
  // Sorted by score, highest first, through 64-bit keys (the score's bits
  // made to order as integers, then the position): ties in any order.
  std::vector<uint64_t> keys(candidates->size());
  for (size_t i = 0; i < keys.size(); ++i) {
    uint32_t bits;
    std::memcpy(&bits, &(*candidates)[i].score, sizeof(bits));
    bits = (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
    keys[i] = (static_cast<uint64_t>(~bits) << 32) | i;
  }
  std::sort(keys.begin(), keys.end());
  std::vector<HogCandidate> sorted(candidates->size());
  for (size_t i = 0; i < keys.size(); ++i) sorted[i] = (*candidates)[keys[i] & 0xFFFFFFFFu];
  candidates->swap(sorted);
  const float inverse = 1.0f / scale;
  std::vector<HogDetection> working;
  for (const HogCandidate& c : *candidates) {
    HogDetection d;
    d.average_x = static_cast<float>(c.x) * inverse;
    d.average_y = static_cast<float>(c.y) * inverse;
    d.average_w = static_cast<float>(c.w) * inverse;
    d.average_h = static_cast<float>(c.h) * inverse;
    d.x = PixelOf(d.average_x);
    d.y = PixelOf(d.average_y);
    d.w = PixelOf(d.average_w);
    d.h = PixelOf(d.average_h);
    d.score = c.score;
    d.is_left = c.mirrored;
    d.is_seed = true;
    bool touched = false;
    for (HogDetection& listed : working) {
      if (!Touch(listed, d)) continue;
      ++listed.merged;
      listed.average_h += static_cast<float>(d.h);
      listed.average_w += static_cast<float>(d.w);
      listed.average_x += static_cast<float>(d.x);
      listed.average_y += static_cast<float>(d.y);
      touched = true;
    }
    if (merge) {
      if (!touched) working.push_back(d);
    } else {
      d.is_seed = !touched;
      working.push_back(d);
    }
  }
  for (HogDetection& d : working) {
    const float n = static_cast<float>(d.merged + 1);
    d.average_h /= n;
    d.average_w /= n;
    d.average_x /= n;
    d.average_y /= n;
    if (static_cast<int64_t>(out->size()) < limit) out->push_back(d);
  }
  return !working.empty();
}

HogDetectorImpl::HogDetectorImpl(bool option, bool use_scaled_median, bool median_only)
    : use_scaled_median_(use_scaled_median), median_only_(median_only) {
  HogExtractorParams params;
  params.cell_size = 8;
  params.orientation_bins = 8;
  params.soft = true;
  params.multi_scale = true;
  params.option = option;
  extractor_ = MakeHogExtractor(params);
}

bool HogDetectorImpl::Build(const HogDetectorTables& tables) {
  if (extractor_ == nullptr || tables.count < 0 ||
      (tables.count > 0 && (tables.window_heights == nullptr || tables.window_types == nullptr)) ||
      (tables.weight_count > 0 && tables.weights == nullptr)) {
    LOG(LS_ERROR) << "Hand engine: no extractor or no tables.";
    return false;
  }
  // Built aside and taken only when every classifier is registered: a
  // refused or throwing table left its heights (and its largest window,
  // which sets the analysed scale) in an engine without its classifiers.
  std::vector<float> heights = window_heights_;
  float largest = largest_window_;
  HogClassifierList classifiers;
  std::vector<std::vector<float>> vectors(static_cast<size_t>(tables.count));
  std::vector<int32_t> widths(static_cast<size_t>(tables.count));
  for (int32_t i = 0; i < tables.count; ++i) {
    const float height = static_cast<float>(tables.window_heights[i]);
    heights.push_back(height);
    largest = std::max(largest, height);
    widths[i] = static_cast<int32_t>(static_cast<double>(height) * 0.75);
    const int32_t n = extractor_->FeatureLength(widths[i], static_cast<int32_t>(height));
    if (n < 0) return false;
    vectors[i].assign(static_cast<size_t>(n) + 1, 0.0f);
  }
  // The table is data: an entry outside its classifier's vector stops the
  // construction (a table that does not fit the extractor's feature lengths
  // is a build fault, not a frame to skip) rather than leaving a classifier
  // silently wrong.
  for (size_t e = 0; e < tables.weight_count; ++e) {
    const HandWeight& w = tables.weights[e];
    if (w.classifier < 0 || w.classifier >= tables.count || w.feature < 0 ||
        static_cast<size_t>(w.feature) >= vectors[w.classifier].size()) {
      throw std::out_of_range("Hand engine: weight entry " + std::to_string(e) + " (classifier " +
                              std::to_string(w.classifier) + ", feature " +
                              std::to_string(w.feature) + ") is outside the classifiers.");
    }
    // Any weight is taken as the table gives it: a NaN weight is dropped as
    // a zero one by the classifier, an infinite one scores as such (the
    // candidates are ordered by integer keys, so no score breaks the sort).
    vectors[w.classifier][w.feature] = w.weight;
  }
  for (int32_t i = 0; i < tables.count; ++i) {
    auto classifier = extractor_->AddClassifier(
        vectors[i], widths[i], static_cast<int32_t>(tables.window_heights[i]),
        tables.window_types[i] == 2);
    if (classifier == nullptr) return false;
    classifiers.push_back(std::move(classifier));
  }
  for (auto& classifier : classifiers) classifiers_.push_back(std::move(classifier));
  window_heights_ = std::move(heights);
  largest_window_ = largest;
  return true;
}

bool HogDetectorImpl::HandOver(int32_t format, const uint8_t* pixels, int32_t width,
                               int32_t height, float scale) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  const uint8_t* source = pixels;
  std::vector<uint8_t> expanded;
  if (format == 2) {
    expanded.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ExpandRgbToArgb(pixels, width, height, expanded.data());
    source = expanded.data();
  }
  // Every code but 0 to 2 (a negative one too) is one byte per pixel, for
  // the rescoring as for the detection: one hand-over serves both, and
  // taking an unknown code as four bytes a pixel would read four times the
  // frame the caller gave.
  const int32_t channels = format >= 0 && format <= 2 ? 4 : 1;
  if (scale == 1.0f) {
    const HogImage view(height, width, channels, const_cast<uint8_t*>(source));
    return extractor_->SetImage(&view);
  }
  const double sw = std::floor(static_cast<double>(static_cast<float>(width) * scale + 0.5f));
  const double sh = std::floor(static_cast<double>(static_cast<float>(height) * scale + 0.5f));
  if (!(sw >= 0.0 && sh >= 0.0 && sw < 1e9 && sh < 1e9)) return false;
  const int32_t new_width = (static_cast<int32_t>(sw) + 4) & ~7;
  const int32_t new_height = (static_cast<int32_t>(sh) + 4) & ~7;
  if (new_width <= 0 || new_height <= 0 ||
      static_cast<int64_t>(new_width) * new_height > kMaxScaledPixels) {
    return false;
  }
  // A frame given in the scaled buffer itself (which the engine hands out)
  // was read after that buffer had been freed for another size: it is
  // copied first.
  std::vector<uint8_t> own;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * channels;
  const size_t held = static_cast<size_t>(std::max(scaled_frame_.rows, 0)) *
                      static_cast<size_t>(std::max(scaled_frame_.cols, 0)) *
                      static_cast<size_t>(std::max(scaled_frame_.channels, 0));
  const uintptr_t at = reinterpret_cast<uintptr_t>(source);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(scaled_frame_.data);
  if (scaled_frame_.data != nullptr && at >= begin && at < begin + held) {
    own.assign(source, source + bytes);
    source = own.data();
  }
  const bool reuse = scaled_frame_.data != nullptr && scaled_frame_.rows == new_height &&
                     scaled_frame_.cols == new_width && scaled_frame_.channels == channels;
  if (!reuse && !scaled_frame_.Allocate(new_height, new_width, channels)) {
    LOG(LS_ERROR) << "Hand engine: no memory for a " << new_width << "x" << new_height
                  << " frame.";
    return false;
  }
  const int status =
      channels == 4
          ? ScaleArgbBox(source, width, height, scaled_frame_.data, new_width, new_height)
          : ScaleGrayBox(source, width, height, scaled_frame_.data, new_width, new_height);
  if (status != 0) return false;
  return extractor_->SetImage(&scaled_frame_);
}

bool HogDetectorImpl::Detect(int32_t format, const uint8_t* pixels, int32_t width,
                             int32_t height, int32_t limit, std::vector<HogDetection>* out,
                             bool merge) {
  if (out == nullptr) return false;
  out->clear();
  // A small frame is enlarged to the analysed height like any other; one
  // without rows would have an infinite scale.
  if (width <= 0 || height <= 0) return false;
  const float scale = largest_window_ / (static_cast<float>(height) * 0.85f);
  return DetectAtScale(format, pixels, width, height, limit, out, nullptr, merge, scale);
}

bool HogDetectorImpl::DetectAtScale(int32_t format, const uint8_t* pixels, int32_t width,
                                    int32_t height, int32_t limit,
                                    std::vector<HogDetection>* out, const HogSizeMap* size_map,
                                    bool merge, float scale) {
  if (out == nullptr) return false;
  out->clear();
  if (!(scale > 0.0f) || !std::isfinite(scale)) return false;
  if (!HandOver(format, pixels, width, height, scale)) return false;
  std::vector<HogCandidate> candidates;
  if (size_map != nullptr) {
    extractor_->EvaluateAll(classifiers_, &candidates, size_map, kCandidateThreshold);
  } else {
    for (const auto& classifier : classifiers_) {
      extractor_->Evaluate(classifier.get(), &candidates, kCandidateThreshold);
    }
  }
  return GroupCandidates(&candidates, scale, limit, merge, out);
}

std::unique_ptr<HogDetectorImpl> MakeHogDetectorFromTables(const HogDetectorTables& tables,
                                                           bool option, bool use_scaled_median,
                                                           bool median_only) {
  auto engine = std::make_unique<HogDetectorImpl>(option, use_scaled_median, median_only);
  if (!engine->Build(tables)) return nullptr;
  return engine;
}

std::unique_ptr<HogDetector> MakeHogDetector(bool option, bool use_scaled_median,
                                             bool median_only) {
  const HogDetectorTables tables{kHandWindowHeights, kHandWindowTypes, kHandClassifierCount,
                                 kHandClassifierWeights, kHandClassifierWeightCount};
  return MakeHogDetectorFromTables(tables, option, use_scaled_median, median_only);
}

std::unique_ptr<HogDetector> MakeDefaultHogDetector() { return MakeHogDetector(false, false, false); }

std::unique_ptr<HogDetector> MakeMedianScoringHogDetector() {
  return MakeHogDetector(true, true, false);
}

}  // namespace effects
