// Rescoring of given detections: the classifier nearest in height on the
// unscaled frame, or every detection at the scale that gives the median
// detection the first window's height.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "effects/handengine/hogdetector.h"

namespace effects {

size_t FindMedianDetection(const std::vector<std::pair<int32_t, int32_t>>& points) {
  const size_t n = points.size();
  if (n == 0) return 0;
  std::vector<int32_t> xs, ys;
  for (const auto& p : points) {
    xs.push_back(p.first);
    ys.push_back(p.second);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  const size_t ix = std::min(static_cast<size_t>(static_cast<float>(n) * 0.5f), n - 1);
  const size_t iy = std::min(static_cast<size_t>(static_cast<float>(n) * 0.4f), n - 1);
  const int64_t tx = xs[ix], ty = ys[iy];
  size_t best = 0;
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < n; ++i) {
    // 64-bit: coordinates far apart would overflow a 32-bit square.
    const int64_t dx = points[i].first - tx, dy = points[i].second - ty;
    const int64_t d = dx * dx + dy * dy;
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

namespace {

// The window's corner from a centre and half the window. A detection near
// the end of int32 (or one the scale carries there) has a centre past int32,
// whose truncation and corner overflowed; such a window lies off every
// frame, as does the one held at the end of the type, which scores alike.
int32_t CornerOf(float centre, int32_t half) {
  const int64_t corner = static_cast<int64_t>(PixelOf(centre)) - half;
  return static_cast<int32_t>(std::max<int64_t>(corner, std::numeric_limits<int32_t>::min()));
}

}  // namespace

float HogDetectorImpl::ScoreAround(size_t k, float cx, float cy) {
  const int32_t s = static_cast<int32_t>(window_heights_[k]);
  const int32_t window_width = static_cast<int32_t>(static_cast<double>(s) * 0.75);
  const int32_t left = CornerOf(cx, window_width / 2);
  const int32_t top = CornerOf(cy, s / 2);
  HogCandidate result;
  (void)extractor_->EvaluateAt(classifiers_[k].get(), left, top, 0.0f, &result);
  return result.score;
}

bool HogDetectorImpl::ScoreDetections(int32_t format, const uint8_t* pixels, int32_t width,
                                      int32_t height, std::vector<HogDetection>* detections) {
  if (detections == nullptr) return false;
  if (detections->empty()) return true;
  if (use_scaled_median_) {
    return ScoreDetectionsScaledMedian(format, pixels, width, height, detections);
  }
  return RescoreWithBestClassifier(format, pixels, width, height, detections);
}

bool HogDetectorImpl::RescoreWithBestClassifier(int32_t format, const uint8_t* pixels,
                                                int32_t width, int32_t height,
                                                std::vector<HogDetection>* detections) {
  if (detections == nullptr || detections->empty() || classifiers_.empty()) return false;
  if (std::none_of(detections->begin(), detections->end(),
                   [](const HogDetection& d) { return d.h > 0; })) {
    return false;
  }
  // A frame the extractor refuses (gray) would score every window on an
  // empty map: the scores stay as they were.
  if (!HandOver(format, pixels, width, height, 1.0f)) return false;
  for (HogDetection& d : *detections) {
    d.score = -10.0f;
    if (d.h <= 0) continue;
    size_t chosen = 0;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (size_t k = 0; k < classifiers_.size(); ++k) {
      if (classifiers_[k]->mirrored != d.is_left) continue;
      const int64_t diff =
          std::llabs(static_cast<int64_t>(static_cast<int32_t>(window_heights_[k])) - d.h);
      if (diff < best) {
        best = diff;
        chosen = k;
      }
    }
    d.score = ScoreAround(chosen, static_cast<float>(d.x) + static_cast<float>(d.w) * 0.5f,
                          static_cast<float>(d.y) + static_cast<float>(d.h) * 0.5f);
  }
  return true;
}

bool HogDetectorImpl::ScoreDetectionsScaledMedian(int32_t format, const uint8_t* pixels,
                                                  int32_t width, int32_t height,
                                                  std::vector<HogDetection>* detections) {
  const size_t nc = classifiers_.size(), nh = window_heights_.size();
  // An engine this rescoring cannot serve is reported on standard output and
  // left unscored; ending the process there, from inside the plug-in, would
  // take every stream with it.
  if (detections == nullptr || nc < 1 || nc > 2 || nh < 1 || nh > 2 || format != 3) {
    std::fputs("ScoreDetectionsScaledMedian::ERROR\n", stdout);
    std::fflush(stdout);
    return false;
  }
  std::vector<size_t> right;
  std::vector<std::pair<int32_t, int32_t>> corners;
  for (size_t i = 0; i < detections->size(); ++i) {
    const HogDetection& d = (*detections)[i];
    if (d.is_left) continue;
    right.push_back(i);
    corners.emplace_back(d.x, d.y);
  }
  if (right.empty()) return false;
  size_t m = FindMedianDetection(corners);
  while ((*detections)[right[m]].h == 0) {
    right.erase(right.begin() + static_cast<ptrdiff_t>(m));
    corners.erase(corners.begin() + static_cast<ptrdiff_t>(m));
    if (right.empty()) return false;
    m = FindMedianDetection(corners);
  }
  const HogDetection median = (*detections)[right[m]];
  const float scale = window_heights_[0] / static_cast<float>(median.h);
  if (!(scale > 0.0f) || !std::isfinite(scale)) return false;
  if (!HandOver(format, pixels, width, height, scale)) return false;
  size_t twin = detections->size();
  for (size_t i = 0; i < detections->size(); ++i) {
    const HogDetection& d = (*detections)[i];
    if (d.is_left && d.x == median.x && d.y == median.y && d.w == median.w && d.h == median.h) {
      twin = i;
      break;
    }
  }
  for (size_t i = 0; i < detections->size(); ++i) {
    HogDetection& d = (*detections)[i];
    d.score = -10.0f;
    if (d.h <= 0) continue;
    if (median_only_ && i != right[m] && i != twin) continue;
    size_t k = 0;
    while (k < nc && classifiers_[k]->mirrored != d.is_left) ++k;
    if (k == nc || k >= nh) continue;  // no classifier of that side
    d.score = ScoreAround(k, (static_cast<float>(d.x) + static_cast<float>(d.w) * 0.5f) * scale,
                          (static_cast<float>(d.y) + static_cast<float>(d.h) * 0.5f) * scale);
  }
  return true;
}

}  // namespace effects
