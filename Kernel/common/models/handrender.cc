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

// The square of the distance from (px, py) to the segment a-b.
double SegmentDistance2(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
  t = std::min(std::max(t, 0.0), 1.0);
  const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return ex * ex + ey * ey;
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

HandBackdrop RenderHandBackdrop(const HandRenderParams& p) {
  HandBackdrop backdrop;
  if (p.width < 1 || p.height < 1 || p.width > 4096 || p.height > 4096) return backdrop;
  HandRandom& random = backdrop.random;
  random = HandRandom(p.seed);
  const int w = p.width, h = p.height;
  std::vector<float>& rgb = backdrop.bgr;
  rgb.resize(static_cast<size_t>(w) * h * 3);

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
  return backdrop;
}

HandWindow DrawHand(const HandRenderParams& p, double shade, float* rgb) {
  HandWindow window;
  if (p.width < 1 || p.height < 1 || p.width > 4096 || p.height > 4096) return window;
  const int w = p.width, h = p.height;
  const double bh = p.box_height, bw = 0.75 * p.box_height;
  const double cx = p.box_x + bw / 2, cy = p.box_y + bh / 2;
  const double ang = p.rotation * kPi / 180.0;
  const double ca = std::cos(ang), sa = std::sin(ang);
  // The hand's parts in box fractions; a left hand mirrors x. Their y (and
  // below, each sample's) is taken in box widths, as the distances are.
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
  for (Capsule& c : parts) {
    c.ay = c.ay * bh / bw;
    c.by = c.by * bh / bw;
  }
  // Each part's box, a hair wider than the part: a sample outside every box
  // is outside the hand, so only the parts whose box holds it are measured
  // (a comparison instead of a distance). Boxes that are not finite (a box
  // height of 0) hold nothing, as such a hand's distances hit nothing.
  constexpr double kSlack = 1e-9;
  double part_box[6][4];
  for (int i = 0; i < 6; ++i) {
    const Capsule& c = parts[i];
    part_box[i][0] = std::min(c.ax, c.bx) - c.r - kSlack;
    part_box[i][1] = std::max(c.ax, c.bx) + c.r + kSlack;
    part_box[i][2] = std::min(c.ay, c.by) - c.r - kSlack;
    part_box[i][3] = std::max(c.ay, c.by) + c.r + kSlack;
  }
  int x0 = std::max(0, static_cast<int>(cx - bh)), x1 = std::min(w - 1, static_cast<int>(cx + bh));
  int y0 = std::max(0, static_cast<int>(cy - bh)), y1 = std::min(h - 1, static_cast<int>(cy + bh));
  // A pixel's samples lie within a third of a pixel of its centre on each
  // axis, under half a pixel (half a pixel / bw in box widths) from it.
  const double reach = bw > 0.0 ? 0.5 / bw : 0.0;
  const bool bounded = bw > 0.0 && std::isfinite(bw) && std::isfinite(cx) && std::isfinite(cy) &&
                       std::isfinite(ca) && std::isfinite(sa);
  if (bounded) {
    // The parts' boxes together, turned back onto the frame, with a pixel
    // to spare: no pixel beyond them is touched.
    double lo_x = part_box[0][0], hi_x = part_box[0][1], lo_y = part_box[0][2], hi_y = part_box[0][3];
    for (const auto& b : part_box) {
      lo_x = std::min(lo_x, b[0]);
      hi_x = std::max(hi_x, b[1]);
      lo_y = std::min(lo_y, b[2]);
      hi_y = std::max(hi_y, b[3]);
    }
    double px_lo = 1e300, px_hi = -1e300, py_lo = 1e300, py_hi = -1e300;
    for (double fx : {lo_x, hi_x}) {
      for (double fyw : {lo_y, hi_y}) {
        const double hx = ((p.left ? 1.0 - fx : fx) - 0.5) * bw, hy = fyw * bw - 0.5 * bh;
        const double qx = ca * hx - sa * hy, qy = sa * hx + ca * hy;
        px_lo = std::min(px_lo, qx);
        px_hi = std::max(px_hi, qx);
        py_lo = std::min(py_lo, qy);
        py_hi = std::max(py_hi, qy);
      }
    }
    x0 = std::max(x0, static_cast<int>(std::max(-1.0, std::floor(cx + px_lo) - 1.0)));
    x1 = std::min(x1, static_cast<int>(std::min(8192.0, std::ceil(cx + px_hi) + 1.0)));
    y0 = std::max(y0, static_cast<int>(std::max(-1.0, std::floor(cy + py_lo) - 1.0)));
    y1 = std::min(y1, static_cast<int>(std::min(8192.0, std::ceil(cy + py_hi) + 1.0)));
  }
  window = {x0, y0, x1, y1};
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      // The parts near enough to the pixel's centre for a sample to touch:
      // within the part's radius and half a pixel of it.
      int near[6];
      int nears = 0;
      {
        const double px = x + 0.5 - cx, py = y + 0.5 - cy;
        const double hx = ca * px + sa * py, hy = -sa * px + ca * py;
        double fx = hx / bw + 0.5;
        const double fyw = (hy / bh + 0.5) * bh / bw;
        if (p.left) fx = 1.0 - fx;
        for (int i = 0; i < 6; ++i) {
          const double* b = part_box[i];
          const Capsule& c = parts[i];
          if (!bounded || (fx >= b[0] - reach && fx <= b[1] + reach && fyw >= b[2] - reach && fyw <= b[3] + reach &&
                           SegmentDistance2(fx, fyw, c.ax, c.ay, c.bx, c.by) <= (c.r + reach) * (c.r + reach))) {
            near[nears++] = i;
          }
        }
      }
      if (nears == 0) continue;
      // The nine samples in the hand's unrotated frame, in pixels from the
      // centre, then each near part against all of them (independent work
      // the processor overlaps), then the samples' light in their order.
      double fx[9], fyw[9];
      for (int sy = 0; sy < 3; ++sy) {
        for (int sx = 0; sx < 3; ++sx) {
          const double px = x + (sx + 0.5) / 3.0 - cx, py = y + (sy + 0.5) / 3.0 - cy;
          const double hx = ca * px + sa * py, hy = -sa * px + ca * py;
          double sample_x = hx / bw + 0.5;
          const double fy = hy / bh + 0.5;
          if (p.left) sample_x = 1.0 - sample_x;
          fx[sy * 3 + sx] = sample_x;
          fyw[sy * 3 + sx] = fy * bh / bw;
        }
      }
      bool hit[9] = {};
      double depth[9] = {};
      for (int n = 0; n < nears; ++n) {
        const Capsule& c = parts[near[n]];
        // A square clearly beyond the radius's misses without its root.
        const double miss2 = c.r * c.r * (1.0 + 1e-9);
        for (int i = 0; i < 9; ++i) {
          // Distances in box widths, so radii are fractions of the width.
          const double d2 = SegmentDistance2(fx[i], fyw[i], c.ax, c.ay, c.bx, c.by);
          if (d2 > miss2) continue;
          const double d = std::sqrt(d2);
          if (d <= c.r) {
            hit[i] = true;
            depth[i] = std::max(depth[i], 1.0 - d / c.r);
          }
        }
      }
      int inside = 0;
      double light = 0.0;
      for (int i = 0; i < 9; ++i) {
        if (hit[i]) {
          ++inside;
          light += 0.75 + 0.25 * std::sqrt(depth[i]);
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
  return window;
}

std::vector<uint8_t> RenderHand(const HandRenderParams& p) {
  HandBackdrop backdrop = RenderHandBackdrop(p);
  if (backdrop.bgr.empty()) return {};
  const std::vector<float>& rgb = backdrop.bgr;
  if (p.draw_hand) DrawHand(p, DrawHandShade(&backdrop.random), backdrop.bgr.data());
  const size_t pixels = static_cast<size_t>(p.width) * p.height;
  std::vector<uint8_t> out(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) {
      double v = rgb[i * 3 + c];
      if (p.noise > 0.0) v += backdrop.random.Uniform(-p.noise, p.noise);
      out[i * 4 + c] = HandLevel(v);
    }
    out[i * 4 + 3] = 255;
  }
  return out;
}

}  // namespace handmodels
