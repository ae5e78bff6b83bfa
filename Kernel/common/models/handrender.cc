#include "Kernel/common/models/handrender.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// A part ready to be measured against many samples: its segment's start,
// step and squared length, and its end as the start plus the step (which
// need not be the part's own end to the bit).
struct Part {
  double ax, ay, dx, dy, len2, end_x, end_y, r;
};

Part MakePart(const Capsule& c) {
  const double dx = c.bx - c.ax, dy = c.by - c.ay;
  return {c.ax, c.ay, dx, dy, dx * dx + dy * dy, c.ax + dx, c.ay + dy, c.r};
}

// The square of the distance from (px, py) to the part's segment: the
// projection's parameter, clamped to 0..1, then the offset from that point.
// A projection before the start or past the end takes that end's offset
// without the division, the bytes the clamped parameter gives (a parameter
// of 0 or -0 leaves the start, one of 1 the start plus the step); not a
// number (a part that is not finite) goes through the division as before.
[[gnu::always_inline]] inline double Distance2(const Part& c, double px, double py) {
  const double ux = px - c.ax, uy = py - c.ay;
  double ex, ey;
  if (!(c.len2 > 0.0)) {
    ex = px - (c.ax + 0.0 * c.dx);
    ey = py - (c.ay + 0.0 * c.dy);
  } else {
    const double along = ux * c.dx + uy * c.dy;
    if (along <= 0.0) {
      ex = ux;
      ey = uy;
    } else if (along >= c.len2) {
      ex = px - c.end_x;
      ey = py - c.end_y;
    } else {
      // 0 <= t <= 1 here: the quotient of a smaller positive number.
      const double t = along / c.len2;
      ex = px - (c.ax + t * c.dx);
      ey = py - (c.ay + t * c.dy);
    }
  }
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
  if (x1 < x0 || y1 < y0) return window;
  Part measured[6];
  for (int i = 0; i < 6; ++i) measured[i] = MakePart(parts[i]);
  // Each column's offsets from the centre turned onto the hand's axes, ca *
  // px and -sa * px, for its three sample columns and its centre (slot 3),
  // and each row's sa * py and ca * py, computed once instead of at every
  // pixel: a sample's turned offsets are then one sum each.
  const int cols = x1 - x0 + 1, rows = y1 - y0 + 1;
  std::vector<double> turned_cols(static_cast<size_t>(cols) * 8), turned_rows(static_cast<size_t>(rows) * 8);
  for (int x = x0; x <= x1; ++x) {
    double* col = &turned_cols[static_cast<size_t>(x - x0) * 8];
    for (int s = 0; s < 4; ++s) {
      const double px = s == 3 ? x + 0.5 - cx : x + (s + 0.5) / 3.0 - cx;
      col[s] = ca * px;
      col[4 + s] = -sa * px;
    }
  }
  for (int y = y0; y <= y1; ++y) {
    double* row = &turned_rows[static_cast<size_t>(y - y0) * 8];
    for (int s = 0; s < 4; ++s) {
      const double py = s == 3 ? y + 0.5 - cy : y + (s + 0.5) / 3.0 - cy;
      row[s] = sa * py;
      row[4 + s] = ca * py;
    }
  }
  // Whether a point (box fractions, y in box widths) lies within `reach` of
  // a part: its box first, a comparison instead of a distance.
  auto within = [&](int i, double fx, double fyw, double reach_i) {
    const double* b = part_box[i];
    const double r = parts[i].r;
    return fx >= b[0] - reach_i && fx <= b[1] + reach_i && fyw >= b[2] - reach_i && fyw <= b[3] + reach_i &&
           Distance2(measured[i], fx, fyw) <= (r + reach_i) * (r + reach_i);
  };
  auto draw_pixel = [&](int x, int y, const int* candidates, int count) {
    const double* col = &turned_cols[static_cast<size_t>(x - x0) * 8];
    const double* row = &turned_rows[static_cast<size_t>(y - y0) * 8];
    // The parts near enough to the pixel's centre for a sample to touch:
    // within the part's radius and half a pixel of it.
    int near[6];
    int nears = 0;
    {
      const double hx = col[3] + row[3], hy = col[7] + row[7];
      double fx = hx / bw + 0.5;
      const double fyw = (hy / bh + 0.5) * bh / bw;
      if (p.left) fx = 1.0 - fx;
      for (int n = 0; n < count; ++n) {
        if (!bounded || within(candidates[n], fx, fyw, reach)) near[nears++] = candidates[n];
      }
    }
    if (nears == 0) return;
    // The nine samples in box fractions (y in box widths), then each near
    // part against all of them (independent work the processor overlaps),
    // then the samples' light in their order.
    double fx[9], fyw[9];
    for (int sy = 0; sy < 3; ++sy) {
      for (int sx = 0; sx < 3; ++sx) {
        const double hx = col[sx] + row[sy], hy = col[4 + sx] + row[4 + sy];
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
      const Part& c = measured[near[n]];
      // A square clearly beyond the radius's misses without its root.
      const double miss2 = c.r * c.r * (1.0 + 1e-9);
      for (int i = 0; i < 9; ++i) {
        // Distances in box widths, so radii are fractions of the width.
        const double d2 = Distance2(c, fx[i], fyw[i]);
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
    if (inside == 0) return;
    const double cover = inside / 9.0;
    const double l = light / inside * shade;
    float* out = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    for (int c = 0; c < 3; ++c) {
      // skin is B, G, R; rgb holds B, G, R too.
      out[c] = static_cast<float>((1.0 - cover) * out[c] + cover * p.skin[c] * l);
    }
  };
  // The window in blocks of pixels: a block whose centre is beyond a part's
  // reach by more than its own half diagonal (2.2 px) has no pixel near
  // that part, so a pixel tests only its block's parts and most of the
  // window's empty corners and gaps between the fingers cost one test a
  // block. The block's reach has room for its rounding wherever a box is a
  // 64th of a pixel to a million pixels wide; outside that every block
  // keeps every part, and the pixels decide alone.
  constexpr int kBlock = 4;
  const bool blocked = bounded && bw >= 1.0 / 64 && bw <= 1e6;
  const double block_reach = 3.0 / bw;
  for (int by = y0; by <= y1; by += kBlock) {
    for (int bx = x0; bx <= x1; bx += kBlock) {
      int candidates[6];
      int count = 0;
      if (blocked) {
        const double px = bx + 0.5 * kBlock - cx, py = by + 0.5 * kBlock - cy;
        const double hx = ca * px + sa * py, hy = -sa * px + ca * py;
        double fx = hx / bw + 0.5;
        const double fyw = (hy / bh + 0.5) * bh / bw;
        if (p.left) fx = 1.0 - fx;
        for (int i = 0; i < 6; ++i) {
          if (within(i, fx, fyw, block_reach)) candidates[count++] = i;
        }
      } else {
        for (int i = 0; i < 6; ++i) candidates[count++] = i;
      }
      if (count == 0) continue;
      for (int y = by; y <= std::min(y1, by + kBlock - 1); ++y) {
        for (int x = bx; x <= std::min(x1, bx + kBlock - 1); ++x) draw_pixel(x, y, candidates, count);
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
