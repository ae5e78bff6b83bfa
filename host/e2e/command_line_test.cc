// End-to-end: media_effects_host's command line as a user meets it — help and
// option errors of every sub-command, effect lists that cannot run, and the
// module's log lines on standard error and in the --log file.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "Kernel/common/models/realfacemodels.h"
#include "host/e2e/hostcall.h"
#include "host/jobprocess.h"
#include "host/outputfile.h"
#include "host/pngfile.h"
#include "host/wavefile.h"
#include "host/jobsummary.h"
#include "host/runjob.h"
#include "host/scriptrunner.h"
#include "plugin/plugin.h"

namespace host {
namespace {

using e2e::Host;
using e2e::Outcome;

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// "run", the `defaults` (option and value pairs, or a flag) whose option
// `args` does not give itself, then `args`: an option is given once.
std::vector<std::string> WithDefaults(const std::vector<std::string>& defaults, const std::vector<std::string>& args) {
  std::vector<std::string> out = {"run"};
  for (size_t i = 0; i < defaults.size(); ++i) {
    const bool pair = i + 1 < defaults.size() && defaults[i + 1].rfind("--", 0) != 0;
    if (std::find(args.begin(), args.end(), defaults[i]) == args.end()) {
      out.push_back(defaults[i]);
      if (pair) out.push_back(defaults[i + 1]);
    }
    if (pair) ++i;
  }
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

TEST(CommandLine, EverySubCommandAnswersHelpAndRefusesUnknownOptionsInOneLine) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* text;  // in the usage (status 0) or in the one error line
  } rows[] = {
      {{"--help"}, 0, "media_effects_host script FILE|-"},
      {{"script", "--help"}, 0, "@expect_log TEXT"},
      {{"script", "-", "-h"}, 0, "@expect_log TEXT"},
      // The one signal that ends a session uncaught is named (the help said
      // every signal that ends the program was on the list).
      {{"script", "--help"}, 0,
       "Signal 32,\nwhich the C library keeps for itself, is the one the program cannot catch"},
      {{"run", "--help"}, 0, "--effects"},
      {{"script", "-", "--bogus"}, 2, "unknown option --bogus"},
      {{"script", "-", "--timeout"}, 2, "--timeout wants a value"},
      {{"script", "-", "--timeout", "soon"}, 2, "bad --timeout soon"},
      {{"script"}, 2, "no script given"},
      {{"script", ""}, 2, "the script is given an empty value; name a file, or - for standard input"},
      {{"script", "/nonexistent/session.script"}, 2, "cannot read /nonexistent/session.script"},
      {{"run", "--bogus"}, 2, "unknown option --bogus"},
      {{"run", "--frames"}, 2, "missing value for --frames"},
      {{"run", "--frames", "-3"}, 2, "bad or missing value for --frames"},
      // Combinations that would write nothing, or one file over and over.
      {{"run", "--frames", "0"}, 2, "--frames 0 makes no clip"},
      {{"run", "--png-every", "0", "--contact", "c.png"}, 2, "--png-every must be at least 1"},
      {{"run", "--png", "out/frame.png"}, 2, "--png out/frame.png has no %d"},
      // Patterns that would write other names than they say (the number cut
      // to 12 digits, a second %d kept as it stands, a folder per frame).
      {{"run", "--png", "/nonexistent/f_%0300d.png"}, 2,
       "--png /nonexistent/f_%0300d.png pads the frame number to 300 digits; at most 12 are taken"},
      {{"run", "--png", "/nonexistent/f_%d_%d.png"}, 2, "--png /nonexistent/f_%d_%d.png has a second %"},
      {{"run", "--png", "/nonexistent/%d/x.png"}, 2,
       "--png /nonexistent/%d/x.png puts the frame number in a folder's name; it goes in the file's name"},
      {{"run", "--png", "/nonexistent/f_%x.png"}, 2, "has a % that is not %d, %Nd or %0Nd"},
      {{"run", "--audio-out", "x.wav"}, 2, "--audio-out needs --audio-in"},
      // Taken without a word where nothing reads it.
      {{"run", "--png-every", "5"}, 2, "--png-every needs --png or --contact, the outputs whose frames it picks"},
      // A key of a generated clip given twice: the last won without a word.
      {{"run", "--in", "gen:64x36;seed=1;seed=2"}, 2,
       "bad generated clip: gen:64x36;seed=1;seed=2: seed is given twice (seed=1, then seed=2); give each key once"},
      {{"run", "--in", "gen:64x36;scene=face;light=50;scene=hand"}, 2,
       "scene is given twice (scene=face, then scene=hand)"},
      {{"run", "--www", "/nonexistent/site"}, 2, "--www /nonexistent/site is not a folder"},
      {{"script", "-", "--root", "/nonexistent/site"}, 2, "--root /nonexistent/site is not a folder"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      // An empty value (an unset shell variable) is no file: not the default
      // clip, and no output silently dropped.
      {{"run", "--in", ""}, 2, "--in is given an empty value; name a file, or leave --in out"},
      {{"run", "--out="}, 2, "--out is given an empty value"},
      {{"run", "--png", ""}, 2, "--png is given an empty value"},
      {{"run", "--contact", ""}, 2, "--contact is given an empty value"},
      {{"run", "--log", ""}, 2, "--log is given an empty value"},
      {{"run", "--audio-in", ""}, 2, "--audio-in is given an empty value"},
      {{"run", "--audio-in", "x.wav", "--audio-out", ""}, 2, "--audio-out is given an empty value"},
      {{"run", "--notifications", ""}, 2, "--notifications is given an empty value"},
      {{"run", "--truth", ""}, 2, "--truth is given an empty value"},
      {{"run", "--www", ""}, 2, "--www is given an empty value; name a folder"},
      {{"run", "--face-finder", ""}, 2, "--face-finder is given an empty value"},
      {{"run", "--face-landmarker", ""}, 2, "--face-landmarker is given an empty value"},
      // The text values too (they were told " is not frames").
      {{"run", "--resource", ""}, 2, "--resource is given an empty value"},
      {{"run", "--clock="}, 2, "--clock is given an empty value"},
      {{"run", "--detector", ""}, 2, "--detector is given an empty value"},
      {{"run", "--face-models", ""}, 2, "--face-models is given an empty value"},
      {{"run", "--size", ""}, 2, "--size is given an empty value"},
      {{"effects", ""}, 2, "media_effects_host effects: the effect name is given an empty value"},
      // Standard input by any of its names, twice (one pipe read by both).
      {{"run", "--in", "-", "--audio-in", "/dev/stdin"}, 2,
       "--in - and --audio-in /dev/stdin would both read standard input; give one of them a file"},
      {{"run", "--in", "/proc/self/fd/0", "--audio-in", "-"}, 2,
       "--in /proc/self/fd/0 and --audio-in - would both read standard input"},
      {{"run", "--in", "-", "--resource", "r=/dev/stdin"}, 2,
       "--in - and --resource r=/dev/stdin would both read standard input"},
      {{"run", "--face-finder", "/dev/fd/0", "--resource", "r=/dev/stdin"}, 2,
       "--resource r=/dev/stdin and --face-finder /dev/fd/0 would both read standard input"},
      // A word after --version was dropped without a word.
      {{"--version", "extra"}, 2, "media_effects_host: --version takes nothing after it, not extra"},
      {{"script", "-", "--root", ""}, 2, "--root is given an empty value"},
  };
  for (const auto& row : rows) {
    const Outcome o = Host(row.args);
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.status, o.status);
    if (row.status == 0) {
      EXPECT_NE(std::string::npos, o.out.find("usage:")) << o.out;
      EXPECT_NE(std::string::npos, o.out.find(row.text)) << o.out;
      EXPECT_EQ("", o.err);
    } else {
      EXPECT_EQ(1u, Lines(o.err)) << o.err;
      EXPECT_NE(std::string::npos, o.err.find(row.text)) << o.err;
      EXPECT_EQ("", o.out);
    }
  }
}

TEST(CommandLine, ScriptReadsStandardInput) {
  // A UTF-8 byte-order mark before the first line is no part of it (it was
  // sent with the message, which the module refused).
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    const Outcome o = Host({"script", "-"}, mark + "{\"message_type\":\"get_info\"}\n"
                                                   "@expect {\"message_type\":\"info\",\"version\":11}\n");
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.out.find(R"("message_type":"info")"));
  }
}

// A message with text after its JSON (which the module's parser would drop
// unseen; a NUL byte ended its text there), a line longer than the host
// reads, an unknown directive and a malformed one are usage errors: the
// script stops at that line, named, with nothing of it sent, and exits 2. A
// line that is no JSON at all still goes to the module, whose error reply it
// tests. A sink or source that cannot open gets the page's reply, and the
// host's line says why (a gen:0x0 source used to be taken, its sink then
// writing nothing; a png: pattern without a number wrote every frame onto
// one file); the reply to the script's last line is printed before it ends.
TEST(CommandLine, ScriptUsageErrorsStopTheScriptAtTheirLine) {
  auto sink = [](const std::string& dest) {
    return "{\"message_type\":\"register\",\"src_url\":\"gen:8x8\",\"dest_url\":\"" + dest +
           "\",\"ssrc\":1}\n@expect {\"message_type\":\"error\",\"error_type\":\"stream_dest_failed\",\"ssrc\":1,"
           "\"result\":-4}\n";
  };
  auto source = [](const std::string& src) {
    return "{\"message_type\":\"register\",\"src_url\":\"" + src +
           "\",\"dest_url\":\"null:\",\"ssrc\":1}\n@expect {\"message_type\":\"error\",\"error_type\":"
           "\"stream_src_failed\",\"ssrc\":1,\"result\":-4}\n";
  };
  const std::string nul(1, '\0');
  // One byte over the longest line read, a message all the same.
  const std::string long_line = "{\"message_type\":\"get_info\",\"pad\":\"" +
                                std::string(kMaxScriptLineBytes + 1 - 36, 'x') + "\"}\n";
  const std::string inside = (std::filesystem::current_path() / "inside.y4m").string();
  const struct {
    std::string script;
    int status;
    std::string err;
  } rows[] = {
      {"{\"message_type\":\"get_info\"}\n"
       "{\"message_type\":\"register\",\"src_url\":\"gen:8x8\",\"dest_url\":\"null:\",\"ssrc\":1} ,x\n"
       "{\"message_type\":\"get_info\"}\n",
       2, "line 2: text after the message's JSON, so it is not sent: ,x"},
      {"# a comment\n@frames_x 3\n{\"message_type\":\"get_info\"}\n", 2, "line 2: unknown directive @frames_x"},
      {"@frames abc\n{\"message_type\":\"get_info\"}\n", 2, "line 1: @frames wants a count: abc"},
      {"@expect {\"message_type\"\n{\"message_type\":\"get_info\"}\n", 2, "line 1: @expect wants JSON"},
      // A directive's JSON with text after it, as a message's: the text was
      // dropped and the expectation held (exit 0).
      {"{\"message_type\":\"get_info\"}\n@expect {\"message_type\":\"info\",\"version\":11}x\n"
       "{\"message_type\":\"get_info\"}\n",
       2, "line 2: @expect has text after its JSON: x"},
      {"@expect_notification {\"a\":1} {\"b\":2}\n{\"message_type\":\"get_info\"}\n", 2,
       "line 1: @expect_notification has text after its JSON: {\"b\":2}"},
      {"{\"message_type\":\"get_info\"}\n@expect {\"message_type\":\"info\",\"version\":11}" + nul + "x\n"
       "{\"message_type\":\"get_info\"}\n",
       2, "line 2: @expect has text after its JSON: \\0x"},
      // A word after a directive that takes none, as after @frames 1 2.
      {"@quit now\n{\"message_type\":\"get_info\"}\n", 2, "line 1: @quit takes nothing after it: now"},
      {"@drain all\n{\"message_type\":\"get_info\"}\n", 2, "line 1: @drain takes nothing after it: all"},
      {"@expect_none x\n{\"message_type\":\"get_info\"}\n", 2, "line 1: @expect_none takes nothing after it: x"},
      // A tab ends a directive's name as a space does: `@quit<TAB>` was an
      // unknown directive while `@quit ` quit.
      {"{\"message_type\":\"get_info\"}\n@quit\t\n{\"message_type\":\"get_info\"}\n", 0, ""},
      {"@quit\tnow\n{\"message_type\":\"get_info\"}\n", 2, "line 1: @quit takes nothing after it: now"},
      // A failed expectation's line holds the reply without its line feed,
      // which broke the line in two.
      {"{\"message_type\":\"get_info\"}\n@expect_text {\"message_type\":\"info\"}\n", 1,
       "line 2: reply {\"message_type\":\"info\",\"version\":11} is not exactly {\"message_type\":\"info\"}\n"},
      {"{\"message_type\":\"get_info\"}\n@expect {\"message_type\":\"info\"}\n", 1,
       "line 2: reply {\"message_type\":\"info\",\"version\":11} differs from {\"message_type\":\"info\"}\n"},
      {"{\"message_type\":\"get_info\"}\n@expect_none\n", 1,
       "line 2: unexpected reply {\"message_type\":\"info\",\"version\":11}\n"},
      // A byte-order mark past the script's first one, or at a later
      // line's start, went to the module with the message.
      {"\xEF\xBB\xBF\xEF\xBB\xBF{\"message_type\":\"get_info\"}\n", 2,
       "line 1: the line starts with a UTF-8 byte-order mark, which only the script's start may hold (once)"},
      {"{\"message_type\":\"get_info\"}\n\xEF\xBB\xBF{\"message_type\":\"get_info\"}\n", 2,
       "line 2: the line starts with a UTF-8 byte-order mark"},
      {"{\"message_type\":\"get_info\"}" + nul + " x\n{\"message_type\":\"get_info\"}\n", 2,
       "line 1: text after the message's JSON, so it is not sent: \\0 x"},
      {"{\"message_type\":\"get_info\"}\n" + long_line + "{\"message_type\":\"get_info\"}\n", 2,
       "line 2: the line is longer than 134217728 bytes, the most a script's line may hold; it is not sent"},
      {"@save 1 ../x.png\n{\"message_type\":\"get_info\"}\n", 2,
       "line 1: @save cannot write ../x.png: it has a \"..\" component, which a session's paths do not take"},
      {"@voice in.wav /x.wav\n{\"message_type\":\"get_info\"}\n", 2,
       "line 1: @voice cannot write /x.wav: it is an absolute path"},
      {"not json at all\n@expect {\"message_type\":\"error\",\"error_type\":\"message_parse\"}\n", 0, ""},
      // A NUL inside a string is the string's.
      {"{\"message_type\":\"get_info\",\"x\":\"a" + nul + "b\"}\n"
       "@expect {\"message_type\":\"info\",\"version\":11}\n",
       0, ""},
      {sink("y4m:../x.y4m"), 0,
       "line 1: cannot open the sink y4m:../x.y4m: it has a \"..\" component, which a session's paths do not take"},
      // Refused however it resolves: a session's paths take no "..".
      {sink("png:a/../f%d.png"), 0, "line 1: cannot open the sink png:a/../f%d.png: it has a \"..\" component"},
      {sink("png:f.png"), 0,
       "line 1: cannot open the sink png:f.png: its pattern has no %d, %Nd or %0Nd for the frame number, so each "
       "frame would overwrite the last"},
      {source("gen:0x0"), 0,
       "line 1: cannot open the source gen:0x0: its size 0x0 is no WxH with W and H from 1 to 2048"},
      {source("gen:8x8;fps=9999"), 0, "line 1: cannot open the source gen:8x8;fps=9999: its option fps=9999 is none"},
      // The help gives format=0|1; format=7 was taken.
      {source("gen:8x8;format=7"), 0, "line 1: cannot open the source gen:8x8;format=7: its option format=7 is none"},
      {source("gen:8x8;fps=5;seed=1;fps=6"), 0,
       "line 1: cannot open the source gen:8x8;fps=5;seed=1;fps=6: its option fps is given twice (fps=5, then fps=6); "
       "give each key once"},
      {source("y4m:no_such.y4m"), 0,
       "line 1: cannot open the source y4m:no_such.y4m: ./no_such.y4m: No such file or directory"},
      {source("y4m:../x.y4m"), 0, "line 1: cannot open the source y4m:../x.y4m: it has a \"..\" component"},
      {source("nowhere"), 0, "line 1: cannot open the source nowhere: it is no URL of a source"},
      {sink("y4m:" + inside), 0,
       "line 1: cannot open the sink y4m:" + inside + ": it is an absolute path (paths are relative to the --root "
       "folder .)"},
      {sink("y4m:no_such_folder/x.y4m"), 0,
       "line 1: cannot open the sink y4m:no_such_folder/x.y4m: ./no_such_folder/x.y4m: no new file can be made in "
       "./no_such_folder to replace it (No such file or directory)"},
      {sink("png:no_such_folder/f%d.png"), 0,
       "line 1: cannot open the sink png:no_such_folder/f%d.png: its folder ./no_such_folder does not exist"},
      {sink("png:f%s.png"), 0, "line 1: cannot open the sink png:f%s.png: its pattern has a % that is not %d, %Nd or %0Nd"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.script.substr(0, 200));
    const Outcome o = Host({"script", "-"}, row.script);
    EXPECT_EQ(row.status, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(row.err)) << o.err;
    if (row.status == 0) continue;
    EXPECT_EQ(std::string::npos, o.out.find("register_success")) << o.out;
    // The lines after it do not run: one get_info answer at most.
    const size_t info = o.out.find("\"info\"");
    EXPECT_TRUE(info == std::string::npos || o.out.find("\"info\"", info + 1) == std::string::npos) << o.out;
  }
  // The replies to the last message come after the script's end, or its
  // @quit, and are printed all the same.
  const std::string last =
      "{\"message_type\":\"register\",\"src_url\":\"gen:0x0\",\"dest_url\":\"null:\",\"ssrc\":1}\n";
  for (const std::string& script : {last, last + "@quit\n", last + "# the end\n"}) {
    SCOPED_TRACE(script);
    const Outcome o = Host({"script", "-"}, script);
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.out.find("\"stream_src_failed\"")) << o.out;
    EXPECT_NE(std::string::npos, o.err.find("line 1: cannot open the source gen:0x0")) << o.err;
  }
  // One frame reads as one: "only 0 of 1 frames were put". The source puts
  // none, so the wait ends at its time-out whatever the machine's speed.
  const Outcome waited = Host({"script", "-", "--timeout", "20"},
                              "{\"message_type\":\"register\",\"src_url\":\"gen:8x8;frames=0\",\"dest_url\":\"null:\","
                              "\"ssrc\":1}\n@frames 1\n");
  EXPECT_EQ(1, waited.status) << waited.err;
  EXPECT_NE(std::string::npos, waited.err.find("line 2: only 0 of 1 frame was put\n")) << waited.err;
}

// Properties that do not parse and names the module does not offer stop the
// job before the clip, in one line that says what is wrong.
TEST(CommandLine, EffectListsThatCannotRunAreNamedBeforeTheClip) {
  const struct {
    const char* effects;
    std::vector<const char*> texts;
    const char* each_frame = "{}";
  } rows[] = {
      // The parser's own position and reason.
      {"sepia={bad json", {"properties of sepia are not valid JSON", "Line 1, Column 2"}},
      {R"(sepia;vignetting={"size":0.35 "x":1})", {"properties of vignetting", "Line 1, Column 14"}},
      {"grain=[1]", {"properties of grain are not a JSON object: [1]"}},
      {"face_data", {"properties of --each-frame are not valid JSON", "Line 1, Column 18"},
       R"({"get_face_data":tru})"},
      {"face_data", {"properties of --each-frame are not a JSON object: [true]"}, "[true]"},
      // The names on offer come with the refusal.
      {"sepia;sepai", {"unknown effect \"sepai\"", "the module offers:", " sepia", " grain"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.effects);
    const Outcome o = Host({"run", "--effects", row.effects, "--in", "gen:16x8", "--frames", "2", "--fast",
                            "--each-frame", row.each_frame});
    EXPECT_EQ(2, o.status);
    EXPECT_EQ(std::string::npos, o.err.find("usage:"));
    EXPECT_EQ("", o.out);  // no clip, so no summary
    for (const char* text : row.texts) EXPECT_NE(std::string::npos, o.err.find(text)) << o.err;
    EXPECT_EQ(1u, Lines(o.err.substr(o.err.find(row.texts[0])))) << o.err;
  }
}

// An effect whose Init refuses, with its reason in the log.
class RefusingEffect : public effects::Effect {
 public:
  bool Init(const Json::Value&) override {
    LOG(LS_ERROR) << "refusing: the licence file is missing";
    return false;
  }
};

class RefusingCreator : public effects::EffectCreator {
 public:
  RefusingCreator() : EffectCreator(effects::kEffectConfigAlways) {}
  effects::Effect* Create(effects::CommonEffectFactory*) override { return new RefusingEffect; }
};

class LogLines : public ::testing::Test {
 protected:
  LogLines()
      : dir_(std::filesystem::path(::testing::TempDir()) /
             ("me_run_log_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~LogLines() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
};

// Values the job would take without a word get one: a second value of a
// single-valued option (or a second file for one --resource key) is refused
// before anything runs (one clip would be lost); the others run, with a
// warning line that names what is odd.
TEST_F(LogLines, ValuesTakenSilentlyAreNamed) {
  const std::string a = (dir_ / "a.y4m").string(), b = (dir_ / "b.y4m").string();
  const std::string wav = (dir_ / "voice.wav").string();
  WaveData wave;
  wave.sample_rate = 16000;
  wave.channels = 1;
  wave.samples.assign(3200, 100);
  std::ofstream(wav, std::ios::binary) << WaveBytes(wave);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;  // in standard error
    const char* out;  // in the summary; null: none expected
  } rows[] = {
      {{"--out", a, "--out", b}, 2, "--out is given twice; give it once", nullptr},
      {{"--frames", "2", "--frames", "3"}, 2, "--frames is given twice", nullptr},
      {{"--resource", "k=x.png", "--resource", "k=y.png"}, 2,
       "--resource k is given twice (x.png and y.png); give each key once", nullptr},
      {{"--verbose", "--quiet"}, 0, "--verbose and --quiet together", nullptr},
      {{"--png", (dir_ / "f_%d.y4m").string()}, 0, "writes PNG data whatever the name", nullptr},
      {{"--effects", "face_overlay"}, 0, "face_overlay has no \"resource\"", nullptr},
      {{"--effects", "replace_background", "--detector", "scene"}, 0, "replace_background has no \"resource\"",
       nullptr},
      {{"--in", "none", "--audio-in", wav, "--effects", "sepia"}, 0, "reaches no voice effect", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.front() + " " + row.args.back());
    const Outcome o = Host(WithDefaults({"--frames", "2", "--fast", "--in", "gen:16x8"}, row.args));
    EXPECT_EQ(row.status, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(row.err)) << o.err;
    if (row.out != nullptr) {
      EXPECT_NE(std::string::npos, o.out.find(row.out)) << o.out;
    }
    if (row.status == 2) {
      EXPECT_FALSE(std::filesystem::exists(a));
      EXPECT_FALSE(std::filesystem::exists(b));
    }
  }
}

// A face effect that found no face says so in the summary, with the models'
// hint; one that found a face does not.
TEST_F(LogLines, AFaceEffectThatFoundNoFaceSaysSo) {
  // Without the fetched face data the default pair is the synthetic one,
  // which finds the generated face.
  if (!DefaultFaceModels().real) {
    GTEST_SKIP() << "this build embeds the synthetic face models (no fetched face data: scripts/fetch-face-data, "
                    "then rebuild)";
  }
  const Outcome none = Host({"run", "--in", "gen:320x240;scene=face", "--frames", "2", "--fast", "--effects",
                             "blur_face"});
  EXPECT_EQ(0, none.status) << none.err;
  EXPECT_NE(std::string::npos,
            none.out.find("no face found in any of the 2 frame(s) the face detector analysed, so the face effects "
                          "did nothing (the default models are for real faces; the generated scenes take "
                          "--face-models synthetic)"))
      << none.out;
  // A face found: no such note.
  const Outcome found = Host({"run", "--in", "gen:320x240;scene=face", "--frames", "2", "--fast", "--effects",
                              "blur_face", "--face-models", "synthetic"});
  EXPECT_EQ(0, found.status) << found.err;
  EXPECT_EQ(std::string::npos, found.out.find("no face found")) << found.out;
}

// The models' hint of a summary that found no face is for the default
// models alone: it spoke of them to a user who had chosen others.
TEST_F(LogLines, TheNoFaceHintIsForTheDefaultModels) {
  const struct {
    const char* models;  // --face-models
    bool hint;
  } rows[] = {{"embedded", true}, {"synthetic", false}, {"none", false}};
  RunSummary summary;
  summary.frames = summary.face_frames_searched = 2;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.models);
    RunOptions options;
    options.embedded_face_models = std::string(row.models) != "none";
    options.synthetic_face_models = std::string(row.models) == "synthetic";
    std::ostringstream out;
    PrintRunSummary(options, summary, out);
    EXPECT_NE(std::string::npos, out.str().find("no face found in any of the 2 frame(s)")) << out.str();
    EXPECT_EQ(row.hint, out.str().find("(the default models are for real faces") != std::string::npos) << out.str();
    EXPECT_EQ(std::string::npos, out.str().find("rendered faces only")) << out.str();
  }
}

// The audio's count reads as a count: one frame was "(1 frames of 10 ms)".
TEST(CommandLine, TheSummaryCountsTheAudioFrames) {
  const struct {
    int64_t frames;
    const char* said;
  } rows[] = {{1, "audio 0.01 s (1 frame of 10 ms), "}, {2, "audio 0.02 s (2 frames of 10 ms), "},
              {0, "audio 0.00 s (0 frames of 10 ms), "}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frames);
    RunOptions options;
    options.in = "none";
    options.audio_in = "in.wav";
    RunSummary summary;
    summary.audio_frames = row.frames;
    summary.audio_seconds = row.frames / 100.0;
    std::ostringstream out;
    PrintRunSummary(options, summary, out);
    EXPECT_EQ(0u, out.str().rfind(row.said, 0)) << out.str();
  }
}

// `--out -` with standard output on a terminal is refused before anything
// runs, as compressors do. The child has a pseudo-terminal as its standard
// output.
TEST(CommandLine, TheClipIsNotWrittenToATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string slave_name = ptsname(master);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || dup2(slave, STDOUT_FILENO) < 0) _exit(99);
    std::vector<std::string> args = {"media_effects_host", "run", "--in", "gen:16x8", "--frames", "1", "--fast",
                                     "--out", "-"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    std::istringstream in;
    std::ostringstream err;
    const int status = HostMain(static_cast<int>(argv.size()), argv.data(), in, std::cout, err);
    std::cout.flush();
    _exit(status == 2 && err.str().find("--out - would write the clip to a terminal") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the child's run was not refused with the terminal line";
}

// The README gives the sides a generated clip takes, for run and for a
// script's source (which differ): each command takes the bounds it states
// and refuses one past either.
TEST(CommandLine, TheReadmesGeneratedClipSizesAreTheCommands) {
  const std::string readme = ReadFile(ME_README);
  const std::regex stated(R"(`--in gen:WxH`, takes W and H from (\d+) to (\d+) \(a `script`'s `gen:`\s+source from )"
                          R"((\d+) to (\d+)\))");
  std::smatch ranges;
  ASSERT_TRUE(std::regex_search(readme, ranges, stated));
  auto bound = [&ranges](int i) { return std::stoi(ranges[i].str()); };
  const struct {
    const char* command;
    int width, height;
    bool taken;
  } rows[] = {
      {"run", bound(1), bound(1), true},      {"run", bound(2), bound(1), true},
      {"run", bound(1) - 1, bound(1), false}, {"run", bound(2) + 1, bound(1), false},
      {"script", bound(3), bound(3), true},   {"script", bound(4), bound(3), true},
      {"script", bound(3) - 1, bound(3), false}, {"script", bound(3), bound(4) + 1, false},
  };
  for (const auto& row : rows) {
    const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height);
    SCOPED_TRACE(std::string(row.command) + " gen:" + size);
    if (std::string(row.command) == "run") {
      const Outcome o = Host({"run", "--in", "gen:" + size, "--frames", "1", "--fast", "--effects", "copy"});
      EXPECT_EQ(row.taken ? 0 : 2, o.status) << o.err;
    } else {
      const Outcome o = Host({"script", "-"}, "{\"message_type\":\"register\",\"src_url\":\"gen:" + size +
                                                  "\",\"dest_url\":\"null:\",\"ssrc\":1}\n@expect "
                                                  "{\"message_type\":\"register_success\",\"ssrc\":1}\n");
      EXPECT_EQ(row.taken ? 0 : 1, o.status) << o.out << o.err;
    }
  }
}

// The reason an effect did not start reaches standard error as it arrives
// and the --log file; the summary names the effect.
TEST_F(LogLines, AFailedEffectShowsItsReasonAndIsNamed) {
  RunOptions options;
  std::string error;
  ASSERT_TRUE(ParseEffectList("sepia;refuse;grayscale", &options.effects, &error)) << error;
  options.in = "gen:16x8";
  options.frames = 3;
  options.fast = true;
  options.log_file = (dir_ / "logs" / "module.log").string();
  options.prepare_module = [](effects::EffectsPluginInstance* instance) {
    instance->effect_factory()->RegisterEffect("refuse", new RefusingCreator);
  };
  RunSummary summary;
  std::ostringstream err;
  EXPECT_EQ(1, RunJob(options, &summary, &err));
  EXPECT_EQ(3, summary.frames);
  EXPECT_EQ(std::vector<std::string>{"refuse"}, summary.failed_effect_names);
  const std::string log = ReadFile(options.log_file);
  const std::string shown = err.str();
  for (const std::string* text : {&shown, &log}) {
    // One line per log message, in order: the reason, then the refusal.
    const size_t reason = text->find("refusing: the licence file is missing\n");
    const size_t refusal = text->find("Error initializing effect: e1\n");
    EXPECT_NE(std::string::npos, reason) << *text;
    EXPECT_NE(std::string::npos, refusal) << *text;
    EXPECT_LT(reason, refusal);
  }
  EXPECT_EQ(summary.logs, static_cast<int64_t>(Lines(log)));

  // The README's example of such a line is the one the host prints (it
  // named another source line).
  const std::string readme = ReadFile(ME_README);
  const size_t example = readme.find("\nWarning(metaeffect.cc:");
  ASSERT_NE(std::string::npos, example);
  const std::string line = readme.substr(example + 1, readme.find('\n', example + 1) - example);
  const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--effects",
                          R"(sepia;meta_effect={"init":[{"effect_handle":"v","id":"vignete"}]})"});
  EXPECT_NE(std::string::npos, o.err.find(line)) << line << o.err;
}

// The command line: the module's lines on standard error unless --quiet,
// always in the --log file.
TEST_F(LogLines, QuietKeepsThemOffStandardErrorButNotOutOfTheLogFile) {
  const std::string effects = R"(meta_effect={"init":[{"effect_handle":"x","id":"no_such"}]})";
  const std::string line = "Failed to create SubEffect with id: no_such";
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    const std::string log = (dir_ / (quiet ? "quiet.log" : "loud.log")).string();
    std::vector<std::string> args = {"run", "--effects", effects, "--in", "gen:16x8",
                                     "--frames", "2", "--fast", "--log", log};
    if (quiet) args.push_back("--quiet");
    const Outcome o = Host(args);
    EXPECT_EQ(1, o.status) << o.err;  // the sub-effect that could not be made
    EXPECT_EQ(!quiet, o.err.find(line) != std::string::npos) << o.err;
    EXPECT_NE(std::string::npos, ReadFile(log).find(line + "\n"));
    EXPECT_NE(std::string::npos, o.out.find("frames 2,")) << o.out;
  }
  // A folder is no log file: the job does not start.
  const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "1", "--log", dir_.string()});
  EXPECT_EQ(2, o.status);
  EXPECT_NE(std::string::npos, o.err.find("cannot write the log file")) << o.err;
}

// What a failed job leaves behind and says: every failure names what failed,
// in a line of the job's own, and the job exits non-zero.
class Failures : public LogLines {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static bool HasErrorLine(const std::string& err, const std::string& text) {
    return err.find("media_effects_host run: " + text) != std::string::npos;
  }
  // Sepia over `frames` of the generated clip, unpaced, to the clip `out`.
  RunOptions SepiaJob(int64_t frames, const std::string& out) const {
    RunOptions options;
    options.effects = {EffectSpec{"sepia"}};
    options.in = "gen:16x8";
    options.frames = frames;
    options.fast = true;
    options.out = out;
    return options;
  }
};

// A write that fails half-way (the file size limit standing in for a full
// disk, which root cannot be kept from otherwise) leaves the files the user
// named as they were and no partial file beside them. The job itself keeps
// SIGXFSZ from ending the program.
TEST_F(Failures, AFailedWriteKeepsTheFileItWouldHaveReplaced) {
  Put("f_0.png", "precious");
  Put("sheet.png", "sheet");
  Put("clip.y4m", "old clip");
  const std::vector<std::vector<std::string>> outputs = {
      {"--png", Path("f_%d.png"), "--png-every", "1", "--contact", Path("sheet.png")},
      {"--out", Path("clip.y4m")}};
  struct rlimit saved {};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
  struct rlimit small = saved;
  small.rlim_cur = 40;  // a PNG header and a little more
  std::vector<Outcome> failed;
  for (const auto& output : outputs) {
    std::vector<std::string> args = {"run", "--in", "gen:64x32", "--frames", "3", "--fast"};
    args.insert(args.end(), output.begin(), output.end());
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    failed.push_back(Host(args));
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
  }
  for (const Outcome& o : failed) EXPECT_EQ(2, o.status);
  EXPECT_TRUE(HasErrorLine(failed[0].err, "cannot write " + Path("f_0.png") + ": File too large")) << failed[0].err;
  EXPECT_TRUE(HasErrorLine(failed[0].err, "cannot write the contact sheet " + Path("sheet.png"))) << failed[0].err;
  EXPECT_TRUE(HasErrorLine(failed[1].err, "cannot write frame 0 to " + Path("clip.y4m") + ": the write failed"))
      << failed[1].err;
  EXPECT_EQ("precious", ReadFile(Path("f_0.png")));
  EXPECT_EQ("sheet", ReadFile(Path("sheet.png")));
  EXPECT_EQ("old clip", ReadFile(Path("clip.y4m")));
  const std::vector<std::string> before = {"clip.y4m", "f_0.png", "sheet.png"};
  EXPECT_EQ(before, Names());
  // With room, the same runs replace them.
  HostFrame picture;
  for (const auto& output : outputs) {
    std::vector<std::string> args = {"run", "--in", "gen:64x32", "--frames", "3", "--fast"};
    args.insert(args.end(), output.begin(), output.end());
    EXPECT_EQ(0, Host(args).status);
  }
  EXPECT_TRUE(ReadPngFile(Path("f_0.png"), &picture));
  EXPECT_TRUE(ReadPngFile(Path("sheet.png"), &picture));
  EXPECT_EQ(0u, ReadFile(Path("clip.y4m")).rfind("YUV4MPEG2 W64 H32", 0));
  const std::vector<std::string> after = {"clip.y4m", "f_0.png", "f_1.png", "f_2.png", "sheet.png"};
  EXPECT_EQ(after, Names());
}

// Devices are written in place, never replaced or removed: a private node of
// the full device stands in for a full disk behind every output.
TEST_F(Failures, AFullDeviceFailsEachOutputAndStays) {
  if (!e2e::MakeFullDevices({Path("full"), Path("full_0.png")})) {
    GTEST_SKIP() << "no device nodes here";
  }
  const struct {
    std::vector<std::string> args;
    std::string text;
  } rows[] = {
      {{"--png", Path("full_%d.png")}, "cannot write " + Path("full_0.png") + ": No space left on device"},
      {{"--contact", Path("full")}, "cannot write the contact sheet " + Path("full") + ": No space left"},
      {{"--out", Path("full")}, "cannot write frame 0 to " + Path("full") + ": the write failed: No space"},
      // The text files name themselves and the errno, as the others do.
      {{"--log", Path("full")}, "cannot write the log file " + Path("full") + ": No space left on device"},
      {{"--in", "gen:32x24;scene=face", "--truth", Path("full")},
       "cannot write the truth file " + Path("full") + ": No space left on device"},
      {{"--audio-in", Path("voice.wav"), "--audio-out", Path("full")},
       "cannot write " + Path("full") + ": No space left on device"},
  };
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(1600, 1000);
  ASSERT_TRUE(WriteWaveFile(Path("voice.wav"), voice));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0]);
    std::vector<std::string> args = {"run", "--frames", "2", "--fast"};
    if (row.args.front() != "--in") args.insert(args.end(), {"--in", "gen:16x8"});
    if (row.args.front() == "--frames") args = {"run", "--fast", "--in", "gen:16x8"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome o = Host(args);
    EXPECT_EQ(2, o.status);
    EXPECT_TRUE(HasErrorLine(o.err, row.text)) << o.err;
    struct stat node {};
    EXPECT_EQ(0, stat(Path("full").c_str(), &node));
    EXPECT_TRUE(S_ISCHR(node.st_mode));
    EXPECT_EQ(0, stat(Path("full_0.png").c_str(), &node));
    EXPECT_TRUE(S_ISCHR(node.st_mode));
  }
}

// Refusals that name what is really wrong: an output whose folder takes no
// new file (not "No such file or directory", as if the target were missing),
// a drawing the host does not make, a resource key that nothing loads.
TEST_F(Failures, MessagesNameTheCause) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string text;
  } rows[] = {
      {"proc", {"--out", "/proc/version"}, 2,
       "cannot write /proc/version: no new file can be made in /proc to replace it (No such file or directory)"},
      {"drawing", {"--resource", "k=draw:bogus"}, 2,
       "cannot read the resource file draw:bogus: the host draws no bogus (it draws draw:sunglasses)"},
      {"unloaded key",
       {"--effects", R"(meta_effect={"init":[{"effect_handle":"o","id":"static_overlay","properties":)"
                     R"({"resource":{"key":"ring","host":"localhost"}}}]})"},
       1,
       "meta_effect: the resource \"ring\" (lacks \"path\" and \"type\") is not loaded: no --resource gives "
       "that key"},
      {"capability", {"--effects", "sepia;snapshot"}, 2,
       "unknown effect \"snapshot\" without --capability: the module offers it only with"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"run", "--in", "gen:16x8", "--frames", "1", "--fast"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome o = Host(args);
    EXPECT_EQ(row.status, o.status) << o.err;
    EXPECT_TRUE(HasErrorLine(o.err, row.text)) << o.err;
  }
}

// The host's drawing reaches the module from memory. It used to go through
// a file of a name anyone could guess in the temporary folder, so a link
// planted there had the host replace the file the link named.
TEST_F(Failures, TheHostsDrawingGoesThroughNoFile) {
  Put("victim.txt", "not a picture");
  const std::string planted = "media_effects_drawing_" + std::to_string(getpid()) + ".png";
  std::filesystem::create_symlink(Path("victim.txt"), Path(planted));
  const char* tmpdir = getenv("TMPDIR");
  const std::string was = tmpdir != nullptr ? tmpdir : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  const Outcome o = Host({"run", "--in", "gen:32x16", "--frames", "1", "--fast", "--quiet", "--effects",
                          R"(static_overlay={"resource":{"key":"glasses"}})", "--resource", "glasses=draw:sunglasses"});
  if (tmpdir != nullptr) {
    setenv("TMPDIR", was.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_EQ("not a picture", ReadFile(Path("victim.txt")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path(planted)));
  const std::vector<std::string> left = {planted, "victim.txt"};
  EXPECT_EQ(left, Names());
}

// An effect the module refused is named once in the summary: by its refusal,
// not again among the host's property warnings; one that did not start gets
// no property warnings at all (it has no property to clamp).
TEST_F(Failures, AnEffectTheModuleRefusedIsReportedOnce) {
  const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--effects",
                          R"(blur={"window_size":100000})"});
  EXPECT_EQ(1, o.status);
  EXPECT_NE(std::string::npos, o.out.find("1 effect(s) refused properties: blur (")) << o.out;
  EXPECT_EQ(std::string::npos, o.out.find("property warning")) << o.out;

  RunOptions options;
  std::string error;
  ASSERT_TRUE(ParseEffectList(R"(refuse={"size":500})", &options.effects, &error)) << error;
  options.in = "gen:16x8";
  options.frames = 1;
  options.fast = true;
  options.prepare_module = [](effects::EffectsPluginInstance* instance) {
    instance->effect_factory()->RegisterEffect("refuse", new RefusingCreator);
  };
  RunSummary summary;
  std::ostringstream err;
  EXPECT_EQ(1, RunJob(options, &summary, &err));
  EXPECT_EQ(std::vector<std::string>{"refuse"}, summary.failed_effect_names);
  EXPECT_EQ(0, summary.property_warnings) << summary.first_property_warning;
  EXPECT_EQ(std::string::npos, err.str().find("warning: refuse")) << err.str();
}

// %Nd pads the frame number with spaces as printf does, and the file table
// knows the names it makes: a contact sheet on one of them is refused.
TEST_F(Failures, SpacePaddedFrameNumbers) {
  const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--png-every", "1", "--png",
                          Path("f_%4d.png")});
  EXPECT_EQ(0, o.status) << o.err;
  const std::vector<std::string> made = {"f_   0.png", "f_   1.png"};
  EXPECT_EQ(made, Names());
  const Outcome clash = Host({"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--png-every", "1", "--png",
                              Path("f_%4d.png"), "--contact", Path("f_   1.png")});
  EXPECT_EQ(2, clash.status);
  EXPECT_NE(std::string::npos, clash.err.find(Path("f_   1.png"))) << clash.err;
  EXPECT_EQ(made, Names());
}

// A FIFO whose reader leaves at once: the clip (four frames, more than a
// pipe holds) fails with the reason instead of ending the program by
// SIGPIPE, and the FIFO stays.
TEST_F(Failures, APipeWhoseReaderLeftFailsTheClip) {
  ASSERT_EQ(0, mkfifo(Path("pipe").c_str(), 0600));
  std::thread reader([this] {
    const int fd = open(Path("pipe").c_str(), O_RDONLY);
    if (fd >= 0) close(fd);
  });
  const Outcome o = Host({"run", "--in", "gen:256x128", "--frames", "4", "--fast", "--out", Path("pipe")});
  reader.join();
  EXPECT_EQ(2, o.status);
  EXPECT_TRUE(HasErrorLine(o.err, "cannot write frame ")) << o.err;
  EXPECT_NE(std::string::npos, o.err.find("to " + Path("pipe") + ": the write failed: Broken pipe")) << o.err;
  struct stat node {};
  EXPECT_EQ(0, stat(Path("pipe").c_str(), &node));
  EXPECT_TRUE(S_ISFIFO(node.st_mode));
}

// Root writes into any folder: there the job runs in a child that has
// given up root for the unprivileged user, its error text sent back on a
// pipe.
Outcome HostWithoutRoot(const std::vector<std::string>& args) {
  if (geteuid() != 0) return Host(args);
  int fds[2];
  if (pipe(fds) != 0) return Outcome();
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    int status = 3;
    if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
      const Outcome o = Host(args);
      status = o.status;
      (void)!write(fds[1], o.err.data(), o.err.size());
    }
    _exit(status);
  }
  close(fds[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;) outcome.err.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

TEST_F(Failures, AReadOnlyFolderFailsThePngAndKeepsItsFile) {
  std::filesystem::create_directory(dir_ / "ro");
  Put("ro/f_0.png", "precious");
  chmod(Path("ro").c_str(), 0555);
  const Outcome o =
      HostWithoutRoot({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--png", Path("ro/f_%d.png")});
  chmod(Path("ro").c_str(), 0755);
  EXPECT_EQ(2, o.status);
  EXPECT_TRUE(HasErrorLine(o.err, "cannot write " + Path("ro/f_0.png") + ": Permission denied")) << o.err;
  EXPECT_EQ("precious", ReadFile(Path("ro/f_0.png")));
  const std::vector<std::string> left = {"f_0.png"};
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "ro")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, names);
}

// An output that cannot be made where it is named is refused before the
// clip runs, not after it (the contact sheet is written at the end).
TEST_F(Failures, OutputsThatCannotBeMadeAreRefusedBeforeTheClip) {
  std::filesystem::create_directories(dir_ / "f_0.png");
  std::filesystem::create_directories(dir_ / "g_3.png");
  std::filesystem::create_directories(dir_ / "exd");
  Put("keep.y4m", "ORIG");
  std::filesystem::create_directory(dir_ / "ro");
  chmod(Path("ro").c_str(), 0555);
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(1600, 1000);
  ASSERT_TRUE(WriteWaveFile(Path("voice.wav"), voice));
  const struct {
    std::vector<std::string> args;
    std::string text;
    bool without_root;
  } rows[] = {
      {{"--contact", dir_.string()}, "cannot write the contact sheet " + dir_.string() + ": is a folder", false},
      {{"--png", Path("f_%d.png")}, "cannot write " + Path("f_0.png") + ": is a folder", false},
      {{"--truth", Path("none/truth.jsonl")}, "cannot write the truth file " + Path("none/truth.jsonl") +
                                                  ": the folder " + Path("none") + " does not exist", false},
      {{"--contact", Path("ro/sheet.png")}, "cannot write the contact sheet " + Path("ro/sheet.png") + ": Permission denied",
       true},
      {{"--png", Path("ro/new/f_%d.png")}, "cannot write " + Path("ro/new/f_0.png") + ": Permission denied", true},
      {{"--audio-in", Path("voice.wav"), "--audio-out", Path("ro/out.wav")},
       "cannot write " + Path("ro/out.wav") + ": Permission denied", true},
      // A name the file system takes, but not with the new file's longer
      // one beside it; for the PNG files, the last frame's (19 of 20).
      {{"--png", Path(std::string(240, 'n') + "%d.png")},
       "cannot write " + Path(std::string(240, 'n') + "19.png") + ": its name of 246 characters is too long", false},
      {{"--out", Path(std::string(240, 'o') + ".y4m")},
       "cannot write " + Path(std::string(240, 'o') + ".y4m") + ": its name of 244 characters is too long", false},
      // A frame's name that is a folder, found before the frames: the clip
      // ran up to frame 3 and failed there.
      {{"--png", Path("g_%d.png"), "--png-every", "1"}, "cannot write " + Path("g_3.png") + ": is a folder", false},
      // A name ending in "/" is a folder's: the clip ran, then "it is a
      // folder now" was said of a folder that did not exist.
      {{"--out", Path("y.y4m/")}, "cannot write " + Path("y.y4m/") + ": the name ends in \"/\"", false},
      {{"--contact", Path("c.png/")}, "cannot write the contact sheet " + Path("c.png/") + ": the name ends in \"/\"",
       false},
      {{"--log", Path("l.txt/")}, "cannot write the log file " + Path("l.txt/") + ": the name ends in \"/\"", false},
      // So does a name whose last part is "." or "..": it passed as nothing
      // yet, the clip ran, the rename failed, the other outputs were put in
      // place (keep.y4m replaced) and an empty "nod" was left.
      {{"--out", Path("keep.y4m"), "--contact", Path("nod/.")},
       "cannot write the contact sheet " + Path("nod/.") + ": its last part is \".\", which names a folder", false},
      {{"--log", Path("exd/sub/..")},
       "cannot write the log file " + Path("exd/sub/..") + ": its last part is \"..\", which names a folder", false},
      {{"--out", Path("y.y4m/.")}, "cannot write " + Path("y.y4m/.") + ": its last part is \".\"", false},
      {{"--log", Path("nol/.")}, "cannot write the log file " + Path("nol/.") + ": its last part is \".\"", false},
      // The same through a link to nothing: the file was made as "nod",
      // the job said it saved dl.png, which then read as "Not a directory".
      {{"--out", Path("keep.y4m"), "--contact", Path("dl.png")},
       "cannot write the contact sheet " + Path("dl.png") + ": it is a link to nod/., which names a folder", false},
      {{"--out", Path("sl.y4m")}, "cannot write " + Path("sl.y4m") + ": it is a link to nod/, which names a folder",
       false},
      {{"--log", Path("ul.txt")}, "cannot write the log file " + Path("ul.txt") + ": it is a link to nod/..", false},
  };
  std::filesystem::create_symlink("nod/.", dir_ / "dl.png");
  std::filesystem::create_symlink("nod/", dir_ / "sl.y4m");
  std::filesystem::create_symlink("nod/..", dir_ / "ul.txt");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    // Not quiet: a clip that ran would show its progress line.
    std::vector<std::string> args = {"run", "--in", "gen:16x8", "--frames", "20", "--fast"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome o = row.without_root ? HostWithoutRoot(args) : Host(args);
    EXPECT_EQ(2, o.status);
    EXPECT_EQ(1u, Lines(o.err)) << o.err;
    EXPECT_TRUE(HasErrorLine(o.err, row.text)) << o.err;
    EXPECT_EQ(std::string::npos, o.err.find("frame 1")) << o.err;
  }
  chmod(Path("ro").c_str(), 0755);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "ro"));
  EXPECT_EQ("ORIG", ReadFile(dir_ / "keep.y4m"));
  for (const char* made : {"nod", "nol", "exd/sub", "y.y4m"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / made)) << made;
  }
}

// One missing folder level is made for an output, not a tree of them.
TEST_F(Failures, OutputsMakeOneMissingFolderLevelOnly) {
  const Outcome made = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--out", Path("new/x.y4m")});
  EXPECT_EQ(0, made.status) << made.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "new" / "x.y4m"));
  // "." parts are read as the system reads them: nod4/./f%d.png was refused
  // ("the folder nod4 does not exist") where nod5/f%d.png had nod5 made.
  for (const char* pattern : {"nod4/./f%d.png", "nod5/f%d.png", "nod6/././f%d.png"}) {
    SCOPED_TRACE(pattern);
    const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--png", Path(pattern)});
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / std::string(pattern, 4) / "f0.png"));
  }
  const Outcome deep = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--out", Path("a/b/x.y4m")});
  EXPECT_EQ(2, deep.status);
  EXPECT_TRUE(HasErrorLine(deep.err, "cannot write " + Path("a/b/x.y4m") + ": the folder " + Path("a") +
                                         " does not exist"))
      << deep.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a"));
  // A job that fails removes the folder it made: after its frames, or when
  // the chain is refused once the log's folder is made.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } failing[] = {
      {{"--out", Path("nd/o.y4m"), "--log", "/dev/full"}, "cannot write the log file /dev/full: No space left on device"},
      {{"--log", Path("nd/l.txt"), "--effects", "no_such_effect"}, "unknown effect \"no_such_effect\""},
  };
  for (const auto& row : failing) {
    SCOPED_TRACE(row.line);
    std::vector<std::string> args = {"run", "--in", "gen:16x8", "--frames", "1", "--fast"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const Outcome failed = Host(args);
    EXPECT_EQ(2, failed.status);
    EXPECT_TRUE(HasErrorLine(failed.err, row.line)) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "nd"));
  }
}

// Clip files: why one cannot be read, and a damaged one fails the job after
// its whole frames went through.
TEST_F(Failures, ClipFilesSayWhatIsWrongWithThem) {
  const std::string header = "YUV4MPEG2 W16 H8 F30:1 Ip A1:1 C420jpeg\n";
  const std::string frame = "FRAME\n" + std::string(16 * 8 * 3 / 2, '\x80');
  const struct {
    std::string name;
    std::string bytes;
    int status;
    std::string text;
    int frames_out;
    bool new_folder = false;  // --out in a folder the job makes
  } rows[] = {
      {"whole.y4m", header + frame + frame + frame, 0, "", 3},
      // Damaged at frame 0: no clip, and the folder made for it is removed
      // (it was left, empty); damaged later, the folder holds the clip.
      {"cut0.y4m", header + frame.substr(0, 50), 2, "is damaged: frame 0 is cut short", -1, true},
      {"marker0.y4m", header + "FRAMX\n" + frame.substr(6), 2, "is damaged: frame 0 does not start with FRAME", -1,
       true},
      {"cut1.y4m", header + frame + frame.substr(0, 50), 2, "is damaged: frame 1 is cut short", 1, true},
      // A frame's interlacing that is none of the format's, or two of them,
      // was copied (the first) without a word, where a header's Ix is refused.
      {"frametag.y4m", "YUV4MPEG2 W16 H8 Im\nFRAME Ixyz\n" + frame.substr(6), 2,
       "is damaged: frame 0's interlacing Ixyz is none of the format's (I, then t, T, b, B, 1, 2 or 3, then p or i, "
       "then p, i or ?: Itip)",
       -1},
      {"frametags.y4m", "YUV4MPEG2 W16 H8 Im\nFRAME Itip Ibii\n" + frame.substr(6), 2,
       "is damaged: frame 0 gives its interlacing twice: Itip, then Ibii", -1},
      {"cut.y4m", header + frame + frame + frame.substr(0, 50), 2,
       "is damaged: frame 2 is cut short (44 of 192 bytes) (2 frame(s) read before it)", 2},
      {"marker.y4m", header + frame + "FRAMX\n" + frame.substr(6) + frame, 2,
       "is damaged: frame 1 does not start with FRAME (1 frame(s) read before it)", 1},
      {"text.y4m", "hello\n", 2, "not a YUV4MPEG2 clip (no \"YUV4MPEG2\" header line)", -1},
      {"empty.y4m", "", 2, "not a YUV4MPEG2 clip (the file is empty)", -1},
      // Headers that start as a clip's say what is wrong with them.
      {"long.y4m", "YUV4MPEG2 W16 H8 X" + std::string(200 * 1024, 'x') + "\n" + frame, 2,
       "the header line is longer than 65536 bytes without its end", -1},
      {"unended.y4m", header.substr(0, header.size() - 1), 2,
       "the header line is cut short: the file ends after its 39 byte(s), before the line's end (a newline)", -1},
      {"cut_header.y4m", header.substr(0, 20), 2, "the file ends after its 20 byte(s)", -1},
      {"c444.y4m", "YUV4MPEG2 W16 H8 C444\n" + frame, 2, "colour space C444 is not supported", -1},
      {"zero.y4m", "YUV4MPEG2 W0 H8\n" + frame, 2, "the frame size is missing, zero or larger than 8192", -1},
      // Sides the reader takes, whose frame is more than the module takes:
      // every frame was read (1.15 GB a frame) and refused. The bound
      // itself is taken (its frame here is cut short).
      {"big.y4m", "YUV4MPEG2 W8192 H8192\n" + frame, 2,
       "the frame size 8192 x 8192 is more than the 33554432 pixels the module takes (8192 x 4096)", -1},
      {"over.y4m", "YUV4MPEG2 H4097 W8192\n" + frame, 2, "the frame size 8192 x 4097 is more than the 33554432", -1},
      {"bound.y4m", "YUV4MPEG2 W8192 H4096\n" + frame, 2, "is damaged: frame 0 is cut short", -1},
      {"header.y4m", header, 2, "the clip " + Path("header.y4m") + " holds no frame; nothing was written", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Put(row.name, row.bytes);
    const std::string out = row.new_folder ? Path(row.name + ".new/out.y4m") : Path(row.name + ".out.y4m");
    const Outcome o = Host({"run", "--in", Path(row.name), "--fast", "--out", out});
    EXPECT_EQ(row.status, o.status) << o.err;
    if (row.status != 0) {
      EXPECT_TRUE(HasErrorLine(o.err, "")) << o.err;
    }
    EXPECT_NE(std::string::npos, o.err.find(row.text)) << o.err;
    if (row.frames_out >= 0) {
      EXPECT_EQ(header.size() + row.frames_out * frame.size(), ReadFile(out).size());
      EXPECT_NE(std::string::npos, o.out.find("frames " + std::to_string(row.frames_out) + ",")) << o.out;
    } else {
      EXPECT_FALSE(std::filesystem::exists(out));
    }
    if (row.new_folder) {
      EXPECT_EQ(row.frames_out >= 0, std::filesystem::exists(Path(row.name + ".new")));
    }
  }
  const Outcome absent = Host({"run", "--in", Path("absent.y4m"), "--fast"});
  EXPECT_EQ(2, absent.status);
  EXPECT_TRUE(HasErrorLine(absent.err, "cannot read the clip " + Path("absent.y4m") + ": No such file"))
      << absent.err;
  const Outcome bad_gen = Host({"run", "--in", "gen:0x0", "--fast"});
  EXPECT_EQ(2, bad_gen.status);
  EXPECT_TRUE(HasErrorLine(bad_gen.err, "bad generated clip: gen:0x0 (gen:WxH with W and H from 2 to 4096"))
      << bad_gen.err;
}

// Every file named as an input is checked before the job starts: one line
// with the reason, status 2, nothing written. A folder read as a file used to
// end the program by an uncaught exception (a resource, the audio) or be
// refused for its "size" (a face model).
TEST_F(Failures, InputsThatAreNoReadableFileAreRefusedWithTheReason) {
  ASSERT_EQ(0, mkfifo(Path("fifo").c_str(), 0600));
  Put("locked.png", "not read");
  chmod(Path("locked.png").c_str(), 0);
  const std::string folder = dir_.string();
  const struct {
    std::vector<std::string> args;
    std::string text;
    bool without_root;
  } rows[] = {
      {{"--in", folder}, "cannot read the clip " + folder + ": is a folder", false},
      {{"--audio-in", folder}, "cannot read the audio file " + folder + ": is a folder", false},
      {{"--resource", "ring=" + folder}, "cannot read the resource file " + folder + ": is a folder", false},
      {{"--face-finder", folder}, "cannot read the face model " + folder + ": is a folder", false},
      {{"--face-landmarker", folder}, "cannot read the face model " + folder + ": is a folder", false},
      {{"--resource", "ring=" + Path("absent.png")},
       "cannot read the resource file " + Path("absent.png") + ": No such file or directory", false},
      // A resource or a model is read whole, never streamed.
      {{"--resource", "ring=" + Path("fifo")}, "cannot read the resource file " + Path("fifo") + ": is not a regular file",
       false},
      {{"--face-finder", Path("fifo")}, "cannot read the face model " + Path("fifo") + ": is not a regular file", false},
      {{"--resource", "ring=" + Path("locked.png")},
       "cannot read the resource file " + Path("locked.png") + ": Permission denied", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    const std::vector<std::string> args =
        WithDefaults({"--in", "gen:16x8", "--frames", "1", "--fast", "--out", Path("out.y4m")}, row.args);
    const Outcome o = row.without_root ? HostWithoutRoot(args) : Host(args);
    EXPECT_EQ(2, o.status);
    EXPECT_EQ(1u, Lines(o.err)) << o.err;
    EXPECT_TRUE(HasErrorLine(o.err, row.text)) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.y4m"));
  }
  const Outcome script = Host({"script", folder});
  EXPECT_EQ(2, script.status);
  EXPECT_NE(std::string::npos, script.err.find("cannot read " + folder + ": is a folder")) << script.err;
}

// No output may be a file the job reads, however it is spelt (another path,
// a link, a hard link, a frame of the PNG pattern): refused before anything
// is written, the input as it was. A clip written over itself used to lose
// all but the frames of the run.
TEST_F(Failures, AnOutputThatIsAnInputIsRefused) {
  const std::string clip = "YUV4MPEG2 W16 H8 F30:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(16 * 8 * 3 / 2, '\x80');
  Put("g.y4m", clip);
  HostFrame dot;
  dot.width = dot.height = 2;
  dot.pixels.assign(4, Rgba{200, 10, 10, 255});
  ASSERT_TRUE(WritePngFile(Path("f_3.png"), dot));
  const std::string picture = ReadFile(Path("f_3.png"));
  Put("v.wav", "a sound");
  Put("m.emd", "a model");
  std::filesystem::create_directory(dir_ / "sub");
  std::filesystem::create_symlink(dir_ / "g.y4m", dir_ / "link.y4m");
  std::filesystem::create_hard_link(dir_ / "g.y4m", dir_ / "sub" / "hard.y4m");
  ASSERT_EQ(0, mkfifo(Path("fifo").c_str(), 0600));
  const std::vector<std::string> before = Names();
  // `effect` (with "=" added where it names one) whose resource is loaded
  // from `path` under --www.
  auto served = [](const std::string& effect, const std::string& path) {
    return effect + (effect.empty() || effect.back() == ':' ? "" : "=") +
           R"({"resource":{"key":"r","host":"localhost","path":")" + path + R"(","type":"image"}})";
  };
  const struct {
    std::vector<std::string> args;
    std::string text;  // empty: the run goes ahead
  } rows[] = {
      {{"--in", Path("g.y4m"), "--out", Path("g.y4m")}, "cannot write " + Path("g.y4m") + ": it is the clip " + Path("g.y4m")},
      {{"--in", Path("g.y4m"), "--out", Path("sub/../g.y4m")}, "cannot write " + Path("sub/../g.y4m") + ": it is the clip"},
      {{"--in", Path("g.y4m"), "--out", Path("link.y4m")}, "cannot write " + Path("link.y4m") + ": it is the clip"},
      {{"--in", Path("sub/hard.y4m"), "--contact", Path("g.y4m")}, "cannot write the contact sheet " + Path("g.y4m")},
      {{"--in", Path("fifo"), "--out", Path("fifo")}, "cannot write " + Path("fifo") + ": it is the clip"},
      {{"--resource", "r=" + Path("f_3.png"), "--png", Path("f_%d.png"), "--png-every", "3", "--frames", "4"},
       "cannot write " + Path("f_3.png") + ": it is the resource file " + Path("f_3.png") + ", which the job reads"},
      {{"--audio-in", Path("v.wav"), "--audio-out", Path("v.wav")}, "cannot write " + Path("v.wav") + ": it is the audio file"},
      {{"--face-finder", Path("m.emd"), "--log", Path("m.emd")}, "cannot write the log file " + Path("m.emd") + ": it is the face model"},
      {{"--in", Path("g.y4m"), "--notifications", Path("link.y4m")}, "cannot write the notification file " + Path("link.y4m")},
      {{"--in", Path("g.y4m"), "--truth", Path("g.y4m")}, "cannot write the truth file " + Path("g.y4m")},
      // A file the chain loads from --www is read while the job runs, named
      // in an effect's properties, a meta effect's sub-effect or --each-frame.
      {{"--www", dir_.string(), "--effects", served("static_overlay", "/f_3.png"), "--out", Path("f_3.png")},
       "cannot write " + Path("f_3.png") + ": it is the served file " + Path("f_3.png") + ", which the job reads"},
      {{"--www", dir_.string(), "--effects",
        R"(meta_effect={"init":[{"effect_handle":"o","id":)" +
            served("\"static_overlay\",\"properties\":", "/./f_3.png?v=1") + "}]}",
        "--contact", Path("f_3.png")},
       "cannot write the contact sheet " + Path("f_3.png") + ": it is the served file " + Path("f_3.png")},
      // The file a server resolves the path to ("." and ".." segments, %XX).
      {{"--www", dir_.string(), "--effects", served("static_overlay", "/sub/%2e%2e/f%5f3.png"), "--out",
        Path("f_3.png")},
       "cannot write " + Path("f_3.png") + ": it is the served file " + Path("f_3.png") + ", which the job reads"},
      {{"--www", dir_.string(), "--each-frame", served("", "/f_3.png"), "--png", Path("f_%d.png"), "--png-every",
        "3", "--frames", "4"},
       "cannot write " + Path("f_3.png") + ": it is the served file"},
      // Frame 3 is not among the PNG files written: every second frame, or two frames only.
      {{"--resource", "r=" + Path("f_3.png"), "--png", Path("f_%d.png"), "--png-every", "2", "--frames", "5"}, ""},
      {{"--resource", "r=" + Path("f_3.png"), "--png", Path("f_%d.png"), "--png-every", "1", "--frames", "3"}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1] + " " + row.args[2] + " " + row.args[3]);
    const Outcome o = Host(WithDefaults({"--fast", "--in", "gen:16x8", "--frames", "1"}, row.args));
    if (row.text.empty()) {
      EXPECT_EQ(0, o.status) << o.err;
    } else {
      EXPECT_EQ(2, o.status);
      EXPECT_EQ(1u, Lines(o.err)) << o.err;
      EXPECT_TRUE(HasErrorLine(o.err, row.text)) << o.err;
      EXPECT_EQ(before, Names());
    }
    EXPECT_EQ(clip, ReadFile(Path("g.y4m")));
    EXPECT_EQ(picture, ReadFile(Path("f_3.png")));
    EXPECT_EQ("a sound", ReadFile(Path("v.wav")));
    EXPECT_EQ("a model", ReadFile(Path("m.emd")));
  }
  // A clip file's length is known by its size: frame 3 of this clip of one
  // frame is never written, and its PNG files' names are as long as frame
  // 0's (both were taken for frame 2^63-1's and refused).
  const Outcome one_frame = Host({"run", "--fast", "--in", Path("g.y4m"), "--resource", "r=" + Path("f_3.png"),
                                  "--png", Path("f_%d.png"), "--png-every", "3"});
  EXPECT_EQ(0, one_frame.status) << one_frame.err;
  const Outcome long_name =
      Host({"run", "--fast", "--in", Path("g.y4m"), "--png", Path(std::string(220, 'n') + "%d.png")});
  EXPECT_EQ(0, long_name.status) << long_name.err;
  EXPECT_TRUE(std::filesystem::exists(Path(std::string(220, 'n') + "0.png")));
  EXPECT_EQ(picture, ReadFile(Path("f_3.png")));
}

// A file the URL server serves while the job runs joins the job's table as
// it is served, though no property of the job named it (here the module is
// handed an effect of its own before the job starts): the clip written over
// it is not put in place, the job fails and names both, and the picture
// stays as it was.
TEST_F(Failures, AnOutputOntoAFileServedWhileTheJobRanIsNotPutInPlace) {
  HostFrame dot;
  dot.width = dot.height = 2;
  dot.pixels.assign(4, Rgba{200, 10, 10, 255});
  ASSERT_TRUE(WritePngFile(Path("ring.png"), dot));
  const std::string picture = ReadFile(Path("ring.png"));
  RunOptions options;
  options.effects = {EffectSpec{"sepia"}};
  options.in = "gen:16x8";
  options.frames = 3;
  options.fast = true;
  options.www = dir_.string();
  options.out = Path("ring.png");
  options.prepare_module = [](effects::EffectsPluginInstance* instance) {
    instance->HandleMessage(pp::Var(
        R"({"message_type":"effect","action":"init","effect_handle":"x","id":"static_overlay","properties":)"
        R"({"resource":{"key":"r","host":"localhost","path":"/ring.png","type":"image"}},"dir":"tx"})"));
  };
  RunSummary summary;
  std::ostringstream err;
  EXPECT_EQ(2, RunJob(options, &summary, &err));
  EXPECT_TRUE(HasErrorLine(err.str(), "cannot write " + Path("ring.png") + ": it is the served file " +
                                          Path("ring.png") + ", which the job reads (device "))
      << err.str();
  EXPECT_EQ(picture, ReadFile(Path("ring.png")));
  const std::vector<std::string> left = {"ring.png"};
  EXPECT_EQ(left, Names());
}

// The job's file table and its outputs as one: two outputs that are one
// file are refused before anything is written, and a job that fails or is
// ended by a signal leaves every file at an output path as it was, the text
// files too. Each row pre-creates its files with known bytes.
TEST_F(Failures, OutputsNamingOneFileAndFailedJobsLeaveEveryFileAsItWas) {
  enum End { kRuns, kFileLimit, kTerm, kCtrlCTwice };
  const struct {
    std::vector<std::string> args;
    End end;
    int status;
    std::vector<std::string> untouched;  // pre-created, compared byte for byte
    std::string text;                    // in the error line
    // Links made before the row runs (name, what it names), each to nothing:
    // after a refusal still so, after a run naming the clip it wrote.
    std::vector<std::pair<std::string, std::string>> links = {};
  } rows[] = {
      {{"--out", "same.dat", "--contact", "same.dat"}, kRuns, 2, {"same.dat"},
       "cannot write the contact sheet same.dat: it is also the clip same.dat, which the job writes ("},
      {{"--png", "a%d.png", "--contact", "a0.png"}, kRuns, 2, {"a0.png"},
       "cannot write the contact sheet a0.png: it is also the PNG file a0.png"},
      {{"--png", "b%d.png", "--png-every", "1", "--out", "b1.png"}, kRuns, 2, {"b1.png"},
       "cannot write b1.png: it is also the clip b1.png"},
      {{"--out", "x.y4m", "--log", "x.y4m"}, kRuns, 2, {"x.y4m"}, "cannot write the log file x.y4m: it is also the clip"},
      {{"--log", "t", "--notifications", "t"}, kRuns, 2, {"t"}, "cannot write the notification file t: it is also the log file t"},
      {{"--truth", "t", "--notifications", "t"}, kRuns, 2, {"t"}, "cannot write the truth file t: it is also the notification file t"},
      // Another spelling of the same file, before it exists.
      {{"--out", "new.y4m", "--audio-in", "v.wav", "--audio-out", "sub/../new.y4m"}, kRuns, 2, {},
       "cannot write sub/../new.y4m: it is also the clip new.y4m"},
      // Frame 1 is not written with every 30th frame; frame 3 is past the clip.
      {{"--png", "b%d.png", "--out", "b1.png"}, kRuns, 0, {}, ""},
      {{"--png", "b%d.png", "--png-every", "1", "--frames", "1", "--out", "b1.png"}, kRuns, 0, {}, ""},
      // A link to nothing is the file it leads to: it clashes there, and a
      // clip written through it is made there (the link then names it).
      {{"--out", "real.png", "--contact", "dl.png"}, kRuns, 2, {},
       "cannot write the contact sheet dl.png: it is also the clip real.png, which the job writes (",
       {{"dl.png", "real.png"}}},
      {{"--out", "link.y4m", "--log", "target.y4m"}, kRuns, 2, {},
       "cannot write the log file target.y4m: it is also the clip link.y4m", {{"link.y4m", "target.y4m"}}},
      {{"--png", "tt%d.png", "--png-every", "1", "--log", "s1"}, kRuns, 2, {},
       "cannot write the log file s1: it is also the PNG file tt1.png", {{"s1", "tt1.png"}}},
      {{"--out", "dclip.y4m", "--audio-in", "v.wav", "--audio-out", "da.wav"}, kRuns, 2, {},
       "cannot write da.wav: it is also the clip dclip.y4m", {{"da.wav", "dclip.y4m"}}},
      {{"--out", "l1.y4m", "--notifications", "l2.txt"}, kRuns, 2, {},
       "cannot write the notification file l2.txt: it is also the clip l1.y4m",
       {{"l1.y4m", "shared"}, {"l2.txt", "shared"}}},
      {{"--out", "alone.y4m"}, kRuns, 0, {}, "", {{"alone.y4m", "fresh.y4m"}}},
      // One of the PNG files' names a link to where the clip will be made:
      // frame 1 would replace the clip.
      {{"--png", "lf%d.png", "--png-every", "1", "--out", "lout.y4m"}, kRuns, 2, {},
       "cannot write lf1.png: it is also the clip lout.y4m, which the job writes (", {{"lf1.png", "lout.y4m"}}},
      // Or to another of its own names: frame 2 would replace frame 1.
      {{"--png", "sf%d.png", "--png-every", "1"}, kRuns, 2, {},
       "cannot write sf1.png: it is also the PNG file sf2.png, which the job writes (", {{"sf1.png", "sf2.png"}}},
      // A failed job puts none of its files in place.
      {{"--out", "lim.y4m", "--contact", "lim.png", "--audio-in", "v.wav", "--audio-out", "lim.wav", "--log", "lim.log"},
       kFileLimit, 2, {"lim.y4m", "lim.png", "lim.wav", "lim.log"}, "cannot write frame"},
      // A signal leaves the user's earlier text files.
      {{"--out", "sig.y4m", "--log", "sig.log", "--notifications", "notes.jsonl"}, kTerm, 143,
       {"sig.y4m", "sig.log", "notes.jsonl"}, ""},
      {{"--out", "sig.y4m", "--log", "sig.log", "--notifications", "notes.jsonl"}, kCtrlCTwice, 130,
       {"sig.y4m", "sig.log", "notes.jsonl"}, ""},
  };
  HostFrame dot;
  dot.width = dot.height = 2;
  dot.pixels.assign(4, Rgba{9, 9, 9, 255});
  WaveData wave;
  wave.sample_rate = 16000;
  wave.channels = 1;
  wave.samples.assign(1600, 100);
  std::filesystem::create_directory(dir_ / "sub");
  ASSERT_EQ(0, mkfifo(Path("fifo").c_str(), 0600));
  auto partial_left = [this] {
    const std::vector<std::string> names = Names();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) {
      return name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0;
    });
  };
  // The rows name their files as a user in that folder would.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  for (const auto& row : rows) {
    std::string trace = "end " + std::to_string(row.end) + ":";
    for (const std::string& arg : row.args) trace += " " + arg;
    SCOPED_TRACE(trace);
    for (const std::string& name : row.untouched) Put(name, "earlier " + name);
    for (const auto& [name, target] : row.links) {
      std::filesystem::remove(dir_ / name);
      std::filesystem::remove(dir_ / target);
      std::filesystem::create_symlink(target, dir_ / name);
    }
    ASSERT_TRUE(WriteWaveFile(Path("v.wav"), wave));
    const bool signalled = row.end == kTerm || row.end == kCtrlCTwice;
    std::vector<std::string> defaults = {"--quiet", "--fast", "--in", signalled ? "fifo" : "gen:64x32"};
    if (!signalled) defaults.insert(defaults.end(), {"--frames", "3"});
    const std::vector<std::string> args = WithDefaults(defaults, row.args);
    Outcome o;
    if (!signalled) {
      struct rlimit saved {};
      ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
      struct rlimit small = saved;
      small.rlim_cur = 8000;  // the sound and the first frames, not the clip
      if (row.end == kFileLimit) {
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
      }
      o = Host(args);
      ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
    } else {
      // The clip's header, then no frame: the job waits in the frames, where
      // a first Ctrl-C only asks it to end after the frame in hand.
      const pid_t child = fork();
      if (child == 0) _exit(Host(args).status);
      const int writer = open(Path("fifo").c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      const std::string header = "YUV4MPEG2 W16 H8 F30:1 Ip A1:1 C420jpeg\n";
      ASSERT_EQ(static_cast<ssize_t>(header.size()), write(writer, header.data(), header.size()));
      for (int i = 0; i < 1200 && !partial_left(); ++i) usleep(50 * 1000);
      EXPECT_TRUE(partial_left()) << "no partial file appeared";
      usleep(100 * 1000);
      ASSERT_EQ(0, kill(child, row.end == kTerm ? SIGTERM : SIGINT));
      if (row.end == kCtrlCTwice) {
        usleep(50 * 1000);
        ASSERT_EQ(0, kill(child, SIGINT));
      }
      int status = 0;
      ASSERT_EQ(child, waitpid(child, &status, 0));
      close(writer);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      o.status = WEXITSTATUS(status);
    }
    EXPECT_EQ(row.status, o.status) << o.err;
    if (!row.text.empty()) {
      EXPECT_NE(std::string::npos, o.err.find(row.text)) << o.err;
    }
    for (const std::string& name : row.untouched) EXPECT_EQ("earlier " + name, ReadFile(Path(name))) << name;
    for (const auto& [name, target] : row.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(dir_ / name)) << name;
      if (row.status == 0) {
        EXPECT_EQ(0u, ReadFile(Path(target)).rfind("YUV4MPEG2", 0)) << target;
      } else {
        EXPECT_FALSE(std::filesystem::exists(dir_ / target)) << target;
      }
    }
    EXPECT_FALSE(partial_left());
    // The pairs that are no one file run and write both.
    if (row.status == 0 && row.links.empty()) {
      EXPECT_EQ(0u, ReadFile(Path("b1.png")).rfind("YUV4MPEG2", 0));
      EXPECT_EQ(0u, ReadFile(Path("b0.png")).rfind("\x89PNG", 0));
    }
  }
  std::filesystem::current_path(was);
}

// A clip may come from a pipe: the FIFO is read as it is written.
TEST_F(Failures, AClipIsReadFromAPipe) {
  ASSERT_EQ(0, mkfifo(Path("clip.fifo").c_str(), 0600));
  const std::string frame = "FRAME\n" + std::string(16 * 8 * 3 / 2, '\x80');
  std::thread writer([this, frame] {
    std::ofstream(Path("clip.fifo"), std::ios::binary) << "YUV4MPEG2 W16 H8 F30:1 Ip A1:1 C420jpeg\n"
                                                       << frame << frame << frame;
  });
  const Outcome o = Host({"run", "--in", Path("clip.fifo"), "--fast", "--out", Path("out.y4m")});
  writer.join();
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.out.find("frames 3,")) << o.out;
}

// A face model the user named that the face library cannot read stops the
// job in one line, without quoting the file.
TEST_F(Failures, AFaceModelThatCannotBeReadStopsTheJob) {
  Put("empty.emd", "");
  Put("broken.emd", "SECRET-BYTES-OF-A-BROKEN-MODEL" + std::string(300, 'x'));
  const struct {
    const char* option;
    const char* file;
    const char* text;
  } rows[] = {
      {"--face-finder", "broken.emd", "not a stored module the face library reads"},
      {"--face-landmarker", "broken.emd", "not a stored module the face library reads"},
      {"--face-finder", "empty.emd", "the file is empty"},
      {"--face-landmarker", "absent.emd", "No such file or directory"},
      // Models of the other kind, from this build's models folder.
      {"--face-finder", "LMconst020.emd", "a landmarker (vde_LandmarkerModule), not a face finder"},
      {"--face-landmarker", "SFTtrack.emd", "a vde_TrackerModule, not a landmarker (vde_LandmarkerModule)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.option) + " " + row.file);
    const bool built = std::string(row.file).rfind("LM", 0) == 0 || std::string(row.file).rfind("SFT", 0) == 0;
    const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--effects", "blur_face",
                            row.option, built ? row.file : Path(row.file)});
    EXPECT_EQ(2, o.status);
    EXPECT_EQ(1u, Lines(o.err)) << o.err;
    EXPECT_TRUE(HasErrorLine(o.err, "cannot read the face model ")) << o.err;
    EXPECT_NE(std::string::npos, o.err.find(row.file + std::string(": ") + row.text)) << o.err;
    EXPECT_EQ(std::string::npos, o.err.find("SECRET")) << o.err;
  }
}

// Effects that start but refuse their properties (or a sub-effect) are
// named in the summary, and the job exits 1.
TEST_F(Failures, EffectsThatRefuseTheirPropertiesAreNamed) {
  const struct {
    const char* effects;
    int status;
    const char* text;
  } rows[] = {
      {R"(sepia;meta_effect={"init":[{"effect_handle":"v","id":"vignete"}]})", 1,
       "1 effect(s) refused properties: meta_effect (Attempt to create unregistered effect: vignete)"},
      {R"(color_matrix={"matrix":[1,2,3]})", 1,
       "refused properties: color_matrix (The size of color matrix is incorrect.)"},
      {R"(convolution={"kernel_width":3,"kernel_height":3,"kernel":[1,2]})", 1,
       "refused properties: convolution (Not enough elements for convolution kernel."},
      {R"(sepia;color_matrix={"matrix":[0,0,1,0,0,1,0,0,1,0,0,0]})", 0, ""},
      // A size the image refuses on each frame (beyond its pixel limit), and
      // a sound where the overlay draws a picture: the clip goes on, the
      // summary counts the errors and gives the first.
      {R"(low_bandwidth_sobel={"width":65536,"height":65536})", 1,
       "2 error line(s) in the module's log while frames ran (the first: CreateImpl refused image 92682x46340: more than 33554432 pixels.)"},
      {R"(face_overlay={"resource":{"key":"sound"}})", 1,
       "1 error line(s) in the module's log while frames ran (the first: Resource is not an image: sound)"},
  };
  WaveData voice;
  voice.sample_rate = 16000;
  voice.channels = 1;
  voice.samples.assign(160, 0);
  ASSERT_TRUE(WriteWaveFile(Path("sound.wav"), voice));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.effects);
    const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--quiet", "--effects", row.effects,
                            "--resource", "sound=" + Path("sound.wav")});
    EXPECT_EQ(row.status, o.status) << o.err;
    EXPECT_NE(std::string::npos, o.out.find(row.text)) << o.out;
    if (row.status == 0) {
      EXPECT_EQ(std::string::npos, o.out.find("refused")) << o.out;
      EXPECT_EQ(std::string::npos, o.out.find("error line")) << o.out;
    }
  }
  // A resource file the module cannot decode stops the job before the clip.
  Put("notes.png", "not a picture");
  const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "1", "--fast", "--quiet", "--resource",
                          "notes=" + Path("notes.png")});
  EXPECT_EQ(2, o.status);
  EXPECT_TRUE(HasErrorLine(o.err, "cannot read the resource file " + Path("notes.png") +
                                      ": the module refused it ([ParsePNGByteStream] File  is not recognized as a PNG"))
      << o.err;
  EXPECT_NE(std::string::npos,
            o.err.find("); its bytes are no PNG, JPEG, WebP or WAVE, so its name made it image/png\n"))
      << o.err;
  EXPECT_EQ("", o.out);
}

// Each PNG file's name is decided when the pattern is entered, as every
// other output's is: a link planted under a frame's name while the job runs
// (here, once frame 0 is written) is replaced by the frame, not followed. The
// frame used to be written where the link led, over the file it named.
void PlantLinksAtFrame0(void* context, int64_t index, const HostFrame&, const HostFrame&) {
  if (index != 0) return;
  const std::filesystem::path& dir = *static_cast<const std::filesystem::path*>(context);
  std::filesystem::create_symlink(dir / "victim.txt", dir / "f_1.png");
  std::filesystem::create_symlink(dir / "nowhere.png", dir / "f_2.png");
}

TEST_F(Failures, ALinkPlantedUnderAFramesNameIsNotFollowed) {
  Put("victim.txt", "not a picture");
  RunOptions options = SepiaJob(3, "");
  options.png = Path("f_%d.png");
  options.png_every = 1;
  RunSummary summary;
  std::ostringstream err;
  EXPECT_EQ(0, RunJob(options, &summary, &err, PlantLinksAtFrame0, &dir_)) << err.str();
  EXPECT_EQ("not a picture", ReadFile(Path("victim.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere.png"));
  for (const char* name : {"f_0.png", "f_1.png", "f_2.png"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(std::filesystem::is_symlink(dir_ / name));
    HostFrame frame;
    EXPECT_TRUE(ReadPngFile(Path(name), &frame));
  }
  const std::vector<std::string> left = {"f_0.png", "f_1.png", "f_2.png", "victim.txt"};
  EXPECT_EQ(left, Names());
}

// An output path turned into a folder while the job ran: the rename onto
// it would fail after others had been made, and after a summary naming
// them all. Looked at before the summary, it fails the job with nothing put
// in place (the PNG files used to be put in place, the clip not, under a
// summary that named both).
void MakeAFolderAtFrame0(void* context, int64_t index, const HostFrame&, const HostFrame&) {
  if (index == 0) std::filesystem::create_directory(*static_cast<const std::filesystem::path*>(context) / "clip.y4m");
}

// An output path turned into a folder while the job ran, or once the
// summary went out (before the first rename: every rename is looked at
// again there), puts no file in place. The log, the last file put in place,
// turned into a folder after the summary failed its rename alone, after the
// clip and the PNG files had replaced theirs.
TEST_F(Failures, AnOutputPathTurnedIntoAFolderPutsNothingInPlace) {
  const struct {
    const char* name;
    const char* folder;  // the output path turned into a folder
    bool after_summary;
  } rows[] = {
      {"the clip, while the frames run", "clip.y4m", false},
      {"the log, after the summary", "log.txt", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    if (row.after_summary) Put("clip.y4m", "old clip");
    RunOptions options = SepiaJob(3, Path("clip.y4m"));
    options.png = Path("f_%d.png");
    options.png_every = 1;
    options.log_file = Path("log.txt");
    std::vector<std::string> saved;
    const std::filesystem::path folder = dir_ / row.folder;
    options.write_summary = [&saved, &row, &folder](const RunSummary& summary, int) {
      saved = summary.saved;
      if (row.after_summary) std::filesystem::create_directory(folder);
      return true;
    };
    RunSummary summary;
    std::ostringstream err;
    EXPECT_EQ(2, RunJob(options, &summary, &err, row.after_summary ? nullptr : MakeAFolderAtFrame0, &dir_));
    EXPECT_TRUE(HasErrorLine(err.str(), "cannot put " + folder.string() + " in place: it is a folder now; no file "
                                        "was put in place\n"))
        << err.str();
    EXPECT_EQ(row.after_summary, !saved.empty());
    const std::vector<std::string> left =
        row.after_summary ? std::vector<std::string>{"clip.y4m", "log.txt"} : std::vector<std::string>{"clip.y4m"};
    EXPECT_EQ(left, Names());
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    if (row.after_summary) {
      EXPECT_EQ("old clip", ReadFile(Path("clip.y4m")));
    }
  }
}

// Every output is written into the folder the table held when it entered
// it: a folder swapped for a link once the job's files were entered (here
// while the job waits for its clip on a FIFO) sends no write where the link
// leads, and the job refuses to put its files in place, naming the folder.
// The clip used to replace the resource the link led to, with exit 0; the
// PNG files to be made there, over a file of their names the table never
// entered.
TEST_F(Failures, AFolderSwappedForALinkMidJobSendsNoWriteElsewhere) {
  HostFrame picture;
  picture.width = picture.height = 4;
  picture.pixels.assign(16, Rgba{10, 200, 30, 255});
  const struct {
    const char* name;
    std::vector<std::string> outputs;
    std::string folder;  // renamed to FOLDER.moved, a link to `to` put in its place
    std::string to;
    std::string named;  // the file the job names as the one it cannot put in place
    // The folder the job makes (FOLDER does not exist before it), another
    // folder made at its name once it is renamed, instead of a link.
    bool made = false;
    // FOLDER/f_1.png is a FIFO when the job starts, read through the
    // folder's new name.
    bool fifo = false;
  } rows[] = {
      {"the clip, onto the resource",
       {"--resource", "bg=" + Path("r/bg.png"), "--out", Path("o/bg.png")},
       "o",
       "r",
       Path("o/bg.png")},
      {"the PNG files",
       {"--png", Path("out/f_%d.png"), "--png-every", "1"},
       "out",
       "r",
       Path("out/f_0.png")},
      // A failed job removes the folder it made only while the name still
      // names it: the user's new, empty folder at that name was removed, and
      // the job's own, renamed, left.
      {"the folder the job made, another made at its name",
       {"--out", Path("new/clip.y4m")},
       "new",
       "",
       Path("new/clip.y4m"),
       true},
      // A FIFO among the outputs is opened in the folder held, as the node
      // the table entered, neither made nor emptied: it was opened by its
      // path, through the link, with O_CREAT | O_TRUNC, and r/f_1.png, which
      // the table never entered, became a PNG file.
      {"a FIFO among the PNG files",
       {"--png", Path("out/f_%d.png"), "--png-every", "1"},
       "out",
       "r",
       Path("out/f_0.png"),
       false,
       true},
  };
  const std::string frame = "FRAME\n" + std::string(16 * 8 * 3 / 2, '\x80');
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(dir_);
    for (const char* folder : {"r", "o", "out"}) std::filesystem::create_directories(dir_ / folder);
    ASSERT_TRUE(WritePngFile(Path("r/bg.png"), picture));
    Put("r/f_1.png", "not the job's");
    const std::string resource = ReadFile(Path("r/bg.png"));
    ASSERT_EQ(0, mkfifo(Path("clip.fifo").c_str(), 0600));
    if (row.fifo) {
      ASSERT_EQ(0, mkfifo((dir_ / row.folder / "f_1.png").c_str(), 0600));
    }
    int fifo_reader = -1;
    std::thread feeder([&] {
      const int fd = e2e::OpenFifoWriter(Path("clip.fifo"));
      if (fd < 0) return;
      std::string clip = "YUV4MPEG2 W16 H8 F30:1 Ip A1:1 C420jpeg\n";
      if (row.made) {
        // The job makes its folder once it has read the clip's header.
        EXPECT_EQ(static_cast<ssize_t>(clip.size()), write(fd, clip.data(), clip.size()));
        clip.clear();
        for (int i = 0; i < 6000 && !std::filesystem::is_directory(dir_ / row.folder); ++i) usleep(10 * 1000);
      }
      std::filesystem::rename(dir_ / row.folder, dir_ / (row.folder + ".moved"));
      // Open before the frames come, so that the job's open finds a reader
      // (and a job that writes elsewhere does not wait on it).
      if (row.fifo) fifo_reader = open((dir_ / (row.folder + ".moved") / "f_1.png").c_str(), O_RDONLY | O_NONBLOCK);
      if (row.made) {
        std::filesystem::create_directory(dir_ / row.folder);
      } else {
        std::filesystem::create_directory_symlink(dir_ / row.to, dir_ / row.folder);
      }
      clip += frame + frame + frame;
      EXPECT_EQ(static_cast<ssize_t>(clip.size()), write(fd, clip.data(), clip.size()));
      close(fd);
    });
    std::vector<std::string> args = {"run", "--in", Path("clip.fifo"), "--fast", "--quiet", "--effects", "copy"};
    args.insert(args.end(), row.outputs.begin(), row.outputs.end());
    const Outcome o = Host(args);
    feeder.join();
    EXPECT_EQ(2, o.status) << o.err;
    EXPECT_TRUE(HasErrorLine(o.err, "cannot put " + row.named + " in place: its folder ")) << o.err;
    EXPECT_NE(std::string::npos, o.err.find("/" + row.folder + " was moved")) << o.err;
    EXPECT_EQ(resource, ReadFile(Path("r/bg.png")));
    EXPECT_EQ("not the job's", ReadFile(Path("r/f_1.png")));
    EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir_ / "r"), std::filesystem::directory_iterator()));
    if (row.fifo) {
      char bytes[8] = {};
      EXPECT_EQ(8, read(fifo_reader, bytes, sizeof(bytes))) << "the FIFO got no picture";
      EXPECT_EQ(0, std::memcmp(bytes, "\x89PNG", 4));
      close(fifo_reader);
      EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir_ / (row.folder + ".moved")),
                                 std::filesystem::directory_iterator()));
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(dir_ / (row.folder + ".moved")));
    }
    if (row.made) {
      EXPECT_TRUE(std::filesystem::is_directory(dir_ / row.folder));
    }
  }
}

// A signal after the summary went out, before the first file is in place:
// the line says the summary was not carried out (it said every file was
// kept, under a summary that named them saved).
TEST_F(Failures, ASignalAfterTheSummarySaysItWasNotCarriedOut) {
  Put("clip.y4m", "old clip");
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(Path("signal.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(98);
    RunOptions options = SepiaJob(2, Path("clip.y4m"));
    options.write_summary = [](const RunSummary&, int) {
      raise(SIGTERM);
      return true;
    };
    RunSummary summary;
    std::ostringstream progress;
    (void)RunJob(options, &summary, &progress);
    _exit(99);  // the signal did not end the program
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(143, WEXITSTATUS(status));
  EXPECT_EQ("old clip", ReadFile(Path("clip.y4m")));
  EXPECT_EQ("media_effects_host run: stopped by a signal before the files were put in place: the summary above was "
            "not carried out; the job's unfinished files were removed and every file at an output path was kept as "
            "it was\n",
            ReadFile(Path("signal.err")));
  const std::vector<std::string> left = {"clip.y4m", "signal.err"};
  EXPECT_EQ(left, Names());
}

// A signal after the last file was put in place, before the program
// exits, still ends it with its line and 128 + its number: the job's
// handlers went back to the defaults as its scope ended (no line, "killed
// by SIGUSR1"). The program keeps them until it exits (main.cc); so does the
// child here.
TEST_F(Failures, ASignalAfterTheLastFileIsInPlaceSaysSo) {
  const std::string script =
      R"({"message_type":"register","src_url":"gen:16x8;frames=2","dest_url":"y4m:s.y4m","ssrc":1})" "\n"
      "@frames 2\n@quit\n";
  const struct {
    bool script;
    int signal;
    const char* line;
  } rows[] = {
      {false, SIGUSR1,
       "media_effects_host run: stopped by a signal once the job's files were put in place: every output holds what "
       "the job wrote\n"},
      {false, SIGTERM, "media_effects_host run: stopped by a signal once the job's files were put in place"},
      {true, SIGUSR1, "media_effects_host script: stopped by a signal once the files of the sinks that closed were put "
                      "in place"},
      {true, SIGINT, "media_effects_host script: stopped by a signal once the files of the sinks that closed were put "
                     "in place"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.script ? "script" : "run") + ", signal " + std::to_string(row.signal));
    Put("clip.y4m", "old clip");
    Put("s.y4m", "old clip");
    const pid_t child = fork();
    if (child == 0) {
      const int err = open(Path("signal.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(98);
      JobSignalScope::KeepUntilExit();
      int status = 0;
      if (row.script) {
        std::string arg0 = "media_effects_host", arg1 = "script", arg2 = "-", arg3 = "--root", arg4 = dir_.string();
        char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), arg4.data()};
        std::istringstream in(script);
        std::ostringstream out;
        status = HostMain(5, argv, in, out, std::cerr);
      } else {
        RunOptions options = SepiaJob(2, Path("clip.y4m"));
        RunSummary summary;
        std::ostringstream progress;
        status = RunJob(options, &summary, &progress);
      }
      if (status != 0) _exit(97);
      raise(row.signal);
      _exit(99);  // the signal did not end the program
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    const std::string err = ReadFile(Path("signal.err"));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << err;
    EXPECT_EQ(128 + row.signal, WEXITSTATUS(status)) << err;
    EXPECT_EQ(0u, err.rfind(row.line, 0)) << err;
    EXPECT_EQ(0u, ReadFile(Path(row.script ? "s.y4m" : "clip.y4m")).rfind("YUV4MPEG2", 0));
  }
}

// Ctrl-C ends the job after the frame in hand and keeps what was done: the
// clip so far and the contact sheet of its frames.
void InterruptAtFrame1(void*, int64_t index, const HostFrame&, const HostFrame&) {
  if (index == 1) raise(SIGINT);
}

TEST_F(Failures, CtrlCKeepsTheFramesDone) {
  RunOptions options;
  std::string error;
  ASSERT_TRUE(ParseEffectList("sepia", &options.effects, &error));
  options.in = "gen:16x8";
  options.frames = 50;
  options.fast = true;
  options.png_every = 1;
  options.out = Path("part.y4m");
  options.contact = Path("sheet.png");
  RunSummary summary;
  std::ostringstream err;
  EXPECT_EQ(130, RunJob(options, &summary, &err, InterruptAtFrame1));
  EXPECT_EQ(3, summary.frames);  // the frame read when it came is finished too
  EXPECT_NE(std::string::npos, err.str().find("media_effects_host run: interrupted after 3 frame(s)")) << err.str();
  HostFrame sheet;
  ASSERT_TRUE(ReadPngFile(options.contact, &sheet));
  EXPECT_EQ(3 * (4 + 4) + 4, sheet.height);  // three pairs of 8 x 4 cells
}

// A second Ctrl-C, and SIGTERM or SIGHUP at any time, end the program at
// once: the job's partial files (the new files beside its outputs) go, and
// the files at the output paths stay as they were. Each job runs in a child
// process, which the signal ends.
void CtrlCTwiceAtFrame1(void*, int64_t index, const HostFrame&, const HostFrame&) {
  if (index == 1) {
    raise(SIGINT);  // the job would end after this frame,
    raise(SIGINT);  // but a second Ctrl-C comes first
  }
}

// The signals that end a job, one list for run, script and the face-clip
// tool: each signal whose default action ends a program and that another
// process can send (signal(7)'s Term and Core), raised while a new file is
// written, removes it and ends the program with 128 + its number; SIGIO,
// SIGPWR, SIGXCPU, SIGSTKFLT, SIGSYS, SIGTRAP, SIGABRT and the real-time
// signals left it behind. The faults the program itself raises keep their
// own action (the sanitizers' report, a core file).
TEST_F(Failures, EverySignalThatEndsAProgramRemovesTheNewFiles) {
  std::vector<int> ending = {SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM,
                             SIGTERM,   SIGSTKFLT, SIGIO, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR, SIGSYS};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) ending.push_back(signal);
  Put("clip.y4m", "old clip");
  for (const int signal : ending) {
    SCOPED_TRACE(signal);
    const pid_t child = fork();
    if (child == 0) {
      JobSignalScope signals;
      OutputFile file(Path("clip.y4m"));
      if (file.OpenNew() < 0) _exit(97);
      raise(signal);
      _exit(99);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(128 + signal, WEXITSTATUS(status));
    EXPECT_EQ(std::vector<std::string>{"clip.y4m"}, Names());
  }
  const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
  struct sigaction before[4] {}, during[4] {};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(0, sigaction(faults[i], nullptr, &before[i]));
  {
    JobSignalScope signals;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(0, sigaction(faults[i], nullptr, &during[i]));
  }
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(faults[i]);
    EXPECT_EQ(before[i].sa_handler, during[i].sa_handler);
  }
}

TEST_F(Failures, ASecondCtrlCOrATermSignalRemovesThePartialFilesAndEnds) {
  Put("clip.y4m", "old clip");
  Put("sheet.png", "old sheet");
  auto no_partial_file = [this] {
    for (const std::string& name : Names()) {
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) return false;
    }
    return true;
  };
  const pid_t twice = fork();
  if (twice == 0) {
    RunOptions options;
    options.effects = {EffectSpec{"sepia"}};
    options.in = "gen:64x32";
    options.frames = 50;
    options.fast = true;
    options.out = Path("clip.y4m");
    options.png = Path("f_%d.png");
    options.png_every = 1;
    options.contact = Path("sheet.png");
    RunSummary summary;
    std::ostringstream err;
    (void)RunJob(options, &summary, &err, CtrlCTwiceAtFrame1);
    _exit(99);  // the second Ctrl-C did not end the program
  }
  int status = 0;
  ASSERT_EQ(twice, waitpid(twice, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(130, WEXITSTATUS(status));
  EXPECT_EQ("old clip", ReadFile(Path("clip.y4m")));
  EXPECT_EQ("old sheet", ReadFile(Path("sheet.png")));
  // The PNG files finished before it go too: they are put in place only
  // when the job ends well.
  const std::vector<std::string> kept = {"clip.y4m", "sheet.png"};
  EXPECT_EQ(kept, Names());

  // Every signal whose default ends the program, not only the three a
  // terminal sends: SIGQUIT, SIGUSR1 or SIGALRM left the partial clip, and
  // so did SIGXCPU and the real-time signals.
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU,
                           SIGRTMIN + 2}) {
    SCOPED_TRACE(signal);
    const pid_t child = fork();
    if (child == 0) {
      // Paced: 900 frames take 30 s, so the signal finds the clip running.
      _exit(Host({"run", "--in", "gen:64x32", "--frames", "900", "--quiet", "--out", Path("clip.y4m")}).status);
    }
    bool running = false;
    for (int i = 0; i < 1200 && !running; ++i) {
      running = !no_partial_file();
      if (!running) usleep(50 * 1000);
    }
    EXPECT_TRUE(running) << "no partial clip appeared";
    ASSERT_EQ(0, kill(child, signal));
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(128 + signal, WEXITSTATUS(status));
    EXPECT_TRUE(no_partial_file());
    EXPECT_EQ("old clip", ReadFile(Path("clip.y4m")));
  }

  // The folders the job made for its outputs go too, as after a failure
  // (they used to stay behind, empty), and only while their names still name
  // them: a folder the job made, renamed while it ran and another made at
  // its name, had the user's new folder removed.
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "made, then renamed and another made at its name" : "made");
    const pid_t making = fork();
    if (making == 0) {
      _exit(Host({"run", "--in", "gen:64x32", "--frames", "900", "--quiet", "--out", Path("made/clip.y4m"), "--png",
                  Path("made_png/f_%d.png")})
                .status);
    }
    auto writing_into = [this](const std::string& folder) {
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(dir_ / folder, error)) {
        if (entry.path().extension() == ".part") return true;
      }
      return false;
    };
    for (int i = 0; i < 1200 && !(writing_into("made") && writing_into("made_png")); ++i) usleep(50 * 1000);
    EXPECT_TRUE(writing_into("made") && writing_into("made_png")) << "no partial file appeared";
    if (swapped) {
      std::filesystem::rename(dir_ / "made", dir_ / "made.moved");
      std::filesystem::create_directory(dir_ / "made");
    }
    ASSERT_EQ(0, kill(making, SIGTERM));
    ASSERT_EQ(making, waitpid(making, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(143, WEXITSTATUS(status));
    std::vector<std::string> left = kept;
    if (swapped) left = {"clip.y4m", "made", "made.moved", "sheet.png"};
    EXPECT_EQ(left, Names());
    if (swapped) {
      EXPECT_TRUE(std::filesystem::is_empty(dir_ / "made.moved"));
    }
    std::filesystem::remove(dir_ / "made");
    std::filesystem::remove(dir_ / "made.moved");
  }

  // A signal once the first file is in place: putting the files in place is
  // one step, so the job puts the rest in place too, then ends on it, and
  // its line says so (it used to say every file was kept, with some of them
  // replaced). This process watches for frame 0's picture, the first of
  // 2000 the job renames, and signals at once: the signal lands while the
  // job renames the rest.
  const pid_t placing = fork();
  if (placing == 0) {
    const int err = open(Path("placing.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(98);
    _exit(Host({"run", "--in", "gen:16x8", "--frames", "2000", "--fast", "--quiet", "--png", Path("p_%d.png"),
                "--png-every", "1"})
              .status);
  }
  pid_t ended = 0;
  while (!std::filesystem::exists(dir_ / "p_0.png") && (ended = waitpid(placing, &status, WNOHANG)) == 0) {
  }
  ASSERT_EQ(0, ended) << "the job ended before it put its files in place";
  ASSERT_EQ(0, kill(placing, SIGTERM));
  ASSERT_EQ(placing, waitpid(placing, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(143, WEXITSTATUS(status));
  const std::vector<std::string> names = Names();
  EXPECT_EQ(2000, std::count_if(names.begin(), names.end(), [](const std::string& name) {
              return name.rfind("p_", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
            }));
  EXPECT_TRUE(no_partial_file());
  EXPECT_EQ("media_effects_host run: stopped by a signal once the job's files were put in place: every output "
            "holds what the job wrote\n",
            ReadFile(Path("placing.err")));
}

}  // namespace
}  // namespace host
