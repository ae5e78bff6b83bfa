// End-to-end: the files of a `script` session. A sink, @save or @voice that
// would write a file the session reads (the script, a y4m source, @voice's
// input) or writes (another open sink) is refused and leaves that file as it
// was; files that are no longer open may be written and read back.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
using e2e::Outcome;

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
    std::vector<std::string> absent = {};  // never made
    std::string root = "row";              // the root folder's name, before the row's number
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
      // Two PNG sinks whose patterns make a name in common (f10.png, h10.png,
      // m100.png): the second is refused.
      {"two PNG sinks whose patterns share a name",
       {reg("gen:16x8", "png:f%d.png", "1"), success("1"), reg("gen:16x8", "png:f1%d.png", "2"), dest_failed("2"),
        "@frames 2"},
       0,
       "/f10.png: it is also the PNG sink ",
       {},
       {"f0.png", "f1.png"}},
      {"a zero-padded and a plain pattern",
       {reg("gen:16x8", "png:h%02d.png", "1"), success("1"), reg("gen:16x8", "png:h%d.png", "2"), dest_failed("2")},
       0,
       "/h10.png: it is also the PNG sink ",
       {},
       {}},
      {"a space-padded and a zero-padded pattern",
       {reg("gen:16x8", "png:m%3d.png", "1"), success("1"), reg("gen:16x8", "png:m%03d.png", "2"), dest_failed("2")},
       0,
       "/m100.png: it is also the PNG sink ",
       {},
       {}},
      // The script ends at a refused directive: the line after it (which
      // would write after.png) never runs.
      {"@save onto the script",
       {reg("gen:16x8", "null:", "1"), success("1"), "@frames 1", "@save 1 self.script", "@save 1 after.png"},
       2,
       "line 4: cannot write the @save picture ",
       {"self.script"},
       {}},
      {"@save onto an open source",
       {reg("y4m:clip.y4m", "null:", "1"), success("1"), "@frames 1", "@save 1 clip.y4m", "@save 1 after.png"},
       2,
       "it is the source ",
       {"clip.y4m"},
       {}},
      {"@voice onto its input",
       {"@voice v.wav v.wav", "@voice v.wav after.png"},
       2,
       "line 1: cannot write the @voice output ",
       {"v.wav"},
       {}},
      // A file the URL server serves while a sink writes it: the sink's
      // clip is not put in place at the close, and the session fails.
      {"a sink onto a file served meanwhile",
       {reg("gen:16x8", "y4m:f0.png", "1"), success("1"),
        R"({"message_type":"effect","action":"init","effect_handle":"o","id":"static_overlay","properties":)"
        R"({"resource":{"key":"r","host":"localhost","path":"/f0.png","type":"image"}},"video_ssrc":1,)"
        R"("video_index":0,"dir":"tx"})",
        "@frames 2"},
       2,
       "/f0.png: it is the served file ",
       {"f0.png"},
       {}},
      // A sink whose write failed (frame 1's name is a folder) puts none of
      // its files in place: the session fails, frame 0's picture is not made.
      {"a PNG sink whose write failed",
       {reg("gen:16x8", "png:d%d.png", "1"), success("1"), "@frames 3"},
       2,
       "/d1.png: Is a directory; the sink's files were left as they were",
       {},
       {},
       {"d0.png", "d2.png"}},
      // Near misses: other files, and files no longer open.
      {"a copy, read back once its sink closed",
       {reg("y4m:clip.y4m", "y4m:copy.y4m", "1"), success("1"), "@frames 2", unreg("1"),
        reg("y4m:copy.y4m", "png:g%d.png", "2"), success("2"), "@frames 1", "@save 2 saved.png",
        "@voice v.wav out.wav"},
       0,
       "",
       {"self.script", "clip.y4m", "v.wav"},
       {"copy.y4m", "g0.png", "saved.png", "out.wav"}},
      // The root's name is no pattern: each frame has its own file.
      {"a PNG sink under a root whose name holds a %",
       {reg("gen:16x8", "png:p%d.png", "1"), success("1"), "@frames 2"},
       0,
       "",
       {},
       {"p0.png", "p1.png"},
       {"p%d.png"},
       "row%d_"},
      {"PNG sinks whose patterns share no name",
       {reg("gen:16x8", "png:k%d.png", "1"), success("1"), reg("gen:16x8", "png:k%d_.png", "2"), success("2"),
        "@frames 2"},
       0,
       "",
       {},
       {"k0.png", "k0_.png"}},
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
    const std::filesystem::path root = dir / (row.root + std::to_string(n++));
    std::filesystem::create_directories(root);
    std::string script;
    for (const std::string& line : row.lines) script += line + "\n";
    const std::map<std::string, std::string> before = {
        {"self.script", script}, {"clip.y4m", clip}, {"f0.png", clip}, {"v.wav", sound}};
    for (const auto& [name, bytes] : before) WriteBytes(root / name, bytes);
    std::filesystem::create_directory(root / "d1.png");  // a name no picture can take
    // The script by its absolute path, the outputs relative to the root: the
    // same file by two spellings.
    const Outcome o =
        Host({"script", (root / "self.script").string(), "--root", root.string(), "--timeout", "3000"});
    EXPECT_EQ(row.status, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(row.text)) << o.err;
    // Every refused file that exists is named by device and inode too.
    EXPECT_EQ(!row.untouched.empty() && !row.text.empty(), o.err.find("(device ") != std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(root / "after.png"));
    for (const std::string& name : row.absent) EXPECT_FALSE(std::filesystem::exists(root / name)) << name;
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

// A signal ends a session as it ends a run job: one line, the unfinished
// files of its sinks and of @voice removed, the files they would replace as
// they were, and 128 + the signal's number. A y4m sink used to empty its
// file when it opened (and a signal then left half a clip with no word),
// and @voice left its partial file. Each session runs in a child process;
// @voice reads a FIFO that this process holds open part-way through.
TEST(ScriptFiles, ASignalEndsASessionAsItEndsARun) {
  const e2e::TestFolder folder("me_script_signals");
  const std::filesystem::path& root = folder.path();
  const std::string sink =
      R"({"message_type":"register","src_url":"gen:16x8","dest_url":"y4m:old.y4m","ssrc":1})";
  const struct {
    const char* name;
    int signal;
    std::vector<std::string> lines;
    std::string target;
  } rows[] = {
      {"a y4m sink", SIGTERM, {sink, "@run 60000"}, "old.y4m"},
      {"a y4m sink, Ctrl-C", SIGINT, {sink, "@run 60000"}, "old.y4m"},
      {"a y4m sink, SIGHUP", SIGHUP, {sink, "@run 60000"}, "old.y4m"},
      {"a y4m sink, SIGQUIT", SIGQUIT, {sink, "@run 60000"}, "old.y4m"},
      {"a y4m sink, SIGUSR1", SIGUSR1, {sink, "@run 60000"}, "old.y4m"},
      {"a y4m sink, SIGALRM", SIGALRM, {sink, "@run 60000"}, "old.y4m"},
      {"@voice", SIGTERM, {"@voice in.fifo old.wav"}, "old.wav"},
  };
  // A sound whose data chunk says a minute, of which a second comes.
  WaveData wave;
  wave.sample_rate = 16000;
  wave.channels = 1;
  wave.samples.assign(16000, 300);
  ASSERT_TRUE(WriteWaveFile((root / "scratch.wav").string(), wave));
  std::string sound = FileBytes(root / "scratch.wav");
  std::filesystem::remove(root / "scratch.wav");
  const size_t data = sound.find("data");
  ASSERT_NE(std::string::npos, data);
  const uint32_t minute = 16000 * 2 * 60;
  for (int i = 0; i < 4; ++i) {
    sound[data + 4 + i] = static_cast<char>(minute >> (8 * i));
    sound[4 + i] = static_cast<char>((minute + data) >> (8 * i));
  }
  auto partial = [&root] {
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) return entry.path();
    }
    return std::filesystem::path();
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string script;
    for (const std::string& line : row.lines) script += line + "\n";
    WriteBytes(root / "session.script", script);
    WriteBytes(root / row.target, "earlier");
    std::filesystem::remove(root / "in.fifo");
    ASSERT_EQ(0, mkfifo((root / "in.fifo").c_str(), 0600));
    const std::string err_path = (root / "session.err").string();
    const pid_t child = fork();
    if (child == 0) {
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(98);
      _exit(Host({"script", (root / "session.script").string(), "--root", root.string()}).status);
    }
    int writer = -1;
    if (row.target == "old.wav") {
      writer = open((root / "in.fifo").c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(static_cast<ssize_t>(sound.size()), write(writer, sound.data(), sound.size()));
    }
    // The new file has some of the output in it: the session is writing.
    bool writing = false;
    for (int i = 0; i < 1200 && !writing; ++i) {
      const std::filesystem::path part = partial();
      std::error_code error;
      writing = !part.empty() && std::filesystem::file_size(part, error) > 44 && !error;
      if (!writing) usleep(10 * 1000);
    }
    EXPECT_TRUE(writing) << "no partial file grew";
    ASSERT_EQ(0, kill(child, row.signal));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    if (writer >= 0) close(writer);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(128 + row.signal, WEXITSTATUS(status));
    EXPECT_EQ("earlier", FileBytes(root / row.target));
    EXPECT_TRUE(partial().empty()) << partial();
    EXPECT_EQ("media_effects_host script: stopped by a signal: the unfinished files of its open sinks were removed; "
              "the files they replace were kept as they were\n",
              FileBytes(err_path));
  }
}

}  // namespace
}  // namespace host
