#include "Kernel/common/src/FaceRecognition/facefunctions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

const int32 kMirrorTableSize = 242;

struct MirrorTable {
  int32 partner[kMirrorTableSize];
  constexpr MirrorTable() : partner() {
    for (int32 i = 0; i < kMirrorTableSize; ++i) partner[i] = -1;
    const int32 pairs[][2] = {{0, 1},     {2, 5},     {3, 4},     {12, 13},   {43, 44},
                              {220, 224}, {221, 227}, {222, 226}, {223, 225}, {230, 231},
                              {232, 233}, {234, 235}, {236, 237}, {240, 241}};
    for (const auto& p : pairs) {
      partner[p[0]] = p[1];
      partner[p[1]] = p[0];
    }
    for (int32 id : {6, 9, 10, 11, 45, 200, 210}) partner[id] = id;
  }
};

constexpr MirrorTable kMirrorTable;

// The positions of the first eye nodes in node order; false without both.
// A repeated id met before the other one replaces the earlier position.
bool eyeNodes(const egp_SpatialGraph& graphA, ets_Float3DVec& leftA, ets_Float3DVec& rightA) {
  bool seen0 = false;
  bool seen1 = false;
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
    const egp_SpatialNode& node = graphA.node(i);
    if (node.id == 0) {
      leftA = node.position;
      seen0 = true;
    } else if (node.id == 1) {
      rightA = node.position;
      seen1 = true;
    }
    if (seen0 && seen1) return true;
  }
  return false;
}

// Rotation about the integer centre, moved so that the whole turned image
// starts at (0, 0); widthA/heightA receive the canvas size.
ets_Float2DAlt canvasRotation(const eim_Image& sourceA, float angleA, int32& widthA, int32& heightA, const char* kSig) {
  // A NaN or infinite angle gives NaN corners, whose size has no meaning.
  if (!std::isfinite(angleA)) throw ert_Error("%s:\nangle '%f' is not a finite number", kSig, static_cast<double>(angleA));
  const int32 w = sourceA.width();
  const int32 h = sourceA.height();
  ets_Float2DAlt alt;
  alt.setRotation(angleA, ets_Float2DVec(static_cast<float>(w / 2), static_cast<float>(h / 2)));
  const float fw = static_cast<float>(w);
  const float fh = static_cast<float>(h);
  const ets_Float2DVec corners[4] = {ets_Float2DVec(0.0f, 0.0f), ets_Float2DVec(fw, 0.0f), ets_Float2DVec(fw, fh),
                                     ets_Float2DVec(0.0f, fh)};
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  for (const ets_Float2DVec& corner : corners) {
    ets_Float2DVec p = alt * corner;
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  alt.vec.x += -minX;
  alt.vec.y += -minY;
  // The canvas size in int32, not in 16 bits: a canvas beyond 32767 pixels
  // would wrap to a wrong or negative size.
  const double sizes[2] = {std::round(static_cast<double>(maxX - minX)), std::round(static_cast<double>(maxY - minY))};
  for (double s : sizes) {
    if (!(s >= 0.0 && s <= static_cast<double>(INT32_MAX))) {
      throw ert_Error("%s:\nrotated image size '%f' is out of range", kSig, s);
    }
  }
  widthA = static_cast<int32>(sizes[0]);
  heightA = static_cast<int32>(sizes[1]);
  return alt;
}

// The band of radii, in pixels of the amplitude image, for wave numbers
// kMinA to kMaxA on an image of width widthA.
void bandRadii(int32 widthA, float kMinA, float kMaxA, float& rMinA, float& rMaxA) {
  const double scale = static_cast<double>(widthA / 2) * (1.0 / M_PI);
  rMinA = static_cast<float>(kMinA * scale);
  rMaxA = static_cast<float>(kMaxA * scale);
}

inline float radiusAt(int32 widthA, int32 heightA, int32 xA, int32 yA) {
  const float dx = static_cast<float>(widthA / 2 - xA);
  const float dy = static_cast<float>(heightA / 2 - yA);
  return std::sqrt(dx * dx + dy * dy);
}

// Fade, normalise and transform the working image into amplitudes.
void amplitudes(eim_FloatImage& workA, eim_FloatImage& amplitudeA) {
  vfr_suppressBackground(workA);
  vfr_normalizeVec(workA);
  egc_FFT2D fft;
  fft.imageTrafo(workA, amplitudeA);
}

// The section of widthA x heightA centred on (xA, yA) as a float image of
// 2 (widthA / 2) by 2 (heightA / 2) pixels, zero where it leaves the image.
void sectionOf(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA, eim_FloatImage& workA) {
  const int64 hw = widthA / 2;
  const int64 hh = heightA / 2;
  const int64 corners[4] = {xA - hw, yA - hh, xA + hw, yA + hh};
  for (int64 c : corners) {
    if (c < INT32_MIN || c > INT32_MAX) {
      throw ert_Error("vfr_spectrumRing: section ( %i, %i, %i, %i ) is out of range", xA, yA, widthA, heightA);
    }
  }
  workA.copy(imageA, ets_IntRect(static_cast<int32>(corners[0]), static_cast<int32>(corners[1]),
                                 static_cast<int32>(corners[2]), static_cast<int32>(corners[3])));
}

// The band's weighted amplitudes of the upper half of the amplitude image,
// row by row, cut to the count found and scaled to length 1.
void ringVec(const eim_FloatImage& amplitudeA, ets_FloatVec& outA, float kMinA, float kMaxA) {
  const int32 w = amplitudeA.width();
  const int32 h = amplitudeA.height();
  float rMin, rMax;
  bandRadii(w, kMinA, kMaxA, rMin, rMax);
  outA.size(amplitudeA.size() / 2);
  int32 count = 0;
  for (int32 y = 0; y < h / 2; ++y) {
    for (int32 x = 0; x < w; ++x) {
      const float r = radiusAt(w, h, x, y);
      if (rMin <= r && r < rMax) outA.data[count++] = r * amplitudeA.data[static_cast<int64>(y) * w + x];
    }
  }
  outA.size(count);
  outA.normalize();
}

// Round and clamp to [loA, hiA] in float, so that no NaN or huge value
// reaches the conversion.
inline int32 clampedRound(float vA, float loA, float hiA) {
  return static_cast<int32>(std::round(std::clamp(vA, loA, hiA)));
}

}  // namespace

int32 vfr_mirrorId(int32 idA) {
  return idA >= 0 && idA < kMirrorTableSize ? kMirrorTable.partner[idA] : -1;
}

void vfr_mirrorIds(egp_SpatialGraph& graphA) {
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
    egp_SpatialNode& node = graphA.node(i);
    const int32 partner = vfr_mirrorId(node.id);
    if (partner < 0) {
      throw ert_Error("%s:\n id '%i' cannot be mirrored", "void vfr_mirrorIds( egp_SpatialGraph& graphA )", node.id);
    }
    node.id = partner;
  }
}

ets_Float3DVec vfr_eyeCenter(const egp_SpatialGraph& graphA) {
  ets_Float3DVec p0, p1;
  if (!eyeNodes(graphA, p0, p1)) {
    throw ert_Error("ets_Float3DVec vfr_eyeCenter( const egp_SpatialGraph& graphA ): no eye nodes found");
  }
  // Finite eyes past half the float range (3e38 and 2e38) overflowed the
  // float sum, and their centre, which lies in the range, came out infinite:
  // such a component alone is halved from its sum in double.
  const auto half = [](float aA, float bA) {
    const float m = (aA + bA) * 0.5f;
    if (std::isinf(m) && std::isfinite(aA) && std::isfinite(bA)) {
      return static_cast<float>((static_cast<double>(aA) + bA) * 0.5);
    }
    return m;
  };
  return ets_Float3DVec(half(p0.x, p1.x), half(p0.y, p1.y), half(p0.z, p1.z));
}

float vfr_eyeDistance(const egp_SpatialGraph& graphA) {
  ets_Float3DVec p0, p1;
  if (!eyeNodes(graphA, p0, p1)) return -1.0f;
  const double dx = static_cast<double>(p0.x) - p1.x;
  const double dy = static_cast<double>(p0.y) - p1.y;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float vfr_eyeDistance3D(const egp_SpatialGraph& graphA) {
  ets_Float3DVec p0, p1;
  if (!eyeNodes(graphA, p0, p1)) return -1.0f;
  const double dx = static_cast<double>(p0.x) - p1.x;
  const double dy = static_cast<double>(p0.y) - p1.y;
  const double dz = static_cast<double>(p0.z) - p1.z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

uint32 vfr_imageStamp(const eim_ByteImage& imageA, int32 samplesA) {
  // Fewer than one sample gives a grid of step width / 0.
  if (samplesA < 1) {
    throw ert_Error("uint32 vfr_imageStamp( const eim_ByteImage& imageA, int32 samplesA ):\nsample count '%i' is below 1",
                    samplesA);
  }
  const int64 w = imageA.width();
  const int64 h = imageA.height();
  const int64 s = static_cast<int64>(std::sqrt(static_cast<double>(samplesA)));
  const int64 xStep = std::max<int64>(1, w / s);
  const int64 yStep = std::max<int64>(1, h / s);
  uint32 a = static_cast<uint32>(w);
  uint32 b = static_cast<uint32>(h);
  const uint8* pixels = imageA.data;
  for (int64 y = 0; y < h; y += 2 * yStep) {
    for (int64 x = 0; x < w; x += xStep) a += pixels[y * w + x];
    if (y + yStep >= h) break;
    for (int64 x = xStep / 2; x < w; x += xStep) b += pixels[(y + yStep) * w + x];
  }
  const uint32 stamp = (a << 16) + (b & 0xffffu);
  return stamp == 0 ? 1 : stamp;
}

ets_Float2DAlt vfr_rotateImage(const eim_ByteImage& sourceA, float angleA, eim_ByteImage& outA) {
  int32 width, height;
  ets_Float2DAlt alt = canvasRotation(
      sourceA, angleA, width, height,
      "ets_Float2DAlt vfr_rotateImage( const eim_ByteImage& srcImageA, float angleA, eim_ByteImage& dstImageA )");
  outA.warp(sourceA, alt, width, height);
  return alt;
}

ets_Float2DAlt vfr_rotateImage(const eim_RGBByteImage& sourceA, float angleA, eim_RGBByteImage& outA) {
  int32 width, height;
  ets_Float2DAlt alt = canvasRotation(
      sourceA, angleA, width, height,
      "ets_Float2DAlt vfr_rotateImage( const eim_RGBByteImage& srcImageA, float angleA, eim_RGBByteImage& dstImageA )");
  outA.warp(sourceA, alt, width, height);
  return alt;
}

void vfr_spectrumRingVec(const eim_Image& imageA, ets_FloatVec& outA, float kMinA, float kMaxA) {
  eim_FloatImage work;
  work.copy(imageA, ets_IntRect(0, 0, imageA.width(), imageA.height()));
  eim_FloatImage amplitude;
  amplitudes(work, amplitude);
  ringVec(amplitude, outA, kMinA, kMaxA);
}

// The section forms scan the amplitude image's own size, 2 (w / 2) by
// 2 (h / 2): an odd width or height would otherwise read or write one
// column or row past it.
void vfr_spectrumRingVec(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                         ets_FloatVec& outA, float kMinA, float kMaxA) {
  eim_FloatImage work;
  sectionOf(imageA, xA, yA, widthA, heightA, work);
  eim_FloatImage amplitude;
  amplitudes(work, amplitude);
  ringVec(amplitude, outA, kMinA, kMaxA);
}

void vfr_spectrumRingVec(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, ets_FloatVec& outA, float kMinA,
                         float kMaxA, ebs_FloatArr& profileSumA, ebs_IntArr& profileCountA) {
  eim_FloatImage work;
  sectionOf(imageA, xA, yA, widthA, widthA, work);
  eim_FloatImage amplitude;
  amplitudes(work, amplitude);
  ringVec(amplitude, outA, kMinA, kMaxA);
  const int32 bins = profileSumA.size();
  if (bins == 0 || profileCountA.size() != bins) return;
  const int32 w = amplitude.width();
  const int32 h = amplitude.height();
  const float perRadius = static_cast<float>(bins) * (1.0f / static_cast<float>(w / 2));
  for (int32 y = 0; y < h / 2; ++y) {
    for (int32 x = 0; x < w; ++x) {
      const float r = radiusAt(w, h, x, y);
      // Round to nearest, halves to even: a radius on the boundary of two
      // bins (P r / (w / 2) = k + 0.5) goes to the even one.
      const int32 bin = std::min(
          static_cast<int32>(std::nearbyint(std::clamp(perRadius * r, 0.0f, static_cast<float>(bins)))), bins - 1);
      profileSumA[bin] += r * amplitude.data[static_cast<int64>(y) * w + x];
      profileCountA[bin] += 1;
    }
  }
}

void vfr_spectrumRingImage(const eim_Image& imageA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                           eim_FloatImage& outA, float kMinA, float kMaxA) {
  eim_FloatImage work;
  sectionOf(imageA, xA, yA, widthA, heightA, work);
  amplitudes(work, outA);
  const int32 w = outA.width();
  const int32 h = outA.height();
  float rMin, rMax;
  bandRadii(w, kMinA, kMaxA, rMin, rMax);
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w; ++x) {
      const float r = radiusAt(w, h, x, y);
      float& p = outA.data[static_cast<int64>(y) * w + x];
      p = rMin <= r && r < rMax ? p * r : 0.0f;
    }
  }
}

ebs_Complex vfr_gaborCoefficient(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kA,
                                 float sigmaA, float cutA) {
  const float k2 = kA.x * kA.x + kA.y * kA.y;
  const float s2 = sigmaA * sigmaA;
  // A cut of 1 or less has no disc (its radius would be the root of a
  // negative number); NaN arguments have none either.
  if (k2 == 0.0f || s2 == 0.0f || !(cutA > 1.0f)) return ebs_Complex(0.0f, 0.0f);
  const float g = k2 / s2;
  if (!(g > 0.0f) || !std::isfinite(g) || !std::isfinite(posA.x) || !std::isfinite(posA.y)) {
    return ebs_Complex(0.0f, 0.0f);
  }
  const float r2 = static_cast<float>(2.0 * std::log(static_cast<double>(cutA)) / g);
  const float radius = std::sqrt(r2);
  if (!std::isfinite(radius)) return ebs_Complex(0.0f, 0.0f);
  // The window, corners clamped to the image in float before they become
  // integers: a huge radius stays a whole-image window.
  const float fw = static_cast<float>(imageA.width());
  const float fh = static_cast<float>(imageA.height());
  const int32 minX = clampedRound(posA.x - radius, 0.0f, fw);
  const int32 maxX = clampedRound(posA.x + radius, 0.0f, fw);
  const int32 minY = clampedRound(posA.y - radius, 0.0f, fh);
  const int32 maxY = clampedRound(posA.y + radius, 0.0f, fh);
  const int32 w = imageA.width();
  float sc = 0.0f, ss = 0.0f, re = 0.0f, im = 0.0f, sum = 0.0f;
  int32 count = 0;
  for (int32 y = minY; y < maxY; ++y) {
    const float dy = posA.y - static_cast<float>(y) - 0.5f;
    const float half = std::sqrt(std::max(r2 - dy * dy, 0.0f));
    const int32 x0 = std::max(clampedRound(posA.x - half, 0.0f, fw), minX);
    const int32 x1 = std::min(clampedRound(posA.x + half, 0.0f, fw), maxX);
    for (int32 x = x0; x < x1; ++x) {
      const float value = imageA.data[static_cast<int64>(y) * w + x];
      const float dx = posA.x - static_cast<float>(x) - 0.5f;
      const float weight = static_cast<float>(g * std::exp(static_cast<double>(-g * (dx * dx + dy * dy) / 2.0f)));
      const double phase = static_cast<double>(kA.x * dx + kA.y * dy);
      const float wc = weight * static_cast<float>(std::cos(phase));
      const float ws = weight * static_cast<float>(std::sin(phase));
      sc += wc;
      ss += ws;
      re += wc * value;
      im += ws * value;
      sum += value;
      ++count;
    }
  }
  if (count > 0) {
    const float mean = sum / static_cast<float>(count);
    re -= sc * mean;
    im -= ss * mean;
  }
  return ebs_Complex(re, im);
}
