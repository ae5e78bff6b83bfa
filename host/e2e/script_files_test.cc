// End-to-end: the files of a `script` session. A sink, @save or @voice that
// would write a file the session reads (the script, a y4m source, @voice's
// input) or writes (another open sink) is refused and leaves that file as it
// was; files that are no longer open may be written and read back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/e2e/hostcall.h"
#include "host/wavefile.h"

namespace host {
namespace {

using e2e::Host;

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Three 16x8 frames of 4:2:0, each plane a shade of its own.
std::string SmallClip() {
  std::string clip = "YUV4MPEG2 W16 H8 F30:1 Ip A1:1 C420jpeg\n";
  for (int frame = 0; frame < 3; ++frame) {
    clip += "FRAME\n";
    clip += std::string(16 * 8, static_cast<char>(40 + 50 * frame));
    clip += std::string(2 * 8 * 4, static_cast<char>(128));
  }
  return clip;
}

// A sound whose extra chunk the host reads past but never writes: a file it
// rewrote would differ even where the samples came back the same.
std::string SoundWithANote(const std::filesystem::path& scratch) {
  WaveData wave;
  wave.sample_rate = 16000;
  wave.channels = 1;
  wave.samples.assign(1600, 300);
  EXPECT_TRUE(WriteWaveFile(scratch.string(), wave));
  std::string bytes = FileBytes(scratch);
  std::filesystem::remove(scratch);
  bytes.insert(12, std::string("LIST\x04\0\0\0note", 12));
  const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(riff >> (8 * i));
  return bytes;
}

TEST(ScriptFiles, AnOutputThatIsAFileOfTheSessionIsRefusedAndLeftAsItWas) {
  const e2e::TestFolder folder("me_script_files");
  const std::filesystem::path& dir = folder.path();
  // The reply of a sink that cannot open.
  auto dest_failed = [](const std::string& ssrc) {
    return "@expect {\"message_type\":\"error\",\"error_type\":\"stream_dest_failed\",\"ssrc\":" + ssrc +
           ",\"result\":-4}";
  };
  auto reg = [](const std::string& src, const std::string& dest, const std::string& ssrc) {
    return "{\"message_type\":\"register\",\"src_url\":\"" + src + "\",\"dest_url\":\"" + dest +
           "\",\"ssrc\":" + ssrc + "}";
  };
  auto success = [](const std::string& ssrc) {
    return "@expect {\"message_type\":\"register_success\",\"ssrc\":" + ssrc + "}";
  };
  auto unreg = [](const std::string& ssrc) { return "{\"message_type\":\"unregister\",\"ssrc\":" + ssrc + "}"; };
  const struct {
    const char* name;
    std::vector<std::string> lines;  // the script, self.script in the root
    int status;
    std::string text;                     // in standard error
    std::vector<std::string> untouched;   // of self.script, clip.y4m, f0.png, v.wav
    std::vector<std::string> written;     // made by the session, with their first bytes
  } rows[] = {
      {"a sink that is its source",
       {reg("y4m:clip.y4m", "y4m:clip.y4m", "1"), dest_failed("1"), "@run 100"},
       0,
       "/clip.y4m: it is the source ",
       {"clip.y4m"},
       {}},
      {"a sink that is the script",
       {reg("gen:16x8", "y4m:self.script", "1"), dest_failed("1"), "@run 100"},
       0,
       "it is the script ",
       {"self.script"},
       {}},
      {"a PNG sink whose pattern makes the source's name",
       {reg("y4m:f0.png", "png:f%d.png", "1"), dest_failed("1"), "@run 100"},
       0,
       "/f0.png: it is the source ",
       {"f0.png"},
       {}},
      {"a sink that another open sink writes",
       {reg("gen:16x8", "y4m:out.y4m", "1"), success("1"), reg("gen:32x16", "y4m:out.y4m", "2"),
        dest_failed("2"), "@frames 2"},
       0,
       "line 3: cannot write the sink ",
       {},
       {"out.y4m"}},
      {"@save onto the script",
       {reg("gen:16x8", "null:", "1"), success("1"), "@frames 1", "@save 1 self.script",
        "@expect_text the script ended at the refusal"},
       2,
       "line 4: cannot write the @save picture ",
       {"self.script"},
       {}},
      {"@save onto an open source",
       {reg("y4m:clip.y4m", "null:", "1"), success("1"), "@frames 1", "@save 1 clip.y4m"},
       2,
       "it is the source ",
       {"clip.y4m"},
       {}},
      {"@voice onto its input",
       {"@voice v.wav v.wav"},
       2,
       "line 1: cannot write the @voice output ",
       {"v.wav"},
       {}},
      // Near misses: other files, and files no longer open.
      {"a copy, read back once its sink closed",
       {reg("y4m:clip.y4m", "y4m:copy.y4m", "1"), success("1"), "@frames 2", unreg("1"),
        reg("y4m:copy.y4m", "png:g%d.png", "2"), success("2"), "@frames 1", "@save 2 saved.png",
        "@voice v.wav out.wav"},
       0,
       "",
       {"self.script", "clip.y4m", "v.wav"},
       {"copy.y4m", "g0.png", "saved.png", "out.wav"}},
      {"a source's file written once it closed",
       {reg("y4m:clip.y4m", "null:", "1"), success("1"), "@frames 1", unreg("1"),
        reg("gen:16x8", "y4m:clip.y4m", "2"), success("2"), "@frames 1", "@save 2 clip.png"},
       0,
       "",
       {},
       {"clip.y4m", "clip.png"}},
  };
  const std::string clip = SmallClip();
  const std::string sound = SoundWithANote(dir / "scratch.wav");
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path root = dir / ("row" + std::to_string(n++));
    std::filesystem::create_directories(root);
    std::string script;
    for (const std::string& line : row.lines) script += line + "\n";
    const std::map<std::string, std::string> before = {
        {"self.script", script}, {"clip.y4m", clip}, {"f0.png", clip}, {"v.wav", sound}};
    for (const auto& [name, bytes] : before) WriteBytes(root / name, bytes);
    // The script by its absolute path, the outputs relative to the root: the
    // same file by two spellings.
    const Outcome o =
        Host({"script", (root / "self.script").string(), "--root", root.string(), "--timeout", "3000"});
    EXPECT_EQ(row.status, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(row.text)) << o.err;
    // Every refused file exists: it is named by device and inode too.
    EXPECT_EQ(!row.text.empty(), o.err.find("(device ") != std::string::npos) << o.err;
    for (const std::string& name : row.untouched) {
      EXPECT_EQ(before.at(name), FileBytes(root / name)) << name;
    }
    for (const std::string& name : row.written) {
      const std::string bytes = FileBytes(root / name);
      const std::string magic = name.find(".y4m") != std::string::npos   ? "YUV4MPEG2"
                                : name.find(".png") != std::string::npos ? "\x89PNG"
                                                                         : "RIFF";
      EXPECT_EQ(0u, bytes.rfind(magic, 0)) << name;
    }
  }
}

}  // namespace
}  // namespace host
