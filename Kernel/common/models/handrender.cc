#include "Kernel/common/models/handrender.h"

#include <algorithm>
#include <cmath>

namespace handmodels {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Capsule {
  double ax, ay, bx, by, r;  // box fractions (x of the width, y of the height)
};

// The open right hand in box fractions: thumb on the left.
struct Finger {
  double base_x, base_y, length, angle, radius;  // angle: degrees from straight up
};
constexpr Finger kFingers[5] = {
    {0.27, 0.70, 0.36, -58.0, 0.085},  // thumb
    {0.36, 0.50, 0.40, -10.0, 0.075},  // index
    {0.51, 0.48, 0.46, 0.0, 0.080},    // middle: its tip is the box top
    {0.65, 0.50, 0.42, 9.0, 0.075},    // ring
    {0.77, 0.56, 0.33, 20.0, 0.065},   // little
};

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
  t = std::min(std::max(t, 0.0), 1.0);
  const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

uint32_t HandRandom::Next() {
  // 64-bit linear congruential step, upper bits out.
  state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<uint32_t>(state_ >> 33);
}

double HandRandom::Uniform(double lo, double hi) {
  return lo + (hi - lo) * (static_cast<double>(Next()) / 2147483648.0);
}

int HandRandom::Int(int lo, int hi) {
  return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
}

std::vector<uint8_t> RenderHand(const HandRenderParams& p) {
  if (p.width < 1 || p.height < 1 || p.width > 4096 || p.height > 4096) return {};
  HandRandom random(p.seed);
  const int w = p.width, h = p.height;
  std::vector<float> rgb(static_cast<size_t>(w) * h * 3);

  // Background.
  double base[3];
  for (double& c : base) c = random.Uniform(20.0, 235.0);
  double slope[3][2] = {};
  if (p.background != HandBackground::kFlat) {
    for (auto& s : slope) {
      s[0] = random.Uniform(-60.0, 60.0) / w;
      s[1] = random.Uniform(-60.0, 60.0) / h;
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<size_t>(y) * w + x) * 3 + c] =
            static_cast<float>(base[c] + slope[c][0] * (x - w / 2) + slope[c][1] * (y - h / 2));
  if (p.background == HandBackground::kClutter) {
    const int shapes = random.Int(6, 18);
    for (int s = 0; s < shapes; ++s) {
      const bool ellipse = random.Int(0, 1) == 1;
      const double cx = random.Uniform(-0.1, 1.1) * w, cy = random.Uniform(-0.1, 1.1) * h;
      const double rx = random.Uniform(3.0, 0.35 * w), ry = random.Uniform(3.0, 0.35 * h);
      double colour[3];
      for (double& c : colour) c = random.Uniform(0.0, 255.0);
      const int x0 = std::max(0, static_cast<int>(cx - rx)), x1 = std::min(w - 1, static_cast<int>(cx + rx));
      const int y0 = std::max(0, static_cast<int>(cy - ry)), y1 = std::min(h - 1, static_cast<int>(cy + ry));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
          if (ellipse && u * u + v * v > 1.0) continue;
          for (int c = 0; c < 3; ++c)
            rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<float>(colour[c]);
        }
      }
    }
  }

  if (p.draw_hand) {
    const double bh = p.box_height, bw = 0.75 * p.box_height;
    const double cx = p.box_x + bw / 2, cy = p.box_y + bh / 2;
    const double ang = p.rotation * kPi / 180.0;
    const double ca = std::cos(ang), sa = std::sin(ang);
    // The hand's parts in box fractions; a left hand mirrors x.
    Capsule parts[6];
    for (int f = 0; f < 5; ++f) {
      const Finger& g = kFingers[f];
      const double a = (g.angle + (f == 2 ? 0.0 : (g.angle < 0 ? -p.spread : p.spread))) * kPi / 180.0;
      // Lengths in units of the box height, so tips reach the top.
      const double tip_x = g.base_x + std::sin(a) * g.length * bh / bw;
      const double tip_y = g.base_y - std::cos(a) * g.length + g.radius * bw / bh;
      parts[f] = {g.base_x, g.base_y, tip_x, tip_y, g.radius};
    }
    parts[5] = {0.53, 0.66, 0.52, 0.93, 0.26};  // palm and wrist
    const double shade = random.Uniform(0.85, 1.0);
    const int x0 = std::max(0, static_cast<int>(cx - bh)), x1 = std::min(w - 1, static_cast<int>(cx + bh));
    const int y0 = std::max(0, static_cast<int>(cy - bh)), y1 = std::min(h - 1, static_cast<int>(cy + bh));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        int inside = 0;
        double light = 0.0;
        for (int sy = 0; sy < 3; ++sy) {
          for (int sx = 0; sx < 3; ++sx) {
            // The sample in the hand's unrotated frame, in pixels from the centre.
            const double px = x + (sx + 0.5) / 3.0 - cx, py = y + (sy + 0.5) / 3.0 - cy;
            const double hx = ca * px + sa * py, hy = -sa * px + ca * py;
            double fx = hx / bw + 0.5;
            const double fy = hy / bh + 0.5;
            if (p.left) fx = 1.0 - fx;
            bool hit = false;
            double depth = 0.0;
            for (const Capsule& c : parts) {
              // Distances in box widths, so radii are fractions of the width.
              const double d = SegmentDistance(fx, fy * bh / bw, c.ax, c.ay * bh / bw, c.bx,
                                               c.by * bh / bw);
              if (d <= c.r) {
                hit = true;
                depth = std::max(depth, 1.0 - d / c.r);
              }
            }
            if (hit) {
              ++inside;
              light += 0.75 + 0.25 * std::sqrt(depth);
            }
          }
        }
        if (inside == 0) continue;
        const double cover = inside / 9.0;
        const double l = light / inside * shade;
        float* px = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        for (int c = 0; c < 3; ++c) {
          // skin is B, G, R; rgb holds B, G, R too.
          px[c] = static_cast<float>((1.0 - cover) * px[c] + cover * p.skin[c] * l);
        }
      }
    }
  }

  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    for (int c = 0; c < 3; ++c) {
      double v = rgb[i * 3 + c];
      if (p.noise > 0.0) v += random.Uniform(-p.noise, p.noise);
      out[i * 4 + c] = static_cast<uint8_t>(std::min(std::max(std::lround(v), 0L), 255L));
    }
    out[i * 4 + 3] = 255;
  }
  return out;
}

}  // namespace handmodels
