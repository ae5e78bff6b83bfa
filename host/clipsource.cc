#include "host/clipsource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/personscene.h"

namespace host {
namespace {

// The generated demo clip: a sky gradient, a sun that moves across it,
// rolling hills and a row of colour bars, so colour, tone and geometry
// effects all show.
HostFrame DemoFrame(int32_t width, int32_t height, uint32_t index) {
  HostFrame f;
  f.width = width;
  f.height = height;
  f.timestamp = index / 30.0;
  f.pixels.resize(static_cast<size_t>(width) * height);
  const float t = static_cast<float>(index) / 30.0f;
  const float sun_x = width * (0.15f + 0.7f * (0.5f + 0.5f * std::sin(t * 0.8f)));
  const float sun_y = height * (0.3f - 0.1f * std::cos(t * 0.8f));
  const float sun_r = height * 0.09f;
  const int bars_top = height - height / 8;
  static const Rgba kBars[7] = {{235, 235, 235, 255}, {235, 235, 16, 255}, {16, 235, 235, 255},
                                {16, 235, 16, 255},   {235, 16, 235, 255}, {235, 16, 16, 255},
                                {16, 16, 235, 255}};
  for (int y = 0; y < height; ++y) {
    const float fy = static_cast<float>(y) / height;
    for (int x = 0; x < width; ++x) {
      Rgba& c = f.pixels[static_cast<size_t>(y) * width + x];
      c.a = 255;
      if (y >= bars_top) {
        c = kBars[(x * 7) / width];
        continue;
      }
      const float hill = height * (0.62f + 0.06f * std::sin(x * 0.015f + t * 0.5f) +
                                   0.03f * std::sin(x * 0.047f - t));
      if (y > hill) {
        const float shade = 0.6f + 0.4f * (1.0f - (y - hill) / (bars_top - hill + 1.0f));
        const bool stripe = ((x + y + static_cast<int>(index) * 2) / 24) % 2 == 0;
        c.r = static_cast<uint8_t>((stripe ? 70 : 50) * shade);
        c.g = static_cast<uint8_t>((stripe ? 150 : 120) * shade);
        c.b = static_cast<uint8_t>(40 * shade);
        continue;
      }
      const float dx = x - sun_x, dy = y - sun_y;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d < sun_r) {
        c.r = 255;
        c.g = static_cast<uint8_t>(220 - 60 * d / sun_r);
        c.b = 90;
        continue;
      }
      const float glow = std::max(0.0f, 1.0f - (d - sun_r) / (sun_r * 3.0f));
      c.r = static_cast<uint8_t>(std::min(255.0f, 70 + 150 * fy + 80 * glow));
      c.g = static_cast<uint8_t>(std::min(255.0f, 120 + 80 * fy + 50 * glow));
      c.b = static_cast<uint8_t>(std::min(255.0f, 230 - 90 * fy));
    }
  }
  return f;
}

bool ParseSize(const std::string& text, int32_t* w, int32_t* h) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  char* end = nullptr;
  const long a = std::strtol(text.c_str(), &end, 10);
  if (end != text.c_str() + x) return false;
  const long b = std::strtol(text.c_str() + x + 1, &end, 10);
  if (*end != '\0' || a < 2 || b < 2 || a > 4096 || b > 4096) return false;
  *w = static_cast<int32_t>(a);
  *h = static_cast<int32_t>(b);
  return true;
}

}  // namespace

bool ClipSource::Open(const std::string& spec, int64_t limit, std::string* error) {
  std::string text = spec.empty() ? "gen:640x360" : spec;
  if (text.rfind("gen:", 0) == 0) {
    // gen:WxH[;scene=person|face|hand][;seed=N][;light=N]
    std::vector<std::string> parts;
    size_t start = 4;
    for (;;) {
      const size_t semi = text.find(';', start);
      parts.push_back(text.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    bool ok = ParseSize(parts[0], &width_, &height_);
    for (size_t i = 1; ok && i < parts.size(); ++i) {
      const size_t eq = parts[i].find('=');
      ok = eq != std::string::npos && ParseSceneKey(parts[i].substr(0, eq), parts[i].substr(eq + 1), &scene_);
    }
    if (!ok) {
      *error = "bad generated clip: " + text +
               " (gen:WxH with W and H from 2 to 4096, then ;scene=person|face|hand, ;seed=N, ;light=N)";
      return false;
    }
    clip_ = MakeSceneClip(scene_, width_, height_);
    generated_ = true;
    limit_ = limit >= 0 ? limit : kDefaultGenFrames;
    return true;
  }
  if (!reader_.Open(text)) {
    *error = "cannot read the clip " + text + ": " + reader_.error();
    return false;
  }
  rate_ = reader_.rate();
  limit_ = limit;
  return true;
}

bool ClipSource::Next(HostFrame* frame) {
  if (limit_ >= 0 && index_ >= limit_) return false;
  const uint32_t n = static_cast<uint32_t>(index_);
  if (clip_) {
    *frame = clip_->Frame(n);
  } else if (generated_) {
    *frame = scene_.kind == SceneSpec::kPerson ? PersonSceneFrame(width_, height_, n)
                                               : DemoFrame(width_, height_, n);
  } else if (!reader_.Next(frame)) {
    return false;
  }
  frame->timestamp = static_cast<double>(index_) * rate_.frame_seconds();
  ++index_;
  return true;
}

}  // namespace host
