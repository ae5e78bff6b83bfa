#include "Kernel/common/src/PoseFeature/facenormalize.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"

namespace {

bool allFinite(const eim_FloatImage& imageA) {
  for (int32 i = 0; i < imageA.size(); ++i) {
    if (!std::isfinite(imageA.data[i])) return false;
  }
  return true;
}

// Finite pixels whose float sum or sum of squares passes the float range
// (magnitudes about 1e19 and beyond) gave an infinite deviation, and with it
// an image of zeros, or an infinite mean and NaN pixels: such an image alone
// is normalised with its sums taken in double, every other keeps its float
// steps.
void normalizeWide(eim_FloatImage& imageA) {
  const int32 n = imageA.size();
  double sum = 0.0;
  double sqrSum = 0.0;
  for (int32 i = 0; i < n; ++i) {
    const double p = imageA.data[i];
    sum += p;
    sqrSum += p * p;
  }
  const double mean = sum / n;
  const double sigma = std::sqrt(sqrSum / n - mean * mean);
  const double scale = sigma > 0.0 ? 1.0 / sigma : 0.0;
  for (int32 i = 0; i < n; ++i) imageA.data[i] = static_cast<float>((imageA.data[i] - mean) * scale);
}

}  // namespace

void vfr_normalizeVec(eim_FloatImage& imageA) {
  const int32 n = imageA.size();
  if (n <= 0) return;
  float sum = 0.0f;
  float sqrSum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    sum += imageA.data[i];
    sqrSum += imageA.data[i] * imageA.data[i];
  }
  if ((!std::isfinite(sum) || !std::isfinite(sqrSum)) && allFinite(imageA)) {
    normalizeWide(imageA);
    return;
  }
  const float count = static_cast<float>(n);
  const float mean = sum / count;
  const float e2 = sqrSum / count;
  const float sigma = std::sqrt(e2 - mean * mean);
  // A negative variance gives NaN here, which is no deviation either.
  const float scale = sigma > 0.0f ? static_cast<float>(1.0 / static_cast<double>(sigma)) : 0.0f;
  for (int32 i = 0; i < n; ++i) imageA.data[i] = (imageA.data[i] - mean) * scale;
}

void vfr_suppressBackground(eim_FloatImage& imageA) {
  const int32 n = imageA.size();
  if (n <= 0) return;
  const int32 w = imageA.widthE;
  const int32 h = imageA.heightE;
  // The ramp's slope is 8 over half the width: no slope below two columns.
  if (w < 2) throw ert_Error("void vfr_suppressBackground( eim_FloatImage& imageA ):\nimage width '%i' is below 2", w);
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) sum += imageA.data[i];
  float mean = sum / static_cast<float>(n);
  if (!std::isfinite(sum) && allFinite(imageA)) {
    // Finite pixels whose float sum passes the float range: the mean (which
    // lies in it) from the sum in double, not an infinite one that made
    // every pixel infinite or NaN.
    double wide = 0.0;
    for (int32 i = 0; i < n; ++i) wide += imageA.data[i];
    mean = static_cast<float>(wide / n);
  }
  const int32 cx = w / 2;
  const int32 cy = h / 2;
  const float r0 = static_cast<float>(cx - w / 8);
  const float k = 8.0f / static_cast<float>(cx);
  for (int32 x = 0; x < w; ++x) {
    for (int32 y = 0; y < h; ++y) {
      const float dx = static_cast<float>(cx - x);
      const float dy = static_cast<float>(cy - y);
      const float r = std::sqrt(dx * dx + dy * dy);
      const float s = static_cast<float>(1.0 / (1.0 + std::exp(static_cast<double>(k * (r - r0)))));
      float& p = imageA.data[static_cast<int64>(y) * w + x];
      p = static_cast<float>(static_cast<double>(mean) * (1.0 - static_cast<double>(s)) + static_cast<double>(s * p));
    }
  }
}
