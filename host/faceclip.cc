/*
 * Renders one frame of a face clip by inverse mapping. FaceClipPoseAt turns a frame's index into a
 * pose, and FaceClipFrame walks the output pixels, carries each back through that pose into the
 * photograph, blends four neighbours and adds noise. No state outlives a call, so frames can be
 * made in any order.
 */
#include "host/faceclip.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOutside = 110.0;

// Rounds before clamping, so 255.4 gives 255 and -3 gives 0 instead of wrapping round.
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Gaussian noise from a fixed generator (Box-Muller over mt19937's own
// 32-bit words), so a clip is the same on every standard library.
class Noise {
 public:
  explicit Noise(uint32_t seed) : engine_(seed) {}
  double Next() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    // Adding 1 keeps u1 above zero, where the logarithm would be infinite.
    const double u1 = (static_cast<double>(engine_()) + 1.0) / 4294967297.0;
    const double u2 = static_cast<double>(engine_()) / 4294967296.0;
    const double r = std::sqrt(-2.0 * std::log(u1));
    spare_ = r * std::sin(2.0 * kPi * u2);
    has_spare_ = true;
    return r * std::cos(2.0 * kPi * u2);
  }

 private:
  std::mt19937 engine_;
  double spare_ = 0;
  bool has_spare_ = false;
};

}  // namespace

FaceClipPose FaceClipPoseAt(int32_t index, int32_t count, int32_t width, int32_t height,
                            double max_roll) {
  // A clip of one frame takes the starting pose instead of dividing by zero.
  const double t = count > 1 ? static_cast<double>(index) / (count - 1) : 0.0;
  FaceClipPose p;
  p.cx = width * (0.25 + 0.5 * t);
  p.cy = height * (5.0 / 12.0 + std::sin(kPi * t) / 6.0);
  p.zoom = 1.0 - 0.4 * std::cos(2.0 * kPi * t);
  p.roll = max_roll * std::sin(2.0 * kPi * t);
  p.gain = 0.7 + 0.5 * t;
  p.offset = 20.0 * std::cos(kPi * t);
  p.noise = 6.0 * t;
  return p;
}

HostFrame FaceClipFrame(const HostFrame& photo, const FaceBox& face, double base_side,
                        const FaceClipPose& pose, int32_t width, int32_t height, uint32_t seed,
                        uint32_t index) {
  HostFrame out;
  out.width = std::max(width, 0);
  out.height = std::max(height, 0);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  // Frame pixels per photograph pixel.
  const double scale = face.side > 0 ? pose.zoom * base_side / face.side : 0.0;
  // The mapping below divides by scale, so a face without a side returns the frame as resized.
  if (scale <= 0 || !std::isfinite(scale)) return out;
  const double c = std::cos(pose.roll * kPi / 180.0), s = std::sin(pose.roll * kPi / 180.0);
  const int32_t pw = photo.width, ph = photo.height;
  // The product wraps modulo 2^32; under one seed, different indices still seed the engine
  // differently.
  Noise noise(seed * 2654435761u + index);
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      // The frame pixel turned back and scaled into the photograph.
      const double dx = x - pose.cx, dy = y - pose.cy;
      // With roll 90 and scale 2, the offset (25, 15) maps back to (7.5, -12.5) from the face's
      // centre.
      const double sx = (c * dx + s * dy) / scale + face.cx;
      const double sy = (-s * dx + c * dy) / scale + face.cy;
      double v[3] = {kOutside, kOutside, kOutside};
      if (pw >= 2 && ph >= 2 && sx >= 0 && sy >= 0 && sx <= pw - 1 && sy <= ph - 1) {
        // At the last column sx is pw - 1, so x0 stops at pw - 2 and fx becomes 1, keeping x0 + 1
        // inside the photograph.
        const int32_t x0 = std::min(static_cast<int32_t>(sx), pw - 2);
        const int32_t y0 = std::min(static_cast<int32_t>(sy), ph - 2);
        const double fx = sx - x0, fy = sy - y0;
        const Rgba a = photo.at(x0, y0), b = photo.at(x0 + 1, y0);
        const Rgba d = photo.at(x0, y0 + 1), e = photo.at(x0 + 1, y0 + 1);
        const uint8_t Rgba::*channels[3] = {&Rgba::r, &Rgba::g, &Rgba::b};
        for (int k = 0; k < 3; ++k) {
          const uint8_t Rgba::*ch = channels[k];
          const double top = a.*ch * (1 - fx) + b.*ch * fx;
          const double bottom = d.*ch * (1 - fx) + e.*ch * fx;
          v[k] = (top * (1 - fy) + bottom * fy) * pose.gain + pose.offset;
        }
      }
      Rgba& p = out.pixels[static_cast<size_t>(y) * out.width + x];
      // Three draws per pixel, even outside the photograph, keep the noise pattern independent of
      // pose and picture.
      p.r = ToByte(v[0] + pose.noise * noise.Next());
      p.g = ToByte(v[1] + pose.noise * noise.Next());
      p.b = ToByte(v[2] + pose.noise * noise.Next());
      p.a = 255;
    }
  }
  return out;
}

}  // namespace host
