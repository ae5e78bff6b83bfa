// End-to-end: the files of a `script` session. A sink, @save or @voice that
// would write a file the session reads (the script, a y4m source, @voice's
// input) or writes (another open sink) is refused and leaves that file as it
// was; files that are no longer open may be written and read back.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/commandline.h"
#include "host/e2e/hostcall.h"
#include "host/outputfile.h"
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
    // Links made in the root (folders on the way too): name, then where it
    // leads, OUT/ standing for a folder outside the root and ROOT/ for the
    // root. Nothing outside is ever written.
    std::vector<std::pair<std::string, std::string>> links = {};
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
      // @voice's input is a file the session reads: refused while an open
      // sink writes it, and kept in the table once read, so that a sink
      // opened later is refused (either sink replaced the sound at @quit).
      {"@voice of a file an open sink writes",
       {reg("gen:16x8", "y4m:v.wav", "1"), success("1"), "@frames 1", "@voice v.wav out.wav",
        "@voice v.wav after.png"},
       2,
       "line 4: @voice cannot read v.wav: cannot write the sink ",
       {"v.wav"},
       {},
       {"out.wav"}},
      {"a sink onto a file @voice read",
       {"@voice v.wav out.wav", reg("gen:16x8", "y4m:v.wav", "1"), dest_failed("1"), "@run 100"},
       0,
       "/v.wav: it is the @voice input ",
       {"v.wav"},
       {"out.wav"}},
      // One it could not read (none there) was never read: a sink may make it.
      {"a sink onto a file @voice found missing",
       {"@voice none.wav out.wav", reg("gen:16x8", "y4m:none.wav", "1"), success("1"), "@frames 1"},
       2,
       "line 1: @voice: cannot read ",
       {},
       {},
       {"out.wav"}},
      // A script stopped at a line ends in an error and puts nothing in
      // place, as a run job that fails: the sinks still open used to close
      // and replace their files.
      {"a sink open when the script stops at a refused line",
       {reg("gen:32x16", "y4m:clip.y4m", "1"), success("1"), "@frames 2", "@save 1 self.script",
        "@save 1 after.png"},
       2,
       "the script stopped at line 4; the session puts no file in place; the sink's files were left as they were",
       {"self.script", "clip.y4m"},
       {}},
      // A source registered after a sink that writes its file is refused, in
      // the words the sink gets in the other order: it was taken, and the
      // sink replaced the file the session read.
      {"a source after a PNG sink whose pattern makes its name",
       {reg("gen:16x8;fps=0", "png:f%d.png", "2"), success("2"), "@frames 3", reg("y4m:f0.png", "null:", "1"),
        "@frames 3"},
       0,
       "line 4: cannot open the source y4m:f0.png: cannot write ",
       {"self.script"},
       {"f0.png"}},
      {"a source after a y4m sink of its file",
       {reg("gen:32x16", "y4m:clip.y4m", "2"), success("2"), "@frames 2", reg("y4m:clip.y4m", "null:", "1"),
        "@run 100"},
       0,
       "/clip.y4m: it is the source ",
       {"self.script"},
       {"clip.y4m"}},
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
      // A path that a link leads out of the root, however it does, is
      // refused as one outside it: they used to be written there.
      {"a y4m sink onto a link to a file outside",
       {reg("gen:16x8", "y4m:out.y4m", "1"), dest_failed("1"), "@run 100"},
       0,
       "line 1: cannot open the sink y4m:out.y4m: it leads through a link to ",
       {},
       {},
       {},
       "row",
       {{"out.y4m", "OUT/victim.y4m"}}},
      {"a PNG sink in a linked folder",
       {reg("gen:16x8", "png:pics/f%d.png", "1"), dest_failed("1"), "@run 100"},
       0,
       "line 1: cannot open the sink png:pics/f%d.png: it leads through a link to ",
       {},
       {},
       {},
       "row",
       {{"pics", "OUT"}}},
      {"a sink in a linked folder a level down",
       {reg("gen:16x8", "y4m:a/b/x.y4m", "1"), dest_failed("1"), "@run 100"},
       0,
       "line 1: cannot open the sink y4m:a/b/x.y4m: it leads through a link to ",
       {},
       {},
       {},
       "row",
       {{"a/b", "OUT"}}},
      {"a sink onto a link to nothing outside",
       {reg("gen:16x8", "y4m:gone.y4m", "1"), dest_failed("1"), "@run 100"},
       0,
       "line 1: cannot open the sink y4m:gone.y4m: it leads through a link to ",
       {},
       {},
       {},
       "row",
       {{"gone.y4m", "OUT/none.y4m"}}},
      {"a PNG sink one of whose names is a link outside",
       {reg("gen:16x8", "png:f%d.png", "1"), dest_failed("1"), "@run 100"},
       0,
       "line 1: cannot open the sink png:f%d.png: it leads through a link to ",
       {},
       {},
       {},
       "row",
       {{"f3.png", "OUT/victim.y4m"}}},
      {"@save in a linked folder",
       {reg("gen:16x8", "null:", "1"), success("1"), "@frames 1", "@save 1 pics/s.png", "@save 1 after.png"},
       2,
       "line 4: @save cannot write pics/s.png: it leads through a link to ",
       {},
       {},
       {},
       "row",
       {{"pics", "OUT"}}},
      {"@voice onto a link outside",
       {"@voice v.wav out.wav", "@voice v.wav after.png"},
       2,
       "line 1: @voice cannot write out.wav: it leads through a link to ",
       {},
       {},
       {},
       "row",
       {{"out.wav", "OUT/victim.y4m"}}},
      // A clip damaged part-way feeds the frames before the damage, which
      // are written; the session fails and says so, as a run does.
      {"a y4m source damaged part-way",
       {reg("y4m:cut.y4m", "y4m:copy.y4m", "1"), success("1"), "@frames 2", "@run 100"},
       2,
       "the source y4m:cut.y4m is damaged: frame 2 is cut short (",
       {},
       {"copy.y4m"}},
      // Near misses: other files, files no longer open, links that stay
      // under the root.
      {"sinks through links that stay under the root",
       {reg("gen:16x8", "y4m:inner/x.y4m", "1"), success("1"), reg("gen:16x8", "y4m:alias.y4m", "2"), success("2"),
        "@frames 2"},
       0,
       "",
       {},
       {"inner/x.y4m", "target.y4m"},
       {},
       "row",
       {{"inner", "ROOT/d1.png"}, {"alias.y4m", "ROOT/target.y4m"}}},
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
  // Cut in the middle of the third frame.
  const std::string cut = clip.substr(0, clip.size() - 16 * 8);
  const std::string sound = SoundWithANote(dir / "scratch.wav");
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path outside = dir / ("outside" + std::to_string(n));
    const std::filesystem::path root = dir / (row.root + std::to_string(n++));
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(outside);
    WriteBytes(outside / "victim.y4m", "victim");
    std::string script;
    for (const std::string& line : row.lines) script += line + "\n";
    const std::map<std::string, std::string> before = {
        {"self.script", script}, {"clip.y4m", clip}, {"f0.png", clip}, {"v.wav", sound}, {"cut.y4m", cut}};
    for (const auto& [name, bytes] : before) WriteBytes(root / name, bytes);
    std::filesystem::create_directory(root / "d1.png");  // a name no picture can take
    for (const auto& [name, to] : row.links) {
      std::filesystem::create_directories((root / name).parent_path());
      const std::filesystem::path target =
          to.rfind("OUT", 0) == 0 ? outside / to.substr(std::min<size_t>(4, to.size())) : root / to.substr(5);
      std::filesystem::create_symlink(target, root / name);
    }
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
    std::vector<std::string> outside_now;
    for (const auto& entry : std::filesystem::directory_iterator(outside)) {
      outside_now.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(std::vector<std::string>{"victim.y4m"}, outside_now);
    EXPECT_EQ("victim", FileBytes(outside / "victim.y4m"));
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
      {"a y4m sink, SIGIO", SIGIO, {sink, "@run 60000"}, "old.y4m"},
      {"a y4m sink, the last real-time signal", SIGRTMAX, {sink, "@run 60000"}, "old.y4m"},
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

// A signal while the script's FIFO waits for a writer ends the session as
// one while it runs does, and as one while run's clip FIFO waits: it died by
// SIGINT, no line. The program is signalled once the system shows it
// waiting in that open.
TEST(ScriptFiles, ASignalWhileTheScriptsFifoWaitsForAWriterEndsTheSession) {
  const e2e::TestFolder folder("me_script_fifo");
  const std::filesystem::path& root = folder.path();
  const std::string fifo = (root / "s.fifo").string(), err_path = (root / "program.err").string();
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const struct {
    std::vector<std::string> args;
    int signal;
    std::string line;
  } rows[] = {
      {{"script", fifo, "--root", root.string()}, SIGINT,
       "media_effects_host script: stopped by a signal: the unfinished files of its open sinks were removed"},
      {{"script", fifo, "--root", root.string()}, SIGTERM, "media_effects_host script: stopped by a signal"},
      {{"run", "--in", fifo, "--out", (root / "x.y4m").string()}, SIGINT, "media_effects_host run: stopped by a signal"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + std::to_string(row.signal));
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGINT, SIG_DFL);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(98);
      std::vector<std::string> words = row.args;
      words.insert(words.begin(), ME_HOST_PROGRAM);
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(ME_HOST_PROGRAM, argv.data());
      _exit(121);
    }
    ASSERT_GT(child, 0);
    // The kernel's word for an open of a FIFO that waits for its writer.
    const std::string wchan = "/proc/" + std::to_string(child) + "/wchan";
    bool waiting = false;
    for (int i = 0; i < 60000 && !waiting; ++i) {
      waiting = FileBytes(wchan) == "wait_for_partner";
      if (!waiting) usleep(1000);
    }
    EXPECT_TRUE(waiting) << "the program never waited on the FIFO";
    kill(child, row.signal);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    const std::string err = FileBytes(err_path);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << err;
    EXPECT_EQ(128 + row.signal, WEXITSTATUS(status)) << err;
    EXPECT_EQ(0u, err.rfind(row.line, 0)) << err;
  }
}

// Runs `body` in a child process whose standard error goes to `err_path`;
// its exit status, or -1 when it did not exit.
template <typename Body>
int InChild(const std::string& err_path, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(98);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A write past the file size limit fails, as in run: a sink, @save and
// @voice say "File too large" and leave no new file behind (SIGXFSZ ended
// the session, exit 153, with the partial file left). Each session runs in
// a child process under a limit of 4 KiB, well below a frame of 320 x 180.
TEST(ScriptFiles, TheFileSizeLimitIsAFailedWrite) {
  const e2e::TestFolder folder("me_script_file_limit");
  const std::filesystem::path& root = folder.path();
  WaveData wave;
  wave.sample_rate = 16000;
  wave.channels = 1;
  wave.samples.assign(16000, 300);
  ASSERT_TRUE(WriteWaveFile((root / "v.wav").string(), wave));
  const std::string gen = R"({"message_type":"register","src_url":"gen:320x180","dest_url":")";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    int status;
    std::string target;  // never made
  } rows[] = {
      {"a y4m sink", {gen + R"(y4m:big.y4m","ssrc":1})", "@frames 2"}, 2, "big.y4m"},
      {"a PNG sink", {gen + R"(png:p%d.png","ssrc":1})", "@frames 2"}, 2, "p0.png"},
      // A failed write is no failed expectation: exit 2, not 1.
      {"@save", {gen + R"(null:","ssrc":1})", "@frames 1", "@save 1 s.png"}, 2, "s.png"},
      {"@voice", {"@voice v.wav out.wav"}, 2, "out.wav"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string script;
    for (const std::string& line : row.lines) script += line + "\n";
    WriteBytes(root / "session.script", script);
    const std::string err_path = (root / "session.err").string();
    const int status = InChild(err_path, [&] {
      struct rlimit limit {};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &limit);
      const Outcome o = Host({"script", (root / "session.script").string(), "--root", root.string()});
      std::cerr << o.err << std::flush;
      return o.status;
    });
    const std::string err = FileBytes(err_path);
    EXPECT_EQ(row.status, status) << err;
    EXPECT_NE(std::string::npos, err.find("File too large")) << err;
    EXPECT_FALSE(std::filesystem::exists(root / row.target));
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      EXPECT_NE(".part", entry.path().extension()) << entry.path();
    }
  }
}

// A @save or @voice that cannot write its file (a folder at its path, a
// full disk) or read its input is no failed expectation: the session exits
// 2, not 1, and the script goes on, but as a session that ends in an error
// it puts nothing more in place (the last line's picture is not written, and
// a line says why); a failed expectation alone is still 1, its files put in
// place.
TEST(ScriptFiles, ADirectiveThatCannotWriteOrReadExits2) {
  const e2e::TestFolder folder("me_script_directive_fails");
  const std::filesystem::path& root = folder.path();
  std::filesystem::create_directories(root / "d");
  WaveData wave;
  wave.sample_rate = 16000;
  wave.channels = 1;
  wave.samples.assign(1600, 300);
  ASSERT_TRUE(WriteWaveFile((root / "v.wav").string(), wave));
  const bool devices = e2e::MakeFullDevices({(root / "full").string(), (root / "full.wav").string()});
  const std::string reg = R"({"message_type":"register","src_url":"gen:16x8","dest_url":"null:","ssrc":1})";
  const std::string r = root.string() + "/";
  const struct {
    const char* name;
    std::string line;  // after a frame put, before "@save 1 after.png"
    int status;
    std::string said;
    bool needs_devices;
  } rows[] = {
      {"@save onto a folder", "@save 1 d", 2, "line 3: cannot write " + r + "d: Is a directory", false},
      {"@voice onto a folder", "@voice v.wav d", 2, "line 3: @voice: cannot write " + r + "d: ", false},
      {"@voice without its input", "@voice none.wav o.wav", 2,
       "line 3: @voice: cannot read " + r + "none.wav: No such file or directory", false},
      {"@save onto a full disk", "@save 1 full", 2, "line 3: cannot write " + r + "full: No space left on device",
       true},
      {"@voice onto a full disk", "@voice v.wav full.wav", 2, "No space left on device", true},
      // An ssrc that put no frame is no expectation either (it exited 1).
      {"@save of an ssrc that put no frame", "@save 7 none.png", 2, "line 3: no frame was put for ssrc 7", false},
      {"a failed expectation", R"(@expect {"message_type":"none"})", 1, "line 3: reply ", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.needs_devices && !devices) continue;
    std::filesystem::remove(root / "after.png");
    WriteBytes(root / "session.script", reg + "\n@frames 1\n" + row.line + "\n@save 1 after.png\n");
    const Outcome o = Host({"script", (root / "session.script").string(), "--root", root.string(), "--timeout", "100"});
    EXPECT_EQ(row.status, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(row.said)) << o.err;
    const bool failed = row.status == 2;
    EXPECT_EQ(!failed, std::filesystem::is_regular_file(root / "after.png"));
    EXPECT_EQ(failed, o.err.find("line 4: cannot write " + r +
                                 "after.png: line 3 failed; the session puts no file in place") !=
                          std::string::npos)
        << o.err;
  }
}

// `script -` with standard input from a regular file: that file is the
// script's in the table, as a named script's is (a sink onto it used to
// replace the script while it was read).
TEST(ScriptFiles, AScriptOnStandardInputFromAFileIsAFileOfTheSession) {
  const e2e::TestFolder folder("me_script_stdin");
  const std::filesystem::path& root = folder.path();
  const std::string script =
      R"({"message_type":"register","src_url":"gen:16x8","dest_url":"y4m:self.script","ssrc":1})" "\n"
      R"(@expect {"message_type":"error","error_type":"stream_dest_failed","ssrc":1,"result":-4})" "\n"
      R"({"message_type":"register","src_url":"gen:16x8","dest_url":"null:","ssrc":2})" "\n"
      R"(@expect {"message_type":"register_success","ssrc":2})" "\n"
      "@frames 1\n"
      "@save 2 self.script\n";
  WriteBytes(root / "self.script", script);
  const std::string err_path = (root / "session.err").string();
  const int status = InChild(err_path, [&] {
    const int in = open((root / "self.script").c_str(), O_RDONLY);
    if (in < 0 || dup2(in, STDIN_FILENO) < 0) return 97;
    std::string arg0 = "media_effects_host", arg1 = "script", arg2 = "-", arg3 = "--root", arg4 = root.string();
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), arg4.data()};
    std::ostringstream out;
    return HostMain(5, argv, std::cin, out, std::cerr);
  });
  const std::string err = FileBytes(err_path);
  // The @save that follows is refused too: the script ends there, exit 2.
  EXPECT_EQ(2, status) << err;
  EXPECT_NE(std::string::npos, err.find("line 1: cannot write the sink " + (root / "self.script").string() +
                                        ": it is the script "))
      << err;
  EXPECT_NE(std::string::npos, err.find("line 6: cannot write the @save picture ")) << err;
  EXPECT_EQ(script, FileBytes(root / "self.script"));
}

// @voice writes the file its table entry names: a link planted at its path
// while the directive runs (here while it waits for its input) is not
// followed out of the root, it is replaced.
TEST(ScriptFiles, VoiceWritesTheFileItsEntryNames) {
  const e2e::TestFolder folder("me_script_voice_entry");
  const std::filesystem::path& root = folder.path();
  std::filesystem::create_directories(root / "www");
  WriteBytes(root / "victim.wav", "victim");
  WriteBytes(root / "www" / "session.script", "@voice in.fifo out.wav\n");
  ASSERT_EQ(0, mkfifo((root / "www" / "in.fifo").c_str(), 0600));
  const std::string sound = SoundWithANote(root / "scratch.wav");
  const std::string err_path = (root / "session.err").string();
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(98);
    _exit(Host({"script", (root / "www" / "session.script").string(), "--root", (root / "www").string()}).status);
  }
  // The reader has opened the FIFO: the output was entered before that.
  const int writer = open((root / "www" / "in.fifo").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  std::filesystem::create_symlink(root / "victim.wav", root / "www" / "out.wav");
  EXPECT_EQ(static_cast<ssize_t>(sound.size()), write(writer, sound.data(), sound.size()));
  close(writer);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << FileBytes(err_path);
  EXPECT_EQ("victim", FileBytes(root / "victim.wav"));
  EXPECT_FALSE(std::filesystem::is_symlink(root / "www" / "out.wav"));
  EXPECT_EQ(0u, FileBytes(root / "www" / "out.wav").rfind("RIFF", 0));
}

// A PNG sink writes into the folder the table held when the sink opened: the
// folder swapped for a link outside the root mid-session sends no frame
// there, and the sink puts none of its files in place, naming the folder.
// The frames after the swap used to be made outside the root and left there;
// a FIFO at a frame's name when the sink opened was opened by its path, with
// O_CREAT, and a file of its name made outside the root: it is opened in the
// folder held, as the FIFO the table entered. The script comes through a
// FIFO, the rest of it once the swap is done.
TEST(ScriptFiles, APngSinksFolderSwappedForALinkSendsNoFrameElsewhere) {
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO at frame 3's name" : "files");
    const e2e::TestFolder folder(fifo ? "me_script_swapped_fifo" : "me_script_swapped");
    const std::filesystem::path root = folder.path() / "root", outside = folder.path() / "outside";
    std::filesystem::create_directories(root / "out");
    std::filesystem::create_directories(outside);
    ASSERT_EQ(0, mkfifo((root / "session.fifo").c_str(), 0600));
    if (fifo) {
      ASSERT_EQ(0, mkfifo((root / "out" / "f3.png").c_str(), 0600));
    }
    int fifo_reader = -1;
    std::thread feeder([&] {
      const int fd = e2e::OpenFifoWriter((root / "session.fifo").string());
      if (fd < 0) return;
      const std::string head =
          R"({"message_type":"register","src_url":"gen:16x8","dest_url":"png:out/f%d.png","ssrc":1})" "\n"
          "@frames 2\n";
      EXPECT_EQ(static_cast<ssize_t>(head.size()), write(fd, head.data(), head.size()));
      for (int i = 0; i < 1000 && !e2e::HoldsPartialFile(root / "out"); ++i) usleep(10 * 1000);
      EXPECT_TRUE(e2e::HoldsPartialFile(root / "out")) << "no frame was written";
      std::filesystem::rename(root / "out", root / "out.moved");
      std::filesystem::create_directory_symlink(outside, root / "out");
      if (fifo) fifo_reader = open((root / "out.moved" / "f3.png").c_str(), O_RDONLY | O_NONBLOCK);
      const std::string rest = "@frames 3\n";
      EXPECT_EQ(static_cast<ssize_t>(rest.size()), write(fd, rest.data(), rest.size()));
      close(fd);
    });
    const Outcome o = Host({"script", (root / "session.fifo").string(), "--root", root.string()});
    feeder.join();
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find("in place: its folder " + std::filesystem::canonical(root).string() +
                                            "/out was moved"))
        << o.err;
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    if (fifo) {
      char bytes[8] = {};
      EXPECT_EQ(8, read(fifo_reader, bytes, sizeof(bytes))) << "the FIFO got no picture";
      EXPECT_EQ(0, std::memcmp(bytes, "\x89PNG", 4));
      close(fifo_reader);
      EXPECT_EQ(std::vector<std::string>{"f3.png"}, [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root / "out.moved")) {
          names.push_back(entry.path().filename().string());
        }
        return names;
      }());
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(root / "out.moved"));
    }
  }
}

// A signal while the sinks that @quit closes put their files in place is
// held until the last of them is in place (it used to be held one sink at a
// time, the others' files then removed), and the line says they were put
// in place. A thread of the session's process raises it as soon as the
// first sink's file is in place.
TEST(ScriptFiles, ASignalWhileQuitPutsTheSinksInPlaceWaitsForTheLast) {
  const e2e::TestFolder folder("me_script_quit_signal");
  const std::filesystem::path& root = folder.path();
  constexpr int kSinks = 8;
  std::string script;
  std::vector<std::filesystem::path> targets;
  for (int i = 1; i <= kSinks; ++i) {
    const std::string name = "s" + std::to_string(i) + ".y4m";
    targets.push_back(root / name);
    WriteBytes(root / name, "earlier");
    script += R"({"message_type":"register","src_url":"gen:16x8","dest_url":"y4m:)" + name +
              R"(","ssrc":)" + std::to_string(i) + "}\n";
  }
  // Paced at 30 frames a second each: five frames a sink, about.
  script += "@frames " + std::to_string(5 * kSinks) + "\n@quit\n";
  WriteBytes(root / "session.script", script);
  const std::string err_path = (root / "session.err").string();
  const int status = InChild(err_path, [&] {
    // The signal comes as the first sink's file lands, before the others.
    SetPutInPlaceHookForTesting([](const std::string&) {
      SetPutInPlaceHookForTesting(nullptr);
      raise(SIGTERM);
    });
    return Host({"script", (root / "session.script").string(), "--root", root.string()}).status;
  });
  EXPECT_EQ(128 + SIGTERM, status);
  for (const auto& target : targets) EXPECT_EQ(0u, FileBytes(target).rfind("YUV4MPEG2", 0)) << target;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(std::string::npos, name.find(".part")) << name;
  }
  EXPECT_EQ("media_effects_host script: stopped by a signal once the files of the sinks that closed were put in "
            "place; the unfinished files of any sink still open were removed, and the files they replace kept as "
            "they were\n",
            FileBytes(err_path));
}

}  // namespace
}  // namespace host
