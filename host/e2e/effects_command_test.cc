// End-to-end: what media_effects_host says of the effects a user names —
// the list of effects on offer with what each does and the words its text
// properties take, the nearest names for a name not on offer, warnings for
// properties an effect does not take, the terminal kept to warnings and
// errors, the audio summary, and face models found by their bare names.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/e2e/hostcall.h"
#include "host/pngfile.h"
#include "host/wavefile.h"

namespace host {
namespace effects_command {
namespace {

using e2e::Host;
using e2e::Outcome;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The lines of one effect in the list: its name line and the indented
// property lines under it.
std::string EffectBlock(const std::string& list, const std::string& name) {
  std::istringstream lines(list);
  std::string line, block;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line.rfind(name + "  ", 0) == 0) {
      inside = true;
    } else if (line.empty() || line[0] != ' ') {
      inside = false;
    }
    if (inside) block += line + "\n";
  }
  return block;
}

TEST(EffectsCommand, ListsEveryNameOnOfferWithItsMarkAndProperties) {
  const Outcome o = Host({"effects"});
  ASSERT_EQ(0, o.status) << o.err;
  EXPECT_EQ("", o.err);
  const struct {
    const char* name;
    std::vector<const char*> lines;
  } rows[] = {
      {"sepia", {"sepia  stable\n"}},
      // Read by the effect, no declaration: the kind it asks for.
      {"vignetting", {"vignetting  ", "  size: number\n"}},
      // Declared by the effect: type, default and range.
      {"pitch_shift", {"pitch_shift  dev\n", "  shift_amounts: list, default [0.0]", "array_max_length 10"}},
      {"detect_face_test", {"detect_face_test  test only"}},
      {"snapshot", {"snapshot  ", ", needs --capability\n"}},
      {"meta_effect", {"  init: JSON value\n", "  get_effect_descriptions: true or false\n"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string block = EffectBlock(o.out, row.name);
    ASSERT_NE("", block) << o.out;
    for (const char* line : row.lines) EXPECT_TRUE(Has(block, line)) << block;
  }
  EXPECT_FALSE(Has(EffectBlock(o.out, "sepia"), "needs --capability"));

  const Outcome bad = Host({"effects", "--bogus"});
  EXPECT_EQ(2, bad.status);
  EXPECT_TRUE(Has(bad.err, "unknown option --bogus")) << bad.err;
}

// Every effect on offer says in a line what it does: the line right under
// its name, a sentence, not a property.
TEST(EffectsCommand, EveryEffectHasItsLine) {
  const Outcome o = Host({"effects"});
  ASSERT_EQ(0, o.status) << o.err;
  std::istringstream lines(o.out);
  std::string line, name;
  int names = 0;
  bool want_summary = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ' ') {
      EXPECT_FALSE(want_summary) << name << " has no line of its own";
      name = line.substr(0, line.find(' '));
      want_summary = true;
      ++names;
    } else if (want_summary) {
      EXPECT_TRUE(line.size() > 3 && line.compare(0, 2, "  ") == 0 && std::isupper(line[2]))
          << name << ": " << line;
      want_summary = false;
    }
  }
  EXPECT_FALSE(want_summary) << name << " has no line of its own";
  EXPECT_GE(names, 47);
  EXPECT_TRUE(Has(EffectBlock(o.out, "replace_background"), "Needs a face")) << o.out;
  EXPECT_TRUE(Has(EffectBlock(o.out, "replace_background"), "run with --detector scene")) << o.out;
}

// What `effects` says an effect does is what it does: the sizes its text
// gives for a 4:3 frame are the sizes the chain puts out, and the forms of
// the list properties and of a URL resource are spelt out.
TEST(EffectsCommand, DescribesTheEffectsAsTheyBehave) {
  const Outcome list = Host({"effects"});
  ASSERT_EQ(0, list.status) << list.err;
  const struct {
    const char* name;
    std::vector<const char*> texts;
    const char* effects;  // run on a 4:3 clip: the first PNG's size is `size`
    const char* size;
  } rows[] = {
      {"resize", {"a 4:3 frame at 320 x 180 becomes 278 x 207"}, "resize", "278x207"},
      {"crop_face",
       {"keeping its aspect, to the area of width x height", "a 4:3 one 138 x 104",
        "except where it reaches past the frame's right or bottom edge, which clips it"},
       "crop_face", "138x104"},
      {"color_temp", {"Raises red and blue alike", "green by a quarter of that"}, nullptr, nullptr},
      {"convolution", {"a flat list of kernel_width x kernel_height numbers, row by row"}, nullptr, nullptr},
      {"color_matrix", {"a flat list of 12 numbers, three rows of four"}, nullptr, nullptr},
      {"static_overlay", {R"({"key":"KEY","host":"localhost","path":"/FILE","type":"image"})"}, nullptr, nullptr},
  };
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("me_effects_sizes_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Words are wrapped at spaces: the block is read as one line.
    std::string block = EffectBlock(list.out, row.name);
    for (size_t at; (at = block.find("\n ")) != std::string::npos;) {
      const size_t next = block.find_first_not_of(' ', at + 1);
      block.replace(at, next - at, " ");
    }
    for (const char* text : row.texts) EXPECT_TRUE(Has(block, text)) << block;
    if (row.effects == nullptr) continue;
    const std::string png = (dir / (std::string(row.name) + "_%d.png")).string();
    const Outcome run = Host({"run", "--in", "gen:640x480", "--frames", "1", "--fast", "--quiet", "--effects",
                              row.effects, "--png", png});
    EXPECT_EQ(0, run.status) << run.err;
    HostFrame frame;
    ASSERT_TRUE(ReadPngFile((dir / (std::string(row.name) + "_0.png")).string(), &frame));
    EXPECT_EQ(row.size, std::to_string(frame.width) + "x" + std::to_string(frame.height));
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  EXPECT_TRUE(Has(Host({"run", "--help"}).out, R"({"key":"KEY","host":"localhost","path":"/FILE","type":"image"})"));
}

// `effects NAME` shows that effect alone; a name not on offer gets the
// nearest names, as run does.
TEST(EffectsCommand, ShowsOneEffect) {
  const Outcome one = Host({"effects", "resize"});
  ASSERT_EQ(0, one.status) << one.err;
  EXPECT_EQ(EffectBlock(Host({"effects"}).out, "resize"), one.out);
  const Outcome capability = Host({"effects", "snapshot"});
  EXPECT_TRUE(Has(capability.out, "snapshot  stable, needs --capability\n")) << capability.out;
  const Outcome wrong = Host({"effects", "crop_fac"});
  EXPECT_EQ(2, wrong.status);
  EXPECT_TRUE(Has(wrong.err, "unknown effect \"crop_fac\"; did you mean crop_face? the module offers: ")) << wrong.err;
  EXPECT_EQ(2, Host({"effects", "sepia", "grain"}).status);
}

// The words listed for a text property, as `effects` prints them under the
// property line "  KEY: ...": every word line (4 spaces in, its wrapped rest
// 6) ends in ": " and the words, comma separated, a word's value in brackets,
// words of one value joined by '/'.
std::vector<std::string> ListedWords(const std::string& block, const std::string& key) {
  std::vector<std::string> word_lines;
  std::istringstream lines(block);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line.rfind("  " + key + ": ", 0) == 0) {
      inside = true;
    } else if (inside && line.rfind("      ", 0) == 0) {
      word_lines.back() += " " + line.substr(6);
    } else if (inside && line.rfind("    ", 0) == 0) {
      word_lines.push_back(line.substr(4));
    } else {
      inside = false;
    }
  }
  std::vector<std::string> words;
  for (const std::string& text : word_lines) {
    std::string list = text.substr(text.rfind(": ") + 2);
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(", ", start);
      if (end == std::string::npos) end = list.size();
      std::string item = list.substr(start, end - start);
      start = end + 2;
      item = item.substr(0, item.find(" ("));
      size_t from = 0;
      while (from <= item.size()) {
        size_t slash = item.find('/', from);
        if (slash == std::string::npos) slash = item.size();
        words.push_back(item.substr(from, slash - from));
        from = slash + 1;
      }
    }
  }
  return words;
}

// The words `effects` lists for the placement's text properties are words the
// module takes: a chain of overlays, one for each word, refuses none of them
// (and one misspelt word is refused, so refusals would show).
TEST(EffectsCommand, ListedWordsAreTakenByTheModule) {
  const Outcome list = Host({"effects"});
  ASSERT_EQ(0, list.status) << list.err;
  const std::string block = EffectBlock(list.out, "static_overlay");
  const struct {
    const char* key;
    std::vector<const char*> some;
  } rows[] = {
      {"location", {"top_left", "bottom_edge_right", "left_eye", "nose_root", "hand_center"}},
      {"affinity", {"none", "medium", "immediate"}},
      {"h_align", {"left", "right"}},
      {"v_align", {"top", "bottom"}},
      {"scale_reference_frame", {"frame_width", "face", "hand"}},
  };
  std::string chain;
  size_t count = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const std::vector<std::string> words = ListedWords(block, row.key);
    for (const char* word : row.some) {
      EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << word << "\n" << block;
    }
    for (const std::string& word : words) {
      chain += std::string("static_overlay={\"") + row.key + "\":\"" + word + "\"};";
      ++count;
    }
  }
  EXPECT_EQ(50u, count) << block;
  EXPECT_TRUE(Has(EffectBlock(list.out, "face_overlay"), "high (0.75)"));
  EXPECT_TRUE(Has(EffectBlock(list.out, "face_overlay"), "pose/face/hand"));
  // crop_face reads its affinity as a number only: no words under it.
  EXPECT_TRUE(ListedWords(EffectBlock(list.out, "crop_face"), "affinity").empty());

  chain += R"(static_overlay={"location":"nose"})";
  const Outcome run =
      Host({"run", "--effects", chain, "--in", "gen:16x8", "--frames", "1", "--fast"});
  EXPECT_TRUE(Has(run.out, "frames 1,")) << run.out << run.err;
  size_t refusals = 0;
  for (size_t at = run.err.find("not recognized"); at != std::string::npos;
       at = run.err.find("not recognized", at + 1)) {
    ++refusals;
  }
  EXPECT_EQ(1u, refusals) << run.err;
  EXPECT_TRUE(Has(run.err, "Placement \"location\" not recognized: nose")) << run.err;
}

// A name the module does not offer stops the job with the names nearest in
// spelling before the whole list.
TEST(EffectsCommand, UnknownNamesGetTheNearestNames) {
  const struct {
    const char* name;
    const char* hint;  // "" for none
  } rows[] = {
      {"sepai", "did you mean sepia? "},
      {"SEPIA", "did you mean sepia? "},
      {"vignete", "did you mean vignetting? "},
      {"blurface", "did you mean blur_face? "},
      {"gray", "did you mean grayscale? "},
      {"face", "did you mean face_data or face_overlay? "},
      {"zzzzzzzz", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome o = Host({"run", "--effects", std::string("sepia;") + row.name, "--in",
                            "gen:16x8", "--frames", "1", "--fast", "--quiet"});
    EXPECT_EQ(2, o.status);
    const std::string start = std::string("media_effects_host run: unknown effect \"") + row.name +
                              "\"; " + row.hint + "the module offers: auto_bcs ";
    EXPECT_TRUE(Has(o.err, start)) << o.err;
    if (*row.hint == 0) {
      EXPECT_FALSE(Has(o.err, "did you mean")) << o.err;
    }
    EXPECT_EQ("", o.out);
  }
}

// A key the effect does not read and a value it cannot take are named; the
// job goes on. What the module itself converts ("0.3" for a number) passes.
TEST(EffectsCommand, RunWarnsOfPropertiesTheEffectDoesNotTake) {
  const struct {
    const char* effects;
    std::vector<const char*> warnings;
  } rows[] = {
      {R"(vignetting={"sizee":0.3})", {"vignetting does not read the property \"sizee\" (it reads: alpha_only color focus size)"}},
      {R"(vignetting={"size":"big"})", {"vignetting reads the property \"size\" as number, not \"big\""}},
      {R"(sepia={"size":1})", {"sepia does not read the property \"size\" (it reads none)"}},
      {R"(vignetting={"size":"0.3"};grain)", {}},
      // Kinds the module's getters take without a word (true as 1, 3.5 as
      // 3) are named as the others are; a whole 3.0 is a whole number.
      {R"(bilateral={"iterations":3.5})", {"bilateral reads the property \"iterations\" as whole number, not 3.5"}},
      {R"(bilateral={"iterations":true})", {"bilateral reads the property \"iterations\" as whole number, not true"}},
      {R"(vignetting={"size":true})", {"vignetting reads the property \"size\" as number, not true"}},
      {R"(bilateral={"iterations":3.0})", {}},
      // So are a number for true or false (1 as true) and a text for a
      // whole number ("3" as 3), which passed without a word.
      {R"(face_data={"get_face_data":1})",
       {"face_data reads the property \"get_face_data\" as true or false, not 1"}},
      {R"(blur={"window_size":"3"})", {"blur reads the property \"window_size\" as whole number, not \"3\""}},
      {R"(blur={"window_size":3})", {}},
      // A meta effect's sub-effect is checked as the chain's effects are (it
      // was not).
      {R"(meta_effect={"init":[{"effect_handle":"a","id":"sepia","properties":{"x":1}}]})",
       {"meta_effect's sepia does not read the property \"x\" (it reads none)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.effects);
    const Outcome o = Host({"run", "--effects", row.effects, "--in", "gen:16x8", "--frames", "1",
                            "--fast", "--quiet"});
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_TRUE(Has(o.out, "frames 1,")) << o.out;
    size_t lines = 0;
    for (char c : o.err) lines += c == '\n';
    EXPECT_EQ(row.warnings.size(), lines) << o.err;
    for (const char* warning : row.warnings) {
      EXPECT_TRUE(Has(o.err, std::string("media_effects_host run: warning: ") + warning)) << o.err;
    }
  }
}

// --each-frame goes to every effect of the chain's video stream after each
// frame: a key none of them reads is named once, as a property warning. A
// voice effect is not on that stream and gets none (the module would log
// that it finds no such effect, every frame).
TEST(EffectsCommand, RunWarnsOfEachFrameKeysNoEffectReads) {
  const e2e::TestFolder folder("me_each_frame");
  const std::string log = (folder.path() / "module.log").string();
  const std::string sound = (folder.path() / "sound.wav").string();
  WaveData wave;
  wave.sample_rate = 16000;
  wave.channels = 1;
  wave.samples.assign(1600, 100);
  ASSERT_TRUE(WriteWaveFile(sound, wave));
  const struct {
    const char* effects;
    const char* each_frame;
    const char* warning;  // "" for none
    bool with_sound = false;  // --audio-in too
  } rows[] = {
      {"face_data;sepia", R"({"get_face_data":true})", ""},
      {R"(face_data;pitch_shift={"shift_amounts":[1]})", R"({"get_face_data":true})", "", true},
      {"face_data;sepia", R"({"get_face_dat":true})",
       "no effect of the chain reads the --each-frame property \"get_face_dat\" (its effects read: get_face_data)"},
      // A meta effect takes only its own keys: its sub-effects never see it.
      {R"(meta_effect={"init":[{"effect_handle":"f","id":"face_data"}],"pipeline":[{"effect_handle":"f"}]})",
       R"({"get_face_data":true})",
       "no effect of the chain reads the --each-frame property \"get_face_data\" (its effects read: clear "
       "get_effect_descriptions init pipeline remove)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.effects) + " " + row.each_frame);
    std::vector<std::string> args = {"run",    "--effects", row.effects, "--in",         "gen:16x8",    "--frames", "3",
                                     "--fast", "--quiet",   "--log",     log, "--each-frame", row.each_frame};
    if (row.with_sound) args.insert(args.end(), {"--audio-in", sound});
    const Outcome o = Host(args);
    EXPECT_EQ(0, o.status) << o.err;
    std::ifstream file(log);
    const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(Has(logged, "Could not find an effect")) << logged;
    const std::string line = std::string("media_effects_host run: warning: ") + row.warning;
    if (*row.warning == 0) {
      EXPECT_FALSE(Has(o.err, "--each-frame")) << o.err;
    } else {
      EXPECT_TRUE(Has(o.err, line + "\n")) << o.err;
      EXPECT_EQ(o.err.find(line), o.err.rfind(line)) << o.err;  // once, not a line a frame
      EXPECT_TRUE(Has(o.out, "1 property warning(s)")) << o.out;
    }
  }
}

class AudioRun : public ::testing::Test {
 protected:
  AudioRun()
      : dir_(std::filesystem::path(::testing::TempDir()) /
             ("me_audio_run_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
    WaveData tone;
    tone.sample_rate = 16000;
    tone.channels = 1;
    for (int i = 0; i < 8000; ++i) {
      tone.samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.3)));
    }
    wave_ = (dir_ / "tone.wav").string();
    EXPECT_TRUE(WriteWaveFile(wave_, tone));
  }
  ~AudioRun() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
  std::string wave_;
};

// The module's info lines reach the terminal only with --verbose; the log
// file keeps them. An audio run summarises its audio, not 0 video frames.
TEST_F(AudioRun, InfoLinesStayOffTheTerminalAndTheSummaryIsTheAudio) {
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose);
    const std::string log = (dir_ / "module.log").string();
    std::vector<std::string> args = {"run", "--in", "none", "--effects",
                                     R"(pitch_shift={"shift_amounts":[1]})", "--audio-in", wave_,
                                     "--log", log};
    if (verbose) args.push_back("--verbose");
    const Outcome o = Host(args);
    EXPECT_EQ(0, o.status) << o.err;
    EXPECT_FALSE(Has(o.err, "Cannot get video stream.")) << o.err;
    EXPECT_EQ(verbose, Has(o.err, "--------ZEROING DATA!!!!-----------")) << o.err;
    std::ifstream file(log);
    const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(Has(logged, "--------ZEROING DATA!!!!-----------\n")) << logged;
    EXPECT_TRUE(Has(o.out, "audio 0.50 s (50 frames of 10 ms), saved the log " + log)) << o.out;
    EXPECT_FALSE(Has(o.out, "frames 0,")) << o.out;
    // The module's replies by kind are for --verbose.
    EXPECT_EQ(verbose, Has(o.out, "; replies: 0 error, ")) << o.out;
  }
  // With video too, neither kind of effect is named on the other's stream.
  const Outcome both = Host({"run", "--in", "gen:16x8", "--frames", "2", "--fast", "--effects",
                             R"(sepia;pitch_shift={"shift_amounts":[1]};grain)", "--audio-in", wave_});
  EXPECT_EQ(0, both.status) << both.err;
  EXPECT_FALSE(Has(both.err, "Cannot get")) << both.err;
  EXPECT_TRUE(Has(both.out, "frames 2, ")) << both.out;
  EXPECT_TRUE(Has(both.out, "audio 0.50 s (50 frames of 10 ms), nothing saved")) << both.out;
}

// A model named by its bare file name comes from this build's models folder
// when the working folder has no such file; a path is taken as it stands.
TEST_F(AudioRun, FaceModelsAreFoundByTheirBareNames) {
  const std::string log = (dir_ / "models.log").string();
  const Outcome o = Host({"run", "--in", "gen:64x48", "--frames", "1", "--fast", "--effects",
                          "face_data", "--face-landmarker", "LMconst020.emd", "--log", log});
  EXPECT_EQ(0, o.status) << o.err;
  std::ifstream file(log);
  const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Has(logged, "Kernel/common/models/LMconst020.emd (")) << logged;

  const Outcome missing = Host({"run", "--in", "gen:64x48", "--frames", "1", "--face-finder",
                                (dir_ / "LMconst020.emd").string()});
  EXPECT_EQ(2, missing.status);
  EXPECT_TRUE(Has(missing.err, "cannot read the face model")) << missing.err;
}

}  // namespace
}  // namespace effects_command
}  // namespace host
