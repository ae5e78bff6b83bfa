// End-to-end: what media_effects_host reads and how it answers for it — URL
// loads served from --www (and script --root) as an HTTP/1.1 server would,
// links out of that folder, a voice effect's errors in an audio-only run, and
// clip headers whose colour space or frame rate the host cannot take.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/e2e/hostcall.h"
#include "host/pngfile.h"
#include "host/wavefile.h"
#include "plugin/stream_manager.h"

namespace host {
namespace run_inputs {
namespace {

using e2e::Host;
using e2e::Outcome;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RunInputsTest : public ::testing::Test {
 protected:
  RunInputsTest()
      : dir_(std::filesystem::path(::testing::TempDir()) / ("me_run_inputs_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_ / "www");
    std::filesystem::create_directories(dir_ / "outside");
  }
  ~RunInputsTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void PutPicture(const std::string& name) const {
    HostFrame picture;
    picture.width = picture.height = 8;
    picture.pixels.assign(64, Rgba{200, 40, 40, 255});
    ASSERT_TRUE(WritePngFile(Path(name), picture));
  }

  std::filesystem::path dir_;
};

// A picture served from --www draws with exit 0 and no word of a missing
// HTTP version; a load the folder cannot serve fails the job (1) and the
// summary names its path and why. The file system's root is a folder like
// any other. A path is resolved as RFC 3986 says: %XX decoded, then its
// dot segments removed.
TEST_F(RunInputsTest, UrlLoadsAreServedAsByAServerAndFailuresAreNamed) {
  PutPicture("www/ring.png");
  PutPicture("outside/secret.png");
  std::filesystem::create_symlink("../outside/secret.png", dir_ / "www" / "link.png");
  std::filesystem::create_directories(dir_ / "www" / "folder.png");
  {
    // Sparse: a body one byte over the module's bound, without its bytes on disk.
    std::ofstream(Path("www/big.png"), std::ios::binary).flush();
    std::filesystem::resize_file(Path("www/big.png"), effects::kDefaultMaxBodyBytes + 1);
  }
  const std::string ring = std::filesystem::absolute(Path("www/ring.png")).lexically_normal().string();
  const struct {
    std::string path;
    int status;
    std::string named;  // in the summary; empty: no failed load
    std::string www = "www";
  } rows[] = {
      {"/ring.png", 0, ""},
      {"/none.png", 1, "/none.png (404: no such file in the folder)"},
      {"/link.png", 1, "/link.png (404: a link to a file outside the folder)"},
      {"/folder.png", 1, "/folder.png (404: not a file)"},
      {"/big.png", 1, "/big.png (its 67108865 bytes are over the module's limit of 64 MiB for a load)"},
      {"/", 1, "/ (404: not a file)"},
      {"ring.png", 1, "ring.png (the path does not start with \"/\")"},
      // Dot segments, encoded or not, resolved as a server does while they
      // stay in the folder (they used to be refused, or taken as names).
      {"/sub/../ring.png", 0, ""},
      {"/%2e/ring.png", 0, ""},
      {"/none/%2E%2e/r%69ng.png", 0, ""},
      {"/../ring.png", 1, "/../ring.png (the path leaves the folder)"},
      {"/%2e%2e/www/ring.png", 1, "/%2e%2e/www/ring.png (the path leaves the folder)"},
      {"/ring.png%00.txt", 1, "/ring.png%00.txt (the path holds a NUL byte (%00))"},
      {ring, 0, "", "/"},
      {"/", 1, "/ (404: not a file)", "/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path + " from " + row.www);
    const std::string effect = std::string(R"(static_overlay={"resource":{"key":"r","host":"localhost","path":")") +
                               row.path + R"(","type":"image","secure":false}})";
    const std::string www = row.www == "/" ? "/" : Path(row.www);
    const Outcome run = Host({"run", "--in", "gen:32x32", "--frames", "2", "--fast", "--www", www, "--out",
                              Path("clip.y4m"), "--effects", effect});
    EXPECT_EQ(row.status, run.status) << run.err;
    EXPECT_FALSE(Has(run.err, "missing version info")) << run.err;
    if (row.named.empty()) {
      EXPECT_FALSE(Has(run.out, "URL load")) << run.out;
    } else {
      EXPECT_TRUE(Has(run.out, "1 URL load(s) from --www failed: " + row.named)) << run.out;
      EXPECT_TRUE(Has(run.err, "media_effects_host run: URL load of " + row.named)) << run.err;
    }
  }
}

// A load that fails on every frame (--each-frame names it again) is named a
// few times in the summary and the rest are counted: a 1500-frame job
// printed 1501 names in one line.
TEST_F(RunInputsTest, TheSummaryNamesAFewFailedLoadsAndCountsTheRest) {
  const std::string resource = R"({"resource":{"key":"r","host":"localhost","path":"/none.png","type":"image"}})";
  const Outcome run = Host({"run", "--in", "gen:16x8", "--frames", "6", "--fast", "--www", Path("www"), "--effects",
                            "static_overlay=" + resource, "--each-frame", resource});
  EXPECT_EQ(1, run.status) << run.err;
  const std::string named = "/none.png (404: no such file in the folder)";
  EXPECT_TRUE(Has(run.out, "; 7 URL load(s) from --www failed: " + named + " " + named + " " + named + " and 4 more"))
      << run.out;
}

// script --root serves no link out of its folder either: the load gets a
// 404 and the host says so. --root / serves the file system's files. Each
// session waits for the load's outcome itself, its refusal or the picture
// made (200 ms of the loop could pass before it on a loaded machine).
TEST_F(RunInputsTest, ScriptRootServesNoLinkOutOfItsFolder) {
  PutPicture("outside/secret.png");
  std::filesystem::create_symlink(dir_ / "outside" / "secret.png", dir_ / "www" / "link.png");
  const std::string script =
      R"({"message_type":"effect","action":"manage_resource","properties":{"load_resource":)"
      R"({"key":"s","host":"localhost","path":"/link.png","type":"image"}}})"
      "\n@expect_log Unable to create resource 's'.\n@quit\n";
  const std::string deadline = "300000";
  const Outcome run = Host({"script", "-", "--root", Path("www"), "--timeout", deadline}, script);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(Has(run.err, "media_effects_host script: URL load of /link.png (404: a link to a file outside the folder)"))
      << run.err;
  EXPECT_TRUE(Has(run.out, "Unable to create resource 's'.")) << run.out;

  const std::string secret = std::filesystem::absolute(Path("outside/secret.png")).lexically_normal().string();
  const Outcome root = Host({"script", "-", "--root", "/", "--timeout", deadline},
                            R"({"message_type":"effect","action":"manage_resource","properties":{"load_resource":)"
                            R"({"key":"s","host":"localhost","path":")" +
                                secret + R"(","type":"image"}}})" +
                                "\n@expect_log CreateImpl allocating image\n@quit\n");
  EXPECT_EQ(0, root.status) << root.err;
  EXPECT_FALSE(Has(root.err, "URL load of")) << root.err;
  EXPECT_FALSE(Has(root.out, "Unable to create resource")) << root.out;
}

// A voice effect whose resource is no sound logs errors while the audio
// runs: counted and exit 1, as for video frames.
TEST_F(RunInputsTest, AVoiceEffectsErrorsFailAnAudioOnlyRun) {
  PutPicture("img.png");
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(3200, 700);
  ASSERT_TRUE(WriteWaveFile(Path("voice.wav"), voice));
  const Outcome run = Host({"run", "--in", "none", "--resource", "img=" + Path("img.png"), "--effects",
                            R"(play_audio={"resource":{"key":"img"}})", "--audio-in", Path("voice.wav"),
                            "--audio-out", Path("out.wav")});
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_TRUE(Has(run.out, "error line(s) in the module's log while frames ran (the first: Resource is not an "
                           "audio resource: img)"))
      << run.out;
}

std::string FirstLine(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::getline(file, line);
  return line;
}

// Only 8-bit 4:2:0 runs, refused before anything is written otherwise; a
// frame rate that is no rate is a damaged header; F0:0 ("unknown") runs at
// 30 fps and says so; the chroma siting and its X tag are kept. A header
// line that ends in a carriage return, or gives a side twice two ways, is
// refused by that name.
TEST_F(RunInputsTest, ClipHeadersTheHostCannotTakeAreRefused) {
  const struct {
    const char* tags;    // after the size
    int status;
    const char* said;    // on standard error
    const char* header;  // the clip written; empty: none
    const char* size = "W16 H8 ";
  } rows[] = {
      {"F30:1 C420p10 XYSCSS=420P10", 2, "colour space C420p10 is not supported (only 8-bit 4:2:0", ""},
      {"F30:1 C444", 2, "colour space C444 is not supported", ""},
      {"F30:1 Cmono", 2, "colour space Cmono is not supported", ""},
      {"F30:0 C420jpeg", 2, "the header's frame rate F30:0 is damaged", ""},
      {"F-30:1 C420jpeg", 2, "the header's frame rate F-30:1 is damaged", ""},
      {"F0:25 C420jpeg", 2, "the header's frame rate F0:25 is damaged", ""},
      {"F0:0 C420jpeg", 0, "gives no frame rate (no F, or F0:0); it runs at 30 fps", "YUV4MPEG2 W16 H8 F30:1 C420jpeg"},
      {"F25:1 C420mpeg2 XYSCSS=420MPEG2", 0, "", "YUV4MPEG2 W16 H8 F25:1 C420mpeg2 XYSCSS=420MPEG2"},
      {"F25:1 C420paldv", 0, "", "YUV4MPEG2 W16 H8 F25:1 C420paldv"},
      {"F25:1 C420", 0, "", "YUV4MPEG2 W16 H8 F25:1 C420jpeg"},
      // A Windows line end: the carriage return is named, not the last tag
      // that holds it ("the header's frame rate F30:1 is damaged").
      {"F30:1\r", 2, "the header line ends in a carriage return before its newline (a Windows line end), which its "
                     "last tag F30:1 cannot take", ""},
      {"F30:1 C420jpeg\r", 2, "which its last tag C420jpeg cannot take", ""},
      // A side given twice, two ways, is named: the last was read, and frame
      // 0 was "cut short". Given twice alike, it runs.
      {"F30:1 W8", 2, "the header gives the frame width twice: W16, then W8", ""},
      {"H16 F30:1", 2, "the header gives the frame height twice: H8, then H16", ""},
      {"W16 H8 F30:1", 0, "", "YUV4MPEG2 W16 H8 F30:1 C420jpeg"},
      // A first side out of range was taken from the second.
      {"H8 F30:1", 2, "the header gives the frame width twice: W2147483647, then W16", "", "W2147483647 W16 "},
      // So are the other tags the reader takes: the last was read, and A1:1
      // A2:1 was written twice. Given twice alike, each is written once.
      {"F30:1 F25:1", 2, "the header gives the frame rate twice: F30:1, then F25:1", ""},
      {"F30:1 C420jpeg C420mpeg2", 2, "the header gives the colour space twice: C420jpeg, then C420mpeg2", ""},
      {"F30:1 A1:1 A2:1", 2, "the header gives the pixel aspect twice: A1:1, then A2:1", ""},
      {"F30:1 Ip It", 2, "the header gives the interlacing twice: Ip, then It", ""},
      {"F30:1 F25:1\r", 2, "which its last tag F25:1 cannot take", ""},
      {"F25:1 F25:1 A1:1 It A1:1 It C420paldv C420paldv", 0, "", "YUV4MPEG2 W16 H8 F25:1 A1:1 It C420paldv"},
      // One value spelt two ways is one value (it was refused as given
      // twice two ways), written once as first given.
      {"F30:1 F60:2", 0, "", "YUV4MPEG2 W16 H8 F30:1 C420jpeg"},
      {"F30:1 F030:01", 0, "", "YUV4MPEG2 W16 H8 F30:1 C420jpeg"},
      {"F30:1 A1:1 A2:2", 0, "", "YUV4MPEG2 W16 H8 F30:1 A1:1 C420jpeg"},
      {"F30:1 C420 C420jpeg", 0, "", "YUV4MPEG2 W16 H8 F30:1 C420jpeg"},
      {"F0:0 F00:00", 0, "", "YUV4MPEG2 W16 H8 F30:1 C420jpeg"},
      {"F30:1 F0:0", 2, "the header gives the frame rate twice: F30:1, then F0:0", ""},
      {"F30:1 A0:0 A1:1", 2, "the header gives the pixel aspect twice: A0:0, then A1:1", ""},
      // A value the format does not have is refused as an unknown colour
      // space is (Ix was dropped without a word).
      {"F30:1 Ix", 2, "the header's interlacing Ix is none of the format's (Ip, It, Ib, Im or I?)", ""},
      {"F30:1 Ipp", 2, "the header's interlacing Ipp is none of the format's", ""},
      {"F30:1 Abig", 2, "the header's pixel aspect Abig is damaged (not N:D of whole numbers)", ""},
      {"F30:1 Ix\r", 2, "which its last tag Ix cannot take", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tags);
    std::filesystem::remove(Path("out.y4m"));
    {
      std::ofstream clip(Path("in.y4m"), std::ios::binary);
      clip << "YUV4MPEG2 " << row.size << row.tags << "\n";
      // 8-bit planes: two frames of mid grey.
      for (int i = 0; i < 2; ++i) clip << "FRAME\n" << std::string(16 * 8 * 3 / 2, '\x80');
    }
    const Outcome run = Host({"run", "--in", Path("in.y4m"), "--fast", "--effects", "sepia", "--out", Path("out.y4m")});
    EXPECT_EQ(row.status, run.status) << run.err;
    if (row.said[0] != '\0') {
      EXPECT_TRUE(Has(run.err, row.said)) << run.err;
    }
    if (row.header[0] == '\0') {
      EXPECT_FALSE(std::filesystem::exists(Path("out.y4m")));
    } else {
      EXPECT_EQ(row.header, FirstLine(Path("out.y4m")));
      EXPECT_TRUE(Has(run.out, "frames 2,")) << run.out;
    }
  }
}

}  // namespace
}  // namespace run_inputs
}  // namespace host
