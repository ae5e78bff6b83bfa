// End-to-end: media_effects_host's command line as a user meets it — help and
// option errors of every sub-command, effect lists that cannot run, and the
// module's log lines on standard error and in the --log file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "effects/effect.h"
#include "effects/effectfactory.h"
#include "host/commandline.h"
#include "host/runjob.h"
#include "plugin/plugin.h"

namespace host {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome Host(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), "media_effects_host");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome outcome;
  outcome.status = HostMain(static_cast<int>(argv.size()), argv.data(), in, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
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
      {{"run", "--help"}, 0, "--effects"},
      {{"script", "-", "--bogus"}, 2, "unknown option --bogus"},
      {{"script", "-", "--timeout"}, 2, "--timeout wants a value"},
      {{"script", "-", "--timeout", "soon"}, 2, "bad --timeout soon"},
      {{"script"}, 2, "no script given"},
      {{"script", "/nonexistent/session.script"}, 2, "cannot read /nonexistent/session.script"},
      {{"run", "--bogus"}, 2, "unknown option --bogus"},
      {{"run", "--frames"}, 2, "missing value for --frames"},
      {{"run", "--frames", "-3"}, 2, "bad or missing value for --frames"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
  };
  for (const auto& row : rows) {
    const Outcome o = Host(row.args);
    SCOPED_TRACE(row.args.back());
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
  const Outcome o = Host({"script", "-"}, "{\"message_type\":\"get_info\"}\n"
                                          "@expect {\"message_type\":\"info\",\"version\":11}\n");
  EXPECT_EQ(0, o.status) << o.err;
  EXPECT_NE(std::string::npos, o.out.find(R"("message_type":"info")"));
}

// Properties that do not parse and names the module does not offer stop the
// job before the clip, in one line that says what is wrong.
TEST(CommandLine, EffectListsThatCannotRunAreNamedBeforeTheClip) {
  const struct {
    const char* effects;
    std::vector<const char*> texts;
  } rows[] = {
      // The parser's own position and reason.
      {"sepia={bad json", {"properties of sepia are not valid JSON", "Line 1, Column 2"}},
      {R"(sepia;vignetting={"size":0.35 "x":1})", {"properties of vignetting", "Line 1, Column 14"}},
      {"grain=[1]", {"properties of grain are not a JSON object: [1]"}},
      // The names on offer come with the refusal.
      {"sepia;sepai", {"unknown effect \"sepai\"", "the module offers:", " sepia", " grain"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.effects);
    const Outcome o =
        Host({"run", "--effects", row.effects, "--in", "gen:16x8", "--frames", "2", "--fast"});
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
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_EQ(!quiet, o.err.find(line) != std::string::npos) << o.err;
    EXPECT_NE(std::string::npos, ReadFile(log).find(line + "\n"));
    EXPECT_NE(std::string::npos, o.out.find("frames 2,")) << o.out;
  }
  // A folder is no log file: the job does not start.
  const Outcome o = Host({"run", "--in", "gen:16x8", "--frames", "1", "--log", dir_.string()});
  EXPECT_EQ(2, o.status);
  EXPECT_NE(std::string::npos, o.err.find("cannot write the log file")) << o.err;
}

}  // namespace
}  // namespace host
