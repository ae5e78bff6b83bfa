// End-to-end: media_effects_faceclip's files go through a file table and
// writer as a run job's do — no output onto its photograph or its other
// output however it is spelt, each written new and put in place once whole,
// so a full disk, the file size limit or a signal leaves the file that was
// there — and its refusals say why. The program runs in a child process.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/e2e/hostcall.h"
#include "host/faceclipcommand.h"
#include "host/outputfile.h"
#include "host/pngfile.h"

namespace host {
namespace faceclip_command {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct ClipRun {
  int status = -1;
  std::string out, err;
};

// The signal the program raises as a file is put in place.
int g_rename_signal = 0;

// The program with `args` in `dir`, standard output and error through
// files; `file_limit` > 0 sets the file size limit; `signal` > 0 is sent once
// a partial file has grown in `dir`; `output_closed` closes standard output
// (`>&-`), `output_full` sends it to /dev/full; `rename_signal` > 0 runs the
// program in this process's child instead, which raises that signal itself
// right after each file is put in place; `input_closed` closes standard
// input (`<&-`).
ClipRun FaceClip(const std::filesystem::path& dir, const std::vector<std::string>& args, rlim_t file_limit = 0,
             int signal = 0, bool output_closed = false, bool output_full = false, int rename_signal = 0,
             bool input_closed = false) {
  ClipRun run;
  const std::string out_path = (dir / "program.out").string(), err_path = (dir / "program.err").string();
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(120);
    if (output_closed) close(1);
    if (input_closed) close(0);
    const int full = output_full ? open("/dev/full", O_WRONLY) : -1;
    if (output_full && (full < 0 || dup2(full, 1) < 0)) _exit(120);
    if (file_limit > 0) {
      struct rlimit limit {};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = file_limit;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<std::string> words = args;
    words.insert(words.begin(), ME_FACECLIP_PROGRAM);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (rename_signal > 0) {
      g_rename_signal = rename_signal;
      SetPutInPlaceHookForTesting([](const std::string&) { raise(g_rename_signal); });
      _exit(FaceClipMain(static_cast<int>(words.size()), argv.data()));
    }
    execv(ME_FACECLIP_PROGRAM, argv.data());
    _exit(121);
  }
  if (signal > 0) {
    auto growing = [&dir] {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".part" && std::filesystem::file_size(entry.path(), error) > 0) return true;
      }
      return false;
    };
    for (int i = 0; i < 1200 && !growing(); ++i) usleep(10 * 1000);
    EXPECT_TRUE(growing()) << "no partial file grew";
    kill(child, signal);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

// A flat 32 x 32 photograph: the clip's frames are not looked at.
bool PutPhotograph(const std::filesystem::path& path) {
  HostFrame photo;
  photo.width = photo.height = 32;
  photo.pixels.assign(32 * 32, Rgba{180, 120, 90, 255});
  return WritePngFile(path.string(), photo);
}

// The command line is read as the host's commands read theirs: --opt=value,
// an unknown option named as such (it took the next word as its value), an
// option given twice or a file given '' refused, one line and no usage text
// for a refusal, a closed standard output told as the host tells it; and
// --marker writes its picture alone, refusing what it would leave aside.
TEST(FaceClipCommand, TheCommandLineFollowsTheHostsConventions) {
  const e2e::TestFolder folder("me_faceclip_options");
  const std::filesystem::path& dir = folder.path();
  ASSERT_TRUE(PutPhotograph(dir / "face.png"));
  const std::string see = " (see media_effects_faceclip --help)\n";
  const char* const made[] = {"eq.y4m", "u.y4m", "a.y4m", "b.y4m", "t.y4m", "f.y4m", "m.png", "c.y4m"};
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool output_closed;
    int status;
    std::string err;      // the whole of standard error, after the program's name
    const char* written;  // the one file of `made` the run leaves, or nullptr
  } rows[] = {
      {"--opt=value", {"face.png", "--face=16,16,10", "--frames=1", "--size=64x48", "--out=eq.y4m"}, false, 0, "",
       "eq.y4m"},
      {"an unknown option last", {"face.png", "--bogus"}, false, 2, "unknown option --bogus" + see, nullptr},
      {"an unknown option with =", {"face.png", "--bogus=1", "--face", "16,16,10", "--out", "u.y4m"}, false, 2,
       "unknown option --bogus" + see, nullptr},
      {"an unknown short option", {"-x", "face.png"}, false, 2, "unknown option -x" + see, nullptr},
      {"given twice", {"face.png", "--face", "16,16,10", "--out", "a.y4m", "--out", "b.y4m"}, false, 2,
       "--out is given twice; give it once" + see, nullptr},
      {"--out ''", {"face.png", "--face", "16,16,10", "--out", ""}, false, 2,
       "--out is given an empty value; name a file, or leave --out out" + see, nullptr},
      {"--truth ''", {"face.png", "--face", "16,16,10", "--out", "t.y4m", "--truth="}, false, 2,
       "--truth is given an empty value; name a file, or leave --truth out" + see, nullptr},
      {"a value's refusal", {"face.png", "--face", "16,16,10", "--out", "f.y4m", "--frames", "0"}, false, 2,
       "bad --frames 0 (1 to 100000)" + see, nullptr},
      {"a closed standard output", {"face.png", "--face", "16,16,10", "--frames", "1", "--out", "-"}, true, 2,
       "cannot write -: standard output is closed\n", nullptr},
      {"--truth - onto a closed standard output",
       {"face.png", "--face", "16,16,10", "--frames", "1", "--out", "c.y4m", "--truth", "-"}, true, 2,
       "cannot write the truth file -: standard output is closed\n", nullptr},
      {"--marker with a photograph", {"--marker", "m.png", "face.png"}, false, 2,
       "--marker writes the marker picture alone; the photograph face.png is for a clip, which it does not make" +
           see,
       nullptr},
      {"--marker with --out", {"--marker", "m.png", "--out", "c.y4m"}, false, 2,
       "--marker writes the marker picture alone; --out is for a clip, which it does not make" + see, nullptr},
      {"--marker after --face", {"--face", "16,16,10", "--marker=m.png"}, false, 2,
       "--marker writes the marker picture alone; --face is for a clip, which it does not make" + see, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* name : made) std::filesystem::remove(dir / name);
    const ClipRun run = FaceClip(dir, row.args, 0, 0, row.output_closed);
    EXPECT_EQ(row.status, run.status) << run.err;
    EXPECT_EQ(row.err.empty() ? "" : "media_effects_faceclip: " + row.err, run.err);
    if (!row.output_closed) {
      EXPECT_EQ("", run.out);
    }
    for (const char* name : made) {
      EXPECT_EQ(row.written != nullptr && std::string(name) == row.written, std::filesystem::exists(dir / name))
          << name;
    }
  }
  // A name of standard input closed is read as closed: the photograph was
  // the /dev/null held in its place, "not a PNG file it can decode".
  for (const char* name : {"/dev/stdin", "/proc/self/fd/0"}) {
    SCOPED_TRACE(name);
    const ClipRun run = FaceClip(dir, {name, "--face", "16,16,10", "--frames", "1", "--out", "c.y4m"}, 0, 0, false,
                                 false, 0, true);
    EXPECT_EQ(2, run.status) << run.err;
    EXPECT_EQ("media_effects_faceclip: cannot read the PNG file " + std::string(name) +
                  ": standard input is closed\n",
              run.err);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.y4m"));
  }
  // '' is an empty value as for a file, not " is not X,Y,SIDE".
  const ClipRun empty = FaceClip(dir, {"face.png", "--face", "", "--out", "c.y4m"});
  EXPECT_EQ(2, empty.status);
  EXPECT_EQ("media_effects_faceclip: --face is given an empty value" + see, empty.err);
  // The usage is --help's, on standard output.
  const ClipRun help = FaceClip(dir, {"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.rfind("usage: media_effects_faceclip PHOTO.png", 0)) << help.out;
  EXPECT_EQ("", help.err);
  // A usage error's line past the file size limit fails as a write, and the
  // status is still 2: SIGXFSZ ended the program while it wrote the line.
  const ClipRun limited = FaceClip(dir, {"face.png", "--bogus"}, 1);
  EXPECT_EQ(2, limited.status) << limited.err;
}

TEST(FaceClipCommand, OutputsFollowTheFileTableAndFailuresSayWhy) {
  const e2e::TestFolder folder("me_faceclip_command");
  const std::filesystem::path& dir = folder.path();
  ASSERT_TRUE(PutPhotograph(dir / "face.png"));
  const std::string picture = ReadFile(dir / "face.png");
  std::filesystem::create_symlink("face.png", dir / "link.y4m");
  // Standard output's file (FaceClip opens it without replacing it) and a
  // hard link of it.
  std::ofstream(dir / "program.out") << "";
  std::filesystem::create_hard_link(dir / "program.out", dir / "hard.y4m");
  const bool devices = e2e::MakeFullDevices({(dir / "full").string()});
  const struct {
    const char* name;
    std::vector<std::string> args;  // after the photograph and --face
    rlim_t file_limit;
    int signal;
    int status;
    std::string err;  // a line of standard error, without the program's name
  } rows[] = {
      {"onto the photograph", {"--out", "face.png"}, 0, 0, 2,
       "cannot write face.png: it is the photograph face.png, which the job reads (device "},
      {"through a link", {"--out", "link.y4m"}, 0, 0, 2, "cannot write link.y4m: it is the photograph face.png"},
      {"onto the other output", {"--out", "old.y4m", "--truth", "./old.y4m"}, 0, 0, 2,
       "cannot write the truth file ./old.y4m: it is also the clip old.y4m"},
      // Standard output's file by its path was written in place through
      // standard output, after what the file held.
      {"onto standard output's file", {"--out", "program.out"}, 0, 0, 2,
       "cannot write program.out: it is also standard output (device "},
      {"onto a hard link of standard output's file", {"--out", "hard.y4m"}, 0, 0, 2,
       "cannot write hard.y4m: it is also standard output (device "},
      {"the truth onto standard output's file", {"--out", "old.y4m", "--truth", "program.out"}, 0, 0, 2,
       "cannot write the truth file program.out: it is also standard output"},
      {"a full disk", {"--out", devices ? "full" : "/dev/full"}, 0, 0, 2,
       std::string("cannot write frame 0 to ") + (devices ? "full" : "/dev/full") +
           ": the write failed: No space left on device"},
      {"the file size limit", {"--out", "old.y4m", "--truth", "old.txt"}, 3000, 0, 2,
       "cannot write frame 0 to old.y4m: the write failed: File too large"},
      {"a signal",
       {"--out", "old.y4m", "--truth", "old.txt", "--frames", "100000", "--size", "640x480"},
       0,
       SIGTERM,
       143,
       "stopped by a signal: its unfinished files were removed; the files at its output paths were kept as they "
       "were"},
      {"a signal of the others",
       {"--out", "old.y4m", "--frames", "100000", "--size", "640x480"},
       0,
       SIGUSR1,
       128 + SIGUSR1,
       "stopped by a signal"},
      {"a real-time signal",
       {"--out", "old.y4m", "--frames", "100000", "--size", "640x480"},
       0,
       SIGRTMIN + 1,
       128 + SIGRTMIN + 1,
       "stopped by a signal"},
      {"SIGPWR",
       {"--out", "old.y4m", "--frames", "100000", "--size", "640x480"},
       0,
       SIGPWR,
       128 + SIGPWR,
       "stopped by a signal"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(dir / "old.y4m") << "old clip";
    std::ofstream(dir / "old.txt") << "old truth";
    // A row's own --frames and --size stand for these (an option is given once).
    std::vector<std::string> args = {"face.png", "--face", "16,16,10"};
    if (std::find(row.args.begin(), row.args.end(), "--frames") == row.args.end()) {
      args.insert(args.end(), {"--frames", "2", "--size", "64x48"});
    }
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ClipRun run = FaceClip(dir, args, row.file_limit, row.signal);
    EXPECT_EQ(row.status, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("media_effects_faceclip: " + row.err)) << run.err;
    EXPECT_EQ("", run.out);
    EXPECT_EQ(picture, ReadFile(dir / "face.png"));
    EXPECT_EQ("old clip", ReadFile(dir / "old.y4m"));
    EXPECT_EQ("old truth", ReadFile(dir / "old.txt"));
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      EXPECT_NE(".part", entry.path().extension()) << entry.path();
    }
  }

  // The marker goes through the clip's table, writer and signals: it was
  // written at once by its path, over the photograph too, and the file size
  // limit ended the program by SIGXFSZ with its new file left behind.
  const struct {
    const char* name;
    std::vector<std::string> args;
    rlim_t file_limit;
    int status;
    std::string err;
    bool output_closed = false;
    bool output_full = false;
  } markers[] = {
      // The marker takes no photograph, so one onto it is refused before
      // anything is written, however it is spelt.
      {"onto the photograph", {"face.png", "--marker", "face.png"}, 0, 2,
       "--marker writes the marker picture alone; the photograph face.png is for a clip"},
      {"onto the photograph through a link", {"--marker", "link.y4m", "face.png"}, 0, 2,
       "--marker writes the marker picture alone; the photograph face.png is for a clip"},
      {"the file size limit", {"--marker", "old.txt"}, 100, 2, "cannot write the marker old.txt: "},
      {"a name ending in /", {"--marker", "ring.png/"}, 0, 2,
       "cannot write the marker ring.png/: the name ends in \"/\""},
      {"onto standard output's file", {"--marker", "program.out"}, 0, 2,
       "cannot write the marker program.out: it is also standard output (device "},
      // "-" is standard output: it made a file named "-" and exited 0, with
      // standard output closed or full too. The line names it as typed (it
      // named /dev/stdout).
      {"- with standard output closed", {"--marker", "-"}, 0, 2,
       "cannot write the marker -: standard output is closed", true},
      {"- onto a full standard output", {"--marker", "-"}, 0, 2, "cannot write the marker -: ", false, true},
  };
  for (const auto& row : markers) {
    SCOPED_TRACE(row.name);
    std::ofstream(dir / "old.txt") << "old truth";
    const ClipRun run = FaceClip(dir, row.args, row.file_limit, 0, row.output_closed, row.output_full);
    EXPECT_EQ(row.status, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("media_effects_faceclip: " + row.err)) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
    if (!row.output_closed && !row.output_full) {
      EXPECT_EQ("", run.out);
    }
    if (row.file_limit > 0) {
      EXPECT_NE(std::string::npos, run.err.find("File too large")) << run.err;
    }
    EXPECT_EQ(picture, ReadFile(dir / "face.png"));
    EXPECT_EQ("old truth", ReadFile(dir / "old.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ring.png"));
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      EXPECT_NE(".part", entry.path().extension()) << entry.path();
    }
  }
  const ClipRun ring = FaceClip(dir, {"--marker", "ring.png"});
  EXPECT_EQ(0, ring.status) << ring.err;
  HostFrame marker;
  EXPECT_TRUE(ReadPngFile((dir / "ring.png").string(), &marker));
  EXPECT_EQ(48, marker.width);
  const ClipRun ring_out = FaceClip(dir, {"--marker", "-"});
  EXPECT_EQ(0, ring_out.status) << ring_out.err;
  EXPECT_EQ(ReadFile(dir / "ring.png"), ring_out.out);
  EXPECT_FALSE(std::filesystem::exists(dir / "-"));

  // A signal as the files are put in place waits until they are and says
  // so, for the marker as for the clip and its truth: the marker was
  // replaced, and the line said the files at the output paths were kept as
  // they were. The signal comes right after the first file's rename.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;  // each replaced: name, its new bytes' start
  } placed[] = {
      {"the marker", {"--marker", "old.txt"}, {{"old.txt", "\x89PNG"}}},
      {"the clip and its truth",
       {"face.png", "--face", "16,16,10", "--frames", "2", "--size", "64x48", "--out", "old.y4m", "--truth",
        "old.txt"},
       {{"old.y4m", "YUV4MPEG2 W64 H48"}, {"old.txt", "0 16.000 20.000 "}}},
  };
  for (const auto& row : placed) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(row.name) + ", signal " + std::to_string(signal));
      std::ofstream(dir / "old.y4m") << "old clip";
      std::ofstream(dir / "old.txt") << "old truth";
      const ClipRun run = FaceClip(dir, row.args, 0, 0, false, false, signal);
      EXPECT_EQ(128 + signal, run.status) << run.err;
      EXPECT_EQ("media_effects_faceclip: stopped by a signal once its files were put in place\n", run.err);
      for (const auto& [name, start] : row.files) EXPECT_EQ(0u, ReadFile(dir / name).rfind(start, 0)) << name;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_NE(".part", entry.path().extension()) << entry.path();
      }
    }
  }

  // The refusals of a value say what is wrong with it (1e9 was "SIDE > 0").
  const ClipRun far = FaceClip(dir, {"face.png", "--face", "1e9,1,1", "--out", "x.y4m"});
  EXPECT_EQ(2, far.status);
  EXPECT_EQ(0u, far.err.find("media_effects_faceclip: --face 1e9,1,1: X 1e9 is no number between -10000000 and "
                             "10000000 (see media_effects_faceclip --help)\n"))
      << far.err;
  const ClipRun flat = FaceClip(dir, {"face.png", "--face", "1,1,0", "--out", "x.y4m"});
  EXPECT_EQ(0u, flat.err.find("media_effects_faceclip: --face 1,1,0: SIDE 0 is not above 0 (see "
                              "media_effects_faceclip --help)\n"))
      << flat.err;

  // A clip that is written whole replaces the file; "-" is standard output.
  const ClipRun made = FaceClip(dir, {"face.png", "--face", "16,16,10", "--frames", "2", "--size", "64x48", "--out",
                                  "old.y4m", "--truth", "-"});
  EXPECT_EQ(0, made.status) << made.err;
  EXPECT_EQ(0u, ReadFile(dir / "old.y4m").rfind("YUV4MPEG2 W64 H48", 0));
  EXPECT_EQ(0u, made.out.rfind("0 16.000 20.000 ", 0)) << made.out;
  const ClipRun piped =
      FaceClip(dir, {"face.png", "--face", "16,16,10", "--frames", "1", "--size", "64x48", "--out", "-"});
  EXPECT_EQ(0, piped.status) << piped.err;
  EXPECT_EQ(0u, piped.out.rfind("YUV4MPEG2 W64 H48", 0));
  EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

}  // namespace
}  // namespace faceclip_command
}  // namespace host
