#include "host/runjob.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/helpers.h"
#include "base/stringutils.h"
#include "host/clipsource.h"
#include "host/jobconsole.h"
#include "host/jobfiletable.h"
#include "host/jobfiles.h"
#include "host/jobframes.h"
#include "host/jobmodule.h"
#include "host/joboutputs.h"
#include "host/jobprocess.h"
#include "host/jobsummary.h"
#include "host/modelfile.h"
#include "host/optionreader.h"
#include "host/outputfile.h"
#include "host/voicepath.h"
#include "host/wavefile.h"
#include "host/y4mfile.h"
#include "plugin/plugin.h"

namespace host {
namespace {

const char kRunUsage[] =
    "usage: media_effects_host run [--effects 'name={json};name;...']\n"
    "         [--in FILE.y4m|gen:WxH[;scene=person|face|hand][;seed=N][;light=N]|none]\n"
    "         [--out FILE.y4m [--size WxH]] [--png PATTERN] [--png-every N] [--contact FILE.png]\n"
    "         [--frames N] [--rate N[:D]] [--fast] [--quiet] [--verbose] [--strict] [--log FILE]\n"
    "         [--resource key=FILE]... [--www DIR]\n"
    "         [--audio-in IN.wav [--audio-out OUT.wav]] [--notifications FILE] [--seed N]\n"
    "         [--capability] [--detector scene] [--clock frames] [--truth FILE]\n"
    "         [--each-frame JSON] [--face-models embedded|synthetic|none]\n"
    "         [--face-finder FILE] [--face-landmarker FILE]\n"
    "\n"
    "Runs a clip through a chain of effects, driven through the page protocol.\n"
    "Every option takes its value as --opt VALUE or --opt=VALUE.\n"
    "--effects   the chain, in order: effect names, each optionally followed by\n"
    "            '=' and its properties as a JSON object (default: sepia; copy\n"
    "            passes the clip unchanged)\n"
    "--in        a YUV4MPEG2 (4:2:0) clip (frames of at most 33554432 pixels, as\n"
    "            8192 x 4096: the module's bound), gen:WxH for the generated clip,\n"
    "            or none (default gen:640x360, 150 frames); gen:WxH;scene=person is\n"
    "            a static textured scene with a person walking across it and back;\n"
    "            scene=face a face over clutter that moves, turns and rolls, is gone\n"
    "            for frames 60-109 of every 150 and returns; scene=hand an open hand\n"
    "            (right, then left) moving across clutter; seed=N picks the clutter\n"
    "            and the path, light=N scales the levels (percent); each key once;\n"
    "            - is standard input\n"
    "--out       the result as a YUV4MPEG2 clip, with the input's frame rate,\n"
    "            interlacing (mixed, Im, with each frame's own I tag), pixel aspect\n"
    "            and X tags; frames of another size than\n"
    "            the first (a chain that crops or resizes as it goes) are scaled to\n"
    "            it, bilinear, with a warning; - is standard output (the summary\n"
    "            then goes to standard error)\n"
    "--size      the clip's frame size WxH: every frame is scaled to it\n"
    "--png       output frames as PNG files; %d, %Nd (space-padded) or %0Nd\n"
    "            (zero-padded to N digits) takes the frame number\n"
    "            (required); an output's folder may be missing, not its parent\n"
    "--png-every write every N-th frame to --png and the contact sheet (default 30;\n"
    "            it needs one of them)\n"
    "--contact   one PNG of those frames, each input beside its output, in a grid\n"
    "            of at most about 4000 px a side (frames picked evenly beyond it)\n"
    "--frames    at most N frames (with --in none, N frames of 10 ms of the sound;\n"
    "            a run with a clip takes the whole sound)\n"
    "--rate      the clip's frame rate, N or N:D frames per second, instead of the\n"
    "            input's own (a file's header; 30 for a generated clip); the frame\n"
    "            times, the pacing, --clock frames and --out follow it\n"
    "--fast      as fast as the chain runs (default: paced at the clip's frame rate)\n"
    "--quiet     no progress line and no log lines of the module on standard error\n"
    "--verbose   the module's info lines on standard error too (by default only its\n"
    "            warnings and errors), and the module's replies by kind in the summary\n"
    "--strict    the host's own warnings about properties (a key the effect does not\n"
    "            read, a value of the wrong kind or outside its declared range, a\n"
    "            meta effect's sub-effects' too) fail the job (exit 1)\n"
    "--log       write every log line of the module to FILE as well (- is\n"
    "            standard output, as for --notifications and --truth;\n"
    "            /dev/stderr is standard error, written after what it holds)\n"
    "--resource  hands FILE (at most 64 MiB) to the module as the resource KEY\n"
    "            (a picture or sound by its bytes as a URL load is, read from the\n"
    "            file as the module takes it; other bytes as a data URI, which the\n"
    "            module refuses); FILE draw:sunglasses is a pair of sunglasses drawn\n"
    "            by the host\n"
    "--www       the folder that URL loads of the module are served from\n"
    "            (default .); no path may leave it. An effect's resource given as\n"
    "            {\"key\":\"KEY\",\"host\":\"localhost\",\"path\":\"/FILE\",\"type\":\"image\"}\n"
    "            (\"audio\" for a sound; key, host, path and type all needed) is\n"
    "            loaded from FILE there; {\"key\":\"KEY\"} alone takes --resource KEY\n"
    "--audio-in  a 16-bit PCM WAVE file (mono or stereo) cut into 10 ms frames and\n"
    "            handed to the chain's voice effects in order; --in none runs it alone\n"
    "--audio-out the voice path's result (same rate, channels and length)\n"
    "--notifications  each effect notification as a JSON line to FILE\n"
    "--seed      seeds the module's random source (learning effects repeat exactly)\n"
    "--capability  sets the effect factory's capability flag (offers \"snapshot\")\n"
    "--detector scene  gives the effect factory a stand-in face detector that finds\n"
    "            the head of gen:...;scene=person (offers \"replace_background\")\n"
    "--clock frames  the module's clock moves a frame's time (33 ms at 30 fps)\n"
    "            with each frame fed, so time-outs do not depend on how fast the\n"
    "            chain runs\n"
    "--truth     the face or hand scene's truth, one JSON line per output frame\n"
    "            (landmarks, eye distance, scale, angles and head box; hand boxes)\n"
    "--each-frame JSON  after each input frame has run through the chain, these\n"
    "            properties go to every effect (\"modify\"), so a report such as\n"
    "            {\"get_face_data\":true} describes that frame\n"
    "--face-models  embedded (the default): the real-face models translated from\n"
    "            the openly licensed face and eye cascades (the synthetic pair in a\n"
    "            build without them); synthetic: the models made from rendered faces,\n"
    "            for the generated face scene; none: the face detector reads its\n"
    "            models from files along ORN_PATH\n"
    "--face-finder  the face detector's finder model read from FILE (a stored\n"
    "            finder module, such as the translated TranslatedFinder.emd) instead\n"
    "            of the embedded one (or of its file, with --face-models none)\n"
    "--face-landmarker  the same for the landmarker (such as LMconst020.emd, the\n"
    "            synthetic landmarker with a constant confidence of 0.2); a bare file\n"
    "            name not in the working folder is taken from this build's models\n"
    "            folder (<build>/Kernel/common/models)\n"
    "Prints the progress (on a terminal one line rewritten in place, elsewhere a line\n"
    "a second; the time left where the clip's length is known), the module's\n"
    "warnings and errors (standard error) and a summary (frames, their time, the\n"
    "chain's own fps beside the time the source and the outputs took; the audio's\n"
    "seconds and 10 ms frames; the files saved; what failed);\n"
    "exits 1 when the module answered with an \"error\" reply, an effect did not\n"
    "initialise or refused some of its properties, or the module logged errors\n"
    "while frames ran (with --strict also on the host's property warnings), 2 on a\n"
    "usage error, bad properties, an effect the module does not offer, an input or a\n"
    "--resource file that cannot be read, a damaged or empty clip, an output that\n"
    "cannot be written (a pipe whose reader has gone too) or is one of the inputs\n"
    "(standard output too, where the summary goes: run --in clip.y4m >> clip.y4m),\n"
    "or is the file standard output or error went to, named otherwise than -,\n"
    "/dev/stdout or /dev/stderr (run --out clip.y4m >> clip.y4m),\n"
    "130 after Ctrl-C (the frames done are kept); a second Ctrl-C, SIGTERM,\n"
    "SIGHUP (or SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, SIGVTALRM) ends the\n"
    "program at once, removing the job's partial files and the folders it made\n"
    "(128 + the signal's number: 130, 143, 129); one after the files were put in\n"
    "place says so, until the program exits. An empty value ('') of any option is\n"
    "refused; - and the other names of standard input (/dev/stdin) read it, and a\n"
    "closed one is said to be closed.\n";

// jsoncpp's report ("* Line 1, Column 7\n  Missing '}' ...\n", one block per
// error) as one line: "Line 1, Column 7: Missing '}' ...".
std::string OneLine(const std::string& report) {
  std::string out;
  bool after_position = false;
  size_t start = 0;
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = base::TrimWhitespace(report.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.rfind("* ", 0) == 0) {
      if (!out.empty()) out += "; ";
      out += line.substr(2);
      after_position = true;
    } else {
      if (!out.empty()) out += after_position ? ": " : " ";
      out += line;
      after_position = false;
    }
  }
  return out;
}

// --audio-in through the chain's voice effects, in 10 ms frames, and the
// result streamed to --audio-out's partial file; the module's error lines
// count as they do while video frames run. False (with the line) when the
// output cannot be written or the sound is damaged part-way (`*damaged`:
// what came before the damage was written, and is kept as a damaged clip's
// frames are); Ctrl-C stops after the frame in hand and keeps what was done.
bool RunVoice(WaveReader* voice_in, int64_t max_frames, JobModule* module, JobOutputs* outputs, JobConsole* console,
              const InterruptScope& interrupt, RunSummary* summary, bool* damaged) {
  const int64_t per_channel = voice_in->sample_rate() / 100;
  int64_t total =
      voice_in->frames() < 0 || per_channel <= 0 ? -1 : (voice_in->frames() + per_channel - 1) / per_channel;
  if (max_frames >= 0 && (total < 0 || total > max_frames)) total = max_frames;
  const auto start = std::chrono::steady_clock::now();
  VoiceProgress done;
  std::string error;
  module->set_frames_running(true);
  OutputFile* const audio = outputs->AudioFile();
  const bool ok = StreamVoice(
      module->instance()->media_processor(), kJobSsrc, voice_in, audio, outputs->audio_path(),
      max_frames, [&](const VoiceProgress& progress) {
        module->Drain();
        if (console->shows_progress()) {
          const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          console->ShowProgress(progress.frames, total, seconds, progress.chain_seconds, "audio frame");
        }
        return !interrupt.interrupted() && !console->failed();
      },
      &done, &error);
  module->set_frames_running(false);
  console->EndProgressLine();
  summary->audio_frames = done.frames;
  if (voice_in->sample_rate() > 0) {
    summary->audio_seconds = static_cast<double>(done.sample_frames) / voice_in->sample_rate();
  }
  if (!ok) console->Error() << error << "\n";
  *damaged = !ok && !voice_in->error().empty() && (audio == nullptr || done.written);
  return ok;
}

// A JSON object of properties; false with "not valid JSON: <the parser's
// position and reason>" or "not a JSON object: <text>" in `why`.
bool ParseProperties(const std::string& text, Json::Value* properties, std::string* why) {
  const std::string json = base::TrimWhitespace(text);
  Json::Value value;
  std::string report;
  bool ok = false;
  try {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // `{"size":0.3} junk` is a typo, not an object and a remark.
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ok = reader->parse(json.data(), json.data() + json.size(), &value, &report);
  } catch (const std::exception& e) {
    // Past its nesting limit the parser throws instead of reporting.
    report = e.what();
  }
  if (!ok) {
    *why = "not valid JSON: " + OneLine(report);
    return false;
  }
  if (!value.isObject()) {
    *why = "not a JSON object: " + json;
    return false;
  }
  *properties = value;
  return true;
}

// Every file the run may write, as the options name it (empty: none).
std::array<const std::string*, 7> OutputPaths(const RunOptions& options) {
  return {&options.out,      &options.png,           &options.contact, &options.audio_out,
          &options.log_file, &options.notifications, &options.truth};
}

// Whether an output of the run is the file of standard output (--out - or
// /dev/stdout, or the very file it was sent to).
bool WritesStandardOutput(const RunOptions& options) {
  const auto paths = OutputPaths(options);
  return std::any_of(paths.begin(), paths.end(),
                     [](const std::string* path) { return NamesOpenFile(*path, STDOUT_FILENO); });
}

// Whether the run keeps anything of its result: a clip, pictures, sound, or
// the module's log and reports.
bool SavesAnything(const RunOptions& options) {
  const auto paths = OutputPaths(options);
  return std::any_of(paths.begin(), paths.end(), [](const std::string* path) { return !path->empty(); });
}

bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
}

int RunUsageError(std::ostream& err, const std::string& what) {
  err << "media_effects_host run: " << what << " (see media_effects_host run --help)\n";
  return 2;
}

// The command line as read so far: the job's options, and the chain's text,
// which is parsed once every option has been read and checked.
struct RunCommand {
  RunOptions options;
  std::string effects_text = "sepia";
  bool png_every_given = false;  // --png-every, which picks the frames of --png and --contact
};

// What an option takes after its name: nothing (a flag), or one value. A file
// or a folder given '' (an unset shell variable) is a mistake, not "not
// given": --in '' would run the default clip and exit 0, --out '' would save
// nothing without a word. A number is whole, from 0 to the option's largest.
enum class Takes { kNothing, kText, kFile, kFolder, kNumber, kProperties };

// A value as read: its text, and the number or the JSON object it holds.
struct TakenValue {
  std::string text;
  int64_t number = 0;
  Json::Value properties;
};

// Puts a value where it goes, checking what its kind alone does not; false
// refuses it ("bad or missing value for --NAME"), with a message of its own
// when it sets `*refusal`.
using TakeValue = bool (*)(const TakenValue& value, RunCommand* run, std::string* refusal);

// One option of `run`. Only a list (`repeats`) or a flag (given twice, it
// says the same twice) may be given more than once: of any other the last
// would win without a word (two --out: one clip lost).
struct RunOption {
  const char* name;
  Takes takes;
  TakeValue take;
  int64_t largest = INT64_MAX;  // of a number
  bool repeats = false;
  int64_t smallest = 0;  // of a number, as its refusal names it (CheckRunOptions refuses 0 where it is 1)
};

template <std::string RunOptions::*kWhere>
bool TakeText(const TakenValue& value, RunCommand* run, std::string*) {
  run->options.*kWhere = value.text;
  return true;
}

template <int64_t RunOptions::*kWhere>
bool TakeNumber(const TakenValue& value, RunCommand* run, std::string*) {
  run->options.*kWhere = value.number;
  return true;
}

template <bool RunOptions::*kWhere>
bool TakeFlag(const TakenValue&, RunCommand* run, std::string*) {
  run->options.*kWhere = true;
  return true;
}

// A bare model file name not in the working folder is this build's.
template <std::string RunOptions::*kWhere>
bool TakeModelFile(const TakenValue& value, RunCommand* run, std::string*) {
  run->options.*kWhere = ResolveModelPath(value.text);
  return true;
}

// A pattern ending in '/' names a folder, not frame files: it was refused
// as putting the frame number in a folder's name, which it does not.
bool TakePng(const TakenValue& value, RunCommand* run, std::string* refusal) {
  run->options.png = value.text;
  if (value.text.empty() || value.text.back() != '/') return true;
  *refusal = "--png " + value.text + " ends in /, which names a folder; the pattern names the frame files "
             "(out/f_%03d.png)";
  return false;
}

bool TakePngEvery(const TakenValue& value, RunCommand* run, std::string*) {
  run->options.png_every = value.number;
  run->png_every_given = true;
  return true;
}

bool TakeEffects(const TakenValue& value, RunCommand* run, std::string*) {
  run->effects_text = value.text;
  return true;
}

// The refusals of the text values say what is taken: "bad or missing value
// for --size" alone left the user to guess the form.
bool TakeSize(const TakenValue& value, RunCommand* run, std::string* refusal) {
  if (ParseFrameSize(value.text, &run->options.size_width, &run->options.size_height)) return true;
  *refusal = "bad or missing value for --size: " + value.text +
             " is not WxH with each side a whole number from 1 to 8192";
  return false;
}

bool TakeRate(const TakenValue& value, RunCommand* run, std::string* refusal) {
  if (ParseFrameRate(value.text, &run->options.rate)) return true;
  *refusal = "bad or missing value for --rate: " + value.text +
             " is not N or N:D frames per second (whole numbers from 1 to 2147483647, at least one frame an hour)";
  return false;
}

bool TakeSeed(const TakenValue& value, RunCommand* run, std::string*) {
  run->options.seeded = true;
  run->options.seed = static_cast<int32_t>(value.number);
  return true;
}

bool TakeDetector(const TakenValue& value, RunCommand* run, std::string* refusal) {
  run->options.detector = value.text;
  if (value.text == "scene") return true;
  *refusal = "bad or missing value for --detector: " + value.text + " is not scene, the one stand-in detector";
  return false;
}

bool TakeClock(const TakenValue& value, RunCommand* run, std::string* refusal) {
  run->options.frame_clock = value.text == "frames";
  if (run->options.frame_clock) return true;
  *refusal = "bad or missing value for --clock: " + value.text + " is not frames, the one clock the host has";
  return false;
}

bool TakeFaceModels(const TakenValue& value, RunCommand* run, std::string* refusal) {
  run->options.embedded_face_models = value.text != "none";
  run->options.synthetic_face_models = value.text == "synthetic";
  if (value.text == "embedded" || value.text == "synthetic" || value.text == "none") return true;
  *refusal = "bad or missing value for --face-models: " + value.text + " is not embedded, synthetic or none";
  return false;
}

bool TakeEachFrame(const TakenValue& value, RunCommand* run, std::string*) {
  run->options.each_frame = value.properties;
  return true;
}

// KEY=FILE, each key once: the module keeps one resource a key, so a second
// file would be dropped without a word.
bool TakeResource(const TakenValue& value, RunCommand* run, std::string* refusal) {
  const size_t eq = value.text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 >= value.text.size()) {
    *refusal = "bad or missing value for --resource: " + value.text + " is not KEY=FILE (" +
               (eq == std::string::npos ? "no =" : eq == 0 ? "no key before =" : "no file after =") + ")";
    return false;
  }
  const std::string key = value.text.substr(0, eq), file = value.text.substr(eq + 1);
  for (const auto& given : run->options.resources) {
    if (given.first == key) {
      *refusal = "--resource " + key + " is given twice (" + given.second + " and " + file + "); give each key once";
      return false;
    }
  }
  run->options.resources.emplace_back(key, file);
  return true;
}

// Every option of `run` but --help.
constexpr RunOption kRunOptions[] = {
    {"--effects", Takes::kText, TakeEffects},
    {"--in", Takes::kFile, TakeText<&RunOptions::in>},
    {"--out", Takes::kFile, TakeText<&RunOptions::out>},
    {"--png", Takes::kFile, TakePng},
    {"--png-every", Takes::kNumber, TakePngEvery, INT64_MAX, false, 1},
    {"--contact", Takes::kFile, TakeText<&RunOptions::contact>},
    {"--frames", Takes::kNumber, TakeNumber<&RunOptions::frames>, INT64_MAX, false, 1},
    {"--size", Takes::kText, TakeSize},
    {"--rate", Takes::kText, TakeRate},
    {"--www", Takes::kFolder, TakeText<&RunOptions::www>},
    {"--log", Takes::kFile, TakeText<&RunOptions::log_file>},
    {"--audio-in", Takes::kFile, TakeText<&RunOptions::audio_in>},
    {"--audio-out", Takes::kFile, TakeText<&RunOptions::audio_out>},
    {"--notifications", Takes::kFile, TakeText<&RunOptions::notifications>},
    {"--seed", Takes::kNumber, TakeSeed, INT32_MAX},
    {"--detector", Takes::kText, TakeDetector},
    {"--face-finder", Takes::kFile, TakeModelFile<&RunOptions::face_finder>},
    {"--face-landmarker", Takes::kFile, TakeModelFile<&RunOptions::face_landmarker>},
    {"--clock", Takes::kText, TakeClock},
    {"--each-frame", Takes::kProperties, TakeEachFrame},
    {"--truth", Takes::kFile, TakeText<&RunOptions::truth>},
    {"--face-models", Takes::kText, TakeFaceModels},
    {"--capability", Takes::kNothing, TakeFlag<&RunOptions::capability>},
    {"--fast", Takes::kNothing, TakeFlag<&RunOptions::fast>},
    {"--quiet", Takes::kNothing, TakeFlag<&RunOptions::quiet>},
    {"--verbose", Takes::kNothing, TakeFlag<&RunOptions::verbose>},
    {"--strict", Takes::kNothing, TakeFlag<&RunOptions::strict>},
    {"--resource", Takes::kText, TakeResource, INT64_MAX, true},
};

const RunOption* FindRunOption(const std::string& name) {
  for (const RunOption& option : kRunOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Reads the value `option` takes into `*value`. The exit status when the
// command line is refused here (after its line on `err`), else nullopt; a
// value missing or not a number is for the caller to refuse (false in `*ok`).
std::optional<int> ReadValue(const RunOption& option, OptionReader* args, TakenValue* value, bool* ok,
                             std::ostream& err) {
  const std::string name = option.name;
  switch (option.takes) {
    case Takes::kNothing:
      *ok = true;
      break;
    case Takes::kText:
      *ok = args->Value(&value->text);
      // As for a file: --clock '' was told " is not frames" (--effects ''
      // has its own line, ReadChain).
      if (*ok && value->text.empty() && name != "--effects") {
        return RunUsageError(err, EmptyValueRefusal(name, "value"));
      }
      break;
    case Takes::kFile:
    case Takes::kFolder:
      *ok = args->Value(&value->text);
      if (*ok && value->text.empty()) {
        return RunUsageError(err, EmptyValueRefusal(name, option.takes == Takes::kFolder ? "folder" : "file"));
      }
      break;
    case Takes::kNumber:
      *ok = args->Number(&value->number, option.largest, option.smallest);
      break;
    case Takes::kProperties: {
      if (!args->Value(&value->text)) return RunUsageError(err, "missing value for " + name);
      // '' (an unset shell variable) was told as JSON that does not parse.
      if (base::TrimWhitespace(value->text).empty()) {
        return RunUsageError(err, name + " is given an empty value; give its properties as a JSON object, or leave " +
                                      name + " out");
      }
      // As for --effects: the parser's position and reason, not a bare "bad value".
      std::string why;
      if (!ParseProperties(value->text, &value->properties, &why)) {
        err << "media_effects_host run: the properties of " << name << " are " << why << "\n";
        return 2;
      }
      *ok = true;
      break;
    }
  }
  return std::nullopt;
}

// The command line into `*run`, an option at a time, as the table says. The
// exit status when the program ends here (--help; a usage error, after its
// line on `err`), else nullopt.
std::optional<int> ReadRunOptions(int argc, char** argv, RunCommand* run, std::ostream& out, std::ostream& err) {
  OptionReader args(argc, argv);
  while (args.Next()) {
    const std::string arg = args.arg();
    if (arg == "--help" || arg == "-h") {
      out << kRunUsage;
      return 0;
    }
    const RunOption* option = FindRunOption(arg);
    if (option == nullptr) return RunUsageError(err, "unknown option " + arg);
    TakenValue value;
    bool ok = false;
    if (const std::optional<int> status = ReadValue(*option, &args, &value, &ok, err)) return status;
    std::string refusal;
    ok = ok && option->take(value, run, &refusal);
    if (!refusal.empty()) return RunUsageError(err, refusal);
    if (!ok) {
      return RunUsageError(err, "bad or missing value for " + arg + (args.error().empty() ? "" : ": " + args.error()));
    }
    if (args.value_left()) return RunUsageError(err, arg + " takes no value");
    if (args.repeated() && !option->repeats && option->takes != Takes::kNothing) {
      return RunUsageError(err, RepeatedOptionRefusal(arg));
    }
  }
  return std::nullopt;
}

// Warnings of outputs that will surprise: --verbose with --quiet, and PNG
// files whose names will not end in .png.
void WarnOfOutputNames(const RunOptions& options, std::ostream& err) {
  if (options.verbose && options.quiet) {
    err << "media_effects_host run: warning: --verbose and --quiet together: --quiet keeps the progress and the "
           "module's lines off standard error; --verbose adds only the replies to the summary\n";
  }
  if (!options.png.empty() && !EndsWithPng(options.png)) {
    err << "media_effects_host run: warning: --png " << options.png
        << " writes PNG data whatever the name; its files will not end in .png\n";
  }
}

// As compressors do: a clip's bytes on a terminal help no one.
std::optional<int> RefuseTerminalOutputs(const RunOptions& options, bool out_is_terminal, std::ostream& err) {
  if (options.out == "-" && out_is_terminal) {
    return RunUsageError(err, "--out - would write the clip to a terminal; redirect standard output to a file or a "
                              "pipe");
  }
  if (options.audio_out == "-" && out_is_terminal) {
    return RunUsageError(err, "--audio-out - would write the sound to a terminal; redirect standard output to a file "
                              "or a pipe");
  }
  if (options.contact == "-" && out_is_terminal) {
    return RunUsageError(err, "--contact - would write the picture to a terminal; redirect standard output to a "
                              "file or a pipe");
  }
  return std::nullopt;
}

// "-" is the usual name of standard input and output (each read or written
// through the descriptor the program has, outputfile.h); two of them on one
// stream are refused.
std::optional<int> TakeStandardStreams(RunOptions* options, std::ostream& err) {
  // Every name of standard input, "-" or /dev/stdin (`--in - --audio-in
  // /dev/stdin` read one pipe twice).
  auto standard_input = [](const std::string& path) {
    return path == "-" || NamesStandardStream(path, STDIN_FILENO);
  };
  // A resource or a model file read from it too (`--in - --resource
  // r=/dev/stdin` took the clip's bytes as the picture).
  std::vector<std::string> readers;
  if (standard_input(options->in)) readers.push_back("--in " + options->in);
  if (standard_input(options->audio_in)) readers.push_back("--audio-in " + options->audio_in);
  for (const auto& [key, file] : options->resources) {
    if (NamesStandardStream(file, STDIN_FILENO)) readers.push_back("--resource " + key + "=" + file);
  }
  for (const auto& [name, file] : {std::pair<const char*, const std::string*>{"--face-finder", &options->face_finder},
                                   {"--face-landmarker", &options->face_landmarker}}) {
    if (NamesStandardStream(*file, STDIN_FILENO)) readers.push_back(std::string(name) + " " + *file);
  }
  if (readers.size() > 1) {
    return RunUsageError(err, readers[0] + " and " + readers[1] +
                                  " would both read standard input; give one of them a file");
  }
  if (options->out == "-" && options->audio_out == "-") {
    return RunUsageError(err, "--out - and --audio-out - would both write standard output; give one of them a file");
  }
  // The contact sheet and the text files too: "-" made a file named "-" in
  // the working folder.
  // Two outputs on standard output meet in the file table, which refuses
  // them with both names.
  for (std::string RunOptions::*member : {&RunOptions::in, &RunOptions::audio_in, &RunOptions::out,
                                          &RunOptions::audio_out, &RunOptions::contact, &RunOptions::log_file,
                                          &RunOptions::notifications, &RunOptions::truth}) {
    std::string& text = options->*member;
    if (text != "-") continue;
    text = member == &RunOptions::in || member == &RunOptions::audio_in ? "/dev/stdin" : "/dev/stdout";
    options->dashed.push_back(member);
  }
  return std::nullopt;
}

// Without a clip, nothing reaches the clip's outputs: an --out given with
// --in none (for a voice effect's run) would end with no file and no word.
void WarnOfOutputsWithoutClip(const RunOptions& options, std::ostream& err) {
  if (options.in != "none") return;
  for (const auto& [name, path] : {std::pair<const char*, const std::string*>{"--out", &options.out},
                                   {"--png", &options.png},
                                   {"--contact", &options.contact}}) {
    if (!path->empty()) {
      err << "media_effects_host run: warning: " << name << " " << *path
          << " will not be written: --in none gives no video frames\n";
    }
  }
}

// Counts that make no clip or no PNG file, and a --png pattern outside the
// grammar or without the frame number.
std::optional<int> CheckFrameCounts(const RunOptions& options, std::ostream& err) {
  if (options.frames == 0) return RunUsageError(err, "--frames 0 makes no clip; give at least 1");
  if (options.png_every == 0) return RunUsageError(err, "--png-every must be at least 1");
  if (!options.png.empty()) {
    FramePattern pattern;
    std::string why;
    if (!ParseFramePattern(options.png, &pattern, &why)) return RunUsageError(err, "--png " + options.png + " " + why);
    if (!pattern.numbered) {
      return RunUsageError(err, "--png " + options.png +
                                    " has no %d, %Nd or %0Nd for the frame number, so each frame would overwrite "
                                    "the last");
    }
  }
  return std::nullopt;
}

// Options that need another: --audio-out its --audio-in, --size its --out,
// --png-every --png or --contact (it was taken without a word where no
// output reads it), --www a folder.
std::optional<int> CheckOptionsNeeded(const RunCommand& run, std::ostream& err) {
  const RunOptions& options = run.options;
  if (!options.audio_out.empty() && options.audio_in.empty()) return RunUsageError(err, "--audio-out needs --audio-in");
  if (options.size_width > 0 && options.out.empty()) return RunUsageError(err, "--size needs --out");
  if (run.png_every_given && options.png.empty() && options.contact.empty()) {
    return RunUsageError(err, "--png-every needs --png or --contact, the outputs whose frames it picks");
  }
  std::error_code no_folder;
  if (!options.www.empty() && !std::filesystem::is_directory(options.www, no_folder)) {
    return RunUsageError(err, "--www " + options.www + " is not a folder");
  }
  return std::nullopt;
}

// The chain of --effects, parsed into `options.effects`.
std::optional<int> ReadChain(RunCommand* run, std::ostream& err) {
  RunOptions& options = run->options;
  std::string error;
  if (!ParseEffectList(run->effects_text, &options.effects, &error)) {
    err << "media_effects_host run: " << error << "\n";
    return 2;
  }
  // An empty chain (--effects "$UNSET", or only separators) ran the clip
  // unprocessed with exit 0, as if the value had been left out; as for every
  // other option, an empty value is a mistake, and the clip as it is has a
  // name of its own.
  if (options.effects.empty()) {
    return RunUsageError(err, "--effects " +
                                  (base::TrimWhitespace(run->effects_text).empty()
                                       ? std::string("is given an empty value")
                                       : run->effects_text + " names no effect") +
                                  "; name one (copy passes the clip unchanged), or leave --effects out (sepia)");
  }
  return std::nullopt;
}

// The options taken together, and the chain parsed: warnings of what will
// surprise, refusals of what would silently do nothing or lose frames, and
// "-" made the file of standard input or output. The exit status when the
// command line is refused (after its line on `err`), else nullopt.
std::optional<int> CheckRunOptions(RunCommand* run, std::ostream& out, std::ostream& err) {
  RunOptions& options = run->options;
  WarnOfOutputNames(options, err);
  const bool out_is_terminal = &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
  if (const std::optional<int> status = RefuseTerminalOutputs(options, out_is_terminal, err)) return status;
  if (const std::optional<int> status = TakeStandardStreams(&options, err)) return status;
  WarnOfOutputsWithoutClip(options, err);
  if (const std::optional<int> status = CheckFrameCounts(options, err)) return status;
  if (const std::optional<int> status = CheckOptionsNeeded(*run, err)) return status;
  return ReadChain(run, err);
}

// Writes the summary of the job of `options` to `out`, or to `err` when an
// output of the job is standard output (a clip must not end with the
// summary's text): looked at before the job replaces any file. Says nothing
// of a job that failed before its first frame. False, with the reason on
// `err`, when standard output could not be written.
std::function<bool(const RunSummary&, int)> SummaryWriter(const RunOptions& options, std::ostream& out,
                                                          std::ostream& err) {
  std::ostream* const summary_out = &out == &std::cout && WritesStandardOutput(options) ? &err : &out;
  std::ostream* const error_out = &err;
  const RunOptions* const job = &options;
  return [job, summary_out, error_out](const RunSummary& summary, int status) {
    if (status == 2 && summary.frames == 0 && summary.audio_frames == 0) return true;
    // std::cout writes through C's stdout, whose buffer reaches the pipe or
    // file only when flushed; the reason is said here, while errno holds it
    // (the program's own last check then finds the stream clear).
    errno = 0;
    PrintRunSummary(*job, summary, *summary_out);
    summary_out->flush();
    if (summary_out != &std::cout) return summary_out->good();
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && summary_out->good()) return true;
    // The program's own buffer (main.cc) keeps the reason of the write
    // that failed.
    const auto* buffer = dynamic_cast<const DescriptorBuffer*>(summary_out->rdbuf());
    const int why = buffer != nullptr && buffer->error() != 0 ? buffer->error() : errno;
    *error_out << "media_effects_host: cannot write to standard output: "
               << (why != 0 ? std::strerror(why) : "the write failed") << "\n";
    std::clearerr(stdout);
    summary_out->clear();
    return false;
  };
}

}  // namespace

bool ParseEffectList(const std::string& text, std::vector<EffectSpec>* effects,
                     std::string* error) {
  effects->clear();
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ';' && depth == 0) {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  parts.push_back(current);
  for (const std::string& raw : parts) {
    const std::string part = base::TrimWhitespace(raw);
    if (part.empty()) continue;
    EffectSpec spec;
    const size_t eq = part.find('=');
    spec.name = base::TrimWhitespace(part.substr(0, eq));
    if (spec.name.empty()) {
      *error = "an effect without a name: " + part;
      return false;
    }
    if (eq != std::string::npos) {
      std::string why;
      if (!ParseProperties(part.substr(eq + 1), &spec.properties, &why)) {
        *error = "the properties of " + spec.name + " are " + why;
        return false;
      }
    }
    effects->push_back(spec);
  }
  return true;
}

namespace {

// What the job reads, opened before anything is written.
struct JobInputs {
  ClipSource clip;
  WaveReader voice;
  // Model files' bytes stay with the job: the detector reads them at its
  // first detection.
  std::string face_finder, face_landmarker;
};

// Opens the clip and the sound and reads the model files; false after the
// line saying why.
bool OpenInputs(const RunOptions& options, JobInputs* inputs, JobConsole* console) {
  ClipSource& input = inputs->clip;
  const bool video = options.in != "none";
  std::string error;
  if (video && !input.Open(options.in, options.frames, &error, options.Typed(options.in))) {
    console->Error() << error << "\n";
    return false;
  }
  if (options.rate.num > 0) input.set_rate(options.rate);
  if (video && !input.rate_known() && !options.quiet) {
    console->Line() << "note: the clip " << options.Typed(options.in) << " gives no frame rate (no F, or F0:0); it runs at "
                    << input.rate().num << " fps (--rate sets another)\n";
  }
  if (!options.audio_in.empty() && !inputs->voice.Open(options.audio_in, &error, options.Typed(options.audio_in))) {
    console->Error() << error << "\n";
    return false;
  }
  if (!inputs->voice.warning().empty()) console->Error() << "warning: " << inputs->voice.warning() << "\n";
  if ((!options.face_finder.empty() && !ReadModelFile(options.face_finder, false, &inputs->face_finder, &error)) ||
      (!options.face_landmarker.empty() &&
       !ReadModelFile(options.face_landmarker, true, &inputs->face_landmarker, &error))) {
    console->Error() << error << "\n";
    return false;
  }
  return true;
}

// Starts the module, opens the log and starts the chain's effects; false
// when the module did not start or refused the chain (it said why).
bool StartModule(const RunOptions& options, const JobInputs& inputs, JobFiles* files, JobOutputs* outputs,
                 JobModule* module, JobConsole* console) {
  // A file the URL server serves is read while the job runs: no output may
  // be put in its place, whether or not a property named it.
  module->browser().set_served_file_listener([files](const std::string& path) {
    (void)files->table.AddInput("the served file", path);
  });
  const bool started =
      module->Start(inputs.face_finder, inputs.face_landmarker, [outputs, &options](const Json::Value& message) {
        outputs->WriteNotification(CompactJson(message));
        if (options.on_notification) options.on_notification(message);
      });
  if (!started) return false;
  if (!outputs->OpenLog()) return false;
  module->set_log(outputs->log());
  if (!module->CheckEffectNames() || !module->LoadResources()) return false;
  module->StartEffects(options.in != "none", !options.audio_in.empty());
  if (!options.quiet && !SavesAnything(options)) {
    console->Error() << "note: nothing will be saved: no output option is given (such as --out FILE.y4m or "
                        "--png PATTERN)\n";
  }
  return true;
}

// Runs the sound (--audio-in) through the module. False when the job ends
// at once (the sound could not be run, the console failed); else sets
// `status` (2 for a sound cut short, `damaged` then set: what came before
// the damage is put in place; 130 after Ctrl-C).
bool RunSound(const RunOptions& options, WaveReader* voice, JobModule* module, JobOutputs* outputs,
              JobConsole* console, RunSummary* summary, int* status, bool* damaged) {
  InterruptScope interrupt;
  // --frames counts the sound's 10 ms frames where there is no clip to count.
  const int64_t max_frames = options.in != "none" ? -1 : options.frames;
  const bool voiced = RunVoice(voice, max_frames, module, outputs, console, interrupt, summary, damaged);
  if ((!voiced && !*damaged) || console->failed()) return false;
  if (*damaged) {
    *status = 2;
  } else if (interrupt.interrupted()) {
    console->Error() << "interrupted after " << summary->audio_frames
                     << " audio frame(s) of 10 ms; what was done is kept\n";
    *status = kInterruptedStatus;
  }
  return true;
}

// Runs the clip's frames, when there is a clip and the sound ended well,
// then stops the module. False when the job ends at once (the folders of
// the frames' outputs or the --out file could not be made, as said); else
// sets `status` as RunFrames returns it.
bool RunClip(const RunOptions& options, ClipSource* input, JobModule* module, JobOutputs* outputs,
             JobConsole* console, FrameObserver on_frame, void* context, RunSummary* summary, int* status) {
  if (options.in == "none" || *status != 0) {
    module->Stop();
    return true;
  }
  module->RegisterStream();
  if (!outputs->OpenClip(input->rate(), input->tags())) return false;
  InterruptScope interrupt;
  *status = RunFrames(options, input, module, outputs, console, interrupt, on_frame, context, summary);
  module->Stop();
  return true;
}

// Decides what the job keeps, writes the summary and puts the outputs kept
// in place; returns the job's status. A job that failed (an output that
// could not be written, the console, a module that stopped) leaves every
// file at an output path as it was; with `damaged` (the clip or the sound
// was damaged part-way) it keeps what was read before the damage, and after
// Ctrl-C what was done.
int EndJob(const RunOptions& options, int status, bool damaged, JobOutputs* outputs, JobConsole* console,
           RunSummary* summary) {
  console->EndProgressLine();
  if (!outputs->CheckTextFiles()) status = 2;
  if (console->failed()) status = 2;
  bool keep = !outputs->failed() && !console->failed() && (status != 2 || damaged);
  if (keep && !outputs->RecheckFiles()) {
    keep = false;
    status = 2;
  }
  if (keep) outputs->DescribeSaved(&summary->saved);
  if (status == 0 && ModuleReportedFailures(*summary)) status = 1;
  if (status == 0 && options.strict && summary->property_warnings > 0) status = 1;
  // The summary goes out before any file is put in place: a summary that
  // cannot be written (a reader that has gone) fails the job, which then
  // leaves every file as it was.
  // From here a signal finds a summary that names files not yet in place.
  if (options.write_summary && keep) JobSignalScope::NoteSummary();
  if (options.write_summary && !options.write_summary(*summary, status)) {
    keep = false;
    summary->saved.clear();
    status = 2;
  }
  if (!outputs->PutInPlace(keep)) status = 2;
  return status;
}

}  // namespace

int RunJob(const RunOptions& options, RunSummary* summary, std::ostream* progress, FrameObserver on_frame,
           void* context) {
  *summary = RunSummary();
  KeepFrameBuffersInProcess();
  WriteSignalScope write_signals;
  JobSignalScope job_signals;
  JobConsole console(progress != nullptr ? progress : &std::cerr, progress != nullptr && !options.quiet,
                     options.terminal);

  // The files named, then the inputs read, before anything is written. The
  // table stays until the last file is put in place.
  JobFiles files;
  if (!CheckJobFiles(options, &files, &console)) return 2;
  JobInputs inputs;
  if (!OpenInputs(options, &inputs, &console)) return 2;

  JobOutputs outputs(options, &files, &console);
  if (!outputs.OpenNotificationsAndTruth(inputs.clip.clip() != nullptr)) return 2;
  if (options.seeded) base::SeedRandomGenerator(options.seed);
  JobModule module(options, summary, &console);
  if (!StartModule(options, inputs, &files, &outputs, &module, &console)) return 2;

  int status = 0;
  bool sound_damaged = false;
  if (!options.audio_in.empty() &&
      !RunSound(options, &inputs.voice, &module, &outputs, &console, summary, &status, &sound_damaged)) {
    return 2;
  }
  if (!RunClip(options, &inputs.clip, &module, &outputs, &console, on_frame, context, summary, &status)) return 2;
  return EndJob(options, status, !inputs.clip.damage().empty() || sound_damaged, &outputs, &console, summary);
}

int RunMain(int argc, char** argv, std::ostream& out, std::ostream& err) {
  RunCommand run;
  if (const std::optional<int> status = ReadRunOptions(argc, argv, &run, out, err)) return *status;
  if (const std::optional<int> status = CheckRunOptions(&run, out, err)) return *status;
  RunOptions& options = run.options;
  options.terminal = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  options.write_summary = SummaryWriter(options, out, err);
  options.summary_on_standard_output = &out == &std::cout && !WritesStandardOutput(options);
  RunSummary summary;
  try {
    return RunJob(options, &summary, &err);
  } catch (const std::exception& e) {
    // Nothing the job calls should throw; if something does, the user gets
    // the reason and the documented status, not an abort.
    err << "media_effects_host run: " << e.what() << "\n";
    return 2;
  }
}

int RunMain(int argc, char** argv) { return RunMain(argc, argv, std::cout, std::cerr); }

}  // namespace host
