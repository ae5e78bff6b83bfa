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
#include <iostream>
#include <memory>
#include <string>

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
    "            '=' and its properties as a JSON object (default: sepia)\n"
    "--in        a YUV4MPEG2 (4:2:0) clip, gen:WxH for the generated clip, or none\n"
    "            (default gen:640x360, 150 frames); gen:WxH;scene=person is a static\n"
    "            textured scene with a person walking across it and back;\n"
    "            scene=face a face over clutter that moves, turns and rolls, is gone\n"
    "            for frames 60-109 of every 150 and returns; scene=hand an open hand\n"
    "            (right, then left) moving across clutter; seed=N picks the clutter\n"
    "            and the path, light=N scales the levels (percent); - is standard\n"
    "            input\n"
    "--out       the result as a YUV4MPEG2 clip, with the input's frame rate,\n"
    "            interlacing, pixel aspect and X tags; frames of another size than\n"
    "            the first (a chain that crops or resizes as it goes) are scaled to\n"
    "            it, bilinear, with a warning; - is standard output (the summary\n"
    "            then goes to standard error)\n"
    "--size      the clip's frame size WxH: every frame is scaled to it\n"
    "--png       output frames as PNG files; %d, %Nd (space-padded) or %0Nd\n"
    "            (zero-padded to N digits) takes the frame number\n"
    "            (required); an output's folder may be missing, not its parent\n"
    "--png-every write every N-th frame to --png and the contact sheet (default 30)\n"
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
    "            read, a value of the wrong kind or outside its declared range) fail\n"
    "            the job (exit 1)\n"
    "--log       write every log line of the module to FILE as well\n"
    "--resource  hands FILE to the module as the resource KEY (a data URI);\n"
    "            FILE draw:sunglasses is a pair of sunglasses drawn by the host\n"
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
    "cannot be written (a pipe whose reader has gone too) or is one of the inputs,\n"
    "130 after Ctrl-C (the frames done are kept); a second Ctrl-C, SIGTERM or\n"
    "SIGHUP ends the program at once, removing the job's partial files (130,\n"
    "143, 129).\n";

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
// output cannot be written or the sound is damaged part-way; Ctrl-C stops
// after the frame in hand and keeps what was done.
bool RunVoice(WaveReader* voice_in, int64_t max_frames, JobModule* module, JobOutputs* outputs, JobConsole* console,
              const InterruptScope& interrupt, RunSummary* summary) {
  const int64_t per_channel = voice_in->sample_rate() / 100;
  int64_t total =
      voice_in->frames() < 0 || per_channel <= 0 ? -1 : (voice_in->frames() + per_channel - 1) / per_channel;
  if (max_frames >= 0 && (total < 0 || total > max_frames)) total = max_frames;
  const auto start = std::chrono::steady_clock::now();
  VoiceProgress done;
  std::string error;
  module->set_frames_running(true);
  const bool ok = StreamVoice(
      module->instance()->media_processor(), kJobSsrc, voice_in, outputs->AudioFile(), outputs->audio_path(),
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

// The options that take no value.
bool IsFlag(const std::string& arg) {
  return arg == "--capability" || arg == "--fast" || arg == "--quiet" || arg == "--verbose" || arg == "--strict";
}

bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == ".png";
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
  ClipSource input;
  const bool video = options.in != "none";
  std::string error;
  if (video && !input.Open(options.in, options.frames, &error)) {
    console.Error() << error << "\n";
    return 2;
  }
  if (options.rate.num > 0) input.set_rate(options.rate);
  if (video && !input.rate_known() && !options.quiet) {
    console.Line() << "note: the clip " << options.in << " gives no frame rate (no F, or F0:0); it runs at "
                   << input.rate().num << " fps (--rate sets another)\n";
  }
  WaveReader voice_in;
  if (!options.audio_in.empty() && !voice_in.Open(options.audio_in, &error)) {
    console.Error() << error << "\n";
    return 2;
  }
  if (!voice_in.warning().empty()) console.Error() << "warning: " << voice_in.warning() << "\n";
  // Model files' bytes stay with the job: the detector reads them at its
  // first detection.
  std::string face_finder, face_landmarker;
  if ((!options.face_finder.empty() && !ReadModelFile(options.face_finder, false, &face_finder, &error)) ||
      (!options.face_landmarker.empty() && !ReadModelFile(options.face_landmarker, true, &face_landmarker, &error))) {
    console.Error() << error << "\n";
    return 2;
  }

  JobOutputs outputs(options, &files, &console);
  if (!outputs.OpenNotificationsAndTruth(input.clip() != nullptr)) return 2;
  if (options.seeded) base::SeedRandomGenerator(options.seed);

  JobModule module(options, summary, &console);
  // A file the URL server serves is read while the job runs: no output may
  // be put in its place, whether or not a property named it.
  module.browser().set_served_file_listener([&files](const std::string& path) {
    (void)files.table.AddInput("the served file", path);
  });
  const bool started = module.Start(face_finder, face_landmarker, [&](const Json::Value& message) {
    outputs.WriteNotification(CompactJson(message));
    if (options.on_notification) options.on_notification(message);
  });
  if (!started) return 2;
  if (!outputs.OpenLog()) return 2;
  module.set_log(outputs.log());
  if (!module.CheckEffectNames() || !module.LoadResources()) return 2;
  module.StartEffects(video, !options.audio_in.empty());
  if (!options.quiet && !SavesAnything(options)) {
    console.Error() << "note: nothing will be saved: no output option is given (such as --out FILE.y4m or "
                       "--png PATTERN)\n";
  }

  int status = 0;
  if (!options.audio_in.empty()) {
    InterruptScope interrupt;
    // --frames counts the sound's 10 ms frames where there is no clip to count.
    if (!RunVoice(&voice_in, video ? -1 : options.frames, &module, &outputs, &console, interrupt, summary) ||
        console.failed())
      return 2;
    if (interrupt.interrupted()) {
      console.Error() << "interrupted after " << summary->audio_frames
                      << " audio frame(s) of 10 ms; what was done is kept\n";
      status = kInterruptedStatus;
    }
  }
  if (video && status == 0) {
    module.RegisterStream();
    if (!outputs.OpenClip(input.rate(), input.tags())) return 2;
    InterruptScope interrupt;
    status = RunFrames(options, &input, &module, &outputs, &console, interrupt, on_frame, context, summary);
    module.Stop();
  } else {
    module.Stop();
  }
  console.EndProgressLine();
  if (!outputs.CheckTextFiles()) status = 2;
  // A job that failed (an output that could not be written, the console, a
  // module that stopped) leaves every file at an output path as it was; a
  // damaged clip keeps the frames read before the damage, and Ctrl-C those
  // done.
  if (console.failed()) status = 2;
  bool keep = !outputs.failed() && !console.failed() && (status != 2 || !input.damage().empty());
  if (keep && !outputs.RecheckFiles()) {
    keep = false;
    status = 2;
  }
  if (keep) outputs.DescribeSaved(&summary->saved);
  if (status == 0 && ModuleReportedFailures(*summary)) status = 1;
  if (status == 0 && options.strict && summary->property_warnings > 0) status = 1;
  // The summary goes out before any file is put in place: a summary that
  // cannot be written (a reader that has gone) fails the job, which then
  // leaves every file as it was.
  if (options.write_summary && !options.write_summary(*summary, status)) {
    keep = false;
    summary->saved.clear();
    status = 2;
  }
  if (!outputs.PutInPlace(keep)) status = 2;
  return status;
}

int RunMain(int argc, char** argv, std::ostream& out, std::ostream& err) {
  RunOptions options;
  std::string effects_text = "sepia";
  auto usage_error = [&](const std::string& what) {
    err << "media_effects_host run: " << what << " (see media_effects_host run --help)\n";
    return 2;
  };
  OptionReader args(argc, argv);
  while (args.Next()) {
    const std::string arg = args.arg();
    auto value = [&](std::string* text) { return args.Value(text); };
    auto number = [&](int64_t* result) { return args.Number(result); };
    // A file or folder option given '' (an unset shell variable) is a
    // mistake, not "not given": --in '' would run the default clip and exit
    // 0, --out '' would save nothing without a word.
    bool empty = false;
    auto path = [&](std::string* text) {
      if (!args.Value(text)) return false;
      empty = text->empty();
      return !empty;
    };
    bool ok = true;
    if (arg == "--effects") {
      ok = value(&effects_text);
    } else if (arg == "--in") {
      ok = path(&options.in);
    } else if (arg == "--out") {
      ok = path(&options.out);
    } else if (arg == "--png") {
      ok = path(&options.png);
    } else if (arg == "--png-every") {
      ok = number(&options.png_every);
    } else if (arg == "--contact") {
      ok = path(&options.contact);
    } else if (arg == "--frames") {
      ok = number(&options.frames);
    } else if (arg == "--size") {
      std::string text;
      ok = value(&text) && ParseFrameSize(text, &options.size_width, &options.size_height);
    } else if (arg == "--rate") {
      std::string text;
      ok = value(&text) && ParseFrameRate(text, &options.rate);
    } else if (arg == "--www") {
      ok = path(&options.www);
    } else if (arg == "--log") {
      ok = path(&options.log_file);
    } else if (arg == "--audio-in") {
      ok = path(&options.audio_in);
    } else if (arg == "--audio-out") {
      ok = path(&options.audio_out);
    } else if (arg == "--notifications") {
      ok = path(&options.notifications);
    } else if (arg == "--seed") {
      int64_t seed = 0;
      ok = args.Number(&seed, INT32_MAX);
      options.seeded = true;
      options.seed = static_cast<int32_t>(seed);
    } else if (arg == "--detector") {
      ok = value(&options.detector) && options.detector == "scene";
    } else if (arg == "--face-finder") {
      ok = path(&options.face_finder);
      options.face_finder = ResolveModelPath(options.face_finder);
    } else if (arg == "--face-landmarker") {
      ok = path(&options.face_landmarker);
      options.face_landmarker = ResolveModelPath(options.face_landmarker);
    } else if (arg == "--clock") {
      std::string clock;
      ok = value(&clock) && clock == "frames";
      options.frame_clock = ok;
    } else if (arg == "--each-frame") {
      std::string text, why;
      if (!value(&text)) return usage_error("missing value for --each-frame");
      // As for --effects: the parser's position and reason, not a bare "bad value".
      if (!ParseProperties(text, &options.each_frame, &why)) {
        err << "media_effects_host run: the properties of --each-frame are " << why << "\n";
        return 2;
      }
    } else if (arg == "--truth") {
      ok = path(&options.truth);
    } else if (arg == "--face-models") {
      std::string models;
      ok = value(&models) && (models == "embedded" || models == "synthetic" || models == "none");
      options.embedded_face_models = models != "none";
      options.synthetic_face_models = models == "synthetic";
    } else if (arg == "--capability") {
      options.capability = true;
    } else if (arg == "--fast") {
      options.fast = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--resource") {
      std::string text;
      ok = value(&text);
      const size_t eq = text.find('=');
      if (ok && eq != std::string::npos && eq > 0 && eq + 1 < text.size()) {
        const std::string key = text.substr(0, eq);
        // The module keeps one resource a key: the second file would be
        // dropped without a word.
        for (const auto& given : options.resources) {
          if (given.first == key) {
            return usage_error("--resource " + key + " is given twice (" + given.second + " and " +
                               text.substr(eq + 1) + "); give each key once");
          }
        }
        options.resources.emplace_back(key, text.substr(eq + 1));
      } else {
        ok = false;
      }
    } else if (arg == "--help" || arg == "-h") {
      out << kRunUsage;
      return 0;
    } else {
      return usage_error("unknown option " + arg);
    }
    if (empty) return usage_error(arg + " is given an empty value; name a " + (arg == "--www" ? "folder" : "file") +
                                   ", or leave " + arg + " out");
    if (!ok) return usage_error("bad or missing value for " + arg + (args.error().empty() ? "" : ": " + args.error()));
    if (args.value_left()) return usage_error(arg + " takes no value");
    // Of an option with one value the last would win without a word (two
    // --out: one clip lost); a flag given twice says the same twice.
    if (args.repeated() && arg != "--resource" && !IsFlag(arg)) return usage_error(arg + " is given twice; give it once");
  }
  if (options.verbose && options.quiet) {
    err << "media_effects_host run: warning: --verbose and --quiet together: --quiet keeps the progress and the "
           "module's lines off standard error; --verbose adds only the replies to the summary\n";
  }
  if (!options.png.empty() && !EndsWithPng(options.png)) {
    err << "media_effects_host run: warning: --png " << options.png
        << " writes PNG data whatever the name; its files will not end in .png\n";
  }
  // As compressors do: a clip's bytes on a terminal help no one.
  if (options.out == "-" && &out == &std::cout && ::isatty(STDOUT_FILENO) == 1) {
    return usage_error("--out - would write the clip to a terminal; redirect standard output to a file or a pipe");
  }
  if (options.audio_out == "-" && &out == &std::cout && ::isatty(STDOUT_FILENO) == 1) {
    return usage_error("--audio-out - would write the sound to a terminal; redirect standard output to a file or a "
                       "pipe");
  }
  // "-" is the usual name of standard input and output (each read or
  // written through the descriptor the program has, outputfile.h).
  if (options.in == "-" && options.audio_in == "-") {
    return usage_error("--in - and --audio-in - would both read standard input; give one of them a file");
  }
  if (options.out == "-" && options.audio_out == "-") {
    return usage_error("--out - and --audio-out - would both write standard output; give one of them a file");
  }
  if (options.in == "-") options.in = "/dev/stdin";
  if (options.out == "-") options.out = "/dev/stdout";
  if (options.audio_in == "-") options.audio_in = "/dev/stdin";
  if (options.audio_out == "-") options.audio_out = "/dev/stdout";
  // Option combinations that would silently do nothing or lose frames.
  if (options.frames == 0) return usage_error("--frames 0 makes no clip; give at least 1");
  if (options.png_every == 0) return usage_error("--png-every must be at least 1");
  if (!options.png.empty()) {
    FramePattern pattern;
    std::string why;
    if (!ParseFramePattern(options.png, &pattern, &why)) return usage_error("--png " + options.png + " " + why);
    if (!pattern.numbered) {
      return usage_error("--png " + options.png +
                         " has no %d, %Nd or %0Nd for the frame number, so each frame would overwrite the last");
    }
  }
  if (!options.audio_out.empty() && options.audio_in.empty()) {
    return usage_error("--audio-out needs --audio-in");
  }
  if (options.size_width > 0 && options.out.empty()) return usage_error("--size needs --out");
  std::error_code no_folder;
  if (!options.www.empty() && !std::filesystem::is_directory(options.www, no_folder)) {
    return usage_error("--www " + options.www + " is not a folder");
  }
  std::string error;
  if (!ParseEffectList(effects_text, &options.effects, &error)) {
    err << "media_effects_host run: " << error << "\n";
    return 2;
  }
  options.terminal = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
  // A clip (or another file) written to standard output must not end with
  // the summary's text; looked at before the job replaces any file.
  std::ostream& summary_out = &out == &std::cout && WritesStandardOutput(options) ? err : out;
  options.write_summary = [&](const RunSummary& summary, int status) {
    if (status == 2 && summary.frames == 0) return true;
    // std::cout writes through C's stdout, whose buffer reaches the pipe or
    // file only when flushed; the reason is said here, while errno holds it
    // (the program's own last check then finds the stream clear).
    errno = 0;
    PrintRunSummary(options, summary, summary_out);
    summary_out.flush();
    if (&summary_out != &std::cout) return summary_out.good();
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0 && summary_out.good()) return true;
    const int why = errno;
    err << "media_effects_host: cannot write to standard output: "
        << (why != 0 ? std::strerror(why) : "the write failed") << "\n";
    std::clearerr(stdout);
    summary_out.clear();
    return false;
  };
  RunSummary summary;
  int status = 2;
  try {
    status = RunJob(options, &summary, &err);
  } catch (const std::exception& e) {
    // Nothing the job calls should throw; if something does, the user gets
    // the reason and the documented status, not an abort.
    err << "media_effects_host run: " << e.what() << "\n";
    return 2;
  }
  return status;
}

int RunMain(int argc, char** argv) { return RunMain(argc, argv, std::cout, std::cerr); }

}  // namespace host
