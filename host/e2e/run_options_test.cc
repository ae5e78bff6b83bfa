// End-to-end: how media_effects_host takes its options and what it says back
// — both option forms, numbers that do not fit, standard input and output as
// "-", a reader that leaves, the host's own warnings about a chain and their
// count, the files the summary names, a resource's type, and the progress on
// and off a terminal. The program itself runs where its process matters
// (signals, standard input and output); the rest runs in this process.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/e2e/hostcall.h"
#include "host/pngfile.h"
#include "host/runjob.h"
#include "host/wavefile.h"

namespace host {
namespace run_options {
namespace {

using e2e::Host;
using e2e::Outcome;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class RunOptionsTest : public ::testing::Test {
 protected:
  RunOptionsTest()
      : dir_(std::filesystem::path(::testing::TempDir()) / ("me_run_options_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~RunOptionsTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Where the program's standard output goes.
  enum Output {
    kRead,          // a pipe, read to its end
    kReaderLeaves,  // a pipe closed at once, before it writes
    kFull,          // /dev/full
    kClosed,        // no descriptor at all (`>&-`)
    kBothLeave,     // standard error too, into a pipe closed at once (`2>&1 | head -0`)
  };

  // In a child: the program with `args` in place of the child.
  [[noreturn]] static void ExecProgram(std::vector<std::string> words) {
    words.insert(words.begin(), ME_HOST_PROGRAM);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(ME_HOST_PROGRAM, argv.data());
    _exit(121);
  }

  // The program itself: `input` is written to its standard input (a pipe),
  // its standard output goes as `output` says (for kRead it comes back), its
  // standard error through a file.
  // `no_file_size`: under a file size limit of 0 (`ulimit -f 0`), so that
  // every write to standard error's file fails.
  Outcome Program(const std::vector<std::string>& args, const std::string& input = "",
                  Output output = kRead, bool no_file_size = false) const {
    Outcome outcome;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return outcome;
    const std::string err_path = Path("program.err");
    const pid_t child = fork();
    if (child == 0) {
      // A test runner that ignores SIGPIPE would hand that on through exec.
      signal(SIGPIPE, SIG_DFL);
      const int err = output == kBothLeave ? out[1] : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int to = output == kFull ? open("/dev/full", O_WRONLY) : out[1];
      if (err < 0 || to < 0 || dup2(in[0], 0) < 0 || dup2(to, 1) < 0 || dup2(err, 2) < 0) _exit(120);
      if (output == kClosed) close(1);
      if (no_file_size) {
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      ExecProgram(args);
    }
    close(in[0]);
    close(out[1]);
    const bool reader_leaves = output != kRead;
    if (reader_leaves) close(out[0]);
    // Small enough for the pipe: written whole before the output is read.
    if (!input.empty()) {
      EXPECT_EQ(static_cast<ssize_t>(input.size()), write(in[1], input.data(), input.size()));
    }
    close(in[1]);
    if (!reader_leaves) {
      char buffer[65536];
      for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;) outcome.out.append(buffer, size_t(n));
      close(out[0]);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
      // Ended by a signal: 128 + its number, as the shell reports it.
      outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (output != kBothLeave) outcome.err = ReadFile(err_path);
    return outcome;
  }

  // The program with its standard output opened on `out_path` with
  // `out_flags` (O_WRONLY | O_APPEND for `>>`, O_RDWR for `1<>`), its
  // standard error appended to `err_path` (`2>>`) and its standard input
  // opened on `in_path` with `in_flags` (none: closed); `in_child` runs in
  // the child before the program (whose process id is the child's). The
  // standard error's file comes back.
  Outcome Redirected(const std::vector<std::string>& args, const std::string& out_path, int out_flags,
                     const std::string& err_path, const std::string& in_path = "/dev/null", int in_flags = O_RDONLY,
                     const std::function<void()>& in_child = nullptr) const {
    Outcome outcome;
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGPIPE, SIG_DFL);
      // A session that reads its own replies back never ends by itself.
      alarm(60);
      const int in = in_path.empty() ? -1 : open(in_path.c_str(), in_flags);
      const int to = open(out_path.c_str(), out_flags);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if ((in < 0) != in_path.empty() || to < 0 || err < 0 || dup2(to, 1) < 0 || dup2(err, 2) < 0) _exit(120);
      if (in < 0) close(0);
      if (in >= 0 && dup2(in, 0) < 0) _exit(120);
      if (in_child) in_child();
      ExecProgram(args);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child) {
      outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    outcome.err = ReadFile(err_path);
    return outcome;
  }

  std::filesystem::path dir_;
};

TEST_F(RunOptionsTest, OptionsTakeTheirValueEitherWayAndNumbersMustFit) {
  // --opt=value reads as --opt value, an '=' inside the value included.
  const Outcome joined = Host({"run", "--in=gen:16x8", "--frames=3", "--fast", "--out=" + Path("joined.y4m"),
                               R"(--effects=vignetting={"size":0.3})"});
  EXPECT_EQ(0, joined.status) << joined.err;
  const Outcome apart = Host({"run", "--in", "gen:16x8", "--frames", "3", "--fast", "--out", Path("apart.y4m"),
                              "--effects", R"(vignetting={"size":0.3})"});
  EXPECT_EQ(0, apart.status) << apart.err;
  EXPECT_EQ(ReadFile(Path("apart.y4m")), ReadFile(Path("joined.y4m")));
  EXPECT_TRUE(Has(joined.out, "frames 3,")) << joined.out;

  const struct {
    std::vector<std::string> args;
    std::string text;
  } refused[] = {
      {{"run", "--frames", "99999999999999999999"},
       "bad or missing value for --frames: 99999999999999999999 is too large (at most 9223372036854775807)"},
      {{"run", "--frames=18446744073709551617"}, "--frames: 18446744073709551617 is too large"},
      {{"run", "--png-every", "1e3"}, "--png-every: 1e3 is not a whole number from 1"},
      {{"run", "--frames", " 3"}, "--frames:  3 is not a whole number from 1"},
      // The smallest value a number takes, not "from 0" where 0 is refused too.
      {{"run", "--frames", "-1"}, "bad or missing value for --frames: -1 is not a whole number from 1"},
      {{"run", "--png-every", ""}, "bad or missing value for --png-every: an empty value is not a whole number from 1"},
      {{"run", "--seed", "2147483648"}, "--seed: 2147483648 is too large (at most 2147483647)"},
      {{"run", "--fast=yes"}, "--fast takes no value"},
      {{"run", "--frames="}, "bad or missing value for --frames"},
      // A value of the wrong form says the form taken.
      {{"run", "--size", "0x5"},
       "bad or missing value for --size: 0x5 is not WxH with each side a whole number from 1 to 8192"},
      {{"run", "--rate", "30:0"}, "bad or missing value for --rate: 30:0 is not N or N:D frames per second"},
      {{"run", "--resource", "ring"}, "bad or missing value for --resource: ring is not KEY=FILE (no =)"},
      {{"run", "--resource", "=a.png"}, "--resource: =a.png is not KEY=FILE (no key before =)"},
      {{"run", "--resource", "ring="}, "--resource: ring= is not KEY=FILE (no file after =)"},
      {{"run", "--detector", "face"}, "bad or missing value for --detector: face is not scene, the one stand-in"},
      {{"run", "--clock", "wall"}, "bad or missing value for --clock: wall is not frames, the one clock"},
      {{"run", "--face-models", "real"}, "--face-models: real is not embedded, synthetic or none"},
      // An empty chain is an empty value too; the clip unchanged is `copy`.
      {{"run", "--effects", ""}, "--effects is given an empty value; name one (copy passes the clip unchanged)"},
      {{"run", "--effects="}, "--effects is given an empty value; name one"},
      {{"run", "--effects", " ; "}, "--effects  ;  names no effect; name one"},
      {{"run", "--each-frame", ""},
       "--each-frame is given an empty value; give its properties as a JSON object, or leave --each-frame out"},
      {{"run", "--each-frame= "}, "--each-frame is given an empty value"},
      // A trailing '/' names a folder; the frame number is in no folder's name.
      {{"run", "--png", "p%d.png/"}, "--png p%d.png/ ends in /, which names a folder; the pattern names the frame files"},
      // As run refuses a repeated option: the last --root won without a word.
      {{"script", "-", "--root", ".", "--root", "./"}, "--root is given twice; give it once"},
      {{"script", "-", "--timeout", "5", "--timeout=6"}, "--timeout is given twice; give it once"},
      {{"script", "-", "--timeout", "99999999999999999999"}, "bad --timeout 99999999999999999999 is too large"},
      {{"script", "-", "--capability=1"}, "--capability takes no value"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.args.back());
    const Outcome o = Host(row.args);
    EXPECT_EQ(2, o.status);
    EXPECT_TRUE(Has(o.err, row.text)) << o.err;
    EXPECT_EQ("", o.out);
  }

  const Outcome version = Host({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(std::string("media_effects_host ") + ME_VERSION + " (module version 11)\n", version.out);
  EXPECT_TRUE(Has(Host({"--help"}).out, "--version")) << Host({"--help"}).out;

  // A folder is no script (reading it would look like an empty session).
  const Outcome folder = Host({"script", dir_.string()});
  EXPECT_EQ(2, folder.status);
  EXPECT_EQ("media_effects_host script: cannot read " + dir_.string() + ": is a folder\n", folder.err);
}

// What the host says of a chain before it runs, and counts: values outside
// the range an effect declares, effects no frame of this run reaches, and a
// run that keeps nothing. The job goes on (the module clamps or takes such
// values); --strict fails it on the property warnings alone.
TEST_F(RunOptionsTest, TheHostWarnsOfWhatTheChainWillNotDoAndCountsIt) {
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(1600, 500);
  ASSERT_TRUE(WriteWaveFile(Path("voice.wav"), voice));
  const std::string out = "--out=" + Path("clip.y4m");
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> warnings;  // "media_effects_host run: " and each one
    int property_warnings;
  } rows[] = {
      {{"--effects", R"(blur={"window_size":301})", out},
       {R"(warning: blur's property "window_size" is 301, outside the range 1 to 101 that blur declares)"}, 1},
      {{"--effects", R"(crop_face={"width":2000,"timeout":-1,"scale":0.01})", out},
       {R"(warning: crop_face's property "scale" is 0.01, outside the range 0.1 to 20.0 that crop_face declares)",
        R"(warning: crop_face's property "width" is 2000, outside the range 160 to 1280 that crop_face declares)"},
       2},
      {{"--effects", R"(pitch_shift={"shift_amounts":[0.5,7]})", "--audio-in", Path("voice.wav"), out},
       {R"(warning: pitch_shift's property "shift_amounts" has at [1] 7, outside the range -5.0 to 5.0 that )"
        "pitch_shift declares for each entry"},
       1},
      {{"--effects", R"(pitch_shift={"shift_amounts":[0,0,0,0,0,0,0,0,0,0,0]})", "--audio-in", Path("voice.wav"),
        out},
       {R"(warning: pitch_shift's property "shift_amounts" is a list of 11 entries, more than the 10 that )"
        "pitch_shift declares"},
       1},
      // The unknown key is counted with the range, and comes first.
      {{"--effects", R"(sepia={"x":1};blur={"window_size":0})", out},
       {R"(warning: sepia does not read the property "x" (it reads none))",
        R"(warning: blur's property "window_size" is 0, outside the range 1 to 101 that blur declares)"},
       2},
      // Text that is not UTF-8 in a value (a byte, a lone surrogate escape)
      // reaches the module otherwise, and says so; the keys read are read
      // whatever the values hold (every key was "not read", and --strict
      // failed on that).
      {{"--effects", "vignetting={\"size\":0.3,\"x\":\"\xff\"}", out},
       {R"(warning: vignetting's property "x" holds text that is not UTF-8 (a byte outside a UTF-8 sequence, or a )"
        "lone surrogate escape): the module reads U+FFFD in its place",
        R"(warning: vignetting does not read the property "x" (it reads: alpha_only color focus size))"},
       2},
      {{"--effects", R"(vignetting={"size":0.3,"color":"\udc00"})", out},
       {R"(warning: vignetting's property "color" holds text that is not UTF-8 (a byte outside a UTF-8 sequence, )"
        "or a lone surrogate escape): the module reads U+FFFD in its place"},
       1},
      {{"--effects", "vignetting={\"size\":0.3,\"\xfe\":1}", out},
       {"warning: vignetting's property key \"\xfe\" is not UTF-8 text (a byte outside a UTF-8 sequence, or a "
        "lone surrogate escape): the module reads U+FFFD in its place"},
       1},
      {{"--effects", "vignetting", "--each-frame", "{\"size\":0.3,\"x\":\"\xff\"}", out},
       {R"(warning: the --each-frame property "x" holds text that is not UTF-8 (a byte outside a UTF-8 sequence, )"
        "or a lone surrogate escape): the module reads U+FFFD in its place",
        R"(warning: no effect of the chain reads the --each-frame property "x" (its effects read: alpha_only color )"
        "focus size)"},
       2},
      // Effects no frame reaches: not the user's properties, so not counted.
      {{"--in", "none", "--effects", "sepia;pitch_shift", "--audio-in", Path("voice.wav"), out},
       {"warning: --out " + Path("clip.y4m") + " will not be written: --in none gives no video frames",
        "warning: sepia works on video frames and --in none gives none, so nothing will reach it"},
       0},
      {{"--effects", "pitch_shift;grain", out},
       {"warning: pitch_shift works on sound and no --audio-in gives any, so nothing will reach it"}, 0},
      // Without a clip the clip's outputs get nothing.
      {{"--in", "none", "--effects", "pitch_shift", "--audio-in", Path("voice.wav"), out},
       {"warning: --out " + Path("clip.y4m") + " will not be written: --in none gives no video frames"}, 0},
      // A meta effect joins both kinds of stream and gets the video.
      {{"--effects", R"(meta_effect={"init":[{"effect_handle":"a","id":"sepia"}]})", out}, {}, 0},
      // Its sub-effects' properties are checked as the chain's are, those of
      // a pipeline entry and of a nested meta effect too (none was).
      {{"--effects",
        R"(meta_effect={"init":[{"effect_handle":"b","id":"blur","properties":{"windowsize":3}},)"
        R"({"effect_handle":"c","id":"blur","properties":{"window_size":301}},)"
        R"({"effect_handle":"v","id":"vignetting","properties":{"size":"big"}}],)"
        R"("pipeline":[{"effect_handle":"b","properties":{"window_size":0}},{"effect_handle":"c"},)"
        R"({"effect_handle":"v"}]})",
        out},
       {R"(warning: meta_effect's blur does not read the property "windowsize" (it reads: height left top )"
        "top_left width window_size)",
        R"(warning: meta_effect's blur's property "window_size" is 301, outside the range 1 to 101 that )"
        "meta_effect's blur declares",
        R"(warning: meta_effect's vignetting reads the property "size" as number, not "big")",
        R"(warning: meta_effect's blur's property "window_size" is 0, outside the range 1 to 101 that )"
        "meta_effect's blur declares"},
       4},
      {{"--effects",
        R"(meta_effect={"init":[{"effect_handle":"m","id":"meta_effect","properties":{"init":)"
        R"([{"effect_handle":"s","id":"sepia","properties":{"x":1}}]}}]})",
        out},
       {R"(warning: meta_effect's meta_effect's sepia does not read the property "x" (it reads none))"}, 1},
      {{"--effects", R"(blur={"window_size":101};crop_face={"timeout":-1})"},
       {"note: nothing will be saved: no output option is given (such as --out FILE.y4m or --png PATTERN)"}, 0},
  };
  for (const auto& row : rows) {
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(row.args[1] + (strict ? " --strict" : ""));
      std::vector<std::string> args = {"run", "--frames", "2", "--fast"};
      if (row.args[0] != "--in") args.insert(args.end(), {"--in", "gen:32x16"});
      args.insert(args.end(), row.args.begin(), row.args.end());
      if (strict) args.push_back("--strict");
      const Outcome o = Host(args);
      EXPECT_EQ(strict && row.property_warnings > 0 ? 1 : 0, o.status) << o.err;
      // The job's own lines (not the progress, nor the module's log).
      size_t lines = 0;
      for (size_t at = 0; (at = o.err.find("media_effects_host run: ", at)) != std::string::npos; ++at) ++lines;
      EXPECT_EQ(row.warnings.size(), lines) << o.err;
      for (const std::string& warning : row.warnings) {
        EXPECT_TRUE(Has(o.err, "media_effects_host run: " + warning + "\n")) << o.err;
      }
      // The summary counts the property warnings and gives the first.
      const std::string counted = std::to_string(row.property_warnings) + " property warning(s) (the first: " +
                                  (row.property_warnings > 0 ? row.warnings[0].substr(9) : "");
      EXPECT_EQ(row.property_warnings > 0, Has(o.out, counted + ")\n")) << o.out;
      EXPECT_EQ(row.property_warnings > 0, Has(o.out, "property warning")) << o.out;
    }
  }
  // --quiet keeps the note to itself, not the warnings.
  const Outcome quiet = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--quiet", "--effects",
                              R"(blur={"window_size":301})"});
  EXPECT_EQ(0, quiet.status);
  EXPECT_FALSE(Has(quiet.err, "nothing will be saved")) << quiet.err;
  EXPECT_TRUE(Has(quiet.err, "warning: blur's property \"window_size\" is 301")) << quiet.err;
  EXPECT_TRUE(Has(quiet.out, ", nothing saved; 1 property warning(s)")) << quiet.out;

  // Text after the properties' JSON is refused as bad JSON is.
  const Outcome junk =
      Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--effects", R"(vignetting={"size":0.3} junk)"});
  EXPECT_EQ(2, junk.status);
  EXPECT_EQ(
      "media_effects_host run: the properties of vignetting are not valid JSON: Line 1, Column 14: Extra "
      "non-whitespace after JSON value.\n",
      junk.err);
  EXPECT_EQ("", junk.out);
}

// The summary says what was written, in words; the module's replies by kind
// only with --verbose.
TEST_F(RunOptionsTest, TheSummaryNamesTheFilesItWrote) {
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose);
    std::vector<std::string> args = {"run",         "--in",          "gen:32x16", "--frames",    "5",
                                     "--fast",      "--out",         Path("c.y4m"), "--png",     Path("f_%02d.png"),
                                     "--png-every", "2",             "--contact", Path("s.png"), "--log",
                                     Path("m.log")};
    if (verbose) args.push_back("--verbose");
    const Outcome o = Host(args);
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_TRUE(Has(o.out, " s), saved the clip " + Path("c.y4m") + " (5 frames), 3 pictures " + Path("f_00.png") +
                               " to " + Path("f_04.png") + ", the contact sheet " + Path("s.png") + " and the log " +
                               Path("m.log") + (verbose ? "; replies: 0 error, " : "\n")))
        << o.out;
    EXPECT_EQ(verbose, Has(o.out, "replies")) << o.out;
  }
  // A clip whose write failed is not named.
  const Outcome failed = Host({"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--png", Path("one_%d.png"),
                               "--out", Path("missing/deeper/c.y4m")});
  EXPECT_EQ(2, failed.status);
  EXPECT_EQ("", failed.out);
}

// The bytes decide a resource's type where they show one (where they show
// none, the refusal says the name decided it: Failures in
// command_line_test.cc).
TEST_F(RunOptionsTest, AResourceIsTakenForWhatItsBytesAre) {
  HostFrame picture;
  picture.width = 4;
  picture.height = 2;
  picture.pixels.assign(8, Rgba{200, 20, 20, 255});
  ASSERT_TRUE(WritePngFile(Path("red.jpg"), picture));
  const Outcome named_wrong = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--quiet", "--effects",
                                    R"(face_overlay={"resource":{"key":"red"}})", "--resource", "red=" + Path("red.jpg")});
  EXPECT_EQ(0, named_wrong.status) << named_wrong.err;
}

// Off a terminal the progress is a line of its own once a second, with the
// frames a clip file holds by its size and the time left; on a terminal one
// line rewritten in place.
TEST_F(RunOptionsTest, ProgressUsesCarriageReturnsOnlyOnATerminal) {
  ASSERT_EQ(0, Host({"run", "--in", "gen:16x8", "--frames", "40", "--fast", "--out", Path("forty.y4m")}).status);
  RunOptions options;
  std::string error;
  ASSERT_TRUE(ParseEffectList("sepia", &options.effects, &error));
  options.in = Path("forty.y4m");
  RunSummary summary;
  // Paced at 30 frames a second, the clip takes more than a second.
  std::ostringstream piped;
  ASSERT_EQ(0, RunJob(options, &summary, &piped)) << piped.str();
  EXPECT_EQ(std::string::npos, piped.str().find('\r')) << piped.str();
  const size_t line = piped.str().find("frame ");
  ASSERT_NE(std::string::npos, line) << piped.str();
  const std::string first = piped.str().substr(line, piped.str().find('\n', line) - line);
  EXPECT_TRUE(Has(first, "/40  ")) << first;
  EXPECT_TRUE(Has(first, " fps  ")) << first;
  EXPECT_EQ(first.size() - 7, first.rfind(" s left")) << first;

  options.fast = true;
  options.terminal = true;
  std::ostringstream terminal;
  ASSERT_EQ(0, RunJob(options, &summary, &terminal)) << terminal.str();
  for (const char* frame : {"\rframe 1/40  ", "\rframe 11/40  ", "\rframe 31/40  "}) {
    EXPECT_TRUE(Has(terminal.str(), frame)) << terminal.str();
  }
  EXPECT_EQ('\n', terminal.str().back());
}

// "-" is standard input for --in and standard output for --out; the summary
// then keeps off the clip.
TEST_F(RunOptionsTest, DashIsStandardInputAndOutput) {
  ASSERT_EQ(0, Host({"run", "--in", "gen:16x8", "--frames", "3", "--fast", "--out", Path("three.y4m")}).status);
  ASSERT_EQ(0, Host({"run", "--in", Path("three.y4m"), "--fast", "--out", Path("again.y4m")}).status);
  const Outcome o = Program({"run", "--in", "-", "--out", "-", "--fast"}, ReadFile(Path("three.y4m")));
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ(ReadFile(Path("again.y4m")), o.out);
  EXPECT_TRUE(Has(o.err, "frames 3, ")) << o.err;
  // Named as typed: "-" (lines said /dev/stdout).
  EXPECT_TRUE(Has(o.err, "saved the clip - (3 frames)\n")) << o.err;

  // The text files take "-" too (they used to make a file named "-"); two
  // outputs on one standard output are refused with both names.
  std::filesystem::remove("-");
  const Outcome truth = Program({"run", "--in", "gen:32x24;scene=face", "--frames", "2", "--fast", "--quiet",
                                 "--effects", "copy", "--truth", "-"});
  EXPECT_EQ(0, truth.status) << truth.err;
  EXPECT_EQ(2, std::count(truth.out.begin(), truth.out.end(), '\n')) << truth.out;
  EXPECT_EQ(0u, truth.out.rfind("{", 0)) << truth.out;
  EXPECT_TRUE(Has(truth.err, "saved the truth -\n")) << truth.err;
  const Outcome sheet = Program({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--contact", "-"});
  EXPECT_EQ(0, sheet.status) << sheet.err;
  EXPECT_EQ(0u, sheet.out.rfind("\x89PNG", 0));
  const Outcome both = Program({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--out", "-", "--log", "-"});
  EXPECT_EQ(2, both.status);
  EXPECT_TRUE(Has(both.err, "cannot write the log file -: it is also the clip -, which the job writes")) << both.err;
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// Standard output that is a file the job reads is refused at entry as an
// output onto it is, with both names, and the file stays as it was: the
// summary (`>>` onto the clip, `1<>` over its header, onto a resource
// picture, the sound or a served file) and a session's replies (a script
// that read its own replies back as messages and never ended).
TEST_F(RunOptionsTest, StandardOutputOntoAFileTheJobReadsIsRefused) {
  ASSERT_EQ(0, Host({"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--out", Path("clip.y4m")}).status);
  ASSERT_EQ(0, Host({"run", "--in", "gen:4x4", "--frames", "1", "--fast", "--contact", Path("ring.png")}).status);
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(320, 700);
  std::ofstream(Path("voice.wav"), std::ios::binary) << WaveBytes(voice);
  std::ofstream(Path("s.script")) << R"({"message_type":"get_info"})" "\n";
  const std::string overlay =
      R"(static_overlay={"resource":{"key":"r","host":"localhost","path":"/ring.png","type":"image"}})";
  const struct {
    std::vector<std::string> args;
    std::string out;  // standard output's file
    int flags;
    std::string text;
    std::string in = "/dev/null";  // standard input's file
  } rows[] = {
      {{"run", "--in", Path("clip.y4m"), "--out", Path("x.y4m"), "--fast"}, "clip.y4m", O_WRONLY | O_APPEND,
       "media_effects_host run: cannot write the summary on standard output: it is the clip " + Path("clip.y4m") +
           ", which the job reads (device "},
      {{"run", "--in", Path("clip.y4m"), "--out", Path("x.y4m"), "--fast"}, "clip.y4m", O_RDWR,
       "cannot write the summary on standard output: it is the clip " + Path("clip.y4m")},
      {{"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--resource", "r=" + Path("ring.png"), "--out",
        Path("x.y4m")},
       "ring.png", O_WRONLY | O_APPEND,
       "cannot write the summary on standard output: it is the resource file " + Path("ring.png")},
      {{"run", "--in", "none", "--effects", R"(pitch_shift={"shift_amounts":[1]})", "--audio-in", Path("voice.wav"),
        "--audio-out", Path("x.wav")},
       "voice.wav", O_WRONLY | O_APPEND,
       "cannot write the summary on standard output: it is the audio file " + Path("voice.wav")},
      {{"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--www", dir_.string(), "--effects", overlay, "--out",
        Path("x.y4m")},
       "ring.png", O_WRONLY | O_APPEND,
       "cannot write the summary on standard output: it is the served file " + Path("ring.png")},
      {{"script", Path("s.script"), "--root", dir_.string()}, "s.script", O_WRONLY | O_APPEND,
       "media_effects_host script: cannot write the replies on standard output: it is the script " + Path("s.script")},
      // Named as typed: "-" (its full path was named).
      {{"script", "-", "--root", dir_.string()}, "s.script", O_WRONLY | O_APPEND,
       "media_effects_host script: cannot write the replies on standard output: it is the script -, which the job "
       "reads (device ",
       Path("s.script")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[2] + " onto " + row.out);
    const std::string before = ReadFile(Path(row.out));
    for (const char* name : {"job.err", "x.y4m", "x.wav"}) std::filesystem::remove(Path(name));
    const Outcome o = Redirected(row.args, Path(row.out), row.flags, Path("job.err"), row.in);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_TRUE(Has(o.err, row.text)) << o.err;
    EXPECT_EQ(before, ReadFile(Path(row.out)));
    EXPECT_FALSE(std::filesystem::exists(Path("x.y4m")));
    EXPECT_FALSE(std::filesystem::exists(Path("x.wav")));
  }
  // Standard error is the user's own: --log /dev/stderr writes the log
  // there, after what the file held (it replaced the file with the log).
  std::ofstream(Path("err.txt")) << "an earlier line\n";
  const Outcome logged = Redirected(
      {"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--quiet", "--log", "/dev/stderr"}, "/dev/null", O_WRONLY,
      Path("err.txt"));
  EXPECT_EQ(0, logged.status) << logged.err;
  EXPECT_EQ(0u, logged.err.rfind("an earlier line\n", 0)) << logged.err;
  EXPECT_GT(logged.err.size(), std::string("an earlier line\n").size());
}

// An output that is the file standard output (or error) was sent to, by
// its own path, a hard link or another output's option, is refused at entry
// with both names, every file as it was: it was written in place through
// the stream, after what the file held (`>>`) or over its start (`1<>`),
// and said saved. The stream's own names write it, as - does. A --png
// frame too, the job's first or a later one, or a hard link of the file (a
// png: sink's frame alike): standard error's file was written in place
// through standard error, "ORIG" and then the picture, said saved.
TEST_F(RunOptionsTest, AnOutputOntoTheFileOfStandardOutputIsRefused) {
  std::ofstream(Path("x.y4m")) << "ORIG\n";
  std::filesystem::create_hard_link(Path("x.y4m"), Path("xh.y4m"));
  std::filesystem::create_hard_link(Path("x.y4m"), Path("hp000.png"));
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(320, 700);
  std::ofstream(Path("voice.wav"), std::ios::binary) << WaveBytes(voice);
  const std::vector<std::string> clip = {"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--quiet"};
  auto with = [&clip](std::vector<std::string> more) {
    more.insert(more.begin(), clip.begin(), clip.end());
    return more;
  };
  const std::string out = "media_effects_host run: cannot write ";
  const std::vector<std::string> frames = {"run", "--in", "gen:16x8", "--frames", "6", "--fast", "--quiet", "--png",
                                           Path("p%03d.png")};
  auto every = [&frames](const char* n) {
    std::vector<std::string> args = frames;
    args.insert(args.end(), {"--png-every", n});
    return args;
  };
  const struct {
    std::vector<std::string> args;
    int flags;   // standard output's, onto x.y4m
    bool error;  // standard error onto x.y4m instead (`2>>`)
    std::string text;
    std::string file = "x.y4m";  // the file the stream goes to, instead of x.y4m
  } rows[] = {
      {with({"--out", Path("x.y4m")}), O_WRONLY | O_APPEND, false,
       out + Path("x.y4m") + ": it is also standard output (device "},
      {with({"--out", Path("x.y4m")}), O_RDWR, false, out + Path("x.y4m") + ": it is also standard output"},
      {with({"--out", Path("xh.y4m")}), O_WRONLY | O_APPEND, false,
       out + Path("xh.y4m") + ": it is also standard output"},
      {with({"--contact", Path("x.y4m")}), O_WRONLY | O_APPEND, false,
       out + "the contact sheet " + Path("x.y4m") + ": it is also standard output"},
      {with({"--log", Path("x.y4m")}), O_WRONLY | O_APPEND, false,
       out + "the log file " + Path("x.y4m") + ": it is also standard output"},
      {{"run", "--in", "gen:32x24;scene=face", "--frames", "1", "--fast", "--quiet", "--effects", "copy", "--truth",
        Path("x.y4m")},
       O_WRONLY | O_APPEND, false, out + "the truth file " + Path("x.y4m") + ": it is also standard output"},
      {{"run", "--in", "none", "--effects", R"(pitch_shift={"shift_amounts":[1]})", "--audio-in", Path("voice.wav"),
        "--audio-out", Path("x.y4m")},
       O_WRONLY | O_APPEND, false, out + Path("x.y4m") + ": it is also standard output"},
      // With the clip itself on standard output (-), the summary on
      // standard error.
      {with({"--out", "-", "--log", Path("x.y4m")}), O_WRONLY | O_APPEND, false,
       out + "the log file " + Path("x.y4m") + ": it is also standard output"},
      {with({"--out", Path("x.y4m")}), O_WRONLY | O_APPEND, true,
       out + Path("x.y4m") + ": it is also standard error (device "},
      {every("1"), O_WRONLY | O_APPEND, true, out + Path("p000.png") + ": it is also standard error (device ",
       "p000.png"},
      {every("5"), O_WRONLY | O_APPEND, true, out + Path("p005.png") + ": it is also standard error", "p005.png"},
      {{"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--quiet", "--png", Path("hp%03d.png"), "--png-every",
        "1"},
       O_WRONLY | O_APPEND, true, out + Path("hp000.png") + ": it is also standard error"},
      {every("1"), O_WRONLY | O_APPEND, false, out + Path("p000.png") + ": it is also standard output", "p000.png"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // In place: hp000.png stays a hard link of x.y4m.
    for (const char* file : {"x.y4m", "p000.png", "p005.png"}) std::ofstream(Path(file)) << "ORIG\n";
    const Outcome o = row.error ? Redirected(row.args, "/dev/null", O_WRONLY, Path(row.file))
                                : Redirected(row.args, Path(row.file), row.flags, Path("job.err"));
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_TRUE(Has(o.err, row.text)) << o.err;
    const std::string now = ReadFile(Path(row.file));
    EXPECT_EQ(0u, now.rfind("ORIG\n", 0)) << now;
    EXPECT_EQ(std::string::npos, now.find("YUV4MPEG2")) << now;
    EXPECT_EQ(std::string::npos, now.find("PNG")) << now;
    EXPECT_FALSE(e2e::HoldsPartialFile(dir_));
    std::filesystem::remove(Path("job.err"));
  }
  // A script's png: sink onto standard error's file fails to open, as
  // every other sink onto a file of the session does.
  std::ofstream(Path("sink.script"))
      << R"({"message_type":"register","src_url":"gen:16x8","dest_url":"png:p%03d.png","ssrc":1})" "\n"
      << R"(@expect {"message_type":"error","error_type":"stream_dest_failed","ssrc":1,"result":-4})" "\n";
  const Outcome sink =
      Redirected({"script", Path("sink.script"), "--root", dir_.string()}, "/dev/null", O_WRONLY, Path("p000.png"));
  EXPECT_TRUE(Has(sink.err, "line 1: cannot write " + Path("p000.png") + ": it is also standard error")) << sink.err;
  EXPECT_EQ(0u, sink.err.rfind("ORIG\n", 0)) << sink.err;
  EXPECT_EQ(std::string::npos, sink.err.find("PNG")) << sink.err;
  // Named as standard output, it is written there, as - is.
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(Path("stream.y4m"));
    const Outcome o = Redirected(with({"--out", name}), Path("stream.y4m"), O_WRONLY | O_CREAT | O_APPEND,
                                 Path("job.err"));
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_EQ(0u, ReadFile(Path("stream.y4m")).rfind("YUV4MPEG2 W16 H8", 0));
  }
}

// `script -` whose standard input cannot be read (closed, a folder, a
// write-only descriptor) exits 2 with a line, as `script FOLDER` does: it
// ran nothing and exited 0.
TEST_F(RunOptionsTest, AScriptOnAStandardInputThatCannotBeReadExits2) {
  std::ofstream(Path("written.txt")) << "";
  const struct {
    std::string in;
    int flags;
    std::string text;
  } rows[] = {
      {"", O_RDONLY, "media_effects_host script: cannot read -: standard input is closed\n"},
      {dir_.string(), O_RDONLY | O_DIRECTORY, "media_effects_host script: cannot read -: is a folder\n"},
      {Path("written.txt"), O_WRONLY,
       "media_effects_host script: cannot read -: standard input is open for writing only\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.in);
    std::filesystem::remove(Path("job.err"));
    const Outcome o = Redirected({"script", "-", "--root", dir_.string()}, "/dev/null", O_WRONLY, Path("job.err"),
                                 row.in, row.flags);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_EQ(row.text, o.err);
  }
  // Its other names read as - does: closed, each named the /dev/null held
  // in its place, read as an empty script (exit 0, no line).
  for (const std::string name : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove(Path("job.err"));
    const Outcome o =
        Redirected({"script", name, "--root", dir_.string()}, "/dev/null", O_WRONLY, Path("job.err"), "", O_RDONLY);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_EQ("media_effects_host script: cannot read " + name + ": standard input is closed\n", o.err);
  }
}

// Lines name what the user typed: "-" (not /dev/stdin), the reason of a
// closed standard input (not "Invalid argument"), and for a name planted
// where an output's new file is made, that file and what stands there (not
// "File exists" alone).
TEST_F(RunOptionsTest, LinesSayWhatTheUserTyped) {
  const struct {
    std::vector<std::string> args;
    std::string in;  // standard input's file; empty: closed
    int flags;
    std::string text;
  } rows[] = {
      {{"--in", "-", "--out", Path("x.y4m")}, "", O_RDONLY,
       "media_effects_host run: cannot read the clip -: standard input is closed\n"},
      {{"--in", "-", "--out", Path("x.y4m")}, dir_.string(), O_RDONLY | O_DIRECTORY,
       "media_effects_host run: cannot read the clip -: is a folder\n"},
      // Its other names as - (they said "Invalid argument").
      {{"--in", "/dev/stdin", "--out", Path("x.y4m")}, "", O_RDONLY,
       "media_effects_host run: cannot read the clip /dev/stdin: standard input is closed\n"},
      {{"--in", "gen:16x8", "--frames", "1", "--resource", "r=/proc/self/fd/0", "--out", Path("x.y4m")}, "", O_RDONLY,
       "media_effects_host run: cannot read the resource file /proc/self/fd/0: standard input is closed\n"},
      {{"--in", "none", "--effects", R"(pitch_shift={"shift_amounts":[1]})", "--audio-in", "-", "--audio-out",
        Path("x.wav")},
       "", O_RDONLY, "media_effects_host run: cannot read the audio file -: standard input is closed\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    std::filesystem::remove(Path("job.err"));
    std::vector<std::string> args = {"run", "--fast", "--quiet"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome o = Redirected(args, "/dev/null", O_WRONLY, Path("job.err"), row.in, row.flags);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_EQ(row.text, o.err);
  }
  // The program's id is the child's: its first new file's name is known.
  const std::string kept = Path("kept.y4m");
  std::ofstream(kept) << "old clip";
  const Outcome planted = Redirected(
      {"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--quiet", "--out", kept}, "/dev/null", O_WRONLY,
      Path("job.err"), "/dev/null", O_RDONLY, [this] {
        for (int serial = 0; serial < 4; ++serial) {
          const std::string part = Path(".kept.y4m." + std::to_string(getpid()) + "." + std::to_string(serial) + ".part");
          if (symlink(Path("elsewhere").c_str(), part.c_str()) != 0) _exit(122);
        }
      });
  EXPECT_EQ(2, planted.status) << planted.err;
  EXPECT_TRUE(Has(planted.err, "media_effects_host run: cannot write " + kept + ": its new file " + dir_.string() +
                                   "/.kept.y4m."))
      << planted.err;
  EXPECT_TRUE(Has(planted.err, ".part cannot be made: a link stands at that name\n")) << planted.err;
  EXPECT_EQ("old clip", ReadFile(kept));
  EXPECT_FALSE(std::filesystem::exists(Path("elsewhere")));
}

// A sound cut short on a pipe (its data chunk gives a minute, a tenth of a
// second comes) keeps what came before the damage, as a damaged clip does:
// written, put in place, and the line says so. It used to say the frames
// were written and leave the old file.
TEST_F(RunOptionsTest, ASoundCutShortOnAPipeKeepsWhatCameBefore) {
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(1600, 700);
  std::string sound = WaveBytes(voice);
  const size_t data = sound.find("data");
  ASSERT_NE(std::string::npos, data);
  const uint32_t minute = 16000 * 2 * 60;
  for (int i = 0; i < 4; ++i) sound[data + 4 + i] = static_cast<char>(minute >> (8 * i));
  std::ofstream(Path("out.wav")) << "old sound";
  const Outcome o = Program({"run", "--in", "none", "--effects", R"(pitch_shift={"shift_amounts":[0]})",
                             "--audio-in", "-", "--audio-out", Path("out.wav")},
                            sound);
  EXPECT_EQ(2, o.status);
  EXPECT_TRUE(Has(o.err, "media_effects_host run: the sound -: the samples end after 1600 of the 960000 "
                         "sample frames the data chunk gives (the 10 frame(s) of 10 ms before it were processed; " +
                             Path("out.wav") + " keeps them)\n"))
      << o.err;
  EXPECT_TRUE(Has(o.out, "saved the audio " + Path("out.wav"))) << o.out;
  const std::string written = ReadFile(Path("out.wav"));
  WaveData back;
  std::string error;
  ASSERT_TRUE(ParseWave(reinterpret_cast<const uint8_t*>(written.data()), written.size(), &back, &error)) << error;
  EXPECT_EQ(1600u, back.samples.size());
}

// A reader that has gone ends the program with 2 and the reason, never with
// SIGPIPE: the clip sent to standard output, and the summary itself. The
// summary goes out before any file is put in place, so a summary that
// cannot be written leaves every file as it was (the clip used to be
// replaced, and the program to say only that the summary was lost); so does
// progress that cannot be written, which ends the job at that frame.
TEST_F(RunOptionsTest, AReaderThatLeftEndsTheRunWithTheReason) {
  const struct {
    std::vector<std::string> args;
    Output output;
    std::string text;
  } rows[] = {
      {{"--out", "/dev/stdout"}, kReaderLeaves,
       "media_effects_host run: cannot write frame 0 to /dev/stdout: the write failed: Broken pipe\n"},
      {{"--out", "-"}, kReaderLeaves,
       "media_effects_host run: cannot write frame 0 to -: the write failed: Broken pipe\n"},
      {{"--out", Path("kept.y4m")}, kReaderLeaves,
       "media_effects_host: cannot write to standard output: Broken pipe\n"},
      {{"--out", Path("kept.y4m")}, kFull,
       "media_effects_host: cannot write to standard output: No space left on device\n"},
      {{"--out", Path("kept.y4m")}, kClosed,
       "media_effects_host: cannot write to standard output: Bad file descriptor\n"},
      // Paced, not quiet: the first progress line, after a second, fails.
      {{"--out", Path("kept.y4m"), "--frames", "90"}, kBothLeave, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1] + " " + std::to_string(row.output));
    std::ofstream(Path("kept.y4m")) << "old clip";
    std::vector<std::string> args = {"run", "--in", "gen:64x32"};
    if (row.output != kBothLeave) args.insert(args.end(), {"--frames", "3", "--fast", "--quiet"});
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome o = Program(args, "", row.output);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_TRUE(Has(o.err, row.text)) << o.err;
    EXPECT_FALSE(Has(o.err, "saved the")) << o.err;
    EXPECT_EQ("old clip", ReadFile(Path("kept.y4m")));
  }
  // Every command keeps the system's reason (it said "the write failed"
  // once C's stdio had lost it), and a clip to a closed standard output says
  // that it is closed (not "Invalid argument").
  const struct {
    std::vector<std::string> args;
    Output output;
    std::string text;
  } others[] = {
      {{"effects"}, kReaderLeaves, "media_effects_host: cannot write to standard output: Broken pipe\n"},
      {{"run", "--help"}, kFull, "media_effects_host: cannot write to standard output: No space left on device\n"},
      {{"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--out", "-"}, kClosed,
       "media_effects_host run: cannot write -: standard output is closed\n"},
  };
  for (const auto& row : others) {
    SCOPED_TRACE(row.args.back());
    const Outcome o = Program(row.args, "", row.output);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_EQ(row.text, o.err);
  }
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"kept.y4m", "program.err"}), left);
}

// A usage error under a file size limit of 0, standard error to a file:
// its line cannot be written, and the program exits 2 as the line would have
// said. SIGXFSZ ended it (153) while it wrote the line: writes that fail are
// set up from main's first line, not only once a job or a session runs.
TEST_F(RunOptionsTest, AUsageErrorUnderTheFileSizeLimitExits2) {
  const std::vector<std::string> rows[] = {
      {"run", "--in", "gen:16x8", "--frames", "1", "--each-frame", "bad"},
      {"script"},
      {"frobnicate"},
  };
  for (const auto& args : rows) {
    SCOPED_TRACE(args.back());
    const Outcome o = Program(args, "", kRead, true);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_EQ("", o.err);
  }
}

// A script session whose standard output fails puts nothing in place, as a
// run job whose summary cannot be written: its sinks' files are left as
// they were and the session exits 2 (it used to put them in place, and only
// the exit status said that the replies were lost).
TEST_F(RunOptionsTest, AScriptWhoseStandardOutputFailsPutsNothingInPlace) {
  std::ofstream(Path("session.script"))
      << R"({"message_type":"register","src_url":"gen:16x8","dest_url":"y4m:kept.y4m","ssrc":1})" "\n"
      << "@frames 2\n"
      << R"({"message_type":"unregister","ssrc":1})" "\n"
      << R"({"message_type":"register","src_url":"gen:16x8","dest_url":"png:f%d.png","ssrc":2})" "\n"
      << "@frames 2\n";
  const struct {
    Output output;
    std::string text;
  } rows[] = {
      {kReaderLeaves, "cannot write to standard output: Broken pipe; the session puts no file in place"},
      {kFull, "cannot write to standard output: No space left on device; the session puts no file in place"},
      {kClosed, "cannot write to standard output: standard output is closed; the session puts no file in place"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.output);
    std::ofstream(Path("kept.y4m")) << "old clip";
    const Outcome o = Program({"script", Path("session.script"), "--root", dir_.string()}, "", row.output);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_TRUE(Has(o.err, row.text)) << o.err;
    EXPECT_EQ("old clip", ReadFile(Path("kept.y4m")));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"kept.y4m", "program.err", "session.script"}), left);
  }
}

// A picture that cannot be written is one line of the job's own naming the
// file and the cause; libpng's own text ("libpng error: Write Error", which
// its default handler prints on the program's standard error) never shows.
// Frames of 640 x 360 fill the stream's buffer, so libpng's own write fails.
TEST_F(RunOptionsTest, APictureThatCannotBeWrittenIsOneLineOfOurs) {
  if (!e2e::MakeFullDevices({Path("full.png"), Path("full_0.png")})) {
    GTEST_SKIP() << "no device nodes here";
  }
  const struct {
    std::vector<std::string> args;
    std::string text;
  } rows[] = {
      {{"--contact", Path("full.png")}, "cannot write the contact sheet " + Path("full.png") + ": No space left on device\n"},
      {{"--png", Path("full_%d.png")}, "cannot write " + Path("full_0.png") + ": No space left on device\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0]);
    std::vector<std::string> args = {"run", "--in", "gen:640x360", "--frames", "1", "--fast", "--quiet"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome o = Program(args);
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_TRUE(Has(o.err, "media_effects_host run: " + row.text)) << o.err;
    EXPECT_FALSE(Has(o.err, "libpng")) << o.err;
  }
}

}  // namespace
}  // namespace run_options
}  // namespace host
