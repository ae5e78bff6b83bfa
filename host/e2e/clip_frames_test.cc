// End-to-end: the clip media_effects_host writes, as a user meets it — frames
// of changing sizes scaled into one clip (--size), the input's frame rate and
// header tags kept (--rate), and the times the module sees following that
// rate.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/timeutils.h"
#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "host/e2e/hostcall.h"
#include "host/pngfile.h"
#include "host/runjob.h"
#include "host/y4mfile.h"
#include "plugin/plugin.h"

namespace host {
namespace {

// The module's clock at each frame the swinging effect saw.
std::mutex g_swing_lock;
std::vector<uint32_t> g_swing_times;  // guarded by g_swing_lock

// Halves every other frame it sees (the second, the fourth, ...), as a chain
// that crops or resizes as it goes would, and notes the module's clock.
class SwingKernel : public effects::VideoKernel {
 public:
  SwingKernel() : VideoKernel("size_swing") {}
  void ProcessVideo(uint32_t /*frame_number*/, effects::EffectImage* image) override {
    {
      std::lock_guard<std::mutex> lock(g_swing_lock);
      g_swing_times.push_back(base::Time());
    }
    if (seen_++ % 2 == 1) image->Resize(image->width() / 2, image->height() / 2);
  }

 private:
  int seen_ = 0;
};

class SwingEffect : public effects::Effect {
 public:
  SwingEffect() { AddKernel(new SwingKernel); }
  ~SwingEffect() override { DeleteKernels(); }
};

void AddSwing(effects::EffectsPluginInstance* instance) {
  instance->effect_factory()->RegisterEffect("size_swing", new effects::DefaultEffectCreator<SwingEffect>);
  std::lock_guard<std::mutex> lock(g_swing_lock);
  g_swing_times.clear();
}

// `media_effects_host run` with these arguments.
e2e::Outcome RunHostLine(std::vector<std::string> args) {
  args.insert(args.begin(), "run");
  return e2e::Host(std::move(args));
}

std::string HeaderLine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::getline(file, line);
  return line;
}

// Every frame of a clip file; empty when it cannot be read.
std::vector<HostFrame> ClipFrames(const std::string& path) {
  std::vector<HostFrame> frames;
  Y4mReader reader;
  if (!reader.Open(path)) return frames;
  for (HostFrame frame; reader.Next(&frame);) frames.push_back(frame);
  return frames;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ClipFramesTest : public ::testing::Test {
 protected:
  ClipFramesTest()
      : dir_(std::filesystem::path(::testing::TempDir()) / ("me_clip_frames_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~ClipFramesTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // A clip of `frames` grey frames of 16 x 8 with this header.
  // `frame_tags`: each frame's FRAME line tags, in turn (none past them).
  void PutClip(const std::string& name, const std::string& header, int frames,
               const std::vector<std::string>& frame_tags = {}) const {
    std::ofstream file(dir_ / name, std::ios::binary);
    file << header << "\n";
    for (int i = 0; i < frames; ++i) {
      const std::string tags = static_cast<size_t>(i) < frame_tags.size() ? " " + frame_tags[i] : "";
      file << "FRAME" << tags << "\n" << std::string(16 * 8 * 3 / 2, static_cast<char>(0x80 + i));
    }
  }
  // The FRAME lines of the clip at `path` (16 x 8), in turn.
  std::vector<std::string> FrameLines(const std::filesystem::path& path) const {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::getline(file, line);
    std::vector<std::string> lines;
    while (std::getline(file, line)) {
      lines.push_back(line);
      file.ignore(16 * 8 * 3 / 2);
    }
    return lines;
  }
  std::filesystem::path dir_;
};

// A chain whose frames change size still makes one clip: frames of another
// size than the first are scaled to it, with one warning, while the PNG files
// keep each frame's own size. --size sets the clip's size for every frame.
TEST_F(ClipFramesTest, FramesOfChangingSizesAreScaledIntoOneClip) {
  RunOptions plain;
  plain.in = "gen:64x32";
  plain.frames = 4;
  plain.fast = true;
  plain.quiet = true;
  plain.out = Path("plain.y4m");
  RunSummary summary;
  std::ostringstream quiet;
  ASSERT_EQ(0, RunJob(plain, &summary, &quiet)) << quiet.str();
  const std::vector<HostFrame> unchanged = ClipFrames(plain.out);
  ASSERT_EQ(4u, unchanged.size());

  const struct {
    const char* name;
    int32_t width, height;  // --size; 0: none
    const char* header;
  } rows[] = {
      {"first", 0, 0, "YUV4MPEG2 W64 H32 F30:1 Ip A1:1 C420jpeg"},
      {"sized", 48, 24, "YUV4MPEG2 W48 H24 F30:1 Ip A1:1 C420jpeg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options = plain;
    std::string error;
    ASSERT_TRUE(ParseEffectList("size_swing", &options.effects, &error)) << error;
    options.prepare_module = AddSwing;
    options.out = Path(std::string(row.name) + ".y4m");
    options.png = Path(std::string(row.name) + "_%d.png");
    options.png_every = 1;
    options.size_width = row.width;
    options.size_height = row.height;
    std::ostringstream err;
    EXPECT_EQ(0, RunJob(options, &summary, &err)) << err.str();
    // The warning once, where the size first changed; none with --size.
    const std::string warning = "warning: the chain changed the frame size (frame 1 is 32x16, the first 64x32): " +
                                options.out + " holds every frame scaled to 64x32";
    EXPECT_EQ(row.width == 0 ? 1u : 0u, Count(err.str(), "warning: the chain changed the frame size")) << err.str();
    if (row.width == 0) {
      EXPECT_NE(std::string::npos, err.str().find(warning)) << err.str();
    }
    EXPECT_EQ(row.header, HeaderLine(options.out));
    const std::vector<HostFrame> frames = ClipFrames(options.out);
    ASSERT_EQ(4u, frames.size());
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(n);
      HostFrame png;
      ASSERT_TRUE(ReadPngFile(Path(std::string(row.name) + "_" + std::to_string(n) + ".png"), &png));
      EXPECT_EQ(n % 2 == 1 ? 32 : 64, png.width);
      EXPECT_EQ(n % 2 == 1 ? 16 : 32, png.height);
      const int32_t width = row.width > 0 ? row.width : 64, height = row.height > 0 ? row.height : 32;
      ASSERT_EQ(width, frames[n].width);
      ASSERT_EQ(height, frames[n].height);
      if (row.width != 0) continue;
      // The halved frame, scaled back, is the same picture in the same place.
      double difference = 0;
      for (size_t i = 0; i < frames[n].pixels.size(); ++i) {
        const Rgba a = frames[n].pixels[i], b = unchanged[n].pixels[i];
        difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
      }
      EXPECT_LT(difference / (3.0 * frames[n].pixels.size()), n % 2 == 1 ? 8.0 : 1.0);
    }
  }
}

// The clip written keeps the input's frame rate, interlacing, pixel aspect,
// chroma siting and X tags; a generated clip is 30 fps unless --rate says otherwise, and
// --rate replaces a file's own rate.
TEST_F(ClipFramesTest, TheClipKeepsTheInputsRateAndTags) {
  PutClip("pal.y4m", "YUV4MPEG2 W16 H8 F25:1 It A128:117 XCOLORRANGE=LIMITED XYSCSS=420MPEG2 C420mpeg2", 3);
  PutClip("mixed.y4m", "YUV4MPEG2 C420jpeg W16 H8 Im F0:0", 3, {"Itip", "Ibi?"});
  PutClip("bare.y4m", "YUV4MPEG2 W16 H8", 2);
  const struct {
    std::vector<std::string> args;
    const char* header;
  } rows[] = {
      // The chroma siting and its X tag stay as the input gives them.
      {{"--in", Path("pal.y4m")}, "YUV4MPEG2 W16 H8 F25:1 It A128:117 XCOLORRANGE=LIMITED XYSCSS=420MPEG2 C420mpeg2"},
      {{"--in", Path("pal.y4m"), "--rate", "30000:1001"},
       "YUV4MPEG2 W16 H8 F30000:1001 It A128:117 XCOLORRANGE=LIMITED XYSCSS=420MPEG2 C420mpeg2"},
      // Mixed interlacing is told frame by frame, and kept so (it was
      // written as I?, the frames' tags dropped); an unknown rate is 30 fps.
      {{"--in", Path("mixed.y4m")}, "YUV4MPEG2 W16 H8 F30:1 Im C420jpeg"},
      {{"--in", Path("bare.y4m")}, "YUV4MPEG2 W16 H8 F30:1 C420jpeg"},
      {{"--in", "gen:16x8", "--frames", "2"}, "YUV4MPEG2 W16 H8 F30:1 Ip A1:1 C420jpeg"},
      {{"--in", "gen:16x8", "--frames", "2", "--rate", "25"}, "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.header);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--fast", "--quiet", "--out", Path("out.y4m")});
    const e2e::Outcome run = RunHostLine(args);
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(row.header, HeaderLine(Path("out.y4m")));
  }
  // Each frame keeps its own I tag, through a chain that gives each frame's
  // result a frame later (sepia) and one that does not (copy).
  for (const char* chain : {"sepia", "copy"}) {
    SCOPED_TRACE(chain);
    const e2e::Outcome run =
        RunHostLine({"--in", Path("mixed.y4m"), "--effects", chain, "--fast", "--quiet", "--out", Path("out.y4m")});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ((std::vector<std::string>{"FRAME Itip", "FRAME Ibi?", "FRAME"}), FrameLines(Path("out.y4m")));
  }
}

// The frames handed to the module carry times at the clip's rate, and with
// --clock frames the module's clock steps a frame's time with each.
TEST_F(ClipFramesTest, FrameTimesFollowTheClipsRate) {
  PutClip("pal.y4m", "YUV4MPEG2 W16 H8 F25:1 Ip A1:1 C420jpeg", 4);
  const struct {
    std::string in;
    FrameRate rate;  // --rate; 0:0 none
    double frame_seconds;
    uint32_t frame_ms;
  } rows[] = {
      {Path("pal.y4m"), {0, 0}, 0.04, 40},
      {"gen:16x8", {0, 0}, 1 / 30.0, 33},
      {"gen:16x8", {50, 1}, 0.02, 20},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.in + " " + std::to_string(row.frame_ms));
    std::vector<double> times;
    auto note_times = [](void* context, int64_t, const HostFrame&, const HostFrame& out) {
      static_cast<std::vector<double>*>(context)->push_back(out.timestamp);
    };
    RunOptions options;
    options.in = row.in;
    options.frames = 4;
    options.fast = true;
    options.quiet = true;
    options.rate = row.rate;
    options.frame_clock = true;
    RunSummary summary;
    std::ostringstream err;
    // Without effects the module puts each frame as it came: its time too.
    ASSERT_EQ(0, RunJob(options, &summary, &err, note_times, &times)) << err.str();
    ASSERT_EQ(4u, times.size());
    for (size_t n = 0; n < times.size(); ++n) EXPECT_NEAR(n * row.frame_seconds, times[n], 1e-9) << n;

    std::string error;
    ASSERT_TRUE(ParseEffectList("size_swing", &options.effects, &error)) << error;
    options.prepare_module = AddSwing;
    ASSERT_EQ(0, RunJob(options, &summary, &err)) << err.str();
    std::lock_guard<std::mutex> lock(g_swing_lock);
    // The four frames and the one fed again to collect the last result.
    ASSERT_EQ(5u, g_swing_times.size());
    for (size_t n = 1; n < g_swing_times.size(); ++n) {
      EXPECT_EQ(row.frame_ms, g_swing_times[n] - g_swing_times[n - 1]) << n;
    }
  }
}

// A paced run waits from the first frame: frame n is fed n frame times after
// the first, and the run ends when the last has had its time, with a chain
// (which hands each result back a frame late) or without. The schedule is
// read from the pacing's clock hook, not waited out.
TEST_F(ClipFramesTest, APacedRunWaitsFromTheFirstFrame) {
  const struct {
    const char* name;
    const char* effects;
    FrameRate rate;
    std::vector<double> due;  // seconds after the first frame
  } rows[] = {
      {"a chain", "sepia", {1, 1}, {0, 1, 2, 3, 4, 5}},
      {"no effect", "", {1, 1}, {0, 1, 2, 3, 4, 5}},
      {"a chain at 4 fps", "sepia;grain", {4, 1}, {0, 0.25, 0.5, 0.75, 1, 1.25}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options;
    std::string error;
    ASSERT_TRUE(ParseEffectList(row.effects, &options.effects, &error)) << error;
    options.in = "gen:16x8";
    options.frames = 5;
    options.quiet = true;
    options.rate = row.rate;
    std::vector<double> due;
    options.pace_wait = [&due](double seconds) { due.push_back(seconds); };
    RunSummary summary;
    std::ostringstream err;
    ASSERT_EQ(0, RunJob(options, &summary, &err)) << err.str();
    EXPECT_EQ(5, summary.frames);
    // Whole multiples of a frame time that is a power of two: exact.
    EXPECT_EQ(row.due, due);
  }
}

// What the summary says, and the options' values that are refused.
TEST_F(ClipFramesTest, SummaryAndOptions) {
  const e2e::Outcome run = RunHostLine({"--in", "gen:16x8", "--frames", "3", "--fast", "--out", Path("s.y4m")});
  EXPECT_EQ(0, run.status) << run.err;
  // "frames 3, 0.01 s (chain 812 fps; source 0.00 s, outputs 0.00 s), ..."
  const size_t at = run.out.find("frames 3, ");
  ASSERT_NE(std::string::npos, at) << run.out;
  char* end = nullptr;
  const double seconds = std::strtod(run.out.c_str() + at + 10, &end);
  EXPECT_GE(seconds, 0.0);
  EXPECT_EQ(0u, std::string(end).rfind(" s (chain ", 0)) << run.out;
  EXPECT_NE(std::string::npos, run.out.find(" fps; source ")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find(" s, outputs ")) << run.out;

  const struct {
    std::vector<std::string> args;
    const char* text;
  } rows[] = {
      {{"--size", "0x8"}, "bad or missing value for --size"},
      {{"--size", "16"}, "bad or missing value for --size"},
      {{"--size", "9000x8"}, "bad or missing value for --size"},
      {{"--size", "16x-8"}, "bad or missing value for --size"},
      {{"--rate", "0"}, "bad or missing value for --rate"},
      {{"--rate", "25:0"}, "bad or missing value for --rate"},
      {{"--rate", "2147483648"}, "bad or missing value for --rate"},
      {{"--rate", "25.5"}, "bad or missing value for --rate"},
      {{"--rate", "1:3601"}, "bad or missing value for --rate"},
      {{"--size", "16x8"}, "--size needs --out"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--in", "gen:16x8", "--frames", "1", "--fast"});
    const e2e::Outcome refused = RunHostLine(args);
    EXPECT_EQ(2, refused.status);
    EXPECT_NE(std::string::npos, refused.err.find(row.text)) << refused.err;
    EXPECT_EQ("", refused.out);
  }
}

}  // namespace
}  // namespace host
