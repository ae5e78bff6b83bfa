// End-to-end: every built-in image kernel through the page protocol on a
// generated clip, via the main job. Each row names an effect, its
// properties and a property that its output must have against its input.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/timeutils.h"
#include "effects/face/posedetector.h"
#include "host/pngfile.h"
#include "host/runjob.h"
#include "host/y4mfile.h"
#include "plugin/plugin.h"

namespace host {
namespace {

struct Captured {
  HostFrame in;
  HostFrame out;
  int64_t frames = 0;
};

void Capture(void* context, int64_t /*index*/, const HostFrame& in, const HostFrame& out) {
  auto* c = static_cast<Captured*>(context);
  c->in = in;
  c->out = out;
  ++c->frames;
}

int Luma(const Rgba& c) { return (21 * c.b + 22 * c.g + 21 * c.r) >> 6; }

using Check = std::function<void(const HostFrame& in, const HostFrame& out)>;

void SameSize(const HostFrame& in, const HostFrame& out) {
  ASSERT_EQ(out.width, in.width);
  ASSERT_EQ(out.height, in.height);
}

void ForEach(const HostFrame& in, const HostFrame& out,
             const std::function<void(int, int, const Rgba&, const Rgba&)>& f) {
  SameSize(in, out);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) f(x, y, in.at(x, y), out.at(x, y));
  }
}

struct Row {
  const char* name;
  const char* effects;
  Check check;
  int status = 0;  // 1: an effect refuses some of its properties, or a kernel logs errors
};

// Runs `chain` over `frames` frames of `clip` without pacing, handing every
// frame to `observer`; the job's exit status.
int RunObserved(const std::string& chain, const std::string& clip, int64_t frames,
                FrameObserver observer, void* context) {
  RunOptions options;
  std::string error;
  EXPECT_TRUE(ParseEffectList(chain, &options.effects, &error)) << error;
  options.in = clip;
  options.frames = frames;
  options.fast = true;
  options.quiet = true;
  RunSummary summary;
  const int status = RunJob(options, &summary, nullptr, observer, context);
  EXPECT_EQ(summary.frames, frames);
  EXPECT_EQ(summary.errors, 0);
  return status;
}

Captured RunChain(const std::string& chain, const std::string& clip, int64_t frames, int* status) {
  Captured captured;
  *status = RunObserved(chain, clip, frames, &Capture, &captured);
  return captured;
}

TEST(BuiltinKernels, EveryKernelThroughThePage) {
  const Row rows[] = {
      {"grayscale", "grayscale",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba&, const Rgba& o) {
           ASSERT_TRUE(o.r == o.g && o.g == o.b);
         });
       }},
      {"sepia", "sepia",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba&, const Rgba& o) {
           ASSERT_TRUE(o.r >= o.g && o.g >= o.b);
         });
       }},
      {"negative", "negative={\"enabled\":false}",  // properties are ignored
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           ASSERT_EQ(o, (Rgba{uint8_t(255 - i.r), uint8_t(255 - i.g), uint8_t(255 - i.b), 255}));
         });
       }},
      {"flip horizontal", "flip={\"horizontal\":true}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [&](int x, int y, const Rgba&, const Rgba& o) {
           ASSERT_EQ(o, in.at(in.width - 1 - x, y));
         });
       }},
      {"flip both", "flip={\"horizontal\":true,\"vertical\":true}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [&](int x, int y, const Rgba&, const Rgba& o) {
           ASSERT_EQ(o, in.at(in.width - 1 - x, in.height - 1 - y));
         });
       }},
      {"crop", "crop={\"top_left\":{\"x\":0.25,\"y\":0.5},\"width\":0.5,\"height\":0.25}",
       [](const HostFrame& in, const HostFrame& out) {
         // Fractions round to the nearest pixel: 65 x 49 gives (16, 25, 33, 12).
         ASSERT_EQ(out.width, 33);
         ASSERT_EQ(out.height, 12);
         for (int y = 0; y < out.height; ++y) {
           for (int x = 0; x < out.width; ++x) ASSERT_EQ(out.at(x, y), in.at(x + 16, y + 25));
         }
       }},
      // Strings carry what JSON numbers cannot: NaN and overflowing values.
      // The frame is left as it is, with an error per frame ("Crop region is
      // out of image.").
      {"crop of NaN width", "crop={\"width\":\"nan\",\"height\":\"1e300\"}",
       [](const HostFrame& in, const HostFrame& out) { ASSERT_EQ(out, in); }, 1},
      {"vignetting at a NaN focus", "vignetting={\"size\":\"inf\",\"focus\":{\"x\":\"nan\",\"y\":\"-1e300\"}}",
       [](const HostFrame& in, const HostFrame& out) { SameSize(in, out); }},
      {"resize", "resize={\"width\":32,\"height\":20,\"preserve_aspect_ratio\":false}",
       [](const HostFrame&, const HostFrame& out) {
         ASSERT_EQ(out.width, 32);
         ASSERT_EQ(out.height, 20);
       }},
      {"tint black", "tint={\"color\":{\"r\":0,\"g\":0,\"b\":0}}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           const int l = (581 * i.g + 172 * i.r + 57 * i.b) >> 10;
           ASSERT_EQ(o, (Rgba{uint8_t(l), uint8_t(l), uint8_t(l), 255}));
         });
       }},
      {"duotone one colour",
       "duotone={\"color1\":{\"r\":10,\"g\":20,\"b\":30},\"color2\":{\"r\":10,\"g\":20,\"b\":30}}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba&, const Rgba& o) {
           ASSERT_EQ(o, (Rgba{10, 20, 30, 255}));
         });
       }},
      {"whiteblack threshold", "whiteblack={\"white\":0.5,\"black\":0.5}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           ASSERT_EQ(o.r, i.r >= 128 ? 255 : 0);
           ASSERT_EQ(o.g, i.g >= 128 ? 255 : 0);
           ASSERT_EQ(o.b, i.b >= 128 ? 255 : 0);
         });
       }},
      {"warmify", "warmify",
       [](const HostFrame& in, const HostFrame& out) {
         int grays = 0;
         ForEach(in, out, [&](int, int, const Rgba& i, const Rgba& o) {
           if (i.r != i.g || i.g != i.b || i.r < 16) return;
           ++grays;  // a gray turns warm: red above blue, green between
           ASSERT_TRUE(o.r > o.b && o.r >= o.g && o.g >= o.b);
         });
         EXPECT_GT(grays, 0);
         // The white bar (235) through the warm curves.
         EXPECT_EQ(out.at(0, in.height - 1), (Rgba{224, 211, 211, 255}));
       }},
      {"sobel", "sobel",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba&, const Rgba& o) {
           ASSERT_TRUE(o.r == o.g && o.g == o.b && o.a == 255);
         });
       }},
      {"normalizebgr", "normalizebgr",
       [](const HostFrame& in, const HostFrame& out) {
         SameSize(in, out);
         double sum[3] = {0, 0, 0};
         for (const Rgba& o : out.pixels) {
           sum[0] += o.r;
           sum[1] += o.g;
           sum[2] += o.b;
         }
         for (double s : sum) EXPECT_NEAR(s / out.pixels.size(), 128.0, 6.0);
       }},
      {"grain", "grain={\"scale\":1.0}",
       [](const HostFrame& in, const HostFrame& out) {
         int changed = 0;
         ForEach(in, out, [&](int, int, const Rgba& i, const Rgba& o) {
           ASSERT_TRUE(o.r <= i.r && o.g <= i.g && o.b <= i.b);
           changed += o != i;
         });
         EXPECT_GT(changed, 0);
       }},
      {"vignetting", "vignetting={\"size\":0.3}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           ASSERT_TRUE(o.r <= i.r && o.g <= i.g && o.b <= i.b);
         });
         // Alpha 217 of black at the corner, about 2 at the centre.
         EXPECT_LT(Luma(out.at(0, 0)), Luma(in.at(0, 0)) / 4 + 2);
         const int cx = in.width / 2, cy = in.height / 2;
         EXPECT_NEAR(Luma(out.at(cx, cy)), Luma(in.at(cx, cy)), 4);
       }},
      {"temporal_blur at rate 1", "temporal_blur={\"learning_rate\":1.0}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) { ASSERT_EQ(o, i); });
       }},
      {"fisheye", "fisheye={\"scale\":0.8}",
       [](const HostFrame& in, const HostFrame& out) {
         SameSize(in, out);
         // Odd sizes: the centre stays; elsewhere the picture is magnified.
         EXPECT_EQ(out.at(in.width / 2, in.height / 2), in.at(in.width / 2, in.height / 2));
         EXPECT_NE(out, in);
       }},
      {"surface_blur", "surface_blur={\"window_size\":300}",
       [](const HostFrame& in, const HostFrame& out) {
         // Red ramps 7 levels a column and wraps to near 0 every 37 columns:
         // the ramps are smoothed, the wrap edges stay sharp.
         SameSize(in, out);
         int edges = 0, changed = 0;
         for (int y = 4; y < in.height - 4; ++y) {
           for (int x = 4; x + 5 < in.width; ++x) {
             changed += out.at(x, y) != in.at(x, y);
             if (in.at(x, y).r < in.at(x + 1, y).r + 200) continue;
             ++edges;
             int drop = 0;  // the edge may move by a pixel at half size
             for (int d = -1; d <= 1; ++d) drop = std::max(drop, out.at(x + d, y).r - out.at(x + d + 1, y).r);
             EXPECT_GT(drop, 150) << x << "," << y;
           }
         }
         EXPECT_GT(edges, 0);
         EXPECT_GT(changed, 0);
         for (const Rgba& o : out.pixels) ASSERT_EQ(o.a, 255);
       }},
      {"quantize", "quantize={\"interval_size\":64}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           const int l = (21 * i.b + 22 * i.g + 21 * i.r) >> 6;
           const int d = (l / 64) * 64 + 32 - l;
           auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
           ASSERT_EQ(o, (Rgba{uint8_t(clamp(i.r + d)), uint8_t(clamp(i.g + d)),
                              uint8_t(clamp(i.b + d)), 255}));
         });
       }},
      {"backlight", "backlight={\"backlight\":1.0}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           ASSERT_TRUE(o.r >= i.r && o.g >= i.g && o.b >= i.b);
         });
       }},
      {"color_matrix swaps red and blue",
       "color_matrix={\"matrix\":[0,0,1,0, 0,1,0,0, 1,0,0,0]}",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           ASSERT_EQ(o, (Rgba{i.b, i.g, i.r, 255}));
         });
       }},
      {"color_matrix refuses 9 entries",
       "color_matrix={\"matrix\":[0,0,1,0,1,0,1,0,0]}",
       [](const HostFrame& in, const HostFrame& out) { ASSERT_EQ(out, in); }, 1},
      {"color_temp", "color_temp={\"scale\":0.5}",
       [](const HostFrame& in, const HostFrame& out) {
         // The white bar at the bottom left: (235, 235, 235) -> (254, 239, 254).
         SameSize(in, out);
         const Rgba i = in.at(0, in.height - 1);
         ASSERT_EQ(i, (Rgba{235, 235, 235, 255}));
         EXPECT_EQ(out.at(0, in.height - 1), (Rgba{254, 239, 254, 255}));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int status = -1;
    Captured c = RunChain(row.effects, "gen:65x49", 3, &status);
    EXPECT_EQ(status, row.status);
    ASSERT_EQ(c.frames, 3);
    row.check(c.in, c.out);
  }
}

// Every frame of a run, in and out.
struct AllFrames {
  std::vector<HostFrame> in;
  std::vector<HostFrame> out;
};

void CaptureAll(void* context, int64_t /*index*/, const HostFrame& in, const HostFrame& out) {
  auto* c = static_cast<AllFrames*>(context);
  c->in.push_back(in);
  c->out.push_back(out);
}

// Runs `chain` over `frames` frames of `clip` and keeps them all.
AllFrames RunAll(const std::string& chain, const std::string& clip, int64_t frames, int status = 0) {
  AllFrames all;
  EXPECT_EQ(status, RunObserved(chain, clip, frames, &CaptureAll, &all));
  return all;
}

// The mean of each channel over the (2r + 1)-square box around (x, y).
std::array<double, 4> BoxMean(const HostFrame& f, int x, int y, int r) {
  std::array<double, 4> sum = {0, 0, 0, 0};
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      const Rgba& p = f.at(x + dx, y + dy);
      sum[0] += p.r;
      sum[1] += p.g;
      sum[2] += p.b;
      sum[3] += p.a;
    }
  }
  for (double& v : sum) v /= (2 * r + 1) * (2 * r + 1);
  return sum;
}

// Interior pixels (a border of r + 1 masked) are the box mean within 1.
void ExpectBoxMean(const HostFrame& in, const HostFrame& out, int r) {
  SameSize(in, out);
  for (int y = r + 1; y < in.height - r - 1; ++y) {
    for (int x = r + 1; x < in.width - r - 1; ++x) {
      const std::array<double, 4> m = BoxMean(in, x, y, r);
      const Rgba& o = out.at(x, y);
      const int got[4] = {o.r, o.g, o.b, o.a};
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(got[c], m[c], 1.0) << x << "," << y << " c" << c;
    }
  }
}

// Each channel of every output pixel lies within the min..max of its input's
// (2r + 1)-square window (clipped at the borders), the minimum taken down to
// an even value: the bound of any weighted mean of the window's bins, which
// a wrapped count or sum breaks.
void ExpectWithinWindowRange(const HostFrame& in, const HostFrame& out, int r) {
  SameSize(in, out);
  const int w = in.width, h = in.height;
  for (int c = 0; c < 3; ++c) {
    auto value = [&](int x, int y) {
      const Rgba& p = in.at(x, y);
      return c == 0 ? p.r : (c == 1 ? p.g : p.b);
    };
    // Row minima and maxima first, then over the columns of those.
    std::vector<uint8_t> row_min(static_cast<size_t>(w) * h), row_max(row_min.size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t lo = 255, hi = 0;
        for (int d = std::max(0, x - r); d <= std::min(w - 1, x + r); ++d) {
          lo = std::min(lo, value(d, y));
          hi = std::max(hi, value(d, y));
        }
        row_min[static_cast<size_t>(y) * w + x] = lo;
        row_max[static_cast<size_t>(y) * w + x] = hi;
      }
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint8_t lo = 255, hi = 0;
        for (int d = std::max(0, y - r); d <= std::min(h - 1, y + r); ++d) {
          lo = std::min(lo, row_min[static_cast<size_t>(d) * w + x]);
          hi = std::max(hi, row_max[static_cast<size_t>(d) * w + x]);
        }
        const Rgba& o = out.at(x, y);
        const uint8_t got = c == 0 ? o.r : (c == 1 ? o.g : o.b);
        // The histogram filter counts values in bins of two (bin j stands for 2j).
        ASSERT_TRUE(got >= (lo & ~1) && got <= hi) << x << "," << y << " c" << c << ": "
                                                   << int(got) << " outside " << int(lo) << ".."
                                                   << int(hi);
      }
    }
  }
}

// "step:WxH": a still clip of two flat colours, light orange left of the
// middle and dark blue right of it (a strong edge), written once as a Y4M
// file; other names are passed on.
// The clips ClipPath wrote, removed as the test program ends (one was left in
// the temp folder on every run); only by the process that wrote them.
struct WrittenClips {
  std::vector<std::string> paths;
  pid_t writer = getpid();
  ~WrittenClips() {
    if (getpid() != writer) return;
    for (const std::string& path : paths) std::remove(path.c_str());
  }
};

WrittenClips& Written() {
  static WrittenClips clips;
  return clips;
}

std::string ClipPath(const std::string& clip) {
  if (clip.rfind("step:", 0) != 0) return clip;
  int w = 0, h = 0;
  if (std::sscanf(clip.c_str() + 5, "%dx%d", &w, &h) != 2) return clip;
  const std::string path = (std::filesystem::path(::testing::TempDir()) /
                            ("me_step_" + std::to_string(w) + "x" + std::to_string(h) + "_" +
                             std::to_string(getpid()) + ".y4m"))
                               .string();
  if (std::filesystem::exists(path)) return path;
  HostFrame frame;
  frame.width = w;
  frame.height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      frame.pixels.push_back(x < w / 2 ? Rgba{230, 120, 90, 255} : Rgba{30, 40, 140, 255});
    }
  }
  Written().paths.push_back(path);
  Y4mWriter writer;
  EXPECT_TRUE(writer.Open(path));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(writer.Write(frame));
  return path;
}

// Pixels further than `margin` from the middle column are within
// `tolerance` of their input.
void FlatAwayFromTheStep(const HostFrame& in, const HostFrame& out, int margin, int tolerance) {
  ForEach(in, out, [&](int x, int y, const Rgba& i, const Rgba& o) {
    if (std::abs(x - in.width / 2) <= margin) return;
    ASSERT_LE(std::abs(o.r - i.r), tolerance) << x << "," << y;
    ASSERT_LE(std::abs(o.g - i.g), tolerance) << x << "," << y;
    ASSERT_LE(std::abs(o.b - i.b), tolerance) << x << "," << y;
  });
}

struct FilterRow {
  const char* name;
  const char* effects;
  const char* clip;
  Check check;
  int status = 0;  // 1: an effect refuses some of its properties, or a kernel logs errors
};

void Unchanged(const HostFrame& in, const HostFrame& out) { ASSERT_EQ(out, in); }

constexpr char kIdentity3[] =
    R"(convolution={"kernel_width":3,"kernel_height":3,"kernel":[0,0,0,0,1,0,0,0,0]})";

TEST(FilterEffects, EachEffectThroughThePage) {
  const FilterRow rows[] = {
      // 320 wide: the default window 15 scales to 7, a radius of 3.
      {"blur box mean", "blur", "gen:320x180",
       [](const HostFrame& in, const HostFrame& out) { ExpectBoxMean(in, out, 3); }},
      {"blur of the right part", R"(blur={"left":0.5,"width":0.75})", "gen:320x180",
       [](const HostFrame& in, const HostFrame& out) {
         SameSize(in, out);
         int changed = 0;
         for (int y = 0; y < in.height; ++y) {
           for (int x = 0; x < in.width; ++x) {
             if (x < in.width / 2) {
               ASSERT_EQ(out.at(x, y), in.at(x, y)) << x << "," << y;
             } else {
               changed += out.at(x, y) != in.at(x, y);
             }
           }
         }
         EXPECT_GT(changed, 0);
       }},
      {"blur window of one pixel", "blur", "gen:40x30", Unchanged},
      {"blur at the limits", R"(blur={"window_size":2147483647,"left":"1e300","top":"nan"})",
       "gen:320x180", Unchanged},
      {"blur of a huge window", R"(blur={"window_size":2147483647,"height":"1e300"})",
       "gen:320x180", SameSize},
      {"simple_bcs at zero", R"(simple_bcs={"brightness":0,"contrast":0,"saturation":0})",
       "gen:160x90",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           ASSERT_LE(std::abs(o.r - i.r), 1);
           ASSERT_LE(std::abs(o.g - i.g), 1);
           ASSERT_LE(std::abs(o.b - i.b), 1);
           ASSERT_EQ(o.a, i.a);
         });
       }},
      {"simple_bcs without saturation", R"(simple_bcs={"saturation":-1})", "gen:160x90",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [](int, int, const Rgba& i, const Rgba& o) {
           ASSERT_TRUE(o.r == o.g && o.g == o.b);
           ASSERT_EQ(o.a, i.a);
         });
       }},
      {"simple_bcs at the limits",
       R"(simple_bcs={"brightness":"nan","contrast":"1e300","saturation":"-inf"})",
       "gen:160x90", SameSize},
      // The histogram filter keeps flat areas within 1 (a bin stands for two
      // values); the separable one truncates each neighbour's term, so at
      // a window of 5 a flat area comes out up to 3 levels darker.
      {"bilateral flat areas", R"(bilateral={"separable":false})", "step:320x180",
       [](const HostFrame& in, const HostFrame& out) { FlatAwayFromTheStep(in, out, 6, 1); }},
      {"bilateral flat areas, separable", "bilateral", "step:320x180",
       [](const HostFrame& in, const HostFrame& out) { FlatAwayFromTheStep(in, out, 6, 3); }},
      {"bilateral without iterations", R"(bilateral={"iterations":0})", "gen:640x360", Unchanged},
      {"bilateral at the limits",
       R"(bilateral={"window_size":2147483647,"iterations":2147483647,)"
       R"("similarity_range":-2147483647})",
       "gen:160x90", SameSize},
      {"bilateral of NaN strings", R"(bilateral={"window_size":"nan","iterations":"1e300"})",
       "gen:160x90", SameSize},
      {"cartoon of 4:3", "cartoon", "gen:640x480",
       [](const HostFrame&, const HostFrame& out) {
         ASSERT_EQ(out.width, 278);
         ASSERT_EQ(out.height, 207);
       }},
      {"cartoon of 16:9", "cartoon", "gen:1280x720",
       [](const HostFrame&, const HostFrame& out) {
         ASSERT_EQ(out.width, 320);
         ASSERT_EQ(out.height, 180);
       }},
      // 320 x 180 passes the resize unchanged in size: a dark outline along
      // the step, the flat sides in their (smoothed) colours.
      {"cartoon of a step", "cartoon", "step:320x180",
       [](const HostFrame& in, const HostFrame& out) {
         FlatAwayFromTheStep(in, out, 8, 8);
         for (int y = 8; y < out.height - 8; ++y) {
           int darkest = 255;
           for (int x = out.width / 2 - 3; x <= out.width / 2 + 2; ++x) {
             const Rgba& o = out.at(x, y);
             darkest = std::min<int>(darkest, std::max({o.r, o.g, o.b}));
           }
           ASSERT_LT(darkest, 40) << y;
         }
       }},
      {"cartoon at the limits",
       R"(cartoon={"width":"1e300","height":2147483647,"window_size":-5,)"
       R"("iterations":2147483647,"white":"nan"})",
       "gen:160x90", [](const HostFrame&, const HostFrame& out) { ASSERT_GT(out.width, 0); }},
      // The configured size reaches the image operation at every width.
      {"convolution identity at 65", kIdentity3, "gen:65x49", Unchanged},
      // An identity leaves the frame as a refused matrix would: a shift by one
      // column shows the matrix applied at 1280 too.
      {"convolution shift at 1280",
       R"(convolution={"kernel_width":3,"kernel_height":3,"kernel":[0,0,0,0,0,1,0,0,0]})",
       "gen:1280x720",
       [](const HostFrame& in, const HostFrame& out) {
         ForEach(in, out, [&](int x, int y, const Rgba&, const Rgba& o) {
           ASSERT_EQ(o, in.at(std::min(x + 1, in.width - 1), y)) << x << "," << y;
         });
       }},
      {"convolution box", R"(convolution={"kernel_width":3,"kernel_height":3,"divisor":9,)"
                          R"("kernel":[1,1,1,1,1,1,1,1,1]})", "gen:320x180",
       [](const HostFrame& in, const HostFrame& out) {
         // The model of the image operation: single-precision sums times the
         // single-precision 1 / 9, truncated.
         SameSize(in, out);
         const float scale = 1.0f / 9.0f;
         for (int y = 1; y < in.height - 1; ++y) {
           for (int x = 1; x < in.width - 1; ++x) {
             int sum[3] = {0, 0, 0};
             for (int dy = -1; dy <= 1; ++dy) {
               for (int dx = -1; dx <= 1; ++dx) {
                 const Rgba& p = in.at(x + dx, y + dy);
                 sum[0] += p.r;
                 sum[1] += p.g;
                 sum[2] += p.b;
               }
             }
             const Rgba want = {uint8_t(std::trunc(float(sum[0]) * scale)),
                                uint8_t(std::trunc(float(sum[1]) * scale)),
                                uint8_t(std::trunc(float(sum[2]) * scale)), in.at(x, y).a};
             ASSERT_EQ(out.at(x, y), want) << x << "," << y;
           }
         }
       }},
      {"convolution of a page-sized matrix",
       R"(convolution={"kernel_width":1001,"kernel_height":3,"kernel":[0,0,0,0,1,0,0,0,0]})",
       "gen:320x180", Unchanged, 1},
      {"convolution at the limits",
       R"(convolution={"kernel_width":3,"kernel_height":3,"kernel":[1e300,-1e300,0,0,1,0,0,0,1],)"
       R"("divisor":"nan","bias":"1e300","top_left":{"x":"-1e300","y":"nan"},"width":"1e300"})",
       "gen:160x90", SameSize},
      {"low_bandwidth_sobel of 16:9", "low_bandwidth_sobel", "gen:1280x720",
       [](const HostFrame&, const HostFrame& out) {
         ASSERT_EQ(out.width, 160);
         ASSERT_EQ(out.height, 90);
         for (const Rgba& o : out.pixels) {
           for (uint8_t c : {o.r, o.g, o.b}) ASSERT_EQ(c % 64, 63);
           ASSERT_EQ(o.a, 255);
         }
       }},
      {"low_bandwidth_sobel of 4:3 without the negative", R"(low_bandwidth_sobel={"negative":false})",
       "gen:640x480",
       [](const HostFrame&, const HostFrame& out) {
         ASSERT_EQ(out.width, 138);
         ASSERT_EQ(out.height, 104);
         for (const Rgba& o : out.pixels) {
           for (uint8_t c : {o.r, o.g, o.b}) ASSERT_EQ(c % 64, 0);
           ASSERT_EQ(o.a, 255);
         }
       }},
      {"low_bandwidth_sobel at the limits",
       R"(low_bandwidth_sobel={"width":2147483647,"height":"1e300","window_size":2147483646,)"
       R"("learning_rate":"nan","bitmask":"-0000001"})",
       "gen:160x90", [](const HostFrame&, const HostFrame& out) { ASSERT_GT(out.width, 0); }, 1},
  };
  for (const FilterRow& row : rows) {
    SCOPED_TRACE(row.name);
    const AllFrames all = RunAll(row.effects, ClipPath(row.clip), 3, row.status);
    ASSERT_EQ(all.out.size(), 3u);
    row.check(all.in.back(), all.out.back());
  }
}

// Enabled before the first frame: every output is that frame, byte for byte,
// while the clip moves on.
TEST(FilterEffects, FreezeFrameHoldsTheFirstFrame) {
  const AllFrames all = RunAll("freeze_frame", "gen:64x48", 6);
  ASSERT_EQ(all.out.size(), 6u);
  EXPECT_NE(all.in[5], all.in[0]);
  for (size_t i = 0; i < all.out.size(); ++i) EXPECT_EQ(all.out[i], all.in[0]) << i;
}

// The histogram filter at the default window on a 1280-wide frame (23
// pixels, 529 values a window): the weighted means stay inside their windows.
TEST(FilterEffects, HistogramBilateralAt1280StaysInsideItsWindows) {
  const AllFrames all = RunAll(R"(bilateral={"separable":false})", "gen:1280x720", 1);
  ASSERT_EQ(all.out.size(), 1u);
  ExpectWithinWindowRange(all.in[0], all.out[0], 11);
}

TEST(BuiltinKernels, ChainsRunInOrderAndUnknownNamesFail) {
  int status = -1;
  // The chain runs in index order: grayscale last gives equal channels,
  // tint (red by default) last gives red above green.
  Captured c = RunChain("tint;grayscale", "gen:33x17", 2, &status);
  EXPECT_EQ(status, 0);
  ForEach(c.in, c.out, [](int, int, const Rgba&, const Rgba& o) {
    ASSERT_TRUE(o.r == o.g && o.g == o.b);
  });
  c = RunChain("grayscale;tint", "gen:33x17", 2, &status);
  EXPECT_EQ(status, 0);
  ForEach(c.in, c.out, [](int, int, const Rgba&, const Rgba& o) { ASSERT_GT(o.r, o.g); });
  // The meta effect chains built-in kernels from its properties.
  c = RunChain(R"(meta_effect={"init":[{"effect_handle":"t","id":"tint"},)"
               R"({"effect_handle":"g","id":"grayscale"}],)"
               R"("pipeline":[{"effect_handle":"t"},{"effect_handle":"g"}]})",
               "gen:33x17", 2, &status);
  EXPECT_EQ(status, 0);
  ForEach(c.in, c.out, [](int, int, const Rgba&, const Rgba& o) {
    ASSERT_TRUE(o.r == o.g && o.g == o.b);
  });
  EXPECT_NE(c.out, c.in);
  // A name the module does not offer stops the job before the clip (exit 2).
  RunOptions options;
  std::string error;
  ASSERT_TRUE(ParseEffectList("tint;no_such_effect", &options.effects, &error)) << error;
  options.in = "gen:33x17";
  options.quiet = true;
  RunSummary summary;
  std::ostringstream err;
  EXPECT_EQ(2, RunJob(options, &summary, &err));
  EXPECT_EQ(0, summary.frames);
  EXPECT_NE(std::string::npos, err.str().find("unknown effect \"no_such_effect\"")) << err.str();
}

TEST(BuiltinKernels, EffectListParsing) {
  std::vector<EffectSpec> effects;
  std::string error;
  ASSERT_TRUE(ParseEffectList(R"(sepia; vignetting={"size":0.35,"t":"a;b"} ;grain)", &effects,
                              &error));
  ASSERT_EQ(effects.size(), 3u);
  EXPECT_EQ(effects[1].name, "vignetting");
  EXPECT_EQ(effects[1].properties["t"].asString(), "a;b");
  EXPECT_FALSE(ParseEffectList("sepia={1,2}", &effects, &error));
  EXPECT_FALSE(ParseEffectList("={}", &effects, &error));
  EXPECT_FALSE(ParseEffectList("grain=[1]", &effects, &error));
}

// `run --resource KEY=FILE`: the file reaches the module as a data URI and an
// effect finds it under KEY ("swap" hands the picture out for the first frame).
TEST(BuiltinKernels, ResourceFilesReachTheChain) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("me_run_resource_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "pic.png").string();
  HostFrame picture;
  picture.width = 12;
  picture.height = 6;
  for (int i = 0; i < 72; ++i) {
    picture.pixels.push_back(Rgba{uint8_t(i * 3), uint8_t(200 - i), uint8_t(i * 2 + 9), 255});
  }
  ASSERT_TRUE(WritePngFile(file, picture));

  RunOptions options;
  std::string error;
  ASSERT_TRUE(ParseEffectList(R"(swap={"resource_key":"pic"})", &options.effects, &error)) << error;
  options.in = "gen:12x6";
  options.frames = 1;
  options.fast = true;
  options.quiet = true;
  options.resources.emplace_back("pic", file);
  RunSummary summary;
  Captured captured;
  EXPECT_EQ(0, RunJob(options, &summary, nullptr, &Capture, &captured));
  EXPECT_EQ(0, summary.errors);
  EXPECT_EQ(1, captured.frames);
  EXPECT_EQ(picture, captured.out);

  // The command line: the same job exits 0; a resource file that cannot be
  // read stops it before any frame (2).
  const std::string good = "pic=" + file;
  const std::string bad = "pic=" + (dir / "none.png").string();
  const char* effects = R"(swap={"resource_key":"pic"})";
  for (const auto& [resource, status] : {std::pair{good, 0}, std::pair{bad, 2}}) {
    const char* argv[] = {"run", "--effects", effects, "--in", "gen:12x6", "--frames", "2",
                          "--fast", "--quiet", "--resource", resource.c_str()};
    EXPECT_EQ(status, RunMain(static_cast<int>(std::size(argv)), const_cast<char**>(argv))) << resource;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// A face whose nose tip is found on frames 0-9 and from 30 on.
class BlinkingFace : public effects::FaceDetector {
 public:
  void Detect(int32_t frame_number, effects::EffectImage* image) override {
    PoseDetector::Detect(frame_number, image);
    records_.clear();
    if (frame_number < 10 || frame_number >= 30) {
      effects::FacePoseRecord face;
      face.landmarks[effects::kNoseTip] = {32, 24};
      records_.push_back(face);
    }
  }
};

TEST(FrameClock, OverlayTimeoutsFollowTheFramesNotTheWallClock) {
  BlinkingFace face;
  RunOptions options;
  std::string error;
  ASSERT_TRUE(ParseEffectList(
      R"(face_overlay={"location":"nose_tip","scale_reference_frame":"face","timeout":500})",
      &options.effects, &error)) << error;
  options.in = "gen:64x48";
  options.frames = 40;
  options.fast = true;
  options.quiet = true;
  options.frame_clock = true;
  options.prepare_module = [&face](effects::EffectsPluginInstance* instance) {
    instance->effect_factory()->SetFaceDetector(&face);
  };
  std::mutex mutex;
  std::vector<std::pair<bool, uint32_t>> changes;  // visible, module time
  options.on_notification = [&](const Json::Value& message) {
    if (!message.isMember("overlay_visibility_changed")) return;
    std::lock_guard<std::mutex> lock(mutex);
    changes.emplace_back(message["overlay_visibility_changed"]["visible"].asBool(), base::Time());
  };
  RunSummary summary;
  EXPECT_EQ(0, RunJob(options, &summary, nullptr));
  // Last seen on frame 9 (1297 ms); gone on frame 25 (528 ms later), back on 30.
  const std::vector<std::pair<bool, uint32_t>> expected = {{false, 1000 + 33 * 25},
                                                           {true, 1000 + 33 * 30}};
  EXPECT_EQ(changes, expected);
}

}  // namespace
}  // namespace host
